// Input configuration and signal information.
#include "tvapp/BCM/hdmi/bcm_hdmi.h"
#include "tvapp/BCM/sources/bcm_vga.h"
#include "tvapp/BCM/sources/bcm_inputs.h"

#include <cstring>

#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/sources/bcm_fe.h"
#include "tvapp/BCM/base/bcm_pending.h"
#include "tvapp/BCM/sources/bcm_sources.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"

namespace {

// Width and height of a video-format id as the display's mode table holds them.
uint16_t format_width(uint32_t format) { return static_cast<uint16_t>(DispModeWidthOf(DispModeWord(format))); }
uint16_t format_lines(uint32_t format) { return static_cast<uint16_t>(DispModeLinesOf(DispModeWord(format))); }

// Arguments run top, left, height, width, not the x, y, width, height order often used, so
// rect(16, 19, 240, 720) is 720 wide and 240 high, starting 16 down and 19 across.
constexpr HWL_RECT rect(uint16_t top, uint16_t left, uint16_t height, uint16_t width) {
  HWL_RECT r{};
  r.top = top;
  r.left = left;
  r.height = height;
  r.width = width;
  return r;
}

// Inputs that share a default header and a receiver path fall into one group; the switches below
// work on it rather than on raw input numbers.
enum class Group { None, Tuner, Analog, Component, Hdmi, Vga, Usb };

// Analog covers two separate ranges, 2 to 5 and 16 to 18. A number that matches nothing, such as
// 0, 14 or 19, gives None, which the callers turn into result 2.
Group group_of(uint32_t input) {
  if (input == BCM_INPUT_TUNER) return Group::Tuner;
  if ((input >= 2 && input <= 5) || (input >= 16 && input <= 18)) return Group::Analog;
  if (input == 6 || input == 7) return Group::Component;
  if (input >= 8 && input <= 11) return Group::Hdmi;
  if (input == BCM_INPUT_VGA) return Group::Vga;
  if (input == BCM_INPUT_USB) return Group::Usb;
  return Group::None;
}

// One column of the header table.
struct Header {
  // Goes to InputPortConfig[0] only; the remaining port words are filled for the tuner alone, from
  // kTunerPortWords.
  uint32_t port_word0;
  BcmUdvPortConfig udv;
  BcmI2sPortConfig i2s;
};
constexpr Header kTunerHeader = {1, {15, 14, 8, 2, 2, 9, 12, 20}, {2, 1, 0}};
constexpr Header kAnalogHeader = {3, {15, 14, 1, 2, 2, 9, 12, 20}, {2, 1, 1}};
constexpr Header kComponentHeader = {3, {6, 3, 1, 2, 2, 11, 12, 21}, {2, 1, 1}};
constexpr Header kHdmiHeader = {3, {12, 3, 1, 2, 2, 14, 12, 20}, {2, 1, 1}};
constexpr Header kVgaHeader = {3, {5, 3, 2, 3, 1, 11, 12, 20}, {2, 1, 1}};
constexpr Header kUsbHeader = {3, {0, 0, 0, 0, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}, {1, 0, 0}};
// Follows word 0, so its first element, 2, lands in InputPortConfig[1].
constexpr uint32_t kTunerPortWords[BCM_INPUT_PORT_WORDS - 1] = {2, 1, 1, 0, 0, 1, 1, 1, 1, 0};

void print_vga_marker() { bcm_dbg_Raw("%s", kBcmVgaDisabledMarker); }

// One row of the component decoder's standards.
struct ComponentRow {
  // Both ends are inclusive; equal values make a row for a single standard.
  uint32_t first, last;
  uint32_t format, rate, frame_type;
  HWL_RECT window;
  bool aux;  // the standard-definition VBI window 5, 0, 12, 1536
  uint32_t aspect, colour;
};
// The ranges must stay disjoint, because the lookup runs through the whole table and a later match
// would replace an earlier one. Rows of frame type 3 hold heights of 240, 288 or 540, half of the
// 480, 576 and 1080 that rows of frame type 5 hold.
constexpr ComponentRow kComponentRows[] = {
    {514, 514, 14, 8, 3, rect(16, 19, 240, 720), true, 2, 3},
    {515, 515, 108, 9, 3, rect(16, 19, 240, 720), true, 2, 3},
    {516, 516, 15, 8, 5, rect(35, 1, 480, 720), false, 2, 3},
    {517, 517, 109, 9, 5, rect(35, 1, 480, 720), false, 2, 3},
    {518, 518, 16, 6, 3, rect(23, 0, 288, 720), true, 2, 3},
    {519, 519, 17, 6, 5, rect(43, 0, 576, 720), false, 2, 3},
    {520, 520, 78, 6, 5, rect(24, 2, 720, 1280), false, 3, 2},
    {521, 521, 96, 8, 5, rect(24, 2, 720, 1280), false, 3, 2},
    {522, 522, 97, 9, 5, rect(24, 2, 720, 1280), false, 3, 2},
    {523, 523, 80, 6, 3, rect(19, 1, 540, 1920), false, 3, 2},
    {524, 524, 23, 8, 3, rect(19, 1, 540, 1920), false, 3, 2},
    {525, 525, 98, 9, 3, rect(19, 1, 540, 1920), false, 3, 2},
    {526, 526, 132, 1, 5, rect(40, 2, 1080, 1920), false, 3, 2},
    {527, 527, 132, 2, 5, rect(40, 2, 1080, 1920), false, 3, 2},
    {528, 531, 132, 6, 5, rect(40, 2, 1080, 1920), false, 3, 2},
    {532, 532, 131, 8, 5, rect(40, 2, 1080, 1920), false, 3, 2},
    {533, 533, 133, 9, 5, rect(40, 2, 1080, 1920), false, 3, 2},
};
// Used when no range matches. Its first and last are never compared, and its rate code 0 sets it
// apart from the table's rows, which all have a nonzero rate.
constexpr ComponentRow kComponentOther = {0, 0, 14, 0, 3, rect(18, 24, 240, 720), false, 2, 3};

// Picks one row by the component decoder's standard and copies it into the record. Of the values
// set up front only PixelFormat comes from here alone; the row supplies the others. Standard 530,
// for example, falls in 528 to 531 and gives format 132, rate code 6 and a window of 1080 by 1920.
void component_video(VideoSignalInfo* info) {
  info->Format = 14;
  info->FrameType = 3;
  info->VideoAspectRatio = 2;
  info->ColorSpaceFormat = 3;
  info->PixelFormat = 1;
  // Zero matches no row, so kComponentOther applies if the decoder supplies no standard.
  uint32_t standard = 0;
  bcm_avdc_GetYPbPrStandard(&standard);
  const ComponentRow* row = &kComponentOther;
  for (const ComponentRow& r : kComponentRows)
    if (standard >= r.first && standard <= r.last) row = &r;
  info->Format = row->format;
  info->FrameRateCode = row->rate;
  info->FrameType = row->frame_type;
  info->VideoWindow = row->window;
  info->AuxWindow = row->aux ? rect(5, 0, 12, 1536) : rect(0, 0, 0, 0);
  info->VideoAspectRatio = row->aspect;
  info->ColorSpaceFormat = row->colour;
}

// Leaves I2sPortWord2 alone, so that word holds whatever the record had before the call.
void analog_audio(AudioSignalInfo* info) {
  info->PortId = BCM_I2S_PORT_B;
  info->PortMode = 1;
  info->SamplingFrequency = 48000;
  info->AudioWord4 = 64;
  info->AudioWord5 = 1;
  for (uint32_t& w : info->reserved) w = 0;
  info->AnalogAudio = 1;
  info->HdmiAudioFlag = 0;
}

}  // namespace

// The header comes from the input's group, while the signal records are filled by input number.
// The two disagree for 17 and 18: they get a SCART header and result 0, yet a muted video record.
int32_t inputs_GetDefaultInputConfig(uint32_t input, InputConfig* config) {
  const Group g = group_of(input);
  const Header* h = nullptr;
  uint32_t kind = 0;
  switch (g) {
    case Group::Tuner: h = &kTunerHeader, kind = BCM_INPUT_KIND_TUNER; break;
    case Group::Analog:
      h = &kAnalogHeader;
      // Splits the analogue group by number: 2 and 3 are S-Video, 17 and 18 SCART, and what
      // remains (4, 5 and 16) composite.
      kind = input <= 3 ? BCM_INPUT_KIND_SVIDEO : input >= 17 ? BCM_INPUT_KIND_SCART : BCM_INPUT_KIND_COMPOSITE;
      break;
    case Group::Component: h = &kComponentHeader, kind = BCM_INPUT_KIND_COMPONENT; break;
    case Group::Hdmi: h = &kHdmiHeader, kind = BCM_INPUT_KIND_HDMI; break;
    case Group::Vga: h = &kVgaHeader, kind = BCM_INPUT_KIND_VGA; break;
    case Group::Usb: h = &kUsbHeader, kind = BCM_INPUT_KIND_USB; break;
    case Group::None: break;
  }
  if (h) {
    config->InputKind = kind;
    config->InputPortConfig[0] = h->port_word0;
    if (g == Group::Tuner) std::memcpy(&config->InputPortConfig[1], kTunerPortWords, sizeof kTunerPortWords);
    config->UdvPortConfig = h->udv;
    config->I2sPortConfig = h->i2s;
  }
  // Both records are written even when no header was found, so a caller that gets 2 still receives
  // a muted video record and a cleared audio record.
  inputs_GetDefaultInputVideoSignalInfo(input, &config->VideoSignalInfo);
  inputs_GetDefaultInputAudioSignalInfo(input, &config->AudioSignalInfo);
  return h ? 0 : 2;
}

// Fixed values per input, except that inputs 1 to 5 and 16 also ask the composite decoder for its
// standard.
void inputs_GetDefaultInputVideoSignalInfo(uint32_t input, VideoSignalInfo* info) {
  *info = VideoSignalInfo{};
  if ((input >= 1 && input <= 5) || input == 16) {
    inputs_GetAnalogVideoSignalInfo(info);
  } else if (input == 6 || input == 7) {
    info->Format = 38;
    info->FrameType = 3;
    info->VideoWindow = rect(18, 22, format_lines(38), format_width(38));
    info->AuxWindow = rect(5, 0, 12, 1536);
    info->VideoAspectRatio = 3;
    info->ColorSpaceFormat = 3;
    info->PixelFormat = 1;
  } else if ((input >= 8 && input <= 11) || input == BCM_INPUT_USB) {
    info->Format = 3;
    info->FrameType = 5;
    info->VideoWindow = rect(24, 219, format_lines(3), format_width(3));
    info->VideoAspectRatio = 3;
    info->ColorSpaceFormat = 3;
    info->PixelFormat = 1;
    info->PixelRate = 449592;
    info->IsHdmi = 1;
  } else if (input == BCM_INPUT_VGA) {
    info->Format = 12;
    info->FrameType = 5;
    info->VideoWindow = rect(0, 0, 480, 640);
    info->VideoAspectRatio = 1;
    info->ColorSpaceFormat = 1;
    info->PixelFormat = 2;
    info->PixelRate = 663168;
    // The switch changes only the console output here; the fixed 640 by 480 record is returned
    // either way.
    if (sources_GetVgaDisableSwitch()) print_vga_marker();
  } else {
    info->VideoMuted = 1;
    bcm_dbg_Print(BCM_DBG_WARN, "inputs_GetDefaultInputVideoSignalInfo: UKNOWN SOURCE !!!!!");
  }
}

// HDMI and USB inputs get the analogue 48 kHz record here too, unlike in
// inputs_GetInputAudioSignalInfo, which treats both apart.
void inputs_GetDefaultInputAudioSignalInfo(uint32_t input, AudioSignalInfo* info) {
  *info = AudioSignalInfo{};
  if ((input >= 1 && input <= 13) || (input >= 16 && input <= 18)) {
    analog_audio(info);
    info->I2sPortWord2 = 0;
    return;
  }
  bcm_dbg_Print(BCM_DBG_WARN, "inputs_GetDefaultInputAudioSignalInfo: UKNOWN SOURCE(%ld) !!!!!",
                static_cast<long>(input));
}

// Does not clear the record first: fields not assigned here keep the caller's values, so callers
// pass a cleared one.
void inputs_GetAnalogVideoSignalInfo(VideoSignalInfo* info) {
  info->Format = 54;
  info->FrameType = 3;
  // The window takes half the mode's lines, which comes to 240.
  info->VideoWindow = rect(12, 2, static_cast<uint16_t>(format_lines(54) / 2), 720);
  info->AuxWindow = rect(0, 0, 12, 1536);
  info->VideoAspectRatio = 2;
  info->FrameInverted = 0;
  info->HorizontalDecimation = 0;
  uint32_t standard = 0;
  bcm_avdc_GetCvbsStandard(&standard);
  // The gap at 793 is deliberate in effect: 792 and 794 are flagged unsupported, 793 is not.
  // Standard 0, the starting value, also counts as supported.
  if ((standard >= 773 && standard <= 792) || standard == 794 || standard == 795) {
    info->Unsupported = 1;
    bcm_dbg_Print(BCM_DBG_INFO, "#######Unsupport PAL/SECAM format....############\n");
  } else {
    info->Unsupported = 0;
    bcm_dbg_Print(BCM_DBG_INFO, "#######Supported format[0x%x]....############\n", static_cast<unsigned>(standard));
  }
  info->ColorSpaceFormat = 3;
  info->PixelFormat = 1;
  info->FrameRateCode = 8;
  info->VideoMuted = 0;
  info->HdmiReport = 0;
  info->PixelRate = 0;
  info->IsHdmi = 0;
}

// Groups by group_of, so 17 and 18 get the analogue template here although their default record is
// muted. Inputs that answer 2 leave a cleared record without VideoMuted set.
int32_t inputs_GetInputVideoSignalInfo(uint32_t input, VideoSignalInfo* info) {
  *info = VideoSignalInfo{};
  switch (group_of(input)) {
    case Group::Tuner:
    case Group::Analog: inputs_GetAnalogVideoSignalInfo(info); return 0;
    case Group::Component: component_video(info); return 0;
    case Group::Hdmi: return HDMI_GetInputVideoSignalInfo(info);
    case Group::Vga:
      // While the switch is on the reader must not be called; the caller still gets 0, with an
      // all-zero record.
      if (sources_GetVgaDisableSwitch()) {
        print_vga_marker();
      } else {
        VGA_GetInputVideoSignalInfo(info);
      }
      return 0;
    case Group::Usb:
    case Group::None: break;
  }
  return 2;
}

// The record is not cleared first: on result 2, and for USB, the caller's contents stay as they
// were.
int32_t inputs_GetInputAudioSignalInfo(uint32_t input, AudioSignalInfo* info) {
  const Group g = group_of(input);
  if (g == Group::None) return 2;
  if (g == Group::Usb) return 0;
  // An HDMI input carrying DVI is given the analogue record, like the non-HDMI groups.
  if (g != Group::Hdmi || HDMI_IsDVI() != 0) {
    analog_audio(info);
    return 0;
  }
  // The reader has to run before the assignments below, which override its port, word and
  // AnalogAudio values; other fields keep what it reported.
  HDMI_GetInputAudioSignalInfo(info);
  info->PortId = BCM_I2S_PORT_B;
  info->PortMode = BCM_I2S_PORT_MODE_MASTER;
  // Caps the rate without raising it: 96000 becomes 48000, while 44100 stays.
  if (info->SamplingFrequency > 48000) info->SamplingFrequency = 48000;
  info->AudioWord4 = 64;
  info->AudioWord5 = 1;
  info->AnalogAudio = 0;
  return 0;
}
