// The NVM configuration store and the board pins.
#include "tvapp/chiplib/core/vyrcore_nvm.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "platform/fs/boardfs.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_shared.h"
#include "tvapp/chiplib/os/os_pending.h"

namespace {

// The store, when this process may change it (core services started).
CoreSharedData* started_store() { return VyrCore_IsInitialized() ? VyrCore_GetCoreShared() : nullptr; }

// ---- The parser ----------------------------------------------------------------------

// A load parses into a copy of the store and takes it over only when the
// whole file was read: a file that fails part-way leaves the store as it was.
struct NvmStaging {
  uint32_t value[kNvmSlots];
  uint8_t state[kNvmSlots];
};

class NvmParser {
 public:
  // Loads `in` into the store when `out` is null, or copies it to `out`;
  // with `check`, loads it into that copy only and leaves the store alone.
  NvmParser(CoreSharedData* sh, FILE* in, FILE* out, NvmStaging* check = nullptr)
      : sh_(sh), in_(in), out_(out), staging_(check) {}

  int run() {
    if (!out_ && !staging_) {
      owned_ = std::make_unique<NvmStaging>();
      staging_ = owned_.get();
      std::memcpy(staging_->value, sh_->nvm_value, sizeof staging_->value);
      std::memcpy(staging_->state, sh_->nvm_state, sizeof staging_->state);
    }
    int r = scan();
    // A file with a slot number and no value is an error. So is a file
    // without any pair when loading; a write-back of such a file (missing
    // or empty) simply writes the set slots.
    if (r == 0 && (count_ % 2 != 0 || (count_ == 0 && !out_))) r = 1;
    if (r == 0 && out_) append_unmet();
    if (r == 0 && owned_) {
      std::memcpy(sh_->nvm_value, staging_->value, sizeof staging_->value);
      std::memcpy(sh_->nvm_state, staging_->state, sizeof staging_->state);
    }
    // The transient marks never outlive one pass, whatever ended it.
    for (uint8_t& s : sh_->nvm_state) s = static_cast<uint8_t>(s & ~kNvmMet);
    return r;
  }

 private:
  int get() { return in_ ? std::getc(in_) : EOF; }
  void unget(int c) {
    if (c != EOF) std::ungetc(c, in_);
  }
  void put(int c) {
    if (!out_) return;
    std::putc(c, out_);
    last_ = c;
  }
  void put_text(const char* text) {
    for (; *text; ++text) put(*text);
  }
  // The writer puts its own slots and values in place of the file's, so a
  // token of the file may come to touch a different one than before (a
  // value written straight after its slot number against an X sequence, a
  // number straight after one, a cleared value's X run before a word that
  // begins with an X): where two tokens would touch, a blank keeps them
  // apart, so the file reads back as written.
  void separate() {
    if (last_ != EOF && !separator(last_)) put(' ');
  }
  void put_token(const char* text) {
    separate();
    put_text(text);
  }
  void put_hex(const char* format, uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(v));
    put_token(text);
  }
  static bool separator(int c) { return std::isspace(c) || std::ispunct(c); }

  int scan() {
    int c;
    while ((c = get()) != EOF) {
      if (c == '#' || c == ';') {
        line_comment(c);
      } else if (c == '/') {
        int d = get();
        if (d == '*') {
          block_comment();
        } else {
          put(c);  // a lone slash is ignored
          unget(d);
        }
      } else if (separator(c)) {
        put(c);
      } else if (std::isxdigit(c)) {
        if (int r = number(c); r != 0) return r;
      } else if (c == 'X' && peek() == 'X') {
        if (int r = x_sequence(); r != 0) return r;
      } else {
        word(c);
      }
    }
    return 0;
  }

  int peek() {
    int d = get();
    unget(d);
    return d;
  }

  void line_comment(int c) {
    put(c);
    open_line_comment_ = true;
    while ((c = get()) != EOF) {
      put(c);
      if (c == '\n') {
        open_line_comment_ = false;
        return;
      }
    }
  }

  void block_comment() {
    put('/');
    put('*');
    open_block_comment_ = true;
    int prev = 0, c;
    while ((c = get()) != EOF) {
      put(c);
      if (prev == '*' && c == '/') {
        open_block_comment_ = false;
        return;
      }
      prev = c;
    }
  }

  void word(int c) {
    separate();
    put(c);
    while ((c = get()) != EOF && !separator(c)) put(c);
    unget(c);
  }

  int number(int c) {
    uint32_t v = 0;
    bool wide = false;
    for (; c != EOF && std::isxdigit(c); c = get()) {
      if (v > 0x0FFFFFFFu) wide = true;
      uint32_t digit =
          std::isdigit(c) ? static_cast<uint32_t>(c - '0') : static_cast<uint32_t>(std::tolower(c) - 'a' + 10);
      v = v << 4 | digit;
    }
    unget(c);
    if (count_++ % 2 == 0) {
      slot_ = wide ? UINT32_MAX : v;
      if (out_) put_hex("%03x", v);
      return 0;
    }
    if (int r = check_slot(); r != 0) return r;
    if (wide) {
      VyrCore_DebugPrint("\nError: Value too large");
      return 1;
    }
    if (out_) {
      write_value();
    } else {
      staging_->value[slot_] = v;
      staging_->state[slot_] = kNvmSet;
    }
    return 0;
  }

  int x_sequence() {
    int c;
    while ((c = get()) == 'X') {
    }
    unget(c);
    if (count_++ % 2 == 0) {
      VyrCore_DebugPrint("\nError: XX sequence must be Val");
      return 1;
    }
    if (int r = check_slot(); r != 0) return r;
    if (out_) {
      write_value();
    } else {
      staging_->value[slot_] = 0;
      staging_->state[slot_] = kNvmUnset;
    }
    return 0;
  }

  int check_slot() {
    if (slot_ < kNvmSlots) return 0;
    VyrCore_DebugPrint("\nError: Cell too large");
    return 1;
  }

  void write_value() {
    uint8_t& state = sh_->nvm_state[slot_];
    if (state & kNvmSet) {
      put_hex("%08x", sh_->nvm_value[slot_]);
    } else {
      put_token("XXXXXXXX");
    }
    state = static_cast<uint8_t>(state | kNvmMet);
  }

  // Set slots that the file did not name go at its end.
  void append_unmet() {
    bool first = true;
    for (uint32_t n = 0; n < kNvmSlots; ++n) {
      if (sh_->nvm_state[n] != kNvmSet) continue;
      if (first) {
        // Close a comment left open at the end of the file, or the new
        // lines would become part of it.
        if (open_line_comment_) put('\n');
        if (open_block_comment_) put_text("*/\n");
        first = false;
      }
      char line[32];
      std::snprintf(line, sizeof line, " %03x %08x\n", static_cast<unsigned>(n),
                    static_cast<unsigned>(sh_->nvm_value[n]));
      put_text(line);
    }
  }

  CoreSharedData* sh_;
  FILE* in_;
  FILE* out_;
  NvmStaging* staging_;                // loading only: the store's copy, or the caller's
  std::unique_ptr<NvmStaging> owned_;  // the store's copy
  int last_ = EOF;                     // the last character written
  uint32_t count_ = 0;
  uint32_t slot_ = 0;
  bool open_line_comment_ = false;
  bool open_block_comment_ = false;
};

// Whether the new file loads, as the next start loads it into an empty
// store, to the store's set slots with their values. A store without a set
// slot may be written as a file without a pair: it does not load, and the
// next start finds every slot unset, as they are.
bool new_file_loads_back(CoreSharedData* sh) {
  FILE* f = bfs::fopen(kNvmNewFile, "r");
  if (!f) return false;
  auto check = std::make_unique<NvmStaging>();
  const int r = NvmParser(sh, f, nullptr, check.get()).run();
  std::fclose(f);
  bool any_set = false;
  bool same = true;
  for (uint32_t n = 0; n < kNvmSlots; ++n) {
    const bool set = (sh->nvm_state[n] & kNvmSet) != 0;
    any_set = any_set || set;
    if (set != ((check->state[n] & kNvmSet) != 0) || (set && sh->nvm_value[n] != check->value[n])) same = false;
  }
  return r == 0 ? same : !any_set;
}

// Finishes a file written for the store: flushed to the disk and closed.
bool finish_file(FILE* f) {
  bool ok = std::fflush(f) == 0 && std::ferror(f) == 0 && ::fsync(fileno(f)) == 0;
  return std::fclose(f) == 0 && ok;
}

// Where the new file goes: over the configuration file itself, or, where
// that is a network root's link to the working folder's m410_nvm.conf (a
// file of that name beneath the root), over the file it leads to, so that
// the link stays and the new contents go through it. A link to anything else
// (a store of the set) is replaced by the file, never written through.
// `foreign` tells of a link to anything else, whose contents are not the
// configuration's.
std::string config_destination(bool* foreign = nullptr) {
  if (foreign) *foreign = false;
  const int entry = bfs::open(kNvmConfigFile, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  struct stat st;
  const bool link = entry >= 0 && ::fstat(entry, &st) == 0 && S_ISLNK(st.st_mode);
  if (entry >= 0) ::close(entry);
  if (!link) return kNvmConfigFile;
  if (foreign) *foreign = true;
  const int target = bfs::open(kNvmConfigFile, O_PATH | O_CLOEXEC);
  if (target < 0) return kNvmConfigFile;
  char proc[64], host[PATH_MAX];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", target);
  const ssize_t n = ::readlink(proc, host, sizeof host - 1);
  const bool regular = ::fstat(target, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
  ::close(target);
  if (n <= 0 || !regular) return kNvmConfigFile;
  host[n] = 0;
  const char* root = bfs::root();
  const char* name = std::strrchr(host, '/');
  if (!bfs::lies_beneath(host, root) || !name || std::strcmp(name + 1, "m410_nvm.conf") != 0) return kNvmConfigFile;
  if (foreign) *foreign = false;
  return host + std::strlen(root);
}

// The configuration file opened for reading, or null: missing, or a link to
// anything but a configuration file (never read as one).
FILE* open_config() {
  bool foreign = false;
  const std::string from = config_destination(&foreign);
  return foreign ? nullptr : bfs::fopen(from.c_str(), "r");
}

}  // namespace

// ---- Store ---------------------------------------------------------------------------------

int VyrCore_NvmRead(uint32_t slot, uint32_t* out) {
  CoreSharedData* sh = VyrCore_GetCoreShared();
  if (!sh || !out || slot >= kNvmSlots || !(sh->nvm_state[slot] & kNvmSet)) return 1;
  *out = sh->nvm_value[slot];
  return 0;
}

uint32_t VyrCore_NvmGet(uint32_t slot, uint32_t default_value) {
  CoreSharedData* sh = started_store();
  if (!sh || slot >= kNvmSlots || !(sh->nvm_state[slot] & kNvmSet)) return default_value;
  return sh->nvm_value[slot];
}

int VyrCore_NvmSet(uint32_t slot, uint32_t value) {
  CoreSharedData* sh = started_store();
  if (!sh || slot >= kNvmSlots) return 1;
  bool was_set = sh->nvm_state[slot] & kNvmSet;
  if (!was_set || sh->nvm_value[slot] != value) sh->nvm_dirty = 1;
  sh->nvm_value[slot] = value;
  sh->nvm_state[slot] = kNvmSet;
  return 0;
}

int VyrCore_NvmClear(uint32_t slot) {
  CoreSharedData* sh = started_store();
  if (!sh || slot >= kNvmSlots) return 1;
  if (sh->nvm_state[slot] & kNvmSet) sh->nvm_dirty = 1;
  sh->nvm_value[slot] = 0;
  sh->nvm_state[slot] = kNvmUnset;
  return 0;
}

uint32_t VyrCore_NvmGetSizeMb(int chip) {
  uint32_t mb = VyrCore_NvmGet(kNvmSlotsPerChip * static_cast<uint32_t>(chip) + kNvmSizeMbSlot, 8);
  return (mb & 0xFFu) << 20;
}

int VyrCore_NvmLoad(FILE* in, FILE* out) {
  CoreSharedData* sh = VyrCore_GetCoreShared();
  if (!sh) return 1;
  return NvmParser(sh, in, out).run();
}

int VyrCore_NvmLoadFile() {
  CoreSharedData* sh = VyrCore_GetCoreShared();
  if (!sh) return 1;
  int r;
  if (FILE* f = open_config()) {
    r = VyrCore_NvmLoad(f, nullptr);
    std::fclose(f);
  } else {
    for (uint32_t n = 0; n < kNvmSlots; ++n) {
      sh->nvm_state[n] = kNvmUnset;
      sh->nvm_value[n] = 0;
    }
    r = 1;
  }
  sh->nvm_dirty = 0;
  return r;
}

int VyrCore_NvmSave() {
  if (!started_store()) return 1;
  return VyrCore_NvmWriteFile();
}

int VyrCore_NvmWriteFile() {
  CoreSharedData* sh = VyrCore_GetCoreShared();
  if (!sh) return 1;
  if (!sh->nvm_dirty) return 0;
  FILE* in = open_config();
  FILE* out = bfs::fopen(kNvmNewFile, "w");
  if (!out) {
    if (in) std::fclose(in);
    VyrCore_DebugPrint("\nError: Can't create nvm output file.");
    return 1;
  }
  int r = VyrCore_NvmLoad(in, out);
  if (in) std::fclose(in);
  bool written = finish_file(out);
  if (r == 0 && !written) {
    VyrCore_DebugPrint("\nError: Can't create nvm output file.");
    r = 1;
  }
  // The new file replaces the configuration file only once it is known to
  // load back to this store.
  if (r == 0 && !new_file_loads_back(sh)) {
    VyrCore_DebugPrint("\nError: nvm output file does not load back.");
    r = 1;
  }
  if (r != 0) {
    // Never leave a half-written store behind.
    bfs::remove(kNvmNewFile);
    return r;
  }
  if (VyrCore_GetBoardVersion() != 1) {
    // The complete new file takes the configuration file's place in one
    // step (a network root's link to the working folder's file is written
    // through: the file it leads to is replaced).
    const bool ok = bfs::rename(kNvmNewFile, config_destination().c_str()) == 0;
    if (!ok) {
      VyrCore_DebugPrint("\nError: Can't copyback nvm configuration.");
      return 1;
    }
  }
  sh->nvm_dirty = 0;
  return 0;
}

// ---- Board pins --------------------------------------------------------------------------------

namespace {

struct PinRegister {
  uint32_t reg;   // byte offset in the register aperture
  uint32_t slot;  // NVM slot that records the register's value
};

constexpr std::array<PinRegister, 25> kPinRegisters = {{
    {0x880, 0},   {0x998, 9},   {0x9BC, 14},  {0x8FC, 15},  {0x7004, 16}, {0x89C, 11},  {0x898, 13},
    {0x3608, 3},  {0x3708, 5},  {0xAC8, 23},  {0xACC, 26},  {0xAB0, 29},  {0xAB4, 30},  {0xCA0, 27},
    {0xCA4, 28},  {0xAC4, 31},  {0x7000, 32}, {0x2D00, 33}, {0x2768, 34}, {0x276C, 35}, {0xF00F, 36},
    {0xF00E, 37}, {0xF01C, 38}, {0xF029, 39}, {0xF00B, 40},
}};

struct PinRow {
  uint8_t pin;
  uint8_t entry;  // index in kPinRegisters
  uint32_t set_mask;
  uint32_t clear_mask;
};

constexpr std::array<PinRow, 57> kPinRows = {{
    {1, 10, 0x40, 0},
    {2, 18, 0x40000000, 0x80000000},
    {2, 19, 0x80000000, 0x40000000},
    {3, 10, 0x80, 0},
    {4, 21, 0x1, 0x2},
    {4, 20, 0, 0x20},
    {5, 21, 0x1, 0x2},
    {5, 20, 0x20, 0},
    {6, 15, 0x800, 0},
    {7, 15, 0x1000, 0},
    {8, 15, 0x2000, 0},
    {9, 9, 0x40000000, 0},
    {10, 9, 0x4000000, 0},
    {11, 10, 0x8, 0},
    {12, 10, 0x2000000, 0x8},
    {13, 9, 0x2, 0},
    {14, 9, 0x20000, 0},
    {15, 9, 0x40000, 0},
    {16, 9, 0x400000, 0x6},
    {17, 9, 0x1000, 0},
    {18, 9, 0x40000000, 0},
    {19, 9, 0x1000, 0},
    {20, 9, 0x40000000, 0},
    {21, 9, 0x40000000, 0},
    {22, 10, 0x200000, 0},
    {23, 10, 0x40000, 0},
    {24, 9, 0x8000, 0},
    {25, 10, 0x1000, 0},
    {26, 10, 0x2000, 0},
    {27, 16, 0x1, 0},
    {28, 16, 0, 0x1},
    {29, 10, 0x10, 0},
    {30, 10, 0x10, 0},
    {31, 3, 0, 0x7805},
    {32, 3, 0x4, 0x7801},
    {32, 15, 0, 0x1},
    {33, 3, 0x4, 0x7801},
    {33, 15, 0x1, 0},
    {34, 9, 0x1, 0},
    {35, 9, 0x2, 0},
    {36, 10, 0x5, 0},
    {37, 10, 0x6, 0},
    {38, 9, 0x40, 0},
    {39, 9, 0x1000, 0},
    {40, 9, 0x2000, 0},
    {41, 9, 0x4000, 0},
    {42, 9, 0x20000000, 0},
    {43, 24, 0x20, 0},
    {44, 10, 0x80000, 0},
    {45, 9, 0x200, 0},
    {46, 22, 0x3, 0xFFFFFFF3},
    {47, 22, 0xC, 0x0FFFFFFF},
    {48, 22, 0xF0, 0},
    {49, 9, 0x20, 0},
    {50, 23, 0x2, 0},
    {51, 9, 0x400, 0},
    {52, 15, 0x8, 0},
}};

constexpr bool rows_are_valid() {
  for (const PinRow& r : kPinRows) {
    if (r.pin < kPinFirst || r.pin > kPinLast || r.entry >= kPinRegisters.size()) return false;
  }
  return true;
}
static_assert(rows_are_valid(), "every pin row names a valid pin and register entry");

bool valid_pin(int pin) { return pin >= kPinFirst && pin <= kPinLast; }

uint32_t slot_of(int chip, const PinRow& r) {
  return kNvmSlotsPerChip * static_cast<uint32_t>(chip) + kPinRegisters[r.entry].slot;
}

}  // namespace

int VyrCore_PinRead(int chip, int pin, uint32_t* out) {
  uint32_t selected = 0;
  int r = 2;
  if (valid_pin(pin)) {
    r = 0;
    for (const PinRow& row : kPinRows) {
      if (row.pin != pin) continue;
      if (row.set_mask == 0 && row.clear_mask == 0) {
        selected = 1;
        break;
      }
      uint32_t v = VyrCore_ReadReg32(chip, kPinRegisters[row.entry].reg);
      if ((v & row.set_mask) == row.set_mask && (v & row.clear_mask) == 0) {
        selected = 1;
        break;
      }
    }
  }
  if (out) *out = selected;
  return r;
}

int VyrCore_PinSelect(int chip, int pin) {
  if (!valid_pin(pin)) return 2;
  int r = 0;
  for (const PinRow& row : kPinRows) {
    if (row.pin != pin || (row.set_mask == 0 && row.clear_mask == 0)) continue;
    uint32_t reg = kPinRegisters[row.entry].reg;
    uint32_t v = (VyrCore_ReadReg32(chip, reg) | row.set_mask) & ~row.clear_mask;
    if (VyrCore_NvmSet(slot_of(chip, row), v) == 1) {
      VyrCore_PinRelease(chip, pin);
      r = 5;
    } else {
      VyrCore_WriteReg32(chip, reg, v);
    }
  }
  return r;
}

int VyrCore_PinRelease(int chip, int pin) {
  if (!valid_pin(pin)) return 2;
  for (const PinRow& row : kPinRows) {
    if (row.pin != pin || row.set_mask == 0) continue;
    uint32_t reg = kPinRegisters[row.entry].reg;
    uint32_t v = VyrCore_ReadReg32(chip, reg) & ~row.set_mask;
    if (VyrCore_NvmSet(slot_of(chip, row), v) == 1) return 5;
    VyrCore_WriteReg32(chip, reg, v);
  }
  return 0;
}
