// The debugging operations: the register dump to its file under the board
// root or to the standard output, the clearing of the detector thresholds
// and the bounded decimator test.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/fs/boardfs.h"
#include "platform/fs/workdir.h"
#include "tvapp/chiplib/audio/adec/adec_testing.h"

namespace {

using namespace adectest;

// getline ends each line at its newline, so the newline that closes the text adds no empty last
// entry and the count equals the lines printed.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Repeats the dump's own format without the newline, so offset 0x8C00 with value 0x4C5 gives "8c00
// -  000004c5".
std::string line(uint32_t offset, uint32_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4x -  %.8x", offset, value);
  return text;
}

// Each test compares the operations with known coefficient tables, so selected() loads standard 6
// first and empties the write log after it.
class AdecDebug : public AdecBoard {
 protected:
  // Standard 6 selected: FIR1 holds its table, FIR2 the 17 kHz filter.
  AdecEngine* selected() {
    AdecEngine* e = initialised();
    stdout_of([&] { EXPECT_EQ(Adec_SetStandard(e, 6), kAdecOk); });
    chip::sound::clear_writes();
    return e;
  }
  // The dump's 300 lines for the registers as they stand.
  static void expect_dump(const std::vector<std::string>& lines, uint32_t control, uint32_t fir1_control) {
    // The window holds 110 registers; 108 give one line each and the two coefficient ports 64 and
    // 128, which makes 300. A wrong count returns here, before lines[n++] could run past the end.
    ASSERT_EQ(lines.size(), 300u);
    const int16_t* f6 = Adec_Fir1Coefficients(kAdecFir1F6);
    const int16_t* f17 = Adec_Fir2Coefficients(17);
    size_t n = 0;
    for (uint32_t r = 0x8C00; r <= 0x8DB4; r += 4) {
      if (r == 0x8C0C) {
        // The cast through uint16_t drops the sign extension: a coefficient of -1 is expected as
        // 0000ffff, not ffffffff.
        for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(lines[n++], line(r, static_cast<uint16_t>(f6[i]))) << i;
      } else if (r == 0x8D50) {
        // The FIR2 port reads back its index in the upper half, so index 3 with coefficient -2 is
        // expected as 0003fffe.
        for (uint32_t i = 0; i < 128; ++i) EXPECT_EQ(lines[n++], line(r, i << 16 | static_cast<uint16_t>(f17[i]))) << i;
      } else if (r == 0x8C00) {
        // The caller passes this value as it was before the dump, because the dump rewrites the
        // register while it reads FIR2.
        EXPECT_EQ(lines[n++], line(r, control));
      } else if (r == 0x8C10) {
        EXPECT_EQ(lines[n++], line(r, fir1_control));
      } else {
        // Peeked after the dump has run, so the registers must not be changed between the dump and
        // this check.
        EXPECT_EQ(lines[n++], line(r, chip::reg_peek(r))) << std::hex << r;
      }
    }
  }
};

TEST_F(AdecDebug, TheDumpWritesItsFileUnderTheBoardRootAndRestoresThePorts) {
  selected();
  // 0x4C5 differs from both 0x4C0 and 0x4C7, the values the dump writes on its way, so only a true
  // restore can pass.
  set_reg(kAdecEngineControl, 0x4C5);
  // The dump's loop ends at index 127, so finding index 9 again shows that the port was put back.
  chip::reg_write(kAdecFir2Port, 9u << 16);  // index 9 selected
  const uint32_t fir2_before = chip::reg_read(kAdecFir2Port);
  ASSERT_EQ(reg(ADEC_FIR1_CONTROL), 0x7Fu) << "left by the set-up, write bit set";
  chip::sound::clear_writes();
  const std::string printed = stdout_of([] { Adec_DumpAllRegisters(); });
  EXPECT_EQ(printed, "");

  char buf[65536];
  const long n = bfs::read_file("/allreg_dumping.txt", buf, sizeof buf);
  ASSERT_GT(n, 0);
  expect_dump(lines_of(std::string(buf, static_cast<size_t>(n))), 0x4C5, 0x7F);
  EXPECT_EQ(access((m_->root() + "/allreg_dumping.txt").c_str(), F_OK), 0) << "a relative name under the root";

  EXPECT_EQ(reg(kAdecEngineControl), 0x4C5u);
  EXPECT_EQ(reg(ADEC_FIR1_CONTROL), 0x7Fu);
  EXPECT_EQ(chip::reg_read(kAdecFir2Port), fir2_before);
  const int16_t* f6 = Adec_Fir1Coefficients(kAdecFir1F6);
  // The dump selects each FIR1 index with bit 6 clear, then puts back 0x7F, which is index 63 with
  // the write bit. Neither step may store a coefficient.
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(chip::sound::fir1(i), f6[i]) << "FIR1 untouched " << i;
  for (uint32_t i = 0; i < 128; ++i) EXPECT_EQ(chip::sound::fir2(i), Adec_Fir2Coefficients(17)[i]) << i;

  // 0x8C00 was 0x4C0 while the FIR2 lines were read, then 0x4C7, then its
  // own value again.
  std::vector<uint32_t> control;
  for (const Write& w : logged_writes())
    if (w.offset == kAdecEngineControl) control.push_back(w.value);
  EXPECT_EQ(control, (std::vector<uint32_t>{0x4C0, 0x4C7, 0x4C5}));
}

// The dump opens its file by a relative name, so the folder set by chdir decides where it lands.
TEST_F(AdecDebug, TheDumpFollowsTheWorkingFolder) {
  selected();
  ASSERT_EQ(bfs::mkdirs("/tmp/dumps"), 0);
  ASSERT_EQ(bfs::chdir("/tmp/dumps"), 0);
  stdout_of([] { Adec_DumpAllRegisters(); });
  EXPECT_TRUE(bfs::exists("/tmp/dumps/allreg_dumping.txt"));
  EXPECT_FALSE(bfs::exists("/allreg_dumping.txt"));
  ASSERT_EQ(bfs::chdir("/"), 0);
}

TEST_F(AdecDebug, WhenTheFileCannotBeCreatedTheLinesGoToTheStandardOutput) {
  selected();
  // The working folder gone (a file stands in its place): the dump cannot be made there.
  ASSERT_EQ(bfs::mkdirs("/tmp/gone"), 0);
  // The change of folder must come before the rename, while the folder still exists.
  ASSERT_EQ(bfs::chdir("/tmp/gone"), 0);
  char gone[4096];
  // The host's rename knows nothing of the board root, so it needs the resolved host path.
  ASSERT_EQ(bfs::resolve("/tmp/gone", gone, sizeof gone), 0);
  ASSERT_EQ(::rename(gone, (std::string(gone) + ".away").c_str()), 0);
  {
    // The temporary stream closes at the end of the statement, which leaves a plain file under the
    // folder's old name.
    std::ofstream(gone) << "no folder";
  }
  const uint32_t control = reg(kAdecEngineControl);
  const std::string printed = stdout_of([] { Adec_DumpAllRegisters(); });
  // Back to the root before any check on the output, so that a failed assertion does not leave the
  // working folder on the missing path.
  ASSERT_EQ(bfs::chdir("/"), 0);
  const std::string message = "open allreg_dumping.txt file error \n";
  ASSERT_EQ(printed.compare(0, message.size(), message), 0) << printed.substr(0, 80);
  expect_dump(lines_of(printed.substr(message.size())), control, 0x7F);
}

TEST_F(AdecDebug, ClearingTheThresholdsKeepsTheUpperHalves) {
  initialised();
  // The order counts: the final comparison expects one write per register in exactly this
  // sequence.
  const uint32_t order[8] = {0x8C3C, 0x8C38, 0x8C48, 0x8C44, 0x8C54, 0x8C50, 0x8C60, 0x8C5C};
  // Each lower half starts as the register's own offset, which is non-zero: 0x8C3C holds
  // 0xABCD8C3C and must be written as 0xABCD0000.
  for (uint32_t r : order) set_reg(r, 0xABCD0000u | r);
  chip::sound::clear_writes();
  Adec_ClearLevelThresholds();
  std::vector<Write> expected;
  for (uint32_t r : order) expected.push_back({r, 0xABCD0000u});
  EXPECT_EQ(logged_writes(), expected);
}

// 0x8C70 as a test hardware that clears its field after `g_clear_after`
// writes.
uint32_t g_writes_8c70 = 0;
uint32_t g_clear_after = 0;
uint32_t plain_read(void*, uint32_t, uint32_t* stored) { return *stored; }
void clearing_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = chip::merge(*stored, value, mask);
  // The write is counted before the comparison, so with g_clear_after at 2 the third write is the
  // first to clear the field.
  if (++g_writes_8c70 > g_clear_after) *stored &= ~0x3FFFu;
}

TEST_F(AdecDebug, TheDecimatorTestIsBounded) {
  initialised();
  set_reg(ADEC_DECIMATOR_BYPASS_CONTROL, 0x00400123);
  EXPECT_EQ(Adec_SetDecimatorTest(), kAdecErrorNoAck) << "the field never clears on plain registers";
  EXPECT_EQ(reg(ADEC_DECIMATOR_BYPASS_CONTROL), 0x00380123u) << "bits 19-21 set, 22 cleared";
  EXPECT_EQ(reg(0x8C74), 19380u);
  EXPECT_EQ(reg(0x8C78), 16980u);
  const std::vector<Write> w = logged_writes();
  // Four set-up writes, namely the bypass control and the three test values, come before the 64
  // bounded rewrites.
  ASSERT_EQ(w.size(), 4u + 64u);
  EXPECT_EQ(w[1], (Write{0x8C70, 4767}));
  for (size_t i = 4; i < w.size(); ++i) EXPECT_EQ(w[i], (Write{0x8C70, 4767 & 0x3FFF})) << i;

  // A field that clears after two rewrites ends the test.
  ASSERT_GE(chip::set_behaviour(chip::kRegWindowPhys + 0x8C70, plain_read, clearing_write, nullptr), 0);
  g_writes_8c70 = 0;
  g_clear_after = 2;
  EXPECT_EQ(Adec_SetDecimatorTest(), kAdecOk);
  // 4767 is write one and stays, the first rewrite stays too, and the second rewrite is write
  // three, which clears the field and ends the loop.
  EXPECT_EQ(g_writes_8c70, 3u) << "the test value and two rewrites";
}

}  // namespace
