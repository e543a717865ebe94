// The caption decoder on a generated transport stream: the test-only
// generator (testing/gen_caption_stream.py) writes a CEA-708 script for
// services 1 and 2 and CEA-608 pairs as A/53 cc_data after each picture
// header of testdata/ts/atsc-av-psip.ts's video and remuxes it. Each
// picture's user data, taken from the stream's video, becomes a record as
// the video decoder writes it, queued by its presentation time and
// released at its picture; the captions of service 1 are compared line for
// line with Debian zvbi's zvbi-atsc-cc on the same stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/steps/step_journal.h"
#include "tvapp/TMW/ADCC/adcc_testing.h"
#include "tvapp/TMW/ADCC/decode/adccDecode_testing.h"

namespace {

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream f(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(f, line);) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// A window's rows as text, blank rows left out.
std::vector<std::string> text_of(const AdccWindow* w) {
  std::vector<std::string> rows;
  if (!w) return rows;
  for (std::string r : adcctest::rows_of(w)) {
    for (char& c : r) {
      if (c == '.') c = ' ';
    }
    while (!r.empty() && r.back() == ' ') r.pop_back();
    if (!r.empty()) rows.push_back(r);
  }
  return rows;
}

class CaptionStream : public adcctest::Captions {
 protected:
  void SetUp() override {
    Captions::SetUp();
    dir_ = testing::TempDir() + "adcc_stream_" + std::to_string(getpid()) + "/";
    ASSERT_TRUE(run("mkdir -p " + dir_));
    ts_ = dir_ + "captions.ts";
    ASSERT_TRUE(run(std::string(VYR_PYTHON3) + " " + VYR_CAPTION_GENERATOR + " " + VYR_DATA_DIR +
                    "/ts/atsc-av-psip.ts " + ts_))
        << "the generator";
    const std::string es = dir_ + "video.m2v";
    ASSERT_TRUE(run("ffmpeg -v error -y -i " + ts_ + " -map 0:v -c copy -f mpeg2video " + es));
    pictures_ = adcctest::picture_user_data(read_file(es));
    ASSERT_EQ(pictures_.size(), 90u);
  }
  void TearDown() override {
    run("rm -rf " + dir_);
    Captions::TearDown();
  }

  // Plays every picture through an instance showing the 708 service; the
  // window's rows each time the caption is cleared.
  std::vector<std::string> play(uint32_t service, uint32_t window_id) {
    const uint32_t h = open(0, 0);
    AdccInstance* inst = instance(h);
    EXPECT_NE(inst, nullptr);
    if (!inst) return {};
    inst->selected_708 = static_cast<uint8_t>(service);
    EXPECT_EQ(start(h, 0), 0);
    EXPECT_EQ(adcc_decode_render_on(inst), 0);
    EXPECT_EQ(adcc_decode_set_frame_rate(inst, 4), 0);  // 29.97 Hz
    std::vector<std::vector<uint8_t>> records;
    std::vector<std::string> shown, lines;
    uint32_t pts = 129003;
    adcc_user_data_notice(inst, 1, pts - 3003);
    for (size_t k = 0; k < pictures_.size(); ++k, pts += 3003) {
      records.push_back(adcctest::user_data_record(pictures_[k], pts, {static_cast<uint32_t>(k), 3, 0, 0}));
      adcc_queue_record(inst, records.back().data(), static_cast<uint32_t>(records.back().size()), false);
      adcc_user_data_notice(inst, 1, pts);  // the picture is shown
      AdccService* s = adccStream_GetService(inst, service);
      const std::vector<std::string> now = text_of(s ? s->windows[window_id] : nullptr);
      if (now.empty() && !shown.empty()) lines.insert(lines.end(), shown.begin(), shown.end());
      shown = now;
    }
    EXPECT_EQ(ADCC_Terminate(h), 0);
    return lines;
  }

  std::string dir_, ts_;
  std::vector<std::vector<uint8_t>> pictures_;
};

TEST_F(CaptionStream, ServiceOneEqualsZvbiAtscCc) {
  const std::string conf = dir_ + "channels.conf", out = dir_ + "s1.txt";
  { std::ofstream(conf) << "TEST:57028615:8VSB:256:257:1\n"; }
  ASSERT_TRUE(run("zvbi-atsc-cc --atsc -T -e " + conf + " -p -9 " + out + " TEST < " + ts_ + " > /dev/null 2>&1") ||
              !read_lines(out).empty())
      << "zvbi-atsc-cc (Debian zvbi)";
  const std::vector<std::string> zvbi = read_lines(out);
  ASSERT_EQ(zvbi.size(), 6u) << "three captions of two rows";
  EXPECT_EQ(play(1, 0), zvbi);
}

TEST_F(CaptionStream, ServiceTwoShowsItsScript) {
  // zvbi-atsc-cc of Debian prints no text of service 2; its captions are
  // the generator's script.
  const std::vector<std::string> expected = {"SERVICE TWO SAYS HI", "ROW TWO OF TWO", "   AND THREE", "TWO IS DONE"};
  EXPECT_EQ(play(2, 1), expected);
}

TEST_F(CaptionStream, TheLine21PairsOfTheStreamReachTheLine21Decoder) {
  const uint32_t h = open(0, 0);
  AdccInstance* inst = instance(h);
  ASSERT_NE(inst, nullptr);
  ASSERT_EQ(start(h, 0), 0);
  ASSERT_EQ(adcc_decode_set_frame_rate(inst, 4), 0);
  steps::clear();
  for (size_t k = 0; k < pictures_.size(); ++k) {
    const std::vector<uint8_t> r = adcctest::user_data_record(pictures_[k], 0, {static_cast<uint32_t>(k), 3, 0, 0});
    EXPECT_EQ(adcc_parse_user_data(inst, inst->decode, r.data(), static_cast<uint32_t>(r.size())), 0) << k;
  }
  // Pictures 2-4 carry 0x14 0x20 twice, 'H' 'I', 0x14 0x2F twice (odd parity).
  EXPECT_EQ(steps::count("adcc_line21_decode"), 5u);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("adcc_line21_decode", &e));
  EXPECT_EQ(e.words[1], 1u);
  EXPECT_EQ(e.words[2], 0x94u);
  EXPECT_EQ(e.words[3], 0x2Fu);
}

}  // namespace
