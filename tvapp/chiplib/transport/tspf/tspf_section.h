// The transport-stream processor's section filters and notifications: the
// section-filter record in the object store, its conditional-RAM image,
// the notification record that binds a caller's callback to a pipe's
// interrupt status bits, and the operations the store, the connections and
// the dispatcher share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/fw/si_records.h"
#include "tvapp/chiplib/transport/tspf/tspf_internal.h"

// One notification binding (pipe events, a section filter's sections, a
// checkpoint, a PID filter's capture).
struct TspfNotification {
  void* callback;  // null: not registered
  uint32_t kind;   // 1, 2, 8, 0x4000, 0x8000 or 0x10000
  HWL_HANDLE checkpoint;
  HWL_HANDLE first;   // the pipe's handle
  HWL_HANDLE second;  // a section filter's parent; the captured PID filter
  HWL_HANDLE third;   // the section filter
  uint32_t cookie;
  uint32_t chip;
  void* pipe;    // the pipe object
  void* active;  // a section filter's record while it may deliver
  uint32_t counted;
  uint32_t status_mode;
  uint32_t capture;
};
static_assert(sizeof(TspfNotification) == 52 && offsetof(TspfNotification, active) == 36);

inline constexpr uint32_t kTspfNotifyPipe1 = 1, kTspfNotifyPipe2 = 2, kTspfNotifyPidSection = 8;
inline constexpr uint32_t kTspfNotifySection = 0x4000, kTspfNotifyCheckpoint = 0x8000, kTspfNotifyCapture = 0x10000;
// A pipe's notification records (64 bytes each) for kinds 1, 2 and 0x10000.
inline constexpr uint32_t kTspfPipeNotify[3] = {20548, 20612, 20676};
inline constexpr uint32_t kTspfPipeNotifyBytes = 64;
static_assert(kTspfPipeNotify[2] + kTspfPipeNotifyBytes <= kTspfPipeSavedLength);

inline constexpr uint32_t kTspfRingEntries = 20;
// A stream-interface buffer read as a ring.
struct TspfRing {
  uint32_t count;  // chain entries
  uint32_t index;
  uint32_t read;  // byte offset in the ring
  uint32_t base;  // process address of the first entry
  uint32_t size;
  HWL_SI_BUFFER_INFO chain[kTspfRingEntries];
};
static_assert(sizeof(TspfRing) == 20 + 20 * kTspfRingEntries);

// The conditional-RAM image of a section filter.
struct TspfPsiImage {
  uint32_t physical_slot;
  uint8_t mode;
  uint8_t match[19];
  uint8_t length;
  uint8_t mask[18];
  uint8_t modes[18];
  uint8_t pad[3];
  uint32_t pipe;
  uint32_t pid_pointer;
  uint32_t sec_fil_mode;
  uint32_t output_enabled;
};
static_assert(sizeof(TspfPsiImage) == 80 && offsetof(TspfPsiImage, pipe) == 64);

// What the dispatcher keeps of the last section it reported.
struct TspfSectionDescriptor {
  uint32_t base;
  uint32_t start;  // process address of the section's first unit
  uint32_t size;
  uint32_t bytes;  // ring bytes of its units
  uint32_t first;  // its table id
  uint32_t data_marker;
  uint32_t status_marker;
};

struct TspfSectionFilter {
  HwlTspfObjectHeader h;  // tag "_PSI"
  uint8_t stored_length;
  uint8_t pad0[3];
  uint32_t events;
  TspfNotification notify;  // kind 0x4000
  uint32_t event_mask;
  TspfNotification notify_pid;  // kind 8
  uint32_t physical_slot;
  HWL_HANDLE data;
  uint32_t data_element;
  TspfRing data_ring;
  uint64_t start_time;  // all ones while stopped
  HWL_HANDLE status;
  uint32_t status_element;
  TspfRing status_ring;
  TspfSectionDescriptor section;
  uint8_t pad2[1076 - 1056];
  uint32_t control_read;
  uint32_t control;  // the control register's offset
  TspfPsiImage image;
  int32_t instance;
};
static_assert(offsetof(TspfSectionFilter, start_time) % 8 == 0);
static_assert(offsetof(TspfSectionFilter, section) + sizeof(TspfSectionDescriptor) <= 1076);
static_assert(offsetof(TspfSectionFilter, control) == kHwlTspfPsiRegister, "the kernel's release clears it");
static_assert(sizeof(TspfSectionFilter) == kTspfPsiStride);

inline TspfSectionFilter* Tspf_Psi(void* object) { return static_cast<TspfSectionFilter*>(object); }
inline TspfNotification* Tspf_PipeNotification(HwlTspfObjectHeader* pipe, uint32_t which) {
  return reinterpret_cast<TspfNotification*>(reinterpret_cast<uint8_t*>(pipe) + kTspfPipeNotify[which]);
}

// The section-filter registers.
inline constexpr uint32_t kTspfPsiControlBase = 0x7258;
inline constexpr uint32_t kTspfPsiRamAddress = 0x74A8, kTspfPsiRamData = 0x74AC;
inline constexpr uint32_t kTspfSecIrqLow = 0x7478, kTspfSecIrqHigh = 0x7488;
inline constexpr uint32_t kTspfPsiStatusByte = 64;  // MCE data byte of slot 0's status element

// The section filters' internal operations (the store, connections,
// notifications and the PID filters call them with the lock held).
bool tspfPSIFilterEnabled(TspfSectionFilter* f);
int tspfStartPSIFilter(TspfSectionFilter* f);
void tspfPSIPartialUpdate(TspfSectionFilter* f);
// Section filters of the instance that hang on a PID filter and are enabled.
uint32_t tspfCountEnabledPSIFilters(const HwlTspfObjectHeader* pid);
// The PID filter object of a section filter's parent handle, or null.
HwlTspfObjectHeader* tspfPsiParentObject(TspfSectionFilter* f);
uint32_t Tspf_PsiChip(TspfSectionFilter* f);
// Word `word` (0 to 19) of a filter's conditional RAM as the hardware holds it.
uint32_t Tspf_PsiRamWord(uint32_t chip, uint32_t slot, uint32_t word);

// Notifications and section delivery.
int Tspf_SetNotification(HwlProcessContext* context, HwlTspfObjectHeader* pipe, HwlTspfObjectHeader* other,
                         uint32_t kind, void* callback, uint32_t cookie);
void Tspf_NotificationDispatch(void* record, uint32_t block, uint32_t status_reg, uint32_t bits, uint32_t flag,
                               uint64_t time);
// Refreshes the DATA ring of a section filter from its stream interface and
// places the marker; 27 without a DATA element.
int tspfRefreshPsiRing(TspfSectionFilter* f);
// Stops and restarts a section filter's DATA stream and starts reading at
// its new write position.
void tspfResyncPsi(TspfSectionFilter* f);
// Reports the complete sections left in a stopped filter's DATA ring (the
// microcode wrote them while it ran), with the lock held and released
// around each callback; the caller holds the filter's report lock.
void tspfDrainPsi(TspfSectionFilter* f);

// One reporter of a section filter's sections at a time in this process:
// the dispatcher or a stop draining the ring. Held across each callback,
// whose copy reads the section the filter's descriptor names; taken before
// the component lock. A thread already reporting that filter (a callback
// that stops its own filter) does not take it again: held() is false.
class TspfSectionReport {
 public:
  explicit TspfSectionReport(uint32_t slot);
  ~TspfSectionReport();
  TspfSectionReport(const TspfSectionReport&) = delete;
  TspfSectionReport& operator=(const TspfSectionReport&) = delete;
  bool held() const { return slot_ < kTspfPsiCount; }

 private:
  uint32_t slot_ = kTspfPsiCount;
};
