// The picture's way of the caption decoder's stream tests: the generated
// caption stream (gen_caption_stream.py: CEA-708 and CEA-608 in A/53 cc_data
// after each picture header of testdata/ts/atsc-av-psip.ts, remuxed by
// ffmpeg) and the digital video path it plays through: port B into the
// demultiplexer's pipe, the video PID's filter into a stream-interface FIFO
// that video decoder 0 (the caption decoder's observer name) reads, the
// frame store, and display 0's vertical blank at 59.94 Hz on the board clock
// (hkdtest::start_vblanks) so that play control shows the pictures.
//
// The display side is the caller's choice: with the overlay engine's
// refresh stand-in (overlay 0 on display 0 shows decoder 0 through the
// display list, the decoder's start and stop going to the decoder host
// without the chip library's overlay check), or with the overlay engine
// itself set up by the caller, whose vertical line each field raises after
// its vertical blank.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tvapp/chiplib/fw/hwl_context.h"

namespace adcctest {

// The generated caption stream of the test data's ATSC capture into `ts`
// (the generator and ffmpeg); whether it was made.
bool make_caption_stream(const std::string& ts);
// A file's bytes (empty when it cannot be read).
std::vector<uint8_t> read_file(const std::string& path);

// The path, set up once and taken down by close(); each play starts the
// decoder (which looks for a sequence header) and stops it, as a channel
// change does.
class VideoPath {
 public:
  static constexpr uint32_t kFifoName = 90;
  static constexpr uint32_t kFifoBytes = 1u << 20;

  static VideoPath& get();

  // The path for the stream's video PID. With `refresh` display 0's
  // vertical blank is switched on with the refresh stand-in on its list and
  // overlay 0 shows decoder 0; without it the caller has set display 0 and
  // the overlay engine up, and each field raises the vertical line
  // interrupt `vline_bit` after the blank.
  int open(uint32_t video_pid, bool refresh = true, uint32_t vline_bit = 0);
  // The decoder starts and looks for a sequence header; the vertical blank runs.
  int start();
  // The decoder stops; the host answers at a refresh, so the clock goes on meanwhile.
  void stop();
  HWL_HANDLE decoder() const { return vdc_; }
  void close();

 private:
  HwlProcessContext* context_ = nullptr;
  uint32_t dmx_ = 0;
  HWL_HANDLE filter_ = nullptr, si_ = nullptr, vdc_ = nullptr;
  void* fifo_ = nullptr;
  void* store_ = nullptr;
  uint32_t vline_bit_ = 0;  // raised after each vertical blank when not 0
};

}  // namespace adcctest
