// Records of the middleware API that the engine's agents fill for it: the
// channel and physical-channel records, the programme record, the rating
// block, and the video format records of a window and of the output. The
// API hands them to the GUI as they are. Layouts are the target's ILP32
// layouts (pointers are 32-bit words).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// ---- Channels ------------------------------------------------------------------------

// Channel types of the API (from the channel map's service-type byte 1, 2, 3
// and any other).
inline constexpr uint32_t TMW_CHANNEL_TYPE_ANALOG = 0;
inline constexpr uint32_t TMW_CHANNEL_TYPE_DIGITAL_TV = 1;
inline constexpr uint32_t TMW_CHANNEL_TYPE_DIGITAL_AUDIO = 2;
inline constexpr uint32_t TMW_CHANNEL_TYPE_OTHER = 4;

inline constexpr size_t TMW_CHANNEL_NAME_BYTES = 36;  // 35 characters and a NUL

// One virtual channel as the API describes it.
struct TMW_CHANNEL_INFO {
  int32_t major;
  int32_t minor;
  uint32_t type;                      // TMW_CHANNEL_TYPE_*
  char name[TMW_CHANNEL_NAME_BYTES];  // NUL-terminated
  uint32_t visible;                   // 1 when status bit 30 is clear
  uint32_t flag28;                    // status bit 28
  uint32_t inGuide;                   // 1 when status bit 29 is clear
  uint32_t active;                    // 1 when the channel is in list 0
  uint32_t lock;                      // the channel's lock word
  uint32_t flag25;                    // 0 for an analogue channel, else 1 when status bit 25 is clear
  uint16_t number;                    // the channel data's 16-bit number after the source id
};
static_assert(offsetof(TMW_CHANNEL_INFO, type) == 8);
static_assert(offsetof(TMW_CHANNEL_INFO, name) == 12);
static_assert(offsetof(TMW_CHANNEL_INFO, visible) == 48);
static_assert(offsetof(TMW_CHANNEL_INFO, lock) == 64);
static_assert(offsetof(TMW_CHANNEL_INFO, flag25) == 68);
static_assert(offsetof(TMW_CHANNEL_INFO, number) == 72);
static_assert(sizeof(TMW_CHANNEL_INFO) == 76);

// API modulation codes of TMW_PHYSICAL_INFO.
inline constexpr uint32_t TMW_MODULATION_NTSC = 1;
inline constexpr uint32_t TMW_MODULATION_QAM64 = 2;
inline constexpr uint32_t TMW_MODULATION_QAM256 = 3;
inline constexpr uint32_t TMW_MODULATION_8VSB = 4;
inline constexpr uint32_t TMW_MODULATION_AUTO = 7;

// The physical channel of a virtual channel.
struct TMW_PHYSICAL_INFO {
  uint32_t rfChannel;
  uint32_t frequencyValid;  // 1 when frequency is known (the tuned channel)
  uint32_t frequency;       // as board control reports it
  uint32_t modulationValid;
  uint32_t modulation;  // TMW_MODULATION_*
};
static_assert(sizeof(TMW_PHYSICAL_INFO) == 20);

// ---- Programmes and ratings ----------------------------------------------------------

// One programme (event). The texts lie in the same heap block as the
// record; their lengths are the event database's.
struct TMW_EVENT_INFO {
  struct tm StartTime;  // local start time
  uint32_t Duration;    // seconds
  char* Description;
  uint16_t DescriptionLength;
  char* Title;
  uint16_t TitleLength;
  uint32_t Rating1;  // rating word of region 1
  uint32_t Rating2;  // rating word of region 2
  uint32_t HasCaptions;
};
static_assert(sizeof(struct tm) == 44, "the C library's calendar time of the ILP32 target");
static_assert(offsetof(TMW_EVENT_INFO, Duration) == 44);
static_assert(offsetof(TMW_EVENT_INFO, Description) == 48);
static_assert(offsetof(TMW_EVENT_INFO, DescriptionLength) == 52);
static_assert(offsetof(TMW_EVENT_INFO, Title) == 56);
static_assert(offsetof(TMW_EVENT_INFO, TitleLength) == 60);
static_assert(offsetof(TMW_EVENT_INFO, Rating1) == 64);
static_assert(offsetof(TMW_EVENT_INFO, HasCaptions) == 72);
static_assert(sizeof(TMW_EVENT_INFO) == 76);

// One rating of the downloadable rating region, as TMW_RATING_INFO lists it.
struct TMW_RATING_ENTRY {
  int32_t dimension;       // dimension index
  int32_t value;           // level value
  char dimensionName[21];  // NUL-terminated, in the rating-text language
  char levelText[151];
  char levelAbbreviation[9];
};
static_assert(offsetof(TMW_RATING_ENTRY, dimensionName) == 8);
static_assert(offsetof(TMW_RATING_ENTRY, levelText) == 29);
static_assert(offsetof(TMW_RATING_ENTRY, levelAbbreviation) == 180);
static_assert(sizeof(TMW_RATING_ENTRY) == 192);

// The rating of the programme on air: one heap block, this header and then
// its count entries.
struct TMW_RATING_INFO {
  uint32_t rating1;
  uint32_t rating2;
  uint32_t count;
  TMW_RATING_ENTRY* entries;  // right behind the header; null when count is 0
};
static_assert(sizeof(TMW_RATING_INFO) == 16);

// ---- Video formats -------------------------------------------------------------------

// The video format of a window as the streaming agent describes it.
struct TMW_VIDEO_PROPERTIES {
  uint32_t width;
  uint32_t height;        // lines
  uint32_t scan;          // 1 interlaced, 2 progressive
  uint32_t frameRate;     // frame-rate code
  uint32_t aspect;        // 1 4:3, 2 16:9
  uint32_t formatCode;    // the board's colour-format word (inputs of type 5, 6, 9)
  uint32_t videoPresent;  // the picture is there
  uint8_t pcSignal;       // 1 for a computer timing
};
static_assert(offsetof(TMW_VIDEO_PROPERTIES, frameRate) == 12);
static_assert(offsetof(TMW_VIDEO_PROPERTIES, videoPresent) == 24);
static_assert(offsetof(TMW_VIDEO_PROPERTIES, pcSignal) == 28);
static_assert(sizeof(TMW_VIDEO_PROPERTIES) == 32);

// The main video output's format.
struct TMW_VIDEO_OUTPUT_PROPERTIES {
  uint32_t width;
  uint32_t height;
  uint32_t scan;        // 1 interlaced, 2 progressive
  uint32_t rate;        // frame-rate code
  uint32_t aspect;      // 1 when the output configuration's aspect word is 2, else 2
  uint32_t outputType;  // 9 for board output type 1, 0 for type 2, type - 2 for 3 to 10
};
static_assert(sizeof(TMW_VIDEO_OUTPUT_PROPERTIES) == 24);
