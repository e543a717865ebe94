// Test support of the programme guide: the event database's answer in memory behind the
// middleware's own guide entries (TMW_GetEpgEvents and the rest run as
// built, only the database query and the API's readiness stand in), a fixed
// local time, and the picture, sound, rating, channel record and signal
// quality of the programme on air as scripted answers (guide_testing.cpp).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace Core {
struct String;
}
namespace Guide {
struct DataSource;
}

namespace guidetest {

struct Event {
  int32_t hour;
  int32_t minute;
  uint32_t duration;  // seconds
  std::string title;
  std::string description;
  uint32_t us = 0;        // the US rating word the middleware folds from the event's ratings
  uint32_t canadian = 0;  // the Canadian word (0: none)
  uint16_t captions = 0;
};

struct Database {
  std::vector<Event> events;  // of every channel, in start order
  int32_t query_answer = 0;   // the database's result (77: nothing held)
  int32_t queries = 0;        // queries asked
  uint16_t last_max = 0;      // the last query's maximum count
  int32_t last_major = 0, last_minor = 0;
  struct tm now{};  // the local time TMW_GetLocalTime answers (19 Dec 2026, 20:30 at reset)
  // The programme on air.
  int32_t video_answer = 0;
  uint32_t width = 1920, height = 1080, scan = 1;
  uint32_t frame_rate = 0, pc_signal = 0;  // the frame-rate code and the computer-timing flag
  int32_t quality_answer = 0;              // TMW_GetSignalQuality's result and quality
  uint32_t quality = 100;
  int32_t audio_answer = 0;
  uint32_t channel_info = 2;  // the audio service's channel configuration code
  int32_t decode_answer = 0;
  uint32_t decode_mode = 1;
  int32_t rating_answer = 1;                                // TMW_GetCurrentRating (refused at reset)
  std::vector<std::pair<std::string, std::string>> rating;  // dimension name, value text
  int32_t channel_info_answer = 0;
  uint32_t on_air_us = 0, on_air_canadian = 0, on_air_captions = 0;
  int32_t path63 = 0;  // path property 63 of window 0 (TMW_SetPathProperty writes it)
};
extern Database g_db;

void reset();
// The middleware's event list forgotten.
void reset_list();
// The local time of the day on 19 Dec 2026 (a Saturday).
struct tm at(int32_t hour, int32_t minute);
// The events replaced by programmes of `minutes` one after the other from
// 20:30, each titled `prefix` and its start minute past 20:00 ("Show 30").
void back_to_back(const std::vector<int32_t>& minutes, const std::string& prefix);
// The source's list replaced by the first `n` events of channel major.minor
// from 20:30 (the guide's own loads ask for two), its position 0; false when
// the middleware refused.
bool hold_events(Guide::DataSource* source, int32_t major, int32_t minor, uint16_t n);
// A GUI string's characters (ASCII).
std::string text(const Core::String* s);

}  // namespace guidetest
