// The transport processor's microcode file (mpeg2.mce) through its loader
// in the chip library (HwlTspf_LoadMicrocode, HwlTspf_LoadMicrocodeEx):
// the header, the descriptor of either format, the code images and their
// checksums, the versions and parser entries, the engine loaded and
// started; then the versions read back. The instance first takes the
// board's own file, so that every input meets the same engine and store;
// a file the loader refuses must leave both as they were (the engine's
// starts, the code at the load address, its running byte, the instance's
// microcode fields), a file it takes must answer its versions.
//
// Input: {how, file}: bits 0-1 of the first byte pick the entry and the
// stream types (the plain load, or the extended one for transport,
// program, or both types); the file lies in a heap block of exactly its
// bytes. One host machine on the manual clock with the instance open for
// the process.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_quiet.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/chip/models/transport/mce_model.h"
#include "platform/fs/boardfs.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/tspf/hwl_tspf.h"
#include "tvapp/chiplib/transport/tspf/tspf_internal.h"
#include "tvapp/chiplib/transport/tspf/tspf_testing.h"

namespace {

constexpr uint32_t kTypes[] = {HWL_STREAM_TRANSPORT, HWL_STREAM_PROGRAM, HWL_STREAM_TRANSPORT | HWL_STREAM_PROGRAM};

// Never destroyed: the board's keeper removes its root when the process ends.
vyrtest::TestMachine* g_machine = nullptr;
HwlProcessContext* g_context = nullptr;
HWL_HANDLE g_instance = nullptr;
std::vector<uint8_t> g_board_file;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "microcode fuzz: %s\n", what);
  std::abort();
}

uint8_t* store() { return Tspf_Store(g_context->frame); }

// What a refused file must leave as it was.
struct Kept {
  uint32_t starts;
  uint64_t code;
  uint8_t running_byte;
  std::vector<uint8_t> fields;
};

Kept kept() {
  return {chip::mce::starts(), chip::mce::code_word(0x100), chip::mce::data_byte(10),
          std::vector<uint8_t>(store() + kTspfLoadedTypes, store() + kTspfPsiRegBase)};
}

void boot() {
  if (g_machine) return;
  fuzzquiet::silence();
  fuzzquiet::exit_with_host_up();
  tspftest::set_stamp(tspftest::Stamp::kLeap);
  VyrCore_HostSetSleeper([](uint32_t) {});
  vyrtest::MachineOptions o;
  o.manual_clock = true;
  o.tspf_microcode = VYR_TSPF_MICROCODE;
  g_machine = new vyrtest::TestMachine(o);
  if (!g_machine->ok() || g_machine->load_result() != 0) fail("the host machine did not start");
  if (Hwl_Open(0, &g_context) != 0) fail("Hwl_Open");
  uint32_t exist = 0;
  if (HwlTspf_Open(&g_instance, g_context, 1, HWL_MODE_SHARED, &exist) != 0) fail("HwlTspf_Open");
  g_board_file.resize(64 * 1024);
  const long n = bfs::read_file("/usr/local/microcode/mpeg2.mce", g_board_file.data(), g_board_file.size());
  if (n <= 0) fail("the board's microcode file");
  g_board_file.resize(static_cast<size_t>(n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  boot();
  if (HwlTspf_LoadMicrocode(g_instance, g_board_file.data(), static_cast<uint32_t>(g_board_file.size())) != 0)
    fail("the board's own file did not load");
  const Kept before = kept();
  const uint32_t how = data[0] & 3u;
  const size_t n = size - 1;
  auto* file = static_cast<uint8_t*>(std::malloc(n ? n : 1));
  std::memcpy(file, data + 1, n);
  const int r = how == 0 ? HwlTspf_LoadMicrocode(g_instance, file, static_cast<uint32_t>(n))
                         : HwlTspf_LoadMicrocodeEx(g_instance, file, static_cast<uint32_t>(n), kTypes[how - 1]);
  std::free(file);
  if (r == HWL_TSPF_ERROR_BAD_MICROCODE) {
    const Kept after = kept();
    if (after.starts != before.starts) fail("a refused file started the engine");
    if (after.code != before.code || after.running_byte != before.running_byte)
      fail("a refused file changed the engine");
    if (after.fields != before.fields) fail("a refused file changed the instance's microcode fields");
  } else if (r != 0 && r != 3 && r != 27) {
    std::fprintf(stderr, "microcode fuzz: the load answered %d\n", r);
    std::abort();
  }
  if (!chip::mce::running()) fail("the engine stopped");
  for (uint32_t type : {HWL_STREAM_TRANSPORT, HWL_STREAM_PROGRAM}) {
    int32_t v[3] = {0, 0, 0};
    const int got = HwlTspf_GetMicrocodeVersion(g_instance, type, &v[0], &v[1], &v[2]);
    const bool loaded = (Tspf_Word(store(), kTspfLoadedTypes) & type) != 0;
    if (got != (loaded ? 0 : HWL_TSPF_ERROR_NO_MICROCODE)) fail("a version answer of another loaded type");
  }
  return 0;
}
