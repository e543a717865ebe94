// The caption decoder's thread: every 10 ms, under the decodeLock, it runs
// the caption time-outs (stale 608 captions, the 708 watchdog, 608 and 708
// loss), the XDS rating time-out and the countdown of CEA-708 Delays (their
// counts are tenths of a second, measured on the set's clock).
// Stop pauses it on its resume event; close ends it and waits until it has
// gone, so that no pass runs on a freed decode state.
#include "tvapp/TMW/ADCC/adcc_render.h"
#include "tvapp/TMW/ADCC/decode/adccDecode_state.h"
#include "tvapp/TMW/ADCC/decode/adccLine21.h"
#include "tvapp/TMW/ADCC/state/adccState.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr uint32_t kStale608Ms = 16000;
constexpr uint32_t kWatchdog708Ms = 30000;
constexpr uint32_t kLoss608Ms = 1500;
constexpr uint32_t kLoss708Ms = 400;
constexpr int32_t kTickTicks = 1;  // 10 ms in the OS layer's ticks

bool older(uint32_t stamp, uint32_t now, uint32_t ms) { return stamp != 0 && now - stamp > ms; }

// One body: ticks until a pause is asked for or the wait fails.
void body(AdccInstance* inst) {
  AdccDecodeState* d = inst->decode;
  for (;;) {
    const int w = VyrCore_EventWait(d->wake_event, 1, kTickTicks);
    if (d->pause_request || w == 2) return;
    if (!adcc_decode_take(d)) continue;
    adcc_decoder_pass(inst);
    adcc_decode_give(d);
  }
}

}  // namespace

void adcc_decoder_thread(void* arg) {
  auto* inst = static_cast<AdccInstance*>(arg);
  AdccDecodeState* d = inst->decode;
  for (;;) {
    uint32_t state = ADCC_THREAD_IDLE;
    if (!d->decoder_state.compare_exchange_strong(state, ADCC_THREAD_RUNNING)) break;  // the exit state
    body(inst);
    state = ADCC_THREAD_RUNNING;
    if (!d->decoder_state.compare_exchange_strong(state, ADCC_THREAD_IDLE)) break;
    if (VyrCore_EventWait(d->resume_event, 1, -1) == 2) break;
  }
  VyrCore_EventSet(d->decoder_ended);
}

void adcc_decoder_pass(AdccInstance* inst) {
  AdccDecodeState* d = inst->decode;
  const uint32_t now = adcc_now_ms();
  adcc_xds_check_rating(inst, now);
  if (!inst->caption_enabled || !inst->input_enabled) return;
  const bool uses_708 = adcc_uses_708(inst);
  // 1. Stale line-21 captions of CC1-CC4.
  if (!uses_708 && inst->selected_608 >= 1 && inst->selected_608 <= 4 && older(d->selected_608_ms, now, kStale608Ms)) {
    adcc_line21_erase_selected(inst);
    d->selected_608_ms = 0;
  }
  // 2. The 708 watchdog.
  if (uses_708 && older(d->watchdog_708_ms, now, kWatchdog708Ms)) {
    d->watchdog_708_ms = 0;
    d->reset_708_requested = 1;
  }
  // 3. Line-21 data lost. A digital stream whose cc_data still carries the
  // line-21 channel (padding between captions) has not lost it: a pop-on
  // caption stays until the stream erases or replaces it.
  const bool carried = !inst->analog_source && d->carried_608_ms != 0 && now - d->carried_608_ms <= kLoss608Ms;
  if (!uses_708 && !carried && older(d->valid_608_ms, now, kLoss608Ms)) {
    if (d->present_608) {
      if (inst->present_608) {
        inst->present_608 = 0;
        adccRender_HideAll(inst);
      }
      adcc_line21_erase_selected(inst);
    }
    d->presence_608 = ADCC_PRESENCE_COUNT;
    d->present_608 = 0;
    d->valid_608_ms = 0;
    d->selected_608_ms = 0;
  }
  // 4. Digital user data lost, or the watchdog's reset.
  const bool lost = older(d->user_data_ms, now, kLoss708Ms);
  if (lost || d->reset_708_requested) {
    if (lost) d->user_data_ms = 0;
    d->reset_708_requested = 0;
    adcc_reset_708(inst);
  }
  // 5. Delays.
  if (uses_708) {
    if (cea708_count_delays(d, now)) d->delays_expired = 1;
    if (d->delays_expired) cea708_run_services(inst);
  }
}

void adcc_decoder_thread_start(AdccInstance* inst) {
  AdccDecodeState* d = inst->decode;
  if (!d->decoder_task) {
    d->pause_request = 0;
    d->decoder_state = ADCC_THREAD_IDLE;
    d->decoder_task = VyrCore_TaskCreate(adcc_decoder_thread, inst, VYRCORE_PRIO_40);
    if (!d->decoder_task) adcc_decoder_thread_pause(d);
    return;
  }
  d->pause_request = 0;
  if (d->decoder_state.load() != ADCC_THREAD_RUNNING) {
    d->decoder_state = ADCC_THREAD_IDLE;
    VyrCore_EventSet(d->resume_event);
  }
}

void adcc_decoder_thread_pause(AdccDecodeState* d) {
  d->pause_request = 1;
  while (d->decoder_task && d->decoder_state == ADCC_THREAD_RUNNING) {
    VyrCore_EventSet(d->wake_event);
    VyrCore_Sleep(10);
  }
  VyrCore_EventReset(d->wake_event);
}

void adcc_decoder_thread_end(AdccDecodeState* d) {
  if (!d->decoder_task) return;
  d->pause_request = 1;
  d->decoder_state = ADCC_THREAD_EXIT;
  VyrCore_EventSet(d->wake_event);
  VyrCore_EventSet(d->resume_event);
  VyrCore_EventWait(d->decoder_ended, 1, -1);
  VyrCore_TaskDelete(d->decoder_task);  // joins the thread, which has ended
  d->decoder_task = nullptr;
}
