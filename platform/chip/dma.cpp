/*
 * Resolves bus addresses for DMA copies, to DRAM or to pages of other processes through a table of
 * reference-counted slots. Mapping fills a slot and returns its bus address; reads and writes
 * split their range at window page edges and look up the slot for each piece. One mutex guards the
 * table, and dma_reset has to initialise it before any other call.
 */
#include "platform/chip/dma.h"

#include <sys/uio.h>

#include <cstring>

#include "platform/chip/chip.h"
#include "platform/shared/shared.h"

namespace chip {
namespace {

constexpr uint32_t kPage = 4096;

struct Slot {
  pid_t pid;
  uintptr_t page;
  uint32_t refs;
};

// Kernel-shared, like every global of the chip model.
pthread_mutex_t g_mx;
Slot g_slots[kProcessWindowPages];
uint32_t g_next = 0;  // where the search for a free slot starts

bool in_window(uint32_t bus) {
  return bus >= kProcessWindowBus && bus - kProcessWindowBus < kProcessWindowPages * kPage;
}

// One piece that stays inside a page of the window or inside DRAM.
bool piece(uint32_t bus, uint8_t* buf, uint32_t len, bool to_memory) {
  if (in_window(bus)) {
    Slot s;
    {
      hs::MutexGuard guard(&g_mx);
      // Copied out so that the mutex is not held during the system call below.
      s = g_slots[(bus - kProcessWindowBus) / kPage];
    }
    if (s.refs == 0) return false;
    iovec local{buf, len};
    iovec remote{reinterpret_cast<void*>(s.page + (bus & (kPage - 1))), len};
    ssize_t n = to_memory ? process_vm_writev(s.pid, &local, 1, &remote, 1, 0)
                          : process_vm_readv(s.pid, &local, 1, &remote, 1, 0);
    // A short transfer counts as failure, as does -1.
    return n == static_cast<ssize_t>(len);
  }
  // Summed in 64 bits, so a range near 4 GiB cannot wrap and pass.
  if (static_cast<uint64_t>(bus) + len > config().dram_bytes) return false;
  uint8_t* dram = kernel_view(bus, len);
  if (!dram) return false;
  if (to_memory) std::memcpy(dram, buf, len);
  else std::memcpy(buf, dram, len);
  return true;
}

bool access(uint32_t bus, uint8_t* buf, uint32_t len, bool to_memory) {
  bool ok = true;
  while (len > 0) {
    uint32_t n = len;
    if (in_window(bus)) {
      // Neighbouring slots can belong to different processes: 0x20 bytes at 0x40000FF0 go as 16
      // bytes there and 16 at 0x40001000.
      uint32_t left_in_page = kPage - (bus & (kPage - 1));
      if (n > left_in_page) n = left_in_page;
    }
    if (!piece(bus, buf, n, to_memory)) {
      ok = false;
      // The copy goes on after a failed piece, so later pages still arrive.
      if (!to_memory) std::memset(buf, 0, n);
    }
    bus += n;
    buf += n;
    len -= n;
  }
  return ok;
}

}  // namespace

void dma_reset() {
  hs::mutex_init(&g_mx);
  std::memset(g_slots, 0, sizeof g_slots);
  g_next = 0;
}

uint32_t dma_map_process(pid_t pid, uintptr_t addr) {
  uintptr_t page = addr & ~static_cast<uintptr_t>(kPage - 1);
  hs::MutexGuard guard(&g_mx);
  // The whole table is searched before a free slot is taken, which keeps one slot per page.
  for (uint32_t i = 0; i < kProcessWindowPages; ++i) {
    Slot& s = g_slots[i];
    if (s.refs && s.pid == pid && s.page == page) {
      ++s.refs;
      return kProcessWindowBus + i * kPage + static_cast<uint32_t>(addr & (kPage - 1));
    }
  }
  for (uint32_t k = 0; k < kProcessWindowPages; ++k) {
    uint32_t i = (g_next + k) % kProcessWindowPages;
    Slot& s = g_slots[i];
    if (s.refs) continue;
    s = {pid, page, 1};
    g_next = (i + 1) % kProcessWindowPages;
    // With slot 2, addr 0x12345 gives 0x40002345.
    return kProcessWindowBus + i * kPage + static_cast<uint32_t>(addr & (kPage - 1));
  }
  return 0;
}

void dma_unmap_process(uint32_t bus) {
  if (!in_window(bus)) return;
  hs::MutexGuard guard(&g_mx);
  Slot& s = g_slots[(bus - kProcessWindowBus) / kPage];
  // The first test keeps a surplus unmap from wrapping the count.
  if (s.refs && --s.refs == 0) s = {};
}

uint32_t dma_process_pages_mapped() {
  hs::MutexGuard guard(&g_mx);
  uint32_t n = 0;
  for (const Slot& s : g_slots) n += s.refs ? 1 : 0;
  return n;
}

bool dma_read(uint32_t bus, void* out, uint32_t len) { return access(bus, static_cast<uint8_t*>(out), len, false); }

bool dma_write(uint32_t bus, const void* in, uint32_t len) {
  // The cast is sound because access only reads the buffer when to_memory is true.
  return access(bus, static_cast<uint8_t*>(const_cast<void*>(in)), len, true);
}

}  // namespace chip
