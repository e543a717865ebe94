// The overlay component's records: the handle with its per-process record
// (`OvlInstance`, in the process context's `OvlProcessData`), the state all
// processes of a chip share (`OvlSharedBlock` with one `OvlSharedRecord` per
// overlay name, in the frame block), the overlay's kernel messages and the
// component's own services between its units.
//
// Locks: the process overlay mutex (named "hwlh" plus the chip index, the
// same kernel mutex in every process of the chip) guards the shared state;
// each instance has an unnamed mutex of its own. Where both are held the
// process overlay mutex is taken first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/uapi/hwl_framex.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_attr.h"
#include "tvapp/chiplib/overlay/ovl_colcon.h"

// ---- Names and codes ------------------------------------------------------------------

inline constexpr uint32_t kOvlNames = 5;
inline constexpr uint32_t kOvlTypeWord = HwlTypeWord(HWL_OVL);  // 0x0D000000 while open
inline constexpr uint32_t kOvlLoopbackMarker = 0x424C;          // "LB": first word of a loopback handle
inline constexpr uint32_t kOvlMutexKeyBase = 0x68776C68;        // "hwlh"

constexpr bool Ovl_IsGraphics(uint32_t name) { return name == HWL_OVL_GR0 || name == HWL_OVL_GR1; }
constexpr bool Ovl_IsVideo(uint32_t name) { return name >= HWL_OVL_V0SCALE && name <= HWL_OVL_V2SCALE; }

// Component-coded results of the overlay.
inline constexpr int HWL_OVL_ERROR_TOO_SMALL = 0x0D000004;
inline constexpr int HWL_OVL_ERROR_WRONG_KIND = 0x0D000005;
inline constexpr int HWL_OVL_ERROR_LOOPBACK_OPEN = 0x0D00000A;

// ---- The handle ------------------------------------------------------------------------

// One per overlay name in each process (so a process that opens a name
// twice receives the same handle).
struct OvlInstance {
  uint32_t kind;        // 0 (a loopback handle holds kOvlLoopbackMarker here)
  uint32_t name;        // 1 to 5; 0 while free
  uint32_t open_count;  // opens of this name by this process
  uint32_t mutex;       // unnamed, made at the first open in the process
  HwlProcessContext* context;
  uint32_t type_word;  // kOvlTypeWord while open
  void* notice75_callback;
  void* notice75_cookie;
  void* notice86_callback;
  void* notice86_cookie;
  uint32_t loopback[19];      // the loopback handle: a copy of the overlay's loopback record while open
  uint32_t* shared_loopback;  // the shared loopback record while the process has the loopback open
};
static_assert(sizeof(OvlInstance) == 30 * 4);
static_assert(offsetof(OvlInstance, type_word) == 5 * 4 && offsetof(OvlInstance, loopback) == 10 * 4);

// The overlay area of the process context.
struct OvlProcessData {
  OvlInstance instance[kOvlNames];  // names 1 to 5
  uint32_t open_count;              // opens of any overlay by this process
  uint32_t mutex;                   // the process overlay mutex ("hwlh" plus the chip index)
};
static_assert(sizeof(OvlProcessData) == 152 * 4);
static_assert(offsetof(OvlProcessData, mutex) == 151 * 4);
static_assert(kHwlOvlProcessOffset + sizeof(OvlProcessData) <= kHwlOvlProcessOffset + kHwlOvlProcessBytes);

inline OvlProcessData* Ovl_ProcessData(HwlProcessContext* context) {
  return reinterpret_cast<OvlProcessData*>(context->component_state + kHwlOvlProcessOffset);
}

// ---- The shared state ---------------------------------------------------------------------

// One per overlay name.
struct OvlSharedRecord {
  uint32_t name;          // 0 while never opened or after the last close
  uint32_t sharing_mode;  // of the first open
  uint32_t open_count;    // over all processes
  int32_t ic_index;       // image-correction index in use (0 or 1); -1 none
  // The output connection.
  uint32_t out_component;  // 9 display, 10 image correction, 0 none
  HWL_HANDLE out_handle;
  uint32_t out_connected;
  uint32_t display_slot;  // display value minus one
  HWL_HANDLE ic_display;  // display handle of an overlay connected through image correction
  uint32_t loopback_open;
  // The input connection.
  uint32_t in_component;  // 0 none, 13 loopback, 20 capture, 21 video decoder
  HWL_HANDLE in_handle;
  uint32_t in_connected;
  uint32_t in_index;
  uint32_t deinterlace_mode;
  uint32_t colcon_set;
  uint32_t standby;
  HWL_HANDLE bound;  // the bound overlay (names 3 and 4); null when unbound
  void* video_delay_callback;
  void* video_delay_cookie;
  uint32_t image_load[19];
  uint32_t init_words[5];  // 0, 1, 0, 0, 0 at every initialisation
  uint32_t anamorphic[7];  // the payload of OVL_HKI_SET_ANAMORPHIC_OPTION
  uint32_t sharpness;      // bits 8-15 horizontal, 16-23 chroma, 24-31 vertical
  uint32_t unused52;
  uint32_t default_pan[2];  // horizontal, vertical
  HWL_RECT saved_src_crop;
  HWL_RECT saved_dst_crop;
  int32_t pan[2];
  int32_t hv_position[2];
  uint32_t bound_source;  // bit 31 of the OVL_HKI_SET_INDEX payload
  uint32_t convert_background;
};
static_assert(sizeof(OvlSharedRecord) == kHwlOvlRecordBytes);
static_assert(offsetof(OvlSharedRecord, open_count) == 4 * kHwlOvlRefCountWord);
static_assert(offsetof(OvlSharedRecord, name) == 4 * kHwlOvlResourceIdWord);
static_assert(offsetof(OvlSharedRecord, bound) == 4 * kHwlOvlBoundWord);
static_assert(offsetof(OvlSharedRecord, in_component) == 10 * 4 && offsetof(OvlSharedRecord, standby) == 16 * 4);
static_assert(offsetof(OvlSharedRecord, init_words) == 39 * 4 && offsetof(OvlSharedRecord, sharpness) == 51 * 4);
static_assert(offsetof(OvlSharedRecord, saved_src_crop) == 55 * 4 && offsetof(OvlSharedRecord, pan) == 59 * 4);
static_assert(offsetof(OvlSharedRecord, bound_source) == 63 * 4);

// Words of a loopback record (the loopback's own connection words; the
// rest belong to the loopback line buffer).
enum OvlLoopbackWord : uint32_t {
  kLbOutComponent = 4,  // the six output words 3 to 8, as in the shared record
  kLbOutConnected = 6,
  kLbInComponent = 9,  // the input: component, handle, connected flag, index
  kLbInHandle = 10,
  kLbInConnected = 11,
  kLbInIndex = 12,
  kLbFeedComponent = 13,  // the overlay the loopback feeds: component 13, handle, connected, cleared
  kLbFeedHandle = 14,
  kLbFeedConnected = 15,
  kLbFeedCleared = 16,
  kLbOverlay = 17,  // the overlay instance the loopback handle belongs to
};

inline constexpr uint32_t kOvlColConSets = 7;  // sets 1 to 7

struct OvlSharedBlock {
  OvlSharedRecord record[kOvlNames];  // names 1 to 5
  uint16_t deinterlace_table[12];     // eleven entries, written at every initialisation
  uint32_t unused331;
  uint32_t video_source[3][7];          // names 3 to 5
  uint32_t loopback[3][19];             // names 3 to 5
  DispCrtcInfo timing[2];               // display slots 0 and 1
  uint32_t graphics[2][1090];           // names 1 and 2: the plane register state and register fields
  uint32_t colcon[kOvlColConSets][10];  // set n at colcon[n - 1]
  uint32_t swap_pending;
  uint32_t cross_routing;  // overlay 4 drives display 1 or overlay 2 drives display 2
  uint32_t pixel_doubling;
  uint32_t lb_defaults[29];  // loopback noise-reduction and edge-enhancement defaults from NVM
};
static_assert(sizeof(OvlSharedBlock) == kHwlOvlSharedWords * 4);
static_assert(sizeof(OvlSharedBlock) == sizeof(HwlFramexOvlShared));
static_assert(offsetof(OvlSharedBlock, deinterlace_table) == 325 * 4);
static_assert(offsetof(OvlSharedBlock, video_source) == 332 * 4);
static_assert(offsetof(OvlSharedBlock, loopback) == 353 * 4);
static_assert(offsetof(OvlSharedBlock, timing) == 410 * 4);
static_assert(offsetof(OvlSharedBlock, graphics) == 472 * 4);
static_assert(offsetof(OvlSharedBlock, colcon) == 2652 * 4);
static_assert(offsetof(OvlSharedBlock, swap_pending) == 2722 * 4);
static_assert(offsetof(OvlSharedBlock, pixel_doubling) == 2724 * 4);
static_assert(offsetof(OvlSharedBlock, lb_defaults) == 2725 * 4);

inline OvlSharedBlock* Ovl_FrameShared(HWLFramex* frame) {
  return reinterpret_cast<OvlSharedBlock*>(&frame->ovl_shared);
}
inline OvlSharedRecord* Ovl_Record(OvlSharedBlock* shared, uint32_t name) { return &shared->record[name - 1]; }

// A loopback handle: its words (the first is kOvlLoopbackMarker).
inline uint32_t* Ovl_LoopbackWords(HWL_HANDLE handle) { return static_cast<uint32_t*>(handle); }
inline bool Ovl_IsLoopbackHandle(HWL_HANDLE handle) {
  return handle && *static_cast<const uint32_t*>(handle) == kOvlLoopbackMarker;
}

// ---- NVM slots ------------------------------------------------------------------------------------

constexpr uint32_t OvlNvmBase(uint32_t name) { return 768 + 32 * (name - 1); }
inline constexpr uint32_t kOvlNvmLoopbackSlot = 640;  // 640 to 648
inline constexpr uint32_t kOvlNvmEdgeSlot = 656;      // 656 to 662

// ---- Kernel messages --------------------------------------------------------------------------------

enum OvlHkiId : uint32_t {
  OVL_HKI_RESET = 0,
  OVL_HKI_SET_INDEX = 1,
  OVL_HKI_SET_DISP_INDEX = 2,
  OVL_HKI_ENABLE = 5,
  OVL_HKI_SET_SHARPNESS = 10,
  OVL_HKI_GET_SHARPNESS = 11,
  OVL_HKI_SET_DEINTERLACE = 13,
  OVL_HKI_SET_BG_WINDOW = 15,
  OVL_HKI_GET_BG_WINDOW = 16,
  OVL_HKI_SET_USER_OPTIONS = 18,
  OVL_HKI_GET_USER_OPTIONS = 19,
  OVL_HKI_SET_USER_PARAM = 20,
  OVL_HKI_GET_USER_PARAM = 21,
  OVL_HKI_SET_ANAMORPHIC_OPTION = 22,
  OVL_HKI_GET_ANAMORPHIC_OPTION = 23,
  OVL_HKI_RESET_SCALER_COEFF = 28,
  OVL_HKI_SELECT_SCALER_COEFF = 29,
  OVL_HKI_SET_SCALER_COEFF = 30,
  OVL_HKI_SET_VIDEO_DELAY = 36,
  OVL_HKI_SET_GAME_MODE = 40,
  OVL_HKI_SET_OVERLAY_MODE = 41,
  OVL_HKI_GET_OVERLAY_MODE = 42,
  OVL_HKI_SET_VERTUVFILTER_CTL = 45,
  OVL_HKI_HEE_TUNE = 58,
  OVL_HKI_SET_SHARPNESS_EX1 = 63,
  OVL_HKI_GET_SAVED_SHARPNESS = 64,  // the horizontal and chroma sharpness, for saving
  OVL_HKI_ENABLE_SYMMETRY = 85,
  OVL_HKI_SERA_BIND = 34,
  OVL_HKI_SERA_UNBIND = 35,
  OVL_HKI_IC_DISP_INDEX = 66,  // display slot of an overlay fed through image correction
  OVL_HKI_IC_INDEX = 67,       // the image-correction instance feeding the overlay
  OVL_HKI_BYPASS_IC = 68,
};

// The engine's indices of an overlay name: 0, 1 for a null output, 8 for a
// name outside 1 to 5.
int OvlHki_GetIndices(uint32_t name, uint32_t* physical, uint32_t* virtual_index);
// Sends without waiting; the handle only decides the loopback flag.
int OvlHki_Send(HWL_HANDLE handle, uint32_t name, uint32_t id, uint32_t count, const uint32_t* payload);
int OvlHki_SendReceive(HWL_HANDLE handle, uint32_t name, uint32_t id, uint32_t count, const uint32_t* payload,
                       uint32_t reply_count, uint32_t* reply);
// The payload of OVL_HKI_SET_INDEX.
int OvlHki_GetSETINDEXPayload(uint32_t name, uint32_t component, uint32_t index, uint32_t bound_source,
                              uint32_t* payload);

// ---- Services between the component's units ---------------------------------------------------------

int Ovl_InitOverlay(HWL_HANDLE handle, uint32_t standby);
int Ovl_LoadNvmDefaults(HWL_HANDLE handle);
int HwlOvl_SaveSettings(HWL_HANDLE handle, uint32_t what, uint32_t use_defaults);

int HwlOvl_Bind(HWL_HANDLE handle, HWL_HANDLE second);
int Ovl_IsBinded(HWL_HANDLE handle, HWL_HANDLE* bound);
int Ovl_Swap(HWL_HANDLE first, HWL_HANDLE second, uint32_t phase);
int Ovl_ConnectThroughIc(HwlProcessContext* context, uint32_t name, uint32_t display, uint32_t ic_name,
                         HWL_HANDLE handle, HWL_HANDLE display_handle);
int Ovl_ConnectThroughIcLocked(HwlProcessContext* context, uint32_t name, uint32_t display, uint32_t ic_name,
                               HWL_HANDLE handle, HWL_HANDLE display_handle);
// A 3 x 5 colour matrix: three rows of four coefficients and a background value.
int Ovl_SetColConCoeff(HwlProcessContext* context, uint32_t name, uint32_t first_word, const float* matrix);
// The twelve 11-bit converter limits (OvlColConLimits, passed by value),
// Ovl_PackColConLimits and Ovl_SetColConLimits: hwl_ovl.h.

// Graphics planes and window geometry (ovl_surface.cpp, ovl_window.cpp).
int OvlSetPlaneContext(OvlSharedBlock* shared, uint32_t name, uint32_t word, uint32_t chip);
int OvlSetGraphicsAlpha(HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record, uint32_t blend,
                        uint32_t enable, uint32_t alpha);
int OvlGetDstWindow(HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record, HWL_RECT* rect,
                    uint32_t* preserve_aspect);
int OvlSetDstWindow(HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record, const HWL_RECT* rect,
                    uint32_t preserve_aspect);
int OvlPlanarSurfaceEnable(HWL_HANDLE handle, uint32_t chip, OvlSharedBlock* shared, uint32_t name, uint32_t surface,
                           uint32_t enable);
int OvlSetBlockPower(uint32_t name, uint32_t chip, uint32_t off);

// Picture attributes (ovl_attr.cpp; the rest in ovl_attr.h).
int OvlSetSharpness(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t h_level, uint32_t h_fuzz,
                    uint32_t v_level, uint32_t v_fuzz);
int OvlSetGraphicsScalerCoeff(HWL_HANDLE handle, uint32_t name, HwlProcessContext* context, OvlSharedBlock* shared,
                              uint32_t type, uint32_t enable, const int16_t* coefficients, uint32_t size);
int OvlGetUserOptions(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t* options);

// The loopback's run bit, and the switch and enable bits of one overlay
// plane (ovl_lb.cpp).
int OvlLB_IsEnabled(uint32_t chip, uint32_t name, HWL_HANDLE loopback, uint32_t* enabled);
int Ovl_EnableOverlay(uint32_t chip, HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t enable);
int Ovl_IsOverlayEnabled(uint32_t chip, uint32_t name, uint32_t* enabled);

// ---- Services of the overlay's later units (empty steps until they are built) -------------------------

// Graphics planes and source surfaces.
// The output-format word of the display a graphics plane is connected to, into its plane state.
int OvlSetPlaneDisplayFormat(OvlSharedBlock* shared, uint32_t name, uint32_t format);
// The API's overlay mode (ovl_api.cpp).
int HwlOvl_GetOverlayMode(HWL_HANDLE handle, uint32_t* mode);

// ---- An entry's records -------------------------------------------------------------------------------

// What an entry works on once its handle resolved (Ovl_GetContexts).
struct OvlCall {
  HwlProcessContext* context = nullptr;
  OvlInstance* instance = nullptr;
  OvlProcessData* process = nullptr;
  OvlSharedBlock* shared = nullptr;
  OvlSharedRecord* record = nullptr;
  HWL_HANDLE loopback = nullptr;
  uint32_t chip = 0;
  uint32_t name() const { return instance ? instance->name : 0; }
  uint32_t device_word() const { return context && context->frame ? context->frame->device_id : 0; }
};

// The handle's records, Ovl_GetContexts's result.
inline int Ovl_GetCall(HWL_HANDLE handle, OvlCall* c) {
  return Ovl_GetContexts(handle, &c->context, &c->instance, &c->process, &c->shared, &c->record, &c->loopback,
                         &c->chip);
}
// The same, a handle without its instance, shared block or shared record answering an invalid handle.
inline int Ovl_ResolveCall(HWL_HANDLE handle, OvlCall* c) {
  const int r = Ovl_GetCall(handle, c);
  if (r == HWL_OK && (!c->instance || !c->shared || !c->record)) return HWL_ERROR_INVALID_HANDLE;
  return r;
}
// An entry's refusal: `text` printed at the failure level, `result` answered.
inline int Ovl_Refuse(const char* text, int result) {
  Hwl_DebugPrint(HWL_OVL, 3, "%s", text);
  return result;
}

// ---- Locks ---------------------------------------------------------------------------------------------
