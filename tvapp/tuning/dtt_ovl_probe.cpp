// The overlay tuning module's frame-buffer probe (1-5): the pixel position,
// read matrix, average and minimum/maximum through the overlay's probe
// record {0, function, arguments}, and the average colour of an area of the
// captured picture read straight out of the capture buffer.
#include <cstdint>
#include <cstdio>

#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/overlay/ovl_enh.h"
#include "tvapp/tuning/dtt_ovl.h"

namespace {

constexpr uint32_t kSetPixelPosition = 33;
constexpr uint32_t kSetReadMatrix = 32;
constexpr uint32_t kAverage = 0;
constexpr uint32_t kMinMax = 1;
constexpr uint32_t kCaptureName = 0x111;
constexpr int32_t kProbeFailed = -1;
constexpr uint32_t kMaxCaptureBuffers = 16;

// The capture instance opcode 4 reads through, kept while it works.
HWL_HANDLE g_capture = nullptr;

// The probe record: word 0 is 0, word 1 the function, words 2 to 10 the
// arguments and, after the call, the results.
struct Probe {
  OvlFbProbe record{};
  explicit Probe(uint32_t function, uint32_t a = 0, uint32_t b = 0) {
    record.params[0] = function;
    record.params[1] = a;
    record.params[2] = b;
  }
  uint32_t word(uint32_t i) const { return reinterpret_cast<const uint32_t*>(&record)[i]; }
};

// The probe call; a failure prints the opcode's two lines through `error`
// (else the debug print) and answers the code.
int32_t probe(HWL_HANDLE h, Probe* p, const char* failure, bool error, int line) {
  DTT_CallText("ret = HwlOvl_FBProxy(handle,&fbParam)");
  const int result = HwlOvl_FBProxy(h, &p->record);
  if (result == 0) return kDttOk;
  if (error) {
    DTT_ErrorPrint(failure, static_cast<unsigned>(result));
    DTT_ErrorPrint("!!!!! Line = %d\n", line);
  } else {
    DTT_DebugPrint(failure, static_cast<unsigned>(result));
    DTT_DebugPrint("!!!!! Line = %d\n", line);
  }
  return result;
}

void forget_capture() {
  if (g_capture) HwlVc_Close(g_capture);
  g_capture = nullptr;
}

}  // namespace

int32_t QappTune_FBSetPixelPosition(DttParamRequest* r, int32_t) {
  DTT_DebugPrint("=================== Set Pixel Position ================\n");
  Probe p(kSetPixelPosition, static_cast<uint32_t>(r->values[0]), static_cast<uint32_t>(r->values[1]));
  return probe(r->handle, &p, "HwlOvl_FBProxy() failed. (code=0x%X)\n", true, 4230);
}

int32_t QappTune_FBSetReadMatrix(DttParamRequest* r, int32_t) {
  DTT_DebugPrint("=================== Set Read Matrix ================\n");
  Probe p(kSetReadMatrix, static_cast<uint32_t>(r->values[0]), static_cast<uint32_t>(r->values[1]));
  return probe(r->handle, &p, "QappTune_FBSetReadMatrix HwlOvl_FBProxy() failed. (code=0x%X)\n", false, 4270);
}

// The kernel's averages are 16.16 fixed point: rounded to the nearest integer.
int32_t Ovl_FBGetAverage(DttParamRequest* r, int32_t) {
  DTT_DebugPrint("=================== Get Average ================\n");
  Probe p(kAverage);
  const int32_t result = probe(r->handle, &p, "Ovl_FBGetAverage HwlOvl_FBProxy() failed. (code=0x%X)\n", false, 4299);
  if (result != kDttOk) return result;
  for (uint32_t i = 0; i < 3; ++i) r->values[i] = static_cast<int32_t>((p.word(2 + i) + 0x8000u) >> 16);
  return kDttOk;
}

int32_t QappTune_FBGetMinMax(DttParamRequest* r, int32_t) {
  DTT_DebugPrint("=================== QappTune_FBGetMinMax================\n");
  Probe p(kMinMax);
  const int32_t result = probe(r->handle, &p, " HwlOvl_FBProxy() failed. (code=0x%X)\n", true, 4424);
  if (result != kDttOk) return result;
  for (uint32_t i = 0; i < 6; ++i) r->values[i] = static_cast<int32_t>(p.word(2 + i));
  return kDttOk;
}

// values[0] x, values[1] y, values[2] width, values[3] height of the area;
// red, green and blue averages (bytes 2, 1 and 0 of each 4-byte pixel) back
// in values[0] to values[2].
int32_t QappTune_FBGetRGB(DttParamRequest* r, int32_t) {
  const uint32_t x = static_cast<uint32_t>(r->values[0]), y = static_cast<uint32_t>(r->values[1]);
  const uint32_t width = static_cast<uint32_t>(r->values[2]), height = static_cast<uint32_t>(r->values[3]);
  // An empty area has no average: refused before the capture is touched.
  if (width == 0 || height == 0 || static_cast<uint64_t>(width) * height > 0xFFFFFFFFull / 255) {
    return kDttUnsupportedOperation;
  }
  if (!g_capture) {
    uint32_t existed = 0;
    const auto board_context = DTT_BoardOps()->hwl_context;
    HwlProcessContext* context = board_context ? board_context() : nullptr;
    if (HwlVc_Open(&g_capture, context, kCaptureName, HWL_MODE_SHARED, &existed) != 0) {
      g_capture = nullptr;
      std::fprintf(stderr, "somethings wrong!!\n");
      return kProbeFailed;
    }
    if (!existed) {
      std::fprintf(stderr, "vc has not been opened yet!\n");
      forget_capture();
      return kProbeFailed;
    }
  }
  uint32_t buffers[kMaxCaptureBuffers] = {};
  uint32_t count = 0, pitch = 0;
  if (HwlVc_GetVideoBuffers(g_capture, buffers, &count, &pitch) != 0 || count == 0) {
    std::fprintf(stderr, "Could not get video buffers!!\n");
    forget_capture();
    return kProbeFailed;
  }
  auto* base = static_cast<const uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1));
  if (!base) return kProbeFailed;
  // The area must lie inside the captured picture: its lines at the pitch,
  // each pixel 4 bytes, within the first buffer.
  uint32_t owidth = 0, oheight = 0;
  HWL_RECT rect{};
  if (HwlVc_GetVideoRectangle(g_capture, &rect) == 0) {
    owidth = rect.width;
    oheight = rect.height;
  }
  if (static_cast<uint64_t>(x) + width > owidth || static_cast<uint64_t>(y) + height > oheight ||
      static_cast<uint64_t>(x + width) * 4 > pitch) {
    return kDttUnsupportedOperation;
  }
  const uint8_t* start = base + buffers[0];
  uint32_t sums[3] = {};
  for (uint32_t l = y; l < y + height; ++l) {
    const uint8_t* line = start + static_cast<size_t>(l) * pitch;
    for (uint32_t p = x; p < x + width; ++p) {
      for (uint32_t b = 0; b < 3; ++b) sums[b] += line[4 * p + b];
    }
  }
  const uint32_t n = width * height;
  const uint32_t red = (sums[2] / n) & 0xFF, green = (sums[1] / n) & 0xFF, blue = (sums[0] / n) & 0xFF;
  DTT_DebugPrint("\n\n@@@@@R = %u@@@@@@@\n\n", red);
  DTT_DebugPrint("\n\n@@@@@G = %u@@@@@@@\n\n", green);
  DTT_DebugPrint("\n\n@@@@@B = %u@@@@@@@\n\n", blue);
  r->values[0] = static_cast<int32_t>(red);
  r->values[1] = static_cast<int32_t>(green);
  r->values[2] = static_cast<int32_t>(blue);
  return kDttOk;
}

HWL_HANDLE DttOvl_ProbeCapture() { return g_capture; }

void DttOvl_ProbeHostForget() { forget_capture(); }

void DttOvl_FillProbeOpcodes(DttOpcodeFn* t) {
  t[1] = QappTune_FBSetPixelPosition;
  t[2] = QappTune_FBSetReadMatrix;
  t[3] = Ovl_FBGetAverage;
  t[4] = QappTune_FBGetRGB;
  t[5] = QappTune_FBGetMinMax;
}
