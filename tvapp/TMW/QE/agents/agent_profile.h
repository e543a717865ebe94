// The source profile: what the board offers, read once at start-up from
// board control's sources and their input configurations: the number of
// viewing paths, the sources with the roles some of them play (the first
// tuner, the media input and a second, virtual use of it), how many
// instances each middleware module gets with their instance codes, and one
// record per input jack with the digital reception settings of the tuners.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/TMW/ace/ace_types.h"  // ACE_DIGITAL_SOURCE_SETTINGS

// The null source: never remembered as a window's source.
inline constexpr int32_t PROFILE_NULL_SOURCE = 14;

// Reads the board's outputs, sources and input configurations and builds
// the profile; `handle` is the caller's, kept. 0.
int32_t profile_agent_init(uint32_t handle);

// The number of viewing paths (the board's outputs).
uint32_t profile_agent_get_num_paths();
// The number of sources: the board's, plus the auxiliary source when a
// media input exists.
int32_t profile_agent_get_num_sources();
// The first input of type 1 or 2, the first of type 9 (the media source),
// the auxiliary source (the board's number of sources, standing for a
// second use of the media input): each the board's number of sources when
// there is none.
int32_t profile_agent_get_tuner_source();
int32_t profile_agent_get_media_source();
int32_t profile_agent_get_aux_source();
// 14.
int32_t profile_agent_get_null_source();
// The last media input for the auxiliary source; any other id unchanged.
int32_t profile_agent_map_source(int32_t source_id);

// The same operation under the name the rest of the middleware uses.
inline int32_t profile_agent_get_flags() { return profile_agent_get_tuner_source(); }

// ---- Instances --------------------------------------------------------------------------

// The instance counts, seven words.
enum : uint32_t {
  PROFILE_AVSM_DIGITAL = 0,  // digital stream-manager instances: tuners, at most the paths
  PROFILE_AVSM_ANALOG = 1,   // analogue ones: the other inputs, at most the paths
  PROFILE_SINGLE = 2,        // a module of one instance: 1
  PROFILE_PSIP = 3,          // PSIP instances: tuners, at most the paths
  PROFILE_CC = 4,            // caption instances: the paths
  PROFILE_EDM = 5,           // event databases: tuners, at most the paths
  PROFILE_PODM = 6,          // CableCARD managers: 1
  PROFILE_COUNTS = 7,
};
const uint32_t* profile_agent_get_instance_counts();

// The instance codes by index within each module.
struct AvsmDigitalInstance {
  int32_t code;      // the stream manager's instance code
  int32_t resource;  // the digital resource
  int32_t word2;
  int32_t word3;
};
struct AvsmAnalogInstance {
  int32_t code;
  int32_t resource;
  int32_t word2;
};
static_assert(sizeof(AvsmDigitalInstance) == 16 && sizeof(AvsmAnalogInstance) == 12);

constexpr int32_t psip_instances(uint32_t i) { return i == 0 ? 0 : i == 1 ? 1 : -1; }
constexpr int32_t edm_instances(uint32_t i) { return i == 0 ? 1 : i == 1 ? 2 : 5; }
constexpr int32_t podm_instances(uint32_t i) { return i == 0 ? 0 : -1; }
constexpr AvsmDigitalInstance avsm_digital_instances(uint32_t i) {
  return i == 0   ? AvsmDigitalInstance{0, 8, 0, 0}
         : i == 1 ? AvsmDigitalInstance{2, 9, 0, 0}
                  : AvsmDigitalInstance{4, -1, -1, -1};
}
constexpr AvsmAnalogInstance avsm_analog_instances(uint32_t i) {
  return i == 0   ? AvsmAnalogInstance{1, 16, 512}
         : i == 1 ? AvsmAnalogInstance{3, 32, 512}
                  : AvsmAnalogInstance{4, -1, 512};
}

// ---- Input jacks ------------------------------------------------------------------------

// The digital reception settings of a tuner jack (ACE_DIGITAL_SOURCE_SETTINGS) are the OS layer's
// (ace/ace_types.h), handed to the PSIP service's configuration.

// Capability flags of a jack.
inline constexpr uint32_t PROFILE_JACK_DIGITAL = 0x20;  // bit 5: a tuner with reception settings
inline constexpr uint32_t PROFILE_JACK_BIT4 = 0x10;
inline constexpr uint32_t PROFILE_JACK_BIT8 = 0x100;  // port word 2 is 2

inline constexpr uint32_t PROFILE_JACK_KIND_TUNER = 1;
inline constexpr uint32_t PROFILE_JACK_KIND_OTHER = 2;

struct ProfileInputJack {
  uint32_t flags;
  uint32_t kind;                                      // PROFILE_JACK_KIND_*
  const ACE_DIGITAL_SOURCE_SETTINGS* sourceSettings;  // tuner jacks, else null
  uint32_t jack;                                      // the source index plus 1
  int32_t tunerIndex;                                 // tuner jacks: the PSIP instance, else -1
};
static_assert(sizeof(ProfileInputJack) == 20 && offsetof(ProfileInputJack, tunerIndex) == 16);

inline constexpr uint32_t PROFILE_MAX_JACKS = 15;
// The table of 15 jack records, one per board source (the rest zeros).
const ProfileInputJack* profile_input_jacks();

// Host: the tuner jacks' round-robin counter as a new process has it (0).
void profile_agent_HostForget();
