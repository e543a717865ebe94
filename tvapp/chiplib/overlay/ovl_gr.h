// Overlay geometry, source surfaces and the graphics planes' register
// writers.
//
// A graphics overlay (names 1 and 2) keeps its whole state in its plane
// block of the `OvlSharedBlock`: the register layer's `GrPlaneState` first
// (geometry in its register copies, cropped source, pitch, format, alpha),
// then the fields this unit adds (read-back copies of the window, the full
// source, formats, CLUT loads). After every change the register layer
// recomputes the 47-word register-field block and the writers below put it
// into the chip's plane registers, directly or, where the change must land
// at a vertical blank, as a register list that the kernel frame applies.
//
// A video overlay (names 3 to 5) keeps its source in a descriptor of the
// shared block and sends its windows and surfaces to the kernel overlay
// engine as overlay messages.
//
// None of these workers takes a lock of its own: the API entries hold the
// process overlay mutex around them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/overlay/ovl_grplane.h"
#include "tvapp/chiplib/overlay/ovl_state.h"

// ---- Results ---------------------------------------------------------------------------------

inline constexpr int HWL_OVL_ERROR_BAD_START = 0x0D000003;   // a start outside the active area
inline constexpr int HWL_OVL_ERROR_BAD_FORMAT = 0x0D000007;  // a format the overlay cannot read
inline constexpr int HWL_ERROR_NOT_IN_MODE = 25;
inline constexpr int HWL_ERROR_NO_MODE = 30;

// ---- The graphics plane block ----------------------------------------------------------------------

// One CLUT load: word 0 the kind (1, 2, 6 or 7), 1 the pending flag, 2 the
// load budget in entries, 3 the CLUT's video-memory offset; words 4-6 (kinds
// 1, 2, 6) or 7-9 (kind 7) the enable, count and address the register layer
// derives for the writer.
struct OvlClutLoad {
  uint32_t word[10];
};
static_assert(sizeof(OvlClutLoad) == 40);

struct OvlGrPlane {
  GrPlaneState state;  // the register layer's state; DstLeft..DstBottom are the register copies
  uint32_t dst_left;   // read-back copies of the window (physical)
  uint32_t dst_right;
  uint32_t dst_top;
  uint32_t dst_bottom;
  uint32_t h_total;  // copies of the timing record's words 0 and 1
  uint32_t v_total;
  uint32_t low_mode_kind;  // overlay 1: 1 while the display's mode kind is below 4
  HWL_HANDLE handle;       // the overlay handle to program with
  uint32_t src_base;       // source base address (the current one is state.FetchStart)
  uint32_t src_full_width;
  uint32_t src_full_height;
  uint32_t src_format;       // the format the CLUT checks test
  uint32_t surface6_format;  // surface 6's format is also state.SecondPathFormat
  uint32_t surface7_format;
  uint32_t update;  // passed to the writers while an offset or CLUT load is written
  uint32_t name;    // recorded at the first open
  uint32_t chip;
  uint32_t open_word;
  uint32_t clut_enabled;        // a CLUT of kind 1, 2 or 6 is loaded
  uint32_t clut7_enabled;       // planar surface 7's CLUT is loaded
  uint32_t clut_mode;           // kind of the last load of record 1
  OvlClutLoad clut_load[2];     // record 1: kinds 1, 2, 6; record 2: kind 7
  uint32_t coeff_update_count;  // the scaler-coefficient update pair (0, 0 begin; 1, 1 commit)
  uint32_t coeff_update_value;
  uint32_t chroma_v_sharpness;  // the chroma's vertical word (the register layer filters chroma with the luma's)
};
static_assert(offsetof(OvlGrPlane, dst_left) == sizeof(GrPlaneState));
static_assert(offsetof(OvlGrPlane, clut_load) == sizeof(GrPlaneState) + 21 * 4);
static_assert(sizeof(OvlGrPlane) <= sizeof(OvlSharedBlock::graphics[0]));

inline OvlGrPlane* Ovl_GrPlane(OvlSharedBlock* shared, uint32_t name) {
  return reinterpret_cast<OvlGrPlane*>(shared->graphics[name - 1]);
}

// The source descriptor of a video overlay (names 3 to 5).
struct OvlVideoSource {
  uint32_t address;
  uint32_t pitch;
  uint32_t width;
  uint32_t height;
  uint32_t format;
  uint32_t planes;
  uint32_t last;
};
static_assert(sizeof(OvlVideoSource) == sizeof(OvlSharedBlock::video_source[0]));

inline OvlVideoSource* Ovl_VideoSource(OvlSharedBlock* shared, uint32_t name) {
  return reinterpret_cast<OvlVideoSource*>(shared->video_source[name - 3]);
}

// ---- Graphics-plane register writers --------------------------------------------------------------

// The register-list request of the kernel frame (framework component,
// four payload words) and the reply it sends at the display's next
// vertical blank.
inline constexpr uint32_t kOvlSyncSetRegsWord = 0x80086584;
inline constexpr uint32_t kOvlSyncSetRegsReply = 0x00086580;
inline constexpr int32_t kOvlSyncTimeoutMs = 1000;

// A register list entry: {register byte offset, value}.
struct OvlRegEntry {
  uint32_t reg;
  uint32_t value;
};
static_assert(sizeof(OvlRegEntry) == 8);

// flag 0: the whole record into the plane's registers; flag 1: only the
// source address, through the kernel.
void WriteGraphicsRegFields(HWL_HANDLE ovl, GrScalerRegFields* fields, uint32_t through_kernel);
// The writers forget the lists kept unwaited and their lock, both of a
// machine that is gone: a host board's end (on the set the process ends
// with its machine). The lock's id would name another kernel object of the
// next machine.
void Ovl_GrHostForget();
// Sends one entry as a register list; payload word 1 the count, word 2 the
// selector (word 0 receives the buffer's offset).
void SyncGrRegs(HWL_HANDLE ovl, GrScalerRegFields* fields, const OvlRegEntry* entry, uint32_t* payload, uint32_t wait);
void WriteCLUTLoadRegFields(HWL_HANDLE ovl, GrScalerRegFields* fields, const OvlClutLoad* load, uint32_t wait);
void DisableCLUT(HWL_HANDLE ovl, OvlGrPlane* plane, uint32_t target, uint32_t wait);
void WriteBlendRegFields(HWL_HANDLE ovl, GrScalerRegFields* fields, uint32_t target, uint32_t blend, uint32_t wait);

// ---- Window geometry ---------------------------------------------------------------------------------

inline constexpr uint32_t HWL_OVL_CROP_SRC = 0;
inline constexpr uint32_t HWL_OVL_CROP_DST = 1;
inline constexpr uint32_t HWL_OVL_CROP_SRC_FIXED_PT = 2;

inline constexpr uint32_t OVL_HKI_SEND_SURFACE = 4;
inline constexpr uint32_t OVL_HKI_SET_DST_WINDOW = 6;
inline constexpr uint32_t OVL_HKI_GET_DST_WINDOW = 7;
inline constexpr uint32_t OVL_HKI_SET_HV_RESIDUAL = 74;

// Physical corners of a logical rectangle on the timing: 0, or 0xd000003
// for a start past the active end (ends past it are clipped).
int ConvertLogToPhys(float* x0, float* x1, float* y0, float* y1, const DispCrtcInfo* timing, const HWL_RECT* rect);
// OvlSetDstWindow and OvlGetDstWindow: declared with the overlay's records.

// ---- Source surfaces -----------------------------------------------------------------------------------

int OvlSetSrcFormat(uint32_t chip, HWL_HANDLE ovl, OvlSharedBlock* shared, uint32_t name, uint32_t format,
                    uint32_t* alignment);
int OvlGetSrcFormat(uint32_t chip, uint32_t name, uint32_t* format);
int OvlSetSrcWindowSize(uint32_t chip, HWL_HANDLE ovl, OvlSharedBlock* shared, uint32_t name, uint16_t width,
                        uint16_t height, uint32_t* pitch);
int OvlGetSrcWindowSize(OvlSharedBlock* shared, uint32_t name, uint16_t* width, uint16_t* height);
int OvlSetSrcOffset(HWL_HANDLE ovl, OvlSharedBlock* shared, uint32_t name, uint32_t address, uint32_t update);
int OvlGetSrcOffset(uint32_t chip, OvlSharedBlock* shared, uint32_t name, uint32_t* address, uint32_t* pitch);
int OvlSetCLUTOffset(HWL_HANDLE ovl, OvlSharedBlock* shared, uint32_t name, uint32_t kind, uint32_t address,
                     uint32_t update);
int OvlGetCLUTOffset(OvlSharedBlock* shared, uint32_t name, uint32_t kind, uint32_t* address);
int OvlGetGraphicsAlpha(uint32_t chip, uint32_t name, uint32_t* state, uint32_t* enable, uint32_t* alpha);
int OvlSetPlanarSurface(uint32_t chip, HWL_HANDLE ovl, OvlSharedBlock* shared, uint32_t name, uint32_t surface,
                        uint32_t format, uint32_t address, uint32_t pitch);
int OvlGetPlanarSurface(uint32_t chip, uint32_t name, uint32_t surface, uint32_t* format, uint32_t* address,
                        uint32_t* pitch);
int OvlSetPlanarSurfaceLocation(uint32_t chip, OvlSharedBlock* shared, uint32_t name, uint32_t surface,
                                const HWL_RECT* rect);
int OvlGetPlanarSurfaceLocation(uint32_t chip, uint32_t name, uint32_t surface, HWL_RECT* rect);
int OvlPlanarSurfaceIsEnabled(uint32_t chip, uint32_t name, uint32_t surface, uint32_t* enabled);
int OvlSetPlanarSurfaceAlpha(HWL_HANDLE handle, uint32_t chip, OvlSharedBlock* shared, uint32_t name, uint32_t surface,
                             uint32_t blend, uint32_t enable, uint32_t alpha);
int OvlGetPlanarSurfaceAlpha(uint32_t chip, uint32_t name, uint32_t surface, uint32_t* state, uint32_t* enable,
                             uint32_t* alpha);
// The CLUT load budget of a kind on the timing of a display slot (26 when
// the timing gives none; the budget stays 0 then).
int OvlClutLoadBudget(OvlSharedBlock* shared, uint32_t slot, uint32_t kind, uint32_t* budget);

// ---- Crop windows, pan offset, H/V position, overscan and fraction crop (video overlays but the crop) -------

int OvlSetCropWindow(HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record, uint32_t type,
                     const HWL_RECT* rect);
int OvlGetCropWindow(HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record, uint32_t type, HWL_RECT* rect);
int OvlSetPanOffset(HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record, int32_t h, int32_t v);
int OvlGetPanOffset(HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record, int32_t* h, int32_t* v);
// Moves the picture inside its window: 10 beyond the allowed range or with
// a residual beyond 150; 0xd000004 for a window or crop read back empty.
int SetHVPosition(HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record, int32_t h, int32_t v);
int OvlGetHVPosition(HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record, int32_t* h, int32_t* v);
int OvlSetOverscanCropParams(HWL_HANDLE handle, OvlSharedRecord* record, const uint32_t* params);
int OvlGetOverscanCropParams(HWL_HANDLE handle, OvlSharedRecord* record, uint32_t* params);
int OvlSetFractionCrop(HWL_HANDLE handle, OvlSharedRecord* record, uint32_t percentage, uint32_t enable);
int OvlGetFractionCrop(HWL_HANDLE handle, OvlSharedRecord* record, uint8_t* percentage, uint32_t* enable);
