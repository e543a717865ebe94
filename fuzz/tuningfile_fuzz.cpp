// The tuning tool's file requests to the tuning server's module "other"
// (29), through the tuning core's entries as the server calls them
// (DTT_SetParameter, DTT_GetParameter): the files the tool reads (24
// opens a path of the board, 25 reads its next words), the tuning-data
// transfers into board control (20 starts one by name and size, 21 and 22
// bring packages, 23 ends it) and the file index (15). The board holds
// regular files, a folder, a FIFO, an empty file, a link inside the board
// and one that leads out of it to a file of the host; nothing of that
// file may ever come back in a read.
//
// Input: requests, each {opcode, count (2 bytes, little-endian), length
// (2 bytes), bytes}: bits 0-2 of the opcode byte pick 15, 20, 21, 22, 23,
// 24 or 25 (7: 25 again), bit 7 a get rather than a set; the bytes open
// the request's values, a heap block of exactly the largest values array
// (kDttMaxValues words), the rest zero (for 25 only the first word, the
// count, so that what else it holds came from the file). Every input
// starts with no file open and no transfer running.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_quiet.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/board/board_keeper.h"
#include "platform/fs/boardfs.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/nvm/bcm_nvm.h"
#include "tvapp/BCM/settings/bcm_dtt.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/tuning/dtt_core.h"
#include "tvapp/tuning/dtt_modules.h"

namespace {

constexpr int32_t kOpcodes[8] = {15, 20, 21, 22, 23, 24, 25, 25};
constexpr char kSecret[] = "NOT-OF-THE-BOARD";  // what the file outside the board holds
constexpr int kMostRequests = 64;

// Never destroyed: the board's keeper removes its root when the process ends.
vyrtest::TestMachine* g_machine = nullptr;
// The folder of the host's file outside the board, never destroyed: its keeper removes it when the process ends,
// however it ends (the replay's exit runs no exit handlers).
board::ScratchRoot* g_outside_folder = nullptr;
std::string g_outside;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "tuning file fuzz: %s\n", what);
  std::abort();
}

std::string host(const char* target) {
  char path[PATH_MAX];
  if (bfs::resolve(target, path, sizeof path) != 0) fail("a board path");
  return path;
}

void put(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) fail("a file of the board");
  std::fclose(f);
}

void boot() {
  if (g_machine) return;
  fuzzquiet::silence();
  fuzzquiet::exit_with_host_up();
  g_bcmDbg = 0;
  g_machine = new vyrtest::TestMachine();
  if (!g_machine->ok() || g_machine->load_result() != 0) fail("the host machine did not start");
  HwlProcessContext* context = nullptr;
  if (Hwl_Open(0, &context) != 0) fail("Hwl_Open");
  if (bcm_NvmMount() != 0) fail("bcm_NvmMount");
  if (bfs::mkdirs("/mnt/nvram/dtt/folder") != 0) fail("the NVRAM folder");
  bcm_dtt_HostForget();
  DTT_HostForget();
  bcm_dtt_AttachTuning();  // board control's services, as its start hands them over
  if (DTT_Initialize() != 0) fail("DTT_Initialize");
  // The host's file outside the board.
  g_outside_folder = new board::ScratchRoot("vyr-tuning-fuzz");
  if (!g_outside_folder->ok()) fail("a folder outside the board");
  g_outside = g_outside_folder->path();
  std::string secret;
  while (secret.size() < 4096) secret += kSecret;
  put(g_outside + "/secret", secret);
  const std::string dtt = host("/mnt/nvram/dtt");
  put(dtt + "/eight.bin", std::string("\1\0\0\0\2\0\0\0", 8));
  put(dtt + "/big.bin", std::string(5 * 4 * kDttMaxValues, 'Z'));
  put(dtt + "/empty.bin", "");
  if (::mkfifo((dtt + "/fifo").c_str(), 0600) != 0) fail("the FIFO");
  if (::symlink((g_outside + "/secret").c_str(), (dtt + "/out").c_str()) != 0) fail("the link out");
  if (::symlink("eight.bin", (dtt + "/in").c_str()) != 0) fail("the link in");
}

bool holds_secret(const int32_t* values) {
  const auto* bytes = reinterpret_cast<const char*>(values);
  return memmem(bytes, 4 * kDttMaxValues, kSecret, 8) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  boot();
  DttOther_HostForget();
  bcm_dtt_HostForget();
  auto* values = static_cast<int32_t*>(std::malloc(4 * kDttMaxValues));
  size_t at = 0;
  for (int i = 0; i < kMostRequests && at + 5 <= size; ++i) {
    const uint8_t op = data[at];
    const uint32_t count = data[at + 1] | static_cast<uint32_t>(data[at + 2]) << 8;
    size_t n = data[at + 3] | static_cast<size_t>(data[at + 4]) << 8;
    at += 5;
    if (n > size - at) n = size - at;
    if (n > 4 * kDttMaxValues) n = 4 * kDttMaxValues;
    const int32_t opcode = kOpcodes[op & 7];
    // A read's values are its count alone: what else they hold came from the file.
    std::memset(values, 0, 4 * kDttMaxValues);
    std::memcpy(values, data + at, opcode == 25 && n > 4 ? 4 : n);
    at += n;
    auto* words = reinterpret_cast<uint32_t*>(values);
    const int r = op & 0x80 ? DTT_GetParameter(nullptr, kDttOtherId, 0, opcode, count, words)
                            : DTT_SetParameter(nullptr, kDttOtherId, 0, opcode, count, words);
    if (opcode == 24 && r != 0 && values[0] != 0) fail("a refused path with a size");
    if (opcode == 25 && holds_secret(values)) fail("a read brought bytes of a file outside the board");
  }
  std::free(values);
  DttOther_HostForget();
  bcm_dtt_HostForget();
  return 0;
}
