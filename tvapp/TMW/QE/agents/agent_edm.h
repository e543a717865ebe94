// The event database agent: creates the event database instances, answers
// the programme guide's queries from the instance of the path that watches
// a tuner, feeds the line-21 programme data and advisories into it, clears
// it before scans and map changes, and tells the application when the
// guide of the channel being watched has changed.
#pragma once

#include <cstdint>

#include "tvapp/TMW/CM/cm.h"

struct PathSource;  // the source agent's record of a path (agent_source.h)

struct EDM_EVENT_INFO;    // the event database's event record (a chain in one heap block)
struct EDM_SERVICE_LIST;  // its list of caption services or ratings of the programme on air
struct EDM_CHANNEL_INFO;  // a virtual channel with its own text

// The events of channel {major, minor} from the GPS time `start` on within
// `span` seconds (span 1: only one event), at most `max_count`: *count and
// one heap block of chained records (*first) that the caller frees. The
// database's result (77 when it holds nothing for the request); 0 and
// nothing when no path watches a tuner.
int32_t edm_agent_get_events(int32_t path, int32_t major, int32_t minor, uint32_t start, uint32_t span,
                             uint32_t max_count, uint16_t* count, EDM_EVENT_INFO** first);

// The channel records of the map's current channel, of the channel after
// `last`, and of `channel` ((0, 0) the current one); the programme on air.
int32_t edm_agent_get_current_virtual_channel(int32_t path, uint16_t* count, EDM_CHANNEL_INFO** channels);
int32_t edm_agent_get_next_virtual_channel(int32_t path, const CmChannelKey* last, uint16_t* count,
                                           EDM_CHANNEL_INFO** channel);
int32_t edm_agent_get_virtual_channel(int32_t path, const CmChannelKey* channel, uint16_t* count,
                                      EDM_CHANNEL_INFO** channels);
int32_t edm_agent_get_current_event(int32_t path, const CmChannelKey* channel, uint16_t* count, EDM_EVENT_INFO** event);

// The caption services, or the ratings, announced for the programme on air
// of the channel: *count and a heap list (none when the count is 0).
int32_t edm_agent_get_current_cc_services(int32_t path, int32_t major, int32_t minor, uint16_t* count,
                                          EDM_SERVICE_LIST** services);
int32_t edm_agent_get_current_ratings(int32_t path, int32_t major, int32_t minor, uint16_t* count,
                                      EDM_SERVICE_LIST** ratings);

// The line-21 advisory of the programme on a tuner path's channel.
int32_t edm_agent_update_xds_ratings(int32_t path, int32_t major, int32_t minor, uint32_t advisory);

// The guide's collection level (instance 0): 1 on, 0 off.
int32_t edm_agent_set_current_level(int32_t path, uint32_t level);
int32_t edm_agent_get_current_level(int32_t path, uint32_t* level);

// Empties the event database. Its result.
int32_t edm_agent_clear_database(int32_t path);

// Exchanges the database instances of the main and second paths.
void edm_agent_swap_paths();

// ---- The engine's side ---------------------------------------------------------------

// Start-up and end: `handles` is the engine's handle table.
int32_t edm_agent_init(const uint32_t* handles);
int32_t edm_agent_terminate();
// Every path's standby flag and every instance's standby.
int32_t edm_agent_standby(int32_t enable);
// Engine event 51 (the guide data of a channel changed).
int32_t edm_agent_event_handler(int32_t path, uint32_t length, const void* payload);
// Engine event 5 (analogue programme data).
int32_t edm_agent_update_xds(int32_t path, const void* payload);
// Row below the number of paths: the path's database handle (0 when none);
// the next rows: the instances in order; 0 beyond.
uint32_t edm_agent_get_handle(int32_t row);
// The mapper of the engine's handle lookup (rows as above for wanted
// modules 5, 8 and 13). 0, or 4.
int32_t edm_agent_handle_to_path(uint32_t handle, int32_t* row, uint32_t which);
// After a source change: the path uses database instance 0 when it shows a
// tuner, none otherwise (the source agent's record of the path). 0.
int32_t edm_agent_set_input_path(const PathSource& source);
