// The US TV rating grid (us_tv_ratings.h).
#include "tvapp/gui/dialogs/us_tv_ratings.h"

#include "parental_texts.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace USATVRatings {

namespace {

// Builds the grid from constant tables and drives it through one record per cell. Init turns the
// tables into buttons and linked records, then reads the block states. An arrow key reaches
// HandleEvent, which follows the current record's neighbour pointer, while activating a button
// runs Toggle, which writes to the middleware and reads every cell back. Both work from Current
// and not from the focused button, so the two have to move together. Mark and Done cover the
// objects that Init creates.
constexpr int32_t kNone = -1;
constexpr uint32_t kLabelColour = 0xFFDDDDDD;
constexpr int32_t kFocusMargin = 5;

// The position in the table is the cell's index, which the neighbour columns, the block lists and
// the Records array all use, so a row can't be moved alone. Bounds are left, top, right, bottom:
// {60, 49, 92, 81} is a 32 by 32 square. Neighbours need not be mutual: Up from cells 7, 9, 12 and
// 15 leads to 6, but Down from 6 leads only to 7.
struct CellSpec {
  int16_t rating, group, content;
  KitRect bounds;
  int32_t up, down, left, right;
  uint32_t help;  // the cell's help text
};

// clang-format off
// Cell: rating, group, content, bounds, then the neighbours up, down, left, right.
constexpr std::array<CellSpec, kCells> kSpecs = {{
    {0, 0, 0, {60, 49, 92, 81},    kNone, 1,     kNone, kNone, kParentalTexts_HELP_TV_Y},
    {1, 0, 0, {60, 91, 92, 123},   0,     2,     kNone, 6,     kParentalTexts_HELP_TV_Y7},
    {2, 1, 0, {60, 133, 92, 165},  1,     3,     kNone, kNone, kParentalTexts_HELP_TV_G},
    {3, 1, 0, {60, 175, 92, 207},  2,     4,     kNone, 7,     kParentalTexts_HELP_TV_PG},
    {4, 1, 0, {60, 217, 92, 249},  3,     5,     kNone, 8,     kParentalTexts_HELP_TV_14},
    {5, 1, 0, {60, 259, 92, 291},  4,     kNone, kNone, 11,    kParentalTexts_HELP_TV_MA},
    {1, 0, 4, {101, 91, 133, 123}, kNone, 7,     1,     kNone, kParentalTexts_HELP_TV_Y7_FV},
    {3, 1, 1, {138, 175, 170, 207}, 6,    8,     3,     9,     kParentalTexts_HELP_TV_PG_D},
    {4, 1, 1, {137, 217, 169, 249}, 7,    11,    4,     10,    kParentalTexts_HELP_TV_14_D},
    {3, 1, 3, {175, 174, 207, 206}, 6,    10,    7,     12,    kParentalTexts_HELP_TV_PG_L},
    {4, 1, 3, {174, 216, 206, 248}, 9,    11,    8,     13,    kParentalTexts_HELP_TV_14_L},
    {5, 1, 3, {174, 258, 206, 290}, 10,   kNone, 5,     14,    kParentalTexts_HELP_TV_MA_L},
    {3, 1, 5, {212, 175, 244, 207}, 6,    13,    9,     15,    kParentalTexts_HELP_TV_PG_S},
    {4, 1, 5, {211, 217, 243, 249}, 12,   14,    10,    16,    kParentalTexts_HELP_TV_14_S},
    {5, 1, 5, {211, 259, 243, 291}, 13,   kNone, 11,    17,    kParentalTexts_HELP_TV_MA_S},
    {3, 1, 2, {248, 175, 280, 207}, 6,    16,    12,    kNone, kParentalTexts_HELP_TV_PG_V},
    {4, 1, 2, {248, 217, 280, 249}, 15,   17,    13,    kNone, kParentalTexts_HELP_TV_14_V},
    {5, 1, 2, {248, 259, 280, 291}, 16,   kNone, 14,    kNone, kParentalTexts_HELP_TV_MA_V},
}};

// The further cells written when a whole-rating cell is toggled, one list for each direction. The
// counts tell how much of each fixed-size array is in use; the rest is zero, which would otherwise
// read as cell 0.
struct Lists {
  int32_t cell;
  std::array<int32_t, kListLength> block;
  int32_t blockCount;
  std::array<int32_t, kListLength> unblock;
  int32_t unblockCount;
};
// The two directions differ on purpose of the data: blocking cell 3 also blocks 7, 9, 12 and 15
// and everything in the rows of cells 4 and 5, while unblocking it frees only 7, 9, 12 and 15. The
// longest list, for cell 2, fills all 14 places, so a longer one needs a larger kListLength.
constexpr std::array<Lists, 6> kLists = {{
    {0, {6, 1}, 2, {}, 0},
    {1, {6}, 1, {6}, 1},
    {2, {3, 7, 9, 12, 15, 4, 8, 10, 13, 16, 5, 11, 14, 17}, 14, {}, 0},
    {3, {7, 9, 12, 15, 4, 8, 10, 13, 16, 5, 11, 14, 17}, 13, {7, 9, 12, 15}, 4},
    {4, {8, 10, 13, 16, 5, 11, 14, 17}, 8, {8, 10, 13, 16}, 4},
    {5, {11, 14, 17}, 3, {11, 14, 17, 8}, 4},
}};

// The column headers (FV, D, L, S, V) and the row labels (TV-Y to TV-MA).
struct LabelSpec {
  KitRect bounds;
  uint32_t text;
};
constexpr std::array<LabelSpec, 11> kLabels = {{
    {{108, 15, 127, 38}, kParentalTexts_COLUMN_FV}, {{150, 15, 161, 38}, kParentalTexts_COLUMN_D},
    {{186, 15, 195, 38}, kParentalTexts_COLUMN_L},  {{223, 15, 233, 38}, kParentalTexts_COLUMN_S},
    {{259, 15, 269, 38}, kParentalTexts_COLUMN_V},
    {{3, 56, 49, 79}, kParentalTexts_ROW_TV_Y},     {{3, 98, 47, 121}, kParentalTexts_ROW_TV_Y7},
    {{3, 140, 39, 163}, kParentalTexts_ROW_TV_G},   {{3, 182, 49, 205}, kParentalTexts_ROW_TV_PG},
    {{3, 224, 48, 247}, kParentalTexts_ROW_TV_14},  {{3, 266, 52, 289}, kParentalTexts_ROW_TV_MA},
}};
// clang-format on

USATVRatingArraySTB* as_grid(XObject* self) { return static_cast<USATVRatingArraySTB*>(self); }

Core::String* text(uint32_t id) { return kit_text({&kParentalTexts, id}); }

// Tests only for kNone; any other index must be 0 to 17. The record must already exist, or the
// link would be null and read as an edge of the grid.
USATVRatingData* neighbour(USATVRatingArraySTB* g, int32_t cell) {
  return cell == kNone ? nullptr : g->Records[static_cast<size_t>(cell)];
}

// The middleware call takes group before rating, the reverse of the order in the cell table.
void set_blocked(USATVRatingArraySTB* g, const USATVRatingData* d, bool blocked) {
  Structures::USTVRating::SetBlocked(g->Access, d->group, d->rating, d->content, blocked ? 1 : 0);
}

// Changes Current and the focus together, since nothing here derives one from the other.
void make_current(USATVRatingArraySTB* g, USATVRatingData* d) {
  g->Current = d;
  kit_focus(d->button);
}

}  // namespace

void USATVRatingData::Mark(XObject* self) {
  auto* d = static_cast<USATVRatingData*>(self);
  kit_mark(d->up);
  kit_mark(d->down);
  kit_mark(d->left);
  kit_mark(d->right);
  kit_mark(d->button);
}

KitClass USATVRatingDataClass =
    widget_class<KitClass>("USATVRatings::USATVRatingData", &XObjectClass, sizeof(USATVRatingData),
                           [](KitClass& c) { c.Mark = USATVRatingData::Mark; });

// An index outside 0 to 17 gives null, so callers can pass an unchecked list entry and test the
// result.
USATVRatingData* USATVRatings_Record(const USATVRatingArraySTB* grid, int32_t cell) {
  return cell >= 0 && cell < kCells ? grid->Records[static_cast<size_t>(cell)] : nullptr;
}

int32_t USATVRatings_CurrentCell(const USATVRatingArraySTB* grid) {
  for (int32_t i = 0; i < kCells; ++i) {
    if (grid->Records[static_cast<size_t>(i)] == grid->Current) return i;
  }
  return -1;
}

// Needs Access and all the records and buttons in place, so it can't run before Init has made them
// or after Done. It doesn't raise OnActivity.
void USATVRatingArraySTB::Refresh() {
  for (USATVRatingData* d : Records) {
    d->blocked = Structures::USTVRating::IsBlocked(Access, d->group, d->rating, d->content) ? 1 : 0;
    d->button->SetLocked(d->blocked);
  }
}

// The direction is the opposite of the state last read, not of a new read. Blocking cell 3 makes
// 14 writes, its own and 13 from the list, followed by a single refresh.
void USATVRatingArraySTB::Toggle() {
  USATVRatingData* d = Current;
  if (!d) return;
  const bool block = !d->blocked;
  set_blocked(this, d, block);
  const auto& list = block ? d->blockList : d->unblockList;
  const int32_t count = block ? d->blockCount : d->unblockCount;
  for (int32_t i = 0; i < count && i < kListLength; ++i) {
    if (USATVRatingData* other = USATVRatings_Record(this, list[static_cast<size_t>(i)]))
      set_blocked(this, other, block);
  }
  // Comes after all the writes, so that changes the middleware made by itself show too, and before
  // the signal, so that the receiver finds the new states.
  Refresh();
  kit_raise(OnActivity, this);
}

void USATVRatingArraySTB::ToggleSlot(XObject* self, XObject*) { as_grid(self)->Toggle(); }

int32_t USATVRatingArraySTB::HandleEvent(XObject* self, XObject* event) {
  USATVRatingArraySTB* g = as_grid(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  // Key releases, events that aren't keys and a grid without a current cell go to the base class.
  if (!key || !key->Down || !g->Current) return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
  USATVRatingData* d = g->Current;
  USATVRatingData* to = nullptr;
  switch (key->Code) {
    case kKeyUp: to = d->up; break;
    case kKeyDown: to = d->down; break;
    case kKeyRight: to = d->right; break;
    case kKeyLeft:
      // With no cell to the left the key goes to the base class, unconsumed here and without
      // raising OnActivity. The other three directions are consumed even at an edge.
      if (!d->left) return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
      to = d->left;
      break;
    default: return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
  }
  // At an edge the focus stays put, but the key still counts as activity and returns 1.
  if (to) make_current(g, to);
  kit_raise(g->OnActivity, g);
  return 1;
}

void USATVRatingArraySTB::Init(XObject* self) {
  USATVRatingArraySTB* g = as_grid(self);
  for (size_t i = 0; i < kLabels.size(); ++i) {
    Views::Text* t = kit_text_view(g, kLabels[i].bounds, &kSkinBook20, text(kLabels[i].text));
    kit_text_set_colour(t, kLabelColour);
    g->Labels[i] = t;
  }
  g->FocusFrame = static_cast<SkinBin::FocusFrame*>(kit_new(&SkinBin::FocusFrameClass, g));
  g->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, g));
  g->FocusFrame->Margin = kFocusMargin;
  kit_view_show(g->Navigator, 0);
  g->Access = static_cast<Structures::USTVRating*>(kit_new(&Structures::USTVRatingClass, nullptr));
  // First pass: every button and record is made before any links are set, because links point
  // forward as well as back. Cell 1, for instance, has cell 6 on its right.
  for (size_t i = 0; i < kSpecs.size(); ++i) {
    auto* b = static_cast<SkinBin::USTVRatingButton*>(kit_new(&SkinBin::USTVRatingButtonClass, g));
    kit_set_bounds(b, kSpecs[i].bounds);
    b->SetCaption(kit_string(nullptr, 0));
    b->HelpText = text(kSpecs[i].help);
    b->FocusFrame = g->FocusFrame;
    b->Navigator = g->Navigator;
    b->OnActivate = kit_slot(g, USATVRatingArraySTB::ToggleSlot);
    g->Buttons[i] = b;
    auto* d = static_cast<USATVRatingData*>(kit_new(&USATVRatingDataClass, nullptr));
    d->rating = kSpecs[i].rating;
    d->group = kSpecs[i].group;
    d->content = kSpecs[i].content;
    d->button = b;
    g->Records[i] = d;
  }
  for (size_t i = 0; i < kSpecs.size(); ++i) {
    USATVRatingData* d = g->Records[i];
    d->up = neighbour(g, kSpecs[i].up);
    d->down = neighbour(g, kSpecs[i].down);
    d->left = neighbour(g, kSpecs[i].left);
    d->right = neighbour(g, kSpecs[i].right);
    SkinBin::USTVRatingButton* b = g->Buttons[i];
    b->SetNavUp(d->up != nullptr);
    b->SetNavDown(d->down != nullptr);
    // Set even where there is no left neighbour, because Left still has a use there: HandleEvent
    // passes it on to the base class.
    b->SetNavLeft(1);
    b->SetNavRight(d->right != nullptr);
  }
  // Only the six whole-rating cells, 0 to 5, are given lists.
  for (const Lists& l : kLists) {
    USATVRatingData* d = g->Records[static_cast<size_t>(l.cell)];
    d->blockList = l.block;
    d->blockCount = l.blockCount;
    d->unblockList = l.unblock;
    d->unblockCount = l.unblockCount;
  }
  g->RecordCount = kCells;
  kit_set_bounds(g, {0, 0, 290, 300});
  g->Current = g->Records[0];
  kit_group_focus(g, g->Buttons[0]);
  // Last, since it reads through Access and writes to each record and its button.
  g->Refresh();
}

// Fetches the label and help texts again and leaves states, focus and links as they are. Captions
// are empty, so they need no renewal.
void USATVRatingArraySTB::ReInit(XObject* self) {
  USATVRatingArraySTB* g = as_grid(self);
  for (size_t i = 0; i < kLabels.size(); ++i) kit_text_set(g->Labels[i], text(kLabels[i].text));
  for (size_t i = 0; i < kSpecs.size(); ++i) g->Buttons[i]->HelpText = text(kSpecs[i].help);
}

// Clearing Current also makes Toggle return at once and HandleEvent defer to the base class.
void USATVRatingArraySTB::Done(XObject* self) {
  USATVRatingArraySTB* g = as_grid(self);
  g->Labels.fill(nullptr);
  g->Buttons.fill(nullptr);
  g->Records.fill(nullptr);
  g->FocusFrame = nullptr;
  g->Navigator = nullptr;
  g->Current = nullptr;
  g->Access = nullptr;
}

// Any object pointer added to the grid needs a line here as well. The slot's receiver is included
// because the grid refers to it too.
void USATVRatingArraySTB::Mark(XObject* self) {
  USATVRatingArraySTB* g = as_grid(self);
  for (Views::Text* t : g->Labels) kit_mark(t);
  for (SkinBin::USTVRatingButton* b : g->Buttons) kit_mark(b);
  for (USATVRatingData* d : g->Records) kit_mark(d);
  kit_mark(g->FocusFrame);
  kit_mark(g->Navigator);
  kit_mark(g->Current);
  kit_mark(g->Access);
  kit_mark(g->OnActivity.receiver);
}

KeyRouters::KeyRoutingFormKitClass USATVRatingArraySTBClass = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "USATVRatings::USATVRatingArraySTB", &KeyRouters::KeyRoutingFormClass, sizeof(USATVRatingArraySTB),
    [](KeyRouters::KeyRoutingFormKitClass& c) {
      c.Init = USATVRatingArraySTB::Init;
      c.ReInit = USATVRatingArraySTB::ReInit;
      c.Done = USATVRatingArraySTB::Done;
      c.Mark = USATVRatingArraySTB::Mark;
      c.HandleEvent = USATVRatingArraySTB::HandleEvent;
    });

}  // namespace USATVRatings
