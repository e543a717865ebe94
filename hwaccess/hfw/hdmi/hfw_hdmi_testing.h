// The HDMI receiver firmware's tests: a host machine with hwaccess loaded
// on the manual clock, the CPU held, the firmware event log started, the
// instance slots as the module loads them, and the receiver model of the
// chip model (platform/chip/models/video/hdmi_rx_model.h) as the source's side.
// The tests call the firmware as the kernel HDMI services will: its
// initialisation with their notification handler, one interrupt event per
// pending and enabled receiver interrupt bit, and the 8 ms heartbeat.
//
// The source's InfoFrames are built as CEA-861 lays them out (type,
// version, length, checksum, data bytes) and its audio clock from the HDMI
// standard's N and CTS pairs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "hwaccess/hfw/hdmi/hfw_hdmi.h"
#include "hwaccess/hkd/testing/event_tap.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/hdmi_rx_model.h"
#include "platform/kernel/hostkernel.h"

namespace hdmitest {

inline constexpr uint32_t kUserWord = 0x5EC0DE;

// One notification as the client received it: the data copied during the
// call (the size of the code's record), and where it pointed.
struct Note {
  uint32_t instance;
  uint32_t code;
  std::vector<uint8_t> data;
  const void* pointer;
  uint32_t user;
  uint32_t word() const {
    uint32_t w = 0;
    std::memcpy(&w, data.data(), data.size() < 4 ? data.size() : 4);
    return w;
  }
};

inline std::vector<Note>& notes() {
  static std::vector<Note> n;
  return n;
}

inline uint32_t data_size(uint32_t code) {
  switch (code) {
    case HFW_HDMI_NOTIFY_AUDIO_MUTED:
    case HFW_HDMI_NOTIFY_VIDEO_MUTED:
    case HFW_HDMI_NOTIFY_FIFO_ERROR: return 4;
    case HFW_HDMI_NOTIFY_AUDIO_INFO: return sizeof(HFW_HDMI_AUDIO_INFO);
    case HFW_HDMI_NOTIFY_VIDEO_INFO: return sizeof(HFW_HDMI_VIDEO_INFO);
    case HFW_HDMI_NOTIFY_DEVICE_INFO: return sizeof(HFW_HDMI_DEVICE_INFO);
    case HFW_HDMI_NOTIFY_SYSTEM_STATUS: return sizeof(HFW_HDMI_SYSTEM_STATUS);
    case HFW_HDMI_NOTIFY_GAMUT: return sizeof(HFW_HDMI_GAMUT_INFO);
    case HFW_HDMI_NOTIFY_AVI:
    case HFW_HDMI_NOTIFY_SPD:
    case HFW_HDMI_NOTIFY_AUDIO_INFOFRAME:
    case HFW_HDMI_NOTIFY_ACP: return HFW_HDMI_PACKET_BYTES;
    case HFW_HDMI_NOTIFY_EQ: return sizeof(HFW_HDMI_EQ_INFO);
    default: return 0;
  }
}

inline void record(tag_HKD_DEVICE_INFO*, uint32_t instance, uint32_t code, void* data, uint32_t user) {
  Note n{instance, code, {}, data, user};
  if (data) {
    const auto* p = static_cast<const uint8_t*>(data);
    n.data.assign(p, p + data_size(code));
  }
  notes().push_back(n);
}

template <typename T>
T as(const Note& n) {
  T out{};
  std::memcpy(&out, n.data.data(), n.data.size() < sizeof out ? n.data.size() : sizeof out);
  return out;
}

// ---- The source's side --------------------------------------------------------------------------

// The AVI InfoFrame's fields (CEA-861).
struct Avi {
  uint8_t y, a0, b, s;     // data byte 1: colour space, active format present, bar info, scan
  uint8_t c, m, r;         // data byte 2: colorimetry, picture aspect, active format
  uint8_t itc, ec, q, sc;  // data byte 3
  uint8_t vic;             // data byte 4
  uint8_t yq, cn, pr;      // data byte 5
};

// Type, version, length, checksum and the 13 data bytes (17 bytes).
inline std::vector<uint8_t> avi_infoframe(const Avi& a) {
  std::vector<uint8_t> f = {0x82, 0x02, 0x0D, 0};
  f.push_back(static_cast<uint8_t>(a.y << 5 | a.a0 << 4 | a.b << 2 | a.s));
  f.push_back(static_cast<uint8_t>(a.c << 6 | a.m << 4 | a.r));
  f.push_back(static_cast<uint8_t>(a.itc << 7 | a.ec << 4 | a.q << 2 | a.sc));
  f.push_back(a.vic);
  f.push_back(static_cast<uint8_t>(a.yq << 6 | a.cn << 4 | a.pr));
  f.resize(17, 0);
  uint8_t sum = 0;
  for (uint8_t b : f) sum = static_cast<uint8_t>(sum + b);
  f[3] = static_cast<uint8_t>(0x100 - sum);
  return f;
}

// The audio InfoFrame's fields (CEA-861).
struct AudioFrame {
  uint8_t coding_type, channels_minus_1, sample_size, allocation, level_shift, downmix_inhibit;
};

// Type, version, length, checksum and the 10 data bytes (14 bytes).
inline std::vector<uint8_t> audio_infoframe(const AudioFrame& a) {
  std::vector<uint8_t> f = {0x84, 0x01, 0x0A, 0};
  f.push_back(static_cast<uint8_t>(a.coding_type << 4 | a.channels_minus_1));
  f.push_back(a.sample_size);
  f.push_back(0);
  f.push_back(a.allocation);
  f.push_back(static_cast<uint8_t>(a.downmix_inhibit << 7 | a.level_shift << 3));
  f.resize(14, 0);
  uint8_t sum = 0;
  for (uint8_t b : f) sum = static_cast<uint8_t>(sum + b);
  f[3] = static_cast<uint8_t>(0x100 - sum);
  return f;
}

inline void send_packet(uint32_t buffer, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> padded = bytes;
  padded.resize(HFW_HDMI_PACKET_BYTES, 0);
  chip::hdmi_rx::set_packet(buffer, padded.data(), HFW_HDMI_PACKET_BYTES);
}

// CEA-861 timings as the receiver measures them (lines per field when
// interlaced).
inline constexpr chip::hdmi_rx::VideoTiming k480i{1716, 262, 1440, 240, 0x04, 27000000, 18, 4, 38, 124};
inline constexpr chip::hdmi_rx::VideoTiming k480p{858, 525, 720, 480, 0x00, 27000000, 36, 9, 16, 62};
inline constexpr chip::hdmi_rx::VideoTiming k720p{1650, 750, 1280, 720, 0x03, 74250000, 25, 5, 110, 40};
inline constexpr chip::hdmi_rx::VideoTiming k1080i{2200, 562, 1920, 540, 0x07, 74250000, 20, 2, 88, 44};
inline constexpr chip::hdmi_rx::VideoTiming k576i{1728, 312, 1440, 288, 0x04, 27000000, 22, 2, 24, 126};

// Consumer channel status: linear PCM, no copyright asserted, category
// 0x02, channel 1 and 2, 48 kHz, clock level II, 24 bits.
inline constexpr uint8_t kChannelStatus[5] = {0x04, 0x02, 0x21, 0x02, 0x0B};

class HdmiRx : public ::testing::Test {
 protected:
  void SetUp() override {
    vyrtest::MachineOptions o;
    o.manual_clock = true;
    machine_ = std::make_unique<vyrtest::TestMachine>(o);
    ASSERT_TRUE(machine_->ok());
    cpu_ = std::make_unique<HkCpu>();
    std::memset(g_HFW_HDMI_INSTANCE, 0, sizeof g_HFW_HDMI_INSTANCE);
    notes().clear();
    hkdtest::event_tap_start();
  }
  void TearDown() override {
    cpu_.reset();
    machine_.reset();
  }

  static tag_HKD_DEVICE_INFO* dev() { return &vyr_dev.info; }
  static HFW_HDMI_INSTANCE& inst() { return g_HFW_HDMI_INSTANCE[0]; }
  static uint8_t reg(uint32_t index) { return chip::hdmi_rx::read(index); }
  static void set(uint32_t index, uint8_t v) { hfw_hdmi_wr(dev(), index, v); }

  // Initialises instance 0 and forgets what that notified and wrote.
  static void init() {
    ASSERT_EQ(HfwHDMI_Init(dev(), 0, record, kUserWord), HFW_HDMI_OK);
    notes().clear();
    chip::hdmi_rx::clear_writes();
  }
  static void beat(uint32_t count = 1) {
    for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(HfwHDMI_HeartBeat(dev(), 8), HFW_HDMI_OK);
  }
  // Heartbeats until the state is reached; the number of beats it took, or
  // -1 after `most` beats.
  static int beats_until_state(uint32_t state, int most) {
    for (int i = 1; i <= most; ++i) {
      HfwHDMI_HeartBeat(dev(), 8);
      if (inst().state == state) return i;
    }
    return -1;
  }
  // The kernel HDMI services' part: every status bit that is also enabled
  // becomes event 8i + j + 1 (byte i, bit j), after the status bytes were
  // written back.
  static std::vector<uint32_t> serve_interrupts() {
    std::vector<uint32_t> events;
    uint8_t pending[7];
    for (uint32_t i = 0; i < 7; ++i) {
      const uint8_t status = reg(INTR_STAT1 + i);
      pending[i] = static_cast<uint8_t>(status & reg(INTR_MASK1 + i));
      set(INTR_STAT1 + i, i == 6 ? static_cast<uint8_t>(status & 0x0F) : status);
    }
    for (uint32_t i = 0; i < 7; ++i) {
      for (uint32_t j = 0; j < 8; ++j) {
        const uint32_t event = 8 * i + j + 1;
        if ((pending[i] >> j & 1u) && event <= 52) {
          events.push_back(event);
          EXPECT_EQ(HfwHDMI_ISRHandler(dev(), 0, event), HFW_HDMI_OK);
        }
      }
    }
    return events;
  }
  static std::vector<uint32_t> codes() {
    std::vector<uint32_t> out;
    for (const Note& n : notes()) out.push_back(n.code);
    return out;
  }
  static uint32_t count_of(uint32_t code) {
    uint32_t c = 0;
    for (const Note& n : notes()) c += n.code == code;
    return c;
  }
  // The receiver writes since the log was cleared, as (index, value).
  static std::vector<std::pair<uint32_t, uint32_t>> receiver_writes() {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t i = 0; i < chip::hdmi_rx::write_count(); ++i) {
      const auto w = chip::hdmi_rx::write(i);
      out.emplace_back(w.index, w.value);
    }
    return out;
  }
  static std::vector<uint32_t> writes_to(uint32_t index) {
    std::vector<uint32_t> out;
    for (const auto& w : receiver_writes()) {
      if (w.first == index) out.push_back(w.second);
    }
    return out;
  }
  // The receiver's byte registers as a read sees them.
  static std::vector<uint8_t> register_file() {
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < chip::hdmi_rx::kBlockBytes; ++i) out.push_back(reg(i));
    return out;
  }

  // A source on a port: cable, clock, sync and vertical sync; HDMI or DVI.
  static void plug(uint32_t port, bool hdmi = true) { chip::hdmi_rx::set_port(port, {true, true, true, true, hdmi}); }
  static void unplug(uint32_t port) { chip::hdmi_rx::set_port(port, {}); }
  // A 720p source's picture and 48 kHz sound.
  static void source_720p() {
    chip::hdmi_rx::set_video(k720p);
    send_packet(HFW_HDMI_AVI_BUFFER, avi_infoframe({0, 1, 0, 2, 2, 2, 8, 0, 0, 0, 0, 4, 0, 0, 0}));
    chip::hdmi_rx::AudioStream a{6144, 74250, {}, -1};
    std::memcpy(a.channel_status, kChannelStatus, 5);
    chip::hdmi_rx::set_audio(a);
    send_packet(HFW_HDMI_AUDIO_BUFFER, audio_infoframe({1, 1, 3, 0, 0, 0}));
  }

  std::unique_ptr<vyrtest::TestMachine> machine_;
  std::unique_ptr<HkCpu> cpu_;
};

}  // namespace hdmitest
