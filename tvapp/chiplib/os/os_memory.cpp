// Memory services of the OS layer: heap, named shared blocks of the driver,
// System V shared memory, the contiguous pool and video memory.
#include "tvapp/chiplib/os/os_memory.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "platform/devnode/devnode.h"
#include "tvapp/chiplib/os/os_aperture.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_pending.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

// Hands out memory from five sources and keeps the user-side records that go with them. Heap calls
// end in malloc and free, System V segments in shmget and shmat, and the rest are requests to the
// driver in zeroed or preset records. The contiguous pool must be created first, since its mutex
// guards the table that allocation and freeing change. Video memory needs VyrCore_VideoMemInit
// first, which stores the aperture base that offsets are added to. Addresses travel in the records
// as 32-bit words, so word_of keeps a pointer whole only below 4 GiB.
uint32_t word_of(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
void* pointer_of(uint32_t a) { return reinterpret_cast<void*>(static_cast<uintptr_t>(a)); }

// The contiguous-block commands answer a user address, which on this host
// is often above 2 GiB: the raw result of the call, where only -4095..-1
// are errors.
bool driver_call(uint32_t command, void* record) {
  // A failed open returns before Os_TaskEnterDriver, so the enter and leave calls are run as a
  // pair or not at all.
  int fd = Os_OpenDevice(0);
  if (fd < 0) return false;
  Os_TaskEnterDriver();
  int r = hd::ioctl(fd, command, record);
  Os_TaskLeaveDriver();
  // The address 0xB0000000 reads as -1342177280 in an int, which is below -4095 and counts as
  // success; -12 lies in the error range and counts as failure.
  return !(r < 0 && r >= -4095);
}

// ---- Contiguous pool ----

OsPhysBlock g_pool[kOsPhysPoolEntries];
// 0 means there is no pool: Os_PhysMemAlloc and Os_PhysMemFree test it and refuse before they
// touch the table.
uint32_t g_pool_mutex = 0;

// ---- Video memory ----

void* g_vidmem_base = nullptr;  // the video-memory aperture in this process

// The video-memory blocks this process allocated and has not freed (by
// offset and size), so that an address handed in by another component can
// be checked against memory the process really holds.
struct HeldBlock {
  uint32_t offset;
  uint32_t size;  // 0: free entry
};
constexpr uint32_t kHeldBlocks = 256;
HeldBlock g_held[kHeldBlocks];
// Guards g_held among the threads of this process. It is held for one pass over the table and
// never across a driver request.
std::mutex g_held_mutex;

void hold_block(uint32_t offset, uint32_t size) {
  std::lock_guard<std::mutex> lock(g_held_mutex);
  for (HeldBlock& b : g_held) {
    if (b.size == 0) {
      b = {offset, size};
      return;
    }
  }
}
// Needs the exact start offset of a block. The size is tested as well because a free entry has
// offset 0 and would otherwise match a block at the bottom of video memory.
void release_block(uint32_t offset) {
  std::lock_guard<std::mutex> lock(g_held_mutex);
  for (HeldBlock& b : g_held) {
    if (b.size != 0 && b.offset == offset) {
      b = {0, 0};
      return;
    }
  }
}

// Labels of video-memory blocks in the dump: none are kept (setting a name
// does nothing), so every allocated block shows as unknown.
const char* vidmem_name(uint32_t) { return "<unknown>"; }

// Size of the video-memory aperture as this process mapped it (0 when not
// directly mapped).
uint32_t vidmem_aperture_size(int chip) {
  const VyrProcessAperture* t = VyrCore_ProcessApertures(chip);
  if (!t || t[kAperVideoMemory].access != kAperMemory) return 0;
  return t[kAperVideoMemory].size;
}

// True means only that the request went through. The driver's answer is in op->result, and its
// sense depends on the command: nonzero is success for allocate and share, an error for free, and
// a row count for the dump.
bool vidmem_request(vyrhw_vidmem_op* op) { return Os_Ioctl(VYRHWIOC_VIDMEM, op) >= 0; }

constexpr uint32_t kChannel = 1;

}  // namespace

// ---- Heap ----

void* VyrCore_MemAlloc(uint32_t size) { return std::malloc(size); }

int VyrCore_MemFree(void* block) {
  if (!block) return 2;
  std::free(block);
  return 0;
}

void* VyrCore_MemAllocAligned(uint32_t size, uint32_t alignment) {
  // Clearing the lowest set bit leaves 0 for a single power of two: 6 & 5 is 4 and is refused. 0
  // passes too and is raised to 4 on the next line.
  if (alignment & (alignment - 1)) return nullptr;  // not a single power of two
  if (alignment < 4) alignment = 4;
  if (alignment > kOsMaxAlignment) return nullptr;
  // Keeps size + alignment within 32 bits: with alignment 16 the largest size accepted is
  // 0xFFFFFFEF. A wrapped sum would give a tiny allocation.
  if (size > 0xFFFFFFFFu - alignment) return nullptr;
  uint8_t* start = static_cast<uint8_t*>(std::malloc(size + alignment));
  if (!start) return nullptr;
  // The first multiple of the alignment at least one word in.
  uintptr_t at =
      (reinterpret_cast<uintptr_t>(start) + sizeof(void*) + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
  // With 4-byte pointers, a start of 0x1008 and alignment 16 give (0x1008 + 4 + 15) & ~15 =
  // 0x1010, and the start is kept at 0x100C. The extra word in the rounding is what leaves room
  // for it inside the allocation.
  void** below = reinterpret_cast<void**>(at) - 1;
  *below = start;
  return reinterpret_cast<void*>(at);
}

int VyrCore_MemFreeAligned(void* block) {
  if (!block) return 2;
  // The block's own address is not what malloc returned; the word below it is. A pointer from
  // VyrCore_MemAlloc has no such word, and whatever lay there would go to free.
  std::free(*(static_cast<void**>(block) - 1));
  return 0;
}

// ---- Named shared memory ----

void* VyrCore_MemSharedAlloc(const char* name, uint32_t size, int* existed) {
  // Written before the checks, so the caller finds 0 here on each failing path too.
  if (existed) *existed = 0;
  // A longer name would be cut by the driver and name another block.
  if (!name || std::strlen(name) >= static_cast<size_t>(VYRHW_SHM_NAME_LEN)) return nullptr;
  vyrhw_shm_named_req req;
  std::memset(&req, 0, sizeof req);
  req.size = size;
  std::memcpy(req.name, name, std::strlen(name));  // shorter than the field: stays NUL-padded
  // Stricter than the video-memory requests: any nonzero answer is a failure, and so is a zero
  // address from a request that succeeded.
  if (Os_Ioctl(VYRHWIOC_SHM_ALLOC, &req) != 0 || req.address == 0) return nullptr;
  if (existed) *existed = req.existed ? 1 : 0;
  return pointer_of(req.address);
}

int VyrCore_MemSharedFree(const char* name, void* address) {
  if (!name || std::strlen(name) >= static_cast<size_t>(VYRHW_SHM_NAME_LEN)) return 2;
  vyrhw_shm_named_req req;
  std::memset(&req, 0, sizeof req);
  std::memcpy(req.name, name, std::strlen(name));  // shorter than the field: stays NUL-padded
  req.address = word_of(address);
  return Os_Ioctl(VYRHWIOC_SHM_FREE, &req) == 0 ? 0 : 2;
}

// ---- System V shared memory ----

void* Os_SharedMemAlloc(const char* name, uint32_t size, int* existed) {
  if (existed) *existed = 0;
  int key = Os_MakeKey(name, 1);
  if (key == -1) {
    VyrCore_DebugPrint("\n\rMemSharedAlloc: Can not generate key.");
    return nullptr;
  }
  // Tried without IPC_CREAT first, so that success tells the segment was already there.
  int id = shmget(static_cast<key_t>(key), size, kOsSharedMemMode);
  bool found = id >= 0;
  if (!found) {
    // Only a missing segment leads on to creation. Another error, such as EINVAL when the existing
    // segment is smaller than size, ends the call.
    if (errno != ENOENT) {
      VyrCore_DebugPrint("\n\rError allocating shared memory: 1 ");
      return nullptr;
    }
    id = shmget(static_cast<key_t>(key), size, IPC_CREAT | kOsSharedMemMode);
    if (id < 0) {
      VyrCore_DebugPrint("\n\rError allocating shared memory: 2 ");
      return nullptr;
    }
  } else {
    shmid_ds status;
    // Must be read before shmat, because this process's own attachment would make the count
    // nonzero each time. A segment found with no attachments reports 0, and a failed IPC_STAT only
    // prints and leaves *existed at 0.
    if (shmctl(id, IPC_STAT, &status) != 0) {
      VyrCore_DebugPrint("\n\rCould not STAT shmid %d ", id);
    } else if (existed) {
      *existed = status.shm_nattch > 0 ? 1 : 0;
    }
  }
  void* at = shmat(id, nullptr, 0);
  // shmat reports failure as -1, not null. *existed may already be 1 by now, so it is set back to
  // 0.
  if (at == reinterpret_cast<void*>(-1)) {
    VyrCore_DebugPrint("\n\rShared memory attach failed. ");
    if (existed) *existed = 0;
    return nullptr;
  }
  return at;
}

int Os_SharedMemDetach(void* address) { return address && shmdt(address) == 0 ? 0 : 2; }

// ---- Contiguous pool ----

int Os_PhysMemPoolCreate() {
  std::memset(g_pool, 0, sizeof g_pool);
  g_pool_mutex = VyrCore_MutexCreate(kOsPhysPoolMutexKey);
  if (!g_pool_mutex) {
    VyrCore_DebugPrint("\n\rError creating physical mem mutex.");
    return 0;
  }
  return 1;
}

int Os_PhysMemPoolDestroy() {
  if (!g_pool_mutex) return 1;  // not created: nothing to end
  // The mutex call answers 0 for success and this function 1, hence the turn. The handle is
  // dropped even when the delete fails, so pool allocations stop either way.
  int r = VyrCore_MutexDelete(g_pool_mutex) == 0 ? 1 : 0;
  g_pool_mutex = 0;
  return r;
}

// Finds a free entry and lets the driver fill it in place: the record goes in with only the size
// and comes back with the user and bus addresses. The mutex is held from the search to the result,
// so that no other thread takes the same entry.
uint32_t Os_PhysMemAlloc(uint32_t size, uint32_t* physical) {
  if (physical) *physical = 0;
  if (size == 0 || !g_pool_mutex) return 0;
  if (Os_OpenDevice(0) < 0) return 0;
  VyrCore_MutexLock(g_pool_mutex, -1);
  OsPhysBlock* e = nullptr;
  for (OsPhysBlock& b : g_pool) {
    if (b.size == 0) {
      e = &b;
      break;
    }
  }
  // A full table is refused before the driver is asked, since a block without an entry could be
  // neither freed nor translated later.
  if (!e) {
    VyrCore_MutexUnlock(g_pool_mutex);
    return 0;
  }
  *e = {size, 0, 0};
  // The entry's size is already set here, so a failure must clear it or the entry would stay
  // taken.
  if (!driver_call(VYRHWIOC_MEM_ALLOC, e) || e->address == 0) {
    *e = {};
    VyrCore_MutexUnlock(g_pool_mutex);
    return 0;
  }
  // Copied before the unlock, because another thread may free or reuse the entry after it.
  uint32_t address = e->address;
  if (physical) *physical = e->bus_address;
  VyrCore_MutexUnlock(g_pool_mutex);
  return address;
}

int Os_PhysMemFree(uint32_t address) {
  if (!g_pool_mutex || address == 0) return 2;
  VyrCore_MutexLock(g_pool_mutex, -1);
  int r = 2;
  for (OsPhysBlock& b : g_pool) {
    if (b.size != 0 && b.address == address) {
      // The entry is cleared only once the driver accepts. After a refusal it stays taken, so the
      // block still translates and a later free can try again.
      if (driver_call(VYRHWIOC_MEM_FREE, &b)) {
        b = {};
        r = 0;
      }
      break;
    }
  }
  VyrCore_MutexUnlock(g_pool_mutex);
  return r;
}

uint32_t Os_PhysMemToPhys(uint32_t address) {
  for (const OsPhysBlock& b : g_pool) {
    // Comparing the distance from the start avoids a sum that could wrap near the top of the
    // address space. For a block at 0x40000000 with bus address 0x01000000, user address
    // 0x40000010 gives 0x01000010; the 32-bit difference wraps and the addition wraps back.
    if (b.size != 0 && address >= b.address && address - b.address < b.size)
      return address + (b.bus_address - b.address);
  }
  return 0;
}

// ---- Video memory ----

int VyrCore_VideoMemInit(int chip, void* aperture_base, uint32_t total, uint32_t channels, uint32_t channel0_size,
                         uint32_t channel1_size, uint32_t gui_window_size) {
  vyrhw_vidmem_op op;
  std::memset(&op, 0, sizeof op);
  op.op = VYRHW_VIDMEM_INIT;
  op.chip = static_cast<uint32_t>(chip);
  op.a = total;
  op.b = channels;
  op.c = channel0_size;
  op.d = channel1_size;
  op.e = gui_window_size;
  if (!vidmem_request(&op)) return 2;
  // Stored only after the request went through. Allocation, sharing and freeing test it for null,
  // so this is what opens them.
  g_vidmem_base = aperture_base;
  return static_cast<int>(op.result);
}

int VyrCore_VideoMemProcessExit(int chip) {
  vyrhw_vidmem_op op;
  std::memset(&op, 0, sizeof op);
  op.op = VYRHW_VIDMEM_EXIT;
  op.chip = static_cast<uint32_t>(chip);
  // The base and the held list are cleared before the driver is asked, so they are gone even when
  // the request fails.
  g_vidmem_base = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_held_mutex);
    for (HeldBlock& b : g_held) b = {0, 0};
  }
  if (!vidmem_request(&op)) return 2;
  return static_cast<int>(op.result);
}

void* VyrCore_VideoMemAlloc(int chip, uint32_t* channel, uint32_t size, uint32_t alignment, uint32_t* offset,
                            uint32_t flags) {
  if (!g_vidmem_base || !channel) return nullptr;
  uint32_t ch = *channel;
  // The change is made on a copy: *channel is written only when a block is handed out, and a
  // refused call leaves the caller's value.
  if (ch == 18 || ch == 33) ch = kChannel;
  if (ch != kChannel) {
    VyrCore_DebugPrint("\nHardware does not support CHAN_1\n");
    return nullptr;
  }
  vyrhw_vidmem_op op;
  std::memset(&op, 0, sizeof op);
  op.op = VYRHW_VIDMEM_ALLOC;
  op.chip = static_cast<uint32_t>(chip);
  op.a = ch;
  op.b = size;
  op.c = alignment;
  // Preset to the value that stands for no offset, so a request that passes without filling it in
  // still counts as a failure.
  op.d = 0xFFFFFFFFu;
  op.e = flags & ~VYRHW_VIDMEM_WIDE;
  bool granted = vidmem_request(&op) && op.result != 0 && op.d != 0xFFFFFFFFu;
  if (!granted) {
    VyrCore_DebugPrint("\n** VideoMem allocation failed **\n");
    return nullptr;
  }
  // The driver may grant a block beyond the part this process mapped. With an aperture of
  // 0x100000, offset 0xFF000 and size 0x1000 just fit. The offset is compared first, which keeps
  // aperture - op.d from wrapping.
  const uint32_t aperture = vidmem_aperture_size(chip);
  const char* refusal = nullptr;
  if (aperture == 0) refusal = "\n** VideoMem allocation failed, Video memory aperture size = 0 **\n";
  else if (op.d > aperture || size > aperture - op.d)
    refusal = "\n** VideoMem allocation failed. Allocated memory outside of video memory aperture **\n";
  if (refusal) {
    VyrCore_DebugPrint("%s", refusal);
    // The block cannot be used from here: give it back rather than leave it
    // allocated until the process ends.
    vyrhw_vidmem_op back;
    std::memset(&back, 0, sizeof back);
    back.op = VYRHW_VIDMEM_FREE;
    back.chip = op.chip;
    // The free command takes an address and the base rather than an offset, in the same form as
    // VyrCore_VideoMemFree.
    back.a = word_of(g_vidmem_base) + op.d;
    back.b = word_of(g_vidmem_base);
    vidmem_request(&back);
    return nullptr;
  }
  *channel = kChannel;
  if (offset) *offset = op.d;
  // Recorded only after the aperture test, with the size asked for, so a refused block never
  // enters the held list.
  hold_block(op.d, size);
  return static_cast<uint8_t*>(g_vidmem_base) + op.d;
}

int VyrCore_VideoMemFree(int chip, void* address) {
  vyrhw_vidmem_op op;
  std::memset(&op, 0, sizeof op);
  op.op = VYRHW_VIDMEM_FREE;
  op.chip = static_cast<uint32_t>(chip);
  op.a = word_of(address);
  op.b = word_of(g_vidmem_base);
  // Keeps two failures apart: without a base or a completed request the answer is 2, otherwise it
  // is the driver's own code.
  bool sent = g_vidmem_base && vidmem_request(&op);
  if (!sent || op.result != 0) {
    VyrCore_DebugPrint("\n** VideoMem free failed **\n");
    return sent ? static_cast<int>(op.result) : 2;
  }
  release_block(word_of(address) - word_of(g_vidmem_base));
  return 0;
}

int VyrCore_VideoMemHeld(int chip, uint32_t offset, uint32_t size) {
  (void)chip;
  if (size == 0) return 0;
  std::lock_guard<std::mutex> lock(g_held_mutex);
  for (const HeldBlock& b : g_held) {
    // The range must fit in a single block. For a block at 0x4000 of 0x2000 bytes, offset 0x5000
    // leaves 0x1000 bytes, so size 0x1000 passes and 0x1001 does not. No offset + size is formed,
    // so a wrapping range cannot pass.
    if (b.size != 0 && offset >= b.offset && offset - b.offset <= b.size && size <= b.size - (offset - b.offset)) {
      return 1;
    }
  }
  return 0;
}

void* VyrCore_VideoMemShare(int chip, uint32_t offset) {
  vyrhw_vidmem_op op;
  std::memset(&op, 0, sizeof op);
  op.op = VYRHW_VIDMEM_SHARE;
  op.chip = static_cast<uint32_t>(chip);
  op.a = offset;
  // Here a zero result is the failure, unlike in the free command. A shared block is not entered
  // in g_held, so VyrCore_VideoMemHeld does not count it.
  if (!g_vidmem_base || !vidmem_request(&op) || op.result == 0) {
    VyrCore_DebugPrint("\n** VideoMem share failed at offset %08x **\n", offset);
    return nullptr;
  }
  return static_cast<uint8_t*>(g_vidmem_base) + offset;
}

void VyrCore_VideoMemDump(int chip) {
  auto* rows = static_cast<vyrhw_vidmem_row*>(VyrCore_MemAlloc(kOsVideoMemDumpRows * sizeof(vyrhw_vidmem_row)));
  if (!rows) return;
  vyrhw_vidmem_op op;
  std::memset(&op, 0, sizeof op);
  op.op = VYRHW_VIDMEM_DUMP;
  op.chip = static_cast<uint32_t>(chip);
  op.a = word_of(rows);
  op.b = kOsVideoMemDumpRows;
  uint32_t count = vidmem_request(&op) ? op.result : 0;
  // Keeps the loop within the rows allocated above, whatever count comes back.
  if (count > kOsVideoMemDumpRows) count = kOsVideoMemDumpRows;
  VyrCore_DebugPrint("\nOffset    Aoffset  Length               References  ID string");
  unsigned long largest_free = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const vyrhw_vidmem_row& r = rows[i];
    // Bit 31 of start marks an allocated row and the other bits are its offset. The size word
    // holds the length in its low 28 bits and the references in the top 4, so 0x10001000 is 4096
    // bytes with one reference.
    const bool allocated = r.start & 0x80000000u;
    const unsigned long length = r.size & 0x0FFFFFFFu;
    VyrCore_DebugPrint("\n%08lx  %08lx %08lx (%08ld)  %8ld    %s", static_cast<unsigned long>(r.start & 0x7FFFFFFFu),
                       static_cast<unsigned long>(r.alloc_offset), length, static_cast<long>(length),
                       static_cast<long>(r.size >> 28), allocated ? vidmem_name(r.alloc_offset) : "<free>");
    if (!allocated && length > largest_free) largest_free = length;
  }
  VyrCore_DebugPrint("\nGUI Window Start offset = %08lx ", static_cast<unsigned long>(op.c));
  VyrCore_DebugPrint("\nGUI Window End   offset = %08lx ", static_cast<unsigned long>(op.d));
  VyrCore_DebugPrint("\nMax free block size is 0x%08lx (%ld) bytes\n", largest_free, static_cast<long>(largest_free));
  VyrCore_MemFree(rows);
}

void VyrCore_VideoMemSetName(void*, const char*) {}
