// The microcode loader: the board's own file, files that are refused
// without touching the engine or the instance, and what the versions
// decide.
#include <cstring>
#include <string>

#include "tvapp/chiplib/transport/tspf/tspf_testing.h"

namespace tspftest {
namespace {

class TspfMicrocode : public TspfBoard {
 protected:
  void SetUp() override {
    TspfBoard::SetUp();
    if (HasFatalFailure()) return;
    h_ = open_instance();
    ASSERT_NE(h_, nullptr);
  }
  void TearDown() override {
    if (h_) {
      EXPECT_EQ(HwlTspf_Close(h_), 0);
    }
    TspfBoard::TearDown();
  }
  int load(const std::vector<uint8_t>& file, uint32_t type = HWL_STREAM_TRANSPORT) {
    return type == HWL_STREAM_TRANSPORT
               ? HwlTspf_LoadMicrocode(h_, file.data(), static_cast<uint32_t>(file.size()))
               : HwlTspf_LoadMicrocodeEx(h_, file.data(), static_cast<uint32_t>(file.size()), type);
  }
  std::vector<int32_t> version(uint32_t type, int* result) {
    int32_t v[3] = {0, 0, 0};
    *result = HwlTspf_GetMicrocodeVersion(h_, type, &v[0], &v[1], &v[2]);
    return {v[0], v[1], v[2]};
  }
  uint32_t parser(uint32_t which) const { return word(kTspfParsers + 4 * which); }
  HWL_HANDLE h_ = nullptr;
};

TEST_F(TspfMicrocode, TheBoardsFileLoadsAndStartsTheEngine) {
  const std::vector<uint8_t> file = board_microcode();
  ASSERT_EQ(file, mcefile::build()) << "the board carries the project's file";
  ASSERT_EQ(load(file), 0) << console_.text();
  EXPECT_TRUE(console_.contains("TSPF: validated M433 TS microcode version 2.0.1\n")) << console_.text();
  EXPECT_TRUE(console_.contains("TSPF: validated M433 PS microcode version 2.0.1\n"));
  EXPECT_TRUE(console_.contains("TSPF: microcode has MPEG1 playback fix\n"));
  EXPECT_FALSE(console_.contains("WARNING"));
  // The descriptor's dump: names padded, lengths in decimal.
  EXPECT_TRUE(console_.contains("TSPF: PSLoadAddr          =FFFFFFFF\n"));
  EXPECT_TRUE(
      console_.contains("TSPF: TSmicrocodeLength   =" + std::to_string(mcefile::descriptor_word(file, 3)) + "\n"));

  int r = -1;
  EXPECT_EQ(version(HWL_STREAM_TRANSPORT, &r), (std::vector<int32_t>{2, 0, 1}));
  EXPECT_EQ(r, 0);
  EXPECT_EQ(version(HWL_STREAM_PROGRAM, &r), (std::vector<int32_t>{2, 0, 1}));
  EXPECT_EQ(r, 0);
  EXPECT_EQ(version(HWL_STREAM_TRANSPORT | HWL_STREAM_PROGRAM, &r), (std::vector<int32_t>{-1, -1, -1}));
  EXPECT_EQ(r, HWL_TSPF_ERROR_NO_MICROCODE);
  EXPECT_EQ(word(kTspfLoadedTypes), HWL_STREAM_TRANSPORT | HWL_STREAM_PROGRAM);

  // The engine holds the image at its load address and runs it.
  const uint32_t n = mcefile::descriptor_word(file, 3);
  const uint32_t at = mcefile::descriptor_word(file, 2);
  EXPECT_EQ(chip::mce::last_load_address(), (uint32_t{file[at + 2]} & 7u) << 8 | file[at + 3]);
  EXPECT_EQ(chip::mce::last_load_address(), mcefile::kLoadAddress);
  EXPECT_EQ(chip::mce::last_load_count(), (n - 4 + 7) / 8);
  uint64_t first = 0;
  for (int i = 0; i < 8; ++i) first = first << 8 | file[at + 4 + i];
  EXPECT_EQ(chip::mce::code_word(mcefile::kLoadAddress), first);
  EXPECT_TRUE(chip::mce::running());
  EXPECT_EQ(chip::mce::data_byte(10), 1u);

  // Parser entries, distinct and below 0x800, and what the version decides.
  EXPECT_EQ(parser(kParserPes), uint32_t{mcefile::kPesParser});
  EXPECT_EQ(parser(kParserSec), uint32_t{mcefile::kSecParser});
  EXPECT_EQ(parser(kParserAux), uint32_t{mcefile::kAuxParser});
  EXPECT_EQ(parser(kParserPsStart), uint32_t{mcefile::kPsPipeParser}) << "no separate program-stream code";
  EXPECT_EQ(parser(kParserPipe1 + 3), mcefile::kPipeParser0 + 24u);
  EXPECT_EQ(parser(kParserTsStart), 0u);
  std::vector<uint32_t> entries;
  for (uint32_t p : {kParserPes, kParserSec, kParserAux, kParserGetByteCntxt, kParserSkipPes, kParserPipe1,
                     kParserPsStart, kParserPsPes, kParserPsSec, kParserAudioWa}) {
    EXPECT_LT(parser(p), 0x800u);
    for (uint32_t e : entries) EXPECT_NE(e, parser(p));
    entries.push_back(parser(p));
  }
  EXPECT_EQ(word(kTspfOptionWord), 8u);
  EXPECT_EQ(word(kTspfFeatureFlag), 1u);
  EXPECT_EQ(word(kTspfSevenOrFive), 7u);
  EXPECT_EQ(word(kTspfTimestampArea), 0x3Fu);
  EXPECT_EQ(word(kTspfInsertionArea), 0x3Du);
}

// A change to the project's file that makes the loader refuse it.
struct Refused {
  const char* what;
  void (*spoil)(std::vector<uint8_t>&);
  const char* message;  // printed on the way, or null
};

// clang-format off
const Refused kRefused[] = {
    {"a flipped code byte",
     [](std::vector<uint8_t>& f) { f[mcefile::descriptor_word(f, 2) + 20] ^= 0x40; },
     "TSPF: microcode failed checksum\n"},
    {"a wrong program-stream checksum",
     [](std::vector<uint8_t>& f) {
       mcefile::Options s;
       s.ps_image = true;
       f = mcefile::build(s);
       mcefile::set_descriptor_word(f, 12, mcefile::descriptor_word(f, 12) + 1);
     },
     "TSPF: microcode failed checksum\n"},
    {"a format 1.16 file",
     [](std::vector<uint8_t>& f) {
       mcefile::Options s;
       s.format = mcefile::kFormat116;
       f = mcefile::build(s);
     },
     "TSPF: !!! Attempt to load M415 microcode on M416 or M430 !!!\n"},
    {"a truncated file", [](std::vector<uint8_t>& f) { f.resize(f.size() / 2); }, nullptr},
    {"a header only", [](std::vector<uint8_t>& f) { f.resize(12); }, nullptr},
    {"a descriptor past the end", [](std::vector<uint8_t>& f) { std::memset(f.data() + 16, 0xF0, 4); }, nullptr},
    {"a code length that wraps",
     [](std::vector<uint8_t>& f) { mcefile::set_descriptor_word(f, 3, 0xFFFFFFF0u); }, nullptr},
    {"an unknown format", [](std::vector<uint8_t>& f) { f[8] = 7; }, nullptr},
    {"another magic", [](std::vector<uint8_t>& f) { f[0] = 'X'; }, nullptr},
};
// clang-format on

TEST_F(TspfMicrocode, RefusedFilesLeaveTheEngineAndTheInstanceAlone) {
  ASSERT_EQ(load(mcefile::build()), 0);
  const uint32_t starts = chip::mce::starts();
  const uint64_t code = chip::mce::code_word(mcefile::kLoadAddress);
  std::vector<uint8_t> fields(store() + kTspfLoadedTypes, store() + kTspfPsiRegBase);
  for (const Refused& r : kRefused) {
    SCOPED_TRACE(r.what);
    std::vector<uint8_t> file = mcefile::build();
    r.spoil(file);
    console_.clear();
    // The file is a block of its own size, so that a read past it is caught.
    EXPECT_EQ(load(file), HWL_TSPF_ERROR_BAD_MICROCODE);
    if (r.message) {
      EXPECT_TRUE(console_.contains(r.message)) << console_.text();
    }
    EXPECT_EQ(chip::mce::starts(), starts);
    EXPECT_TRUE(chip::mce::running());
    EXPECT_EQ(chip::mce::code_word(mcefile::kLoadAddress), code);
    EXPECT_EQ(chip::mce::data_byte(10), 1u);
    EXPECT_EQ(std::memcmp(store() + kTspfLoadedTypes, fields.data(), fields.size()), 0);
  }
  EXPECT_EQ(HwlTspf_LoadMicrocode(h_, nullptr, 0), HWL_ERROR_NULL_POINTER);
}

TEST_F(TspfMicrocode, TheVersionSetsTheEnginesAreasAndFeatures) {
  struct Case {
    uint32_t version[3];
    uint32_t timestamp, insertion, feature, seven_or_five;
  };
  const Case kCases[] = {
      {{1, 1, 9}, 0x39, 0x37, 0, 5},  {{1, 1, 10}, 0x3F, 0x3D, 0, 5}, {{1, 2, 0}, 0x3F, 0x3D, 0, 5},
      {{1, 28, 0}, 0x3F, 0x3D, 1, 5}, {{1, 29, 0}, 0x3F, 0x3D, 1, 5}, {{1, 29, 1}, 0x3F, 0x3D, 1, 7},
      {{1, 30, 0}, 0x3F, 0x3D, 1, 7}, {{2, 0, 0}, 0x3F, 0x3D, 1, 7},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.version[0] << "." << c.version[1] << "." << c.version[2]);
    mcefile::Options s;
    std::memcpy(s.version, c.version, sizeof s.version);
    ASSERT_EQ(load(mcefile::build(s)), 0);
    EXPECT_EQ(word(kTspfTimestampArea), c.timestamp);
    EXPECT_EQ(word(kTspfInsertionArea), c.insertion);
    EXPECT_EQ(word(kTspfFeatureFlag), c.feature);
    EXPECT_EQ(word(kTspfSevenOrFive), c.seven_or_five);
  }
}

TEST_F(TspfMicrocode, SeparateProgramStreamCodeAndTheOlderFormat) {
  mcefile::Options s;
  s.ps_image = true;
  s.ps_version[0] = 3;
  s.ps_version[1] = 4;
  s.ps_version[2] = 5;
  const std::vector<uint8_t> file = mcefile::build(s);
  ASSERT_EQ(load(file), 0) << console_.text();
  EXPECT_TRUE(console_.contains("TSPF: validated M433 PS microcode version 3.4.5\n"));
  int r = -1;
  EXPECT_EQ(version(HWL_STREAM_PROGRAM, &r), (std::vector<int32_t>{3, 4, 5}));
  EXPECT_EQ(version(HWL_STREAM_TRANSPORT, &r), (std::vector<int32_t>{2, 0, 1}));
  EXPECT_EQ(chip::mce::last_load_address(), uint32_t{mcefile::kImageEnd}) << "the program-stream image came second";
  EXPECT_EQ(parser(kParserPsStart), uint32_t{mcefile::kImageEnd});
  EXPECT_EQ(chip::mce::data_byte(10), 1u) << "the engine runs the transport-stream image's start";

  // The older format loads one image for the asked type only.
  mcefile::Options old;
  old.format = mcefile::kFormat20;
  old.mpeg1_fix = 0;
  ASSERT_EQ(load(mcefile::build(old)), 0) << console_.text();
  EXPECT_EQ(version(HWL_STREAM_TRANSPORT, &r), (std::vector<int32_t>{2, 0, 1}));
  EXPECT_EQ(version(HWL_STREAM_PROGRAM, &r), (std::vector<int32_t>{-1, -1, -1}));
  EXPECT_EQ(r, HWL_TSPF_ERROR_NO_MICROCODE);
  EXPECT_EQ(parser(kParserPsPes), 0xFFFFFFFFu);
  EXPECT_EQ(parser(kParserPipe1), 0xFFFFFFFFu);
  EXPECT_EQ(parser(kParserAux), uint32_t{mcefile::kAuxParser}) << "kept from the last file";
  EXPECT_TRUE(chip::mce::running());
}

TEST_F(TspfMicrocode, ProgramStreamLoadsNeedTheirParsersAndBuild99Warns) {
  std::vector<uint8_t> file = mcefile::build();
  mcefile::set_descriptor_word(file, 24, 0xFFFFFFFFu);
  EXPECT_EQ(load(file, HWL_STREAM_PROGRAM), HWL_TSPF_ERROR_BAD_MICROCODE);
  EXPECT_TRUE(console_.contains("Loading PS only microcode with not enough (8) parsers in it")) << console_.text();
  EXPECT_EQ(load(file), 0) << "a transport-stream load does not need them";

  mcefile::Options s;
  s.version[2] = 99;
  console_.clear();
  EXPECT_EQ(load(mcefile::build(s)), 0);
  EXPECT_TRUE(console_.contains("WARNING - unsupported engineering version of ucode being used!")) << console_.text();
}

TEST_F(TspfMicrocode, AudioFrameTables) {
  ASSERT_EQ(HwlTspf_LoadAudioFrameTables(h_), 0);
  EXPECT_EQ(chip::mce::data_byte(416), 138u);
  EXPECT_EQ(chip::mce::data_byte(464), 0u);
  EXPECT_EQ(chip::mce::data_byte(453), 2788u & 0xFFu);
  EXPECT_EQ(chip::mce::data_byte(501), 2788u >> 8);
  EXPECT_EQ(chip::mce::data_byte(405), 259u & 0xFFu);
  EXPECT_EQ(chip::mce::data_byte(390), 1u);
  EXPECT_EQ(chip::mce::data_byte(399), 4u);
}

}  // namespace
}  // namespace tspftest
