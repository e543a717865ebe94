// The rows of the channel lists of both skin families, each showing one
// `Structures::ChannelData` record given through the list forms' row-data
// pair (GetData answers the record, SetData binds one, hiding the row for
// anything else): its number (major, dot, minor; a minor of -2 shows none),
// its name and one indicator. First family: the channel-scan row with its
// signal meter (`ChannelScanItem`) and the master row with its list icon
// (`MasterItem`). Second family: the master-list, favourite-list and scan
// rows (`MasterListItem`, `FavoriteListItem`, `ChannelScanItemSTB`) and the
// channel-lock row (`ChannelLocksItem`: a lock toggle beside a `Button0`
// with the number and the name). The list rows' navigators stop at the ends
// of their list by the record's first-row and last-row flags.
#pragma once

#include <cstdint>

#include "tvapp/gui/data/channel_table.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/button.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_button0.h"
#include "tvapp/gui/widgets/looks/skin_toggle.h"

namespace SkinBin {

// The seven views of a channel row, children of the row in this order.
struct ChannelRowLook : Look {
  Views::Rectangle* Background;
  Views::Frame* Frame;
  Views::Text* Major;
  Views::Text* Dot;
  Views::Text* Minor;
  Views::Text* Name;
  Views::ImageList* Indicator;  // the signal meter, list icon or marker
};
// The rows' looks: the same views, each look's class slot its own Init.
struct KOVA_ChannelScanItem : ChannelRowLook {
  static void Init(XObject* self, XObject* owner);
};
struct KOVA_MasterItem : ChannelRowLook {
  static void Init(XObject* self, XObject* owner);
};
struct QuillonMasterListItem : ChannelRowLook {
  static void Init(XObject* self, XObject* owner);
};
struct QuillonFavoriteListItem : ChannelRowLook {
  static void Init(XObject* self, XObject* owner);
};
struct QuillonChannelScanItemSTB : ChannelRowLook {
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass KOVA_ChannelScanItemClass;
extern const LookClass KOVA_MasterItemClass;
extern const LookClass QuillonMasterListItemClass;
extern const LookClass QuillonFavoriteListItemClass;
extern const LookClass QuillonChannelScanItemSTBClass;

// ---- the first family

struct ChannelScanItem : ::Button::ButtonClass {
  KOVA_ChannelScanItem* look;
  Structures::ChannelData* Channel;

  // Stores the object when it is a channel record, else none; answers the record.
  Structures::ChannelData* OnSetData(XObject* object);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static XObject* SetData(XObject* self, XObject* object);
  static void OnSetNavUp(XObject* self, uint8_t on);
  static void OnSetNavDown(XObject* self, uint8_t on);
  // Its class slots that run the family's shared bodies.
  static void SetBounds(XObject* self, const KitRect* bounds);
  static XObject* GetData(XObject* self);
};
extern ::Button::ButtonKitClass ChannelScanItemClass;

struct MasterItem : ::Button::ButtonClass {
  KOVA_MasterItem* look;
  Structures::ChannelData* Channel;

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static XObject* SetData(XObject* self, XObject* object);
  // Its class slots that run the family's shared bodies.
  static void SetBounds(XObject* self, const KitRect* bounds);
  static XObject* GetData(XObject* self);
};
extern ::Button::ButtonKitClass MasterItemClass;

// ---- the second family

struct MasterListItem : ButtonClass {
  QuillonMasterListItem* look;
  int32_t Marked;  // 1 hides the list marker for good
  Structures::ChannelData* Channel;

  void OnSetMarked(int32_t marked);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static XObject* SetData(XObject* self, XObject* object);
  // Its class slots that run the family's shared bodies.
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void SetBounds(XObject* self, const KitRect* bounds);
  static XObject* GetData(XObject* self);
};
extern ButtonClassKitClass MasterListItemClass;

struct FavoriteListItem : ButtonClass {
  QuillonFavoriteListItem* look;
  Structures::ChannelData* Channel;

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static XObject* SetData(XObject* self, XObject* object);
  // Its class slots that run the family's shared bodies.
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void SetBounds(XObject* self, const KitRect* bounds);
  static XObject* GetData(XObject* self);
};
extern ButtonClassKitClass FavoriteListItemClass;

struct ChannelScanItemSTB : ButtonClass {
  QuillonChannelScanItemSTB* look;
  Structures::ChannelData* Channel;

  Structures::ChannelData* OnSetData(XObject* object);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static XObject* SetData(XObject* self, XObject* object);
  static void OnSetNavUp(XObject* self, uint8_t on);
  static void OnSetNavDown(XObject* self, uint8_t on);
  // Its class slots that run the family's shared bodies.
  static void SetBounds(XObject* self, const KitRect* bounds);
  static XObject* GetData(XObject* self);
};
extern ButtonClassKitClass ChannelScanItemSTBClass;

struct QuillonChannelLocksItem : Look {
  ToggleButton* Lock;
  Button0* Plain;  // the number as its caption, the name as its second caption

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass QuillonChannelLocksItemClass;

struct ChannelLocksItem : ::Button::ButtonClass {
  QuillonChannelLocksItem* look;
  Structures::ChannelData* Channel;

  // Stores the object when it is a channel record, else none (and hides the row).
  Structures::ChannelData* OnSetData(XObject* object);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static XObject* SetData(XObject* self, XObject* object);
  // Its class slots that run the family's shared bodies.
  static XObject* GetData(XObject* self);
};
extern ::Button::ButtonKitClass ChannelLocksItemClass;

// The meters' strip and frame for a signal strength in percent.
struct MeterFrame {
  const Resources::Bitmap* strip;
  int32_t frame;
};
MeterFrame first_family_meter(uint32_t strength);
MeterFrame second_family_meter(uint32_t strength);

// Where the second family's name view starts for the "No Channels" placeholder.
inline constexpr int32_t kNoChannelsNameLeftDefault = 48;
inline constexpr int32_t kNoChannelsNameLeftOther = 30;

}  // namespace SkinBin
