// The TD1636F tuner driver: the PLL bytes for every US ATSC and cable centre
// frequency of Debian's dtv-scan-tables, the band edges, the analogue
// offset and the status record, its control operations and its script.
#include "tvapp/chiplib/frontend/hal/hal_td1636.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tvapp/chiplib/frontend/frontend_testing.h"
#include "tvapp/chiplib/frontend/hal/hal.h"

namespace {

using fetest::calls;
using fetest::clear_calls;

// Tunings run through the framework and the hal down to the recording chip driver, whose log shows
// the I2C bytes that would have reached the tuner.
class Td1636 : public fetest::FrontendBoard {
 protected:
  void SetUp() override {
    // The order matters: the machine must exist before the framework is initialised, and
    // initialisation registers the tuner that the lookup at the end needs.
    start();
    initialize();
    fat_ = open_fat();
    ASSERT_EQ(scdGetTunerFromInstance(kHalTunerTd1636f, &tuner_), 0u);
  }
  // The bytes the tuner sent for one tuning, as "0C A0 C2 11".
  std::string tune(uint32_t hz, uint32_t format) {
    // The log is emptied first so that only the transfers of this tuning are counted.
    clear_calls();
    EXPECT_EQ(scdSetTunerFrequency(fat_, hz, format), 0u) << hz;
    auto sent = fetest::calls_starting("WriteI2C ");
    // A tuning must cause exactly one write. Any other number yields a text that can match no byte
    // string, so the caller's comparison fails and shows the count.
    if (sent.size() != 1) return "<" + std::to_string(sent.size()) + " transfers>";
    // sizeof includes the terminating zero, hence the minus one: 12 characters are cut off. The
    // address in that prefix is dropped without being compared.
    return sent[0].substr(sizeof("WriteI2C C0 ") - 1);
  }
  std::string status_of(Td1636Status* s) {
    // The driver refuses the record unless its size is filled in before the call.
    s->size = sizeof *s;
    uint32_t r = scdTunerIOCTL(tuner_, kTunerIoctlStatus, s, nullptr);
    return r == 0 ? "" : "status answered " + std::to_string(r);
  }
  SCD_HANDLE fat_ = nullptr;
  SCD_HANDLE tuner_ = nullptr;
};

// The tuner's bytes as the data sheet gives them: a 15-bit divider in steps
// of 31.25 kHz above the IF (plus 100 kHz for analogue pictures), rounded
// to the nearest step, the control byte and the band.
std::string expected_bytes(uint32_t hz, bool analog) {
  // The numbers are written out instead of taken from the driver's header, so a changed constant
  // there makes the tests fail. For 177 MHz digital, 221,015,625 / 31,250 gives 7072, or 0x1BA0,
  // and the result is "1B A0 C2 12".
  uint64_t n = (uint64_t{hz} + 44000000 + (analog ? 100000 : 0) + 15625) / 31250;
  uint8_t band = hz < 164000100 ? 0x11 : hz > 458000099 ? 0x14 : 0x12;
  uint8_t b[4] = {static_cast<uint8_t>((n >> 8) & 0x7F), static_cast<uint8_t>(n), 0xC2, band};
  return fetest::hex_bytes(b, 4);
}

struct Channel {
  // The file the channel came from, used only in failure messages.
  std::string table;
  uint32_t hz;
  uint32_t format;
};

// Every channel of the US centre-frequency tables, with its modulation.
std::vector<Channel> us_centre_frequencies(int* tables) {
  std::vector<Channel> out;
  *tables = 0;
  DIR* dir = opendir(VYR_DVB_TABLES_DIR);
  // A missing directory gives no channels and a table count of 0, which the test's first assertion
  // turns into a failure.
  if (!dir) return out;
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (name.rfind("us-", 0) == 0 && name.find("center") != std::string::npos) names.push_back(name);
  }
  closedir(dir);
  // readdir promises no order; sorting makes the channel order the same on every run.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::ifstream f(std::string(VYR_DVB_TABLES_DIR) + "/" + name);
    std::string line;
    // Declared per file, so a frequency without a modulation at the end of one table cannot carry
    // over into the next.
    uint32_t hz = 0;
    ++*tables;
    while (std::getline(f, line)) {
      std::istringstream words(line);
      std::string key, eq, value;
      // The lines of interest read as key, equals sign and value. Shorter lines leave the later
      // strings empty and match neither key below.
      words >> key >> eq >> value;
      if (key == "FREQUENCY") hz = static_cast<uint32_t>(std::stoul(value));
      // A channel is complete when its modulation follows its frequency. Clearing hz afterwards
      // allows one channel per frequency line.
      if (key == "MODULATION" && hz != 0) {
        // A modulation other than these two becomes format 0, which the test rejects with the
        // table and frequency named.
        uint32_t format = value == "VSB/8" ? SCD_MOD_FORMAT__8VSB : value == "QAM/256" ? SCD_MOD_FORMAT__256QAM : 0;
        out.push_back({name, hz, format});
        hz = 0;
      }
    }
  }
  return out;
}

TEST_F(Td1636, EveryUsAtscAndCableCentreFrequencyGivesItsDividerAndBand) {
  int tables = 0;
  const std::vector<Channel> channels = us_centre_frequencies(&tables);
  // These minimum counts keep the loops below from passing on an empty or nearly empty set of
  // tables.
  ASSERT_GE(tables, 8) << "Debian's dtv-scan-tables in " VYR_DVB_TABLES_DIR;
  ASSERT_GE(channels.size(), 800u);
  int bands[3] = {};
  for (const Channel& c : channels) {
    ASSERT_NE(c.format, 0u) << c.table << " " << c.hz;
    ASSERT_EQ(tune(c.hz, c.format), expected_bytes(c.hz, false)) << c.table << " " << c.hz;
    // The index uses the same limits as expected_bytes: 0 for the low band, 1 for the middle and 2
    // for the high.
    ++bands[c.hz < 164000100 ? 0 : c.hz > 458000099 ? 2 : 1];
  }
  // The product is positive only when no band's counter is zero.
  EXPECT_GT(bands[0] * bands[1] * bands[2], 0) << "all three bands are crossed";
  // The same channels carrying analogue pictures.
  for (const Channel& c : channels) {
    // The format from the table is ignored here, so only the 100 kHz offset separates these
    // dividers from those of the first pass.
    ASSERT_EQ(tune(c.hz, SCD_MOD_FORMAT__NTSC), expected_bytes(c.hz, true)) << c.table << " " << c.hz;
  }
}

TEST_F(Td1636, TheBandEdgesAndChannelTwo) {
  // Each pair of neighbouring frequencies shares one divider, so only the band byte may differ. At
  // 164,000,099 Hz the sum 208,015,724 divided by 31,250 gives 6656, or 0x1A00, and one hertz more
  // does not change that.
  struct Case {
    uint32_t hz;
    const char* bytes;
  };
  // clang-format off
  const Case cases[] = {
      {57000000, "0C A0 C2 11"},  // (57 + 44 MHz + 15,625) div 31,250 = 3232
      {164000099, "1A 00 C2 11"}, {164000100, "1A 00 C2 12"},
      {458000099, "3E C0 C2 12"}, {458000100, "3E C0 C2 14"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(tune(c.hz, SCD_MOD_FORMAT__8VSB), c.bytes) << c.hz;
}

TEST_F(Td1636, AnAnalogueFormatAddsOneHundredKilohertzAndTheStatusRecordTellsIt) {
  // 55.25 MHz picture carrier: (55,250,000 + 44,100,000 + 15,625) div 31,250 = 3179.
  EXPECT_EQ(tune(55250000, SCD_MOD_FORMAT__NTSC), "0C 6B C2 11");
  Td1636Status s = {};
  // The record reports the tuning just made, with the offset already included in if_hz.
  ASSERT_EQ(status_of(&s), "");
  EXPECT_EQ(s.if_hz, 44100000u);
  EXPECT_EQ(s.offset_hz, 100000u);
  EXPECT_EQ(s.format, SCD_MOD_FORMAT__NTSC);
  EXPECT_EQ(s.programmed, 1);

  EXPECT_EQ(tune(55250000, SCD_MOD_FORMAT__PAL_I), "0C 6B C2 11");
  EXPECT_EQ(tune(55250000, 29), "0C 6B C2 11") << "the last analogue format";
  // Format 30 is the first value past the analogue range. Tuning it after an analogue format also
  // shows that the offset returns to zero.
  EXPECT_EQ(tune(57000000, 30), "0C A0 C2 11") << "COFDM is digital";
  ASSERT_EQ(status_of(&s), "");
  EXPECT_EQ(s.if_hz, 44000000u);
  EXPECT_EQ(s.offset_hz, 0u);
  EXPECT_EQ(s.format, 30);

  // One byte short of the real size, which the driver answers with its bad-argument code, 3.
  s.size = 11;
  EXPECT_EQ(scdTunerIOCTL(tuner_, kTunerIoctlStatus, &s, nullptr), 3u);
}

TEST_F(Td1636, ControlOperationsAndTheFrequencyRange) {
  uint32_t format = SCD_MOD_FORMAT__64QAM;
  // This operation takes its input through the last parameter, while the others here use `data`.
  EXPECT_EQ(scdTunerIOCTL(tuner_, kTunerIoctlSetFormat, nullptr, &format), 0u);
  Td1636Status s = {};
  ASSERT_EQ(status_of(&s), "");
  // Only the format is checked, because the driver's state outlives the fixture and the other
  // fields may still hold an earlier test's tuning.
  EXPECT_EQ(s.format, SCD_MOD_FORMAT__64QAM);

  const uint32_t* model = nullptr;
  EXPECT_EQ(scdTunerIOCTL(tuner_, kTunerIoctlModel, &model, nullptr), 0u);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(*model, 1636u);
  const int32_t* script = nullptr;
  EXPECT_EQ(scdTunerIOCTL(tuner_, kTunerIoctlTuningScript, &script, nullptr), 0u);
  EXPECT_EQ(script, TD1636_AGC_SCRIPT);
  // A command the driver does not know answers 1.
  EXPECT_EQ(scdTunerIOCTL(tuner_, 7, &script, nullptr), 1u);

  // The tuner handle points to the framework's entry, so its operations can be called directly,
  // without the framework in between.
  const TunerOperationTable& ops = static_cast<ScdTunerEntry*>(tuner_)->operations;
  ASSERT_NE(ops.CheckFrequency, nullptr);
  EXPECT_EQ(ops.Init, nullptr);
  EXPECT_EQ(ops.Deinit, nullptr);
  // Each row is a frequency and the expected answer, one hertz on either side of both limits.
  const uint32_t edges[][2] = {{49999999, 1}, {50000000, 0}, {1000000000, 0}, {1000000001, 1}};
  for (const auto& e : edges) EXPECT_EQ(ops.CheckFrequency(tuner_, e[0]), e[1]) << e[0];
}

// The script's structure: sections by event, register lists and parameter
// blocks, read as the demodulator driver reads it.
TEST(Td1636Script, HoldsTheSectionsListsAndBlockOfTheTuner) {
  struct Part {
    int32_t marker;
    std::vector<int32_t> words;
  };
  std::vector<Part> parts;
  uint32_t i = 0;
  for (; i < kTd1636AgcScriptWords && TD1636_AGC_SCRIPT[i] != -100; ++i) {
    int32_t w = TD1636_AGC_SCRIPT[i];
    // A negative word opens a new part, except within the first ten words after marker -3, which
    // are taken as data whatever their sign. The word after those ten, -21, is a marker again.
    if (w < 0 && !(parts.size() && parts.back().marker == -3 && parts.back().words.size() < 10)) {
      parts.push_back({w, {}});
    } else {
      // A value ahead of the first marker would belong to no part.
      ASSERT_FALSE(parts.empty());
      parts.back().words.push_back(w);
    }
  }
  // The loop stops at the first -100, so this holds only if that word is also the last one
  // counted.
  ASSERT_EQ(i + 1, kTd1636AgcScriptWords) << "ends with -100 as its last word";
  std::vector<int32_t> markers;
  for (const Part& p : parts) markers.push_back(p.marker);
  EXPECT_EQ(markers, (std::vector<int32_t>{-200, -12, -13, -14, -29, -30, -300, -15, -31,  -32, -400,
                                           -16,  -33, -34, -3,  -21, -20, -27,  -28, -500, -600}));
  auto pairs_of = [&](int32_t marker) {
    // An absent marker and an empty list both give an empty vector; the check of the marker
    // sequence above is what proves the empty lists are present.
    for (const Part& p : parts) {
      if (p.marker == marker) return p.words;
    }
    return std::vector<int32_t>{};
  };
  EXPECT_EQ(pairs_of(-200), (std::vector<int32_t>{0xF101, 0, 0xF100, 0, 0xF117, 7, 0xF106, 0,  0xF10D, 0,
                                                  0xF103, 0, 0xF11C, 0, 0xF11D, 0, 0xF102, 96, 0xF101, 4}));
  const std::vector<int32_t> list29 = {0xF102, 96,     0xF117, 7,      0xF108, 34,     0xF115,
                                       51,     0xF106, 53,     0xF10D, 21,     0xF103, 4};
  const std::vector<int32_t> list30 = {0xF115, 0, 0xF106, 0, 0xF10D, 0, 0xF103, 0};
  for (int32_t m : {-29, -31, -33}) EXPECT_EQ(pairs_of(m), list29) << m;
  for (int32_t m : {-30, -32, -34}) EXPECT_EQ(pairs_of(m), list30) << m;
  for (int32_t m : {-12, -13, -14, -15, -16}) EXPECT_EQ(pairs_of(m), (std::vector<int32_t>{0xF102, 96})) << m;
  EXPECT_EQ(pairs_of(-300), pairs_of(-400));
  EXPECT_EQ(pairs_of(-300).size(), 20u);
  EXPECT_EQ(pairs_of(-3), (std::vector<int32_t>{1, 50, 24, 106, 24, 106, 24, 106, 24, 106}));
  for (int32_t m : {-21, -20, -27, -28}) EXPECT_TRUE(pairs_of(m).empty()) << m;

  const std::vector<int32_t> ev500 = pairs_of(-500), ev600 = pairs_of(-600);
  // Each register write is two words. The 112 writes are 110 from address ranges (4 + 2 + 35 + 2 +
  // 64 + 2 + 1) and two with fixed values.
  ASSERT_EQ(ev500.size(), 2u * 112);
  // Here the ranges give 4 + 2 + 37 + 2 + 1 = 46 writes, and one fixed write follows.
  ASSERT_EQ(ev600.size(), 2u * 47);
  EXPECT_EQ(ev500[0], 0xF0B2);
  EXPECT_EQ(std::count(ev500.begin(), ev500.end(), 0xB610), 1);
  EXPECT_EQ(std::vector<int32_t>(ev500.end() - 4, ev500.end()), (std::vector<int32_t>{0xF101, 4, 0xFB39, 240}));
  EXPECT_EQ(std::vector<int32_t>(ev600.end() - 4, ev600.end()), (std::vector<int32_t>{0xFB31, 0x31, 0xF101, 4}));
  // Steps of two visit the address of each pair and skip its value.
  for (size_t k = 0; k < ev600.size(); k += 2) EXPECT_GT(ev600[k], 0) << "register addresses only";
  // The calibration placeholders: each register's low address byte.
  for (size_t k = 0; k < 2 * 110; k += 2) EXPECT_EQ(ev500[k + 1], ev500[k] & 0xFF) << std::hex << ev500[k];
  // The last pair is left out because its value is the fixed 4, not the low byte of 0xF101.
  for (size_t k = 0; k < 2 * 46; k += 2) EXPECT_EQ(ev600[k + 1], ev600[k] & 0xFF) << std::hex << ev600[k];
}

}  // namespace
