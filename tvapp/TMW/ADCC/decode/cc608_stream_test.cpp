// CC1 of the generated caption stream (testing/gen_caption_stream.py: A/53
// cc_data after each picture header of testdata/ts/atsc-av-psip.ts) played
// through the real line-21 decoder and compared with the CC1 text Debian
// zvbi's zvbi-atsc-cc prints for the same stream.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "tvapp/TMW/ADCC/adcc_testing.h"
#include "tvapp/TMW/ADCC/decode/adccDecode_testing.h"

namespace {

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream f(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(f, line);) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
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

class Line21Stream : public adcctest::Captions {};

TEST_F(Line21Stream, Cc1EqualsZvbiAtscCc) {
  const std::string dir = testing::TempDir() + "adcc_line21_" + std::to_string(getpid()) + "/";
  ASSERT_TRUE(run("mkdir -p " + dir));
  const std::string ts = dir + "captions.ts", es = dir + "video.m2v", conf = dir + "channels.conf";
  ASSERT_TRUE(run(std::string(VYR_PYTHON3) + " " + VYR_CAPTION_GENERATOR + " " + VYR_DATA_DIR + "/ts/atsc-av-psip.ts " +
                  ts));
  ASSERT_TRUE(run("ffmpeg -v error -y -i " + ts + " -map 0:v -c copy -f mpeg2video " + es));
  { std::ofstream(conf) << "TEST:57028615:8VSB:256:257:1\n"; }
  run("zvbi-atsc-cc --atsc -T -e " + conf + " -p -1 " + dir + "cc1.txt TEST < " + ts + " > /dev/null 2>&1");
  const std::vector<std::string> zvbi = lines_of(dir + "cc1.txt");
  ASSERT_FALSE(zvbi.empty()) << "zvbi-atsc-cc (Debian zvbi) printed no CC1";

  std::ifstream f(es, std::ios::binary);
  const std::vector<uint8_t> video((std::istreambuf_iterator<char>(f)), {});
  const std::vector<std::vector<uint8_t>> pictures = adcctest::picture_user_data(video);
  const uint32_t h = open(0, 0);
  AdccInstance* inst = instance(h);
  ASSERT_NE(inst, nullptr);
  ASSERT_EQ(start(h, 0), 0);
  ASSERT_EQ(adcc_decode_set_708(inst, 0), 0);  // the line-21 services are shown
  ASSERT_EQ(adcc_decode_render_on(inst), 0);
  ASSERT_EQ(adcc_decode_set_frame_rate(inst, 4), 0);
  adcc_decoder_thread_pause(inst->decode);
  std::vector<std::string> captions, before;
  for (size_t k = 0; k < pictures.size(); ++k) {
    const std::vector<uint8_t> r = adcctest::user_data_record(pictures[k], 0, {static_cast<uint32_t>(k), 3, 0, 0});
    ASSERT_TRUE(adcc_decode_take(inst->decode));
    EXPECT_EQ(adcc_parse_user_data(inst, inst->decode, r.data(), static_cast<uint32_t>(r.size())), 0);
    adcc_decode_give(inst->decode);
    const std::vector<std::string> now = shown(inst, 1);
    if (now != before && !now.empty()) captions.insert(captions.end(), now.begin(), now.end());
    before = now;
  }
  EXPECT_EQ(captions, zvbi);
  EXPECT_EQ(ADCC_Terminate(h), 0);
  run("rm -rf " + dir);
}

}  // namespace
