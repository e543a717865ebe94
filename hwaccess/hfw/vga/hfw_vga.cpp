// The VGA sampling-phase search and the phase register's handshake.
#include "hwaccess/hfw/vga/hfw_vga.h"

#include <cstring>

HFW_VGA_PORT g_VGA_PORTS[2];
// The waiting flag and the frame count are shared by both ports; they belong to the phase request
// of variant 1, which the user side answers with a phase-done or phase-again event.
uint32_t g_VGA_WAITING;
uint32_t g_VGA_TIMEOUT_COUNT;

namespace {

using Dev = tag_HKD_DEVICE_INFO;

constexpr uint32_t kInitialPhaseCount = 16;
// Unsuccessful answers, failed or alike, that may add up before the search gives up or moves its
// phases. A result or a first-seen status sets the count back to 0.
constexpr uint32_t kFailures = 4;

void notify(Dev* dev, HFW_VGA_PORT* p, uint32_t kind, void* data) {
  if (p->callback) p->callback(dev, p->dwPort, p->dwVariant, kind, data);
}

// The callback gets the address of the slot, not the handle, so callers empty a slot only after
// this returns.
void release(Dev* dev, HFW_VGA_PORT* p, uint32_t* slot) { notify(dev, p, HFW_VGA_NOTIFY_RELEASE_BUF, slot); }

// Releases and empties each filled slot, first then second.
void release_filled(Dev* dev, HFW_VGA_PORT* p) {
  if (p->dwFirstSlot) {
    release(dev, p, &p->dwFirstSlot);
    p->dwFirstSlot = 0;
  }
  if (p->dwSecondSlot) {
    release(dev, p, &p->dwSecondSlot);
    p->dwSecondSlot = 0;
  }
}

// Phases run over twice the phase count: 16 gives the mask 31, phases 0 to 31. Wrapping with this
// mask needs a phase count that is a power of two.
uint32_t phase_mask(const HFW_VGA_PORT* p) { return 2u * p->bPhaseCount - 1u; }

void clear_waiting() {
  g_VGA_WAITING = 0;
  g_VGA_TIMEOUT_COUNT = 0;
}

// The finished state makes frame() ignore the port until a start event.
void fail(Dev* dev, HFW_VGA_PORT* p) {
  notify(dev, p, HFW_VGA_NOTIFY_FAILED, nullptr);
  p->dwSearchState = HFW_VGA_FINISHED;
}

// The end of a pass: halve the step; the next pass around b, or the final
// phase half a cycle from b.
void end_pass(Dev* dev, HFW_VGA_PORT* p) {
  // With 16 phases the step goes 16, 8, 4, 2, 1, so there are five passes before it reaches 0.
  // Around best phase 0 with step 8 the neighbours are (0 - 8) & 31 = 24 and 8.
  p->dwStage = 0;
  p->bStep = static_cast<uint8_t>(p->bStep / 2);
  const uint32_t mask = phase_mask(p);
  if (p->bStep != 0) {
    p->bLower = static_cast<uint8_t>((p->bBest - p->bStep) & mask);
    p->bUpper = static_cast<uint8_t>((p->bBest + p->bStep) & mask);
    return;
  }
  // With 16 phases and a best phase of 5 the final phase is 21.
  uint32_t final_phase = (p->bPhaseCount + p->bBest) & mask;
  p->bFinalPhase = static_cast<uint8_t>(final_phase);
  if (p->dwVariant == 0) {
    HfwPll_setVGAPhase(dev, final_phase);
  } else {
    notify(dev, p, HFW_VGA_NOTIFY_SET_PHASE, &final_phase);
  }
  notify(dev, p, HFW_VGA_NOTIFY_FINAL_PHASE, &final_phase);
  p->dwSearchState = HFW_VGA_FINISHED;
}

// Applies a comparison's verdict.
void verdict(Dev* dev, HFW_VGA_PORT* p, bool second_wins) {
  // The neighbours coincide only in the opening pass, where phase 0 meets phase 16 and one
  // comparison settles it. Later passes need two or three.
  if (p->bLower == p->bUpper) {
    // One comparison: b (first) against a (second).
    if (second_wins) p->bBest = p->bLower;
    end_pass(dev, p);
    return;
  }
  switch (p->dwStage) {
    case 0:
      p->dwStage0Winner = second_wins ? p->bLower : p->bBest;
      p->dwStage = 1;
      return;
    case 1: {
      const uint32_t x = second_wins ? p->bUpper : p->bBest;
      const uint32_t w = p->dwStage0Winner;
      // Stage 0 compared the best phase with the lower neighbour, stage 1 with the upper. If the
      // best phase won at least one of them, the other comparison's winner is the winner of the
      // pass. If both neighbours beat it, stage 2 compares them with each other.
      if (w == p->bBest) {
        p->bBest = static_cast<uint8_t>(x);
      } else if (x == p->bBest) {
        p->bBest = static_cast<uint8_t>(w);
      } else {
        p->dwStage = 2;
        return;
      }
      end_pass(dev, p);
      return;
    }
    default:
      p->bBest = second_wins ? p->bUpper : p->bLower;
      end_pass(dev, p);
      return;
  }
}

// The phase of the slot in work for the current stage.
uint32_t slot_phase(const HFW_VGA_PORT* p, bool first) {
  if (first) return p->dwStage == 2 ? p->bLower : p->bBest;
  return p->dwStage == 0 ? p->bLower : p->bUpper;
}

// One video frame of the search. For each slot the frame counter goes from 1, where the phase is
// set, to 3, where the picture is captured; then it restarts for the other slot. Nothing advances
// while a report awaits its answer.
void frame(Dev* dev, HFW_VGA_PORT* p) {
  // The waiting flag stays set after a timeout, so the notification comes again if the user side
  // remains silent for as long once more.
  if (++g_VGA_TIMEOUT_COUNT > HFW_VGA_TIMEOUT_FRAMES && g_VGA_WAITING == 1) {
    notify(dev, p, HFW_VGA_NOTIFY_TIMEOUT, nullptr);
    g_VGA_TIMEOUT_COUNT = 0;
    return;
  }
  if (p->dwSearchState != HFW_VGA_RUNNING || p->dwDiscontinued || p->dwReportPending) return;
  ++p->dwFrameCounter;
  // A handle of 0 marks an empty slot, and the first is filled before the second.
  const bool first = p->dwFirstSlot == 0;
  if (!first && p->dwSecondSlot != 0) return;
  uint32_t* slot = first ? &p->dwFirstSlot : &p->dwSecondSlot;
  if (p->dwFrameCounter == 1) {
    uint32_t phase = slot_phase(p, first);
    (first ? p->report.bFirstPhase : p->report.bSecondPhase) = static_cast<uint8_t>(phase);
    if (p->dwVariant == 0) {
      HfwPll_setVGAPhase(dev, phase);
      // With a capture callback the phase set by the driver itself skips one count, so the capture
      // falls on the next frame instead of the one after it.
      if (p->captureCallback) ++p->dwFrameCounter;
    } else {
      notify(dev, p, HFW_VGA_NOTIFY_SET_PHASE, &phase);
      g_VGA_WAITING = 1;
      g_VGA_TIMEOUT_COUNT = 0;
    }
  }
  if (p->dwFrameCounter != 3) return;
  if (p->dwVariant == 0) {
    HfwPll_releaseReq(dev);
  } else if (g_VGA_WAITING) {
    return;  // the step waits for the user side's phase-done
  }
  if (p->captureCallback) {
    // A nonzero answer means no buffer. The slot is emptied so that the next frame picks the same
    // one, and the counter goes back to 2 so that it reaches 3 again without setting the phase
    // anew.
    if (p->captureCallback(dev, p->dwPort, p->dwVariant, HFW_VGA_NOTIFY_GET_BUF, slot) != 0) {
      *slot = 0;
      --p->dwFrameCounter;  // the next frame tries again
      return;
    }
  } else {
    notify(dev, p, HFW_VGA_NOTIFY_GET_BUF, slot);
  }
  p->dwFrameCounter = 0;
  if (first) {
    // Output mode 1 reports each picture by itself, with 0 for the other handle; the other modes
    // report once both slots are filled.
    if (p->dwOutputMode == 1) {
      p->report.dwFirstHandle = p->dwFirstSlot;
      p->report.dwSecondHandle = 0;
      notify(dev, p, HFW_VGA_NOTIFY_ANALYSE, &p->report);
      p->dwReportPending = 1;
    }
    return;
  }
  p->report.dwFirstHandle = p->dwOutputMode == 1 ? 0 : p->dwFirstSlot;
  p->report.dwSecondHandle = p->dwSecondSlot;
  notify(dev, p, HFW_VGA_NOTIFY_ANALYSE, &p->report);
  p->dwReportPending = 1;
}

void result(Dev* dev, HFW_VGA_PORT* p, uint32_t winner) {
  clear_waiting();
  p->dwUnsuccessful = 0;
  p->dwReportPending = 0;
  // This answer belongs to a search that was discontinued while its report was out. The slots were
  // released then, so the answer only ends that state.
  if (p->dwDiscontinued) {
    p->dwDiscontinued = 0;
    return;
  }
  if (p->dwOutputMode == 0) {
    release(dev, p, &p->dwSecondSlot);
    release(dev, p, &p->dwFirstSlot);
  } else if (p->dwOutputMode == 1) {
    // In mode 1 the first buffer was already released when its first-seen status came.
    release(dev, p, &p->dwSecondSlot);
  }
  p->dwFirstSlot = 0;
  p->dwSecondSlot = 0;
  // The report still holds the second handle although the slots are now empty. Any other value
  // counts as a win for the first.
  verdict(dev, p, winner == p->report.dwSecondHandle);
}

// Handles an answer without a winner. The stage and the phases stay as they are, so the same
// comparison is repeated unless the failure limit is reached.
void status(Dev* dev, HFW_VGA_PORT* p, uint32_t s) {
  clear_waiting();
  p->dwReportPending = 0;
  if (s == HFW_VGA_STATUS_FIRST_SEEN) {
    p->dwUnsuccessful = 0;
    if (p->dwDiscontinued) {
      p->dwDiscontinued = 0;
    } else {
      release(dev, p, &p->dwFirstSlot);  // the slot keeps its handle: the next frames fill the second
    }
    return;
  }
  if (p->dwDiscontinued) {
    p->dwDiscontinued = 0;
    return;
  }
  release_filled(dev, p);  // the step is captured again from its phase
  if (s == HFW_VGA_STATUS_FAILED_1 || s == HFW_VGA_STATUS_FAILED_2) {
    if (++p->dwUnsuccessful >= kFailures) fail(dev, p);
  } else if (s == HFW_VGA_STATUS_ALIKE) {
    if (++p->dwUnsuccessful >= kFailures) {
      p->dwUnsuccessful = 0;
      const uint32_t n = p->bPhaseCount, mask = phase_mask(p);
      // Only the opening comparison moves on when its pictures stay alike. With 16 phases the pair
      // 0 and 16 becomes 4 and 20, then 8 and 24, 12 and 28, 16 and 0; if that last pair is alike
      // too, the search fails.
      if (p->bStep == n) {
        if (p->bBest == n) {
          fail(dev, p);
        } else {
          p->bBest = static_cast<uint8_t>((p->bBest + n / 4) & mask);
          p->bUpper = static_cast<uint8_t>((p->bUpper + n / 4) & mask);
          p->bLower = p->bUpper;
        }
      }
    }
  }
}

// The record holds two 16-bit words, a 32-bit value at byte 4 and, for variant 1, the phase count
// at byte 8. memcpy reads them because the record need not be aligned.
void start(HFW_VGA_PORT* p, const uint8_t* record) {
  uint16_t w0, w1;
  uint32_t value;
  std::memcpy(&w0, record, 2);
  std::memcpy(&w1, record + 2, 2);
  std::memcpy(&value, record + 4, 4);
  p->report.wStartWord0 = w0;
  p->report.wStartWord1 = w1;
  p->report.dwStartValue = value;
  if (p->dwVariant == 1) p->bPhaseCount = record[8];
  p->dwSearchState = HFW_VGA_RUNNING;
  p->bStep = p->bPhaseCount;
  p->dwStage = 0;
  p->dwFrameCounter = 0;
  p->bBest = 0;
  // Equal neighbours tell verdict() that this pass has a single comparison.
  p->bLower = p->bUpper = p->bPhaseCount;
  p->dwUnsuccessful = 0;
}

int init(tag_HKD_DEVICE_INFO* dev, uint32_t port, uint32_t variant, uint32_t value, HFW_VGA_CALLBACK callback,
         bool capture) {
  if (!dev) return HFW_VGA_NULL;
  if (port > 1 || variant > 1) return HFW_VGA_BAD_ARGUMENT;
  // This zeroes the whole port, so the callbacks must be stored after it.
  privVGA_InitPort(dev, port, variant, value);
  g_VGA_PORTS[port].callback = callback;
  // Only HfwVGA_InitEx sets this one, and with it a buffer request can be refused and retried.
  if (capture) g_VGA_PORTS[port].captureCallback = callback;
  return HFW_VGA_OK;
}

}  // namespace

void privVGA_InitPort(tag_HKD_DEVICE_INFO*, uint32_t port, uint32_t variant, uint32_t value) {
  if (port > 1) return;
  HFW_VGA_PORT* p = &g_VGA_PORTS[port];
  std::memset(p, 0, sizeof *p);
  p->dwPort = port;
  p->dwVariant = variant;
  p->report.dwStartValue = value;
  p->bPhaseCount = kInitialPhaseCount;
  p->dwInitialised = 1;
}

int HfwVGA_Init(tag_HKD_DEVICE_INFO* dev, uint32_t port, uint32_t variant, uint32_t value, HFW_VGA_CALLBACK callback) {
  return init(dev, port, variant, value, callback, false);
}

int HfwVGA_InitEx(tag_HKD_DEVICE_INFO* dev, uint32_t port, uint32_t variant, uint32_t value,
                  HFW_VGA_CALLBACK callback) {
  return init(dev, port, variant, value, callback, true);
}

// The checks come before any change, so a refused event leaves the port as it was. The variant
// must be the one given at initialisation.
int HfwVGA_EventHandler(tag_HKD_DEVICE_INFO* dev, uint32_t port, uint32_t variant, uint32_t event, void* data) {
  if (!dev) return HFW_VGA_NULL;
  if (port > 1 || variant > 1) return HFW_VGA_BAD_ARGUMENT;
  HFW_VGA_PORT* p = &g_VGA_PORTS[port];
  if (!p->dwInitialised) return HFW_VGA_NOT_INITIALISED;
  if (variant != p->dwVariant) return HFW_VGA_WRONG_VARIANT;
  if (event >= HFW_VGA_EVENTS) return HFW_VGA_BAD_ARGUMENT;
  // The events that read a record refuse a missing one and change nothing.
  const bool reads_data = event == HFW_VGA_EVENT_RESULT || event == HFW_VGA_EVENT_STATUS ||
                          event == HFW_VGA_EVENT_START || event == HFW_VGA_EVENT_CONFIG ||
                          event == HFW_VGA_EVENT_OUTPUT_MODE;
  if (reads_data && !data) return HFW_VGA_NULL;
  switch (event) {
    case HFW_VGA_EVENT_FRAME: frame(dev, p); break;
    case HFW_VGA_EVENT_RESULT: result(dev, p, *static_cast<const uint32_t*>(data)); break;
    case HFW_VGA_EVENT_STATUS: status(dev, p, *static_cast<const uint32_t*>(data)); break;
    case HFW_VGA_EVENT_DISCONTINUE:
      clear_waiting();
      // With a report out, its answer is still to come; the flag makes result() or status()
      // swallow it. Without one the port is idle at once.
      if (p->dwReportPending) {
        p->dwSearchState = HFW_VGA_STOPPED_REPORTING;
        p->dwDiscontinued = 1;
      } else {
        p->dwSearchState = HFW_VGA_IDLE;
      }
      release_filled(dev, p);
      p->dwFrameCounter = 0;
      break;
    case HFW_VGA_EVENT_PHASE_DONE:
      // The phase is set, so counting resumes after that step: the next frame makes 2 and the one
      // after it captures.
      p->dwFrameCounter = 1;
      clear_waiting();
      break;
    case HFW_VGA_EVENT_PHASE_AGAIN:
      // From 0, the next frame sets the phase again.
      p->dwFrameCounter = 0;
      clear_waiting();
      break;
    case HFW_VGA_EVENT_START: start(p, static_cast<const uint8_t*>(data)); break;
    case HFW_VGA_EVENT_CONFIG: std::memcpy(p->report.abConfig, data, sizeof p->report.abConfig); break;
    case HFW_VGA_EVENT_RESET:
      clear_waiting();
      p->dwReportPending = 0;
      p->dwUnsuccessful = 0;
      if (p->dwDiscontinued) {
        p->dwDiscontinued = 0;
      } else {
        release(dev, p, &p->dwFirstSlot);
      }
      break;
    case HFW_VGA_EVENT_OUTPUT_MODE: p->dwOutputMode = *static_cast<const uint32_t*>(data); break;
  }
  return HFW_VGA_OK;
}

int HfwPll_setVGAPhase(tag_HKD_DEVICE_INFO* dev, uint32_t phase) {
  if (!dev) return HFW_VGA_NULL;
  // Bit 21 is low while the phase field changes and is raised afterwards to request the new phase.
  hfw_reg_write_field(dev, HFW_VGA_PHASE_REG, 21, 1, 0);
  hfw_reg_write_field(dev, HFW_VGA_PHASE_REG, HFW_VGA_PHASE_SHIFT, 5, phase & 0x1Fu);
  hfw_reg_write_field(dev, HFW_VGA_PHASE_REG, 21, 1, 1);
  return HFW_VGA_OK;
}

int HfwPll_releaseReq(tag_HKD_DEVICE_INFO* dev) {
  if (!dev) return HFW_VGA_NULL;
  // Until the done bit is seen the request bit stays up, and the caller gets the pending code.
  if (!(hfw_reg_read(dev, HFW_VGA_PHASE_REG) & HFW_VGA_PHASE_DONE)) return HFW_VGA_PHASE_PENDING;
  hfw_reg_write_field(dev, HFW_VGA_PHASE_REG, 21, 1, 0);
  return HFW_VGA_OK;
}

int HfwPll_getVGAPhase(tag_HKD_DEVICE_INFO* dev, uint32_t* phase) {
  if (!dev || !phase) return HFW_VGA_NULL;
  *phase = hfw_reg_read_field(dev, HFW_VGA_PHASE_REG, HFW_VGA_PHASE_SHIFT, 5);
  return HFW_VGA_OK;
}
