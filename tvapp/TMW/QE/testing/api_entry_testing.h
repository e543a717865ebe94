// The fixture of the API entry families' tests: the API tests' fixture on
// a started, awake set with two viewing paths, every agent a recorded
// stand-in (QE/testing/api_agent_steps_testing.cpp), and the sleeps taken under the
// API mutex recorded as "VyrCore_Sleep" (microseconds) while they move the
// manual clock by their length.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/steps/step_journal.h"
#include "tvapp/TMW/QE/testing/tmw_api_env_testing.h"

namespace apitest {

// Board control's answers by argument (QE/testing/api_agent_steps_testing.cpp):
// the sources BCM_IsSourceAllowed allows (bit n for source n; all at
// first) and the values BCM_GetPathProperty reads (0 at first).
void allow_sources(uint32_t mask);
void set_path_property(uint32_t id, int32_t value);
void reset_board_answers();
// The next VyrCore_MemAlloc of the process answers null.
void fail_next_allocation();

using Words = std::vector<uint32_t>;

// The media sources' ids of the profile the fixture scripts.
inline constexpr int32_t kMediaSource = 9;
inline constexpr int32_t kAuxMediaSource = 10;

class Entries : public Api {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Forgets the journal and its scripts and sets the frame's answers
  // again: two viewing paths, the media sources 9 and 10, the board's
  // tables at their start.
  static void restart();
  // A fixture's own answers, scripted after the restart of every test (none
  // by default); rescript() restarts and scripts them again.
  virtual void script_answers() {}
  void rescript() {
    restart();
    script_answers();
  }
  // The events delivered since the n-th.
  std::vector<Event> events_since(size_t n) const;

  // Every step recorded since the test began, in order, except the
  // frame's queries that every entry repeats (readiness, scan state, the
  // source types of the tuner test).
  std::vector<std::string> journal() const;
  // The argument words of every call of a step, oldest first.
  std::vector<Words> calls(const char* name) const;

  // Scripts the value a step writes through its pointer argument `word`.
  template <typename T>
  static void out(const char* name, uint32_t word, const T& value) {
    steps::output(name, word, &value, sizeof value);
  }
  // The board's source count, and the source the path shows now.
  static void sources(uint32_t count) { out("BCM_GetNumSources", 0, count); }
  // The source the source agent answers for any path, and the source in
  // both paths' records that a switch reads.
  static void current_source(int32_t source);
  // Whether the source agent answers that a path shows a board input (for
  // any path), and the same in both paths' records.
  static void board_input(int32_t on);
  // The input kind BCM_GetInputConfig reports for every source.
  static void input_kind(uint32_t kind);
  // A scan of the tuner path runs (1 full, 2 single) while path 0 shows
  // the tuner (the source agent's answer, and path 0's record).
  static void scan_runs(uint32_t state);
};

}  // namespace apitest
