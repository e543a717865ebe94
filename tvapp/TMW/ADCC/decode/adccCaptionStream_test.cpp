// The caption decoder on a generated transport stream: the test-only
// generator (testing/gen_caption_stream.py) writes a CEA-708 script for
// services 1 and 2 and CEA-608 pairs as A/53 cc_data after each picture
// header of testdata/ts/atsc-av-psip.ts's video and remuxes it. The stream
// plays into port B through the demultiplexer's PID filter and a
// stream-interface FIFO into video decoder 0, whose model parses each
// picture's user data into its FIFO; the decoder host writes the records
// into the caption decoder's user-data buffer and reports them and the
// pictures shown. The captions of service 1 are compared line for line
// with Debian zvbi's zvbi-atsc-cc on the same stream. The same user data,
// taken from the stream's video by the test and queued as the video
// decoder writes it, is checked the same way.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/board/board_clock.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/mpeg_model.h"
#include "platform/chip/models/transport/tsp_packet_model.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "tvapp/TMW/ADCC/adcc_testing.h"
#include "tvapp/TMW/ADCC/decode/adccDecode_testing.h"
#include "tvapp/TMW/ADCC/decode/testing/caption_video_testing.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/transport/tspf/hwl_tspf.h"
#include "tvapp/chiplib/transport/tspf/tspf_testing.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"

namespace {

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

// Takes the path down before the binary's machine goes (environments end
// in the reverse order of their registration, the machine's first).
class VideoPathEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { adcctest::VideoPath::get().close(); }
};
::testing::Environment* const g_video_path = ::testing::AddGlobalTestEnvironment(new VideoPathEnvironment);

class CaptionStream : public adcctest::Captions {
 protected:
  void SetUp() override {
    Captions::SetUp();
    dir_ = testing::TempDir() + "adcc_stream_" + std::to_string(getpid()) + "/";
    ASSERT_TRUE(run("mkdir -p " + dir_));
    ts_ = dir_ + "captions.ts";
    ASSERT_TRUE(adcctest::make_caption_stream(ts_)) << "the generator";
    const std::string es = dir_ + "video.m2v";
    ASSERT_TRUE(run("ffmpeg -v error -y -i " + ts_ + " -map 0:v -c copy -f mpeg2video " + es));
    pictures_ = adcctest::picture_user_data(adcctest::read_file(es));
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

  // Plays the stream through the transport path and the video decoder's
  // model into an instance showing the 708 service, the clock moving 2 ms
  // a step with every thread settled between steps; the window's rows
  // each time the caption is cleared.
  std::vector<std::string> play_stream(uint32_t service, uint32_t window_id) {
    // The picture's decoder is open before the captions start, as the
    // stream manager's is.
    adcctest::VideoPath& path = adcctest::VideoPath::get();
    tspftest::set_stamp(tspftest::Stamp::kAdvance);  // the processor's busy waits end
    EXPECT_EQ(path.open(0x100), 0);                  // ffmpeg's video PID of the remuxed stream
    tspftest::set_stamp(tspftest::Stamp::kReal);
    const uint32_t h = open(0, 0);
    AdccInstance* inst = instance(h);
    EXPECT_NE(inst, nullptr);
    if (!inst) return {};
    inst->selected_708 = static_cast<uint8_t>(service);
    EXPECT_EQ(start(h, 0), 0);
    EXPECT_EQ(adcc_decode_render_on(inst), 0);
    EXPECT_EQ(adcc_decode_set_frame_rate(inst, 4), 0);  // 29.97 Hz
    const uint32_t stored_before = chip::mpeg::stats(0).stored;
    EXPECT_EQ(path.start(), 0);
    EXPECT_TRUE(chip::tsp_packet::play(chip::tsp_packet::kPortB, ts_.c_str()));
    const uint32_t packets = chip::tsp_packet::packet_count(chip::tsp_packet::kPortB);
    std::vector<std::string> shown, lines;
    uint64_t end_ns = 0;
    for (int step = 0; step < 10000; ++step) {
      pc::advance(2'000'000);
      board::settle();
      if (!adcc_decode_take(inst->decode)) {
        ADD_FAILURE() << "the decodeLock";
        break;
      }
      AdccService* s = adccStream_GetService(inst, service);
      const std::vector<std::string> now = text_of(s ? s->windows[window_id] : nullptr);
      adcc_decode_give(inst->decode);
      if (now.empty() && !shown.empty()) lines.insert(lines.end(), shown.begin(), shown.end());
      shown = now;
      // Half a second more once the last packet went in and the last
      // picture but one was stored.
      if (!end_ns && chip::tsp_packet::packets_played(chip::tsp_packet::kPortB) == packets &&
          chip::mpeg::stats(0).stored - stored_before >= 89) {
        end_ns = pc::now_ns() + 500'000'000;
      }
      if (end_ns && pc::now_ns() >= end_ns) break;
    }
    EXPECT_NE(end_ns, 0u) << "played " << chip::tsp_packet::packets_played(chip::tsp_packet::kPortB) << " of "
                          << packets << " packets, stored " << chip::mpeg::stats(0).stored - stored_before
                          << " pictures"
                          << " starts " << chip::mpeg::stats(0).starts << " headers " << chip::mpeg::stats(0).pictures
                          << " decoded " << chip::mpeg::stats(0).decoded;
    EXPECT_EQ(chip::mpeg::stats(0).user_data_lost, 0u);
    EXPECT_EQ(inst->decode->queue_dropped, 0u);
    chip::tsp_packet::stop_playing(chip::tsp_packet::kPortB);
    path.stop();
    EXPECT_EQ(ADCC_Terminate(h), 0);
    // The decoder the picture keeps open writes no more records into the
    // caption decoder's freed buffer.
    HwlVdcUserDataConfig left{};
    EXPECT_EQ(HwlVdc_GetUserDataConfig(path.decoder(), &left), 0);
    EXPECT_EQ(left.size, 0u) << "user-data reports off with the caption decoder's context";
    return lines;
  }

  // Service 1's captions as Debian zvbi's zvbi-atsc-cc prints them.
  void zvbi_service_one(std::vector<std::string>* lines) {
    const std::string conf = dir_ + "channels.conf", out = dir_ + "s1.txt";
    {
      std::ofstream(conf) << "TEST:57028615:8VSB:256:257:1\n";
    }
    ASSERT_TRUE(run("zvbi-atsc-cc --atsc -T -e " + conf + " -p -9 " + out + " TEST < " + ts_ + " > /dev/null 2>&1") ||
                !read_lines(out).empty())
        << "zvbi-atsc-cc (Debian zvbi)";
    *lines = read_lines(out);
    ASSERT_EQ(lines->size(), 6u) << "three captions of two rows";
  }

  std::string dir_, ts_;
  std::vector<std::vector<uint8_t>> pictures_;
};

TEST_F(CaptionStream, ServiceOneEqualsZvbiAtscCc) {
  std::vector<std::string> zvbi;
  ASSERT_NO_FATAL_FAILURE(zvbi_service_one(&zvbi));
  EXPECT_EQ(play(1, 0), zvbi);
}

// The whole way: transport path, the decoder model's parse of each
// picture's user data, the decoder host's records and reports, the
// caption decoder's ordering by the pictures shown.
TEST_F(CaptionStream, ServiceOnePlayedThroughTheTransportPathEqualsZvbiAtscCc) {
  std::vector<std::string> zvbi;
  ASSERT_NO_FATAL_FAILURE(zvbi_service_one(&zvbi));
  EXPECT_EQ(play_stream(1, 0), zvbi);
}

TEST_F(CaptionStream, ServiceTwoPlayedThroughTheTransportPathShowsItsScript) {
  // zvbi-atsc-cc of Debian prints no text of service 2; its captions are
  // the generator's script.
  const std::vector<std::string> expected = {"SERVICE TWO SAYS HI", "ROW TWO OF TWO", "   AND THREE", "TWO IS DONE"};
  EXPECT_EQ(play_stream(2, 1), expected);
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
