// The stream-interface engine: the stream controller's elements set up from
// a configuration and a buffer list, their descriptor tables in video
// memory, starting, validation, halting, resuming and stopping, positions,
// interrupt points, FIFO lag and throttling fields, buffer alignment and
// splitting, the text dumps, and the inspection functions other kernel parts
// call. User space reaches it through ioctl 0x26 (lld_strmif_ioctl); the
// request record and the descriptor format are in hwaccess/uapi/vyr_strmif.h.
//
// Results: 0 success, 1 video memory exhausted, 2 bad argument, failed check
// or time-out, 3 from the position and descriptor queries. Every element
// number and every buffer index, length and list that comes with a request
// is checked against the element before use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/mem/lld_osmem.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "hwaccess/uapi/vyr_strmif.h"

// ---- Engine state -------------------------------------------------------------------

// The lock of one user block of an element in user virtual memory.
struct SiUserLock {
  uint32_t address;
  uint32_t length;
  uint32_t pages;        // entries of the block's page list
  uint32_t first_entry;  // index of the block's first generated entry
  OSMEM_SGLIST_ENTRY* list;
};
static_assert(sizeof(SiUserLock) == 20);

// The user-block record: a header, the generated page list (512 entries,
// ending with index -1) and, 0x3800 bytes after the list's start, one lock
// record per user block.
struct SiUserBlocks {
  uint32_t blocks;
  uint32_t entries;      // generated entries before the end entry
  uint32_t lock_offset;  // 0x3800
  VyrSiBufferEntry entry[VYR_SI_MAX_ENTRIES];
};
inline constexpr uint32_t SI_USER_LOCK_OFFSET = 0x3800;
static_assert(offsetof(SiUserBlocks, entry) == 12);
static_assert(sizeof(SiUserBlocks) == 12 + SI_USER_LOCK_OFFSET);
inline SiUserLock* si_user_locks(SiUserBlocks* b) {
  return reinterpret_cast<SiUserLock*>(reinterpret_cast<uint8_t*>(b->entry) + b->lock_offset);
}

struct SiElement {
  uint8_t* table;            // descriptor table (kernel address in video memory), null: none
  uint32_t table_bus;        // its bus address
  uint32_t table_in_system;  // always 0: tables live in video memory
  uint32_t table_count;      // descriptors in the table
  uint32_t count;            // descriptors of the element (one more while split)
  int32_t last_validated;    // -1: none
  // 1 once a buffer of an element that does not chain on validation has
  // been validated since its set-up: such an element keeps no index of what
  // was validated, and its ring (a chain the hardware keeps using, whose
  // buffers are never handed back) stays validated through a stop.
  uint32_t validated_unchained;
  VyrSiElementConfig config;
  VyrSiBufferEntry* list;  // kernel copy of the caller's list, or null
  SiUserBlocks* blocks;    // user virtual memory: the user-block record, or null
  uint32_t entries;        // buffer-list entries held by list or blocks
  // Bus addresses of the kernel's contiguous blocks its entries name, each
  // held (lld_osmem_hold_contiguous) until the element gives its buffers
  // back, so that its owner's free cannot take them from under the engine.
  uint32_t* held;
  uint32_t held_count;
};

// The split of one element (the spare slot): the extra descriptor placed
// before descriptor `before`, and the data block it runs through.
struct SiSplit {
  int32_t element;  // -1: no split
  uint32_t before;
  uint8_t* extra;  // 64-byte descriptor in video memory
  uint32_t extra_bus;
  uint8_t* block;  // the data block in video memory
  uint32_t block_bus;
};

// ---- Module frame -----------------------------------------------------------------

// At module load: no element is set up and the controller is not initialised.
void lld_strmif_init();
// At module unload: every element still set up is switched off and gives
// back what it holds (the contiguous blocks of processes gone among them).
void lld_strmif_exit(tag_HKD_DEVICE_INFO* info);

// ioctl 0x26 on the kernel copy of the request: the ioctl's answer (0, or 2
// for an unknown sub-command); the record's result word holds the engine's.
int lld_strmif_ioctl(tag_HKD_DEVICE_INFO* info, vyrhw_strmif_req* req);

// ---- Sub-commands --------------------------------------------------------------------

uint32_t lld_StreamControlInitialize(tag_HKD_DEVICE_INFO* info);
uint32_t lld_StreamControlShutdown(tag_HKD_DEVICE_INFO* info);
// The list is read from `user_list` (user memory, `length` bytes, at most
// the staging area) and copied back; `config` is kept and its state word set.
uint32_t lld_StreamControlElementInitialize(tag_HKD_DEVICE_INFO* info, uint32_t element, VyrSiElementConfig* config,
                                            void* user_list, uint32_t length);
uint32_t lld_StreamElementCleanup(tag_HKD_DEVICE_INFO* info, uint32_t element);
// One status word per descriptor (per user block in user virtual memory)
// into `user_status` (`length` bytes, at most 2048); `next` the buffer to
// validate next.
uint32_t lld_StreamGetBufferStatus(tag_HKD_DEVICE_INFO* info, uint32_t element, void* user_status, uint32_t length,
                                   uint32_t* next);
uint32_t lld_StreamBufferValidate(tag_HKD_DEVICE_INFO* info, uint32_t element, uint32_t buffer);
uint32_t lld_StreamControlElementSetInterruptPoint(tag_HKD_DEVICE_INFO* info, uint32_t element, uint32_t buffer,
                                                   uint32_t offset);
uint32_t lld_StreamStart(tag_HKD_DEVICE_INFO* info, uint32_t element);
uint32_t lld_HaltStreaming(tag_HKD_DEVICE_INFO* info, uint32_t element);
uint32_t lld_ResumeStreaming(tag_HKD_DEVICE_INFO* info, uint32_t element);
uint32_t lld_StreamGetPosition(tag_HKD_DEVICE_INFO* info, uint32_t element, uint32_t* position);
uint32_t lld_StreamSetPosition(tag_HKD_DEVICE_INFO* info, uint32_t element, uint32_t position);
uint32_t lld_StreamGetActiveDescriptor(tag_HKD_DEVICE_INFO* info, uint32_t element, VyrSiElementConfig* out);
uint32_t lld_StreamControlElementResetThrottling(tag_HKD_DEVICE_INFO* info, uint32_t element, uint32_t pull_enable,
                                                 uint32_t pipe, uint32_t threshold);
// Writes the chip number at `user_out` (`length` bytes, at least 4).
uint32_t lld_StreamGetChipInfo(tag_HKD_DEVICE_INFO* info, uint32_t chip, void* user_out, uint32_t length);
uint32_t lld_StreamStopFifoWriteClient(tag_HKD_DEVICE_INFO* info, uint32_t element, int32_t reset_bit, uint32_t wait,
                                       uint32_t client);
uint32_t lld_StreamStopUniBuffer(tag_HKD_DEVICE_INFO* info, uint32_t element, int32_t reset_bit, uint32_t order,
                                 uint32_t reset);
uint32_t lld_StreamControlClientReset(tag_HKD_DEVICE_INFO* info, int32_t reset_bit);
uint32_t lld_StreamControlElementResetInterruptPoint(tag_HKD_DEVICE_INFO* info, uint32_t element, uint32_t buffer,
                                                     uint32_t offset);
uint32_t lld_StreamControlElementResetFifoLag(tag_HKD_DEVICE_INFO* info, uint32_t element, uint32_t lag);
// `aperture1` is the caller's CPU address of video memory (aperture 1).
uint32_t lld_StreamAlignDataBlock(tag_HKD_DEVICE_INFO* info, uint32_t element, uint32_t buffer, uint32_t length,
                                  uint32_t aperture1);
uint32_t lld_StreamControlElementBufferSplit(tag_HKD_DEVICE_INFO* info, uint32_t element, uint32_t aperture1,
                                             uint32_t selector, uint32_t descriptor, uint32_t mode);

// ---- Functions other kernel parts call (interrupt and tasklet context too) ------------

// The index of the descriptor in use, or -1.
int32_t lld_StreamGetActiveIndex(tag_HKD_DEVICE_INFO* info, uint32_t element);
int lld_IsStreamElementIndexActive(tag_HKD_DEVICE_INFO* info, uint32_t element);
int lld_IsStreamElementIndexInitialized(tag_HKD_DEVICE_INFO* info, uint32_t element);
// The live descriptor (eight words); zeros for an element above 127.
void lld_StreamReadSGDescriptor(tag_HKD_DEVICE_INFO* info, uint32_t element, uint32_t* out);
int lld_StreamGetDescrCount(tag_HKD_DEVICE_INFO* info, uint32_t element, uint32_t* out);
void lld_StreamGetFifoDepth(tag_HKD_DEVICE_INFO* info, uint32_t element, uint32_t* out);
int lld_StreamGetStartEnd(tag_HKD_DEVICE_INFO* info, uint32_t element, uint32_t address, uint32_t* start,
                          uint32_t* end);
int lld_StreamGetNextStartEnd(tag_HKD_DEVICE_INFO* info, uint32_t element, uint32_t start, uint32_t* start_out,
                              uint32_t* end_out);
int lld_StreamGetAudioClientBitPoition(tag_HKD_DEVICE_INFO* info, uint32_t element);
int lld_StreamControlElementAdjustFifoLag(tag_HKD_DEVICE_INFO* info, uint32_t element, uint32_t descriptor,
                                          uint32_t lag);
int lld_StreamDumpActive(tag_HKD_DEVICE_INFO* info, uint32_t element);
// Debug entry: the spare-descriptor comparison and the descriptor sanity
// check of every element; 1 when all is well.
int lld_SGSanityCheck(tag_HKD_DEVICE_INFO* info);

// ---- For the engine's own files and tests ----------------------------------------------

const SiElement* lld_strmif_element(uint32_t element);
const SiSplit* lld_strmif_split();
