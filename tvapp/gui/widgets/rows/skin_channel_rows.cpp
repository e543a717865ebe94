// The channel-list rows of both families and their looks.
#include "tvapp/gui/widgets/rows/skin_channel_rows.h"

#include <string>

#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace SkinBin {

namespace {

template <typename R>
R* as(XObject* self) {
  return static_cast<R*>(self);
}

Structures::ChannelData* channel_of(XObject* object) {
  return kit_as<Structures::ChannelData>(object, Structures::ChannelDataClass);
}

Core::String* decimal(int32_t n) { return kit_string_c(std::to_string(n).c_str()); }

// One of the row's number or name texts: the skin's book face, vertically centred, sized to its text.
Views::Text* row_text(XObject* row, uint32_t colour, bool right) {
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

struct RowLayout {
  uint32_t number_colour, name_colour;
  KitRect major, dot, minor, name;
  const char *major_text, *minor_text, *name_text;
};

void build_views(XObject* row, ChannelRowLook* look, const RowLayout& l) {
  look->Background = kit_rectangle(row, {0, 0, 0, 0}, 0xFF3B3B3B);
  look->Frame = kit_frame_view(row, {0, 0, 0, 0}, nullptr);
  look->Major = row_text(row, l.number_colour, true);
  look->Dot = row_text(row, l.number_colour, false);
  look->Minor = row_text(row, l.number_colour, false);
  look->Name = row_text(row, l.name_colour, false);
  look->Indicator = kit_image_list(row, {0, 0, 0, 0}, nullptr);
}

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
  kit_view_show(look->Major, 1);
  const bool has_minor = minor != -2;
  if (has_minor) kit_text_set(look->Minor, decimal(minor));
  kit_view_show(look->Dot, has_minor);
  kit_view_show(look->Minor, has_minor);
}

Core::String* major_or_blank(int32_t major) { return major < 0 ? kit_string_c("_") : decimal(major); }

// A major number view reading "_" hides the whole number.
void hide_blank_number(ChannelRowLook* look) {
  if (!kit_string_equal(look->Major->String, kit_string_c("_"))) return;
  kit_view_show(look->Major, 0);
  kit_view_show(look->Dot, 0);
  kit_view_show(look->Minor, 0);
}

void meter(ChannelRowLook* look, MeterFrame m) {
  kit_image_list_set_bitmap(look->Indicator, m.strip);
  kit_image_list_set_frame(look->Indicator, m.frame);
}

// The first family's looks: the group's bounds, frame and background over the whole row.
template <typename R>
void kova_set_bounds(XObject* self, const KitRect* r) {
  R* row = as<R>(self);
  kit_view_set_bounds(row, *r);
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
  kit_view_move_to(i, w - kit_view_width(i) - gap, i->bounds.y1);
}

// The list rows' focus: the base's frame and navigator, then the navigator's
// up and down arrows stopping at the ends of the list.
template <typename R>
void stop_at_list_ends(R* row) {
  if (row->FocusFrame) kit_view_show(row->FocusFrame, 1);
  if (!row->Navigator) return;
  kit_view_show(row->Navigator, 1);
  row->Navigator->SetLeftArrow(row->LeftArrow);
  row->Navigator->SetRightArrow(row->RightArrow);
  row->Navigator->SetDownArrow(row->Channel && row->Channel->LastRow ? 0 : 1);
  row->Navigator->SetUpArrow(row->Channel && row->Channel->FirstRow ? 0 : 1);
}

template <typename R>
XObject* get_channel(XObject* self) {
  return as<R>(self)->Channel;
}

#define ROW_LOOK_SLOTS(prefix, R)                                               \
  void prefix##_done(XObject* self) { destroy_look(self, as<R>(self)->look); }  \
  void prefix##_reinit(XObject* self) { reinit_look(self, as<R>(self)->look); } \
  void prefix##_mark(XObject* self) {                                           \
    kit_mark(as<R>(self)->Channel);                                             \
    mark_look(self, as<R>(self)->look);                                         \
  }

// ---- SkinBin::ChannelScanItem with SkinBin::KOVA_ChannelScanItem

void kova_scan_init(XObject* self, XObject*) {
  auto* row = as<ChannelScanItem>(self);
  ChannelRowLook* look = row->look;
  const RowLayout l{0xFFFFFFFF,       0xFFFFFFFF, {4, 5, 34, 28}, {35, 5, 41, 28}, {41, 5, 71, 28},
                    {90, 5, 199, 28}, "000",      "000",          "Channel Name"};
  build_views(row, look, l);
  kit_set_bounds(row, {0, 0, 310, 30});
  style_views(look, l);
  kit_view_set_bounds(look->Background, {240, 10, 340, 110});
  kit_view_set_bounds(look->Frame, {0, 0, 320, 30});
  kit_image_list_set_frame_size(look->Indicator, 64, 18);
  kit_image_list_set_frame(look->Indicator, 7);
  kit_image_list_set_bitmap(look->Indicator, &kSkinSignalStrong);
  kit_view_set_bounds(look->Indicator, {237, 6, 301, 24});
}

XObject* scan_set_data(XObject* self, XObject* object) {
  auto* row = as<ChannelScanItem>(self);
  Structures::ChannelData* c = row->OnSetData(object);
  if (!row->look) return c;
  if (!c) {
    kit_view_show(row, 0);
    return nullptr;
  }
  show_number(row->look, decimal(c->Major), c->Minor);
  kit_text_set(row->look->Name, c->Name);
  meter(row->look, first_family_meter(c->SignalStrength));
  kit_view_show(row, 1);
  return c;
}

#define NAV_NOW(prefix, R, name, field, setter)                          \
  void prefix##_##name(XObject* self, uint8_t on) {                      \
    R* row = as<R>(self);                                                \
    ::Button::ButtonClass::name(self, on);                               \
    if (row->look && row->Navigator) row->Navigator->setter(row->field); \
  }
NAV_NOW(scan, ChannelScanItem, OnSetNavUp, UpArrow, SetUpArrow)
NAV_NOW(scan, ChannelScanItem, OnSetNavDown, DownArrow, SetDownArrow)
NAV_NOW(stb, ChannelScanItemSTB, OnSetNavUp, UpArrow, SetUpArrow)
NAV_NOW(stb, ChannelScanItemSTB, OnSetNavDown, DownArrow, SetDownArrow)
#undef NAV_NOW

const LookEntry kScanLooks[] = {{0, &KOVA_ChannelScanItemClass}, {0, nullptr}};
void scan_init(XObject* self) {
  kit_view_set_bounds(as<ChannelScanItem>(self), {0, 0, 320, 30});
  create_look(self, as<ChannelScanItem>(self)->look, kScanLooks);
}
ROW_LOOK_SLOTS(scan, ChannelScanItem)

// ---- SkinBin::MasterItem with SkinBin::KOVA_MasterItem

void kova_master_init(XObject* self, XObject*) {
  auto* row = as<MasterItem>(self);
  ChannelRowLook* look = row->look;
  const RowLayout l{0xFFF43E19,       0xFFFFFFFF, {5, 5, 35, 28}, {36, 5, 42, 28}, {43, 5, 73, 28},
                    {84, 5, 193, 28}, "00",       "000",          "Channel Name"};
  build_views(row, look, l);
  kit_view_show(row, 0);
  style_views(look, l);
  kit_image_list_set_bitmap(look->Indicator, &kSkinListMarker);
  kit_image_list_set_frame_size(look->Indicator, 25, 25);
  kit_image_list_set_auto_size(look->Indicator, 1);
  kit_image_list_set_frame(look->Indicator, 0);
  kit_view_set_bounds(look->Indicator, {265, 3, 290, 28});
  kit_set_bounds(row, {0, 0, 306, 30});
}

XObject* master_set_data(XObject* self, XObject* object) {
  auto* row = as<MasterItem>(self);
  if (!row->look) return object;
  row->Channel = channel_of(object);
  if (Structures::ChannelData* c = row->Channel) {
    show_number(row->look, major_or_blank(c->Major), c->Minor);
    kit_text_set(row->look->Name, c->Name);
    kit_image_list_set_frame(row->look->Indicator, c->ListFlag ? 1 : 0);
    kit_view_show(row, 1);
  } else {
    kit_view_show(row, 0);
  }
  hide_blank_number(row->look);
  return row->Channel;
}

int32_t master_focus_changed(XObject* self, uint8_t focused) {
  auto* row = as<MasterItem>(self);
  const int32_t result = ::Button::ButtonClass::OnFocusChanged(self, focused);
  if (!row->look) return result;
  if (!focused) {
    ::Button::hide_focus_companions(row->FocusFrame, row->Navigator);
    return result;
  }
  stop_at_list_ends(row);
  kit_raise(row->OnFocus, row);
  return result;
}

const LookEntry kMasterLooks[] = {{0, &KOVA_MasterItemClass}, {0, nullptr}};
void master_init(XObject* self) {
  kit_view_set_bounds(as<MasterItem>(self), {0, 0, 320, 30});
  create_look(self, as<MasterItem>(self)->look, kMasterLooks);
}
ROW_LOOK_SLOTS(master, MasterItem)

// ---- the second family's master, favourite and scan rows

constexpr uint32_t kQuillonText = 0xFFDDDDDD;

void quillon_views(XObject* row, ChannelRowLook* look, const RowLayout& l) {
  build_views(row, look, l);
  style_views(look, l);
  kit_view_set_bounds(look->Background, {240, 10, 340, 110});
  kit_view_set_bounds(look->Frame, {0, 0, 320, 30});
}

void marker(ChannelRowLook* look, const Resources::Bitmap* strip) {
  kit_image_list_set_bitmap(look->Indicator, strip);
  kit_image_list_set_frame_size(look->Indicator, 25, 25);
  kit_view_set_bounds(look->Indicator, {265, 3, 290, 28});
  kit_image_list_set_auto_size(look->Indicator, 1);
  kit_image_list_set_frame(look->Indicator, 0);
}

constexpr RowLayout kMasterListLayout{
    kQuillonText, kQuillonText, {-2, 5, 28, 28}, {29, 5, 35, 28}, {36, 5, 66, 28}, {79, 5, 188, 28},
    "00",         "00",         "Channel Name"};
constexpr RowLayout kFavouriteLayout{kQuillonText,     kQuillonText, {6, 5, 26, 28}, {27, 5, 33, 28}, {34, 5, 64, 28},
                                     {66, 5, 175, 28}, "00",         "00",           "Channel Name"};
constexpr RowLayout kScanSTBLayout{kQuillonText,     kQuillonText, {8, 5, 28, 28}, {29, 5, 35, 28}, {35, 5, 65, 28},
                                   {62, 5, 124, 28}, "00",         "00",           "Channel"};

void quillon_master_init(XObject* self, XObject*) {
  auto* row = as<MasterListItem>(self);
  quillon_views(row, row->look, kMasterListLayout);
  kit_view_show(row, 0);
  marker(row->look, &kSkinListMarker);
  kit_set_bounds(row, {0, 0, 250, 30});
}

void quillon_favourite_init(XObject* self, XObject*) {
  auto* row = as<FavoriteListItem>(self);
  quillon_views(row, row->look, kFavouriteLayout);
  marker(row->look, &kSkinFavouriteMarker);
  kit_set_bounds(row, {0, 0, 306, 30});
}

void quillon_scan_init(XObject* self, XObject*) {
  auto* row = as<ChannelScanItemSTB>(self);
  ChannelRowLook* look = row->look;
  quillon_views(row, look, kScanSTBLayout);
  kit_image_list_set_bitmap(look->Indicator, &kSkinSignalHigh);
  kit_image_list_set_frame_size(look->Indicator, 64, 18);
  kit_image_list_set_frame(look->Indicator, 7);
  kit_view_set_bounds(look->Indicator, {137, 6, 191, 24});
  kit_set_bounds(row, {0, 0, 200, 30});
}

// The master and favourite rows' record: `member` is the flag their indicator shows.
template <typename R>
XObject* list_row_set_data(R* row, XObject* object, uint8_t Structures::ChannelData::* member, int32_t name_left) {
  if (!row->look) return nullptr;
  ChannelRowLook* look = row->look;
  row->Channel = channel_of(object);
  if (Structures::ChannelData* c = row->Channel) {
    show_number(look, major_or_blank(c->Major), c->Minor);
    kit_text_set(look->Name, c->Name);
    int32_t left = name_left;
    if (is_no_channels(c->Name)) left = kit_language() == 0 ? kNoChannelsNameLeftDefault : kNoChannelsNameLeftOther;
    kit_view_move_to(look->Name, left, look->Name->bounds.y1);
    kit_image_list_set_frame(look->Indicator, c->*member ? 1 : 0);
    kit_view_show(row, 1);
  } else {
    kit_view_show(row, 0);
  }
  hide_blank_number(look);
  return row->Channel;
}

XObject* quillon_master_set_data(XObject* self, XObject* object) {
  return list_row_set_data(as<MasterListItem>(self), object, &Structures::ChannelData::ListFlag,
                           kMasterListLayout.name.x1);
}
XObject* quillon_favourite_set_data(XObject* self, XObject* object) {
  return list_row_set_data(as<FavoriteListItem>(self), object, &Structures::ChannelData::InList,
                           kFavouriteLayout.name.x1);
}

XObject* quillon_scan_set_data(XObject* self, XObject* object) {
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

template <typename R>
int32_t list_row_focus_changed(XObject* self, uint8_t focused) {
  R* row = as<R>(self);
  const int32_t result = ::Button::ButtonClass::OnFocusChanged(self, focused);
  if (!row->look) return result;
  if (focused) {
    stop_at_list_ends(row);
  } else {
    ::Button::hide_focus_companions(row->FocusFrame, row->Navigator);
  }
  return result;
}

const LookEntry kMasterListLooks[] = {{0, &QuillonMasterListItemClass}, {0, nullptr}};
const LookEntry kFavouriteLooks[] = {{0, &QuillonFavoriteListItemClass}, {0, nullptr}};
const LookEntry kScanSTBLooks[] = {{0, &QuillonChannelScanItemSTBClass}, {0, nullptr}};

void master_list_init(XObject* self) {
  kit_view_set_bounds(as<MasterListItem>(self), {0, 0, 320, 30});
  create_look(self, as<MasterListItem>(self)->look, kMasterListLooks);
}
void favourite_init(XObject* self) {
  kit_view_set_bounds(as<FavoriteListItem>(self), {0, 0, 320, 30});
  create_look(self, as<FavoriteListItem>(self)->look, kFavouriteLooks);
}
void stb_init(XObject* self) {
  kit_view_set_bounds(as<ChannelScanItemSTB>(self), {0, 0, 320, 30});
  create_look(self, as<ChannelScanItemSTB>(self)->look, kScanSTBLooks);
}
ROW_LOOK_SLOTS(master_list, MasterListItem)
ROW_LOOK_SLOTS(favourite, FavoriteListItem)
ROW_LOOK_SLOTS(stb, ChannelScanItemSTB)

// ---- SkinBin::ChannelLocksItem with SkinBin::QuillonChannelLocksItem

XObject* locks_set_data(XObject* self, XObject* object) {
  auto* row = as<ChannelLocksItem>(self);
  Structures::ChannelData* c = row->OnSetData(object);
  if (!c || !row->look) return c;
  Button0* plain = row->look->Plain;
  Core::String* number = nullptr;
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
  kit_view_show(row, 1);
  return c;
}

int32_t locks_focus_changed(XObject* self, uint8_t focused) {
  auto* row = as<ChannelLocksItem>(self);
  const int32_t result = ::Button::ButtonClass::OnFocusChanged(self, focused);
  if (!row->look) return result;
  if (!focused) {
    ::Button::hide_focus_companions(row->FocusFrame, row->Navigator);
    return result;
  }
  const KitRect part = kit_rect_move(row->look->Plain->bounds, row->bounds.x1, row->bounds.y1);
  const uint8_t up = row->Channel && row->Channel->FirstRow ? 0 : 1;
  const uint8_t arrows[4] = {up, row->DownArrow, row->LeftArrow, row->RightArrow};
  ::Button::show_focus_companions(row->FocusFrame, row->Navigator, part, arrows);
  return result;
}

void quillon_locks_init(XObject* self, XObject*) {
  auto* row = as<ChannelLocksItem>(self);
  QuillonChannelLocksItem* look = row->look;
  look->Lock = static_cast<ToggleButton*>(kit_new(&ToggleButtonClass, row));
  look->Plain = static_cast<Button0*>(kit_new(&Button0Class, row));
  kit_view_set_bounds(row, {0, 0, 230, 30});
  ToggleButton* lock = look->Lock;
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
  plain->OnSetCaption(no_channels_text());
  plain->OnSetFrameNormal(&kSkinCellFrame);
  plain->OnSetFrameFocused(&kSkinCellFrame);
  plain->OnSetFrameSelected(&kSkinCellFrame);
  plain->OnSetTextColorFocused(0xFFDDDDDD);
  plain->OnSetTextColorNormal(0xFFDDDDDD);
  plain->OnSetTextColorSelected(0xFFDDDDDD);
  plain->OnSetCaptionInset(8);
  plain->OnSetSecondCaption(nullptr);
  plain->FocusFrame = row->FocusFrame;
  plain->Navigator = row->Navigator;
}

const LookEntry kLocksLooks[] = {{0, &QuillonChannelLocksItemClass}, {0, nullptr}};
void locks_init(XObject* self) {
  kit_view_set_bounds(as<ChannelLocksItem>(self), {0, 0, 320, 30});
  create_look(self, as<ChannelLocksItem>(self)->look, kLocksLooks);
}
ROW_LOOK_SLOTS(locks, ChannelLocksItem)

#undef ROW_LOOK_SLOTS

}  // namespace

MeterFrame first_family_meter(uint32_t strength) {
  const uint32_t level = (strength * 7u) / 100u;
  if (level == 0) return {&kSkinSignalWeak, 1};
  if (level <= 2) return {&kSkinSignalWeak, static_cast<int32_t>(level)};
  if (level <= 7) return {&kSkinSignalStrong, static_cast<int32_t>(level)};
  return {&kSkinSignalStrong, 7};
}

MeterFrame second_family_meter(uint32_t strength) {
  const uint32_t level = (7u * strength) / 100u;
  if (level == 0) return {&kSkinSignalLow, 1};
  if (level <= 2) return {&kSkinSignalLow, static_cast<int32_t>(level)};
  if (level <= 6) return {&kSkinSignalHigh, static_cast<int32_t>(level)};
  return {&kSkinSignalHigh, 6};
}

const LookClass KOVA_ChannelScanItemClass = {"SkinBin::KOVA_ChannelScanItem", sizeof(ChannelRowLook), nullptr,
                                             kova_scan_init};
const LookClass KOVA_MasterItemClass = {"SkinBin::KOVA_MasterItem", sizeof(ChannelRowLook), nullptr, kova_master_init};
const LookClass QuillonMasterListItemClass = {"SkinBin::QuillonMasterListItem", sizeof(ChannelRowLook), nullptr,
                                              quillon_master_init};
const LookClass QuillonFavoriteListItemClass = {"SkinBin::QuillonFavoriteListItem", sizeof(ChannelRowLook), nullptr,
                                                quillon_favourite_init};
const LookClass QuillonChannelScanItemSTBClass = {"SkinBin::QuillonChannelScanItemSTB", sizeof(ChannelRowLook), nullptr,
                                                  quillon_scan_init};
const LookClass QuillonChannelLocksItemClass = {"SkinBin::QuillonChannelLocksItem", sizeof(QuillonChannelLocksItem),
                                                nullptr, quillon_locks_init};

Structures::ChannelData* ChannelScanItem::OnSetData(XObject* object) { return Channel = channel_of(object); }
Structures::ChannelData* ChannelScanItemSTB::OnSetData(XObject* object) { return Channel = channel_of(object); }
Structures::ChannelData* ChannelLocksItem::OnSetData(XObject* object) {
  Channel = channel_of(object);
  if (!Channel) kit_view_show(this, 0);
  return Channel;
}

void MasterListItem::OnSetMarked(int32_t marked) {
  Marked = marked;
  if (look && marked == 1) kit_view_show(look->Indicator, 0);
}

::Button::ButtonKitClass ChannelScanItemClass = widget_class<::Button::ButtonKitClass>(
    "SkinBin::ChannelScanItem", &::Button::ButtonClassClass, sizeof(ChannelScanItem), [](::Button::ButtonKitClass& c) {
      c.Init = scan_init;
      c.ReInit = scan_reinit;
      c.Done = scan_done;
      c.Mark = scan_mark;
      c.SetBounds = kova_set_bounds<ChannelScanItem>;
      c.GetData = get_channel<ChannelScanItem>;
      c.SetData = scan_set_data;
      c.OnSetNavUp = scan_OnSetNavUp;
      c.OnSetNavDown = scan_OnSetNavDown;
    });

::Button::ButtonKitClass MasterItemClass = widget_class<::Button::ButtonKitClass>(
    "SkinBin::MasterItem", &::Button::ButtonClassClass, sizeof(MasterItem), [](::Button::ButtonKitClass& c) {
      c.Init = master_init;
      c.ReInit = master_reinit;
      c.Done = master_done;
      c.Mark = master_mark;
      c.OnFocusChanged = master_focus_changed;
      c.SetBounds = kova_set_bounds<MasterItem>;
      c.GetData = get_channel<MasterItem>;
      c.SetData = master_set_data;
    });

ButtonClassKitClass MasterListItemClass = widget_class<ButtonClassKitClass>(
    "SkinBin::MasterListItem", &ButtonClassClass, sizeof(MasterListItem), [](ButtonClassKitClass& c) {
      c.Init = master_list_init;
      c.ReInit = master_list_reinit;
      c.Done = master_list_done;
      c.Mark = master_list_mark;
      c.OnFocusChanged = list_row_focus_changed<MasterListItem>;
      c.SetBounds = quillon_set_bounds<MasterListItem, 0>;
      c.GetData = get_channel<MasterListItem>;
      c.SetData = quillon_master_set_data;
    });

ButtonClassKitClass FavoriteListItemClass = widget_class<ButtonClassKitClass>(
    "SkinBin::FavoriteListItem", &ButtonClassClass, sizeof(FavoriteListItem), [](ButtonClassKitClass& c) {
      c.Init = favourite_init;
      c.ReInit = favourite_reinit;
      c.Done = favourite_done;
      c.Mark = favourite_mark;
      c.OnFocusChanged = list_row_focus_changed<FavoriteListItem>;
      c.SetBounds = quillon_set_bounds<FavoriteListItem, 0>;
      c.GetData = get_channel<FavoriteListItem>;
      c.SetData = quillon_favourite_set_data;
    });

ButtonClassKitClass ChannelScanItemSTBClass = widget_class<ButtonClassKitClass>(
    "SkinBin::ChannelScanItemSTB", &ButtonClassClass, sizeof(ChannelScanItemSTB), [](ButtonClassKitClass& c) {
      c.Init = stb_init;
      c.ReInit = stb_reinit;
      c.Done = stb_done;
      c.Mark = stb_mark;
      c.SetBounds = quillon_set_bounds<ChannelScanItemSTB, 6>;
      c.GetData = get_channel<ChannelScanItemSTB>;
      c.SetData = quillon_scan_set_data;
      c.OnSetNavUp = stb_OnSetNavUp;
      c.OnSetNavDown = stb_OnSetNavDown;
    });

::Button::ButtonKitClass ChannelLocksItemClass =
    widget_class<::Button::ButtonKitClass>("SkinBin::ChannelLocksItem", &::Button::ButtonClassClass,
                                           sizeof(ChannelLocksItem), [](::Button::ButtonKitClass& c) {
                                             c.Init = locks_init;
                                             c.ReInit = locks_reinit;
                                             c.Done = locks_done;
                                             c.Mark = locks_mark;
                                             c.OnFocusChanged = locks_focus_changed;
                                             c.GetData = get_channel<ChannelLocksItem>;
                                             c.SetData = locks_set_data;
                                           });

}  // namespace SkinBin
