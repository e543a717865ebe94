// The console's CPU profiling: the processor's performance counters around
// a counted wait, and the kernel tasks' own counters from the firmware.
#include <cstdio>
#include <cstring>

#include "tvapp/BCM/console/bcm_console.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_console.h"

namespace {

constexpr uint32_t kPerfControl = 0x3810;
constexpr uint32_t kTickCounter = 0x296C;
// The order is fixed by the code that reads them: instructions, instruction misses, data reads,
// read misses, writes, writes not merged. Reordering the list would put sums in the wrong fields
// of Column.
constexpr uint32_t kCounters[] = {0x3818, 0x381C, 0x3820, 0x3824, 0x3828, 0x382C};
constexpr int kCounterCount = 6;
constexpr uint32_t kTaskStatistics = 0x80086681;
// Entry t fills column 2 + t of the table, so the order here is the order of the last three
// printed columns.
constexpr uint32_t kTasks[] = {2, 3, 4};  // the firmware frame, the vertical blank, the audio algorithms
constexpr int kColumns = 5;               // overall, user, and the three kernel tasks

// One column: ticks spent, calls, interval, instructions and misses, data
// reads and misses, writes and writes not merged.
struct Column {
  // Sums over all rounds. They start at zero because the rounds only add to them, and as doubles
  // they can pass the 32-bit range of the registers they come from.
  double ticks = 0, calls = 0, interval = 0;
  double instr = 0, instr_miss = 0, reads = 0, read_miss = 0, writes = 0, write_nm = 0;
};

// The value callback is a plain function pointer, so only lambdas without captures fit. The format
// must take exactly one double, as it is used once per column.
void row(const char* label, const Column* c, double (*value)(const Column&, double), double ms, const char* format) {
  bcm_dbg_Raw("%s", label);
  for (int i = 0; i < kColumns; ++i) bcm_dbg_Raw(format, value(c[i], ms));
  bcm_dbg_Raw("\n");
}

// An empty total gives 0 instead of a division by zero.
double percent(double part, double whole) { return whole > 0 ? part / whole * 100.0 : 0.0; }

}  // namespace

// Each round measures a busy wait on this CPU, then asks the firmware for each kernel task's
// share; the table is printed from the sums. With zero rounds the table still prints, from empty
// columns.
void bcm_mips_ShowPerformance(uint32_t rounds, uint32_t milliseconds, uint32_t detailed) {
  bcm_dbg_Print(BCM_DBG_ALWAYS, "Show MIPS Performance");
  HwlProcessContext* context = nullptr;
  if (Hwl_Open(0, &context) != 0 || !context) {
    bcm_dbg_Print(BCM_DBG_ALWAYS, "HwlOpen failed!");
    return;
  }
  // Bit 20 is cleared before bits 16 and 21 change and is set again last.
  bcm_SetRegField(0, kPerfControl, 1u << 20, 20, 0);
  bcm_SetRegField(0, kPerfControl, 1u << 16, 16, 0);
  bcm_SetRegField(0, kPerfControl, 1u << 21, 21, 1);
  bcm_SetRegField(0, kPerfControl, 1u << 20, 20, 1);
  // Ticks run at half the crystal frequency: a 54 MHz crystal would give 27,000,000 ticks a
  // second.
  const double tick_hz = VyrCore_GetXtalFreq() / 2.0;
  const double cpu_hz = VyrCore_GetMipsClk();
  Column c[kColumns];
  double elapsed_ticks = 0;
  for (uint32_t round = 0; round < rounds; ++round) {
    uint32_t before[kCounterCount];
    uint32_t after[kCounterCount];
    // Ticks first, then the counters, in the same order before and after the wait, so that the
    // spans compared are about equally long.
    const uint32_t t0 = VyrCore_ReadReg32(0, kTickCounter);
    for (int i = 0; i < kCounterCount; ++i) before[i] = VyrCore_ReadReg32(0, kCounters[i]);
    volatile uint64_t count = 0;
    // The wait is a number of loop passes, not a time: 100 ms at 400 MHz gives 100 * 400,000 / 2 =
    // 20,000,000. The real duration comes from the tick counter, so an early stop still yields a
    // consistent round. The counter is volatile to keep the compiler from dropping the loop.
    const uint64_t until = static_cast<uint64_t>(milliseconds) * static_cast<uint64_t>(cpu_hz / 1000.0) / 2;
    while (count < until && !bcm_console_ProfilingStopping()) count = count + 1;
    const uint32_t t1 = VyrCore_ReadReg32(0, kTickCounter);
    for (int i = 0; i < kCounterCount; ++i) after[i] = VyrCore_ReadReg32(0, kCounters[i]);
    // Unsigned 32-bit subtraction survives one wrap of the counter: from 0xFFFFFFF0 to 0x10 is 32
    // ticks.
    elapsed_ticks += t1 - t0;
    c[0].ticks += t1 - t0;
    c[0].calls += 1;
    c[0].instr += after[0] - before[0];
    c[0].instr_miss += after[1] - before[1];
    c[0].reads += after[2] - before[2];
    c[0].read_miss += after[3] - before[3];
    c[0].writes += after[4] - before[4];
    c[0].write_nm += after[5] - before[5];
    // A thread asked to end sends no further request: its stop waits only
    // for the one it may be in.
    for (int t = 0; t < 3 && !bcm_console_ProfilingStopping(); ++t) {
      uint32_t payload[1] = {kTasks[t]};
      uint32_t reply_word = kTaskStatistics;
      uint32_t reply[9] = {};
      // Sent after the closing counter reads, so the exchange stays out of this round's figures. A
      // failed request adds nothing to its column and the next task is still asked.
      if (FwHki_SendReceive(context, kTaskStatistics, payload, &reply_word, reply, 2000) != 0) {
        VyrCore_DebugPrint("showmips: FwHki_SendReceive ERROR!\n");
        continue;
      }
      // Replies are added up round by round, that is, taken as amounts per request and not as
      // running totals.
      Column& k = c[2 + t];
      k.calls += reply[0];
      k.ticks += reply[1];
      k.interval += reply[2];
      k.instr += reply[3];
      k.instr_miss += reply[4];
      k.reads += reply[5];
      k.read_miss += reply[6];
      k.writes += reply[7];
      k.write_nm += reply[8];
    }
  }
  // What the kernel tasks did not take was the user side's.
  c[1] = c[0];
  // For example, 1000 ticks overall less 100, 50 and 30 for the tasks leaves 820.
  for (int t = 2; t < kColumns; ++t) {
    c[1].ticks -= c[t].ticks;
    c[1].instr -= c[t].instr;
  }
  const double ms = tick_hz > 0 ? elapsed_ticks * 1000.0 / tick_hz : 0.0;
  const double total_ms = ms;
  bcm_dbg_Raw("\n\n");
  bcm_dbg_Raw("MIPS Profiling Utility V 2.10");
  bcm_dbg_Raw("\n");
  bcm_dbg_Raw("Measurements      Overall       Idle         User        HKD      (V-Blank)  (Audio Alg)\n");
  bcm_dbg_Raw("------------    -----------  -----------  ----------  ---------- ----------- -----------\n");
  // Static so that the captureless lambdas below can reach them; assigned separately because an
  // initializer would run on the first call only.
  static double s_tick_hz, s_cpu_hz, s_total_ms;
  s_tick_hz = tick_hz;
  s_cpu_hz = cpu_hz;
  s_total_ms = total_ms;
  auto spent = [](const Column& k, double) { return s_tick_hz > 0 ? k.ticks * 1000.0 / s_tick_hz : 0.0; };
  row("Time elapsed   : ", c, [](const Column&, double m) { return m; }, ms, "%7.2fms   ");
  row("Time spent     : ", c, spent, ms, "%7.2fms   ");
  row(
      "% CPU Time     :  ", c,
      [](const Column& k, double) { return percent(k.ticks * 1000.0 / s_tick_hz, s_total_ms); }, ms, "%6.2f%%      ");
  row("Executed Instr.:  ", c, [](const Column& k, double) { return k.instr; }, ms, "%9.0f   ");
  // Instructions per second of the column's own time: 3,000,000 in 10 ms is 300.
  row(
      "Execution MIPS :  ", c,
      [](const Column& k, double) { return k.ticks > 0 ? k.instr / (k.ticks / s_tick_hz) / 1e6 : 0.0; }, ms,
      "%6.2f      ");
  // The same instructions over the whole elapsed time: 3,000,000 in 100 ms is 30.
  row(
      "Effective MIPS :  ", c,
      [](const Column& k, double) { return s_total_ms > 0 ? k.instr / s_total_ms / 1e3 : 0.0; }, ms, "%6.2f      ");
  // Ticks become CPU cycles, then cycles per elapsed second: 10 ms of a 400 MHz CPU within 100 ms
  // is 40 MHz.
  row(
      "Utilized MHZ   :  ", c,
      [](const Column& k, double) {
        return s_total_ms > 0 ? k.ticks / s_tick_hz * s_cpu_hz / (s_total_ms / 1000.0) / 1e6 : 0.0;
      },
      ms, "%6.2f      ");
  // Instructions per CPU cycle: 3,000,000 in 4,000,000 cycles is 75%. A column without ticks shows
  // 100%.
  row(
      "CPU Efficiency :  ", c,
      [](const Column& k, double) { return k.ticks > 0 ? percent(k.instr, k.ticks / s_tick_hz * s_cpu_hz) : 100.0; },
      ms, "%6.2f%%      ");
  if (detailed) {
    row("Number of calls:    ", c, [](const Column& k, double) { return k.calls; }, ms, "%3.0f         ");
    row(
        "Time per call  : ", c,
        [](const Column& k, double) { return k.calls > 0 ? k.ticks * 1000.0 / s_tick_hz / k.calls : 0.0; }, ms,
        "%7.2fms   ");
    row(
        "Call interval  : ", c,
        [](const Column& k, double) { return k.calls > 0 ? k.interval * 1000.0 / s_tick_hz / k.calls : 0.0; }, ms,
        "%7.2fms   ");
    row(
        "MIPSCLK ticks  :  ", c, [](const Column& k, double) { return k.ticks / s_tick_hz * s_cpu_hz; }, ms,
        "%9.0f   ");
    row(
        "Cycles / Inst  :  ", c,
        [](const Column& k, double) { return k.instr > 0 ? k.ticks / s_tick_hz * s_cpu_hz / k.instr : 0.0; }, ms,
        "%6.2f      ");
    // Each read counts as 4 bytes, and bytes per ms / 1000 is megabytes per second: 1,000,000
    // reads in 100 ms is 40.
    row(
        "Read B/W       :  ", c,
        [](const Column& k, double) { return s_total_ms > 0 ? k.reads * 4 / s_total_ms / 1e3 : 0.0; }, ms,
        "%6.2f      ");
    row(
        "Write B/W      :  ", c,
        [](const Column& k, double) { return s_total_ms > 0 ? k.writes * 4 / s_total_ms / 1e3 : 0.0; }, ms,
        "%6.2f      ");
  }
  // Misses are added here and below because the counters are taken as disjoint: 950 and 50 misses
  // make 1000, a miss rate of 5%.
  row("Total Instr.   :  ", c, [](const Column& k, double) { return k.instr + k.instr_miss; }, ms, "%9.0f   ");
  row(
      "% Instr. miss  :  ", c, [](const Column& k, double) { return percent(k.instr_miss, k.instr + k.instr_miss); },
      ms, "%6.2f%%     ");
  row("Total Data Rd. :   ", c, [](const Column& k, double) { return k.reads + k.read_miss; }, ms, "%9.0f   ");
  row(
      "% Data miss    :  ", c, [](const Column& k, double) { return percent(k.read_miss, k.reads + k.read_miss); }, ms,
      "%6.2f%%     ");
  row("Total Writes   :   ", c, [](const Column& k, double) { return k.writes + k.write_nm; }, ms, "%9.0f   ");
  row(
      "% Write no-mg  :  ", c, [](const Column& k, double) { return percent(k.write_nm, k.writes + k.write_nm); }, ms,
      "%6.2f%%     ");
  bcm_dbg_Print(BCM_DBG_ALWAYS, "Show MIPS Done!");
}
