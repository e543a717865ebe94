// What the stream manager's own tests stand on.
//
// The chip library, the demultiplexer and board control are the real
// ones; link-time pass-through wrappers of every call the module makes of
// them (avsm_chip_calls_testing.cpp, linked with AVSM_CHIP_CALLS of
// tvapp/TMW/AVSM/CMakeLists.txt) record each call the module makes on a
// watched thread as a step of the journal under the callee's name
// (platform/steps/step_journal.h), with its argument words, then make the
// real call. A test may instead have a call fail (it answers the code and
// is not made) or stand in for it (it answers what the journal scripts,
// outputs included, and is not made), once or every time. Calls made
// inside those calls, and calls of other threads, pass unrecorded.
//
// The module lives for its process, so every scenario runs in a forked
// child on the fixture's host machine (manual clock, the board's
// microcode), which opens the chip as board control keeps it open and
// turns board events on; the child's failed expectations fail the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hwaccess/testing/test_machine.h"
#include "platform/steps/step_journal.h"
#include "tvapp/TMW/AVSM/avsm_context.h"

namespace avsmtest {

// ---- The recorded calls ---------------------------------------------------------------

// While one is alive on a thread, the module's calls on that thread are
// recorded (and replaced where a test asked).
class Watch {
 public:
  Watch();
  ~Watch();
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;
};

// After `skip` calls of `name` that are made, the next call (the next
// `times` calls; every later one when `times` is -1) answers `code` and is
// not made.
void fail(const char* name, int32_t code, int32_t times = 1, int32_t skip = 0);
// The call of `name` is not made: it answers and writes what the journal
// scripts for it (steps::answer, steps::output), every time.
void stand_in(const char* name);
// Forgets the failures and stand-ins and the names given to video memory.
void reset();

struct Call {
  std::string name;
  std::vector<uint32_t> words;
};
// The recorded calls since the journal was last cleared, oldest first;
// with names, only the calls of those names.
std::vector<Call> calls(const std::vector<std::string>& names = {});
// The names of the calls alone.
std::vector<std::string> names(const std::vector<std::string>& only = {});
// The calls whose name begins with the prefix ("HwlDisp_", "DMX_" ...).
std::vector<Call> calls_of(const std::string& prefix);

// One call expected among the recorded ones: its name and the first of its
// words (kAny matches any word).
inline constexpr int64_t kAny = -1;
struct Expect {
  std::string name;
  std::vector<int64_t> words = {};
};
// Fails the test unless the calls hold the expected ones in this order
// (other calls may lie between them), naming the first one not found.
void expect_in_order(const std::vector<Call>& calls, const std::vector<Expect>& expected);
// The number of recorded calls of a name.
size_t count(const std::string& name);

// The texts VyrCore_VideoMemSetName gave to blocks, by block address.
struct NamedBlock {
  uint32_t address;
  std::string name;  // "" for a null name
};
std::vector<NamedBlock> video_memory_names();

// The word of a handle or pointer as the journal records it.
inline uint32_t word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
template <typename R, typename... A>
uint32_t word(R (*f)(A...)) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(f));
}

// While one is alive on a thread, the calls of that thread pass unrecorded
// and are made (what a test's own picture source does while the module
// sleeps, for one).
class Quiet {
 public:
  Quiet();
  ~Quiet();
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;
};

// ---- The module's instances ----------------------------------------------------------------

// The memory reserved (once) and the instance initialised: its handle.
uint32_t initialise(int32_t instance);

// The working copies a video sink connection gives the instance (its
// video decode copy, stopped; the window's output graph copy), with the
// instance shown in that window (windowFlags 1 primary, 2 PIP, 4 VCR) on
// viewing path 0. An analogue copy uses the capture on the low bus.
void show_in_window(uint32_t instance, uint32_t window);
// The output graph copy of an instance's window.
AVSM_VIDEO_OUTPUT_GRAPH* window_copy(uint32_t instance, uint32_t window);
// The TV sound copies of an analogue or digital instance (stopped), and
// the S/PDIF decode copy.
void connect_sound(uint32_t instance, bool spdif);

// The playback copies a sound sink connection gives the instance: the TV
// output's, the line output's and the S/PDIF output's (each stopped).
void connect_playback(uint32_t instance, bool line_out, bool spdif);

// ---- The engine's queues ---------------------------------------------------------------------

// From now on the engine's queue of the instance handle's path
// (handle_2_instance with the middleware's module id 14) is `queue`,
// whichever thread asks; how many times it was asked.
void route_engine_queue(uint32_t handle, uint32_t queue);
uint32_t engine_queue_lookups();
bool routed_queue(uint32_t handle, uint32_t which, uint32_t* queue);

// Path 0's engine queue opened in this process and the instance handle's
// reports routed to it; the events waiting on it, oldest first (each
// received once).
struct Posted {
  uint32_t event;
  std::vector<uint32_t> words;
};
void open_path_queue(uint32_t handle);
std::vector<Posted> path_events();

// The threads asleep on a chip-library event, and whether it is set.
uint32_t event_sleepers(uint32_t event);
bool event_is_set(uint32_t event);

// ---- The kernel overlay engine's windows -----------------------------------------------------

// From now on the kernel overlay engine keeps the destination window, the
// crop and the user options that the video overlay of `overlay` programs
// and answers them back as its display's timing places them (the host's
// own engine keeps nothing).
void keep_overlay_windows(HWL_HANDLE overlay);
// The overlay's record in the chip's shared block.
struct OvlSharedRecord* overlay_record(HWL_HANDLE overlay);

// ---- A picture source in the capture's buffers -------------------------------------------------

// The source's picture, in its own raster (rows and columns of the whole
// input): the three colour bytes of a pixel, and its luma.
struct Raster {
  uint32_t top = 0, left = 0, bottom = 0, right = 0;  // the bright rectangle [top, bottom) x [left, right)
  uint8_t level = 200;                                // its colour bytes and luma
  // Noise between consecutive capture buffers at each sampling phase
  // (1 to 32): buffer k adds k % 2 x noise[phase] to every colour byte.
  uint8_t noise[33] = {};
};

// While one is alive, every sleep of the chip library moves the manual
// clock on by its time, and the source then paints its raster into the
// capture's buffers as the capture rectangle (read from the capture)
// places it: 4-byte pixels into packed buffers, luma and chroma into the
// planar ones; the phase is the one last given to the capture.
class PictureSource {
 public:
  PictureSource(HWL_HANDLE capture, bool planar, const Raster& raster);
  ~PictureSource();
  PictureSource(const PictureSource&) = delete;
  PictureSource& operator=(const PictureSource&) = delete;
  void set(const Raster& raster);
  // The sleeps the module made (microseconds each) and the pictures painted.
  std::vector<uint32_t> sleeps() const;
  uint32_t paintings() const;
};

// ---- The scenarios ------------------------------------------------------------------------

// One host machine per test, on which each scenario runs in a child.
class Board : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the body in a forked child: the chip opened as board control
  // keeps it, board events on, the journal clear. Fails the test when the
  // child's expectations failed or it did not end within the deadline (the
  // tests' wait bound, or `deadline_seconds` when longer).
  void in_child(const std::function<void()>& body, int deadline_seconds = 0);

 private:
  std::unique_ptr<vyrtest::TestMachine> machine_;
};

// Runs f with the standard output caught: what it printed.
std::string printed(const std::function<void()>& f);

// The failure lines in a text: "<file>:line <n> <call> FAILED : code=0x<code> ".
std::vector<std::string> failure_lines(const std::string& text);

}  // namespace avsmtest
