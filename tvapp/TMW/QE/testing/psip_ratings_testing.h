// What the tests of the PSIP agent's ratings stand on: the PSIP service's
// rating query (psip_ratings_testing.cpp) and the channel agent's parental
// lock switch and re-checks, the source agent's and the API's path
// questions, the API's events and the PSIP service's table refresh
// (psip_ratings_surroundings_testing.cpp) as recorded stand-ins; each is a step of
// the journal under its name. The settings block is the API tests' block in
// memory.
#pragma once

#include <cstdint>
#include <vector>

namespace ratingstest {

struct Rating {
  uint32_t region, dimension, value;
};

// The journal cleared, the settings zeroed, the rating tables reset, the
// lock off, no ratings scripted.
void reset();
// The tables forgotten in memory (settings item 45 keeps them).
void forget_tables();
// The parental lock switch the channel agent answers.
void set_lock(int32_t on);
// The ratings record every later PSIP_GetEventRatings answers (a new heap
// block each time), unless the step's answer is scripted non-zero.
void script_ratings(uint32_t transaction, const std::vector<Rating>& ratings);
// The events posted to the application: {event, first payload word}.
struct Posted {
  uint32_t event, word;
};
std::vector<Posted> posted();

// The stand-ins' side: the lock switch's answer, and an event posted.
int32_t lock_answer();
void note_posted(const Posted& p);

}  // namespace ratingstest
