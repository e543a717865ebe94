// What the tests of the caption, rating, guide and media entries stand on,
// beside the API tests' board (tmw_api_testing.h): stand-ins
// (api_guide_steps_testing.cpp) for the source each path shows (its type and
// source id, set here), the media inputs of the profile (ids kMediaSource
// and kAuxSource), the event database's queries (answering the blocks a
// test hands over) and, as recorded steps under their names, board
// control's media, front-panel, video-mode, standby-link and audio-option
// entries, the channel agent's lock entries and the streaming agent's
// picture mute and freeze query; board control's NVM reads, writes and
// flushes over the files kept here (tmw_api_guide_testing.cpp), and its
// truncation and file sizes (api_nvm_size_steps_testing.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct EDM_EVENT_INFO;
struct EDM_SERVICE_LIST;

namespace guidetest {

inline constexpr int32_t kMediaSource = 20;
inline constexpr int32_t kAuxSource = 21;

// Every path shows source id -1 of type 0 (none); no NVM file holds data.
void reset();
// Board control's NVM file of an id as the stand-ins of its read, write and
// truncation keep it (bytes past its end read as zeros; a scripted failure
// leaves it as it is); files 7 and 8 hold at most 5,120 bytes.
std::vector<uint8_t>& file(uint32_t id);
// Called on the flush's thread as the stand-in of board control's NVM flush begins (none by default; reset clears it).
inline std::function<void()> g_during_nvm_flush;
// Called as the stand-in of board control's mount begins (none by default; reset clears it).
inline std::function<void()> g_during_mount;
void set_source(int32_t path, int32_t type, int32_t source_id = 0);

// The next event query answers `result` with the chain (a VyrCore_MemAlloc
// block the caller of the query takes over); recorded as
// "edm_agent_get_events" with its words.
void set_events(int32_t result, uint16_t count, EDM_EVENT_INFO* chain);
// The next caption-service query hands over the list (a VyrCore_MemAlloc
// block, or null); recorded as "edm_agent_get_current_cc_services".
void set_cc_services(uint16_t count, EDM_SERVICE_LIST* list);

// What the stand-ins answer from (api_guide_steps_testing.cpp).
struct Scripted {
  struct Source {
    int32_t type;
    int32_t id;
  } sources[2] = {{0, -1}, {0, -1}};
  struct Events {
    int32_t result = 0;
    uint16_t count = 0;
    EDM_EVENT_INFO* chain = nullptr;
  } events;
  struct Services {
    uint16_t count = 0;
    EDM_SERVICE_LIST* list = nullptr;
  } services;
};
Scripted& scripted();

}  // namespace guidetest
