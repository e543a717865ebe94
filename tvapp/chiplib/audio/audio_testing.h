// Test support of the audio components: a host board with the chip open in
// this process, and stand-ins (link-time wrapping) for services of other
// components and of those not built yet, each recording through the journal of empty steps as
// the step it replaces and then doing what the service would:
//   - the kernel's hardware-resource registry (VyrCore_HwResourceAlloc and
//     VyrCore_HwResourceFree): reservations per process, kind and id, a
//     scripted refusal, and the I2S input's clean-up, which lowers the
//     shared open count of the record and clears its sharing mode at 0,
//     and the clean-up of the I2S outputs 1 and 2 and the S/PDIF output,
//     which lowers the count and clears name and sharing mode at 0, and
//     the mixer's, which lowers the count and clears words 0-9 at 0;
//   - the stream interface's source link (Si_SourceConnect and
//     Si_SourceDisconnect) on a test's stream-interface record: the
//     stream element it stands for goes into the stream controller's
//     routing field of the source and its connection point, and out again;
//   - the audio FIFOs' start and stop (FwAfo_Fifo_StartStream and
//     FwAfo_Fifo_StopStream) are recorded in the journal under their names
//     before the real ones run (a scripted answer other than 0 is returned
//     instead); sleeps move the manual clock on, so a drain that cannot
//     finish gives up after 1000 ms of board time;
//   - the name queries of the I2S and S/PDIF outputs, the mixer and the analogue
//     audio decoder for the routing tests' stand-in handles (small made-up addresses), which the journal
//     names; real handles go to the outputs;
//   - the converters' ownership (Fw_SetA2DOwner), recorded in the journal
//     before the real arbiter runs (a scripted answer other than 0 instead);
//   - the underflow-interrupt ownership of the output FIFOs
//     (FwAfo_AcquireFifoInt and FwAfo_ReleaseFifoInt), answered by the
//     journal, so each test says which FIFO serves its output;
//   - the audio processor's name query for stand-in handles, as the
//     mixer's;
//   - the processor's clean-up (the count drops, words 0-6 cleared at 0)
//     and the post-processing's (the count drops);
// video-memory frees (VyrCore_VideoMemFree) are recorded in the journal
// before the real one runs;
// messages to the kernel (FwHki_Send, FwHki_SendReceive) are recorded in
// the journal under those names with their word and first payload word,
// and block power (VyrCore_PmSetBlockPower) under its name, before they go
// to the kernel.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hwaccess/testing/test_machine.h"
#include "tvapp/chiplib/audio/audio_component.h"
#include "tvapp/chiplib/fw/chip_board_testing.h"
#include "tvapp/chiplib/os/os_testing.h"
#include "tvapp/chiplib/fw/hwl_process_testing.h"

namespace audiotest {

// ---- The registry --------------------------------------------------------------------------

// Reservations that the calling process holds of (kind, id).
uint32_t reservations(uint32_t kind, uint32_t id);
// Requests that reached the registry since the last reset (refused ones too).
uint32_t registry_requests();
// The next `n` requests are refused (answer 2, nothing changes).
void refuse_requests(uint32_t n);

// ---- The stream interface ---------------------------------------------------------------------

// A stream-interface handle as the stand-in sees it: a mark in its first
// word (what tells it from a real stream interface's handle, whose links
// go to the real stream interface), the type word in its third word, the
// stream element it stands for, and the routing field its source link
// programmed (0: none).
inline constexpr uint32_t kFakeSiMark = 0x46414B45u;
struct FakeSi {
  uint32_t reserved[2];
  uint32_t type_word;  // 0x0E000000
  uint32_t element;
  uint32_t linked_reg;
};
FakeSi make_si(uint32_t element);

// ---- Messages to the kernel --------------------------------------------------------------------

// The words sent to the kernel (posted or awaited), oldest first, since the
// journal was last cleared.
std::vector<uint32_t> sent_words();
// The next FwHki_SendReceive of `word` answers `value` in its first reply
// word without reaching the kernel.
void script_reply(uint32_t word, uint32_t value);
bool take_scripted_reply(uint32_t word, uint32_t* reply);

// ---- The input FIFOs -----------------------------------------------------------------------------

// Board milliseconds the last stop of an input FIFO waited for its drained
// flag, and its answer (0 drained, 21 not).
uint64_t last_drain_wait_ms();
int last_drain_result();

// ---- Test signals --------------------------------------------------------------------------------

// A stereo 1 kHz sine, 48 kHz and 16 bits, made by sox: its raw samples
// (empty when sox fails).
std::vector<uint8_t> sox_sine(double seconds);
// Raw 48 kHz 16-bit stereo samples through a sox effect ("vol 0.5"),
// without dither (empty when sox fails).
std::vector<uint8_t> sox_apply(const std::vector<uint8_t>& raw, const char* effect);

// ---- The board ------------------------------------------------------------------------------------

// Runs body in a forked child with the chip open as a process of its own.
using chiptest::run_in_process;

class AudioBoard : public chiptest::ChipBoard {
 protected:
  void SetUp() override;
  std::string console() const { return console_.text(); }
  bool printed(const std::string& text) const { return console_.contains(text); }
  void clear_console() { console_.clear(); }

  ostest::ConsoleCapture console_;
};

}  // namespace audiotest
