// The whole digital path on a host board, for the end-to-end test and the
// benchmark: the transport-stream processor with the project's microcode,
// pipe 0 fed from port B (key 8), the demultiplexer's set-up (video and
// audio PID filters on stream-interface FIFOs, section filters for the PAT
// and the three PSIP tables on DATA and STATUS rings) and the front end
// tuned by board control's sequence; the demodulator's TS output reaches
// port B through the board's wire. Sections reported to the callbacks are
// copied out and kept.
//
// The rig does not use the test framework: each step answers 0 or a
// failure that names the step in `why`.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/testing/source_location.h"
#include "tvapp/chiplib/frontend/fe/hwl_fe.h"

namespace fepath {

// One table's sections as the demultiplexer copies them (key: PID << 8 |
// table id).
using Sections = std::map<uint32_t, std::vector<std::vector<uint8_t>>>;

class Rig {
 public:
  // Chip 0 open in this process, the path set up and started (nothing
  // flows until the front end is tuned).
  int open(std::string* why);
  void close();

  // Board control's sequence on name 0: Init, period 100 ms, callback with
  // mask 12, Connect 19 with 8-VSB, Acquire, Start.
  int tune(uint32_t khz, std::string* why);

  HWL_HANDLE fe() const { return fe_; }
  HwlProcessContext* context() const { return context_; }
  HWL_HANDLE video() const { return video_; }
  HWL_HANDLE audio() const { return audio_; }

  // The front end's events so far; a wait until `count` are in.
  std::vector<uint32_t> events();
  bool wait_events(size_t count, vyrtest::source_location where = vyrtest::source_location::current());
  // Sections reported so far, and their count.
  Sections sections();
  uint32_t section_count();
  uint32_t section_errors();

  // What a FIFO holds, read out through its read element.
  static std::vector<uint8_t> drain(HWL_HANDLE si);

 private:
  static void on_event(HWL_HANDLE, uint32_t event, void* user);
  static void on_section(HWL_HANDLE filter, uint32_t length, uint32_t read_offset, uint32_t mask, uint32_t events,
                         uint32_t cookie);
  HWL_HANDLE fifo(uint32_t name, uint32_t bytes, uint32_t point, std::string* why);
  HWL_HANDLE ring(uint32_t name, uint32_t bytes, std::string* why);
  int section_filter(HWL_HANDLE pid, uint8_t table, uint32_t name, std::string* why);

  HwlProcessContext* context_ = nullptr;
  HWL_HANDLE instance_ = nullptr, pipe_ = nullptr, tspi_ = nullptr, fe_ = nullptr;
  HWL_HANDLE video_ = nullptr, audio_ = nullptr;
  std::vector<HWL_HANDLE> pid_filters_, section_filters_;
  std::vector<std::pair<HWL_HANDLE, void*>> rings_;
  std::vector<std::pair<HWL_HANDLE, uint32_t*>> fifos_;
  std::map<HWL_HANDLE, uint32_t> keys_;  // section filter -> PID << 8 | table

  std::mutex mutex_;
  std::vector<uint32_t> events_;
  Sections sections_;
  uint32_t section_count_ = 0, section_errors_ = 0;
};

}  // namespace fepath
