// The source profiles: what the board's sources are, read once at start-up.
#pragma once

#include <cstdint>

// Reads the board's sources and their input configurations and records the
// number of sources, the first tuner input's source id and the ids of the
// media source and of the second (auxiliary) media source; `handle` is the
// caller's, kept. 0.
int32_t profile_agent_init(uint32_t handle);

int32_t profile_agent_get_num_sources();
int32_t profile_agent_get_tuner_source();
int32_t profile_agent_get_media_source();
int32_t profile_agent_get_aux_source();

// The board source that stands for the auxiliary source (the last media
// input); any other id unchanged.
int32_t profile_agent_map_source(int32_t source_id);
