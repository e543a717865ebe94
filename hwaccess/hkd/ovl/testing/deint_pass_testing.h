// The deinterlacers' test fixture: unit 1 of the kernel board with a pass
// ring of its own, a source surface and the record's buffer table at
// distinct bases; the ring read back pass by pass.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hwaccess/hkd/ovl/deint_pass.h"
#include "hwaccess/hkd/ovl/ovl_msg.h"
#include "hwaccess/hkd/testing/kernel_board_testing.h"

namespace deinttest {

class DeintPass : public hkdtest::KernelBoard {
 protected:
  void SetUp() override {
    KernelBoard::SetUp();
    if (HasFatalFailure()) return;
    passes_.assign(VLB_RING_SLOTS, LOOP_BACK_OP{});
    s_ = &g_ovlhki.unit[1];
    std::memset(s_, 0, sizeof *s_);
    s_->PhysicalOverlay = 1;
    s_->VLB_Table = passes_.data();
    s_->DeintWords.SourceSurface = &surface_;
    s_->DeintWords.LineBufferLength = 1440;
    r_ = &s_->Deint;
    r_->State = s_;
    r_->NumBuffers = DEINT_BUFFERS;
    for (uint32_t i = 0; i < DEINT_BUFFERS; ++i) {
      r_->BufInfo[i].YBase = 0x01000000 + i * 0x10000;
      r_->BufInfo[i].UVBase = 0x02000000 + i * 0x10000;
    }
    ResetRegToDefault(r_);
  }
  void TearDown() override {
    if (s_) std::memset(s_, 0, sizeof *s_);
    KernelBoard::TearDown();
  }
  uint32_t pending() const { return (s_->VLBTableWrite - s_->VLBTableRead) % VLB_INDEX_MODULO; }
  const LOOP_BACK_OP& pass(uint32_t k) const { return passes_[k % VLB_RING_SLOTS]; }
  const LOOP_BACK_OP& last() const { return pass(s_->VLBTableWrite - 1); }
  // A plain luma template of a 720-wide field of 240 lines.
  void field_template() {
    DeintPassTemplate& t = r_->Tmpl;
    t.rfv_SURFACE_FORMAT = 13;
    t.SrcWidth = 720;
    t.SrcLines = 240;
    t.SrcLineScale = 1;
    t.SRC_PITCH_IN_BYTES = 768;
    t.rv_VLBW_PITCH = 768;
    t.rfv_VLBW_HEIGHT = 240;
    t.UvHeightShift = 1;
  }

  std::vector<LOOP_BACK_OP> passes_;
  OvlSurfaceRecord surface_{};
  OvlhkiOverlayState* s_ = nullptr;
  DeintOpRecord* r_ = nullptr;
};

}  // namespace deinttest
