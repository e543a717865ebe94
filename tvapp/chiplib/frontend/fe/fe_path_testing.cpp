/*
 * Builds the receive path from the front end to the stream-interface FIFOs and section rings, and
 * collects what comes out of it. open() sets up the transport processor, FIFOs, PID filters and
 * section filters; tune() then connects and starts the front end, and close() takes it all down
 * from the source end. Events and sections arrive through callbacks, which store them under the
 * rig's mutex, and the getters hand out copies taken under the same lock. PES bytes stay in the
 * FIFOs until drain() reads them. Set-up steps answer 0 or the first failure, with the step named
 * in `why`.
 */
#include "tvapp/chiplib/frontend/fe/fe_path_testing.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "platform/chip/chip.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/fs/boardfs.h"
#include "platform/testing/standin.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/audio/audio_component.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/tspf/hwl_tspf.h"
#include "tvapp/chiplib/transport/tspi/hwl_tspi.h"

namespace fepath {
namespace {

// Set by open() and cleared at the end of close(). The section callback gets a numeric cookie
// instead of a pointer, so it finds its rig here, and one rig at a time can be open.
Rig* g_rig = nullptr;  // the rig whose callbacks run

// Sinks of the FIFOs: stand-in audio-processor handles (their type word in
// word 4), one per FIFO, for the life of the process.
uint32_t* sink() {
  // A rig takes two of the four arrays, so the third rig gets the first one's again, rewritten.
  // Being static, they outlive the rig whose FIFOs hold their addresses.
  static std::array<uint32_t, 8> sinks[4];
  static int used = 0;
  std::array<uint32_t, 8>& s = sinks[used++ % 4];
  s = {0, 0, 0, 0, HWL_AP << 24};
  return s.data();
}

// Never answers 0: a step that failed without a code of its own becomes -1, so callers can return
// the result as it is.
int fail(std::string* why, const std::string& step, int r) {
  if (why) *why = step + " answered " + std::to_string(r);
  return r ? r : -1;
}

}  // namespace

void Rig::on_event(HWL_HANDLE, uint32_t event, void* user) {
  auto* rig = static_cast<Rig*>(user);
  std::lock_guard<std::mutex> g(rig->mutex_);
  rig->events_.push_back(event);
}

// Copies the section out before taking the lock, so the mutex is held just for the bookkeeping.
void Rig::on_section(HWL_HANDLE filter, uint32_t length, uint32_t, uint32_t, uint32_t, uint32_t) {
  Rig* rig = g_rig;
  if (!rig) return;
  // Read on the stack and kept at the section's length: a section of the
  // stream allocates only what it keeps.
  std::array<uint8_t, 4096> buffer;
  // A reported length above the buffer is cut to it: 5000 keeps 4096 bytes.
  const uint32_t kept = length < buffer.size() ? length : static_cast<uint32_t>(buffer.size());
  // Clears the bytes that will be kept, so a read that delivers less leaves zeros there, not stack
  // contents.
  std::fill(buffer.begin(), buffer.begin() + kept, uint8_t{0});
  // Starts as an error, so a read that leaves it untouched is not taken for a good section.
  uint32_t error = 1;
  HwlTspf_GetSectionFilterData(filter, buffer.data(), static_cast<uint32_t>(buffer.size()), &error);
  std::vector<uint8_t> copy(buffer.begin(), buffer.begin() + kept);
  std::lock_guard<std::mutex> g(rig->mutex_);
  // Counts failed sections too: section_count_ less section_errors_ is the number kept in
  // sections_.
  ++rig->section_count_;
  if (error) {
    ++rig->section_errors_;
  } else {
    rig->sections_[rig->keys_[filter]].push_back(std::move(copy));
  }
}

}  // namespace fepath

// The FIFOs' reader is a stand-in audio-processor handle: the processor's
// link bookkeeping is stood in for at link time (the binaries wrap
// ApSetConnect), so the path runs without a real processor behind it.
VYR_STANDIN(int, ApSetConnect, (HWL_HANDLE, uint32_t, uint32_t)) {
  return 0;
}

namespace fepath {

// Each step runs only while r is 0, so the first failure skips the rest and is the one reported.
HWL_HANDLE Rig::fifo(uint32_t name, uint32_t bytes, uint32_t point, std::string* why) {
  HWL_HANDLE si = nullptr;
  uint32_t exists = 0, channel = 1, offset = 0;
  int r = HwlSi_Open(&si, context_, name, HWL_MODE_SHARED, &exists, HWL_SI_BUFFER_FIFO);
  if (!r) r = HwlSi_SetMemoryType(si, HWL_SI_MEMORY_VIDEO);
  if (!r && !VyrCore_VideoMemAlloc(0, &channel, bytes, 128, &offset, 3)) r = -1;
  const HWL_SI_BUFFER_INFO b = {offset, bytes, 1, 1, -1};
  if (!r) r = HwlSi_AppendBuffer(si, 1, &b);
  uint32_t* s = sink();
  if (!r) r = HwlSi_Connect(si, HWL_AP, s, point);
  if (r) {
    fail(why, "FIFO " + std::to_string(name), r);
    return nullptr;
  }
  fifos_.push_back({si, s});
  return si;
}

HWL_HANDLE Rig::ring(uint32_t name, uint32_t bytes, std::string* why) {
  HWL_HANDLE si = nullptr;
  uint32_t exists = 0, channel = 1, offset = 0;
  int r = HwlSi_Open(&si, context_, name, HWL_MODE_SHARED, &exists, HWL_SI_BUFFER_WRITE);
  if (!r) r = HwlSi_SetMemoryType(si, HWL_SI_MEMORY_VIDEO);
  void* block = r ? nullptr : VyrCore_VideoMemAlloc(0, &channel, bytes, 1024, &offset, 3);
  if (!r && !block) r = -1;
  // The last field is the final byte's index, 8191 for a ring of 8192, where fifo() passes -1.
  HWL_SI_BUFFER_INFO info = {offset, bytes, 1, 1, static_cast<int32_t>(bytes - 1)};
  if (!r) r = HwlSi_AppendBuffer(si, 1, &info);
  // The buffer is linked to itself as its own successor, which makes it a ring.
  if (!r) r = HwlSi_LinkBuffer(si, &info, &info);
  if (r) {
    fail(why, "ring " + std::to_string(name), r);
    return nullptr;
  }
  rings_.emplace_back(si, block);
  return si;
}

// `name` is the callback's cookie and also picks the ring names, 16 + 2 * name for data and the
// next one for status. Name 0 gives 16 and 17, name 7 gives 30 and 31, clear of the FIFOs' 5 and
// 6; two filters must not share a name.
int Rig::section_filter(HWL_HANDLE pid, uint8_t table, uint32_t name, std::string* why) {
  HWL_HANDLE f = nullptr;
  uint32_t exist = 0;
  int r = HwlTspf_OpenSectionFilter(pid, &f, 0, HWL_MODE_SHARED, &exist);
  if (!r) r = HwlTspf_SetSectionFilterNotification(f, 0x57, on_section, name);
  if (!r) r = HwlTspf_SetFilterOutput(f, 0x4000000);
  HWL_HANDLE data = r ? nullptr : ring(16 + 2 * name, 8192, why);
  HWL_HANDLE status = data ? ring(17 + 2 * name, 1024, why) : nullptr;
  // Here a ring failed and has already filled in `why`. An earlier failure of the filter itself
  // leaves r set and is reported below.
  if (!r && !status) return -1;
  if (!r) r = HwlTspf_ConnectEx(f, HWL_SI, data, 1);
  if (!r) r = HwlTspf_ConnectEx(f, HWL_SI, status, 2);
  if (!r) r = HwlSi_Start(status);
  if (!r) r = HwlSi_Start(data);
  // Only the first byte, the table id, is compared: the other seven mask bytes are zero.
  const uint8_t match[8] = {table}, mask[8] = {0xFF}, not_match[8] = {};
  if (!r) r = HwlTspf_SetSectionFilterEx2(f, match, mask, not_match, 8);
  if (r) return fail(why, "section filter " + std::to_string(table), r);
  uint32_t pid_value = 0, invert = 0;
  HwlTspf_GetPIDFilter(pid, &pid_value, &invert);
  {
    // on_section files sections by this key, so it must be in place before the stream flows. PID
    // 0x1FFB with table 0xC7 gives 0x1FFBC7.
    std::lock_guard<std::mutex> g(mutex_);
    keys_[f] = pid_value << 8 | table;
  }
  section_filters_.push_back(f);
  return 0;
}

int Rig::open(std::string* why) {
  g_rig = this;
  int r = Hwl_Open(0, &context_);
  if (r) return fail(why, "Hwl_Open", r);
  uint32_t exist = 0;
  if ((r = HwlTspf_Open(&instance_, context_, 1, HWL_MODE_SHARED, &exist))) return fail(why, "HwlTspf_Open", r);
  std::vector<uint8_t> file(64 * 1024);
  const long n = bfs::read_file("/usr/local/microcode/mpeg2.mce", file.data(), file.size());
  if (n <= 0) return fail(why, "reading the microcode", -1);
  if ((r = HwlTspf_LoadMicrocode(instance_, file.data(), static_cast<uint32_t>(n)))) return fail(why, "microcode", r);
  if ((r = HwlTspf_OpenPipe(instance_, &pipe_, 1, HWL_MODE_SHARED, &exist))) return fail(why, "pipe", r);
  if ((r = HwlTspi_Open(&tspi_, context_, 1, HWL_MODE_SHARED, &exist))) return fail(why, "HwlTspi_Open", r);
  if ((r = HwlTspi_Connect(tspi_, HWL_TSPF, pipe_, 8, 0))) return fail(why, "HwlTspi_Connect", r);
  if ((r = HwlTspf_StartPipe(pipe_))) return fail(why, "HwlTspf_StartPipe", r);
  chip::reg_poke(0x7AD4, 1);  // the processor's interrupts reach the driver

  video_ = fifo(5, 512 * 1024, HWL_AP_PRIMARY, why);
  audio_ = fifo(6, 128 * 1024, HWL_AP_SECONDARY, why);
  if (!video_ || !audio_) return -1;
  struct PidSpec {
    uint32_t pid;
    HWL_HANDLE si;
  };
  // The order matters: the section filters below take entries 2 and 3 of pid_filters_. Those two
  // PIDs have no FIFO, as their data leaves through the section filters' rings.
  const PidSpec pids[] = {{0x31, video_}, {0x34, audio_}, {0x0000, nullptr}, {0x1FFB, nullptr}};
  for (const PidSpec& p : pids) {
    HWL_HANDLE f = nullptr;
    if ((r = HwlTspf_OpenPIDFilter(pipe_, &f, 0, HWL_MODE_SHARED, &exist))) return fail(why, "PID filter", r);
    pid_filters_.push_back(f);
    if (p.si && (r = HwlTspf_ConnectEx(f, HWL_SI, p.si, 1))) return fail(why, "PID filter's FIFO", r);
    if ((r = HwlTspf_SetPIDFilter(f, p.pid, 0))) return fail(why, "HwlTspf_SetPIDFilter", r);
  }
  if ((r = HwlSi_Start(video_)) || (r = HwlSi_Start(audio_))) return fail(why, "HwlSi_Start", r);
  if ((r = section_filter(pid_filters_[2], 0x00, 0, why))) return r;
  for (uint8_t table : {0xC7, 0xC8, 0xCD}) {
    // Names 1, 2 and 7, distinct from the 0 used just above.
    if ((r = section_filter(pid_filters_[3], table, table - 0xC6u, why))) return r;
  }
  uint32_t exists = 0;
  if ((r = HwlFe_Open(&fe_, context_, 0, HWL_MODE_SHARED, &exists))) return fail(why, "HwlFe_Open", r);
  return 0;
}

// Needs a successful open(). Mask 12 is 8 | 4, and Start comes last so that the callback and the
// link to tspi_ are there before the first event.
int Rig::tune(uint32_t khz, std::string* why) {
  int r;
  if ((r = HwlFe_Init(fe_))) return fail(why, "HwlFe_Init", r);
  if ((r = HwlFe_SetCallbackFreq(fe_, 100))) return fail(why, "HwlFe_SetCallbackFreq", r);
  if ((r = HwlFe_SetConfigCallback(fe_, 12, on_event, this))) return fail(why, "HwlFe_SetConfigCallback", r);
  if ((r = HwlFe_Connect(fe_, HWL_TSPI, tspi_, 2))) return fail(why, "HwlFe_Connect", r);
  if ((r = HwlFe_Acquire(fe_, khz))) return fail(why, "HwlFe_Acquire", r);
  if ((r = HwlFe_Start(fe_))) return fail(why, "HwlFe_Start", r);
  return 0;
}

// Stops the front end first, then closes the filters before the rings and FIFOs they write to.
// g_rig goes last, so a callback during the teardown still finds its rig.
void Rig::close() {
  if (fe_) {
    // The state is read from the driver's own context, instance 0 being the name open() used, so
    // that Stop and Disconnect are called only if tune() got that far.
    uint32_t state = reinterpret_cast<FeContext*>(reinterpret_cast<uint8_t*>(context_->frame) + kHwlFramexFe.offset)
                         ->instance[0]
                         .state;
    if (state == FE_STATE_STARTED) HwlFe_Stop(fe_);
    if (state >= FE_STATE_CONNECTED) HwlFe_Disconnect(fe_, HWL_TSPI, tspi_);
    HwlFe_Close(fe_);
    fe_ = nullptr;
  }
  for (HWL_HANDLE f : section_filters_) HwlTspf_CloseSectionFilter(f);
  section_filters_.clear();
  for (auto& [si, block] : rings_) {
    HwlSi_Stop(si);
    HwlSi_Close(si);
    VyrCore_VideoMemFree(0, block);
  }
  rings_.clear();
  for (HWL_HANDLE f : pid_filters_) HwlTspf_ClosePIDFilter(f);
  pid_filters_.clear();
  for (auto [si, s] : fifos_) {
    HwlSi_Stop(si);
    HwlSi_Disconnect(si, HWL_AP, s);
    Si_SourceDisconnect(si);
    HwlSi_Close(si);
  }
  fifos_.clear();
  if (tspi_) {
    HwlTspi_Disconnect(tspi_, HWL_TSPF, pipe_);
    HwlTspi_Close(tspi_);
    tspi_ = nullptr;
  }
  if (instance_) {
    HwlTspf_StopPipe(pipe_);
    HwlTspf_ClosePipe(pipe_);
    HwlTspf_Close(instance_);
    instance_ = nullptr;
  }
  g_rig = nullptr;
}

std::vector<uint32_t> Rig::events() {
  std::lock_guard<std::mutex> g(mutex_);
  return events_;
}

// Waits for at least `count`, so further events do no harm. The lock is taken anew for each look
// at the size and not held between looks, which lets on_event add to the list.
bool Rig::wait_events(size_t count, vyrtest::source_location where) {
  const auto size = [this] {
    std::lock_guard<std::mutex> g(mutex_);
    return events_.size();
  };
  return vyrtest::wait_until([&] { return size() >= count; }, "the front end's events",
                             [&] { return std::to_string(size()) + " events of " + std::to_string(count); }, 0, where);
}

Sections Rig::sections() {
  std::lock_guard<std::mutex> g(mutex_);
  return sections_;
}

uint32_t Rig::section_count() {
  std::lock_guard<std::mutex> g(mutex_);
  return section_count_;
}

uint32_t Rig::section_errors() {
  std::lock_guard<std::mutex> g(mutex_);
  return section_errors_;
}

// Word 0 of each element's live state is its position, so the difference is the bytes held: write
// 5000 and read 2000 give 3000. A failed index lookup looks the same to the caller as an empty
// FIFO.
std::vector<uint8_t> Rig::drain(HWL_HANDLE si) {
  uint32_t write = 0, read = 0;
  if (HwlSi_GetStreamElementIndex(si, &write, &read) != 0) return {};
  uint32_t w[8] = {}, r[8] = {};
  chip::strmif::live(write, w);
  chip::strmif::live(read, r);
  if (w[0] <= r[0]) return {};  // empty (or read out meanwhile by the write side's reset)
  std::vector<uint8_t> out(w[0] - r[0]);
  uint32_t raise4[4] = {};
  if (!out.empty()) chip::strmif::read_client(read, out.data(), static_cast<uint32_t>(out.size()), raise4);
  return out;
}

}  // namespace fepath
