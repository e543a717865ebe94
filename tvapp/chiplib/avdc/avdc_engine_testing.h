// The decoding engine's modules' test board (the VDEC engine and the
// component/VGA module): the host board with the core services started,
// chip 0's shared frame block attached by name as the decoder component
// attaches it, an engine context of the module for its state in the block,
// and host commands through the engine's entry. The tear-down frees the
// block and ends the board.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "tvapp/chiplib/avdc/vdec/vdec_engine.h"
#include "tvapp/chiplib/core/vyrcore_board_testing.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace avdctest {

inline constexpr char kFrameName[] = "HWLFrame0";  // chip 0's frame block

class EngineBoard : public coretest::CoreBoard {
 protected:
  // The board started with `o`, the frame block attached and the context
  // made for `module`, whose state `state_of` finds in the block.
  void attach(const coretest::BoardOptions& o, uint32_t module, void* (*state_of)(HWLFramex*)) {
    start(o);
    int existed = 0;
    frame_block_ = static_cast<HWLFramex*>(VyrCore_MemSharedAlloc(kFrameName, sizeof(HWLFramex), &existed));
    ASSERT_NE(frame_block_, nullptr);
    context_ = {0x11111111, 0x22222222, module, state_of(frame_block_)};
  }
  void TearDown() override {
    if (frame_block_) VyrCore_MemSharedFree(kFrameName, frame_block_);
    frame_block_ = nullptr;
    CoreBoard::TearDown();
  }
  // A host command through the engine's entry; the frame stays in frame_
  // for the output words.
  uint32_t cmd(uint32_t code, uint32_t p1 = 0, uint32_t p2 = 0, uint32_t p3 = 0, uint32_t p4 = 0) {
    frame_ = {code, p1, p2, p3, p4};
    return vdec::HfwEngine_HostCommand(&context_, &frame_, nullptr);
  }

  HWLFramex* frame_block_ = nullptr;
  vdec::HfwVdecContext context_ = {};
  vdec::HfwVdecHostCmd frame_ = {};
};

}  // namespace avdctest
