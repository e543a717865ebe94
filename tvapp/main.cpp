// tvapp on the host board.
//
// Brings up the host machine on a board root, loads the kernel modules from
// the board's KOVA folder as board control does at start-up, opens the chip
// library's device node and ends cleanly. Later subsystems take over from
// here.
//
// Host options (the set itself takes none):
//   --board-root DIR     the folder that stands for the target's file system
//   --hwaccess-debug N   debug level passed to hwaccess at load
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/board/board.h"
#include "platform/devnode/devnode.h"
#include "tvapp/host_modules.h"

namespace {

struct HostOptions {
  std::string root = VYR_DEFAULT_BOARD_ROOT;
  std::string hwaccess_params;
};

// A debug level: a decimal number from 0 up.
bool debug_level(const char* text, long* level) {
  if (!*text) return false;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  errno = 0;
  *level = std::strtol(text, nullptr, 10);
  return errno == 0 && *level <= INT_MAX;
}

bool parse(int argc, char** argv, HostOptions* o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--board-root" && i + 1 < argc) {
      o->root = argv[++i];
    } else if (a == "--hwaccess-debug" && i + 1 < argc) {
      long level = 0;
      if (!debug_level(argv[++i], &level)) {
        std::fprintf(stderr, "tvapp: --hwaccess-debug takes a debug level (a number from 0 up, 7 shows all), not \"%s\"\n",
                     argv[i]);
        return false;
      }
      o->hwaccess_params = "debug=" + std::to_string(level);
    } else {
      std::fprintf(stderr, "usage: %s [--board-root DIR] [--hwaccess-debug N]\n", argv[0]);
      return false;
    }
  }
  return true;
}

// The board root must be a folder of its own: it is created when missing,
// but its parent must exist, and it is never the host's "/".
bool board_root_usable(const std::string& root) {
  struct stat st;
  if (stat(root.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "tvapp: the board root %s is not a folder\n", root.c_str());
      return false;
    }
    char* real = realpath(root.c_str(), nullptr);
    bool host_root = real && std::strcmp(real, "/") == 0;
    std::free(real);
    if (host_root) {
      std::fprintf(stderr, "tvapp: the board root must be a folder of its own, not the host's /\n");
      return false;
    }
    return true;
  }
  std::string parent = root;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  size_t slash = parent.rfind('/');
  parent = slash == std::string::npos ? "." : slash == 0 ? "/" : parent.substr(0, slash);
  if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "tvapp: cannot create the board root %s: its parent folder %s does not exist\n", root.c_str(),
                 parent.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  HostOptions opt;
  if (!parse(argc, argv, &opt)) return 2;

  if (!board_root_usable(opt.root)) return 1;
  board::Options bo;
  bo.root = opt.root.c_str();
  bo.modules = host_modules();
  bo.module_count = kHostModuleCount;
  if (int r = board::power_on(bo); r != 0) {
    std::fprintf(stderr, "tvapp: cannot start the host board in %s: %s\n", opt.root.c_str(), std::strerror(-r));
    return 1;
  }

  // Board start-up: the soft-float module, hwaccess, then FUSE.
  const char* files[] = {"/KOVA/softfloat.ko", "/KOVA/hwaccess.ko", "/KOVA/fuse.ko"};
  for (const char* f : files) {
    const char* params = std::strcmp(f, "/KOVA/hwaccess.ko") == 0 ? opt.hwaccess_params.c_str() : "";
    char why[128] = "";
    if (board::load_module_file(f, params, why, sizeof why) != 0) {
      std::fprintf(stderr, "tvapp: %s not loaded: %s\n", f, why);
      std::printf("Cannot open %s!\n", f + 6);
    }
  }

  int status = 0;
  int fd = hd::open("/dev/hwaccess0", O_RDWR);
  if (fd < 0) {
    std::perror("tvapp: /dev/hwaccess0");
    status = 1;
  } else {
    hd::close(fd);
  }

  board::power_off();
  return status;
}
