// PID filters and their destinations on the host board, with the real
// stream interface: the packet engine filling SI FIFOs from a real
// transport stream, refusals that change nothing, the per-element use
// counts, the secondary filter of an I2S audio PES destination, the drain's
// bound, and the engine's TEI drop, inversion and scrambled count.
#include <array>

#include "platform/chip/models/transport/mce_model.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/transport/tspf/tsp_path_testing.h"

// The firmware time stamp moves 30 us per read, so that each busy wait of
// the filters ends at its second read without the manual clock moving.
VYR_STANDIN(uint64_t, FwHkdReadTimestamp, (HwlProcessContext*)) {
  return tsppath::g_stamp += 810;
}

// The FIFOs' reader and the clock's audio party are stand-in handles: the
// audio processor's link bookkeeping and its name answer as a test
// scripts them (link-time wrapping), its own tests run the real entries.
VYR_STANDIN(int, ApSetConnect, (HWL_HANDLE ap, uint32_t component, uint32_t connect)) {
  return steps::step("ApSetConnect", ap, component, connect);
}
VYR_STANDIN(int, Ap_GetInstanceName, (HWL_HANDLE ap, uint32_t* name)) { return steps::step("Ap_GetInstanceName", ap, name); }

namespace tsppath {
namespace {

using PidFilters = PathBoard;

TEST_F(PidFilters, TheDemultiplexersSetUpFillsEachFifoWithItsPidsPayload) {
  const goldens::PesLines golden = goldens::pes_lines(data_path("atsc-av-psip.pes.tsv"));
  ASSERT_EQ(golden.payloads.size(), 2u);
  HWL_HANDLE video = fifo(5, 512 * 1024, HWL_AP_PRIMARY), audio = fifo(6, 128 * 1024, HWL_AP_SECONDARY);
  HWL_HANDLE vf = open_filter(), af = open_filter();
  ASSERT_EQ(HwlTspf_ConnectEx(vf, HWL_SI, video, 1), 0);
  ASSERT_EQ(HwlTspf_ConnectEx(af, HWL_SI, audio, 1), 0);
  ASSERT_EQ(HwlSi_Start(video), 0);
  ASSERT_EQ(HwlSi_Start(audio), 0);
  ASSERT_EQ(HwlTspf_SetPIDFilter(vf, 0x31, 0), 0);
  ASSERT_EQ(HwlTspf_SetPIDFilter(af, 0x34, 0), 0);
  EXPECT_FALSE(console_.contains("INACTIVE SI")) << console_.text();
  // The context as the engine reads it: SI_OUT_EN, PES type, TEI drop, the element.
  const uint32_t w0 = chip::tsp_packet::context_word(Tspf_PidAbsoluteSlot(filter(vf)), 0);
  EXPECT_EQ(w0, 1u << 4 | 1u << 7 | 1u << 17 | 1u << 22 | 1u << 24 | 1u << 28 | 1u << 29 | 1u << 31);
  uint32_t element = 0, second = 0;
  ASSERT_EQ(HwlSi_GetStreamElementIndex(video, &element, &second), 0);
  EXPECT_EQ(chip::tsp_packet::context_word(Tspf_PidAbsoluteSlot(filter(vf)), 1) & 0x7Fu, element);

  ASSERT_TRUE(chip::tsp_packet::play(chip::tsp_packet::kPortB, data_path("atsc-av-psip.ts").c_str()));
  const uint32_t packets = chip::tsp_packet::packet_count(chip::tsp_packet::kPortB);
  ASSERT_EQ(packets, 939812u / 188);
  const uint64_t end = chip::tsp_packet::due_ns(chip::tsp_packet::kPortB, packets - 1);
  EXPECT_GT(end - pc::now_ns(), 2900000000ull) << "paced by the file's PCRs: 3 s";
  pc::advance(end - pc::now_ns() - 1000000);
  EXPECT_LT(chip::tsp_packet::packets_played(chip::tsp_packet::kPortB), packets) << "never faster than its PCRs";
  pc::advance(1000000);
  EXPECT_EQ(chip::tsp_packet::packets_played(chip::tsp_packet::kPortB), packets);
  for (const auto& [si, pid] : {std::pair{video, 0x31u}, std::pair{audio, 0x34u}}) {
    const goldens::PesLines::Payload* g = golden.payload(pid);
    ASSERT_NE(g, nullptr);
    const std::vector<uint8_t> bytes = drain(si);
    EXPECT_EQ(bytes.size(), g->bytes) << pid;
    EXPECT_EQ(goldens::sha256_of(bytes), g->sha256) << pid;
  }
}

TEST_F(PidFilters, RefusalsChangeNothing) {
  HWL_HANDLE a = open_filter(), b = open_filter();
  // PIDs 0-2 and 16-8191 pass; 3-15 and 8192 are out of range.
  struct Case {
    uint32_t pid;
    int result;
  };
  for (const Case& c :
       {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{3, 7}, Case{15, 7}, Case{16, 0}, Case{0x1FFF, 0}, Case{8192, 7}}) {
    EXPECT_EQ(HwlTspf_SetPIDFilter(a, c.pid, 0), c.result) << c.pid;
    if (c.result == 0) {
      EXPECT_EQ(chip::reg_peek(filter(a)->pid_register), 0x80000000u | c.pid) << c.pid;
    }
  }
  ASSERT_EQ(HwlTspf_SetPIDFilter(a, 0x31, 0), 0);
  ASSERT_EQ(HwlTspf_SetPIDFilter(b, 0x44, 0), 0);
  const uint32_t ra = chip::reg_peek(filter(a)->pid_register), rb = chip::reg_peek(filter(b)->pid_register);
  uint32_t ctx_b[8];
  for (uint32_t i = 0; i < 8; ++i) ctx_b[i] = chip::tsp_packet::context_word(Tspf_PidAbsoluteSlot(filter(b)), i);
  EXPECT_EQ(HwlTspf_SetPIDFilter(b, 0x31, 0), HWL_TSPF_ERROR_PID_TAKEN);
  EXPECT_EQ(chip::reg_peek(filter(a)->pid_register), ra);
  EXPECT_EQ(chip::reg_peek(filter(b)->pid_register), rb);
  for (uint32_t i = 0; i < 8; ++i)
    EXPECT_EQ(chip::tsp_packet::context_word(Tspf_PidAbsoluteSlot(filter(b)), i), ctx_b[i]) << i;
  uint32_t pid = 0, invert = 9;
  EXPECT_EQ(HwlTspf_GetPIDFilter(b, &pid, &invert), 0);
  EXPECT_EQ(pid, 0x44u);
  EXPECT_EQ(HwlTspf_SetPIDFilter(b, 0x31, 1), 0) << "inverted, it is another filter";
  // Options: 11 is none; 4 changes no field but restarts a running filter.
  EXPECT_EQ(HwlTspf_SetPIDFilterOption(a, 11, 1), HWL_ERROR_BAD_PARAMETER);
  const uint32_t pulses = chip::reg_peek(0x3414);
  chip::reg_poke(0x3414, pulses & ~4u);
  EXPECT_EQ(HwlTspf_SetPIDFilterOption(a, 4, 1), 0);
  EXPECT_EQ(chip::reg_peek(filter(a)->pid_register), ra) << "running again on its PID";
  EXPECT_EQ(HwlTspf_SetFilterOutput(a, HWL_STREAM_PROGRAM), 0x1200000A);
  EXPECT_EQ(HwlTspf_SetFilterOutput(a, 0x2000000), 25);
  EXPECT_EQ(HwlTspf_SetFilterOutput(a, 3), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlTspf_StopPIDFilter(a), 0);
  EXPECT_EQ(chip::reg_peek(filter(a)->pid_register) >> 31, 0u);
  EXPECT_EQ(HwlTspf_GetPIDFilter(a, &pid, &invert), HWL_TSPF_ERROR_NO_PID);
  EXPECT_EQ(HwlTspf_GetPIDFilter(a, nullptr, &invert), HWL_ERROR_NULL_POINTER);
  uint32_t slot = 0;
  EXPECT_EQ(HwlTspf_GetPIDSlotFromHandle(b, &slot), 0);
  EXPECT_EQ(slot, 1u);
  EXPECT_EQ(HwlTspf_SetPIDFilter(pipe_, 0x31, 0), HWL_ERROR_INVALID_HANDLE) << "a pipe is no PID filter";
  // A descrambled PID marks the running filter that passes it.
  EXPECT_EQ(Tspf_SetPIDForDVBDecryption(0x44, 1), 0);
  EXPECT_EQ(HwlTspf_SetPIDFilter(a, 0x44, 0), 0);
  EXPECT_EQ(chip::tsp_packet::context_word(Tspf_PidAbsoluteSlot(filter(a)), 5) >> 10 & 1u, 1u);
  // 32 records per pipe: the 33rd open finds none.
  std::vector<HWL_HANDLE> more;
  for (int i = 2; i < 32; ++i) more.push_back(open_filter());
  HWL_HANDLE none = nullptr;
  uint32_t exist = 0;
  EXPECT_EQ(HwlTspf_OpenPIDFilter(pipe_, &none, 0, HWL_MODE_SHARED, &exist), HWL_ERROR_OUT_OF_RESOURCE);
  for (HWL_HANDLE h : more) EXPECT_EQ(HwlTspf_ClosePIDFilter(h), 0);
  EXPECT_EQ(HwlTspf_ClosePIDFilter(a), 0);
  EXPECT_EQ(chip::reg_peek(filter(a)->pid_register), 0u) << "released: its register cleared";
  EXPECT_EQ(HwlTspf_ClosePIDFilter(a), HWL_ERROR_INVALID_HANDLE);
}

TEST_F(PidFilters, TwoFiltersShareOneFifoAndOnlyTheLastDisconnectReleasesIt) {
  HWL_HANDLE si = fifo(5, 64 * 1024, HWL_AP_PRIMARY);
  HWL_HANDLE a = open_filter(), b = open_filter();
  ASSERT_EQ(HwlTspf_ConnectEx(a, HWL_SI, si, 1), 0);
  ASSERT_EQ(HwlTspf_ConnectEx(b, HWL_SI, si, 1), 0) << "the second finds it connected and shares its element";
  const uint32_t element = filter(a)->si_element;
  EXPECT_EQ(filter(b)->si_element, element);
  EXPECT_EQ(Tspf_ElementUseCount(store(), element), 2u);
  ASSERT_EQ(HwlSi_Start(si), 0);
  ASSERT_EQ(HwlTspf_SetPIDFilter(a, 0x100, 0), 0);
  ASSERT_EQ(HwlTspf_SetPIDFilter(b, 0x101, 0), 0);
  ASSERT_EQ(HwlTspf_SetFilterOutput(a, HWL_STREAM_TRANSPORT), 0);
  ASSERT_EQ(HwlTspf_SetFilterOutput(b, HWL_STREAM_TRANSPORT), 0);
  push(packet({0x100}));
  push(packet({0x101}));
  EXPECT_EQ(depth(si), 2u * 188);

  EXPECT_EQ(HwlTspf_Disconnect(a, HWL_SI, si), 0);
  EXPECT_EQ(Tspf_ElementUseCount(store(), element), 1u);
  EXPECT_EQ(filter(a)->si_element, element) << "the first disconnect only lowers the count";
  push(packet({0x101}));
  EXPECT_EQ(depth(si), 3u * 188);
  EXPECT_EQ(HwlTspf_Disconnect(b, HWL_SI, si), 0);
  EXPECT_EQ(Tspf_ElementUseCount(store(), element), 0u);
  EXPECT_EQ(filter(b)->si_element, 127u);
  EXPECT_EQ(chip::tsp_packet::context_word(Tspf_PidAbsoluteSlot(filter(b)), 1) & 0x7Fu, 127u) << "drained";
  push(packet({0x101}));
  EXPECT_EQ(depth(si), 3u * 188) << "nothing more reaches it";
  uint32_t index = 0;
  EXPECT_EQ(Si_SourceConnect(si, HWL_TSPF, HWL_TSPF_SI_POINT, &index), 0) << "the source connection was released";
  EXPECT_EQ(Si_SourceDisconnect(si), 0);
  EXPECT_EQ(HwlTspf_Disconnect(b, HWL_SI, si), 0) << "a filter without an element";
  EXPECT_EQ(Tspf_ElementUseCount(store(), element), 0u);
  EXPECT_EQ(HwlTspf_ConnectEx(a, HWL_I2SI, si, 1), 25);
  EXPECT_EQ(HwlTspf_ConnectEx(a, HWL_VDC, si, 1), HWL_ERROR_BAD_PARAMETER);
}

TEST_F(PidFilters, AnI2sAudioPesDestinationTakesSlot29AsItsSecondaryFilter) {
  HWL_HANDLE si = fifo(5, 64 * 1024, HWL_AP_PRIMARY);
  HWL_HANDLE primary = open_filter();
  ASSERT_EQ(HwlTspf_SetPIDFilter(primary, 0x34, 0), 0);
  // Slot 29 in use: 9, and the primary as it was.
  std::vector<HWL_HANDLE> others;
  for (int i = 1; i < 30; ++i) others.push_back(open_filter());
  ASSERT_EQ(filter(others.back())->c.slot, 29u);
  uint32_t before[8];
  for (uint32_t i = 0; i < 8; ++i) before[i] = chip::tsp_packet::context_word(Tspf_PidAbsoluteSlot(filter(primary)), i);
  EXPECT_EQ(HwlTspf_ConnectEx(primary, HWL_SI, si, 5), HWL_ERROR_OUT_OF_RESOURCE);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(chip::tsp_packet::context_word(Tspf_PidAbsoluteSlot(filter(primary)), i), before[i]) << i;
  }
  EXPECT_EQ(static_cast<TspfPidRecord*>(primary)->secondary, nullptr);
  for (HWL_HANDLE h : others) ASSERT_EQ(HwlTspf_ClosePIDFilter(h), 0);

  ASSERT_EQ(HwlTspf_ConnectEx(primary, HWL_SI, si, 5), 0);
  HwlTspfObjectHeader* secondary = static_cast<TspfPidRecord*>(primary)->secondary;
  ASSERT_NE(secondary, nullptr);
  EXPECT_EQ(secondary->slot, 29u);
  EXPECT_EQ(Tspf_Pid(secondary)->PID, 9) << "programmed with the primary's PID, held off";
  EXPECT_EQ(chip::reg_peek(Tspf_Pid(secondary)->pid_register), 0x34u);
  uint32_t element = 0, read = 0;
  ASSERT_EQ(HwlSi_GetStreamElementIndex(si, &element, &read), 0);
  EXPECT_EQ(Tspf_Pid(secondary)->si_element, element);
  EXPECT_EQ(chip::tsp_packet::context_word(Tspf_PidAbsoluteSlot(filter(primary)), 5) >> 3 & 1u, 1u);
  EXPECT_EQ(filter(primary)->si_element, 127u) << "the secondary writes into the element";
  ASSERT_EQ(HwlTspf_ConnectEx(primary, HWL_SI, si, 5), 0);
  EXPECT_EQ(static_cast<TspfPidRecord*>(primary)->secondary, secondary) << "a reconnect reuses it";
  EXPECT_EQ(HwlTspf_Disconnect(primary, HWL_SI, si), 0);
  EXPECT_EQ(static_cast<TspfPidRecord*>(primary)->secondary, nullptr);
  EXPECT_EQ(secondary->in_use, 0u);
}

// The hardware confirms a drain by reading both write pointers back as
// 127. One that never does is given up after a bound: the disconnect
// answers 18 and the filter stays connected, instead of the lock being
// held for ever.
TEST_F(PidFilters, ADrainTheHardwareNeverConfirmsIsBoundedAndFails) {
  HWL_HANDLE si = fifo(5, 64 * 1024, HWL_AP_PRIMARY);
  HWL_HANDLE f = open_filter();
  ASSERT_EQ(HwlTspf_ConnectEx(f, HWL_SI, si, 1), 0);
  ASSERT_EQ(HwlSi_Start(si), 0);
  ASSERT_EQ(HwlTspf_SetPIDFilter(f, 0x31, 0), 0);
  const uint32_t slot = Tspf_PidAbsoluteSlot(filter(f)), element = filter(f)->si_element;
  chip::tsp_packet::hold_write_pointers(slot, true);
  EXPECT_EQ(HwlTspf_Disconnect(f, HWL_SI, si), HWL_ERROR_STILL_STREAMING);
  EXPECT_TRUE(console_.contains("the drain was not confirmed after 1000 polls")) << console_.text();
  EXPECT_EQ(filter(f)->si_element, element);
  EXPECT_EQ(Tspf_ElementUseCount(store(), element), 1u);
  chip::tsp_packet::hold_write_pointers(slot, false);
  EXPECT_EQ(HwlTspf_Disconnect(f, HWL_SI, si), 0);
  EXPECT_EQ(filter(f)->si_element, 127u);
}

TEST_F(PidFilters, ThePacketEngineDropsErrorsCountsScrambledPacketsAndInverts) {
  HWL_HANDLE si = fifo(5, 64 * 1024, HWL_AP_PRIMARY);
  HWL_HANDLE f = open_filter();
  ASSERT_EQ(HwlTspf_ConnectEx(f, HWL_SI, si, 1), 0);
  ASSERT_EQ(HwlSi_Start(si), 0);
  ASSERT_EQ(HwlTspf_SetPIDFilter(f, 0x50, 0), 0);
  const uint32_t slot = Tspf_PidAbsoluteSlot(filter(f));
  // PES: nothing before the first unit start, then the payload after the
  // adaptation field.
  push(packet({0x50, false}));
  EXPECT_EQ(depth(si), 0u);
  push(packet({0x50, true, false, 0, 27000000, 0x11}));
  push(packet({0x50, false, false, 0, -1, 0x22}));
  push(packet({0x50, false, true, 0, -1, 0x33}));   // transport error: dropped
  push(packet({0x51, true}));                       // another PID
  push(packet({0x50, false, false, 2, -1, 0x44}));  // scrambled
  const std::vector<uint8_t> got = drain(si);
  ASSERT_EQ(got.size(), (188u - 12) + 184 + 184);
  EXPECT_EQ(got[0], 0x11);
  EXPECT_EQ(got[176], 0x22);
  EXPECT_EQ(got[360], 0x44);
  EXPECT_EQ(chip::tsp_packet::packets_dropped(slot), 1u);
  uint32_t scrambled = 0;
  EXPECT_EQ(HwlTspf_GetPipeEncryptedPacketCount(pipe_, &scrambled), 0);
  EXPECT_EQ(scrambled, 1u);
  // Inverted, transport packets whole: every PID but 0x50.
  ASSERT_EQ(HwlTspf_SetPIDFilter(f, 0x50, 1), 0);
  ASSERT_EQ(HwlTspf_SetFilterOutput(f, HWL_STREAM_TRANSPORT), 0);
  push(packet({0x50, true}));
  push(packet({0x1FFB, false, false, 0, -1, 0x66}));
  const std::vector<uint8_t> whole = drain(si);
  ASSERT_EQ(whole.size(), 188u);
  EXPECT_EQ(whole, packet({0x1FFB, false, false, 0, -1, 0x66}));
  // A stopped pipe hears nothing.
  ASSERT_EQ(HwlTspf_StopPipe(pipe_), 0);
  push(packet({0x1FFB}));
  EXPECT_EQ(depth(si), 0u);
}

}  // namespace
}  // namespace tsppath
