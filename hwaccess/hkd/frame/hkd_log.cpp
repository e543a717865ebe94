// The frame's debug reports: register logs, the latency and cache hit/miss
// reports of the timer-2 interrupt, per-component stack and execution-time
// reports, interrupt tick accounting and named start/end time marks.
#include <cstdio>
#include <cstring>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"

namespace {

constexpr int kTimeMarks = 50;
constexpr uint32_t kDisplayPosition[2] = {0x1000, 0x1800};

struct TickRecord {
  uint32_t start_count;
  uint32_t last_ticks;
  uint32_t peak_ticks;
  uint32_t window_start;
  uint32_t window_length;
  uint32_t busy_ticks;
  uint32_t sample_count;
  uint32_t percent;
  uint32_t peak_percent;
  uint32_t last_end;
};

struct StackRecord {
  uintptr_t lowest;
  uintptr_t first;
  uintptr_t depth;
  uint32_t samples;
};

// Module-wide report state.
uint32_t g_start_times[kTimeMarks];
uint32_t g_end_times[kTimeMarks];
TickRecord g_ticks;
StackRecord g_stack = {UINTPTR_MAX, 0, 0, 0};
uint32_t g_time_display = 0;

uintptr_t stack_pointer() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

// The low word of the time stamp counter as a count up.
uint32_t timestamp_low(tag_HKD_DEVICE_INFO* info) { return ~lld_rd32(info->regbase, HKD_TIMESTAMP_LOW); }

// The forced reports show whatever print level the user chose.
class ForcedPrintMask {
 public:
  ForcedPrintMask() : saved_(g_hkd_device_state.frame[HKD_FW_PRINT_MASK]) {
    g_hkd_device_state.frame[HKD_FW_PRINT_MASK] = HKD_PRINT_CLASSES;
  }
  ~ForcedPrintMask() { g_hkd_device_state.frame[HKD_FW_PRINT_MASK] = saved_; }
  ForcedPrintMask(const ForcedPrintMask&) = delete;
  ForcedPrintMask& operator=(const ForcedPrintMask&) = delete;

 private:
  uint32_t saved_;
};

bool component_selected(uint32_t word, uint32_t component) {
  return component < HKD_COMPONENTS && (g_hkd_device_state.frame[word] & (1u << component));
}

// A time mark: straight into the trace buffer without its final newline,
// or through the print.
void emit_mark(uint32_t level, uint32_t to_trace, const char* text) {
  if (to_trace) {
    size_t n = std::strlen(text);
    if (n && text[n - 1] == '\n') --n;
    tag_HKD_DEVICE_INFO* dev = hkd_get_dbg_pdevice();
    if (dev) hkd_log_to_trace(dev, text, static_cast<uint32_t>(n));
  } else {
    hki_printf(level, "%s", text);
  }
}

}  // namespace

void hkd_log_module_init() {
  std::memset(g_start_times, 0, sizeof g_start_times);
  std::memset(g_end_times, 0, sizeof g_end_times);
  std::memset(&g_ticks, 0, sizeof g_ticks);
  g_stack = {UINTPTR_MAX, 0, 0, 0};
  g_time_display = 0;
}

void SetDisplayForGetTime(uint32_t display) { g_time_display = display ? 1 : 0; }
uint32_t GetDisplayForGetTime() { return g_time_display; }

uint32_t GetTime() {
  // The scan line of the selected display.
  tag_HKD_DEVICE_INFO* dev = hkd_get_dbg_pdevice();
  if (!dev || !dev->regbase) return 0;
  return (lld_rd32(dev->regbase, kDisplayPosition[g_time_display]) >> 16) & 0x7FF;
}

void LogValue(uint32_t a, uint32_t b) {
  hki_printf(HKD_PRINT_CHATTER, "Log >>> %lx %lx %lx\n", static_cast<unsigned long>(GetTime()),
             static_cast<unsigned long>(a), static_cast<unsigned long>(b));
}

void Log(uint32_t offset) {
  tag_HKD_DEVICE_INFO* dev = hkd_get_dbg_pdevice();
  if (!dev || !dev->regbase || offset > LLD_REG_WINDOW_LEN - 4) return;
  LogValue(offset, lld_rd32(dev->regbase, offset));
}

void LogEx(uint32_t offset, uint32_t display) {
  uint32_t saved = g_time_display;
  SetDisplayForGetTime(display);
  Log(offset);
  g_time_display = saved;
}

void LogLatency(tag_HKD_DEVICE_INFO* info) {
  if (!g_hkd_device_state.frame[HKD_FW_LATENCY]) return;
  ForcedPrintMask forced;
  hki_printf(HKD_PRINT_FORCED, "[latency = %05d]\n",
             static_cast<int>(HKD_LATENCY_LOAD - lld_rd32(info->regbase, HKD_TIMER_COUNT(2))));
}

void LogHitMiss(tag_HKD_DEVICE_INFO* info) {
  if (!g_hkd_device_state.frame[HKD_FW_HITMISS]) return;
  ForcedPrintMask forced;
  hki_printf(HKD_PRINT_FORCED, "\n");
  hki_printf(HKD_PRINT_FORCED, "[MIPS_PM_DCacheHit  = %08x]\n", lld_rd32(info->regbase, 0x3818));
  hki_printf(HKD_PRINT_FORCED, "[MIPS_PM_DCacheMIss = %08x]\n", lld_rd32(info->regbase, 0x381C));
  hki_printf(HKD_PRINT_FORCED, "[MIPS_PM_ICacheHit  = %08x]\n", lld_rd32(info->regbase, 0x3820));
  hki_printf(HKD_PRINT_FORCED, "[MIPS_PM_ICacheMIss = %08x]\n", lld_rd32(info->regbase, 0x3824));
}

void InitStackBase(tag_HKD_DEVICE_INFO*) { g_hkd_device_state.stack_base = stack_pointer(); }

void LogStackp(tag_HKD_DEVICE_INFO*, uint32_t component) {
  if (!component_selected(HKD_FW_STACK_MASK, component)) return;
  ForcedPrintMask forced;
  hki_printf(HKD_PRINT_FORCED, "[component = %2d , stackp = 0x%08lx]\n", static_cast<int>(component),
             static_cast<unsigned long>(g_hkd_device_state.stack_base - stack_pointer()));
}

void LogExecStart(tag_HKD_DEVICE_INFO* info, uint32_t component) {
  if (!component_selected(HKD_FW_EXEC_MASK, component)) return;
  HkdExecStack& s = g_hkd_device_state.exec[component];
  if (s.depth < HKD_EXEC_DEPTH) s.start[s.depth++] = timestamp_low(info);
}

void LogExecEnd(tag_HKD_DEVICE_INFO* info, uint32_t component) {
  if (!component_selected(HKD_FW_EXEC_MASK, component)) return;
  HkdExecStack& s = g_hkd_device_state.exec[component];
  if (s.depth == 0) return;
  uint32_t start = s.start[--s.depth];
  ForcedPrintMask forced;
  hki_printf(HKD_PRINT_FORCED, "[component = %2d , level=%2d , exec_time = 0x%08lx]\n", static_cast<int>(component),
             static_cast<int>(s.depth), static_cast<unsigned long>(timestamp_low(info) - start));
}

void LogStack(uint32_t flag) {
  uintptr_t sp = stack_pointer();
  if (g_stack.first == 0) g_stack.first = sp;
  if (sp < g_stack.lowest) g_stack.lowest = sp;
  g_stack.depth = g_stack.first - g_stack.lowest;
  if (!flag) return;
  if (++g_stack.samples % 100 == 0) {
    hki_printf(HKD_PRINT_CHATTER, "SPlog >>> %lx %lx\n", static_cast<unsigned long>(g_stack.lowest),
               static_cast<unsigned long>(g_stack.depth));
  }
}

void LogTicks(const void* marker) {
  // The host has no processor cycle counter: the time stamp counter counts.
  tag_HKD_DEVICE_INFO* dev = hkd_get_dbg_pdevice();
  if (!dev || !dev->regbase) return;
  uint32_t now = timestamp_low(dev);
  TickRecord& t = g_ticks;
  if (!marker) {
    t.start_count = now;
    if (t.last_end > now) {
      // The counter wrapped: a new window.
      t.window_start = now;
      t.busy_ticks = 0;
      t.sample_count = 19;
    }
    return;
  }
  t.last_end = now;
  if (t.start_count < now) t.last_ticks = now - t.start_count;
  if (t.last_ticks > t.peak_ticks) t.peak_ticks = t.last_ticks;
  t.busy_ticks += t.last_ticks;
  t.window_length = now - t.window_start;
  if (t.window_length) {
    t.percent =
        static_cast<uint32_t>((static_cast<uint64_t>(t.busy_ticks) * 100 + t.window_length / 2) / t.window_length);
    uint32_t peak =
        static_cast<uint32_t>((static_cast<uint64_t>(t.peak_ticks) * 100 + t.window_length / 2) / t.window_length);
    if (peak > t.peak_percent) t.peak_percent = peak;
  }
  if (++t.sample_count % 100 == 0) {
    hki_printf(HKD_PRINT_CHATTER, "TicksLog >>> IrQ took %ld ticks, peak %ld (%ld%%, peak %ld%%)\n",
               static_cast<long>(t.last_ticks), static_cast<long>(t.peak_ticks), static_cast<long>(t.percent),
               static_cast<long>(t.peak_percent));
  }
}

void hki_setstarttime(uint32_t level, uint32_t index, uint32_t to_trace, const char* prefix) {
  if (index >= kTimeMarks) return;
  g_start_times[index] = static_cast<uint32_t>(hkd_trace_get_timestamp64());
  char text[256];
  std::snprintf(text, sizeof text, "%sStart time set for %d at %d\n", prefix ? prefix : "", static_cast<int>(index),
                static_cast<int>(g_start_times[index]));
  emit_mark(level, to_trace, text);
}

void hki_setendtime(uint32_t level, uint32_t index, uint32_t to_trace, const char* prefix) {
  if (index >= kTimeMarks) return;
  g_end_times[index] = static_cast<uint32_t>(hkd_trace_get_timestamp64());
  uint32_t diff = g_end_times[index] - g_start_times[index];
  char text[256];
  std::snprintf(text, sizeof text, "%sEnd time Set for %d at %d: difference in freq = %d, difference in ms = %d\n",
                prefix ? prefix : "", static_cast<int>(index), static_cast<int>(g_end_times[index]),
                static_cast<int>(diff), static_cast<int>(diff / 27000));
  emit_mark(level, to_trace, text);
}

void hkd_trace_to_fb(const char* text) { hki_printf(HKD_PRINT_IRQ_TRACE, "%s", text); }
