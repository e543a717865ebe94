// What the tests of the PSIP, CableCARD and standby agents and of the
// signal monitors read of their recorded surroundings
// (engine_agents_testing.cpp), and the journal queries they share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hwaccess/lld/door/lld_kobj.h"
#include "platform/steps/step_journal.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"

namespace engine_agents_testing {

// The text the last pmcm_agent_scroll_text call was handed.
void note_scroll_text(const char* text);
std::string scroll_text();
// The backlight state the API's entries keep (1 on at first).
void set_backlight(uint32_t on);

using Words = std::vector<uint32_t>;

// The PSIP agent's fixtures' tear-down: path 0 stopped under the API's lock,
// no alert left active, the agent ended and the journal cleared.
inline void end_psip_agent() {
  {
    AceMutexGuard lock(tmw_api_mutex());
    psip_agent_stop(0, 0);
  }
  EXPECT_EQ(psip_agent_alert_active(0), 0);
  EXPECT_EQ(psip_agent_terminate(), 0);
  steps::clear();
}

// The argument words of every call of a step still in the journal, oldest
// first.
inline std::vector<Words> calls(const char* name) {
  std::vector<steps::Entry> entries(steps::kMaxEntries);
  entries.resize(steps::entries(entries.data(), entries.size()));
  std::vector<Words> out;
  for (const steps::Entry& e : entries) {
    if (std::string(e.name) == name) out.emplace_back(e.words, e.words + e.count);
  }
  return out;
}

// The middleware events posted with that id: {window, id, length, first
// three payload words} each.
inline std::vector<Words> posted(uint32_t event) {
  std::vector<Words> out;
  for (const Words& w : calls("tmw_post_event")) {
    if (w.size() > 1 && w[1] == event) out.push_back(w);
  }
  return out;
}

// The first payload word of each event posted with that id.
inline Words posted_values(uint32_t event) {
  Words out;
  for (const Words& w : posted(event)) out.push_back(w.size() > 3 ? w[3] : 0);
  return out;
}

// Threads asleep on the chip library's events (timed or not): the agents'
// threads wait there for their time or their next request (on one event:
// sitest::event_sleepers, tvapp/TMW/PSIP/si_testing.h).
inline uint32_t event_sleepers() {
  const lld_event_entry* table = lld_event_table();
  uint32_t n = 0;
  for (uint32_t i = 0; table && i < 128; ++i) {
    if (table[i].state != -1) n += table[i].wq.sleepers;
  }
  return n;
}

}  // namespace engine_agents_testing
