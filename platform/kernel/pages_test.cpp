// The page allocator over the operating system's memory, and areas whose
// pages come from a nopage operation or are asked for at an address.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/board/board.h"
#include "platform/board/board_keeper.h"
#include "platform/chip/chip.h"
#include "platform/kernel/hostkernel.h"

namespace {

// A driver whose areas are supplied page by page: page n of an area is the
// OS page at g_base + n, except page 1, which has none.
uint32_t g_base_pfn = 0;
int pager_nopage(hk_vm_area* vma, uint32_t address, uint32_t* pfn) {
  uint32_t n = (address - vma->vm_start) >> HK_PAGE_SHIFT;
  if (n == 1) return -1;
  *pfn = g_base_pfn + n;
  return 0;
}
void nothing(hk_vm_area*) {}
const hk_vm_operations kPagerVm = {nothing, nothing, pager_nopage};
int pager_mmap(hk_file*, hk_vm_area* vma) {
  vma->vm_ops = &kPagerVm;
  return 0;
}
const hk_file_operations kPagerOps = {nullptr, nullptr, nullptr, pager_mmap};

class Pages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    board::Options o;
    o.root = scratch_.path().c_str();
    o.kernel_log_echo = false;
    ASSERT_EQ(board::power_on(o), 0);
    ASSERT_GT(hk_register_chrdev(0, "pager", &kPagerOps), 0);
  }
  void TearDown() override { board::power_off(); }
  board::ScratchRoot scratch_{"vyr-pages"};
};

TEST_F(Pages, BlocksComeFromTheOperatingSystemsMemoryAlignedToTheirSize) {
  // Linux's memory as the boot loader reports it: from its start to the
  // memory size.
  const uint32_t start = hk_boot_linux_start();
  const uint32_t total = ((hk_boot_memory_mb() << 20) - start) / HK_PAGE_SIZE;
  EXPECT_EQ(hk_nr_free_pages(), total);
  uint32_t one = hk_alloc_pages(0);
  uint32_t four = hk_alloc_pages(2);
  ASSERT_NE(one, 0u);
  ASSERT_NE(four, 0u);
  EXPECT_GE(one, start);
  EXPECT_EQ(four % (4 * HK_PAGE_SIZE), 0u);
  EXPECT_TRUE(four >= one + HK_PAGE_SIZE || four + 4 * HK_PAGE_SIZE <= one);
  EXPECT_EQ(hk_nr_free_pages(), total - 5);
  uint32_t run = hk_alloc_page_run(3);
  ASSERT_NE(run, 0u);
  hk_set_page_reserved(run + HK_PAGE_SIZE, true);
  EXPECT_TRUE(hk_page_reserved(run + HK_PAGE_SIZE));
  // The kernel's view is the chip's DRAM.
  auto* k = static_cast<uint32_t*>(hk_phys_to_virt(run));
  ASSERT_EQ(static_cast<void*>(k), static_cast<void*>(chip::kernel_view(run, 4)));
  uint32_t back = 0;
  EXPECT_TRUE(hk_virt_to_phys(k + 1, &back));
  EXPECT_EQ(back, run + 4);
  int local = 0;
  EXPECT_FALSE(hk_virt_to_phys(&local, &back));
  EXPECT_EQ(hk_phys_to_virt(chip::config().dram_bytes), nullptr);

  hk_free_page_run(run, 3);
  EXPECT_FALSE(hk_page_reserved(run + HK_PAGE_SIZE));
  hk_free_pages(four, 2);
  hk_free_pages(four, 2);  // twice changes nothing
  hk_free_pages(one, 0);
  EXPECT_EQ(hk_nr_free_pages(), total);
  EXPECT_EQ(hk_alloc_page_run(total + 1), 0u);
  EXPECT_EQ(hk_alloc_pages(17), 0u);

  // The whole memory in one run, from the first page to the last, and freed back whole (twice over).
  for (int round = 0; round < 2; ++round) {
    const uint32_t all = hk_alloc_page_run(total);
    ASSERT_EQ(all, one) << "round " << round;
    EXPECT_EQ(hk_nr_free_pages(), 0u);
    EXPECT_EQ(hk_alloc_pages(0), 0u) << "nothing is left";
    // Freeing a page of a run clears its reserved mark: the last page is the run's.
    hk_set_page_reserved(all + (total - 1) * HK_PAGE_SIZE, true);
    hk_free_page_run(all, total);
    EXPECT_EQ(hk_nr_free_pages(), total);
    EXPECT_FALSE(hk_page_reserved(all + (total - 1) * HK_PAGE_SIZE));
  }
}

TEST_F(Pages, AreasAreFaultedInThroughNopageAndMayAskForAnAddress) {
  g_base_pfn = hk_alloc_page_run(4) >> HK_PAGE_SHIFT;
  ASSERT_NE(g_base_pfn, 0u);
  auto* k = static_cast<uint32_t*>(hk_phys_to_virt(g_base_pfn << HK_PAGE_SHIFT));
  k[0] = 0x1111;
  k[2 * 1024] = 0x3333;
  hk_file* f = nullptr;
  ASSERT_EQ(hk_vfs_open("pager", 0, 0, &f), 0);
  void* a = nullptr;
  ASSERT_EQ(hk_vfs_mmap_at(f, 3 * HK_PAGE_SIZE, 3, HK_VM_READ | HK_VM_WRITE | HK_VM_SHARED, 0, 0, &a), 0);
  auto* u = static_cast<uint32_t*>(a);
  EXPECT_EQ(u[0], 0x1111u);
  EXPECT_EQ(u[2 * 1024], 0x3333u);
  u[2 * 1024 + 1] = 0x4444;
  EXPECT_EQ(k[2 * 1024 + 1], 0x4444u);
  // A second area asks for the address of the first: taken, so it lands elsewhere;
  // once the first is gone, the address is granted.
  uint32_t hint = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a));
  void* b = nullptr;
  ASSERT_EQ(hk_vfs_mmap_at(f, HK_PAGE_SIZE, 3, HK_VM_READ | HK_VM_SHARED, 0, hint, &b), 0);
  EXPECT_NE(b, a);
  EXPECT_EQ(hk_vfs_munmap(a), 0);
  void* c = nullptr;
  ASSERT_EQ(hk_vfs_mmap_at(f, HK_PAGE_SIZE, 3, HK_VM_READ | HK_VM_SHARED, 0, hint, &c), 0);
  EXPECT_EQ(c, a);
  EXPECT_EQ(static_cast<uint32_t*>(c)[0], 0x1111u);
  hk_vfs_release(f);
}

}  // namespace
