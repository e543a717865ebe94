// The stream manager's debug console (board event 2: every line typed on
// board control's console) and its trace tools: the kernel-trace sink, the
// audio register dump and a bitmap writer for video buffers.
//
// Three leading commands run when they match and leave the line to the
// next subscriber; the main chain's first match runs and consumes it (its
// first character set to 0). A command word matches the start of the line
// over its own length ("dmx" is "dm"). Arguments are read with bounded
// widths; a line longer than kMaxLine, or with fewer numbers than its
// command needs, is refused with a console line. Each command of the main
// chain runs under the module mutex, as the entry points do.
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/fs/boardfs.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_entry.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/chiplib/audio/adc.h"
#include "tvapp/chiplib/audio/spdif.h"
#include "tvapp/chiplib/avdc/hwl_avdc.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/display/hwl_disp_control.h"
#include "tvapp/chiplib/display/periphery/disp_notify.h"
#include "tvapp/chiplib/display/periphery/disp_vbi.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/ic/hwl_ic.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/overlay/ovl_lb.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"
#include "tvapp/chiplib/os/os_sync.h"

// The middleware's front-end status and the streaming agent's component
// and VGA adjustment, where the middleware is linked: a program with the
// stream manager alone (its own tests) has neither, and the two commands
// then print what they can.
int32_t tmw_get_tuner_status(uint32_t* value1, uint32_t* value2) __attribute__((weak));
// A weak function that nothing defines has a null address, so a call must test the name first, as
// "ppauto" does.
void streaming_agent_YUV_auto_sync(int32_t path) __attribute__((weak));

namespace {

constexpr const char* kAvsmSource = "KOVA/TMW/AVSM/AVSMDbg";
constexpr uint32_t kMaxLine = 255;        // characters of a console line
// Room for 31 characters and the terminating zero. The size and the "%31s" in args and in
// "hkdtrace" must change together.
constexpr size_t kCommandWordBytes = 32;  // "%31s"
// The same pairing holds here: 255 characters and a terminating zero for the "%255s" of
// "hkdtrace".
constexpr size_t kTraceFileBytes = 256;   // "%255s"
constexpr int kChip = 0;
constexpr int kVideoMemoryAperture = 1;
constexpr uint32_t HKDTRACE_BUFFER_SIZE = 65536;
// Both ends are included and the step is 4, so the dump prints (9688 - 9216) / 4 + 1 = 119
// registers.
constexpr uint32_t kAudioRegFirst = 9216, kAudioRegLast = 9688;
constexpr uint32_t kFillRows = 500, kFillWordsPerRow = 512;
constexpr uint32_t kDeinterlaceShowMotion = HWL_OVL_DEINTERLACE_PARAM_SHOWINTERNALMOTION;
constexpr uint32_t kDeinterlacePulldown = 53;
constexpr uint32_t kHdmfdRegister = 0x1100;
constexpr uint32_t kCaptureVideoAndVbi = HWL_VC_CAP_VIDEO | HWL_VC_CAP_VBI;

// Whether the line begins with the command word.
bool is(const char* text, const char* word) { return std::strncmp(text, word, std::strlen(word)) == 0; }

// The command's arguments, read after its word; false (with a console line)
// when the line has fewer than `want`.
template <typename... A>
bool args(const char* text, const char* format, int want, A*... out) {
  char word[kCommandWordBytes];
  char full[64];
  // The doubled percent sign leaves a plain one, so a format of "%hd %hd" becomes "%31s %hd %hd".
  // The command word is read again and thrown away only to step over it.
  std::snprintf(full, sizeof full, "%%31s %s", format);
  // sscanf counts the word as a conversion too: "dxdypip -8 4" gives 3 for a want of 2. The word
  // ends at white space, so in "pvct5" the 5 belongs to the word and the number counts as absent.
  // Outputs read before a failure keep their new values, so callers use them only after true.
  if (std::sscanf(text, full, word, out...) == want + 1) return true;
  tmw_console("AVSM: \"%s\" needs %d argument(s) (%s)\n", word, want, format);
  return false;
}

// A window index of the output records, or false with a console line.
bool window_ok(long window) {
  // The lower bound also covers the commands that read "%lu" and cast to long: "-1" is read as the
  // largest unsigned value, turns back into -1 here and is refused.
  if (window >= 0 && window < static_cast<long>(AVSM_VIDEOOUTPUTS)) return true;
  tmw_console("AVSM: no window %ld\n", window);
  return false;
}

// No range check is made here. A window typed on the console has to pass window_ok first; the
// other callers give a fixed window.
AVSM_VIDEO_OUTPUT_GRAPH& output(long window) { return gpAVSM->videoOutput[window].graph; }

// The instance connected to a window, or null.
AVSM_INSTANCE_CONTEXT* connected(long window) {
  // The connected flag and the instance index are both tested, because the index goes straight
  // into the instance array. The pointer returned refers to the module's own record, so the caller
  // must hold the module mutex while using it and must not free it.
  const AVSM_VIDEO_OUTPUT& o = gpAVSM->videoOutput[window];
  if (o.connected != 1 || o.connectedInstance < 0 || o.connectedInstance >= static_cast<int32_t>(AVSM_INSTANCES))
    return nullptr;
  return &gpAVSM->instanceContext[o.connectedInstance];
}

// The last state sent by "motion". It is kept here and not read back from the overlay, so each
// command flips this copy and sends the matching value.
uint32_t g_motionDisplay;
// It is 1 only while "ppauto 1" is calling the streaming agent; avsm_dbg_ppauto_forced gives other
// code a view of it during that call.
uint32_t g_consoleAutoAdjust;
// Written by "pvct" with whatever number was typed, and read through avsm_dbg_vct_trace.
uint32_t g_vctTrace;
// Also the running state of the trace: non-null from a successful open until the stop command
// closes it.
FILE* g_fileHKDTraces;
// Bytes written since the trace file was opened, set to 0 at both start and stop. As a 32-bit
// count it wraps after 4 GiB.
uint32_t g_traceBytes;

// Adapts the trace callback's untyped cookie to the FILE pointer that hkdtrace registered. The
// byte count or error that HKDTraceLogging returns is dropped here.
void trace_sink(void* file, const uint8_t* bytes, uint32_t count) {
  HKDTraceLogging(static_cast<FILE*>(file), bytes, count);
}

// The primary display's width (as the mode table keeps it) and refresh rate.
bool primary_mode(uint32_t* mode, uint32_t* width, uint32_t* rate) {
  HWL_HANDLE display = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph.hVideodisplay;
  // On failure the width and rate are left untouched, so both callers stop without setting a mode.
  if (AVSM_TRY(HwlDisp_GetMode(display, mode)) != 0) return false;
  // The refresh rate sits in bits 24 to 30 of the mode word and the mask drops bit 31: a top byte
  // of 0xBC gives 0x3C, which is 60.
  const uint32_t word = DispModeWord(*mode);
  *width = DispModeWidthOf(word);
  *rate = (word >> 24) & 0x7F;
  return true;
}

// "dm": the 59.94 and 60 Hz variants of the panel's format exchanged, with the backlight off.
void switch_panel_rate() {
  uint32_t mode = 0, width = 0, rate = 0;
  if (!primary_mode(&mode, &width, &rate)) return;
  // The rate is a whole number here, so the fractional rates show up cut down: 59.94 as 59, 29.97
  // as 29 and 23.976 as 23.
  const bool fractional = rate == 59 || rate == 29 || rate == 23;
  const bool whole = rate == 60 || rate == 30 || rate == 24;
  uint32_t next = mode;
  if (width == 1360) {
    next = fractional ? 95 : whole ? 101 : mode;
  } else if (width == 1920) {
    next = fractional ? 133 : whole ? 131 : mode;
  }
  // next still equals mode for a width other than 1360 and 1920, for a rate outside the six above,
  // or when the table's choice is already set. Leaving here keeps the backlight from going off and
  // on for nothing.
  if (next == mode) return;
  HWL_HANDLE display = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph.hVideodisplay;
  BCM_SetDisplayBacklight(0);
  AVSM_TRY(HwlDisp_SetMode(display, next));
  BCM_SetDisplayBacklight(1);
}

// "dchg": another format for the primary display, without the backlight.
void change_format() {
  uint32_t mode = 0, width = 0, rate = 0;
  if (!primary_mode(&mode, &width, &rate)) return;
  // The mode used when the width is none of the three below. Unlike switch_panel_rate, this
  // function sets its choice even when it equals the present mode.
  uint32_t next = 133;
  if (width == 1920) {
    next = rate == 59 ? 133 : 131;
  } else if (width == 1360) {
    next = rate == 60 ? 101 : rate == 59 ? 95 : 101;
  } else if (width == 720) {
    next = rate == 60 ? 46 : rate == 59 ? 48 : 46;
  }
  AVSM_TRY(HwlDisp_SetMode(gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph.hVideodisplay, next));
}

// "freeze": the window's instance toggled as AVSM_SetVideoFreeze does, the
// decoder branch for the tuner input alone.
void toggle_freeze(long window) {
  AVSM_INSTANCE_CONTEXT* ctx = connected(window);
  if (!ctx) return;
  const uint32_t freeze = gpAVSM->videoFrozen ? 0 : 1;
  // Stays -1 for an instance that is neither a tuner-fed digital one nor an analog one, so the
  // flag at the end is left alone.
  int rc = -1;
  if (ctx->InputConfig.InputKind == BCM_INPUT_KIND_TUNER && ctx->graphType == AVSM_GRAPH_DIGITAL) {
    if (!ctx->graph.digital.videoDecode) return;
    HWL_HANDLE vdc = ctx->graph.digital.videoDecode->hVdc;
    rc = HwlVdc_SelectFrames(vdc, freeze ? HWL_VDC_PARSE_ONLY_ON_FRAME_BOUNDARY : HWL_VDC_ALL_FRAMES);
    if (rc != 0) {
      tmw_console(freeze ? "HwlVdc_SelectFrames(HWL_VDC_PARSE_ONLY_ON_FRAME_BOUNDARY) FAILED: 0x%x\n"
                         : "HwlVdc_SelectFrames(HWL_VDC_ALL_FRAMES) FAILED: 0x%x\n",
                  static_cast<unsigned>(rc));
    }
  } else if (ctx->graphType == AVSM_GRAPH_ANALOG) {
    if (!ctx->graph.analog.videoDecode) return;
    HWL_HANDLE vc = ctx->graph.analog.videoDecode->hVcConnected;
    rc = freeze ? HwlVc_Pause(vc, 1) : HwlVc_Resume(vc, 1);
    if (rc != 0)
      tmw_console(freeze ? "HwlVc_Pause FAILED: 0x%x\n" : "HwlVc_Resume FAILED: 0x%x\n", static_cast<unsigned>(rc));
  }
  // The flag is shared with AVSM_SetVideoFreeze, which returns early when the state asked for
  // equals it. It may change only after the decoder or capture has accepted the call, or later
  // requests would be skipped against a wrong state.
  if (rc == 0) gpAVSM->videoFrozen = freeze;
}

// "dxdypip": the PIP window moved; a coordinate below 0 becomes 0 and centres its destination.
void move_pip(short dx, short dy) {
  AVSM_VIDEO_OUTPUT_GRAPH* graph = &gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].graph;
  AVSM_VIDEO_CONFIG& c = graph->config;
  // Moves one axis, the window edge together with the destination edge. With at 100, dst_at 110
  // and delta -20 they become 80 and 90. With at 10 and delta -20 the sum is -10, so at becomes 0
  // and a destination of 360 in a window of 400 starts at (400 - 360) / 2 = 20.
  const auto move = [](uint16_t& at, int delta, uint16_t& dst_at, uint16_t size, uint16_t dst_size) {
    // The sum is made in int because the stored edge is unsigned 16-bit, where a move past zero
    // would wrap to a large value and not test as negative.
    const int moved = static_cast<int>(at) + delta;
    if (moved < 0) {
      at = 0;
      dst_at = static_cast<uint16_t>((static_cast<int>(size) - static_cast<int>(dst_size)) / 2);
    } else {
      at = static_cast<uint16_t>(moved);
      dst_at = static_cast<uint16_t>(static_cast<int>(dst_at) + delta);
    }
  };
  // Both rectangles are changed in the module's own record, so AVSM_GetVideoOutputWindow reports
  // the new position even when the window is not connected and the overlay is not told.
  move(c.videoSizePosition.top, dy, c.destinationRect.top, c.videoSizePosition.height, c.destinationRect.height);
  move(c.videoSizePosition.left, dx, c.destinationRect.left, c.videoSizePosition.width, c.destinationRect.width);
  if (gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].connected) {
    AVSM_TRY_AS(
        "HwlOvl_SetDstWindow(graph->hVideooverlay , &graph->config.OvlDestinationRect , "
        "graph->config.preserveAspectRatio)",
        HwlOvl_SetDstWindow(graph->hVideooverlay, &c.destinationRect, c.preserveAspectRatio));
  }
}

// Switches the primary window's line buffer between fixed settings (0 to 3), clears or sets bit 0
// of one register (4 and 5), or changes the component input's width (6 and 7). The line buffer is
// read first and written back at the end for every number, so 4 and up rewrite the settings just
// read.
void hdmfd(long n) {
  AVSM_VIDEO_OUTPUT_GRAPH& primary = output(AVSM_VIDEOOUTPUT_PRIMARY);
  OvlLBBuffer lb{};
  AVSM_TRY_AS("HwlOvl_LBGetBuffer(gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph.hLb, &lb)",
              HwlOvl_LBGetBuffer(primary.hLb, &lb));
  // Changes three fields and keeps the others as the read above returned them, which is why that
  // read has to come first.
  const auto loopback = [&lb](uint32_t mode, uint8_t enable, uint32_t mask) {
    lb.mode1 = mode;
    lb.enable = enable;
    lb.features = mask;
  };
  // The decoder configuration and the capture's active window get the same width, so the two stay
  // in step. The window is set only when instance 1 has an analog decode record.
  const auto component = [](uint32_t width) {
    AVSM_TRY_AS("HwlAvdc_SetConfig(gpAVSM->analogVideoDecode[AVSM_VIDEO_DECODE_1].hAVDC_YPrPb,18,1536)",
                HwlAvdc_SetConfig(gpAVSM->analogVideoDecode[AVSM_VIDEO_DECODE_1].hAVDC_YPrPb, 18, width));
    const AVSM_ANALOG_VIDEO_DECODE* v = gpAVSM->instanceContext[1].graph.analog.videoDecode;
    const HWL_RECT TempRect{19, 0, 540, static_cast<uint16_t>(width)};
    if (v) {
      AVSM_TRY_AS(
          "HwlVc_SetActiveWindow(gpAVSM->instanceContext[AVSM_ANALOG_INSTANCE1].graph.analog.videoDecode->hVcConnected,"
          " "
          "TempRect)",
          HwlVc_SetActiveWindow(v->hVcConnected, TempRect));
    }
  };
  switch (n) {
    case 0: loopback(0, 0, 0); break;
    case 1: loopback(1, 1, 0x800); break;
    case 2: loopback(1, 1, 0x900); break;
    case 3: loopback(1, 1, 0x10900); break;
    // Read, change and write back, so the other 31 bits of the register keep their values.
    case 4: VyrCore_WriteReg32(kChip, kHdmfdRegister, VyrCore_ReadReg32(kChip, kHdmfdRegister) & ~1u); break;
    case 5: VyrCore_WriteReg32(kChip, kHdmfdRegister, VyrCore_ReadReg32(kChip, kHdmfdRegister) | 1u); break;
    case 6: component(1536); break;
    case 7: component(1408); break;
    default: break;
  }
  AVSM_TRY_AS("HwlOvl_LBSetBuffer(gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph.hLb, &lb)",
              HwlOvl_LBSetBuffer(primary.hLb, &lb));
}

// "fillimagebuf": the module never names an image buffer, so while the word
// is 0 the command is refused rather than writing at the pool's base.
void fill_image_buffer(unsigned long value) {
  const uint32_t offset = gpAVSM->videoMemoryInfo ? gpAVSM->videoMemoryInfo->vdcFrameBufferOffset0 : 0;
  const uint32_t bytes = kFillRows * kFillWordsPerRow * 4;
  auto* base = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(kChip, kVideoMemoryAperture));
  const uint32_t size = VyrCore_GetAperSize(kChip, kVideoMemoryAperture);
  // The tests run in this order for a reason: offset > size comes before size - offset, which
  // would otherwise wrap to a huge unsigned number and let the fill through. The fill needs 500 *
  // 512 * 4 = 1,024,000 bytes after the offset.
  if (offset == 0 || !base || offset > size || size - offset < bytes) {
    tmw_console("AVSM: fillimagebuf: no image buffer is set, nothing written\n");
    return;
  }
  auto* words = reinterpret_cast<uint32_t*>(base + offset);
  // Only the low 32 bits of the typed value are used where long is wider.
  for (uint32_t i = 0; i < kFillRows * kFillWordsPerRow; ++i) words[i] = static_cast<uint32_t>(value);
}

// Starts or stops the kernel trace into a file, with g_fileHKDTraces telling which state holds.
// The caller holds the module mutex, which keeps two console commands from opening or closing the
// file at once.
void hkdtrace(unsigned long on, const char* name) {
  HwlProcessContext* Chip = gpAVSM->globalContext.chipHandle;
  if (on) {
    if (g_fileHKDTraces) return;               // a second start keeps the first file
    g_fileHKDTraces = bfs::fopen(name, "w+");  // a path of the set, beneath the board root
    if (!g_fileHKDTraces) {
      tmw_console("AVSM: hkdtrace: cannot open %s\n", name);
      return;
    }
    // Cleared before the trace is enabled, so bytes that arrive during the enable call are already
    // counted for the new file.
    g_traceBytes = 0;
    AVSM_TRY_AS("Hwl_HKDTraceEnable(Chip, HKDTRACE_BUFFER_SIZE, HKDTraceLogging, (UINT32)g_fileHKDTraces)",
                Hwl_HKDTraceEnable(Chip, HKDTRACE_BUFFER_SIZE, trace_sink, g_fileHKDTraces));
    return;
  }
  if (!g_fileHKDTraces) return;
  // The trace is disabled before the file is closed, because the sink was registered with this
  // FILE pointer and must not be handed it once it is closed.
  AVSM_TRY(Hwl_HKDTraceDisable(Chip));
  std::fclose(g_fileHKDTraces);
  g_fileHKDTraces = nullptr;
  g_traceBytes = 0;
}

// The main chain: true when a command matched (the line is then consumed).
bool main_chain(const char* text) {
  long a = 0, b = 0;
  unsigned long u = 0, v = 0, w = 0;
  short dx = 0, dy = 0;
  // Taken before the first comparison and held to the end, so a line that matches nothing takes it
  // too. The helpers above touch the shared records without a lock of their own and rely on this
  // one.
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  // Commands are matched by prefix and in order, so a new word must be placed ahead of any shorter
  // word that begins it. Something like "dmfoo" put after "dm" would never be reached.
  if (is(text, "pvct")) {
    if (args(text, "%ld", 1, &a)) g_vctTrace = static_cast<uint32_t>(a);
  } else if (is(text, "freeze")) {
    if (args(text, "%lu", 1, &u) && window_ok(static_cast<long>(u))) toggle_freeze(static_cast<long>(u));
  } else if (is(text, "revc")) {
    if (args(text, "%lu", 1, &u) && window_ok(static_cast<long>(u))) {
      AVSM_INSTANCE_CONTEXT* ctx = connected(static_cast<long>(u));
      const AVSM_ANALOG_VIDEO_DECODE* vd =
          ctx && ctx->graphType == AVSM_GRAPH_ANALOG ? ctx->graph.analog.videoDecode : nullptr;
      // A capture already marked stopped is left so; starting it here would leave the record
      // saying stopped while the capture runs.
      if (vd && !vd->stopped) {
        // Stop and start name the same streams, video and VBI, so what is halted is also what
        // comes back.
        AVSM_TRY(HwlVc_Stop(vd->hVcConnected, kCaptureVideoAndVbi));
        AVSM_TRY(HwlVc_Start(vd->hVcConnected, kCaptureVideoAndVbi));
      }
    }
  } else if (is(text, "dm")) {
    switch_panel_rate();
  } else if (is(text, "dxdypip")) {
    if (args(text, "%hd %hd", 2, &dx, &dy)) move_pip(dx, dy);
  } else if (is(text, "motion")) {
    g_motionDisplay = g_motionDisplay ? 0 : 1;
    AVSM_TRY(HwlOvl_LBSetDeinterlaceParameter(output(AVSM_VIDEOOUTPUT_PRIMARY).hLb, kDeinterlaceShowMotion,
                                              g_motionDisplay ? 2 : 0));
  } else if (is(text, "dchg")) {
    change_format();
  } else if (is(text, "ovlenable")) {
    if (args(text, "%ld %ld", 2, &a, &b) && window_ok(a))
      AVSM_TRY(HwlOvl_Enable(output(a).hVideooverlay, b ? TRUE : FALSE));
  } else if (is(text, "hdmfd")) {
    if (args(text, "%ld", 1, &a)) hdmfd(a);
  } else if (is(text, "pd")) {
    uint32_t value = 0;
    HWL_HANDLE lb = output(AVSM_VIDEOOUTPUT_PRIMARY).hLb;
    AVSM_TRY(HwlOvl_LBGetDeinterlaceParameter(lb, kDeinterlacePulldown, &value));
    AVSM_TRY(HwlOvl_LBSetDeinterlaceParameter(lb, kDeinterlacePulldown, value ? 0 : 1));
  } else if (is(text, "lbenable")) {
    if (args(text, "%ld %ld", 2, &a, &b) && window_ok(a)) {
      // This is a copy, and the edits below never reach the stored options. "lbenable 0 0"
      // therefore turns the buffer off without losing its settings, and "lbenable 0 1" sends them
      // again as recorded, including an enable that was recorded as 0.
      OvlLBBuffer lb = output(a).LbOptions;
      if (!b) {
        lb.enable = 0;
        lb.features = 0;
      }
      AVSM_TRY(HwlOvl_LBSetBuffer(output(a).hLb, &lb));
    }
  } else if (is(text, "lbget")) {
    if (args(text, "%ld", 1, &a) && window_ok(a)) {
      // Asks the overlay itself, so the values printed can differ from the stored LbOptions after
      // "lbenable" or "hdmfd".
      OvlLBBuffer lb{};
      AVSM_TRY(HwlOvl_LBGetBuffer(output(a).hLb, &lb));
      tmw_console("Handle: 0x%x\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(output(a).hLb)));
      tmw_console("FeatureMask: 0x%x\n", static_cast<unsigned>(lb.features));
      tmw_console("Enable: 0x%x\n", static_cast<unsigned>(lb.enable));
      tmw_console("LBMode: 0x%x\n", static_cast<unsigned>(lb.mode1));
      tmw_console("Buff: 0x%x\n", static_cast<unsigned>(lb.address));
    }
  } else if (is(text, "ovlconnect")) {
    if (args(text, "%lu %lu", 2, &u, &v) && window_ok(static_cast<long>(u))) {
      AVSM_VIDEO_OUTPUT_GRAPH& g = output(static_cast<long>(u));
      if (v) {
        AVSM_TRY(HwlOvl_Connect(g.hVideooverlay, HWL_DISP, g.hVideodisplay));
      } else {
        AVSM_TRY(HwlOvl_Disconnect(g.hVideooverlay, HWL_DISP, g.hVideodisplay));
      }
    }
  } else if (is(text, "ovlbind")) {
    if (args(text, "%lu", 1, &u)) {
      // Any non-zero number binds the PIP overlay to the primary one, and 0 passes null in its
      // place.
      AVSM_TRY(HwlOvl_Bind(output(AVSM_VIDEOOUTPUT_PRIMARY).hVideooverlay,
                           u ? output(AVSM_VIDEOOUTPUT_PIP).hVideooverlay : nullptr));
    }
  } else if (is(text, "disppassthrough")) {
    if (args(text, "%lu %lu", 2, &u, &v))
      AVSM_TRY(HwlDisp_SetVbiPassthru(output(AVSM_VIDEOOUTPUT_VCR).hVideodisplay, static_cast<uint32_t>(u),
                                      static_cast<uint32_t>(v)));
  } else if (is(text, "dispgetpassthrough")) {
    if (args(text, "%lu", 1, &u)) {
      uint32_t state = 0;
      AVSM_TRY(HwlDisp_GetVbiPassthru(output(AVSM_VIDEOOUTPUT_VCR).hVideodisplay, &state));
    }
  } else if (is(text, "connvcdisp")) {
    if (args(text, "%lu %lu", 2, &u, &v)) {
      const AVSM_ANALOG_VIDEO_DECODE* vd = gpAVSM->instanceContext[1].graph.analog.videoDecode;
      if (vd) {
        HWL_HANDLE display = output(AVSM_VIDEOOUTPUT_VCR).hVideodisplay;
        if (v) {
          AVSM_TRY(HwlVc_Connect(vd->hVcConnected, HWL_DISP, display));
        } else {
          AVSM_TRY(HwlVc_Disconnect(vd->hVcConnected, HWL_DISP, display));
        }
      }
    }
  } else if (is(text, "dispenable")) {
    if (args(text, "%ld", 1, &a) && window_ok(a)) {
      // The command takes no on or off value: it reads the present state and writes the opposite.
      uint32_t enabled = 0;
      AVSM_TRY(HwlDisp_GetEnable(output(a).hVideodisplay, &enabled));
      AVSM_TRY(HwlDisp_SetEnable(output(a).hVideodisplay, enabled ? 0 : 1));
    }
  } else if (is(text, "ovldelay")) {
    if (args(text, "%ld %lu %lu", 3, &a, &u, &v) && window_ok(a)) {
      // The window number itself travels in the pointer, so no storage has to outlive this command
      // while the callback is registered. It is a number to be cast back, not an address to read
      // through.
      void* cookie = reinterpret_cast<void*>(static_cast<uintptr_t>(a));
      AVSM_TRY(HwlOvl_CollectVideoDelay(output(a).hVideooverlay, u ? VideoDelayCallback : nullptr, cookie,
                                        static_cast<uint32_t>(v)));
    }
  } else if (is(text, "dstwindow")) {
    if (args(text, "%ld", 1, &a) && window_ok(a)) {
      AVSM_VIDEO_OUTPUT_GRAPH* graph = &output(a);
      AVSM_TRY_AS(
          "HwlOvl_SetDstWindow(graph->hVideooverlay , &graph->config.OvlDestinationRect , "
          "graph->config.preserveAspectRatio)",
          HwlOvl_SetDstWindow(graph->hVideooverlay, &graph->config.destinationRect, graph->config.preserveAspectRatio));
    }
  } else if (is(text, "vccurbuf")) {
    // The instance number is unsigned, so one comparison bounds it. A number out of range is
    // passed over without a console line, unlike a bad window.
    if (args(text, "%lu", 1, &u) && u < AVSM_INSTANCES) {
      AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[u];
      if (ctx.graphType == AVSM_GRAPH_ANALOG && ctx.graph.analog.videoDecode) {
        HWL_HANDLE vc = ctx.graph.analog.videoDecode->hVcConnected;
        uint32_t current = 0, buffers[16] = {}, count = 0, pitch = 0;
        AVSM_TRY(HwlVc_GetCurrentVideoBuffer(vc, &current));
        AVSM_TRY(HwlVc_GetVideoBuffers(vc, buffers, &count, &pitch));
      }
    }
  } else if (is(text, "dispfvbi")) {
    if (args(text, "%ld", 1, &a) && window_ok(a))
      AVSM_TRY(HwlDisp_FlushVbiQueue(output(a).hVideodisplay, HWL_DISP_VBI_ALL));
  } else if (is(text, "dispmv")) {
    if (args(text, "%ld %ld", 2, &a, &b) && window_ok(a))
      avsm_set_analog_protection(output(a).hVideodisplay, static_cast<uint32_t>(b));
  } else if (is(text, "sififodelay")) {
    if (args(text, "%lu %lu", 2, &u, &v) && u < AVSM_INSTANCES)
      avsm_set_fifo_lag(static_cast<uint32_t>(u), static_cast<uint32_t>(v), 0xFF);
  } else if (is(text, "adcptsdelay")) {
    if (args(text, "%lu %lu", 2, &u, &v) && u < AVSM_INSTANCES) {
      AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[u];
      if (ctx.graphType == AVSM_GRAPH_DIGITAL && ctx.graph.digital.pcmDecode)
        AVSM_TRY(HwlAdc_SetPtsOffset(ctx.graph.digital.pcmDecode->hAdc, static_cast<uint32_t>(v) * -90u));
    }
  } else if (is(text, "dispgen")) {
    if (args(text, "%lu %lu", 2, &u, &v) && window_ok(static_cast<long>(u))) {
      AVSM_INSTANCE_CONTEXT* ctx = connected(static_cast<long>(u));
      // Unlike "dispmv", this goes through the connected instance's own display list, so a window
      // with no instance, or an instance without that display, does nothing.
      AVSM_VIDEO_OUTPUT_GRAPH** displays = ctx ? avsm_entry_displays(ctx) : nullptr;
      if (displays && displays[u]) {
        AVSM_TRY(HwlDisp_GenlockingEx(displays[u]->hVideodisplay, HWL_OVL, displays[u]->hVideooverlay,
                                      v ? HWL_DISP_GENLOCK_CLOCK_PULL : HWL_DISP_GENLOCK_NONE, DisplayGenLockCallback));
      }
    }
  } else if (is(text, "vdcsyncvideo")) {
    if (args(text, "%lu %lu", 2, &u, &v) && window_ok(static_cast<long>(u))) {
      AVSM_INSTANCE_CONTEXT* ctx = connected(static_cast<long>(u));
      if (ctx && ctx->graphType == AVSM_GRAPH_DIGITAL && ctx->graph.digital.videoDecode)
        AVSM_TRY(HwlVdc_SynchronizeVideo(ctx->graph.digital.videoDecode->hVdc, static_cast<uint32_t>(v)));
    }
  } else if (is(text, "hwldbglevel")) {
    if (args(text, "%lu", 1, &u))
      AVSM_TRY(Hwl_SetDebugLevel(gpAVSM->globalContext.chipHandle, HWL_COMPONENT_MAX, static_cast<int32_t>(u), 0));
  } else if (is(text, "hkddbglevel")) {
    if (args(text, "%lu", 1, &u))
      AVSM_TRY(Hwl_HKDSetDebugLevel(gpAVSM->globalContext.chipHandle, static_cast<uint32_t>(u)));
  } else if (is(text, "spdifmute")) {
    if (args(text, "%lu", 1, &u)) AVSM_TRY(HwlSPDIF_Mute(gpAVSM->spdifOutput.graph.hSpdif, static_cast<uint32_t>(u)));
  } else if (is(text, "fillimagebuf")) {
    if (args(text, "%lx", 1, &u)) fill_image_buffer(u);
  } else if (is(text, "hkdtrace")) {
    // The file name (bounded) is needed to start only.
    char name[kTraceFileBytes] = {};
    char word[kCommandWordBytes] = {};
    const int got = std::sscanf(text, "%31s %lu %255s", word, &w, name);
    // args cannot serve here because the count depends on the first number. With the word counted,
    // "hkdtrace 0" gives 2 and is enough, "hkdtrace 1" also gives 2 but lacks its file name, and
    // "hkdtrace 1 trace.bin" gives 3.
    if (got < 2 || (w && got < 3)) {
      tmw_console("AVSM: \"%s\" needs 1 argument to stop, 2 to start (%%lu %%s)\n", word);
    } else {
      hkdtrace(w, name);
    }
  } else if (is(text, "regdumpaudio")) {
    for (uint32_t offset = kAudioRegFirst; offset <= kAudioRegLast; offset += 4) {
      tmw_console("audioreg[0x%x]=0x%x\n", static_cast<unsigned>(offset),
                  static_cast<unsigned>(VyrCore_ReadReg32(kChip, offset)));
    }
  } else {
    return false;
  }
  // Also reached when a command matched but its arguments were refused, so a mistyped command is
  // consumed and does not go on to the next subscriber.
  return true;
}

}  // namespace

int32_t avsm_dbg_ppauto_forced() { return static_cast<int32_t>(g_consoleAutoAdjust); }
uint32_t avsm_dbg_vct_trace() { return g_vctTrace; }

// Handles one console line: checks its length, tries the three commands that leave the line in
// place, then the main chain. The return value is 0 on every path; whether the line was taken
// shows only in its first character.
int avsm_dbg_command(void*, uint32_t, const void* payload, uint32_t length) {
  if (!payload || !gpAVSM) return 0;
  // The board's console line, writable: the command that takes it clears it.
  char* text = static_cast<char*>(const_cast<void*>(payload));
  // The scan looks at no more than 256 bytes: 255 characters pass, while a result of 256 means the
  // line is longer. The length given by the caller is held to the same limit.
  const size_t n = strnlen(text, kMaxLine + 1);
  if (n > kMaxLine || length > kMaxLine) {
    tmw_console("AVSM: console line longer than %u characters refused\n", static_cast<unsigned>(kMaxLine));
    return 0;
  }
  long a = 0, b = 0;
  if (is(text, "videoblank")) {
    if (args(text, "%ld %ld", 2, &a, &b) && window_ok(a)) {
      // The guard ends with this block, before main_chain takes the same mutex.
      VyrCoreMutexGuard hold(gpAVSM->mutex);
      AVSM_TRY(HwlIc_PcMutePicture(output(a).hIC, b ? TRUE : FALSE));
    }
  }
  if (is(text, "vctsld")) {
    uint32_t vct = 0, sld = 0;
    // Where the function is not linked, both values keep their initial 0 and the line is still
    // printed.
    if (tmw_get_tuner_status) tmw_get_tuner_status(&vct, &sld);
    tmw_console("########vct = %d,sld = %d\n", static_cast<int>(vct), static_cast<int>(sld));
  }
  if (is(text, "ppauto")) {
    if (args(text, "%ld", 1, &a)) {
      if (a == 1) {
        // The flag has to be up for the whole call and down right after it, since
        // avsm_dbg_ppauto_forced may be asked in between. A number other than 1 only prints the
        // line below.
        g_consoleAutoAdjust = 1;
        if (streaming_agent_YUV_auto_sync) streaming_agent_YUV_auto_sync(1);
        g_consoleAutoAdjust = 0;
      }
      tmw_console("########Auto sync window %d\n", static_cast<int>(a));
    }
  }
  if (main_chain(text)) text[0] = 0;
  return 0;
}

// Appends one block to the trace file and returns the running total, or 1 when nothing was
// written. A length of 0 also gives 1, because fwrite returns 0 for an item of size 0.
uint32_t HKDTraceLogging(FILE* file, const uint8_t* buffer, uint32_t length) {
  if (!file || !buffer || std::fwrite(buffer, length, 1, file) != 1) return 1;
  // Flushed after each block, so what was traced has left the program's buffer even if the program
  // stops before the file is closed.
  std::fflush(file);
  g_traceBytes += length;
  return g_traceBytes;
}

// ---- Bitmaps of video buffers -----------------------------------------------------------------------

uint8_t avsm_clamp_byte(double value) {
  // The limits are tested before the cast, because converting a double outside the byte's range is
  // undefined. In between, adding 0.5 rounds to the nearest: 127.5 gives 128, and 254.9 gives
  // 255.4, cut to 255.
  if (value >= 255.0) return 255;
  if (value <= 0.0) return 0;
  return static_cast<uint8_t>(value + 0.5);
}

namespace {

void put16(uint8_t* at, uint32_t v) {
  // The low byte goes first whatever the processor's own order, as the bitmap header needs: 54
  // written by put32 becomes 36 00 00 00 in hex.
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* at, uint32_t v) {
  put16(at, v);
  put16(at + 2, v >> 16);
}

// One pixel converted with the ITU-R BT.601 equations, written blue, green, red.
void bgr_of_yuv(uint8_t* out, int y, int u, int v) {
  // Luma runs from 16 to 235 and chroma is centred on 128. For y 81, u 90, v 240, Y is 75.66, red
  // comes to 254.4, green to -0.5 and blue to -1.0, so the bytes written are 0, 0, 254.
  const double Y = 1.164 * (y - 16);
  out[2] = avsm_clamp_byte(Y + 1.596 * (v - 128));
  out[1] = avsm_clamp_byte(Y - 0.813 * (v - 128) - 0.391 * (u - 128));
  out[0] = avsm_clamp_byte(Y + 2.018 * (u - 128));
}

// The bytes of one source row a format reads (0 for none or an unknown format).
uint64_t source_row_bytes(uint32_t format, uint32_t width) {
  // Formats 11 and 12 keep two pixels in 4 bytes, so an odd width still reads the whole last pair:
  // a width of 5 needs 3 * 4 = 12 bytes. The 64-bit type keeps a large width from wrapping before
  // the range check uses the result.
  switch (format) {
    case 1:
    case 6: return uint64_t{width} * 4;
    case 11:
    case 12: return (uint64_t{width} + 1) / 2 * 4;
    case 99: return uint64_t{width} * 3;
    default: return 0;
  }
}

}  // namespace

// Rows are padded to 4 bytes as the bitmap format requires (and counted in
// the sizes); a buffer that does not lie inside video memory is not read.
void avsm_DumpBufToBitmap(uint32_t offset, uint32_t width, uint32_t height, uint32_t pitch, const char* filename,
                          uint32_t format) {
  tmw_console("avsm_DumpBufToBitmap offset.. is 0x%lx\n", static_cast<unsigned long>(offset));
  tmw_console("avsm_DumpBufToBitmap width.. is %ld\n", static_cast<long>(width));
  tmw_console("avsm_DumpBufToBitmap height.. is %ld\n", static_cast<long>(height));
  tmw_console("avsm_DumpBufToBitmap pitch.. is %ld\n", static_cast<long>(pitch));
  tmw_console("avsm_DumpBufToBitmap filename.. is %s\n", filename ? filename : "");
  tmw_console("avsm_DumpBufToBitmap Format (%ld)\n", static_cast<long>(format));
  FILE* f = filename ? bfs::fopen(filename, "wb") : nullptr;  // a path of the set, beneath the board root
  if (!f) {
    tmw_console("Could not open filename %s for writing.\n", filename ? filename : "");
    return;
  }
  // Rounded up to a multiple of 4: a width of 5 has 15 bytes of pixels and a row of 16. With a
  // height of 2 the image is 32 bytes and the file 86.
  const uint32_t row = (width * 3 + 3) & ~3u;
  const uint32_t image = row * height;
  // The 14-byte file header and the 40-byte information header together. Bytes not set below stay
  // 0, which for the compression field means uncompressed pixels.
  uint8_t header[54] = {'B', 'M'};
  put32(header + 2, image + 54);
  put32(header + 10, 54);
  put32(header + 14, 40);
  put32(header + 18, width);
  // A positive height means the rows are stored from the bottom up, which the row loop below has
  // to match.
  put32(header + 22, height);
  put16(header + 26, 1);
  put16(header + 28, 24);
  put32(header + 34, image);
  std::fwrite(header, sizeof header, 1, f);

  const uint64_t read = source_row_bytes(format, width);
  const auto* base = static_cast<const uint8_t*>(VyrCore_GetAperVirtBaseAddr(kChip, kVideoMemoryAperture));
  const uint64_t size = VyrCore_GetAperSize(kChip, kVideoMemoryAperture);
  // Format 0 counts as known although it reads nothing: it writes the header alone, with no
  // message.
  const bool known = format == 0 || read != 0;
  if (!known) tmw_console("Invalid Video Format (%ld)\n", static_cast<long>(format));
  // The last row needs only the bytes it reads, not a full pitch: 480 rows at pitch 2048 and 1440
  // bytes a row end at 2048 * 479 + 1440 = 982,432 past the offset. The height is tested first so
  // that height - 1 cannot wrap, and the sum is made in 64 bits.
  const bool inside = base && height > 0 && uint64_t{offset} + uint64_t{pitch} * (height - 1) + read <= size;
  if (format != 0 && read != 0 && inside) {
    // One row is reused for the whole image. The pixel loop writes only 3 * width bytes, so the
    // padding at the end keeps the zeros set here.
    std::vector<uint8_t> line(row, 0);
    // Counts from height - 1 down to 0; testing before the decrement lets an unsigned counter stop
    // after row 0.
    for (uint32_t r = height; r-- > 0;) {
      const uint8_t* s = base + offset + uint64_t{pitch} * r;
      for (uint32_t x = 0; x < width; ++x) {
        uint8_t* out = line.data() + 3 * x;
        switch (format) {
          case 1:
          // The first three bytes of each 4-byte pixel are copied in the order they have in
          // memory, and the fourth is dropped.
          case 6: std::memcpy(out, s + 4 * x, 3); break;
          case 11: {
            // Two neighbouring pixels share one group of 4 bytes, laid out as luma, U, luma, V.
            // For x = 3 the group starts at byte 4, the luma is byte 6, and U and V are bytes 5
            // and 7.
            const uint8_t* p = s + (x / 2) * 4;
            bgr_of_yuv(out, p[(x & 1) ? 2 : 0], p[1], p[3]);
            break;
          }
          case 12: {
            // The same pairing with the chroma first: U, luma, V, luma. For x = 3 the luma is byte
            // 7, and U and V are bytes 4 and 6.
            const uint8_t* p = s + (x / 2) * 4;
            bgr_of_yuv(out, p[(x & 1) ? 3 : 1], p[0], p[2]);
            break;
          }
          // Only format 99 gets here, since any other value without a case above has a row size of
          // 0 and never enters the loop. Its 3 bytes per pixel are U, luma, V.
          default: {
            const uint8_t* p = s + 3 * x;
            bgr_of_yuv(out, p[1], p[0], p[2]);
            break;
          }
        }
      }
      std::fwrite(line.data(), row, 1, f);
    }
  } else if (format != 0 && read != 0) {
    tmw_console("avsm_DumpBufToBitmap: the buffer does not lie inside video memory\n");
  }
  std::fclose(f);
}
