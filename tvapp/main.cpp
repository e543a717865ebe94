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

bool parse(int argc, char** argv, HostOptions* o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--board-root" && i + 1 < argc) {
      o->root = argv[++i];
    } else if (a == "--hwaccess-debug" && i + 1 < argc) {
      o->hwaccess_params = std::string("debug=") + argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--board-root DIR] [--hwaccess-debug N]\n", argv[0]);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  HostOptions opt;
  if (!parse(argc, argv, &opt)) return 2;

  board::Options bo;
  bo.root = opt.root.c_str();
  bo.modules = host_modules();
  bo.module_count = kHostModuleCount;
  if (board::power_on(bo) != 0) {
    std::fprintf(stderr, "tvapp: cannot start the host board in %s\n", opt.root.c_str());
    return 1;
  }

  // Board start-up: the soft-float module, hwaccess, then FUSE.
  const char* files[] = {"/KOVA/softfloat.ko", "/KOVA/hwaccess.ko", "/KOVA/fuse.ko"};
  for (const char* f : files) {
    const char* params = std::strcmp(f, "/KOVA/hwaccess.ko") == 0 ? opt.hwaccess_params.c_str() : "";
    if (board::load_module_file(f, params) != 0) std::printf("Cannot open %s!\n", f + 6);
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
