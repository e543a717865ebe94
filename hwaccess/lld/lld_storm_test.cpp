// A kill storm: eight client processes loop over mutexes, named shared
// blocks and notification queues while one of them is killed every few
// milliseconds, at whatever point it has reached, in user space or inside
// the kernel. Afterwards every queue is consistent and every resource of
// the kernel (open files, mapped areas, sleepers, kernel objects, named
// blocks, pages, kernel memory) is back at its baseline.
//
// The storm lasts VYR_STORM_SECONDS (3 by default) and follows the seed
// VYR_STORM_SEED (a fresh one by default); both are printed, so that a
// failing storm can be run again and run longer outside CI.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "hwaccess/lld/door/lld_kobj.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/testing/test_machine.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "hwaccess/uapi/vyr_mem_records.h"
#include "platform/devnode/devnode.h"
#include "platform/kernel/hostkernel.h"
#include "platform/shared/shared.h"
#include "platform/testing/wait.h"
#include "platform/testing/child.h"

namespace {

using vyrtest::kio;

constexpr const char* kDev = "/dev/hwaccess0";
constexpr int kClients = 8;
constexpr uint32_t kMutexKeys[] = {0x53544D31, 0x53544D32, 0x53544D33};
constexpr const char* kBlockNames[] = {"storm-a", "storm-b", "storm-c", "storm-d"};

int sem(int fd, uint32_t op, uint32_t key_or_id, int32_t value) {
  vyrhw_kobj_req r = {op, key_or_id, value, -1};
  int k = kio(fd, VYRHWIOC_SEM, &r);
  return k < 0 ? k : (r.result != 0 ? -1000 - r.result : r.value);
}

void use_a_mutex(int fd, std::mt19937& rng) {
  int id = sem(fd, VYRHW_KOBJ_CREATE, kMutexKeys[rng() % 3], VYRHW_SEM_MUTEX);
  if (id <= 0) return;
  int32_t ticks = static_cast<int32_t>(rng() % 3);  // try, or wait one or two ticks
  if (sem(fd, VYRHW_KOBJ_LOCK, static_cast<uint32_t>(id), ticks) >= 0)
    sem(fd, VYRHW_KOBJ_UNLOCK, static_cast<uint32_t>(id), 0);
  if (rng() % 2) sem(fd, VYRHW_KOBJ_DELETE, static_cast<uint32_t>(id), 0);
}

void use_a_block(int fd, std::mt19937& rng) {
  vyrhw_shm_named_req req = {};
  req.size = 8192;
  std::snprintf(req.name, sizeof req.name, "%s", kBlockNames[rng() % 4]);  // NUL-padded: req is zeroed
  if (kio(fd, VYRHWIOC_SHM_ALLOC, &req) != 0 || req.address == 0) return;
  reinterpret_cast<volatile uint32_t*>(static_cast<uintptr_t>(req.address))[rng() % 2048] = rng();
  if (rng() % 2) kio(fd, VYRHWIOC_SHM_FREE, &req);
}

void use_a_queue(int fd, std::mt19937& rng) {
  uint32_t q = VYR_MSG_TYPE_FROM_HKD;
  if (kio(fd, VYRHWIOC_MSGQ_CREATE, &q) != 0) return;
  vyrhw_msg post = {};
  post.kind = VYRHW_POST_LOOPBACK;  // comes back to every class-2 queue
  post.count = 4;
  post.word = 0x08086420;
  kio(fd, VYRHWIOC_MSG_POST, &post);
  vyrhw_msgq_wait_req w = {};
  w.queue = static_cast<int32_t>(q);
  w.timeout_ms = static_cast<int32_t>(rng() % 30);
  kio(fd, VYRHWIOC_MSGQ_WAIT, &w);
  if (rng() % 2) kio(fd, VYRHWIOC_MSGQ_DELETE, static_cast<unsigned long>(q));
}

// A client: opens the device, says so, and loops until it is killed.
[[noreturn]] void client(uint32_t seed, int ready) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the storm
  std::mt19937 rng(seed);
  int fd = hd::open(kDev, O_RDWR);
  char c = fd >= 0 ? 'r' : 'f';
  if (write(ready, &c, 1) != 1 || fd < 0) _exit(1);
  close(ready);
  for (;;) {
    switch (rng() % 3) {
      case 0: use_a_mutex(fd, rng); break;
      case 1: use_a_block(fd, rng); break;
      default: use_a_queue(fd, rng); break;
    }
  }
}

// Starts a client and answers its pid once it has the device open (kills
// aim at the clients' loops), or -1.
pid_t start_client(uint32_t seed) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  pid_t pid = vyrtest::start_child([&]() -> int {
    close(ready[0]);
    client(seed, ready[1]);
  });
  close(ready[1]);
  char c = 0;
  bool up = pid > 0 && read(ready[0], &c, 1) == 1 && c == 'r';
  close(ready[0]);
  return up ? pid : -1;
}

struct StormPlan {
  uint32_t seed;
  int seconds;
  int kills;  // out
  int failed_starts;
};

uint64_t mono_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// The storm itself, in a process of its own (with a deadline): kills one
// client every 2 to 32 ms and starts another in its place.
int storm(void* p) {
  auto* plan = static_cast<StormPlan*>(p);
  std::mt19937 rng(plan->seed);
  pid_t clients[kClients];
  for (pid_t& c : clients) c = start_client(rng());
  uint64_t end = mono_ms() + static_cast<uint64_t>(plan->seconds) * 1000u;
  while (mono_ms() < end) {
    timespec pause{0, static_cast<long>(2 + rng() % 31) * 1000000L};
    nanosleep(&pause, nullptr);  // the storm's pace
    pid_t& victim = clients[rng() % kClients];
    if (victim > 0) {
      kill(victim, SIGKILL);
      vyrtest::wait_child_status(victim);
      ++plan->kills;
    }
    victim = start_client(rng());
    if (victim < 0) ++plan->failed_starts;
  }
  for (pid_t c : clients) {
    if (c <= 0) continue;
    kill(c, SIGKILL);
    vyrtest::wait_child_status(c);
  }
  return 0;
}

uint32_t env_or(const char* name, uint32_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? static_cast<uint32_t>(std::strtoul(v, nullptr, 0)) : fallback;
}

TEST(KillStorm, EveryResourceIsBackAtItsBaselineAfterClientsDieAtRandomPoints) {
  vyrtest::TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  // The baseline: the module loaded, nobody has the device open.
  const size_t arena = hs::arena_bytes_in_use();
  const uint32_t pages = hk_nr_free_pages();
  ASSERT_EQ(hk_vfs_open_count(), 0);

  auto* plan = static_cast<StormPlan*>(hk_kmalloc(sizeof(StormPlan)));  // the storm process writes its counts here
  *plan = {env_or("VYR_STORM_SEED", static_cast<uint32_t>(mono_ms() ^ static_cast<uint64_t>(getpid()))),
           static_cast<int>(env_or("VYR_STORM_SECONDS", 3)), 0, 0};
  std::printf("kill storm: seed %u, %d s (VYR_STORM_SEED, VYR_STORM_SECONDS)\n", plan->seed, plan->seconds);
  RecordProperty("seed", std::to_string(plan->seed));
  ASSERT_EQ(vyrtest::run_in_child(storm, plan, plan->seconds + 30), 0) << "seed " << plan->seed;
  std::printf("kill storm: %d kills, the CPU taken back from a dead holder %u times\n", plan->kills,
              hk_cpu_recoveries());
  EXPECT_GT(plan->kills, 0);
  EXPECT_EQ(plan->failed_starts, 0) << "every client opened the device";
  hk_kfree(plan);

  // Every client's files are released (the watcher may have done it already).
  EXPECT_TRUE(vyrtest::wait_until(
      [] {
        hk_reap_dead_processes();
        return hk_vfs_open_count() == 0;
      },
      "every client's files released", [] { return std::to_string(hk_vfs_open_count()) + " files open"; }));
  EXPECT_EQ(hk_vfs_open_count(), 0);
  EXPECT_EQ(hk_vfs_area_count(), 0);
  EXPECT_EQ(hk_sleepers_in_use(), 0);
  {
    HkCpu cpu;
    EXPECT_EQ(vyr_dev.info.clients, nullptr) << "no client, so none of their queues, is left";
    for (int i = 0; i < VYRHW_KOBJ_ENTRIES; ++i) {
      EXPECT_EQ(lld_sem_table()[i].kind, -1) << "semaphore " << i + 1;
      EXPECT_EQ(lld_sem_table()[i].wq.sleepers, 0u) << "semaphore " << i + 1;
      EXPECT_EQ(lld_event_table()[i].state, -1) << "event " << i + 1;
      EXPECT_EQ(lld_event_table()[i].wq.sleepers, 0u) << "event " << i + 1;
    }
    for (const SHM_CB& shm : vyr_dev.osmem.shm_cbs) EXPECT_EQ(shm.in_use, 0) << shm.name;
  }
  EXPECT_EQ(hk_nr_free_pages(), pages) << "pages of the named blocks";
  EXPECT_EQ(hs::arena_bytes_in_use(), arena) << "kernel memory";
  // And the kernel serves a new client as before.
  int fd = hd::open(kDev, O_RDWR);
  ASSERT_GE(fd, 0);
  int id = sem(fd, VYRHW_KOBJ_CREATE, kMutexKeys[0], VYRHW_SEM_MUTEX);
  EXPECT_GT(id, 0);
  EXPECT_EQ(sem(fd, VYRHW_KOBJ_LOCK, static_cast<uint32_t>(id), 0), 0);
  hd::close(fd);
  EXPECT_EQ(hs::arena_bytes_in_use(), arena);
  EXPECT_EQ(hk_nr_free_pages(), pages);
}

}  // namespace
