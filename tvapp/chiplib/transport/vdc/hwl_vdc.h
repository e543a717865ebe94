// The MPEG video decoder's control side: decoder instances shared by the
// processes of a chip, their configuration, the connections to overlays,
// the stream interface and the system time clock, the frame store, and
// playback control. Every request becomes a component message to the
// kernel firmware's video decoder host.
#pragma once

#include <cstdint>

#include "hwaccess/uapi/vyr_vdc_ops.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/fw/vdc_records.h"

// Component results (0x15000000 plus a code).
inline constexpr int HWL_VDC_ERROR_INVALID_NAME = 0x15000001;
inline constexpr int HWL_VDC_ERROR_OBSERVER_CONFLICT = 0x15000002;
inline constexpr int HWL_VDC_ERROR_CONNECTION_LIMIT = 0x15000004;
inline constexpr int HWL_VDC_ERROR_DECODING = 0x15000005;
inline constexpr int HWL_VDC_ERROR_LOSSY_SIZE = 0x15000006;
inline constexpr int HWL_VDC_ERROR_MAX_SIZE = 0x15000007;
inline constexpr int HWL_VDC_ERROR_BUFFER_COUNT = 0x15000008;
inline constexpr int HWL_VDC_ERROR_BASE_ZERO = 0x15000009;
inline constexpr int HWL_VDC_ERROR_BASE_ALIGN = 0x1500000A;
inline constexpr int HWL_VDC_ERROR_STORE_TOO_SMALL = 0x1500000B;
inline constexpr int HWL_VDC_ERROR_REPORTS_ENABLED = 0x1500000C;
inline constexpr int HWL_VDC_ERROR_BUFFER_SIZE = 0x1500000D;
inline constexpr int HWL_VDC_ERROR_CALLBACK_MISSING = 0x1500000E;
inline constexpr int HWL_VDC_ERROR_NOT_THIS_HANDLE = 0x1500000F;
inline constexpr int HWL_VDC_ERROR_NOT_CONFIGURED = 0x15000010;
inline constexpr int HWL_VDC_ERROR_NO_FRAME = 0x15000011;

inline constexpr int HWL_ERROR_VDC_RANGE = 10;   // argument out of range
inline constexpr int HWL_ERROR_VDC_LOCKED = 23;  // a frame is locked already
inline constexpr int HWL_ERROR_VDC_UNSUPPORTED = 25;
inline constexpr int HWL_ERROR_VDC_POWERED_DOWN = 29;

// Instance names: 0 to 7, and the observer names of the two groups.
inline constexpr uint32_t HWL_VDC_OBSERVER_0 = 8;
inline constexpr uint32_t HWL_VDC_OBSERVER_1 = 9;

// Stream types.
inline constexpr uint32_t HWL_VDC_STREAM_PES = 0x400000;
inline constexpr uint32_t HWL_VDC_STREAM_ES = 0x800000;

// Decode options.
enum : uint32_t {
  HWL_VDC_DECODE_BEHIND_SCAN = 2,
  HWL_VDC_ERROR_CONCEALMENT = 3,
  HWL_VDC_MUTE_P_FRAMES = 4,
  HWL_VDC_FORCE_SEARCH_SH = 5,
  HWL_VDC_RESERVE_FOURTH_BUFFER = 6,
  HWL_VDC_BYPASS_MPEG1_FIX = 7,
  HWL_VDC_DECIMATED_STREAM = 8,
  HWL_VDC_SHIFT_STC = 9,
  HWL_VDC_IGNORE_ERRORS = 10,
};

// Frame selections.
enum : uint32_t {
  HWL_VDC_ALL_FRAMES = 1024,
  HWL_VDC_I_AND_P_FRAMES = 1025,
  HWL_VDC_I_FRAMES = 1026,
  HWL_VDC_PARSE_ONLY_ON_FRAME_BOUNDARY = 1027,
  HWL_VDC_PARSE_ONLY = 1028,
};
inline constexpr uint32_t HWL_VDC_IMMEDIATE = 0;

// The message word of an opcode to an instance: payload flag and length,
// or the inline argument in bits 0-4.
constexpr uint32_t VdcMessageWord(uint32_t instance, uint32_t opcode, uint32_t low5, bool payload) {
  return (payload ? 0x80000000u : 0u) | 0x02A00000u | (instance & 7) << 18 | (opcode & 0x1FFF) << 5 | (low5 & 0x1F);
}
constexpr uint32_t VdcMessageOpcode(uint32_t word) { return (word >> 5) & 0x1FFF; }
constexpr uint32_t VdcMessageInstance(uint32_t word) { return (word >> 18) & 7; }

// The type word of a handle of an instance ("Vdc0" to "Vdc7" in memory).
constexpr uint32_t VdcTypeWord(uint32_t instance) { return 0x30636456u + (instance << 24); }
// The decoder mutex, shared by every process of the board.
inline constexpr uint32_t kVdcMutexKey = 0x68776CA8u;

inline HwlVdcChipBlock* Vdc_ChipBlock(HWLFramex* frame) {
  return reinterpret_cast<HwlVdcChipBlock*>(reinterpret_cast<uint8_t*>(frame) + kHwlFramexVdcGroupWords);
}

// ---- Instances and configuration -------------------------------------------------------------

int HwlVdc_Open(HWL_HANDLE* out, HwlProcessContext* chip, uint32_t name, uint32_t mode, int* exists);
int HwlVdc_Close(HWL_HANDLE handle);
int HwlVdc_SetStreamType(HWL_HANDLE handle, uint32_t stream_type);
int HwlVdc_SetDecodeOption(HWL_HANDLE handle, uint32_t option, uint32_t value);
int HwlVdc_Connect(HWL_HANDLE handle, uint32_t party_type, HWL_HANDLE overlay);
int HwlVdc_Disconnect(HWL_HANDLE handle, uint32_t party_type, HWL_HANDLE overlay);
int HwlVdc_Reconnect(HWL_HANDLE handle, uint32_t party_type, HWL_HANDLE from_overlay, HWL_HANDLE to_overlay);
int Vdc_Connect(HWL_HANDLE handle, uint32_t element_index);
int Vdc_Disconnect(HWL_HANDLE handle);
int Vdc_AssignStc(HWL_HANDLE handle, uint32_t a, uint32_t b);
int Vdc_PMNotifier(HWL_HANDLE handle, uint32_t event);
int HwlVdc_GetInstanceName(HWL_HANDLE handle, uint32_t* name);
// Sends the group's shutdown message (group 0 or 1).
int Vdc_GroupShutdown(HwlProcessContext* chip, uint32_t group);

// ---- Frame-store configuration ----------------------------------------------------------------

struct HwlVdcPictureBuffers {
  uint32_t count;
  uint32_t max_width;
  uint32_t max_height;
  uint32_t lossy_width;
  uint32_t lossy_height;
  uint32_t base;
  uint32_t size;
};
static_assert(sizeof(HwlVdcPictureBuffers) == 28);

// The tiled geometry of a frame store.
struct VdcGeometry {
  uint32_t tile_width;
  uint32_t tile_height;
  uint32_t decimated_width;
  uint32_t decimated_height;
  uint32_t full_width;
  uint32_t full_height;
  uint32_t size;
};
VdcGeometry VdcFrameStoreGeometry(uint32_t count, uint32_t max_width, uint32_t max_height, uint32_t lossy_width,
                                  uint32_t lossy_height);
// The 29-word layout record of one layout.
inline constexpr uint32_t kVdcLayoutWords = 29;
void VdcFrameStoreLayout(uint32_t width, uint32_t height, uint32_t count, uint32_t base, uint32_t flag,
                         uint32_t out[kVdcLayoutWords]);

int HwlVdc_GetFrameStoreSize(HWL_HANDLE handle, const HwlVdcPictureBuffers* config, uint32_t* size,
                             uint32_t* alignment);
int HwlVdc_SetPictureBuffersConfig(HWL_HANDLE handle, HwlVdcPictureBuffers* config);
int HwlVdc_GetPictureBuffersConfig(HWL_HANDLE handle, HwlVdcPictureBuffers* out);

// ---- Control -------------------------------------------------------------------------------------

int HwlVdc_Start(HWL_HANDLE handle, uint32_t mode);
int HwlVdc_Stop(HWL_HANDLE handle);
int HwlVdc_SynchronizeVideo(HWL_HANDLE handle, uint32_t enable);
int HwlVdc_SelectFrames(HWL_HANDLE handle, uint32_t selection);
int HwlVdc_PlayFast(HWL_HANDLE handle, uint32_t speed);
int HwlVdc_PlaySlow(HWL_HANDLE handle, uint32_t speed);
int HwlVdc_Pause(HWL_HANDLE handle, uint32_t pause);
int HwlVdc_StepFrameTimed(HWL_HANDLE handle, uint32_t timeout_ms);
int HwlVdc_StepFrame(HWL_HANDLE handle);
// Completion by report 64, whose raw two words reach the callback; a null
// callback steps synchronously.
int HwlVdc_StepFrameAsync(HWL_HANDLE handle, uint32_t timeout_ms, HwlVdcCallback callback, void* cookie);
// One trick-play entry: three picture-buffer indices.
struct HwlVdcTrickEntry {
  uint32_t index[3];
};
inline constexpr uint32_t kVdcMaxTrickEntries = 62;
int HwlVdc_SetTrickPlayList(HWL_HANDLE handle, uint32_t current, uint32_t mode, uint32_t count,
                            const HwlVdcTrickEntry* entries);
int HwlVdc_QueryDynamic(HWL_HANDLE handle, uint32_t selector, uint32_t* out);
int HwlVdc_GetDynamicFlag(HWL_HANDLE handle, int* out);
int HwlVdc_GetDynamicWord(HWL_HANDLE handle, int* out);
int HwlVdc_GetDynamicPair(HWL_HANDLE handle, uint32_t out[2]);
int HwlVdc_GetPesHeaderFlags(HWL_HANDLE handle, int* out);
int HwlVdc_WriteData(HWL_HANDLE handle, const uint32_t* words, uint32_t bytes);
int HwlVdc_ReadData(HWL_HANDLE handle, void* buffer, uint32_t bytes);

// The frame information of the host's two words.
HwlVdcFrameInfo VdcDecodeFrameInfo(uint32_t first, uint32_t second);
inline constexpr HwlVdcFrameInfo kVdcNoFrame = {0, 0, 255, 0, 0};

// ---- Reports -----------------------------------------------------------------------------------

struct HwlVdcUserDataConfig {
  uint32_t mask;  // five stream-type bits
  uint32_t buffer;
  uint32_t size;
  HwlVdcCallback callback;
};
static_assert(sizeof(HwlVdcUserDataConfig) == 16);
struct HwlVdcExtensionDataConfig {
  uint32_t ids;  // four extension start-code identifiers, one a byte, 0 none
  uint32_t buffer;
  uint32_t size;
  HwlVdcCallback callback;
};
static_assert(sizeof(HwlVdcExtensionDataConfig) == 16);

int HwlVdc_EnableUserDataReports(HWL_HANDLE handle, const HwlVdcUserDataConfig* config);
int HwlVdc_EnableUserDataReportsEx(HWL_HANDLE handle, const HwlVdcUserDataConfig* config, void* cookie);
int HwlVdc_DisableUserDataReports(HWL_HANDLE handle);
int HwlVdc_GetUserDataConfig(HWL_HANDLE handle, HwlVdcUserDataConfig* out);
int HwlVdc_SetUserDataCallback(HWL_HANDLE handle, HwlVdcCallback callback);
int HwlVdc_SetUserDataCallbackEx(HWL_HANDLE handle, HwlVdcCallback callback, void* cookie);
int HwlVdc_SetUserDataMask(HWL_HANDLE handle, uint32_t mask);

int HwlVdc_EnableExtensionDataReports(HWL_HANDLE handle, const HwlVdcExtensionDataConfig* config);
int HwlVdc_EnableExtensionDataReportsEx(HWL_HANDLE handle, const HwlVdcExtensionDataConfig* config, void* cookie);
int HwlVdc_DisableExtensionDataReports(HWL_HANDLE handle);
int HwlVdc_GetExtensionDataConfig(HWL_HANDLE handle, HwlVdcExtensionDataConfig* out);
int HwlVdc_SetExtensionDataCallback(HWL_HANDLE handle, HwlVdcCallback callback);
int HwlVdc_SetExtensionDataCallbackEx(HWL_HANDLE handle, HwlVdcCallback callback, void* cookie);
int HwlVdc_SetExtensionDataIds(HWL_HANDLE handle, uint32_t ids);

int HwlVdc_EnableCrcReports(HWL_HANDLE handle, HwlVdcCallback callback);
int HwlVdc_EnableCrcReportsEx(HWL_HANDLE handle, HwlVdcCallback callback, void* cookie);
int HwlVdc_DisableCrcReports(HWL_HANDLE handle);
int HwlVdc_EnablePictureEventReports(HWL_HANDLE handle, HwlVdcCallback callback, void* cookie, uint32_t unused);
int HwlVdc_EnablePictureEventReportsDefault(HWL_HANDLE handle, HwlVdcCallback callback, uint32_t unused_a,
                                            uint32_t unused_b);
int HwlVdc_DisablePictureEventReports(HWL_HANDLE handle);
int HwlVdc_EnableResolutionChangeReports(HWL_HANDLE handle, HwlVdcCallback callback);
int HwlVdc_EnableResolutionChangeReportsEx(HWL_HANDLE handle, HwlVdcCallback callback, void* cookie);
int HwlVdc_EnableResolutionChangeReportsY(HWL_HANDLE handle, HwlVdcCallback callback, void* cookie);
int HwlVdc_DisableResolutionChangeReports(HWL_HANDLE handle);
int HwlVdc_EnableDecodeErrorReports(HWL_HANDLE handle, HwlVdcCallback callback);
int HwlVdc_EnableDecodeErrorReportsX(HWL_HANDLE handle, HwlVdcCallback callback, void* cookie);
int HwlVdc_EnableDecodeErrorReportsEx(HWL_HANDLE handle, HwlVdcCallback callback, uint32_t autorecover, void* cookie);
int HwlVdc_DisableDecodeErrorReports(HWL_HANDLE handle);
int HwlVdc_EnableFrameCompletionReports(HWL_HANDLE handle, HwlVdcCallback callback, void* cookie);
int HwlVdc_DisableFrameCompletionReports(HWL_HANDLE handle);
int HwlVdc_EnableBitrateReports(HWL_HANDLE handle, uint32_t value, HwlVdcCallback callback, void* cookie);
int HwlVdc_DisableBitrateReports(HWL_HANDLE handle);

// ---- Frame lock and frame-store readout ------------------------------------------------------

// The address in video memory of byte (x, y) of a tiled plane (plane 0
// luma, 1 chroma) with base and pitch, in the tiling mode of the chip.
uint32_t VdcTileAddress(uint32_t base, uint32_t x, uint32_t y, uint32_t pitch, uint32_t plane);
int HwlVdc_LockFrame(HWL_HANDLE handle, HwlVdcFrameInfo* out);
int HwlVdc_LockFrameAsync(HWL_HANDLE handle, HwlVdcCallback callback);
int HwlVdc_LockFrameAsyncEx(HWL_HANDLE handle, HwlVdcCallback callback, void* cookie);
int HwlVdc_UnlockFrame(HWL_HANDLE handle);
// Output formats: 0 planar 4:2:0, 1 and 2 packed 4:2:2; the high 16 bits
// give a packed output pitch in pixels (0: the default).
int HwlVdc_ReadFrame(HWL_HANDLE handle, uint32_t format, void* out, uint32_t length);
int HwlVdc_ReadFrameUnbounded(HWL_HANDLE handle, uint32_t format, void* out);
int HwlVdc_ReadFrameWithPitch(HWL_HANDLE handle, uint32_t format, void* out, uint32_t pitch);
