// The chip library's NVM configuration file (/etc/m410_nvm.conf) as the
// core services load it at their start (VyrCore_NvmLoadFile), then written
// back by the store's parser in its copying form (VyrCore_NvmLoad with an
// output, as VyrCore_NvmWriteFile writes the new file) and that copy loaded
// again: a file that loads must come back from its write-back as the same
// store, slot for slot, or the target stops (a write-back that loses or
// changes a value).
//
// Input: the file's text. The core services run on one host machine for
// the process; the file lies under its board root.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_quiet.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/fs/boardfs.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/core/vyrcore_nvm.h"
#include "tvapp/chiplib/core/vyrcore_shared.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// Never destroyed: the board's keeper removes the root when the process ends.
vyrtest::TestMachine* g_machine = nullptr;

struct Store {
  uint32_t value[kNvmSlots];
  uint8_t state[kNvmSlots];
};

void take(Store* s) {
  const CoreSharedData* sh = VyrCore_GetCoreShared();
  std::memcpy(s->value, sh->nvm_value, sizeof s->value);
  std::memcpy(s->state, sh->nvm_state, sizeof s->state);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzquiet::silence();
  fuzzquiet::exit_with_host_up();
  vyrtest::MachineOptions o;
  o.manual_clock = true;
  g_machine = new vyrtest::TestMachine(o);
  if (!g_machine->ok() || g_machine->load_result() != 0) std::abort();
  VyrCore_HostSetSleeper([](uint32_t) {});
  if (VyrCore_Initialize() != 0 || VyrCore_IsInitialized() != 1) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (bfs::write_file(kNvmConfigFile, data, size) != 0) std::abort();
  if (VyrCore_NvmLoadFile() != 0) return 0;
  static Store loaded, again;
  take(&loaded);

  // The write-back's copy of the file, then that copy loaded.
  char* copy = nullptr;
  size_t copy_size = 0;
  FILE* out = open_memstream(&copy, &copy_size);
  // A null file reads as an empty one.
  FILE* in = size ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : nullptr;
  if (!out || (size && !in)) std::abort();
  const int written = VyrCore_NvmLoad(in, out);
  if (in) std::fclose(in);
  std::fclose(out);
  if (written == 0) {
    FILE* back = copy_size ? fmemopen(copy, copy_size, "rb") : nullptr;
    if (VyrCore_NvmLoad(back, nullptr) != 0) {
      std::fprintf(stderr, "nvm fuzz: the write-back of a file that loads does not load:\n%.*s\n",
                   static_cast<int>(copy_size), copy);
      std::abort();
    }
    if (back) std::fclose(back);
    take(&again);
    for (uint32_t n = 0; n < kNvmSlots; ++n) {
      const bool set = (loaded.state[n] & 1) != 0;
      if (set != ((again.state[n] & 1) != 0) || (set && loaded.value[n] != again.value[n])) {
        std::fprintf(stderr, "nvm fuzz: slot %03x is %s %08x after the load, %s %08x after the write-back's load\n", n,
                     set ? "set" : "unset", loaded.value[n], (again.state[n] & 1) ? "set" : "unset", again.value[n]);
        std::abort();
      }
    }
  }
  std::free(copy);
  return 0;
}
