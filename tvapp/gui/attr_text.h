// The attributed-text engine: UTF-16 text with inline markup (fonts,
// colours, images, underlining, links), paragraphs with alignment, margins
// and backgrounds, and layouts of up to three columns, parsed for a width
// into a display list of positioned records and drawn through the graphics
// port alone. Fonts, bitmaps and colours are chosen by index from an
// attribute set the caller fills.
//
// Markup: {img[b|m|t]n[.f]} image n (frame f), {fntn}, {clrn}, {ul+}, {ul-},
// {lnk:name} ... {lnk}; {par[c|j|l|r][left[,right[,top[,bottom]]]][:c]};
// {lay[w1[,w2[,w3]]]} with {col[b|m|t][margins][:c]} per column and {end};
// lengths are pixels or per cent ("50%"), a column width may be "*". A
// newline ends a line, "^" is an invisible break, "~" a soft hyphen and
// "%" takes the next character literally.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/gui/gen_port.h"

// The attribute set: one heap block of 24 + 4 x (fonts + bitmaps + colours) bytes.
struct AttrSet {
  int32_t fontCount;
  int32_t bitmapCount;
  int32_t colorCount;
  GenFontRecord** fonts;
  GenBitmapRecord** bitmaps;
  uint32_t* colors;
};
static_assert(sizeof(AttrSet) == 24);

// Display-list record kinds (16-bit values; coordinates relative to the
// group the record lies in, lengths counting 16-bit values and the record's
// own header).
inline constexpr int16_t kAttrGroup = 'G';      // x1, y1, x2, y2, length, content x offset
inline constexpr int16_t kAttrRect = 'R';       // x1, y1, x2, y2, colour index
inline constexpr int16_t kAttrText = 'T';       // x, baseline y, length, font, colour, characters
inline constexpr int16_t kAttrJustified = 'J';  // as text, then the width
inline constexpr int16_t kAttrImage = 'I';      // x, top y, bitmap, frame
inline constexpr int16_t kAttrLink = 'L';       // length, the name's characters, 0
inline constexpr int16_t kAttrArea = 'A';       // x1, y1, x2, y2, baseline

// The values before the characters of a text run, and a justified run's
// header with its width: a run of n characters has length 6 + n or 7 + n.
inline constexpr int16_t kAttrTextHeader = 6;
inline constexpr int16_t kAttrJustifiedHeader = 7;

// One link of a parsed text.
struct AttrLinkEntry {
  const int16_t* record;  // its link record
  uint32_t areaCount;
  int32_t x, y;  // the origin of the group it lies in
};
static_assert(sizeof(AttrLinkEntry) == 16);

// A parsed text: one heap block, the list and the link table after the header.
struct AttrText {
  uint32_t valueCount;
  int16_t* list;
  uint32_t linkCount;
  AttrLinkEntry* links;  // none without links
};
static_assert(sizeof(AttrText) == 16);

AttrSet* AttrSet_Create(int32_t fonts, int32_t bitmaps, int32_t colors);
void AttrSet_Free(AttrSet* set);
int32_t AttrSet_GetFontCount(const AttrSet* set);
int32_t AttrSet_GetBitmapCount(const AttrSet* set);
int32_t AttrSet_GetColorCount(const AttrSet* set);
void AttrSet_SetFont(AttrSet* set, int32_t index, GenFontRecord* font);
void AttrSet_SetBitmap(AttrSet* set, int32_t index, GenBitmapRecord* bitmap);
void AttrSet_SetColor(AttrSet* set, int32_t index, uint32_t colour);

AttrText* AttrText_Parse(const AttrSet* set, const uint16_t* string, int32_t width);

// Results of AttrText_Load.
inline constexpr int32_t kAttrOk = 0;
inline constexpr int32_t kAttrBadArgument = -1;  // no list, or no place for the text
inline constexpr int32_t kAttrBadList = -2;      // truncated, unknown or overlong records
inline constexpr int32_t kAttrNoMemory = -3;

// A text from a stored display list of `count` values. Lists written before
// the run lengths counted their header (a run of n characters stored as n)
// are read too and given the current form. A stored list does not say its
// form: the rule is that a list that reads whole in the current form is
// taken in it, and only a list that does not is tried in the old form. Its
// limit: an old list each of whose runs holds at least its header's worth
// of characters (6, 7 for a justified run) and whose runs' last 6 (7)
// values happen to read as whole records of the current form is taken in
// the current form and misread: a run of six characters "Rabcde" becomes
// an empty run and a rectangle. A list written in the current form is never
// misread. Every record must lie inside its group and the list, and the
// groups must hold their records exactly.
int32_t AttrText_Load(const int16_t* values, uint32_t count, AttrText** text);
void AttrText_Free(AttrText* text);
// clip: x1, y1, x2, y2 (exclusive), or none for the whole bitmap.
void AttrText_Draw(GenBitmapRecord* bitmap, const int32_t* clip, int32_t x, int32_t y, const AttrSet* set,
                   const AttrText* text, uint32_t blend, uint8_t opacity);
int32_t AttrText_GetSize(const AttrText* text, int32_t* width, int32_t* height);
int32_t AttrText_GetLinkCount(const AttrText* text);
const int16_t* AttrText_GetLinkName(const AttrText* text, int32_t link);
int32_t AttrText_GetLinkAreaCount(const AttrText* text, int32_t link);
void AttrText_GetLinkArea(const AttrText* text, int32_t link, int32_t area, int32_t* rect);
int32_t AttrText_GetLinkBaseline(const AttrText* text, int32_t link, int32_t area);
