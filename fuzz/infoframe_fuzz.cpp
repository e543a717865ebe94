// HDMI InfoFrames and the source's signal, from the receiver model's
// packet registers to the user side: the receiver firmware's heartbeat and
// interrupt events (its state machine, the InfoFrames' checks, the video
// and audio records), the kernel HDMI service's information messages, and
// the chip library's records with its callbacks (HwlHdmi_InfoNotify).
// Every input opens the receiver as the chip library does (its first open
// starts the firmware), starts video and audio, plays the input's steps
// and closes it again (the last close shuts the firmware down), on a
// receiver model cleared of ports and packets.
//
// The kernel service's information messages are handed to the chip
// library's collection entry as its collecting thread hands them, but at
// once on the target's thread after each step (so that each lands while
// the packet registers still hold what the firmware read): a raw packet's
// record must hold the bytes of its kind's packet buffer, and every
// record must lie in the shared frame block.
//
// Input: steps, each an operation byte and its bytes: 0 port (port, HDMI
// flag) plugged with cable, clock and sync; 1 port unplugged; 2 a video
// timing (one of five CEA-861 timings, or raw totals and actives of 2
// bytes each); 3 a packet (buffer: SPD, ACP, other, AVI, audio; 31 bytes);
// 4 the audio clock (N, CTS of 3 bytes each, channel status 5 bytes); 5
// heartbeats of 8 ms (a count, 1-64); 6 an interrupt event (1-56); 7 the
// stream's AV mute and audio packet kind. After each step and heartbeat the
// receiver's latched interrupts are taken as the frame's dispatch takes
// them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_quiet.h"
#include "hwaccess/hfw/hdmi/hfw_hdmi.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/hdmi/hkd_hdmi.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/chip/models/video/hdmi_rx_model.h"
#include "platform/kernel/hostkernel.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/hdmi/hwl_hdmi.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr uint32_t kHdmiComponent = 4;
constexpr uint32_t kPorts = 4;
constexpr int kMostSteps = 128;

struct Message {
  uint32_t word;
  std::vector<uint32_t> payload;
};
// The kernel HDMI service's information messages of the step on the way.
std::vector<Message> g_pending;
bool g_taking = false;

}  // namespace

VYR_STANDIN(uint32_t, hkd_put_lld_message, (tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload)) {
  const bool info_message =
      (word >> 21 & 0x3Fu) == kHdmiComponent && (word >> 5 & 0xFFFFu) == HDMI_HKI_INFO && (word >> 27 & 0xFu) == 0;
  if (!g_taking || !info_message) return VYR_REAL(hkd_put_lld_message)(info, word, payload);
  Message m{word, {}};
  if ((word & HKD_MSG_PAYLOAD) && payload) m.payload.assign(payload, payload + (word & 0x1Fu));
  g_pending.push_back(std::move(m));
  return 0;
}

namespace {

const chip::hdmi_rx::VideoTiming kTimings[] = {{1716, 262, 1440, 240, 0x04, 27000000, 18, 4, 38, 124},
                                               {858, 525, 720, 480, 0x00, 27000000, 36, 9, 16, 62},
                                               {1650, 750, 1280, 720, 0x03, 74250000, 25, 5, 110, 40},
                                               {2200, 562, 1920, 540, 0x07, 74250000, 20, 2, 88, 44},
                                               {1728, 312, 1440, 288, 0x04, 27000000, 22, 2, 24, 126}};
constexpr uint32_t kBuffers[] = {HFW_HDMI_SPD_BUFFER, HFW_HDMI_ACP_BUFFER, HFW_HDMI_OTHER_BUFFER, HFW_HDMI_AVI_BUFFER,
                                 HFW_HDMI_AUDIO_BUFFER};

// Never destroyed: the board's keeper removes its root when the process ends.
vyrtest::TestMachine* g_machine = nullptr;
HwlProcessContext* g_context = nullptr;
uint8_t g_packets[5][HFW_HDMI_PACKET_BYTES];  // what the packet buffers hold

[[noreturn]] void fail(const char* what, uint32_t value = 0) {
  std::fprintf(stderr, "infoframe fuzz: %s (%u)\n", what, value);
  std::abort();
}

template <class F>
auto kernel(F f) {
  HkCpu cpu;
  IntsOff off;
  return f();
}

tag_HKD_DEVICE_INFO* info() { return &vyr_dev.info; }

void hdmi(uint32_t opcode, std::vector<uint32_t> payload = {}) {
  const uint32_t length = static_cast<uint32_t>(payload.size());
  const uint32_t word = (length ? HKD_MSG_PAYLOAD : 0u) | kHdmiComponent << 21 | opcode << 5 | length;
  payload.resize(32);
  kernel([&] { return HKI_ParseHdmiCommand(info(), word, payload.data()); });
}

const HwlCollectEntry* collect_entry() {
  for (const HwlCollectEntry& e : g_context->frame->collect) {
    if (e.queue && e.word == kHdmiComponent << 21) return &e;
  }
  return nullptr;
}

bool in_frame(const void* p, size_t size) {
  const auto* frame = reinterpret_cast<const uint8_t*>(g_context->frame);
  const auto* q = static_cast<const uint8_t*>(p);
  return q >= frame && q + size <= frame + sizeof(HWLFramex);
}

// The buffer a raw packet's kind comes from (the service's kinds: 1 AVI,
// 2 ACP, 3 SPD, 4 audio).
int buffer_of_kind(uint32_t kind) {
  switch (kind) {
    case 1: return 3;
    case 2: return 1;
    case 3: return 0;
    case 4: return 4;
    default: return -1;
  }
}

void callback(void*, uint32_t component, uint32_t bit, void* record) {
  if (component != 0x00040000u) fail("a callback of another component", component);
  if (bit == HWL_HDMI_INFO_EVENT) {
    if (record) fail("a bare event with a record");
    return;
  }
  if (!record || !in_frame(record, 16)) fail("a record outside the frame block", bit);
  if (bit == HWL_HDMI_INFO_FILTER_RAW_PACKET) {
    const auto* raw = static_cast<const HdmiRawPacket*>(record);
    if (!in_frame(raw, sizeof *raw)) fail("a raw packet outside the frame block");
    const int b = buffer_of_kind(raw->rawKind);
    if (b < 0) fail("a raw packet of no kind", raw->rawKind);
    if (raw->rawLength > HFW_HDMI_PACKET_BYTES) fail("a raw packet longer than its buffer", raw->rawLength);
    if (std::memcmp(raw->rawData, g_packets[b], raw->rawLength) != 0) fail("a raw packet of other bytes", raw->rawKind);
  }
}

// The receiver's latched interrupts, taken as the frame's display-event
// dispatch takes them: the status bytes read and acknowledged (of the
// seventh its low four bits), then the service's demultiplexer.
void take_interrupts() {
  kernel([] {
    uint8_t bytes[7];
    bool any = false;
    for (uint32_t i = 0; i < 7; ++i) {
      bytes[i] = lld_rd8(info()->regbase, 0x0E031 + i);
      any = any || bytes[i] != 0;
    }
    if (!any) return 0;
    for (uint32_t i = 0; i < 6; ++i) lld_wr8(info()->regbase, 0x0E031 + i, bytes[i]);
    lld_wr8(info()->regbase, 0x0E037, static_cast<uint8_t>(bytes[6] & 0x0Fu));
    HkdHdmi_Isr(info(), 0, bytes);
    return 0;
  });
}

// Hands the step's messages to the collection entry, as the collecting thread does.
void deliver() {
  const HwlCollectEntry* e = collect_entry();
  if (!e) fail("no collection entry of the receiver");
  std::vector<Message> messages;
  messages.swap(g_pending);
  for (Message& m : messages) {
    std::vector<uint32_t> payload = m.payload;
    payload.resize(32);
    e->callback(e->user_data, m.word, payload.data());
  }
}

void clear_receiver() {
  for (uint32_t p = 0; p < kPorts; ++p) chip::hdmi_rx::set_port(p, {});
  std::memset(g_packets, 0, sizeof g_packets);
  for (uint32_t b = 0; b < 5; ++b) chip::hdmi_rx::set_packet(kBuffers[b], g_packets[b], HFW_HDMI_PACKET_BYTES);
  chip::hdmi_rx::set_video({});
  chip::hdmi_rx::set_audio({0, 0, {}, -1});
  chip::hdmi_rx::set_stream(false, 0);
}

uint32_t u24(const uint8_t* p) { return p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16; }

// One step; false at the input's end.
bool step(const uint8_t* data, size_t size, size_t* at) {
  if (*at >= size) return false;
  const uint8_t op = data[(*at)++] & 7u;
  auto take = [&](size_t n) -> const uint8_t* {
    if (size - *at < n) return nullptr;
    const uint8_t* p = data + *at;
    *at += n;
    return p;
  };
  g_taking = true;
  switch (op) {
    case 0: {
      const uint8_t* p = take(2);
      if (!p) return false;
      chip::hdmi_rx::set_port(p[0] % kPorts, {true, true, true, true, (p[1] & 1) != 0});
      break;
    }
    case 1: {
      const uint8_t* p = take(1);
      if (!p) return false;
      chip::hdmi_rx::set_port(p[0] % kPorts, {});
      break;
    }
    case 2: {
      const uint8_t* p = take(1);
      if (!p) return false;
      if (p[0] < 5) {
        chip::hdmi_rx::set_video(kTimings[p[0]]);
      } else {
        const uint8_t* t = take(9);
        if (!t) return false;
        chip::hdmi_rx::VideoTiming v = kTimings[p[0] % 5];
        v.h_total = t[0] | t[1] << 8;
        v.v_lines = t[2] | t[3] << 8;
        v.h_active = (t[4] | t[5] << 8) & 0xFFFu;
        v.v_active = (t[6] | t[7] << 8) & 0x7FFu;
        v.vid_stat = t[8];
        chip::hdmi_rx::set_video(v);
      }
      break;
    }
    case 3: {
      const uint8_t* p = take(1 + HFW_HDMI_PACKET_BYTES);
      if (!p) return false;
      const uint32_t b = p[0] % 5;
      std::memcpy(g_packets[b], p + 1, HFW_HDMI_PACKET_BYTES);
      chip::hdmi_rx::set_packet(kBuffers[b], g_packets[b], HFW_HDMI_PACKET_BYTES);
      break;
    }
    case 4: {
      const uint8_t* p = take(11);
      if (!p) return false;
      chip::hdmi_rx::AudioStream a{u24(p) & 0xFFFFFu, u24(p + 3) & 0xFFFFFu, {}, -1};
      std::memcpy(a.channel_status, p + 6, 5);
      chip::hdmi_rx::set_audio(a);
      break;
    }
    case 5: {
      const uint8_t* p = take(1);
      if (!p) return false;
      for (uint32_t i = 0; i <= (p[0] & 63u); ++i) {
        kernel([] {
          HkdHdmi_Timer(info(), 8);
          return 0;
        });
        take_interrupts();
        deliver();
      }
      break;
    }
    case 6: {
      const uint8_t* p = take(1);
      if (!p) return false;
      chip::hdmi_rx::raise_event(p[0] % 56 + 1);
      break;
    }
    default: {
      const uint8_t* p = take(1);
      if (!p) return false;
      chip::hdmi_rx::set_stream((p[0] & 1) != 0, p[0] >> 1 & 7u);
      break;
    }
  }
  take_interrupts();
  deliver();
  g_taking = false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzquiet::silence();
  fuzzquiet::exit_with_host_up();
  VyrCore_HostSetSleeper([](uint32_t) {});
  vyrtest::MachineOptions o;
  o.manual_clock = true;
  g_machine = new vyrtest::TestMachine(o);
  if (!g_machine->ok() || g_machine->load_result() != 0) fail("the host machine did not start");
  if (Hwl_Open(0, &g_context) != 0) fail("Hwl_Open");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  clear_receiver();
  HWL_HANDLE h = nullptr;
  uint32_t exists = 0;
  g_taking = true;
  if (HwlHdmi_Open(&h, g_context, HWL_HDMI_NAME_0, 0, &exists) != 0) fail("HwlHdmi_Open");
  if (HwlHdmi_InfoNotify(h, callback, nullptr, kHdmiInfoEventMask, -1) != 0) fail("HwlHdmi_InfoNotify");
  hdmi(HDMI_HKI_START, {3});
  deliver();
  size_t at = 0;
  for (int i = 0; i < kMostSteps && step(data, size, &at); ++i) {
  }
  g_taking = true;
  if (HwlHdmi_InfoNotify(h, nullptr, nullptr, kHdmiInfoEventMask, -1) != 0) fail("the callbacks' removal");
  hdmi(HDMI_HKI_STOP, {3});
  if (HwlHdmi_Close(h) != 0) fail("HwlHdmi_Close");
  g_pending.clear();
  g_taking = false;
  return 0;
}
