// CC1 and XDS of generated caption streams (testing/gen_caption_stream.py:
// A/53 cc_data after each picture header of testdata/ts/atsc-av-psip.ts,
// its short script and its longer CEA-608 one) played through the real
// line-21 decoder and compared with what Debian zvbi's zvbi-atsc-cc prints
// for the same stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "tvapp/TMW/ADCC/adcc_testing.h"
#include "tvapp/TMW/ADCC/decode/adccDecode_testing.h"

// The hook of the miscellaneous control codes' stand-in (cc608_test.cpp).
extern void (*g_misc_hook)(const Cc608Record* record, uint32_t code, bool after);

namespace {

// What the viewer reads of CC1 as the two tools print it: zvbi-atsc-cc a
// pop-on caption at its end of caption and a roll-up line when it is
// ended; ffmpeg's SRT every pop-on caption and the roll-up window as it is
// when a carriage return ends its bottom line.
std::vector<std::string> g_zvbi_view, g_ffmpeg_view;

std::string cells_text(const Cc608Record* r, uint32_t screen) {
  const int8_t slot = r->memory[r->displayed].slot[screen];
  std::string t;
  if (slot < 0) return t;
  for (uint16_t c : r->rows[slot].cells) t += c >= 0x20 && c < 0x80 ? static_cast<char>(c) : ' ';
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

void watch(const Cc608Record* r, uint32_t code, bool after) {
  if (r->service != 1) return;
  if (code == 0x2D && r->mode == CC608_ROLL_UP && !after) {
    g_zvbi_view.push_back(cells_text(r, r->base_row));
    for (uint32_t row = r->base_row + 1u - r->depth; row <= r->base_row; ++row) {
      const std::string t = cells_text(r, row);
      if (!t.empty()) g_ffmpeg_view.push_back(t);
    }
  }
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream f(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(f, line);) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The non-blank rows of every window of a service, by window id.
std::vector<std::string> shown(AdccInstance* inst, uint32_t service) {
  std::vector<std::string> rows;
  AdccService* s = adccStream_GetService(inst, service);
  for (uint32_t id = 0; s && id < ADCC_WINDOWS; ++id) {
    const AdccWindow* w = s->windows[id];
    if (!w || !w->definition.visible) continue;
    for (std::string r : adcctest::rows_of(w)) {
      for (char& c : r) {
        if (c == '.') c = ' ';
      }
      while (!r.empty() && r.back() == ' ') r.pop_back();
      if (!r.empty()) rows.push_back(r);
    }
  }
  return rows;
}

class Line21Stream : public adcctest::Captions {
 protected:
  void SetUp() override {
    Captions::SetUp();
    dir_ = testing::TempDir() + "adcc_line21_" + std::to_string(getpid()) + "/";
    ASSERT_TRUE(run("mkdir -p " + dir_));
  }
  void TearDown() override {
    run("rm -rf " + dir_);
    Captions::TearDown();
  }
  // Generates the stream (with the script argument) and zvbi-atsc-cc's
  // CC1 and XDS texts of it.
  void generate(const std::string& script) {
    ts_ = dir_ + "captions.ts";
    const std::string es = dir_ + "video.m2v", conf = dir_ + "channels.conf";
    ASSERT_TRUE(run(std::string(VYR_PYTHON3) + " " + VYR_CAPTION_GENERATOR + " " + VYR_DATA_DIR +
                    "/ts/atsc-av-psip.ts " + ts_ + " " + script));
    ASSERT_TRUE(run("ffmpeg -v error -y -i " + ts_ + " -map 0:v -c copy -f mpeg2video " + es));
    {
      std::ofstream(conf) << "TEST:57028615:8VSB:256:257:1\n";
    }
    run("zvbi-atsc-cc --atsc -T -e " + conf + " -p -1 " + dir_ + "cc1.txt -x -X " + dir_ + "xds.txt TEST < " + ts_ +
        " > /dev/null 2>&1");
    zvbi_cc1_ = lines_of(dir_ + "cc1.txt");
    // ffmpeg's CEA-608 decoder (lavfi movie source, subcc output) as SRT:
    // the text lines, markup removed.
    run("ffmpeg -v error -y -f lavfi -i \"movie=" + ts_ + "[out0+subcc]\" -map 0:s " + dir_ + "cc1.srt");
    bool inside = false;
    for (std::string line : lines_of(dir_ + "cc1.srt")) {
      const size_t open_tag = line.find("{\\an7}");
      if (open_tag != std::string::npos) {
        line = line.substr(open_tag + 6);
        inside = true;
      }
      if (!inside) continue;
      const size_t close_tag = line.find("</font>");
      if (close_tag != std::string::npos) {
        line.resize(close_tag);
        inside = false;
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      ffmpeg_cc1_.push_back(line);
    }
    zvbi_xds_ = lines_of(dir_ + "xds.txt");
    std::ifstream f(es, std::ios::binary);
    const std::vector<uint8_t> video((std::istreambuf_iterator<char>(f)), {});
    pictures_ = adcctest::picture_user_data(video);
  }
  // Plays every picture's user data through an instance showing CC1; the
  // rows shown each time they change.
  std::vector<std::string> play() {
    const uint32_t h = open(0, 0);
    inst_ = instance(h);
    EXPECT_NE(inst_, nullptr);
    if (!inst_) return {};
    EXPECT_EQ(start(h, 0), 0);
    EXPECT_EQ(adcc_decode_set_708(inst_, 0), 0);  // the line-21 services are shown
    EXPECT_EQ(adcc_decode_render_on(inst_), 0);
    EXPECT_EQ(adcc_decode_set_frame_rate(inst_, 4), 0);
    adcc_decoder_thread_pause(inst_->decode);
    std::vector<std::string> captions, before;
    for (size_t k = 0; k < pictures_.size(); ++k) {
      const std::vector<uint8_t> r = adcctest::user_data_record(pictures_[k], 0, {static_cast<uint32_t>(k), 3, 0, 0});
      EXPECT_TRUE(adcc_decode_take(inst_->decode));
      EXPECT_EQ(adcc_parse_user_data(inst_, inst_->decode, r.data(), static_cast<uint32_t>(r.size())), 0);
      adcc_decode_give(inst_->decode);
      const std::vector<std::string> now = shown(inst_, 1);
      if (now != before && !now.empty()) captions.insert(captions.end(), now.begin(), now.end());
      before = now;
    }
    return captions;
  }

  std::string dir_, ts_;
  std::vector<std::string> zvbi_cc1_, zvbi_xds_, ffmpeg_cc1_;
  std::vector<std::vector<uint8_t>> pictures_;
  AdccInstance* inst_ = nullptr;
};

TEST_F(Line21Stream, Cc1EqualsZvbiAtscCc) {
  generate("");
  ASSERT_FALSE(zvbi_cc1_.empty()) << "zvbi-atsc-cc (Debian zvbi) printed no CC1";
  EXPECT_EQ(play(), zvbi_cc1_);
}

TEST_F(Line21Stream, PopOnAndRollUpEqualZvbiAndFfmpegAndXdsEqualsZvbi) {
  generate("608");
  ASSERT_EQ(zvbi_cc1_.size(), 6u) << "zvbi-atsc-cc (Debian zvbi): three pop-on captions, three roll-up lines";
  g_zvbi_view.clear();
  g_ffmpeg_view.clear();
  g_misc_hook = watch;
  std::vector<std::string> popon = play();
  g_misc_hook = nullptr;
  popon.resize(popon.size() < 3 ? popon.size() : 3);  // the pop-on captions (the roll-up window follows)
  std::vector<std::string> zvbi_view = popon, ffmpeg_view = popon;
  zvbi_view.insert(zvbi_view.end(), g_zvbi_view.begin(), g_zvbi_view.end());
  ffmpeg_view.insert(ffmpeg_view.end(), g_ffmpeg_view.begin(), g_ffmpeg_view.end());
  EXPECT_EQ(zvbi_view, zvbi_cc1_);
  EXPECT_EQ(ffmpeg_view, ffmpeg_cc1_) << "ffmpeg's SRT of the same stream";
  const XdsState& x = inst_->decode->line21.xds;
  EXPECT_NE(std::find(zvbi_xds_.begin(), zvbi_xds_.end(), "%     CALL: " + std::string(x.call_letters)),
            zvbi_xds_.end())
      << x.call_letters;
  EXPECT_NE(std::find(zvbi_xds_.begin(), zvbi_xds_.end(), "%    TITLE: " + std::string(x.record[0].title)),
            zvbi_xds_.end())
      << x.record[0].title;
  const std::string length = "%   LENGTH: 0:00:00 of " + std::to_string(x.record[0].length_hours) + ":" +
                             (x.record[0].length_minutes < 10 ? "0" : "") + std::to_string(x.record[0].length_minutes) +
                             ":00";
  EXPECT_NE(std::find(zvbi_xds_.begin(), zvbi_xds_.end(), length), zvbi_xds_.end()) << length;
  EXPECT_EQ(x.record[0].length_valid, 1u);
  // zvbi-atsc-cc prints this advisory as not rated; the rating word is the
  // set's own (US TV parental guidelines, level 3).
  EXPECT_EQ(x.record[0].rating, 0x20300u);
}

}  // namespace
