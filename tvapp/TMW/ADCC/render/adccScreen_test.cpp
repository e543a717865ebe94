// The captions of the playing stream on the set's screen: the generated
// caption stream (decode/testing/caption_video_testing.h) plays through the
// transport path into video decoder 0, whose pictures the kernel's overlay
// engine takes field by field onto OV0 of display 0, while the real caption
// decoder, renderer and composition manager draw service 1 onto the
// caption plane above it (the composition manager's board, 16:9 OSD on the
// 1920 x 1080 mode). The screenshots are held against the windows'
// rectangles and ffmpeg's decode of the same stream; the rows tesseract
// reads off them against the window's grid and zvbi-atsc-cc's text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/ovl/delay_line.h"
#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/hkd/ovl/testing/picture_testing.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/hkd/ovl/msg/ovl_msg.h"
#include "platform/board/board_clock.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/mpeg_model.h"
#include "platform/chip/models/transport/tsp_packet_model.h"
#include "platform/clock/clock.h"
#include "platform/kernel/hostkernel.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/ADCC/adcc.h"
#include "tvapp/TMW/ADCC/adcc_instance.h"
#include "tvapp/TMW/ADCC/decode/adccDecode.h"
#include "tvapp/TMW/ADCC/decode/adccDecode_state.h"
#include "tvapp/TMW/ADCC/decode/testing/caption_video_testing.h"
#include "tvapp/TMW/ADCC/render/adccRender_internal.h"
#include "tvapp/TMW/ADCC/state/adccState.h"
#include "tvapp/chiplib/transport/tspf/tspf_testing.h"
#include "tvapp/graphics/pmcm_testing.h"

// The kernel display service's parser behind the board's scripted one.
VYR_REAL_DECL(uint32_t, HkiDispParseMsg, (tag_HKD_DEVICE_INFO * info, uint32_t word, uint32_t* payload));

namespace {

constexpr uint32_t kPanelW = 1920, kPanelH = 1080;
constexpr uint32_t kService = 1;
constexpr uint32_t kVideoPid = 0x100;  // ffmpeg's video PID of the remuxed stream
constexpr uint32_t kProgressiveFullHdMode = 130;

template <class F>
auto kernel(F f) {
  HkCpu cpu;
  IntsOff off;
  return f();
}

// A window's rectangle on the caption plane.
struct Rect {
  uint32_t x, y, width, height;
  bool holds(uint32_t px, uint32_t py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

class CaptionScreen : public pmcmtest::PmcmBoard {
 protected:
  disptest::BoardOptions board_options() const override {
    disptest::BoardOptions o;
    o.tspf_microcode = VYR_TSPF_MICROCODE;
    return o;
  }
  void SetUp() override {
    PmcmBoard::SetUp();
    if (HasFatalFailure()) return;
    // The progressive form of the board's 1080-line mode: the screen shows
    // each frame the overlay engine programs whole.
    ASSERT_EQ(HwlDisp_SetMode(display_, kProgressiveFullHdMode), 0) << console_.text();
    initialize(0, &pmcm_);
    ASSERT_NO_FATAL_FAILURE(overlay_engine_on_display());
    dir_ = testing::TempDir() + "adcc_screen_" + std::to_string(getpid()) + "/";
    ASSERT_TRUE(graphicstest::run("mkdir -p " + dir_));
    ts_ = dir_ + "captions.ts";
    ASSERT_TRUE(adcctest::make_caption_stream(ts_)) << "the generator";
  }
  void TearDown() override {
    if (handle_) {
      EXPECT_TRUE(ovltest::with_vblanks([&] { EXPECT_EQ(ADCC_Terminate(handle_), 0); }));
    }
    chip::tsp_packet::stop_playing(chip::tsp_packet::kPortB);
    adcctest::VideoPath::get().close();
    graphicstest::run("rm -rf " + dir_);
    PmcmBoard::TearDown();
  }

  // Display 0 (the board's display 1) as the display service knows it
  // from the timing the display component sent for its mode, its vertical
  // blank on, and the overlay engine's records with the delay lines, OV0
  // showing video decoder 0 field by field.
  void overlay_engine_on_display() {
    disptest::Message timing{};
    bool found = false;
    for (const disptest::Message& m : disptest::messages()) {
      if (m.opcode() == DISP_HKI_SEND_CRTC_INFO && m.display() == 1) {
        timing = m;
        found = true;
      }
    }
    ASSERT_TRUE(found) << "the display component sent display 1's timing";
    ASSERT_EQ(kernel([&] {
                const uint32_t enable = DISP_COMPONENT << 21 | DISP_HKI_ENABLE_VBLANK << 5 | 1;
                uint32_t r = VYR_REAL(HkiDispParseMsg)(&vyr_dev.info, timing.word & ~kHkdSlotMask, timing.payload);
                if (!r) r = VYR_REAL(HkiDispParseMsg)(&vyr_dev.info, enable, nullptr);
                ovl_overlay_display[0] = 0;
                HKI_RouteDispList(&vyr_dev.info, 0, DLM_SOURCE_VDC, 0);
                HKI_EnableOverlay(&vyr_dev.info, 0, 1);
                ovl_engine_records_init(&vyr_dev.info);
                for (uint32_t o = 0; o < OVL_UNITS; ++o) {
                  g_ovlhki.unit[o].DelayLineMode = 1;
                  dl_init(o, g_ovlhki.unit[o].FieldDescriptors, OVL_SOURCE_LINE_ELEMENTS, sizeof(OvlFieldDescriptor));
                }
                ovlhki_enable_overlay(&vyr_dev.info, 0, 1, 0, 1);
                return r;
              }),
              0u);
  }

  // The caption instance of path 0 showing service 1 of the digital source.
  AdccInstance* start_captions() {
    for (uint32_t i = 0; i < ADCC_PREFERENCES; ++i) ADCC_SetUserPreferences(i, ADCC_AS_BROADCAST);
    ADCC_SetCaptionAspectRatio(3);
    const ADCC_INSTANCE_CONFIG config{0, 1, 1, 0};
    EXPECT_EQ(ADCC_Initialize(0, 1, 0, &config, &handle_), 0);
    AdccInstance* inst = adcc_instance_of(handle_);
    if (!inst) return nullptr;
    inst->selected_708 = kService;
    ADCC_DECODE_CONFIG decode{0x31, 0, 0, 0};
    int32_t r = -1;
    EXPECT_TRUE(ovltest::with_vblanks([&] { r = ADCC_SetDecodeConfig(handle_, &decode); }));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(adcc_decode_render_on(inst), 0);
    EXPECT_EQ(adcc_decode_set_frame_rate(inst, 4), 0);  // 29.97 Hz
    return inst;
  }

  // The board clock moves 2 ms a step, every thread settled between steps,
  // until `done` holds (under the decodeLock) or `steps` have passed.
  template <class F>
  bool play_until(AdccInstance* inst, F done, int steps) {
    for (int step = 0; step < steps; ++step) {
      pc::advance(2'000'000);
      board::settle();
      if (!adcc_decode_take(inst->decode)) return false;
      const bool now = done();
      adcc_decode_give(inst->decode);
      if (now) return true;
    }
    return false;
  }

  // The composition's frame at once, then the set's screenshot into a PNG,
  // read back as the panel's pixels.
  std::vector<uint32_t> screenshot(const std::string& name) {
    compose_now();
    const std::string png = file(name);
    EXPECT_EQ(graphicstest::screenshot(png), 0);
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> panel = graphicstest::read_picture(png, &w, &h);
    EXPECT_EQ(w, kPanelW);
    EXPECT_EQ(h, kPanelH);
    std::printf("screenshot %s\n", png.c_str());
    return panel;
  }

  // The panel against each of ffmpeg's frames of the stream over the
  // pixels `keep` marks: the best frame's index and dB, and the dB of the
  // frames beside it.
  struct Match {
    size_t frame = 0;
    double db = 0, before = 0, after = 0;
  };
  Match best_frame(const std::vector<uint32_t>& panel, const std::vector<bool>& keep) {
    ovlk::FfmpegFrames ffmpeg(ts_, kPanelW, kPanelH);
    std::vector<double> db;
    for (std::vector<uint8_t> f = ffmpeg.next(); !f.empty(); f = ffmpeg.next())
      db.push_back(ovlk::panel_psnr(panel, f, keep));
    Match m;
    if (db.empty()) return m;
    m.frame = static_cast<size_t>(std::max_element(db.begin(), db.end()) - db.begin());
    m.db = db[m.frame];
    m.before = m.frame > 0 ? db[m.frame - 1] : 0;
    m.after = m.frame + 1 < db.size() ? db[m.frame + 1] : 0;
    return m;
  }

  // What tesseract reads as one line of the panel's screenshot `png` in
  // the plane rectangle (x, y, width, height): light text on dark, made dark
  // on light and enlarged.
  std::string read_line(const std::string& png, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    const uint32_t px = x * kPanelW / pmcm_global().osdWidth, py = y * kPanelH / pmcm_global().osdHeight;
    const uint32_t pw = width * kPanelW / pmcm_global().osdWidth, ph = height * kPanelH / pmcm_global().osdHeight;
    char crop[64];
    std::snprintf(crop, sizeof crop, "%ux%u+%u+%u", pw, ph, px, py);
    const std::string cut = dir_ + "line.png";
    EXPECT_TRUE(graphicstest::run(graphicstest::convert() + " " + png + " -crop " + crop +
                                  " +repage -colorspace Gray -negate -bordercolor white -border 20 " + cut));
    std::string text;
    graphicstest::run("tesseract " + cut + " - --psm 7 2>/dev/null", &text);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\f')) text.pop_back();
    return text;
  }

  // Service 1's captions as Debian zvbi's zvbi-atsc-cc prints them, a line a
  // row without the spaces after its text.
  std::vector<std::string> zvbi_service_one() {
    const std::string conf = dir_ + "channels.conf", out = dir_ + "s1.txt";
    std::ofstream(conf) << "TEST:57028615:8VSB:256:257:1\n";
    graphicstest::run("zvbi-atsc-cc --atsc -T -e " + conf + " -p -9 " + out + " TEST < " + ts_ + " > /dev/null 2>&1");
    std::vector<std::string> lines;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
      while (!line.empty() && line.back() == ' ') line.pop_back();  // it prints all 32 columns
      lines.push_back(line);
    }
    return lines;
  }

  // The plane's pixel under a panel pixel (the plane fills the panel).
  static uint32_t plane_x(uint32_t x) { return x * pmcm_global().osdWidth / kPanelW; }
  static uint32_t plane_y(uint32_t y) { return y * pmcm_global().osdHeight / kPanelH; }
  static uint32_t plane(uint32_t x, uint32_t y) { return buffer_pixel(shown_buffer(), x, y); }

  uint32_t pmcm_ = 0;
  uint32_t handle_ = 0;
  std::string dir_, ts_;
};

TEST_F(CaptionScreen, TheWindowsOfThePlayingStreamLieOverItsPictureAndTheEraseLeavesThePictureAlone) {
  adcctest::VideoPath& path = adcctest::VideoPath::get();
  tspftest::set_stamp(tspftest::Stamp::kAdvance);  // the processor's busy waits end
  ASSERT_EQ(path.open(kVideoPid, false, DISP_VLINE_BIT[0]), 0);
  tspftest::set_stamp(tspftest::Stamp::kReal);
  AdccInstance* inst = start_captions();
  ASSERT_NE(inst, nullptr);
  const uint32_t stored_before = chip::mpeg::stats(0).stored;
  ASSERT_EQ(path.start(), 0);
  ASSERT_TRUE(chip::tsp_packet::play(chip::tsp_packet::kPortB, ts_.c_str()));

  // The first caption of service 1 (two rows in window 0) while a dozen
  // pictures have been decoded: its window is drawn and on the plane.
  AdccWindow* w = nullptr;
  ASSERT_TRUE(play_until(
      inst,
      [&] {
        AdccService* s = adccStream_GetService(inst, kService);
        w = s ? s->windows[0] : nullptr;
        return w && w->surface && w->surface->node.inEnvironment && w->grid->rows[1]->cells[0].code == 'S' &&
               chip::mpeg::stats(0).stored - stored_before >= 12;
      },
      5000))
      << "stored " << chip::mpeg::stats(0).stored - stored_before;
  ASSERT_NE(chip::reg_peek(0x1220) & 0x80u, 0u) << "OV0 reads the decoder's tiled store";
  EXPECT_EQ(inst->render->area, ADCC_AREA_D) << "a 708 service on a 16:9 plane";

  const std::vector<uint32_t> panel = screenshot("captions.png");
  ASSERT_EQ(panel.size(), size_t{kPanelW} * kPanelH);
  settle();
  const PmcmEnvNode& n = w->surface->node;
  const Rect r{n.x, n.y, n.area->width, n.area->height};
  // Anchor (10, 20), point 0, in area D of 803 x 450 at (79, 64): the units
  // of 159 columns and 74 rows, rounded to the pixel.
  const uint32_t columns = inst->wide_708[kService] ? 209u : 159u;  // the service's wide flag
  EXPECT_EQ(r.x, 79u + ((20u * ((803u << 16) / columns) + 0x8000u) >> 16));
  EXPECT_EQ(r.y, 64u + ((10u * ((450u << 16) / 74u) + 0x8000u) >> 16));
  ASSERT_GT(r.width, 0u);
  ASSERT_GT(r.height, 0u);
  const uint32_t fill = adcc_argb32(w->fill_color);
  ASSERT_EQ(fill >> 24, 0xFFu) << "window style 1: a solid fill";

  // The plane: the fill covers exactly the window's rectangle.
  for (uint32_t y = r.y - 2; y < r.y + r.height + 2; ++y) {
    for (uint32_t x = r.x - 2; x < r.x + r.width + 2; ++x) {
      const uint32_t alpha = plane(x, y) >> 24;
      ASSERT_EQ(alpha, r.holds(x, y) ? 0xFFu : 0u) << "plane " << x << "," << y;
    }
  }
  // The panel: inside the rectangle the fill's colour or text; every text
  // pixel inside the band and drawn width of its row, text on both rows.
  const AdccWindowSurface& ws = *w->surface;
  const uint32_t rows = w->grid->row_buffers - 1u;
  std::vector<uint32_t> text_in_row(rows, 0);
  std::vector<bool> around(panel.size(), true);
  for (uint32_t py = 0; py < kPanelH; ++py) {
    for (uint32_t px = 0; px < kPanelW; ++px) {
      const uint32_t x = plane_x(px), y = plane_y(py);
      if (!r.holds(x, y)) continue;
      around[size_t{py} * kPanelW + px] = false;
      const uint32_t p = panel[size_t{py} * kPanelW + px];
      if (p == (fill & 0xFFFFFFu)) continue;
      bool placed = false;
      for (uint32_t row = 0; row < rows && !placed; ++row) {
        // A left-justified row lies from the window's left edge to its drawn
        // width; a justified one where its rectangle says.
        const AdccRow& line = *w->grid->rows[row];
        const uint32_t top = r.y + line.y, height = line.height;
        const uint32_t left = r.x + (ws.copy_mode ? ws.rows[row].src_x : 0u);
        const uint32_t width = ws.copy_mode ? ws.rows[row].width : line.drawn_width;
        if (y >= top && y < top + height && x >= left && x < left + width) {
          ++text_in_row[row];
          placed = true;
        }
      }
      ASSERT_TRUE(placed) << "a text pixel outside its row at panel " << px << "," << py;
    }
  }
  for (uint32_t row = 0; row < rows; ++row) EXPECT_GT(text_in_row[row], 100u) << "row " << row << "'s text";
  // The rows as tesseract reads them off the screen: the window's grid, and
  // the first caption zvbi-atsc-cc reads from the same stream.
  const std::vector<std::string> zvbi = zvbi_service_one();
  ASSERT_GE(zvbi.size(), rows) << "zvbi-atsc-cc (Debian zvbi)";
  for (uint32_t row = 0; row < rows; ++row) {
    const AdccRow& line = *w->grid->rows[row];
    std::string grid;
    for (uint32_t c = 0; c < w->grid->columns && line.cells[c].code; ++c) grid += static_cast<char>(line.cells[c].code);
    const std::string seen = read_line(file("captions.png"), r.x, r.y + line.y, r.width, line.height);
    EXPECT_EQ(seen, grid) << "row " << row << " on the screen";
    EXPECT_EQ(seen, zvbi[row]) << "row " << row << " as zvbi-atsc-cc reads it";
  }
  // Around the window the panel is the video: ffmpeg's frame.
  const Match m = best_frame(panel, around);
  std::printf("the panel around the caption against ffmpeg's frame %zu: %.2f dB (%.2f, %.2f beside it)\n", m.frame,
              m.db, m.before, m.after);
  EXPECT_GE(m.db, 30.0);
  EXPECT_LT(m.before, m.db);
  EXPECT_LT(m.after, m.db);

  // The stream ends: no user data for 400 ms resets the service, whose
  // windows go; the last picture stays on OV0.
  const uint32_t packets = chip::tsp_packet::packet_count(chip::tsp_packet::kPortB);
  ASSERT_TRUE(play_until(
      inst,
      [&] {
        AdccService* s = adccStream_GetService(inst, kService);
        const bool windows = s && std::any_of(std::begin(s->windows), std::end(s->windows),
                                              [](const AdccWindow* x) { return x != nullptr; });
        return chip::tsp_packet::packets_played(chip::tsp_packet::kPortB) == packets &&
               chip::mpeg::stats(0).stored - stored_before >= 89 && !windows;
      },
      10000));
  const std::vector<uint32_t> after = screenshot("erased.png");
  ASSERT_EQ(after.size(), panel.size());
  settle();
  for (uint32_t y = 0; y < pmcm_global().osdHeight; y += 2) {
    for (uint32_t x = 0; x < pmcm_global().osdWidth; x += 2) ASSERT_EQ(plane(x, y) >> 24, 0u) << x << "," << y;
  }
  const Match e = best_frame(after, std::vector<bool>(after.size(), true));
  std::printf("the panel after the erase against ffmpeg's frame %zu: %.2f dB\n", e.frame, e.db);
  EXPECT_GE(e.db, 30.0) << "no caption pixel: the whole panel is the picture";
  EXPECT_GE(e.frame, 80u) << "the stream's last pictures";
  path.stop();
}

}  // namespace
