// The tuning module "other" (id 29): register bit fields of chip 0, the
// panel-interface bits of the LCD debug opcodes, the backlight, the
// tool's reading of files of the set and the tuning-data transfers into
// board control.
#include "tvapp/tuning/dtt_other.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/fs/boardfs.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/tuning/dtt_console.h"
#include "tvapp/tuning/dtt_core.h"
#include "tvapp/tuning/dtt_modules.h"

namespace {

constexpr uint32_t kOpcodes = 26;
constexpr uintptr_t kOtherHandle = 16;

DttHandleSlot g_slots[kDttSlotCount];
DttOpcodeFn g_table[kOpcodes];
DttModule g_module = {kDttOtherId, "other", kDttSlotCount, g_slots, DttOther_Handler, DttOther_Open, DttOther_Close};
const DttOpcodeTable kTable = {
    kDttOtherId, " Wrong Command for OTHER module \n", " Not Supported Opcode for OTHER module \n", false, kOpcodes,
    g_table};

// The file the tool reads with opcodes 24 and 25.
FILE* g_file;
uint32_t g_file_size;

uint32_t field_mask(uint32_t width) { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1; }
// `v` shifted left by `bit`, as a 32-bit register sees it (nothing past bit 31).
uint32_t shifted(uint32_t v, uint32_t bit) { return bit >= 32 ? 0 : v << bit; }

// ---- LCD debug bits ---------------------------------------------------------------------------

struct LcdField {
  uint32_t reg, bit, width;
};
// Opcodes 1 to 10 (0: nothing is written).
constexpr LcdField kLcdFields[11] = {
    {0, 0, 0}, {0x1758, 3, 1}, {0x1758, 4, 2}, {0x1758, 14, 1}, {0x176C, 22, 1}, {0, 0, 0},
    {0, 0, 0}, {0x954, 0, 32}, {0x954, 0, 32}, {0x954, 0, 32},  {0x954, 0, 32},
};
constexpr uint32_t kStrobeReg = 0x179C;
constexpr uint32_t kStrobeBit = 0x400;

int32_t lcd_debug(DttParamRequest* r, int32_t opcode) {
  const int32_t* v = r->values;
  if (!v) return kDttOk;
  if (opcode == 11) {
    if (v[1] != 1) return kDttOk;
    const uint32_t reg = VyrCore_ReadReg32(0, kStrobeReg);
    VyrCore_WriteReg32(0, kStrobeReg, reg | kStrobeBit);
    const uint32_t data = ((reg | kStrobeBit) & ~0xFFu) | static_cast<uint32_t>(v[0]);
    VyrCore_WriteReg32(0, kStrobeReg, data);
    VyrCore_WriteReg32(0, kStrobeReg, data & ~kStrobeBit);
    return kDttOk;
  }
  const LcdField& f = kLcdFields[opcode];
  if (f.reg) DttOther_WriteRegBits(f.reg, f.bit, f.width, static_cast<uint32_t>(v[0]));
  return kDttOk;
}

// ---- Register fields ----------------------------------------------------------------------------

int32_t reg_read(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  uint32_t value = 0;
  DttOther_ReadRegBits(static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[2]), &value);
  v[3] = static_cast<int32_t>(value);
  return kDttOk;
}

int32_t reg_write(DttParamRequest* r, int32_t) {
  const int32_t* v = r->values;
  if (!v) return kDttOk;
  DTT_DebugPrint("========= Write Register =============\n");
  DTT_DebugPrint("reg addr = 0x%X\n", static_cast<unsigned>(v[0]));
  DTT_DebugPrint("reg bit  = %d\n", static_cast<int>(v[1]));
  DTT_DebugPrint("reg len  = %d\n", static_cast<int>(v[2]));
  DTT_DebugPrint("reg val  = 0x%X\n", static_cast<unsigned>(v[3]));
  DttOther_WriteRegBits(static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[2]),
                        static_cast<uint32_t>(v[3]));
  return kDttOk;
}

// ---- Backlight and the file index ---------------------------------------------------------------

int32_t backlight(DttParamRequest* r, int32_t) {
  if (!r->values) return kDttOk;
  if (r->direction == kDttSet) {
    if (const auto set = DTT_BoardOps()->set_backlight_level)
      set(static_cast<float>(static_cast<uint32_t>(r->values[0])));
  } else if (r->direction == kDttGet) {
    dtt_console("Not supported get DTT_Pic_Backlight!\n");
    std::fflush(stdout);
  }
  return kDttOk;
}

int32_t file_index(DttParamRequest* r, int32_t) {
  if (!r->values) return kDttOk;
  if (r->direction == kDttSet) {
    if (const auto set = DTT_BoardOps()->set_file_index) set(static_cast<uint32_t>(r->values[0]));
  } else if (r->direction == kDttGet) {
    const auto get = DTT_BoardOps()->get_file_index;
    r->values[0] = static_cast<int32_t>(get ? get() : 0);
  }
  return kDttOk;
}

// ---- Tuning-data transfers ------------------------------------------------------------------------

// The bytes a package holds: the words the caller passes, at most one
// values array.
uint32_t package_bytes(const DttParamRequest* r) {
  const uint32_t words = r->count < kDttMaxValues ? r->count : kDttMaxValues;
  return 4 * words;
}

int32_t transfer(DttParamRequest* r, int32_t opcode) {
  const int32_t* v = r->values;
  const DttBoardOps& board = *DTT_BoardOps();
  switch (opcode) {
    case 20: {
      if (!v) break;
      char name[kDttNameBytes];
      std::memcpy(name, v, sizeof name);
      name[sizeof name - 1] = 0;
      if (board.start_transfer) board.start_transfer(name, static_cast<uint32_t>(v[8]));
      break;
    }
    case 21:
      if (v && board.transfer_data) board.transfer_data(v, package_bytes(r));
      break;
    case 22:
      if (v && board.transfer_data2) board.transfer_data2(v, package_bytes(r));
      break;
    default:
      if (board.complete_transfer) board.complete_transfer();
      break;
  }
  return kDttOk;
}

// ---- Files read by the tool -------------------------------------------------------------------

void close_file() {
  if (g_file) std::fclose(g_file);
  g_file = nullptr;
  g_file_size = 0;
}

int32_t open_file(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  const char* path = reinterpret_cast<const char*>(v);
  // The path lies within the values array.
  if (strnlen(path, 4 * kDttMaxValues) >= 4 * kDttMaxValues) {
    DTT_ErrorPrint("DTT:ERROR! the file name does not end within its values\n");
    v[0] = 0;
    return -1;
  }
  dtt_console("DTT:Reading file: %s\n", path);
  // Only files of the board: a path that climbs out of the board root, or
  // a link that leads out of it, is refused.
  char host[PATH_MAX];
  if (bfs::resolve(path, host, sizeof host) != 0) {
    dtt_console("DTT:ERROR! %s lies outside the board's file system, refused\n", path);
    std::fflush(stdout);
    v[0] = 0;
    return -1;
  }
  // Only a regular file of one link is read (a FIFO or a device would stop
  // the server; a hard link planted beneath the root names a host file).
  uint32_t size = 0;
  const int fd = bfs::open(path, O_RDONLY | O_NONBLOCK);
  struct stat st;
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_size > 0) {
    size = st.st_size > 0x7FFFFFFF ? 0x7FFFFFFFu : static_cast<uint32_t>(st.st_size);
  }
  dtt_console("DTT:Size: %d\n", static_cast<int>(size));
  std::fflush(stdout);
  if (size != 0) {
    close_file();
    ::fcntl(fd, F_SETFL, 0);
    g_file = ::fdopen(fd, "rb");
    if (g_file) g_file_size = size;
    if (!g_file) ::close(fd);
  } else if (fd >= 0) {
    ::close(fd);
  }
  v[0] = static_cast<int32_t>(size);
  return kDttOk;
}

int32_t read_segment(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  if (!g_file) {
    v[0] = 0;
    dtt_console("DTT:ERROR! the file poniter is null!\n");
    std::fflush(stdout);
    return kDttOk;
  }
  // The tool names the segment's words; at most one values array of them.
  uint32_t n = v[0] < 0 ? 0 : static_cast<uint32_t>(v[0]);
  if (n > kDttMaxValues) n = kDttMaxValues;
  dtt_console("DTT:this seg read length: %d\n", static_cast<int>(4 * n));
  std::fflush(stdout);
  std::fread(v, 4, n, g_file);
  if (std::feof(g_file) || std::ferror(g_file)) close_file();
  return kDttOk;
}

}  // namespace

int32_t DttOther_WriteRegBits(uint32_t offset, uint32_t first_bit, uint32_t width, uint32_t value) {
  const uint32_t old = VyrCore_ReadReg32(0, offset);
  DTT_DebugPrint(">>> read back from 0x%X : 0x%X\n", offset, old);
  // The value is not cut to the width: its higher bits reach the fields above.
  const uint32_t now = shifted(value, first_bit) | (old & ~shifted(field_mask(width), first_bit));
  DTT_DebugPrint(">> Set Reg: 0x%x = 0x%x\n", offset, now);
  VyrCore_WriteReg32(0, offset, now);
  return 0;
}

int32_t DttOther_ReadRegBits(uint32_t offset, uint32_t first_bit, uint32_t width, uint32_t* value) {
  const uint32_t reg = VyrCore_ReadReg32(0, offset);
  DTT_DebugPrint(">>> read back from 0x%X : 0x%X\n", offset, reg);
  *value = first_bit >= 32 ? 0 : (reg & shifted(field_mask(width), first_bit)) >> first_bit;
  return 0;
}

int32_t DttOther_Open(HWL_HANDLE* handle, HwlProcessContext*, int32_t) {
  *handle = reinterpret_cast<HWL_HANDLE>(kOtherHandle);
  DTT_DebugPrint("Open Other Handle: 0x%x(%d) \n", static_cast<unsigned>(kOtherHandle), static_cast<int>(kOtherHandle));
  return 0;
}

int32_t DttOther_Close(HWL_HANDLE) { return 0; }

int32_t DttOther_Handler(DttParamRequest* request) { return DTT_HandleRequest(kTable, request); }

void DttOther_Init() {
  DTT_ResetModule(&g_module, g_table, kOpcodes);
  for (int32_t k = 1; k <= 11; ++k) g_table[k] = lcd_debug;
  g_table[12] = reg_read;
  g_table[13] = reg_write;
  g_table[14] = backlight;
  g_table[15] = file_index;
  for (int32_t k = 20; k <= 23; ++k) g_table[k] = transfer;
  g_table[24] = open_file;
  g_table[25] = read_segment;
  DTT_RegisterModule(kDttOtherId, &g_module);
}

bool DttOther_FileOpen() { return g_file != nullptr; }

void DttOther_HostForget() { close_file(); }
