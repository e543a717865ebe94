// Audio routing on the host board: the multiplexers' arbitration and its
// mirror in the kernel's registry, the route table against the audio
// block's datapath, refusals and undo, and the paths' clock selects.
#include "tvapp/chiplib/audio/ar_routing.h"

#include <cstring>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/audio/audio_model.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/audio/audio_testing.h"
#include "tvapp/chiplib/audio/i2si.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"

namespace {

using chip::audio::Node;
using namespace audiotest;

// The nine registers that hold the fields listed in ArMux. clear_mux_registers() zeroes them and
// the option-two test compares them before and after, so a multiplexer placed in a further
// register must be added here or both would miss it.
constexpr uint32_t kMuxRegs[] = {0x2400, 0x2404, 0x2444, 0x2448, 0x25EC, 0x265C, 0x26D4, 0x2768, 0x276C};

// Handles of components not built yet: their names come from the journal.
HWL_HANDLE fake(uint32_t component) { return reinterpret_cast<HWL_HANDLE>(uintptr_t{0x10000} * (component + 1)); }

// Maps a component type to the journal step that answers its name. Types without an entry, such as
// HWL_SI, HWL_I2SI and HWL_DISP, give null, and name() then scripts nothing for them.
const char* query_of(uint32_t type) {
  switch (type) {
    case HWL_AADC: return "Aadc_GetInstanceName";
    case HWL_HDMI: return "Hdmi_GetInstanceName";
    case HWL_ADC: return "Adc_GetInstanceName";
    case HWL_AM: return "Am_GetInstanceName";
    case HWL_AP: return "Ap_GetInstanceName";
    case HWL_I2SO: return "I2SO_GetInstanceName";
    case HWL_SPDIF: return "HwlSPDIF_GetInstanceName";
    default: return nullptr;
  }
}

uint32_t reg(uint32_t offset) { return VyrCore_ReadReg32(0, offset); }
// Builds the reservation id the kernel's registry is asked about: component 2 in the top byte, the
// multiplexer code below. AR_MIXER_INPUT_SEL (0x2) gives 0x02000002.
uint32_t mux_id(uint32_t mux) { return 0x02000000u | mux; }

// Fixture for the routing tests. Component names are scripted through the journal, claims are read
// straight from the frame block, and register effects are checked through the audio model.
class Routing : public AudioBoard {
 protected:
  void SetUp() override {
    AudioBoard::SetUp();
    // Forgets the writes counted so far, so that writes_to() and write_count() start at zero for
    // the test body and exact counts can be expected.
    chip::audio::clear_writes();
  }
  ArRouteState* state() { return Ar_State(context_->frame); }
  // The names the next queries answer.
  static void name(uint32_t type, uint32_t value) {
    // The scripted answer stays in force for later queries of the same type until name() is called
    // again, which is why one call can serve both a connect and its teardown, or several starts
    // and stops.
    if (const char* q = query_of(type)) steps::output(q, 1, &value, sizeof value);
  }
  // Scripts both names, then calls Ar_Connect with fake handles. The names are kept per type, so
  // if source and destination were the same queried type, the destination's name would replace the
  // source's. A destination that needs a real object, such as a FakeSi, is passed as dst_handle.
  int connect(uint32_t src, uint32_t src_name, uint32_t dst, uint32_t dst_name, bool on, uint32_t option = 0,
              HWL_HANDLE dst_handle = nullptr) {
    name(src, src_name);
    name(dst, dst_name);
    return Ar_Connect(context_, src, fake(src), dst, dst_handle ? dst_handle : fake(dst), on ? 1 : 0, option);
  }
  // A release keeps the field's value, so settings outlive the route that made them. Without this
  // reset a route could seem to work because of what an earlier route left in the registers.
  static void clear_mux_registers() {
    for (uint32_t r : kMuxRegs) chip::reg_poke(r, 0);
  }
};

// ---- Multiplexers and the kernel's registry ----------------------------------------------------

TEST_F(Routing, AMixerInputIsSharedOnOneValueAndCountsItsUsers) {
  // Both claims ask for value 0, so the second joins the first: the user count goes 0, 1, 2 while
  // the claim bit is set once, and each claim adds its own reservation.
  ASSERT_EQ(Ar_SetMuxes(context_, AR_MIXER_INPUT_SEL, 0, 1), 0);
  ASSERT_EQ(Ar_SetMuxes(context_, AR_MIXER_INPUT_SEL, 0, 1), 0);
  EXPECT_EQ(state()->mixerInputUsers, 2u);
  EXPECT_EQ(state()->claimedMuxes, static_cast<uint32_t>(AR_MIXER_INPUT_SEL));
  EXPECT_EQ(chip::audio::writes_to(0x2404), 1u) << "the field is written by the first claim only";
  EXPECT_EQ(reservations(kArResourceKind, mux_id(AR_MIXER_INPUT_SEL)), 2u);

  // Another value is refused, and the refusal reserves nothing.
  const uint32_t requests = registry_requests();
  EXPECT_EQ(Ar_SetMuxes(context_, AR_MIXER_INPUT_SEL, 2, 1), HWL_ERROR_ALREADY_CONNECTED);
  EXPECT_TRUE(printed("Ar_SetMuxes: AR_MIXER_INPUT_SEL taken\n"));
  EXPECT_EQ(registry_requests(), requests);
  EXPECT_EQ(state()->mixerInputUsers, 2u);
  EXPECT_EQ(chip::audio::writes_to(0x2404), 1u);

  // Two releases free it; the third is refused and frees no one's.
  EXPECT_EQ(Ar_SetMuxes(context_, AR_MIXER_INPUT_SEL, 0, 0), 0);
  // The first release takes the count from 2 to 1, so the multiplexer is still claimed; the bit
  // clears when the last user leaves.
  EXPECT_EQ(state()->claimedMuxes, static_cast<uint32_t>(AR_MIXER_INPUT_SEL));
  EXPECT_EQ(Ar_SetMuxes(context_, AR_MIXER_INPUT_SEL, 0, 0), 0);
  EXPECT_EQ(state()->claimedMuxes, 0u);
  EXPECT_EQ(reservations(kArResourceKind, mux_id(AR_MIXER_INPUT_SEL)), 0u);
  clear_console();
  EXPECT_EQ(Ar_SetMuxes(context_, AR_MIXER_INPUT_SEL, 0, 0), HWL_ERROR_NOT_CONNECTED);
  EXPECT_TRUE(printed("Ar_SetMuxes: AR_MIXER_INPUT_SEL already free\n"));
  // Each of the two accepted releases made one registry request and the refused third made none,
  // hence exactly two more than the snapshot.
  EXPECT_EQ(registry_requests(), requests + 2);
  EXPECT_EQ(chip::audio::writes_to(0x2404), 1u) << "releases never write";

  // 0x20 marks the second user of SEC_MIXER_OUTPUT_SEL in claimedMuxes and is not a multiplexer
  // code. It must be refused as an argument, or a caller could set that mark without going through
  // the rules for a second user.
  EXPECT_EQ(Ar_SetMuxes(context_, 0x20, 0, 1), HWL_ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(printed("Ar_SetMuxes: Invalid mux\n"));
  EXPECT_EQ(registry_requests(), requests + 2);
}

// Checks that the frame block and the kernel's registry stay in step when a claim or release is
// refused, first by routing itself and then by the kernel.
TEST_F(Routing, TheRegistryFollowsAcceptedClaimsAndReleasesOnly) {
  // A refused claim of another process's multiplexer must not reserve, nor
  // may a refused release free the reservation another route holds.
  ASSERT_EQ(Ar_SetMuxes(context_, AR_MISC_RX_SEL, 2, 1), 0);
  EXPECT_EQ(Ar_SetMuxes(context_, AR_MISC_RX_SEL, 1, 1), HWL_ERROR_ALREADY_CONNECTED);
  EXPECT_EQ(Ar_SetMuxes(context_, SEC_SPDIF_IN_SEL, 0, 0), HWL_ERROR_NOT_CONNECTED);
  EXPECT_EQ(reservations(kArResourceKind, mux_id(AR_MISC_RX_SEL)), 1u);
  EXPECT_EQ(reservations(kArResourceKind, mux_id(SEC_SPDIF_IN_SEL)), 0u);
  // If a refused claim still reserved, the count would be 41 after this loop instead of 1, and one
  // release could not bring it back to 0.
  for (int i = 0; i < 40; ++i) Ar_SetMuxes(context_, AR_MISC_RX_SEL, 3, 1);  // refusals pile up nothing
  EXPECT_EQ(reservations(kArResourceKind, mux_id(AR_MISC_RX_SEL)), 1u);
  // The claim was made with value 2 and is released with value 0: the value given to a release of
  // this multiplexer is not compared with the claimed one.
  EXPECT_EQ(Ar_SetMuxes(context_, AR_MISC_RX_SEL, 0, 0), 0);
  EXPECT_EQ(reservations(kArResourceKind, mux_id(AR_MISC_RX_SEL)), 0u);
  EXPECT_EQ(Ar_SetMuxes(context_, AR_MISC_RX_SEL, 1, 1), 0) << "free again for the next route";
  // The field still held 2 from the released claim. The new claim found the multiplexer free, so
  // it wrote its own value 1.
  EXPECT_EQ((reg(0x276C) >> 24) & 3, 1u);

  // The kernel refuses: 13, and the claim or release did not happen.
  refuse_requests(1);
  EXPECT_EQ(Ar_SetMuxes(context_, SEC_I2STX_IN_SEL, 1, 1), HWL_ERROR_CORE_DRIVER);
  EXPECT_EQ(state()->claimedMuxes & SEC_I2STX_IN_SEL, 0u);
  refuse_requests(1);
  EXPECT_EQ(Ar_SetMuxes(context_, PRIMARY_PAR_TO_MIXER, 1, 1), HWL_ERROR_CORE_DRIVER);
  // A shareable multiplexer keeps a user count beside its claim bit, so undoing the claim has to
  // restore both. A count left at 1 would keep the multiplexer taken after its real users had
  // gone.
  EXPECT_EQ(state()->parToMixerUsers, 0u);
  EXPECT_EQ(state()->claimedMuxes & PRIMARY_PAR_TO_MIXER, 0u);
  refuse_requests(1);
  EXPECT_EQ(Ar_SetMuxes(context_, AR_MISC_RX_SEL, 1, 0), HWL_ERROR_CORE_DRIVER);
  // A release the kernel refuses leaves the claim bit and the reservation both in place, so the
  // holder can release again later.
  EXPECT_NE(state()->claimedMuxes & AR_MISC_RX_SEL, 0u);
  EXPECT_EQ(reservations(kArResourceKind, mux_id(AR_MISC_RX_SEL)), 1u);
  // The same claim that was refused above now succeeds, which shows that the refusal left nothing
  // behind that would count as a holder.
  EXPECT_EQ(Ar_SetMuxes(context_, SEC_I2STX_IN_SEL, 1, 1), 0);
  EXPECT_EQ(reservations(kArResourceKind, mux_id(SEC_I2STX_IN_SEL)), 1u);
}

// Checks the field writes themselves: what a release leaves in the register, and how a value too
// wide for its field is cut down before it is written.
TEST_F(Routing, AReleaseLeavesTheFieldAndAValueStaysInsideItsField) {
  // Starts the register at zero so that the last check can compare the whole word and catch a
  // stray bit outside the two fields written.
  chip::reg_poke(0x276C, 0);
  ASSERT_EQ(Ar_SetMuxes(context_, AR_MISC_TX1_SEL, 3, 1), 0);
  ASSERT_EQ(Ar_SetMuxes(context_, AR_MISC_TX1_SEL, 3, 0), 0);
  EXPECT_EQ(reg(0x2768) >> 30, 3u);
  // A value wider than its field: the neighbouring fields keep theirs.
  chip::reg_poke(0x265C, 1u << 17);
  ASSERT_EQ(Ar_SetMuxes(context_, SEC_I2STX_IN_SEL, 2, 1), 0);
  // SEC_I2STX_IN_SEL is the single bit 18. Value 2 has bit 0 clear, so bit 18 stays 0; shifted
  // without a mask it would have set bit 19. Bit 17 belongs to SEC_SPDIF_IN_SEL and keeps its 1.
  EXPECT_EQ(reg(0x265C), 1u << 17);
  // The single-bit fields that use bit 0 only, and the receiver's two bits.
  ASSERT_EQ(Ar_SetMuxes(context_, AR_AUDIO_IN_FIFO1_DATA_SEL, 3, 1), 0);
  ASSERT_EQ(Ar_SetMuxes(context_, AR_MISC_RX_SEL, 6, 1), 0);
  // Value 3 is cut to its lowest bit and sets bit 5. Value 6 is binary 110, and its low two bits
  // give 2 in bits 25-24.
  EXPECT_EQ(reg(0x276C), 1u << 5 | 2u << 24);
}

// Follows the two users of this multiplexer through claim, refusal and release. It has no user
// count: the first user is bit 0x10 and the second is bit 0x20 of claimedMuxes.
TEST_F(Routing, SecMixerOutputTakesASecondUserOnValueZeroOnly) {
  ASSERT_EQ(connect(HWL_AM, 2, HWL_I2SO, 2, true), 0);
  ASSERT_EQ(connect(HWL_AM, 2, HWL_SPDIF, 2, true), 0);
  EXPECT_EQ(state()->claimedMuxes & (SEC_MIXER_OUTPUT_SEL | kArSecMixerOutputSecondUser),
            SEC_MIXER_OUTPUT_SEL | kArSecMixerOutputSecondUser);
  // Decoder 1 to I2S output 2 wants value 1: refused at its second step,
  // and its first step (SEC_MIXER_INPUT_SEL) is free again.
  clear_console();
  EXPECT_EQ(connect(HWL_ADC, 1, HWL_I2SO, 2, true), HWL_ERROR_ALREADY_CONNECTED);
  EXPECT_TRUE(printed("Ar_SetMuxes: SEC_MIXER_OUTPUT_SEL taken\n"));
  // The route claims SEC_MIXER_INPUT_SEL before it reaches the refused output select, so both the
  // claim bit and its reservation have to be given back.
  EXPECT_EQ(state()->claimedMuxes & SEC_MIXER_INPUT_SEL, 0u);
  EXPECT_EQ(reservations(kArResourceKind, mux_id(SEC_MIXER_INPUT_SEL)), 0u);
  // A third user with value 0 is refused too.
  EXPECT_EQ(Ar_SetMuxes(context_, SEC_MIXER_OUTPUT_SEL, 0, 1), HWL_ERROR_ALREADY_CONNECTED);
  // The second user leaves first, then the first.
  ASSERT_EQ(connect(HWL_AM, 2, HWL_SPDIF, 2, false), 0);
  // With both bits set, a release clears 0x20 and leaves 0x10, so the output select stays claimed
  // for the route that remains.
  EXPECT_EQ(state()->claimedMuxes & kArSecMixerOutputSecondUser, 0u);
  EXPECT_NE(state()->claimedMuxes & SEC_MIXER_OUTPUT_SEL, 0u);
  ASSERT_EQ(connect(HWL_AM, 2, HWL_I2SO, 2, false), 0);
  EXPECT_EQ(state()->claimedMuxes, 0u);
  EXPECT_EQ(reservations(kArResourceKind, mux_id(SEC_MIXER_OUTPUT_SEL)), 0u);
}

// Covers undo in both directions: a refused connect releases the steps it had claimed, and a
// refused teardown claims again the steps it had released.
TEST_F(Routing, AFailedStepUndoesTheRouteAndAFailedTeardownRestoresIt) {
  ASSERT_EQ(Ar_SetMuxes(context_, AR_MIXER_OUTPUT_SEL, 2, 1), 0);  // the processor's route to I2S output 1
  // Decoder 1 to I2S output 1: the mixer input is claimed, the mixer output
  // (value 1) refused; the input is free again.
  EXPECT_EQ(connect(HWL_ADC, 1, HWL_I2SO, 1, true), HWL_ERROR_ALREADY_CONNECTED);
  EXPECT_EQ(state()->claimedMuxes, static_cast<uint32_t>(AR_MIXER_OUTPUT_SEL));
  // The input select is shareable, so the undo must take its user count back to 0 as well as clear
  // the claim bit.
  EXPECT_EQ(state()->mixerInputUsers, 0u);
  EXPECT_EQ(reservations(kArResourceKind, mux_id(AR_MIXER_INPUT_SEL)), 0u);
  ASSERT_EQ(Ar_SetMuxes(context_, AR_MIXER_OUTPUT_SEL, 2, 0), 0);

  // Connected, then its second multiplexer is released behind its back: the
  // teardown's second step fails and its first step is claimed again.
  ASSERT_EQ(connect(HWL_ADC, 1, HWL_I2SO, 1, true), 0);
  // Releases the output select directly, outside the route, so that the teardown below finds its
  // second step already free.
  ASSERT_EQ(Ar_SetMuxes(context_, AR_MIXER_OUTPUT_SEL, 1, 0), 0);
  EXPECT_EQ(connect(HWL_ADC, 1, HWL_I2SO, 1, false), HWL_ERROR_NOT_CONNECTED);
  // The teardown released the input select, was refused at the output select and claimed the input
  // select again. That leaves bit 0x2 set with one user, as before the call.
  EXPECT_EQ(state()->claimedMuxes, static_cast<uint32_t>(AR_MIXER_INPUT_SEL));
  EXPECT_EQ(state()->mixerInputUsers, 1u);
  // The step was claimed again with the route's own value, 0, in bits 25-24.
  EXPECT_EQ((reg(0x2404) >> 24) & 3, 0u);
}

// Checks the order on this route: the stream interface is linked before any multiplexer is
// claimed, so a refusal at a later step has to take the link away again.
TEST_F(Routing, TheProcessorsCaptureRouteLinksFirstAndUnlinksWhenAStepFails) {
  // The number 40 is chosen to be recognisable: it should turn up in bits 30-24 of register 0x3504
  // once the link is made.
  FakeSi si = make_si(40);
  ASSERT_EQ(Ar_SetMuxes(context_, AR_AUDIO_IN_FIFO2_DATA_SEL, 1, 1), 0);  // the I2S input's second link
  EXPECT_EQ(connect(HWL_AP, 2, HWL_SI, 0, true, 5, &si), HWL_ERROR_ALREADY_CONNECTED);
  EXPECT_EQ(steps::count("Si_SourceConnect"), 1u);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("Si_SourceConnect", &e));
  // The link call receives the source's type and its name, here audio processor 2.
  EXPECT_EQ(e.words[1], static_cast<uint32_t>(HWL_AP));
  EXPECT_EQ(e.words[2], 2u);
  EXPECT_EQ(steps::count("Si_SourceDisconnect"), 1u) << "the link made for the refused route goes again";
  EXPECT_EQ(si.linked_reg, 0u);
  // What remains is the claim made by hand at the start of the test; the refused route added none
  // and did not release it either.
  EXPECT_EQ(state()->claimedMuxes, static_cast<uint32_t>(AR_AUDIO_IN_FIFO2_DATA_SEL));

  // A stream interface that refuses the link ends the route before any step.
  ASSERT_EQ(Ar_SetMuxes(context_, AR_AUDIO_IN_FIFO2_DATA_SEL, 1, 0), 0);
  // The refusal comes from the link call this time. Its code is handed back unchanged as the
  // result of Ar_Connect, and no multiplexer is claimed.
  steps::answer_once("Si_SourceConnect", 0x0E000003);
  EXPECT_EQ(connect(HWL_AP, 2, HWL_SI, 0, true, 1, &si), 0x0E000003);
  EXPECT_EQ(state()->claimedMuxes, 0u);
  // Linked and routed; the processor's element goes to the second FIFO's field.
  ASSERT_EQ(connect(HWL_AP, 2, HWL_SI, 0, true, 1, &si), 0);
  EXPECT_EQ((reg(0x3504) >> 24) & 0x7F, 40u);
  EXPECT_EQ(chip::audio::source_of(Node::kInputFifo2), Node::kAp2);
  ASSERT_EQ(connect(HWL_AP, 2, HWL_SI, 0, false, 1, &si), 0);
  // Tearing the route down also unlinks the stream interface, so the field goes from 40 back to 0.
  EXPECT_EQ((reg(0x3504) >> 24) & 0x7F, 0u);
  EXPECT_EQ(state()->claimedMuxes, 0u);
}

// An option outside the two capture FIFOs must be refused before anything is touched. The test
// compares the claims, the registers, the registry requests and the write count around the call.
TEST_F(Routing, HdmiToTheStreamInterfaceWithOptionTwoChangesNothing) {
  FakeSi si = make_si(3);
  const ArRouteState before = *state();
  std::vector<uint32_t> regs;
  // Saves the values in the order of kMuxRegs, so that index i matches the same register in the
  // comparison below.
  for (uint32_t r : kMuxRegs) regs.push_back(reg(r));
  const uint32_t requests = registry_requests();
  clear_console();
  EXPECT_EQ(connect(HWL_HDMI, 0, HWL_SI, 0, true, 2, &si), HWL_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(std::memcmp(&before, state(), sizeof before), 0);
  for (size_t i = 0; i < regs.size(); ++i) EXPECT_EQ(reg(kMuxRegs[i]), regs[i]);
  EXPECT_EQ(registry_requests(), requests);
  // The write count also catches a write that puts the old value back, which comparing register
  // values would miss.
  EXPECT_EQ(chip::audio::write_count(), 0u);
  EXPECT_EQ(console().find("Ar_"), std::string::npos) << "no message";
  // Options 0 and 1 are the two capture FIFOs.
  EXPECT_EQ(connect(HWL_HDMI, 0, HWL_SI, 0, true, 1, &si), 0);
  EXPECT_EQ(chip::audio::source_of(Node::kInputFifo2), Node::kHdmi);
}

// Runs one refused connect for each row and checks both the result and the printed text, since
// several refusals share a result code and differ in their message alone.
TEST_F(Routing, RefusalsNameTheirCase) {
  struct Case {
    uint32_t src, src_name, dst, dst_name;
    int result;
    const char* message;  // null: none printed
  };
  // Result 2 stands for a component the source cannot reach and 8 for a name it does not accept.
  // The line between them is not always the obvious one: analogue decoder 1 to I2S output 2
  // answers 2, though output 1 of the same type is a valid destination.
  const Case cases[] = {
      {HWL_DISP, 1, HWL_AM, 1, 2, "Ar_Connect: Invalid source component\n"},
      {HWL_AADC, 3, HWL_I2SI, 0, 8, "Ar_Connect: Invalid AADC name\n"},
      {HWL_AADC, 1, HWL_SPDIF, 1, 2, "Ar_Connect: HWL_AADC -->Invalid Destination component\n"},
      {HWL_AADC, 1, HWL_I2SO, 2, 2, "Ar_Connect: HWL_AADC -->Invalid Destination component\n"},
      {HWL_HDMI, 1, HWL_I2SI, 0, 8, "Ar_Connect: Invalid HDMI name (1)\n"},
      {HWL_HDMI, 0, HWL_AM, 1, 2, "Ar_Connect: HWL_HDMI --> Invalid Destination component\n"},
      {HWL_ADC, 3, HWL_AM, 1, 8, "Ar_Connect: Invalid ADC name\n"},
      {HWL_ADC, 2, HWL_AM, 1, 8, "Ar_Connect: Invalid AM name\n"},
      {HWL_ADC, 1, HWL_I2SO, 3, 8, "Ar_Connect: Invalid I2SO name\n"},
      {HWL_ADC, 2, HWL_SPDIF, 1, 8, "Ar_Connect: Invalid SPDIF name\n"},
      {HWL_ADC, 2, HWL_SI, 0, 2, "Ar_Connect: Invalid destination component\n"},
      {HWL_AM, 3, HWL_I2SO, 1, 8, "Ar_Connect: Invalid AM name\n"},
      {HWL_AP, 4, HWL_AM, 1, 8, "Ar_Connect: Invalid AP name\n"},
      {HWL_AP, 1, HWL_SI, 0, 2, "Ar_Connect: Invalid destination component\n"},
      {HWL_I2SO, 2, HWL_SI, 0, 2, "Ar_Connect: HWL_I2SO secondary --> Invalid destination component 14\n"},
      {HWL_I2SO, 3, HWL_AM, 1, 2, "Ar_Connect: HWL_I2SO primary b -->Invalid destination component\n"},
      {HWL_I2SO, 1, HWL_AM, 1, 2, nullptr},
      {HWL_I2SO, 4, HWL_I2SI, 0, 2, nullptr},
  };
  for (const Case& c : cases) {
    // Some rows expect the same text, so the console is cleared for each one; otherwise a message
    // from an earlier row could satisfy a later check.
    clear_console();
    EXPECT_EQ(connect(c.src, c.src_name, c.dst, c.dst_name, true), c.result) << c.src << " -> " << c.dst;
    if (c.message) {
      EXPECT_TRUE(printed(c.message)) << console();
    } else {
      EXPECT_EQ(console().find("Ar_"), std::string::npos) << console();
    }
  }
  // A name that cannot be read is not a name.
  steps::answer_once("Adc_GetInstanceName", HWL_ERROR_INVALID_HANDLE);
  clear_console();
  // connect() scripts the valid name 1, but the query itself fails once. The route must go by the
  // failure and not by the name.
  EXPECT_EQ(connect(HWL_ADC, 1, HWL_AM, 1, true), HWL_ERROR_INVALID_NAME);
  EXPECT_TRUE(printed("Ar_Connect: Invalid ADC name\n"));
  // The I2S input's own name must be 1.
  clear_console();
  // Here the bad name answers 2, where the rows above answer 8 for a bad name.
  EXPECT_EQ(Ar_Attach(context_, HWL_I2SI, nullptr, HWL_SI, nullptr), HWL_ERROR_INVALID_TYPE);
  EXPECT_TRUE(printed("Ar_Connect: Invalid I2SI Name\n"));
  // One check for the whole test: none of the refused routes above left a multiplexer claimed.
  EXPECT_EQ(state()->claimedMuxes, 0u);
}

// ---- The route table against the datapath ------------------------------------------------------

TEST_F(Routing, EveryRouteMakesItsDestinationHearItsSource) {
  // The I2S input is opened for real because query_of() has no journal entry for its name.
  HWL_HANDLE i2si = nullptr;
  ASSERT_EQ(HwlI2SI_Open(&i2si, context_, HWL_I2SI_0, HWL_MODE_SHARED, nullptr), 0);
  struct Case {
    uint32_t src, src_name, dst, dst_name, option;
    Node hears, at;  // the destination part, and the node it must hear through its feeders
  };
  // The option does not mean the same FIFO for each source. From HDMI and the I2S input, option 0
  // feeds FIFO 1 and option 1 feeds FIFO 2; from the compressed-audio decoder it is the other way
  // round. Both decoder instances appear as the single node kDecoder.
  const Case cases[] = {
      {HWL_AADC, 1, HWL_I2SI, 0, 0, Node::kReceiver, Node::kAnalogueDecoder},
      {HWL_AADC, 1, HWL_I2SO, 1, 0, Node::kI2sOut1, Node::kAnalogueDecoder},
      {HWL_AADC, 2, HWL_I2SI, 0, 0, Node::kReceiver, Node::kPinsI2SC},  // an external decoder on the pins
      {HWL_AADC, 2, HWL_I2SO, 1, 0, Node::kI2sOut1, Node::kPinsI2SC},
      {HWL_HDMI, 0, HWL_I2SI, 0, 0, Node::kReceiver, Node::kHdmi},
      {HWL_HDMI, 0, HWL_I2SO, 1, 0, Node::kI2sOut1, Node::kHdmi},
      {HWL_HDMI, 0, HWL_I2SO, 2, 0, Node::kI2sOut2, Node::kHdmi},
      {HWL_HDMI, 0, HWL_I2SO, 3, 0, Node::kI2sOut3, Node::kHdmi},
      {HWL_HDMI, 0, HWL_SI, 0, 0, Node::kInputFifo1, Node::kHdmi},
      {HWL_HDMI, 0, HWL_SI, 0, 1, Node::kInputFifo2, Node::kHdmi},
      {HWL_HDMI, 0, HWL_SPDIF, 1, 0, Node::kSpdif1, Node::kHdmi},
      {HWL_HDMI, 0, HWL_SPDIF, 2, 0, Node::kSpdif2, Node::kHdmi},
      {HWL_ADC, 1, HWL_AM, 1, 0, Node::kMixer1, Node::kDecoder},
      {HWL_ADC, 1, HWL_AM, 2, 0, Node::kMixer2, Node::kDecoder},
      {HWL_ADC, 1, HWL_I2SO, 1, 0, Node::kI2sOut1, Node::kDecoder},
      {HWL_ADC, 1, HWL_I2SO, 2, 0, Node::kI2sOut2, Node::kDecoder},
      {HWL_ADC, 1, HWL_SI, 0, 0, Node::kInputFifo2, Node::kDecoder},
      {HWL_ADC, 1, HWL_SI, 0, 1, Node::kInputFifo1, Node::kDecoder},
      {HWL_ADC, 1, HWL_SPDIF, 1, 0, Node::kSpdif1, Node::kDecoder},
      {HWL_ADC, 2, HWL_AM, 2, 0, Node::kMixer2, Node::kDecoder},
      {HWL_ADC, 2, HWL_I2SO, 2, 0, Node::kI2sOut2, Node::kDecoder},
      {HWL_ADC, 2, HWL_SPDIF, 2, 0, Node::kSpdif2, Node::kDecoder},
      {HWL_AM, 1, HWL_I2SO, 1, 0, Node::kI2sOut1, Node::kMixer1},
      {HWL_AM, 1, HWL_I2SO, 3, 0, Node::kI2sOut3, Node::kMixer1},
      {HWL_AM, 1, HWL_SPDIF, 1, 0, Node::kSpdif1, Node::kMixer1},
      {HWL_AM, 2, HWL_I2SO, 2, 0, Node::kI2sOut2, Node::kMixer2},
      {HWL_AM, 2, HWL_SPDIF, 2, 0, Node::kSpdif2, Node::kMixer2},
      {HWL_AP, 1, HWL_AM, 1, 0, Node::kMixer1, Node::kAp1},
      {HWL_AP, 1, HWL_I2SO, 1, 0, Node::kI2sOut1, Node::kAp1},
      {HWL_AP, 1, HWL_SPDIF, 1, 0, Node::kSpdif1, Node::kAp1},
      {HWL_AP, 2, HWL_AM, 1, 0, Node::kMixer1, Node::kAp2},
      {HWL_AP, 2, HWL_AM, 2, 0, Node::kMixer2, Node::kAp2},
      {HWL_AP, 2, HWL_I2SO, 1, 0, Node::kI2sOut1, Node::kAp2},
      {HWL_AP, 2, HWL_I2SO, 3, 0, Node::kI2sOut3, Node::kAp2},
      {HWL_AP, 2, HWL_I2SO, 2, 0, Node::kI2sOut2, Node::kAp2},
      {HWL_AP, 2, HWL_SI, 0, 1, Node::kInputFifo2, Node::kAp2},
      {HWL_AP, 2, HWL_SPDIF, 1, 0, Node::kSpdif1, Node::kAp2},
      {HWL_AP, 3, HWL_AM, 1, 0, Node::kMixer1, Node::kAp3},
      {HWL_AP, 3, HWL_AM, 2, 0, Node::kMixer2, Node::kAp3},
      {HWL_AP, 3, HWL_I2SO, 1, 0, Node::kI2sOut1, Node::kAp3},
      {HWL_AP, 3, HWL_I2SO, 2, 0, Node::kI2sOut2, Node::kAp3},
      {HWL_AP, 3, HWL_SPDIF, 1, 0, Node::kSpdif1, Node::kAp3},
      {HWL_AP, 3, HWL_SPDIF, 2, 0, Node::kSpdif2, Node::kAp3},
      {HWL_I2SI, 1, HWL_I2SI, 0, 0, Node::kReceiver, Node::kPinsI2SC},
      {HWL_I2SI, 1, HWL_SI, 0, 0, Node::kInputFifo1, Node::kReceiver},
      {HWL_I2SI, 1, HWL_SI, 0, 1, Node::kInputFifo2, Node::kReceiver},
      {HWL_I2SO, 1, HWL_I2SI, 0, 0, Node::kReceiver, Node::kI2sOut1},
      {HWL_I2SO, 2, HWL_I2SI, 0, 0, Node::kReceiver, Node::kI2sOut2},
      {HWL_I2SO, 3, HWL_I2SI, 0, 0, Node::kReceiver, Node::kI2sOut3},
  };
  for (const Case& c : cases) {
    // Each row starts from zeroed fields, so the path found below comes from this row's own
    // claims.
    clear_mux_registers();
    FakeSi si = make_si(7);
    HWL_HANDLE src = c.src == HWL_I2SI ? i2si : fake(c.src);
    // The stream interface and the I2S input need real objects as handles; the other destinations
    // get by with a fake one and a scripted name.
    HWL_HANDLE dst = c.dst == HWL_SI ? &si : c.dst == HWL_I2SI ? i2si : fake(c.dst);
    name(c.src, c.src_name);
    name(c.dst, c.dst_name);
    ASSERT_EQ(Ar_Connect(context_, c.src, src, c.dst, dst, 1, c.option), 0) << c.src << " -> " << c.dst;
    Node n = c.hears;
    bool through = false;
    // Walks from the destination towards its source. Each pass first moves n to its feeder and
    // then compares it, so the destination itself never counts as a match. The walk ends at the
    // wanted node, at a node without a feeder or after eight hops, which bounds it if the settings
    // form a loop.
    for (int hops = 0; hops < 8 && n != Node::kNone && !through; ++hops) through = (n = chip::audio::feeder(n)) == c.at;
    EXPECT_TRUE(through) << c.src << "/" << c.src_name << " -> " << c.dst << "/" << c.dst_name << " option "
                         << c.option;
    ASSERT_EQ(Ar_Connect(context_, c.src, src, c.dst, dst, 0, c.option), 0);
    // A claim left over here could refuse a later row that needs the same multiplexer, so each row
    // has to end with none.
    EXPECT_EQ(state()->claimedMuxes, 0u);
  }
  // The table holds one row from audio processor 2 to the stream interface. The rows from HDMI,
  // the decoder and the I2S input to the same destination must not link.
  EXPECT_EQ(steps::count("Si_SourceConnect"), 1u) << "only the processor's capture route links itself";
  ASSERT_EQ(HwlI2SI_Close(i2si), 0);
}

// ---- The paths' clock selects ------------------------------------------------------------------

TEST_F(Routing, APathsClockFollowsItsFirstRunningSourceAndItsFixedClock) {
  // Reads path 0's select from bits 9-7, and the next helper reads path 1's from bits 11-10. The
  // values differ by path: idle is 4 on path 0 and 2 on path 1.
  const auto field0 = [] { return (reg(kArPathClockReg) >> 7) & 7; };
  const auto field1 = [] { return (reg(kArPathClockReg) >> 10) & 3; };
  // Sets bits 16-12, which lie just above both fields, and starts the two selects at 0. The bits
  // are checked again after the path 0 steps.
  chip::reg_poke(kArPathClockReg, 0x1F000);  // the sampling-frequency code, which routing leaves alone
  HWL_HANDLE adc = fake(HWL_ADC), ap = fake(HWL_AP);

  chip::reg_poke(kArDecoderFormatReg, 1u << 19);
  ASSERT_EQ(Ar_StartPath(context_, HWL_ADC, adc, 0), 0);
  EXPECT_EQ(field0(), 2u) << "the decoder, with its input-format bit";
  name(HWL_AP, HWL_AP_PRIMARY);
  // The running sources are now the decoder (0x1) and audio processor 2 (0x4), with the decoder
  // still selected. When it stops, 0x4 is the lowest bit left, so processor 2 takes the clock and
  // the field becomes 1.
  ASSERT_EQ(Ar_StartPath(context_, HWL_AP, ap, 0), 0);
  EXPECT_EQ(field0(), 2u) << "the decoder keeps the clock";
  ASSERT_EQ(Ar_StopPath(context_, HWL_ADC, adc, 0), 0);
  EXPECT_EQ(field0(), 1u) << "audio processor 2 takes over";
  ASSERT_EQ(Ar_StopPath(context_, HWL_AP, ap, 0), 0);
  EXPECT_EQ(field0(), 4u) << "idle";
  chip::reg_poke(kArDecoderFormatReg, 0);
  ASSERT_EQ(Ar_StartPath(context_, HWL_ADC, adc, 0), 0);
  // The decoder's value without the format bit is 4, the same as the idle value, so the field
  // alone cannot tell the two cases apart.
  EXPECT_EQ(field0(), 4u) << "the decoder without its input-format bit";
  ASSERT_EQ(Ar_StopPath(context_, HWL_ADC, adc, 0), 0);

  // The fixed clock: 4 whatever starts; freed, the field waits for the next
  // start or stop.
  ASSERT_EQ(Ar_SetAudioPllSource(context_, 0, 1), 0);
  EXPECT_EQ(field0(), 4u);
  // The journal still answers HWL_AP_PRIMARY, so this starts audio processor 2. The start is
  // accepted while the path is held but does not move the field.
  ASSERT_EQ(Ar_StartPath(context_, HWL_AP, ap, 0), 0);
  chip::reg_poke(kArDecoderFormatReg, 1u << 19);
  ASSERT_EQ(Ar_StartPath(context_, HWL_ADC, adc, 0), 0);
  EXPECT_EQ(field0(), 4u);
  ASSERT_EQ(Ar_SetAudioPllSource(context_, 0, 0), 0);
  EXPECT_EQ(field0(), 4u);
  name(HWL_AP, HWL_AP_SPDIF);
  // Audio processor 1 gets the clock although processor 2 and the decoder were started before it:
  // those starts came while the path was held.
  ASSERT_EQ(Ar_StartPath(context_, HWL_AP, ap, 0), 0);
  EXPECT_EQ(field0(), 0u) << "the next start selects";
  EXPECT_EQ(reg(kArPathClockReg) & 0x1F000, 0x1F000u);

  // Path 1: the secondary processor and the decoder.
  chip::reg_poke(kArPath1DecoderReg, 1u << 11);
  ASSERT_EQ(Ar_StartPath(context_, HWL_ADC, adc, 1), 0);
  EXPECT_EQ(field1(), 1u);
  name(HWL_AP, HWL_AP_SECONDARY);
  ASSERT_EQ(Ar_StartPath(context_, HWL_AP, ap, 1), 0);
  ASSERT_EQ(Ar_StopPath(context_, HWL_ADC, adc, 1), 0);
  // With the decoder gone, the secondary processor is the source left on path 1, and its value
  // there is 0.
  EXPECT_EQ(field1(), 0u);
  ASSERT_EQ(Ar_SetAudioPllSource(context_, 1, 1), 0);
  // The hold overrides a running source: the secondary processor has not been stopped, yet the
  // field goes to path 1's idle value.
  EXPECT_EQ(field1(), 2u);

  // Refusals.
  clear_console();
  // The journal still answers HWL_AP_SECONDARY from the path 1 steps. The name is valid, so the
  // refusal is about the path and answers 7, while the unknown name 4 below answers 8.
  EXPECT_EQ(Ar_StartPath(context_, HWL_AP, ap, 0), HWL_ERROR_INVALID_PARAMETER) << "processor 3 on path 0";
  EXPECT_TRUE(printed("Ar_Start: Invalid audio path\n"));
  name(HWL_AP, 4);
  EXPECT_EQ(Ar_StartPath(context_, HWL_AP, ap, 0), HWL_ERROR_INVALID_NAME);
  EXPECT_TRUE(printed("Ar_Start: Invalid AP name\n"));
  // The decoder was accepted on paths 0 and 1 above, so this refusal comes from the path number
  // alone.
  EXPECT_EQ(Ar_StartPath(context_, HWL_ADC, adc, 2), HWL_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Ar_StartPath(context_, HWL_AM, adc, 0), HWL_ERROR_INVALID_TYPE);
  EXPECT_TRUE(printed("Ar_Start: Invalid source component\n"));
  EXPECT_EQ(Ar_SetAudioPllSource(context_, 2, 1), HWL_ERROR_INVALID_PARAMETER);
}

// ---- Every process of the chip sees the claims -----------------------------------------------------

TEST_F(Routing, AnotherProcessSeesTheClaims) {
  ASSERT_EQ(Ar_SetMuxes(context_, PRIMARY_SPDIF_IN, 2, 1), 0);
  // The checks inside the other process report through its return value: 1 if the parent's claim
  // was not respected, 2 if its own claim failed, 3 if its reservation was not counted.
  const int status = run_in_process(
      [](HwlProcessContext* c, void*) -> int {
        if (Ar_SetMuxes(c, PRIMARY_SPDIF_IN, 1, 1) != HWL_ERROR_ALREADY_CONNECTED) return 1;
        if (Ar_SetMuxes(c, AR_MIXER_OUTPUT_SEL, 1, 1) != 0) return 2;
        return reservations(kArResourceKind, mux_id(AR_MIXER_OUTPUT_SEL)) == 1 ? 0 : 3;
      },
      nullptr);
  EXPECT_EQ(status, 0);
  // The child's claim is read here through this process's own context, after the child's function
  // has returned, so the claim word really is shared and not a copy for each process.
  EXPECT_NE(state()->claimedMuxes & AR_MIXER_OUTPUT_SEL, 0u);
  EXPECT_EQ(reservations(kArResourceKind, mux_id(AR_MIXER_OUTPUT_SEL)), 0u) << "the reservation is the child's";
}

}  // namespace
