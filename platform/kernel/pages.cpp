// The page allocator over the operating system's memory: the chip's DRAM
// from the boot loader's Linux start to its end. One bit per page for "in
// use" and one for the reserved mark; first fit, aligned to the request.
#include <cstring>

#include "platform/chip/chip.h"
#include "platform/kernel/kernel_internal.h"

namespace {

constexpr uint32_t kMaxDramBytes = 512u << 20;
constexpr uint32_t kMaxPages = kMaxDramBytes >> HK_PAGE_SHIFT;

uint32_t g_used[kMaxPages / 32];
uint32_t g_reserved[kMaxPages / 32];
uint32_t g_first_page = 0;  // first page of the OS memory
uint32_t g_end_page = 0;    // one past the last
uint32_t g_free_pages = 0;

bool bit(const uint32_t* map, uint32_t page) { return (map[page >> 5] >> (page & 31)) & 1u; }
void set_bit(uint32_t* map, uint32_t page, bool on) {
  if (on) map[page >> 5] |= 1u << (page & 31);
  else map[page >> 5] &= ~(1u << (page & 31));
}

bool in_range(uint32_t page, uint32_t count) {
  return page >= g_first_page && page < g_end_page && count <= g_end_page - page;
}

// First run of `count` free pages whose first page is a multiple of `align`.
uint32_t find_run(uint32_t count, uint32_t align) {
  uint32_t page = (g_first_page + align - 1) / align * align;
  if (page == 0) page = align;  // physical 0 is never handed out
  while (in_range(page, count)) {
    uint32_t i = 0;
    while (i < count && !bit(g_used, page + i)) ++i;
    if (i == count) return page;
    page = (page + i + 1 + align - 1) / align * align;
  }
  return 0;
}

uint32_t alloc_run(uint32_t count, uint32_t align) {
  if (count == 0 || g_end_page == 0) return 0;
  uint32_t page = find_run(count, align);
  if (page == 0) return 0;
  // Noted before it is taken: a holder dying here leaves nothing unnoted.
  hk_internal::note_held_pages(page << HK_PAGE_SHIFT, count);
  for (uint32_t i = 0; i < count; ++i) set_bit(g_used, page + i, true);
  g_free_pages -= count;
  return page << HK_PAGE_SHIFT;
}

void free_run(uint32_t phys, uint32_t count) {
  uint32_t page = phys >> HK_PAGE_SHIFT;
  if ((phys & (HK_PAGE_SIZE - 1)) || !in_range(page, count)) return;
  hk_internal::forget_held_pages(phys);
  for (uint32_t i = 0; i < count; ++i) {
    if (!bit(g_used, page + i)) continue;  // a double free changes nothing
    set_bit(g_used, page + i, false);
    set_bit(g_reserved, page + i, false);
    ++g_free_pages;
  }
}

}  // namespace

namespace hk_internal {

void pages_reset() {
  std::memset(g_used, 0, sizeof g_used);
  std::memset(g_reserved, 0, sizeof g_reserved);
  // The operating system's memory: from where Linux starts to the end of
  // the memory the boot loader gave it (within the DRAM).
  uint32_t dram = chip::exists() ? chip::config().dram_bytes : 0;
  uint32_t os_end = hk_boot_memory_mb() <= 512 ? hk_boot_memory_mb() << 20 : hk_boot_memory_mb();
  if (os_end > dram) os_end = dram;
  if (os_end > kMaxDramBytes) os_end = kMaxDramBytes;
  g_first_page = (hk_boot_linux_start() + HK_PAGE_SIZE - 1) >> HK_PAGE_SHIFT;
  g_end_page = os_end >> HK_PAGE_SHIFT;
  if (g_first_page >= g_end_page) g_first_page = g_end_page = 0;
  g_free_pages = g_end_page - g_first_page;
}

void pages_recount() {
  uint32_t free_pages = 0;
  for (uint32_t page = g_first_page; page < g_end_page; ++page) free_pages += bit(g_used, page) ? 0 : 1;
  g_free_pages = free_pages;
}

}  // namespace hk_internal

uint32_t hk_alloc_pages(unsigned order) {
  if (order > 16) return 0;
  HkCpu cpu;
  return alloc_run(1u << order, 1u << order);
}

void hk_free_pages(uint32_t phys, unsigned order) {
  if (order > 16) return;
  HkCpu cpu;
  free_run(phys, 1u << order);
}

uint32_t hk_alloc_page_run(uint32_t count) {
  HkCpu cpu;
  return alloc_run(count, 1);
}

void hk_free_page_run(uint32_t phys, uint32_t count) {
  HkCpu cpu;
  free_run(phys, count);
}

uint32_t hk_nr_free_pages() {
  HkCpu cpu;
  return g_free_pages;
}

void hk_set_page_reserved(uint32_t phys, bool reserved) {
  uint32_t page = phys >> HK_PAGE_SHIFT;
  if (page < kMaxPages) set_bit(g_reserved, page, reserved);
}

bool hk_page_reserved(uint32_t phys) {
  uint32_t page = phys >> HK_PAGE_SHIFT;
  return page < kMaxPages && bit(g_reserved, page);
}

void* hk_phys_to_virt(uint32_t phys) {
  if (!chip::exists() || phys >= chip::config().dram_bytes) return nullptr;
  return chip::kernel_view(phys, 1);
}

bool hk_virt_to_phys(const void* kaddr, uint32_t* phys) {
  uint8_t* dram = chip::exists() ? chip::kernel_view(0, 1) : nullptr;
  if (!dram || !kaddr) return false;
  uintptr_t a = reinterpret_cast<uintptr_t>(kaddr);
  uintptr_t b = reinterpret_cast<uintptr_t>(dram);
  if (a < b || a - b >= chip::config().dram_bytes) return false;
  *phys = static_cast<uint32_t>(a - b);
  return true;
}
