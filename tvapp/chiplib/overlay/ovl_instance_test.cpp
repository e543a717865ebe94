// Overlay instances: one handle per name and process, the shared open
// bookkeeping across processes, the exclusive mode, the first open's reset
// of a video overlay, the NVM defaults, standby, and opens and closes whose
// reservation the kernel refuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "platform/chip/chip.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/core/vyrcore_nvm.h"
#include "tvapp/chiplib/overlay/ovl_gr.h"
#include "tvapp/chiplib/overlay/overlay_testing.h"

namespace {

using ovltest::OverlayBoard;

// The fixture reaches the same bookkeeping at three levels: the handle's OvlInstance, the shared
// record that other processes also see, and this process's totals. record() takes the overlay name
// itself, so record(3) belongs to HWL_OVL_V0SCALE, while process()->instance is indexed by name
// minus one, so the same overlay sits in instance[2].
class OvlInstances : public OverlayBoard {};

TEST_F(OvlInstances, ANameOpenedTwiceInAProcessIsOneHandleUntilItsLastClose) {
  // The 9 is neither answer open can give, so an open that fails to write the flag shows up in the
  // checks below.
  uint32_t already = 9;
  HWL_HANDLE a = open(HWL_OVL_V0SCALE, HWL_MODE_SHARED, &already);
  EXPECT_EQ(already, 0u);
  HWL_HANDLE b = open(HWL_OVL_V0SCALE, HWL_MODE_SHARED, &already);
  EXPECT_EQ(already, 1u);
  ASSERT_EQ(a, b);
  // Two opens raise three counts together: the handle's, the shared record's and the process
  // total. A close has to lower them in step, or the last close would not be recognised.
  EXPECT_EQ(static_cast<OvlInstance*>(a)->open_count, 2u);
  EXPECT_EQ(record(3)->open_count, 2u);
  EXPECT_EQ(process()->open_count, 2u);

  ASSERT_EQ(HwlOvl_Close(a), 0);
  uint32_t name = 0;
  EXPECT_EQ(Ovl_GetInstanceName(a, &name), 0) << "one close leaves the handle valid";
  EXPECT_EQ(name, 3u);
  ASSERT_EQ(HwlOvl_Close(a), 0);
  // A zero name in the shared record marks the overlay as free, which makes the next open a first
  // open.
  EXPECT_EQ(record(3)->name, 0u);
  EXPECT_EQ(process()->open_count, 0u);
  // Cleared so that the message found below can only come from the lookup of the stale handle.
  console_.clear();
  EXPECT_EQ(Ovl_GetInstanceName(a, &name), HWL_ERROR_INVALID_HANDLE);
  EXPECT_TRUE(console_.contains("Ovl_GetContexts: Invalid process instance\n"));
  // The next open is a first open again.
  HWL_HANDLE c = open(HWL_OVL_V0SCALE, HWL_MODE_SHARED, &already);
  EXPECT_EQ(already, 0u);
  EXPECT_EQ(HwlOvl_Close(c), 0);
}

// Runs in a second process and reports through its exit code: 0 for success, 1 for a refusal that
// left the handle set, 2 for a failed close, 3 for a wrong flag or count, and 50 plus the error
// for a refusal that nulled the handle. The handle starts at 1 so that the nulling can be seen.
int open_in_child(HwlProcessContext* context, void* arg) {
  const uint32_t name = *static_cast<uint32_t*>(arg);
  HWL_HANDLE h = reinterpret_cast<HWL_HANDLE>(1);
  uint32_t already = 9;
  const int r = HwlOvl_Open(&h, context, name, HWL_MODE_SHARED, &already);
  if (r != 0) return h == nullptr ? 50 + r : 1;
  // Read before the close, while both opens stand: the parent's and this one make 2.
  const uint32_t count = Ovl_Record(Ovl_FrameShared(context->frame), name)->open_count;
  if (HwlOvl_Close(h) != 0) return 2;
  return already == 1 && count == 2 ? 0 : 3;
}

TEST_F(OvlInstances, AnotherProcessSharesTheNameAndAnExclusiveFirstOpenRefusesEveryOpen) {
  HWL_HANDLE h = open(HWL_OVL_V0SCALE);
  uint32_t name = HWL_OVL_V0SCALE;
  EXPECT_EQ(disptest::run_in_process(open_in_child, &name), 0) << "already open, counted twice";
  // The child's close took back only its own open, so the parent's remains.
  EXPECT_EQ(record(3)->open_count, 1u);

  HWL_HANDLE x = open(HWL_OVL_V1SCALE, HWL_MODE_EXCLUSIVE);
  // Starting from the valid handle shows that a refusal writes null over it, even when the caller
  // already holds this very overlay.
  HWL_HANDLE again = x;
  console_.clear();
  EXPECT_EQ(HwlOvl_Open(&again, context_, HWL_OVL_V1SCALE, HWL_MODE_SHARED, nullptr), HWL_ERROR_NOT_SHARED);
  EXPECT_EQ(again, nullptr);
  EXPECT_TRUE(console_.contains("HwlOvl_Open: Cannot open as shared\n"));
  name = HWL_OVL_V1SCALE;
  // The 50 proves that the child too got a null handle with the error.
  EXPECT_EQ(disptest::run_in_process(open_in_child, &name), 50 + HWL_ERROR_NOT_SHARED);
  EXPECT_EQ(record(4)->open_count, 1u);

  // A shared first open lets a later exclusive request join.
  HWL_HANDLE g = open(HWL_OVL_GR0);
  HWL_HANDLE joined = nullptr;
  EXPECT_EQ(HwlOvl_Open(&joined, context_, HWL_OVL_GR0, HWL_MODE_EXCLUSIVE, nullptr), 0);
  EXPECT_EQ(joined, g);
  // g is listed twice because joined is the same handle, and each successful open needs its own
  // close.
  for (HWL_HANDLE c : {h, x, g, g}) EXPECT_EQ(HwlOvl_Close(c), 0);
}

TEST_F(OvlInstances, OpenRefusesBadArguments) {
  HWL_HANDLE h = nullptr;
  EXPECT_EQ(HwlOvl_Open(&h, nullptr, 3, 0, nullptr), HWL_ERROR_INVALID_HANDLE);
  EXPECT_TRUE(console_.contains("HwlOvl_Open: Invalid handle\n"));
  // The context is valid here, so the name alone causes the refusal.
  for (uint32_t name : {0u, 6u}) {
    EXPECT_EQ(HwlOvl_Open(&h, context_, name, 0, nullptr), HWL_ERROR_INVALID_NAME);
  }
  EXPECT_TRUE(console_.contains("HwlOvl_Open: Invalid name\n"));
  EXPECT_EQ(Ovl_GetInstanceName(nullptr, nullptr), HWL_ERROR_INVALID_HANDLE);
  // An all-ones handle is not null, so it tests more than a null check. The null name pointer does
  // not matter, because the handle's error is reported.
  EXPECT_EQ(Ovl_GetInstanceName(reinterpret_cast<HWL_HANDLE>(~uintptr_t{0}), nullptr), HWL_ERROR_INVALID_HANDLE);
}

TEST_F(OvlInstances, AVideoOverlaysFirstOpenResetsItWithItsNvmDefaults) {
  // The defaults must be stored before the open, since the first open is what loads them. The word
  // holds two signed halves: 0x000A is 10 and 0xFFF0 is -16, checked below as pan[0] and pan[1].
  ASSERT_EQ(VyrCore_NvmSet(OvlNvmBase(3) + 9, 0xFFF0000A), 0);  // pan 10, -16
  ASSERT_EQ(VyrCore_NvmSet(641, 9), 0);                         // above 4
  ASSERT_EQ(VyrCore_NvmSet(643, 0), 0);                         // 0 becomes 1
  HWL_HANDLE h = open(HWL_OVL_V0SCALE);
  // The order counts: the reset has to be the first message and the index the second.
  const auto m = ovltest::messages();
  ASSERT_GE(m.size(), 3u);
  EXPECT_EQ(m[0].id(), OVL_HKI_RESET);
  EXPECT_FALSE(m[0].has_payload());
  EXPECT_EQ(m[0].low_bits(), 0u);
  EXPECT_EQ(m[0].physical(), 0u);
  EXPECT_EQ(m[1].id(), OVL_HKI_SET_INDEX);
  ASSERT_EQ(m[1].count, 1u);
  EXPECT_EQ(m[1].payload[0], 0u) << "physical index 0, no source";
  const auto ana = ovltest::messages_of(OVL_HKI_SET_ANAMORPHIC_OPTION);
  ASSERT_EQ(ana.size(), 1u);
  ASSERT_EQ(ana[0].count, 7u);
  const uint32_t want[7] = {0x000A, 0x001E, 100, 0, 100, 0, 0};
  EXPECT_EQ(std::memcmp(ana[0].payload, want, sizeof want), 0);

  const OvlSharedRecord* r = record(3);
  EXPECT_EQ(r->sharpness, 0x64646400u);
  EXPECT_EQ(r->pan[0], 10);
  EXPECT_EQ(r->pan[1], -16);
  EXPECT_EQ(r->ic_index, -1);
  EXPECT_EQ(r->standby, 0u);
  // The words follow the order in which the loopback code reads them: mode 1, bypass 0, level 4,
  // strength 3, difference mode 1, time constant 1, then the curve parameters from index 6.
  const uint32_t* lb = shared()->lb_defaults;
  EXPECT_EQ(lb[0], 1u);
  EXPECT_EQ(lb[1], 0u);
  EXPECT_EQ(lb[2], 4u);
  EXPECT_EQ(lb[3], 3u);
  EXPECT_EQ(lb[4], 1u);
  EXPECT_EQ(lb[5], 1u);
  EXPECT_EQ(lb[6], 0x000Fu);
  EXPECT_EQ(lb[7], 0x001Fu);
  EXPECT_EQ(lb[18], 0x4Fu) << "the first edge plane's third slot, low half";
  EXPECT_EQ(lb[19], 0x5Eu);
  EXPECT_EQ(lb[27], 0u);
  const uint16_t table[11] = {0, 1, 0, 1, 2, 3, 6, 7, 8, 9, 10};
  EXPECT_EQ(std::memcmp(shared()->deinterlace_table, table, sizeof table), 0);
  // The plane is unblanked, powered and disabled.
  steps::Entry e{};
  ASSERT_TRUE(steps::last("VyrCore_PmSetBlockPower", &e));
  EXPECT_EQ(e.words[1], 0u) << "on";
  EXPECT_EQ(e.words[2], 0x10008u) << "overlay 3's blocks";
  EXPECT_EQ(e.words[3], 0u);
  const auto disable = ovltest::messages_of(OVL_HKI_ENABLE);
  ASSERT_EQ(disable.size(), 1u);
  EXPECT_EQ(disable[0].low_bits(), 0u);
  const auto sharpness = ovltest::messages_of(OVL_HKI_SET_SHARPNESS);
  ASSERT_EQ(sharpness.size(), 1u) << "no fuzz on a video overlay, so the engine takes it";
  EXPECT_EQ(sharpness[0].payload[0], 0x64u);

  // The last close resets it into standby.
  ovltest::clear_messages();
  ASSERT_EQ(HwlOvl_Close(h), 0);
  EXPECT_EQ(ovltest::messages_of(OVL_HKI_RESET).size(), 1u);
  ASSERT_TRUE(steps::last("VyrCore_PmSetBlockPower", &e));
  EXPECT_EQ(e.words[1], 1u) << "off";
  EXPECT_EQ(e.words[2], 0x10008u);
}

TEST_F(OvlInstances, AGraphicsOverlaysFirstOpenSendsNothing) {
  // The registers are set first, so the zeros read after the open prove that the open cleared
  // them.
  chip::reg_poke(0x1900, 1);
  chip::reg_poke(0x1948, 1);
  chip::reg_poke(0x1918, 1u << 31);
  chip::reg_poke(0x1968, 1u << 31);
  HWL_HANDLE h = open(HWL_OVL_GR0);
  EXPECT_TRUE(ovltest::messages().empty());
  EXPECT_EQ(record(1)->colcon_set, 1u);
  EXPECT_EQ(record(1)->sharpness, 0x00460046u << 8);
  const GrPlaneState& plane = Ovl_GrPlane(shared(), HWL_OVL_GR0)->state;
  // The level sits in the low byte and the filter kind in the next one, giving 0x846.
  EXPECT_EQ(plane.LumaHSharpness, 0x46u | 8u << 8) << "level 0x46 with filter kind 8";
  EXPECT_EQ(plane.LumaVSharpness, 0x46u | 8u << 8);
  // The two reads are joined with OR, so the result is 0 only if both registers are 0.
  EXPECT_EQ(chip::reg_peek(0x1900) | chip::reg_peek(0x1948), 0u) << "surfaces 6 and 7 off";
  EXPECT_EQ(chip::reg_peek(0x1918) | chip::reg_peek(0x1968), 0u) << "and their positions disabled";
  EXPECT_EQ(chip::reg_peek(0x1100) & (1u << 4), 0u) << "the plane leaves planar mode";
  EXPECT_EQ(HwlOvl_Close(h), 0);
}

TEST_F(OvlInstances, StandbyIsEnteredAndLeftOnce) {
  HWL_HANDLE h = open(HWL_OVL_V1SCALE);
  // Dropping the open's own steps lets the counts below cover the notifier alone.
  steps::clear();
  EXPECT_EQ(Ovl_PMNotifier(h, 1), 0);
  EXPECT_EQ(record(4)->standby, 1u);
  EXPECT_EQ(Ovl_PMNotifier(h, 1), HWL_ERROR_BAD_ARGUMENT) << "already in standby";
  EXPECT_EQ(steps::count("VyrCore_PmSetBlockPower"), 1u);
  EXPECT_EQ(Ovl_PMNotifier(h, 7), HWL_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(Ovl_PMNotifier(h, 2), 0);
  EXPECT_EQ(record(4)->standby, 0u);
  // Leaving standby twice is accepted, unlike entering it twice, but switches no power: the total
  // stays at 2, one for entering and one for leaving.
  EXPECT_EQ(Ovl_PMNotifier(h, 2), 0);
  EXPECT_EQ(steps::count("VyrCore_PmSetBlockPower"), 2u);
  // The component table's row reaches the same entries.
  const HwlComponentInterface* row = Hwl_GetComponentInterface(HWL_OVL);
  ASSERT_NE(row, nullptr);
  uint32_t name = 0;
  ASSERT_NE(row->name_query, nullptr);
  EXPECT_EQ(row->name_query(h, &name), 0);
  EXPECT_EQ(name, 4u);
  EXPECT_EQ(HwlOvl_Close(h), 0);
}

// Mended: a refused reservation takes the open back whole, and a refused
// release still resets a name closed for the last time.
TEST_F(OvlInstances, RefusedReservationsLeaveNoOpenBehind) {
  // The first argument makes reservations fail and the second makes releases fail. The setting
  // holds until the next call, hence the resets to 0, 0.
  ovltest::refuse_reservations(2, 0);
  HWL_HANDLE h = reinterpret_cast<HWL_HANDLE>(1);
  EXPECT_EQ(HwlOvl_Open(&h, context_, HWL_OVL_V0SCALE, HWL_MODE_SHARED, nullptr), HWL_ERROR_CORE_DRIVER);
  EXPECT_TRUE(console_.contains("HwlOvl_Open: VyrCore_HwResourceAlloc() failed\n"));
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(record(3)->name, 0u);
  EXPECT_EQ(record(3)->open_count, 0u);
  EXPECT_EQ(process()->open_count, 0u);
  EXPECT_EQ(process()->instance[2].type_word, 0u);

  ovltest::refuse_reservations(0, 0);
  uint32_t already = 9;
  h = open(HWL_OVL_V0SCALE, HWL_MODE_SHARED, &already);
  EXPECT_EQ(already, 0u) << "a first open again";
  ovltest::refuse_reservations(0, 2);
  console_.clear();
  // The close reports the error yet still does its bookkeeping, so the caller must not close the
  // handle again.
  EXPECT_EQ(HwlOvl_Close(h), HWL_ERROR_CORE_DRIVER);
  EXPECT_TRUE(console_.contains("HwlOvl_Close: VyrCore_HwResourceFree() failed\n"));
  EXPECT_EQ(record(3)->name, 0u) << "the name is free for the next first open";
  EXPECT_EQ(record(3)->open_count, 0u);
  EXPECT_EQ(process()->instance[2].type_word, 0u);
  ovltest::refuse_reservations(0, 0);
}

// Returns 0 when every round worked, 1 for a failed open and 2 for a failed close. The caller
// keeps its own handle open meanwhile, so the shared count never drops to 0 between rounds.
int churn(HwlProcessContext* context) {
  for (int i = 0; i < 60; ++i) {
    HWL_HANDLE h = nullptr;
    if (HwlOvl_Open(&h, context, HWL_OVL_GR1, HWL_MODE_SHARED, nullptr) != 0) return 1;
    if (HwlOvl_Close(h) != 0) return 2;
  }
  return 0;
}

// Opens and closes of two processes at once lose no count: close lowers
// the shared count under the process overlay mutex, as open raises it.
TEST_F(OvlInstances, ConcurrentOpensAndClosesKeepTheSharedCount) {
  HWL_HANDLE h = open(HWL_OVL_GR1);
  // The -1 tells a run that never reported from one that returned 0.
  int mine = -1, child = -1;
  ASSERT_TRUE(chiptest::run_here_and_in_process(churn, context_, &mine, &child));
  EXPECT_EQ(mine, 0);
  EXPECT_EQ(child, 0);
  // Only h is left. A raise or a lowering lost between the two processes would leave another
  // number.
  EXPECT_EQ(record(2)->open_count, 1u);
  EXPECT_EQ(record(2)->name, 2u);
  EXPECT_EQ(HwlOvl_Close(h), 0);
  EXPECT_EQ(record(2)->open_count, 0u);
}

}  // namespace
