// The stream manager's console commands, typed on board control's real
// console (its line interpreter hands an unknown line to board event 2):
// "dm" and "dmx" switching the panel's 60 and 59.94 Hz formats with the
// backlight off and on, the register dump's 119 lines, the kernel
// firmware's trace collected into a file (a second name keeps the first),
// the PIP window moved past the edge, an overlay disconnected, the leading
// commands leaving the line, refusals (a 300-character line, missing
// numbers, "fillimagebuf" without an image buffer); and the bitmap writer's
// padded rows, read back by python3-pil with the BT.601 colours.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "platform/fs/boardfs.h"
#include "platform/kernel/hostkernel.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/wait.h"
#include "tvapp/BCM/input/bcm_hostlink.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_entry.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/AVSM/avsm_testing.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"

namespace {

using avsmtest::Call;
using avsmtest::calls;
using avsmtest::count;
using avsmtest::expect_in_order;
using avsmtest::kAny;
using avsmtest::word;

class AvsmConsole : public avsmtest::Board {};

// A line typed on board control's console; what it left of the line (empty
// when a subscriber took it) and what was printed.
struct Typed {
  std::string left;
  std::string out;
};
Typed type(const std::string& line) {
  std::vector<char> text(line.begin(), line.end());
  text.push_back(0);
  Typed t;
  t.out = avsmtest::printed([&] { bcm_hostlink_ProcessMessage(text.data(), 1); });
  t.left = text.data();
  return t;
}

HWL_HANDLE primary_display() { return gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph.hVideodisplay; }

uint32_t display_mode() {
  uint32_t mode = 0;
  EXPECT_EQ(HwlDisp_GetMode(primary_display(), &mode), 0);
  return mode;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using vyrtest::eventually;

TEST_F(AvsmConsole, DmSwitchesThePanelBetween60And5994HzWithTheBacklightOffAndDmxIsDm) {
  in_child([] {
    avsmtest::initialise(0);
    // The panel's display alone, without its overlay chain (whose mode
    // change waits for the kernel's vertical blank).
    avsm_disconnect_video_display(&gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph);
    ASSERT_EQ(HwlDisp_SetMode(primary_display(), 95), 0);
    avsmtest::stand_in("BCM_SetDisplayBacklight");
    for (const auto& [line, mode] : {std::pair<std::string, uint32_t>{"dm", 101}, {"dmx", 95}, {"dm", 101}}) {
      steps::clear();
      Typed t;
      {
        avsmtest::Watch watch;
        t = type(line);
      }
      EXPECT_EQ(t.left, "") << line << ": taken by the stream manager";
      EXPECT_EQ(display_mode(), mode) << line;
      expect_in_order(calls(), {{"VyrCore_MutexLock", {gpAVSM->mutex}},
                                {"HwlDisp_GetMode", {word(primary_display())}},
                                {"BCM_SetDisplayBacklight", {0}},
                                {"HwlDisp_SetMode", {word(primary_display()), mode}},
                                {"BCM_SetDisplayBacklight", {1}}});
    }
    // A format without a 59.94 Hz twin stays.
    ASSERT_EQ(HwlDisp_SetMode(primary_display(), 46), 0);
    steps::clear();
    {
      avsmtest::Watch watch;
      type("dm");
    }
    EXPECT_EQ(display_mode(), 46u);
    EXPECT_EQ(count("BCM_SetDisplayBacklight"), 0u);
  });
}

TEST_F(AvsmConsole, TheAudioRegisterDumpPrints119Lines) {
  in_child([] {
    avsmtest::initialise(0);
    VyrCore_WriteReg32(0, 9220, 0x1234);
    const Typed t = type("regdumpaudio");
    EXPECT_EQ(t.left, "");
    std::vector<std::string> lines;
    std::istringstream in(t.out);
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("audioreg[", 0) == 0) lines.push_back(l);
    }
    ASSERT_EQ(lines.size(), 119u);
    EXPECT_EQ(lines.front().substr(0, 16), "audioreg[0x2400]");
    EXPECT_EQ(lines.back().substr(0, 16), "audioreg[0x25d8]");
    char expected[64];
    std::snprintf(expected, sizeof expected, "audioreg[0x2404]=0x%x", VyrCore_ReadReg32(0, 9220));
    EXPECT_EQ(lines[1], expected);
  });
}

TEST_F(AvsmConsole, TheFirmwaresTraceFillsTheFileAndASecondNameKeepsTheFirst) {
  in_child([] {
    avsmtest::initialise(0);
    // The files are paths of the set, beneath the board root.
    const std::string root = bfs::root();
    const std::string first = root + "/var/tmp/first.txt", second = root + "/var/tmp/second.txt";
    EXPECT_EQ(type("hkdtrace 1 /var/tmp/first.txt").left, "");
    EXPECT_EQ(type("hkdtrace 1 /var/tmp/second.txt").left, "") << "taken, but the first file stays";
    EXPECT_EQ(type("hkddbglevel 1").left, "");
    {
      HkCpu cpu;
      hki_printf(HKD_PRINT_INFO, "picture %d decoded\n", 42);
    }
    ASSERT_EQ(Hwl_HKDTraceFlush(gpAVSM->globalContext.chipHandle), 0);
    EXPECT_TRUE(eventually([&] { return file_text(first).find("picture 42 decoded") != std::string::npos; }))
        << file_text(first);
    EXPECT_EQ(access(second.c_str(), F_OK), -1) << "never opened";
    steps::clear();
    {
      avsmtest::Watch watch;
      type("hkdtrace 0");
    }
    EXPECT_EQ(count("Hwl_HKDTraceDisable"), 1u);
    // Stopped: a new start opens the new name.
    EXPECT_EQ(type("hkdtrace 1 /var/tmp/second.txt").left, "");
    EXPECT_EQ(access(second.c_str(), F_OK), 0);
    type("hkdtrace 0");
    std::remove(first.c_str());
    std::remove(second.c_str());
  });
}

TEST_F(AvsmConsole, ThePipWindowMovedPastTheEdgeStopsAtZeroWithItsDestinationCentred) {
  in_child([] {
    avsmtest::initialise(0);
    AVSM_VIDEO_OUTPUT& pip = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP];
    pip.graph.config.videoSizePosition = HWL_RECT{100, 300, 270, 480};
    pip.graph.config.destinationRect = HWL_RECT{110, 320, 250, 400};
    pip.connected = 1;
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(type("dxdypip -2000 5").left, "");
    }
    const AVSM_VIDEO_CONFIG& c = pip.graph.config;
    EXPECT_EQ(std::vector<uint32_t>({c.videoSizePosition.top, c.videoSizePosition.left}),
              std::vector<uint32_t>({105, 0}));
    EXPECT_EQ(std::vector<uint32_t>({c.destinationRect.top, c.destinationRect.left}), std::vector<uint32_t>({115, 40}))
        << "the top moved with the window, the left centred: (480 - 400) / 2";
    EXPECT_EQ(calls({"HwlOvl_SetDstWindow"}).at(0).words.at(0), word(pip.graph.hVideooverlay));
    // The PIP overlay disconnected from its display.
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(type("ovlconnect 1 0").left, "");
    }
    expect_in_order(calls(),
                    {{"HwlOvl_Disconnect", {word(pip.graph.hVideooverlay), HWL_DISP, word(pip.graph.hVideodisplay)}}});
  });
}

TEST_F(AvsmConsole, LeadingCommandsLeaveTheLineAndRefusedLinesChangeNothing) {
  in_child([] {
    avsmtest::initialise(0);
    steps::clear();
    Typed t;
    {
      avsmtest::Watch watch;
      t = type("videoblank 0 1");
    }
    EXPECT_EQ(t.left, "videoblank 0 1") << "left for the later subscribers";
    EXPECT_EQ(calls({"HwlIc_PcMutePicture"}).at(0).words,
              (std::vector<uint32_t>{word(gpAVSM->videoOutput[0].graph.hIC), 1}));
    // An unknown line stays.
    EXPECT_EQ(type("nosuchcommand 1").left, "nosuchcommand 1");
    // Too few numbers: refused, taken.
    t = type("ovlenable 1");
    EXPECT_EQ(t.left, "");
    EXPECT_NE(t.out.find("AVSM: \"ovlenable\" needs 2 argument(s)"), std::string::npos) << t.out;
    t = type("lbget 7");
    EXPECT_NE(t.out.find("AVSM: no window 7"), std::string::npos);
    // A 300-character line: refused whole.
    const std::string long_line = "pvct 1" + std::string(294, ' ');
    ASSERT_EQ(long_line.size(), 300u);
    t = type(long_line);
    EXPECT_EQ(t.left, long_line);
    EXPECT_NE(t.out.find("AVSM: console line longer than 255 characters refused"), std::string::npos) << t.out;
    EXPECT_EQ(avsm_dbg_vct_trace(), 0u);
    EXPECT_EQ(type("pvct 3").left, "");
    EXPECT_EQ(avsm_dbg_vct_trace(), 3u);
    // An over-long command word is read only up to its bound: the rest is no number.
    t = type("hkdtrace" + std::string(60, 'x') + " 1 /tmp/name");
    EXPECT_EQ(t.left, "");
    EXPECT_NE(t.out.find("AVSM: \"hkdtrace" + std::string(23, 'x') + "\" needs 1 argument to stop"), std::string::npos)
        << t.out;
    // No image buffer is named: nothing written at the pool's base.
    auto* pool = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1)) + avsm_vmem_base();
    std::memset(pool, 0x5A, 4096);
    t = type("fillimagebuf deadbeef");
    EXPECT_EQ(t.left, "");
    EXPECT_NE(t.out.find("AVSM: fillimagebuf: no image buffer is set, nothing written"), std::string::npos);
    EXPECT_EQ(pool[0], 0x5A);
    EXPECT_EQ(pool[4095], 0x5A);
  });
}

// ---- Bitmaps -----------------------------------------------------------------------------------------------

double clamp(double v) { return v >= 255 ? 255 : v <= 0 ? 0 : static_cast<int>(v + 0.5); }

TEST(AvsmBitmap, TheClampRoundsAndBoundsEachColour) {
  EXPECT_EQ(avsm_clamp_byte(255.0), 255);
  EXPECT_EQ(avsm_clamp_byte(300.0), 255);
  EXPECT_EQ(avsm_clamp_byte(0.0), 0);
  EXPECT_EQ(avsm_clamp_byte(-4.0), 0);
  EXPECT_EQ(avsm_clamp_byte(254.4), 254);
  EXPECT_EQ(avsm_clamp_byte(254.5), 255);
  EXPECT_EQ(avsm_clamp_byte(0.49), 0);
}

TEST_F(AvsmConsole, A1366x768DumpHasPaddedRowsAndOpensInPilWithTheBt601Colours) {
  in_child([] {
    avsmtest::initialise(0);
    constexpr uint32_t kWidth = 1366, kHeight = 768, kPitch = 2 * 1408;
    auto* base = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1));
    const uint32_t offset = avsm_vmem_base();
    // Y0 U Y1 V pairs: luma by column, chroma by row.
    for (uint32_t y = 0; y < kHeight; ++y) {
      uint8_t* row = base + offset + y * kPitch;
      for (uint32_t x = 0; x < kWidth; x += 2) {
        row[2 * x] = static_cast<uint8_t>(16 + x % 220);
        row[2 * x + 1] = static_cast<uint8_t>(y % 256);
        row[2 * x + 2] = static_cast<uint8_t>(16 + (x + 1) % 220);
        row[2 * x + 3] = static_cast<uint8_t>(255 - y % 256);
      }
    }
    char dir[] = "/tmp/avsm_bmpXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // The bitmap is a path of the set, beneath the board root.
    const std::string path = std::string(bfs::root()) + "/var/tmp/dump.bmp";
    avsmtest::printed([&] { avsm_DumpBufToBitmap(offset, kWidth, kHeight, kPitch, "/var/tmp/dump.bmp", 11); });
    const std::string bmp = file_text(path);
    const uint32_t row = (kWidth * 3 + 3) / 4 * 4;
    ASSERT_EQ(row, 4100u) << "1366 x 3 = 4098 padded to 4100";
    ASSERT_EQ(bmp.size(), 54u + row * kHeight);
    uint32_t file_size = 0, image_size = 0;
    std::memcpy(&file_size, bmp.data() + 2, 4);
    std::memcpy(&image_size, bmp.data() + 34, 4);
    EXPECT_EQ(file_size, bmp.size());
    EXPECT_EQ(image_size, row * kHeight);
    // Python's imaging library reads it back; every tenth pixel of every
    // seventh row against the BT.601 colours of the buffer.
    const std::string script = std::string(dir) + "/read.py";
    {
      std::ofstream py(script);
      py << "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGB')\n"
            "print(im.size[0], im.size[1])\n"
            "for y in range(0, im.size[1], 7):\n"
            "  for x in range(0, im.size[0], 10):\n"
            "    r, g, b = im.getpixel((x, y))\n"
            "    print(x, y, r, g, b)\n";
    }
    FILE* pipe = popen(("/usr/bin/python3 " + script + " " + path).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    unsigned w = 0, h = 0;
    ASSERT_EQ(std::fscanf(pipe, "%u %u", &w, &h), 2) << "python3-pil opened the file";
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    uint32_t checked = 0, wrong = 0;
    unsigned x = 0, y = 0, r = 0, g = 0, b = 0;
    while (std::fscanf(pipe, "%u %u %u %u %u", &x, &y, &r, &g, &b) == 5) {
      const uint8_t* pair = base + offset + y * kPitch + (x / 2) * 4;
      const double Y = 1.164 * (pair[(x & 1) ? 2 : 0] - 16), U = pair[1] - 128.0, V = pair[3] - 128.0;
      const bool same = r == clamp(Y + 1.596 * V) && g == clamp(Y - 0.813 * V - 0.391 * U) && b == clamp(Y + 2.018 * U);
      if (!same && wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << y << ": " << r << " " << g << " " << b;
      ++checked;
    }
    pclose(pipe);
    EXPECT_EQ(checked, ((kHeight + 6) / 7) * ((kWidth + 9) / 10));
    EXPECT_EQ(wrong, 0u);
    std::remove(script.c_str());
    std::remove(path.c_str());
    rmdir(dir);
  });
}

}  // namespace
