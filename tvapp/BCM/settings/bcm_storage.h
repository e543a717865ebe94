// Property storage: where every path and system property lives in the
// board settings record (NVM id 1, BCM_NVRAM.dat, 12,004 bytes): per
// physical input, per picture preset, per colour-temperature slot, per
// video mode, per output mode or once for the set. A store changes the
// RAM copy and writes the whole record at once, both under the storage
// lock, so that stores from several threads never interleave.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kBcmInputs = 15;         // physical inputs 0 to 14
inline constexpr uint32_t kBcmPicturePresets = 6;  // picture presets 0 to 5
inline constexpr uint32_t kBcmPictureWords = 29;
inline constexpr uint32_t kBcmSoundWords = 16;
inline constexpr uint32_t kBcmVideoModes = 20;
inline constexpr uint32_t kBcmOutputModes = 6;

// Words of a picture block.
enum : uint32_t {
  kPicPreset = 0,  // the input's current picture preset (block of preset 0 only)
  kPicBrightness = 1,
  kPicContrast = 2,
  kPicSaturation = 3,
  kPicHue = 4,
  kPicBacklight = 5,
  kPicSharpness = 6,
  kPicNoiseReduction = 7,
  kPicColorTempPreset = 8,  // the colour-temperature slot 0 to 2
  kPicDynamicContrast = 9,
  kPicFleshTone = 10,
  kPicColorTempGain = 12,    // 12 to 14, one per slot
  kPicColorTempOffset = 15,  // 15 to 17
  kPicFilmMode = 18,
  kPicGameMode = 19,
  kPicDynamicBacklight = 20,
  kPicViewMode = 24,
  kPicEdgeEnhancement = 26,
};

// Words of a sound block.
enum : uint32_t {
  kSndPreset = 0,
  kSndVolume = 1,
  kSndTreble = 2,
  kSndBass = 3,
  kSndBalance = 4,
  kSndAutoLevel = 5,
  kSndEqualizerPreset = 6,
  kSndSpeakerState = 7,
  kSndEqualizerOnOff = 8,
  kSndTruSurroundOnOff = 9,
  kSndTruBass = 10,
  kSndDialogClarity = 11,
  kSndTruVolume = 12,
  kSndInputGain = 13,
  kSndBbe = 14,
  kSndTruSurround = 15,
};

// The board settings record, as it lies in the file (little-endian words).
struct BcmSettingsRecord {
  char header[16];  // "COMMON.S01.000"
  int32_t picture[kBcmInputs][kBcmPicturePresets][kBcmPictureWords];
  int32_t sound[kBcmInputs][kBcmSoundWords];
  int32_t videoModes[kBcmVideoModes][5];  // {mode, ids 40, 41, 42, 43}
  int32_t dpmsDelayMin;
  int32_t dpmsDelayMax;
  int32_t dpmsEnabled;
  int32_t sbmGate1;
  int32_t sbmGate2;
  int32_t reserved19;
  int32_t audioCodecReset;
  int32_t reserved55;
  int32_t equalizerSlots[5];
  int32_t unused1[6];
  int32_t reserved24;
  int32_t outputMode;
  int32_t windowTop[kBcmOutputModes];
  int32_t windowLeft[kBcmOutputModes];
  int32_t windowWidth[kBcmOutputModes];
  int32_t windowHeight[kBcmOutputModes];
  int32_t setWindow;
  uint8_t unused2[2];
  uint8_t fcs[2];
};
static_assert(offsetof(BcmSettingsRecord, picture) == 16 && offsetof(BcmSettingsRecord, sound) == 10456);
static_assert(offsetof(BcmSettingsRecord, videoModes) == 11416 && offsetof(BcmSettingsRecord, dpmsDelayMin) == 11816);
static_assert(offsetof(BcmSettingsRecord, reserved55) == 11844 && offsetof(BcmSettingsRecord, equalizerSlots) == 11848);
static_assert(offsetof(BcmSettingsRecord, reserved24) == 11892 && offsetof(BcmSettingsRecord, outputMode) == 11896);
static_assert(offsetof(BcmSettingsRecord, windowTop) == 11900 && offsetof(BcmSettingsRecord, windowLeft) == 11924);
static_assert(offsetof(BcmSettingsRecord, windowWidth) == 11948 && offsetof(BcmSettingsRecord, windowHeight) == 11972);
static_assert(offsetof(BcmSettingsRecord, setWindow) == 11996 && offsetof(BcmSettingsRecord, fcs) == 12002);
static_assert(sizeof(BcmSettingsRecord) == 12004);

// Stores a path property for the input the path shows and writes the
// record: 0; 2 for an id above 63 or an input outside 0 to 14 (nothing is
// stored then); the record write's failure (the RAM copy keeps the value).
// Ids that are not stored (0, 13, 19, 35, 39, 46 to 51, 53, 54, 56) answer 0.
int32_t bcm_path_storage_Set(uint32_t path, uint32_t id, int32_t value);
// A stored path property: 0 with the value, or 2.
int32_t bcm_path_storage_Get(uint32_t path, uint32_t id, int32_t* value);
// System properties: 0, 2, or the record write's failure.
int32_t bcm_storage_system_Set(uint32_t id, int32_t value);
int32_t bcm_storage_system_Get(uint32_t id, int32_t* value);
// The video-mode table (ids 40 to 43) under the path's reported video
// mode; Set does not write the record. 0 or 2.
int32_t bcm_storage_SetAutoProperty(uint32_t path, uint32_t id, int32_t value);
int32_t bcm_storage_GetAutoProperty(uint32_t path, uint32_t id, int32_t* value);

// Loads the factory and settings records at start-up (defaults on failure).
int32_t bcm_storage_Init();
// The tuning defaults of one picture block (RAM only).
void bcm_storage_DefaultPicture(uint32_t input, uint32_t preset);
// Defaults of every picture block, or every sound block (RAM only).
void bcm_storage_DefaultAllVideo();
void bcm_storage_DefaultAllAudio();
// Resets and writes the record; 0 (or the write's failure).
int32_t bcm_storage_ResetPresetVideo(uint32_t path);
int32_t bcm_storage_ResetVideo(uint32_t path);
int32_t bcm_storage_ResetAudio(uint32_t path);
int32_t bcm_storage_ResetAll();
// Word 0 of the preset-0 picture block of every input := preset; writes.
int32_t bcm_storage_SetAllVideoPresets(int32_t preset);
// Zeroes the factory record and writes it.
int32_t bcm_storage_ClearFactory();
// Writes the board settings record.
int32_t bcm_storage_Save();

// A copy of the RAM record (tests and the console).
void bcm_storage_Snapshot(BcmSettingsRecord* out);
// Host: forgets the RAM record and the RAM-only words, as a new start of
// the program (tests).
void bcm_storage_HostForget();
