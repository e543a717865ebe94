// The front-end tuning module through the core on the real front end over
// the chip model's demodulator: the register window's words as the port
// register takes them and the bytes they reach, the front-end registers,
// status, versions, the modulation format with its stop and start, the AGC
// noise mode's demodulator registers, and the refusals before the front
// end is touched. The front end runs as board control leaves it (opened,
// connected to the transport input, tuned and started); the module opens
// it shared. Stops and starts are counted on their way to the front end.
#include "tvapp/tuning/dtt_fe.h"

#include <cstring>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/frontend/demod_model.h"
#include "platform/chip/models/frontend/rf_model.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/frontend/fe/hwl_fe.h"
#include "tvapp/chiplib/frontend/scd/scd.h"
#include "tvapp/tuning/dtt_modules.h"
#include "tvapp/tuning/dtt_testing.h"

namespace {
int g_stops = 0, g_starts = 0;
std::vector<uint32_t> g_window;  // the words written to the port register
chip::ReadHook g_port_read = nullptr;
chip::WriteHook g_port_write = nullptr;
void* g_port_context = nullptr;
void record_port(void* ctx, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  g_window.push_back(value);
  if (g_port_write) g_port_write(ctx, phys, stored, value, mask);
}
}  // namespace

VYR_STANDIN(int, HwlFe_Stop, (HWL_HANDLE fe)) {
  ++g_stops;
  return VYR_REAL(HwlFe_Stop)(fe);
}
VYR_STANDIN(int, HwlFe_Start, (HWL_HANDLE fe)) {
  ++g_starts;
  return VYR_REAL(HwlFe_Start)(fe);
}

namespace {

constexpr uint32_t kHz = 57000000;

class FeTuning : public dtttest::TuningMachine {
 protected:
  void SetUp() override {
    TuningMachine::SetUp();
    if (HasFatalFailure()) return;
    initialize();
    chip::rf::RfSource s = {};
    s.frequency_hz = kHz;
    s.format = SCD_MOD_FORMAT__8VSB;
    s.snr_tenths_db = 300;
    s.agc = 0x4000;
    ASSERT_GE(chip::rf::add_source(s), 0);
    // Board control's front end: name 0 opened, connected, tuned, started.
    uint32_t exists = 0;
    ASSERT_EQ(HwlFe_Open(&fe_, context_, 0, HWL_MODE_SHARED, &exists), 0);
    ASSERT_EQ(HwlFe_Init(fe_), 0);
    ASSERT_EQ(HwlFe_Connect(fe_, HWL_TSPI, &destination_, SCD_MOD_FORMAT__8VSB), 0);
    ASSERT_EQ(HwlFe_Acquire(fe_, kHz / 1000), 0);
    ASSERT_EQ(HwlFe_Start(fe_), 0);
    g_stops = g_starts = 0;
    g_window.clear();
  }
  void TearDown() override {
    if (g_port_write) {
      chip::set_behaviour(chip::kRegWindowPhys + kDttDemodWindow, g_port_read, g_port_write, g_port_context);
    }
    g_port_write = nullptr;
    // The module's shared open first (the core's forget closes it), then board control's.
    DTT_HostForget();
    if (fe_) {
      HwlFe_Stop(fe_);
      HwlFe_Disconnect(fe_, HWL_TSPI, &destination_);
      HwlFe_Close(fe_);
    }
    TuningMachine::TearDown();
  }
  // The port register's writes recorded, then passed to the demodulator.
  void watch_window() {
    chip::behaviour_of(chip::kRegWindowPhys + kDttDemodWindow, &g_port_read, &g_port_write, &g_port_context);
    ASSERT_NE(g_port_write, nullptr);
    ASSERT_GE(chip::set_behaviour(chip::kRegWindowPhys + kDttDemodWindow, g_port_read, record_port, g_port_context), 0);
  }
  int run(uint32_t opcode, std::vector<int32_t>* v, int32_t direction = kDttSet) {
    if (v->size() < kDttMaxValues) v->resize(kDttMaxValues, 0);
    DttParamRequest r = {
        nullptr, kDttFeId, 0, direction, static_cast<int32_t>(opcode), static_cast<uint32_t>(v->size()), v->data()};
    const int result = DTT_Dispatch(&r);
    handle_ = r.handle;
    return result;
  }
  int run_values(uint32_t opcode, std::vector<int32_t> v, int32_t direction = kDttSet) {
    return run(opcode, &v, direction);
  }
  HWL_HANDLE fe_ = nullptr, handle_ = nullptr;
  int destination_ = 0;  // the transport input's handle: a token
};

TEST_F(FeTuning, TheRegisterWindowWritesAndReadsTheDemodulatorsBytes) {
  ASSERT_NO_FATAL_FAILURE(watch_window());
  ASSERT_EQ(run_values(3, {0x12, 0x34}, kDttGet), 0) << "the opcode decides, not the direction";
  ASSERT_EQ(g_window.size(), 1u);
  EXPECT_EQ(g_window[0], 0x80001234u);
  EXPECT_EQ(chip::demod::peek(0x12), 0x34);
  chip::demod::poke(0xF0B7, 0xA5);
  std::vector<int32_t> v = {0xF0B7, -1};
  ASSERT_EQ(run(2, &v), 0);
  EXPECT_EQ(g_window.back(), 0xF0B700u);
  EXPECT_EQ(v[1], 0xA5) << "the window's low byte";
}

TEST_F(FeTuning, FrontEndRegistersTakeOneToFourBytesMostSignificantFirst) {
  const uint32_t at = 0xF1A0;
  chip::demod::poke(at, 0x12);
  chip::demod::poke(at + 1, 0x34);
  chip::demod::poke(at + 2, 0x56);
  chip::demod::poke(at + 3, 0x78);
  const struct {
    int32_t length, value;
  } reads[] = {{4, 0x12345678}, {2, 0x1234}, {3, 0x12}, {1, 0x12}};
  for (const auto& r : reads) {
    std::vector<int32_t> v = {0, static_cast<int32_t>(at), r.length, -1};
    ASSERT_EQ(run(10, &v, kDttGet), 0) << out();
    EXPECT_EQ(v[3], r.value) << r.length;
  }
  EXPECT_TRUE(printed(" -- Read AFE Reg 0xf1a0 ( 4 ) bytes \n")) << out();
  EXPECT_TRUE(printed(" === 0x12 0x34 0x56 0x78  -- 0x12345678\n"));
  ASSERT_EQ(run_values(10, {0, static_cast<int32_t>(at), 2, 0xBEEF}), 0);
  EXPECT_EQ(chip::demod::peek(at), 0xBE);
  EXPECT_EQ(chip::demod::peek(at + 1), 0xEF);
  EXPECT_EQ(chip::demod::peek(at + 2), 0x56) << "two bytes only";
  // More than four bytes (or none): refused before the front end is touched.
  for (int32_t length : {0, 5}) {
    tap_->mark();
    std::vector<int32_t> v = {0, static_cast<int32_t>(at), length, 0x11};
    EXPECT_EQ(run(10, &v), kDttUnsupportedOperation);
    EXPECT_EQ(tap_->count("Read AFE Reg"), 0u);
    EXPECT_EQ(chip::demod::peek(at), 0xBE);
  }
  // The analogue front end's fixed registers: 16 is 0xF0B0, two bytes.
  ASSERT_EQ(run_values(16, {0x0102}), 0);
  EXPECT_EQ(chip::demod::peek(0xF0B0), 0x01);
  EXPECT_EQ(chip::demod::peek(0xF0B1), 0x02);
  chip::demod::poke(0xF1E4, 0x77);
  std::vector<int32_t> v = {-1};
  ASSERT_EQ(run(18, &v, kDttGet), 0);
  EXPECT_EQ(v[0], 0x77);
  // 20 does nothing; 48 has no entry.
  tap_->mark();
  EXPECT_EQ(run_values(20, {5}), 0);
  EXPECT_EQ(tap_->count("Read AFE Reg"), 0u);
  DTT_ToggleDebugMsg(1);
  EXPECT_EQ(run_values(48, {0}), kDttNotSupported);
  EXPECT_TRUE(printed(" Not Supported Opcode (48) \n"));
  EXPECT_EQ(run_values(57, {0}), kDttNotSupported);
  EXPECT_TRUE(printed(" Not Supported Opcode for FE module \n"));
  DTT_ToggleDebugMsg(0);
}

TEST_F(FeTuning, ARefusedModulationStillStopsAndRestartsTheFrontEnd) {
  // The tool's 2 is mode 7 (NTSC): another group than the running 8-VSB.
  EXPECT_EQ(run_values(11, {2}), HWL_ERROR_BAD_PARAMETER);
  EXPECT_TRUE(printed("HwlFe_SetModulationFormat() to mode (7) failed. (code=0x7)\n")) << out();
  EXPECT_EQ(g_stops, 1);
  EXPECT_EQ(g_starts, 1);
  auto* shared = reinterpret_cast<FeContext*>(reinterpret_cast<uint8_t*>(context_->frame) + kHwlFramexFe.offset);
  EXPECT_EQ(shared->instance[0].state, FE_STATE_STARTED) << "running again";
  EXPECT_EQ(shared->instance[0].format, SCD_MOD_FORMAT__8VSB) << "the format kept";
  // The tool's 0 is mode 5, in 8-VSB's group.
  EXPECT_EQ(run_values(11, {0}), 0) << out();
  EXPECT_EQ(shared->instance[0].format, 5u);
  EXPECT_EQ(g_stops, 2);
  EXPECT_EQ(g_starts, 2);
  // A get only prints.
  EXPECT_EQ(run_values(11, {0}, kDttGet), 0);
  EXPECT_TRUE(printed("Get Demodulation Format not support yet."));
  EXPECT_EQ(g_stops, 2);
}

TEST_F(FeTuning, AcquireStatusVersionsAndAgcNoise) {
  // 1 acquires in either direction; 15 only on a set.
  ASSERT_EQ(run_values(1, {kHz / 1000}, kDttGet), 0) << out();
  EXPECT_EQ(chip::rf::tuned_hz() / 100000, kHz / 100000);
  EXPECT_EQ(run_values(15, {1}, kDttGet), 0) << "a get does nothing";
  ASSERT_EQ(run_values(1, {kHz / 1000}), 0);
  ASSERT_EQ(run_values(15, {kHz / 1000 + 6000}), 0);
  EXPECT_EQ(chip::rf::tuned_hz() / 100000, (kHz + 6000000) / 100000);
  // In-band status: the counters the two mask bits ask for; v[3] stays.
  std::vector<int32_t> v = {-1, -1, -1, -1, -1, -1};
  ASSERT_EQ(run(4, &v), 0) << out();
  EXPECT_EQ(std::vector<int32_t>(v.begin(), v.begin() + 6), (std::vector<int32_t>{0, 0, 0, -1, 0, -1}));
  // Versions: the framework's "SCD" 0.2.26 first; entries that fail stay.
  v.assign(24, -1);
  ASSERT_EQ(run(5, &v), 0);
  char name[5] = {};
  std::memcpy(name, &v[0], 4);
  EXPECT_STREQ(name, "SCD");
  EXPECT_EQ(std::vector<int32_t>(v.begin() + 1, v.begin() + 4), (std::vector<int32_t>{0, 2, 26}));
  for (uint32_t e = 1; e < 6; ++e) {
    ScdVersion version{};
    const uint32_t kind = e;
    bool found = false;
    for (uint32_t row = 0; row < (kind == SCD_VERSION_TUNER ? 25u : 1u) && !found; ++row) {
      found = scdGetVersion(kind, row, &version) == 0;
    }
    if (!found) {
      EXPECT_EQ(v[4 * e], -1) << e;
      continue;
    }
    EXPECT_EQ(v[4 * e + 1], static_cast<int32_t>(version.major)) << e;
    EXPECT_EQ(v[4 * e + 3], static_cast<int32_t>(version.build)) << e;
  }
  // AGC noise on and off, in the demodulator's registers (the front end
  // takes it while stopped).
  ASSERT_EQ(HwlFe_Stop(fe_), 0);
  ASSERT_EQ(run_values(49, {1}), 0);
  EXPECT_TRUE(printed("Enable AGC Noise"));
  EXPECT_EQ(chip::demod::peek(0xF18A), 0x7F);
  EXPECT_EQ(chip::demod::peek(0xF18B), 0xFF);
  ASSERT_EQ(run_values(49, {1}, kDttGet), 0);
  ASSERT_EQ(run_values(49, {0}), 0);
  EXPECT_TRUE(printed("Disable AGC Noise"));
  EXPECT_EQ(chip::demod::peek(0xF18A), 0x00);
  EXPECT_EQ(chip::demod::peek(0xF18B), 0x00);
  ASSERT_EQ(HwlFe_Start(fe_), 0);
}

}  // namespace
