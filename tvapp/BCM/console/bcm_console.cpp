// The board debug console's command table.
#include "tvapp/BCM/console/bcm_console.h"

#include <malloc.h>
#include <mcheck.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/settings/bcm_dest.h"
#include "tvapp/BCM/settings/bcm_dtt.h"
#include "tvapp/BCM/input/bcm_event.h"
#include "tvapp/BCM/sources/bcm_fe.h"
#include "tvapp/BCM/hdmi/bcm_hdmi.h"
#include "tvapp/BCM/base/bcm_kernlog.h"
#include "tvapp/BCM/life/bcm_life.h"
#include "tvapp/BCM/display/bcm_panel.h"
#include "tvapp/BCM/display/bcm_platform.h"
#include "tvapp/BCM/input/bcm_sbm.h"
#include "tvapp/BCM/audio/bcm_wm8593.h"
#include "tvapp/chiplib/audio/apr.h"
#include "tvapp/chiplib/avdc/hwl_avdc.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/frontend/fe/hwl_fe.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/hdmi/hwl_hdmi.h"
#include "tvapp/chiplib/os/os_console.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_lb.h"

namespace {

// Every word of a command is read into a buffer of this size: "%15s".
constexpr size_t kWord = 16;
// Window to the front end's own registers: the register number goes in from bit 8 up, the data
// byte in the low eight bits, and bit 31 marks a write.
constexpr uint32_t kDfeReg = 0x4400;
constexpr uint32_t kColourTempWord = 52420;  // the tuning data's six colour-temperature records
constexpr uint32_t kVcInstance = 3;          // the capture's start and stop flags of setpos

// Null means that no profiling thread exists. Starting, stopping and showing all decide by this
// handle.
VyrCore_TaskId g_profiling = nullptr;
// Atomic because the console sets it while the profiling thread polls it.
std::atomic<bool> g_profiling_stop{false};

// Ends the profiling thread: it is asked to stop, and ends its measurement
// (the request to the firmware it may be waiting in included) before it is
// joined. A cancellation would leave that request with pointers into the
// dead thread's stack. 0, or 2 when the thread could not be waited for.
int stop_profiling() {
  // Must come before the join, as the thread's loop ends only on this flag. Both callers have
  // checked that a thread exists.
  g_profiling_stop = true;
  const int r = Os_TaskJoin(g_profiling);
  // Cleared whatever the join answered, so the next "mipsprof 1" starts a new thread.
  g_profiling = nullptr;
  return r;
}

// True when text starts with the whole of word; what follows in text does not matter. Text that is
// shorter than word does not match.
bool begins(const char* text, const char* word) { return std::strncmp(text, word, std::strlen(word)) == 0; }

// ---- Level words ---------------------------------------------------------------------------

struct Level {
  const char* word;
  uint32_t bit;
};
// In their order of matching (each as a prefix); none and all are first.
constexpr Level kLevels[] = {{"always", BCM_DBG_ALWAYS}, {"warn", BCM_DBG_WARN},   {"info", BCM_DBG_INFO},
                             {"trace", BCM_DBG_DETAIL},  {"fe_cb", BCM_DBG_FE_CB}, {"fe", BCM_DBG_FE},
                             {"msp", BCM_DBG_AUDIO},     {"api", BCM_DBG_ENTRY},   {"app", BCM_DBG_APP}};

// Levels add up: "dbg warn" followed by "dbg fe" leaves both bits on, and only "none" takes bits
// away. A command without a level word scans as empty text, matches nothing and is reported as
// unknown.
int cmd_dbg(const char* text) {
  char cmd[kWord] = "";
  char word[kWord] = "";
  std::sscanf(text, "%15s %15s", cmd, word);
  const uint32_t old = g_bcmDbg;
  int result = 0;
  if (begins(word, "none")) {
    g_bcmDbg = 0;
  } else if (begins(word, "all")) {
    g_bcmDbg = 0xFFFFFFFF;
  } else {
    const Level* found = nullptr;
    for (const Level& l : kLevels) {
      // The first hit wins, so fe_cb has to stand before fe in the table; the other way round
      // "fe_cb" would switch on the fe bit.
      if (begins(word, l.word)) {
        found = &l;
        break;
      }
    }
    if (found) {
      g_bcmDbg |= found->bit;
    } else {
      // The mask is left as it was, and the 1 tells the caller that the command was not
      // understood.
      bcm_dbg_Print(BCM_DBG_WARN, "unknown level: %s", word);
      result = 1;
    }
  }
  bcm_dbg_Print(BCM_DBG_INFO, "g_bcmDbg = 0x%08lX -> 0x%08lX", static_cast<unsigned long>(old),
                static_cast<unsigned long>(g_bcmDbg));
  return result;
}

int test_event(const char* name, uint32_t id) {
  bcm_dbg_Print(BCM_DBG_INFO, "UserEvent: %s", name);
  // The event goes out with a null payload of length 0, so its handlers must cope without data.
  bcm_event_Disptach(id, nullptr, 0);
  return 0;
}

// ---- Front end ----------------------------------------------------------------------------

void fe_power(bool on) {
  HWL_HANDLE fe = bcm_GetFrontEnd();
  HwlFePowerResetControl record{};
  int r = HwlFe_GetPowerResetControl(fe, &record);
  if (!on) bcm_dbg_Print(BCM_DBG_ALWAYS, "USER_FE_OFF HwlFe_GetPowerResetControl= 0x%02X", r);
  // Switching on keeps the low five bits of the power word just read, for example 0xFF becomes
  // 0x1F; switching off clears it. The rest of the record goes back as it was read.
  record.power = on ? record.power & 0x1F : 0;
  // The front end is stopped around the change of the power word and started again afterwards, for
  // off as well as for on.
  r = HwlFe_Stop(fe);
  if (!on) bcm_dbg_Print(BCM_DBG_ALWAYS, "USER_FE_OFF HwlFe_Stop= 0x%02X", r);
  r = HwlFe_SetPowerResetControl(fe, &record);
  if (!on) bcm_dbg_Print(BCM_DBG_ALWAYS, "USER_FE_OFF HwlFe_SetPowerResetControl= 0x%02X", r);
  HwlFe_Start(fe);
}

int cmd_fe_status() {
  uint32_t status[8] = {};
  int r = HwlFe_GetStatus(bcm_GetFrontEnd(), 20, status);
  bcm_dbg_Print(BCM_DBG_ALWAYS, "USER_FE_STATUS HwlFe_GetStatus= 0x%02X", r);
  // Answer 28 only adds a warning; the command itself still returns 0.
  if (r == 28) bcm_dbg_Print(BCM_DBG_WARN, "HwlFe_GetStatus is obsolete for M434");
  return 0;
}

int cmd_fe_dump() {
  bcm_dbg_Print(BCM_DBG_ALWAYS, "USER_FE_REGDUMP START ");
  // Both ends are included, which makes 612 registers, each fetched by an atomic request of its
  // own.
  for (uint32_t reg = 0xF002; reg <= 0xF265; ++reg) {
    bcm_dbg_Print(BCM_DBG_ALWAYS, "M434:read:register[0x%08lX] = 0x%08lX", static_cast<unsigned long>(reg),
                  static_cast<unsigned long>(bcm_dfe_ReadReg(0, reg)));
  }
  bcm_dbg_Print(BCM_DBG_ALWAYS, "USER_FE_REGDUMP END ");
  return 0;
}

// ---- The composite decoder's AGC ---------------------------------------------------------

int agc(uint32_t monitor, uint32_t mode) {
  HWL_HANDLE avdc = bcm_hwl_GetAvdc2();
  uint32_t now = 0;
  HwlAvdc_GetAgcMode(avdc, &now);
  // The mode is printed before and after the change, so the log shows whether the decoder took the
  // new one.
  bcm_dbg_Print(BCM_DBG_ALWAYS, "HwlAvdc_GetAgcMode = %d", static_cast<int>(now));
  HwlAvdc_MonitorControl(avdc, monitor);
  HwlAvdc_SetAgcMode(avdc, mode);
  HwlAvdc_GetAgcMode(avdc, &now);
  bcm_dbg_Print(BCM_DBG_ALWAYS, "HwlAvdc_GetAgcMode = %d", static_cast<int>(now));
  return 0;
}

// ---- Registers ------------------------------------------------------------------------------

int cmd_reg(const char* text, int bits, bool write) {
  char cmd[kWord] = "";
  unsigned reg = 0;
  unsigned long value = 0;
  // Numbers are hexadecimal without need of a prefix. One missing from the text stays 0, so "regw
  // 4400" writes 0 to register 0x4400.
  std::sscanf(text, write ? "%15s %x %lx" : "%15s %x", cmd, &reg, &value);
  if (bits == 32) {
    if (write) {
      VyrCore_WriteReg32(0, reg, static_cast<uint32_t>(value));
      bcm_dbg_Print(BCM_DBG_ALWAYS, "M430:write:register[0x%08X] = 0x%08lX", reg, value);
    } else {
      bcm_dbg_Print(BCM_DBG_ALWAYS, "M430:read:register[0x%08X] = 0x%08lX", reg,
                    static_cast<unsigned long>(VyrCore_ReadReg32(0, reg)));
    }
  } else if (bits == 8) {
    if (write) {
      // The value is cut to the access width, while the log shows it as typed: "reg8w 10 1ff"
      // writes 0xFF and logs 0x000001FF.
      VyrCore_WriteReg8(0, reg, static_cast<uint32_t>(value & 0xFF));
      bcm_dbg_Print(BCM_DBG_ALWAYS, "M430:write:8-bit register[0x%08X] = 0x%08lX", reg, value);
    } else {
      bcm_dbg_Print(BCM_DBG_ALWAYS, "M430:read:8-bit register[0x%08X] = 0x%02x", reg,
                    static_cast<unsigned>(VyrCore_ReadReg8(0, reg) & 0xFF));
    }
  } else {
    // Any width other than 32 or 8 is handled as 16.
    if (write) {
      VyrCore_WriteReg16(0, reg, static_cast<uint32_t>(value & 0xFFFF));
      bcm_dbg_Print(BCM_DBG_ALWAYS, "M430:write:16-bit register[0x%08X] = 0x%08lX", reg, value);
    } else {
      bcm_dbg_Print(BCM_DBG_ALWAYS, "M430:read:16-bit register[0x%08X] = 0x%04X", reg,
                    static_cast<unsigned>(VyrCore_ReadReg16(0, reg) & 0xFFFF));
    }
  }
  return 0;
}

int cmd_fereg(const char* text, bool write) {
  char cmd[kWord] = "";
  unsigned reg = 0;
  unsigned long value = 0;
  std::sscanf(text, write ? "%15s %x %lx" : "%15s %x", cmd, &reg, &value);
  if (write) {
    // The value must fit in a byte, because higher bits would be or-ed into the register number.
    // Register 0x20 with value 0x12 gives 0x80002012.
    VyrCore_WriteReg32(0, kDfeReg, static_cast<uint32_t>(value) | reg << 8 | 0x80000000u);
    bcm_dbg_Print(BCM_DBG_ALWAYS, "FE :write:register[0x%08X] = 0x%08lX", reg, value);
  } else {
    // Reading takes two steps: this write selects the register, with bit 30 set instead of bit 31,
    // and the read below takes the result from the low byte.
    VyrCore_WriteReg32(0, kDfeReg, reg << 8 | 0x40000000u);
    bcm_dbg_Print(BCM_DBG_ALWAYS, "FE :read:register[0x%08X] = 0x%08lX", reg,
                  static_cast<unsigned long>(VyrCore_ReadReg32(0, kDfeReg) & 0xFF));
  }
  return 0;
}

int cmd_dfe(const char* text, bool write) {
  char cmd[kWord] = "";
  unsigned reg = 0;
  unsigned value = 0;
  std::sscanf(text, write ? "%15s %x %x" : "%15s %x", cmd, &reg, &value);
  if (write) {
    // Goes through an atomic request, where cmd_fereg uses plain register accesses on the same
    // window.
    bcm_dfe_WriteReg(0, reg, value);
    bcm_dbg_Print(BCM_DBG_ALWAYS, "DFE:write:register[0x%08X] = 0x%02X", reg, value);
  } else {
    bcm_dbg_Print(BCM_DBG_ALWAYS, "DFE:read:register[0x%08X] = 0x%02X", reg, bcm_dfe_ReadReg(0, reg));
  }
  return 0;
}

int cmd_dac(const char* text, bool write) {
  char cmd[kWord] = "";
  int reg = 0;
  unsigned value = 0;
  // The register number is decimal but the value is hexadecimal: "dacregw 10 1f" writes 0x1F to
  // register 10.
  std::sscanf(text, write ? "%15s %d %x" : "%15s %d", cmd, &reg, &value);
  if (write) {
    wm8593_WriteLocked(static_cast<uint8_t>(reg), static_cast<uint16_t>(value));
    bcm_dbg_Print(BCM_DBG_ALWAYS, "WM8593:write:register[%d] = 0x%02X", reg, value);
  } else {
    uint16_t now = 0;
    wm8593_ReadLocked(static_cast<uint8_t>(reg), &now);
    bcm_dbg_Print(BCM_DBG_ALWAYS, "WM8593:read:register[%d] = 0x%02X", reg, static_cast<unsigned>(now));
  }
  return 0;
}

// ---- Heap ------------------------------------------------------------------------------------

int cmd_memon() {
  // Read here only to show it. The C library's mtrace looks the variable up itself and traces
  // nothing if it is not set, so it must be in the environment before this command.
  const char* file = std::getenv("MALLOC_TRACE");
  bcm_dbg_Print(BCM_DBG_ALWAYS, "Set an environment variable named MALLOC_TRACE to a valid filename");
  bcm_dbg_Print(BCM_DBG_ALWAYS, "MALLOC_TRACE = %s", file ? file : "(null)");
  mtrace();
  return 0;
}

int cmd_meminfo() {
  struct mallinfo2 m = mallinfo2();
  // The fields of mallinfo2 are size_t and are narrowed to int to match the %d in the format.
  bcm_dbg_Print(BCM_DBG_ALWAYS,
                "mallinfo:\narena = %d\nordblks = %d\nsmblks = %d\nhblks = %d\nhblkhd = %d\nusmblks = %d\nfsmblks = "
                "%d\nuordblks = %d\nfordblks = %d\nkeepcost = %d\n",
                static_cast<int>(m.arena), static_cast<int>(m.ordblks), static_cast<int>(m.smblks),
                static_cast<int>(m.hblks), static_cast<int>(m.hblkhd), static_cast<int>(m.usmblks),
                static_cast<int>(m.fsmblks), static_cast<int>(m.uordblks), static_cast<int>(m.fordblks),
                static_cast<int>(m.keepcost));
  return 0;
}

// ---- Picture and window tests -------------------------------------------------------------

int cmd_coltmp() {
  for (uint32_t p = 0; p < 6; ++p) {
    // Records lie 8 words apart, with gains in words 1 to 3 and offsets in words 4 to 6. Record 2
    // starts at 52420 + 16 = 52436, so its gains are words 52437 to 52439.
    const uint32_t w = kColourTempWord + 8 * p;
    bcm_dbg_Raw("DTT: coltmp Gain: %ld, %ld, %ld; Offset: %ld, %ld, %ld\n", static_cast<long>(bcm_dtt_AvWord(w + 1)),
                static_cast<long>(bcm_dtt_AvWord(w + 2)), static_cast<long>(bcm_dtt_AvWord(w + 3)),
                static_cast<long>(bcm_dtt_AvWord(w + 4)), static_cast<long>(bcm_dtt_AvWord(w + 5)),
                static_cast<long>(bcm_dtt_AvWord(w + 6)));
  }
  return 0;
}

int cmd_gfm() {
  OvlLBBuffer buffer{};
  int r = HwlOvl_LBGetBuffer(bcm_hwl_GetLoopbackBuffer(), &buffer);
  bcm_dbg_Print(BCM_DBG_ALWAYS, "Get FeatureMask = 0x%lx", static_cast<unsigned long>(buffer.features));
  // The chip library's answer is the command's result, so a failed read reaches the caller.
  return r;
}

int cmd_sfm(const char* text) {
  char cmd[kWord] = "";
  unsigned long mask = 0;
  std::sscanf(text, "%15s %lx", cmd, &mask);
  OvlLBBuffer buffer{};
  // The current buffer is read first because the setter takes a whole record; only the feature
  // mask is to change.
  HwlOvl_LBGetBuffer(bcm_hwl_GetLoopbackBuffer(), &buffer);
  buffer.features = static_cast<uint32_t>(mask);
  int r = HwlOvl_LBSetBuffer(bcm_hwl_GetLoopbackBuffer(), &buffer);
  bcm_dbg_Print(BCM_DBG_ALWAYS, "Set FeatureMask = 0x%lx", mask);
  return r;
}

int cmd_sethdmi(const char* text) {
  char cmd[kWord] = "";
  char word[kWord] = "";
  std::sscanf(text, "%15s %15s", cmd, word);
  // Argument 0 selects port 2 and argument 1 port 3. Anything else, a missing argument included,
  // selects port 1.
  uint32_t port = 1;
  if (std::strcmp(word, "0") == 0) port = 2;
  if (std::strcmp(word, "1") == 0) port = 3;
  HwlHdmi_SetPort(bcm_GetHdmiReceiver(), port);
  bcm_dbg_Print(BCM_DBG_ALWAYS, "HDMI port switching: %s - newPort(%d)", word, static_cast<int>(port));
  return 0;
}

int cmd_sprop(const char* text) {
  char cmd[kWord] = "";
  int path = 0, id = 0, value = 0;
  std::sscanf(text, "%15s %d %d %d", cmd, &path, &id, &value);
  // The arguments are path, id and value, all decimal; a missing one counts as 0.
  BCM_SetPathProperty(static_cast<uint32_t>(path), static_cast<uint32_t>(id), value);
  return 0;
}

int cmd_gprop(const char* text) {
  char cmd[kWord] = "";
  int path = 0, id = 0;
  std::sscanf(text, "%15s %d %d", cmd, &path, &id);
  // Starts at 0, so there is a defined number to print even if the getter stores nothing.
  int32_t value = 0;
  BCM_GetPathProperty(static_cast<uint32_t>(path), static_cast<uint32_t>(id), &value);
  // Prints the id before the path, the reverse of the order in which the command takes them.
  bcm_dbg_Print(BCM_DBG_ALWAYS, "Property[%d:%d] = %ld", id, path, static_cast<long>(value));
  return 0;
}

int cmd_setpos(const char* text) {
  char cmd[kWord] = "";
  int left = 0, top = 0, width = 0, height = 0;
  // Five fields are the command word and its four numbers. The check comes before the capture is
  // stopped, so an incomplete command leaves the picture running.
  if (std::sscanf(text, "%15s %d %d %d %d", cmd, &left, &top, &width, &height) != 5) {
    bcm_dbg_Print(BCM_DBG_ALWAYS, "Need 4 parameters!\nUsage:setpos left top width height");
    return 0;
  }
  HWL_HANDLE vc = bcm_hwl_GetVc();
  // The rectangle is changed only while the capture stands still; the start below must use the
  // same flags to bring it back.
  HwlVc_Stop(vc, kVcInstance);
  HWL_RECT rect{};
  // Each number is cut to 16 bits: -1 becomes 65535 and 70000 becomes 4464. The line printed at
  // the end shows the numbers as typed.
  rect.left = static_cast<uint16_t>(left);
  rect.top = static_cast<uint16_t>(top);
  rect.width = static_cast<uint16_t>(width);
  rect.height = static_cast<uint16_t>(height);
  HwlVc_SetVideoRectangle(vc, rect);
  HwlVc_Start(vc, kVcInstance);
  bcm_dbg_Raw("\nVC Video Rec left = %d, Top=%d, Width = %d, Height = %d\n", left, top, width, height);
  return 0;
}

int cmd_getpos() {
  HWL_RECT rect{};
  HwlVc_GetVideoRectangle(bcm_hwl_GetVc(), &rect);
  bcm_dbg_Raw("getpos %d %d %d %d\n", static_cast<int>(rect.left), static_cast<int>(rect.top),
              static_cast<int>(rect.width), static_cast<int>(rect.height));
  return 0;
}

int cmd_dumphdmi() {
  struct Range {
    uint32_t from, to;
  };
  // Both ends of a range are dumped. The gaps, 0xE090 to 0xE09F, 0xE190 to 0xE19F and 0xE1B4 to
  // 0xE1BF, are not read.
  constexpr Range kRanges[] = {{0xE000, 0xE08F}, {0xE0A0, 0xE18F}, {0xE1A0, 0xE1B3}, {0xE1C0, 0xE1FF}};
  bcm_dbg_Raw("\n* ----REGDUMP----");
  for (const Range& r : kRanges) {
    for (uint32_t reg = r.from; reg <= r.to; ++reg)
      bcm_dbg_Raw("* 0x%04x -> %02X\n", reg, static_cast<unsigned>(VyrCore_ReadReg8(0, reg) & 0xFF));
  }
  bcm_dbg_Raw("\n* ----REGDUMP end----");
  return 0;
}

// The TruVolume record: the fields and their copies 14 words further on.
int cmd_srstv(const char* text) {
  char cmd[kWord] = "";
  char field[kWord] = "";
  unsigned long value = 0;
  std::sscanf(text, "%15s%15s%lx", cmd, field, &value);
  int32_t record[32] = {};
  // Fetches the current settings so that one command changes one field and the others go back
  // unchanged.
  int r = HwlApr_GetSrsTruVolume(bcm_hwl_GetApr(), record);
  if (r != 0) {
    bcm_dbg_Print(BCM_DBG_WARN, "HwlApr_GetSrsTruVolume() failed. (code=0x%X)\n", static_cast<unsigned>(r));
    return 1;
  }
  struct Field {
    const char* name;
    int word;
  };
  constexpr Field kFields[] = {{"ig", 1}, {"og", 2}, {"bg", 3}, {"rl", 4}, {"mode", 5}, {"ss", 6}, {"mg", 7}};
  if (std::strcmp(field, "en") == 0) {
    // Only the value 1 enables; any other disables. This word has no copy further on, unlike the
    // fields below.
    record[0] = value == 1 ? 1 : 0;
  } else {
    const Field* f = nullptr;
    for (const Field& k : kFields) {
      if (std::strcmp(field, k.name) == 0) f = &k;
    }
    // An unknown field name ends the command before anything is written back.
    if (!f) return 1;
    record[f->word] = static_cast<int32_t>(value);
    // The copy must follow its field: "srstv mg 200" puts 0x200 into words 7 and 21.
    record[f->word + 14] = static_cast<int32_t>(value);
  }
  bcm_dbg_Raw("DBG New Settings of TruVolume:");
  bcm_dbg_Raw("bEnable = %s\n", record[0] ? "TRUE" : "FALSE");
  bcm_dbg_Raw("inputGain = 0x%lx\n", static_cast<unsigned long>(static_cast<uint32_t>(record[1])));
  bcm_dbg_Raw("outputGain = 0x%lx\n", static_cast<unsigned long>(static_cast<uint32_t>(record[2])));
  bcm_dbg_Raw("bypassGain = 0x%lx\n", static_cast<unsigned long>(static_cast<uint32_t>(record[3])));
  bcm_dbg_Raw("referenceLevel = 0x%lx\n", static_cast<unsigned long>(static_cast<uint32_t>(record[4])));
  bcm_dbg_Raw("mode = 0x%u\n", static_cast<unsigned>(record[5]));
  bcm_dbg_Raw("speakerSize = 0x%u\n", static_cast<unsigned>(record[6]));
  bcm_dbg_Raw("maxGain = 0x%lx\n", static_cast<unsigned long>(static_cast<uint32_t>(record[7])));
  r = HwlApr_SetSrsTruVolume(bcm_hwl_GetApr(), record);
  if (r != 0) bcm_dbg_Print(BCM_DBG_WARN, "HwlApr_SetSrsTruVolume() failed. (code=0x%X)\n", static_cast<unsigned>(r));
  return 0;
}

int cmd_get5v(const char* text) {
  char cmd[kWord] = "";
  int port = 0;
  std::sscanf(text, "%15s %d", cmd, &port);
  // The port goes in the first payload byte; the remaining seven are zero.
  uint8_t payload[8] = {static_cast<uint8_t>(port)};
  SbmFrame answer{};
  // The answer frame is looked at only if the request returned 1. A printed status of 0 can
  // therefore also mean that the request failed.
  unsigned status = bcm_sbm_RequestPayload(SBM_REQ_HDMI_STATUS, payload, &answer) == 1 ? answer.payload[1] : 0;
  bcm_dbg_Print(BCM_DBG_ALWAYS, "Get HDMI PWR5V... port = %d, status = %u\n", port, status);
  return 0;
}

int cmd_ampmute(const char* text) {
  char cmd[kWord] = "";
  int on = 0;
  std::sscanf(text, "%15s %d", cmd, &on);
  bcm_sbm_Request(SBM_REQ_AUDIO_MUTE, static_cast<uint8_t>(on & 0xFF));
  bcm_dbg_Print(BCM_DBG_ALWAYS, "bcm_sbm_SetAMPMute... AMP mute %d\n", on);
  return 0;
}

int cmd_kdbglevel(const char* text) {
  char cmd[kWord] = "";
  // Level used when no number is given, as the scan then leaves it alone. Levels outside 1 to 6
  // are ignored without a message.
  int level = 4;
  std::sscanf(text, "%15s %d", cmd, &level);
  if (level >= 1 && level <= 6) {
    bcm_SetKernLogLevel(level);
    bcm_dbg_Print(BCM_DBG_ALWAYS, "set kernel debug level to [%d] ", level);
  }
  return 0;
}

// ---- Profiling ---------------------------------------------------------------------------

int cmd_mipsprof(const char* text) {
  char cmd[kWord] = "";
  // A missing number counts as 0, so a bare "mipsprof" stops the profiling. Numbers other than 0
  // and 1 do nothing.
  int on = 0;
  std::sscanf(text, "%15s %d", cmd, &on);
  if (on == 1) {
    if (g_profiling) {
      bcm_dbg_Print(BCM_DBG_ALWAYS, "Mips profiling thread is already running");
      return 0;
    }
    // Has to be cleared before the thread is created: it is still true after an earlier stop, and
    // the new thread would leave its loop at once.
    g_profiling_stop = false;
    // On failure the handle stays null, so the command can simply be tried again.
    g_profiling = VyrCore_TaskCreate(MipsProfilingTask, nullptr, VYRCORE_PRIO_1);
    if (!g_profiling) bcm_dbg_Print(BCM_DBG_ALWAYS, "Failed to create Mips profiling thread");
  } else if (on == 0) {
    if (!g_profiling) {
      bcm_dbg_Print(BCM_DBG_ALWAYS, "Mips profiling thread is already stop");
      return 0;
    }
    if (stop_profiling() != 0) bcm_dbg_Print(BCM_DBG_ALWAYS, "Failed to stop Mips profiling thread");
  }
  return 0;
}

int cmd_showmips(const char* text) {
  char cmd[kWord] = "";
  int which = 0;
  std::sscanf(text, "%15s %d", cmd, &which);
  if (!g_profiling) {
    bcm_dbg_Print(BCM_DBG_ALWAYS, "Mips profiling thread is not running");
    bcm_dbg_Print(BCM_DBG_ALWAYS, "Enable profiler with mipsprof [0|1]");
  } else if (which == 0) {
    bcm_dbg_Raw("CPU Usage MIN = %d%%, MAX = %d%%\n", 0, 100);
  }
  return 0;
}

// ---- The table ------------------------------------------------------------------------------

struct Command {
  // Compared with the start of the whole command text, so it may contain spaces, as in "lcd bl
  // on"; these must be typed exactly as here.
  const char* word;
  // Gets the full text with the command word still in it, which is why the handlers scan that word
  // first. Its result becomes the result of dbg_UserEvent.
  int (*run)(const char* text);
};

// clang-format off
const Command kCommands[] = {
    {"dbg", cmd_dbg},
    {"debug", [](const char*) { return 0; }},
    {"evton", [](const char*) { bcm_event_Enable(1); return 0; }},
    {"evtoff", [](const char*) { bcm_event_Enable(0); return 0; }},
    {"wakeup", [](const char*) { return test_event("wakeup", BCM_EVENT_WAKEUP_TIMER); }},
    {"lock", [](const char*) { return test_event("lock", BCM_EVENT_LOCK); }},
    {"signal", [](const char*) { return test_event("signal", BCM_EVENT_SIGNAL); }},
    {"memon", [](const char*) { return cmd_memon(); }},
    {"memoff", [](const char*) { muntrace(); return 0; }},
    {"memcheck", [](const char*) { bcm_dbg_Print(BCM_DBG_ALWAYS, "mcheck_check_all"); mcheck_check_all(); return 0; }},
    {"meminfo", [](const char*) { return cmd_meminfo(); }},
    {"lcd reset", [](const char*) { bcm_enable_lcdpower(0); VyrCore_Sleep(50); bcm_enable_lcdpower(1); return 0; }},
    {"lcd power on", [](const char*) { bcm_enable_lcdpower(1); return 0; }},
    {"lcd power off", [](const char*) { bcm_enable_lcdpower(0); return 0; }},
    {"lcd bl on", [](const char*) { bcm_enable_backlight(1); return 0; }},
    {"lcd bl off", [](const char*) { bcm_enable_backlight(0); return 0; }},
    {"lvds on", [](const char*) { bcm_panel_SetLvdsPower(1); return 0; }},
    {"lvds off", [](const char*) { bcm_panel_SetLvdsPower(0); return 0; }},
    {"fe off", [](const char*) { fe_power(false); return 0; }},
    {"fe on", [](const char*) { fe_power(true); return 0; }},
    {"fe status", [](const char*) { return cmd_fe_status(); }},
    {"fe dump", [](const char*) { return cmd_fe_dump(); }},
    {"agcon", [](const char*) { return agc(64, 0); }},
    {"agcoff", [](const char*) { return agc(128, 3); }},
    {"comb", [](const char*) {
       uint32_t filter = 0;
       HwlAvdc_GetCombFilter(bcm_hwl_GetAvdc2(), &filter);
       bcm_dbg_Print(BCM_DBG_ALWAYS, "HwlAvdc_GetCombFilter = %d", static_cast<int>(filter));
       return 0;
     }},
    {"regr", [](const char* t) { return cmd_reg(t, 32, false); }},
    {"regw", [](const char* t) { return cmd_reg(t, 32, true); }},
    {"reg8r", [](const char* t) { return cmd_reg(t, 8, false); }},
    {"reg8w", [](const char* t) { return cmd_reg(t, 8, true); }},
    {"reg16r", [](const char* t) { return cmd_reg(t, 16, false); }},
    {"reg16w", [](const char* t) { return cmd_reg(t, 16, true); }},
    {"feregr", [](const char* t) { return cmd_fereg(t, false); }},
    {"feregw", [](const char* t) { return cmd_fereg(t, true); }},
    {"dfer", [](const char* t) { return cmd_dfe(t, false); }},
    {"dfew", [](const char* t) { return cmd_dfe(t, true); }},
    {"dacregr", [](const char* t) { return cmd_dac(t, false); }},
    {"dacregw", [](const char* t) { return cmd_dac(t, true); }},
    {"dacdump", [](const char*) { wm8593_DumpRegs(); return 0; }},
    {"bl", [](const char* t) {
       char cmd[kWord] = "";
       int a = 0, b = 0;
       std::sscanf(t, "%15s %d %d", cmd, &a, &b);
       return 0;
     }},
    {"coltmp", [](const char*) { return cmd_coltmp(); }},
    {"mcbs", [](const char*) { VyrCore_VideoMemDump(0); return 0; }},
    {"gfm", [](const char*) { return cmd_gfm(); }},
    {"sfm", cmd_sfm},
    {"snr", [](const char*) { BcmSignalQuality q{}; bcm_fe_GetSignalQuality(&q); return 0; }},
    {"sethdmi", cmd_sethdmi},
    {"sprop", cmd_sprop},
    {"gprop", cmd_gprop},
    {"mipsprof", cmd_mipsprof},
    {"showmips", cmd_showmips},
    {"setpos", cmd_setpos},
    {"getpos", [](const char*) { return cmd_getpos(); }},
    {"dumphdmi", [](const char*) { return cmd_dumphdmi(); }},
    {"srstv", cmd_srstv},
    {"get5v", cmd_get5v},
    {"ampmute", cmd_ampmute},
    {"kdbglevel", cmd_kdbglevel},
};
// clang-format on

}  // namespace

// Entry point of the console: finds the command in the table and runs it on the caller's thread.
// The answer is 1 for null text or an unknown command, otherwise whatever the handler returns.
int dbg_UserEvent(const char* text) {
  if (!text) return 1;
  bcm_dbg_Print(BCM_DBG_DETAIL, "dbg_UserEvent:%s", text);
  for (const Command& c : kCommands) {
    // The first entry whose word begins the text wins. A new command that extends an existing word
    // must stand above it: a word such as "blink" placed below "bl" would never be reached.
    if (begins(text, c.word)) return c.run(text);
  }
  return 1;
}

uint32_t bcm_dfe_ReadReg(int chip, uint32_t reg) {
  // The header counts the two operations after it: a write that selects the register, then a read
  // of the same window. Sent as one atomic request, so no other atomic access can select another
  // register in between.
  VyrCoreRegOp request[3] = {VyrCore_RegOpHeader(2), VyrCore_RegOp(kDfeReg, kRegOpWrite32, reg << 8),
                             VyrCore_RegOp(kDfeReg, kRegOpRead32, 0)};
  VyrCore_AtomicRegAccess(chip, request);
  // The read's result comes back in its own slot of the request, the third. It is returned whole,
  // without a cut to the low byte.
  return request[2].value;
}

void bcm_dfe_WriteReg(int chip, uint32_t reg, uint32_t byte) {
  VyrCoreRegOp request[2] = {VyrCore_RegOpHeader(1),
                             VyrCore_RegOp(kDfeReg, kRegOpWrite32, reg << 8 | (byte & 0xFF) | 0x80000000u)};
  VyrCore_AtomicRegAccess(chip, request);
}

void bcm_SetRegField(int chip, uint32_t reg, uint32_t mask, uint32_t shift, uint32_t value) {
  // The mask is given in register position and the value unshifted, and the value must fit the
  // field. Mask 0x0F00, shift 8 and value 3 send 0x300 with the inverted mask 0xFFFFF0FF.
  VyrCoreRegOp request[2] = {VyrCore_RegOpHeader(1), VyrCore_RegOp(reg, kRegOpMaskWrite, value << shift, ~mask)};
  VyrCore_AtomicRegAccess(chip, request);
}

void MipsProfilingTask(void*) {
  bcm_dbg_Print(BCM_DBG_ALWAYS, "MipsProfilingTask:Started");
  // The flag is tested between measurements, so one that has begun must return before the thread
  // can end and be joined.
  while (!g_profiling_stop) {
    bcm_mips_ShowPerformance(1, 3000, 1);
    VyrCore_Sleep(0);
  }
}

// Makes the stop request visible outside this file. It stays true after a stop until the next
// "mipsprof 1" clears it.
bool bcm_console_ProfilingStopping() { return g_profiling_stop; }

// Stops and joins a profiling thread that is still running. Without one it does nothing, so a
// second call is harmless.
void bcm_console_HostEnd() {
  if (g_profiling) stop_profiling();
}
