/*
 * Drives the video-decoder host on a simulated board and records what leaves it: messages towards
 * user space, pictures queued for display, and pictures the decoder model stored. Two link-time
 * wrappers and a store observer append to one locked record, which the harness hands out as
 * copies. Both ways of playing begin with start(): play() scripts each picture's header and decode
 * interrupts, while play_model() puts the bytes in a ring and lets the model raise them. Simulated
 * refreshes then move the host's play control on.
 */
#include "hwaccess/hkd/vdc/testing/vdc_testing.h"

#include <cstring>
#include <map>
#include <mutex>

#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/testing/display_refresh.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/lld/lld_device.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/chip/models/video/mpeg_model.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/chip/models/transport/tps_model.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"
#include "hwaccess/uapi/vyr_strmif.h"
#include "hwaccess/uapi/vyr_vdc.h"

namespace {

// One mutex guards all three lists. It is not recursive, so code holding it must not call a
// wrapped function or an accessor such as sent().
struct Recorder {
  std::mutex lock;
  std::vector<vdctest::Sent> sent;
  std::vector<vdctest::Shown> shown;
  std::vector<vdctest::Stored> stored;
};

// A single instance serves the whole process and outlives each fixture, so its contents carry over
// from test to test until forget() clears them.
Recorder& rec() {
  static Recorder r;
  return r;
}

// The model stored a picture: it is copied out of its buffer at once.
void on_stored(int decoder, uint32_t index, const chip::mpeg::MpegPictureReport& r, void*) {
  const uint32_t buffer = (r.order >> 8) & 0xFu;
  // Bits 24-25 both zero mark the half buffer, whose chroma lines are not interleaved with a
  // neighbour's.
  const bool half = (r.order & (3u << 24)) == 0;
  // Width sits in bits 0-13 and height in bits 16-29: 0x04400780 gives 1920 x 1088.
  const uint32_t width = r.regs.coded_size & 0x3FFFu, height = (r.regs.coded_size >> 16) & 0x3FFFu;
  std::lock_guard<std::mutex> g(rec().lock);
  rec().stored.push_back(
      {index, buffer, vdctest::frame_of(static_cast<uint32_t>(decoder), buffer, half, width, height)});
}

}  // namespace

// Records the message, then forwards it unchanged. The inner scope frees the lock before the real
// function runs.
VYR_STANDIN(void, lld_msg_push_from_hkd, (tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* payload)) {
  {
    std::lock_guard<std::mutex> g(rec().lock);
    std::vector<uint32_t> p;
    // Bit 31 says that a payload follows and the low five bits count its words. Without bit 31
    // those bits are an argument, so the recorded payload stays empty.
    if ((word & 0x80000000u) && payload) p.assign(payload, payload + (word & 0x1F));
    rec().sent.push_back({word, p});
  }
  VYR_REAL(lld_msg_push_from_hkd)(info, word, payload);
}

VYR_STANDIN(uint32_t, HKI_AddToDispList,
            (tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance, tag_PICT_DESC* p)) {
  if (source == DLM_SOURCE_VDC && p) {
    std::lock_guard<std::mutex> g(rec().lock);
    // The descriptor keeps PTS bits 1-32 in one field and bit 0 in another: pts 45000 with
    // pts_bit0 set gives 90001.
    rec().shown.push_back({p->decoded_picture_counter, p->pts_valid != 0,
                           (static_cast<uint64_t>(p->pts) << 1) | (p->pts_bit0 & 1u), p->coded_width, p->coded_height,
                           p->display_width, p->display_height, p->nFieldSequence, p->nTimesShown,
                           p->nFieldSequenceLength, p->buffer_index, p->muted, pc::now_ns()});
  }
  return VYR_REAL(HKI_AddToDispList)(info, source, instance, p);
}

namespace vdctest {

char letter(uint8_t type) { return type == 1 ? 'I' : type == 2 ? 'P' : type == 3 ? 'B' : '?'; }

// The low five bits carry either the payload length or, when length is 0, the argument; an
// argument given along with a length is dropped. It is not masked, so it must stay below 32. The
// reply slot goes into bits 27-30.
uint32_t vdc(uint32_t command, uint32_t length, uint32_t arg, uint32_t slot) {
  return HkdMessageWord(length != 0, HWL_VDC, (kPhys << 15) | (kVirt << 13) | command, length) | (length ? 0 : arg) |
         (slot & 0xFu) << 27;
}

void Harness::SetUp() {
  ASSERT_NO_FATAL_FAILURE(start_board(manual_clock()));
  kernel([] {
    hkdtest::tap_start();
    // The display service switches display 0's vertical blank on; the
    // overlay engine refreshes at each.
    return hkdtest::vblank_with_refresh(&vyr_dev.info);
  });
  steps::clear();
  // Bringing the board up may already have been recorded; each test starts with empty lists.
  forget();
}

// The observer goes first, because on_stored reads the board's registers and video memory.
void Harness::TearDown() {
  capture(false);
  ChipBoard::TearDown();
}

int Harness::send(uint32_t word, std::vector<uint32_t> payload) {
  return FwHki_Send(context_, word, payload.empty() ? nullptr : payload.data());
}

void Harness::refresh() { chip::intc::set_status(GEN_INT_STATUS, 1); }

// Matches component and command only, not the decoder index bits, and keeps the order of sending.
std::vector<Sent> Harness::sent(uint32_t command) {
  std::lock_guard<std::mutex> g(rec().lock);
  std::vector<Sent> out;
  for (const Sent& s : rec().sent) {
    if (HkdMsgComponent(s.word) == HWL_VDC && vdc_msg_command(s.word) == command) out.push_back(s);
  }
  return out;
}

std::vector<Shown> Harness::shown() {
  std::lock_guard<std::mutex> g(rec().lock);
  return rec().shown;
}

std::vector<Stored> Harness::stored() {
  std::lock_guard<std::mutex> g(rec().lock);
  return rec().stored;
}

// Reads the picture back through the tiling the registers describe at this moment, so it must run
// before they or the buffer change. Odd sizes round the chroma up; 1920 x 1088 yields 3,133,440
// bytes.
std::vector<uint8_t> frame_of(uint32_t physical, uint32_t buffer, bool half, uint32_t width, uint32_t height) {
  using namespace vyrvdc;
  const uint32_t b = block(physical);
  const uint32_t config = chip::reg_peek(b + kRegConfig);
  const uint32_t luma = chip::reg_peek(b + kRegLumaBase), chroma = chip::reg_peek(b + kRegChromaBase);
  // The low seven bits give the buffer height in macroblock rows: 68 means 1088 lines.
  const uint32_t pitch = config_pitch(config), lines = (config & 0x7Fu) * 16u;
  const bool kind_a = (config & kConfigTilingA) != 0;
  const uint8_t* vm = const_cast<const uint8_t*>(vyr_dev.fb_base);
  const uint32_t cw = (width + 1) / 2, ch = (height + 1) / 2;
  std::vector<uint8_t> out(size_t{width} * height + 2 * size_t{cw} * ch);
  // A larger picture would run into the neighbouring lines or buffer, so the result is empty.
  if (width > pitch || height > lines) return {};
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x)
      out[y * width + x] = vm[tile_address(luma, x, buffer * lines + y, pitch, 0, kind_a)];
  }
  uint8_t* cb = out.data() + width * height;
  uint8_t* cr = cb + cw * ch;
  for (uint32_t y = 0; y < ch; ++y) {
    const uint32_t line = (buffer >> 1) * lines + (half ? y : 2 * y + (buffer & 1u));
    for (uint32_t x = 0; x < cw; ++x) {
      cr[y * cw + x] = vm[tile_address(chroma, 2 * x, line, pitch, 1, kind_a)];
      cb[y * cw + x] = vm[tile_address(chroma, 2 * x + 1, line, pitch, 1, kind_a)];
    }
  }
  return out;
}

void Harness::capture(bool on) { chip::mpeg::set_store_observer(on ? on_stored : nullptr, nullptr); }

void Harness::expect_shown_as_ffprobe(const Stream& stream, const std::string& path, bool first_without_pts) {
  std::vector<ProbeFrame> frames = probe_frames(path);
  ASSERT_FALSE(frames.empty()) << "ffprobe of " << path;
  const std::vector<Shown> got = shown();
  uint64_t last_anchor = 0;
  for (const Picture& p : stream.pictures) {
    if (p.type != 3) last_anchor = p.pts;
  }
  ASSERT_EQ(frames.back().pts, last_anchor);
  // That anchor is ffprobe's last frame but never reaches the display list, so it is taken out
  // before the counts are compared.
  frames.pop_back();
  ASSERT_EQ(got.size(), frames.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    const Shown& s = got[i];
    // The counter starts at 1 and indexes the pictures as decoded - 1, so 0 would wrap around.
    ASSERT_GE(s.decoded, 1u);
    ASSERT_LE(s.decoded, stream.pictures.size());
    EXPECT_EQ(letter(stream.pictures[s.decoded - 1].type), frames[i].type);
    EXPECT_EQ(s.coded_width, frames[i].width);
    EXPECT_EQ(s.coded_height, frames[i].height);
    EXPECT_EQ(s.display_width, frames[i].width);
    EXPECT_EQ(s.display_height, frames[i].height);
    EXPECT_EQ(s.muted, 0u);
    if (first_without_pts && s.decoded == 1) {
      EXPECT_FALSE(s.has_pts) << "its PTS was latched before any picture header";
      continue;
    }
    ASSERT_TRUE(s.has_pts);
    // A picture with pattern 63 and an ffprobe PTS of 90000 is expected at 89250.
    EXPECT_EQ(s.pts, frames[i].pts - (s.pattern == 63 ? 750 : 0));
  }
}

void Harness::forget() {
  std::lock_guard<std::mutex> g(rec().lock);
  rec().sent.clear();
  rec().shown.clear();
  rec().stored.clear();
}

// OPEN comes first because it wipes the context, and with it any setting made earlier.
void Harness::start(uint32_t buffers, bool sync, bool playing) {
  ASSERT_EQ(send(vdc(VDC_OPEN)), 0);
  if (playing) {
    ASSERT_EQ(send(vdc(VDC_SET_SPEED_FAST, 0, 0)), 0);  // speed 1: normal play
  }
  ASSERT_EQ(send(vdc(VDC_INITIALIZE, 1), {0x0102}), 0);
  if (playing) {
    // The frame store as the chip library lays it out for 1920 x 1088.
    const VdcGeometry g = VdcFrameStoreGeometry(buffers, 1920, 1088, 1920, 1088);
    // The store starts at 0x06000000; 0x02000000 bytes more end at 0x08000000, the 128 MiB the
    // decoder can reach.
    ASSERT_LE(g.size, kFrameStoreBytes);
    ASSERT_EQ(send(vdc(VDC_SET_PICTURE_BUFFER_PARAMS, 7),
                   {buffers, 1920, g.decimated_height, 1920, g.full_height, kFrameStore, g.size}),
              0);
    std::vector<uint32_t> layout(kVdcLayoutWords);
    VdcFrameStoreLayout(g.full_width, g.full_height, buffers, kFrameStore, 1, layout.data());
    ASSERT_EQ(send(vdc(VDC_SET_FRAME_LAYOUT, kVdcLayoutWords), layout), 0);
    VdcFrameStoreLayout(g.decimated_width, g.decimated_height, buffers, kFrameStore, 0, layout.data());
    ASSERT_EQ(send(vdc(VDC_SET_FRAME_LAYOUT_ALT, kVdcLayoutWords), layout), 0);
    store_ = g;
  } else {
    ASSERT_EQ(send(vdc(VDC_SET_PICTURE_BUFFER_PARAMS, 7), {buffers, 1920, 1088, 1920, 1088, kFrameStore, 0x01000000}),
              0);
  }
  ASSERT_EQ(send(vdc(VDC_SELECT_FRAMES, 1), {0x400}), 0);
  ASSERT_EQ(send(vdc(VDC_CONNECT_SI, 1), {kConnection}), 0);
  if (sync) {
    ASSERT_EQ(send(vdc(VDC_SET_SYNCH, 0, 1)), 0);
  }
  kernel([this] {
    // Overlay 0 on display 0 shows the decoder; every picture comes late
    // against the STC (the first of unit 1, which the decoder follows), so
    // none waits.
    ovl_overlay_display[0] = 0;
    HKI_RouteDispList(info(), 0, DLM_SOURCE_VDC, kIndex);
    HKI_EnableOverlay(info(), 0, 1);
    chip::tps::set_stc(0, uint64_t{1} << 40);
    return 0;
  });
  ASSERT_EQ(send(vdc(VDC_START)), 0);
  // Play control runs once per refresh, so START alone does not bring the decoder to the running
  // state.
  for (int i = 0; i < 3; ++i) refresh();
  ASSERT_EQ(kernel([this] { return context()->run_state; }), VDC_RUN_RUNNING);
}

void Harness::load(const Stream& stream) {
  std::memcpy(const_cast<uint8_t*>(vyr_dev.fb_base) + kStreamBase, stream.pes.data(), stream.pes.size());
  // The slack leaves room for the controller's 1200-byte lead beyond the last data byte, and the
  // end is rounded up to 128: 10000 bytes give an end 14208 above the base.
  const uint32_t end = kStreamBase + ((static_cast<uint32_t>(stream.pes.size()) + 4096 + 127) & ~127u);
  uint32_t d[8] = {kStreamBase, 0, 0, kStreamBase, end, 0, 0, 0};
  chip::strmif::set_live(kConnection, d);
}

// Only the position word changes; the rest is read back, so load() must have set the descriptor
// before.
void Harness::parsed_up_to(uint32_t parsed) {
  uint32_t d[8];
  chip::strmif::live(kConnection, d);
  d[0] = kStreamBase + parsed + 1200;
  chip::strmif::set_live(kConnection, d);
}

// Registers and PTS are filled before the interrupt is raised, since the host reads them while
// handling it.
void Harness::header(const Picture& picture, uint64_t hw_pts, bool latched) {
  chip::mpeg::set_headers(kPhys, picture.regs);
  chip::mpeg::set_pts(kPhys, latched, hw_pts);
  chip::mpeg::raise(kPhys, picture.status);
}

void Harness::decoded(uint32_t crc, uint32_t errors) {
  chip::mpeg::set_crc(kPhys, crc);
  chip::mpeg::set_errors(kPhys, errors);
  chip::mpeg::raise(kPhys, vyrvdc::kIntPictureDecoded);
}

// The hold bit is read before each refresh, so an engine already free costs no refresh.
bool Harness::wait_released() {
  for (int i = 0; i < 64; ++i) {
    if (!(chip::reg_peek(vyrvdc::kHoldRegister) & vyrvdc::hold_bit(kPhys))) return true;
    refresh();
  }
  return false;
}

void Harness::feed(const std::vector<uint8_t>& pes) {
  uint8_t* ring = const_cast<uint8_t*>(vyr_dev.fb_base) + kStreamBase;
  std::memset(ring, 0, kStreamRing);
  fed_ = 0;
  // The reader starts at the ring's start, linked to the writer before it.
  uint32_t r[8] = {
      kStreamBase, 0, (kConnection - 1) << 25 | vyrsi::kLinkEnable, kStreamBase, kStreamBase + kStreamRing, 0, 0, 0};
  // Reader and writer start at the same address, so the FIFO is empty until feed_more() moves the
  // writer.
  chip::strmif::set_live(kConnection, r);
  uint32_t w[8] = {kStreamBase,
                   vyrsi::kC2S,
                   kConnection << 25 | vyrsi::kLinkEnable,
                   kStreamBase,
                   kStreamBase + kStreamRing,
                   0,
                   0,
                   0};
  chip::strmif::set_live(kConnection - 1, w);
  const uint32_t enable = VyrSiEnableReg(kConnection);
  chip::reg_write(enable, chip::reg_peek(enable) | VyrSiElementBit(kConnection) | VyrSiElementBit(kConnection - 1));
  feed_more(pes);
}

// Bytes are only appended: the ring never wraps, and all feeds since feed() must fit in its 8 MiB.
// The data is copied before the write pointer moves over it.
void Harness::feed_more(const std::vector<uint8_t>& pes) {
  ASSERT_LE(fed_ + pes.size(), kStreamRing);
  std::memcpy(const_cast<uint8_t*>(vyr_dev.fb_base) + kStreamBase + fed_, pes.data(), pes.size());
  fed_ += static_cast<uint32_t>(pes.size());
  uint32_t w[8];
  chip::strmif::live(kConnection - 1, w);
  w[0] = kStreamBase + fed_;
  chip::strmif::set_live(kConnection - 1, w);
  chip::mpeg::run(kPhys);
}

// Both counts must be reached. They are checked before each refresh and once more after the last.
bool Harness::refresh_until(size_t pictures, uint32_t headers, int refreshes) {
  for (int i = 0; i < refreshes; ++i) {
    if (shown().size() >= pictures && chip::mpeg::picture_count(kPhys) >= headers) return true;
    pc::advance(kRefreshPeriodNs);  // the board clock of one refresh at 59.94 Hz, then its vertical blank
    refresh();
  }
  return shown().size() >= pictures && chip::mpeg::picture_count(kPhys) >= headers;
}

void Harness::play_model(const std::vector<uint8_t>& pes, size_t shown_pictures, uint32_t headers, uint32_t buffers) {
  start(buffers, true, true);
  capture(true);
  feed(pes);
  ASSERT_TRUE(refresh_until(shown_pictures, headers, 2400))
      << shown().size() << " shown, " << chip::mpeg::picture_count(kPhys) << " headers";
  // These limits cannot be reached, so all 30 refreshes run and the result is ignored; surplus
  // pictures would show up in the record.
  refresh_until(SIZE_MAX, UINT32_MAX, 30);  // nothing more comes
}

void Harness::play(const Stream& stream, const PlayOptions& o) {
  start(o.buffers, o.sync);
  load(stream);
  uint64_t hw = 0;
  bool latched = false;
  const size_t n = stream.pictures.size();
  for (size_t k = 0; k < n; ++k) {
    const Picture& p = stream.pictures[k];
    // The default of -1 matches no index, so no message is sent.
    if (static_cast<int>(k) == o.message_before) {
      ASSERT_EQ(send(o.message), 0);
    }
    ASSERT_TRUE(wait_released()) << "picture " << k;
    // What the PES parser latched by then, and how far it has read.
    uint32_t parsed = p.offset + 12;
    // A picture without a PTS leaves the earlier value latched, as the register would still hold
    // it.
    if (p.has_pts) {
      hw = p.pts;
      latched = true;
    }
    // The register then already holds the following picture's PTS when this header arrives, and
    // the host has to find this picture's own in the stream data.
    if (o.past_next_pes && p.next_pes && k + 1 < n && stream.pictures[k + 1].has_pts) {
      parsed = p.next_pes + 20;
      hw = stream.pictures[k + 1].pts;
    }
    parsed_up_to(parsed);
    header(p, hw, latched);
    // The header makes the host hold the engine while it prepares the decode; completion may be
    // raised only after the release.
    ASSERT_TRUE(wait_released()) << "picture " << k;
    // Each picture gets its own CRC, so a report can be traced back: index 5 gives 0x1005.
    decoded(0x1000 + static_cast<uint32_t>(k));
  }
  for (int i = 0; i < 24; ++i) refresh();
}

}  // namespace vdctest
