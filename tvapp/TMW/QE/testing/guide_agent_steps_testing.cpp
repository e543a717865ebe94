// The caption agent's and the PSIP agent's entries that the middleware
// API's caption, rating and guide entries call, as recorded stand-ins for
// the tests of those entries (platform/testing/standin.h): each records its
// call under the
// entry's name, clears its out-records and answers what a test scripts, so
// that the tests look at the API's own work whether or not the agents are
// built.
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/api/tmw_api_types.h"

using steps::clear_buffer;
using steps::clear_outputs;
using steps::step;

// ---- Caption agent ------------------------------------------------------------------------

VYR_STANDIN(int32_t, APP_CC_SERVICE_GET, (int32_t path, int32_t advanced, uint32_t* service, int32_t stored)) {
  // service is the only result; stored is an input and is recorded with the others, so a test can
  // check which of the two settings the caller asked for.
  clear_outputs(service);
  return step("APP_CC_SERVICE_GET", path, advanced, service, stored);
}
// The service is recorded but not remembered: after setting service 3, APP_CC_SERVICE_GET still
// gives the cleared value unless a test scripts 3 there.
VYR_STANDIN(int32_t, APP_CC_SERVICE_SET, (int32_t path, int32_t advanced, uint32_t service, int32_t store)) {
  return step("APP_CC_SERVICE_SET", path, advanced, service, store);
}
VYR_STANDIN(int32_t, cc_agent_get_current_decode_mode, (int32_t path, uint32_t* mode)) {
  clear_outputs(mode);
  return step("cc_agent_get_current_decode_mode", path, mode);
}
VYR_STANDIN(int32_t, cc_agent_set_decode_mode, (int32_t path, uint32_t mode)) { return step("cc_agent_set_decode_mode", path, mode); }
VYR_STANDIN(int32_t, cc_agent_update_render_state, (int32_t path, uint32_t mode)) {
  return step("cc_agent_update_render_state", path, mode);
}
VYR_STANDIN(int32_t, cc_agent_set_render_state, (int32_t path, int32_t allowed)) {
  return step("cc_agent_set_render_state", path, allowed);
}
VYR_STANDIN(int32_t, cc_agent_set_user_preferences, (uint32_t preference, int32_t value)) {
  return step("cc_agent_set_user_preferences", preference, value);
}
VYR_STANDIN(int32_t, cc_agent_get_user_preferences, (uint32_t preference, int32_t* value)) {
  clear_outputs(value);
  return step("cc_agent_get_user_preferences", preference, value);
}
VYR_STANDIN(int32_t, cc_agent_show_sample_text, (int32_t path, int32_t show, uint32_t row)) {
  return step("cc_agent_show_sample_text", path, show, row);
}
VYR_STANDIN(int32_t, cc_agent_get_current_event_info, (int32_t path, TMW_EVENT_INFO** info)) {
  // What is cleared is the caller's pointer, not an event record. Without it, an unscripted call
  // could leave the caller following a pointer from an earlier query.
  clear_outputs(info);
  return step("cc_agent_get_current_event_info", path, info);
}
// No rating is normalised here. The caller gets the scripted answer whatever rating1 is, and the
// value it passed in is found only in the journal.
VYR_STANDIN(uint32_t, tmw_normalize_xds_rating, (uint32_t rating1)) {
  return static_cast<uint32_t>(step("tmw_normalize_xds_rating", rating1));
}

// ---- PSIP agent ---------------------------------------------------------------------------

// psip_agent_get_event_info is the engine agents' stand-in
// (QE/testing/engine_agent_steps_testing.cpp).
VYR_STANDIN(int32_t, psip_agent_set_us_tv_rating, (uint32_t level, uint32_t mask, int32_t block, int32_t cascade)) {
  // cascade is recorded, not carried out: no other level changes, and psip_agent_get_us_tv_rating
  // does not see the block. A test checks that the API hands on the right level, mask and flags.
  return step("psip_agent_set_us_tv_rating", level, mask, block, cascade);
}
VYR_STANDIN(int32_t, psip_agent_get_us_tv_rating, (uint32_t level, uint32_t mask, int32_t* blocked)) {
  clear_outputs(blocked);
  return step("psip_agent_get_us_tv_rating", level, mask, blocked);
}
VYR_STANDIN(int32_t, psip_agent_set_us_tv_youth_rating,
            (uint32_t level, uint32_t mask, int32_t block, int32_t cascade)) {
  return step("psip_agent_set_us_tv_youth_rating", level, mask, block, cascade);
}
VYR_STANDIN(int32_t, psip_agent_get_us_tv_youth_rating, (uint32_t level, uint32_t mask, int32_t* blocked)) {
  clear_outputs(blocked);
  return step("psip_agent_get_us_tv_youth_rating", level, mask, blocked);
}
VYR_STANDIN(int32_t, psip_agent_set_us_movie_rating, (uint32_t level, int32_t value, int32_t cascade)) {
  return step("psip_agent_set_us_movie_rating", level, value, cascade);
}
VYR_STANDIN(int32_t, psip_agent_get_us_movie_rating, (uint32_t level, int32_t* value)) {
  clear_outputs(value);
  return step("psip_agent_get_us_movie_rating", level, value);
}
// language comes before level, and both are plain uint32_t, so the compiler would not notice them
// swapped; the recorded order is what a test compares.
VYR_STANDIN(int32_t, psip_agent_set_canada_level, (uint32_t language, uint32_t level, int32_t value, int32_t cascade)) {
  return step("psip_agent_set_canada_level", language, level, value, cascade);
}
VYR_STANDIN(int32_t, psip_agent_get_canada_level, (uint32_t language, uint32_t level, int32_t* value)) {
  clear_outputs(value);
  return step("psip_agent_get_canada_level", language, level, value);
}
VYR_STANDIN(int32_t, psip_agent_set_unrated_block, (int32_t block)) { return step("psip_agent_set_unrated_block", block); }
VYR_STANDIN(int32_t, psip_agent_get_unrated_block, (int32_t* block)) {
  clear_outputs(block);
  return step("psip_agent_get_unrated_block", block);
}
VYR_STANDIN(int32_t, psip_agent_get_rrt_info, (uint32_t region, char* name, uint32_t* dimensions, uint32_t* version)) {
  // A char pointer does not tell how long its buffer is, so the size is passed along. The caller's
  // buffer must hold at least this many bytes, or the clearing itself writes past its end.
  clear_buffer(name, PSIP_RRT_REGION_NAME_BYTES);
  clear_outputs(dimensions, version);
  return step("psip_agent_get_rrt_info", region, name, dimensions, version);
}
VYR_STANDIN(int32_t, psip_agent_get_rrt_dimension,
            (uint32_t region, uint32_t dimension, char* name, int32_t* graduated, uint32_t* levels)) {
  // The dimension's name has a size constant of its own, apart from the region name's above; each
  // clearing must use the one its caller sized the buffer by.
  clear_buffer(name, PSIP_RRT_DIMENSION_NAME_BYTES);
  clear_outputs(graduated, levels);
  return step("psip_agent_get_rrt_dimension", region, dimension, name, graduated, levels);
}
VYR_STANDIN(int32_t, psip_agent_get_rrt_level_text,
            (uint32_t region, uint32_t dimension, uint32_t level, char* abbreviation, char* text)) {
  // Two texts with separate sizes: exchanging the constants could write past the end of the
  // shorter buffer or leave old characters in the longer one.
  clear_buffer(abbreviation, PSIP_RRT_ABBREVIATION_BYTES);
  clear_buffer(text, PSIP_RRT_LEVEL_TEXT_BYTES);
  return step("psip_agent_get_rrt_level_text", region, dimension, level, abbreviation, text);
}
VYR_STANDIN(int32_t, psip_agent_set_rrt_level_block,
            (uint32_t region, uint32_t dimension, uint32_t level, int32_t block, int32_t cascade)) {
  return step("psip_agent_set_rrt_level_block", region, dimension, level, block, cascade);
}
VYR_STANDIN(int32_t, psip_agent_get_rrt_level_block,
            (uint32_t region, uint32_t dimension, uint32_t level, int32_t* block)) {
  clear_outputs(block);
  return step("psip_agent_get_rrt_level_block", region, dimension, level, block);
}
// The text is the caller's: its first four bytes are recorded as a word.
VYR_STANDIN(int32_t, psip_agent_set_rrt_language, (const char* language)) {
  // Stays 0 for a null pointer and for an empty text, so the journal shows the same entry for
  // both.
  uint32_t word = 0;
  if (language) {
    // Packs the characters with the first in the lowest byte, whatever the host's byte order:
    // "eng" is 0x65, 0x6E, 0x67 and gives 0x00676E65. The loop stops at the terminator, so nothing
    // behind a short text is read, and a fifth character no longer counts. The cast to uint8_t
    // keeps a character above 0x7F from spreading its sign into the higher bytes.
    for (uint32_t i = 0; i < 4 && language[i]; ++i)
      word |= static_cast<uint32_t>(static_cast<uint8_t>(language[i])) << (8 * i);
  }
  // The packed word goes into the journal in place of the pointer, so a test can compare the
  // language after the caller's text has changed or gone.
  return step("psip_agent_set_rrt_language", word);
}
VYR_STANDIN(int32_t, psip_agent_get_rrt_language, (char* language)) {
  // Clears the full language buffer, not just its first character, so a shorter scripted text is
  // not followed by the rest of an older one.
  clear_buffer(language, PSIP_RRT_LANGUAGE_BYTES);
  return step("psip_agent_get_rrt_language", language);
}
