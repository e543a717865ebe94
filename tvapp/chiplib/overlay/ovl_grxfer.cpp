// Transfer of a generated graphics scaler filter to the kernel's overlay
// engine: the filter is laid out in a fresh video-memory buffer, message
// 71 (plane 1) or 72 (plane 2) tells the engine its type and offset, and
// the buffer is freed once the engine has answered. The whole transfer
// holds the process overlay mutex.
#include <cstdint>
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_state.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/overlay/ovl_grplane.h"

namespace {

// Uploads filter coefficients for either graphics plane through one routine, transfer(), which a
// constant PlaneTransfer supplies with the message id and log texts. transfer() resolves the
// handle, takes the process mutex, checks the filter type and allocates the buffer. fill() then
// copies the parameters field by field, and a two-word message announces the buffer. The public
// functions return nothing, so the log is the only sign of failure, and null parameters are
// ignored without even that.
constexpr uint32_t kModule = HWL_OVL;
constexpr int32_t kFailure = 3;
constexpr int32_t kNote = 5;
constexpr uint32_t kOverlayIndex = 1;  // both planes' filters go through overlay name 1
constexpr uint32_t kBufferAlignment = 4;
constexpr uint32_t kBufferFlags = 1;

// The texts of each plane's transfer, as the system prints them.
struct PlaneTransfer {
  // This id is what tells the engine which plane the filter is for, since both planes use the same
  // overlay name.
  uint32_t message;
  const char* buffer_name;
  const char* mutex_error;
  const char* alloc_failure;
  const char* send_failure;
  const char* accepted;
  const char* refused;
};

constexpr PlaneTransfer kGr0 = {
    OVL_HKI_SET_GR0_FILTER_DATA,
    "Gfx0 scaler coeff buffer",
    " WriteIndirectGr0Filter() FAILED - VyrCore_MutexLock returned error\n",
    " VyrCore_VideoMemAlloc for OVL_HKI_SET_GR0_FILTER_DATA FAILED\n",
    " WriteIndirectGr0Filter OvlHki_SendReceive(OVL_HKI_SET_GR0_FILTER_DATA) FAILED\n",
    " WriteIndirectGr0Filter(OVL_HKI_SET_GR0_FILTER_DATA) SUCCESS\n",
    " WriteIndirectGr0Filter(OVL_HKI_SET_GR0_FILTER_DATA) FAILED\n",
};
constexpr PlaneTransfer kGr1 = {
    OVL_HKI_SET_GR1_FILTER_DATA,
    "Gfx1 scaler coeff buffer",
    " WriteIndirectGr1Filter() FAILED - VyrCore_MutexLock returned error\n",
    " VyrCore_VideoMemAlloc for OVL_HKI_SET_GR1_FILTER_DATA FAILED\n",
    " WriteIndirectGr0Filter - OvlHki_SendReceive(OVL_HKI_SET_GR1_FILTER_DATA) FAILED\n",
    " WriteIndirectGr1Filter(OVL_HKI_SET_GR1_FILTER_DATA) SUCCESS\n",
    " WriteIndirectGr1Filter(OVL_HKI_SET_GR1_FILTER_DATA) FAILED\n",
};

// The plane is recognised by the address of its table, so tables must be passed by reference: a
// copy of kGr0 would take the other branch. Only plane 1's text prints the error code.
void context_error(const PlaneTransfer& plane, int rc) {
  if (&plane == &kGr0) {
    Hwl_DebugPrint(kModule, kFailure, " WriteIndirectGr0Filter() FAILED - Ovl_GetContexts returned error (0x%lx)\n",
                   static_cast<unsigned long>(rc));
  } else {
    Hwl_DebugPrint(kModule, kFailure, " WriteIndirectGr1Filter() FAILED - Ovl_GetContexts returned error\n");
  }
}

// Kept apart from the PlaneTransfer texts because this message takes an argument, whereas those
// are printed through "%s".
void unknown_type(const PlaneTransfer& plane, uint32_t type) {
  if (&plane == &kGr0) {
    Hwl_DebugPrint(kModule, kFailure, " WriteIndirectGr0Filter() FAILED - Unknown filter type - %ld\n",
                   static_cast<long>(type));
  } else {
    Hwl_DebugPrint(kModule, kFailure, " WriteIndirectGr1Filter() FAILED - Unknown filter type - %ld\n",
                   static_cast<long>(type));
  }
}

void alloc_note(const PlaneTransfer& plane, uint32_t size) {
  if (&plane == &kGr0) {
    Hwl_DebugPrint(kModule, kNote, " VyrCore_VideoMemAlloc (size = %ld) for OVL_HKI_SET_GR0_FILTER_DATA SUCCESS\n",
                   static_cast<long>(size));
  } else {
    Hwl_DebugPrint(kModule, kNote, " VyrCore_VideoMemAlloc (size = %ld) for OVL_HKI_SET_GR1_FILTER_DATA SUCCESS\n",
                   static_cast<long>(size));
  }
}

// Copies bytes, so the offset needs no particular alignment. The size written is that of the
// source value, so a parameter must have the same width as the buffer field it goes to.
template <typename T>
void put(uint8_t* buffer, size_t offset, const T& value) {
  std::memcpy(buffer + offset, &value, sizeof value);
}

// Expects a buffer of at least sizeof(GrFilterBuffer) bytes and non-null parameters, and writes
// only the fields named here.
void fill(uint8_t* buffer, const ScalerFilterParams* params) {
  put(buffer, offsetof(GrFilterBuffer, Type), params->Type);
  put(buffer, offsetof(GrFilterBuffer, Phases), params->Phases);
  put(buffer, offsetof(GrFilterBuffer, Taps), params->Taps);
  // The copy below uses the source array's size. If either array's size changed alone, it would
  // leave a gap or run into the following fields, so the build stops instead.
  static_assert(sizeof(GrFilterBuffer::Coeff) == sizeof(ScalerFilterParams::Coeff));
  std::memcpy(buffer + offsetof(GrFilterBuffer, Coeff), params->Coeff, sizeof params->Coeff);
  put(buffer, offsetof(GrFilterBuffer, Phases2D), params->Phases2D);
  put(buffer, offsetof(GrFilterBuffer, Rows2D), params->Rows2D);
  static_assert(sizeof(GrFilterBuffer::Coeff2D) == sizeof(ScalerFilterParams::Coeff2D));
  std::memcpy(buffer + offsetof(GrFilterBuffer, Coeff2D), params->Coeff2D, sizeof params->Coeff2D);
  put(buffer, offsetof(GrFilterBuffer, Gain), params->Gain);
  put(buffer, offsetof(GrFilterBuffer, StrongVUpscale), params->StrongVUpscale);
}

void transfer(const PlaneTransfer& plane, HWL_HANDLE ovl, const ScalerFilterParams* params) {
  if (!params) return;
  HwlProcessContext* context = nullptr;
  OvlInstance* instance = nullptr;
  OvlProcessData* process_data = nullptr;
  OvlSharedBlock* shared = nullptr;
  OvlSharedRecord* record = nullptr;
  HWL_HANDLE loopback = nullptr;
  uint32_t chip = 0;
  int rc = Ovl_GetContexts(ovl, &context, &instance, &process_data, &shared, &record, &loopback, &chip);
  // A handle that resolves to no process records is as bad as a refused one.
  if (rc == 0 && (!context || !process_data)) rc = HWL_ERROR_INVALID_HANDLE;
  if (rc != 0) {
    context_error(plane, rc);
    return;
  }
  // Declared at function scope so that the lock lasts through every later return, including the
  // wait for the engine and the freeing of the buffer.
  VyrCoreMutexGuard hold;
  if (hold.take(process_data->mutex) != 0 || !hold.held()) {
    Hwl_DebugPrint(kModule, kFailure, "%s", plane.mutex_error);
    return;
  }
  // T6_TAP is the highest type accepted. Testing before the allocation means a refused filter
  // leaves no buffer to clean up.
  if (params->Type > T6_TAP) {
    unknown_type(plane, params->Type);
    return;
  }
  // A process without a frame falls back to channel 0 here, while the register writers in
  // ovl_grregs.cpp refuse such a context.
  uint32_t channel = context->frame ? context->frame->channel : 0;
  uint32_t offset = 0;
  constexpr uint32_t kSize = sizeof(GrFilterBuffer);
  auto* buffer = static_cast<uint8_t*>(
      VyrCore_VideoMemAlloc(static_cast<int>(chip), &channel, kSize, kBufferAlignment, &offset, kBufferFlags));
  if (!buffer) {
    Hwl_DebugPrint(kModule, kFailure, "%s", plane.alloc_failure);
    return;
  }
  alloc_note(plane, kSize);
  VyrCore_VideoMemSetName(buffer, plane.buffer_name);
  // The buffer must be complete before the message goes out, because the engine is told only its
  // offset and reads the coefficients from there.
  fill(buffer, params);
  VyrCore_VideoMemCacheInvalidate(static_cast<int>(chip), buffer, kSize);

  // Word 0 is the filter type and word 1 the buffer's offset. The count of 2 in the call below
  // must match this array.
  const uint32_t payload[2] = {params->Type, offset};
  uint32_t reply = 0;
  // Overlay name 1 becomes physical index (1 - 1) | 4 = 4 in OvlHki_GetIndices. There are three
  // outcomes: the exchange fails, the engine answers nonzero for accepted, or it answers 0 for
  // refused. The reply starts at 0, so success is never assumed.
  if (OvlHki_SendReceive(ovl, kOverlayIndex, plane.message, 2, payload, 1, &reply) != 0) {
    Hwl_DebugPrint(kModule, kFailure, "%s", plane.send_failure);
  } else if (reply != 0) {
    Hwl_DebugPrint(kModule, kNote, "%s", plane.accepted);
  } else {
    Hwl_DebugPrint(kModule, kFailure, "%s", plane.refused);
  }
  // Reached after all three outcomes, so the buffer is released whether or not the filter was
  // accepted. The name is cleared while the buffer is still allocated.
  VyrCore_VideoMemSetName(buffer, nullptr);
  VyrCore_VideoMemFree(static_cast<int>(chip), buffer);
}

}  // namespace

void WriteIndirectGr0Filter(HWL_HANDLE ovl, const ScalerFilterParams* params) { transfer(kGr0, ovl, params); }

void WriteIndirectGr1Filter(HWL_HANDLE ovl, const ScalerFilterParams* params) { transfer(kGr1, ovl, params); }
