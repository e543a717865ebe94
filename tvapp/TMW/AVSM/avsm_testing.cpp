// The stream manager's test board and the readers of its recorded calls
// (see avsm_testing.h).
#include "tvapp/TMW/AVSM/avsm_testing.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/lld/door/lld_kobj.h"
#include "platform/clock/clock.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/input/bcm_event.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/ace/ace_queue.h"
#include "tvapp/TMW/ace/ace_types.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_state.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/tspf/tspf_testing.h"

namespace avsmtest {

std::vector<Call> calls(const std::vector<std::string>& names) {
  std::vector<steps::Entry> all(steps::kMaxEntries);
  all.resize(steps::entries(all.data(), all.size()));
  std::vector<Call> out;
  for (const steps::Entry& e : all) {
    bool wanted = names.empty();
    for (const std::string& n : names) wanted = wanted || n == e.name;
    if (wanted) out.push_back({e.name, std::vector<uint32_t>(e.words, e.words + e.count)});
  }
  return out;
}

std::vector<std::string> names(const std::vector<std::string>& only) {
  std::vector<std::string> out;
  for (const Call& c : calls(only)) out.push_back(c.name);
  return out;
}

std::vector<Call> calls_of(const std::string& prefix) {
  std::vector<Call> out;
  for (const Call& c : calls()) {
    if (c.name.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
  }
  return out;
}

// One cursor, at, runs through the calls for the whole list, so a recorded call satisfies at most
// one expectation. The loop's ++at still runs after a match, leaving the cursor just past it: for
// A then B against A, C, B it stands at 1 after A and at 3 after B. The first miss has used up the
// remaining calls, so matching stops there.
void expect_in_order(const std::vector<Call>& calls, const std::vector<Expect>& expected) {
  size_t at = 0;
  for (size_t e = 0; e < expected.size(); ++e) {
    const Expect& x = expected[e];
    bool found = false;
    for (; at < calls.size() && !found; ++at) {
      const Call& c = calls[at];
      // Only the leading words are compared: a call with extra words can match, one with fewer
      // cannot.
      if (c.name != x.name || c.words.size() < x.words.size()) continue;
      found = true;
      for (size_t w = 0; w < x.words.size() && found; ++w) {
        // kAny is -1 in 64 bits and is tested before the narrowing, so an expected word of
        // 0xFFFFFFFF has to be written as 4294967295; -1 would match anything.
        found = x.words[w] == kAny || static_cast<uint32_t>(x.words[w]) == c.words[w];
      }
    }
    if (!found) {
      std::string words;
      for (int64_t w : x.words) words += " " + (w == kAny ? std::string("*") : std::to_string(w));
      ADD_FAILURE() << "expected call " << e << " (" << x.name << words << ") not found in order";
      return;
    }
  }
}

size_t count(const std::string& name) { return calls({name}).size(); }

std::string printed(const std::function<void()>& f) {
  // Text already buffered is pushed out first, or it would land in the capture and be returned as
  // if f had printed it.
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  f();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

std::vector<std::string> failure_lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a newline still counts; at then becomes text.size() + 1, which ends the
    // loop.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (line.find(" FAILED : code=0x") != std::string::npos) out.push_back(line);
    at = end + 1;
  }
  return out;
}

// ---- The module's instances ----------------------------------------------------------------

uint32_t initialise(int32_t instance) {
  // The engine reserves the memory before its first instance.
  if (!g_avsmMemoryInfo.initialised) {
    EXPECT_EQ(AVSM_InitMemory(1), 0);
  }
  uint32_t handle = 0;
  const AvsmDigitalResource digital{8};
  const AvsmAnalogResource analog{instance == 3 ? 32 : 16, 512};
  // A failure here is recorded but does not stop the caller, which then gets whatever the handle
  // holds, 0 if nothing was written.
  EXPECT_EQ(AVSM_Initialize(instance, &digital, &analog, &handle), 0);
  return handle;
}

namespace {

// Both graph types keep an array of output graph copies indexed by window; callers index the
// result without caring which type the instance has.
AVSM_VIDEO_OUTPUT_GRAPH** displays(AVSM_INSTANCE_CONTEXT* ctx) {
  return ctx->graphType == AVSM_GRAPH_ANALOG ? ctx->graph.analog.videoDisplay : ctx->graph.digital.videoDisplay;
}

}  // namespace

// Copies the module's template graphs into the instance. Instances 0 and 1 take decode template 0,
// instances 2 and up take template 1. An existing decode copy is kept, so a second window on the
// same instance shares it, while windowFlags is assigned rather than merged and names only the
// last window shown.
void show_in_window(uint32_t instance, uint32_t window) {
  AVSM_INSTANCE_CONTEXT* ctx = &gpAVSM->instanceContext[instance];
  const uint32_t second = instance >= 2 ? 1 : 0;
  if (ctx->graphType == AVSM_GRAPH_ANALOG) {
    if (!ctx->graph.analog.videoDecode) {
      auto* copy = new AVSM_ANALOG_VIDEO_DECODE(gpAVSM->analogVideoDecode[second]);
      copy->hVcConnected = copy->hVcLow;
      copy->stopped = 1;
      ctx->graph.analog.videoDecode = copy;
    }
  } else if (!ctx->graph.digital.videoDecode) {
    auto* copy = new AVSM_DIGITAL_VIDEO_DECODE(gpAVSM->digitalVideoDecode[second]);
    copy->stopped = 1;
    ctx->graph.digital.videoDecode = copy;
  }
  displays(ctx)[window] = new AVSM_VIDEO_OUTPUT_GRAPH(gpAVSM->videoOutput[window].graph);
  ctx->windowFlags = window == AVSM_VIDEOOUTPUT_PRIMARY ? 1 : window == AVSM_VIDEOOUTPUT_PIP ? 2 : 4;
  ctx->SourcePath = 0;
  // The shared output entry must agree with the instance's own copy, so both sides of the
  // connection are filled in.
  gpAVSM->videoOutput[window].connected = 1;
  gpAVSM->videoOutput[window].connectedInstance = static_cast<int32_t>(instance);
}

AVSM_VIDEO_OUTPUT_GRAPH* window_copy(uint32_t instance, uint32_t window) {
  return displays(&gpAVSM->instanceContext[instance])[window];
}

void connect_sound(uint32_t instance, bool spdif) {
  AVSM_INSTANCE_CONTEXT* ctx = &gpAVSM->instanceContext[instance];
  if (ctx->graphType == AVSM_GRAPH_ANALOG) {
    auto* pcm = new AVSM_ANALOG_AUDIO_DECODE(gpAVSM->analogAudioDecode[AVSM_AUDIO_DECODE_1]);
    // The container handle comes from the module's audioContainer table, not from the copied
    // template, so it is set separately for both graph types.
    pcm->hAc = gpAVSM->audioContainer[AVSM_AUDIO_DECODE_1];
    pcm->stopped = 1;
    ctx->graph.analog.pcmDecode = pcm;
  } else {
    auto* pcm = new AVSM_DIGITAL_AUDIO_DECODE(gpAVSM->digitalAudioDecode[AVSM_AUDIO_DECODE_1]);
    pcm->hAc = gpAVSM->audioContainer[AVSM_AUDIO_DECODE_1];
    pcm->stopped = 1;
    ctx->graph.digital.pcmDecode = pcm;
  }
  if (spdif) {
    auto* copy = new AVSM_SPDIF_DECODE(gpAVSM->spdifDecode);
    copy->stopped = 1;
    if (ctx->graphType == AVSM_GRAPH_ANALOG) {
      ctx->graph.analog.spdifDecode = copy;
    } else {
      ctx->graph.digital.spdifDecode = copy;
    }
  }
}

void connect_playback(uint32_t instance, bool line_out, bool spdif) {
  AVSM_INSTANCE_CONTEXT* ctx = &gpAVSM->instanceContext[instance];
  // The playback array is chosen once by graph type, so the TV and line output steps below serve
  // both; the S/PDIF copy is a single pointer and needs its own branch.
  AVSM_AUDIO_OUTPUT_GRAPH** playback =
      ctx->graphType == AVSM_GRAPH_ANALOG ? ctx->graph.analog.pcmPlayback : ctx->graph.digital.pcmPlayback;
  playback[AUDIOOUTPUT_TV] = new AVSM_AUDIO_OUTPUT_GRAPH(gpAVSM->audioOutput[AUDIOOUTPUT_TV].graph);
  playback[AUDIOOUTPUT_TV]->stopped = 1;
  if (line_out) {
    playback[AUDIOOUTPUT_LINEOUT] = new AVSM_AUDIO_OUTPUT_GRAPH(gpAVSM->audioOutput[AUDIOOUTPUT_LINEOUT].graph);
    playback[AUDIOOUTPUT_LINEOUT]->stopped = 1;
  }
  if (spdif) {
    auto* copy = new AVSM_SPDIF_OUTPUT_GRAPH(gpAVSM->spdifOutput.graph);
    copy->stopped = 1;
    if (ctx->graphType == AVSM_GRAPH_ANALOG) {
      ctx->graph.analog.spdifPlayback = copy;
    } else {
      ctx->graph.digital.spdifPlayback = copy;
    }
  }
}

namespace {
const uint32_t kPathQueue = ACE_MAKE_HANDLE(ACE_MODULE_TMW, 0);  // path 0's engine queue
}  // namespace

void open_path_queue(uint32_t handle) {
  // A fatal assertion leaves only this function: if the queue does not open, the route is not set,
  // yet the caller carries on.
  ASSERT_EQ(Ace_OpenEventQueue(kPathQueue, nullptr), 0);
  route_engine_queue(handle, kPathQueue);
}

std::vector<Posted> path_events() {
  std::vector<Posted> out;
  for (;;) {
    uint32_t stamp = 0, event = 0, length = 0;
    void* payload = nullptr;
    // A timeout of 0 makes this a drain, not a wait: the first non-zero answer ends it, so only
    // events already queued are returned.
    if (Ace_WaitForEvent(kPathQueue, &stamp, &event, &length, &payload, 0) != 0) break;
    const auto* w = static_cast<const uint32_t*>(payload);
    // length is in bytes and is cut down to whole words: 12 bytes give 3 words, 10 bytes give 2.
    // The payload belongs to the receiver, hence the free once its words are copied.
    out.push_back({event, std::vector<uint32_t>(w, w + length / 4)});
    std::free(payload);
  }
  return out;
}

uint32_t event_sleepers(uint32_t event) {
  const lld_event_entry* table = lld_event_table();
  // Events are numbered from 1 to 128 and sit at index event - 1; a number outside that range, or
  // no table, counts as no sleepers.
  if (!table || event < 1 || event > 128) return 0;
  return table[event - 1].wq.sleepers;
}

bool event_is_set(uint32_t event) {
  const lld_event_entry* table = lld_event_table();
  return table && event >= 1 && event <= 128 && table[event - 1].state == 1;
}

// ---- The kernel overlay engine's windows -----------------------------------------------------

namespace {

// Message ids as they appear in bits 5 to 12 of the message word.
constexpr uint32_t kSetDst = 6, kGetDst = 7, kSetCrop = 8, kGetCrop = 9, kSetOptions = 18, kGetOptions = 19;
constexpr uint32_t kSixteenths = 2;

// What the engine keeps of one physical overlay: its display's active
// start and pixel ratio, the destination as programmed, the crop in
// sixteenths of a pixel and the user options.
struct KeptWindows {
  bool armed = false;
  uint32_t h_start = 0, v_start = 0;
  // Words 1 and 2 include the display's vertical and horizontal active start, which the read-back
  // takes off again.
  uint32_t dst[5] = {};
  uint32_t crop16[4] = {};
  uint32_t options = 0;
};
KeptWindows g_kept[8];

// Answers only when the word carries slot bits. The mask keeps bits 5 to 26 and clears the low
// five, where a crop query had its type, so that n can go there; n must therefore stay below 32.
// The payload flag is set even for the empty answers to the set messages.
void reply(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* words, uint32_t n) {
  if (!(word & kHkdSlotMask)) return;
  hkd_put_lld_message(info, (word & 0x07FFFFE0u) | (word & kHkdSlotMask) | kHkdPayloadFlag | n, words);
}

}  // namespace

namespace {

struct OverlayRecords {
  OvlSharedBlock* shared = nullptr;
  OvlSharedRecord* record = nullptr;
};

// Ovl_GetContexts fills all its outputs at once; only the two that the callers use are kept. A
// failure is recorded without stopping, so callers have to check the pointers.
OverlayRecords records_of(HWL_HANDLE overlay) {
  HwlProcessContext* context = nullptr;
  OvlInstance* instance = nullptr;
  OvlProcessData* process = nullptr;
  HWL_HANDLE loopback = nullptr;
  uint32_t chip = 0;
  OverlayRecords r;
  EXPECT_EQ(Ovl_GetContexts(overlay, &context, &instance, &process, &r.shared, &r.record, &loopback, &chip), 0);
  return r;
}

}  // namespace

OvlSharedRecord* overlay_record(HWL_HANDLE overlay) { return records_of(overlay).record; }

void keep_overlay_windows(HWL_HANDLE overlay) {
  const OverlayRecords r = records_of(overlay);
  ASSERT_NE(r.record, nullptr);
  OvlSharedBlock* shared = r.shared;
  OvlSharedRecord* record = r.record;
  uint32_t name = 0, physical = 0, virtual_index = 0;
  ASSERT_EQ(Ovl_GetInstanceName(overlay, &name), 0);
  ASSERT_EQ(OvlHki_GetIndices(name, &physical, &virtual_index), 0);
  // Only timing entries 0 and 1 are used: a display slot of 2 or more falls back to entry 0.
  const DispCrtcInfo& timing = shared->timing[record->display_slot > 1 ? 0 : record->display_slot];
  KeptWindows& k = g_kept[physical & 7];
  // Arming again drops the windows kept so far. The active starts are read only here, so a later
  // change of display timing needs another call before read-backs follow it.
  k = KeptWindows{};
  k.armed = true;
  k.h_start = timing.h_active_start;
  k.v_start = timing.v_active_start;
}

}  // namespace avsmtest

// Answers the six window messages of an armed physical overlay from g_kept; unarmed overlays,
// loopback messages and other ids go on to the real parser. For example, 0x400C0 decodes to id 6
// (kSetDst) on physical overlay 2 without loopback.
VYR_STANDIN(uint32_t, ovlhki_parse_message, (tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload)) {
  using avsmtest::g_kept;
  const uint32_t id = (word >> 5) & 0xFF, physical = (word >> 17) & 7;
  const bool loopback = ((word >> 20) & 1) != 0;
  avsmtest::KeptWindows& k = g_kept[physical];
  if (!k.armed || loopback) return VYR_REAL(ovlhki_parse_message)(info, word, payload);
  const bool words = (word & kHkdPayloadFlag) && payload;
  uint32_t out[5] = {};
  switch (id) {
    case avsmtest::kSetDst:
      // A set message without a payload leaves the kept values alone but is still answered. With
      // one, five words are read.
      if (words) std::memcpy(k.dst, payload, sizeof k.dst);
      avsmtest::reply(info, word, nullptr, 0);
      return 0;
    case avsmtest::kSetCrop:
      if (words) {
        // Crops are stored in one unit whatever the sender used: 10 whole pixels are kept as 160,
        // and a value sent in sixteenths is kept as it is.
        const uint32_t f = payload[0] == avsmtest::kSixteenths ? 1 : 16;
        for (int i = 0; i < 4; ++i) k.crop16[i] = payload[i + 1] * f;
      }
      avsmtest::reply(info, word, nullptr, 0);
      return 0;
    case avsmtest::kSetOptions:
      if (words) k.options = payload[0];
      avsmtest::reply(info, word, nullptr, 0);
      return 0;
    case avsmtest::kGetDst:
      out[0] = k.dst[0];
      // With a vertical start of 41, a programmed 141 reads back as 100.
      out[1] = k.dst[1] - k.v_start;
      out[2] = k.dst[2] - k.h_start;
      out[3] = k.dst[3];
      out[4] = k.dst[4];
      avsmtest::reply(info, word, out, 5);
      return 0;
    case avsmtest::kGetCrop: {
      // A query has its wanted unit in the low five bits of the word. Whole pixels are rounded
      // down: a kept 168 reads as 10, but as 168 in sixteenths.
      const uint32_t type = word & 0x1F;
      const uint32_t d = type == avsmtest::kSixteenths ? 1 : 16;
      out[0] = type;
      for (int i = 0; i < 4; ++i) out[i + 1] = k.crop16[i] / d;
      avsmtest::reply(info, word, out, 5);
      return 0;
    }
    case avsmtest::kGetOptions:
      out[0] = k.options;
      avsmtest::reply(info, word, out, 1);
      return 0;
    default: return VYR_REAL(ovlhki_parse_message)(info, word, payload);
  }
}

namespace avsmtest {

// ---- A picture source in the capture's buffers -------------------------------------------------

namespace {

struct Source {
  HWL_HANDLE capture = nullptr;
  bool planar = false;
  Raster raster;
  std::vector<uint32_t> sleeps;
  uint32_t paintings = 0;
};
// Guards g_source and everything in it, between the sleeper callback and the PictureSource
// methods.
std::mutex g_source_lock;
Source* g_source = nullptr;

// The phase the capture was given last (1 when none).
uint32_t current_phase() {
  // The phase is the second word of the last recorded call, so clearing the journal brings it back
  // to 1. Values above 32 also give 1, which keeps the index inside noise[33].
  steps::Entry e{};
  if (!steps::last("HwlVc_SetPhaseAdjust", &e) || e.count < 2 || e.words[1] > 32) return 1;
  return e.words[1];
}

// Clamps instead of wrapping: level 200 with noise 80 gives 255, not 24.
uint8_t saturated(uint32_t v) { return static_cast<uint8_t>(v > 255 ? 255 : v); }

// Writes one row of bytes into video memory when it lies inside.
void put_row(uint8_t* base, uint32_t size, uint64_t at, const std::vector<uint8_t>& row) {
  // The room left is compared by subtraction after at is checked, so nothing wraps. A row that
  // does not fit is dropped whole: with size 100, 8 bytes at 96 are not written.
  if (at <= size && row.size() <= size - at) std::memcpy(base + at, row.data(), row.size());
}

// Draws the part of the raster that the capture rectangle covers into every buffer. If the
// rectangle, the aperture or the buffer list cannot be had, it leaves without counting a painting.
void paint(Source& s) {
  // Keeps the capture queries below out of the journal the test is checking.
  Quiet quiet;
  HWL_RECT window{};
  if (HwlVc_GetVideoRectangle(s.capture, &window) != 0) return;
  auto* base = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1));
  const uint32_t size = VyrCore_GetAperSize(0, 1);
  if (!base) return;
  const Raster& r = s.raster;
  const uint32_t noise = r.noise[current_phase()];
  // One row of the raster from the window's left edge, `bytes` bytes a
  // pixel, for rows inside the bright rectangle or outside it.
  auto row_of = [&](bool inside, uint32_t pitch, uint32_t bytes, uint32_t extra) {
    std::vector<uint8_t> row(pitch, 0);
    // Only whole pixels are written; left-over pitch bytes stay 0, so a pitch of 10 holds two
    // 4-byte pixels.
    for (uint32_t x = 0; x * bytes + bytes <= pitch; ++x) {
      // Shifts from buffer to raster columns: with window.left 10 and a bright edge at 12, the
      // first bright pixel is x = 2.
      const uint32_t column = window.left + x;
      const bool bright = inside && column >= r.left && column < r.right;
      const uint8_t v = saturated((bright ? r.level : 0) + extra);
      // A 4-byte pixel gets its three colour bytes and its fourth stays 0; a luma pixel is one
      // byte.
      for (uint32_t b = 0; b < (bytes == 4 ? 3u : 1u); ++b) row[x * bytes + b] = v;
    }
    return row;
  };
  if (s.planar) {
    uint32_t o1 = 0, o2 = 0, s1 = 0, s2 = 0, p1 = 0, p2 = 0, count = 0, lines = 0;
    if (HwlVc_GetPlanarBuffers(s.capture, HWL_VC_VIDEO_BUFFER, &o1, &o2, &s1, &s2, &p1, &p2, &count, &lines) != 0) {
      return;
    }
    const std::vector<uint8_t> in = row_of(true, p1, 1, 0), out = row_of(false, p1, 1, 0);
    // 0x80 is the midpoint of 8-bit chroma, so the planar picture has no colour.
    const std::vector<uint8_t> chroma(p2, 0x80);
    for (uint32_t b = 0; b < count; ++b) {
      for (uint32_t y = 0; y < lines; ++y) {
        const uint32_t row = window.top + y;
        put_row(base, size, uint64_t{o1} + (uint64_t{b} * lines + y) * p1, row >= r.top && row < r.bottom ? in : out);
        put_row(base, size, uint64_t{o2} + (uint64_t{b} * lines + y) * p2, chroma);
      }
    }
  } else {
    uint32_t buffers[16] = {}, count = 0, pitch = 0;
    if (HwlVc_GetVideoBuffers(s.capture, buffers, &count, &pitch) != 0) return;
    // Keeps the loop inside the 16 entries of buffers.
    if (count > 16) count = 16;
    for (uint32_t b = 0; b < count; ++b) {
      // Odd buffers carry the noise and even ones do not, so neighbours differ by it: at level 200
      // with noise 5, bright pixels alternate between 200 and 205 and dark ones between 0 and 5.
      const uint32_t extra = (b % 2) * noise;
      const std::vector<uint8_t> in = row_of(true, pitch, 4, extra), out = row_of(false, pitch, 4, extra);
      for (uint32_t y = 0; y < window.height; ++y) {
        const uint32_t row = window.top + y;
        put_row(base, size, uint64_t{buffers[b]} + uint64_t{y} * pitch, row >= r.top && row < r.bottom ? in : out);
      }
    }
  }
  ++s.paintings;
}

void source_sleep(uint32_t microseconds) {
  // Microseconds become nanoseconds in 64 bits, since 5 seconds (5,000,000,000 ns) would overflow
  // 32. The clock moves before the source is looked up, so time passes even when there is none.
  pc::advance(uint64_t{microseconds} * 1000);
  std::lock_guard<std::mutex> hold(g_source_lock);
  if (!g_source) return;
  g_source->sleeps.push_back(microseconds);
  // Painting happens with the lock held, and the mutex is not recursive: nothing called from paint
  // may sleep through this callback or use a PictureSource method.
  paint(*g_source);
}

void quiet_sleep(uint32_t) {}

}  // namespace

// The source is in place before the sleeper, so the first sleep already paints. There is one
// g_source for the process, so only one PictureSource may live at a time.
PictureSource::PictureSource(HWL_HANDLE capture, bool planar, const Raster& raster) {
  std::lock_guard<std::mutex> hold(g_source_lock);
  g_source = new Source{capture, planar, raster, {}, 0};
  VyrCore_HostSetSleeper(source_sleep);
}

PictureSource::~PictureSource() {
  // The sleeper is replaced first; a callback already running either finishes painting before the
  // lock is granted here or finds g_source null and returns.
  VyrCore_HostSetSleeper(quiet_sleep);
  std::lock_guard<std::mutex> hold(g_source_lock);
  delete g_source;
  g_source = nullptr;
}

// Takes effect at the next sleep; buffers already painted and the recorded sleeps stay as they
// are.
void PictureSource::set(const Raster& raster) {
  std::lock_guard<std::mutex> hold(g_source_lock);
  g_source->raster = raster;
}

std::vector<uint32_t> PictureSource::sleeps() const {
  std::lock_guard<std::mutex> hold(g_source_lock);
  return g_source->sleeps;
}

uint32_t PictureSource::paintings() const {
  std::lock_guard<std::mutex> hold(g_source_lock);
  return g_source->paintings;
}

namespace {

void no_sleep(uint32_t) {}

int child(void* arg) {
  const auto* body = static_cast<const std::function<void()>*>(arg);
  // A forked child inherits the parent's memory, so the process-wide chip state is dropped before
  // anything is opened anew.
  Os_HostForgetDevice();
  VyrCore_HostForgetCore();
  Hwl_HostForgetContexts();
  Tspf_Process() = {};
  // The chip as board control keeps it open for the life of the set.
  HwlProcessContext* board = nullptr;
  if (Os_Initialize(1) != 1 || Hwl_Open(0, &board) != 0) {
    ADD_FAILURE() << "the chip does not open";
  } else {
    bcm_event_HostClear();
    bcm_event_Init();
    bcm_event_Enable(1);
    // Cleared after the chip is open and board events are on, so the body sees only the calls and
    // replacements it causes itself.
    steps::clear();
    reset();
    (*body)();
  }
  std::fflush(stdout);
  std::fflush(stderr);
  // Becomes the exit status that in_child compares with 0. The fork also copies the test's result
  // so far, so an expectation that failed before in_child makes the child report failure too.
  return ::testing::Test::HasFailure() ? 1 : 0;
}

}  // namespace

// Journal, replacements and sleeper are process-wide and outlast a test, so they are set afresh
// here. The child inherits no_sleep, under which sleeps neither wait nor move the manual clock
// until a PictureSource takes over.
void Board::SetUp() {
  steps::clear();
  reset();
  Tspf_Process() = {};
  tspftest::set_stamp(tspftest::Stamp::kAdvance);
  VyrCore_HostSetSleeper(no_sleep);
  vyrtest::MachineOptions o;
  o.manual_clock = true;
  o.tspf_microcode = VYR_TSPF_MICROCODE;
  machine_ = std::make_unique<vyrtest::TestMachine>(o);
  // A fatal failure here skips the test body, but TearDown still runs.
  ASSERT_TRUE(machine_->ok());
  ASSERT_EQ(machine_->load_result(), 0);
}

void Board::TearDown() {
  // The machine goes while no_sleep is still installed, so a sleep during its shutdown does not
  // really wait.
  machine_.reset();
  VyrCore_HostSetSleeper(nullptr);
  steps::clear();
  reset();
}

void Board::in_child(const std::function<void()>& body, int deadline_seconds) {
  // Does not start a child without a machine. The cast below only fits body through a void
  // pointer; child() turns it back into a const function.
  ASSERT_TRUE(machine_);
  EXPECT_EQ(vyrtest::run_in_child(child, const_cast<std::function<void()>*>(&body), deadline_seconds), 0)
      << "the scenario's child failed (its expectations are printed above)";
}

}  // namespace avsmtest
