// The deinterlacers' test fixture: unit 1 of the kernel board with a pass
// ring of its own, a source surface and the record's buffer table at
// distinct bases; the ring read back pass by pass.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hwaccess/hkd/ovl/deint/deint_history.h"
#include "hwaccess/hkd/ovl/deint/deint_pass.h"
#include "hwaccess/hkd/ovl/msg/ovl_msg.h"
#include "hwaccess/hkd/testing/kernel_board_testing.h"
#include "platform/steps/step_journal.h"

namespace deinttest {

// A field descriptor whose own field (its FieldIndex) is of the given type
// (1 top, 2 bottom, 3 frame), as DetermineFieldType reads its picture.
inline void set_field_type(OvlFieldDescriptor& fd, uint32_t type) {
  fd.Picture.nFieldSequenceLength = static_cast<uint8_t>(fd.FieldIndex + 1);
  fd.Picture.nFieldSequence = static_cast<uint8_t>(type & 3u);
}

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

// A deinterlacing pass run field by field on unit 1 of a chip with command
// lists (0x14884): a 720 x 240 source of format 12 in video memory at
// 0x400000, the deinterlacers' window from 0x100000, verbose; the field
// types scripted per call, each call's passes read back by name.
class DeintProgram : public DeintPass {
 protected:
  static constexpr uint32_t kStart = 0x00100000;
  using Pass = uint32_t (*)(tag_HKD_DEVICE_INFO*, OvlhkiOverlayState*, DeintOutputDescriptor*);
  void SetUp() override {
    DeintPass::SetUp();
    if (HasFatalFailure()) return;
    DeintHistoryModuleInit();
    MotionNrModeControlInit();
    std::memset(Still_NR, 0, sizeof Still_NR);
    vyr_dev.info.chip_id = 0x14884;
    s_->CmdListEnabled = 1;
    s_->LoopbackBufferOffset = kStart;
    s_->DeintWords.WindowBase = kStart;
    s_->DeintWords.WindowSize = 0x02000000;
    s_->DeintWords.SourceWidth = 720;
    s_->DeintWords.SourceHeight = 240;
    s_->DeintWords.InLumaBase = 0x00400000;
    s_->DeintWords.InChromaBase = 0x00480000;
    s_->DeintWords.InPitch = 1440;
    surface_.words[3] = 12;
    fd_.Picture.display_width = 720;
    fd_.Picture.display_height = 240;
    fd_.Picture.surface = &surface_;
    s_->DeintWords.CurrentField = &fd_;
    r_->NumBuffers = 0;
    std::memset(r_->BufInfo, 0, sizeof r_->BufInfo);
    r_->Sera[4] = 1 << 2;  // verbose
  }
  void TearDown() override {
    std::memset(Still_NR, 0, sizeof Still_NR);
    DeintPass::TearDown();
  }
  // One field (or frame) of the given type; the ring is consumed before it.
  uint32_t run(Pass entry, uint32_t type, bool with_descriptor = true) {
    s_->VLBTableRead = s_->VLBTableWrite;
    first_ = s_->VLBTableWrite;
    set_field_type(fd_, type);
    return entry(info(), s_, with_descriptor ? &out_ : nullptr);
  }
  uint32_t emitted() const { return (s_->VLBTableWrite - first_) % VLB_INDEX_MODULO; }
  const LOOP_BACK_OP& op(uint32_t k) const { return pass(first_ + k); }
  uint32_t count(uint32_t name) const {
    uint32_t n = 0;
    for (uint32_t k = 0; k < emitted(); ++k) n += op(k).Name == name;
    return n;
  }
  const LOOP_BACK_OP* find(uint32_t name) const {
    for (uint32_t k = 0; k < emitted(); ++k)
      if (op(k).Name == name) return &op(k);
    return nullptr;
  }
  uint32_t y(uint32_t b) const { return r_->BufInfo[b].YBase; }
  uint32_t uv(uint32_t b) const { return r_->BufInfo[b].UVBase; }
  // The buffers k slots behind the newest of the luma, chroma and raw rings.
  uint32_t luma_back(uint32_t k) const {
    const uint32_t n = r_->NumHistoryBuf;
    return r_->HistoryOrder[(r_->HistoryIndex + 10 * n - k) % n];
  }
  uint32_t chroma_back(uint32_t k) const {
    const uint32_t n = r_->NumHistoryUVBuf;
    return r_->UVOrder[(r_->UVHistoryIndex + 10 * n - k) % n];
  }
  uint32_t raw_back(uint32_t k) const {
    const uint32_t n = r_->NumHistoryRawYBuf;
    return r_->RawYOrder[(r_->RawYHistoryIndex + 10 * n - k) % n];
  }
  uint32_t raw_chroma_back(uint32_t k) const {
    const uint32_t n = r_->NumHistoryRawUVBuf;
    return r_->RawUVOrder[(r_->RawUVHistoryIndex + 10 * n - k) % n];
  }
  // The descriptor's halves: curr's own lines and the missing lines.
  uint32_t missing_y() const { return r_->MissingLinesBottom ? out_.YBase[1] : out_.YBase[0]; }
  uint32_t present_y() const { return r_->MissingLinesBottom ? out_.YBase[0] : out_.YBase[1]; }
  uint32_t missing_uv() const { return r_->MissingLinesBottom ? out_.UVBase[1] : out_.UVBase[0]; }
  uint32_t present_uv() const { return r_->MissingLinesBottom ? out_.UVBase[0] : out_.UVBase[1]; }

  OvlFieldDescriptor fd_{};
  DeintOutputDescriptor out_{};
  uint32_t first_ = 0;
};

}  // namespace deinttest
