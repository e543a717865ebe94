// The channel-list rows of both families and their looks.
#include "tvapp/gui/widgets/rows/skin_channel_rows.h"

#include <string>

#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace SkinBin {

namespace {

// An unchecked cast: valid because each class table below hands its functions objects of its own
// class.
template <typename R>
R* as(XObject* self) {
  return static_cast<R*>(self);
}

// A checked cast, unlike as(): an object of another class gives null, which the rows treat as
// nothing bound.
Structures::ChannelData* channel_of(XObject* object) {
  return kit_as<Structures::ChannelData>(object, Structures::ChannelDataClass);
}

Core::String* decimal(int32_t n) { return kit_string_c(std::to_string(n).c_str()); }

// One of the row's number or name texts: the skin's book face, vertically centred, sized to its text.
Views::Text* row_text(XObject* row, uint32_t colour, bool right) {
  // Created empty and without bounds; place_text supplies both once the layout is applied. The
  // major number is right-aligned so that its digits end at the dot, while the other texts start
  // from their left edge.
  Views::Text* t = kit_text_view(row, {0, 0, 0, 0}, nullptr, nullptr);
  kit_text_set_font(t, &kSkinBook23);
  kit_text_set_colour(t, colour);
  kit_text_set_align(t, right ? 2 : 0, 1);
  return t;
}

void place_text(Views::Text* t, const KitRect& at, const char* text) {
  kit_view_set_bounds(t, at);
  kit_text_set(t, kit_string_c(text));
  kit_text_set_auto_size(t, 1);
}

// What differs between the looks' number and name texts. Rectangles are in the row's coordinates,
// and the texts are placeholders that SetData replaces. For the master list and favourite rows
// name.x1 is also the place the name returns to on each binding.
struct RowLayout {
  uint32_t number_colour, name_colour;
  KitRect major, dot, minor, name;
  const char *major_text, *minor_text, *name_text;
};

// Fills the look's view pointers and gives the views their colours and font, but no bounds or
// bitmaps. It has to run before style_views and before kit_set_bounds on the row, since both write
// through these pointers.
void build_views(XObject* row, ChannelRowLook* look, const RowLayout& l) {
  look->Background = kit_rectangle(row, {0, 0, 0, 0}, 0xFF3B3B3B);
  look->Frame = kit_frame_view(row, {0, 0, 0, 0}, nullptr);
  look->Major = row_text(row, l.number_colour, true);
  look->Dot = row_text(row, l.number_colour, false);
  look->Minor = row_text(row, l.number_colour, false);
  look->Name = row_text(row, l.name_colour, false);
  look->Indicator = kit_image_list(row, {0, 0, 0, 0}, nullptr);
}

// Applies the layout to the views from build_views. The indicator is left out, because its strip,
// frame size and place differ from look to look and are set by the caller.
void style_views(ChannelRowLook* look, const RowLayout& l) {
  look->Background->Blend = 0;
  look->Background->Colour = 0xFF3B3B3B;
  kit_frame_set_centre(look->Frame, 0);
  kit_frame_set_bitmap(look->Frame, &kSkinCellFrame);
  place_text(look->Major, l.major, l.major_text);
  place_text(look->Dot, l.dot, ".");
  place_text(look->Minor, l.minor, l.minor_text);
  place_text(look->Name, l.name, l.name_text);
}

// Major, dot and minor: the minor (and the dot) only for a minor other than -2.
void show_number(ChannelRowLook* look, Core::String* major, int32_t minor) {
  kit_text_set(look->Major, major);
  // Shown explicitly because hide_blank_number may have hidden it for the previous record of the
  // same row.
  kit_view_show(look->Major, 1);
  // Major 7 with minor 1 reads "7.1"; with minor -2 it reads "7". In the second case the old minor
  // text stays in its view, but hidden.
  const bool has_minor = minor != -2;
  if (has_minor) kit_text_set(look->Minor, decimal(minor));
  kit_view_show(look->Dot, has_minor);
  kit_view_show(look->Minor, has_minor);
}

// The "_" is a marker for hide_blank_number rather than something to read: a negative major
// becomes "_" here and the number is then hidden there.
Core::String* major_or_blank(int32_t major) { return major < 0 ? kit_string_c("_") : decimal(major); }

// A major number view reading "_" hides the whole number.
void hide_blank_number(ChannelRowLook* look) {
  // Looks at the text in the view, not at the record, so it also works when no record is bound. It
  // must come after show_number, which makes the major visible again.
  if (!kit_string_equal(look->Major->String, kit_string_c("_"))) return;
  kit_view_show(look->Major, 0);
  kit_view_show(look->Dot, 0);
  kit_view_show(look->Minor, 0);
}

// Strip and frame are set as a pair because the frame number is chosen for that particular strip.
void meter(ChannelRowLook* look, MeterFrame m) {
  kit_image_list_set_bitmap(look->Indicator, m.strip);
  kit_image_list_set_frame(look->Indicator, m.frame);
}

// The first family's looks: the group's bounds, frame and background over the whole row.
template <typename R>
void kova_set_bounds(XObject* self, const KitRect* r) {
  R* row = as<R>(self);
  // The view-level setter is used on purpose: kit_set_bounds would go through the class table and
  // come back to this function. The row is sized first because its width and height are read just
  // below.
  kit_view_set_bounds(row, *r);
  // Without a look there are no views to stretch, and the row's own bounds are all that change.
  if (!row->look) return;
  const KitRect all{0, 0, kit_view_width(row), kit_view_height(row)};
  kit_view_set_bounds(row->look->Frame, all);
  kit_view_set_bounds(row->look->Background, all);
}

// The second family's: the indicator's right edge at the row's, less `gap`.
template <typename R, int32_t gap>
void quillon_set_bounds(XObject* self, const KitRect* r) {
  R* row = as<R>(self);
  kit_view_set_bounds(row, *r);
  if (!row->look) return;
  const int32_t w = kit_view_width(row);
  const KitRect all{0, 0, w, kit_view_height(row)};
  kit_view_set_bounds(row->look->Frame, all);
  kit_view_set_bounds(row->look->Background, all);
  Views::ImageList* i = row->look->Indicator;
  // A favourite row 306 wide with a 25 wide marker and no gap puts the marker at x 281. The
  // vertical place is kept as the look set it.
  kit_view_move_to(i, w - kit_view_width(i) - gap, i->bounds.y1);
}

// The list rows' focus: the base's frame and navigator, then the navigator's
// up and down arrows stopping at the ends of the list.
template <typename R>
void stop_at_list_ends(R* row) {
  // Called when a row gains focus, after the base class has run, so the arrows set here are the
  // ones that remain.
  if (row->FocusFrame) kit_view_show(row->FocusFrame, 1);
  if (!row->Navigator) return;
  kit_view_show(row->Navigator, 1);
  row->Navigator->SetLeftArrow(row->LeftArrow);
  row->Navigator->SetRightArrow(row->RightArrow);
  // Down and up come from the record's list position and not from the row's UpArrow and DownArrow
  // flags. A row with no record shows both, while left and right follow the row's flags.
  row->Navigator->SetDownArrow(row->Channel && row->Channel->LastRow ? 0 : 1);
  row->Navigator->SetUpArrow(row->Channel && row->Channel->FirstRow ? 0 : 1);
}

template <typename R>
XObject* get_channel(XObject* self) {
  return as<R>(self)->Channel;
}

// ---- SkinBin::ChannelScanItem with SkinBin::KOVA_ChannelScanItem

const LookEntry kScanLooks[] = {{0, &KOVA_ChannelScanItemClass}, {0, nullptr}};

// ---- SkinBin::MasterItem with SkinBin::KOVA_MasterItem

const LookEntry kMasterLooks[] = {{0, &KOVA_MasterItemClass}, {0, nullptr}};

// ---- the second family's master, favourite and scan rows

constexpr uint32_t kQuillonText = 0xFFDDDDDD;

// Shared start of the second family's looks. The caller still has to set up the indicator and then
// size the row, in that order.
void quillon_views(XObject* row, ChannelRowLook* look, const RowLayout& l) {
  build_views(row, look, l);
  style_views(look, l);
  // These two rectangles are provisional: the kit_set_bounds that closes each calling Init lays
  // background and frame over the whole row.
  kit_view_set_bounds(look->Background, {240, 10, 340, 110});
  kit_view_set_bounds(look->Frame, {0, 0, 320, 30});
}

// Sets up a two-state marker of 25 x 25 frames: frame 0 for a clear flag, frame 1 for a set one.
// The x given here is provisional, as quillon_set_bounds moves the marker to the row's right edge;
// the y of 3 stays.
void marker(ChannelRowLook* look, const Resources::Bitmap* strip) {
  kit_image_list_set_bitmap(look->Indicator, strip);
  kit_image_list_set_frame_size(look->Indicator, 25, 25);
  kit_view_set_bounds(look->Indicator, {265, 3, 290, 28});
  kit_image_list_set_auto_size(look->Indicator, 1);
  kit_image_list_set_frame(look->Indicator, 0);
}

// The name's left edge, 79, is read again by MasterListItem::SetData.
constexpr RowLayout kMasterListLayout{
    kQuillonText, kQuillonText, {-2, 5, 28, 28}, {29, 5, 35, 28}, {36, 5, 66, 28}, {79, 5, 188, 28},
    "00",         "00",         "Channel Name"};
// Here the name starts at 66, and FavoriteListItem::SetData reads that value again.
constexpr RowLayout kFavouriteLayout{kQuillonText,     kQuillonText, {6, 5, 26, 28}, {27, 5, 33, 28}, {34, 5, 64, 28},
                                     {66, 5, 175, 28}, "00",         "00",           "Channel Name"};
constexpr RowLayout kScanSTBLayout{kQuillonText,     kQuillonText, {8, 5, 28, 28}, {29, 5, 35, 28}, {35, 5, 65, 28},
                                   {62, 5, 124, 28}, "00",         "00",           "Channel"};

// The master and favourite rows' record: `member` is the flag their indicator shows.
template <typename R>
XObject* list_row_set_data(R* row, XObject* object, uint8_t Structures::ChannelData::* member, int32_t name_left) {
  // Without a look nothing is stored: the row keeps its earlier Channel and the caller gets null.
  // The scan and locks rows differ, as they store the record first.
  if (!row->look) return nullptr;
  ChannelRowLook* look = row->look;
  row->Channel = channel_of(object);
  if (Structures::ChannelData* c = row->Channel) {
    show_number(look, major_or_blank(c->Major), c->Minor);
    kit_text_set(look->Name, c->Name);
    // Worked out afresh on each binding, so a row that last showed the "no channels" entry goes
    // back to its normal left edge. That entry has a place of its own, which depends on whether
    // the language is 0.
    int32_t left = name_left;
    if (is_no_channels(c->Name)) left = kit_language() == 0 ? kNoChannelsNameLeftDefault : kNoChannelsNameLeftOther;
    kit_view_move_to(look->Name, left, look->Name->bounds.y1);
    // The pointer to member lets one function serve ListFlag for the master list and InList for
    // the favourites.
    kit_image_list_set_frame(look->Indicator, c->*member ? 1 : 0);
    kit_view_show(row, 1);
  } else {
    // Hides the row but leaves the last record's texts in the views; the next binding overwrites
    // them.
    kit_view_show(row, 0);
  }
  hide_blank_number(look);
  return row->Channel;
}

template <typename R>
int32_t list_row_focus_changed(XObject* self, uint8_t focused) {
  R* row = as<R>(self);
  // The base runs first and its result is what the caller gets on every path. It is called by name
  // in ::Button, so an override in the nearer base ButtonClassClass would not run for these rows.
  const int32_t result = ::Button::ButtonClass::OnFocusChanged(self, focused);
  if (!row->look) return result;
  if (focused) {
    stop_at_list_ends(row);
  } else {
    ::Button::hide_focus_companions(row->FocusFrame, row->Navigator);
  }
  return result;
}

// The list ends at the entry with the null class, not at the key: 0 is also the key of the real
// entry.
const LookEntry kMasterListLooks[] = {{0, &QuillonMasterListItemClass}, {0, nullptr}};
const LookEntry kFavouriteLooks[] = {{0, &QuillonFavoriteListItemClass}, {0, nullptr}};
const LookEntry kScanSTBLooks[] = {{0, &QuillonChannelScanItemSTBClass}, {0, nullptr}};

// ---- SkinBin::ChannelLocksItem with SkinBin::QuillonChannelLocksItem

const LookEntry kLocksLooks[] = {{0, &QuillonChannelLocksItemClass}, {0, nullptr}};

}  // namespace

// Turns a strength in percent into a strip and frame by whole-number division into sevenths. 60
// gives 420 / 100 = 4, the strong strip's frame 4; 42 gives 2 and is still weak; 43 gives 3 and is
// strong.
MeterFrame first_family_meter(uint32_t strength) {
  const uint32_t level = (strength * 7u) / 100u;
  // Up to 14 the division gives 0, which is drawn as frame 1, the same as level 1; frame 0 is
  // never returned.
  if (level == 0) return {&kSkinSignalWeak, 1};
  if (level <= 2) return {&kSkinSignalWeak, static_cast<int32_t>(level)};
  if (level <= 7) return {&kSkinSignalStrong, static_cast<int32_t>(level)};
  // Reached from 115 upwards, where the level would be 8 or more; the meter stays at its top
  // frame.
  return {&kSkinSignalStrong, 7};
}

// The same sevenths and the same change of strip between levels 2 and 3, but this family's top
// frame is 6. So 85 gives level 5 and frame 5, while 86 and 100 both end at frame 6.
MeterFrame second_family_meter(uint32_t strength) {
  const uint32_t level = (7u * strength) / 100u;
  if (level == 0) return {&kSkinSignalLow, 1};
  if (level <= 2) return {&kSkinSignalLow, static_cast<int32_t>(level)};
  if (level <= 6) return {&kSkinSignalHigh, static_cast<int32_t>(level)};
  return {&kSkinSignalHigh, 6};
}

void KOVA_ChannelScanItem::Init(XObject* self, XObject*) {
  auto* row = as<ChannelScanItem>(self);
  // create_look has to have stored the look in the row before this Init runs, because the views
  // are filled in through row->look.
  ChannelRowLook* look = row->look;
  const RowLayout l{0xFFFFFFFF,       0xFFFFFFFF, {4, 5, 34, 28}, {35, 5, 41, 28}, {41, 5, 71, 28},
                    {90, 5, 199, 28}, "000",      "000",          "Channel Name"};
  build_views(row, look, l);
  // Goes through the class's SetBounds, which writes to the frame and background, so the views
  // must already have been built.
  kit_set_bounds(row, {0, 0, 310, 30});
  style_views(look, l);
  // Set after the row's bounds, so these two rectangles stand until the next SetBounds call lays
  // both over the whole row.
  kit_view_set_bounds(look->Background, {240, 10, 340, 110});
  kit_view_set_bounds(look->Frame, {0, 0, 320, 30});
  kit_image_list_set_frame_size(look->Indicator, 64, 18);
  // A full meter as placeholder; SetData replaces both strip and frame from the record's strength.
  kit_image_list_set_frame(look->Indicator, 7);
  kit_image_list_set_bitmap(look->Indicator, &kSkinSignalStrong);
  // Exactly one 64 x 18 frame. This family's SetBounds does not move the indicator, so it stays
  // here when the row changes size.
  kit_view_set_bounds(look->Indicator, {237, 6, 301, 24});
}

// The instance size is that of ChannelRowLook, the type through which both the Init and the row
// reach the views.
const LookClass KOVA_ChannelScanItemClass = {"SkinBin::KOVA_ChannelScanItem", sizeof(ChannelRowLook), nullptr,
                                             KOVA_ChannelScanItem::Init};

void KOVA_MasterItem::Init(XObject* self, XObject*) {
  auto* row = as<MasterItem>(self);
  ChannelRowLook* look = row->look;
  const RowLayout l{0xFFF43E19,       0xFFFFFFFF, {5, 5, 35, 28}, {36, 5, 42, 28}, {43, 5, 73, 28},
                    {84, 5, 193, 28}, "00",       "000",          "Channel Name"};
  build_views(row, look, l);
  // Hidden until SetData binds a record, so the placeholder texts do not show.
  kit_view_show(row, 0);
  style_views(look, l);
  kit_image_list_set_bitmap(look->Indicator, &kSkinListMarker);
  kit_image_list_set_frame_size(look->Indicator, 25, 25);
  kit_image_list_set_auto_size(look->Indicator, 1);
  kit_image_list_set_frame(look->Indicator, 0);
  kit_view_set_bounds(look->Indicator, {265, 3, 290, 28});
  // Comes last and gives the frame and background their size, which nothing above has done for
  // this look.
  kit_set_bounds(row, {0, 0, 306, 30});
}

const LookClass KOVA_MasterItemClass = {"SkinBin::KOVA_MasterItem", sizeof(ChannelRowLook), nullptr,
                                        KOVA_MasterItem::Init};

void QuillonMasterListItem::Init(XObject* self, XObject*) {
  auto* row = as<MasterListItem>(self);
  quillon_views(row, row->look, kMasterListLayout);
  // Hidden until a record is bound, as in the first family's master row.
  kit_view_show(row, 0);
  marker(row->look, &kSkinListMarker);
  // Must follow marker(), since the class's SetBounds uses the indicator's width to place it: 250
  // - 25 puts it at x 225.
  kit_set_bounds(row, {0, 0, 250, 30});
}

const LookClass QuillonMasterListItemClass = {"SkinBin::QuillonMasterListItem", sizeof(ChannelRowLook), nullptr,
                                              QuillonMasterListItem::Init};

// Unlike the master list look, this one does not hide the row while it waits for a record.
void QuillonFavoriteListItem::Init(XObject* self, XObject*) {
  auto* row = as<FavoriteListItem>(self);
  quillon_views(row, row->look, kFavouriteLayout);
  marker(row->look, &kSkinFavouriteMarker);
  kit_set_bounds(row, {0, 0, 306, 30});
}

const LookClass QuillonFavoriteListItemClass = {"SkinBin::QuillonFavoriteListItem", sizeof(ChannelRowLook), nullptr,
                                                QuillonFavoriteListItem::Init};

void QuillonChannelScanItemSTB::Init(XObject* self, XObject*) {
  auto* row = as<ChannelScanItemSTB>(self);
  ChannelRowLook* look = row->look;
  quillon_views(row, look, kScanSTBLayout);
  kit_image_list_set_bitmap(look->Indicator, &kSkinSignalHigh);
  kit_image_list_set_frame_size(look->Indicator, 64, 18);
  kit_image_list_set_frame(look->Indicator, 7);
  kit_view_set_bounds(look->Indicator, {137, 6, 191, 24});
  // Places the meter as well: its bounds are 54 wide and the gap is 6, so it moves from x 137 to
  // 200 - 54 - 6 = 140.
  kit_set_bounds(row, {0, 0, 200, 30});
}

const LookClass QuillonChannelScanItemSTBClass = {"SkinBin::QuillonChannelScanItemSTB", sizeof(ChannelRowLook), nullptr,
                                                  QuillonChannelScanItemSTB::Init};

// Builds the row from two buttons, a lock at the left and a plain button for number and name,
// instead of the text views of the other rows.
void QuillonChannelLocksItem::Init(XObject* self, XObject*) {
  auto* row = as<ChannelLocksItem>(self);
  QuillonChannelLocksItem* look = row->look;
  look->Lock = static_cast<ToggleButton*>(kit_new(&ToggleButtonClass, row));
  look->Plain = static_cast<Button0*>(kit_new(&Button0Class, row));
  kit_view_set_bounds(row, {0, 0, 230, 30});
  ToggleButton* lock = look->Lock;
  // Neither button can take the focus, which stays on the row; the row then draws the focus frame
  // round the plain part itself.
  lock->focusable = 0;
  kit_set_bounds(lock, {0, 0, 35, 30});
  lock->SetColorNormal(0xFF3B3B3B);
  lock->SetColorFocused(0xFF3B3B3B);
  lock->SetCaption(nullptr);
  lock->SetFrameNormal(&kSkinCellFrame);
  lock->SetFrameFocused(&kSkinCellFrame);
  lock->SetFrameSelected(&kSkinCellFrame);
  lock->SetOnImage(&kSkinLock);
  lock->OnSetOn(0);
  Button0* plain = look->Plain;
  plain->focusable = 0;
  kit_set_bounds(plain, {41, 0, 230, 30});
  plain->Opacity = 255;
  plain->SetNavUp(0);
  plain->SetNavDown(0);
  plain->OnSetColorNormal(0xFF3B3B3B);
  plain->OnSetColorFocused(0xFF3B3B3B);
  // Stands in until SetData puts the channel number here and its name in the second caption.
  plain->OnSetCaption(no_channels_text());
  plain->OnSetFrameNormal(&kSkinCellFrame);
  plain->OnSetFrameFocused(&kSkinCellFrame);
  plain->OnSetFrameSelected(&kSkinCellFrame);
  plain->OnSetTextColorFocused(0xFFDDDDDD);
  plain->OnSetTextColorNormal(0xFFDDDDDD);
  plain->OnSetTextColorSelected(0xFFDDDDDD);
  plain->OnSetCaptionInset(8);
  plain->OnSetSecondCaption(nullptr);
  // Copied once, as the row has them when the look is built; a frame or navigator given to the row
  // later does not reach the button through here.
  plain->FocusFrame = row->FocusFrame;
  plain->Navigator = row->Navigator;
}

const LookClass QuillonChannelLocksItemClass = {"SkinBin::QuillonChannelLocksItem", sizeof(QuillonChannelLocksItem),
                                                nullptr, QuillonChannelLocksItem::Init};

// Stores the record, or null for an object of another class, and touches no view; SetData does the
// rest.
Structures::ChannelData* ChannelScanItem::OnSetData(XObject* object) { return Channel = channel_of(object); }
Structures::ChannelData* ChannelScanItemSTB::OnSetData(XObject* object) { return Channel = channel_of(object); }
// This version also hides the row when there is no record, which lets SetData return at once for
// null.
Structures::ChannelData* ChannelLocksItem::OnSetData(XObject* object) {
  Channel = channel_of(object);
  if (!Channel) kit_view_show(this, 0);
  return Channel;
}

void MasterListItem::OnSetMarked(int32_t marked) {
  Marked = marked;
  // Only the value 1 hides the indicator, and no other value brings it back here. Without a look
  // the value is still stored.
  if (look && marked == 1) kit_view_show(look->Indicator, 0);
}

void ChannelScanItem::Init(XObject* self) {
  // A starting size for the bare row, set at view level as there is no look yet; the look's Init
  // then gives the row its own size.
  kit_view_set_bounds(as<ChannelScanItem>(self), {0, 0, 320, 30});
  create_look(self, as<ChannelScanItem>(self)->look, kScanLooks);
}

void ChannelScanItem::ReInit(XObject* self) { reinit_look(self, as<ChannelScanItem>(self)->look); }

void ChannelScanItem::Done(XObject* self) { destroy_look(self, as<ChannelScanItem>(self)->look); }

// Reports the record and the look to the kit's marking pass. Channel is a plain pointer, so a
// record held by this row alone would not be seen without it.
void ChannelScanItem::Mark(XObject* self) {
  kit_mark(as<ChannelScanItem>(self)->Channel);
  mark_look(self, as<ChannelScanItem>(self)->look);
}

XObject* ChannelScanItem::SetData(XObject* self, XObject* object) {
  auto* row = as<ChannelScanItem>(self);
  // The record is stored before the look is checked, so GetData answers correctly even for a row
  // without a look.
  Structures::ChannelData* c = row->OnSetData(object);
  if (!row->look) return c;
  if (!c) {
    kit_view_show(row, 0);
    return nullptr;
  }
  // The major is written as it is, and hide_blank_number is not called: the "_" marker belongs to
  // the master and favourite rows.
  show_number(row->look, decimal(c->Major), c->Minor);
  kit_text_set(row->look->Name, c->Name);
  meter(row->look, first_family_meter(c->SignalStrength));
  kit_view_show(row, 1);
  return c;
}

void ChannelScanItem::OnSetNavUp(XObject* self, uint8_t on) {
  ChannelScanItem* row = as<ChannelScanItem>(self);
  ::Button::ButtonClass::OnSetNavUp(self, on);
  // Takes the arrow from UpArrow after the base setter has run, rather than from `on`, so the
  // navigator shows what the row holds.
  if (row->look && row->Navigator) row->Navigator->SetUpArrow(row->UpArrow);
}

void ChannelScanItem::OnSetNavDown(XObject* self, uint8_t on) {
  ChannelScanItem* row = as<ChannelScanItem>(self);
  ::Button::ButtonClass::OnSetNavDown(self, on);
  if (row->look && row->Navigator) row->Navigator->SetDownArrow(row->DownArrow);
}

void ChannelScanItem::SetBounds(XObject* self, const KitRect* bounds) {
  kova_set_bounds<ChannelScanItem>(self, bounds);
}
XObject* ChannelScanItem::GetData(XObject* self) { return get_channel<ChannelScanItem>(self); }

::Button::ButtonKitClass ChannelScanItemClass = widget_class<::Button::ButtonKitClass>(
    "SkinBin::ChannelScanItem", &::Button::ButtonClassClass, sizeof(ChannelScanItem), [](::Button::ButtonKitClass& c) {
      // Operations not assigned here, OnFocusChanged among them, stay those of the base class, so
      // scan rows do not stop their arrows at the list's ends.
      c.Init = ChannelScanItem::Init;
      c.ReInit = ChannelScanItem::ReInit;
      c.Done = ChannelScanItem::Done;
      c.Mark = ChannelScanItem::Mark;
      c.SetBounds = ChannelScanItem::SetBounds;
      c.GetData = ChannelScanItem::GetData;
      c.SetData = ChannelScanItem::SetData;
      c.OnSetNavUp = ChannelScanItem::OnSetNavUp;
      c.OnSetNavDown = ChannelScanItem::OnSetNavDown;
    });

void MasterItem::Init(XObject* self) {
  kit_view_set_bounds(as<MasterItem>(self), {0, 0, 320, 30});
  create_look(self, as<MasterItem>(self)->look, kMasterLooks);
}

void MasterItem::ReInit(XObject* self) { reinit_look(self, as<MasterItem>(self)->look); }

void MasterItem::Done(XObject* self) { destroy_look(self, as<MasterItem>(self)->look); }

void MasterItem::Mark(XObject* self) {
  kit_mark(as<MasterItem>(self)->Channel);
  mark_look(self, as<MasterItem>(self)->look);
}

int32_t MasterItem::OnFocusChanged(XObject* self, uint8_t focused) {
  auto* row = as<MasterItem>(self);
  const int32_t result = ::Button::ButtonClass::OnFocusChanged(self, focused);
  if (!row->look) return result;
  // A loss of focus hides the companions and returns before the OnFocus signal below, which this
  // method raises on gaining focus only.
  if (!focused) {
    ::Button::hide_focus_companions(row->FocusFrame, row->Navigator);
    return result;
  }
  stop_at_list_ends(row);
  // Raised last, so the handler finds the navigator's arrows already set for this row.
  kit_raise(row->OnFocus, row);
  return result;
}

XObject* MasterItem::SetData(XObject* self, XObject* object) {
  auto* row = as<MasterItem>(self);
  // Without a look the object is handed back unchanged and not stored, whereas list_row_set_data
  // returns null in that case.
  if (!row->look) return object;
  row->Channel = channel_of(object);
  if (Structures::ChannelData* c = row->Channel) {
    show_number(row->look, major_or_blank(c->Major), c->Minor);
    kit_text_set(row->look->Name, c->Name);
    // Frame 1 marks a channel whose ListFlag is set. The name keeps its fixed place here; this row
    // has no special case for the "no channels" entry.
    kit_image_list_set_frame(row->look->Indicator, c->ListFlag ? 1 : 0);
    kit_view_show(row, 1);
  } else {
    kit_view_show(row, 0);
  }
  hide_blank_number(row->look);
  return row->Channel;
}

void MasterItem::SetBounds(XObject* self, const KitRect* bounds) { kova_set_bounds<MasterItem>(self, bounds); }
XObject* MasterItem::GetData(XObject* self) { return get_channel<MasterItem>(self); }

::Button::ButtonKitClass MasterItemClass = widget_class<::Button::ButtonKitClass>(
    "SkinBin::MasterItem", &::Button::ButtonClassClass, sizeof(MasterItem), [](::Button::ButtonKitClass& c) {
      c.Init = MasterItem::Init;
      c.ReInit = MasterItem::ReInit;
      c.Done = MasterItem::Done;
      c.Mark = MasterItem::Mark;
      c.OnFocusChanged = MasterItem::OnFocusChanged;
      c.SetBounds = MasterItem::SetBounds;
      c.GetData = MasterItem::GetData;
      c.SetData = MasterItem::SetData;
    });

void MasterListItem::Init(XObject* self) {
  kit_view_set_bounds(as<MasterListItem>(self), {0, 0, 320, 30});
  create_look(self, as<MasterListItem>(self)->look, kMasterListLooks);
}

void MasterListItem::ReInit(XObject* self) { reinit_look(self, as<MasterListItem>(self)->look); }

void MasterListItem::Done(XObject* self) { destroy_look(self, as<MasterListItem>(self)->look); }

void MasterListItem::Mark(XObject* self) {
  kit_mark(as<MasterListItem>(self)->Channel);
  mark_look(self, as<MasterListItem>(self)->look);
}

// Binds through list_row_set_data with ListFlag as the marker's flag and 79 as the name's normal
// left edge.
XObject* MasterListItem::SetData(XObject* self, XObject* object) {
  return list_row_set_data(as<MasterListItem>(self), object, &Structures::ChannelData::ListFlag,
                           kMasterListLayout.name.x1);
}

int32_t MasterListItem::OnFocusChanged(XObject* self, uint8_t focused) {
  return list_row_focus_changed<MasterListItem>(self, focused);
}
// A gap of 0 sets the marker flush with the row's right edge.
void MasterListItem::SetBounds(XObject* self, const KitRect* bounds) {
  quillon_set_bounds<MasterListItem, 0>(self, bounds);
}
XObject* MasterListItem::GetData(XObject* self) { return get_channel<MasterListItem>(self); }

ButtonClassKitClass MasterListItemClass = widget_class<ButtonClassKitClass>(
    "SkinBin::MasterListItem", &ButtonClassClass, sizeof(MasterListItem), [](ButtonClassKitClass& c) {
      c.Init = MasterListItem::Init;
      c.ReInit = MasterListItem::ReInit;
      c.Done = MasterListItem::Done;
      c.Mark = MasterListItem::Mark;
      c.OnFocusChanged = MasterListItem::OnFocusChanged;
      c.SetBounds = MasterListItem::SetBounds;
      c.GetData = MasterListItem::GetData;
      c.SetData = MasterListItem::SetData;
    });

void FavoriteListItem::Init(XObject* self) {
  kit_view_set_bounds(as<FavoriteListItem>(self), {0, 0, 320, 30});
  create_look(self, as<FavoriteListItem>(self)->look, kFavouriteLooks);
}

void FavoriteListItem::ReInit(XObject* self) { reinit_look(self, as<FavoriteListItem>(self)->look); }

void FavoriteListItem::Done(XObject* self) { destroy_look(self, as<FavoriteListItem>(self)->look); }

void FavoriteListItem::Mark(XObject* self) {
  kit_mark(as<FavoriteListItem>(self)->Channel);
  mark_look(self, as<FavoriteListItem>(self)->look);
}

// As the master list row, but the marker shows InList and the name goes back to 66.
XObject* FavoriteListItem::SetData(XObject* self, XObject* object) {
  return list_row_set_data(as<FavoriteListItem>(self), object, &Structures::ChannelData::InList,
                           kFavouriteLayout.name.x1);
}

int32_t FavoriteListItem::OnFocusChanged(XObject* self, uint8_t focused) {
  return list_row_focus_changed<FavoriteListItem>(self, focused);
}
void FavoriteListItem::SetBounds(XObject* self, const KitRect* bounds) {
  quillon_set_bounds<FavoriteListItem, 0>(self, bounds);
}
XObject* FavoriteListItem::GetData(XObject* self) { return get_channel<FavoriteListItem>(self); }

ButtonClassKitClass FavoriteListItemClass = widget_class<ButtonClassKitClass>(
    "SkinBin::FavoriteListItem", &ButtonClassClass, sizeof(FavoriteListItem), [](ButtonClassKitClass& c) {
      c.Init = FavoriteListItem::Init;
      c.ReInit = FavoriteListItem::ReInit;
      c.Done = FavoriteListItem::Done;
      c.Mark = FavoriteListItem::Mark;
      c.OnFocusChanged = FavoriteListItem::OnFocusChanged;
      c.SetBounds = FavoriteListItem::SetBounds;
      c.GetData = FavoriteListItem::GetData;
      c.SetData = FavoriteListItem::SetData;
    });

void ChannelScanItemSTB::Init(XObject* self) {
  kit_view_set_bounds(as<ChannelScanItemSTB>(self), {0, 0, 320, 30});
  create_look(self, as<ChannelScanItemSTB>(self)->look, kScanSTBLooks);
}

void ChannelScanItemSTB::ReInit(XObject* self) { reinit_look(self, as<ChannelScanItemSTB>(self)->look); }

void ChannelScanItemSTB::Done(XObject* self) { destroy_look(self, as<ChannelScanItemSTB>(self)->look); }

void ChannelScanItemSTB::Mark(XObject* self) {
  kit_mark(as<ChannelScanItemSTB>(self)->Channel);
  mark_look(self, as<ChannelScanItemSTB>(self)->look);
}

// The same steps as ChannelScanItem::SetData, with the second family's meter: strength 100 shows
// frame 6 here and frame 7 there.
XObject* ChannelScanItemSTB::SetData(XObject* self, XObject* object) {
  auto* row = as<ChannelScanItemSTB>(self);
  Structures::ChannelData* c = row->OnSetData(object);
  if (!row->look) return c;
  if (!c) {
    kit_view_show(row, 0);
    return nullptr;
  }
  show_number(row->look, decimal(c->Major), c->Minor);
  kit_text_set(row->look->Name, c->Name);
  meter(row->look, second_family_meter(c->SignalStrength));
  kit_view_show(row, 1);
  return c;
}

void ChannelScanItemSTB::OnSetNavUp(XObject* self, uint8_t on) {
  ChannelScanItemSTB* row = as<ChannelScanItemSTB>(self);
  ::Button::ButtonClass::OnSetNavUp(self, on);
  if (row->look && row->Navigator) row->Navigator->SetUpArrow(row->UpArrow);
}

void ChannelScanItemSTB::OnSetNavDown(XObject* self, uint8_t on) {
  ChannelScanItemSTB* row = as<ChannelScanItemSTB>(self);
  ::Button::ButtonClass::OnSetNavDown(self, on);
  if (row->look && row->Navigator) row->Navigator->SetDownArrow(row->DownArrow);
}

// Keeps the meter 6 short of the row's right edge whenever the row is resized.
void ChannelScanItemSTB::SetBounds(XObject* self, const KitRect* bounds) {
  quillon_set_bounds<ChannelScanItemSTB, 6>(self, bounds);
}
XObject* ChannelScanItemSTB::GetData(XObject* self) { return get_channel<ChannelScanItemSTB>(self); }

ButtonClassKitClass ChannelScanItemSTBClass = widget_class<ButtonClassKitClass>(
    "SkinBin::ChannelScanItemSTB", &ButtonClassClass, sizeof(ChannelScanItemSTB), [](ButtonClassKitClass& c) {
      c.Init = ChannelScanItemSTB::Init;
      c.ReInit = ChannelScanItemSTB::ReInit;
      c.Done = ChannelScanItemSTB::Done;
      c.Mark = ChannelScanItemSTB::Mark;
      c.SetBounds = ChannelScanItemSTB::SetBounds;
      c.GetData = ChannelScanItemSTB::GetData;
      c.SetData = ChannelScanItemSTB::SetData;
      c.OnSetNavUp = ChannelScanItemSTB::OnSetNavUp;
      c.OnSetNavDown = ChannelScanItemSTB::OnSetNavDown;
    });

void ChannelLocksItem::Init(XObject* self) {
  kit_view_set_bounds(as<ChannelLocksItem>(self), {0, 0, 320, 30});
  create_look(self, as<ChannelLocksItem>(self)->look, kLocksLooks);
}

void ChannelLocksItem::ReInit(XObject* self) { reinit_look(self, as<ChannelLocksItem>(self)->look); }

void ChannelLocksItem::Done(XObject* self) { destroy_look(self, as<ChannelLocksItem>(self)->look); }

void ChannelLocksItem::Mark(XObject* self) {
  kit_mark(as<ChannelLocksItem>(self)->Channel);
  mark_look(self, as<ChannelLocksItem>(self)->look);
}

int32_t ChannelLocksItem::OnFocusChanged(XObject* self, uint8_t focused) {
  auto* row = as<ChannelLocksItem>(self);
  const int32_t result = ::Button::ButtonClass::OnFocusChanged(self, focused);
  if (!row->look) return result;
  if (!focused) {
    ::Button::hide_focus_companions(row->FocusFrame, row->Navigator);
    return result;
  }
  // The plain part's bounds moved into the parent's coordinates: for a row at (100, 60), {41, 0,
  // 230, 30} becomes {141, 60, 330, 90}. The focus frame therefore leaves the lock outside.
  const KitRect part = kit_rect_move(row->look->Plain->bounds, row->bounds.x1, row->bounds.y1);
  // Only the up arrow depends on the record; down follows the row's own flag, so LastRow has no
  // effect on this row.
  const uint8_t up = row->Channel && row->Channel->FirstRow ? 0 : 1;
  // The order is up, down, left, right.
  const uint8_t arrows[4] = {up, row->DownArrow, row->LeftArrow, row->RightArrow};
  ::Button::show_focus_companions(row->FocusFrame, row->Navigator, part, arrows);
  return result;
}

XObject* ChannelLocksItem::SetData(XObject* self, XObject* object) {
  auto* row = as<ChannelLocksItem>(self);
  Structures::ChannelData* c = row->OnSetData(object);
  // For null the row has already been hidden by OnSetData. Without a look the record is kept, but
  // nothing is drawn or shown.
  if (!c || !row->look) return c;
  Button0* plain = row->look->Plain;
  Core::String* number = nullptr;
  // 7 and 1 give "7.1", and 7 with any negative minor gives "7". A negative major leaves the
  // number null, so the button has no first caption and shows the name alone.
  if (c->Major >= 0) {
    std::string n = std::to_string(c->Major);
    if (c->Minor >= 0) {
      n += '.';
      n += std::to_string(c->Minor);
    }
    number = kit_string_c(n.c_str());
  }
  plain->OnSetCaption(number);
  plain->OnSetSecondCaption(c->Name);
  row->look->Lock->OnSetOn(c->Locked);
  // Needed because an earlier null record may have hidden the row.
  kit_view_show(row, 1);
  return c;
}

XObject* ChannelLocksItem::GetData(XObject* self) { return get_channel<ChannelLocksItem>(self); }

::Button::ButtonKitClass ChannelLocksItemClass =
    widget_class<::Button::ButtonKitClass>("SkinBin::ChannelLocksItem", &::Button::ButtonClassClass,
                                           sizeof(ChannelLocksItem), [](::Button::ButtonKitClass& c) {
                                             // SetBounds is not assigned, so nothing here moves
                                             // the lock and the plain button when the row is
                                             // resized; they keep the bounds from the look's Init.
                                             c.Init = ChannelLocksItem::Init;
                                             c.ReInit = ChannelLocksItem::ReInit;
                                             c.Done = ChannelLocksItem::Done;
                                             c.Mark = ChannelLocksItem::Mark;
                                             c.OnFocusChanged = ChannelLocksItem::OnFocusChanged;
                                             c.GetData = ChannelLocksItem::GetData;
                                             c.SetData = ChannelLocksItem::SetData;
                                           });

}  // namespace SkinBin
