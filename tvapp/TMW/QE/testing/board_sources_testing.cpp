// The stand-ins behind board_sources_testing.h.
#include "tvapp/TMW/QE/testing/board_sources_testing.h"

#include <mutex>
#include <vector>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/bcm.h"

namespace {

struct SourceTable {
  std::mutex lock;
  std::vector<InputConfig> configs;
  bool track_destinations = false;
  uint32_t destinations[2] = {0, 0};
};

SourceTable& source_table() {
  static SourceTable* t = new SourceTable;  // lives as long as the process
  return *t;
}

}  // namespace

void qe_board_set_sources(const InputConfig* configs, uint32_t count) {
  SourceTable& t = source_table();
  std::lock_guard<std::mutex> hold(t.lock);
  // The entries are copied, so the caller's array need not outlive the call; a count of 0 leaves
  // the table empty.
  t.configs.assign(configs, configs + count);
}

void qe_board_reset_sources() {
  SourceTable& t = source_table();
  std::lock_guard<std::mutex> hold(t.lock);
  // Tracking and the kept masks stay as they are; qe_board_track_destinations resets those.
  t.configs.clear();
}

void qe_board_track_destinations(bool on) {
  SourceTable& t = source_table();
  std::lock_guard<std::mutex> hold(t.lock);
  t.track_destinations = on;
  t.destinations[0] = t.destinations[1] = 0;
}

VYR_STANDIN(int32_t, BCM_GetNumSources, (uint32_t* count)) {
  steps::clear_outputs(count);
  if (count) {
    SourceTable& t = source_table();
    std::lock_guard<std::mutex> hold(t.lock);
    *count = static_cast<uint32_t>(t.configs.size());
  }
  return steps::step("BCM_GetNumSources", count);
}

VYR_STANDIN(int32_t, BCM_GetNumInputs, (int32_t source, uint32_t* count)) {
  steps::clear_outputs(count);
  return steps::step("BCM_GetNumInputs", source, count);
}

VYR_STANDIN(int32_t, BCM_GetNumOutputs, (uint32_t* count)) {
  steps::clear_outputs(count);
  return steps::step("BCM_GetNumOutputs", count);
}

VYR_STANDIN(int32_t, BCM_GetInputConfig, (int32_t source, uint32_t index, InputConfig* config)) {
  steps::clear_outputs(config);
  bool known = false;
  {
    SourceTable& t = source_table();
    std::lock_guard<std::mutex> hold(t.lock);
    // With two entries, sources 0 and 1 are known, while -1 and 2 are not. The index plays no
    // part, so every input of a source gets the same record.
    known = source >= 0 && static_cast<size_t>(source) < t.configs.size();
    if (known && config) *config = t.configs[static_cast<size_t>(source)];
  }
  // The table supplies just the default result, and a null config does not change it.
  return steps::step_or(known ? BCM_SUCCESS : BCM_ERR_INVALID, "BCM_GetInputConfig", source, index, config);
}

VYR_STANDIN(int32_t, BCM_SetSource, (int32_t board_path, int32_t source)) { return steps::step("BCM_SetSource", board_path, source); }

VYR_STANDIN(int32_t, BCM_GetOutputConfig, (uint32_t destinations, BcmOutputConfig* config)) {
  steps::clear_outputs(config);
  return steps::step("BCM_GetOutputConfig", destinations, config);
}

VYR_STANDIN(int32_t, BCM_SetDestination, (int32_t board_path, uint32_t destinations)) {
  {
    SourceTable& t = source_table();
    std::lock_guard<std::mutex> hold(t.lock);
    // The mask is stored before the step's result exists, so a scripted failure still changes it.
    if (t.track_destinations && (board_path == 0 || board_path == 1)) t.destinations[board_path] = destinations;
  }
  return steps::step("BCM_SetDestination", board_path, destinations);
}

VYR_STANDIN(int32_t, BCM_GetDestination, (int32_t board_path, uint32_t* destinations)) {
  steps::clear_outputs(destinations);
  {
    SourceTable& t = source_table();
    std::lock_guard<std::mutex> hold(t.lock);
    // After mask 4 is set on path 1, path 1 reads 4; path 2 keeps the cleared output.
    if (destinations && t.track_destinations && (board_path == 0 || board_path == 1)) {
      *destinations = t.destinations[board_path];
    }
  }
  return steps::step("BCM_GetDestination", board_path, destinations);
}
