// A host machine with the decoder host running, driven as the chip library
// drives it: component messages through the device node, display refreshes
// as vertical-blank interrupts, pictures as the decoder model's interrupts
// with the registers a test scripts. The manual clock runs.
//
// What the firmware sends and what the decoder host hands the display-list
// manager are recorded on their way (link-time wrapping, which then goes on
// as before); print lines are read from a trace buffer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "hwaccess/hkd/testing/trace_tap_testing.h"
#include "hwaccess/hkd/vdc/testing/mpeg_stream_testing.h"
#include "hwaccess/hkd/vdc/vdc.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/testing/test_machine.h"
#include "tvapp/chiplib/fw/chip_board_testing.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"

namespace vdctest {

struct Sent {
  uint32_t word;
  std::vector<uint32_t> payload;
};

// A picture as the decoder host handed it to the display-list manager.
struct Shown {
  uint32_t decoded;  // its decoded-picture counter: 1 for the first header after START
  bool has_pts;
  uint64_t pts;
  uint16_t coded_width, coded_height, display_width, display_height;
  uint8_t pattern, times, fields, buffer;
  uint32_t muted;
  uint64_t at_ns;  // board time it was queued (it shows at the next refresh)
};

// A picture the decoder model stored, copied out of its frame buffer at
// once (capture on): planar 4:2:0 of its coded size.
struct Stored {
  uint32_t report;  // the model's report of it (decode order)
  uint32_t buffer;
  std::vector<uint8_t> pixels;
};

inline constexpr uint32_t kFrameStore = 0x06000000;  // the decoder reaches the first 128 MiB
inline constexpr uint32_t kStreamBase = 0x05000000;  // the compressed data's ring
inline constexpr uint32_t kStreamRing = 0x00800000;  // its size (8 MiB)
inline constexpr uint32_t kFrameStoreBytes = 0x02000000;
inline constexpr uint64_t kRefreshPeriodNs = 16683333;  // 59.94 Hz
inline constexpr uint32_t kConnection = 20;             // the stream element that feeds the decoder
inline constexpr uint32_t kPhys = 0;
inline constexpr uint32_t kVirt = 1;
inline constexpr uint32_t kIndex = kPhys * 4 + kVirt;

// Kernel state is read and changed with the CPU held, as kernel code would.
template <class F>
auto kernel(F f) {
  HkCpu cpu;
  IntsOff off;
  return f();
}

// A VDC message word: the decoder bits sit above the generic command field.
uint32_t vdc(uint32_t command, uint32_t length = 0, uint32_t arg = 0, uint32_t slot = 0);

// A picture coding type as ffprobe prints it.
char letter(uint8_t type);
// The picture in frame buffer `buffer` of a decoder's store (the tiled
// layout the decoder's registers configure), planar 4:2:0; `half`: the
// half buffer of an odd count.
std::vector<uint8_t> frame_of(uint32_t physical, uint32_t buffer, bool half, uint32_t width, uint32_t height);

struct PlayOptions {
  uint32_t buffers = 3;
  bool past_next_pes = false;  // the parser has read past the next PES header at each picture header
  bool sync = true;            // SET_SYNCH 1, the STC far ahead of every PTS
  // Before the picture of this decode index (0-based) a message is sent.
  int message_before = -1;
  uint32_t message = 0;
};

class Harness : public chiptest::ChipBoard {
 protected:
  void SetUp() override;
  void TearDown() override;

  int send(uint32_t word, std::vector<uint32_t> payload = {});
  // One refresh of display 0: its vertical-blank interrupt.
  void refresh();
  VdcCntxt* context() { return vdc_context(kPhys, kVirt); }
  tag_HKD_DEVICE_INFO* info() { return &vyr_dev.info; }
  std::vector<Sent> sent(uint32_t command);
  std::vector<Shown> shown();
  void forget();
  // Copies every picture the decoder model stores out of its frame buffer.
  void capture(bool on);
  std::vector<Stored> stored();
  // What reached the display list against ffprobe: the stream's pictures in
  // the order the host showed them, with the types, sizes and PTS ffprobe
  // prints (a three-field picture of the film cadence carries its PTS 750
  // ticks earlier). The stream just stops: its last anchor picture waits for
  // the anchor after it and is never shown.
  void expect_shown_as_ffprobe(const Stream& stream, const std::string& path, bool first_without_pts);

  // OPEN, INITIALIZE, frame stores, all frames, connection, START, overlay
  // 0 on display 0 showing the decoder; refreshes to the running state.
  // With `playing` the decoder plays at normal speed (as the chip library's
  // open sets it), else it stays paused after each picture.
  void start(uint32_t buffers, bool sync = true, bool playing = false);
  // The compressed data in the stream element's ring.
  void load(const Stream& stream);
  // The read position of the ring: `parsed` bytes into the data, as far as
  // the decoder's parser has gone (the controller is 1200 bytes ahead).
  void parsed_up_to(uint32_t parsed);
  // One picture through the decoder: its header, then, once the host lets
  // the engine go, its decode.
  void header(const Picture& picture, uint64_t hw_pts, bool latched);
  void decoded(uint32_t crc = 0, uint32_t errors = 0);
  // Refreshes until the host releases the engine (false after 64).
  bool wait_released();
  // A whole stream through the decoder, then refreshes until the last
  // picture is shown.
  void play(const Stream& stream, const PlayOptions& options);

  // The decoder model plays the stream itself: its PES bytes lie in the
  // ring behind a FIFO's write element (the element before the
  // connection), whose pointer stands at their end; the connection is the
  // FIFO's read element, linked to it. Both are enabled, so the model's
  // engine reads them from the ring.
  void feed(const std::vector<uint8_t>& pes);
  // More bytes for the FIFO: they follow the ones fed so far.
  void feed_more(const std::vector<uint8_t>& pes);
  // Refreshes until the display has shown `pictures` pictures and the
  // model has raised `headers` headers, at most `refreshes` times; false
  // when they did not come.
  bool refresh_until(size_t pictures, uint32_t headers, int refreshes);
  // The decoder plays at normal speed with `buffers` frame buffers and the
  // model plays `pes` until `shown` pictures reached the display list and
  // it raised `headers` headers (at most 40 s of refreshes), then half a
  // second longer; the pictures it stores are copied out (capture).
  void play_model(const std::vector<uint8_t>& pes, size_t shown, uint32_t headers, uint32_t buffers = 3);

  uint32_t fed_ = 0;        // bytes in the ring
  VdcGeometry store_ = {};  // the frame store of a playing decoder
};

}  // namespace vdctest
