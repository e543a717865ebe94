// Kernel memory services: contiguous blocks, named shared blocks shared
// between processes, the clean-up block and locked user buffers.
#include "hwaccess/lld/mem/lld_osmem.h"

#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "hwaccess/lld/mem/lld_mem_testing.h"
#include "hwaccess/testing/test_machine.h"

namespace {

using memtest::Client;
using memtest::Serving;
using vyrtest::MachineOptions;
using vyrtest::TestMachine;

// The tests that look for lines in the kernel log load the machine with these options; the others
// take the defaults.
MachineOptions verbose() {
  MachineOptions o;
  o.hwaccess_params = "debug=7";
  return o;
}

// Kernel calls pass addresses as 32-bit numbers. The pointer is good only in the process that made
// the mapping, and only until it is unmapped.
uint32_t* user_ptr(uint32_t a) { return reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(a)); }

vyrhw_shm_named_req shm_req(const char* name, uint32_t size, uint32_t address = 0) {
  vyrhw_shm_named_req r{};
  r.size = size;
  // strncpy fills the rest of the field with NULs and adds no terminator to a name that fills it;
  // the kernel side copies the fixed length and terminates its own copy.
  std::strncpy(r.name, name, sizeof r.name);
  r.address = address;
  return r;
}

TEST(Contiguous, SizesRoundToPowerOfTwoPagesAndReadBackTheMarker) {
  TestMachine m(verbose());
  ASSERT_EQ(m.load_result(), 0);
  Client c;
  ASSERT_NE(c.file(), nullptr);
  struct Case {
    // The order grows until 4096 << order covers the size: 1 byte gives order 0, 4097 gives order
    // 1, and 12288 (three pages) gives order 2, so four pages.
    uint32_t size;
    uint32_t alloc_size;
  } cases[] = {{1, 4096}, {4097, 8192}, {12288, 16384}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.size);
    Serving s(c.file());
    // Counted while this client holds the CPU, so that the differences below come from this block
    // alone.
    uint32_t free_before = hk_nr_free_pages();
    vyrhw_mem_req r{k.size, 0, 0};
    uint32_t user = lld_osmem_alloc_contiguous(&vyr_dev.info, c.file(), &r, LLD_MEM_USER);
    ASSERT_NE(user, 0u);
    EXPECT_EQ(r.address, user);
    // A block starts at a multiple of its own rounded size, for example a 16384-byte block on a
    // 16384 boundary.
    EXPECT_EQ(r.bus_address % k.alloc_size, 0u);
    EXPECT_GE(r.bus_address, hk_boot_linux_start());
    EXPECT_EQ(free_before - hk_nr_free_pages(), k.alloc_size / 4096);
    // This is the last page of the rounded size. For 12288 it is the fourth page, which the caller
    // did not ask for but which is mapped and reserved too.
    EXPECT_TRUE(hk_page_reserved(r.bus_address + k.alloc_size - 4096));
    // The user mapping and the kernel's view are the same memory.
    const uint32_t* words = user_ptr(user);
    EXPECT_EQ(words[0], LLD_DMA_MARKER);
    bool zero = true;
    // Word 0 holds the marker, so the check for zeros starts at word 1. It runs to the end of the
    // rounded size because the mapping does.
    for (uint32_t i = 1; i < k.alloc_size / 4; ++i) zero = zero && words[i] == 0;
    EXPECT_TRUE(zero);
    user_ptr(user)[1] = 0xCAFEF00D;
    auto* kernel = static_cast<uint32_t*>(hk_phys_to_virt(r.bus_address));
    EXPECT_EQ(kernel[1], 0xCAFEF00Du);

    // A block is found by its exact start, so an address 4 bytes inside it finds nothing. The free
    // does not read the size, which may stay 0.
    vyrhw_mem_req by_inner{0, user + 4, 0};
    EXPECT_EQ(lld_osmem_free_contiguous(&vyr_dev.info, c.file(), &by_inner, LLD_MEM_USER), 0);
    EXPECT_TRUE(hk_log_contains("dma_cb_lookup: Exit: Failed! \n"));
    vyrhw_mem_req by_start{0, user, 0};
    EXPECT_EQ(lld_osmem_free_contiguous(&vyr_dev.info, c.file(), &by_start, LLD_MEM_USER), 1);
    // The free writes the bus address back into the request, which went in as 0.
    EXPECT_EQ(by_start.bus_address, r.bus_address);
    EXPECT_EQ(hk_nr_free_pages(), free_before);
    EXPECT_FALSE(hk_page_reserved(r.bus_address));
  }
}

TEST(Contiguous, AnotherClientCannotFreeOrTranslateTheBlock) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  Client a, b;
  vyrhw_mem_req r{100, 0, 0};
  {
    Serving s(a.file());
    ASSERT_NE(lld_osmem_alloc_contiguous(&vyr_dev.info, a.file(), &r, LLD_MEM_USER), 0u);
  }
  // Serving b stays in force for the calls below that pass a's file: the lookup compares the
  // client argument, not current_filp.
  Serving s(b.file());
  vyrhw_mem_req other{0, r.address, 0};
  EXPECT_EQ(lld_osmem_free_contiguous(&vyr_dev.info, b.file(), &other, LLD_MEM_USER), 0);
  vyrhw_mem_req query{100, r.address, 0};
  EXPECT_EQ(lld_osmem_get_bus_address(&vyr_dev.info, b.file(), &query, LLD_MEM_USER), 0);
  EXPECT_EQ(lld_osmem_get_bus_address(&vyr_dev.info, a.file(), &query, LLD_MEM_USER), 1);
  EXPECT_EQ(query.bus_address, r.bus_address);
  // The block's page does hold 4096 bytes, but the limit is the 100 bytes requested, not the
  // rounded size.
  query.size = 4096;  // longer than the block's requested size
  EXPECT_EQ(lld_osmem_get_bus_address(&vyr_dev.info, a.file(), &query, LLD_MEM_USER), 0);
  EXPECT_EQ(user_ptr(r.address)[0], LLD_DMA_MARKER);  // still there for its owner
}

TEST(Contiguous, KernelBlocksAreKnownByKernelAddressAndGoWithTheirClient) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  Client c;
  uint32_t free_before = hk_nr_free_pages();
  vyrhw_mem_req r{5000, 0, 0};
  {
    Serving s(c.file());
    uint32_t k = lld_osmem_alloc_contiguous(&vyr_dev.info, c.file(), &r, LLD_MEM_KERNEL);
    ASSERT_NE(k, 0u);
    // The kind decides which address is returned and later searched for; a kernel block is mapped
    // into the process as well.
    EXPECT_EQ(k, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hk_phys_to_virt(r.bus_address))));
    // Size 0 passes the length check, so this lookup can fail only because no block of the user
    // kind has this address.
    vyrhw_mem_req user_kind{0, k, 0};
    EXPECT_EQ(lld_osmem_get_bus_address(&vyr_dev.info, c.file(), &user_kind, LLD_MEM_USER), 0);
    vyrhw_mem_req second{1, 0, 0};
    ASSERT_NE(lld_osmem_alloc_contiguous(&vyr_dev.info, c.file(), &second, LLD_MEM_USER), 0u);
  }
  // 5000 bytes round up to two pages and 1 byte to one, which makes three.
  EXPECT_EQ(free_before - hk_nr_free_pages(), 3u);
  c.close();  // the release removes the client with its blocks
  EXPECT_EQ(hk_nr_free_pages(), free_before);
}

TEST(Contiguous, TableFullAndOutOfPagesFailCleanly) {
  TestMachine m(verbose());
  ASSERT_EQ(m.load_result(), 0);
  Client c;
  Serving s(c.file());
  // 0x7FFFFFFF needs order 19, a run of 524288 pages, so the page allocation fails after a table
  // entry has already been taken.
  vyrhw_mem_req huge{0x7FFFFFFF, 0, 0};
  EXPECT_EQ(lld_osmem_alloc_contiguous(&vyr_dev.info, c.file(), &huge, LLD_MEM_USER), 0u);
  EXPECT_TRUE(hk_log_contains("dma_mem_alloc: Exit: Failed!\n"));
  // Filling the whole table also shows that the failed request gave its entry back; otherwise the
  // last round would find none free.
  for (int i = 0; i < LLD_DMA_CBS; ++i) {
    vyrhw_mem_req r{16, 0, 0};
    ASSERT_NE(lld_osmem_alloc_contiguous(&vyr_dev.info, c.file(), &r, LLD_MEM_KERNEL), 0u) << i;
  }
  // Kernel and user blocks share one table, so entries taken by kernel blocks leave no room for a
  // user block.
  vyrhw_mem_req r{16, 0, 0};
  EXPECT_EQ(lld_osmem_alloc_contiguous(&vyr_dev.info, c.file(), &r, LLD_MEM_USER), 0u);
  EXPECT_TRUE(hk_log_contains("              No free CBs\n"));
}

struct ShareCtx {
  uint32_t parent_address;
};

// Runs in the forked process with a client of its own. Each step returns a different code, so the
// value the parent receives tells which one failed.
int child_joins_and_writes(void* p) {
  auto* ctx = static_cast<ShareCtx*>(p);
  Client c;
  if (!c.file()) return 10;
  Serving s(c.file());
  // A known name with another size is refused before anything is mapped, so this attempt takes no
  // client entry.
  vyrhw_shm_named_req wrong = shm_req("HWLFramex", 4096);
  if (lld_osmem_alloc_shared(&vyr_dev.info, c.file(), &wrong) != 0) return 11;
  vyrhw_shm_named_req r = shm_req("HWLFramex", 10000);
  if (lld_osmem_alloc_shared(&vyr_dev.info, c.file(), &r) != 1) return 12;
  if (r.existed != 1) return 13;
  const uint32_t* words = user_ptr(r.address);
  // Word 2499 starts at byte 9996, the last word of the 10000 bytes, and lies in the third page;
  // both ends of the block must be shared.
  if (words[0] != 0x11223344 || words[2499] != 0x55667788) return 14;
  user_ptr(r.address)[1] = 0xABCDEF01;
  (void)ctx;
  return 0;  // ends with the device open: the release comes from the watcher
}

TEST(SharedMemory, ACreatedBlockIsZeroedAndSharedWithAForkedProcess) {
  TestMachine m(verbose());
  ASSERT_EQ(m.load_result(), 0);
  Client c;
  vyrhw_shm_named_req r = shm_req("HWLFramex", 10000);
  {
    Serving s(c.file());
    ASSERT_EQ(lld_osmem_alloc_shared(&vyr_dev.info, c.file(), &r), 1);
    EXPECT_EQ(r.existed, 0u);
    EXPECT_TRUE(hk_log_contains("pSHM->area at 0x"));
    // The test has not touched the block yet, so its pages must be faulted in while the locked
    // mapping is being made.
    EXPECT_TRUE(hk_log_contains("shm_mmap: page fault for offset 0x1000"));
    bool zero = true;
    // 3072 words are 12288 bytes, the three whole pages behind the 10000 requested, so the tail of
    // the last page is checked too.
    for (uint32_t i = 0; i < 4096 * 3 / 4; ++i) zero = zero && user_ptr(r.address)[i] == 0;
    EXPECT_TRUE(zero);
    user_ptr(r.address)[0] = 0x11223344;
    user_ptr(r.address)[2499] = 0x55667788;
    // Asking again maps nothing new.
    vyrhw_shm_named_req again = shm_req("HWLFramex", 10000);
    // The client already has an entry in the block, so its address is returned without a second
    // mapping or a second entry.
    ASSERT_EQ(lld_osmem_alloc_shared(&vyr_dev.info, c.file(), &again), 1);
    EXPECT_EQ(again.address, r.address);
    EXPECT_EQ(again.existed, 1u);
  }
  // The parent's Serving has ended by now, which leaves the CPU to the child's own.
  ShareCtx ctx{r.address};
  EXPECT_EQ(vyrtest::run_in_child(child_joins_and_writes, &ctx), 0);
  EXPECT_EQ(user_ptr(r.address)[1], 0xABCDEF01u);
  hk_reap_dead_processes();  // unless the kernel's watcher was first
  EXPECT_EQ(hk_vfs_open_count(), 1);
  // The child's exit took only its mapping; the block stays for us.
  EXPECT_EQ(vyr_dev.osmem.shm_cbs[0].in_use, 1);
  int slots = 0;
  for (const SHM_CLIENT_CB& s : vyr_dev.osmem.shm_cbs[0].clients) slots += s.in_use;
  EXPECT_EQ(slots, 1);
  EXPECT_EQ(user_ptr(r.address)[0], 0x11223344u);
}

TEST(SharedMemory, UnmapChecksTheAddressAndTheLastUnmapFreesTheBlock) {
  TestMachine m(verbose());
  ASSERT_EQ(m.load_result(), 0);
  Client a, b;
  uint32_t free_before = hk_nr_free_pages();
  vyrhw_shm_named_req ra = shm_req("CoreSharedData", 100);
  vyrhw_shm_named_req rb = shm_req("CoreSharedData", 100);
  {
    Serving s(a.file());
    ASSERT_EQ(lld_osmem_alloc_shared(&vyr_dev.info, a.file(), &ra), 1);
  }
  {
    Serving s(b.file());
    ASSERT_EQ(lld_osmem_alloc_shared(&vyr_dev.info, b.file(), &rb), 1);
    // The second mapping asks for the first one's address as a hint, but both clients live in one
    // process here, so it lands elsewhere.
    EXPECT_NE(rb.address, ra.address);  // the first address is taken in this process
    EXPECT_EQ(lld_hw_set_cleanup(b.file(), "CoreSharedData"), 1);
    EXPECT_NE(lld_hw_cleanup_block(), nullptr);
    // An unknown name fails before the registration is changed, so the block set above stays
    // registered.
    EXPECT_EQ(lld_hw_set_cleanup(b.file(), "Nothing"), 0);
    EXPECT_TRUE(hk_log_contains("lld_hw_set_cleanup: Named memory not found Nothing\n"));
    vyrhw_shm_named_req wrong = shm_req("CoreSharedData", 100, rb.address + 4096);
    EXPECT_EQ(lld_osmem_unmap_shared(&vyr_dev.info, b.file(), &wrong), 0);
    EXPECT_TRUE(hk_log_contains("lld_osmem_unmap_shared: User mode pointer argument invalid\n"));
    user_ptr(rb.address)[0] = 7;  // still mapped
    // a still has an entry in the block, so this removes b's mapping and keeps the pages. The
    // repeated call finds the name but no entry for b.
    EXPECT_EQ(lld_osmem_unmap_shared(&vyr_dev.info, b.file(), &rb), 1);
    EXPECT_EQ(lld_osmem_unmap_shared(&vyr_dev.info, b.file(), &rb), 0);
    EXPECT_TRUE(hk_log_contains("lld_osmem_unmap_shared: Client CB not found\n"));
  }
  EXPECT_EQ(user_ptr(ra.address)[0], 7u);
  {
    Serving s(a.file());
    EXPECT_EQ(lld_osmem_unmap_shared(&vyr_dev.info, a.file(), &ra), 1);
  }
  // Freeing the block also clears the clean-up registration that pointed at it, so no pointer to
  // freed pages remains.
  EXPECT_EQ(lld_hw_cleanup_block(), nullptr);
  EXPECT_EQ(hk_nr_free_pages(), free_before);
  vyrhw_shm_named_req gone = shm_req("CoreSharedData", 100);
  Serving s(a.file());
  EXPECT_EQ(lld_osmem_unmap_shared(&vyr_dev.info, a.file(), &gone), 0);
  EXPECT_TRUE(hk_log_contains("lld_osmem_unmap_shared: Named memory CoreSharedData not found\n"));
}

TEST(SharedMemory, TableLimitsAndZeroSize) {
  TestMachine m(verbose());
  ASSERT_EQ(m.load_result(), 0);
  std::vector<std::unique_ptr<Client>> clients;
  // One client more than a block has entries for, so the last request in the loop below must fail.
  for (int i = 0; i <= LLD_SHM_CLIENTS; ++i) clients.push_back(std::make_unique<Client>());
  for (int i = 0; i <= LLD_SHM_CLIENTS; ++i) {
    Serving s(clients[i]->file());
    vyrhw_shm_named_req r = shm_req("many", 64);
    EXPECT_EQ(lld_osmem_alloc_shared(&vyr_dev.info, clients[i]->file(), &r), i < LLD_SHM_CLIENTS ? 1 : 0) << i;
  }
  EXPECT_TRUE(hk_log_contains("shm_client_cb_alloc: No free SHM_CLIENT_CBs\n"));
  hk_file* f = clients[0]->file();
  Serving s(f);
  // The zero check applies to a name not yet known and comes before a table entry is taken, so the
  // loop below can still fill the table.
  vyrhw_shm_named_req zero = shm_req("zero", 0);
  EXPECT_EQ(lld_osmem_alloc_shared(&vyr_dev.info, f, &zero), 0);
  EXPECT_TRUE(hk_log_contains("lld_osmem_alloc_shared: Requested size is 0\n"));
  // Starts at 1 because "many" already occupies one entry of the block table.
  for (int i = 1; i < LLD_SHM_CBS; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "block%d", i);
    vyrhw_shm_named_req r = shm_req(name, 16);
    ASSERT_EQ(lld_osmem_alloc_shared(&vyr_dev.info, f, &r), 1) << i;
  }
  vyrhw_shm_named_req r = shm_req("one too many", 16);
  EXPECT_EQ(lld_osmem_alloc_shared(&vyr_dev.info, f, &r), 0);
  EXPECT_TRUE(hk_log_contains("shm_cb_alloc: No free SHM_CBs\n"));
}

TEST(SharedMemory, ReleaseDropsMappingsAndTheLastCloseFreesEveryBlock) {
  TestMachine m(verbose());
  ASSERT_EQ(m.load_result(), 0);
  uint32_t free_before = hk_nr_free_pages();
  auto a = std::make_unique<Client>();
  auto b = std::make_unique<Client>();
  for (Client* c : {a.get(), b.get()}) {
    Serving s(c->file());
    vyrhw_shm_named_req r = shm_req("HWLFramex", 5000);
    ASSERT_EQ(lld_osmem_alloc_shared(&vyr_dev.info, c->file(), &r), 1);
  }
  {
    Serving s(a->file());
    vyrhw_shm_named_req only_a = shm_req("private", 5000);
    ASSERT_EQ(lld_osmem_alloc_shared(&vyr_dev.info, a->file(), &only_a), 1);
    ASSERT_EQ(lld_hw_set_cleanup(a->file(), "HWLFramex"), 1);
  }
  // Cleared so that the message checked next can come only from b's release.
  hk_log_clear();
  b->close();
  EXPECT_TRUE(hk_log_contains("shm_unmap_for_client: pCCB = NULL!\n"));  // b never mapped "private"
  // Removing a client's mappings does not free blocks by itself, and a still maps this one.
  EXPECT_EQ(vyr_dev.osmem.shm_cbs[0].in_use, 1);
  EXPECT_NE(lld_hw_cleanup_block(), nullptr);
  // With the last client gone every block is freed, pages and registration included, and the table
  // is empty again.
  a->close();
  EXPECT_EQ(vyr_dev.osmem.shm_cbs[0].in_use, 0);
  EXPECT_EQ(vyr_dev.osmem.shm_cbs[1].in_use, 0);
  EXPECT_EQ(lld_hw_cleanup_block(), nullptr);
  EXPECT_EQ(hk_nr_free_pages(), free_before);
}

TEST(LockedBuffers, APageListCoversTheBufferAndUnlocks) {
  TestMachine m(verbose());
  ASSERT_EQ(m.load_result(), 0);
  Client c;
  std::vector<uint8_t> buffer(3 * 4096 + 100);
  uint8_t* start = buffer.data() + 50;
  uint32_t count = 2 * 4096 + 10;
  Serving s(c.file());
  // The two differ only in whether chip memory is given by its physical address. This buffer is
  // ordinary process memory, so both report the process's own addresses.
  for (auto lock : {lld_osmem_lock, lld_osmem_bm_lock}) {
    uint32_t entries = 0;
    OSMEM_SGLIST_ENTRY* list = lock(&vyr_dev.info, c.file(), start, count, &entries);
    ASSERT_NE(list, nullptr);
    // Pieces end at page boundaries. With the start 50 bytes into a page they are 4046, 4096 and
    // 60 bytes; with it at 4090 they are 6, 4096, 4096 and 4, which reaches the limit of 8202 /
    // 4096 + 2 = 4.
    EXPECT_LE(entries, count / 4096 + 2);
    uint32_t total = 0;
    for (uint32_t i = 0; i < entries; ++i) total += list[i].length;
    EXPECT_EQ(total, count);
    EXPECT_EQ(list[0].address, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(start)));
    EXPECT_EQ(list[0].length, 4096 - (reinterpret_cast<uintptr_t>(start) & 4095));
    // Unlocking also frees the list, so it must not be read afterwards.
    EXPECT_EQ(lld_osmem_unlock(&vyr_dev.info, c.file(), start, count, list, entries), 1);
  }
  // A contiguous block seen through the page list is reached by its bus address.
  vyrhw_mem_req r{8192, 0, 0};
  ASSERT_NE(lld_osmem_alloc_contiguous(&vyr_dev.info, c.file(), &r, LLD_MEM_USER), 0u);
  uint32_t entries = 0;
  OSMEM_SGLIST_ENTRY* list = lld_osmem_lock(&vyr_dev.info, c.file(), user_ptr(r.address), 8192, &entries);
  ASSERT_NE(list, nullptr);
  // The mapping starts on a page boundary, so 8192 bytes make two pieces; neighbouring pages are
  // not merged even when they are contiguous.
  ASSERT_EQ(entries, 2u);
  EXPECT_EQ(list[0].bus_address, r.bus_address);
  EXPECT_EQ(list[1].bus_address, r.bus_address + 4096);
  EXPECT_EQ(lld_osmem_unlock(&vyr_dev.info, c.file(), user_ptr(r.address), 8192, list, entries), 1);
}

// A buffer that ends at the very top of the address space is walked page by
// page without the cursor wrapping back to 0 (which once turned the walk
// into an endless loop inside the kernel); one past the top is refused.
TEST(LockedBuffers, ABufferAtTheTopOfTheAddressSpaceIsWalkedOnce) {
  TestMachine m(verbose());
  ASSERT_EQ(m.load_result(), 0);
  Client c;
  Serving s(c.file());
  for (uint32_t count : {2u, 16u}) {
    // A start value of 99 shows that the call sets the count itself, also when it fails.
    uint32_t entries = 99;
    OSMEM_SGLIST_ENTRY* list = lld_osmem_bm_lock(&vyr_dev.info, c.file(), user_ptr(0xFFFFFFF0u), count, &entries);
    // Locking may fail if nothing is mapped there, so both outcomes are accepted, each with its
    // matching count.
    if (list) {
      ASSERT_EQ(entries, 1u);
      EXPECT_EQ(list[0].length, count);
      EXPECT_EQ(lld_osmem_unlock(&vyr_dev.info, c.file(), user_ptr(0xFFFFFFF0u), count, list, entries), 1);
    } else {
      EXPECT_EQ(entries, 0u);
    }
  }
  uint32_t entries = 99;
  // 0xFFFFFFF0 + 16 is exactly 0x100000000 and still allowed; 17 goes one byte past it and is
  // refused before any page is locked.
  EXPECT_EQ(lld_osmem_bm_lock(&vyr_dev.info, c.file(), user_ptr(0xFFFFFFF0u), 17, &entries), nullptr);
  EXPECT_EQ(entries, 0u);
}

}  // namespace
