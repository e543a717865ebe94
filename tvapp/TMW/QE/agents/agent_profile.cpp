// The source profile, built once from board control's sources.
#include "tvapp/TMW/QE/agents/agent_profile.h"

#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_records.h"

namespace {

// Board control is read once by profile_agent_init into these statics, and the getters only hand
// them out, so init must run first. It walks the sources twice: the first pass settles roles and
// instance counts, the second fills the jack table, which needs the PSIP count to spread tuner
// jacks over instances. Returned pointers refer to the static tables, so a later init changes what
// they show.
uint32_t g_handle;
uint32_t g_paths;
uint32_t g_board_sources;

// Source roles: the board's number of sources stands for none.
int32_t g_tuner_source;
int32_t g_media_source;
// With media inputs at 2 and 4, the media source is 2 but the auxiliary source leads to 4.
int32_t g_last_media_input;
int32_t g_aux_source;
int32_t g_num_sources;

uint32_t g_counts[PROFILE_COUNTS];
ProfileInputJack g_jacks[PROFILE_MAX_JACKS];
// Runs parallel to g_jacks, whose sourceSettings point into it, so it must live as long as the
// jack table.
ACE_DIGITAL_SOURCE_SETTINGS g_settings[PROFILE_MAX_JACKS];
static_assert(sizeof g_jacks == 300, "the jack table");

// The round-robin counter of the tuner jacks' PSIP instances: it lives for
// the process, a second profile continues it.
uint32_t g_tuner_counter;

// Word n of an input configuration: 0 the input type, 1 to 11 its port words.
uint32_t cfg(const InputConfig& config, uint32_t n) {
  return n == 0 ? config.InputKind : config.InputPortConfig[n - 1];
}

bool is_tuner_type(uint32_t type) { return type == BCM_INPUT_KIND_TUNER_1 || type == BCM_INPUT_KIND_TUNER; }

uint32_t smaller(uint32_t a, uint32_t b) { return a < b ? a : b; }

uint32_t jack_flags(const InputConfig& config) {
  const uint32_t type = cfg(config, 0);
  uint32_t flags = 0;
  if (is_tuner_type(type)) {
    // The low part is port word 1 plus one: port word 3 on a BCM_INPUT_KIND_TUNER input gives 0xF0
    // | 4 = 0xF4.
    flags = (type == BCM_INPUT_KIND_TUNER_1 ? 0x30u : 0xF0u) | ((cfg(config, 1) + 1) & 0xFFu);
  } else if (type >= 3 && type <= 7) {
    // Bit 5 is not in 0xC1, so these inputs skip the port word flags below and get no reception
    // settings.
    flags = 0xC1;
  }
  if (flags & PROFILE_JACK_DIGITAL) {
    if (cfg(config, 2) == 2) flags |= PROFILE_JACK_BIT8;
    for (uint32_t n = 3; n <= 11; ++n) {
      if (cfg(config, n) != 0) flags |= 1u << (n + 6);  // bits 9 to 17
    }
  }
  return flags;
}

void fill_settings(const InputConfig& config, uint32_t flags, ACE_DIGITAL_SOURCE_SETTINGS* settings) {
  // Port words 3 to 11 become settings words 0 to 8; words 9 and 10 are derived below.
  for (uint32_t w = 0; w < 9; ++w) settings->words[w] = cfg(config, w + 3);
  const bool bit8 = (flags & PROFILE_JACK_BIT8) != 0;
  const bool port1 = cfg(config, 1) == 1;
  // Bit 8 with port word 1 equal to 1 gives 8, bit 8 alone 1, that port word alone 16, and neither
  // 2.
  settings->words[9] = bit8 ? (port1 ? 8 : 1) : (port1 ? 16 : 2);
  settings->words[10] = (flags & PROFILE_JACK_BIT4) ? 2 : 4;
}

}  // namespace

int32_t profile_agent_init(uint32_t handle) {
  g_handle = handle;
  std::memset(g_jacks, 0, sizeof g_jacks);
  std::memset(g_settings, 0, sizeof g_settings);
  // Zeroed first because the results of the two calls are not looked at: a call that writes
  // nothing leaves an empty profile.
  g_paths = 0;
  g_board_sources = 0;
  BCM_GetNumOutputs(&g_paths);
  BCM_GetNumSources(&g_board_sources);
  g_num_sources = static_cast<int32_t>(g_board_sources);
  // The board's count is no valid source index, so it can mean "none" until the loop finds an
  // input for the role.
  g_tuner_source = g_media_source = g_last_media_input = g_aux_source = g_num_sources;

  uint32_t tuners = 0;
  uint32_t others = 0;
  bool media_found = false;
  for (uint32_t i = 0; i < g_board_sources; ++i) {
    InputConfig config{};
    BCM_GetInputConfig(static_cast<int32_t>(i), 0, &config);
    const uint32_t type = cfg(config, 0);
    if (is_tuner_type(type)) {
      if (tuners++ == 0) g_tuner_source = static_cast<int32_t>(i);
      // A BCM_INPUT_KIND_TUNER input counts on both sides, digital and analogue;
      // BCM_INPUT_KIND_TUNER_1 counts only as a tuner.
      if (type == BCM_INPUT_KIND_TUNER) ++others;
    } else if (type == BCM_INPUT_KIND_USB) {
      g_last_media_input = static_cast<int32_t>(i);
      if (!media_found) {
        media_found = true;
        g_media_source = static_cast<int32_t>(i);
        // With three board sources the auxiliary source gets id 3 and the number of sources
        // becomes 4. Further media inputs add nothing.
        g_aux_source = g_num_sources++;
      }
    } else {
      ++others;
    }
  }

  g_counts[PROFILE_AVSM_DIGITAL] = smaller(tuners, g_paths);
  g_counts[PROFILE_AVSM_ANALOG] = smaller(others, g_paths);
  g_counts[PROFILE_SINGLE] = 1;
  g_counts[PROFILE_PSIP] = smaller(tuners, g_paths);
  g_counts[PROFILE_CC] = g_paths;
  g_counts[PROFILE_EDM] = smaller(tuners, g_paths);
  g_counts[PROFILE_PODM] = 1;

  // Sources beyond the fifteenth can still hold a role and be counted, but get no jack record.
  const uint32_t jacks = smaller(g_board_sources, PROFILE_MAX_JACKS);
  for (uint32_t i = 0; i < jacks; ++i) {
    InputConfig config{};
    BCM_GetInputConfig(static_cast<int32_t>(i), 0, &config);
    ProfileInputJack& jack = g_jacks[i];
    jack.flags = jack_flags(config);
    jack.kind = is_tuner_type(cfg(config, 0)) ? PROFILE_JACK_KIND_TUNER : PROFILE_JACK_KIND_OTHER;
    jack.jack = i + 1;
    jack.tunerIndex = -1;
    if (jack.flags & PROFILE_JACK_DIGITAL) {
      fill_settings(config, jack.flags, &g_settings[i]);
      jack.sourceSettings = &g_settings[i];
      // Without a PSIP instance (a board without outputs) the jack has none.
      const uint32_t instances = g_counts[PROFILE_PSIP];
      if (instances) jack.tunerIndex = static_cast<int32_t>(g_tuner_counter++ % instances);
    }
  }
  return 0;
}

uint32_t profile_agent_get_num_paths() { return g_paths; }
int32_t profile_agent_get_num_sources() { return g_num_sources; }
int32_t profile_agent_get_tuner_source() { return g_tuner_source; }
int32_t profile_agent_get_media_source() { return g_media_source; }
int32_t profile_agent_get_aux_source() { return g_aux_source; }
int32_t profile_agent_get_null_source() { return PROFILE_NULL_SOURCE; }

// Without a media input both statics hold the board's count, so that id also comes back unchanged.
int32_t profile_agent_map_source(int32_t source_id) {
  return source_id == g_aux_source ? g_last_media_input : source_id;
}

const uint32_t* profile_agent_get_instance_counts() { return g_counts; }

const ProfileInputJack* profile_input_jacks() { return g_jacks; }

void profile_agent_HostForget() { g_tuner_counter = 0; }
