// The display-list manager on a host machine with hwaccess loaded: pools,
// routing, the takes of masters and slaves, drops and repeats with their
// genlock events, the back door, refresh periods and the throttle table.
// The overlay engine's routines are the neutral steps, whose calls the step
// journal records; the display service's timing records are set as its
// timing message would set them, the rasters stand where a test holds
// them, and the genlock events the manager raises are recorded on their way
// to the state machine (link-time wrapping); firmware print lines are read
// back from a trace buffer.
#include "hwaccess/hkd/dlm/dlm.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/testing/trace_tap_testing.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/hkd/testing/kernel_board_testing.h"
#include "hwaccess/testing/test_machine.h"
#include "hwaccess/hkd/disp/ovl_gnlk.h"
#include "hwaccess/hkd/ovl/deint/deint_params.h"
#include "hwaccess/hkd/disp/disp.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/display_model.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"

namespace {

struct GenlockCall {
  uint32_t display, event;
};
std::vector<GenlockCall>& genlock_calls() {
  static std::vector<GenlockCall> calls;
  return calls;
}

}  // namespace

// The overlay engine's legacy entries the list calls are recorded on their way
// (the picture processing answers what a test scripts, else 0).
VYR_STANDIN(uint32_t, ovlhki_process_PictDesc,
            (tag_HKD_DEVICE_INFO* info, void* device_data, tag_PICT_DESC* picture, uint32_t overlay, uint32_t fresh)) {
  return static_cast<uint32_t>(steps::step("ovlhki_process_PictDesc", info, device_data, picture, overlay, fresh));
}
VYR_STANDIN(void, ovlhki_process_vblank, (tag_HKD_DEVICE_INFO* info, void* device_data, uint32_t overlay)) {
  steps::step("ovlhki_process_vblank", info, device_data, overlay);
  VYR_REAL(ovlhki_process_vblank)(info, device_data, overlay);
}
VYR_STANDIN(void, ovlhki_process_lb, (tag_HKD_DEVICE_INFO* info, void* device_data, uint32_t overlay)) {
  steps::step("ovlhki_process_lb", info, device_data, overlay);
  VYR_REAL(ovlhki_process_lb)(info, device_data, overlay);
}
VYR_STANDIN(void, GenlockStateMachine, (tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t event)) {
  genlock_calls().push_back({display, event});
  VYR_REAL(GenlockStateMachine)(info, display, event);
}

namespace {

constexpr uint32_t kVdc = DLM_SOURCE_VDC;

// A display's timing record as DISP_HKI_SEND_CRTC_INFO leaves it: totals
// minus one, the interlace flag and the pixel clock.
struct Timing {
  uint32_t htotal_minus1, vtotal_minus1, interlaced, pixel_clock_hz;
};
void set_timing(uint32_t d, const Timing& t) {
  ModeInfo& m = g_hkd_disp.display[d].mode;
  m.uwHTotal = t.htotal_minus1;
  m.uwVTotal = t.vtotal_minus1;
  m.uwInterlaceEn = static_cast<uint8_t>(t.interlaced);
  m.ulDclkHz = t.pixel_clock_hz;
}
constexpr uint32_t kCapture = DLM_SOURCE_CAPTURE;

class Dlm : public hkdtest::KernelBoard {
 protected:
  void SetUp() override {
    KernelBoard::SetUp();
    if (HasFatalFailure()) return;
    off_ = std::make_unique<IntsOff>();
    genlock_calls().clear();
    for (uint32_t d = 0; d < HKD_DISPLAYS; ++d) set_timing(d, {2199, 1124, 0, 148500000});
    for (auto& p : pictures_) p = {};
    for (uint32_t i = 0; i < pictures_.size(); ++i) {
      pictures_[i].buffer_index = static_cast<uint8_t>(i);
      pictures_[i].nFieldSequence = 3;
      pictures_[i].nFieldSequenceLength = 2;
    }
  }
  void TearDown() override {
    off_.reset();
    KernelBoard::TearDown();
  }

  tag_PICT_DESC* pic(size_t i) { return &pictures_[i]; }

  // An overlay routed to a source, shown on a display, enabled.
  void show(uint32_t o, uint32_t source, uint32_t instance, uint16_t display) {
    ovl_overlay_display[o] = display;
    ASSERT_EQ(HKI_RouteDispList(info(), o, source, instance), 0u);
    ASSERT_EQ(HKI_EnableOverlay(info(), o, 1), 0u);
  }
  uint32_t add(uint32_t source, uint32_t instance, size_t i) {
    return HKI_AddToDispList(info(), source, instance, pic(i));
  }
  tag_PICT_DESC* take(uint32_t o) { return HKI_GetFrmDispList(info(), o); }
  std::vector<tag_PICT_DESC*> queued(uint32_t o) {
    std::vector<tag_PICT_DESC*> out;
    for (HKI_LIST_ELEMENT* l = g_hkd_dlm.overlay[o].display_list->head; l; l = l->next)
      out.push_back(reinterpret_cast<tag_DLM_ELEMENT*>(l)->picture);
    return out;
  }
  bool slave(uint32_t o) {
    uint32_t s = 9;
    EXPECT_EQ(HKI_GetSource(info(), o, &s, nullptr, nullptr), 0u);
    return s == 1;
  }
  // Genlock events the manager raised for a display since the start.
  std::vector<uint32_t> genlock_events(uint32_t display) {
    std::vector<uint32_t> out;
    for (const GenlockCall& c : genlock_calls()) {
      if (c.display == display) out.push_back(c.event);
    }
    return out;
  }

  // Every element of every pool sits in at most one list, in a list of its
  // own pool, and one that no list holds is the current picture of its
  // holder.
  void expect_one_place_per_element() {
    std::set<const tag_DLM_ELEMENT*> listed;
    for (uint32_t source : {DLM_SOURCE_OVERLAY, kCapture, kVdc}) {
      for (uint32_t instance = 0; instance < DLM_VDC_INSTANCES; ++instance) {
        for (uint32_t slot = 0; slot < DLM_POOL_SLOTS; ++slot) {
          DlmPoolRef p;
          if (!dlm_pool(source, instance, slot, &p)) continue;
          for (HKI_LIST* list : {p.free_list, p.display_list}) {
            for (HKI_LIST_ELEMENT* l = list->head; l; l = l->next) {
              auto* e = reinterpret_cast<const tag_DLM_ELEMENT*>(l);
              EXPECT_TRUE(listed.insert(e).second) << "an element in two lists";
              EXPECT_GE(e, p.elements);
              EXPECT_LT(e, p.elements + p.count) << "an element in another pool's list";
              EXPECT_EQ(e->holder, DLM_HOLDER_LIST);
            }
          }
          for (uint32_t i = 0; i < p.count; ++i) {
            const tag_DLM_ELEMENT& e = p.elements[i];
            EXPECT_EQ(e.home, p.free_list);
            if (listed.count(&e)) continue;
            ASSERT_LT(e.holder, DLM_OVERLAYS) << "an element lost from every list";
            EXPECT_EQ(g_hkd_dlm.overlay[e.holder].current, &e) << "held, but not on screen";
          }
        }
      }
    }
  }

  std::unique_ptr<IntsOff> off_;
  std::array<tag_PICT_DESC, 64> pictures_;
};

TEST_F(Dlm, StartRoutesEachOverlayToItsOwnSourceDisabled) {
  for (uint32_t o = 0; o < DLM_OVERLAYS; ++o) {
    uint32_t s = 9, source = 9, instance = 9;
    EXPECT_EQ(HKI_GetSource(info(), o, &s, &source, &instance), 0u);
    EXPECT_EQ(source, DLM_SOURCE_OVERLAY);
    EXPECT_EQ(instance, o);
    EXPECT_EQ(g_hkd_dlm.overlay[o].enabled, 0u);
    EXPECT_EQ(g_hkd_dlm.pictures_between_drops[o], DLM_NO_DROP);
    EXPECT_EQ(g_hkd_dlm.overlay[o].free_list, &g_hkd_dlm.overlay_pools[o][0].free_list);
  }
  EXPECT_EQ(HKI_RouteDispList(info(), 3, kVdc, 0), 11u);
  EXPECT_EQ(HKI_RouteDispList(info(), 0, kVdc, 8), 11u);
  EXPECT_EQ(HKI_RouteDispList(info(), 0, 7, 0), 11u);
  expect_one_place_per_element();
}

TEST_F(Dlm, AThirdPictureIntoADecoderPoolOfTwoRecyclesTheOldest) {
  struct Case {
    uint8_t pattern;                  // of every picture
    std::vector<size_t> left_queued;  // after the third add
  };
  const Case cases[] = {{3, {1, 2}}, {1, {2}}};  // a single field recycles two
  uint32_t decoder = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.pattern));
    show(0, kVdc, decoder, 0);
    const size_t first = 10 * (decoder + 1);
    for (size_t i = 0; i < 3; ++i) {
      pic(first + i)->nFieldSequence = c.pattern;
      EXPECT_EQ(add(kVdc, decoder, first + i), 0u);
    }
    std::vector<tag_PICT_DESC*> want;
    for (size_t i : c.left_queued) want.push_back(pic(first + i));
    EXPECT_EQ(queued(0), want);
    EXPECT_EQ(pic(first)->list_count, 0) << "given up";
    EXPECT_EQ(pic(first)->in_use, 1u) << "and still in use";
    EXPECT_EQ(pic(first + 2)->list_count, 1);
    expect_one_place_per_element();
    ++decoder;
  }
}

TEST_F(Dlm, AddingForASourceNoOverlayShowsQueuesNothing) {
  show(0, kVdc, 0, 0);
  EXPECT_EQ(add(kVdc, 5, 0), 0u);
  EXPECT_EQ(pic(0)->list_count, 0);
  EXPECT_EQ(pic(0)->in_use, 0u);
  EXPECT_TRUE(queued(0).empty());
  EXPECT_EQ(add(kCapture, 1, 1), 0u);
  EXPECT_EQ(steps::count("ovlhki_process_PictDesc"), 0u);
  // A disabled overlay without VBI pass-through refuses the picture.
  ASSERT_EQ(HKI_EnableOverlay(info(), 0, 0), 0u);
  pic(2)->in_use = 1;
  EXPECT_EQ(add(kVdc, 0, 2), 6u);
  EXPECT_EQ(pic(2)->in_use, 0u);
  expect_one_place_per_element();
}

TEST_F(Dlm, ACaptureOverlayWithThreeQueuedDropsOnePerTakeAndRecordsTheRun) {
  show(0, kCapture, 0, 0);
  size_t next = 0;
  // A run of five takes without drop (one picture queued each time).
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(add(kCapture, 0, next), 0u);
    EXPECT_EQ(take(0), pic(next));
    EXPECT_EQ(pic(next)->pictures_between_drops, DLM_NO_DROP);
    ++next;
  }
  EXPECT_EQ(g_hkd_dlm.drop_run[0], 5u);
  // Three queued, threshold 1: every take drops the oldest.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    while (queued(0).size() < 3) ASSERT_EQ(add(kCapture, 0, next++), 0u);
    tag_PICT_DESC* oldest = queued(0)[0];
    tag_PICT_DESC* second = queued(0)[1];
    EXPECT_EQ(take(0), second);
    EXPECT_EQ(oldest->in_use, 0u) << "dropped";
    EXPECT_EQ(second->pictures_between_drops, round == 0 ? 5u : 0u);
    EXPECT_EQ(queued(0).size(), 1u);
  }
  EXPECT_TRUE(genlock_events(0).empty()) << "runs below 11 are not short intervals";
  // A run of twenty (the picture left, then nineteen), then a drop: a short
  // interval for the genlock.
  ASSERT_NE(take(0), nullptr);
  for (int i = 0; i < 19; ++i) {
    ASSERT_EQ(add(kCapture, 0, next++ % 60), 0u);
    ASSERT_NE(take(0), nullptr);
  }
  EXPECT_EQ(g_hkd_dlm.drop_run[0], 20u);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(add(kCapture, 0, 60 + i), 0u);
  EXPECT_EQ(take(0), pic(61));
  EXPECT_EQ(pic(61)->pictures_between_drops, 20u);
  EXPECT_EQ(genlock_events(0), std::vector<uint32_t>{5});
  EXPECT_NE(hkdtest::tap_text().find("elem_count = 3, threshold = 1"), std::string::npos);
  expect_one_place_per_element();
}

TEST_F(Dlm, FourEmptyTakesRaiseGenlockEventFourOnce) {
  show(1, kCapture, 1, 1);
  ASSERT_EQ(add(kCapture, 1, 0), 0u);
  ASSERT_EQ(take(1), pic(0));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(take(1), nullptr);
  EXPECT_TRUE(genlock_events(1).empty()) << "three repeats";
  EXPECT_EQ(pic(0)->in_use, 0u) << "the repeat released the picture on screen";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(take(1), nullptr);
  EXPECT_EQ(genlock_events(1), std::vector<uint32_t>{4});
  EXPECT_EQ(ovl_genlock[1].repeat_count, 8u);
  EXPECT_NE(hkdtest::tap_text().find("HKI_GetFrmDispList: d/r: repeat"), std::string::npos);
}

TEST_F(Dlm, TheEleventhShortRunBeforeARepeatRaisesGenlockEventFive) {
  show(0, kCapture, 0, 0);
  size_t next = 0;
  for (int occurrence = 1; occurrence <= 12; ++occurrence) {
    for (int i = 0; i < 12; ++i) {
      ASSERT_EQ(add(kCapture, 0, next++ % 64), 0u);
      take(0);
    }
    EXPECT_EQ(take(0), nullptr);
    EXPECT_EQ(genlock_events(0), occurrence < 11 ? std::vector<uint32_t>{} : std::vector<uint32_t>{5})
        << "occurrence " << occurrence;
  }
  EXPECT_EQ(ovl_genlock[0].drop_count, 1u) << "counting again";
}

TEST_F(Dlm, MasterAndSlaveOnTwoDisplaysSwapAt134Not133) {
  for (uint32_t distance : {133u, 134u}) {
    SCOPED_TRACE(distance);
    for (uint32_t d = 0; d < HKD_DISPLAYS; ++d) g_hkd_disp.display[d].mode.uwVTotal = 255;
    show(0, kVdc, 2, 0);
    show(1, kVdc, 2, 1);
    ASSERT_FALSE(slave(0));
    ASSERT_TRUE(slave(1));
    // Master at 0/256 of its frame, the slave `distance` behind: both
    // rasters stand at line 100.
    chip::display::set_status(0x1028, 100u << 21);
    chip::display::set_status(0x1828, 100u << 21);
    chip::reg_poke(0x1008, 102u << 16);
    chip::reg_poke(0x1808, (102u + distance) << 16);
    ASSERT_EQ(add(kVdc, 2, 0), 0u);
    ASSERT_EQ(take(0), pic(0));
    ASSERT_EQ(add(kVdc, 2, 1), 0u);
    tag_PICT_DESC* got = take(1);
    if (distance == 133) {
      EXPECT_EQ(got, pic(0)) << "the slave shows the master's picture";
      EXPECT_FALSE(slave(0));
      EXPECT_TRUE(slave(1));
    } else {
      EXPECT_EQ(got, pic(1)) << "the new master takes the next picture";
      EXPECT_TRUE(slave(0));
      EXPECT_FALSE(slave(1));
    }
    char line[96];
    std::snprintf(line, sizeof line, "Disp0(master) = 0 Disp1 = %u ; MasterToSlaveDistance = %u/256", 256 - distance,
                  distance);
    EXPECT_NE(hkdtest::tap_text().find(line), std::string::npos) << hkdtest::tap_text();
    expect_one_place_per_element();
    // Both overlays back to their own sources for the next case.
    HKI_EnableOverlay(info(), 0, 0);
    HKI_EnableOverlay(info(), 1, 0);
    HKI_RouteDispList(info(), 0, DLM_SOURCE_OVERLAY, 0);
    HKI_RouteDispList(info(), 1, DLM_SOURCE_OVERLAY, 1);
    hkdtest::tap_start();
  }
}

TEST_F(Dlm, DisablingAMasterHandsItsPictureToTheEnabledSlave) {
  show(0, kVdc, 4, 0);
  show(2, kVdc, 4, 0);
  ASSERT_TRUE(slave(2));
  ASSERT_EQ(add(kVdc, 4, 0), 0u);
  ASSERT_EQ(take(0), pic(0));
  EXPECT_EQ(take(2), pic(0)) << "the slave's picture";
  ASSERT_EQ(HKI_EnableOverlay(info(), 0, 0), 0u);
  EXPECT_FALSE(slave(2));
  EXPECT_TRUE(slave(0));
  EXPECT_EQ(g_hkd_dlm.overlay[2].current->picture, pic(0)) << "no gap on screen";
  EXPECT_EQ(pic(0)->in_use, 1u);
  expect_one_place_per_element();
  ASSERT_EQ(add(kVdc, 4, 1), 0u);
  EXPECT_EQ(take(2), pic(1));
  EXPECT_EQ(pic(0)->in_use, 0u) << "released by its new holder";
  expect_one_place_per_element();
}

TEST_F(Dlm, APictureBorrowedAtCaptureRoutingGoesBackToItsOwnPool) {
  show(0, kCapture, 0, 0);
  ASSERT_EQ(add(kCapture, 0, 0), 0u);
  ASSERT_EQ(take(0), pic(0));
  tag_DLM_ELEMENT* shown = g_hkd_dlm.overlay[0].current;
  // Overlay 1 joins the capture and starts with overlay 0's picture.
  show(1, kCapture, 0, 1);
  EXPECT_EQ(g_hkd_dlm.overlay[1].current, shown);
  EXPECT_FALSE(slave(1)) << "capture overlays are their own masters";
  expect_one_place_per_element();
  // Both take: overlay 1's new picture comes from its own pool, and the
  // borrowed element goes back only once, to overlay 0's pool.
  size_t next = 1;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(add(kCapture, 0, next++), 0u);
    take(round % 2);
    take(1 - round % 2);
    expect_one_place_per_element();
  }
  EXPECT_EQ(shown->home, &g_hkd_dlm.capture_pools[0][0].free_list);
  // Disabling, re-routing and flushing keep every element in one place.
  HKI_EnableOverlay(info(), 0, 0);
  expect_one_place_per_element();
  EXPECT_EQ(add(kCapture, 0, next++), 6u) << "the first overlay of the capture is off";
  EXPECT_EQ(HKI_FlushDispList(info(), kCapture, 0, 1), 0u);
  expect_one_place_per_element();
  EXPECT_EQ(HKI_RouteDispList(info(), 1, kCapture, 1), 0u);
  expect_one_place_per_element();
  EXPECT_EQ(HKI_FlushDispList(info(), kCapture, 0, 1), 11u) << "overlay 1 shows another capture now";
}

TEST_F(Dlm, AnOpenBackDoorShowsTheNextDecodedPictureAtOnce) {
  show(0, kVdc, 1, 0);
  ASSERT_EQ(HKI_VblankProcessCall(info(), 0), 0u);
  EXPECT_EQ(g_hkd_dlm.overlay[0].back_door, 1u) << "ran dry at a vertical blank";
  ASSERT_EQ(add(kVdc, 1, 0), 0u);
  EXPECT_EQ(g_hkd_dlm.overlay[0].current->picture, pic(0));
  EXPECT_TRUE(queued(0).empty());
  EXPECT_EQ(g_hkd_dlm.overlay[0].back_door, 0u);
  steps::Entry e;
  ASSERT_TRUE(steps::last("ovlhki_process_PictDesc", &e));
  EXPECT_EQ(e.words[2], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pic(0))));
  EXPECT_EQ(e.words[3], 0u);
  EXPECT_EQ(e.words[4], 1u);
  EXPECT_EQ(steps::count("ovlhki_process_vblank"), 1u);
  EXPECT_EQ(steps::count("ovlhki_process_lb"), 0u) << "no loopback";
  EXPECT_NE(hkdtest::tap_text().find("Backdoor Removed buffer = 0 from DispList. nTimes = 0"), std::string::npos);
  // A picture that forces the back door open passes through it as well;
  // the engine asks for no further steps this time, and none run.
  steps::answer("ovlhki_process_PictDesc", 1);
  pic(1)->back_door_request = 2;
  ASSERT_EQ(add(kVdc, 1, 1), 0u);
  EXPECT_EQ(g_hkd_dlm.overlay[0].current->picture, pic(1));
  EXPECT_EQ(steps::count("ovlhki_process_vblank"), 1u);
  EXPECT_NE(hkdtest::tap_text().find("Forced Back Door"), std::string::npos);
  EXPECT_EQ(pic(0)->in_use, 0u);
  expect_one_place_per_element();
}

TEST_F(Dlm, RefreshPeriodsAndTheClockBelow5000Hz) {
  struct Case {
    Timing timing;
    uint32_t period_us;
  };
  const Case cases[] = {
      {{2199, 1124, 0, 148500000}, 16666},  // 1080p60
      {{2199, 1124, 1, 74250000}, 16666},   // 1080i60
      {{857, 524, 1, 13500000}, 16683},     // 480i
      {{99, 99, 0, 5000}, 1000000},         // clock 1 x 10 kHz
      {{99, 99, 0, 4999}, 0},
  };
  for (const Case& c : cases) {
    set_timing(1, c.timing);
    hkdtest::tap_start();
    EXPECT_EQ(HKI_GetRefreshPeriodIn_us(info(), 1), c.period_us) << c.timing.pixel_clock_hz;
    EXPECT_EQ(hkdtest::tap_text().find("ASSERT:dlm:") != std::string::npos, c.period_us == 0) << hkdtest::tap_text();
  }
  EXPECT_NE(hkdtest::tap_text().find("'Dlm: DCLKInTensOfKHz = 0, div. by zero!!'"), std::string::npos);
}

TEST_F(Dlm, TheThrottleTableOfADecoderOnTwoDisplays) {
  set_timing(1, {857, 524, 1, 13500000});
  ovl_engine_state[2].throttle = 1;
  EXPECT_EQ(DLM_QueryOVL(info(), kCapture, 3), 7u);
  EXPECT_EQ(DLM_QueryOVL(info(), kVdc, 3), 11u) << "nothing shows it";
  show(0, kVdc, 3, 0);
  ASSERT_EQ(DLM_QueryOVL(info(), kVdc, 3), 0u);
  EXPECT_EQ(g_hkd_dlm.throttle[0].valid, 1u);
  EXPECT_EQ(g_hkd_dlm.throttle[0].refresh_period_us, 16666u);
  EXPECT_EQ(g_hkd_dlm.throttle[0].offset_scale, 0u);
  show(2, kVdc, 3, 1);
  g_hkd_disp.display_phase = 2700;  // display 1 is 100 us later in its frame (its last vsync's measure)
  ASSERT_EQ(DLM_QueryOVL(info(), kVdc, 3), 0u);
  const tag_DLM_THROTTLE_ROW& a = g_hkd_dlm.throttle[0];
  const tag_DLM_THROTTLE_ROW& b = g_hkd_dlm.throttle[2];
  EXPECT_EQ(a.valid + b.valid, 2u);
  EXPECT_EQ(g_hkd_dlm.throttle[1].valid, 0u);
  EXPECT_EQ(a.refresh_period_us, 16666u);
  EXPECT_EQ(b.refresh_period_us, 16683u);
  EXPECT_EQ(a.offset_us, 0u);
  EXPECT_EQ(b.offset_us, 100u);
  EXPECT_EQ(a.offset_scale, 1000u);
  EXPECT_EQ(b.offset_scale, 1000u);
  EXPECT_EQ(a.mode, 0u);
  EXPECT_EQ(b.mode, 5u);
  show(1, kVdc, 3, 0);
  EXPECT_EQ(DLM_QueryOVL(info(), kVdc, 3), 13u) << "all three show it";
}

TEST_F(Dlm, TheDangerZoneFlagOfACaptureIsReadAndAcknowledgedOnDisplaysZeroAndOneOnly) {
  const auto set_all = [] {
    for (auto& row : vc_danger_zone)
      for (uint32_t& flag : row) flag = 1;
  };
  const auto flags = [] {
    std::vector<uint32_t> out;
    for (const auto& row : vc_danger_zone)
      for (uint32_t flag : row) out.push_back(flag);
    return out;
  };
  // The flags in order: capture 0 on displays 0 and 1, then capture 1.
  const struct {
    uint32_t instance;
    uint16_t display;
    uint32_t reads;
    std::vector<uint32_t> after;
  } cases[] = {
      {0, 0, 1, {0, 1, 1, 1}},
      {0, 1, 1, {1, 0, 1, 1}},
      {1, 0, 1, {1, 1, 0, 1}},
      {1, 1, 1, {1, 1, 1, 0}},
      // A display index beyond the two (the display-index-only message sets
      // any): refused, and no flag of another capture or display moves.
      {0, 2, 11, {1, 1, 1, 1}},
      {1, 2, 11, {1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    show(0, kCapture, c.instance, c.display);
    set_all();
    EXPECT_EQ(HKI_IsDangerZone(info(), 0), c.reads) << c.instance << " on " << c.display;
    HKI_AcknowledgeDangerZone(info(), 0);
    EXPECT_EQ(flags(), c.after) << c.instance << " on " << c.display;
  }
  // Another source has no danger zone.
  show(0, kVdc, 0, 0);
  set_all();
  EXPECT_EQ(HKI_IsDangerZone(info(), 0), 0u);
  HKI_AcknowledgeDangerZone(info(), 0);
  EXPECT_EQ(flags(), (std::vector<uint32_t>{1, 1, 1, 1}));
  for (auto& row : vc_danger_zone)
    for (uint32_t& flag : row) flag = 0;
}

}  // namespace
