// The transport-stream input component: instance life cycle across the
// processes of the chip, pipe connections with their pin and option
// checks, port options, output routing and power events.
#include <cstring>
#include <initializer_list>

#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/ieee1394/hwl_1394.h"
#include "tvapp/chiplib/os/os_console.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_wrappers.h"
#include "tvapp/chiplib/transport/tspf/hwl_tspf.h"
#include "tvapp/chiplib/transport/tspi/hwl_tspi.h"

namespace {

constexpr uint32_t kName = 1;
constexpr uint32_t kPartyTspf = HWL_TSPF;
constexpr uint32_t kPartySi = HWL_SI;
constexpr uint32_t kResourceKind = HWL_TSPI;
// Registered once by each successful open and freed once by each close; connections use numbers
// from 0x14000 up, so the two kinds do not collide.
constexpr uint32_t kInstanceResource = 0x10000;
constexpr uint32_t kOutputStrap = 0x101;

// The register map.
constexpr uint32_t kPortA = 0x7000, kPortB = 0x7004, kOob = 0x7008, kOption1 = 0x700c;
constexpr uint32_t kBm1Clock = 0x7010;
// Indexed by pipe. Pipe 0's register lies apart from the other three, so the address cannot be
// computed from the index. Bits 0 to 3 hold the source code that Tspi_GetPipeSource decodes.
constexpr uint32_t kPipeSource[kTspiPipes] = {0x7088, 0x706c, 0x7070, 0x7074};
constexpr uint32_t kOutput = 0x7a38;

// Mask of bits from..to, both ends included. A top bit of 31 is handled apart because shifting a
// 32-bit value by 32 is undefined. Bits 14 to 31 give 0xFFFFFFFF & ~0x3FFF = 0xFFFFC000.
uint32_t mask_of(uint32_t from, uint32_t to) {
  return (to >= 31 ? 0xFFFFFFFFu : (1u << (to + 1)) - 1) & ~((1u << from) - 1);
}
// Read-modify-write of one bit field: the register's other bits are written back as read, and
// value bits too wide for the field are dropped. Each call is a register write of its own, which
// the strobe sequences depend on.
void put(uint32_t chip, uint32_t reg, uint32_t from, uint32_t to, uint32_t value) {
  const uint32_t m = mask_of(from, to);
  const uint32_t old = VyrCore_ReadReg32(static_cast<int>(chip), reg);
  VyrCore_WriteReg32(static_cast<int>(chip), reg, (old & ~m) | ((value << from) & m));
}
uint32_t get(uint32_t chip, uint32_t reg, uint32_t from, uint32_t to) {
  return (VyrCore_ReadReg32(static_cast<int>(chip), reg) & mask_of(from, to)) >> from;
}

TspiProcess* process_record(HwlProcessContext* context) { return reinterpret_cast<TspiProcess*>(context->tspi); }
TspiShared* shared_of(HwlProcessContext* context) {
  return reinterpret_cast<TspiShared*>(reinterpret_cast<uint8_t*>(context->frame) + kHwlFramexTspi.offset);
}

// Turns a handle into the process record, or null if it is not open. The last close in a process
// zeroes name, type word and context, so an old handle is refused until the process opens the
// component again and refills the same record.
TspiProcess* checked(HWL_HANDLE handle) {
  auto* p = static_cast<TspiProcess*>(handle);
  if (!p || p->name != static_cast<int32_t>(kName) || p->type_word != kTspiTypeWord || !p->context) return nullptr;
  return p;
}
uint32_t chip_of(TspiProcess* p) { return p->context->frame->chip; }

// Refuses the listed keys and lets any other number through, including 0 and values with several
// bits. On a connect, such numbers are stopped later by check_conflicts, which finds no rule for
// them.
bool port_available(uint32_t key) {
  return key != 32 && key != 64 && key != 128 && key != 1024 && key != 2048 && key != 4096;
}

uint32_t lowest_bit(uint32_t key) {
  for (uint32_t b = 0; b < 15; ++b) {
    if (key & (1u << b)) return b;
  }
  return 15;
}
// Packs pipe and port into one resource number: pipe 2 on key 8 gives 0x14000 | 0x200 | 3 =
// 0x14203. Connect and disconnect must build the same number, or the free would not match the
// allocation.
uint32_t connection_resource(uint32_t pipe, uint32_t key) {
  return 0x14000u | ((pipe << 8) & 0x3f00u) | lowest_bit(key);
}

// The conflict table: the keys a port may not share pins with, and whether
// it takes option 1.
struct PortRule {
  uint32_t key, refused;
  bool option1;
};
// clang-format off
constexpr PortRule kRules[] = {
    {1, 2 | 4, false}, {2, 1, true},  {4, 1, true},    {8, 16 | 32, false}, {16, 8, true},
    {32, 8, true},     {64, 0, true}, {128, 256, false}, {256, 128, false}, {512, 0, false},
    {1024, 0, false},
};
// clang-format on
const PortRule* rule_of(uint32_t key) {
  for (const PortRule& r : kRules) {
    if (r.key == key) return &r;
  }
  return nullptr;
}

// Decides from the chip-wide slots whether a port may be connected with this option; it changes
// nothing. Pin conflicts are tested before the option, so they win when both apply.
int check_conflicts(const TspiShared* s, uint32_t key, uint32_t option) {
  const PortRule* rule = rule_of(key);
  if (!rule) return HWL_TSPI_ERROR_PORT;
  for (const TspiPipeSlot& slot : s->slot) {
    if (slot.connected && (slot.key & rule->refused)) return HWL_TSPI_ERROR_PORT;
  }
  if (!rule->option1) return option == 0 ? 0 : HWL_TSPI_ERROR_OPTION;
  // Option 1 has a single selector field for the whole chip, so one key at a time can hold it, and
  // pipes sharing a key must agree on the option. With pipe 0 on key 2 with option 1, key 16 is
  // refused with option 1 but accepted with option 0, and key 2 is refused with option 0.
  for (const TspiPipeSlot& slot : s->slot) {
    if (!slot.connected) continue;
    if (option == 1 && slot.key != key && slot.option == 1) return HWL_TSPI_ERROR_OPTION;
    if (option == 1 && slot.key == key && slot.option != 1) return HWL_TSPI_ERROR_OPTION;
    if (option == 0 && slot.key == key && slot.option != 0) return HWL_TSPI_ERROR_OPTION;
  }
  return option <= 1 ? 0 : HWL_TSPI_ERROR_OPTION;
}

bool key_in_use(const TspiShared* s, uint32_t key) {
  for (const TspiPipeSlot& slot : s->slot) {
    if (slot.connected && slot.key == key) return true;
  }
  return false;
}

// The strobe sequence that latches a port's mode: four single-bit writes.
void strobe(uint32_t chip, uint32_t reg, const uint32_t (&steps)[4][2]) {
  for (const auto& s : steps) put(chip, reg, s[0], s[0], s[1]);
}

// Selector codes for the three framed keys 2, 4 and 16; the final 5 stands for key 16.
// Tspi_GetPipeSource compares against the same codes, so both places must change together.
uint32_t option1_code(uint32_t key) { return key == 2 ? 1 : key == 4 ? 2 : 5; }

// Opens the 1394 link, sets it up, and connects the pipe to it. Link option 2 is set to 0 first
// and to 1 after the other options and the pipe's framing are in place. On any failure the link is
// closed again; the record gets it once every step has succeeded, and from then on
// HwlTspi_Disconnect closes it.
int connect_1394(TspiProcess* p, HWL_HANDLE pipe) {
  HWL_HANDLE link = nullptr;
  if (Hwl1394_Open(&link, p->context, 1) != 0 || !link) return HWL_TSPI_ERROR_PORT;
  int result = 0;
  if (Hwl1394_SetOption(link, 2, 0) != 0 || Hwl1394_SetOption(link, 0, 0) != 0 || Hwl1394_SetOption(link, 1, 1) != 0) {
    result = HWL_TSPI_ERROR_PORT;
  } else if (Tspf_SetPipeOption(pipe, HWL_TSPF_BYTE_FRAMING_REQUIRED, 1) != 0) {
    result = HWL_TSPI_ERROR_PIPE;
  } else if (Hwl1394_SetOption(link, 2, 1) != 0) {
    result = HWL_TSPI_ERROR_PORT;
  } else if (Tspf_SourceConnect(pipe, 256) != 0) {
    result = HWL_TSPI_ERROR_PIPE;
  }
  if (result != 0) {
    Hwl1394_Close(link);
    return result;
  }
  VyrCoreMutexGuard lock(p->mutex);
  p->link = link;
  return 0;
}

// The port's programming for a connection (first use: no connected slot
// carries the key yet).
int program_port(TspiProcess* p, HWL_HANDLE pipe, uint32_t key, uint32_t option, bool first_use) {
  const uint32_t chip = chip_of(p);
  if (key == 256) return connect_1394(p, pipe);
  const bool framed = key == 2 || key == 4 || key == 16;
  if (framed && Tspf_SetPipeOption(pipe, HWL_TSPF_BYTE_FRAMING_REQUIRED, 1) != 0) return HWL_TSPI_ERROR_PIPE;
  // The port's mode is latched for its first pipe. When another pipe already runs from this key
  // the strobes are skipped, so the port is not switched again under a running stream.
  if (first_use) {
    switch (key) {
      // Bit 1 is the strobe here: it rises, mode bit 0 is set, and it falls. Keys 1 and 8 latch a
      // 1, keys 2 and 16 a 0. Key 4 swaps the roles, with bit 2 as strobe and bit 1 held low.
      case 1: strobe(chip, kPortA, {{2, 0}, {1, 1}, {0, 1}, {1, 0}}); break;
      case 2: strobe(chip, kPortA, {{2, 0}, {1, 1}, {0, 0}, {1, 0}}); break;
      case 4: strobe(chip, kPortA, {{1, 0}, {2, 1}, {0, 0}, {2, 0}}); break;
      case 8: strobe(chip, kPortB, {{2, 0}, {1, 1}, {0, 1}, {1, 0}}); break;
      case 16: strobe(chip, kPortB, {{2, 0}, {1, 1}, {0, 0}, {1, 0}}); break;
      default: break;
    }
  }
  if (Tspf_SourceConnect(pipe, key) != 0) return HWL_TSPI_ERROR_PIPE;
  // The field holds the divisor less one, so 12 divides by 13. Connecting key 512 thus replaces a
  // rate set earlier through HwlTspi_SetPortConfig.
  if (key == 512) put(chip, kBm1Clock, 14, 31, 12);
  if (framed && option == 1) {
    // A selector still holding a code is cleared and bit 4 pulsed before the new code goes in;
    // from 0 the code is written directly.
    if (get(chip, kOption1, 0, 2) != 0) {
      put(chip, kOption1, 0, 2, 0);
      put(chip, kOption1, 4, 4, 1);
      put(chip, kOption1, 4, 4, 0);
    }
    put(chip, kOption1, 0, 2, option1_code(key));
  }
  return 0;
}

// The call's result is not looked at. The index starts at 0xFFFFFFFF, so if the call leaves it
// unset, the callers' test against kTspiPipes refuses the pipe.
uint32_t pipe_index(HWL_HANDLE pipe) {
  uint32_t index = 0xFFFFFFFFu;
  Tspf_GetPipeIndex(pipe, &index);
  return index;
}

// Whether the output may be driven: the board's strap and the 1394 mode bit
// must agree.
bool output_usable(uint32_t chip) {
  const bool strap = VyrCore_TestStrapField(static_cast<int>(chip), kOutputStrap) == 1;
  const bool link_mode = get(chip, kOutput, 24, 24) == 1;
  return strap != link_mode;
}

// Port options: the bit for keys 1/2 and 8/16, and for key 4.
struct PortOption {
  uint32_t bit, bit_key4;
  uint32_t low, high;  // allowed values
  uint32_t set_when;   // the value that sets the bit (0: the value itself)
};
// clang-format off
constexpr PortOption kPortOptions[10] = {
    {}, {10, 18, 0, 1, 0}, {11, 19, 1, 2, 1}, {12, 20, 0, 1, 0}, {13, 21, 1, 2, 1},
    {8, 16, 0, 1, 0},      {9, 17, 1, 2, 1},  {7, 24, 1, 2, 1},  {15, 23, 1, 2, 1}, {14, 22, 1, 2, 2},
};
// clang-format on
uint32_t bit_value(const PortOption& o, uint32_t value) { return o.set_when == 0 ? value : value == o.set_when; }
// The inverse of bit_value. For options with values 1 and 2, a clear bit means the value that does
// not set it: with set_when 1 it reads as 2, with set_when 2 as 1.
uint32_t value_of(const PortOption& o, uint32_t bit) {
  if (o.set_when == 0) return bit;
  return bit ? o.set_when : (o.set_when == 1 ? 2 : 1);
}
uint32_t port_register(uint32_t key) { return key == 8 || key == 16 ? kPortB : kPortA; }
bool has_port_options(uint32_t key) { return key == 1 || key == 2 || key == 4 || key == 8 || key == 16; }

}  // namespace

// The first opener on the chip claims the shared record and resets the hardware; later ones raise
// the count. Within a process, repeated opens answer the same handle and raise the process count,
// so each needs its own close.
int HwlTspi_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists) {
  if (!context || !Hwl_ContextValid(context)) return HWL_ERROR_INVALID_HANDLE;
  if (name != kName) return HWL_ERROR_INVALID_NAME;
  if (!context->frame) return HWL_TSPI_ERROR_NOT_INITIALIZED;
  if (!handle || !exists) return HWL_ERROR_NULL_POINTER;
  const uint32_t chip = context->frame->chip;
  TspiProcess* p = process_record(context);
  if (!p->named_mutex) p->named_mutex = VyrCore_MutexCreate(TspiLockKey(chip));
  if (!p->named_mutex) return HWL_ERROR_CORE_DRIVER;
  TspiShared* s = shared_of(context);
  {
    VyrCoreMutexGuard named(p->named_mutex);
    bool first = false;
    if (s->owner == static_cast<int32_t>(kName)) {
      // The mode tested is the one the first opener stored. A refused open clears the handle but
      // leaves *exists as it was.
      if (s->mode == static_cast<int32_t>(HWL_MODE_EXCLUSIVE)) {
        *handle = nullptr;
        return HWL_ERROR_NOT_SHARED;
      }
      ++s->count;
      *exists = 1;
    } else {
      first = true;
      *exists = 0;
      s->count = 1;
      s->owner = static_cast<int32_t>(kName);
      s->mode = static_cast<int32_t>(mode);
    }
    if (!p->mutex) p->mutex = VyrCore_MutexCreate(0);
    if (!p->mutex) {
      // Undoes the claim made above: a first opener wipes the whole record so that the next open
      // is first again, a later one takes back its count.
      if (first) std::memset(s, 0, sizeof *s);
      else --s->count;
      return HWL_ERROR_CORE_DRIVER;
    }
    {
      VyrCoreMutexGuard local(p->mutex);
      if (p->count == 0) {
        p->name = static_cast<int32_t>(kName);
        p->context = context;
        p->type_word = kTspiTypeWord;
        p->link = nullptr;
        std::memset(p->pipe_connected, 0, sizeof p->pipe_connected);
        p->output_connected = 0;
        p->count = 1;
      } else {
        ++p->count;
      }
    }
    // Still under the named mutex, so no other process can get past its open before the reset is
    // done. The block's clock is ungated first, ahead of the register writes; source code 0 leaves
    // a pipe without a port.
    if (first) {
      s->slot_count = kTspiPipes;
      s->powered_down = 0;
      VyrCore_PmSetBlockPower(chip, 0, 0, 0x800);
      for (uint32_t i = 0; i < kTspiPipes; ++i) {
        s->slot[i] = {};
        put(chip, kPipeSource[i], 0, 3, 0);
      }
      s->output_party = s->output_pipe = s->output_connected = 0;
      for (uint32_t reg : {kPortA, kPortB}) {
        put(chip, reg, 1, 1, 1);
        put(chip, reg, 2, 2, 1);
      }
      put(chip, kOob, 1, 1, 1);
      put(chip, kOption1, 0, 2, 0);
    }
  }
  *handle = p;
  VyrCore_HwResourceAlloc(chip, kResourceKind, 0, kInstanceResource);
  return 0;
}

// Gives back one open. The connection flags belong to the process, not to one open, so even a
// close that is not the last is refused while this process has a pipe or the output connected.
int HwlTspi_Close(HWL_HANDLE handle) {
  TspiProcess* p = checked(handle);
  if (!p) return HWL_ERROR_INVALID_HANDLE;
  for (int32_t c : p->pipe_connected) {
    if (c) return HWL_ERROR_STILL_CONNECTED;
  }
  if (p->output_connected) return HWL_ERROR_STILL_CONNECTED;
  const uint32_t chip = chip_of(p);
  TspiShared* s = shared_of(p->context);
  uint32_t count = 0;
  {
    VyrCoreMutexGuard named(p->named_mutex);
    // The kernel's clean-up lowers the open count as part of the free.
    VyrCore_HwResourceFree(chip, kResourceKind, 0, kInstanceResource);
    // Read after the free, which has already lowered it. Lowering it here as well would count one
    // close twice and reset the chip under a process that still has it open.
    count = s->count;
    if (count == 0) {
      VyrCore_PmSetBlockPower(chip, 1, 0, 0x800);
      s->powered_down = 1;
      // Owner 0 is what makes the next HwlTspi_Open take the first-opener path and set the ports
      // up afresh.
      s->owner = s->mode = 0;
      for (TspiPipeSlot& slot : s->slot) slot = {};
      s->output_party = s->output_pipe = s->output_connected = 0;
      s->slot_count = 0;
    }
  }
  // Done after the guard's scope has ended, since the guard must release the mutex before it is
  // deleted. While other opens remain on the chip, the process keeps its handle to the named mutex
  // for the next open.
  if (count == 0) {
    VyrCore_MutexDelete(p->named_mutex);
    p->named_mutex = 0;
  }
  const uint32_t mutex = p->mutex;
  bool last = false;
  {
    VyrCoreMutexGuard local(p->mutex);
    if (--p->count <= 0) {
      p->count = 0;
      p->name = 0;
      p->context = nullptr;
      p->link = nullptr;
      p->type_word = 0;
      std::memset(p->pipe_connected, 0, sizeof p->pipe_connected);
      p->output_connected = 0;
      last = true;
    }
  }
  if (last) {
    VyrCore_MutexDelete(mutex);
    p->mutex = 0;
  }
  return 0;
}

// All argument and conflict checks come before the first register write. The slot is recorded
// after the port is programmed, so a failure there leaves the pipe unconnected in the records.
int HwlTspi_Connect(HWL_HANDLE handle, uint32_t party, HWL_HANDLE pipe, uint32_t key, uint32_t option) {
  TspiProcess* p = checked(handle);
  if (!p) return HWL_ERROR_INVALID_HANDLE;
  if (party != kPartyTspf) return HWL_ERROR_BAD_ARGUMENT;
  if (!port_available(key)) return HWL_TSPI_ERROR_PORT;
  TspiShared* s = shared_of(p->context);
  const uint32_t index = pipe_index(pipe);
  if (index >= kTspiPipes || s->slot[index].connected) return HWL_TSPI_ERROR_PIPE;
  if (int r = check_conflicts(s, key, option); r != 0) return r;
  // The slot is not filled in yet, so key_in_use sees the other pipes' connections alone and tells
  // whether this is the port's first use.
  if (int r = program_port(p, pipe, key, option, !key_in_use(s, key)); r != 0) return r;
  {
    VyrCoreMutexGuard named(p->named_mutex);
    s->slot[index] = {key, option, 1};
    VyrCore_HwResourceAlloc(chip_of(p), kResourceKind, 0, connection_resource(index, key));
  }
  VyrCoreMutexGuard local(p->mutex);
  p->pipe_connected[index] = 1;
  return 0;
}

// Works in the process that made the connection, as the flag tested is in its own record. Another
// process gets HWL_ERROR_NOT_CONNECTED even though the shared slot shows the pipe as fed.
int HwlTspi_Disconnect(HWL_HANDLE handle, uint32_t party, HWL_HANDLE pipe) {
  TspiProcess* p = checked(handle);
  if (!p) return HWL_ERROR_INVALID_HANDLE;
  if (party != kPartyTspf) return HWL_ERROR_BAD_ARGUMENT;
  const uint32_t index = pipe_index(pipe);
  if (index >= kTspiPipes) return HWL_ERROR_INVALID_HANDLE;
  if (!p->pipe_connected[index]) return HWL_ERROR_NOT_CONNECTED;
  TspiShared* s = shared_of(p->context);
  // A copy, because the key is still needed for the resource number while the shared slot is being
  // cleared.
  const TspiPipeSlot slot = s->slot[index];
  if (slot.key == 128 || slot.key == 256) {
    if (Hwl1394_Close(p->link) != 0) return HWL_ERROR_INVALID_HANDLE;
    VyrCoreMutexGuard local(p->mutex);
    p->link = nullptr;
  }
  if (Tspf_SourceDisconnect(pipe) != 0) return HWL_TSPI_ERROR_PIPE;
  if (Tspf_SetPipeOption(pipe, HWL_TSPF_BYTE_FRAMING_REQUIRED, 0) != 0) return HWL_TSPI_ERROR_PIPE;
  // The option 1 selector serves all pipes fed from the port, so it is cleared when the last of
  // them leaves. With pipes 0 and 1 both on key 2 with option 1, disconnecting pipe 0 leaves the
  // selector alone and disconnecting pipe 1 zeroes it.
  bool shared_key = false;
  for (uint32_t i = 0; i < kTspiPipes; ++i) {
    if (i != index && s->slot[i].connected && s->slot[i].key == slot.key) shared_key = true;
  }
  if (!shared_key) {
    if (slot.option > 1) return HWL_TSPI_ERROR_OPTION;
    if (slot.option == 1) put(chip_of(p), kOption1, 0, 2, 0);
  }
  {
    VyrCoreMutexGuard named(p->named_mutex);
    VyrCore_HwResourceFree(chip_of(p), kResourceKind, 0, connection_resource(index, slot.key));
    s->slot[index] = {};
  }
  VyrCoreMutexGuard local(p->mutex);
  p->pipe_connected[index] = 0;
  return 0;
}

// An unconnected port is not an error: both outputs are 0 and so is the result. The first matching
// slot is enough, because check_conflicts lets pipes on one key connect only with equal options.
int HwlTspi_GetConnection(HWL_HANDLE handle, uint32_t key, int32_t* connected, int32_t* option) {
  TspiProcess* p = checked(handle);
  if (!p) return HWL_ERROR_INVALID_HANDLE;
  if (!port_available(key)) return HWL_TSPI_ERROR_PORT;
  if (!connected || !option) return HWL_ERROR_BAD_PARAMETER;
  *connected = 0;
  *option = 0;
  for (const TspiPipeSlot& slot : shared_of(p->context)->slot) {
    if (slot.connected && slot.key == key) {
      *connected = 1;
      *option = static_cast<int32_t>(slot.option);
      break;
    }
  }
  return 0;
}

// Answers from the shared record, so it also shows connections made by other processes. An unfed
// pipe gives HWL_TSPI_ERROR_PIPE and leaves the outputs unwritten.
int HwlTspi_GetPipeConnection(HWL_HANDLE handle, HWL_HANDLE pipe, uint32_t* key, uint32_t* option) {
  TspiProcess* p = checked(handle);
  if (!p) return HWL_ERROR_INVALID_HANDLE;
  if (!key || !option) return HWL_ERROR_BAD_PARAMETER;
  const uint32_t index = pipe_index(pipe);
  if (index >= kTspiPipes) return HWL_TSPI_ERROR_PIPE;
  const TspiPipeSlot& slot = shared_of(p->context)->slot[index];
  if (!slot.connected) return HWL_TSPI_ERROR_PIPE;
  *key = slot.key;
  *option = slot.option;
  return 0;
}

// Works from the registers alone and needs no open instance. The source code names the pins, and
// bit 0 of the port register, latched by the connect strobes, picks the mode: code 5 with port B's
// bit 0 clear and selector 5 gives key 16 with option 1. The option1 pointer may be null.
uint32_t Tspi_GetPipeSource(uint32_t chip, uint32_t index, uint32_t* option1) {
  if (index >= kTspiPipes) return 0;
  const uint32_t c = get(chip, kPipeSource[index], 0, 3);
  const uint32_t a = get(chip, kPortA, 0, 0), b = get(chip, kPortB, 0, 0);
  const uint32_t sel = get(chip, kOption1, 0, 2), m = get(chip, kOutput, 24, 24);
  uint32_t key = 0, flag = 0;
  switch (c) {
    case 1:
      key = a ? 1 : 2;
      flag = a ? 0 : sel == 1;
      break;
    case 2:
      key = a ? 0 : 4;
      flag = sel == 2;
      break;
    case 4:
      key = 64;
      flag = sel == 4;
      break;
    case 5:
      key = b ? 8 : 16;
      flag = b ? 0 : sel == 5;
      break;
    case 6:
      key = b ? 0 : 32;
      flag = sel == 6;
      break;
    case 8: key = m ? 256 : 128; break;
    case 9: key = 512; break;
    case 10: key = 1024; break;
    default: break;
  }
  if (option1) *option1 = flag;
  return key;
}

// Sets one signal option of a port, or with type 10 the rate of key 512. Keys 1, 2 and 4 share
// port A's register, and keys 1 and 2 even the same bits, so an option set for one of those two
// holds for both.
int HwlTspi_SetPortConfig(HWL_HANDLE handle, uint32_t key, uint32_t type, uint32_t value) {
  TspiProcess* p = checked(handle);
  if (!p) return HWL_ERROR_INVALID_HANDLE;
  if (!port_available(key)) return HWL_TSPI_ERROR_PORT;
  if (type == 0 || type > 10) return HWL_TSPI_ERROR_NO_SUCH_OPTION;
  const uint32_t chip = chip_of(p);
  if (type == 10) {
    if (value < 1 || value > 100) return HWL_TSPI_ERROR_RANGE;
    const uint32_t f = VyrCore_GetXClk();
    if (f == 0) return HWL_ERROR_CORE_DRIVER;
    // With a clock of 54000000 and value 27, d is 432000000 / 27000000 = 16 and the field gets 15.
    // Value 31 gives d = 13, hence 12, which is below the limit and refused. The zero test must
    // precede the subtraction, which would wrap.
    const uint32_t d = f * 8u / (value * 1000000u);
    if (d == 0) return HWL_TSPI_ERROR_RANGE;
    const uint32_t divider = d - 1;
    if (divider < 13 || divider > 65535) return HWL_TSPI_ERROR_RANGE;
    if (key != 512) return HWL_TSPI_ERROR_NO_SUCH_OPTION;
    put(chip, kBm1Clock, 14, 31, divider);
    return 0;
  }
  if (!has_port_options(key)) return HWL_TSPI_ERROR_NO_SUCH_OPTION;
  const PortOption& o = kPortOptions[type];
  if (value < o.low || value > o.high) return HWL_TSPI_ERROR_RANGE;
  const uint32_t reg = port_register(key);
  const uint32_t bit = key == 4 ? o.bit_key4 : o.bit;
  const uint32_t strobe_bit = key == 4 ? 2 : 1;
  // An option that already has the wanted value is left alone, which spares the port a strobe.
  // Type 9 is the exception and is written each time.
  if (type != 9 && value_of(o, get(chip, reg, bit, bit)) == value) return 0;
  // The option bit changes while the strobe bit is high, and the fall latches it. The strobe bit
  // is the one the connect sequences use: bit 2 for key 4, bit 1 for the others.
  put(chip, reg, strobe_bit, strobe_bit, 1);
  put(chip, reg, bit, bit, bit_value(o, value));
  put(chip, reg, strobe_bit, strobe_bit, 0);
  return 0;
}

int HwlTspi_GetPortConfig(HWL_HANDLE handle, uint32_t key, uint32_t type, uint32_t* value) {
  TspiProcess* p = checked(handle);
  if (!p) return HWL_ERROR_INVALID_HANDLE;
  if (!port_available(key)) return HWL_TSPI_ERROR_PORT;
  if (type == 0 || type > 10) return HWL_TSPI_ERROR_NO_SUCH_OPTION;
  if (!value) return HWL_ERROR_BAD_PARAMETER;
  const uint32_t chip = chip_of(p);
  if (type == 10) {
    if (key != 512) return HWL_TSPI_ERROR_NO_SUCH_OPTION;
    *value = VyrCore_GetXClk() * 8u / (get(chip, kBm1Clock, 14, 31) + 1) / 1000000u;
    return 0;
  }
  if (!has_port_options(key)) return HWL_TSPI_ERROR_NO_SUCH_OPTION;
  const PortOption& o = kPortOptions[type];
  const uint32_t bit = key == 4 ? o.bit_key4 : o.bit;
  *value = value_of(o, get(chip, port_register(key), bit, bit));
  return 0;
}

// Claims the single output for the whole chip, whichever process asks. The index matters for a
// pipe (0 to 3); for the stream interface it is stored but the register gets 4 instead. The party
// is checked before the first write, so a refused call leaves the routing as it was.
int HwlTspi_ConnectOutput(HWL_HANDLE handle, uint32_t name, uint32_t party, uint32_t index) {
  TspiProcess* p = checked(handle);
  if (!p) return HWL_ERROR_INVALID_HANDLE;
  if (name != kName) return HWL_TSPI_ERROR_PIPE;
  TspiShared* s = shared_of(p->context);
  if (s->powered_down) return HWL_TSPI_ERROR_POWERED_DOWN;
  if (s->output_connected) return HWL_ERROR_STILL_CONNECTED;
  const uint32_t chip = chip_of(p);
  if (!output_usable(chip)) return HWL_TSPI_ERROR_PIPE;
  if (party == kPartyTspf && index > 3) return HWL_TSPI_ERROR_OUTPUT_NAME;
  if (party != kPartyTspf && party != kPartySi) return HWL_ERROR_BAD_ARGUMENT;
  put(chip, kOutput, 26, 27, 1);
  put(chip, kOutput, 0, 7, party == kPartyTspf ? 10 : 4);
  put(chip, kOutput, 19, 21, 0);
  put(chip, kOutput, 28, 30, party == kPartyTspf ? index : 4);
  {
    VyrCoreMutexGuard named(p->named_mutex);
    s->output_party = static_cast<int32_t>(party);
    s->output_pipe = static_cast<int32_t>(index);
    s->output_connected = 1;
  }
  VyrCoreMutexGuard local(p->mutex);
  p->output_connected = 1;
  return 0;
}

// Must come from the process that connected the output and name the same party. The index is
// compared for a pipe but ignored for the stream interface.
int HwlTspi_DisconnectOutput(HWL_HANDLE handle, uint32_t name, uint32_t party, uint32_t index) {
  TspiProcess* p = checked(handle);
  if (!p) return HWL_ERROR_INVALID_HANDLE;
  if (name != kName) return HWL_TSPI_ERROR_PIPE;
  if (!p->output_connected) return HWL_ERROR_NOT_CONNECTED;
  TspiShared* s = shared_of(p->context);
  if (s->output_party != static_cast<int32_t>(party) ||
      (party == kPartyTspf && s->output_pipe != static_cast<int32_t>(index))) {
    return HWL_ERROR_BAD_ARGUMENT;
  }
  const uint32_t chip = chip_of(p);
  put(chip, kOutput, 26, 27, 0);
  put(chip, kOutput, 0, 7, 0);
  {
    VyrCoreMutexGuard named(p->named_mutex);
    s->output_party = s->output_pipe = s->output_connected = 0;
  }
  VyrCoreMutexGuard local(p->mutex);
  p->output_connected = 0;
  return 0;
}

// Routes an input port straight to the output, or clears the port field with key 0. It changes
// registers and no record, so it does not block a later HwlTspi_ConnectOutput or HwlTspi_Close. It
// is refused while a pipe or the stream interface holds the output.
int HwlTspi_SetOutputSource(HWL_HANDLE handle, uint32_t key, uint32_t enable) {
  TspiProcess* p = checked(handle);
  if (!p) return HWL_ERROR_INVALID_HANDLE;
  if (key != 0 && !port_available(key)) return HWL_TSPI_ERROR_PORT;
  TspiShared* s = shared_of(p->context);
  if (enable != 1 || s->output_connected) return HWL_TSPI_ERROR_PIPE;
  if (s->powered_down) return HWL_TSPI_ERROR_POWERED_DOWN;
  Hwl_DebugPrint(0, 5, "000\r\n");
  const uint32_t chip = chip_of(p);
  const bool strap = VyrCore_TestStrapField(static_cast<int>(chip), kOutputStrap) == 1;
  const bool link_mode = get(chip, kOutput, 24, 24) == 1;
  // Together the two tests let through the same states as output_usable. Past them, a clear
  // link_mode means the strap is set.
  if (!strap && !link_mode) return HWL_TSPI_ERROR_PIPE;
  if (strap && link_mode) {
    VyrCore_DebugPrint("333\r\n");
    return HWL_TSPI_ERROR_PIPE;
  }
  // Routes by port, not by key: keys 1 and 2 both select 1, keys 8 and 16 both select 2. Keys 2
  // and 16 need bit 24 set, while 1 and 8 pass in either state.
  auto route = [&](uint32_t port) {
    put(chip, kOutput, 26, 27, 1);
    put(chip, kOutput, 0, 7, 8);
    put(chip, kOutput, 19, 21, port);
  };
  switch (key) {
    case 0: put(chip, kOutput, 19, 21, 0); return 0;
    case 1: route(1); return 0;
    case 2:
      if (!link_mode) return HWL_TSPI_ERROR_PIPE;
      route(1);
      return 0;
    case 8: route(2); return 0;
    case 16:
      if (!link_mode) return HWL_TSPI_ERROR_PIPE;
      route(2);
      return 0;
    case 64:
      if (!link_mode) {
        VyrCore_DebugPrint("666\r\n");
        return HWL_TSPI_ERROR_PIPE;
      }
      route(3);
      return 0;
    case 512: put(chip, kOutput, 19, 21, 4); return 0;
    case 1024: put(chip, kOutput, 19, 21, 5); return 0;
    default: return HWL_TSPI_ERROR_NO_SUCH_OPTION;
  }
}

int HwlTspi_SetOutputOption(HWL_HANDLE handle, uint32_t name, uint32_t selector, uint32_t value) {
  TspiProcess* p = checked(handle);
  if (!p) return HWL_ERROR_INVALID_HANDLE;
  if (name != kName) return HWL_TSPI_ERROR_OUTPUT_NAME;
  const uint32_t chip = chip_of(p);
  if (selector == 0) {
    // Values 1 to 4 are stored as 2, 1, 3 and 0; entry 0 is a filler behind the range check.
    // kValue in HwlTspi_GetOutputOption is the inverse and must change with it: 1 is written as 2,
    // and entry 2 there reads back 1.
    static constexpr uint32_t kField[] = {0, 2, 1, 3, 0};
    if (value < 1 || value > 4) return HWL_TSPI_ERROR_RANGE;
    put(chip, kOutput, 16, 17, kField[value]);
    return 0;
  }
  if (selector == 1) {
    if (value != 2 && value != 4) return HWL_TSPI_ERROR_RANGE;
    put(chip, kOutput, 18, 18, value == 4 ? 1 : 0);
    return 0;
  }
  return HWL_TSPI_ERROR_SELECTOR;
}

int HwlTspi_GetOutputOption(HWL_HANDLE handle, uint32_t name, uint32_t selector, uint32_t* value) {
  TspiProcess* p = checked(handle);
  if (!p) return HWL_ERROR_INVALID_HANDLE;
  if (name != kName) return HWL_TSPI_ERROR_OUTPUT_NAME;
  if (!value) return HWL_ERROR_BAD_PARAMETER;
  const uint32_t chip = chip_of(p);
  if (selector == 0) {
    static constexpr uint32_t kValue[] = {4, 2, 1, 3};
    *value = kValue[get(chip, kOutput, 16, 17)];
    return 0;
  }
  if (selector == 1) {
    *value = get(chip, kOutput, 18, 18) ? 4 : 2;
    return 0;
  }
  return HWL_TSPI_ERROR_SELECTOR;
}

int HwlTspi_GetInstanceName(HWL_HANDLE handle, uint32_t* name) {
  // The pointer is tested before the handle, so a call with both bad answers
  // HWL_ERROR_BAD_PARAMETER.
  if (!name) {
    Hwl_DebugPrint(HWL_TSPI, 3, "HwlTspi_GetInstanceName: invalid parameter\r\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  TspiProcess* p = checked(handle);
  if (!p) return HWL_ERROR_INVALID_HANDLE;
  *name = static_cast<uint32_t>(p->name);
  return 0;
}

// The powered_down flag is shared by the chip's processes, so a repeated event does nothing. While
// it is set, HwlTspi_ConnectOutput and HwlTspi_SetOutputSource refuse with
// HWL_TSPI_ERROR_POWERED_DOWN.
int Tspi_PMNotifier(HWL_HANDLE handle, uint32_t event) {
  TspiProcess* p = checked(handle);
  if (!p) return 0;
  TspiShared* s = shared_of(p->context);
  if (event == 1 && !s->powered_down) {
    VyrCore_PmSetBlockPower(chip_of(p), 1, 0, 0x800);
    s->powered_down = 1;
  } else if (event == 2 && s->powered_down) {
    VyrCore_PmSetBlockPower(chip_of(p), 0, 0, 0x800);
    s->powered_down = 0;
  }
  return 0;
}
