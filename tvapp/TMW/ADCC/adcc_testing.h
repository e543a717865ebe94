// The fixture of the caption module's tests: one host machine on the
// manual clock for the whole binary (the serviceLock and the window events
// are the chip library's kernel objects), sleeps that move the manual
// clock, and the module's neighbours played by what they do to the
// caption records (adcc_testing.cpp and adcc_decoder_testing.cpp, the
// support libraries of the same names; the machine has the transport
// processor's microcode). Each records its call as the step it was before
// it was built:
//
// - the decoder: its open creates the instance's eight window events (set)
//   and opens the caption state of an instance with captions; its close
//   releases and destroys the sample window, closes the caption state and
//   deletes the events; its start takes the digital services when they are
//   allowed and chooses the services shown, its stop stops the caption
//   state; its 708 setter stores its value (stopping and choosing again on
//   a running digital instance), its injection and render switches store
//   their flags (the render switches emptying the services);
// - the renderer: a window's surface is a record with the window's visible
//   flag and an area of 16 pixels per column and 20 per visible row;
//   updating a window for composition marks its surface visible as the
//   window is, and dirty; stopping its thread or hiding empties the caption
//   list; a surface released while the composition lists it fails the test;
// - the composition manager: the caption list handed over marks its nodes
//   as in the list (the old ones as out of it); compose() is one frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/steps/step_journal.h"
#include "tvapp/TMW/ADCC/adcc.h"
#include "tvapp/TMW/ADCC/adcc_instance.h"
#include "tvapp/TMW/ADCC/state/adccState.h"

namespace adcctest {

inline constexpr uint32_t kCellWidth = 16;
inline constexpr uint32_t kRowHeight = 20;

// One composition frame: every node of the caption list handed over last
// that is visible loses its dirty flag and has its event set.
void compose();
// The caption list handed over last (its nodes in composition order).
std::vector<PmcmEnvNode*> composition_list();
// Surfaces the stand-in renderer holds now.
uint32_t live_surfaces();
// The milliseconds slept (on the manual clock) since the test began.
uint64_t slept_ms();
// Called after each sleep, before it returns (none: nothing).
void on_sleep(void (*hook)());

// A window's grid as text: one string per visible row, empty cells as '.',
// G2 and G3 codes as '#'.
std::vector<std::string> rows_of(const AdccWindow* window);
// The code of a cell.
uint32_t code_at(const AdccWindow* window, uint32_t row, uint32_t column);
// The pen a cell was written with.
const AdccPen* pen_at(const AdccWindow* window, uint32_t row, uint32_t column);

class Captions : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // ADCC_Initialize of instance n (ports 0 and 1, decoder 0); the handle.
  uint32_t open(uint32_t n, uint32_t source_kind, uint32_t captions = 1);
  // Starts decoding (digital or analogue source); the result.
  int32_t start(uint32_t handle, uint32_t analog);
  AdccInstance* instance(uint32_t handle) const;
  // The caption state shows the services that the instance's decode
  // choice gives (as the decoder makes it at start).
  void show_selected(uint32_t handle);

  // The argument words of the last call of a step (empty when none).
  static std::vector<uint32_t> last_words(const char* name);
};

// A window definition as a command carries it (counts as count - 1).
AdccWindowDefinition definition(uint8_t id, uint8_t columns_field, uint8_t rows_field, uint8_t priority = 0,
                                uint8_t anchor_point = 0, uint8_t window_style = 1, uint8_t pen_style = 1);

}  // namespace adcctest
