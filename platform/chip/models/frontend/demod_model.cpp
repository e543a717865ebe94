// The built-in demodulator: its register port, its processor with the
// micro-service mailbox, and reception of the RF environment's sources.
#include "platform/chip/models/frontend/demod_model.h"

#include <algorithm>
#include <cstring>

#include "platform/chip/chip.h"
#include "platform/chip/models/audio/sound_model.h"
#include "platform/clock/clock.h"

namespace chip::demod {
namespace {

// Kernel-side state of the shared machine: every process sees one chip.
uint8_t g_regs[kRegisters];
// Index of the register the next port read returns. A port word without kWriteByte sets it, and
// each read moves it on by one, wrapping at kRegisters.
uint32_t g_read_pointer = 0;
bool g_reads_zero = false;

// kBoot serves only request 60, which leads to kRunning if the program checks out. kHeld serves
// nothing, and leaving it goes back to kBoot, so the microcode must be started again.
Processor g_processor = Processor::kBoot;
uint32_t g_firmware_version = kDefaultFirmwareVersion;
uint16_t g_args_written = 0;  // argument registers written since the last post
bool g_taken = false;         // the posted request was taken (run) by the processor

ServiceRecord g_services[kServiceLogSize];
uint32_t g_service_count = 0;
WriteRecord g_writes[kWriteLogSize];
uint32_t g_write_count = 0;
FirmwareList g_lists[kLastList - kFirstList + 1];

int32_t g_capture[kMaxCaptureSamples];
uint32_t g_capture_count = 0;
// Counts the captures made under lock, so that successive ones start from different random states
// while a run after install() repeats the same sequence.
uint32_t g_capture_seed = 0;

// Time of the last write to kRegEnable, from which the acquisition delay is measured.
uint64_t g_enable_ns = 0;
int g_forced_lock = -1;    // 0xF091 bit 0 held by a test, or -1
int32_t g_held_snr = -1;   // 0xF329's reading held by a test, or -1
uint32_t g_ack_reads = 0;  // reads of 0xF091 before it shows the enable bits
uint32_t g_ack_reads_left = 0;
ChangeHook g_changed = nullptr;

void changed() {
  if (ChangeHook h = g_changed) h();
}

// kPosted and kComplete have the same value but belong to different registers: kPosted to the
// mailbox kRegService, kComplete to the status register that answers it.
constexpr uint8_t kPosted = 0x80;
constexpr uint8_t kComplete = 0x80;
constexpr uint8_t kError = 0x40;
constexpr uint8_t kLock = 0x01;

// A port word carries the register address from bit 8 up and the data byte in its low eight bits.
// The mask wraps the address, which needs kRegisters to be a power of two.
constexpr uint32_t address_of(uint32_t word) { return (word >> 8) & (kRegisters - 1); }

// Shared by run_posted(), which writes the status, and write_reg(), which looks for the zero that
// releases the request. Both must agree, or a finished request would keep the mailbox.
uint32_t status_register_of(uint32_t service) {
  if (service == 11) return kRegStatusVsbCapture;
  if (service == 9 || service == 23) return kRegStatusCapture;
  return kRegStatus;
}

// ---- Reception -------------------------------------------------------------------

// Whether an enable byte covers a source's format.
bool enables(uint8_t enable, uint32_t format) {
  // The bits add up: enable 0x60 accepts formats 3 and 4 but not 2.
  if ((enable & 0x80) && format == 2) return true;
  if ((enable & 0x40) && format == 3) return true;
  if ((enable & 0x20) && format == 4) return true;
  if ((enable & 0x10) && format >= 7 && format <= 29) return true;
  if ((enable & 0x08) && format >= 30 && format <= 33) return true;
  return false;
}

// The lock is not stored but worked out afresh on each call from the processor, the enable byte,
// the received source and the clock. It can therefore come or go without any register write.
const chip::rf::RfSource* current_lock() {
  if (g_processor != Processor::kRunning || g_ack_reads_left != 0) return nullptr;
  const chip::rf::RfSource* s = chip::rf::received();
  if (!s || !enables(g_regs[kRegEnable], s->format)) return nullptr;
  if (pc::now_ns() < g_enable_ns + kAcquisitionNs) return nullptr;
  return s;
}

// ---- Registers -----------------------------------------------------------------------

uint8_t read_reg(uint32_t address) {
  address &= kRegisters - 1;
  switch (address) {
    case kRegEnableStatus: {
      // With g_ack_reads at 2, the two reads after an enable return 0 and the third shows the
      // enable bits. Reads made by service 1 count as well, since they come through here.
      if (g_ack_reads_left != 0) {
        if (--g_ack_reads_left == 0) changed();  // the lock may show from now on
        return 0;
      }
      // Bit 0 is computed on each read; whatever is stored there is dropped. A forced value wins
      // over the real lock.
      uint8_t v = g_regs[address] & ~kLock;
      if (g_forced_lock >= 0) return g_forced_lock ? v | kLock : v;
      return current_lock() ? v | kLock : v;
    }
    case kRegEqualizerSnr:
    case kRegEqualizerSnr + 1: {
      // The locked source's on-air SNR, as the equaliser measures it.
      const chip::rf::RfSource* s = current_lock();
      // The tenths are scaled before the division by ten so that they are not lost, and the result
      // is capped to fit the two registers.
      uint32_t snr = s ? std::min<uint32_t>(s->snr_tenths_db * kEqualizerSnrPerDb / 10, 0xFFFF) : 0;
      // A held reading applies even without a lock.
      if (g_held_snr >= 0) snr = static_cast<uint32_t>(g_held_snr);
      return static_cast<uint8_t>(address == kRegEqualizerSnr ? snr >> 8 : snr);
    }
    case kRegSifLevel:
      // A SIF scene measures the level through the gain the sound block has.
      return chip::sound::scene_active() ? chip::sound::sif_level_for(g_regs[kRegSifGain]) : g_regs[address];
    default: return g_regs[address];
  }
}

// Declared early because the two call each other: write_reg() runs a posted request, and service 0
// writes registers through write_reg().
void run_posted();

// Keeps the first kWriteLogSize writes. The count goes on rising after that, so it can exceed the
// number of records held.
void log_write(uint32_t address, uint8_t value, bool by_service) {
  if (g_write_count < kWriteLogSize) {
    g_writes[g_write_count] = {static_cast<uint16_t>(address), value, static_cast<uint8_t>(by_service ? 1 : 0)};
  }
  ++g_write_count;
}

void update_agc();

// Port writes and service 0 both come this way, so a write by a service has the same side effects
// as one from the port; by_service only marks the log record.
void write_reg(uint32_t address, uint8_t value, bool by_service) {
  address &= kRegisters - 1;
  log_write(address, value, by_service);
  if (address == kRegSifLevel) return;  // measured by the sound block
  // The old value tells a new post from a rewrite of a mailbox that is already posted.
  const uint8_t old = g_regs[address];
  g_regs[address] = value;
  if (address >= kRegArguments && address < kRegArguments + 16) {
    g_args_written |= static_cast<uint16_t>(1u << (address - kRegArguments));
    return;
  }
  if (address == kRegService) {
    // A request still posted (complete or not, but not released) keeps
    // the mailbox: the microcode takes no new one until it is released.
    if ((value & kPosted) && !(old & kPosted)) {
      g_taken = false;
      run_posted();
    }
    g_args_written = 0;
    return;
  }
  // The arguments of a request are the run of argument writes just before
  // its post.
  g_args_written = 0;
  switch (address) {
    case kRegProcessor: {
      // Held means bit 6 set with bit 5 clear: 0x40 holds the processor, 0x60 and 0x00 let it go.
      const bool held = (value & 0x60) == 0x40;
      if (held) {
        g_processor = Processor::kHeld;
      } else if (g_processor == Processor::kHeld) {
        g_processor = Processor::kBoot;
        run_posted();
      }
      return;
    }
    case kRegStatus:
    case kRegStatusCapture:
    case kRegStatusVsbCapture:
      // Whoever took the request drops it.
      if (value == 0 && (g_regs[kRegService] & kPosted) && g_taken && g_processor != Processor::kHeld &&
          status_register_of(g_regs[kRegService] & 0x7F) == address) {
        g_regs[kRegService] &= static_cast<uint8_t>(~kPosted);
        g_taken = false;
      }
      return;
    case kRegEnable:
      // Each write to the enable register, even of the same value, restarts acquisition and the
      // acknowledge countdown.
      g_regs[kRegEnableStatus] = value & static_cast<uint8_t>(~kLock);
      g_enable_ns = pc::now_ns();
      g_ack_reads_left = g_ack_reads;
      update_agc();
      return;
    default: return;
  }
}

// The AGC registers follow the source the tuner passes, whenever the
// tuner or the receiver changes.
void update_agc() {
  const chip::rf::RfSource* s = chip::rf::received();
  const uint16_t agc = s ? s->agc : 0;
  g_regs[kRegAgc] = static_cast<uint8_t>(agc >> 8);
  g_regs[kRegAgc + 1] = static_cast<uint8_t>(agc);
}

// ---- Captures ------------------------------------------------------------------------

uint16_t next_random(uint16_t* lfsr) {
  // Galois LFSR x^16 + x^14 + x^13 + x^11 + 1.
  uint16_t v = *lfsr;
  // The negated low bit is a mask of all ones or zeros, so the taps apply only when a one is
  // shifted out: 0xACE1 becomes 0x5670, then 0xE270.
  v = static_cast<uint16_t>((v >> 1) ^ (-(v & 1u) & 0xB400u));
  *lfsr = v;
  return v;
}

// An odd level of -(2m-1) .. 2m-1 from a random word.
int32_t level(uint16_t r, int32_t levels) { return 2 * static_cast<int32_t>(r % levels) - (levels - 1); }

// The samples of a capture of `count` samples: symbol levels for 8-VSB,
// I/Q pairs for QAM, zeros otherwise.
void make_capture(uint32_t count, bool vsb_only) {
  // Cleared and sized before the lock is checked, so a capture without a lock has its full length
  // in zeros. `count` must not exceed kMaxCaptureSamples.
  std::memset(g_capture, 0, sizeof g_capture);
  g_capture_count = count;
  const chip::rf::RfSource* s = current_lock();
  if (!s) return;
  uint16_t lfsr = static_cast<uint16_t>(0xACE1u + g_capture_seed++);
  // A zero state would stay zero for ever; the 16-bit sum reaches it when the seed is 0x531F.
  if (lfsr == 0) lfsr = 1;
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t r = next_random(&lfsr);
    // The VSB-only capture uses the 8-VSB levels whatever format is locked.
    switch (vsb_only ? 2 : s->format) {
      // Levels of -7 to 7 times 256 give at most 1792 either way, which fits the signed 12 bits
      // that store_vsb_capture() keeps.
      case 2: g_capture[i] = level(r, 8) * 256; break;
      case 3: g_capture[i] = level(r, 8) * 1024; break;
      case 4: g_capture[i] = level(r, 16) * 512; break;
      default: g_capture[i] = 0; break;
    }
  }
}

// 16-bit samples, most significant byte first, from `address` on.
void store_samples16(uint32_t address) {
  // Each sample takes two registers, so 512 samples fill 1024; the mask wraps addresses past the
  // end.
  for (uint32_t i = 0; i < g_capture_count; ++i) {
    const uint16_t v = static_cast<uint16_t>(g_capture[i]);
    g_regs[(address + 2 * i) & (kRegisters - 1)] = static_cast<uint8_t>(v >> 8);
    g_regs[(address + 2 * i + 1) & (kRegisters - 1)] = static_cast<uint8_t>(v);
  }
}

// The 8-VSB capture's packing: 1280 12-bit samples in six blocks of 320
// bytes. Samples 2i and 2i+1 share B0[i], B2[i] and B4[i]; of the second
// half, each 16-sample group g takes B1 and B3's low nibble for its first
// eight, B3's high nibble and B5 for its last eight.
void store_vsb_capture() {
  uint8_t* b[6];
  for (uint32_t k = 0; k < 6; ++k) b[k] = &g_regs[kVsbCapture + 0x400 * k];
  // Twelve-bit two's complement: -1792 becomes 0x900.
  auto w = [](uint32_t i) { return static_cast<uint32_t>(g_capture[i]) & 0xFFF; };
  for (uint32_t i = 0; i < 320; ++i) {
    // With lo = 0x900 and hi = 0x700, B0 gets 0x00, B2 gets 0x09 and B4 gets 0x70.
    const uint32_t lo = w(2 * i), hi = w(2 * i + 1);
    b[0][i] = static_cast<uint8_t>(lo);
    b[2][i] = static_cast<uint8_t>((lo >> 8) | (hi & 0x0F) << 4);
    b[4][i] = static_cast<uint8_t>(hi >> 4);
    const uint32_t g = i / 8, j = i % 8;
    // For i = 9, g and j are both 1, giving samples 657 and 665. The last, i = 319, reaches sample
    // 1279.
    const uint32_t first = w(640 + 16 * g + j), second = w(640 + 16 * g + 8 + j);
    b[1][i] = static_cast<uint8_t>(first);
    b[3][i] = static_cast<uint8_t>((first >> 8) | (second & 0x0F) << 4);
    b[5][i] = static_cast<uint8_t>(second >> 4);
  }
}

// ---- Services --------------------------------------------------------------------------

bool compressible(uint8_t code) {
  return code <= 0x0B || (code >= 0x10 && code <= 0xB2) || (code >= 0xC0 && code <= 0xEA);
}

bool service_28(const uint8_t* a) {
  const uint8_t code = a[0];
  if (code >= kFirstList && code <= kLastList) {
    const uint8_t pairs = a[1];
    // Seven pairs after the code and the count fill the sixteen argument bytes exactly.
    if (pairs > 7) return false;
    // All codes are checked before anything is stored, so a refused list leaves the earlier one as
    // it was.
    for (uint32_t i = 0; i < pairs; ++i) {
      if (!compressible(a[2 + 2 * i])) return false;
    }
    FirmwareList& l = g_lists[code - kFirstList];
    l = {};
    l.sent = 1;
    l.pairs = pairs;
    for (uint32_t i = 0; i < pairs; ++i) {
      l.codes[i] = a[2 + 2 * i];
      l.values[i] = a[3 + 2 * i];
    }
    return true;
  }
  // These other codes are accepted without keeping anything.
  return (code >= 1 && code <= 7) || code == 35 || code == 36;
}

uint8_t detected(const chip::rf::RfSource* s) {
  if (!s) return 0;
  switch (s->format) {
    case 4: return 1;
    case 3: return 2;
    case 2: return 3;
    default: return 0;
  }
}

// Runs a service of the running microcode: false for an error.
bool run_service(uint32_t service, const uint8_t* a, uint8_t* results, uint32_t* result_count) {
  *result_count = 0;
  switch (service) {
    case 0: {
      const uint32_t address = static_cast<uint32_t>(a[0]) << 8 | a[1];
      // The data bytes start at a[3], so seven of them end at a[9].
      if (a[2] < 2 || a[2] > 7) return false;
      for (uint32_t i = 0; i < a[2]; ++i) write_reg(address + i, a[3 + i], true);
      return true;
    }
    case 1: {
      const uint32_t address = static_cast<uint32_t>(a[0]) << 8 | a[1];
      // A count of 0 reads one register. The limit of 32 is the size of the caller's result
      // buffer.
      const uint32_t count = a[2] == 0 ? 1 : a[2];
      if (count > 32) return false;
      for (uint32_t i = 0; i < count; ++i) results[i] = read_reg(address + i);
      *result_count = count;
      return true;
    }
    case 2: {
      // The count includes the device address: 3 sends a[2] and a[3] to the device at a[1]. The
      // limit of 15 ends at the last argument byte.
      const uint32_t count = a[0] & 0x7F;
      if (count < 1 || count > 15) return false;
      const bool ack = chip::rf::i2c_write(a[1], a + 2, count - 1);
      // The write may have retuned the tuner, so the AGC registers are refreshed whether or not
      // the device acknowledged.
      update_agc();
      return ack;
    }
    case 3:
      if (a[0] > 32) return false;
      *result_count = a[0];
      return chip::rf::i2c_read(a[1], results, a[0]);
    // The caller zeroes the results, so services that only set a count answer with that many zero
    // bytes.
    case 8: *result_count = 8; return true;
    case 9:
      make_capture(512, false);
      store_samples16(kCapture);
      return true;
    case 11:
      make_capture(1280, true);
      store_vsb_capture();
      return true;
    case 23:
      make_capture(512, false);
      store_samples16(kCapture);
      return true;
    case 12: {
      const chip::rf::RfSource* s = current_lock();
      const uint32_t snr = s ? s->snr_tenths_db : 0;
      results[0] = static_cast<uint8_t>(snr >> 8);
      results[1] = static_cast<uint8_t>(snr);
      *result_count = 6;
      return true;
    }
    case 13:
      // Looks at the received source, not the lock, so it answers before acquisition is over.
      results[0] = detected(chip::rf::received());
      *result_count = 1;
      return true;
    case 28: return service_28(a);
    case 4:
    case 14: *result_count = 9; return true;
    case 21: *result_count = 2; return true;
    case 20:
    case 22:
    case 24:
    case 26: return true;
    default: return false;
  }
}

// The boot code's start of the microcode.
bool start_microcode(const uint8_t* a) {
  const uint32_t size = static_cast<uint32_t>(a[0]) << 8 | a[1];
  const uint16_t crc = static_cast<uint16_t>(a[2] << 8 | a[3]);
  // The size is checked first so that the CRC stays within the program area, which starts at
  // register 0. On a mismatch the processor state and version registers are left alone.
  if (size > kProgramBytes || program_crc(g_regs, size) != crc) return false;
  g_processor = Processor::kRunning;
  // Version 0x123456 shows as 0x92, 0x34, 0x56, bit 7 of the first byte being set on a successful
  // start.
  g_regs[kRegVersion] = static_cast<uint8_t>(0x80 | ((g_firmware_version >> 16) & 0x7F));
  g_regs[kRegVersion + 1] = static_cast<uint8_t>(g_firmware_version >> 8);
  g_regs[kRegVersion + 2] = static_cast<uint8_t>(g_firmware_version);
  return true;
}

// Runs the posted request when the processor serves it.
void run_posted() {
  const uint8_t posted = g_regs[kRegService];
  if (!(posted & kPosted) || g_processor == Processor::kHeld) return;
  const uint32_t number = posted & 0x7Fu;
  // Request 60 is served in kRunning too, where it checks the program again.
  if (g_processor == Processor::kBoot && number != 60) return;  // left posted: the boot code serves 60 only
  uint8_t arg_count = 0;
  for (uint32_t i = 0; i < 16; ++i) {
    // The highest argument written decides the count: writing only arguments 0 and 3 gives 4.
    if (g_args_written & (1u << i)) arg_count = static_cast<uint8_t>(i + 1);
  }
  uint8_t args[16];
  // A copy, because service 0 may overwrite the argument registers while it runs.
  std::memcpy(args, &g_regs[kRegArguments], sizeof args);
  uint8_t results[32] = {};
  uint32_t result_count = 0;
  const bool ok = number == 60 ? start_microcode(args) : run_service(number, args, results, &result_count);
  const uint8_t status = static_cast<uint8_t>(kComplete | (ok ? 0 : kError));
  g_taken = true;
  // After an error the result registers keep their previous contents, even if the service had set
  // a count.
  if (ok) std::memcpy(&g_regs[kResults], results, result_count);
  g_regs[status_register_of(number)] = status;

  if (g_service_count < kServiceLogSize) {
    ServiceRecord& r = g_services[g_service_count];
    r.service = static_cast<uint8_t>(number);
    r.arg_count = arg_count;
    std::memcpy(r.args, args, sizeof args);
    r.status = status;
  }
  ++g_service_count;
  g_args_written = 0;
}

// ---- The port ----------------------------------------------------------------------------

uint32_t port_read(void*, uint32_t, uint32_t*) {
  // The read is made even when zeros are to be returned, so the pointer and the acknowledge
  // countdown advance as usual.
  uint32_t v = read_reg(g_read_pointer);
  g_read_pointer = (g_read_pointer + 1) & (kRegisters - 1);
  return g_reads_zero ? 0 : v;
}

void port_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  // A partial write is merged into the stored word first, and the whole merged word is then acted
  // on.
  uint32_t word = chip::merge(*stored, value, mask);
  *stored = word;
  if (word & kWriteByte) {
    write_reg(address_of(word), static_cast<uint8_t>(word), false);
    // Called after write_reg() returns, so the hook sees the outcome of any service the write
    // started.
    changed();
  } else {
    g_read_pointer = address_of(word);
  }
}

}  // namespace

void install() {
  std::memset(g_regs, 0, sizeof g_regs);
  g_read_pointer = 0;
  g_reads_zero = false;
  g_forced_lock = -1;
  g_held_snr = -1;
  g_processor = Processor::kBoot;
  g_firmware_version = kDefaultFirmwareVersion;
  g_args_written = 0;
  g_taken = false;
  clear_services();
  clear_writes();
  std::memset(g_lists, 0, sizeof g_lists);
  std::memset(g_capture, 0, sizeof g_capture);
  g_capture_count = 0;
  g_capture_seed = 0;
  g_enable_ns = 0;
  g_ack_reads = 0;
  g_ack_reads_left = 0;
  g_changed = nullptr;
  chip::rf::reset();
  chip::set_behaviour(chip::kRegWindowPhys + kPortReg, port_read, port_write, nullptr);
}

// Shows the stored byte without the effects of read_reg(): no countdown, no computed lock or SNR.
uint8_t peek(uint32_t address) { return g_regs[address & (kRegisters - 1)]; }
// Bypasses write_reg(), so it is not logged and neither posts a request nor restarts acquisition.
void poke(uint32_t address, uint8_t value) {
  g_regs[address & (kRegisters - 1)] = value;
  changed();
}
uint32_t read_pointer() { return g_read_pointer; }

Processor processor() { return g_processor; }
void set_firmware_version(uint32_t version) { g_firmware_version = version & 0xFFFFFF; }

// CRC-16 with polynomial 0x1021, start value 0xFFFF, most significant bit first; the ASCII digits
// "123456789" give 0x29B1.
uint16_t program_crc(const uint8_t* data, uint32_t count) {
  uint16_t crc = 0xFFFF;
  for (uint32_t i = 0; i < count; ++i) {
    crc = static_cast<uint16_t>(crc ^ data[i] << 8);
    for (int b = 0; b < 8; ++b) crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

uint32_t service_count() { return g_service_count; }
const ServiceRecord* service(uint32_t index) {
  return index < g_service_count && index < kServiceLogSize ? &g_services[index] : nullptr;
}
void clear_services() {
  std::memset(g_services, 0, sizeof g_services);
  g_service_count = 0;
}

uint32_t write_count() { return g_write_count; }
const WriteRecord* write(uint32_t index) {
  return index < g_write_count && index < kWriteLogSize ? &g_writes[index] : nullptr;
}
void clear_writes() { g_write_count = 0; }

const FirmwareList* firmware_list(uint32_t number) {
  return number >= kFirstList && number <= kLastList ? &g_lists[number - kFirstList] : nullptr;
}

uint32_t capture_samples() { return g_capture_count; }
int32_t capture_sample(uint32_t index) { return index < g_capture_count ? g_capture[index] : 0; }

bool locked() { return current_lock() != nullptr; }
const chip::rf::RfSource* locked_source() { return current_lock(); }

// The time at which a pending lock will appear, for a caller that must wake up then. UINT64_MAX
// means that time alone brings no new lock, also when already locked. The conditions must stay in
// step with current_lock().
uint64_t lock_due_ns() {
  if (g_processor != Processor::kRunning || g_ack_reads_left != 0) return UINT64_MAX;
  const chip::rf::RfSource* s = chip::rf::received();
  if (!s || !enables(g_regs[kRegEnable], s->format)) return UINT64_MAX;
  const uint64_t at = g_enable_ns + kAcquisitionNs;
  return pc::now_ns() < at ? at : UINT64_MAX;
}

void set_change_hook(ChangeHook hook) { g_changed = hook; }

// Affects only the lock bit read from kRegEnableStatus; locked(), the SNR and captures still
// follow the real lock.
void force_lock(int state) { g_forced_lock = state < 0 ? -1 : (state ? 1 : 0); }

void hold_snr(int32_t raw) { g_held_snr = raw < 0 ? -1 : std::min<int32_t>(raw, 0xFFFF); }

// Stores directly because write_reg() ignores this register. While a sound scene is active, reads
// return the scene's level instead.
void set_sif_level(uint8_t level) { g_regs[kRegSifLevel] = level; }

void set_port_reads_zero(bool on) { g_reads_zero = on; }
// Takes effect at the next write to kRegEnable, which loads the countdown.
void set_enable_ack_reads(uint32_t reads) { g_ack_reads = reads; }

}  // namespace chip::demod
