// Test support of the image-correction component: the overlay's board
// (display and overlay with their kernel services scripted, see
// overlay/overlay_testing.h) with the kernel image-correction handler
// replaced by a scripted one (link-time wrapping of its message parser)
// that records every image-correction message, with its payload, from
// every process of the board and answers the asked ones.
#pragma once

#include <cstdint>
#include <vector>

#include "tvapp/chiplib/ic/ic_state.h"
#include "tvapp/chiplib/overlay/overlay_testing.h"

namespace ictest {

struct Message {
  uint32_t word;
  uint32_t count;  // payload words recorded
  uint32_t payload[31];
  uint32_t id() const { return (word >> 5) & 0xFF; }
  uint32_t ovl_index() const { return (word >> 13) & 0xF; }
  uint32_t name() const { return (word >> 17) & 0xF; }
  uint32_t command() const { return (word >> 5) & 0xFFFF; }
  bool has_payload() const { return (word >> 31) != 0; }
  uint32_t low_bits() const { return word & 0x1F; }
};

std::vector<Message> messages();
std::vector<Message> messages_of(uint32_t id);
void clear_messages();
// The handler answers every later ask of the id with these words
// (unscripted ids answer zeros of the expected count).
void script_reply(uint32_t id, const std::vector<uint32_t>& words);

// What the scripted handler keeps of dynamic contrast, shared by the
// processes of the board: the analysis set-up, chroma table, histogram
// set-up, contrast message, luma curve and user parameters it is sent (the
// blocks passed by address are read from and written to video memory at
// that address), the histogram read-back it writes (words 1 to 78 of the
// block; word 0 is the bin control it was given), the nine words of the
// histogram analysis, and the enables.
struct DcKernel {
  uint32_t analysis[41];
  uint32_t chroma_lut[16];
  uint32_t histogram_setup[2];
  uint32_t contrast[3];
  uint32_t curve[32];
  uint32_t histogram[79];
  uint32_t analysis_reply[9];
  uint32_t user_params[31];
  uint32_t enable;
  uint32_t user_curve;
};
DcKernel* dc_kernel();

// The default picture settings as the apply hands them to the computation
// layer (for table `index`; `user` is the instance's user matrix of the
// table), with the gain and offset buffers the block points into.
struct DefaultBlock {
  IcPcParams params{};
  float source_gain[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float rgb_gain[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float source_offset[3] = {};
  float rgb_offset[3] = {};
  explicit DefaultBlock(const IcMatrix4* user = nullptr);
};

class IcBoard : public ovltest::OverlayBoard {
 protected:
  void SetUp() override;
  void TearDown() override;
  HWL_HANDLE open_ic(uint32_t name, uint32_t mode = HWL_MODE_SHARED, uint32_t* existed = nullptr);
  IcInstance* instance(uint32_t name) const { return Ic_FrameInstance(context_->frame, name); }
  // A display opened with this mode and output format in its state.
  HWL_HANDLE display_in(uint32_t display, uint32_t mode, uint32_t output_format = 0);
};

}  // namespace ictest
