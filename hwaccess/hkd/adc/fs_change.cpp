// The audio interrupt service, the A/V sync filters, the sampling-rate
// detection and the audio message parser (see hkd_audio.h).
//
// The handler runs in interrupt context, the detection in the timer
// interrupt and the parser with local interrupts off, so on the single
// processor one of them at a time touches the state and no lock is taken.
#include "hwaccess/hkd/adc/hkd_audio.h"

#include <cstring>
#include <initializer_list>

#include "hwaccess/hfw/pll/hfw_pll.h"
#include "hwaccess/hkd/apr/apr.h"
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/hkd/stc/clkpull.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"

// State shared by the interrupt handler, the timer detection and the message parser. unit[0]
// belongs to the primary output and unit[1] to the third one; the decoder path has its own j
// fields. HkiAudIsrInit must run before the others, since it fills the window defaults.
HkdAudState g_hkd_aud;

namespace {

constexpr char kFile[] = "hkd/adc/fs_change";

// Thresholds in 90 kHz ticks and times in 27 MHz ticks.
constexpr uint32_t kMinSyncThreshold = 900;  // 10 ms
// 2 ms, the window JSyncFilterReset programs while the decoder resynchronises.
constexpr uint32_t kJNarrowWindow = 180;
constexpr uint32_t kJSettleBound = 720;       // 8 ms
constexpr uint32_t kShortJump = 26999;        // 0.3 s
constexpr uint32_t kLongJump = 135000;        // 1.5 s
constexpr uint32_t kBehindLimit = 45000;      // 0.5 s
constexpr uint32_t kAheadLimit = 33750;       // 0.375 s
constexpr uint32_t kEventSpacing = 24299999;  // 0.9 s
constexpr uint64_t kNarrowHold = 48600000;    // 1.8 s
constexpr uint64_t kFifoIrqPause = 97200000;  // 3.6 s
constexpr int64_t kSecondaryLimit = 450000;   // 5 s
constexpr uint32_t kSecondaryRestart = 1u << 20;
// The largest register value, which opens the window fully.
constexpr uint32_t kWideThreshold = 0xFFFFFFFF;
// Restarts allowed for a medium jump before the filter must settle again; the count is refilled
// when the window widens.
constexpr uint32_t kInitialCredits = 3;

// The sync-control bits of the units.
constexpr uint32_t kSyncSecondaryOn = 1u << 0;
constexpr uint32_t kSyncThirdOn = 1u << 1;
constexpr uint32_t kSyncDecoderOn = 1u << 2;
constexpr uint32_t kSyncPrimaryOn = 1u << 3;
// Only read here, by the primary filter; the four bits above are switched by software.
constexpr uint32_t kSyncLocked = 1u << 7;

uint32_t rd(tag_HKD_DEVICE_INFO* info, uint32_t offset) { return lld_rd32(info->regbase, offset); }
// Logs each write after making it. The bit and field helpers below read, change and write back
// through it, so nothing else may change the same register in between.
void wr(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t value) {
  lld_wr32(info->regbase, offset, value);
  hkd_log_RegWriteEvent(info, offset, value);
}
void set_bits(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t bits) { wr(info, offset, rd(info, offset) | bits); }
void clear_bits(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t bits) {
  wr(info, offset, rd(info, offset) & ~bits);
}
// Bits of value beyond the width are dropped, and width must stay below 32 for the shift. Shift 12
// with width 2 gives the mask 0x3000.
void put_field(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t shift, uint32_t width, uint32_t value) {
  const uint32_t mask = ((1u << width) - 1u) << shift;
  wr(info, offset, (rd(info, offset) & ~mask) | ((value << shift) & mask));
}

uint64_t now() { return hkd_trace_get_timestamp64(); }
// The negation cannot overflow for a sync difference, which HkdAudReadSyncDiff builds from 34
// bits.
uint64_t magnitude(int64_t d) { return d < 0 ? static_cast<uint64_t>(-d) : static_cast<uint64_t>(d); }

// The sampling rate of a code, 0 for a code the clock cannot take.
uint32_t rate_of_code(uint32_t code) {
  switch (code) {
    case 0: return 44100;
    case 1: return 48000;
    case 2: return 32000;
    case 8:
    case 12: return 22050;
    case 9:
    case 13: return 24000;
    case 10:
    case 14: return 16000;
    case 16: return 8000;
    case 23: return 96000;
    default: return 0;
  }
}

void send_to_user(tag_HKD_DEVICE_INFO* info, uint32_t word) { hkd_put_lld_message(info, word, nullptr); }

void clear_unit_counters(HkdAudSyncUnit& u) {
  u.unlockedCount = 0;
  u.smallOutCount = 0;
  u.jumpCount = 0;
}

// Joins the base register and one extension bit into the low 32 bits of a 33-bit count; the top
// bit of the base is shifted out. The value is compared only for equality, to see whether the
// clock has moved.
uint32_t stc0_snapshot(tag_HKD_DEVICE_INFO* info) {
  return (rd(info, HKD_AUD_STC0_SNAP_BASE) << 1) | (rd(info, HKD_AUD_STC0_SNAP_EXT) & 1u);
}

// Counts one event in the low four bits of the packed FIFO counter; the
// tenth clears the counter.
void count_event(HkdAudSyncUnit& u) {
  u.fifoCount += 1;
  if ((u.fifoCount & 0xFu) > 9) u.fifoCount = 0;
}

// The audio clock gates switched around a reprogramming of the audio PLL.
void switch_gates(tag_HKD_DEVICE_INFO* info, uint32_t state, bool with_second_pair) {
  // Interrupts are held off for one gate at a time, not for the whole sequence.
  for (uint32_t gate : {6u, 7u}) {
    IntsOff off;
    HfwPll_setClockGate(info, gate, state);
  }
  if (!with_second_pair) return;
  for (uint32_t gate : {12u, 13u}) {
    IntsOff off;
    HfwPll_setClockGate(info, gate, state);
  }
}

// ---- The J filter (decoder path) ----

void j_filter_step(tag_HKD_DEVICE_INFO* info) {
  HkdAudState& s = g_hkd_aud;
  const uint64_t t = now();
  set_bits(info, HKD_AUD_DECODER_STATUS, 1u << 30);
  const int64_t d = HkdAudReadSyncDiff(info, 2);
  const uint64_t a = magnitude(d);
  // A configured threshold below 900, including the initial 0, counts as 900.
  const uint32_t thr = s.jSyncThreshold < kMinSyncThreshold ? kMinSyncThreshold : s.jSyncThreshold;
  const uint32_t p = rd(info, HKD_AUD_FRAME_POSITION);

  // The decoder FIFO's fill: write pointer minus read pointer, modulo 129.
  wr(info, HKD_AUD_INDIRECT_PORT, 0);
  wr(info, HKD_AUD_INDIRECT_PORT, 0x05D00000);
  const uint32_t port = rd(info, HKD_AUD_INDIRECT_PORT);
  int32_t fill = static_cast<int32_t>(port & 0x7Fu) - static_cast<int32_t>((port >> 8) & 0x7Fu);
  if (fill < 0) fill += 129;

  // This path returns before the last event time is stored. An idle spell of 0.9 s or more
  // therefore makes the next ordinary step restart a settled filter through the spacing check at
  // the end.
  if (d == 0 && fill >= 1 && fill <= 3) {
    // Idle: the decoder is starved, not out of sync.
    if (++s.jIdleCount > 15) wr(info, HKD_AUD_J_THRESHOLD, kWideThreshold);
    return;
  }
  s.jIdleCount = 0;
  // JSyncFilterReset zeroes the count, so it is derived anew from the current frame header. While
  // no valid header is there it stays 0 and is tried again at the next step.
  if (s.jMaxCount == 0) s.jMaxCount = FindJSyncMaxCount(info);

  if (a > thr) {
    // Short and very long jumps need three events before a restart. Outside settling an event
    // inside the window does not clear the count, so the three need not follow one another.
    if (a <= kShortJump || a > kLongJump) {
      if (s.jOutCount < 3) ++s.jOutCount;
      // Jumps from 27000 to 135000 ticks restart at once but use up a credit. Credits are 0 after
      // HkiAudIsrInit and become 3 only when the filter has settled.
      if (s.jOutCount == 3 && !s.jSettling) JSyncFilterReset(info);
    } else if (s.jCredits > 0 && !s.jSettling) {
      JSyncFilterReset(info);
      --s.jCredits;
    }
  } else if (s.jSettling && a <= kJSettleBound) {
    // At least five events within 8 ms are needed, more when FindJSyncMaxCount asks for them. An
    // event outside that bound does not reset the count.
    const uint32_t m = s.jMaxCount > 5 ? s.jMaxCount : 5;
    if (s.jInWindowCount < m) ++s.jInWindowCount;
    if (s.jInWindowCount >= m) {
      wr(info, HKD_AUD_J_THRESHOLD, kWideThreshold);
      s.jOutCount = 0;
      s.jSettling = 0;
      s.jCredits = kInitialCredits;
    }
  }

  // A position of 0 means that there is no reference yet.
  if (s.jLastFramePos != 0) {
    const uint32_t last = s.jLastFramePos;
    const bool behind = p < last;
    const uint32_t step = behind ? last - p : p - last;
    if ((behind && step >= kBehindLimit) || (!behind && step > kAheadLimit)) {
      if (!s.jSettling) JSyncFilterReset(info);
    }
    // A small step back keeps the older, higher reference, so that several of them add up. With a
    // reference of 100000, position 90000 changes nothing, but 50000 is then 50000 behind, which
    // restarts the filter and becomes the new reference.
    if (!(behind && step < kBehindLimit)) s.jLastFramePos = p;
  } else {
    s.jLastFramePos = p;
  }

  // Both times are cut to 32 bits and subtracted unsigned, so the difference survives a wrap of
  // the counter, which comes about every 159 s.
  if (!s.jSettling && static_cast<uint32_t>(t) - s.jLastEventTime > kEventSpacing) JSyncFilterReset(info);
  s.jLastEventTime = static_cast<uint32_t>(t);
}

// ---- The primary output's filter (unit 0) ----

// One step; true when the handler must end at once.
bool primary_filter_step(tag_HKD_DEVICE_INFO* info, uint32_t status) {
  HkdAudState& s = g_hkd_aud;
  HkdAudSyncUnit& u = s.unit[0];
  // enable_unit switches on only the interrupts of this unit. The hardware sync is started here,
  // at the first sync event that finds bit 10 of the STC0 configuration clear, and stopped again
  // while that bit is set.
  if (status & HKD_AUD_INT_PRIMARY_SYNC) {
    const bool load_pending = (rd(info, HKD_AUD_STC0_CONFIG) & (1u << 10)) != 0;
    if (load_pending && u.hwSyncOn) {
      clear_bits(info, HKD_AUD_SYNC_CONTROL, kSyncPrimaryOn);
      u.hwSyncOn = 0;
    } else if (!load_pending && !u.hwSyncOn) {
      if (u.fifoStarved) {
        u.fifoStarved = 0;
        u.fifoCount = 0;
        SetNarrowSyncThreshold(info, 0);
      }
      set_bits(info, HKD_AUD_SYNC_CONTROL, kSyncPrimaryOn);
      u.hwSyncOn = 1;
    }
  }
  // Until the hardware sync has been started, neither FIFO nor sync events are evaluated.
  if (!u.hwSyncOn) return false;

  uint32_t fifo_mask = 0;
  FindAudioFifoIntMask(info, 0, &fifo_mask);
  if (status & fifo_mask) {
    if (!u.fifoStarved) {
      // Each FIFO interrupt adds 16 here and 1 in count_event. Seven of them leave 119 and the
      // eighth sees 135, which means starved; three sync events in between bring the low bits to
      // ten first and clear the counter.
      u.fifoCount += 16;
      if (u.fifoCount >= 128) {
        // FIFO interrupts without sync events: the output is starved.
        u.fifoStarved = 1;
        u.fifoCount = 0;
        // hwSyncOn stays 1, so the later steps still run and can find the output recovered.
        clear_bits(info, HKD_AUD_SYNC_CONTROL, kSyncPrimaryOn);
      }
      count_event(u);
    }
    // The request is served only on a FIFO interrupt. Returning true makes HkiAudIsrHandler leave
    // out its remaining checks for this interrupt.
    if (u.resyncRequest == 1) {
      if (!u.fifoStarved) {
        set_bits(info, HKD_AUD_SYNC_CONTROL, kSyncPrimaryOn);
        SetNarrowSyncThreshold(info, 0);
      }
      u.resyncRequest = 0;
      return true;
    }
    if (!u.fifoIrqOn) SetSpdifIrq(info, 0, 1);
    return false;
  }
  if (!(status & HKD_AUD_INT_PRIMARY_SYNC)) return false;

  if (!u.fifoStarved) count_event(u);
  const int64_t d = HkdAudReadSyncDiff(info, 3);
  const uint64_t t = now();
  ++u.ptsEventCount;
  const uint32_t q = rd(info, HKD_AUD_PRIMARY_PTS);

  // The narrow window is held for at most 1.8 s. If the STC0 snapshot still equals the one taken
  // on narrowing, the clock has not moved and the hardware sync is turned off instead of following
  // it.
  if (u.narrow && t - u.narrowTime > kNarrowHold) {
    SetWideSyncThreshold(info, 0);
    if (stc0_snapshot(info) == u.syncSnapshot) {
      clear_bits(info, HKD_AUD_SYNC_CONTROL, kSyncPrimaryOn);
    } else if (!u.fifoStarved) {
      set_bits(info, HKD_AUD_SYNC_CONTROL, kSyncPrimaryOn);
    }
    return false;
  }
  // Narrowing switched the FIFO interrupt off. The pause is measured from that moment, because
  // widening leaves narrowTime alone.
  if (u.wide && !u.fifoIrqOn && t - u.narrowTime > kFifoIrqPause) SetSpdifIrq(info, 0, 1);

  const uint64_t a = magnitude(d);
  const uint32_t thr = s.apSyncThreshold < kMinSyncThreshold ? kMinSyncThreshold : s.apSyncThreshold;
  bool clear = false;
  // With the default threshold of 900, differences of 901 to 26999 ticks or above 135000 need a
  // third event before the window narrows. An event below inWindowBound in the wide window clears
  // the count in between.
  if ((a > thr && a <= kShortJump) || a > kLongJump) {
    if (++u.jumpCount > 2 && !u.narrow) {
      // Storing the new PTS first keeps the backward check below from treating the same jump a
      // second time.
      u.lastPts = q;
      SetNarrowSyncThreshold(info, 0);
    }
  } else if (a >= u.inWindowBound && a >= thr) {
    // A medium jump narrows at once while credits last; after that it only clears the counters.
    if (u.credits > 0 && !u.narrow) {
      SetNarrowSyncThreshold(info, 0);
      --u.credits;
    } else {
      clear = true;
    }
  } else if (a >= u.inWindowBound) {
    // A difference from inWindowBound up to the threshold shows that a starved output is running
    // again, so its hardware sync is turned back on.
    if (u.fifoStarved) {
      u.fifoStarved = 0;
      set_bits(info, HKD_AUD_SYNC_CONTROL, kSyncPrimaryOn);
      SetWideSyncThreshold(info, 0);
    }
  } else if (u.wide) {
    clear = true;
  } else {
    // Close events outside the wide window are counted, and the fifth opens the window again.
    if (!(rd(info, HKD_AUD_SYNC_CONTROL) & kSyncLocked)) ++u.unlockedCount;
    ++u.smallOutCount;
    if (u.smallOutCount >= 5 || u.unlockedCount >= 7) {
      SetWideSyncThreshold(info, 0);
      u.lastPts = q;
      return false;
    }
  }

  // The reference follows the PTS forwards and ignores small steps back. Going from 200000 to
  // 150000 is 50000 ticks back, over the limit of 45000, and narrows the window unless it is
  // narrow already.
  if (u.lastPts == 0 || q >= u.lastPts) {
    u.lastPts = q;
  } else if (u.lastPts - q >= kBehindLimit) {
    if (!u.narrow) {
      SetNarrowSyncThreshold(info, 0);
    } else {
      // The narrow window is already working on this jump, so its counters are kept.
      clear = false;
    }
    u.lastPts = q;
  }
  if (clear) clear_unit_counters(u);
  return false;
}

// ---- Message parser helpers ----

void enable_fifo_irq_of_source(tag_HKD_DEVICE_INFO* info, uint32_t source, bool on) {
  uint32_t mask = 0;
  FindAudioFifoIntMask(info, source, &mask);
  if (!mask) return;
  if (on) {
    hkd_irq_set(info, AUD_INT_STATUS, mask);
  } else {
    hkd_irq_clear(info, AUD_INT_STATUS, mask);
  }
}

// The J offset base: 900 less the post-processing latency of 90 ticks per
// millisecond.
uint32_t j_offset_base(tag_HKD_DEVICE_INFO* info) { return HkiApr_GetJOffsetBase(info); }

void restart_primary(tag_HKD_DEVICE_INFO* info) {
  HkdAudSyncUnit& u = g_hkd_aud.unit[0];
  // The subtraction is unsigned and may wrap: an offset of 0 writes 0xFFFFFC7C, which is -900 in
  // 32 bits.
  wr(info, HKD_AUD_AP_PTS_OFFSET, g_hkd_aud.apPtsOffset - kMinSyncThreshold);
  u.fifoStarved = 0;
  u.fifoCount = 0;
  if (u.hwSyncOn) set_bits(info, HKD_AUD_SYNC_CONTROL, kSyncPrimaryOn);
  SetNarrowSyncThreshold(info, 0);
  // Without a reference, the first PTS after the restart cannot be taken for a jump back.
  u.lastPts = 0;
}

// The same restart for unit 1, except that the sync-control bit is left to enable_unit and
// disable_unit.
void restart_third(tag_HKD_DEVICE_INFO* info) {
  HkdAudSyncUnit& u = g_hkd_aud.unit[1];
  wr(info, HKD_AUD_AP3_PTS_OFFSET, g_hkd_aud.ap3PtsOffset - kMinSyncThreshold);
  u.fifoStarved = 0;
  u.fifoCount = 0;
  SetNarrowSyncThreshold(info, 1);
  u.lastPts = 0;
}

void restart_decoder(tag_HKD_DEVICE_INFO* info) {
  wr(info, HKD_AUD_J_PTS_OFFSET, g_hkd_aud.jPtsOffset - j_offset_base(info));
  JSyncFilterReset(info);
  // JSyncFilterReset does not touch the frame position, so the reference is dropped here and the
  // next step takes a new one.
  g_hkd_aud.jLastFramePos = 0;
}

// Takes one unit per call. Enabling the primary, secondary or third unit twice has no further
// effect. The primary's sync-control bit is not set here, since primary_filter_step sets it when
// the clock is ready.
void enable_unit(tag_HKD_DEVICE_INFO* info, uint32_t selector) {
  HkdAudState& s = g_hkd_aud;
  switch (selector) {
    case HKD_SYNC_DECODER:
      s.syncUnitsEnabled |= HKD_SYNC_DECODER;
      set_bits(info, HKD_AUD_SYNC_CONTROL, kSyncDecoderOn);
      break;
    case HKD_SYNC_PRIMARY:
      if (s.syncUnitsEnabled & HKD_SYNC_PRIMARY) break;
      s.syncUnitsEnabled |= HKD_SYNC_PRIMARY;
      hkd_irq_set(info, AUD_INT_STATUS, HKD_AUD_INT_PRIMARY_SYNC);
      enable_fifo_irq_of_source(info, 0, true);
      break;
    case HKD_SYNC_SECONDARY:
      if (s.syncUnitsEnabled & HKD_SYNC_SECONDARY) break;
      s.syncUnitsEnabled |= HKD_SYNC_SECONDARY;
      set_bits(info, HKD_AUD_SYNC_CONTROL, kSyncSecondaryOn);
      hkd_irq_set(info, AUD_INT_STATUS, HKD_AUD_INT_SECONDARY_SYNC);
      break;
    case HKD_SYNC_THIRD:
      if (s.syncUnitsEnabled & HKD_SYNC_THIRD) break;
      s.syncUnitsEnabled |= HKD_SYNC_THIRD;
      set_bits(info, HKD_AUD_SYNC_CONTROL, kSyncThirdOn);
      enable_fifo_irq_of_source(info, 3, true);
      break;
    default: break;
  }
}

void disable_unit(tag_HKD_DEVICE_INFO* info, uint32_t selector) {
  HkdAudState& s = g_hkd_aud;
  switch (selector) {
    // Clearing the flag is enough to stop j_filter_step; the sync-control bit is left as it is.
    case HKD_SYNC_DECODER: s.syncUnitsEnabled &= ~HKD_SYNC_DECODER; break;
    case HKD_SYNC_PRIMARY:
      s.syncUnitsEnabled &= ~HKD_SYNC_PRIMARY;
      // Cleared so that a later enable waits again for primary_filter_step to start the hardware
      // sync.
      s.unit[0].hwSyncOn = 0;
      clear_bits(info, HKD_AUD_SYNC_CONTROL, kSyncPrimaryOn);
      hkd_irq_clear(info, AUD_INT_STATUS, HKD_AUD_INT_PRIMARY_SYNC);
      enable_fifo_irq_of_source(info, 0, false);
      break;
    case HKD_SYNC_SECONDARY:
      s.syncUnitsEnabled &= ~HKD_SYNC_SECONDARY;
      clear_bits(info, HKD_AUD_SYNC_CONTROL, kSyncSecondaryOn);
      hkd_irq_clear(info, AUD_INT_STATUS, HKD_AUD_INT_SECONDARY_SYNC);
      break;
    case HKD_SYNC_THIRD:
      s.syncUnitsEnabled &= ~HKD_SYNC_THIRD;
      clear_bits(info, HKD_AUD_SYNC_CONTROL, kSyncThirdOn);
      enable_fifo_irq_of_source(info, 3, false);
      break;
    default: break;
  }
}

void restart_unit(tag_HKD_DEVICE_INFO* info, uint32_t selector) {
  // Comes before the enabled check, so it also applies to a unit that is off. The value 4 in this
  // field makes Hkd_GetPrim_FS take the rate code from the register instead of the stored one.
  if (!(rd(info, HKD_AUD_PATH_ENABLES) & (1u << 19))) put_field(info, HKD_AUD_FS_CONTROL, 7, 3, 4);
  if (!(g_hkd_aud.syncUnitsEnabled & selector)) return;
  switch (selector) {
    case HKD_SYNC_DECODER:
      restart_decoder(info);
      HkiAudioCR_Reset(info, 0);
      break;
    case HKD_SYNC_PRIMARY:
      restart_primary(info);
      HkiAudioCR_Reset(info, 0);
      break;
    case HKD_SYNC_THIRD:
      restart_third(info);
      HkiAudioCR_Reset(info, 1);
      break;
    default: break;
  }
}

// One access of the decoder's indirect port: polls the done bit (at most
// 10 reads) to the wanted state; true when it got there.
bool port_wait_done(tag_HKD_DEVICE_INFO* info, bool set) {
  for (int i = 0; i < 10; ++i) {
    const bool done = (rd(info, HKD_AUD_INDIRECT_PORT) & (1u << 27)) != 0;
    if (done == set) return true;
    rd(info, HKD_AUD_INDIRECT_PORT);
  }
  return false;
}

constexpr uint32_t kPortGo = 1u << 26;
// The port holds data in bits 0 to 15, the address in 16 to 25, go in 26 and done in 27. Bits 28
// and 29 are 0 for a read and 3 for a write, so this mask clears address, go and direction.
constexpr uint32_t kPortKeep = 0xFFFFu | (1u << 27) | (1u << 30) | (1u << 31);

// The handshake is go low, done low, address, go high, done high, data. A timeout returns 0, which
// is also a possible register value, so callers must look at ok.
uint32_t port_read(tag_HKD_DEVICE_INFO* info, uint32_t address, bool* ok) {
  clear_bits(info, HKD_AUD_INDIRECT_PORT, kPortGo);
  *ok = false;
  if (!port_wait_done(info, false)) return 0;
  wr(info, HKD_AUD_INDIRECT_PORT, (rd(info, HKD_AUD_INDIRECT_PORT) & kPortKeep) | (address & 0x3FFu) << 16);
  rd(info, HKD_AUD_INDIRECT_PORT);
  set_bits(info, HKD_AUD_INDIRECT_PORT, kPortGo);
  if (!port_wait_done(info, true)) return 0;
  const uint32_t value = rd(info, HKD_AUD_INDIRECT_PORT) & 0xFFFFu;
  // The mask covers bits 16 to 26, so address and go are cleared together.
  clear_bits(info, HKD_AUD_INDIRECT_PORT, 0x7FFu << 16);
  *ok = true;
  return value;
}

bool port_write(tag_HKD_DEVICE_INFO* info, uint32_t address, uint32_t value) {
  clear_bits(info, HKD_AUD_INDIRECT_PORT, kPortGo);
  if (!port_wait_done(info, false)) return false;
  const uint32_t kept = rd(info, HKD_AUD_INDIRECT_PORT) & ((1u << 27) | (1u << 30) | (1u << 31));
  wr(info, HKD_AUD_INDIRECT_PORT, kept | 3u << 28 | (address & 0x3FFu) << 16 | (value & 0xFFFFu));
  set_bits(info, HKD_AUD_INDIRECT_PORT, kPortGo);
  const bool done = port_wait_done(info, true);
  // Done on a timeout of the second wait too, so go and the write direction do not stay set.
  wr(info, HKD_AUD_INDIRECT_PORT, rd(info, HKD_AUD_INDIRECT_PORT) & ((1u << 27) | (1u << 30) | (1u << 31)));
  return done;
}

}  // namespace

// ---- Entries ----

uint32_t HkiAudIsrInit(tag_HKD_DEVICE_INFO*) {
  // The rate code survives the clearing, so the rate already programmed is not forgotten.
  const uint32_t fs = g_hkd_aud.primFsCode;
  std::memset(&g_hkd_aud, 0, sizeof g_hkd_aud);
  g_hkd_aud.primFsCode = fs;
  // Both narrow and wide stay 0, so the primary filter counts close events until it widens the
  // window for the first time. The bounds are 6.6 ms and 2.8 ms in 90 kHz ticks.
  for (HkdAudSyncUnit& u : g_hkd_aud.unit) {
    u.inWindowBound = 594;
    u.narrowThreshold = 252;
    u.wideThreshold = kWideThreshold;
  }
  return 0;
}

int64_t HkdAudReadSyncDiff(tag_HKD_DEVICE_INFO* info, uint32_t selector) {
  // The selector must be written before the difference is read. The callers here use 0 for the
  // secondary output, 2 for the decoder and 3 for the primary.
  put_field(info, HKD_AUD_SYNC_CONTROL, 12, 2, selector);
  const uint32_t control = rd(info, HKD_AUD_SYNC_CONTROL);
  const int32_t high = static_cast<int32_t>(rd(info, HKD_AUD_SYNC_DIFF_HIGH));
  // The high word is signed and the two low bits are added to it: a high word of -1 with low bits
  // 3 gives -4 + 3 = -1.
  return static_cast<int64_t>(high) * 4 + ((control >> 14) & 3u);
}

// Looks through three two-bit routing fields, and the first FIFO that carries the source wins. A
// routing of 0x34 holds 0, 1 and 3, so source 3 gives 0x40. Source 1 has one more possible bit
// when no field matches, and otherwise the mask is 0.
void FindAudioFifoIntMask(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t* mask) {
  const uint32_t routing = rd(info, HKD_AUD_FIFO_ROUTING);
  static constexpr uint32_t kFifoBits[3] = {0x10, 0x20, 0x40};
  for (uint32_t i = 0; i < 3; ++i) {
    if (((routing >> (2 * i)) & 3u) == source) {
      *mask = kFifoBits[i];
      return;
    }
  }
  *mask = source == 1 && (rd(info, HKD_AUD_FIFO_SOURCE1) & (1u << 26)) ? 0x08u : 0u;
}

void SetSpdifIrq(tag_HKD_DEVICE_INFO* info, uint32_t unit, uint32_t on) {
  uint32_t mask = 0;
  FindAudioFifoIntMask(info, unit == 1 ? 3 : 0, &mask);
  if (on) {
    set_bits(info, HKD_AUD_INT_ENABLE, mask);
  } else {
    clear_bits(info, HKD_AUD_INT_ENABLE, mask);
  }
  // Recorded even if the mask was 0 and no enable bit changed.
  g_hkd_aud.unit[unit & 1u].fifoIrqOn = on ? 1 : 0;
}

// Begins settling, which j_filter_step ends by opening the window after enough close events.
// Credits are kept, so repeated medium jumps cannot restart the filter without end.
void JSyncFilterReset(tag_HKD_DEVICE_INFO* info) {
  wr(info, HKD_AUD_J_THRESHOLD, kJNarrowWindow);
  g_hkd_aud.jSettling = 1;
  g_hkd_aud.jInWindowCount = 0;
  g_hkd_aud.jOutCount = 0;
  g_hkd_aud.jMaxCount = 0;
}

void SetNarrowSyncThreshold(tag_HKD_DEVICE_INFO* info, uint32_t unit) {
  unit &= 1u;
  HkdAudSyncUnit& u = g_hkd_aud.unit[unit];
  set_bits(info, HKD_AUD_WINDOW_FLAGS, 1u << 15);
  // The primary's FIFO interrupt is touched only while that unit is enabled; fifoIrqOn is cleared
  // below in either case.
  if (unit == 1 || (g_hkd_aud.syncUnitsEnabled & HKD_SYNC_PRIMARY)) SetSpdifIrq(info, unit, 0);
  wr(info, unit == 0 ? HKD_AUD_AP_THRESHOLD : HKD_AUD_AP3_THRESHOLD, u.narrowThreshold);
  u.fifoIrqOn = 0;
  u.narrow = 1;
  u.wide = 0;
  clear_unit_counters(u);
  u.narrowTime = now();
  // primary_filter_step compares this with a later reading to tell whether the clock is running.
  if (unit == 0) u.syncSnapshot = stc0_snapshot(info);
}

// Ends the narrow phase and refills the credits. The FIFO interrupt stays as it is;
// primary_filter_step turns it on later, measured from the unchanged narrowTime.
void SetWideSyncThreshold(tag_HKD_DEVICE_INFO* info, uint32_t unit) {
  unit &= 1u;
  HkdAudSyncUnit& u = g_hkd_aud.unit[unit];
  clear_bits(info, HKD_AUD_WINDOW_FLAGS, 1u << 15);
  wr(info, unit == 0 ? HKD_AUD_AP_THRESHOLD : HKD_AUD_AP3_THRESHOLD, u.wideThreshold);
  u.narrow = 0;
  u.wide = 1;
  clear_unit_counters(u);
  u.credits = kInitialCredits;
}

// Estimates how many events the decoder needs to settle, from the frame size in the current
// header. A result of 0 means unknown, and j_filter_step then falls back on its minimum of five.
uint32_t FindJSyncMaxCount(tag_HKD_DEVICE_INFO* info) {
  // Nominal bit rates in kbit/s: AC-3 by its 5-bit index, MPEG-1 audio by
  // layer (I, II, III) and its 4-bit index.
  static constexpr uint32_t kAc3Rates[19] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                             192, 224, 256, 320, 384, 448, 512, 576, 640};
  static constexpr uint32_t kMpegRates[3][15] = {
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
  };
  uint32_t fsk;
  switch (g_hkd_aud.primFsCode) {
    case 0: fsk = 44; break;
    case 1: fsk = 48; break;
    case 2: fsk = 32; break;
    default: fsk = 0; break;
  }
  const uint32_t header = rd(info, HKD_AUD_FRAME_HEADER);
  if (!(header & 0x80000000u)) return 0;
  uint32_t rate, samples;
  // Stream info with both top bits clear selects the AC-3 header layout; other values are read as
  // MPEG audio.
  if (rd(info, HKD_AUD_STREAM_INFO) < 0x40000000u) {
    const uint32_t index = (header >> 5) & 0x1Fu;
    if (index >= 19) return 0;
    rate = kAc3Rates[index];
    samples = 1536;
  } else {
    const uint32_t index = (header >> 12) & 0xFu;
    const uint32_t layer = (header >> 17) & 3u;
    // Index 0 has no fixed rate, index 15 is past the table and layer code 0 would index outside
    // it.
    if (index == 0 || index == 15 || layer == 0) return 0;
    // Layer code 3 is Layer I, 2 Layer II, 1 Layer III.
    rate = kMpegRates[3 - layer][index];
    samples = layer == 3 ? 384 : 1152;
  }
  // Reached with a valid header when the stored code is none of 0, 1 and 2, for example 23 for 96
  // kHz.
  if (fsk == 0) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "**** FindJSyncMaxCount: fs is ZERO ****\n");
    return 0;
  }
  if (rate < 8) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "**** FindJSyncMaxCount: bitrate < 8, divide by ZERO ****\n");
    return 0;
  }
  if (samples < fsk) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "**** FindJSyncMaxCount: samples < fs, divide by ZERO ****\n");
    return 0;
  }
  // Bytes per ms times ms per frame gives the frame size, and the result is the frames in 4096
  // bytes plus 2. AC-3 at 128 kbit/s and 48 kHz gives 16 * 32 = 512 bytes, so 8 + 2 = 10. The
  // divisions are whole, so the size is approximate.
  return 4096 / ((rate / 8) * (samples / fsk)) + 2;
}

// Retunes the audio PLL from the tuned frequency of the system PLL, with the audio gates closed
// meanwhile. Unsupported codes, unsuitable clock sources and a failed query return before any gate
// is touched.
void SetPrimFs(tag_HKD_DEVICE_INFO* info, uint32_t code) {
  const uint32_t rate = rate_of_code(code);
  if (rate == 0) {
    hki_printf(0x20000020, "SetPrimFs: Sampling freq. not supported.\n");
    return;
  }
  switch (rd(info, HKD_AUD_CLOCK_CONFIG) >> 28) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
    case 9: break;
    default: return;  // a clock source that cannot be pulled
  }
  HFW_PLL_INFO system_pll = {};
  HFW_PLL_REQUEST query = {};
  HFW_PLL_STATUS system_status = {};
  query.dwRefFrequency = hkd_get_ref_freq(info);
  query.ePll = 3;
  query.dwTap = 8;
  {
    IntsOff off;
    if (HfwPll_getPLL(info, &system_pll, &query, &system_status) != HFW_PLL_OK) return;
  }
  // Read once and used for closing and opening, so that the same gates come back on.
  const bool second_pair = !(rd(info, HKD_AUD_CLOCK_CONFIG) & (1u << 18));
  switch_gates(info, 0, second_pair);

  HFW_PLL_INFO audio_pll = {};
  HFW_PLL_REQUEST request = {};
  HFW_PLL_STATUS status = {};
  request.dwRefFrequency = system_status.dwTunedFrequency;
  request.ePll = 4;
  request.dwTap = 9;
  // 48000 Hz asks for 147456000 Hz; the highest supported rate, 96000 Hz, still fits in 32 bits.
  request.dwDesiredFrequency = rate * 3072;
  request.bWaitLock = 1;
  int r;
  {
    IntsOff off;
    r = HfwPll_setPLL(info, &audio_pll, &request, &status);
  }
  if (r != HFW_PLL_OK) {
    // The gates must open again on failure, otherwise the audio clocks would stay off.
    switch_gates(info, 1, second_pair);
    hk_printk("SetPrimFs: HfwPll_setPLL failed.\n");
    return;
  }
  {
    IntsOff off;
    hk_printk("\n\n W0C (FS)status A3-----n\n\n");
    hk_printk("status.ePll                = %d\n", static_cast<int>(status.ePll));
    hk_printk("status.dwOrigFrequency     = %ld\n", static_cast<long>(status.dwOrigFrequency));
    hk_printk("status.dwTunedFrequency    = %ld\n", static_cast<long>(status.dwTunedFrequency));
    if (HfwPll_setPostDivider(info, 13, 1) != HFW_PLL_OK) hk_printk("HfwPll_setPostDivider failed .....\n\n");
    for (uint32_t tap : {14u, 15u}) {
      if (HfwPll_setPostDivider(info, tap, 1) != HFW_PLL_OK) hk_printk("HfwPll_setPostDivider failed......\n\n");
    }
    // The tuned frequency times the post divider it leaves the VCO through.
    const uint64_t f = HkdAudPllDividerBase(status);
    // If f were 147456000 at 48 kHz, the dividers here and for tap 16 would be 3 and 12. The ull
    // suffix keeps the products in 64 bits.
    HfwPll_setPostDivider(info, 18, static_cast<uint32_t>(f / (rate * 1024ull)));
    HfwPll_setPostDivider(info, 19, 2);
    HfwPll_setPostDivider(info, 21, 2);
    HfwPll_setPostDivider(info, 16, static_cast<uint32_t>(f / (rate * 256ull)));
    HfwPll_setPostDivider(info, 20, 4);
    HfwPll_setPostDivider(info, 22, 64);
  }
  switch_gates(info, 1, second_pair);
}

uint32_t Hkd_GetPrim_FS(tag_HKD_DEVICE_INFO* info) {
  const uint32_t control = rd(info, HKD_AUD_FS_CONTROL);
  return ((control >> 7) & 7u) == 4 ? (control >> 12) & 0x1Fu : g_hkd_aud.primFsCode;
}

void Hkd_SetPrim_FS(tag_HKD_DEVICE_INFO* info) {
  const uint32_t code = rd(info, HKD_AUD_STREAM_INFO) & 0x1Fu;
  // An unchanged rate leaves the PLL alone. Command 1 stores the unknown code, so the next change
  // interrupt programs the rate even if it is the old one.
  if (code == HKD_FS_UNKNOWN || code == g_hkd_aud.primFsCode) return;
  SetPrimFs(info, code);
  g_hkd_aud.primFsCode = code;
}

uint32_t HKI_SetAudioStcOffset(tag_HKD_DEVICE_INFO* info, uint32_t offset) {
  // The offset is written while bit 20 is low. The bit ends up set, whatever it was before.
  clear_bits(info, HKD_AUD_DECODER_CONTROL, 1u << 20);
  wr(info, HKD_AUD_STC_OFFSET, offset);
  set_bits(info, HKD_AUD_DECODER_CONTROL, 1u << 20);
  return 0;
}

void Hkd_AdcEnableParser(tag_HKD_DEVICE_INFO* info, uint32_t on) {
  if (on) {
    set_bits(info, HKD_AUD_PATH_ENABLES, 1u << 18);
  } else {
    clear_bits(info, HKD_AUD_PATH_ENABLES, 1u << 18);
  }
}

// Saves four decoder registers through the indirect port, takes bit 28 low and high again, and
// writes them back. A register that could not be read is restored as 0, and the result reports the
// last write.
uint32_t Hkd_AdcSoftReset(tag_HKD_DEVICE_INFO* info) {
  uint32_t saved[4] = {};
  for (uint32_t i = 0; i < 4; ++i) {
    bool ok = false;
    const uint32_t v = port_read(info, 0x1C0 + i, &ok);
    saved[i] = ok ? v : 0;
  }
  clear_bits(info, HKD_AUD_DECODER_CONTROL, 1u << 28);
  set_bits(info, HKD_AUD_DECODER_CONTROL, 1u << 28);
  bool done = false;
  for (uint32_t i = 0; i < 4; ++i) done = port_write(info, 0x1C0 + i, saved[i]);
  return done ? 1 : 0;
}

void HkiAudIsrHandler(tag_HKD_DEVICE_INFO* info, uint32_t, uint32_t status) {
  HkdAudState& s = g_hkd_aud;
  // Comes first, so that the decoder filter below derives its settling count from the new rate.
  if (status & HKD_AUD_INT_FS_CHANGE) Hkd_SetPrim_FS(info);
  if ((status & HKD_AUD_INT_DECODER_SYNC) && (s.syncUnitsEnabled & HKD_SYNC_DECODER)) j_filter_step(info);
  if (s.syncUnitsEnabled & HKD_SYNC_PRIMARY) {
    if (primary_filter_step(info, status)) return;
  }
  if ((status & HKD_AUD_INT_SECONDARY_SYNC) && (s.syncUnitsEnabled & HKD_SYNC_SECONDARY) &&
      (rd(info, HKD_AUD_SYNC_CONTROL) & kSyncSecondaryOn)) {
    // The comparison is signed, so only a positive difference above 5 s restarts the path; a
    // negative one never does.
    if (HkdAudReadSyncDiff(info, 0) > kSecondaryLimit) {
      clear_bits(info, HKD_AUD_PATH_ENABLES, kSecondaryRestart);
      set_bits(info, HKD_AUD_PATH_ENABLES, kSecondaryRestart);
    }
  }
  if (status & HKD_AUD_INT_DECODER_EVENT) send_to_user(info, HKD_ADC_MSG_DECODER_EVENT);
}

void HkiAdcFsDetection(tag_HKD_DEVICE_INFO* info) {
  HkdAudState& s = g_hkd_aud;
  const uint32_t enables = rd(info, HKD_AUD_PATH_ENABLES);
  if (enables & (1u << 16)) {
    const bool parser = (enables & (1u << 18)) != 0;
    const bool routed = (rd(info, HKD_AUD_FIFO_ROUTING) & (1u << 20)) != 0;
    bool want;
    if (!parser && !routed) {
      want = true;
    } else if (routed) {
      want = false;
    } else {
      const uint32_t a = rd(info, HKD_AUD_STREAM_VALUE_A), b = rd(info, HKD_AUD_STREAM_VALUE_B);
      // False only if both top bytes are nonzero and differ: 0x01000000 with 0x02000000 gives
      // false, 0x01000000 with 0x00FFFFFF gives true.
      want = !(a >= 0x01000000u && b >= 0x01000000u && (a >> 24) != (b >> 24));
    }
    const uint32_t control = rd(info, HKD_AUD_FS_CONTROL);
    // The register is written only when bit 4 has to change.
    if (((control & 0x10u) != 0) != want) wr(info, HKD_AUD_FS_CONTROL, want ? control | 0x10u : control & ~0x10u);
  }
  if (!(enables & (1u << 18))) return;

  const uint32_t detected = rd(info, HKD_AUD_DECODER_STATUS) & 3u;
  // Codes 0, 1 and 2 stand for 44.1, 48 and 32 kHz; 3 is no usable rate.
  if (detected != 3 && detected != s.primFsCode) {
    bool valid = true;
    // The header must be valid in three reads in a row. The register is read before valid is
    // tested, so all three reads take place.
    for (int i = 0; i < 3; ++i) valid = (rd(info, HKD_AUD_FRAME_HEADER) & 0x80000000u) && valid;
    if (valid) {
      SetPrimFs(info, detected);
      s.primFsCode = detected;
      put_field(info, HKD_AUD_FS_CONTROL, 12, 5, detected);
    }
  }

  // Both limits are 0 after HkiAudIsrInit, which keeps the reports off until command 23 or 25 sets
  // one.
  if (s.statusClearLimit == 0 && s.statusSetLimit == 0) return;
  if (rd(info, HKD_AUD_DECODER_STATUS) & (1u << 29)) {
    s.statusClearTicks = 0;
    // Counts calls in a row with the bit set. With both limits at 3, the third such call sends the
    // message and the count starts again.
    ++s.statusSetTicks;
  } else {
    ++s.statusClearTicks;
    s.statusSetTicks = 0;
  }
  if (s.statusClearTicks >= s.statusClearLimit) {
    send_to_user(info, HKD_ADC_MSG_STATUS_CLEAR);
    s.statusClearTicks = 0;
  }
  if (s.statusSetTicks >= s.statusSetLimit) {
    send_to_user(info, HKD_ADC_MSG_STATUS_SET);
    s.statusSetTicks = 0;
  }
}

// The command lies in bits 5 to 20 and the unit selector in the low five, so 0xA2 is command 5 for
// selector 2. A missing payload reads as 0.
uint32_t HkiAudParseMsg(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload) {
  HkdAudState& s = g_hkd_aud;
  const uint32_t command = (word >> 5) & 0xFFFFu;
  const uint32_t selector = word & 0x1Fu;
  const uint32_t value = payload ? payload[0] : 0;
  switch (command) {
    case 1:
      hkd_irq_set(info, AUD_INT_STATUS, HKD_AUD_INT_FS_CHANGE);
      s.primFsCode = HKD_FS_UNKNOWN;
      break;
    case 3: hkd_irq_clear(info, AUD_INT_STATUS, HKD_AUD_INT_FS_CHANGE); break;
    case 5: enable_unit(info, selector); break;
    case 6: disable_unit(info, selector); break;
    case 7: hkd_irq_set(info, AUD_INT_STATUS, HKD_AUD_INT_DECODER_EVENT); break;
    case 8: hkd_irq_clear(info, AUD_INT_STATUS, HKD_AUD_INT_DECODER_EVENT); break;
    case 11: s.jSyncThreshold = value; break;
    case 12: s.stored12 = value; break;
    case 30: s.stored30 = value; break;
    case 13:
      hkd_irq_set(info, AUD_INT_STATUS, HKD_AUD_INT_DECODER_SYNC);
      if (s.syncUnitsEnabled & HKD_SYNC_DECODER) {
        // The status bit is cleared while the decoder sync is off; j_filter_step sets it again at
        // the next event.
        clear_bits(info, HKD_AUD_SYNC_CONTROL, kSyncDecoderOn);
        clear_bits(info, HKD_AUD_DECODER_STATUS, 1u << 30);
        set_bits(info, HKD_AUD_SYNC_CONTROL, kSyncDecoderOn);
      }
      break;
    case 14: hkd_irq_clear(info, AUD_INT_STATUS, HKD_AUD_INT_DECODER_SYNC); break;
    case 17: restart_unit(info, selector); break;
    case 18:
      if (selector == HKD_SYNC_PRIMARY) SetWideSyncThreshold(info, 0);
      break;
    case 21:
      // The raw offset is kept because restart_decoder subtracts the latency base anew each time.
      s.jPtsOffset = value;
      wr(info, HKD_AUD_J_PTS_OFFSET, value - j_offset_base(info));
      JSyncFilterReset(info);
      break;
    case 23: s.statusClearLimit = value; break;
    case 25: s.statusSetLimit = value; break;
    case 27:
      s.apPtsOffset = value;
      // With the path off the offset is only stored, and a later restart_primary writes it.
      if (rd(info, HKD_AUD_PATH_ENABLES) & (1u << 16)) restart_primary(info);
      break;
    case 28:
      s.ap3PtsOffset = value;
      if (rd(info, HKD_AUD_PATH_ENABLES) & (1u << 22)) restart_third(info);
      break;
    case 29: s.apSyncThreshold = value; break;
    default: break;  // unknown commands are accepted and ignored
  }
  return 0;
}
