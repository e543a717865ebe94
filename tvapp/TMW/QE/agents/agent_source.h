// The source agent: which source each viewing path shows, which board path
// serves each window, the start and end of every agent, and the mapping of
// one module's handle to another's on the same path.
#pragma once

#include <cstdint>

#include "tvapp/TMW/ace/tmw_handle_map.h"  // handle_2_instance, which the source agent answers

struct InputConfig;  // board control's input configuration

// Starts every agent in the source agent's order; `handles` is the
// engine's handle table. The media player agent's result.
int32_t source_agent_init(const uint32_t* handles);
// Ends every agent; the photo renderer's result.
int32_t source_agent_terminate();

// Source types: 1 tuner, 2 composite, 3 S-Video, 4 component, 5 HDMI,
// 6 computer input, 7 the media source, 8 the second media source.
inline constexpr int32_t TMW_SOURCE_TYPE_MEDIA = 7;
inline constexpr int32_t TMW_SOURCE_TYPE_AUX_MEDIA = 8;

// Applies the path's output configuration through the streaming agent; 0 or
// the failure, which it reports.
int32_t source_agent_configure_path(int32_t path);

// The board destinations of a board path. The board's result.
int32_t source_agent_get_audio_destination(int32_t board_path, uint32_t* destinations);

// What a source switch reads of a path once and hands to the steps that
// follow it, instead of each step asking the source agent again: the
// answers of the entries named, as they stood when it was read.
struct PathSource {
  int32_t path;
  int32_t source;      // source_agent_get_current_source: the source id, -1 for none
  int32_t hybridMode;  // source_agent_get_current_source: the input-path mode
  int32_t type;        // source_agent_get_current_source_type
  int32_t tuner;       // source_agent_is_tuner_source
  int32_t analog;      // source_agent_is_current_source_analog's flag
  int32_t boardPath;   // source_agent_get_path of the path's window
};

// The records of both paths, indexed by path (`sources` has room for two). 0.
int32_t source_agent_get_path_sources(PathSource* sources);

// The path's current source id (-1 for none) and its input-path (hybrid)
// mode. 0.
int32_t source_agent_get_current_source(int32_t path, int32_t* source_id, int32_t* hybrid_mode);

// The board path of window 0 or 1 (-1: the main window).
int32_t source_agent_get_path(int32_t window);

// The source type of the path's current source; of a source id.
int32_t source_agent_get_path_source_info(int32_t path);
int32_t source_agent_get_source_info(int32_t source_id);

// 0 when the path has no source or shows one of the two media sources, else
// the source type of its input configuration.
int32_t source_agent_get_current_source_type(int32_t path);
// 1 when the path has a source that is neither media source, else 0.
int32_t source_agent_is_tuner_source(int32_t path);

// flag := 0 when the path's input is a tuner input whose channel is digital
// (hybrid mode 1), else 1. 0.
int32_t source_agent_is_current_source_analog(int32_t path, int32_t* analog);

// The source type of an input configuration (of board source `source`).
int32_t get_source_type(int32_t source, const InputConfig* config);

// Sets the board destinations of the board path; on success bit 0 makes it
// the main window's board path and bit 1 the second window's. 0, or 1 when
// the board refused.
int32_t source_agent_set_path(int32_t board_path, uint32_t destinations);

// Records the path's input-path mode and switches the guide, PSIP and
// streaming agents and the board path to the path's current source. 0.
int32_t source_agent_set_input_path(int32_t path, int32_t hybrid_mode);

// Makes source_id the path's current source and copies its input
// configuration (clears the record when none is given). 0.
int32_t source_agent_store_input(int32_t path, int32_t source_id, const InputConfig* config);

// Exchanges the main and second entries (current sources and board paths).
void source_agent_swap_paths();

// ---- The same operations under the names the middleware API uses ----------------------

inline int32_t source_agent_get_source_type(int32_t path) { return source_agent_get_current_source_type(path); }
inline int32_t source_agent_set_destination(int32_t board_path, uint32_t destinations) {
  return source_agent_set_path(board_path, destinations);
}
inline int32_t source_agent_set_input_record(int32_t path, int32_t source_id, const InputConfig* config) {
  return source_agent_store_input(path, source_id, config);
}
