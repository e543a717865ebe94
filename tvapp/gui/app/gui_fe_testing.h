// The GUI's fixture on the real middleware: the engine with its agents on
// the channel agent's front-end board (channel_agent_fe_testing.h) of a
// tuner, a composite input and the USB input, board control's source
// entries and the stream manager standing in, woken on the tuner as the set
// wakes (the middleware ready, its standby agent awake). The GUI kit runs without a
// canvas; the kit is ended at tear-down. passes_until runs the GUI loop's
// passes on the board's clock until a condition holds.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/clock/clock.h"
#include "tvapp/TMW/AVSM/avsm_steps_testing.h"
#include "tvapp/TMW/DMX/dmx_testing.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/agents/agent_standby.h"
#include "tvapp/TMW/QE/testing/channel_agent_fe_testing.h"
#include "tvapp/gui/app/gui_program.h"
#include "tvapp/gui/kit/kit_loop.h"

namespace guifetest {

class GuiOnTheMiddleware : public chfe::ChannelAgentFrontEnd {
 protected:
  void SetUp() override {
    chfe::ChannelAgentFrontEnd::SetUp();
    if (HasFatalFailure()) return;
    AVSM_HostSetPreviewAnswer(chfe::shows_everything);
    tmw_api_lock();
    const InputConfig tuner = qetest::tuner_input();
    source_agent_store_input(0, 0, &tuner);
    source_agent_set_input_path(0, 1);
    // The middleware started and awake: the standby agent as it is before
    // its start (never in standby), so that a standby is the GUI's.
    standby_agent_HostForget();
    tmw_set_initialized();
    tmw_api_unlock();
  }
  void TearDown() override {
    kit_shutdown();
    gui_root = nullptr;
    AVSM_HostJoinPreviews();
    AVSM_HostSetPreviewAnswer(nullptr);
    set_pump_step(50000);  // the PSIP service's threads get the time to end by themselves
    if (engine_) psip_agent_terminate();
    dmxtest::close_every_instance();
    chfe::ChannelAgentFrontEnd::TearDown();
  }
  // The GUI loop's passes until `done` or the clock passed `limit_ms` more;
  // `pass_ns_` is the clock as the pass that did it began.
  bool passes_until(const std::function<bool()>& done, uint64_t limit_ms) {
    const uint64_t end = pc::now_ns() + limit_ms * 1000000;
    while (!done()) {
      if (pc::now_ns() > end) return false;
      pass_ns_ = pc::now_ns();
      kit_pass();
      // Off the processor between passes, so that the board's pump sees the
      // process settled and moves the clock on.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  uint64_t pass_ns_ = 0;
};

}  // namespace guifetest
