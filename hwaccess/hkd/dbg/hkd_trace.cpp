// The firmware's print, trace and event buffers (see hkd_dbg.h).
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"

namespace {

constexpr const char kTraceFile[] = "hkd/dbg/trace";
// Fixed numbers go out as the assertion lines in place of __LINE__, so the reported values stay
// the same when this file is edited.
constexpr int kAssertConfigLine = 79;
constexpr int kAssertWriteLine = 403;

constexpr int kMaxBlocks = 256;
constexpr uint64_t kTraceAgeTicks = 27000000;    // one second of time stamp ticks
constexpr uint32_t kTraceInfoWord = 0x80086502;  // FRAMEHKD_TRACE_INFO, 2 words
constexpr uint32_t kLineMax = 253;
constexpr uint32_t kEventRecordStart = 16;
constexpr uint32_t kEventMaskBytes = 8192;
// Bits 16 and 17 are masked off for the range check and the mask lookup but stay in the stored
// record: id 0x10055 is looked up as 0x55 and recorded as 0x10055.
constexpr uint32_t kEventIdIgnoredBits = 0x30000;

// No chip driven here lacks the high word of the time stamp counter; the
// software-extended path below serves such a chip by its device id.
constexpr uint16_t kDeviceWithoutHighCounter = 0;

// A block moves from the free list to the tail of the filled list, takes text while open_time is
// nonzero, is closed when reported, and returns to the free list once pending reaches 0. Only the
// tail of the filled list can be open, and the head is the oldest.
struct TraceBlock {
  HKI_LIST_ELEMENT link;
  uint32_t offset;     // from fb_base
  uint32_t fill;       // bytes written
  uint32_t pending;    // bytes reported and not yet given back
  uint64_t open_time;  // 0 once reported
};

struct TraceDescriptor {
  uint32_t offset;
  uint32_t size;
  uint32_t block_size;
};

struct EventRing {
  int configured;
  uint32_t offset;
  uint32_t size;
};

struct EventMask {
  int configured;
  uint32_t offset;
};

// Module-wide state.
tag_HKD_DEVICE_INFO* g_pdevice = nullptr;
TraceDescriptor g_trace;
TraceBlock g_blocks[kMaxBlocks];
HKI_LIST g_free_blocks;
HKI_LIST g_filled_blocks;
int g_in_trace = 0;
EventRing g_ring;
EventMask g_mask;
char g_format_buffer[1024];

uint32_t* frame_words() { return g_hkd_device_state.frame; }

// The cast works only while link stays the first member of TraceBlock; it also turns a null list
// element into a null block, which the callers test for.
TraceBlock* block_of(HKI_LIST_ELEMENT* e) { return reinterpret_cast<TraceBlock*>(e); }

uint64_t now_stamp(tag_HKD_DEVICE_INFO* dev) {
  uint64_t t = hkd_timestamp64_of(dev);
  return t ? t : 1;  // 0 marks a reported block
}

void report_block(tag_HKD_DEVICE_INFO* dev, uint32_t offset, uint32_t size) {
  uint32_t payload[2] = {offset, size};
  hkd_put_lld_message(dev, kTraceInfoWord, payload);
}

TraceBlock* take_block(tag_HKD_DEVICE_INFO* dev) {
  TraceBlock* b = block_of(HKI_RemoveFromHead(&g_free_blocks));
  if (!b) return nullptr;
  b->fill = b->pending = 0;
  b->open_time = now_stamp(dev);
  HKI_AddToTail(&g_filled_blocks, &b->link);
  return b;
}

// The block that takes more text: the open tail, or a new one. A block
// that has been reported is closed, so user space sees each byte once.
TraceBlock* writable_block(tag_HKD_DEVICE_INFO* dev) {
  TraceBlock* b = block_of(HKI_GetTail(&g_filled_blocks));
  if (!b || b->fill >= g_trace.block_size || b->open_time == 0) b = take_block(dev);
  return b;
}

void copy_text(tag_HKD_DEVICE_INFO* dev, TraceBlock* b, const char* text, uint32_t n) {
  std::memcpy(const_cast<uint8_t*>(dev->fb_base) + b->offset + b->fill, text, n);
}

// One bit per id, 32 to a word: id 0xA40 is bit 0 of word 82, at byte 328 of the mask. Without a
// configured mask every id passes.
bool event_enabled(tag_HKD_DEVICE_INFO* dev, uint32_t id) {
  if (!g_mask.configured) return true;
  uint32_t word;
  std::memcpy(&word, const_cast<const uint8_t*>(dev->fb_base) + g_mask.offset + 4 * (id >> 5), 4);
  return (word >> (id & 31)) & 1u;
}

// Appends one 16-byte record at the ring's write offset, or drops it silently. Word 0 of the ring
// is the write offset and word 1 the read offset, both in bytes from the ring's start, with
// records from byte 16 on.
void write_event(tag_HKD_DEVICE_INFO* dev, uint32_t id, uint32_t value, uint32_t time_low, uint32_t time_high,
                 bool barrier) {
  uint32_t bare = id & ~kEventIdIgnoredBits;
  if (bare > 0xFFFF || !dev->fb_base || !event_enabled(dev, bare) || !g_ring.configured) return;
  // Held to the end of the function, so that reading the write offset, filling the record and
  // moving the offset are one step against interrupt code that also logs.
  IntsOff off;
  volatile uint32_t* ring = reinterpret_cast<volatile uint32_t*>(dev->fb_base + g_ring.offset);
  uint32_t w = ring[0];
  uint32_t r = ring[1];
  if (w == 0) return;  // logging is off
  // The offsets live in memory that user space writes: a write offset
  // outside the ring's records is refused rather than followed.
  if (w < kEventRecordStart || w > g_ring.size - 16 || (w & 3u)) return;
  if (w - r >= g_ring.size - 32 && r - w < 33) return;  // full
  volatile uint32_t* rec = ring + w / 4;
  rec[0] = id;
  rec[1] = time_high;
  rec[2] = time_low;
  rec[3] = value;
  w += 16;
  // The offset wraps once no whole record fits: in a ring of 80 bytes the last record starts at
  // 64, and the next offset, 80, becomes 16.
  if (w > g_ring.size - 16) w = kEventRecordStart;
  // The fence orders the record's words before the new write offset, so a reader that sees the
  // offset also finds the record.
  if (barrier) __atomic_thread_fence(__ATOMIC_SEQ_CST);
  ring[0] = w;
}

// Spreads one assertion over several records: first the line with bit 31 set, then the name four
// characters at a time, the last word padded with zeros. "vtimer" gives the line, "vtim" and "er",
// stamped t, t + 1 and t + 2, which keeps the pieces in order.
void assert_events(tag_HKD_DEVICE_INFO* dev, const char* base, int line, uint64_t t) {
  write_event(dev, HKD_EVENT_ASSERT, static_cast<uint32_t>(line) | 0x80000000u, static_cast<uint32_t>(t),
              static_cast<uint32_t>(t >> 32), false);
  size_t n = std::strlen(base);
  for (size_t i = 0; i < n; i += 4) {
    uint32_t value = 0;
    std::memcpy(&value, base + i, n - i < 4 ? n - i : 4);
    uint64_t ti = t + 1 + i / 4;
    write_event(dev, HKD_EVENT_ASSERT, value, static_cast<uint32_t>(ti), static_cast<uint32_t>(ti >> 32), false);
  }
}

}  // namespace

// Until a device is set prints return at once, and until a ring is configured events are dropped.
void hkd_dbg_module_init() {
  g_pdevice = nullptr;
  g_trace = {};
  std::memset(g_blocks, 0, sizeof g_blocks);
  HKI_CreateList(&g_free_blocks);
  HKI_CreateList(&g_filled_blocks);
  g_in_trace = 0;
  g_ring = {};
  g_mask = {};
}

bool hkd_fb_range_ok(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t length) {
  if (!info || !info->fb_base) return false;
  // The sum is taken in 64 bits because 32 would wrap: 0xFFFFF000 + 0x2000 would become 0x1000 and
  // pass.
  uint64_t end = static_cast<uint64_t>(offset) + length;
  return end <= vyr_dev.fb_length;
}

void hkd_set_dbg_pdevice(tag_HKD_DEVICE_INFO* info) { g_pdevice = info; }
tag_HKD_DEVICE_INFO* hkd_get_dbg_pdevice() { return g_pdevice; }

// The minimum level is the top four bits of the print mask and the class bits below are kept:
// level 5 turns 0x0000FFFF into 0x5000FFFF and answers the old level, 0.
uint32_t hki_dlevel(uint32_t level) {
  IntsOff off;
  uint32_t& mask = frame_words()[HKD_FW_PRINT_MASK];
  uint32_t old = mask >> 28;
  mask = (mask & 0x0FFFFFFFu) | ((level & 0xFu) << 28);
  return old;
}

// Answers the length of the formatted text without the time stamp prefix, even where the line was
// cut, and 0 when the line was filtered out.
int hki_printf(uint32_t level, const char* fmt, ...) {
  tag_HKD_DEVICE_INFO* dev = g_pdevice;
  if (!dev) return 0;
  uint32_t mask = frame_words()[HKD_FW_PRINT_MASK];
  // The level word has the same layout as the mask: 0x40002000 is level 4, class bit 13.
  // HKD_PRINT_CLASSES has no bits above 27, so the level digits can't match as classes.
  if (!(level & mask & HKD_PRINT_CLASSES) || (level >> 28) < (mask >> 28)) return 0;
  IntsOff off;
  uint64_t ts = hkd_timestamp64_of(dev);
  char line[256];
  int prefix = std::snprintf(line, sizeof line, "[0x%08lx%08lx] ", static_cast<unsigned long>(ts >> 32),
                             static_cast<unsigned long>(ts & 0xFFFFFFFFu));
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(line + prefix, sizeof line - static_cast<size_t>(prefix), fmt, ap);
  va_end(ap);
  if (n < 0) n = 0;
  uint32_t len = static_cast<uint32_t>(std::strlen(line));
  // Leaves room for the three closing characters: 253 + 3 fills the 256-byte line exactly.
  if (len > kLineMax) len = kLineMax;
  // The line ends at its first line break from its second-to-last character.
  uint32_t cut = len;
  for (uint32_t i = len >= 2 ? len - 2 : 0; i < len; ++i) {
    if (line[i] == '\n') {
      cut = i;
      break;
    }
  }
  // This may overwrite the terminating zero, so from here on the line is known only by its length,
  // cut + 3.
  std::memcpy(line + cut, " *\n", 3);
  if (frame_words()[HKD_FW_CONFIG] & HKD_CFG_PRINT_TO_TRACE) hkd_log_to_trace(dev, line, cut + 3);
  return n;
}

// The result lies in one shared buffer and lasts until the next call; longer text is cut to 1023
// characters.
char* hki_format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(g_format_buffer, sizeof g_format_buffer, fmt, ap);
  va_end(ap);
  return g_format_buffer;
}

const char* hki_base_file(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void hki_assert(uint32_t level, const char* path, int line, const char* message) {
  tag_HKD_DEVICE_INFO* dev = g_pdevice;
  if (!dev) return;
  const char* base = hki_base_file(path);
  // Taken before the print, so the event records carry the time of the assertion and not that of
  // the finished print.
  uint64_t t = hkd_timestamp64_of(dev);
  hki_printf(level, "ASSERT:%s:%d:'%s'", base, line, message);
  assert_events(dev, base, line, t);
}

void hki_assert_eventonly(const char* path, int line) {
  tag_HKD_DEVICE_INFO* dev = g_pdevice;
  if (!dev) return;
  assert_events(dev, hki_base_file(path), line, hkd_timestamp64_of(dev));
}

// The counter runs down, so its words are inverted to give a rising time. Answers 0 without a
// device or register base.
uint64_t hkd_timestamp64_of(tag_HKD_DEVICE_INFO* info) {
  if (!info || !info->regbase) return 0;
  IntsOff off;
  HkdTimeBase& tb = g_hkd_device_state.time;
  uint32_t raw = lld_rd32(info->regbase, HKD_TIMESTAMP_LOW);
  uint32_t lo = ~raw;
  if (kDeviceWithoutHighCounter && (info->chip_id & 0xFFFFu) == kDeviceWithoutHighCounter) {
    // The 32-bit difference stays right across a wrap of the low word: from 0xFFFFFFF0 to 0x10 it
    // adds 0x20.
    uint64_t t = (static_cast<uint64_t>(tb.high) << 32 | tb.low) + static_cast<uint32_t>(lo - tb.last);
    tb.low = static_cast<uint32_t>(t);
    tb.high = static_cast<uint32_t>(t >> 32);
    tb.last = lo;
    return t;
  }
  uint32_t hi = ~lld_rd32(info->regbase, HKD_TIMESTAMP_HIGH);
  uint32_t raw2 = lld_rd32(info->regbase, HKD_TIMESTAMP_LOW);
  // For example, a first read of 5 and a second of 0xFFFFFFF0 mean a reload; the old high word
  // would then put the time a full low-word period back.
  if (raw2 > raw) {
    // The low word reloaded between the reads: the high word moved on.
    hi = ~lld_rd32(info->regbase, HKD_TIMESTAMP_HIGH);
    lo = ~raw2;
  }
  tb = {lo, hi, lo};
  return static_cast<uint64_t>(hi) << 32 | lo;
}

uint64_t hkd_trace_get_timestamp64() { return hkd_timestamp64_of(g_pdevice); }

uint32_t hkd_config_trace_buffer(const uint32_t* payload) {
  tag_HKD_DEVICE_INFO* dev = g_pdevice;
  IntsOff off;
  g_trace = {payload[0], payload[1], payload[2]};
  // Both lists start empty, so text still held in blocks of an earlier configuration is forgotten.
  HKI_CreateList(&g_free_blocks);
  HKI_CreateList(&g_filled_blocks);
  if (g_trace.block_size == 0) {
    hki_assert(HKD_PRINT_ASSERT, kTraceFile, kAssertConfigLine,
               "hkd_config_trace_buffer: WatermarkLevel = 0, div. by zero!!");
    return 0;
  }
  if (!hkd_fb_range_ok(dev, g_trace.offset, g_trace.size)) {
    // No block has been handed out yet, so this line finds none to go into and nothing is written
    // to the refused range.
    hki_printf(HKD_PRINT_ERROR, "error trace buffer %lx size %lx outside video memory\n",
               static_cast<unsigned long>(g_trace.offset), static_cast<unsigned long>(g_trace.size));
    g_trace = {};
    return 0;
  }
  // A remainder smaller than a block stays unused; 32768 bytes in blocks of 8192 give 4 blocks.
  uint32_t count = g_trace.size / g_trace.block_size;
  if (count > kMaxBlocks) count = kMaxBlocks;
  for (uint32_t i = 0; i < count; ++i) {
    TraceBlock& b = g_blocks[i];
    b.offset = g_trace.offset + i * g_trace.block_size;
    b.fill = b.pending = 0;
    b.open_time = 0;
    HKI_AddToTail(&g_free_blocks, &b.link);
  }
  return 3;
}

void hkd_log_to_trace(tag_HKD_DEVICE_INFO* info, const char* text, uint32_t length) {
  if (!g_pdevice || !info || !info->fb_base || length == 0) return;
  if (!(frame_words()[HKD_FW_CONFIG] & HKD_CFG_TRACE_BUFFER) || g_in_trace) return;
  IntsOff off;
  // The assertion below prints, and the print comes back into this function; the flag makes that
  // inner call return instead of recursing.
  g_in_trace = 1;
  uint32_t bs = g_trace.block_size;
  if (bs == 0) {
    hki_assert(HKD_PRINT_ASSERT, kTraceFile, kAssertWriteLine, "hkd_log_to_trace: WatermarkLevel = 0, div. by zero!!");
    g_in_trace = 0;
    return;
  }
  TraceBlock* b = writable_block(info);
  // Text that reaches the block's end is split: with 8000 of 8192 bytes used, 300 more put 192
  // here and 108 in a new block. An exact fit also closes and reports the block.
  if (b && b->fill + length >= bs) {
    uint32_t n = bs - b->fill;
    copy_text(info, b, text, n);
    text += n;
    length -= n;
    b->fill = b->pending = bs;
    b->open_time = 0;
    report_block(info, b->offset, b->fill);
    while (length >= bs) {
      b = take_block(info);
      if (!b) break;
      copy_text(info, b, text, bs);
      text += bs;
      length -= bs;
      b->fill = b->pending = bs;
      b->open_time = 0;
      report_block(info, b->offset, b->fill);
    }
    // When the free blocks ran out b is null, and the rest of the text is dropped rather than
    // written over unread blocks.
    b = length && b ? writable_block(info) : nullptr;
  }
  if (b && length) {
    copy_text(info, b, text, length);
    b->fill += length;
  }
  g_in_trace = 0;
}

// Reports a partly filled block a second after it was opened, so sparse output does not wait for
// the block to fill.
void hkd_check_trace(tag_HKD_DEVICE_INFO* info) {
  if (!g_pdevice || !(frame_words()[HKD_FW_CONFIG] & HKD_CFG_TRACE_BUFFER)) return;
  IntsOff off;
  TraceBlock* b = block_of(HKI_GetTail(&g_filled_blocks));
  if (!b || b->open_time == 0) return;
  if (hkd_timestamp64_of(info) - b->open_time < kTraceAgeTicks) return;
  b->pending = b->fill;
  b->open_time = 0;
  report_block(info, b->offset, b->fill);
}

void hkd_trace_buffer_consumed(tag_HKD_DEVICE_INFO*, uint32_t bytes) {
  IntsOff off;
  TraceBlock* b = block_of(HKI_GetHead(&g_filled_blocks));
  // An open head has not been reported yet, so no consumed bytes can belong to it.
  if (!b || b->open_time != 0) return;
  // Part counts add up until the block is free. A count above pending stops at 0 and the surplus
  // is not carried to the next block.
  b->pending = b->pending > bytes ? b->pending - bytes : 0;
  if (b->pending == 0) {
    HKI_RemoveFromHead(&g_filled_blocks);
    HKI_AddToTail(&g_free_blocks, &b->link);
  }
}

void hkd_flush_trace(tag_HKD_DEVICE_INFO* info, uint32_t message_word) {
  IntsOff off;
  TraceBlock* b = block_of(HKI_GetTail(&g_filled_blocks));
  if (b && b->open_time != 0) {
    b->pending = b->fill;
    b->open_time = 0;
    report_block(info, b->offset, b->fill);
  } else {
    // With no open block a report of size 0 still goes out, so a flush is answered even when there
    // is no new text.
    report_block(info, g_trace.offset, 0);
  }
  if (hkd_msg_command(message_word) == FRAMEHKD_CONFIG_CLEAR) report_block(info, 0xFFFFFFFFu, 0xFFFFFFFFu);
}

uint32_t hkd_config_event_buffer(const uint32_t* payload) {
  IntsOff off;
  // Cleared before the checks, so a refused configuration leaves event recording off.
  g_ring = {};
  // The ring must hold its two offsets and at least one record.
  if (payload[1] < 32 || !hkd_fb_range_ok(g_pdevice, payload[0], payload[1]) || (payload[0] & 3u)) {
    hki_printf(HKD_PRINT_ERROR, "error event buffer %lx size %lx outside video memory\n",
               static_cast<unsigned long>(payload[0]), static_cast<unsigned long>(payload[1]));
    return 0;
  }
  g_ring = {1, payload[0], payload[1]};
  return 2;
}

uint32_t hkd_config_event_mask_buffer(const uint32_t* payload) {
  IntsOff off;
  // After a refusal no mask is in force, and event_enabled lets every id through.
  g_mask = {};
  if (!hkd_fb_range_ok(g_pdevice, payload[0], kEventMaskBytes) || (payload[0] & 3u)) {
    hki_printf(HKD_PRINT_ERROR, "error event mask buffer %lx outside video memory\n",
               static_cast<unsigned long>(payload[0]));
    return 0;
  }
  g_mask = {1, payload[0]};
  return 1;
}

void hkd_log_SwEvent(tag_HKD_DEVICE_INFO* info, uint32_t id, uint32_t value) {
  if (!g_pdevice || !info) return;
  uint64_t t = hkd_timestamp64_of(info);
  write_event(info, id, value, static_cast<uint32_t>(t), static_cast<uint32_t>(t >> 32), true);
}

void hkd_log_SwEventWithTime(tag_HKD_DEVICE_INFO* info, uint32_t id, uint32_t value, uint32_t, uint32_t time_low,
                             uint32_t time_high) {
  if (!g_pdevice || !info) return;
  write_event(info, id, value, time_low, time_high, false);
}

void hkd_log_RegWriteEvent(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t value) {
  // Registers are four bytes apart, so the id is the register's word index: 0x2900 is recorded as
  // 0xA40.
  hkd_log_SwEvent(info, offset / 4, value);
}

// The register is written even when the event is dropped; info is used unchecked, so the caller
// must pass a device with its registers mapped.
void hkd_reg_write(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t value) {
  lld_wr32(info->regbase, offset, value);
  hkd_log_RegWriteEvent(info, offset, value);
}
