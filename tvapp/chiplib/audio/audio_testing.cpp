#include "tvapp/chiplib/audio/audio_testing.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/clock/clock.h"
#include "platform/shared/shared.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/audio/i2si.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/audio/fw_audio.h"
#include "tvapp/chiplib/hdmi/hwl_hdmi.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/audio/ap.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace audiotest {
namespace {

constexpr uint32_t kMaxReservations = 64;

struct Reservation {
  pid_t pid;
  uint32_t kind;
  uint32_t id;
  uint32_t count;
};

// Shared by the processes forked from the test.
struct Shared {
  pthread_mutex_t mx;
  uint32_t refuse;
  uint32_t requests;
  uint64_t drain_wait_ms;
  int drain_result;
  Reservation r[kMaxReservations];
};

Shared* shared() {
  static Shared* s = [] {
    void* p = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return static_cast<Shared*>(nullptr);
    auto* sh = static_cast<Shared*>(p);
    hs::mutex_init(&sh->mx);
    return sh;
  }();
  return s;
}

void reset_shared() {
  Shared* s = shared();
  hs::MutexGuard guard(&s->mx);
  s->refuse = 0;
  s->requests = 0;
  s->drain_wait_ms = 0;
  s->drain_result = 0;
  std::memset(s->r, 0, sizeof s->r);
}

// The I2S input's clean-up of one released reservation: the shared count
// drops and, at 0, the sharing mode is cleared (the name stays).
void i2si_cleanup(uint32_t id) {
  HwlProcessContext* context = HwlProcessContextTable[0];
  if (!context || !context->frame || (id != 1 && id != 2)) return;
  I2siSharedRecord* rec = I2si_SharedRecord(context->frame, id);
  if (rec->open_count > 0) --rec->open_count;
  if (rec->open_count == 0) rec->sharing = 0;
}

// The I2S output's (names 1 and 2) and the S/PDIF output's clean-up of one
// released reservation: the shared count drops and, at 0, the name and the
// sharing mode are cleared. I2S output 3 is left alone.
void output_cleanup(const HwlFramexAudioRegion& region, uint32_t id) {
  HwlProcessContext* context = HwlProcessContextTable[0];
  if (!context || !context->frame || (id != 1 && id != 2)) return;
  auto* words = static_cast<uint32_t*>(HwlFramexAudioRecord(context->frame, region, id - 1));
  if (words[2] > 0) --words[2];
  if (words[2] == 0) words[0] = words[1] = 0;
}

// The mixer's clean-up of one released reservation: the shared count drops
// and, at 0, words 0-9 (name, sharing mode, count and the output links) are
// cleared.
void mixer_cleanup(uint32_t id) {
  HwlProcessContext* context = HwlProcessContextTable[0];
  if (!context || !context->frame || (id != 1 && id != 2)) return;
  auto* words = static_cast<uint32_t*>(HwlFramexAudioRecord(context->frame, kHwlFramexAm, id - 1));
  if (words[2] > 0) --words[2];
  if (words[2] == 0) std::memset(words, 0, 10 * sizeof(uint32_t));
}

// The audio processor's clean-up: the count drops and, at 0, words 0-6
// (name, sharing mode, count, link bits, linked, stream types) are cleared.
void processor_cleanup(uint32_t id) {
  HwlProcessContext* context = HwlProcessContextTable[0];
  if (!context || !context->frame || id < 1 || id > 3) return;
  auto* words = static_cast<uint32_t*>(HwlFramexAudioRecord(context->frame, kHwlFramexAp, id - 1));
  if (words[2] > 0) --words[2];
  if (words[2] == 0) std::memset(words, 0, 7 * sizeof(uint32_t));
}

// The compressed-audio decoder's clean-up: the count drops and, at 0, name,
// sharing mode, state, connections, link count, PTS offset and software
// detection are cleared and standby is set.
void decoder_cleanup(uint32_t id) {
  HwlProcessContext* context = HwlProcessContextTable[0];
  if (!context || !context->frame || (id != 1 && id != 2)) return;
  auto* words = static_cast<uint32_t*>(HwlFramexAudioRecord(context->frame, kHwlFramexAdc, id - 1));
  if (words[2] > 0) --words[2];
  if (words[2] != 0) return;
  for (uint32_t w : {0u, 1u, 3u, 4u, 5u, 12u, 14u}) words[w] = 0;
  words[13] = 1;
}

// The post-processing's clean-up of a released reservation: the count
// drops (the record goes with a process that ended, never here).
void postprocessing_cleanup(uint32_t id) {
  HwlProcessContext* context = HwlProcessContextTable[0];
  if (!context || !context->frame || id < 1 || id > 3) return;
  auto* words = static_cast<uint32_t*>(HwlFramexAudioRecord(context->frame, kHwlFramexApr, id - 1));
  if (words[2] > 0) --words[2];
}

int registry(uint32_t kind, uint32_t component, uint32_t instance, bool alloc) {
  Shared* s = shared();
  const uint32_t id = component << 24 | instance;
  const pid_t pid = getpid();
  bool released = false;
  {
    hs::MutexGuard guard(&s->mx);
    ++s->requests;
    if (s->refuse > 0) {
      --s->refuse;
      return 2;
    }
    Reservation* held = nullptr;
    Reservation* free_slot = nullptr;
    for (Reservation& r : s->r) {
      if (r.count && r.pid == pid && r.kind == kind && r.id == id) held = &r;
      if (!r.count && !free_slot) free_slot = &r;
    }
    if (alloc) {
      if (!held && !free_slot) return 2;
      if (!held) *free_slot = {pid, kind, id, 0};
      ++(held ? held : free_slot)->count;
      return 0;
    }
    if (held) {
      --held->count;
      released = true;
    }
  }
  if (released && kind == HWL_I2SI) i2si_cleanup(id);
  if (released && kind == HWL_I2SO) output_cleanup(kHwlFramexI2so, id);
  if (released && kind == HWL_SPDIF) output_cleanup(kHwlFramexSpdif, id);
  if (released && kind == HWL_AM) mixer_cleanup(id);
  if (released && kind == HWL_AP) processor_cleanup(id);
  if (released && kind == HWL_ADC) decoder_cleanup(id);
  if (released && kind == HWL_APR) postprocessing_cleanup(id);
  return 0;
}

// The stream controller's routing fields, by source and connection point.
uint32_t routing_reg(uint32_t source, uint32_t point) {
  switch (source) {
    case HWL_I2SI: return point == 2 ? 0x3504 : 0x3420;
    case HWL_AP: return point == 2 ? 0x3504 : 0x342C;
    case HWL_HDMI: return point == 1 ? 0x3504 : 0x3420;
    case HWL_ADC: return point == 0 ? 0x3504 : 0x3420;
    default: return 0;
  }
}

void set_element_field(uint32_t reg, uint32_t element) {
  const uint32_t v = VyrCore_ReadReg32(0, reg);
  VyrCore_WriteReg32(0, reg, (v & ~(0x7Fu << 24)) | (element & 0x7F) << 24);
}

}  // namespace

uint32_t reservations(uint32_t kind, uint32_t id) {
  Shared* s = shared();
  hs::MutexGuard guard(&s->mx);
  for (const Reservation& r : s->r) {
    if (r.count && r.pid == getpid() && r.kind == kind && r.id == id) return r.count;
  }
  return 0;
}

uint32_t registry_requests() {
  Shared* s = shared();
  hs::MutexGuard guard(&s->mx);
  return s->requests;
}

void refuse_requests(uint32_t n) {
  Shared* s = shared();
  hs::MutexGuard guard(&s->mx);
  s->refuse = n;
}

std::vector<uint8_t> sox_sine(double seconds) {
  char dir[] = "/tmp/vyr-audio-XXXXXX";
  if (!mkdtemp(dir)) return {};
  const std::string file = std::string(dir) + "/sine.raw";
  char command[512];
  std::snprintf(command, sizeof command,
                "%s -n -r 48000 -b 16 -c 2 -e signed-integer -t raw %s synth %.3f sine 1000 2>/dev/null", VYR_SOX,
                file.c_str(), seconds);
  const int status = std::system(command);
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(file.c_str());
  rmdir(dir);
  return status == 0 ? bytes : std::vector<uint8_t>();
}

namespace {
struct ScriptedReply {
  uint32_t word, value, set;
};
ScriptedReply g_reply;
}  // namespace

std::vector<uint32_t> sent_words() {
  std::vector<steps::Entry> all(steps::kMaxEntries);
  all.resize(steps::entries(all.data(), all.size()));
  std::vector<uint32_t> words;
  for (const steps::Entry& e : all) {
    if (std::strcmp(e.name, "FwHki_Send") == 0 || std::strcmp(e.name, "FwHki_SendReceive") == 0) {
      words.push_back(e.words[0]);
    }
  }
  return words;
}

void script_reply(uint32_t word, uint32_t value) { g_reply = {word, value, 1}; }

bool take_scripted_reply(uint32_t word, uint32_t* reply) {
  if (!g_reply.set || g_reply.word != word) return false;
  g_reply.set = 0;
  if (reply) *reply = g_reply.value;
  return true;
}

std::vector<uint8_t> sox_apply(const std::vector<uint8_t>& raw, const char* effect) {
  char dir[] = "/tmp/vyr-audio-XXXXXX";
  if (!mkdtemp(dir)) return {};
  const std::string in = std::string(dir) + "/in.raw", out = std::string(dir) + "/out.raw";
  {
    std::ofstream f(in, std::ios::binary);
    f.write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
  }
  const char* format = "-r 48000 -b 16 -c 2 -e signed-integer -t raw";
  char command[768];
  std::snprintf(command, sizeof command, "%s -D %s %s %s %s %s 2>/dev/null", VYR_SOX, format, in.c_str(), format,
                out.c_str(), effect);
  const int status = std::system(command);
  std::ifstream f(out, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::remove(in.c_str());
  std::remove(out.c_str());
  rmdir(dir);
  return status == 0 ? bytes : std::vector<uint8_t>();
}

FakeSi make_si(uint32_t element) { return FakeSi{{kFakeSiMark, 0}, HwlTypeWord(HWL_SI), element, 0}; }

uint64_t last_drain_wait_ms() {
  Shared* s = shared();
  hs::MutexGuard guard(&s->mx);
  return s->drain_wait_ms;
}

int last_drain_result() {
  Shared* s = shared();
  hs::MutexGuard guard(&s->mx);
  return s->drain_result;
}

namespace {
// Sleeps move the manual clock on.
void board_sleep(uint32_t us) {
  if (pc::is_manual()) pc::advance(uint64_t{us} * 1000);
}
}  // namespace

void AudioBoard::SetUp() {
  ASSERT_NE(shared(), nullptr);
  reset_shared();
  g_reply = {};
  steps::clear();
  ASSERT_NO_FATAL_FAILURE(start_board(manual_clock(), board_sleep, &console_));
  steps::clear();
  console_.clear();
}

}  // namespace audiotest

using audiotest::FakeSi;

// The HDMI receiver's name query, as the routing tests script it: name 0
// unless a test scripts another (the tests hand routing stand-in handles).
VYR_STANDIN(int, Hdmi_GetInstanceName, (void* hdmi, uint32_t* name)) {
  if (name) *name = 0;
  return steps::step("Hdmi_GetInstanceName", hdmi, name);
}

// The output components' name queries: a test's stand-in handle (the
// routing tests hand routing small made-up addresses) is named by the
// journal, as before the outputs were built; a real handle by the output.
constexpr uintptr_t kStandInHandles = 0x1000000;

VYR_STANDIN(int, I2SO_GetInstanceName, (void* handle, uint32_t* name)) {
  if (reinterpret_cast<uintptr_t>(handle) >= kStandInHandles) return VYR_REAL(I2SO_GetInstanceName)(handle, name);
  if (name) *name = 0;
  return steps::step("I2SO_GetInstanceName", handle, name);
}

VYR_STANDIN(int, HwlSPDIF_GetInstanceName, (void* handle, uint32_t* name)) {
  if (reinterpret_cast<uintptr_t>(handle) >= kStandInHandles) {
    return VYR_REAL(HwlSPDIF_GetInstanceName)(handle, name);
  }
  if (name) *name = 0;
  return steps::step("HwlSPDIF_GetInstanceName", handle, name);
}

// The FIFO service's underflow-interrupt ownership: the outputs' tests
// script which FIFO serves them (the service's own tests hold its rules).
VYR_STANDIN(int, FwAfo_AcquireFifoInt, (HwlProcessContext* c, FwAfoPair path, uint32_t* index)) {
  return steps::step("FwAfo_AcquireFifoInt", c, path.kind, path.sub, index);
}
VYR_STANDIN(int, FwAfo_ReleaseFifoInt, (HwlProcessContext* c, FwAfoPair path, uint32_t index)) {
  return steps::step("FwAfo_ReleaseFifoInt", c, path.kind, path.sub, index);
}

// The converters' ownership: recorded in the journal before the real
// arbiter runs (a scripted answer other than 0 is returned instead).
VYR_STANDIN(int, Fw_SetA2DOwner, (HwlProcessContext* c, uint32_t owner, uint32_t a2d, uint32_t acquire)) {
  if (const int scripted = steps::step("Fw_SetA2DOwner", c, owner, a2d, acquire); scripted != 0) return scripted;
  return VYR_REAL(Fw_SetA2DOwner)(c, owner, a2d, acquire);
}

VYR_STANDIN(int, Aadc_GetInstanceName, (void* handle, uint32_t* name)) {
  if (reinterpret_cast<uintptr_t>(handle) >= kStandInHandles) return VYR_REAL(Aadc_GetInstanceName)(handle, name);
  if (name) *name = 0;
  return steps::step("Aadc_GetInstanceName", handle, name);
}

VYR_STANDIN(int, Am_GetInstanceName, (void* handle, uint32_t* name)) {
  if (reinterpret_cast<uintptr_t>(handle) >= kStandInHandles) return VYR_REAL(Am_GetInstanceName)(handle, name);
  if (name) *name = 0;
  return steps::step("Am_GetInstanceName", handle, name);
}

// Video-memory frees are recorded on their way.
VYR_STANDIN(int, VyrCore_VideoMemFree, (int chip, void* address)) {
  steps::step("VyrCore_VideoMemFree", chip, address);
  return VYR_REAL(VyrCore_VideoMemFree)(chip, address);
}

// The decoder's name query for stand-in handles, as the mixer's.
VYR_STANDIN(int, Adc_GetInstanceName, (void* handle, uint32_t* name)) {
  if (reinterpret_cast<uintptr_t>(handle) >= kStandInHandles) return VYR_REAL(Adc_GetInstanceName)(handle, name);
  if (name) *name = 0;
  return steps::step("Adc_GetInstanceName", handle, name);
}

VYR_STANDIN(int, Ap_GetInstanceName, (void* handle, uint32_t* name)) {
  if (reinterpret_cast<uintptr_t>(handle) >= kStandInHandles) return VYR_REAL(Ap_GetInstanceName)(handle, name);
  if (name) *name = 0;
  return steps::step("Ap_GetInstanceName", handle, name);
}

// Messages to the kernel: each recorded in the journal under its sender's
// name with its word and first payload word, then sent (a scripted
// answer other than 0 is returned instead). A start answer a test scripts
// (script_reply) is given instead of sending.
VYR_STANDIN(int, FwHki_Send, (HwlProcessContext* c, uint32_t word, const uint32_t* payload)) {
  if (const int scripted = steps::step("FwHki_Send", word, payload ? payload[0] : 0u); scripted != 0) return scripted;
  return VYR_REAL(FwHki_Send)(c, word, payload);
}
VYR_STANDIN(int, FwHki_SendReceive,
            (HwlProcessContext* c, uint32_t word, const uint32_t* payload, uint32_t* reply_word, void* reply,
             int32_t timeout)) {
  steps::step("FwHki_SendReceive", word, payload ? payload[0] : 0u);
  if (audiotest::take_scripted_reply(word, static_cast<uint32_t*>(reply))) return 0;
  return VYR_REAL(FwHki_SendReceive)(c, word, payload, reply_word, reply, timeout);
}

VYR_STANDIN(int, VyrCore_HwResourceAlloc, (uint32_t, uint32_t kind, uint32_t component, uint32_t instance)) {
  return audiotest::registry(kind, component, instance, true);
}

VYR_STANDIN(int, VyrCore_HwResourceFree, (uint32_t, uint32_t kind, uint32_t component, uint32_t instance)) {
  return audiotest::registry(kind, component, instance, false);
}

// Block power: recorded in the journal, then sent.
VYR_STANDIN(int, VyrCore_PmSetBlockPower, (uint32_t chip, uint32_t on, uint32_t mask_a, uint32_t mask_b)) {
  steps::step("VyrCore_PmSetBlockPower", chip, on, mask_a, mask_b);
  return VYR_REAL(VyrCore_PmSetBlockPower)(chip, on, mask_a, mask_b);
}

// A stand-in handle carries the mark in its first word; any other handle is
// a real stream interface's and goes to the real link.
static bool stand_in(const void* si) {
  const auto* fake = static_cast<const FakeSi*>(si);
  return fake && fake->reserved[0] == audiotest::kFakeSiMark && fake->type_word == HwlTypeWord(HWL_SI);
}

VYR_STANDIN(int, Si_SourceConnect, (void* si, uint32_t source, uint32_t point, uint32_t* element)) {
  if (element) *element = 0;
  const int r = steps::step("Si_SourceConnect", si, source, point, element);
  if (r == 0 && si && !stand_in(si)) return VYR_REAL(Si_SourceConnect)(si, source, point, element);
  auto* fake = static_cast<FakeSi*>(si);
  if (r != 0 || !stand_in(si)) return r;
  const uint32_t reg = audiotest::routing_reg(source, point);
  if (reg) audiotest::set_element_field(reg, fake->element);
  fake->linked_reg = reg;
  if (element) *element = fake->element;
  return 0;
}

VYR_STANDIN(int, Si_SourceDisconnect, (void* si)) {
  const int r = steps::step("Si_SourceDisconnect", si);
  if (r == 0 && si && !stand_in(si)) return VYR_REAL(Si_SourceDisconnect)(si);
  auto* fake = static_cast<FakeSi*>(si);
  if (r != 0 || !stand_in(si)) return r;
  if (fake->linked_reg) audiotest::set_element_field(fake->linked_reg, 0);
  fake->linked_reg = 0;
  return 0;
}

// The audio FIFOs' start and stop: recorded in the journal (a scripted
// answer other than 0 is returned instead), then the real ones; the stop of
// an input FIFO keeps how long its drain waited and what it answered.
VYR_STANDIN(int, FwAfo_Fifo_StartStream, (HwlProcessContext* c, uint32_t mode, uint32_t flag, uint32_t fifo)) {
  if (const int scripted = steps::step("FwAfo_Fifo_StartStream", c, mode, flag, fifo); scripted != 0) return scripted;
  return VYR_REAL(FwAfo_Fifo_StartStream)(c, mode, flag, fifo);
}

VYR_STANDIN(int, FwAfo_Fifo_StopStream, (HwlProcessContext* c, uint32_t fifo, uint32_t reset)) {
  if (const int scripted = steps::step("FwAfo_Fifo_StopStream", c, fifo, reset); scripted != 0) return scripted;
  const uint64_t start = VyrCore_GetTimeMs();
  const int r = VYR_REAL(FwAfo_Fifo_StopStream)(c, fifo, reset);
  if (fifo == 5 || fifo == 6) {
    audiotest::Shared* s = audiotest::shared();
    hs::MutexGuard guard(&s->mx);
    s->drain_wait_ms = VyrCore_GetTimeMs() - start;
    s->drain_result = r;
  }
  return r;
}
