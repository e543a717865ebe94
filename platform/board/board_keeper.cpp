#include "platform/board/board_keeper.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

extern char** environ;

namespace board {
namespace {

constexpr char kKeeperEnv[] = "VYR_BOARD_KEEPER";
constexpr int kKeeperFd = 3;

// The keeper: the program itself, started again with kKeeperEnv set. It
// waits until every copy of the owner's end of the pipe on kKeeperFd is
// closed, then removes what the board left.
[[noreturn]] void keeper_main(const char* arg) {
  char* end = nullptr;
  time_t since = static_cast<time_t>(std::strtoll(arg, &end, 10));
  const char* root = end && *end == ':' ? end + 1 : "";
  char c;
  for (;;) {
    ssize_t r = read(kKeeperFd, &c, 1);
    if (r == 0 || (r < 0 && errno != EINTR)) break;
  }
  if (std::strncmp(root, "/tmp/", 5) == 0) {
    remove_segments(root, since);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  _exit(0);
}

struct KeeperStart {
  KeeperStart() {
    if (const char* arg = std::getenv(kKeeperEnv)) keeper_main(arg);
  }
} g_keeper_start;

// Keepers that may have ended, so that they do not stay as zombies.
std::mutex g_keepers_lock;
std::vector<pid_t> g_keepers;

void reap_keepers() {
  std::lock_guard<std::mutex> guard(g_keepers_lock);
  for (size_t i = 0; i < g_keepers.size();) {
    if (waitpid(g_keepers[i], nullptr, WNOHANG) == 0) {
      ++i;
      continue;
    }
    g_keepers[i] = g_keepers.back();
    g_keepers.pop_back();
  }
}

int start_keeper(const std::string& root, time_t since) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return -1;
  std::string var = std::string(kKeeperEnv) + "=" + std::to_string(static_cast<long long>(since)) + ":" + root;
  std::vector<char*> env;
  for (char** e = environ; e && *e; ++e) {
    if (std::strncmp(*e, kKeeperEnv, sizeof kKeeperEnv - 1) != 0) env.push_back(*e);
  }
  env.push_back(var.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, p[0], kKeeperFd);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  // Nothing else of the owner's: another end of a pipe held here would keep
  // a reader of the owner's waiting.
  posix_spawn_file_actions_addclosefrom_np(&fa, kKeeperFd + 1);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  // Its own session: a kill of the owner's process group leaves it.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char name[] = "vyr-board-keeper";
  char* argv[] = {name, nullptr};
  pid_t pid = 0;
  int r = posix_spawn(&pid, "/proc/self/exe", &fa, &attr, argv, env.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  close(p[0]);
  if (r != 0) {
    close(p[1]);
    return -1;
  }
  std::lock_guard<std::mutex> guard(g_keepers_lock);
  g_keepers.push_back(pid);
  return p[1];
}

}  // namespace

void remove_segments(const char* root, time_t since) {
  if (!root || !*root) return;
  // This user's keyed segments made since then ...
  shm_info info;
  int max = shmctl(0, SHM_INFO, reinterpret_cast<shmid_ds*>(&info));
  std::vector<std::pair<int, key_t>> made;
  for (int i = 0; i <= max; ++i) {
    shmid_ds ds;
    int id = shmctl(i, SHM_STAT, &ds);
    if (id < 0 || ds.shm_perm.__key == IPC_PRIVATE) continue;
    if (ds.shm_perm.cuid == geteuid() && ds.shm_ctime >= since) made.push_back({id, ds.shm_perm.__key});
  }
  if (made.empty()) return;
  // ... whose key comes from a file of the board, whatever its project id
  // (ftok: the low 16 bits of the inode and 8 of the device).
  std::error_code ec;
  std::filesystem::recursive_directory_iterator it(root, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    struct stat st;
    if (lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    uint32_t low = static_cast<uint32_t>(st.st_ino & 0xFFFF) | static_cast<uint32_t>((st.st_dev & 0xFF) << 16);
    for (const auto& [id, key] : made) {
      if ((static_cast<uint32_t>(key) & 0xFFFFFF) == low) shmctl(id, IPC_RMID, nullptr);
    }
  }
}

ScratchRoot::ScratchRoot(const char* prefix) {
  reap_keepers();
  std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
  if (!mkdtemp(tmpl.data())) return;
  path_ = tmpl;
  since_ = time(nullptr);
  keeper_fd_ = start_keeper(path_, since_);
}

ScratchRoot::~ScratchRoot() {
  if (path_.empty()) return;
  remove_segments(path_.c_str(), since_);
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  if (keeper_fd_ >= 0) close(keeper_fd_);
  reap_keepers();
}

}  // namespace board
