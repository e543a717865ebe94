// The guide screens' data layer: the programme events of the channel in the
// main window from now on, read from the middleware's event lists, with a
// placeholder standing for a stretch without programme information, and the
// label texts of the guide (ratings, video format, sound). The objects it
// answers are new collected kit objects. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/data/local_time.h"
#include "tvapp/gui/kit/kit_object.h"
#include "tvapp/gui/kit/kit_string.h"

namespace Structures {
struct TMW_VIRTUAL_CHANNEL;
struct ChannelData;
}  // namespace Structures

namespace Guide {

inline constexpr int32_t kAudioLabels = 11;
inline constexpr int32_t kInitialCount = 4;  // the screens' count at creation: the first load asks for two events

// One programme event, or the data source's placeholder.
struct EventInfo : XObject {
  uint8_t Flag;  // the event's caption flag (the placeholder: the current channel's)
  Structures::LocalTime* Start;
  int32_t Duration;  // minutes; -1 for the placeholder of a channel without events
  Core::String* Title;
  Core::String* Description;
  uint32_t USRating;
  uint32_t CanadianRating;

  // The class slots its table binds.
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern KitClass EventInfoClass;

// One cell of the surf guide's row: a programme's title, length and start.
struct ChannelRowCourier : XObject {
  Core::String* Title;
  int32_t Duration;  // minutes
  Structures::LocalTime* Start;

  // The class slots its table binds.
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern KitClass ChannelRowCourierClass;

// The surf guide's info region: the video format label, the audio label and
// the description followed by the bracketed label list.
struct InfoRegionCourier : XObject {
  Core::String* Video;
  Core::String* Audio;
  Core::String* Text;

  // The class slots its table binds.
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern KitClass InfoRegionCourierClass;

struct DataSource : XObject {
  uint8_t PlaceholderFirst;  // entry 0 is the placeholder, the middleware's events follow
  uint32_t Handle;           // the middleware's event list; 0 for none
  int32_t Position;          // the first entry a row shows
  Structures::TMW_VIRTUAL_CHANNEL* Channel;
  int32_t Count;
  EventInfo* Placeholder;
  Core::String* AudioLabels[kAudioLabels];

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern KitClass DataSourceClass;

}  // namespace Guide

// The list of the stored channel reloaded when `channel` differs from it. Answers the count.
int32_t DataSource_SetChannel(Guide::DataSource* self, Structures::TMW_VIRTUAL_CHANNEL* channel);
// Reloads the events from now on (two, or one after a count below 3). Answers the count.
int32_t DataSource_Load(Guide::DataSource* self);
// Entry `index` of the list; the placeholder when it cannot be read.
Guide::EventInfo* DataSource_GetEvent(Guide::DataSource* self, uint32_t handle, int32_t index);
Guide::EventInfo* DataSource_GetCurrentEvent(Guide::DataSource* self);
// The list scroll of the kit's list forms: mode 0 to `amount`, 1 by `amount`,
// 2 to count - 1 + `amount`; clamped to 0..count-1. Answers new minus old.
int32_t DataSource_Scroll(Guide::DataSource* self, int32_t amount, int32_t mode);
// Entry position + `offset` as a new cell courier (the placeholder when no
// list is held); null outside 0..count-1.
Guide::ChannelRowCourier* DataSource_GetCellData(Guide::DataSource* self, int32_t offset);
// The main window's channel (0.0 when it cannot be read), as a new object.
Structures::TMW_VIRTUAL_CHANNEL* DataSource_GetCurrentChannel(int32_t window);
// The channel's record (name, flag byte, digital), or null.
Structures::ChannelData* DataSource_GetChannelData(const Structures::TMW_VIRTUAL_CHANNEL* channel);
// Releases the held list.
void DataSource_Release(Guide::DataSource* self);

// The labels: each a new string or null when there is nothing to show (the audio label never).
Core::String* DataSource_GetUSRatingLabel(uint32_t word);
Core::String* DataSource_GetCanadianRatingLabel(uint32_t word);
Core::String* DataSource_GetRatingText();
Core::String* DataSource_GetVideoFormatLabel(int32_t window);
Core::String* DataSource_GetAudioLabel(Guide::DataSource* self, int32_t window);
// The programme guide's label list for the selected event (digital indicator,
// flag, US, Canadian and the rating on air), without wrapping.
Core::String* DataSource_GuideLabels(Guide::EventInfo* selected, uint8_t digital);
// The surf guide's info text: the description followed by the bracketed label list.
Core::String* DataSource_InfoText(Guide::EventInfo* event, uint8_t digital);

// The guide's stored text `id` (guide_texts.txt).
Core::String* guide_text(uint32_t id);
// "hh<sep>mm" on the 24-hour clock.
Core::String* guide_clock(int32_t hour, int32_t minute);
