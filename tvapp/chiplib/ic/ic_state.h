// The image-correction component's records: the handle with its
// per-process record (`IcProcessInstance` in the process context's
// `IcProcessContext`), the state of each instance that all processes of a
// chip share (`IcInstance`, in the frame block), the picture-control record
// callers pass (`HWL_IC_PC_COLOR_VALUES`), and the services the
// component's units call among themselves.
//
// Locks: the context mutex (named "hwlP" plus the chip index, the same
// kernel mutex in every process of the chip) guards the shared instances;
// each handle has an unnamed mutex of its own. Where both are held the
// context mutex is taken first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/uapi/hwl_framex.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/ic/hwl_ic.h"
#include "tvapp/chiplib/ic/ic_pc.h"
#include "tvapp/chiplib/os/os_sync.h"

// ---- Codes -----------------------------------------------------------------------------

inline constexpr uint32_t kIcTypeWord = HwlTypeWord(HWL_IC);  // 0x0A000000 while open
inline constexpr uint32_t kIcMutexKeyBase = 0x68776C50;       // "hwlP"
inline constexpr uint32_t kIcNone = 255;                      // no slot, scaler or overlay index

// Component-coded result: sharing refused, or the handle mutex not made.
inline constexpr int HWL_IC_ERROR_SHARING = 0x0A000001;
inline constexpr int HWL_IC_ERROR_MODE = 30;      // no display mode yet
inline constexpr int HWL_IC_ERROR_FIRMWARE = 31;  // the computation layer or colour management failed

// ---- The picture-control record -----------------------------------------------------------

// `ePictureControl` bits.
inline constexpr uint32_t HWL_IC_PC_TINT = 0x0001;
inline constexpr uint32_t HWL_IC_PC_CONTRAST = 0x0002;
inline constexpr uint32_t HWL_IC_PC_SATURATION = 0x0004;
inline constexpr uint32_t HWL_IC_PC_BRIGHTNESS = 0x0008;
inline constexpr uint32_t HWL_IC_PC_BACKGROUND_COLOR = 0x0010;
inline constexpr uint32_t HWL_IC_PC_CONTRAST_CENTRE = 0x0020;
inline constexpr uint32_t HWL_IC_PC_RGB_GAIN = 0x0040;
inline constexpr uint32_t HWL_IC_PC_RGB_OFFSET = 0x0080;
inline constexpr uint32_t HWL_IC_PC_SOURCE_GAIN = 0x0100;
inline constexpr uint32_t HWL_IC_PC_SOURCE_OFFSET = 0x0200;
inline constexpr uint32_t HWL_IC_PC_CHROMATICITY = 0x0400;
inline constexpr uint32_t HWL_IC_PC_BLACK_LEVEL = 0x0800;
inline constexpr uint32_t HWL_IC_PC_WHITE_LEVEL = 0x1000;
inline constexpr uint32_t HWL_IC_PC_CSC_MATRICES = 0x2000;
inline constexpr uint32_t kIcPcAllGroups = 0x3FFF;

struct HWL_IC_PC_RGB {
  double RComponent;
  double GComponent;
  double BComponent;
};
static_assert(sizeof(HWL_IC_PC_RGB) == 24);

struct HWL_IC_PC_CHROMATICITY_VALUES {
  double xChromaticity[3];  // red, green, blue
  double yChromaticity[3];
  double xWhiteChromaticity;
  double yWhiteChromaticity;
  uint32_t WhiteAdjust;
  uint32_t pad;
};
static_assert(sizeof(HWL_IC_PC_CHROMATICITY_VALUES) == 72);

struct HWL_IC_PC_CSC_MATRICES_VALUES {
  uint32_t sourceMatricesControl;  // bit 0: the matrices are given
  uint32_t areComponentsNormalized;
  double matrix601[3][4];
  double matrix709[3][4];
};
static_assert(sizeof(HWL_IC_PC_CSC_MATRICES_VALUES) == 200);

// Doubles sit on 8-byte boundaries, as the target lays them out; the pad
// words make the host's layout the same.
struct HWL_IC_PC_COLOR_VALUES {
  uint32_t ePictureControl;
  uint32_t pad0;
  double iTint;
  double dwContrast;
  double dwSaturation;
  double dwBrightness;
  uint8_t backgroundColour[3];  // red, green, blue
  uint8_t pad1;
  uint32_t pad2;
  double contrastCentre;
  HWL_IC_PC_RGB rgbGain;
  HWL_IC_PC_RGB rgbOffset;
  HWL_IC_PC_RGB sourceGain;
  HWL_IC_PC_RGB sourceOffset;
  HWL_IC_PC_CHROMATICITY_VALUES stChromaticity;
  double blackLevel;
  double whiteLevel;
  uint32_t bForceLevels;
  uint32_t pad3;
  HWL_IC_PC_CSC_MATRICES_VALUES cscMatrices;
};
static_assert(offsetof(HWL_IC_PC_COLOR_VALUES, iTint) == 8);
static_assert(offsetof(HWL_IC_PC_COLOR_VALUES, backgroundColour) == 40);
static_assert(offsetof(HWL_IC_PC_COLOR_VALUES, contrastCentre) == 48);
static_assert(offsetof(HWL_IC_PC_COLOR_VALUES, rgbGain) == 56);
static_assert(offsetof(HWL_IC_PC_COLOR_VALUES, sourceOffset) == 128);
static_assert(offsetof(HWL_IC_PC_COLOR_VALUES, stChromaticity) == 152);
static_assert(offsetof(HWL_IC_PC_COLOR_VALUES, blackLevel) == 224);
static_assert(offsetof(HWL_IC_PC_COLOR_VALUES, bForceLevels) == 240);
static_assert(offsetof(HWL_IC_PC_COLOR_VALUES, cscMatrices) == 248);
static_assert(sizeof(HWL_IC_PC_COLOR_VALUES) == 448);

// ---- The handle -----------------------------------------------------------------------------

// One per instance name in each process (so a process that opens a name
// twice receives the same handle).
struct IcProcessInstance {
  uint32_t name;       // 1 or 2; 0 while free
  uint32_t ref_count;  // opens of this name by this process
  uint32_t type_word;  // kIcTypeWord while open
  uint32_t mutex;      // unnamed, made at the first open of the name in the process
  HwlProcessContext* context;
};
static_assert(sizeof(IcProcessInstance) == 20);
static_assert(offsetof(IcProcessInstance, type_word) == 8);

struct IcProcessContext {
  uint32_t open_count;            // opens of either instance by this process, less closes
  uint32_t mutex;                 // the context mutex ("hwlP" plus the chip index)
  IcProcessInstance instance[2];  // index 0 name 1, index 1 name 2
};
static_assert(sizeof(IcProcessContext) == 48);
static_assert(sizeof(IcProcessContext) <= kHwlIcProcessBytes);

inline IcProcessContext* Ic_ProcessContext(HwlProcessContext* context) {
  return reinterpret_cast<IcProcessContext*>(context->ic);
}

// ---- The shared instance ----------------------------------------------------------------------

// The answers of the information requests.
struct IcInfoBlock0 {
  uint32_t word[2];
  uint32_t valid;
};
struct IcInfoBlock {
  uint32_t word[2];
  uint32_t count;  // the third answer word plus one
  uint32_t descriptor;
  uint32_t value[11];
};
static_assert(sizeof(IcInfoBlock) == 60);

struct IcInstance {
  uint32_t name;              // 1 or 2; 0 until the first open
  uint32_t open_count;        // over all processes
  uint32_t sharing_mode;      // of the first open
  uint32_t index;             // 0 for name 1, 1 for name 2
  uint32_t ovl_index;         // scaler index carried in every message; 255 after the last close
  uint32_t ovl_name;          // attached or connected overlay (3 or 4); 0 none
  uint32_t connected_scaler;  // 0 V0SCALE, 1 otherwise, while an overlay is connected; 255 none
  uint32_t ovl_component;     // 13 while an overlay is connected
  uint32_t ovl_connected;     // 1 while an overlay is connected or a scaler attached
  uint32_t attached_scaler;   // 255 none
  HWL_HANDLE ovl_handle;
  uint32_t display;            // 1 or 2 while connected to a display; 0 none
  uint32_t display_slot;       // 0 display 1, 1 display 2, 255 none
  uint32_t display_component;  // 9 while connected
  uint32_t display_connected;
  HWL_HANDLE display_handle;
  uint32_t mute_request;
  uint32_t dnc3_capable;
  uint32_t display_mode;  // index into the display mode table; 0 until told
  uint32_t output_format;
  HWL_IC_PC_COLOR_VALUES pc;  // the stored picture controls
  IcInfoBlock0 info0;
  IcInfoBlock info;
  // Conversion state of the last apply.
  uint32_t conversion_kind;    // 0 to 23; 24 none
  uint32_t output_space;       // 1 to 5
  uint32_t destination_space;  // 0 follow the display mode, 1 to 5
  uint32_t neutral_valid;
  IcColConTable neutral;     // the neutral converter cache
  IcMatrix4 user_matrix[2];  // the user matrices in single precision: 601, 709
};
static_assert(offsetof(IcInstance, open_count) == 4 * 1, "the kernel's clean-up lowers the second word");
static_assert(offsetof(IcInstance, pc) == 80);
static_assert(offsetof(IcInstance, conversion_kind) == 80 + 448 + 12 + 60);
static_assert(sizeof(IcInstance) <= kHwlIcInstanceBytes);

inline IcInstance* Ic_FrameInstance(HWLFramex* frame, uint32_t name) {
  return reinterpret_cast<IcInstance*>(reinterpret_cast<uint8_t*>(frame) + HwlFramexIcInstanceOffset(name));
}

// ---- The component's own services ----------------------------------------------------------------

// The handle check: 0, 3 (null, all-ones or not an image-correction handle)
// or 8 (bad name); each out pointer may be null.
int Ic_GetContexts(HWL_HANDLE handle, HwlProcessContext** context, IcProcessContext** process,
                   IcProcessInstance** record, HWLFramex** frame, IcInstance** instance, uint32_t* chip,
                   uint32_t* device);

// The default scaler of an instance: overlay index 0 for name 1, 1 for
// name 2; 8 for another name, 1 for a null instance.
int Ic_SetDefaultOvlIndex(IcInstance* instance);

// Kernel messages (ids as the kernel side names them).
enum IcHkiId : uint32_t {
  HKI_IC_INIT = 0,
  HKI_IC_COMMAND_FLUSH = 1,
  HKI_IC_SET_INFO_NOTIFY = 4,
  HKI_IC_VITAL_SIGN = 6,
  HKI_IC_PC_RESET = 11,
  HKI_IC_PC_CONNECT = 12,
  HKI_IC_PC_MUTE = 13,
  HKI_IC_IS_PC_MUTED = 14,
  HKI_IC_PC_COL_CON = 15,
  HKI_IC_DC_RESET = 16,
  HKI_IC_DC_ENABLE = 17,
  HKI_IC_DC_RESET_HIST = 20,
  HKI_IC_PC_APPLY_REG_TABLE = 33,
  HKI_IC_DC_CUSTOM_ALGORITHM_USED = 38,
};
// The 16-bit command field: id, overlay index, instance name.
constexpr uint32_t IcHki_Command(uint32_t name, uint32_t ovl_index, uint32_t id) {
  return (name & 0xF) << 12 | (ovl_index & 0xF) << 8 | (id & 0xFF);
}
int IcHki_Send(HwlProcessContext* context, const IcInstance* instance, uint32_t id, uint32_t words,
               const uint32_t* payload);
int IcHki_SendReceive(HwlProcessContext* context, const IcInstance* instance, uint32_t id, uint32_t words,
                      const uint32_t* payload, uint32_t reply_words, uint32_t* reply);

// Picture control.
void Ic_PcSetDefaults(IcInstance* instance);
int Ic_PcApply(HwlProcessContext* context, IcInstance* instance);
int Ic_PcMutePicture(HwlProcessContext* context, IcInstance* instance, uint32_t mute);
// The format index of the instance's display mode (1 to 10; 0 kind 0 or 8
// and above), before the chromaticity override.
uint32_t Ic_FormatIndex(const IcInstance* instance);
// The bypass converters of the instance's display (runs under both mutexes).
int IcByPass_SetColCon(HwlProcessContext* context, IcInstance* instance);

// Dynamic contrast switched on or off for the instance.
int Ic_DcEnable(HwlProcessContext* context, IcInstance* instance, uint32_t enable);

// The overlay's entries this process registered (hwl_ic.h), or null.
const IcOverlayOps* Ic_OverlayOps();
