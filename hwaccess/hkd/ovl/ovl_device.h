// The overlay component's words on the engine's floor: its number and
// result codes, the message opcodes and the fields of a message word, each
// unit's window record and loaded scaler filters, and the device block's
// overlay part (g_ovlhki) that the parser, the engine and its rooms share;
// with the helpers every piece uses: the bounded video-memory view, the
// reply to a request, the field-descriptor check and a buffer's colour-control
// setting.
//
// Nothing here sleeps, allocates or takes a lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/hkd/frame/hkd_pict_desc.h"
#include "hwaccess/hkd/frame/hkd_records.h"
#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/lld/lld_device.h"

inline constexpr uint32_t OVL_COMPONENT = 13;
inline constexpr uint32_t OVL_UNITS = HKD_OVERLAYS;
inline constexpr uint32_t OVL_NO_INDEX = 0xFFFF;
inline constexpr uint32_t OVL_BAD = 11;
inline constexpr uint32_t OVL_ENABLED_MODE_CHANGE = 8;
inline constexpr uint32_t OVL_TRACE = 0x20002000;
inline constexpr uint32_t OVL_NOTE = 0x2000;

// The opcodes, as the chip library's overlay component sends them (its own
// names live in its records; these are the kernel's).
namespace ovlhki {
enum Opcode : uint32_t {
  OVL_HKI_RESET = 0,
  OVL_HKI_SET_INDEX = 1,
  OVL_HKI_SET_DISP_INDEX = 2,
  OVL_HKI_WRITE_COLCON_COEFF = 3,
  OVL_HKI_SEND_SURFACE = 4,
  OVL_HKI_ENABLE = 5,
  OVL_HKI_SET_DST_WINDOW = 6,
  OVL_HKI_GET_DST_WINDOW = 7,
  OVL_HKI_SET_CROP_WINDOW = 8,
  OVL_HKI_GET_CROP_WINDOW = 9,
  OVL_HKI_SET_SHARPNESS = 10,
  OVL_HKI_GET_SHARPNESS = 11,
  OVL_HKI_SET_DEINTERLACE = 13,
  OVL_HKI_SET_BG_COLOUR = 14,
  OVL_HKI_SET_BG_WINDOW = 15,
  OVL_HKI_GET_BG_WINDOW = 16,
  OVL_HKI_SET_CURSOR = 17,
  OVL_HKI_SET_USER_OPTIONS = 18,
  OVL_HKI_GET_USER_OPTIONS = 19,
  OVL_HKI_SET_USER_PARAM = 20,
  OVL_HKI_GET_USER_PARAM = 21,
  OVL_HKI_SET_ANAMORPHIC_OPTION = 22,
  OVL_HKI_GET_ANAMORPHIC_OPTION = 23,
  OVL_HKI_SET_LB_OPTIONS = 24,
  OVL_HKI_GET_LB_OPTIONS = 25,
  OVL_HKI_SET_DBG_OPTIONS = 26,
  OVL_HKI_GET_DBG_OPTIONS = 27,
  OVL_HKI_RESET_SCALER_COEFF = 28,
  OVL_HKI_SELECT_SCALER_COEFF = 29,
  OVL_HKI_SET_SCALER_COEFF = 30,
  OVL_HKI_SET_ADVANCED_DEINT = 31,
  OVL_HKI_SET_DEI_LUT = 32,
  OVL_HKI_GET_ADVANCED_DEINT = 33,
  OVL_HKI_SERA_BIND = 34,
  OVL_HKI_SERA_UNBIND = 35,
  OVL_HKI_SET_VIDEO_DELAY = 36,
  OVL_HKI_VIDEO_DELAY_EVENT = 37,
  OVL_HKI_SET_FRACTION_CROP = 38,
  OVL_HKI_GET_FRACTION_CROP = 39,
  OVL_HKI_SET_GAME_MODE = 40,
  OVL_HKI_SET_OVERLAY_MODE = 41,
  OVL_HKI_GET_OVERLAY_MODE = 42,
  OVL_HKI_SET_NR = 43,
  OVL_HKI_GET_NR = 44,
  OVL_HKI_SET_VERTUVFILTER_CTL = 45,
  OVL_HKI_NR_NM_SET_CUSTOM_AUTO_TABLE_SD = 46,
  OVL_HKI_NR_NM_SET_CUSTOM_AUTO_TABLE_HD_UV = 49,
  OVL_HKI_HEE_ENABLE = 50,
  OVL_HKI_DR_PROXY = 62,
  OVL_HKI_SET_SHARPNESS_EX1 = 63,
  OVL_HKI_GET_SHARPNESS_EX1 = 64,
  OVL_HKI_SET_CROP_OFFSET = 65,
  OVL_HKI_SET_DISP_INDEX_ONLY = 66,
  OVL_HKI_SET_IC_INDEX = 67,
  OVL_HKI_BYPASS_IC = 68,
  OVL_HKI_SET_TWOTAP_PHASE_GAIN = 69,
  OVL_HKI_GET_TWOTAP_PHASE_GAIN = 70,
  OVL_HKI_SET_GR0_FILTER_DATA = 71,
  OVL_HKI_SET_GR1_FILTER_DATA = 72,
  OVL_HKI_FB_TUNE = 73,
  OVL_HKI_SET_POSITION_OFFSET = 74,
  OVL_HKI_FRC_EVENT = 75,
  OVL_HKI_ASE_STD_CMD = 76,
  OVL_HKI_VSNR_STD_CMD = 77,
  OVL_HKI_HEE_GET_ENABLE = 78,
  OVL_HKI_SET_OVERSCAN_CROP_PARAM = 79,
  OVL_HKI_GET_OVERSCAN_CROP_PARAM = 80,
  OVL_HKI_GET_BOUND_STATUS = 81,
  OVL_HKI_SET_FILTER_SETS = 82,
  OVL_HKI_GET_FILTER_SETS = 83,
  OVL_HKI_GET_VSNR_POLLINGVALUES = 84,
  OVL_HKI_ENABLE_SYMMETRY = 85,
  OVL_HKI_CADENCE_EVENT = 86,
  OVL_HKI_GET_ASE_POLLINGVALUES = 87,
  OVL_HKI_OPCODES = 88,
};
}  // namespace ovlhki

constexpr uint32_t ovl_msg_opcode(uint32_t word) { return (word >> 5) & 0xFF; }
constexpr uint32_t ovl_msg_virtual(uint32_t word) { return (word >> 13) & 0xF; }
constexpr uint32_t ovl_msg_physical(uint32_t word) { return (word >> 17) & 7; }
constexpr bool ovl_msg_is_plane(uint32_t physical) { return physical == 4 || physical == 5; }

// ---- Records ---------------------------------------------------------------------

// The window record of a physical unit (16-bit unsigned unless noted).
struct OvlWindowRecord {
  void* CurrentPicture;  // the overlay engine's
  uint16_t DisplayWidth;
  uint16_t DisplayHeight;
  uint16_t DstWidth;
  uint16_t DstHeight;
  uint16_t DstX;  // relative to the display's first active pixel
  uint16_t DstY;  // and line
  uint8_t DstFlag;
  uint8_t DstSecond;
  uint16_t CropAValid;
  uint16_t CropAWidth;
  uint16_t CropAHeight;
  uint16_t CropAX;
  uint16_t CropAY;
  uint16_t CropBValid;
  uint16_t CropBMode;  // 1: sub-pixel values in sixteenths of a pixel
  uint16_t CropBWidth;
  uint16_t CropBHeight;
  uint16_t CropBX;
  uint16_t CropBY;
  uint8_t StatusByte;  // the overlay engine's
  uint16_t FractionCrop;
  int16_t CropOffset[2];
  int16_t PositionOffset[2];
  uint32_t OverscanCrop[4];  // 4, 2, 8, 8 after set-up and every destination window
};

// The loaded scaler filters of a unit: 35 filter kinds of 16 entries each.
inline constexpr uint32_t OVL_FILTER_KINDS = 35;
inline constexpr uint32_t OVL_FILTER_ENTRIES = 16;
struct ScalerFilterEntry {
  uint32_t key;
  uint32_t id;  // 0: free
  int16_t coef[17][10];
};
static_assert(sizeof(ScalerFilterEntry) == 348);
struct ScalerFilterSlot {
  ScalerFilterEntry entry[OVL_FILTER_ENTRIES];
  int32_t selected;  // -1: none
};
extern ScalerFilterSlot g_ovl_scaler_filters[OVL_UNITS][OVL_FILTER_KINDS];

// The words the component keeps per unit in the device block.
struct OvlUnitWords {
  // Per physical unit.
  uint32_t Enabled;  // kept by ovlhki_enable_overlay
  uint32_t IcIndex;  // 0xFFFF none
  uint32_t ParametersChanged;
  uint32_t UserOptions;   // 0x20000000 after set-up
  uint32_t DeintFlag[2];  // the deinterlace flag word and the deinterlace override flag
  uint32_t UserOptionsNibble;
  OvlWindowRecord Window;
  // Per overlay.
  uint32_t Bound;
  uint32_t Partner;
  uint32_t ClockMaster;
  uint32_t ClockSource;  // the overlay engine's; compared with the clock master
  uint32_t OverlayMode;
  uint32_t ColconMode;
  OvlSurfaceRecord Surface;
  tag_PICT_DESC SurfacePicture;  // surface null until a surface is sent
};

inline constexpr uint32_t OVL_CURSOR_WORDS = 4;
inline constexpr uint32_t OVL_CURSOR_INTEGRITY = 0x12345678;

// The device block's overlay part.
inline constexpr uint32_t OVL_DISPLAY_BUFFERS = 8;  // the most a unit's ring holds

struct OvlHkiDevice {
  OvlhkiOverlayState unit[OVL_UNITS];
  OvlUnitWords words[OVL_UNITS];
  uint8_t ByteBeforeWindows;
  uint8_t BindState;  // bit 0 bound; 6 unbind and 7 bind deferred
  uint8_t reserved[2];
  uint32_t Bound;
  uint32_t PendingBindMessage;
  uint32_t GameMode;
  uint32_t VertUVFilterCtl;
  uint32_t Symmetry[2];
  uint32_t DcEnableMode;
  uint32_t DcAnalysisSetup;
  uint32_t DcPictureValue;    // 100 after set-up
  uint32_t BootStage40Shown;  // the first unmuted colour-converter programming printed its line
  uint32_t CursorRegs[OVL_CURSOR_WORDS];
  uint32_t CursorIntegrity;  // OVL_CURSOR_INTEGRITY
  uint8_t CursorUpdatePending;
  uint8_t reserved2[3];
  // Each unit's loopback rings and display link.
  LOOP_BACK_OP VlbTable[OVL_UNITS][VLB_RING_SLOTS];
  LOOP_BACK_REG_TABLE LbRegTable[OVL_UNITS][VLB_RING_SLOTS];
  uint16_t DisplayOutputCompanion[OVL_UNITS];
  uint32_t DisplayLink[OVL_UNITS][OVL_DISPLAY_LINK_WORDS];
  // Each unit's five loopback dispatch words.
  uint32_t LoopbackDispatchWords[OVL_UNITS][5];
  // The register-mode word every overlay programming copies into its
  // register record's skip word, and the frame-rate conversion request.
  uint32_t RegisterMode;
  uint32_t WfrcRequest;
  uint32_t Display2Mode;      // non-zero: display 2 is progressive
  uint32_t Display2Polarity;  // the last polarity answered for display 2
  // Each unit's display buffers (its ring's records).
  DisplayOutput DisplayBuffers[OVL_UNITS][OVL_DISPLAY_BUFFERS];
};
extern OvlHkiDevice g_ovlhki;

inline constexpr int32_t OVL_DELAY_UNKNOWN = 0x7FFFFFFF;

// Video memory at `offset` when [offset, offset + bytes) lies inside it,
// else null: every offset a message carries goes through here.
uint8_t* ovlhki_video_memory(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t bytes);

// A reply: the request's word with the payload flag and n words (n 0: the
// request word itself).
uint32_t ovlhki_reply(tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* words, uint32_t n);

// Whether a field descriptor is usable: present, valid, a field index below
// its sequence length and all four picture sizes set.
uint32_t ovlhki_fd_valid(const OvlFieldDescriptor* fd);

// The colour-control setting of a buffer's colour matrix id (ids above 8
// as id 1), from the overlay's map and settings.
ColConSetting* GetColConSetting(const DisplayOutput* output, OvlhkiOverlayState* state);
