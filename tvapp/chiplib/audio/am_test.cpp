// The audio mixer on the host board: gain words and the volume rules, the
// instance across opens, its output links and the source feeding it.
#include "tvapp/chiplib/audio/am.h"

#include <array>
#include <cstring>

#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/audio/ar_routing.h"
#include "tvapp/chiplib/audio/audio_testing.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/audio/fw_audio.h"

namespace {

using namespace audiotest;

// The board under test answers as chip 0, so register checks go straight to that chip and bypass
// the mixer's entries.
uint32_t reg(uint32_t offset) { return VyrCore_ReadReg32(0, offset); }
// Output handles the routing names from the journal.
HWL_HANDLE fake(uint32_t component) { return reinterpret_cast<HWL_HANDLE>(uintptr_t{0x10000} * (component + 1)); }

// Opens mixers and looks at them from below: the shared record in the frame block and the raw
// registers. A test can so tell what an entry answered from what it really stored or wrote.
class Mixer : public AudioBoard {
 protected:
  // A failed open is noted with EXPECT and the test goes on, since gtest's ASSERT macros need a
  // function returning void. The console text is added to the failure message.
  HWL_HANDLE open(uint32_t name = HWL_AM_PRIMARY, uint32_t sharing = HWL_MODE_SHARED, uint32_t* existed = nullptr) {
    HWL_HANDLE h = nullptr;
    EXPECT_EQ(HwlAm_Open(&h, context_, name, sharing, existed), 0) << console();
    return h;
  }
  AmSharedRecord* record(uint32_t name = HWL_AM_PRIMARY) { return Am_SharedRecord(context_->frame, name); }
  // The gain word channel `c` holds in its register pair `low`, `high`.
  static uint32_t gain(uint32_t low, uint32_t high, uint32_t c) {
    // One register pair serves two channels: the even channel has the lower 16 bits of both
    // registers, the odd one the upper 16. For channel 3 with word 0xDE9BD37A, the high register
    // holds 0xDE9B in bits 16-31 and the low register 0xD37A in its bits 16-31.
    const uint32_t shift = 16 * (c & 1);
    return (reg(high) >> shift & 0xFFFF) << 16 | (reg(low) >> shift & 0xFFFF);
  }
  // Stand-in output handles: `copy` tells two handles of one output apart.
  static HWL_HANDLE output(uint32_t component, uint32_t name, uint32_t copy = 0) {
    // Steps of 16 per name and 256 per copy keep the addresses distinct for names below 16: name 3
    // lies at base + 48, name 1 copy 1 at base + 272.
    return static_cast<char*>(fake(component)) + 16 * name + 256 * copy;
  }
  int link(HWL_HANDLE am, uint32_t component, uint32_t name, bool on, uint32_t copy = 0) {
    const char* query = component == HWL_I2SO ? "I2SO_GetInstanceName" : "HwlSPDIF_GetInstanceName";
    steps::output(query, 1, &name, sizeof name);
    HWL_HANDLE out = output(component, name, copy);
    return on ? HwlAm_Connect(am, component, out) : HwlAm_Disconnect(am, component, out);
  }
};

TEST_F(Mixer, LevelsBecomeGainWordsOnEveryChannelOfTheMask) {
  HWL_HANDLE am = open();
  uint32_t levels[6], mutes[3];
  ASSERT_EQ(HwlAm_GetVolume(am, levels, mutes), 0);
  // The first open: every channel at level 0 (gain word 1) and unmuted.
  const uint32_t lows[3] = {0x244C, 0x2454, 0x27C8}, highs[3] = {0x2450, 0x2458, 0x27CC};
  for (uint32_t c = 0; c < 6; ++c) {
    EXPECT_EQ(levels[c], 0u);
    EXPECT_EQ(gain(lows[c / 2], highs[c / 2], c), 1u) << c;
  }
  EXPECT_EQ((std::array<uint32_t, 3>{mutes[0], mutes[1], mutes[2]}), (std::array<uint32_t, 3>{0, 0, 0}));
  // The 1000 and 998 given here come back as 1150 and 1148, so the levels below are scaled to 1150
  // and not to 1000.
  ASSERT_EQ(HwlAm_SetVolumeConfig(am, 1000, 5, 998, 12), 0);
  uint32_t maximum, step, third, channels;
  ASSERT_EQ(HwlAm_GetVolumeConfig(am, &maximum, &step, &third, &channels), 0);
  EXPECT_EQ((std::array<uint32_t, 4>{maximum, step, third, channels}), (std::array<uint32_t, 4>{1150, 5, 1148, 12}));
  // The mask 0x70FFFFFF leaves out bits 25 and 26, the mutes of pairs 0 and 1. The coefficient is
  // 33554432 / 1150 = 29177, or 0x71F9.
  EXPECT_EQ(reg(0x245C) & 0x70FFFFFFu, 0x70000000u | static_cast<uint32_t>((2ull << 24) / 1150));

  const struct {
    uint32_t level, word;
  } cases[] = {{1000, 0xDE9BD37A}, {1150, 0}, {0, 1}, {575, 0x80000000}};
  // Level 1150 gives 2^32, which wraps to 0; level 575 is exactly half and gives 0x80000000. The
  // order matters: the last case leaves 575 behind, which the read-back after the loop expects.
  for (const auto& k : cases) {
    ASSERT_EQ(HwlAm_SetVolume(am, HWL_AM_STREAM_CHANNEL, k.level), 0);
    // Mask 12 has bits 2 and 3, the two channels of pair 1. This pair has its gain in two register
    // pairs, and both must follow a change.
    for (uint32_t c = 2; c < 4; ++c) {
      EXPECT_EQ(gain(0x2454, 0x2458, c), k.word) << k.level;
      EXPECT_EQ(gain(0x25F0, 0x25F4, c), k.word) << "the second copy, level " << k.level;
    }
  }
  EXPECT_EQ(gain(0x244C, 0x2450, 0), 1u) << "the host pair keeps its level 0";
  ASSERT_EQ(HwlAm_GetVolume(am, levels, mutes), 0);
  EXPECT_EQ(levels[2], 575u);
  EXPECT_EQ(levels[3], 575u);
  EXPECT_EQ(levels[0], 0u);
  // The first level beyond the range: 1150 was accepted above, 1151 is not.
  EXPECT_EQ(HwlAm_SetVolume(am, 48, 1151), HWL_AM_ERROR_INVALID_LEVEL);
  EXPECT_EQ(HwlAm_Close(am), 0);
}
TEST_F(Mixer, RefusalsChangeNothing) {
  HWL_HANDLE primary = open(HWL_AM_PRIMARY);
  HWL_HANDLE secondary = open(HWL_AM_SECONDARY);
  // The lambdas capture nothing, so they convert to plain function pointers and get the mask as an
  // argument. Mask 0x06 is channel 1 of pair 0 and channel 2 of pair 1, half of each; 64 is bit 6,
  // past the six channels. Note that the secondary mixer answers the host pair with a different
  // code for a volume than for a mute or a configuration.
  const struct {
    const char* what;
    HWL_HANDLE am;
    int (*call)(HWL_HANDLE, uint32_t);
    uint32_t mask;
    int result;
  } cases[] = {
      {"mute, half pairs", primary, [](HWL_HANDLE h, uint32_t m) { return HwlAm_VolumeMute(h, m, 1); }, 0x06,
       HWL_AM_ERROR_INVALID_CHANNEL},
      {"config, half pairs", primary, [](HWL_HANDLE h, uint32_t m) { return HwlAm_SetVolumeConfig(h, 0, 5, 0, m); },
       0x06, HWL_AM_ERROR_INVALID_CHANNEL},
      {"mute, 64", primary, [](HWL_HANDLE h, uint32_t m) { return HwlAm_VolumeMute(h, m, 1); }, 64,
       HWL_AM_ERROR_INVALID_CHANNEL},
      {"secondary mute, host pair", secondary, [](HWL_HANDLE h, uint32_t m) { return HwlAm_VolumeMute(h, m, 1); }, 3,
       HWL_ERROR_NOT_SUPPORTED},
      {"secondary config, host pair", secondary,
       [](HWL_HANDLE h, uint32_t m) { return HwlAm_SetVolumeConfig(h, 0, 5, 0, m); }, 3, HWL_ERROR_NOT_SUPPORTED},
      {"secondary volume, host pair", secondary, [](HWL_HANDLE h, uint32_t m) { return HwlAm_SetVolume(h, m, 3); }, 3,
       HWL_AM_ERROR_INVALID_CHANNEL},
      {"step 1151", primary, [](HWL_HANDLE h, uint32_t m) { return HwlAm_SetVolumeConfig(h, 0, 1151, 0, m); }, 12,
       HWL_AM_ERROR_INVALID_STEP},
      {"start unconfigured", primary, [](HWL_HANDLE h, uint32_t) { return HwlAm_Start(h); }, 0,
       HWL_AM_ERROR_INVALID_CHANNEL},
  };
  for (const auto& k : cases) {
    // Both records are copied anew for each case, since a call on one mixer must leave the other
    // alone too. The record consists of 4-byte words without padding, so memcmp compares real
    // fields only.
    const AmSharedRecord before1 = *record(HWL_AM_PRIMARY), before2 = *record(HWL_AM_SECONDARY);
    const uint32_t coef = reg(0x245C), coef2 = reg(0x25EC), run = reg(0x2400);
    EXPECT_EQ(k.call(k.am, k.mask), k.result) << k.what;
    EXPECT_EQ(std::memcmp(&before1, record(HWL_AM_PRIMARY), sizeof before1), 0) << k.what;
    EXPECT_EQ(std::memcmp(&before2, record(HWL_AM_SECONDARY), sizeof before2), 0) << k.what;
    EXPECT_EQ((std::array<uint32_t, 3>{coef, coef2, run}),
              (std::array<uint32_t, 3>{reg(0x245C), reg(0x25EC), reg(0x2400)}))
        << k.what;
  }
  EXPECT_EQ(HwlAm_SetVolume(primary, 0x06, 100), 0) << "half pairs are fine for a level";
  // A step equal to the maximum is the largest one accepted. It has to come after the table, whose
  // last case needs a primary mixer without configured channels. Mask 15 also sets the pairs that
  // the start further down turns on.
  EXPECT_EQ(HwlAm_SetVolumeConfig(primary, 0, 1150, 0, 15), 0);

  // A step that would leave the range on one channel moves none.
  ASSERT_EQ(HwlAm_SetVolume(primary, 4, 1150), 0);
  // Channel 2 now stands at 1150 and channel 3 at 0. With a step of 1150 only channel 3 could go
  // up, so the refusal below must hold it back as well. The message names the mask bit 4, not the
  // channel number 2.
  ASSERT_EQ(HwlAm_SetVolume(primary, 8, 0), 0);
  EXPECT_EQ(HwlAm_VolumeIncrement(primary, 12), HWL_AM_ERROR_INVALID_LEVEL);
  EXPECT_TRUE(printed("HwlAm_VolumeIncrement: Volume too high for 4\n"));
  EXPECT_EQ(record()->level[2], 1150u);
  EXPECT_EQ(record()->level[3], 0u);
  // 1150 - 1150 lands exactly on 0, which is still in range and gives the gain word 1.
  EXPECT_EQ(HwlAm_VolumeDecrement(primary, 4), 0);
  EXPECT_EQ(record()->level[2], 0u);
  EXPECT_EQ(gain(0x2454, 0x2458, 2), 1u);

  // Mute by pairs, levels kept.
  ASSERT_EQ(HwlAm_VolumeMute(primary, 63, 1), 0);
  EXPECT_EQ(reg(0x245C) >> 25 & 3, 3u);
  EXPECT_EQ(reg(0x25EC) >> 3 & 1, 1u);
  EXPECT_EQ(reg(0x2768) >> 28 & 1, 1u);
  // Lifting the mute of pair 1 clears bit 26 of 0x245C and leaves bit 25, so the two-bit field
  // reads 1. Pairs 0 and 2 stay muted.
  ASSERT_EQ(HwlAm_VolumeMute(primary, 12, 0), 0);
  EXPECT_EQ(reg(0x245C) >> 25 & 3, 1u);
  EXPECT_EQ((std::array<uint32_t, 3>{record()->mute[0], record()->mute[1], record()->mute[2]}),
            (std::array<uint32_t, 3>{1, 0, 1}));

  // Start and stop the configured pairs.
  ASSERT_EQ(HwlAm_Start(primary), 0);
  // Bits 3 and 4 stand for pairs 0 and 1, both part of the configured mask 15.
  EXPECT_EQ(reg(0x2400) >> 3 & 3, 3u);
  ASSERT_EQ(HwlAm_Stop(primary, 1), 0);
  EXPECT_EQ(reg(0x2400) >> 3 & 3, 0u);
  // The secondary mixer needs a configuration of its own before it starts, and it runs from bit 0
  // of 0x25EC instead of 0x2400.
  ASSERT_EQ(HwlAm_SetVolumeConfig(secondary, 0, 10, 0, 12), 0);
  ASSERT_EQ(HwlAm_Start(secondary), 0);
  EXPECT_EQ(reg(0x25EC) & 1, 1u);
  ASSERT_EQ(HwlAm_Stop(secondary, 0), 0);
  EXPECT_EQ(reg(0x25EC) & 1, 0u);
  EXPECT_EQ(HwlAm_Close(primary), 0);
  EXPECT_EQ(HwlAm_Close(secondary), 0);
}

TEST_F(Mixer, OpensAcrossTheChipAndARefusedReservationLeavesNothingOpen) {
  // Starts at 9, a value Open does not give, so the 0 checked next must have been written by the
  // call.
  uint32_t existed = 9;
  HWL_HANDLE a = open(HWL_AM_PRIMARY, HWL_MODE_SHARED, &existed);
  EXPECT_EQ(existed, 0u);
  // The mode of the first open decides: the record is shared, so a later exclusive request joins
  // it. Both opens give the same pointer, as a process has one handle record per mixer name.
  HWL_HANDLE b = open(HWL_AM_PRIMARY, HWL_MODE_EXCLUSIVE, &existed);
  EXPECT_EQ(existed, 1u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(record()->open_count, 2u);
  EXPECT_EQ(HwlAm_Close(a), 0);
  EXPECT_EQ(HwlAm_Close(b), 0);
  EXPECT_EQ(record()->name, 0u) << "the kernel's clean-up frees the record";

  HWL_HANDLE x = open(HWL_AM_SECONDARY, HWL_MODE_EXCLUSIVE);
  // Starts as a live handle, so the null check shows that the refused open cleared it.
  HWL_HANDLE refused = x;
  EXPECT_EQ(HwlAm_Open(&refused, context_, HWL_AM_SECONDARY, HWL_MODE_SHARED, nullptr), HWL_ERROR_NOT_SHARED);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(HwlAm_Close(x), 0);

  refuse_requests(1);
  HWL_HANDLE h = nullptr;
  // The reservation is refused after the counts were raised. The shared record, the handle and the
  // process area must therefore all be back at 0 afterwards.
  EXPECT_EQ(HwlAm_Open(&h, context_, HWL_AM_PRIMARY, HWL_MODE_EXCLUSIVE, &existed), HWL_ERROR_CORE_DRIVER);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(record()->name, 0u);
  EXPECT_EQ(record()->open_count, 0u);
  EXPECT_EQ(Am_ProcessArea(context_)->handle[0].head.open_count, 0u);
  EXPECT_EQ(Am_ProcessArea(context_)->open_count, 0u);
  h = open(HWL_AM_PRIMARY, HWL_MODE_SHARED, &existed);
  EXPECT_EQ(existed, 0u) << "the refused exclusive open left no claim";
  EXPECT_EQ(Am_ProcessArea(context_)->handle[0].head.open_count, 1u);
  EXPECT_EQ(HwlAm_Close(h), 0);
  EXPECT_EQ(reservations(HWL_AM, HWL_AM_PRIMARY), 0u);

  uint32_t name = 0;
  // The handle record lies in the process area, so the old pointer can still be read after the
  // close; the entry must recognise it as closed.
  EXPECT_EQ(Am_GetInstanceName(h, &name), HWL_ERROR_INVALID_HANDLE) << "a closed handle";
  EXPECT_TRUE(printed("Am_GetContexts: Invalid process instance\n"));
}

TEST_F(Mixer, OutputLinksAreRecordedAndOnlyRecordedOnesRouteOff) {
  HWL_HANDLE am = open();
  ArRouteState* routes = Ar_State(context_->frame);
  // Taken after the open and before the first link. It is the state to which the last close must
  // bring the routes back.
  const ArRouteState idle = *routes;
  ASSERT_EQ(link(am, HWL_I2SO, 1, true), 0);
  ASSERT_EQ(link(am, HWL_I2SO, 3, true), 0);
  ASSERT_EQ(link(am, HWL_SPDIF, 1, true), 0);
  EXPECT_EQ(record()->link_count, 3u);
  EXPECT_NE(std::memcmp(&idle, routes, sizeof idle), 0) << "the routes claim multiplexers";

  // A fourth link has no slot: refused with its route undone.
  const ArRouteState three = *routes;
  // Copy 1 is a new handle for an output that is already linked, so it counts as a fourth link and
  // not as a repeat of the first.
  EXPECT_EQ(link(am, HWL_I2SO, 1, true, 1), HWL_ERROR_ALREADY_CONNECTED);
  EXPECT_EQ(std::memcmp(&three, routes, sizeof three), 0);
  EXPECT_EQ(record()->link_count, 3u);
  // Unlinking a link that is not recorded touches no route.
  EXPECT_EQ(link(am, HWL_I2SO, 1, false, 1), HWL_ERROR_NOT_CONNECTED);
  EXPECT_EQ(std::memcmp(&three, routes, sizeof three), 0);
  EXPECT_EQ(HwlAm_Connect(am, HWL_AP, fake(HWL_AP)), HWL_ERROR_INVALID_TYPE);

  // This frees the middle slot. The other links stay where they are, so slot 1 reads 0 while slot
  // 2 is still in use.
  ASSERT_EQ(link(am, HWL_I2SO, 3, false), 0);
  EXPECT_EQ(record()->link_count, 2u);
  EXPECT_EQ(record()->link_type[1], 0u);
  ASSERT_EQ(link(am, HWL_I2SO, 1, true, 1), 0);
  EXPECT_EQ(record()->link_target[1], output(HWL_I2SO, 1, 1)) << "the free slot takes it";

  // The last close routes the links off.
  ASSERT_EQ(HwlAm_Close(am), 0);
  EXPECT_EQ(std::memcmp(&idle, routes, sizeof idle), 0);
  am = open();
  EXPECT_EQ(link(am, HWL_I2SO, 1, true), 0) << "free for the next route";
  EXPECT_EQ(link(am, HWL_I2SO, 1, false), 0);
  EXPECT_EQ(link(am, HWL_I2SO, 1, false), HWL_ERROR_NOT_CONNECTED);
  EXPECT_TRUE(printed("HwlAm_Disconnect: Not connected\n"));
  EXPECT_EQ(HwlAm_Close(am), 0);
}

TEST_F(Mixer, TheSourceLinkCarriesTheStoredResolutions) {
  HWL_HANDLE am = open();
  ASSERT_EQ(HwlAm_SetStreamPcmRes(am, 3), 0) << "stored while no source feeds the mixer";
  EXPECT_EQ(record()->stream_res, 3);
  // The resolution field is picked by FIFO number, so the processor must own a FIFO before the
  // mixer can apply anything for it.
  ASSERT_EQ(Acquire_Fifo(context_, {HWL_AP, HWL_AP_PRIMARY}), 0);
  uint32_t fifo = 9;
  ASSERT_EQ(FwAfo_GetFifoIndex(context_, {HWL_AP, HWL_AP_PRIMARY}, &fifo), 0);
  ASSERT_LT(fifo, 4u);
  // Clears the FIFO's two bits, for FIFO 2 bits 4 and 5, so that the 3 found after the link can
  // only come from the link itself.
  VyrCore_WriteReg32(0, 0x240C, reg(0x240C) & ~(3u << 2 * fifo));
  const uint32_t two = HWL_AP_PRIMARY;
  steps::output("Ap_GetInstanceName", 1, &two, sizeof two);
  HWL_HANDLE ap = fake(HWL_AP);
  ASSERT_EQ(AmSetConnect(am, HWL_AP, ap, 1), 0);
  EXPECT_EQ(record()->source_type, static_cast<uint32_t>(HWL_AP));
  EXPECT_EQ(record()->source_name, HWL_AP_PRIMARY);
  EXPECT_EQ(reg(0x240C) >> 2 * fifo & 3, 3u);
  uint32_t code = 0;
  ASSERT_EQ(HwlAm_GetStreamPcmRes(am, &code), 0);
  EXPECT_EQ(code, 3u);
  // With a source linked, a new resolution reaches the register at once, where the first call only
  // stored it.
  ASSERT_EQ(HwlAm_SetStreamPcmRes(am, 1), 0);
  EXPECT_EQ(reg(0x240C) >> 2 * fifo & 3, 1u);
  ASSERT_EQ(AmSetConnect(am, HWL_AP, ap, 0), 0);
  EXPECT_EQ(reg(0x240C) >> 2 * fifo & 3, 0u);
  EXPECT_EQ(record()->source_type, 0u);
  EXPECT_EQ(AmSetConnect(am, HWL_I2SO, ap, 1), HWL_ERROR_INVALID_TYPE);
  // A zeroed handle carrying the audio processor's type word: not null, yet still to be refused as
  // a mixer.
  AmHandle other{};
  other.type_word = HWL_AP << 24;
  EXPECT_EQ(AmSetConnect(&other, HWL_AP, ap, 1), HWL_ERROR_INVALID_HANDLE);
  // The test took this FIFO itself, so it gives it back itself; unlinking the source did not.
  EXPECT_EQ(Release_Fifo(context_, {HWL_AP, HWL_AP_PRIMARY}), 0);
  EXPECT_EQ(HwlAm_Close(am), 0);
}

}  // namespace
