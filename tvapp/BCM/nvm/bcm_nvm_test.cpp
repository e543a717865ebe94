// The NVM file table and file access through the board API: bounds, ids
// without files, read-only defaults, atomic files killed at every file
// operation, the mounts with their purge and RAM fallback, the network root.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/board/mounts.h"
#include "platform/fs/boardfs.h"
#include "platform/fs/crash_points.h"
#include "tvapp/BCM/bcm.h"
#include "platform/testing/blocked_read.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/nvm/bcm_testing.h"

// A flush to flash held on the one thread a test names, until it says so.
namespace {
struct FlushHold {
  std::mutex lock;
  std::condition_variable changed;
  std::thread::id thread;
  bool hold = false;
  bool waiting = false;
  bool fail = false;  // the held flush fails (EIO) once let go
} g_flush;
}  // namespace

std::atomic<int> g_fsyncs{0};  // every flush to flash

VYR_STANDIN_NS(bfs, int, fsync, (int fd)) {
  ++g_fsyncs;
  {
    std::unique_lock<std::mutex> l(g_flush.lock);
    if (g_flush.hold && std::this_thread::get_id() == g_flush.thread) {
      const bool fail = g_flush.fail;
      g_flush.waiting = true;
      g_flush.changed.notify_all();
      g_flush.changed.wait(l, [] { return !g_flush.hold; });
      g_flush.waiting = false;
      if (fail) {
        errno = EIO;
        return -1;
      }
    }
  }
  return VYR_REAL(fsync)(fd);
}

namespace {

using bcmtest::Bytes;
using bcmtest::pattern;

class BcmNvm : public bcmtest::NvmBoard {};

TEST_F(BcmNvm, AReadPastTheEndOfAShortFileGivesItsBytesThenZeros) {
  const Bytes forty = pattern(40, 1);
  write_host("/mnt/nvram/TMW_NVRAM.dat", forty);
  Bytes buf(100, 0xEE);
  std::string out = bcmtest::lines([&] { EXPECT_EQ(BCM_NvmRead(BCM_NVM_ID_TMW, 0, buf.data(), 100), 0); });
  EXPECT_TRUE(std::equal(forty.begin(), forty.end(), buf.begin()));
  EXPECT_EQ(std::count(buf.begin() + 40, buf.end(), 0), 60);
  EXPECT_NE(out.find("@$ BCM:bcm_NvmRead[/mnt/nvram/TMW_NVRAM.dat]: address = 0, read only 40 of 100 $@\n"),
            std::string::npos);
  uint32_t size = 0;
  EXPECT_EQ(BCM_NvmSize(BCM_NVM_ID_TMW, &size), 0);
  EXPECT_EQ(size, 40u);
  // Wholly beyond the end: zeros, and still success.
  EXPECT_EQ(BCM_NvmRead(BCM_NVM_ID_TMW, 1000, buf.data(), 8), 0);
  EXPECT_EQ(std::count(buf.begin(), buf.begin() + 8, 0), 8);
}

TEST_F(BcmNvm, IdsWithoutAFileFailEveryOperation) {
  for (uint32_t raw : {0u, 12u, 18u, 51u}) {
    SCOPED_TRACE(raw);
    const auto id = static_cast<BcmNvmId>(raw);
    Bytes buf(16, 0xEE);
    EXPECT_EQ(BCM_NvmRead(id, 0, buf.data(), 16), 4);
    EXPECT_EQ(std::count(buf.begin(), buf.end(), 0), 16);
    EXPECT_EQ(BCM_NvmWrite(id, 0, buf.data(), 16), 4);
    EXPECT_EQ(BCM_NvmFlush(id), 4);
    EXPECT_EQ(BCM_NvmTruncate(id, 0), 4);
    uint32_t size = 77;
    EXPECT_EQ(BCM_NvmSize(id, &size), 0);
    EXPECT_EQ(size, 0u);
    size = 77;
    EXPECT_EQ(BCM_NvmMaxSize(id, &size), raw > 50 ? 2 : 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(bcm_NvmFileSize(raw), 0u);
  }
  uint32_t size = 0;
  EXPECT_EQ(BCM_NvmMaxSize(BCM_NVM_ID_GAMMA_AUO_32_60, &size), 0);
  EXPECT_EQ(size, 131072u);
  EXPECT_EQ(BCM_NvmMaxSize(BCM_NVM_ID_DTT_AV, &size), 0);
  EXPECT_EQ(size, 2097152u);
  EXPECT_EQ(BCM_NvmRead(BCM_NVM_ID_TMW, 0, nullptr, 4), 4);
  EXPECT_EQ(BCM_NvmSize(BCM_NVM_ID_TMW, nullptr), 2);
}

TEST_F(BcmNvm, TransfersStayBelowTheMaximumSize) {
  const Bytes whole = pattern(65536, 2);
  EXPECT_EQ(BCM_NvmWrite(BCM_NVM_ID_TMW, 0, whole.data(), 65536), 0);
  EXPECT_EQ(BCM_NvmFlush(BCM_NVM_ID_TMW), 0);
  EXPECT_EQ(read_host("/mnt/nvram/TMW_NVRAM.dat"), whole);
  Bytes buf(2, 0xEE);
  EXPECT_EQ(BCM_NvmWrite(BCM_NVM_ID_TMW, 65535, buf.data(), 2), 4);
  EXPECT_EQ(BCM_NvmWrite(BCM_NVM_ID_TMW, 65536, buf.data(), 0), 4);
  EXPECT_EQ(BCM_NvmRead(BCM_NVM_ID_TMW, 65535, buf.data(), 2), 4);
  EXPECT_EQ(buf, Bytes(2, 0));
  // An address near the top of the word does not wrap round into the file.
  EXPECT_EQ(BCM_NvmWrite(BCM_NVM_ID_TMW, 0xFFFFFFF0u, buf.data(), 0x20), 4);
  EXPECT_EQ(BCM_NvmTruncate(BCM_NVM_ID_TMW, 65536), 4);
  EXPECT_EQ(BCM_NvmTruncate(BCM_NVM_ID_TMW, 65535), 0);
  uint32_t size = 0;
  EXPECT_EQ(BCM_NvmSize(BCM_NVM_ID_TMW, &size), 0);
  EXPECT_EQ(size, 65535u);
  EXPECT_EQ(BCM_NvmFlush(BCM_NVM_ID_TMW), 0);
  EXPECT_EQ(std::filesystem::file_size(host("/mnt/nvram/TMW_NVRAM.dat")), 65535u);
  // A truncation that lengthens fills with zeros.
  EXPECT_EQ(BCM_NvmTruncate(BCM_NVM_ID_RRT_US, 100), 0);
  EXPECT_EQ(BCM_NvmFlush(BCM_NVM_ID_RRT_US), 0);
  EXPECT_EQ(read_host("/mnt/nvram/RRT_US_NVRAM.dat"), Bytes(100, 0));
  // A write beyond the end leaves zeros in the gap.
  EXPECT_EQ(BCM_NvmWrite(BCM_NVM_ID_RRT_US, 200, "xy", 2), 0);
  EXPECT_EQ(BCM_NvmFlush(BCM_NVM_ID_RRT_US), 0);
  Bytes expect(202, 0);
  expect[200] = 'x';
  expect[201] = 'y';
  EXPECT_EQ(read_host("/mnt/nvram/RRT_US_NVRAM.dat"), expect);
}

TEST_F(BcmNvm, DefaultFilesAreReadInPlaceAndNeverChanged) {
  const Bytes map = pattern(3000, 3);
  write_host("/default/CM_VENDOR_MAP1_NVRAM.dat", map);
  Bytes buf(16);
  EXPECT_EQ(BCM_NvmRead(BCM_NVM_ID_CM_VENDOR_MAP1, 2990, buf.data(), 16), 0);
  EXPECT_TRUE(std::equal(map.begin() + 2990, map.end(), buf.begin()));
  EXPECT_EQ(std::count(buf.begin() + 10, buf.end(), 0), 6);
  EXPECT_EQ(BCM_NvmWrite(BCM_NVM_ID_CM_VENDOR_MAP1, 0, buf.data(), 16), 4);
  EXPECT_EQ(BCM_NvmFlush(BCM_NVM_ID_CM_VENDOR_MAP1), 0);
  // A truncation changes only the written size.
  EXPECT_EQ(BCM_NvmTruncate(BCM_NVM_ID_CM_VENDOR_MAP1, 10), 0);
  uint32_t size = 0;
  EXPECT_EQ(BCM_NvmSize(BCM_NVM_ID_CM_VENDOR_MAP1, &size), 0);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(read_host("/default/CM_VENDOR_MAP1_NVRAM.dat"), map);
  // A missing default is not created: it fails and reads zeros.
  std::string out = bcmtest::lines([&] { EXPECT_EQ(BCM_NvmRead(BCM_NVM_ID_CM_VENDOR_MAP2, 0, buf.data(), 16), 4); });
  EXPECT_EQ(buf, Bytes(16, 0));
  EXPECT_FALSE(exists_host("/default/CM_VENDOR_MAP2_NVRAM.dat"));
  EXPECT_NE(out.find("@$ BCM:NVM: /default/CM_VENDOR_MAP2_NVRAM.dat open FAILED! $@\n"), std::string::npos);
}

TEST_F(BcmNvm, AFileChangesOnFlashOnlyAtItsSyncAndWholly) {
  const Bytes old_map = pattern(500, 4);
  write_host("/mnt/nvram/CM_NVRAM.dat", old_map);
  const Bytes part = pattern(72, 5);
  EXPECT_EQ(BCM_NvmWrite(BCM_NVM_ID_CM, 100, part.data(), 72), 0);
  EXPECT_EQ(BCM_NvmWrite(BCM_NVM_ID_CM, 600, part.data(), 72), 0);
  // Not yet on flash; the size query answers from the image and flushes nothing.
  EXPECT_EQ(read_host("/mnt/nvram/CM_NVRAM.dat"), old_map);
  uint32_t size = 0;
  EXPECT_EQ(BCM_NvmSize(BCM_NVM_ID_CM, &size), 0);
  EXPECT_EQ(size, 672u);
  EXPECT_EQ(read_host("/mnt/nvram/CM_NVRAM.dat"), old_map);
  EXPECT_EQ(BCM_NvmFlush(BCM_NVM_ID_CM), 0);
  Bytes expect = old_map;
  expect.resize(672, 0);
  std::copy(part.begin(), part.end(), expect.begin() + 100);
  std::copy(part.begin(), part.end(), expect.begin() + 600);
  EXPECT_EQ(read_host("/mnt/nvram/CM_NVRAM.dat"), expect);
  EXPECT_TRUE(side_files("/mnt/nvram/CM_NVRAM.dat").empty());
  // What is read back is what was written, before and after the flush.
  Bytes back(672);
  EXPECT_EQ(BCM_NvmRead(BCM_NVM_ID_CM, 0, back.data(), 672), 0);
  EXPECT_EQ(back, expect);
  // A missing file is created empty by its first use.
  EXPECT_EQ(bcm_NvmFileSize(BCM_NVM_ID_APP), 0u);
  EXPECT_TRUE(exists_host("/mnt/nvram/APP_NVRAM.dat"));
}

// Writes the new content and flushes it, then truncates and flushes, in a child armed
// at its k-th file operation.
int change_in_child(uint64_t k, const Bytes& content, uint32_t cut) {
  return vyrtest::run_in_child_status([&] {
    bfs::crash_at(k);
    if (BCM_NvmWrite(BCM_NVM_ID_CM, 0, content.data(), static_cast<uint32_t>(content.size())) != 0) return 1;
    if (BCM_NvmFlush(BCM_NVM_ID_CM) != 0) return 2;
    if (BCM_NvmTruncate(BCM_NVM_ID_CM, cut) != 0) return 3;
    if (BCM_NvmFlush(BCM_NVM_ID_CM) != 0) return 4;
    return 0;
  });
}

TEST_F(BcmNvm, AKillAtAnyFileOperationLeavesTheOldOrTheNewFile) {
  const Bytes old_map = pattern(3000, 6);
  const Bytes new_map = pattern(5000, 7);
  const Bytes cut_map(new_map.begin(), new_map.begin() + 1200);
  uint64_t k = 1;
  int status = 0;
  int seen_new = 0;
  for (; k < 64; ++k) {
    SCOPED_TRACE(k);
    write_host("/mnt/nvram/CM_NVRAM.dat", old_map);
    status = change_in_child(k, new_map, 1200);
    if (WIFEXITED(status)) break;
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(WTERMSIG(status), SIGKILL);
    // The file whole as one write or another left it (a kill after the truncation's rename finds it cut).
    const Bytes now = read_host("/mnt/nvram/CM_NVRAM.dat");
    EXPECT_TRUE(now == old_map || now == new_map || now == cut_map) << now.size();
    if (now == new_map) ++seen_new;
    // The next open takes the file as it is and removes a stale new file.
    Bytes back(16);
    EXPECT_EQ(BCM_NvmRead(BCM_NVM_ID_CM, 0, back.data(), 16), 0);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), now.begin()));
    EXPECT_TRUE(side_files("/mnt/nvram/CM_NVRAM.dat").empty());
    bcm_NvmUmount();
    ASSERT_EQ(bcm_NvmMount(), 0);
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_host("/mnt/nvram/CM_NVRAM.dat"), cut_map);
  // Kills came before, between and after the two syncs.
  EXPECT_GT(k, 8u);
  EXPECT_GT(seen_new, 0);
}

// What a write stopped between its new file and the rename leaves: the next start's open removes the new file,
// whole or cut off (nothing tells the two apart), and reads the file as it was last replaced; so it does when the file
// itself was never written. A side file of another kind planted there (a FIFO, a link to another store, a folder) goes
// as well, never opened.
TEST_F(BcmNvm, ANewFileLeftByAnUnfinishedWriteIsRemovedAtTheNextOpen) {
  const Bytes settings = {'[', 'a', ']', '=', '<', '1', '>', '\n'};
  const Bytes whole = {'[', 'a', ']', '=', '<', '2', '>', '\n'};
  enum Kind { kFile, kFifo, kLink, kFolder };
  struct Case {
    const char* name;
    bool file;         // the file was there before the write
    const char* side;  // the side file's name
    Kind kind;
    Bytes left;  // the new file's content
  };
  const Case cases[] = {
      {"whole", true, "APP_NVRAM.dat.new-0c0ffee0", kFile, whole},
      {"cut off", true, "APP_NVRAM.dat.new-0c0ffee0", kFile, Bytes(whole.begin(), whole.begin() + 3)},
      {"empty", true, "APP_NVRAM.dat.new-0c0ffee0", kFile, {}},
      {"the first write", false, "APP_NVRAM.dat.new-0c0ffee0", kFile, whole},
      {"an older writer's", true, "APP_NVRAM.dat.new", kFile, whole},
      {"a FIFO", true, "APP_NVRAM.dat.new", kFifo, {}},
      {"a link to another store", true, "APP_NVRAM.dat.new", kLink, {}},
      {"a folder", true, "APP_NVRAM.dat.new-1", kFolder, {}},
  };
  write_host("/mnt/nvram/BCM_NVRAM.dat", whole);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bcm_NvmUmount();
    std::filesystem::remove(host("/mnt/nvram/APP_NVRAM.dat"));
    if (c.file) write_host("/mnt/nvram/APP_NVRAM.dat", settings);
    const std::string side = host(std::string("/mnt/nvram/") + c.side);
    switch (c.kind) {
      case kFile: write_host(std::string("/mnt/nvram/") + c.side, c.left); break;
      case kFifo: ASSERT_EQ(::mkfifo(side.c_str(), 0644), 0); break;
      case kLink: std::filesystem::create_symlink("BCM_NVRAM.dat", side); break;
      case kFolder: std::filesystem::create_directories(side + "/inside"); break;
    }
    ASSERT_EQ(bcm_NvmMount(), 0);
    Bytes back(settings.size());
    EXPECT_EQ(BCM_NvmRead(BCM_NVM_ID_APP, 0, back.data(), static_cast<uint32_t>(back.size())), 0);
    EXPECT_EQ(back, c.file ? settings : Bytes(settings.size(), 0));
    EXPECT_TRUE(side_files("/mnt/nvram/APP_NVRAM.dat").empty());
    EXPECT_EQ(read_host("/mnt/nvram/APP_NVRAM.dat"), c.file ? settings : Bytes{});
    EXPECT_EQ(read_host("/mnt/nvram/BCM_NVRAM.dat"), whole) << "the store behind the link as it was";
  }
}

// A store's place taken by anything but its own file (a folder, a FIFO, a link to another store, a hard link to a
// file outside the root) is set aside with a line and a new file takes it: the store reads empty, its writes are
// kept, and what stood there is left whole beside it.
TEST_F(BcmNvm, AnEntryInAStoresPlaceIsSetAsideAndTheStoreKeepsItsWrites) {
  const Bytes other = {'o', 't', 'h', 'e', 'r'};
  write_host("/mnt/nvram/BCM_NVRAM.dat", other);
  const std::string outside = root_ + "-outside";
  std::ofstream(outside) << "outside";
  struct Case {
    const char* kind;
    void (*plant)(const std::string& at, const std::string& outside);
  } cases[] = {
      {"a folder", [](const std::string& at, const std::string&) { std::filesystem::create_directories(at + "/x"); }},
      {"a FIFO", [](const std::string& at, const std::string&) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }},
      {"a link",
       [](const std::string& at, const std::string&) { std::filesystem::create_symlink("BCM_NVRAM.dat", at); }},
      {"a hard link",
       [](const std::string& at, const std::string& out) { ASSERT_EQ(::link(out.c_str(), at.c_str()), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    bcm_NvmUmount();
    std::filesystem::remove_all(host("/mnt/nvram/APP_NVRAM.dat"));
    std::filesystem::remove_all(host("/mnt/nvram/APP_NVRAM.dat.aside-1"));
    c.plant(host("/mnt/nvram/APP_NVRAM.dat"), outside);
    ASSERT_EQ(bcm_NvmMount(), 0);
    std::string out = bcmtest::lines([&] { EXPECT_EQ(bcm_NvmFileSize(BCM_NVM_ID_APP), 0u) << "a new, empty file"; });
    EXPECT_NE(out.find(std::string("NVM: /mnt/nvram/APP_NVRAM.dat was ") + c.kind +
                       ": set aside as /mnt/nvram/APP_NVRAM.dat.aside-1, a new file in its place"),
              std::string::npos)
        << out;
    ASSERT_EQ(BCM_NvmWrite(BCM_NVM_ID_APP, 0, "[k]=<v>\n", 8), 0);
    ASSERT_EQ(BCM_NvmFlush(BCM_NVM_ID_APP), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(host("/mnt/nvram/APP_NVRAM.dat"))));
    EXPECT_EQ(read_host("/mnt/nvram/APP_NVRAM.dat"), Bytes({'[', 'k', ']', '=', '<', 'v', '>', '\n'}))
        << "the write is kept";
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(host("/mnt/nvram/APP_NVRAM.dat.aside-1"))));
    EXPECT_EQ(read_host("/mnt/nvram/BCM_NVRAM.dat"), other);
    std::ifstream in(outside);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "outside");
  }
  std::filesystem::remove(outside);
}

TEST_F(BcmNvm, AFailedSyncIsReportedAndKeepsTheChangeForTheNextOne) {
  ASSERT_EQ(BCM_NvmWrite(BCM_NVM_ID_APP, 0, "[k]=<v>\n", 8), 0);
  // No folder to write the new file in: it cannot be written.
  take_away("/mnt/nvram");
  std::string out = bcmtest::lines([&] { EXPECT_EQ(BCM_NvmFlush(BCM_NVM_ID_APP), 4); });
  EXPECT_NE(out.find("NVM: /mnt/nvram/APP_NVRAM.dat sync FAILED!"), std::string::npos);
  bring_back("/mnt/nvram");
  EXPECT_EQ(BCM_NvmFlush(BCM_NVM_ID_APP), 0);
  EXPECT_EQ(read_host("/mnt/nvram/APP_NVRAM.dat"), Bytes({'[', 'k', ']', '=', '<', 'v', '>', '\n'}));
}

// A sync of the GUI's file on a new thread, its flush to flash held (failing once let go, with `fail`); its result into
// `result`. The hold is waited for with flush_held and ended by release_flush.
std::thread held_flush(std::atomic<int32_t>* result, bool fail) {
  return std::thread([result, fail] {
    {
      std::lock_guard<std::mutex> l(g_flush.lock);
      g_flush.thread = std::this_thread::get_id();
      g_flush.hold = true;
      g_flush.fail = fail;
    }
    *result = BCM_NvmFlush(BCM_NVM_ID_APP);
  });
}
bool flush_held() {
  std::lock_guard<std::mutex> l(g_flush.lock);
  return g_flush.waiting;
}
void release_flush() {
  std::lock_guard<std::mutex> l(g_flush.lock);
  g_flush.hold = false;
  g_flush.fail = false;
  g_flush.changed.notify_all();
}

// A sync writes its copy of the file to flash with the layer free: while one sync's flush is held, the same file and
// the others are read, written and synced at once on another thread (the middleware's, say, under its API mutex),
// the held file's reads giving its bytes; a later sync of the held file waits for that flush and its newer copy is
// what the file holds in the end.
TEST_F(BcmNvm, ASyncsFlushToFlashHoldsNoOtherCallerOfTheLayer) {
  ASSERT_EQ(BCM_NvmWrite(BCM_NVM_ID_APP, 0, "[k]=<1>\n", 8), 0);
  std::atomic<int32_t> first{-1}, later{-1};
  std::thread flush = held_flush(&first, false);
  ASSERT_TRUE(vyrtest::wait_until(flush_held, "the flush held"));
  std::atomic<bool> answered{false};
  Bytes seen(8);
  int32_t read = -1, wrote = -1, synced = -1, changed = -1;
  std::thread other([&] {
    read = BCM_NvmRead(BCM_NVM_ID_APP, 0, seen.data(), 8);
    wrote = BCM_NvmWrite(BCM_NVM_ID_TMW, 0, "tmw", 3);
    synced = BCM_NvmFlush(BCM_NVM_ID_TMW);
    changed = BCM_NvmWrite(BCM_NVM_ID_APP, 0, "[k]=<2>\n", 8);
    answered = true;
    later = BCM_NvmFlush(BCM_NVM_ID_APP);  // waits for the held flush
  });
  EXPECT_TRUE(vyrtest::wait_until([&] { return answered.load(); }, "the layer's answers while a flush is held"));
  EXPECT_EQ(read, 0);
  EXPECT_EQ(seen, (Bytes{'[', 'k', ']', '=', '<', '1', '>', '\n'}));
  EXPECT_EQ(wrote, 0);
  EXPECT_EQ(synced, 0);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(read_host("/mnt/nvram/TMW_NVRAM.dat"), (Bytes{'t', 'm', 'w'}));
  release_flush();
  flush.join();
  other.join();
  EXPECT_EQ(first.load(), 0);
  EXPECT_EQ(later.load(), 0);
  EXPECT_EQ(read_host("/mnt/nvram/APP_NVRAM.dat"), (Bytes{'[', 'k', ']', '=', '<', '2', '>', '\n'}));
  EXPECT_FALSE(exists_host("/mnt/nvram/APP_NVRAM.dat.new"));
}

// A thread of this process asleep in a futex wait (a mutex's or a condition's), by its thread id.
bool asleep_in_futex(pid_t tid) {
  const std::string task = "/proc/self/task/" + std::to_string(tid);
  const std::string stat = vyrtest::proc_file(task + "/stat");
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= stat.size() || stat[name_end + 2] != 'S') return false;
  long call = -1;
  if (std::sscanf(vyrtest::proc_file(task + "/syscall").c_str(), "%ld", &call) != 1) return false;
#ifdef SYS_futex_time64
  if (call == SYS_futex_time64) return true;
#endif
  return call == SYS_futex;
}

// A sync of a file whose write another caller has under way, with nothing changed since, waits for that write: it
// answers once the file holds the bytes, and when that write fails it writes them itself.
TEST_F(BcmNvm, ASyncWaitsForTheWriteUnderWayThatCarriesItsBytes) {
  ASSERT_EQ(BCM_NvmWrite(BCM_NVM_ID_APP, 0, "[k]=<1>\n", 8), 0);
  std::atomic<int32_t> first{-1}, second{-1};
  std::thread flush = held_flush(&first, true);
  ASSERT_TRUE(vyrtest::wait_until(flush_held, "the flush held"));
  std::atomic<pid_t> tid{0};
  std::atomic<bool> answered{false};
  std::thread other([&] {
    tid = static_cast<pid_t>(::syscall(SYS_gettid));
    second = BCM_NvmFlush(BCM_NVM_ID_APP);
    answered = true;
  });
  EXPECT_TRUE(vyrtest::wait_until([&] { return answered.load() || (tid.load() && asleep_in_futex(tid.load())); },
                                  "the second sync asleep or answered"));
  EXPECT_FALSE(answered.load()) << "the second sync answered while the bytes were not on flash";
  release_flush();
  flush.join();
  other.join();
  EXPECT_EQ(first.load(), 4) << "the held write failed";
  EXPECT_EQ(second.load(), 0);
  EXPECT_EQ(read_host("/mnt/nvram/APP_NVRAM.dat"), (Bytes{'[', 'k', ']', '=', '<', '1', '>', '\n'}));
}

// A truncation cuts the image and a size query answers from it: neither flushes (the middleware calls both under its
// API mutex, which every key waits for). The cut reaches flash whole at the next sync, or at the unmount that ends the
// run.
TEST_F(BcmNvm, ATruncationAndASizeQueryFlushNothingAndTheCutReachesFlashLater) {
  const Bytes old_map = pattern(3000, 8);
  write_host("/mnt/nvram/CM_NVRAM.dat", old_map);
  const int before = g_fsyncs.load();
  EXPECT_EQ(BCM_NvmTruncate(BCM_NVM_ID_CM, 1000), 0);
  uint32_t size = 0;
  EXPECT_EQ(BCM_NvmSize(BCM_NVM_ID_CM, &size), 0);
  EXPECT_EQ(size, 1000u);
  EXPECT_EQ(BCM_NvmTruncate(BCM_NVM_ID_CM, 1200), 0);  // lengthened again: zeros after the cut
  EXPECT_EQ(BCM_NvmSize(BCM_NVM_ID_CM, &size), 0);
  EXPECT_EQ(size, 1200u);
  EXPECT_EQ(g_fsyncs.load(), before) << "a flush in a truncation or a size query";
  EXPECT_EQ(read_host("/mnt/nvram/CM_NVRAM.dat"), old_map);
  Bytes cut(old_map.begin(), old_map.begin() + 1000);
  cut.resize(1200, 0);
  EXPECT_EQ(BCM_NvmFlush(BCM_NVM_ID_CM), 0);
  EXPECT_EQ(read_host("/mnt/nvram/CM_NVRAM.dat"), cut);
  EXPECT_TRUE(side_files("/mnt/nvram/CM_NVRAM.dat").empty());
  // A cut left dirty at the power-off's unmount is on flash when the run ends.
  EXPECT_EQ(BCM_NvmTruncate(BCM_NVM_ID_CM, 10), 0);
  EXPECT_EQ(read_host("/mnt/nvram/CM_NVRAM.dat"), cut);
  EXPECT_EQ(BCM_NvmUmount(), 0);
  EXPECT_EQ(read_host("/mnt/nvram/CM_NVRAM.dat"), Bytes(old_map.begin(), old_map.begin() + 10));
  ASSERT_EQ(BCM_NvmMount(), 0);
}

TEST_F(BcmNvm, TheUnmountWritesAndClosesEveryFileAndTheNextUseReopens) {
  g_bcmDbg |= BCM_DBG_INFO;
  ASSERT_EQ(BCM_NvmWrite(BCM_NVM_ID_HDMICEC_MAP, 0, "cec", 3), 0);
  ASSERT_EQ(BCM_NvmWrite(BCM_NVM_ID_FACTORY, 10, "fac", 3), 0);
  std::string out = bcmtest::lines([&] { EXPECT_EQ(BCM_NvmUmount(), 0); });
  g_bcmDbg = 0;
  EXPECT_NE(out.find("@$ BCM:NVM: /mnt/nvram/HDMICEC_MAP.dat Closed $@\n"), std::string::npos);
  EXPECT_NE(out.find("@$ BCM:NVM: /mnt/factory/factory_perm.dat Closed $@\n"), std::string::npos);
  EXPECT_FALSE(board::is_mounted("/mnt/nvram"));
  EXPECT_FALSE(board::is_mounted("/mnt/factory"));
  EXPECT_EQ(read_host("/mnt/nvram/HDMICEC_MAP.dat"), Bytes({'c', 'e', 'c'}));
  EXPECT_EQ(read_host("/mnt/factory/factory_perm.dat").size(), 13u);
  // With nothing mounted an open goes on with what is there, at once.
  int status = vyrtest::run_in_child_status([] {
    char b[3] = {};
    return BCM_NvmRead(BCM_NVM_ID_HDMICEC_MAP, 0, b, 3) == 0 && std::memcmp(b, "cec", 3) == 0 ? 0 : 1;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(BCM_NvmMount(), 0);
  char b[3] = {};
  EXPECT_EQ(BCM_NvmRead(BCM_NVM_ID_FACTORY, 10, b, 3), 0);
  EXPECT_EQ(std::memcmp(b, "fac", 3), 0);
}

TEST_F(BcmNvm, TheMountMountsBothFlashPartitionsOnce) {
  bcm_NvmUmount();
  std::string out = bcmtest::lines([&] { EXPECT_EQ(BCM_NvmMount(), 0); });
  EXPECT_NE(out.find("@$ BCM:NVRAM is newly mounted at /mnt/nvram $@\n"), std::string::npos);
  EXPECT_NE(out.find("@$ BCM:FACTORY is newly mounted at /mnt/factory $@\n"), std::string::npos);
  EXPECT_NE(out.find("@$ BCM:HACK: For JFFS2 sync() $@\n"), std::string::npos);
  EXPECT_NE(out.find("@$ BCM:/mnt/nvram has "), std::string::npos);
  Bytes list = read_host("/sys/KOVA/mounts");
  std::string text(list.begin(), list.end());
  EXPECT_NE(text.find("/dev/mtdblock3 /mnt/nvram jffs2"), std::string::npos);
  EXPECT_NE(text.find("/dev/mtdblock4 /mnt/factory jffs2"), std::string::npos);
  EXPECT_EQ(read_host("/mnt/nvram/dummy.txt"), Bytes({'d', 'u', 'm', 'm', 'y'}));
  out = bcmtest::lines([&] { EXPECT_EQ(BCM_NvmMount(), 0); });
  EXPECT_NE(out.find("@$ BCM:NVRAM is already mounted at /mnt/nvram $@\n"), std::string::npos);
  EXPECT_NE(out.find("@$ BCM:FACTORY is already mounted at /mnt/factory $@\n"), std::string::npos);
  EXPECT_EQ(bcm_MakeDir("/mnt/nvram/dtt"), 0);
  EXPECT_EQ(bcm_MakeDir("/mnt/nvram/dtt"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(host("/mnt/nvram/dtt")));
}

TEST_F(BcmNvm, BelowATenthFreeTheMountPurgesTheTopLevelFilesButNotFolders) {
  struct Case {
    int percent;
    bool purged;
  };
  for (Case c : {Case{10, false}, Case{9, true}}) {
    SCOPED_TRACE(c.percent);
    bcm_NvmUmount();
    write_host("/mnt/nvram/BCM_NVRAM.dat", pattern(100, 8));
    write_host("/mnt/nvram/CM_NVRAM.dat", pattern(100, 9));
    write_host("/mnt/nvram/dtt/DTT_av.dat", pattern(100, 10));
    board::set_free_share("/mnt/nvram", c.percent);
    std::string out = bcmtest::lines([&] { EXPECT_EQ(BCM_NvmMount(), 0); });
    EXPECT_NE(out.find("@$ BCM:/mnt/nvram has " + std::to_string(c.percent) + "% available blocks. $@\n"),
              std::string::npos);
    EXPECT_EQ(out.find("Need to purge all files under /mnt/nvram") != std::string::npos, c.purged);
    EXPECT_EQ(exists_host("/mnt/nvram/BCM_NVRAM.dat"), !c.purged);
    EXPECT_EQ(exists_host("/mnt/nvram/CM_NVRAM.dat"), !c.purged);
    EXPECT_EQ(exists_host("/mnt/nvram/dummy.txt"), !c.purged);
    EXPECT_EQ(read_host("/mnt/nvram/dtt/DTT_av.dat"), pattern(100, 10));
  }
  // A purged file is created empty again at its next use.
  uint32_t size = 1;
  EXPECT_EQ(BCM_NvmSize(BCM_NVM_ID_BCM, &size), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_TRUE(exists_host("/mnt/nvram/BCM_NVRAM.dat"));
}

TEST_F(BcmNvm, AFailingFlashMountFallsBackToRamForTheRun) {
  write_host("/mnt/nvram/TMW_NVRAM.dat", Bytes({'o', 'l', 'd'}));
  for (const char* failing : {"/mnt/nvram", "/mnt/factory"}) {
    SCOPED_TRACE(failing);
    bcm_NvmUmount();
    board::fail_mount(failing, EIO, 1);
    g_bcmDbg |= BCM_DBG_INFO;
    std::string out = bcmtest::lines([&] { EXPECT_EQ(BCM_NvmMount(), 4); });
    g_bcmDbg = 0;
    board::clear_mount_failures();
    EXPECT_NE(out.find(std::string("@$ BCM:Couldn't re-mount ") + (failing[5] == 'n' ? "NVRAM" : "FACTORY") + " at " +
                       failing + " $@\n"),
              std::string::npos);
    EXPECT_NE(out.find("@$ BCM:Mount ramfs $@\n"), std::string::npos);
    Bytes list = read_host("/sys/KOVA/mounts");
    std::string text(list.begin(), list.end());
    EXPECT_NE(text.find("none /mnt/nvram ramfs"), std::string::npos);
    EXPECT_NE(text.find("none /mnt/factory ramfs"), std::string::npos);
    EXPECT_EQ(text.find("jffs2"), std::string::npos);
    // The flash files are out of sight, and an open goes on at once
    // without waiting for a mount that is not coming.
    int status = vyrtest::run_in_child_status([] {
      uint8_t b[3] = {1, 1, 1};
      return BCM_NvmRead(BCM_NVM_ID_TMW, 0, b, 3) == 0 && b[0] == 0 ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  bcm_NvmUmount();
  // A run on RAM (a process that dies on it, as the set is switched off):
  // what it wrote is gone at the next power-on and flash is back.
  int status = vyrtest::run_in_child_status([this] {
    board::fail_mount("/mnt/nvram", EIO, 1);
    if (BCM_NvmMount() != 4) return 1;
    if (BCM_NvmWrite(BCM_NVM_ID_TMW, 0, "ram", 3) != 0 || BCM_NvmFlush(BCM_NVM_ID_TMW) != 0) return 2;
    return read_host("/mnt/nvram/TMW_NVRAM.dat") == Bytes({'r', 'a', 'm'}) ? 0 : 3;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  board::power_off();
  ASSERT_EQ(power_on(), 0);
  EXPECT_EQ(read_host("/mnt/nvram/TMW_NVRAM.dat"), Bytes({'o', 'l', 'd'}));
  ASSERT_EQ(BCM_NvmMount(), 0);
  char b[3] = {};
  EXPECT_EQ(BCM_NvmRead(BCM_NVM_ID_TMW, 0, b, 3), 0);
  EXPECT_EQ(std::memcmp(b, "old", 3), 0);
}

TEST_F(BcmNvm, OnANetworkRootNothingIsMounted) {
  bcm_NvmUmount();
  board::power_off();
  devices_.cmdline = "console=ttyS0,115200 root=/dev/nfs nfsroot=10.0.0.1:/srv/tv";
  ASSERT_EQ(power_on(), 0);
  EXPECT_EQ(bcm_is_nfs_root(), 1);
  EXPECT_EQ(BCM_NvmMount(), 0);
  EXPECT_FALSE(board::is_mounted("/mnt/nvram"));
  EXPECT_FALSE(board::is_mounted("/mnt/factory"));
  // The files are those of the folder as it is.
  EXPECT_EQ(BCM_NvmWrite(BCM_NVM_ID_APP, 0, "x", 1), 0);
  EXPECT_EQ(BCM_NvmUmount(), 0);
  EXPECT_EQ(read_host("/mnt/nvram/APP_NVRAM.dat"), Bytes({'x'}));
  board::power_off();
  devices_ = board::DeviceOptions();
  ASSERT_EQ(power_on(), 0);
  EXPECT_EQ(bcm_is_nfs_root(), 0);
}

TEST_F(BcmNvm, EveryEntryTracesItsNameWhenAsked) {
  g_bcmDbg = BCM_DBG_ENTRY;
  uint32_t size = 0;
  std::string out = bcmtest::lines([&] {
    BCM_NvmFlush(BCM_NVM_ID_TMW);
    BCM_NvmMaxSize(BCM_NVM_ID_TMW, &size);
  });
  EXPECT_EQ(out.rfind("@$ BCM:BCM_NvmFlush:", 0), 0u) << out;
  EXPECT_NE(out.find(" $@\n@$ BCM:BCM_NvmMaxSize:"), std::string::npos) << out;
  g_bcmDbg = 0;
  out = bcmtest::lines([&] { BCM_NvmFlush(BCM_NVM_ID_TMW); });
  EXPECT_EQ(out, "");
}

}  // namespace
