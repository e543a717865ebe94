// The HDMI receiver block: byte registers with the link status of three
// ports, latched interrupt events, the measurement and packet buffers a
// test fills, the error counter, a write log and the reset bit of 0x0868.
#include "platform/chip/models/video/hdmi_rx_model.h"

#include <cstring>

#include "platform/chip/chip.h"
#include "platform/shared/shared.h"

namespace chip::hdmi_rx {
namespace {

// Kernel-shared, like every global of the chip model. Hooks run under the
// chip model's lock and take the model's; a test's setters take the
// model's alone.
pthread_mutex_t g_lock;
// Bytes that byte_read computes, such as SYS_STAT and HDMI_STAT, are never taken from here; the
// setters write here directly, since byte_write would refuse read-only indexes and log the write.
uint8_t g_bytes[kBlockBytes];   // the stored registers and what the block fills in
bool g_read_only[kBlockBytes];  // filled by the block: writes change nothing
PortSignal g_ports[kPorts];
bool g_av_mute = false;
uint32_t g_audio_kind = 0;
uint32_t g_ecc_errors = 0;
// One byte per INTR_STATn: the bits that a write of one leaves set.
uint8_t g_held_status[kIntrBytes];
uint32_t g_pixel_clock_hz = 0;
AudioStream g_audio;
// The selected port's link as last seen, for the latched changes.
bool g_seen_clock = false;
// True only while the clock counts as well, because it is taken from sys_stat().
bool g_seen_sync = false;
bool g_seen_cable = false;

Write g_log[kWriteLogSize];
uint32_t g_log_count = 0;

// The reset bit and the sound block's behaviour of the same register.
chip::ReadHook g_reset_next_read = nullptr;
chip::WriteHook g_reset_next_write = nullptr;
void* g_reset_next_ctx = nullptr;
// Read and set with atomics by the hook and hold_reset, because reset_read does not take g_lock.
bool g_reset_held = false;
ResetEdge g_reset_log[kResetLogSize];
uint32_t g_reset_count = 0;

constexpr uint32_t kSysPwrDwn3CoreBit = 0x01;
// Indexed by port; a set bit powers that port down. Port 2 sits at bit 2, out of line with the
// other two, hence a table and not a shift.
constexpr uint8_t kPortPowerBits[kPorts] = {0x40, 0x80, 0x04};  // SYS_PWR_DWN3
constexpr uint8_t kCableBits[kPorts] = {0x40, 0x80, 0x20};      // SYS_STAT

constexpr uint32_t kIdentityBytes = 5;
constexpr uint32_t kVideoFirst = 0x70;
constexpr uint32_t kVideoLast = 0x7D;
constexpr uint32_t kPixelClockCount = 0x8B;
constexpr uint32_t kAcrN = 0xA6;
constexpr uint32_t kAcrCts = 0xAC;
constexpr uint32_t kAcrFs = 0xB6;
constexpr uint32_t kChannelStatus = 0xC7;

// The port whose bits n and n + 4 are set in HDMI_PORT_SEL, or kPorts.
uint32_t selected_port() {
  const uint8_t sel = g_bytes[kPortSel];
  for (uint32_t p = 0; p < kPorts; ++p) {
    // 0x11 << 1 is 0x22, port 1. Both bits of a pair are needed, so 0x21 selects nothing; with
    // several full pairs the lowest port wins, so 0x33 gives port 0.
    const uint8_t bits = static_cast<uint8_t>(0x11u << p);
    if ((sel & bits) == bits) return p;
  }
  return kPorts;
}

bool selected_clock() {
  const uint32_t p = selected_port();
  if (p == kPorts) return false;
  const uint8_t power = g_bytes[kSysPwrDwn3];
  return g_ports[p].clock && !(power & kPortPowerBits[p]) && !(power & kSysPwrDwn3CoreBit);
}

// The cable bits report all ports, selected or not; the rest describe the selected port and build
// on each other: sync needs the clock, vsync needs sync. With only port 0 plugged in, selected,
// powered and fully live, the result is 0x40 | 0x08 | 0x02 | 0x01 | 0x04 = 0x4F.
uint8_t sys_stat() {
  uint8_t s = 0;
  for (uint32_t p = 0; p < kPorts; ++p) {
    if (g_ports[p].cable) s |= kCableBits[p];
  }
  const uint32_t p = selected_port();
  if (p == kPorts) return s;
  if (g_ports[p].cable) s |= 0x08;
  if (selected_clock()) {
    s |= 0x02;
    if (g_ports[p].sync) {
      s |= 0x01;
      if (g_ports[p].vsync) s |= 0x04;
    }
  }
  return s;
}

// Mute and audio kind show even with no port selected or no clock; only the HDMI bit depends on
// the link.
uint8_t hdmi_stat() {
  uint8_t s = static_cast<uint8_t>((g_audio_kind & 3u) << 4);
  if (g_av_mute) s |= 0x04;
  const uint32_t p = selected_port();
  if (p != kPorts && selected_clock() && g_ports[p].hdmi) s |= 0x01;
  return s;
}

uint8_t pending_of(uint32_t i) { return static_cast<uint8_t>(g_bytes[kIntrStat1 + i] & g_bytes[kIntrMask1 + i]); }

// Expects g_lock held and an index below kBlockBytes. Reading changes no state, so a word read may
// touch neighbouring registers freely.
uint8_t byte_read(uint32_t index) {
  switch (index) {
    case kSysStat: return sys_stat();
    case kHdmiStat: return hdmi_stat();
    case kIntrSummary: {
      for (uint32_t i = 0; i < kIntrBytes; ++i) {
        if (pending_of(i)) return 1;
      }
      return 0;
    }
    case kEccErrCnt: return static_cast<uint8_t>(g_ecc_errors > 0x7F ? 0x7F : g_ecc_errors);
    default: return g_bytes[index];
  }
}

void latch(uint32_t event) {
  // Without the test for 0, event - 1 would wrap to a huge index. Event 7 lands in byte 0, bit 6;
  // event 9 in byte 1, bit 0; event 56, the last, in byte 6, bit 7.
  if (event == 0 || event > kIntrBytes * 8) return;
  g_bytes[kIntrStat1 + (event - 1) / 8] |= static_cast<uint8_t>(1u << ((event - 1) % 8));
}

// Latches the changes of the selected port's link since it was last seen.
void follow_link() {
  const uint8_t s = sys_stat();
  const bool clock = s & 0x02;
  const bool sync = s & 0x01;
  const bool cable = s & 0x08;
  // Clock and sync latch on both edges, the cable only when it goes. With no port selected all
  // three read false, so deselecting a live port latches events 7, 6 and 3 together, as pulling
  // its cable with the signals gone does.
  if (clock != g_seen_clock) latch(7);
  if (sync != g_seen_sync) latch(6);
  if (g_seen_cable && !cable) latch(3);
  g_seen_clock = clock;
  g_seen_sync = sync;
  g_seen_cable = cable;
}

void byte_write(uint32_t index, uint8_t value) {
  // Logged before any filtering, so writes that change nothing appear too. The count keeps running
  // once the log is full.
  if (g_log_count < kWriteLogSize) g_log[g_log_count] = {static_cast<uint16_t>(index), value};
  ++g_log_count;
  if (index >= kIntrStat1 && index < kIntrStat1 + kIntrBytes) {
    const uint32_t i = index - kIntrStat1;
    // Only ones that are not held clear. Stored 0x60, held 0x20, written 0x60: the clearing mask
    // is 0x40 and 0x20 remains.
    g_bytes[index] = static_cast<uint8_t>(g_bytes[index] & ~(value & ~g_held_status[i]));
    return;
  }
  if (index == kEccErrCnt) {
    if (value == 1) g_ecc_errors = 0;
    return;
  }
  if (g_read_only[index] || index == kSysStat || index == kHdmiStat || index == kIntrSummary) return;
  g_bytes[index] = value;
  // Both registers feed selected_port() or selected_clock(), so the new byte must be stored first.
  // Powering down a running port latches a clock change just as losing its signal would.
  if (index == kPortSel || index == kSysPwrDwn3) follow_link();
}

uint32_t index_of(uint32_t phys) { return phys - chip::kRegWindowPhys - kBlockOffset; }

// Lowest index in the lowest byte: the word at 0x14 carries SYS_STAT in bits 0-7 and HDMI_STAT in
// bits 8-15.
uint32_t word_of(uint32_t first) {
  uint32_t w = 0;
  for (uint32_t i = 0; i < 4; ++i) w |= static_cast<uint32_t>(byte_read(first + i)) << (8 * i);
  return w;
}

uint32_t block_read(void*, uint32_t phys, uint32_t* stored) {
  hs::MutexGuard guard(&g_lock);
  *stored = word_of(index_of(phys));
  return *stored;
}

void block_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  hs::MutexGuard guard(&g_lock);
  const uint32_t first = index_of(phys);
  for (uint32_t i = 0; i < 4; ++i) {
    // Only byte lanes the mask touches are written, so a write to one register neither logs its
    // neighbours nor clears their latched events. Mask 0x0000FF00 on the word at 0x30 reaches 0x31
    // alone. Lanes go in ascending order.
    if ((mask >> (8 * i)) & 0xFFu) byte_write(first + i, static_cast<uint8_t>(value >> (8 * i)));
  }
  *stored = word_of(first);
}

uint32_t reset_read(void*, uint32_t phys, uint32_t* stored) {
  const uint32_t v = g_reset_next_read ? g_reset_next_read(g_reset_next_ctx, phys, stored) : *stored;
  return __atomic_load_n(&g_reset_held, __ATOMIC_ACQUIRE) ? v | kResetBit : v;
}

void reset_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  // Taken before the chained hook runs, since that hook may change *stored.
  const bool before = *stored & kResetBit;
  const bool level = chip::merge(*stored, value, mask) & kResetBit;
  if (g_reset_next_write) {
    g_reset_next_write(g_reset_next_ctx, phys, stored, value, mask);
  } else {
    *stored = chip::merge(*stored, value, mask);
  }
  // Setting a bit that is already set is no edge and is not logged.
  if (level == before) return;
  hs::MutexGuard guard(&g_lock);
  if (g_reset_count < kResetLogSize) g_reset_log[g_reset_count] = {level, chip::counter_ticks()};
  ++g_reset_count;
}

void put(uint32_t index, uint32_t value, uint32_t bytes) {
  // Low byte first, the rest cut: N = 6144 (0x1800) over 3 bytes gives 0x00, 0x18, 0x00. The
  // caller keeps index + bytes inside the block.
  for (uint32_t i = 0; i < bytes; ++i) g_bytes[index + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint8_t acr_fs_code() {
  if (g_audio.fs_code >= 0) return static_cast<uint8_t>(g_audio.fs_code & 0x0F);
  // Also keeps the division below from dividing by zero.
  if (g_audio.cts == 0) return 1;
  // The product needs 64 bits. 74,250,000 Hz with N 6144 and CTS 74,250 gives 48,000 Hz, code 2.
  return fs_code_of(static_cast<uint64_t>(g_pixel_clock_hz) * g_audio.n / (128ull * g_audio.cts));
}

void put_audio() {
  put(kAcrN, g_audio.n, 3);
  put(kAcrCts, g_audio.cts, 3);
  g_bytes[kAcrFs] = acr_fs_code();
  std::memcpy(&g_bytes[kChannelStatus], g_audio.channel_status, sizeof g_audio.channel_status);
}

void mark_read_only(uint32_t first, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) g_read_only[first + i] = true;
}

}  // namespace

void install() {
  // The lock is initialised here and the state cleared without taking it, so no hook or setter may
  // run at the same time.
  hs::mutex_init(&g_lock);
  std::memset(g_bytes, 0, sizeof g_bytes);
  std::memset(g_read_only, 0, sizeof g_read_only);
  std::memset(g_ports, 0, sizeof g_ports);
  std::memset(g_held_status, 0, sizeof g_held_status);
  std::memset(&g_audio, 0, sizeof g_audio);
  // The cleared value 0 would be a given code (44.1 kHz); -1 makes the code derived.
  g_audio.fs_code = -1;
  g_av_mute = false;
  g_audio_kind = 0;
  g_ecc_errors = 0;
  g_pixel_clock_hz = 0;
  g_seen_clock = g_seen_sync = g_seen_cable = false;
  g_log_count = 0;
  g_reset_held = false;
  g_reset_count = 0;
  mark_read_only(0, kIdentityBytes);
  mark_read_only(kVideoFirst, kVideoLast - kVideoFirst + 1);
  mark_read_only(kPixelClockCount, 1);
  mark_read_only(kAcrN, 3);
  mark_read_only(kAcrCts, 3);
  mark_read_only(kAcrFs, 1);
  mark_read_only(kChannelStatus, 5);
  mark_read_only(kPacketFirst, kPacketLast - kPacketFirst + 1);
  // Comes after fs_code is set; with CTS still 0 the frequency code starts as 1, not indicated.
  put_audio();
  for (uint32_t w = 0; w < kBlockBytes; w += 4) {
    chip::set_behaviour(chip::kRegWindowPhys + kBlockOffset + w, block_read, block_write, nullptr);
  }
  chip::behaviour_of(chip::kRegWindowPhys + kResetRegister, &g_reset_next_read, &g_reset_next_write, &g_reset_next_ctx);
  if (g_reset_next_read == reset_read) {  // installed twice on one chip: keep the first chain
    return;
  }
  chip::set_behaviour(chip::kRegWindowPhys + kResetRegister, reset_read, reset_write, nullptr);
}

void set_port(uint32_t port, const PortSignal& signal) {
  if (port >= kPorts) return;
  hs::MutexGuard guard(&g_lock);
  g_ports[port] = signal;
  // A change on an unselected port shows in its cable bit but latches nothing.
  follow_link();
}

PortSignal port(uint32_t port) {
  if (port >= kPorts) return PortSignal{};
  hs::MutexGuard guard(&g_lock);
  return g_ports[port];
}

void set_stream(bool av_mute, uint32_t audio_packet_kind) {
  hs::MutexGuard guard(&g_lock);
  g_av_mute = av_mute;
  g_audio_kind = audio_packet_kind & 3u;
}

uint8_t pixel_clock_count(uint32_t pixel_clock_hz) {
  if (pixel_clock_hz == 0) return 0;
  // Adding half the divisor rounds to nearest: 148,500,000 Hz gives 11.66, so 12. The clamp keeps
  // a slow clock from wrapping in 8 bits and a running one from reading 0.
  const uint64_t count = (1731200000ull + pixel_clock_hz / 2) / pixel_clock_hz;
  return static_cast<uint8_t>(count < 1 ? 1 : (count > 255 ? 255 : count));
}

void set_video(const VideoTiming& t) {
  hs::MutexGuard guard(&g_lock);
  g_bytes[0x70] = t.vid_stat;
  put(0x71, t.h_total, 2);
  put(0x73, t.v_lines, 2);
  put(0x75, t.h_active & 0x0FFFu, 2);
  put(0x77, t.v_active & 0x07FFu, 2);
  g_bytes[0x79] = t.vsync_to_active;
  g_bytes[0x7A] = t.active_to_vsync;
  g_bytes[0x7B] = t.front_porch;
  put(0x7C, t.hsync_width, 2);
  g_pixel_clock_hz = t.pixel_clock_hz;
  g_bytes[kPixelClockCount] = pixel_clock_count(t.pixel_clock_hz);
  // The derived code depends on the pixel clock, so it is refreshed here as well as in set_audio;
  // the two may be called in either order.
  g_bytes[kAcrFs] = acr_fs_code();
}

uint8_t fs_code_of(uint64_t rate_hz) {
  static constexpr struct {
    uint32_t hz;
    uint8_t code;
  } kRates[] = {{44100, 0}, {48000, 2},  {32000, 3},  {22050, 4},   {24000, 6},
                {88200, 8}, {768000, 9}, {96000, 10}, {176400, 12}, {192000, 14}};
  for (const auto& r : kRates) {
    // The 1 % bands do not overlap, so table order does not matter. For 44,100 the band is 43,659
    // to 44,541 inclusive.
    const uint64_t tolerance = r.hz / 100;
    if (rate_hz + tolerance >= r.hz && rate_hz <= r.hz + tolerance) return r.code;
  }
  return 1;
}

void set_audio(const AudioStream& audio) {
  hs::MutexGuard guard(&g_lock);
  g_audio = audio;
  g_audio.n &= 0xFFFFFu;
  g_audio.cts &= 0xFFFFFu;
  put_audio();
}

void set_identity(uint32_t vendor, uint32_t device, uint32_t revision) {
  hs::MutexGuard guard(&g_lock);
  put(0x00, vendor, 2);
  g_bytes[0x02] = static_cast<uint8_t>(revision);
  put(0x03, device, 2);
}

void set_packet(uint32_t index, const uint8_t* bytes, uint32_t length) {
  hs::MutexGuard guard(&g_lock);
  for (uint32_t i = 0; i < length && bytes; ++i) {
    const uint32_t at = index + i;
    // Checked byte by byte, so 31 bytes at 0x1D0 store the first 16 and drop the rest. A length
    // past one buffer runs on into the next, and bytes not covered keep their old content.
    if (at >= kPacketFirst && at <= kPacketLast) g_bytes[at] = bytes[i];
  }
}

void add_ecc_errors(uint32_t count) {
  hs::MutexGuard guard(&g_lock);
  g_ecc_errors = g_ecc_errors + count > 0x7F ? 0x7F : g_ecc_errors + count;
}

void raise_event(uint32_t event) {
  hs::MutexGuard guard(&g_lock);
  latch(event);
}

uint8_t pending(uint32_t n) {
  if (n < 1 || n > kIntrBytes) return 0;
  hs::MutexGuard guard(&g_lock);
  return pending_of(n - 1);
}

void hold_status(uint32_t n, uint8_t bits) {
  if (n < 1 || n > kIntrBytes) return;
  hs::MutexGuard guard(&g_lock);
  // Replaces the earlier hold. Bits released this way stay latched until a one is written to them.
  g_held_status[n - 1] = bits;
  g_bytes[kIntrStat1 + n - 1] |= bits;
}

void hold_reset(bool held) { __atomic_store_n(&g_reset_held, held, __ATOMIC_RELEASE); }

uint32_t reset_edge_count() {
  hs::MutexGuard guard(&g_lock);
  return g_reset_count;
}

ResetEdge reset_edge(uint32_t index) {
  hs::MutexGuard guard(&g_lock);
  // Both bounds are needed: the count can pass the log size, and slots beyond the count may hold
  // edges from before a clear.
  return index < kResetLogSize && index < g_reset_count ? g_reset_log[index] : ResetEdge{};
}

uint32_t write_count() {
  hs::MutexGuard guard(&g_lock);
  return g_log_count;
}

Write write(uint32_t i) {
  hs::MutexGuard guard(&g_lock);
  return i < kWriteLogSize && i < g_log_count ? g_log[i] : Write{};
}

void clear_writes() {
  hs::MutexGuard guard(&g_lock);
  // Resetting the counts is enough, since write() and reset_edge() answer an empty entry for an
  // index at or past them.
  g_log_count = 0;
  g_reset_count = 0;
}

uint8_t read(uint32_t index) {
  if (index >= kBlockBytes) return 0;
  hs::MutexGuard guard(&g_lock);
  return byte_read(index);
}

}  // namespace chip::hdmi_rx
