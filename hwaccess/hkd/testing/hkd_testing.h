// Test support for the firmware frame: a machine with hwaccess loaded on the
// manual clock, stand-ins (by link-time wrapping) for the routines of other
// subsystems that the frame calls, and a record of what the frame sent to
// user space. The interrupt core is the real one: the timer-5 tick reaches
// the scheduler through kernel line 101 and the firmware's timer routine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/testing/test_machine.h"

namespace hkdtest {

struct SentMessage {
  uint32_t word;
  std::vector<uint32_t> payload;
};

struct ParserCall {
  uint32_t word;
  uint32_t payload0;
  bool ints_off;
};

// What the stand-ins saw and how they answer.
struct Record {
  std::vector<SentMessage> sent;  // through lld_msg_push_from_hkd
  bool sent_with_ints_off = true;
  std::vector<ParserCall> disp_calls, vdc_calls;
  uint32_t disp_status = 0;
  uint32_t pvr_init_result = 0;
  int fe_init_calls = 0;
  int dlm_init_calls = 0;
};
Record& rec();

inline constexpr uint32_t kTraceOffset = 0x100000;

// A message word of the frame (component 0).
constexpr uint32_t frame_word(uint32_t command, uint32_t length, uint32_t slot = 0) {
  return (length ? 0x80000000u : 0u) | (slot << 27) | (command << 5) | length;
}

class Fixture {
 public:
  Fixture();
  ~Fixture();
  tag_HKD_DEVICE_INFO* info();
  // hkd_put_message with a payload given by value.
  int32_t put(uint32_t word, std::vector<uint32_t> payload = {});
  // Trace buffer at kTraceOffset; with `prints`, print lines go to it, every
  // class at level 0.
  void enable_trace(uint32_t size = 32768, uint32_t block = 8192, bool prints = true);
  // The text of the trace block at `offset` (`size` bytes).
  std::string trace_text(uint32_t offset, uint32_t size);
  // Every reported trace block {offset, size} since the last call.
  std::vector<std::pair<uint32_t, uint32_t>> take_trace_reports();
  uint8_t* fb();

 private:
  vyrtest::TestMachine* machine_;
  HkCpu* cpu_;
};

}  // namespace hkdtest
