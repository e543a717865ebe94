// The channel rows over the channels the real middleware found: the scan of
// the test stream (the data layer's fixture, channel_scan_fe_testing.h), the
// channel-map load into the GUI's table, and rows of both families bound to
// its records: 10.1 to 10.4 as dvbinfo lists the stream's virtual channels,
// with the names the map holds, the list ends, the meters by strength and the
// channel-lock row's number and name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/gui/data/channel_scan_fe_testing.h"
#include "tvapp/gui/widgets/rows/skin_channel_rows.h"
#include "widget_skin.h"

namespace {

using guidatatest::dvbinfo_channels;
using guidatatest::Key;

std::u16string text_of(const Views::Text* t) {
  return std::u16string(reinterpret_cast<const char16_t*>(kit_string_chars(t->String)));
}

template <typename R>
XObject* bind(R* row, XObject* record) {
  return kit_op(row, &Forms::CtrlKitClass::SetData, &Forms::CtrlClass)(row, record);
}

// The views a row's look holds (each row's look class has them all).
template <typename R>
SkinBin::ChannelRowLook* row_look(R* row) {
  return row->look;
}

class RowsOnTheScan : public guidatatest::ScannedStream {};

TEST_F(RowsOnTheScan, MasterScanAndLockRowsShowTheScannedChannels) {
  scan_and_wake();
  if (HasFatalFailure()) return;
  ASSERT_EQ(TMW_AddChannelToList(0, -1, -1), 0);
  auto* table = static_cast<Structures::TMW_Channels*>(kit_new(&Structures::TMW_ChannelsClass, nullptr));
  ASSERT_EQ(kit_add_root(table), 0);
  Structures::TMW_Channels::LoadFromChannelMap(table);
  const std::vector<Key> oracle = dvbinfo_channels();
  ASSERT_EQ(oracle.size(), 4u) << "dvbinfo's reading of the stream";
  ASSERT_EQ(table->Count, 4u);
  // A list page marks its ends and the master list's members.
  table->Channels[0]->FirstRow = 1;
  table->Channels[3]->LastRow = 1;
  for (uint32_t i = 0; i < table->Count; ++i) table->Channels[i]->ListFlag = 1;

  auto* form = static_cast<Core::Group*>(kit_new(&KeyRouters::KeyRoutingFormClass, nullptr));
  ASSERT_EQ(kit_add_root(form), 0);
  const char16_t* names[] = {u"KULX   ", u"TelXito", u"LightTV", u"Quest  "};
  const uint32_t strengths[] = {0, 43, 86, 100};
  for (uint32_t i = 0; i < table->Count; ++i) {
    Structures::ChannelData* c = table->Channels[i];
    c->SignalStrength = strengths[i];
    const std::u16string major = u"10", minor = std::u16string(1, static_cast<char16_t>(u'0' + oracle[i].minor));
    ASSERT_EQ(oracle[i].major, 10);

    auto* first = static_cast<SkinBin::MasterItem*>(kit_new(&SkinBin::MasterItemClass, form));
    auto* second = static_cast<SkinBin::MasterListItem*>(kit_new(&SkinBin::MasterListItemClass, form));
    for (SkinBin::ChannelRowLook* look : {row_look(first), row_look(second)}) ASSERT_NE(look, nullptr);
    EXPECT_EQ(bind(first, c), c);
    EXPECT_EQ(bind(second, c), c);
    for (SkinBin::ChannelRowLook* look : {row_look(first), row_look(second)}) {
      EXPECT_EQ(text_of(look->Major), major) << i;
      EXPECT_EQ(text_of(look->Minor), minor) << i;
      EXPECT_TRUE(look->Dot->visible && look->Minor->visible);
      EXPECT_EQ(text_of(look->Name), names[i]);
      EXPECT_EQ(look->Indicator->Frame, 1) << "in the master list";
    }
    EXPECT_TRUE(first->visible && second->visible);

    auto* scan = static_cast<SkinBin::ChannelScanItemSTB*>(kit_new(&SkinBin::ChannelScanItemSTBClass, form));
    bind(scan, c);
    const SkinBin::MeterFrame m = SkinBin::second_family_meter(strengths[i]);
    EXPECT_EQ(scan->look->Indicator->Bitmap, m.strip);
    EXPECT_EQ(scan->look->Indicator->Frame, m.frame);
    EXPECT_EQ(text_of(scan->look->Name), names[i]);

    auto* locks = static_cast<SkinBin::ChannelLocksItem*>(kit_new(&SkinBin::ChannelLocksItemClass, form));
    bind(locks, c);
    EXPECT_TRUE(
        kit_string_equal(locks->look->Plain->Caption, kit_string_c(("10." + std::to_string(oracle[i].minor)).c_str())));
    EXPECT_TRUE(kit_string_equal(locks->look->Plain->SecondCaption, c->Name));
    EXPECT_EQ(locks->look->Lock->On, c->Locked);
  }
}

}  // namespace
