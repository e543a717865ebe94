// The line-21 decoder's own records and operations: the pair router
// (cc608_route.cpp), the caption and text channels drawn through the
// caption window model (cc608_channel.cpp), the link recogniser of the
// second text service and the pair description (cc608_text.cpp), and the
// XDS packet decoder (xds.cpp). The decoder calls them through
// decode/adccLine21.h; everything here runs under the decodeLock.
#pragma once

#include <cstdint>

#include "tvapp/TMW/ADCC/state/adccState.h"

struct AdccDecodeState;

inline constexpr uint32_t CC608_ROWS = 15;
inline constexpr uint32_t CC608_COLUMNS = 32;
inline constexpr uint32_t CC608_ROW_RECORDS = 8;
inline constexpr uint8_t CC608_NO_WINDOW = 255;
inline constexpr int8_t CC608_NO_ROW = -1;

enum : uint8_t { CC608_ROLL_UP = 0, CC608_PAINT_ON = 1, CC608_POP_ON = 2, CC608_MODE_NONE = 3 };
enum : uint8_t { CC608_KIND_CAPTION = 0, CC608_KIND_TEXT = 1, CC608_KIND_NONE = 2 };
// Record flags.
inline constexpr uint8_t CC608_ARTICLE_NAME = 1u << 0;
inline constexpr uint8_t CC608_IN_LINK = 1u << 1;
inline constexpr uint8_t CC608_PEN_PENDING = 1u << 2;
inline constexpr uint8_t CC608_ATTR_PENDING = 1u << 5;

// Cell codes beside the characters 0x20-0x7F.
inline constexpr uint16_t CC608_LITERAL = 0x8000;

// One caption row: its cells, the attribute it starts with, its window.
struct Cc608Row {
  uint16_t cells[CC608_COLUMNS];
  uint16_t start_attribute;
  uint8_t window;
  int8_t next;  // free list
};

// A caption memory: row records by screen row, its free list, its used
// rows oldest first.
struct Cc608Memory {
  int8_t slot[CC608_ROWS];
  int8_t free_head;
  int8_t used[CC608_ROW_RECORDS];
  uint8_t used_count;
  uint8_t base_window;
  uint8_t visible;
};

// The link recogniser's state of a text record.
struct Eia746Link {
  uint8_t state;  // 0 start of a word, 1 URL, 2 attribute, 4 ordinary text
  uint8_t url_seen;
  uint8_t length;
  char buffer[32];
  uint8_t escape_digits;  // hex digits still expected of a %XX escape
  uint8_t escape_value;
};

// The service record of one line-21 service (caption or text).
struct Cc608Record {
  uint8_t mode;
  uint8_t service;  // 1-8
  uint8_t window;   // current window id, CC608_NO_WINDOW none
  uint8_t cursor_row;
  uint8_t cursor_column;
  uint8_t pen_row;
  uint8_t pen_column;
  uint8_t base_row;
  uint8_t depth;
  uint8_t flags;
  uint16_t attribute;
  uint8_t displayed;
  uint8_t article_page;
  Cc608Memory memory[2];
  Cc608Row rows[CC608_ROW_RECORDS];
  AdccPenAttributes pen;
  AdccPenColor color;
  Eia746Link link;
};

struct Cc608Field {
  uint8_t channel;  // 0 or 1
  uint8_t xds_mode;
  uint8_t last1;
  uint8_t last2;
};

struct Cc608Channel {
  uint8_t kind;
  Cc608Record caption;
  Cc608Record text;
};

// ---- XDS ----------------------------------------------------------------------------------

inline constexpr uint32_t XDS_BYTES = 36;
inline constexpr uint32_t XDS_PROGRAM_TYPES = 23;
inline constexpr uint32_t XDS_OTHER_TYPES = 4;
inline constexpr uint8_t XDS_IDLE = 7;

struct XdsAssembler {
  uint8_t bytes[XDS_BYTES];
  uint8_t length;
  uint8_t current;  // 1 for the current class
  uint8_t type;
  uint8_t klass;
};

// The memories of the current or the future class.
struct XdsClassMemory {
  uint8_t id[4];
  uint8_t length[2];
  char name[38];
  uint8_t advisory[2];
};

struct XdsState {
  XdsAssembler current[XDS_PROGRAM_TYPES];
  XdsAssembler future[XDS_PROGRAM_TYPES];
  XdsAssembler channel[XDS_OTHER_TYPES];
  XdsAssembler misc[XDS_OTHER_TYPES];
  uint8_t klass;  // 7 idle
  uint8_t type;
  uint8_t nothing_received;
  EDM_XDS_PROGRAM record[2];  // 0 current, 1 future
  XdsClassMemory memory[2];
  uint8_t held_advisory[2];
  uint8_t rating_held;
  uint32_t posted_rating;
  uint32_t posted_path;
  uint8_t posted_bytes[2];
  uint8_t rating_posted;
  uint32_t advisory_ms;  // time of the last current content advisory, 0 none
  char call_letters[36];
  uint8_t call_letters_valid;
  uint8_t time_of_day[6];
  uint8_t time_received;
  uint8_t time_zone;
  uint32_t expiry;  // GPS seconds, 0 none
};

// ---- The decoder ----------------------------------------------------------------------------

struct Cc608Decoder {
  Cc608Field fields[2];
  Cc608Channel channels[4];  // field 1 channels 1, 2; field 2 channels 1, 2
  uint8_t ready;
  XdsState xds;
};

// Router (cc608_route.cpp).
int32_t cc608_decode_pair(AdccInstance* instance, Cc608Decoder* state, uint32_t field, uint32_t byte1, uint32_t byte2);
int32_t cc608_reset(AdccInstance* instance, Cc608Decoder* state);
int32_t cc608_erase_selected(AdccInstance* instance, Cc608Decoder* state);
bool cc608_odd_parity(uint32_t byte);
// The decoder of an instance (in its decode state), or none.
Cc608Decoder* cc608_state(AdccInstance* instance);

// Channel (cc608_channel.cpp); each under the serviceLock.
void cc608_channel_init(Cc608Record* record, uint32_t service);
void cc608_misc_control(AdccInstance* instance, Cc608Record* record, uint32_t code);
void cc608_pac(AdccInstance* instance, Cc608Record* record, uint32_t byte1, uint32_t byte2);
void cc608_text_pac(AdccInstance* instance, Cc608Record* record, uint32_t byte1, uint32_t byte2);
void cc608_tab_offset(AdccInstance* instance, Cc608Record* record, uint32_t byte2);
void cc608_attribute(AdccInstance* instance, Cc608Record* record, uint32_t byte1, uint32_t byte2);
void cc608_background(AdccInstance* instance, Cc608Record* record, uint32_t byte2);
void cc608_foreground(AdccInstance* instance, Cc608Record* record, uint32_t byte2);
void cc608_extended_char(AdccInstance* instance, Cc608Record* record, uint32_t byte1, uint32_t byte2);
void cc608_chars(AdccInstance* instance, Cc608Record* record, uint32_t byte1, uint32_t byte2);
// Writes one cell code at the cursor.
void cc608_put_cell(AdccInstance* instance, Cc608Record* record, uint16_t code);
// A cell code as 708 bytes (1 or 2); answers the count.
uint32_t cc608_translate(uint16_t code, uint8_t out[2]);

// Text records and links (cc608_text.cpp).
void cc608_text_chars(AdccInstance* instance, Cc608Record* record, uint32_t byte1, uint32_t byte2);
uint16_t eia746_link_char(AdccInstance* instance, Cc608Record* record, uint32_t character);
uint16_t eia746_display_filter(AdccInstance* instance, Cc608Record* record, uint32_t character);
void eia746_reset(Cc608Record* record);
const char* cc608_describe_pair(uint32_t byte1, uint32_t byte2);

// XDS (xds.cpp).
void xds_pair(AdccInstance* instance, XdsState* xds, uint32_t byte1, uint32_t byte2);
void xds_reset(AdccInstance* instance, XdsState* xds, bool current, bool future, bool channel, bool misc);
void xds_init(AdccInstance* instance, XdsState* xds);
uint32_t xds_rating_word(uint32_t b1, uint32_t b2);
