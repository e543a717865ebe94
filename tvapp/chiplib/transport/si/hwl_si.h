// The stream interface (component 14): the chip-library component through
// which every stream that a hardware client moves to or from memory passes.
// An instance owns one stream element (READ, WRITE) or two (FIFO: the write
// element and the read element), a chain of memory buffers described to the
// stream controller, and the routing of one hardware client onto each
// element. Instances are opened under chip-wide Names (0 to 128; 0 is
// anonymous) and shared by every process of the chip.
//
// Every entry answers a 32-bit result code (0 success) and prints its
// failures through the chip library's debug print (module 14, level 3).
#pragma once

#include <cstdint>

#include "hwaccess/uapi/hwl_framex.h"
#include "tvapp/chiplib/audio/audio_component.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/fw/si_records.h"

// ---- Enumerations ---------------------------------------------------------------------

inline constexpr uint32_t HWL_SI_BUFFER_READ = 1;
inline constexpr uint32_t HWL_SI_BUFFER_WRITE = 2;
inline constexpr uint32_t HWL_SI_BUFFER_FIFO = 3;
inline constexpr uint32_t HWL_SI_MEMORY_PROCESS = 17;     // locked and split by the driver
inline constexpr uint32_t HWL_SI_MEMORY_TRANSLATED = 18;  // one physical address
inline constexpr uint32_t HWL_SI_MEMORY_VIDEO = 34;       // offset in the video-memory aperture
inline constexpr uint32_t HWL_SI_TRANSFORM_NONE = 0;
inline constexpr uint32_t HWL_SI_TRANSFORM_REVERSE = 1;
inline constexpr uint32_t HWL_SI_TRANSFORM_SRC = 2;

// Connection points (the audio components' in audio/audio_component.h).
inline constexpr uint32_t HWL_TSPI_BM0 = 512;
inline constexpr uint32_t HWL_TSPI_BM1 = 1024;
inline constexpr uint32_t HWL_TSPI_BM2 = 2048;
inline constexpr uint32_t HWL_TSPF_SI_POINT = 0x100000;
inline constexpr uint32_t DEFAULT_SI_FIFOLAG = 0;

// ---- Result codes (the common ones: audio/audio_component.h)
// ------------------------------------------------------------------------

inline constexpr uint32_t kSiTypeWord = HWL_SI << 24;
inline constexpr int HWL_ERROR_FIFO_DEPTH = 17;
inline constexpr int HWL_ERROR_CONNECTION_POINT = 19;
inline constexpr int HWL_ERROR_SI_FAILED = 23;
inline constexpr int HWL_ERROR_INTERNAL = 27;
inline constexpr int HWL_SI_ERROR_NO_BUFFERS = 0x0E000001;
inline constexpr int HWL_SI_ERROR_BUFFERS_ATTACHED = 0x0E000002;
inline constexpr int HWL_SI_ERROR_BUFFER_TYPE = 0x0E000003;
inline constexpr int HWL_SI_ERROR_MEMORY_TYPE = 0x0E000004;
inline constexpr int HWL_SI_ERROR_TRANSFORM = 0x0E000005;
inline constexpr int HWL_SI_ERROR_BUFFER_INFO = 0x0E000007;
inline constexpr int HWL_SI_ERROR_ACTIVE = 0x0E000008;
inline constexpr int HWL_SI_ERROR_NOT_ACTIVE = 0x0E000009;

// The process mutex of the stream interface: every process of the chip
// takes the same one.
constexpr uint32_t SiMutexKey(uint32_t chip) { return 0x68776C70u + chip; }

inline SiChipBlock* Si_ChipBlock(HWLFramex* frame) {
  return reinterpret_cast<SiChipBlock*>(reinterpret_cast<uint8_t*>(frame) + kHwlFramexSiElementCount);
}

// ---- Instances ------------------------------------------------------------------------------

int HwlSi_Open(HWL_HANDLE* handle, HwlProcessContext* chip, uint32_t name, uint32_t mode, uint32_t* exists,
               uint32_t buffer_type);
int HwlSi_Close(HWL_HANDLE si);
int HwlSi_GetStreamElementIndex(HWL_HANDLE si, uint32_t* first, uint32_t* second);
int HwlSi_GetBufferType(void* si, uint32_t* type);
int HwlSi_GetMemoryType(HWL_HANDLE si, uint32_t* type);
int HwlSi_GetDataTransform(HWL_HANDLE si, uint32_t* transform);
int HwlSi_GetPriority(HWL_HANDLE si, uint32_t* priority);
int HwlSi_GetBurstSize(HWL_HANDLE si, uint32_t* size);
int HwlSi_SetMemoryType(HWL_HANDLE si, uint32_t type);
int HwlSi_SetDataTransform(HWL_HANDLE si, uint32_t transform);
int HwlSi_SetPriority(HWL_HANDLE si, uint32_t priority);
int HwlSi_SetBurstSize(HWL_HANDLE si, uint32_t size);
int HwlSi_QueryAlignments(HWL_HANDLE si, uint32_t* address_alignment, uint32_t* size_alignment);

// ---- Buffers and streaming --------------------------------------------------------------------

int Si_ValidateSiBufferInfo(HWL_HANDLE si, uint32_t count, const HWL_SI_BUFFER_INFO* buffers, uint32_t requeue);
int HwlSi_AppendBuffer(HWL_HANDLE si, uint32_t count, const HWL_SI_BUFFER_INFO* buffers);
int HwlSi_InsertBuffer(HWL_HANDLE si, const HWL_SI_BUFFER_INFO* after, uint32_t count,
                       const HWL_SI_BUFFER_INFO* buffers);
int HwlSi_RemoveBuffer(HWL_HANDLE si, uint32_t count, const HWL_SI_BUFFER_INFO* first);
int HwlSi_LinkBuffer(HWL_HANDLE si, const HWL_SI_BUFFER_INFO* from, const HWL_SI_BUFFER_INFO* to);
int HwlSi_ModifyBuffer(HWL_HANDLE si, const HWL_SI_BUFFER_INFO* buffer);
int HwlSi_GetBufferChain(void* si, uint32_t* count, HWL_SI_BUFFER_INFO* buffers);
int HwlSi_GetLinkedBuffer(HWL_HANDLE si, const HWL_SI_BUFFER_INFO* buffer, uint32_t* linked, HWL_SI_BUFFER_INFO* next);
int HwlSi_RequeueBuffer(HWL_HANDLE si, uint32_t count, const HWL_SI_BUFFER_INFO* buffer);
int HwlSi_RequeueBufferEx(HWL_HANDLE si, const HWL_SI_BUFFER_INFO* buffer, uint32_t valid_data_length);
int HwlSi_Start(HWL_HANDLE si);
int HwlSi_Stop(HWL_HANDLE si);
int HwlSi_Pause(HWL_HANDLE si);
int HwlSi_Resume(HWL_HANDLE si);
int HwlSi_IsActive(void* si, uint32_t* active);
int HwlSi_GetStreamingStatus(HWL_HANDLE si, uint32_t* index, int32_t* count);
int HwlSi_SetPointer(HWL_HANDLE si, uint32_t pointer);
int HwlSi_GetPointer(HWL_HANDLE si, uint32_t* pointer);
int HwlSi_GetFifoPointers(HWL_HANDLE si, uint32_t* read_pointer, uint32_t* write_pointer);
int HwlSi_SetFifoPointers(HWL_HANDLE si, uint32_t read_pointer, uint32_t write_pointer);
int HwlSi_SetFifoLag(HWL_HANDLE si, uint32_t bytes);
int HwlSi_GetFifoLag(HWL_HANDLE si, uint32_t* bytes);
int HwlSi_GetFifoDepth(void* si, uint32_t* bytes);
int HwlSi_DrainFifo(HWL_HANDLE si, uint32_t timeout_cs);
int HwlSi_FillData(HWL_HANDLE si, uint32_t value);
int HwlSi_Flush(HWL_HANDLE si, uint32_t mode);

// ---- Notifications, throttling and power ------------------------------------------------------

int HwlSi_Notify(HWL_HANDLE si, HwlSiNotifyCallback callback, uint32_t user_data);
int HwlSi_CheckNotificationPoint(HWL_HANDLE si, HWL_SI_BUFFER_INFO buffer, uint32_t* reached);
int Si_ResetNotificationPosition(HWL_HANDLE si, uint32_t position);
int Si_EnableThrottling(void* si, uint32_t buffer_index, uint32_t threshold, uint32_t unused);
int Si_DisableThrottling(HWL_HANDLE si);
int Si_PMControl(HWL_HANDLE si);

// ---- Connections to party components ------------------------------------------------------------

int HwlSi_Connect(HWL_HANDLE si, uint32_t sink_type, HWL_HANDLE sink, uint32_t point);
int HwlSi_Disconnect(HWL_HANDLE si, uint32_t sink_type, HWL_HANDLE sink);
int Si_SourceConnect(HWL_HANDLE si, uint32_t source_type, uint32_t point, uint32_t* element_index);
int Si_DestinationConnect(HWL_HANDLE si, uint32_t type, HWL_HANDLE party, uint32_t point);
int Si_SourceDisconnect(HWL_HANDLE si);
int Si_DestinationDisconnect(HWL_HANDLE si, uint32_t type, HWL_HANDLE party);
int Si_GetStreamBufferIndexFromHandle(HWL_HANDLE si, uint32_t* index);
