// The tuning module "vc" (id 20): the capture's downscaler and its filters,
// window, buffers, pause and resume, frame type, 10-to-8-bit conversion,
// the ADC's dither table and pixels read out of the capture buffer
// (dtt_vc.h).
#include "tvapp/tuning/dtt_vc.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/tuning/dtt_console.h"
#include "tvapp/tuning/dtt_modules.h"

namespace {

// These statics wire the module to the core. g_module carries the slots and the open, close and
// handler functions; kTable points at g_table, which holds no opcode function until DttVc_Init
// assigns them. Both structures keep plain pointers to the arrays, so the arrays have to last as
// long as the process.
DttHandleSlot g_slots[kDttSlotCount];
DttOpcodeFn g_table[kDttVcOpcodes];
DttModule g_module = {kDttVcId, "vc", kDttSlotCount, g_slots, DttVc_Handler, DttVc_Open, DttVc_Close};
const DttOpcodeTable kTable = {
    kDttVcId, " Wrong Command for VC module \n", " Not Supported Opcode for VC module \n", false, kDttVcOpcodes,
    g_table};

constexpr uint32_t kFilterWords = 170;  // 17 phases of 10 taps
// A ratio of one in fixed point with 20 fraction bits: input width over output width, so 1920
// scaled to 1280 is 1.5, or 0x180000.
constexpr uint32_t kRatioOne = 0x100000;
constexpr uint32_t kOverlay = 13;         // HWL_OVL, the consumer whose pitch alignment counts
constexpr uint32_t kAperVideoMemory = 1;  // the chip's video memory aperture
constexpr uint32_t kDitherRows = 10;
// As dither_lut prints a row: 3 leading words, 4 under "vc" and 20 under "adc".
constexpr uint32_t kDitherRowWords = 27;

// The module's state for the whole process.
struct State {
  // Stored phase by phase: the coefficient for a tap is at phase * 10 + tap.
  int16_t filter_y[kFilterWords];
  int16_t filter_uv[kFilterWords];
  // Set by load_filter as soon as both tables are copied, before it calls the component. From then
  // on set_downscaling passes the tables along, even if the rest of load_filter failed.
  bool filters_loaded;
  // The last width that set_downscaling carried through to a restarted capture. It stays above
  // zero, since that function refuses anything lower, and load_filter divides by it.
  int32_t downscaling_width;
  // Written by pause and set_window, and read by resume. set_downscaling and conversion keep the
  // mode in a local instead, so running them between a pause and its resume leaves this value
  // alone.
  uint32_t capture_mode;
};
// DttVc_HostForget writes the same values again; a changed default has to be changed in both
// places.
State g_state = {{}, {}, false, 1280, 0};

// Prints and hands the code back unchanged, so a caller can report and return in one expression.
// The line is a literal picked by the caller for the message and is unrelated to where the call
// stands in this file.
int32_t failed(const char* call, int32_t code, int line) {
  DTT_ErrorPrint("%s() failed. (code=0x%X  line=%d)\n", call, static_cast<unsigned>(code), line);
  return code;
}
// The same message through DTT_DebugPrint instead of DTT_ErrorPrint; set_downscaling uses it for
// its two scaler calls.
int32_t traced_failed(const char* call, int32_t code, int line) {
  DTT_DebugPrint("%s() failed. (code=0x%X  line=%d)\n", call, static_cast<unsigned>(code), line);
  return code;
}
// Goes to the console and flushes stdout, so the message is out before the opcode returns.
// load_filter and input_source report this way.
int32_t loud_failed(const char* call, int32_t code) {
  dtt_console("!!!!!!!!!!!!!!! %s() failed. (code=0x%X)\n", call, static_cast<unsigned>(code));
  std::fflush(stdout);
  return code;
}

// Offsets count bytes from the start of video memory, as read_pixels adds them to the aperture's
// base. A plane's size covers all of its buffers: pitch * count * height.
struct Planar {
  uint32_t offset1, offset2, size1, size2, pitch1, pitch2, count, height;
};

// Returns the component's code without printing it, because the callers differ: relay_buffers and
// get_buffers report it, while read_pixels turns any failure into an unsupported operation.
int get_planar(HWL_HANDLE h, Planar* p) {
  DTT_CallText(
      "result = HwlVc_GetPlanarBuffers(hHandle, HWL_VC_VIDEO_BUFFER, &Plane1Offset, &Plane2Offset, &Plane1Size, "
      "&Plane2Size, &Plane1Pitch, &Plane2Pitch, &NumBuffers, &BufHeight)");
  return HwlVc_GetPlanarBuffers(h, HWL_VC_VIDEO_BUFFER, &p->offset1, &p->offset2, &p->size1, &p->size2, &p->pitch1,
                                &p->pitch2, &p->count, &p->height);
}

// The capture's pitch alignment for the overlay, asked before anything
// changes: 7 for an alignment of 0 (nothing else is called then).
int32_t pitch_alignment(HWL_HANDLE h, int line, uint32_t* align) {
  DTT_CallText("result = HwlVc_GetDataAlignment(hHandle, HWL_OVL, HWL_VC_DATA_TYPE_VIDEO_PITCH, &PitchAlign)");
  const int result = HwlVc_GetDataAlignment(h, kOverlay, HWL_VC_DATA_TYPE_VIDEO_PITCH, align);
  if (result != 0) return failed("HwlVc_GetDataAlignment", result, line);
  // relay_buffers divides by the alignment, so a zero has to be turned away here, while the
  // callers have not yet stopped the capture.
  return *align == 0 ? kDttUnsupportedOperation : kDttOk;
}

// The buffers re-laid for an output width: both pitches the width rounded
// up to the alignment, both planes sized for it, plane 2 after plane 1.
int32_t relay_buffers(HWL_HANDLE h, uint32_t width, uint32_t align, int planar_line, int set_line, Planar* p) {
  int result = 0;
  // The current layout is read first because plane 1's offset, the buffer count and the height are
  // kept; the pitches, the sizes and plane 2's offset are worked out anew. Both callers stop the
  // capture before coming here and start it afterwards.
  result = get_planar(h, p);
  if (result != 0) return failed("HwlVc_GetPlanarBuffers", result, planar_line);
  // With an alignment of 128, a width of 1000 gives 1127 / 128 = 8 units, a pitch of 1024; 1280 is
  // already a multiple and stays as it is.
  const uint32_t pitch = (width + align - 1) / align * align;
  p->pitch1 = p->pitch2 = pitch;
  // For a pitch of 1024, two buffers and 540 lines, this is 1105920 bytes a plane, and plane 2
  // starts that far after plane 1.
  p->size1 = p->size2 = pitch * p->count * p->height;
  p->offset2 = p->offset1 + p->size1;
  DTT_CallText(
      "result = HwlVc_SetPlanarBuffers(hHandle, HWL_VC_VIDEO_BUFFER, Plane1Offset, Plane2Offset, Plane1Size, "
      "Plane2Size, Plane1Pitch, Plane2Pitch, NumBuffers, BufHeight )");
  result = HwlVc_SetPlanarBuffers(h, HWL_VC_VIDEO_BUFFER, p->offset1, p->offset2, p->size1, p->size2, p->pitch1,
                                  p->pitch2, p->count, p->height);
  if (result != 0) return failed("HwlVc_SetPlanarBuffers", result, set_line);
  return kDttOk;
}

// ---- Opcodes ---------------------------------------------------------------------------------

int32_t load_filter(DttParamRequest* r, int32_t) {
  // Takes 340 values, the 170 luma coefficients first and the 170 chroma ones after them, and
  // narrows each to 16 bits. Without a values array nothing is loaded and the answer is still
  // success.
  int32_t* v = r->values;
  if (!v) return kDttOk;
  for (uint32_t i = 0; i < kFilterWords; ++i) {
    g_state.filter_y[i] = static_cast<int16_t>(v[i]);
    g_state.filter_uv[i] = static_cast<int16_t>(v[kFilterWords + i]);
  }
  g_state.filters_loaded = true;
  DTT_DebugPrint("================= Load VC Downsample Filter ================\n");
  uint32_t source = 0;
  DTT_CallText("ret = HwlVc_GetCapPortInpSrc(handle, &CapInpSrc)");
  int result = HwlVc_GetCapPortInpSrc(r->handle, &source);
  if (result != 0) return loud_failed("HwlVc_GetCapPortInpSrc", result);
  HWL_RECT rect{};
  DTT_CallText("ret = HwlVc_GetVideoRectangle(handle, &CaptureRectangle)");
  result = HwlVc_GetVideoRectangle(r->handle, &rect);
  if (result != 0) return loud_failed("HwlVc_GetVideoRectangle", result);
  uint32_t out_width = rect.width;
  // This case takes the width remembered from set_downscaling, which acts on captures 540 lines
  // high. In the other case the output is as wide as the rectangle, so the ratio comes out as one.
  if (rect.height == 540 && source == 6) {
    DTT_CallText("HScalerOutWidth = VcDownscalingWidth");
    out_width = static_cast<uint32_t>(g_state.downscaling_width);
  } else {
    DTT_CallText("HScalerOutWidth = CaptureRectangle.Width");
  }
  // Reached when the rectangle itself has no width, since the remembered width is above zero. The
  // ratio below divides by this value.
  if (out_width == 0) return kDttUnsupportedOperation;
  DTT_CallText("scalingRatio = (0x100000 * CaptureRectangle.Width)/HScalerOutWidth");
  DTT_CallText("OutputPixels = HScalerOutWidth");
  // For a width of 1920 the product is 2013265920, which still fits 32 bits; divided by an output
  // width of 1280 it gives 0x180000.
  const uint32_t ratio = kRatioOne * rect.width / out_width;
  DTT_DebugPrint(">>> scalingRatio = 0x%X\n", ratio);
  DTT_DebugPrint(">>> OutputPixels = %d\n", static_cast<int>(out_width));
  // Both tables are printed by the same loop, one text line per phase; comparing the pointer picks
  // the heading.
  for (const int16_t* table : {g_state.filter_y, g_state.filter_uv}) {
    DTT_DebugPrint(table == g_state.filter_y ? "=============== Coefficients for Y ==================\n"
                                             : "=============== Coefficients for UV ==================\n");
    for (uint32_t phase = 0; phase < 17; ++phase) {
      for (uint32_t tap = 0; tap < 10; ++tap) DTT_DebugPrint("%d  ", static_cast<int>(table[phase * 10 + tap]));
      DTT_DebugPrint("\n");
    }
  }
  DTT_DebugPrint("\n");
  DTT_DebugPrint("Scaling Ratio = 0x%X\n", ratio);
  DTT_DebugPrint("Output Pixels = %d\n", static_cast<int>(out_width));
  DTT_CallText(
      "ret = HwlVc_SetScalerRatioCoeff(handle, TRUE, scalingRatio, OutputPixels, &VcDownsampleFilterY[0], "
      "&VcDownsampleFilterUV[0])");
  result = HwlVc_SetScalerRatioCoeff(r->handle, 1, ratio, out_width, g_state.filter_y, g_state.filter_uv);
  if (result != 0) return loud_failed("HwlVc_SetScalerRatioCoeff", result);
  return kDttOk;
}

int32_t set_downscaling(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  // The width and the rectangle are checked and the alignment is fetched first, so that a refusal
  // comes while the capture still runs. Then the order is stop, scaler mode, ratio, buffers,
  // start.
  const int32_t w = v[0];
  DTT_DebugPrint("Set VC Downscaling to %d\n", static_cast<int>(w));
  if (w <= 0) return kDttUnsupportedOperation;  // no width to divide by
  HWL_RECT rect{};
  DTT_CallText("result = HwlVc_GetVideoRectangle(hHandle, &Rect)");
  int result = HwlVc_GetVideoRectangle(r->handle, &rect);
  if (result != 0) return failed("HwlVc_GetVideoRectangle", result, 337);
  // Downscaling applies to this one size. Any other rectangle is answered with success, with
  // nothing changed and the width not remembered.
  if (rect.width != 1920 || rect.height != 540) return kDttOk;
  uint32_t align = 0;
  result = pitch_alignment(r->handle, 416, &align);
  if (result != 0) return result;
  uint32_t mode = 0;
  DTT_CallText("result = DbgVc_GetCaptureState(hHandle, &CaptureMode)");
  // The mode read here is what the stop takes and what the start at the end is given again, so the
  // capture comes back in the mode it had.
  result = DbgVc_GetCaptureState(r->handle, &mode);
  if (result != 0) return failed("DbgVc_GetCaptureState", result, 352);
  DTT_CallText("result = HwlVc_Stop(hHandle, CaptureMode)");
  result = HwlVc_Stop(r->handle, mode);
  if (result != 0) return failed("HwlVc_Stop", result, 361);
  const uint32_t hscale[5] = {1, 0, 0, 0, 0};
  DTT_CallText("result = HwlVc_SetHScalerMode(hHandle, &hscalemode)");
  result = HwlVc_SetHScalerMode(r->handle, hscale);
  if (result != 0) return traced_failed("HwlVc_SetHScalerMode", result, 376);
  const uint32_t width = static_cast<uint32_t>(w);
  // The 64-bit constant keeps the product wide before the division. The quotient is cut, not
  // rounded: a width of 1000 gives 2013265 from 2013265.92. Even a width of 1 gives 2013265920,
  // which fits the 32-bit result.
  const uint32_t ratio = static_cast<uint32_t>(1920ull * kRatioOne / width);
  // Until load_filter has run the stored tables are all zero, so null pointers go to the component
  // in their place.
  if (g_state.filters_loaded) {
    DTT_CallText(
        "result = HwlVc_SetScalerRatioCoeff(hHandle, scalerType, scalingRatio, outputPixels, "
        "&VcDownsampleFilterY[0], &VcDownsampleFilterUV[0])");
    result = HwlVc_SetScalerRatioCoeff(r->handle, 1, ratio, width, g_state.filter_y, g_state.filter_uv);
  } else {
    DTT_CallText("result = HwlVc_SetScalerRatioCoeff(hHandle, scalerType, scalingRatio, outputPixels, NULL, NULL)");
    result = HwlVc_SetScalerRatioCoeff(r->handle, 1, ratio, width, nullptr, nullptr);
  }
  if (result != 0) return traced_failed("HwlVc_SetScalerRatioCoeff", result, 405);
  Planar p{};
  result = relay_buffers(r->handle, width, align, 440, 464, &p);
  if (result != 0) return result;
  DTT_CallText("result = HwlVc_Start(hHandle, CaptureMode)");
  result = HwlVc_Start(r->handle, mode);
  if (result != 0) return failed("HwlVc_Start", result, 473);
  // Stored last, after the start succeeded, so load_filter does not compute a ratio from a width
  // that was never put in force.
  g_state.downscaling_width = w;
  return kDttOk;
}

// The mode goes to the shared state because resume arrives as a separate request and has to name
// the same mode.
int32_t pause(DttParamRequest* r, int32_t) {
  DTT_CallText("result = DbgVc_GetCaptureState(hHandle, &VcCaptureMode)");
  int result = DbgVc_GetCaptureState(r->handle, &g_state.capture_mode);
  if (result != 0) return failed("DbgVc_GetCaptureState", result, 499);
  DTT_CallText("result = HwlVc_Pause(hHandle, VcCaptureMode)");
  result = HwlVc_Pause(r->handle, g_state.capture_mode);
  return result != 0 ? failed("HwlVc_Pause", result, 508) : kDttOk;
}

// Does not ask the component for the mode but uses the stored one, so it depends on an earlier
// pause or set_window; before either has run the mode is 0.
int32_t resume(DttParamRequest* r, int32_t) {
  DTT_CallText("result = HwlVc_Resume(hHandle, VcCaptureMode)");
  const int result = HwlVc_Resume(r->handle, g_state.capture_mode);
  return result != 0 ? failed("HwlVc_Resume", result, 543) : kDttOk;
}

int32_t get_buffers(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  Planar p{};
  int result = 0;
  // v[0] is both input and output: a 3 selects the query for a single plane, and the result then
  // overwrites it. On that route plane 2, the sizes and the height stay 0 from the cleared
  // structure, and the first buffer's address stands as plane 1's offset.
  if (v[0] == 3) {
    uint32_t addresses[16] = {};
    DTT_CallText("result = HwlVc_GetVideoBuffers(hHandle, &BufferArray[0], &NumBuffers, &Plane1Pitch)");
    result = HwlVc_GetVideoBuffers(r->handle, addresses, &p.count, &p.pitch1);
    p.offset1 = addresses[0];
  } else {
    result = get_planar(r->handle, &p);
  }
  if (result != 0) return failed("HwlVc_GetPlanarBuffers", result, 583);
  uint32_t type = 0;
  DTT_CallText("result = HwlVc_GetCaptureType(hHandle, &FrameType)");
  result = HwlVc_GetCaptureType(r->handle, &type);
  if (result != 0) return failed("HwlVc_GetCaptureType", result, 591);
  // The ninth value recodes the frame type: 3 becomes 2, 5 becomes 1 and the rest become 0.
  // capture_type hands over the component's own number instead, so the two opcodes' answers cannot
  // be compared directly.
  const uint32_t out[9] = {p.offset1, p.offset2, p.size1,
                           p.size2,   p.pitch1,  p.pitch2,
                           p.count,   p.height,  type == 3 ? 2u : type == 5 ? 1u : 0u};
  // Replaces v[0] to v[8], 36 bytes, so the array has to hold at least nine values.
  std::memcpy(v, out, sizeof out);
  return kDttOk;
}

int32_t get_rectangle(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  HWL_RECT rect{};
  DTT_CallText("result = HwlVc_GetVideoRectangle(hHandle, &Rect)");
  const int result = HwlVc_GetVideoRectangle(r->handle, &rect);
  if (result != 0) return failed("HwlVc_GetVideoRectangle", result, 689);
  // Assigned by name because HWL_RECT holds the height before the width, while the values carry
  // the width first.
  v[0] = rect.top;
  v[1] = rect.left;
  v[2] = rect.width;
  v[3] = rect.height;
  return kDttOk;
}

int32_t set_window(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  dtt_console("Cap Window = %d  %d  %d  %d\n", static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
              static_cast<int>(v[3]));
  std::fflush(stdout);
  // HWL_RECT is laid out as top, left, height, width, hence v[3] before v[2]: the values 10, 20,
  // 640, 400 give a window 640 wide and 400 high. The fields have 16 bits.
  const HWL_RECT rect = {static_cast<uint16_t>(v[0]), static_cast<uint16_t>(v[1]), static_cast<uint16_t>(v[3]),
                         static_cast<uint16_t>(v[2])};
  // Tested after the narrowing, so a requested width of 65536, which becomes 0, is refused as
  // well.
  if (rect.width == 0) return kDttUnsupportedOperation;
  uint32_t align = 0;
  int result = pitch_alignment(r->handle, 763, &align);
  if (result != 0) return result;
  DTT_CallText("result = DbgVc_GetCaptureState(hHandle, &VcCaptureMode)");
  // Kept in the shared state, so a later resume uses the mode found here rather than one from an
  // earlier pause.
  result = DbgVc_GetCaptureState(r->handle, &g_state.capture_mode);
  if (result != 0) return failed("DbgVc_GetCaptureState", result, 734);
  DTT_CallText("result = HwlVc_Stop(hHandle, VcCaptureMode)");
  result = HwlVc_Stop(r->handle, g_state.capture_mode);
  if (result != 0) return failed("HwlVc_Stop", result, 743);
  DTT_CallText("result = HwlVc_SetVideoRectangle(hHandle, Rect)");
  result = HwlVc_SetVideoRectangle(r->handle, rect);
  if (result != 0) return failed("HwlVc_SetVideoRectangle", result, 751);
  Planar p{};
  // The pitch has to follow the new window: 720 pixels at an alignment of 128 need 768 bytes a
  // line.
  result = relay_buffers(r->handle, rect.width, align, 787, 811, &p);
  if (result != 0) return result;
  dtt_console("Plane1Pitch = %lu\n", static_cast<unsigned long>(p.pitch1));
  dtt_console("Plane2Pitch = %lu\n", static_cast<unsigned long>(p.pitch2));
  std::fflush(stdout);
  // The window goes out unscaled: ratio one, as many output pixels as the window is wide, and no
  // filter tables.
  HwlVc_SetScalerRatioCoeff(r->handle, 1, kRatioOne, rect.width, nullptr, nullptr);
  DTT_CallText("result = HwlVc_Start(hHandle, VcCaptureMode)");
  result = HwlVc_Start(r->handle, g_state.capture_mode);
  return result != 0 ? failed("HwlVc_Start", result, 837) : kDttOk;
}

int32_t capture_type(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  // A direction other than set or get falls through both branches and is answered with success
  // without a call.
  if (r->direction == kDttSet) {
    DTT_CallText("result = HwlVc_SetCaptureType(hHandle, FrameType)");
    const int result = HwlVc_SetCaptureType(r->handle, static_cast<uint32_t>(v[0]));
    if (result != 0) return failed("HwlVc_SetCaptureType", result, 648);
  } else if (r->direction == kDttGet) {
    uint32_t type = 0;
    DTT_CallText("result = HwlVc_GetCaptureType(hHandle, &FrameType)");
    const int result = HwlVc_GetCaptureType(r->handle, &type);
    if (result != 0) return failed("HwlVc_GetCaptureType", result, 658);
    v[0] = static_cast<int32_t>(type);
  }
  return kDttOk;
}

// The direction is not looked at: a set request is also answered with the source, and v[0] is
// overwritten.
int32_t input_source(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  uint32_t source = 0;
  DTT_CallText("ret = HwlVc_GetCapPortInpSrc(handle, &CapInpSrc)");
  const int result = HwlVc_GetCapPortInpSrc(r->handle, &source);
  if (result != 0) return loud_failed("HwlVc_GetCapPortInpSrc", result);
  v[0] = static_cast<int32_t>(source);
  return kDttOk;
}

int32_t conversion(DttParamRequest* r, int32_t opcode) {
  // The three opcodes share this function, and the opcode itself is the argument; the values array
  // is not used. 12 is turned away here, before the capture is stopped.
  if (opcode == 12) return kDttInvalidConversion;
  const uint32_t convert = opcode == 13 ? 1 : 0;
  DTT_DebugPrint("Conversion mode = %d\n", static_cast<int>(convert));
  uint32_t mode = 0;
  DTT_CallText("result = DbgVc_GetCaptureState(hHandle, &CaptureMode)");
  int result = DbgVc_GetCaptureState(r->handle, &mode);
  if (result != 0) return failed("DbgVc_GetCaptureState", result, 1051);
  DTT_CallText("result = HwlVc_Stop(hHandle, CaptureMode)");
  // The conversion is switched between a stop and a start that use the same mode.
  result = HwlVc_Stop(r->handle, mode);
  if (result != 0) return failed("HwlVc_Stop", result, 1060);
  DTT_CallText("result = HwlVc_Set10to8BitConversion(hHandle, convert)");
  result = HwlVc_Set10to8BitConversion(r->handle, convert);
  if (result != 0) return failed("HwlVc_Set10to8BitConversion", result, 1068);
  DTT_CallText("result = HwlVc_Start(hHandle, CaptureMode)");
  result = HwlVc_Start(r->handle, mode);
  return result != 0 ? failed("HwlVc_Start", result, 1077) : kDttOk;
}

int32_t dither_lut(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (r->direction != kDttSet) {
    DTT_ErrorPrint("Not supported operation (line=%d)\n", 1179);
    return kDttUnsupportedOperation;
  }
  if (!v) return kDttOk;
  // v[0] counts the enable word plus 27 words a row: 28 is one row, 271 is ten, 298 is eleven and
  // refused. Words short of a full row are dropped. A count of 0 wraps to a huge number in
  // unsigned arithmetic and is refused by the next check; a count of 1 means no rows.
  const uint32_t rows = (static_cast<uint32_t>(v[0]) - 1) / kDitherRowWords;
  if (rows > kDitherRows) return kDttUnsupportedOperation;  // the record holds ten
  // Cleared so that rows not supplied go to the component as zeros. The record is two head words
  // and ten rows, 272 words whatever the row count.
  uint32_t lut[2 + kDitherRows * kDitherRowWords] = {};
  static_assert(sizeof lut == 1088);
  lut[0] = rows;
  lut[1] = static_cast<uint32_t>(v[1]) & 0xFF;
  dtt_console("\n========== vcadcLUT  Table (%d) apl_enable (%d)=============\n", static_cast<int>(rows),
              static_cast<int>(lut[1]));
  for (uint32_t row = 0; row < rows; ++row) {
    // The request and the record both have two words ahead of their rows, so the same offset
    // serves both. The words are copied bit for bit.
    const int32_t* w = v + 2 + kDitherRowWords * row;
    std::memcpy(lut + 2 + kDitherRowWords * row, w, kDitherRowWords * sizeof(uint32_t));
    dtt_console(
        "%d  %d  %d vc: %d  %d  %d %d adc: %d  %d  %d %d  %d  %d %d  %d  %d %d  %d  %d %d  %d %d  %d  %d  %d %d  %d \n",
        w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12], w[13], w[14], w[15], w[16],
        w[17], w[18], w[19], w[20], w[21], w[22], w[23], w[24], w[25], w[26]);
  }
  std::fflush(stdout);
  DTT_CallText("result = HwlVcAdc_SetDitherLut(hHandle, &vcadcLUT)");
  const int result = HwlVcAdc_SetDitherLut(r->handle, lut);
  return result != 0 ? failed("HwlVcAdc_SetDitherLut", result, 1173) : kDttOk;
}

// Whether [start, start + bytes) lies in the capture's buffer.
bool in_capture(const Planar& p, uint64_t start, uint64_t bytes) {
  // The planes may lie in either order. The range runs from the lower start to the higher end, so
  // bytes between the planes count as inside, and a read that begins in one plane may run on into
  // the other. 64-bit sums keep an offset plus a size from wrapping.
  const uint64_t begin = p.offset1 < p.offset2 ? p.offset1 : p.offset2;
  const uint64_t end1 = uint64_t{p.offset1} + p.size1, end2 = uint64_t{p.offset2} + p.size2;
  const uint64_t end = end1 > end2 ? end1 : end2;
  return start >= begin && start + bytes <= end;
}

int32_t read_pixels(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  // The whole request is taken into locals before anything is written, because the output index
  // v[10] may be 0 and the results then replace the request itself.
  const uint32_t off1 = static_cast<uint32_t>(v[0]), off2 = static_cast<uint32_t>(v[1]);
  const uint32_t b1 = static_cast<uint32_t>(v[2]), b2 = static_cast<uint32_t>(v[3]);
  const uint32_t n = static_cast<uint32_t>(v[4]);
  const uint32_t pitch1 = static_cast<uint32_t>(v[5]), pitch2 = static_cast<uint32_t>(v[6]);
  const uint32_t line = static_cast<uint32_t>(v[7]);
  // Picks a block of b1 or b2 bytes relative to the offset: v[8] = 0 and v[9] = 1 give block 0,
  // while 1 and 1 give block -1, which lies before the offset.
  const int64_t block = int64_t{v[9]} - v[8] - 1;  // k - j - 1
  const uint32_t o = static_cast<uint32_t>(v[10]);
  const int32_t format = v[11];
  const bool second = format != 3;
  // The request must stay inside the capture buffer and the values array.
  Planar p{};
  if (get_planar(r->handle, &p) != 0) return kDttUnsupportedOperation;
  const int64_t start1 = int64_t{off1} + (format == 3 ? 0 : int64_t{line} * pitch1) + block * b1;
  const int64_t start2 = int64_t{off2} + int64_t{line} * pitch2 + block * b2;
  // Counts the values that will be written, for the check against the array's size. It stays 0 for
  // a format not handled below: the copies are then made but v is left as it was.
  uint64_t words = 0;
  if (format == 1) {
    // Must match the bound of the conversion loop, which writes two values per pair. An odd pixel
    // count loses its last pixel: 7 gives 6 values.
    words = 2ull * (n / 2 < b1 / 2 ? n / 2 : b1 / 2);
    // The loop reads one chroma byte for each luma byte, so plane 2's copy may not be shorter. A
    // request that converts nothing is let through.
    if (b2 < b1 && words > 0) return kDttUnsupportedOperation;
  } else if (format == 3) {
    // A pixel takes four bytes, so 8 copied bytes hold two pixels and a request for three is
    // refused.
    if (n > b1 / 4) return kDttUnsupportedOperation;
    words = n;
  } else if (format == 9999) {
    if (n > b1 || n > b2) return kDttUnsupportedOperation;
    // n bytes of each plane are written, one value per byte.
    words = 2ull * n;
  }
  // The sign is tested before the cast. A start of -4 would become 2^64 - 4, and adding 4 bytes
  // would wrap to 0 and pass the range check. Plane 2 is checked unless the format is 3, which
  // does not read it.
  if (start1 < 0 || !in_capture(p, static_cast<uint64_t>(start1), b1) ||
      (second && (start2 < 0 || !in_capture(p, static_cast<uint64_t>(start2), b2))) ||
      uint64_t{o} + words > kDttMaxValues) {
    return kDttUnsupportedOperation;
  }
  DTT_CallText("pVideoBase = (char *)VyrCore_GetAperVirtBaseAddr(0, AP_HBIU_MEM)");
  const auto* base = static_cast<const uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, kAperVideoMemory));
  if (!base) return kDttUnsupportedOperation;
  auto* plane1 = static_cast<uint8_t*>(VyrCore_MemAlloc(b1));
  auto* plane2 = static_cast<uint8_t*>(VyrCore_MemAlloc(b2));
  // A null pointer counts as failure only where bytes were asked for, so a plane of length zero
  // does not fail the request.
  if ((b1 && !plane1) || (b2 && !plane2)) {
    VyrCore_MemFree(plane1);
    VyrCore_MemFree(plane2);
    return kDttUnsupportedOperation;
  }
  // memcpy may not be given a null pointer even for zero bytes, hence the test of the length.
  if (b1) std::memcpy(plane1, base + start1, b1);
  if (second && b2) std::memcpy(plane2, base + start2, b2);
  if (format == 1) {
    for (uint32_t q = 0; q < n / 2 && q < b1 / 2; ++q) {
      // In 4:2:2 two neighbouring pixels share one Cb, Cr pair, stored with Cb first; the inner
      // loop gives both luma samples the same chroma.
      const uint8_t cb = plane2[2 * q], cr = plane2[2 * q + 1];
      for (uint32_t k = 0; k < 2; ++k) {
        uint8_t blue = 0, green = 0, red = 0;
        DttYCbCrToRgb(plane1[2 * q + k], cr, cb, 8, &blue, &green, &red);
        // Blue is in bits 16 to 23 and red in the low byte: Y 81, Cb 90, Cr 240 comes out as pure
        // red 254, the word 0x0000FE.
        v[o + 2 * q + k] = static_cast<int32_t>(uint32_t{blue} << 16 | uint32_t{green} << 8 | red);
      }
    }
  } else if (format == 3) {
    for (uint32_t i = 0; i < n; ++i) {
      // The lowest address goes to the low byte and the fourth byte is dropped: 11 22 33 44 in
      // memory becomes 0x332211.
      const uint32_t word = uint32_t{plane1[4 * i + 2]} << 16 | uint32_t{plane1[4 * i + 1]} << 8 | plane1[4 * i];
      DTT_DebugPrint("@@@@@@@DataOffset= %lu@@@@@@@@@@@\n", static_cast<unsigned long>(o));
      DTT_DebugPrint("@@@@@@@i= %lu@@@@@@@@@@@\n", static_cast<unsigned long>(i));
      DTT_DebugPrint("@@@@@@@Value= %lu@@@@@@@@@@@\n", static_cast<unsigned long>(word));
      v[o + i] = static_cast<int32_t>(word);
    }
  } else if (format == 9999) {
    for (uint32_t i = 0; i < n; ++i) {
      // Plane 1's bytes fill v[o] to v[o + n - 1], and plane 2's follow directly.
      v[o + i] = plane1[i];
      v[o + n + i] = plane2[i];
    }
  }
  VyrCore_MemFree(plane1);
  VyrCore_MemFree(plane2);
  return kDttOk;
}

}  // namespace

void DttYCbCrToRgb(int32_t y, int32_t cr, int32_t cb, int32_t bits, uint8_t* blue, uint8_t* green, uint8_t* red) {
  // Coefficients are in thousandths, with the offsets of 16 and 128 folded into one constant: for
  // red, 1164 * 16 + 1596 * 128 = 222912. Ten-bit samples are four times as large, so constants
  // and divisor are multiplied by four. Any depth other than 10 is treated as 8.
  const bool ten = bits == 10;
  const int32_t divisor = ten ? 4000 : 1000;
  // Luma 240 with neutral chroma gives 260 and is held at 255; negative results become 0. The
  // division before it cuts the fraction, so luma 235 gives 254 from 254.916.
  auto clamp = [](int32_t x) { return static_cast<uint8_t>(x < 0 ? 0 : x > 255 ? 255 : x); };
  *red = clamp((1164 * y + 1596 * cr + (ten ? -891648 : -222912)) / divisor);
  *green = clamp((1164 * y - 813 * cr - 391 * cb + (ten ? 541952 : 135488)) / divisor);
  *blue = clamp((1164 * y + 2018 * cb + (ten ? -1107712 : -276928)) / divisor);
}

int32_t DttVc_Open(HWL_HANDLE* handle, HwlProcessContext* context, int32_t index) {
  uint32_t existed = 0;
  const int result = HwlVc_Open(handle, context, static_cast<uint32_t>(index), 0, &existed);
  // Narrowed to 32 bits for the message alone; the caller's handle keeps its full value. The
  // message is printed whether or not the open succeeded.
  const uint32_t h = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(*handle));
  DTT_DebugPrint("Open Vc Handle: 0x%x(%d) \n", h, static_cast<int>(h));
  return result;
}

int32_t DttVc_Close(HWL_HANDLE handle) { return HwlVc_Close(handle); }

int32_t DttVc_Handler(DttParamRequest* request) { return DTT_HandleRequest(kTable, request); }

// Resets the filters, the width and the mode; the opcode table and the handle slots are left as
// they are.
void DttVc_HostForget() { g_state = {{}, {}, false, 1280, 0}; }

void DttVc_Init() {
  // The reset is given g_table, so it comes before the assignments, and the module is registered
  // once its table is filled. Opcode 0 gets no function here.
  DTT_ResetModule(&g_module, g_table, kDttVcOpcodes);
  g_table[1] = load_filter;
  g_table[2] = set_downscaling;
  g_table[3] = pause;
  g_table[4] = resume;
  g_table[5] = get_buffers;
  g_table[6] = get_rectangle;
  g_table[7] = read_pixels;
  g_table[8] = set_window;
  g_table[9] = capture_type;
  g_table[10] = input_source;
  g_table[11] = g_table[12] = g_table[13] = conversion;
  g_table[14] = dither_lut;
  DTT_RegisterModule(kDttVcId, &g_module);
}
