// The compressed-audio decoder on the host board: the engine's parameter
// memory and command handshake, the instance across opens, its links,
// start, stop and the frame-lock monitor, settings, headers and events.
#include "tvapp/chiplib/audio/adc.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <mutex>
#include <vector>

#include "platform/chip/models/audio/audio_decoder_model.h"
#include "platform/chip/models/audio/audio_model.h"
#include "platform/chip/models/audio/audio_sync_model.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/audio/audio_testing.h"
#include "tvapp/chiplib/audio/i2so.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/core/vyrcore_nvm.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/audio/fw_audio.h"
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "platform/clock/clock.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "platform/testing/child.h"

namespace {

using namespace audiotest;

uint32_t reg(uint32_t offset) { return VyrCore_ReadReg32(0, offset); }
void poke(uint32_t offset, uint32_t value) { VyrCore_WriteReg32(0, offset, value); }

class Decoder : public AudioBoard {
 protected:
  HWL_HANDLE open(uint32_t mode = HWL_MODE_SHARED, uint32_t* exists = nullptr) {
    HWL_HANDLE h = nullptr;
    EXPECT_EQ(HwlAdc_Open(&h, context_, DEFAULT_PRIMARY_AUDIO_DECODER, mode, exists), 0) << console();
    return h;
  }
  AdcSharedRecord* record() { return Adc_SharedRecord(context_->frame, 1); }
  // The payload words sent with `word`, oldest first.
  static std::vector<uint32_t> payloads(uint32_t word) {
    std::vector<steps::Entry> all(steps::kMaxEntries);
    all.resize(steps::entries(all.data(), all.size()));
    std::vector<uint32_t> out;
    for (const steps::Entry& e : all) {
      if (std::strcmp(e.name, "FwHki_Send") == 0 && e.words[0] == word) out.push_back(e.words[1]);
    }
    return out;
  }
};

// ---- The engine -------------------------------------------------------------------------

TEST_F(Decoder, ParameterAccessWritesTheBytesItsMaskNamesAndRefusesBadArguments) {
  chip::audio_sync::set_internal(448, 0x1234);
  const struct {
    uint32_t value, mask, expect;
  } cases[] = {{0xABCD, 3, 0xABCD}, {0x00EF, 1, 0xABEF}, {0x5600, 2, 0x56EF}};
  for (const auto& k : cases) {
    ASSERT_EQ(Adc_WriteParam(0, k.value, 448, k.mask), 1) << k.mask;
    EXPECT_EQ(chip::audio_sync::internal(448), k.expect) << k.mask;
    uint32_t back = 0;
    ASSERT_EQ(Adc_ReadParam(0, 448, &back), 1);
    EXPECT_EQ(back, k.expect);
  }
  ASSERT_EQ(Adc_WriteParam(0, 0x56EF, 448, 3), 1);
  EXPECT_EQ(reg(kAdcParamReg) & 0x37FFFFFFu, 0u) << "request, address, mask and data cleared after a write";
  chip::audio::clear_writes();
  EXPECT_EQ(Adc_WriteParam(0, 1, 1024, 3), 0);
  EXPECT_EQ(Adc_WriteParam(0, 0x10000, 448, 3), 0);
  EXPECT_EQ(Adc_WriteParam(0, 1, 448, 4), 0);
  uint32_t v = 0;
  EXPECT_EQ(Adc_ReadParam(0, 1024, &v), 0);
  EXPECT_EQ(Adc_EngineCommand(0, 2), 0);
  EXPECT_EQ(Adc_EngineCommand(0, 8), 0);
  EXPECT_EQ(chip::audio::writes_to(kAdcCommandReg), 0u) << "refused before any register is touched";
  EXPECT_EQ(chip::audio_sync::internal(448), 0x56EF);
  // An engine that never acknowledges fails the access.
  chip::audio_sync::hold_off_done(true);
  EXPECT_EQ(Adc_WriteParam(0, 7, 449, 3), 0);
  EXPECT_EQ(Adc_ReadParam(0, 449, &v), 0);
  chip::audio_sync::hold_off_done(false);
}

TEST_F(Decoder, EngineCommandsAreHandedOverAndTheAudioModeLandsInItsBits) {
  ASSERT_EQ(Adc_EngineCommand(0, 6), 1);
  EXPECT_EQ(chip::audio::engine_commands(6), 1u);
  EXPECT_EQ(reg(kAdcCommandReg) & 0x3Cu, 0u) << "field and acknowledge back at 0";
  chip::audio::hold_engine_commands(true);
  EXPECT_EQ(Adc_EngineCommand(0, 4), 0) << "no acknowledge within the tries";
  chip::audio::hold_engine_commands(false);

  const struct {
    uint32_t type, mode, expect;
  } cases[] = {{256, 2, 0x0A00}, {512, 1, 0x0801}};
  for (const auto& k : cases) {
    chip::audio_sync::set_internal(448, 0x0800);
    ASSERT_EQ(Adc_SetAudioModeParam(0, k.type, k.mode, 1), 1);
    EXPECT_EQ(chip::audio_sync::internal(448), k.expect) << k.type;
  }
}

TEST_F(Decoder, AccessesFromTwoThreadsDoNotInterleave) {
  // The API and a notification thread each write and read back their own
  // parameter; interleaved register sequences would mix up addresses or data.
  std::atomic<uint32_t> wrong{0};
  const auto worker = [&](uint32_t parameter) {
    for (uint32_t n = 0; n < 300; ++n) {
      const uint32_t value = (parameter << 8 | n) & 0xFFFFu;
      uint32_t back = 0;
      if (!Adc_WriteParam(0, value, parameter, 3) || !Adc_ReadParam(0, parameter, &back) || back != value) ++wrong;
    }
  };
  std::thread other(worker, 449u);
  worker(450u);
  other.join();
  EXPECT_EQ(wrong.load(), 0u);
}

// ---- Instances -------------------------------------------------------------------------

TEST_F(Decoder, FirstOpenLoadsTheEngineAndTheStoredVolume) {
  HWL_HANDLE h = nullptr;
  EXPECT_EQ(HwlAdc_Open(&h, nullptr, 1, 0, nullptr), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(HwlAdc_Open(&h, context_, 3, 0, nullptr), HWL_ERROR_INVALID_NAME);
  EXPECT_EQ(HwlAdc_Open(&h, context_, 2, 0, nullptr), HWL_ERROR_NOT_SUPPORTED);

  ASSERT_EQ(VyrCore_NvmSet(AdcVolumeSlot(1), 1001), 0);
  uint32_t exists = 7;
  HWL_HANDLE adc = open(HWL_MODE_SHARED, &exists);
  ASSERT_NE(adc, nullptr);
  EXPECT_EQ(exists, 0u);
  EXPECT_EQ(VyrCore_NvmGet(AdcVolumeSlot(1), 0), 1000u) << "junk rewritten";
  EXPECT_EQ(chip::audio_sync::internal(kAdcParamVolume), 65535u);
  EXPECT_EQ(chip::audio_sync::internal(448), 0x0800u);
  EXPECT_EQ(chip::audio_sync::internal(449), 0xFFFFu);
  EXPECT_EQ(chip::audio_sync::internal(450), 0x0F00u);
  EXPECT_EQ(record()->levels, 0x00FF00FFu);
  EXPECT_EQ(record()->volume, 1000u);
  EXPECT_EQ(reg(0x26D4) & 0x20000006u, 0x20000006u) << "the family's set-up";
  EXPECT_EQ(reg(0x25E8) & (1u << 3 | 1u << 13), 1u << 13);
  EXPECT_EQ(reservations(HWL_ADC, HwlTypeWord(0) | 1), 1u);

  // A second open of the shared instance counts up, even when it asks for
  // exclusive use.
  HWL_HANDLE again = open(HWL_MODE_EXCLUSIVE, &exists);
  EXPECT_EQ(again, adc);
  EXPECT_EQ(exists, 1u);
  EXPECT_EQ(record()->open_count, 2u);
  EXPECT_EQ(HwlAdc_Close(again), 0);
  EXPECT_EQ(HwlAdc_Close(adc), 0);
  EXPECT_EQ(record()->name, 0u);
  EXPECT_EQ(record()->standby, 1u);
  EXPECT_EQ(HwlAdc_Close(adc), HWL_ERROR_INVALID_HANDLE);

  // Exclusive: every further open is refused with a null handle.
  adc = open(HWL_MODE_EXCLUSIVE);
  h = adc;
  EXPECT_EQ(HwlAdc_Open(&h, context_, 1, 0, nullptr), HWL_ERROR_NOT_SHARED);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(HwlAdc_Close(adc), 0);
}

TEST_F(Decoder, ARefusedReservationLeavesNothingOpen) {
  refuse_requests(1);
  HWL_HANDLE h = reinterpret_cast<HWL_HANDLE>(1);
  EXPECT_EQ(HwlAdc_Open(&h, context_, 1, HWL_MODE_SHARED, nullptr), HWL_ERROR_CORE_DRIVER);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(record()->name, 0u);
  EXPECT_EQ(record()->open_count, 0u);
  EXPECT_EQ(Adc_ProcessArea(context_)->handle[0].type_word, 0u) << "the handle is not left open";
  // The next open is a first open again.
  uint32_t exists = 9;
  HWL_HANDLE adc = open(HWL_MODE_SHARED, &exists);
  EXPECT_EQ(exists, 0u);
  EXPECT_EQ(record()->open_count, 1u);
  EXPECT_EQ(HwlAdc_Close(adc), 0);
}

// How often the journal saw `name` since it was last cleared.
uint32_t calls(const char* name) {
  std::vector<steps::Entry> all(steps::kMaxEntries);
  all.resize(steps::entries(all.data(), all.size()));
  uint32_t n = 0;
  for (const steps::Entry& e : all) n += std::strcmp(e.name, name) == 0;
  return n;
}

TEST_F(Decoder, TheWorkBufferIsFreedAtTheInstancesLastClose) {
  HWL_HANDLE adc = open();
  // A second process opens the decoder and keeps it open until told.
  int opened[2], release[2];
  ASSERT_EQ(pipe(opened), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = vyrtest::start_child([&]() -> int {
    Os_HostForgetDevice();
    VyrCore_HostForgetCore();
    Hwl_HostForgetContexts();
    HwlProcessContext* c = nullptr;
    HWL_HANDLE other = nullptr;
    uint32_t exists = 0;
    char byte = Hwl_Open(0, &c) == 0 && HwlAdc_Open(&other, c, 1, HWL_MODE_SHARED, &exists) == 0 && exists == 1;
    (void)!write(opened[1], &byte, 1);
    (void)!read(release[0], &byte, 1);
    const int code = HwlAdc_Close(other) == 0 && HwlClose(c) == 0 ? 0 : 1;
    _exit(code);
  });
  ASSERT_GE(child, 0);
  char byte = 0;
  ASSERT_EQ(read(opened[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1);
  steps::clear();
  ASSERT_EQ(HwlAdc_Close(adc), 0);
  EXPECT_EQ(record()->open_count, 1u);
  EXPECT_EQ(calls("VyrCore_VideoMemFree"), 0u) << "the other process still decodes";
  ASSERT_EQ(write(release[1], &byte, 1), 1);
  int status = vyrtest::wait_child_status(child);
  ASSERT_NE(status, -1);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(record()->name, 0u);
  // The instance is free again: the kept buffer goes before a new one is
  // made, and that one at its own last close.
  adc = open();
  EXPECT_EQ(calls("VyrCore_VideoMemFree"), 1u);
  ASSERT_EQ(HwlAdc_Close(adc), 0);
  EXPECT_EQ(calls("VyrCore_VideoMemFree"), 2u);
  for (int fd : {opened[0], opened[1], release[0], release[1]}) close(fd);
}

// ---- Links ------------------------------------------------------------------------------

TEST_F(Decoder, StreamLinksCountWhatIsMadeAndDisconnectUndoesTheGivenLink) {
  HWL_HANDLE adc = open();
  FakeSi a = make_si(3), b = make_si(4), c = make_si(5);
  // A refused link is not counted: the next one still takes option 0.
  steps::answer_once("Si_SourceConnect", 9);
  EXPECT_EQ(HwlAdc_Connect(adc, HWL_SI, &a), 9);
  EXPECT_EQ(record()->link_count, 0u);
  EXPECT_EQ(record()->connections, 0u);
  ASSERT_EQ(HwlAdc_Connect(adc, HWL_SI, &a), 0) << console();
  EXPECT_EQ(record()->connections, kAdcFromSiChain2);
  ASSERT_EQ(HwlAdc_Connect(adc, HWL_SI, &b), 0) << console();
  EXPECT_EQ(record()->connections, kAdcFromSiChain2 | kAdcFromSiChain1);
  EXPECT_EQ(record()->link_count, 2u);
  EXPECT_EQ(HwlAdc_Connect(adc, HWL_SI, &c), HWL_ERROR_ALREADY_CONNECTED);
  EXPECT_EQ(HwlAdc_Close(adc), HWL_ERROR_STILL_CONNECTED);
  // Undoing the first link leaves the second (option 1) in place.
  EXPECT_EQ(HwlAdc_Disconnect(adc, HWL_SI, &c), HWL_ERROR_NOT_CONNECTED);
  ASSERT_EQ(HwlAdc_Disconnect(adc, HWL_SI, &a), 0);
  EXPECT_EQ(record()->connections, kAdcFromSiChain1);
  EXPECT_EQ(a.linked_reg, 0u);
  EXPECT_NE(b.linked_reg, 0u);
  // The freed chain is taken again by the next link.
  ASSERT_EQ(HwlAdc_Connect(adc, HWL_SI, &c), 0);
  EXPECT_EQ(record()->connections, kAdcFromSiChain1 | kAdcFromSiChain2);
  ASSERT_EQ(HwlAdc_Disconnect(adc, HWL_SI, &b), 0);
  ASSERT_EQ(HwlAdc_Disconnect(adc, HWL_SI, &c), 0);
  EXPECT_EQ(record()->connections, 0u);
  EXPECT_EQ(record()->link_count, 0u);
  EXPECT_EQ(HwlAdc_Connect(adc, 99, &a), HWL_ERROR_INVALID_TYPE);
  EXPECT_EQ(HwlAdc_Close(adc), 0);
}

TEST_F(Decoder, TheStreamInterfaceSideTakesAndGivesBackAFifo) {
  HWL_HANDLE adc = open();
  FakeSi si = make_si(3);
  uint32_t fifo = 0;
  EXPECT_EQ(AdcSetConnect(adc, &si, HWL_SI, 1, nullptr), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(AdcSetConnect(adc, &si, HWL_AM, 1, &fifo), HWL_ERROR_INVALID_TYPE);
  EXPECT_EQ(AdcSetConnect(nullptr, &si, HWL_SI, 1, &fifo), HWL_ERROR_INVALID_HANDLE);
  ASSERT_EQ(AdcSetConnect(adc, &si, HWL_SI, 1, &fifo), 0) << console();
  EXPECT_LT(fifo, 4u);
  uint32_t again = 9;
  ASSERT_EQ(AdcSetConnect(adc, &si, HWL_SI, 0, &again), 0);
  EXPECT_EQ(again, fifo);
  uint32_t name = 0;
  EXPECT_EQ(Adc_GetInstanceName(adc, &name), 0);
  EXPECT_EQ(name, 1u);
  EXPECT_EQ(HwlAdc_Close(adc), 0);
}

// ---- Start, stop and the frame-lock monitor ---------------------------------------------------

// A sleeper that lets the monitor's 10 ms sleeps pass one token at a time,
// so that a test counts its checks.
struct SleepGate {
  std::mutex mx;
  std::condition_variable cv;
  uint32_t tokens = 0;
  uint32_t waiting = 0;
  bool open = false;
} g_gate;

void gated_sleep(uint32_t) {
  std::unique_lock<std::mutex> lock(g_gate.mx);
  ++g_gate.waiting;
  g_gate.cv.notify_all();
  g_gate.cv.wait(lock, [] { return g_gate.open || g_gate.tokens > 0; });
  if (!g_gate.open) --g_gate.tokens;
  --g_gate.waiting;
}

// Lets `n` sleeps pass and waits until the sleeper is blocked again.
void pass_sleeps(uint32_t n) {
  {
    std::lock_guard<std::mutex> lock(g_gate.mx);
    g_gate.tokens += n;
    g_gate.cv.notify_all();
  }
  EXPECT_TRUE(vyrtest::wait_until(
      [] {
        std::lock_guard<std::mutex> lock(g_gate.mx);
        return g_gate.tokens == 0 && g_gate.waiting > 0;
      },
      "the sleeps passed and the sleeper blocked again"));
}

// Clears and sets of 0x240C bit 18 in the write log.
struct Toggles {
  uint32_t clears = 0, sets = 0;
};
Toggles run_toggles() {
  Toggles t;
  for (uint32_t i = 0; i < chip::audio::write_count(); ++i) {
    const chip::audio::WriteRecord* w = chip::audio::write(i);
    if (w->offset != kAdcRunReg) continue;
    (w->value & 1u << 18 ? t.sets : t.clears) += 1;
  }
  return t;
}

TEST_F(Decoder, StartNeedsFormatAndLinkAndTheMonitorRestartsAnUnlockedDecoder) {
  HWL_HANDLE adc = open();
  FakeSi si = make_si(3);
  EXPECT_EQ(HwlAdc_Start(adc), HWL_ERROR_NOT_CONNECTED) << "no format, no link";
  ASSERT_EQ(HwlAdc_SetInputFormat(adc, HWL_STREAM_AUDIO_MPEG | HWL_STREAM_ES), 0);
  EXPECT_EQ(HwlAdc_Start(adc), HWL_ERROR_NOT_CONNECTED) << "no link";
  ASSERT_EQ(HwlAdc_Connect(adc, HWL_SI, &si), 0);
  uint32_t fifo = 4;
  ASSERT_EQ(AdcSetConnect(adc, &si, HWL_SI, 1, &fifo), 0) << "the stream interface's side";
  EXPECT_EQ(HwlAdc_Stop(adc), HWL_ADC_ERROR_NOT_STARTED);

  {
    std::lock_guard<std::mutex> lock(g_gate.mx);
    g_gate.tokens = g_gate.waiting = 0;
    g_gate.open = false;
  }
  VyrCore_HostSetSleeper(gated_sleep);
  poke(kAdcCommandReg, reg(kAdcCommandReg) & ~(1u << 29));  // no frame lock
  steps::clear();
  ASSERT_EQ(HwlAdc_Start(adc), 0) << console();
  pass_sleeps(0);  // the monitor made its first check and sleeps
  EXPECT_EQ(sent_words(), (std::vector<uint32_t>{0x00A00020, 0x00A001A0, 0x00A00221}));
  EXPECT_TRUE(reg(kAdcRunReg) & 1u << 18);
  EXPECT_TRUE(reg(kAdcCommandReg) & 1u << 7);
  EXPECT_EQ(reg(kAdcRateReg) >> 12 & 0x1Fu, 31u);
  EXPECT_EQ(HwlAdc_Start(adc), HWL_ADC_ERROR_CONFLICT);
  EXPECT_EQ(HwlAdc_SetInputFormat(adc, HWL_STREAM_AUDIO_AC3), HWL_ADC_ERROR_CONFLICT);
  EXPECT_EQ(HwlAdc_Close(adc), HWL_ERROR_STILL_CONNECTED);

  chip::audio::clear_writes();
  pass_sleeps(99);  // second check done, third not yet
  EXPECT_EQ(run_toggles().clears, 0u);
  pass_sleeps(1);  // the third check without lock
  EXPECT_EQ(run_toggles().clears, 1u);
  EXPECT_EQ(run_toggles().sets, 1u);
  EXPECT_TRUE(reg(kAdcRunReg) & 1u << 18);
  // Paused: never restarted.
  ASSERT_EQ(HwlAdc_Pause(adc), 0);
  EXPECT_EQ(chip::audio::engine_commands(6), 1u);
  chip::audio::clear_writes();
  pass_sleeps(300);
  EXPECT_EQ(run_toggles().clears, 0u);
  ASSERT_EQ(HwlAdc_Resume(adc), 0);
  EXPECT_EQ(chip::audio::engine_commands(4), 1u);
  // With lock held nothing restarts either.
  poke(kAdcCommandReg, reg(kAdcCommandReg) | 1u << 29);
  chip::audio::clear_writes();
  pass_sleeps(300);
  EXPECT_EQ(run_toggles().clears, 0u);

  {
    std::lock_guard<std::mutex> lock(g_gate.mx);
    g_gate.open = true;
    g_gate.cv.notify_all();
  }
  steps::clear();
  ASSERT_EQ(HwlAdc_Stop(adc), 0) << console();
  EXPECT_TRUE(printed("ADC frame lock monitor terminated.\n"));
  EXPECT_FALSE(reg(kAdcRunReg) & 1u << 18);
  EXPECT_FALSE(reg(kAdcCommandReg) & 1u << 7);
  const std::vector<uint32_t> words = sent_words();
  ASSERT_GE(words.size(), 2u);
  EXPECT_EQ(words[words.size() - 2], 0x00A001C0u);
  EXPECT_EQ(words.back(), 0x00A00060u);
  ASSERT_EQ(HwlAdc_Start(adc), 0);
  ASSERT_EQ(HwlAdc_Disconnect(adc, HWL_SI, &si), 0);
  EXPECT_EQ(HwlAdc_Close(adc), HWL_ADC_ERROR_CONFLICT) << "the last open while started";
  ASSERT_EQ(HwlAdc_Stop(adc), 0);
  ASSERT_EQ(AdcSetConnect(adc, &si, HWL_SI, 0, &fifo), 0);
  EXPECT_EQ(HwlAdc_Close(adc), 0);
}

TEST_F(Decoder, TheChipsLastCloseEndsTheFrameLockMonitorOfAStartedDecoder) {
  HWL_HANDLE adc = open();
  FakeSi si = make_si(3);
  ASSERT_EQ(HwlAdc_SetInputFormat(adc, HWL_STREAM_AUDIO_MPEG | HWL_STREAM_ES), 0);
  ASSERT_EQ(HwlAdc_Connect(adc, HWL_SI, &si), 0);
  uint32_t fifo = 4;
  ASSERT_EQ(AdcSetConnect(adc, &si, HWL_SI, 1, &fifo), 0);
  ASSERT_EQ(HwlAdc_Start(adc), 0) << console();
  const VyrCore_TaskEntry monitor = VyrCore_HostTaskEntry(static_cast<AdcHandle*>(adc)->monitor_thread);
  ASSERT_TRUE(monitor);
  EXPECT_EQ(VyrCore_HostTaskCount(monitor), 1);
  // Started, linked and open: the chip's last close ends the monitor, which
  // would go on reading the freed handle record and frame block.
  ASSERT_EQ(HwlClose(context_), 0);
  context_ = nullptr;
  EXPECT_EQ(HwlProcessContextTable[0], nullptr);
  EXPECT_EQ(VyrCore_HostTaskCount(monitor), 0);
}

// ---- Settings --------------------------------------------------------------------------

TEST_F(Decoder, SettingsReachTheirParametersAndRegisters) {
  HWL_HANDLE adc = open();
  const struct {
    uint32_t level;
    int result;
    uint32_t word;
  } volumes[] = {{500, 0, 32767}, {1000, 0, 65535}, {0, 0, 0}, {1001, HWL_ERROR_INVALID_PARAMETER, 0}};
  for (const auto& k : volumes) {
    EXPECT_EQ(HwlAdc_SetVolume(adc, k.level), k.result) << k.level;
    EXPECT_EQ(chip::audio_sync::internal(kAdcParamVolume), k.word) << k.level;
  }
  uint32_t v = 0;
  ASSERT_EQ(HwlAdc_GetVolume(adc, &v), 0);
  EXPECT_EQ(v, 0u);

  chip::audio_sync::set_internal(448, 0xFFFF);
  ASSERT_EQ(HwlAdc_SetAc3CompMode(adc, 2), 0);
  EXPECT_EQ(chip::audio_sync::internal(448), 0x0BFFu);
  EXPECT_EQ(HwlAdc_SetAc3CompMode(adc, 4), HWL_ADC_ERROR_COMP_MODE);
  ASSERT_EQ(HwlAdc_GetAc3CompMode(adc, &v), 0);
  EXPECT_EQ(v, 2u);

  // A stopped decoder only stores the audio mode.
  chip::audio_sync::set_internal(448, 0x0800);
  ASSERT_EQ(HwlAdc_SetAudioMode(adc, 2), 0);
  EXPECT_EQ(record()->audio_mode, 2u);
  EXPECT_EQ(chip::audio_sync::internal(448), 0x0800u);
  EXPECT_EQ(HwlAdc_SetAudioMode(adc, 4), HWL_ADC_ERROR_AUDIO_MODE);

  ASSERT_EQ(HwlAdc_SetChannelLevels(adc, 0x12, 0x34), 0);
  EXPECT_EQ(chip::audio_sync::internal(449), 0x1234u);
  EXPECT_EQ(record()->levels, 0x00120034u);
  EXPECT_EQ(HwlAdc_SetChannelLevels(adc, 256, 0), HWL_ERROR_INVALID_PARAMETER);
  ASSERT_EQ(HwlAdc_SetControlByte(adc, 0xA5), 0);
  EXPECT_EQ(chip::audio_sync::internal(450), 0xA500u);

  // Input format: an AC-3 elementary stream.
  poke(kAdcFormatReg, 1u << 6);
  ASSERT_EQ(HwlAdc_SetInputFormat(adc, HWL_STREAM_AUDIO_AC3 | HWL_STREAM_ES), 0);
  EXPECT_TRUE(reg(kAdcRunReg) & 1u << 19);
  EXPECT_EQ(reg(kAdcFormatReg) & 0x50u, 0x10u);
  EXPECT_EQ(HwlAdc_SetInputFormat(adc, 0x300 | HWL_STREAM_ES), HWL_ADC_ERROR_FORMAT);
  ASSERT_EQ(HwlAdc_GetInputFormat(adc, &v), 0);
  EXPECT_EQ(v, 256u) << "the stored type with elementary-stream input";

  // Synchronisation: a second equal call sends nothing.
  steps::clear();
  ASSERT_EQ(HwlAdc_SetSyncControl(adc, 1), 0);
  ASSERT_EQ(HwlAdc_SetSyncControl(adc, 1), 0);
  EXPECT_EQ(sent_words(), (std::vector<uint32_t>{0x00A000A1}));
  ASSERT_EQ(HwlAdc_SetSyncThreshold(adc, 7), 0);
  EXPECT_EQ(reg(0x24AC), 3u);
  EXPECT_TRUE(reg(kAdcSyncReg) & 1u << 8);
  EXPECT_EQ(payloads(0x80A00161), (std::vector<uint32_t>{7}));
  ASSERT_EQ(HwlAdc_SetPtsOffset(adc, 900), 0);
  EXPECT_EQ(payloads(0x80A002A1), (std::vector<uint32_t>{900}));
  uint32_t offset = 0;
  ASSERT_EQ(HwlAdc_GetPtsOffset(adc, &offset), 0);
  EXPECT_EQ(offset, 900u);

  // The stored volume round trip.
  ASSERT_EQ(HwlAdc_StoreSettings(adc, 0, 1), 0);
  EXPECT_EQ(VyrCore_NvmGet(AdcVolumeSlot(1), 0), 1000u);
  EXPECT_EQ(HwlAdc_StoreSettings(adc, 1, 0), HWL_ERROR_INVALID_PARAMETER);
  ASSERT_EQ(VyrCore_NvmSet(AdcVolumeSlot(1), 400), 0);
  ASSERT_EQ(HwlAdc_RetrieveSettings(adc, 0), 0);
  EXPECT_EQ(chip::audio_sync::internal(kAdcParamVolume), 400u * 65535u / 1000u);
  EXPECT_EQ(HwlAdc_Pause(adc), HWL_ADC_ERROR_NOT_STARTED);
  EXPECT_EQ(HwlAdc_GetPesHeaderFlags(adc, nullptr), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(HwlAdc_Close(adc), 0);
}

TEST_F(Decoder, HeaderReadersTakeTheirFieldsFromTheFrameHeaderAndParameters) {
  HWL_HANDLE adc = open();
  HwlAdcStreamStatus st{};
  // MPEG-1 layer II, 192 kb/s, 48 kHz, stereo: the header after the sync word.
  poke(kAdcKindReg, 1u << 30);
  poke(kAdcHeaderReg, 0x80000000u | 0xDA4u << 8 | 0x0C);
  ASSERT_EQ(HwlAdc_GetMpegHeader(adc, &st), 0);
  const uint32_t mpeg[12] = {1, 2, 1, 10, 1, 0, 0, 0, 0, 1, 1, 0};
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(st.w[i], mpeg[i]) << i;
  poke(kAdcHeaderReg, 0x0DA40Cu);
  EXPECT_EQ(HwlAdc_GetMpegHeader(adc, &st), HWL_ADC_ERROR_NO_LOCK);
  EXPECT_EQ(HwlAdc_GetAc3Header(adc, &st), HWL_ADC_ERROR_FORMAT) << "configured for MPEG";
  poke(kAdcKindReg, 0);
  EXPECT_EQ(HwlAdc_GetMpegHeader(adc, &st), HWL_ADC_ERROR_FORMAT);
  // AC-3: fscod 0, frame-size code 28, acmod 7; dialnorm 27 in parameter 455.
  poke(kAdcHeaderReg, 0x80000000u | 28u << 4 | 7u);
  chip::audio_sync::set_internal(454, 8u << 11 | 0x3);
  chip::audio_sync::set_internal(455, 27);
  ASSERT_EQ(HwlAdc_GetAc3Header(adc, &st), 0);
  EXPECT_EQ(st.w[0], 0u);
  EXPECT_EQ(st.w[1], 28u);
  EXPECT_EQ(st.w[3], 7u);
  EXPECT_EQ(st.w[4], 8u) << "bsid";
  EXPECT_EQ(st.w[9], 1u);
  EXPECT_EQ(st.w[10], 1u);
  EXPECT_EQ(st.w[11], 27u);
  uint32_t type = 0;
  poke(kAdcRunReg, reg(kAdcRunReg) | 1u << 19);
  ASSERT_EQ(HwlAdc_GetStreamStatus(adc, &type, &st), 0);
  EXPECT_EQ(type, 256u);
  EXPECT_EQ(HwlAdc_Close(adc), 0);
}

// ---- Events ---------------------------------------------------------------------------

struct Seen {
  uint32_t calls = 0, events = 0;
  uint32_t payload = 0;
};

TEST_F(Decoder, RateChangesSetTheI2sOutputsAndEventsAreReported) {
  HWL_HANDLE adc = open();
  Seen seen;
  const HwlAdcEventCallback cb = [](HWL_HANDLE, uint32_t events, void* user) {
    auto* s = static_cast<Seen*>(user);
    ++s->calls;
    s->events |= events;
  };
  EXPECT_EQ(HwlAdc_EventNotify(adc, HWL_ADC_EVENT_UNSUPPORTED, cb, &seen), HWL_ADC_ERROR_EVENT);
  ASSERT_EQ(HwlAdc_EventNotify(adc, HWL_ADC_RATE_CHANGED, cb, &seen), 0);
  ASSERT_EQ(HwlAdc_EventNotify(adc, HWL_ADC_TYPE_CHANGED, cb, &seen), 0);
  EXPECT_EQ(HwlAdc_EventNotify(adc, HWL_ADC_TYPE_CHANGED, cb, &seen), HWL_ADC_ERROR_CONFLICT);
  EXPECT_EQ(HwlAdc_StreamStatusNotify(
                adc, [](HWL_HANDLE, uint32_t, HwlAdcStreamStatus*, void*) {}, nullptr),
            HWL_ADC_ERROR_CONFLICT);

  // Rate code 6 maps to no I2S code: reported, outputs untouched; 31 is
  // nothing at all.
  const struct {
    uint32_t engine;
    int i2s;
    bool reported;
  } rates[] = {{1, 6, true}, {0, 5, true}, {5, -1, true}, {31, -1, false}};
  for (const auto& k : rates) {
    EXPECT_EQ(Adc_RateCodeToI2sCode(k.engine), k.i2s);
    seen = {};
    poke(kAdcRateReg, k.engine << 12);
    Adc_InterruptCallback(adc, 0, kAdcIrqReg, 0x20000, 0);
    EXPECT_EQ(seen.events, k.reported ? HWL_ADC_RATE_CHANGED : 0u) << k.engine;
  }
  // The outputs follow the decoder only while the primary audio container follows the stream: a container given a
  // rate of its own (the MP3 player's song) keeps them at it when a late rate report comes; one that follows the
  // stream again (TV sound) lets the next report move them. Each report is still reported.
  {
    HWL_HANDLE container = nullptr;
    ASSERT_EQ(Hwl_AudioContainerOpen(context_, 0x10001, &container, 0, 256), 0) << console();
    auto outputs = [&] {
      return std::vector<uint32_t>{I2so_SharedRecord(context_->frame, 1)->fs_code,
                                   I2so_SharedRecord(context_->frame, 2)->fs_code,
                                   I2so_SharedRecord(context_->frame, 3)->fs_code};
    };
    const struct {
      uint32_t container_hz;  // 0xFFFFFFFF: follows the stream
      uint32_t engine;        // the decoder's rate code reported
      uint32_t outputs;       // the outputs' I2S code after the report
    } cases[] = {{44100, 1, 5}, {32000, 0, 4}, {0xFFFFFFFF, 1, 6}, {0xFFFFFFFF, 2, 4}};
    for (const auto& k : cases) {
      Hwl_AudioContainerSetFs(container, k.container_hz, 64);
      seen = {};
      poke(kAdcRateReg, k.engine << 12);
      Adc_InterruptCallback(adc, 0, kAdcIrqReg, 0x20000, 0);
      EXPECT_EQ(seen.events, HWL_ADC_RATE_CHANGED) << k.container_hz;
      EXPECT_EQ(outputs(), std::vector<uint32_t>(3, k.outputs)) << k.container_hz << " Hz, engine code " << k.engine;
    }
    ASSERT_EQ(Hwl_AudioContainerClose(container), 0);
  }
  // Stream type changed while lock is lost: an AC-3 decoder seeing an
  // MPEG stream id reports from the third frame interrupt on.
  poke(kAdcKindReg, 0);
  poke(kAdcPesReg, 0xC3u << 24);
  poke(kAdcHeaderReg, 0);
  poke(kAdcRateReg, 31u << 12);
  poke(kAdcHeaderReg, 0x80000000u);  // a frame in lock resets the count
  Adc_InterruptCallback(adc, 0, kAdcIrqReg, 0x400, 0);
  poke(kAdcHeaderReg, 0);
  for (uint32_t n = 1; n <= 4; ++n) {
    seen = {};
    Adc_InterruptCallback(adc, 0, kAdcIrqReg, 0x400, 0);
    EXPECT_EQ(seen.events, n >= 3 ? HWL_ADC_TYPE_CHANGED : 0u) << n;
  }
  ASSERT_EQ(HwlAdc_Close(adc), 0);
  seen = {};
  Adc_InterruptCallback(adc, 0, kAdcIrqReg, 0x400, 0);
  EXPECT_EQ(seen.calls, 0u) << "no callback after the last close";
}

TEST_F(Decoder, LockReportsSendTheirIntervalAndTheLastCloseWithdrawsThem) {
  HWL_HANDLE adc = open();
  Seen seen;
  const HwlAdcLockCallback cb = [](HWL_HANDLE, void* user, uint32_t* payload, void*) {
    auto* s = static_cast<Seen*>(user);
    ++s->calls;
    s->payload = payload ? payload[0] : 0;
  };
  steps::clear();
  ASSERT_EQ(HwlAdc_LockLossNotify(adc, cb, &seen, 5), 0) << console();
  EXPECT_EQ(HwlAdc_LockLossNotify(adc, cb, &seen, 5), HWL_ADC_ERROR_CONFLICT);
  ASSERT_EQ(HwlAdc_LockNotify(adc, cb, &seen, 1234), 0);
  EXPECT_EQ(payloads(0x80A002E1), (std::vector<uint32_t>{1}));
  EXPECT_EQ(payloads(0x80A00321), (std::vector<uint32_t>{123}));
  ASSERT_EQ(HwlAdc_StreamStatusNotify(adc, [](HWL_HANDLE, uint32_t, HwlAdcStreamStatus*, void*) {}, nullptr), 0);
  EXPECT_EQ(HwlAdc_EventNotify(
                adc, HWL_ADC_FRAME_HEADER, [](HWL_HANDLE, uint32_t, void*) {}, nullptr),
            HWL_ADC_ERROR_CONFLICT);

  // The collected lock-loss message reaches the callback with its payload.
  uint32_t payload[1] = {77};
  const HwlCollectEntry* entry = nullptr;
  for (const HwlCollectEntry& e : context_->frame->collect) {
    if (e.callback && e.word == 0x00A00060) entry = &e;
  }
  ASSERT_NE(entry, nullptr);
  entry->callback(entry->user_data, 0x00A00060, payload);
  EXPECT_EQ(seen.calls, 1u);
  EXPECT_EQ(seen.payload, 77u);

  steps::clear();
  ASSERT_EQ(HwlAdc_Close(adc), 0);
  EXPECT_EQ(payloads(0x80A002E1), (std::vector<uint32_t>{0})) << "withdrawn by the last close";
  EXPECT_EQ(payloads(0x80A00321), (std::vector<uint32_t>{0}));
  for (const HwlCollectEntry& e : context_->frame->collect) {
    EXPECT_FALSE(e.callback && (e.word == 0x00A00060 || e.word == 0x00A000A0)) << std::hex << e.word;
  }
}

// ---- Streams made by real encoders -----------------------------------------------------

// Runs a shell command in a fresh directory and reads back `file` from it
// (empty when the command fails).
std::vector<uint8_t> make_file(const std::string& command, const char* file) {
  char dir[] = "/tmp/vyr-adc-XXXXXX";
  if (!mkdtemp(dir)) return {};
  const std::string cmd = "cd " + std::string(dir) + " && (" + command + ") >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  const std::string path = std::string(dir) + "/" + file;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::system(("rm -rf " + std::string(dir)).c_str());
  return status == 0 ? bytes : std::vector<uint8_t>();
}

// ffprobe's view of the first audio stream of a file: key=value lines.
std::map<std::string, std::string> probe(const std::vector<uint8_t>& bytes, const char* suffix) {
  char name[] = "/tmp/vyr-adc-probe-XXXXXX";
  const int fd = mkstemp(name);
  std::map<std::string, std::string> out;
  if (fd < 0) return out;
  const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  const std::string path = std::string(name) + suffix;
  std::rename(name, path.c_str());
  if (written) {
    const std::string cmd =
        "ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate,bit_rate,channels "
        "-of default=nw=1 " +
        path;
    if (FILE* f = popen(cmd.c_str(), "r")) {
      char line[256];
      while (std::fgets(line, sizeof line, f)) {
        std::string l(line);
        const size_t eq = l.find('=');
        if (eq != std::string::npos) out[l.substr(0, eq)] = l.substr(eq + 1, l.find_first_of("\r\n") - eq - 1);
      }
      pclose(f);
    }
  }
  std::remove(path.c_str());
  return out;
}

// Rate-change events as the decoder's callback sees them.
struct RateEvents {
  std::mutex mx;
  uint32_t count = 0;
};

// Playback time moves only when the test moves it: the test thread's own
// sleeps (the library's polling loops) advance the manual clock, and any
// other thread's sleep (the frame-lock monitor's) waits until the test's
// time has passed its end. Time the monitor moved on by itself would run
// the engine, the kernel's timers and the stream interface in the
// monitor's thread while the test looks at them. Released sleepers (before
// a stop) sleep in real time and leave the clock alone.
struct PlaybackClock {
  std::mutex mx;
  std::condition_variable cv;
  std::thread::id test_thread;
  bool released = false;
} g_playback;

void playback_sleep(uint32_t us) {
  if (std::this_thread::get_id() == g_playback.test_thread) {
    pc::advance(uint64_t{us} * 1000);
    return;
  }
  const uint64_t due = pc::now_ns() + uint64_t{us} * 1000;
  std::unique_lock<std::mutex> lock(g_playback.mx);
  g_playback.cv.wait(lock, [&] { return g_playback.released || pc::now_ns() >= due; });
  if (pc::now_ns() < due) g_playback.cv.wait_for(lock, std::chrono::microseconds(us));
}

// Wakes the sleepers whose time the test's clock has passed.
uint64_t playback_next(void*) { return UINT64_MAX; }
void playback_moved(void*, uint64_t) {
  std::lock_guard<std::mutex> lock(g_playback.mx);
  g_playback.cv.notify_all();
}

void release_sleepers() {
  std::lock_guard<std::mutex> lock(g_playback.mx);
  g_playback.released = true;
  g_playback.cv.notify_all();
}

class DecoderPlayback : public Decoder {
 protected:
  void SetUp() override {
    Decoder::SetUp();
    chip::audio_decoder::reset();
    {
      std::lock_guard<std::mutex> lock(g_playback.mx);
      g_playback.test_thread = std::this_thread::get_id();
      g_playback.released = false;
    }
    ASSERT_EQ(pc::add_listener({playback_next, playback_moved, nullptr}), 0);
    VyrCore_HostSetSleeper(playback_sleep);
  }
  // Stops decoder 1; the monitor's sleeps are let go so that it can end.
  void stop(HWL_HANDLE adc) {
    release_sleepers();
    EXPECT_EQ(HwlAdc_Stop(adc), 0);
  }
  // Opens, formats, links and starts decoder 1 on an elementary stream.
  HWL_HANDLE start(uint32_t format) {
    HWL_HANDLE adc = open();
    EXPECT_EQ(HwlAdc_SetInputFormat(adc, format | HWL_STREAM_ES), 0);
    EXPECT_EQ(HwlAdc_Connect(adc, HWL_SI, &si_), 0);
    EXPECT_EQ(AdcSetConnect(adc, &si_, HWL_SI, 1, &fifo_), 0);
    EXPECT_EQ(HwlAdc_EventNotify(
                  adc, HWL_ADC_RATE_CHANGED,
                  [](HWL_HANDLE, uint32_t, void* user) {
                    auto* r = static_cast<RateEvents*>(user);
                    std::lock_guard<std::mutex> lock(r->mx);
                    ++r->count;
                  },
                  &rates_),
              0);
    EXPECT_EQ(HwlAdc_Start(adc), 0) << console();
    return adc;
  }
  void finish(HWL_HANDLE adc) {
    stop(adc);
    EXPECT_EQ(HwlAdc_Disconnect(adc, HWL_SI, &si_), 0);
    EXPECT_EQ(AdcSetConnect(adc, &si_, HWL_SI, 0, &fifo_), 0);
    EXPECT_EQ(HwlAdc_Close(adc), 0);
  }
  // Waits for the n-th rate-change event.
  bool rate_events(uint32_t n, std::source_location where = std::source_location::current()) {
    const auto count = [&] {
      std::lock_guard<std::mutex> lock(rates_.mx);
      return rates_.count;
    };
    return vyrtest::wait_until([&] { return count() >= n; }, "the rate-change events",
                               [&] { return std::to_string(count()) + " events"; }, 0, where);
  }
  void TearDown() override {
    release_sleepers();
    for (void* b : video_) VyrCore_VideoMemFree(0, b);
    Decoder::TearDown();
  }
  // Opens, formats and registers decoder 1 for rate changes, unstarted.
  HWL_HANDLE prepare(uint32_t format) {
    HWL_HANDLE adc = open();
    EXPECT_EQ(HwlAdc_SetInputFormat(adc, format | HWL_STREAM_ES), 0);
    EXPECT_EQ(HwlAdc_EventNotify(
                  adc, HWL_ADC_RATE_CHANGED,
                  [](HWL_HANDLE, uint32_t, void* user) {
                    auto* r = static_cast<RateEvents*>(user);
                    std::lock_guard<std::mutex> lock(r->mx);
                    ++r->count;
                  },
                  &rates_),
              0);
    return adc;
  }
  // A READ stream interface whose one video-memory buffer holds `bytes`,
  // linked to the decoder (the interface's read element routed to the
  // decoder's FIFO, the decoder's stream link) and started: the engine
  // reads the buffer through that element while the decoder runs, once
  // (not a ring: a ring would start over after the last whole 128-byte
  // unit, in the middle of a frame). The stream controller moves in
  // 128-byte units, so the buffer takes the whole units of `bytes`; the
  // frame cut there waits for the next.
  void play(HWL_HANDLE adc, const std::vector<uint8_t>& bytes) {
    uint32_t existed = 0;
    ASSERT_EQ(HwlSi_Open(&stream_, context_, 0, HWL_MODE_SHARED, &existed, HWL_SI_BUFFER_READ), 0) << console();
    ASSERT_EQ(HwlSi_SetMemoryType(stream_, HWL_SI_MEMORY_VIDEO), 0);
    uint32_t channel = 1, offset = 0;
    const auto size = static_cast<uint32_t>(bytes.size()) & ~127u;
    ASSERT_GT(size, 0u);
    void* p = VyrCore_VideoMemAlloc(0, &channel, size, 128, &offset, 3);
    ASSERT_NE(p, nullptr);
    video_.push_back(p);
    std::memcpy(p, bytes.data(), size);
    const HWL_SI_BUFFER_INFO once = {offset, size, 1, 0, -1};
    ASSERT_EQ(HwlSi_AppendBuffer(stream_, 1, &once), 0);
    ASSERT_EQ(HwlSi_Connect(stream_, HWL_ADC, adc, 0), 0) << console();
    ASSERT_EQ(HwlAdc_Connect(adc, HWL_SI, stream_), 0) << console();
    uint32_t element = 0, unused = 0;
    ASSERT_EQ(HwlSi_GetStreamElementIndex(stream_, &element, &unused), 0);
    uint32_t fifo = 4;
    ASSERT_EQ(FwAfo_GetFifoIndex(context_, {5, 1}, &fifo), 0);
    EXPECT_EQ(reg(0x342C) >> (fifo == 1 ? 8 : fifo == 2 ? 16 : 24) & 0x7F, element) << "the decoder FIFO's field";
    if (!(record()->state & kAdcStarted)) {
      ASSERT_EQ(HwlAdc_Start(adc), 0) << console();
    }
    ASSERT_EQ(HwlSi_Start(stream_), 0) << console();
    // The audio block runs on the clock: the engine reads as time passes.
    for (int ms = 0; ms < 20; ++ms) pc::advance(1000000);
  }
  void unplug(HWL_HANDLE adc) {
    ASSERT_EQ(HwlSi_Stop(stream_), 0);
    ASSERT_EQ(HwlAdc_Disconnect(adc, HWL_SI, stream_), 0) << console();
    ASSERT_EQ(HwlSi_Disconnect(stream_, HWL_ADC, adc), 0) << console();
    ASSERT_EQ(HwlSi_Close(stream_), 0);
    stream_ = nullptr;
  }
  static uint32_t output_code(HwlProcessContext* c, uint32_t name) {
    return I2so_SharedRecord(c->frame, name)->fs_code;
  }
  FakeSi si_ = make_si(3);
  uint32_t fifo_ = 4;
  RateEvents rates_;
  std::vector<void*> video_;
  HWL_HANDLE stream_ = nullptr;
};

TEST_F(DecoderPlayback, Mp2FramesGiveTheirHeaderAndARateChangeMovesTheI2sOutputs) {
  const char* encode =
      "sox -n -r %u -c 2 -b 16 -e signed-integer in.wav synth 0.3 sine 1000 && "
      "twolame -m s -b %u in.wav out.mp2";
  char command[256];
  std::snprintf(command, sizeof command, encode, 48000u, 192u);
  const std::vector<uint8_t> at48 = make_file(command, "out.mp2");
  std::snprintf(command, sizeof command, encode, 44100u, 128u);
  const std::vector<uint8_t> at44 = make_file(command, "out.mp2");
  ASSERT_FALSE(at48.empty()) << "twolame";
  ASSERT_FALSE(at44.empty());
  const auto p48 = probe(at48, ".mp2"), p44 = probe(at44, ".mp2");
  ASSERT_EQ(p48.count("sample_rate"), 1u) << "ffprobe";

  HWL_HANDLE adc = prepare(HWL_STREAM_AUDIO_MPEG);
  const struct {
    const std::vector<uint8_t>* bytes;
    const std::map<std::string, std::string>* probed;
    uint32_t code;
  } parts[] = {{&at48, &p48, 6}, {&at44, &p44, 5}};
  static constexpr uint32_t kLayer2Kbps[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
  static constexpr uint32_t kRates[3] = {44100, 48000, 32000};
  uint32_t events = 0;
  for (const auto& part : parts) {
    ASSERT_NO_FATAL_FAILURE(play(adc, *part.bytes));
    ASSERT_TRUE(rate_events(++events)) << "the rate change reached the callback";
    EXPECT_TRUE(reg(kAdcCommandReg) & 1u << 29) << "frame lock while frames follow";
    HwlAdcStreamStatus st{};
    ASSERT_EQ(HwlAdc_GetMpegHeader(adc, &st), 0);
    EXPECT_EQ(st.w[0], 1u) << "MPEG-1";
    EXPECT_EQ(st.w[1], 2u) << "layer II";
    EXPECT_EQ(std::to_string(kRates[st.w[4]]), part.probed->at("sample_rate"));
    EXPECT_EQ(std::to_string(kLayer2Kbps[st.w[3]] * 1000), part.probed->at("bit_rate"));
    EXPECT_EQ(st.w[7], 0u) << "stereo mode";
    EXPECT_EQ(part.probed->at("channels"), "2");
    for (uint32_t name = 1; name <= 3; ++name) EXPECT_EQ(output_code(context_, name), part.code) << name;
    ASSERT_NO_FATAL_FAILURE(unplug(adc));
  }
  // Bytes that are no frames drop the lock.
  ASSERT_NO_FATAL_FAILURE(play(adc, std::vector<uint8_t>(4096, 0x55)));
  EXPECT_FALSE(reg(kAdcCommandReg) & 1u << 29);
  ASSERT_NO_FATAL_FAILURE(unplug(adc));
  stop(adc);
  EXPECT_EQ(HwlAdc_Close(adc), 0);
}

TEST_F(DecoderPlayback, Ac3FramesGiveTheirStreamInformation) {
  const std::vector<uint8_t> ac3 = make_file(
      "ffmpeg -v error -f lavfi -i sine=frequency=1000:sample_rate=48000:duration=0.3 -ac 6 -c:a ac3 -b:a 384k "
      "-dialnorm -27 -f ac3 out.ac3",
      "out.ac3");
  ASSERT_FALSE(ac3.empty()) << "ffmpeg";
  const auto probed = probe(ac3, ".ac3");
  ASSERT_EQ(probed.count("sample_rate"), 1u);
  EXPECT_EQ(probed.at("sample_rate"), "48000");
  EXPECT_EQ(probed.at("bit_rate"), "384000");
  EXPECT_EQ(probed.at("channels"), "6");

  HWL_HANDLE adc = start(HWL_STREAM_AUDIO_AC3);
  ASSERT_GT(chip::audio_decoder::feed(ac3.data(), ac3.size()), 2u);
  ASSERT_TRUE(rate_events(1));
  HwlAdcStreamStatus st{};
  ASSERT_EQ(HwlAdc_GetAc3Header(adc, &st), 0);
  EXPECT_EQ(st.w[0], 0u) << "fscod: 48 kHz";
  EXPECT_EQ(st.w[1], 28u) << "frame-size code: 384 kb/s";
  EXPECT_EQ(st.w[3], 7u) << "acmod 3/2";
  EXPECT_EQ(st.w[11], 27u) << "dialnorm";
  EXPECT_EQ(st.w[4], 8u) << "bsid";
  uint32_t type = 0;
  ASSERT_EQ(HwlAdc_GetStreamStatus(adc, &type, &st), 0);
  EXPECT_EQ(type, 256u);
  for (uint32_t name = 1; name <= 3; ++name) EXPECT_EQ(output_code(context_, name), 6u) << name;
  finish(adc);
}

// ---- The kernel's lock reports ---------------------------------------------------------

// Lock-loss and lock reports as the decoder's callbacks see them.
struct LockReports {
  std::mutex mx;
  HWL_HANDLE handle = nullptr;
  uint32_t loss = 0, lock = 0, foreign = 0;
};

void count_report(HWL_HANDLE handle, void* user, uint32_t* payload, bool loss) {
  auto* r = static_cast<LockReports*>(user);
  std::lock_guard<std::mutex> lock(r->mx);
  if (handle != r->handle || !payload) ++r->foreign;
  ++(loss ? r->loss : r->lock);
}

// MPEG-1 layer II frames at 48 kHz, 192 kbit/s (576 bytes each): what the
// engine's frame sync looks at is the header.
std::vector<uint8_t> mpeg_frames(uint32_t n) {
  std::vector<uint8_t> v(n * 576, 0);
  for (uint32_t i = 0; i < n; ++i) std::memcpy(&v[i * 576], "\xFF\xFD\xA4\x04", 4);
  return v;
}

class DecoderLockReports : public DecoderPlayback {
 protected:
  // The kernel's scheduler tick, which runs its lock monitor.
  static constexpr uint64_t kTickNs = 8000000;

  // Frames in lock and one scheduler tick: answers the lock-loss reports
  // once that tick's lock report is in (the reports arrive in the order
  // the kernel sent them, so every earlier one is in too).
  uint32_t locked_tick() {
    const std::vector<uint8_t> frames = mpeg_frames(4);
    EXPECT_GT(chip::audio_decoder::feed(frames.data(), frames.size()), 2u);
    EXPECT_TRUE(reg(kAdcCommandReg) & 1u << 29);
    const auto locks = [&] {
      std::lock_guard<std::mutex> lock(reports_.mx);
      return reports_.lock;
    };
    const uint32_t seen = locks();
    pc::advance(kTickNs);
    EXPECT_TRUE(vyrtest::wait_until([&] { return locks() > seen; }, "the lock report of a tick in lock"));
    std::lock_guard<std::mutex> lock(reports_.mx);
    return reports_.loss;
  }
  LockReports reports_;
};

TEST_F(DecoderLockReports, TheKernelsLockLossReportReachesTheCallback) {
  HWL_HANDLE adc = start(HWL_STREAM_AUDIO_MPEG);
  reports_.handle = adc;
  const HwlAdcLockCallback on_loss = [](HWL_HANDLE h, void* user, uint32_t* payload, void*) {
    count_report(h, user, payload, true);
  };
  const HwlAdcLockCallback on_lock = [](HWL_HANDLE h, void* user, uint32_t* payload, void*) {
    count_report(h, user, payload, false);
  };
  // A lock report on every tick in lock marks where the loss reports stand.
  ASSERT_EQ(HwlAdc_LockNotify(adc, on_lock, &reports_, 10), 0) << console();
  const std::vector<uint8_t> noise(1024, 0x55);
  const struct {
    uint32_t interval_ms, payload, ticks_without_lock, reports;
  } cases[] = {{5, 1, 3, 3}, {30, 3, 7, 2}};
  for (const auto& k : cases) {
    steps::clear();
    ASSERT_EQ(HwlAdc_LockLossNotify(adc, on_loss, &reports_, k.interval_ms), 0) << console();
    EXPECT_EQ(payloads(0x80A002E1), (std::vector<uint32_t>{k.payload})) << k.interval_ms;
    const uint32_t before = locked_tick();
    chip::audio_decoder::feed(noise.data(), noise.size());
    ASSERT_FALSE(reg(kAdcCommandReg) & 1u << 29);
    for (uint32_t t = 0; t < k.ticks_without_lock; ++t) pc::advance(kTickNs);
    EXPECT_EQ(locked_tick() - before, k.reports)
        << k.interval_ms << " ms: one report per " << k.payload << " ticks without lock";
    ASSERT_EQ(HwlAdc_LockLossNotify(adc, nullptr, nullptr, 0), 0);
  }
  // Withdrawn: the kernel's reports reach no callback.
  const uint32_t before = locked_tick();
  chip::audio_decoder::feed(noise.data(), noise.size());
  for (int t = 0; t < 3; ++t) pc::advance(kTickNs);
  EXPECT_EQ(locked_tick(), before);
  EXPECT_EQ(reports_.foreign, 0u) << "each report comes with the decoder's handle and a payload address";
  finish(adc);
}

}  // namespace
