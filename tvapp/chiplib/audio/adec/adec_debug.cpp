// The engine's debugging operations: the register dump with both
// coefficient memories, the clearing of the detector thresholds and the
// decimator test values.
#include <cstdio>
#include <initializer_list>

#include "platform/fs/boardfs.h"
#include "platform/fs/crash_points.h"
#include "tvapp/chiplib/audio/adec/adec_engine.h"
#include "tvapp/chiplib/audio/adec/adec_fir.h"
#include "tvapp/chiplib/audio/adec/adec_regs.h"

namespace {

void DumpLine(FILE* out, uint32_t offset, uint32_t value) {
  std::fprintf(out, "%.4x -  %.8x\n", static_cast<unsigned>(offset), static_cast<unsigned>(value));
}

// The decimator test rewrites the field of 0x8C70 at most this many times
// while it reads non-zero.
constexpr uint32_t kDecimatorTestRewrites = 64;

}  // namespace

void Adec_DumpAllRegisters() {
  FILE* file = bfs::fopen(kAdecDumpFile, "wb");
  if (!file) std::printf("open %s file error \n", kAdecDumpFile);
  FILE* out = file ? file : stdout;

  const uint32_t control = AdecRead(kAdecEngineControl);
  const uint32_t fir1Control = AdecRead(ADEC_FIR1_CONTROL);
  const uint32_t fir2Port = AdecRead(kAdecFir2Port);

  for (uint32_t reg = kAdecFirstReg; reg <= kAdecLastReg; reg += 4) {
    switch (reg) {
      case kAdecEngineControl: DumpLine(out, reg, control); break;
      case ADEC_FIR1_CONTROL: DumpLine(out, reg, fir1Control); break;
      case kAdecFir1Data:
        for (uint32_t i = 0; i < kAdecFir1Taps; ++i) {
          AdecWrite(ADEC_FIR1_CONTROL, i);
          DumpLine(out, reg, AdecRead(kAdecFir1Data));
        }
        break;
      case kAdecFir2Port:
        AdecWrite(kAdecEngineControl, 0x4C0);
        for (uint32_t i = 0; i < kAdecFir2Taps; ++i) {
          AdecWrite(kAdecFir2Port, i << 16);
          DumpLine(out, reg, AdecRead(kAdecFir2Port));
        }
        AdecWrite(kAdecEngineControl, 0x4C7);
        break;
      default: DumpLine(out, reg, AdecRead(reg)); break;
    }
  }

  AdecWrite(ADEC_FIR1_CONTROL, fir1Control);
  AdecWrite(kAdecFir2Port, fir2Port);
  AdecWrite(kAdecEngineControl, control);
  if (file) {
    bfs::fclose(file);
  } else {
    std::fflush(stdout);
  }
}

void Adec_ClearLevelThresholds() {
  for (uint32_t reg : {0x8C3Cu, 0x8C38u, 0x8C48u, 0x8C44u, 0x8C54u, 0x8C50u, 0x8C60u, 0x8C5Cu}) {
    AdecSetField(reg, 0, 16, 0);
  }
}

int Adec_SetDecimatorTest() {
  AdecModify(ADEC_DECIMATOR_BYPASS_CONTROL, 1u << 22, 7u << 19);
  AdecWrite(0x8C70, 4767);
  AdecWrite(0x8C74, 19380);
  AdecWrite(0x8C78, 16980);
  (void)AdecReadTwice(0x8C74);
  (void)AdecReadTwice(0x8C78);
  uint32_t field = AdecReadTwice(0x8C70) & 0x3FFFu;
  // The field is written back with its own bits while it reads non-zero,
  // reading it again after every write, and for a bounded number of times.
  for (uint32_t n = 0; field != 0; ++n) {
    if (n == kDecimatorTestRewrites) return kAdecErrorNoAck;
    AdecWrite(0x8C70, field);
    field = AdecRead(0x8C70) & 0x3FFFu;
  }
  return kAdecOk;
}
