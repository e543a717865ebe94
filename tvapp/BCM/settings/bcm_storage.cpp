// Property storage: the board settings record in RAM and on flash.
#include "tvapp/BCM/settings/bcm_storage.h"

#include <cstdio>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/settings/bcm_dtt.h"
#include "tvapp/BCM/base/bcm_mutex.h"
#include "tvapp/BCM/nvm/bcm_nvmdata.h"
#include "tvapp/BCM/base/bcm_pending.h"
#include "tvapp/BCM/display/bcm_platform.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/BCM/sources/bcm_sources.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/BCM/input/bcm_sbm.h"

namespace {

// The array size counts the terminating zero, so the copy in default_all_video_locked writes 15
// bytes: 14 characters and the terminator.
constexpr char kHeader[] = "COMMON.S01.000";

// The RAM copy of the record and the words kept in RAM only.
BcmSettingsRecord g_rec;
// These three words are reached through system_ram_word and are not part of g_rec, so writing the
// record does not preserve them.
int32_t g_sbm_switch;
int32_t g_adc_calibration;
int32_t g_pattern_generator;
// The row of g_rec.videoModes that the next unknown video mode takes. It wraps to 0 after the last
// row, so a full table gives up its rows in turn.
uint32_t g_next_video_mode;

// The storage lock: one change of the RAM copy and the write of the whole
// record that follows it are one step for every other caller.
BCM_MUTEX& storage_lock() {
  // The static initialiser runs once even when several threads arrive together, so the mutex is
  // initialised before the first caller can lock it.
  static BCM_MUTEX* m = [] {
    static BCM_MUTEX mutex;
    bcm_mutex_Init(&mutex);
    return &mutex;
  }();
  return *m;
}

// Writes the RAM copy into the record's image and the image to its file.
int32_t write_record() {
  // The caller holds the storage lock. Without it another thread could change g_rec during the
  // copy, and the file would receive a mixture of two states. The copy replaces the whole image,
  // so words changed earlier in RAM without a write reach flash here too.
  std::memcpy(bcm_NVRAM_GetImage(BCM_NVM_ID_BCM), &g_rec, sizeof g_rec);
  return bcm_NVRAM_Store(BCM_NVM_ID_BCM);
}

// The physical input whose slots the path uses (input 4 shares input 2's).
int32_t path_input(uint32_t path) {
  // Callers run this before they take the storage lock, so no call into the source manager is made
  // while the record is locked. The result is not range-checked here; an input used as an index
  // must first pass input_in_range or clamp.
  int32_t source = 0;
  uint32_t index = 0;
  sources_GetSource(path, &source, &index);
  const int32_t input = static_cast<int32_t>(sources_GetInputId(source));
  return input == 4 ? 2 : input;
}

// The result indexes g_rec.picture and g_rec.sound, so both ends matter: a negative input cast to
// unsigned would become a huge index.
bool input_in_range(int32_t input) { return input >= 0 && input < static_cast<int32_t>(kBcmInputs); }

// Limits a stored number to an index from 0 to top. With top 2, a value of -3 gives 0, 1 stays 1
// and 7 gives 2. The sign is tested first because a negative number cast to unsigned would
// otherwise come out as top.
uint32_t clamp(int32_t v, uint32_t top) {
  return v < 0 ? 0 : (static_cast<uint32_t>(v) > top ? top : static_cast<uint32_t>(v));
}

// The ids whose picture block is the one of the input's current preset.
bool per_preset(uint32_t id) {
  // Picture ids not listed here, such as the preset choice (24), noise reduction (31), film mode
  // (37) and view mode (38), are kept once per input in block 0. The preset choice has to be
  // outside the per-preset set, because it decides which block the others use.
  return id == 0 || (id >= 4 && id <= 9) || (id >= 25 && id <= 30) || id == 33 || id == 34 || id == 36 || id == 44 ||
         id == 45 || id == 57;
}

// Where a path property lives.
enum class Place { None, Picture, Sound, SharedSound, EqSlot, Reserved55, OutputMode, Window, SetWindow, VideoMode };
// The meaning of word depends on place: a column of a picture or sound block, an equalizer slot,
// one of the four window arrays, or a column of a video-mode row. Places that name one fixed field
// carry 0.
struct Slot {
  Place place;
  uint32_t word;
};

// Maps an id to its storage without touching the record, so it needs no lock. A new path property
// needs a case here; without one it falls to None and word_of returns null for it.
Slot slot_of(uint32_t id) {
  switch (id) {
    case KOVA_PROP_AUDIO_PRESET: return {Place::Sound, kSndPreset};
    case KOVA_PROP_AUDIO_VOLUME: return {Place::SharedSound, kSndVolume};
    case KOVA_PROP_AUDIO_BASS: return {Place::Sound, kSndBass};
    case KOVA_PROP_AUDIO_TREBLE: return {Place::Sound, kSndTreble};
    case KOVA_PROP_AUDIO_BALANCE: return {Place::SharedSound, kSndBalance};
    case KOVA_PROP_AUDIO_EQUALIZER_PRESET: return {Place::Sound, kSndEqualizerPreset};
    case KOVA_PROP_AUDIO_BBE: return {Place::Sound, kSndBbe};
    case KOVA_PROP_AUDIO_TRUSURROUND: return {Place::Sound, kSndTruSurround};
    case KOVA_PROP_AUDIO_AUTOLEVEL: return {Place::SharedSound, kSndAutoLevel};
    case KOVA_PROP_SPEAKER_STATE: return {Place::SharedSound, kSndSpeakerState};
    case KOVA_PROP_AUDIO_EQUALIZER_PRESET_ONOFF: return {Place::Sound, kSndEqualizerOnOff};
    case KOVA_PROP_AUDIO_TRUSURROUND_ONOFF: return {Place::Sound, kSndTruSurroundOnOff};
    case 14:
    case 15:
    case 16:
    case 17:
    // Ids 14 to 18 become indexes 0 to 4 of the equalizer slots, which are shared by all inputs.
    case 18: return {Place::EqSlot, id - KOVA_PROP_AUDIO_EQUALIZER_SLOT_1};
    case KOVA_PROP_AUDIO_TURBASS: return {Place::Sound, kSndTruBass};
    case KOVA_PROP_AUDIO_DIALOG_CLARITY: return {Place::Sound, kSndDialogClarity};
    case KOVA_PROP_AUDIO_TUREVOL: return {Place::Sound, kSndTruVolume};
    case KOVA_PROP_AUDIO_INPUT_GAIN: return {Place::Sound, kSndInputGain};
    case KOVA_PROP_VIDEO_PRESET: return {Place::Picture, kPicPreset};
    case KOVA_PROP_VIDEO_BRIGHTNESS: return {Place::Picture, kPicBrightness};
    case KOVA_PROP_VIDEO_CONTRAST: return {Place::Picture, kPicContrast};
    case KOVA_PROP_VIDEO_HUE: return {Place::Picture, kPicHue};
    case KOVA_PROP_VIDEO_SATURATION: return {Place::Picture, kPicSaturation};
    case KOVA_PROP_VIDEO_SHARPNESS: return {Place::Picture, kPicSharpness};
    case KOVA_PROP_VIDEO_COLOR_TEMP_PRESET: return {Place::Picture, kPicColorTempPreset};
    case KOVA_PROP_VIDEO_NOISE_REDUCTION: return {Place::Picture, kPicNoiseReduction};
    case KOVA_PROP_VIDEO_EDGE_ENHANCEMENT: return {Place::Picture, kPicEdgeEnhancement};
    case KOVA_PROP_VIDEO_DYNAMIC_CONTRAST: return {Place::Picture, kPicDynamicContrast};
    case KOVA_PROP_VIDEO_FLESH_TONE: return {Place::Picture, kPicFleshTone};
    case KOVA_PROP_VIDEO_BACKLIGHT: return {Place::Picture, kPicBacklight};
    case KOVA_PROP_VIDEO_FILMMODE: return {Place::Picture, kPicFilmMode};
    case KOVA_PROP_VIDEO_VIEW_MODE: return {Place::Picture, kPicViewMode};
    case 40:
    case 41:
    case 42:
    // Column 0 of a video-mode row holds the mode itself, so ids 40 to 43 map to columns 1 to 4.
    // The two AutoProperty functions use the same offset of 39.
    case 43: return {Place::VideoMode, id - 39};
    case KOVA_PROP_VIDEO_COLOR_TEMP_GAIN: return {Place::Picture, kPicColorTempGain};
    case KOVA_PROP_VIDEO_COLOR_TEMP_OFFSET: return {Place::Picture, kPicColorTempOffset};
    case KOVA_PROP_VIDEO_GAME_MODE: return {Place::Picture, kPicGameMode};
    case KOVA_PROP_RESERVED_55: return {Place::Reserved55, 0};
    case KOVA_PROP_VIDEO_DYNAMIC_BACKLIGHT: return {Place::Picture, kPicDynamicBacklight};
    case KOVA_PROP_VIDEO_OUTPUTMODE: return {Place::OutputMode, 0};
    case 59:
    case 60:
    case 61:
    // Gives the index into the columns array in word_of: 59 is 0 (top), 60 is 1 (left), 61 is 2
    // (width) and 62 is 3 (height). The order there must stay the same.
    case 62: return {Place::Window, id - KOVA_PROP_VIDEO_WINDOW_TOP};
    case KOVA_PROP_VIDEO_SET_WINDOW: return {Place::SetWindow, 0};
    default: return {Place::None, 0};  // 0, 13, 19, 35, 39, 46 to 51, 53, 54, 56
  }
}

// The word of a path property for an input, or null (the storage lock is
// held). `ct_slot` receives the colour-temperature slot for ids 44 and 45.
int32_t* word_of(uint32_t id, uint32_t input, uint32_t* ct_slot) {
  // The result points into g_rec and may be used only while the lock is held. The caller must have
  // checked the input, since it is used as an index as it stands. Video-mode ids give null because
  // their row depends on the signal, not on the input.
  const Slot s = slot_of(id);
  switch (s.place) {
    case Place::Picture: {
      int32_t(&blocks)[kBcmPicturePresets][kBcmPictureWords] = g_rec.picture[input];
      // The current preset is read from block 0 whatever block the property itself uses. It is
      // clamped because bcm_path_storage_Set and bcm_storage_SetAllVideoPresets store the number
      // unchecked, and it becomes an array index here.
      const uint32_t preset = per_preset(id) ? clamp(blocks[0][kPicPreset], kBcmPicturePresets - 1) : 0;
      int32_t* block = blocks[preset];
      if (id == KOVA_PROP_VIDEO_COLOR_TEMP_GAIN || id == KOVA_PROP_VIDEO_COLOR_TEMP_OFFSET) {
        // Gain and offset each take three consecutive words, one per colour-temperature slot. With
        // slot 2 selected in the block, id 44 leads to kPicColorTempGain + 2. The stored slot is
        // clamped so that the index stays within those three.
        const uint32_t ct = clamp(block[kPicColorTempPreset], 2);
        if (ct_slot) *ct_slot = ct;
        return &block[s.word + ct];
      }
      return &block[s.word];
    }
    case Place::Sound: return &g_rec.sound[input][s.word];
    // Shared sound words live in the block of input 0 whatever input is shown, so a volume set on
    // one input is the volume on all of them.
    case Place::SharedSound: return &g_rec.sound[0][s.word];
    case Place::EqSlot: return &g_rec.equalizerSlots[s.word];
    case Place::Reserved55: return &g_rec.reserved55;
    case Place::OutputMode: return &g_rec.outputMode;
    case Place::SetWindow: return &g_rec.setWindow;
    case Place::Window: {
      // The window arrays have one entry per output mode, so ids 59 to 62 refer to the mode stored
      // at the time of the call. With mode 3, id 61 is windowWidth[3]. A mode outside the arrays
      // gives null, and the caller reports the property as not supported.
      const int32_t mode = g_rec.outputMode;
      if (mode < 0 || mode >= static_cast<int32_t>(kBcmOutputModes)) return nullptr;
      int32_t* columns[] = {g_rec.windowTop, g_rec.windowLeft, g_rec.windowWidth, g_rec.windowHeight};
      return &columns[s.word][mode];
    }
    default: return nullptr;
  }
}

// The trace line of a stored path property: most at information level,
// the sound ids 8, 11, 12 and 20 to 23 always.
void trace_store(uint32_t path, uint32_t id, int32_t value) {
  // Ids without a name leave no line here. The value is printed as unsigned, so -1 appears as
  // 4294967295.
  const char* name = bcm_PropName(id);
  if (!name) return;
  const bool always = id == 8 || id == 11 || id == 12 || (id >= 20 && id <= 23);
  bcm_dbg_Print(always ? BCM_DBG_ALWAYS : BCM_DBG_INFO, "Store %s[p:%d]: %lu ", name, static_cast<int>(path),
                static_cast<unsigned long>(static_cast<uint32_t>(value)));
}

// The video mode that the path's signal information reports, or false.
bool reported_video_mode(uint32_t path, const char* function, int32_t* mode) {
  // Called without the storage lock, since it goes to the source manager. On failure the mode is
  // left as it was, and the function name passed in tells the log which caller was refused.
  VideoSignalInfo info;
  const int32_t r = BCM_GetInputVideoSignalInfo(static_cast<int32_t>(path), &info);
  if (r != BCM_SUCCESS) {
    bcm_dbg_Print(BCM_DBG_WARN, "Unexpected return value(%d) from BCM_GetInputVideoSignalInfo>> %s\n",
                  static_cast<int>(r), function);
    return false;
  }
  *mode = static_cast<int32_t>(info.VgaMode);
  return true;
}

// The default picture block (the Default column of the record's layout).
// clang-format off
constexpr int32_t kDefaultPicture[kBcmPictureWords] = {
    0,  50, 50, 50, 0,        50,       50,       1,        2,        0, 1, 1, 0x808080, 0x808080, 0x808080,
    0x808080, 0x808080, 0x808080, 1, 0, 0, 0, 0, 0, 0, 1, 1, -1, 0,
};
// clang-format on

// Tuning data: picture presets 0 to 8 at word 13,701 + 12 x preset.
constexpr uint32_t kDttPicturePresets = 13701;
// Field offsets within the 12 tuning words of a preset. Their order is that of the tuning data and
// differs from the record's: saturation comes before hue here. The map in default_picture_locked
// translates between the two.
enum : uint32_t {
  kDpEnabled,
  kDpBrightness,
  kDpContrast,
  kDpSaturation,
  kDpHue,
  kDpBacklight,
  kDpSharpness,
  kDpNoiseReduction,
  kDpColorTempPreset,
  kDpDynamicBacklight,
  kDpDynamicContrast,
  kDpFleshTone,
};
// Preset 2's contrast, for example, is word 13701 + 12 x 2 + 2 = 13727.
int32_t preset_default(uint32_t preset, uint32_t field) {
  return bcm_dtt_AvWord(kDttPicturePresets + 12 * preset + field);
}
// A zero in the enabled word means the tuning data offers nothing for this preset, so its other
// fields must not be copied.
bool preset_has_defaults(uint32_t preset) { return preset_default(preset, kDpEnabled) != 0; }

// Tuning data: the sound defaults.
constexpr uint32_t kDttVolume = 13813, kDttAutoLevel = 13814, kDttBalance = 13920, kDttBass = 14027, kDttTreble = 14134;

// Restores one preset block of one input in RAM; the caller holds the lock and decides whether to
// write. Input and preset are limited to the last valid index, so a value that is too large resets
// the last block and does not write past the array.
void default_picture_locked(uint32_t input, uint32_t preset) {
  if (input > kBcmInputs - 1) input = kBcmInputs - 1;
  if (preset > kBcmPicturePresets - 1) preset = kBcmPicturePresets - 1;
  int32_t* b = g_rec.picture[input][preset];
  // All three colour-temperature slots are put back, not just the selected one. 0x808080 is 0x80
  // for each of red, green and blue.
  for (uint32_t s = 0; s < 3; ++s) {
    b[kPicColorTempGain + s] = 0x808080;
    b[kPicColorTempOffset + s] = 0x808080;
  }
  // For a preset without tuning defaults just the gains and offsets above are reset; its other
  // words keep what they held.
  if (!preset_has_defaults(preset)) return;
  const struct {
    uint32_t word, field;
  } map[] = {
      {kPicBrightness, kDpBrightness},
      {kPicContrast, kDpContrast},
      {kPicHue, kDpHue},
      {kPicSaturation, kDpSaturation},
      {kPicBacklight, kDpBacklight},
      {kPicSharpness, kDpSharpness},
      {kPicColorTempPreset, kDpColorTempPreset},
      {kPicDynamicContrast, kDpDynamicContrast},
      {kPicFleshTone, kDpFleshTone},
      {kPicDynamicBacklight, kDpDynamicBacklight},
  };
  // Words missing from the map, such as noise reduction, film mode and view mode, are left alone,
  // so resetting one preset does not disturb the settings kept once per input.
  for (const auto& m : map) b[m.word] = preset_default(preset, m.field);
}

void default_all_video_locked() {
  std::memset(g_rec.header, 0, sizeof g_rec.header);
  std::memcpy(g_rec.header, kHeader, sizeof kHeader);
  for (uint32_t i = 0; i < kBcmInputs; ++i) {
    for (uint32_t p = 0; p < kBcmPicturePresets; ++p) {
      // The order matters: the fixed block gives every word a value, then the tuning data
      // overwrites the ones it knows. Copying the block last would undo the tuning values.
      std::memcpy(g_rec.picture[i][p], kDefaultPicture, sizeof kDefaultPicture);
      default_picture_locked(i, p);
      // Noise reduction is set here and not in default_picture_locked, so a full video reset
      // restores it while a reset of a single preset leaves it alone.
      if (preset_has_defaults(p)) g_rec.picture[i][p][kPicNoiseReduction] = preset_default(p, kDpNoiseReduction);
    }
  }
  // A cleared row has mode 0, which bcm_storage_GetAutoProperty does not accept as a match, so
  // positions, phase and clock of earlier modes are no longer found.
  std::memset(g_rec.videoModes, 0, sizeof g_rec.videoModes);
}

void default_all_audio_locked() {
  for (uint32_t i = 0; i < kBcmInputs; ++i) {
    int32_t* s = g_rec.sound[i];
    s[kSndPreset] = 0;
    s[kSndEqualizerPreset] = 0;
    s[kSndBbe] = 0;
    s[kSndTruSurround] = 1;
    s[kSndTruBass] = 2;
    s[kSndDialogClarity] = 2;
    s[kSndInputGain] = 2;
    s[kSndTruVolume] = (i == 1 || i == 13) ? 1 : 0;
    s[kSndBass] = bcm_dtt_AvWord(kDttBass);
    s[kSndTreble] = bcm_dtt_AvWord(kDttTreble);
  }
  // The four shared words are set in the block of input 0 alone, because word_of reads them from
  // there for every input.
  int32_t* shared = g_rec.sound[0];
  shared[kSndSpeakerState] = 1;
  shared[kSndVolume] = bcm_dtt_AvWord(kDttVolume);
  shared[kSndBalance] = bcm_dtt_AvWord(kDttBalance);
  shared[kSndAutoLevel] = bcm_dtt_AvWord(kDttAutoLevel);
}

// Resets picture, sound and the listed system settings, then writes once at the end so that the
// file receives the complete set. Output mode, preview window, reserved55 and audioCodecReset are
// not touched and keep their current RAM values. The caller holds the lock.
int32_t reset_all_locked() {
  default_all_video_locked();
  default_all_audio_locked();
  const int32_t slots[5] = {23, 16, 23, 43, 50};
  std::memcpy(g_rec.equalizerSlots, slots, sizeof slots);
  g_rec.dpmsDelayMin = 3000;
  g_rec.dpmsDelayMax = 3000;
  g_rec.sbmGate1 = 1;
  g_rec.sbmGate2 = 1;
  g_rec.reserved19 = 1;
  g_rec.reserved24 = 0;
  g_rec.dpmsEnabled = 0;
  for (uint32_t m = 0; m < kBcmOutputModes; ++m) {
    g_rec.windowTop[m] = 0;
    g_rec.windowLeft[m] = 0;
    // 200 means no adjustment for width and height, just as 0 does for top and left.
    g_rec.windowWidth[m] = 200;
    g_rec.windowHeight[m] = 200;
  }
  return write_record();
}

}  // namespace

// ---- Path properties -----------------------------------------------------------------------

int32_t bcm_path_storage_Set(uint32_t path, uint32_t id, int32_t value) {
  if (id > KOVA_PROP_LAST) {
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_path_storage_Set: Property[%d] Invalid", static_cast<int>(id));
    return BCM_ERR_INVALID;
  }
  // The slot is chosen by the input the path shows at this moment. The same path and id reach
  // another input's settings after a source change, and two paths on one input share their
  // settings.
  const int32_t input = path_input(path);
  bcm_dbg_Print(BCM_DBG_INFO, "Props_Path_Store: phyInpID: %ld", static_cast<long>(input));
  if (!input_in_range(input)) {
    // Nothing can be stored for this input: the caller must not apply.
    bcm_dbg_Print(BCM_DBG_WARN, "Physical Input ID:%ld out of range. ", static_cast<long>(input));
    return BCM_ERR_INVALID;
  }
  const Slot s = slot_of(id);
  // The video-mode table asks the source manager first and takes the lock itself.
  if (s.place == Place::VideoMode) bcm_storage_SetAutoProperty(path, id, value);
  BcmMutexGuard hold(&storage_lock());
  if (s.place != Place::VideoMode) {
    if (int32_t* w = word_of(id, static_cast<uint32_t>(input), nullptr)) {
      *w = value;
    } else {
      bcm_dbg_Print(BCM_DBG_WARN, "[PathRelatedProps_Store]Property:%d not supported. ", static_cast<int>(id));
    }
  }
  trace_store(path, id, value);
  bcm_dbg_Print(BCM_DBG_INFO, "[PathRelatedProps_Store] Path:%d, P:%d, V:%ld, InpId:%ld", static_cast<int>(path),
                static_cast<int>(id), static_cast<long>(value), static_cast<long>(input));
  // Each call writes the whole record, not just the changed word, so the result tells whether the
  // file was stored.
  return write_record();
}

int32_t bcm_path_storage_Get(uint32_t path, uint32_t id, int32_t* value) {
  if (id > KOVA_PROP_LAST) {
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_path_storage_Get: Property[%d] Invalid", static_cast<int>(id));
    return BCM_ERR_INVALID;
  }
  if (!value) return BCM_ERR_INVALID;
  const int32_t input = path_input(path);
  if (!input_in_range(input)) {
    bcm_dbg_Print(BCM_DBG_WARN, "Physical Input Id:%ld out of range. ", static_cast<long>(input));
    return BCM_ERR_INVALID;
  }
  // The caller's variable is not written, so it should hold a sensible value beforehand.
  if (id == KOVA_PROP_RESERVED_53) return BCM_SUCCESS;  // accepted, the value stays
  const Slot s = slot_of(id);
  // Returns before the lock is taken, because the called function asks the source manager and then
  // locks for itself.
  if (s.place == Place::VideoMode) return bcm_storage_GetAutoProperty(path, id, value);
  {
    BcmMutexGuard hold(&storage_lock());
    uint32_t ct = 0;
    const int32_t* w = word_of(id, static_cast<uint32_t>(input), &ct);
    if (!w) {
      bcm_dbg_Print(BCM_DBG_WARN, "[Props_Path_Retrieve]Property:%d not supported. ", static_cast<int>(id));
      return BCM_ERR_INVALID;
    }
    *value = *w;
    // The slot number goes into bits 24 to 31 above the colour bytes, so the caller learns which
    // slot the value belongs to. Slot 2 with 0x808080 is returned as 0x02808080.
    if (id == KOVA_PROP_VIDEO_COLOR_TEMP_GAIN || id == KOVA_PROP_VIDEO_COLOR_TEMP_OFFSET)
      *value = static_cast<int32_t>(static_cast<uint32_t>(*w) | (ct << 24));
  }
  bcm_dbg_Print(BCM_DBG_INFO, "[Props_Path_Retrieve] Path:%d, P:%d, V:%ld", static_cast<int>(path),
                static_cast<int>(id), static_cast<long>(*value));
  return BCM_SUCCESS;
}

// ---- The video-mode table -------------------------------------------------------------------

int32_t bcm_storage_SetAutoProperty(uint32_t path, uint32_t id, int32_t value) {
  // The range check protects the row: id 39 would give column 0 and overwrite the mode by which
  // the row is found. This function changes RAM only; bcm_path_storage_Set does the write.
  if (id < KOVA_PROP_VIDEO_HORIZONTAL_POSITION || id > KOVA_PROP_VIDEO_CLOCK) return BCM_ERR_INVALID;
  int32_t mode = 0;
  if (!reported_video_mode(path, __func__, &mode)) return BCM_ERR_INVALID;
  BcmMutexGuard hold(&storage_lock());
  // The table size stands for not found, since it is no valid row. The loop stops at the first row
  // with this mode, so a mode already known keeps its row.
  uint32_t index = kBcmVideoModes;
  for (uint32_t i = 0; i < kBcmVideoModes && index == kBcmVideoModes; ++i)
    if (g_rec.videoModes[i][0] == mode) index = i;
  if (index == kBcmVideoModes) {
    if (mode != 0) {
      // An unknown mode takes the next row in turn and replaces the mode that was there.
      index = g_next_video_mode;
      g_next_video_mode = (g_next_video_mode + 1) % kBcmVideoModes;
      g_rec.videoModes[index][0] = mode;
    } else {
      index = 0;
    }
  }
  g_rec.videoModes[index][id - 39] = value;
  bcm_dbg_Raw("%s: VCMode = %d, property = %d, index = %d\n", __func__, static_cast<int>(mode), static_cast<int>(id),
              static_cast<int>(index));
  return BCM_SUCCESS;
}

int32_t bcm_storage_GetAutoProperty(uint32_t path, uint32_t id, int32_t* value) {
  // A refusal here or a failed signal query leaves the value untouched, whereas a mode without a
  // row sets it to 0 and still returns an error. Callers must go by the return code, because 0 can
  // also be a stored setting.
  if (id < KOVA_PROP_VIDEO_HORIZONTAL_POSITION || id > KOVA_PROP_VIDEO_CLOCK || !value) return BCM_ERR_INVALID;
  int32_t mode = 0;
  if (!reported_video_mode(path, __func__, &mode)) return BCM_ERR_INVALID;
  BcmMutexGuard hold(&storage_lock());
  for (uint32_t i = 0; i < kBcmVideoModes; ++i) {
    // Mode 0 marks an unused row, so a signal reporting mode 0 must not match one.
    if (mode != 0 && g_rec.videoModes[i][0] == mode) {
      *value = g_rec.videoModes[i][id - 39];
      if (id == KOVA_PROP_VIDEO_HORIZONTAL_POSITION)
        bcm_dbg_Raw("xxxxxxxxxxxxx%s: VCMode = %d, index = %d, *pValue = %d\n", __func__, static_cast<int>(mode),
                    static_cast<int>(i), static_cast<int>(*value));
      return BCM_SUCCESS;
    }
  }
  *value = 0;
  return BCM_ERR_INVALID;
}

// ---- System properties ----------------------------------------------------------------------

namespace {

// System settings that are part of the record and therefore survive a restart once written. The
// pointer is valid for use under the storage lock.
int32_t* system_record_word(uint32_t id) {
  switch (id) {
    case KOVA_SYS_PROP_DPMS_DELAY_MIN: return &g_rec.dpmsDelayMin;
    case KOVA_SYS_PROP_DPMS_DELAY_MAX: return &g_rec.dpmsDelayMax;
    case KOVA_SYS_PROP_SBM_GATE_1: return &g_rec.sbmGate1;
    case KOVA_SYS_PROP_SBM_GATE_2: return &g_rec.sbmGate2;
    case KOVA_SYS_PROP_RESERVED_19: return &g_rec.reserved19;
    case KOVA_SYS_PROP_AUDIO_CODEC_RESET: return &g_rec.audioCodecReset;
    case KOVA_SYS_PROP_DPMS_ENABLED: return &g_rec.dpmsEnabled;
    default: return nullptr;
  }
}

// System settings kept outside the record. Both system functions look here before the record, and
// a change to one of these causes no flash write.
int32_t* system_ram_word(uint32_t id) {
  switch (id) {
    case KOVA_SYS_PROP_SBM_SWITCH: return &g_sbm_switch;
    case KOVA_SYS_PROP_ADC_CALIBRATION: return &g_adc_calibration;
    case KOVA_SYS_PROP_PATTERN_GENERATOR: return &g_pattern_generator;
    default: return nullptr;
  }
}

}  // namespace

int32_t bcm_storage_system_Set(uint32_t id, int32_t value) {
  if (id >= KOVA_SYS_PROP_COUNT) {
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_storage_system_Set: Property[%d] invalid", static_cast<int>(id));
    return BCM_ERR_INVALID;
  }
  // Finding the address needs no lock, because the words are fixed globals; the guard covers the
  // assignment.
  if (int32_t* w = system_ram_word(id)) {
    BcmMutexGuard hold(&storage_lock());
    *w = value;
    return BCM_SUCCESS;
  }
  switch (id) {
    case KOVA_SYS_PROP_RUN_IN_MODE:
      // Any value other than 0 starts run-in mode. This call and the other hardware requests in
      // this switch are made without the storage lock, and nothing is put into the record for
      // them.
      if (value) bcm_sbm_RunInStart();
      else bcm_sbm_RunInStop();
      return BCM_SUCCESS;
    case KOVA_SYS_PROP_CLEAR_FACTORY_DATA:
    case KOVA_SYS_PROP_RESERVED_15:
    // These ids are accepted without effect, so a caller that sets them sees success.
    case KOVA_SYS_PROP_RESERVED_21: return BCM_SUCCESS;
    case KOVA_SYS_PROP_AUDIO_CODEC_RESET: {
      BcmMutexGuard hold(&storage_lock());
      g_rec.audioCodecReset = value;  // reaches flash with the next write
      return BCM_SUCCESS;
    }
    case KOVA_SYS_PROP_RESERVED_24: {
      BcmMutexGuard hold(&storage_lock());
      // Values from 0 to 5 are stored as given; -1 or 6 is stored as 0.
      g_rec.reserved24 = value >= 0 && value < 6 ? value : 0;
      return write_record();
    }
    case KOVA_SYS_PROP_DPMS_ENABLED: {
      BcmMutexGuard hold(&storage_lock());
      g_rec.dpmsEnabled = value;
      bcm_dbg_Print(BCM_DBG_INFO, "Set KOVA_SYS_PROP_DPMS_ENABLED, value=[%ld]\n", static_cast<long>(value));
      return write_record();
    }
    // One byte is sent, so the value is cut to its low eight bits: 0x101 arrives as 1.
    case KOVA_SYS_PROP_SBM_STATE: bcm_sbm_Request(0x00, static_cast<uint8_t>(value)); return BCM_SUCCESS;
    case KOVA_SYS_PROP_FACTORY_OUTPUT_LINE:
      bcm_factory_SetOutputProperty(static_cast<uint32_t>(value));
      return BCM_SUCCESS;
    default: break;
  }
  // Reached by the delay, gate and reserved19 settings; the ids with their own case above have
  // already returned.
  if (int32_t* w = system_record_word(id)) {
    BcmMutexGuard hold(&storage_lock());
    *w = value;
    return write_record();
  }
  bcm_dbg_Print(BCM_DBG_WARN, "bcm_storage_system_Set: Property[%d] not supported. ", static_cast<int>(id));
  return BCM_ERR_INVALID;
}

int32_t bcm_storage_system_Get(uint32_t id, int32_t* value) {
  if (id >= KOVA_SYS_PROP_COUNT) {
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_storage_system_Get: Property[%d] invalid", static_cast<int>(id));
    return BCM_ERR_INVALID;
  }
  if (!value) return BCM_ERR_INVALID;
  switch (id) {
    case KOVA_SYS_PROP_RUN_IN_MODE:
    case KOVA_SYS_PROP_SBM_STATE: {
      // Both answers are a single byte, so the value lies between 0 and 255. Starting at 0 gives
      // the conversion below a defined value.
      uint8_t byte = 0;
      bcm_sbm_RequestRead(id == KOVA_SYS_PROP_RUN_IN_MODE ? 0x4B : 0x01, &byte);
      *value = byte;
      return BCM_SUCCESS;
    }
    case KOVA_SYS_PROP_CLEAR_FACTORY_DATA:
    case KOVA_SYS_PROP_RESERVED_15:
    case KOVA_SYS_PROP_RESERVED_21:
    // These ids have nothing to read back: the call succeeds and the caller's variable keeps its
    // old content.
    case KOVA_SYS_PROP_FACTORY_OUTPUT_LINE: return BCM_SUCCESS;
    case KOVA_SYS_PROP_DPMS_ENABLED: {
      BcmMutexGuard hold(&storage_lock());
      *value = g_rec.dpmsEnabled;
      bcm_dbg_Print(BCM_DBG_INFO, "Get KOVA_SYS_PROP_DPMS_ENABLED, value=[%ld]\n", static_cast<long>(*value));
      return BCM_SUCCESS;
    }
    default: break;
  }
  // The lock is held for both lookups and the copy, so a read cannot overlap a set of the same
  // word.
  BcmMutexGuard hold(&storage_lock());
  if (const int32_t* w = system_ram_word(id)) {
    *value = *w;
    return BCM_SUCCESS;
  }
  if (const int32_t* w = system_record_word(id)) {
    *value = *w;
    return BCM_SUCCESS;
  }
  bcm_dbg_Print(BCM_DBG_WARN, "bcm_storage_system_Get: Property[%d] not supported. ", static_cast<int>(id));
  return BCM_ERR_INVALID;
}

// ---- Start-up, defaults and resets -------------------------------------------------------------

int32_t bcm_storage_Init() {
  // Factory data is a separate NVM item, handled before the settings lock is taken. If it cannot
  // be retrieved, it is replaced by zeros and stored, so later readers find a defined image.
  if (bcm_NVRAM_Retrieve(BCM_NVM_ID_FACTORY) != BCM_SUCCESS) bcm_storage_ClearFactory();
  BcmMutexGuard hold(&storage_lock());
  if (bcm_NVRAM_Retrieve(BCM_NVM_ID_BCM) == BCM_SUCCESS) {
    // From here on the RAM copy is what the properties read and change; the image is refreshed
    // from it by write_record.
    std::memcpy(&g_rec, bcm_NVRAM_GetImage(BCM_NVM_ID_BCM), sizeof g_rec);
    bcm_dbg_Print(BCM_DBG_ALWAYS, "Property storage: settings record loaded");
    return BCM_SUCCESS;
  }
  bcm_dbg_Print(BCM_DBG_ALWAYS, "Property storage: settings record unusable, defaults taken");
  reset_all_locked();
  // reset_all_locked leaves the output mode alone, so the start value is set here. Mode 3 is
  // 1280x720, and the window properties then use entry 3 of their arrays.
  g_rec.outputMode = 3;  // written with the next write
  return BCM_SUCCESS;
}

void bcm_storage_DefaultPicture(uint32_t input, uint32_t preset) {
  // Changes RAM only, as do the two functions after it. The defaults reach flash with the next
  // write of the record, for example through bcm_storage_Save.
  BcmMutexGuard hold(&storage_lock());
  default_picture_locked(input, preset);
}

void bcm_storage_DefaultAllVideo() {
  BcmMutexGuard hold(&storage_lock());
  default_all_video_locked();
}

void bcm_storage_DefaultAllAudio() {
  BcmMutexGuard hold(&storage_lock());
  default_all_audio_locked();
}

int32_t bcm_storage_ResetPresetVideo(uint32_t path) {
  const int32_t input = path_input(path);
  BcmMutexGuard hold(&storage_lock());
  // The input is clamped here, not refused as in bcm_path_storage_Set: a path whose input is -1
  // resets input 0.
  const uint32_t in = clamp(input, kBcmInputs - 1);
  // Picks the block that word_of uses for the same input, so the reset applies to the preset now
  // in effect and the other presets keep their values.
  default_picture_locked(in, clamp(g_rec.picture[in][0][kPicPreset], kBcmPicturePresets - 1));
  return write_record();
}

int32_t bcm_storage_ResetVideo(uint32_t) {
  // The path argument is not used: the reset covers every input and also empties the video-mode
  // table.
  BcmMutexGuard hold(&storage_lock());
  default_all_video_locked();
  return write_record();
}

int32_t bcm_storage_ResetAudio(uint32_t) {
  // As with the video reset, the path does not matter; all inputs and the shared sound words are
  // reset.
  BcmMutexGuard hold(&storage_lock());
  default_all_audio_locked();
  return write_record();
}

int32_t bcm_storage_ResetAll() {
  BcmMutexGuard hold(&storage_lock());
  return reset_all_locked();
}

int32_t bcm_storage_SetAllVideoPresets(int32_t preset) {
  BcmMutexGuard hold(&storage_lock());
  // The choice goes into block 0 of each input, where word_of looks for it. It is stored as given
  // and limited on use, so id 24 reads back the number that was set even if it is too large.
  for (uint32_t i = 0; i < kBcmInputs; ++i) g_rec.picture[i][0][kPicPreset] = preset;
  return write_record();
}

int32_t bcm_storage_ClearFactory() {
  // Works on the image itself, as factory data has no RAM copy here. The storage lock is not
  // taken, which lets bcm_storage_Init call this before its own guard.
  std::memset(bcm_NVRAM_GetImage(BCM_NVM_ID_FACTORY), 0, BCM_NVRAM_FACTORY_LENGTH);
  return bcm_NVRAM_Store(BCM_NVM_ID_FACTORY);
}

int32_t bcm_storage_Save() {
  // Brings out changes that were made in RAM alone, such as the Default functions or the audio
  // codec reset setting.
  BcmMutexGuard hold(&storage_lock());
  return write_record();
}

void bcm_storage_Snapshot(BcmSettingsRecord* out) {
  BcmMutexGuard hold(&storage_lock());
  // The copy is made under the lock, so it shows one consistent state, and later changes do not
  // reach it. A null destination is ignored.
  if (out) *out = g_rec;
}

void bcm_storage_HostForget() {
  BcmMutexGuard hold(&storage_lock());
  // Clears RAM and leaves the stored file alone, so a following bcm_storage_Init loads the record
  // again as after a restart.
  std::memset(&g_rec, 0, sizeof g_rec);
  g_sbm_switch = g_adc_calibration = g_pattern_generator = 0;
  g_next_video_mode = 0;
}
