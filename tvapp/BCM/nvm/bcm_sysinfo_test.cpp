// The flash variable block on the board's raw flash partition: the first
// block of a blank partition, record layout, name matching, repairs and
// re-formats, values cut to the caller's buffer, no room, flash failures,
// and a set killed at each of its flash operations.
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>

#include "platform/board/mtd_flash.h"
#include "platform/fs/crash_points.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/nvm/bcm_testing.h"

namespace {

using bcmtest::Bytes;
using Vars = std::map<std::string, std::string>;

constexpr uint32_t kBlock = 64 * 1024;

class BcmSysinfo : public bcmtest::NvmBoard {
 protected:
  BcmSysinfo() { mount_ = false; }

  Bytes flash() const { return read_host("/dev/mtd5"); }
  Bytes block(uint32_t k) const {
    Bytes f = flash();
    return Bytes(f.begin() + k * kBlock, f.begin() + (k + 1) * kBlock);
  }
  uint32_t blocks() const { return static_cast<uint32_t>(flash().size() / kBlock); }
  static uint16_t be16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }
  static bool has_magic(const Bytes& b) { return be16(b, 0) == 0xDEAF; }
  static bool blank(const Bytes& b) { return std::count(b.begin(), b.end(), 0xFF) == static_cast<long>(b.size()); }
  static bool valid(const Bytes& b) { return has_magic(b) && be16(b, 2) == bcm_sysinfo_Checksum(b.data(), kBlock); }

  // A block image holding the records, with the state byte and a checksum
  // off by `skew`.
  static Bytes make_block(const std::vector<std::string>& records, uint8_t state = 0, int skew = 0) {
    Bytes b(kBlock, 0xFF);
    b[0] = 0xDE;
    b[1] = 0xAF;
    size_t at = 8;
    for (const std::string& r : records) {
      b[at] = static_cast<uint8_t>(r.size() + 1);
      std::memcpy(b.data() + at + 1, r.data(), r.size());
      at += r.size() + 1;
    }
    const uint16_t used = static_cast<uint16_t>(at - 8);
    b[4] = static_cast<uint8_t>(used >> 8);
    b[5] = static_cast<uint8_t>(used);
    b[6] = state;
    b[7] = 0;
    const uint16_t sum = static_cast<uint16_t>(bcm_sysinfo_Checksum(b.data(), kBlock) + skew);
    b[2] = static_cast<uint8_t>(sum >> 8);
    b[3] = static_cast<uint8_t>(sum);
    return b;
  }
  // Puts the blocks on flash (blank after them) and forgets the RAM image.
  void put_flash(const std::vector<Bytes>& blocks_in) {
    Bytes f(flash().size(), 0xFF);
    for (size_t k = 0; k < blocks_in.size(); ++k)
      std::copy(blocks_in[k].begin(), blocks_in[k].end(), f.begin() + k * kBlock);
    write_host("/dev/mtd5", f);
    bcm_sysinfo_HostForget();
  }
  static std::string get(const char* name, uint32_t size = 253) {
    std::vector<char> buf(size + 1, '#');
    int32_t r = bcm_sysinfo_Get(name, buf.data(), size);
    return r == 0 ? std::string(buf.data()) : "<" + std::to_string(r) + ">";
  }
  static Vars vars(const std::vector<std::string>& names) {
    Vars v;
    for (const std::string& n : names) v[n] = get(n.c_str());
    return v;
  }
};

TEST_F(BcmSysinfo, ABlankPartitionGetsOneEmptyBlockAndAVariableIsOneRecord) {
  ASSERT_TRUE(blank(flash()));
  EXPECT_EQ(get("ptyp"), "<2>");
  ASSERT_TRUE(valid(block(1)));
  EXPECT_EQ(be16(block(1), 4), 0);
  EXPECT_TRUE(blank(block(0)));

  ASSERT_EQ(bcm_sysinfo_Set("ptyp", "LG_42_120"), 0);
  // The new copy went to the other block, and the old one was erased.
  const Bytes b = block(0);
  EXPECT_TRUE(blank(block(1)));
  ASSERT_TRUE(valid(b));
  EXPECT_EQ(b[6], 0);
  EXPECT_EQ(be16(b, 4), 15);
  EXPECT_EQ(b[8], 15);
  EXPECT_EQ(std::string(b.begin() + 9, b.begin() + 23), "ptyp=LG_42_120");
  EXPECT_EQ(get("ptyp"), "LG_42_120");
  bcm_sysinfo_HostForget();
  EXPECT_EQ(get("ptyp"), "LG_42_120");
}

TEST_F(BcmSysinfo, NamesMatchWhollyAndValuesChangeInPlaceOrMove) {
  put_flash({make_block({"presX=1", "pres", "a=11", "b=22"})});
  EXPECT_EQ(get("presX"), "1");
  EXPECT_EQ(get("pres"), "");
  EXPECT_EQ(get("pre"), "<2>");
  EXPECT_EQ(get("presXY"), "<2>");
  put_flash({make_block({"presX=1"})});
  EXPECT_EQ(get("pres"), "<2>");

  put_flash({make_block({"a=11", "b=22"})});
  // Each change goes to the other block: same length, in place.
  ASSERT_EQ(bcm_sysinfo_Set("a", "33"), 0);
  Bytes b = block(1);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 18), std::string("\x05"
                                                                    "a=33\x05"
                                                                    "b=22"));
  ASSERT_EQ(bcm_sysinfo_Set("a", "4444"), 0);  // longer: moves to the end
  b = block(0);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 20), std::string("\x05"
                                                                    "b=22\x07"
                                                                    "a=4444"));
  EXPECT_EQ(be16(b, 4), 12);
  // An empty value stores the name alone.
  ASSERT_EQ(bcm_sysinfo_Set("c", ""), 0);
  ASSERT_EQ(bcm_sysinfo_Set("d", nullptr), 0);
  EXPECT_EQ(get("c"), "");
  EXPECT_EQ(get("d"), "");
  EXPECT_EQ(be16(block(0), 4), 16);
  ASSERT_EQ(bcm_sysinfo_Set("d", nullptr), 0);  // nothing to do
  EXPECT_TRUE(valid(block(0)));
  EXPECT_EQ(get("a"), "4444");
  EXPECT_EQ(get("b"), "22");
}

TEST_F(BcmSysinfo, NamesAndRecordsWithinTheirLimits) {
  const std::string long_name(254, 'n');
  ASSERT_EQ(bcm_sysinfo_Set(long_name.c_str(), nullptr), 0);  // record of 255 bytes
  EXPECT_EQ(get(long_name.c_str()), "");
  EXPECT_EQ(bcm_sysinfo_Set(long_name.c_str(), "x"), 3);
  EXPECT_EQ(bcm_sysinfo_Set((long_name + "n").c_str(), nullptr), 3);
  EXPECT_EQ(bcm_sysinfo_Set("", "x"), 3);
  EXPECT_EQ(bcm_sysinfo_Set(nullptr, "x"), 3);
  // A name the load would take for damage is refused, so nothing is lost.
  EXPECT_EQ(bcm_sysinfo_Set("\x01panel", "x"), 3);
  EXPECT_EQ(bcm_sysinfo_Set("a=b", "x"), 3);
  bcm_sysinfo_HostForget();
  EXPECT_EQ(get(long_name.c_str()), "");
  EXPECT_EQ(bcm_sysinfo_Get("ptyp", nullptr, 10), 2);
}

TEST_F(BcmSysinfo, AValueIsCutToTheCallersBuffer) {
  const std::string value(252, 'v');
  ASSERT_EQ(bcm_sysinfo_Set("V", value.c_str()), 0);
  for (uint32_t size : {32u, 104u, 8u, 1u}) {
    SCOPED_TRACE(size);
    std::vector<char> buf(size + 8, '#');
    ASSERT_EQ(bcm_sysinfo_Get("V", buf.data(), size), 0);
    EXPECT_EQ(std::string(buf.data()), value.substr(0, size - 1));
    EXPECT_EQ(std::count(buf.begin() + size, buf.end(), '#'), 8);
  }
  EXPECT_EQ(get("V"), value);
  char c = '#';
  EXPECT_EQ(bcm_sysinfo_Get("V", &c, 0), 2);
  EXPECT_EQ(c, '#');
}

TEST_F(BcmSysinfo, ABadChecksumIsRepairedAfterAnUpdateElseTheBlockIsFormatted) {
  struct Case {
    uint8_t state;
    const char* first;  // the first get's answer
    const char* after;  // what later gets find
  };
  for (Case c : {Case{2, "<2>", "LG"}, Case{0, "<2>", "<2>"}, Case{3, "<2>", "<2>"}}) {
    SCOPED_TRACE(c.state);
    put_flash({Bytes(kBlock, 0xFF), make_block({"ptyp=LG", "pcfg=1"}, c.state, 1)});
    g_bcmDbg |= BCM_DBG_ALWAYS | BCM_DBG_WARN;
    testing::internal::CaptureStdout();
    EXPECT_EQ(get("ptyp"), c.first);
    std::string out = testing::internal::GetCapturedStdout();
    g_bcmDbg = 0;
    EXPECT_NE(out.find("@$ BCM:NVRAM: bad checksum ("), std::string::npos);
    EXPECT_EQ(out.find("NVRAM: formatting") != std::string::npos, c.state != 2);
    EXPECT_EQ(get("ptyp"), c.after);
    // Flash holds one valid copy: the repaired variables or an empty block.
    const Bytes b0 = block(0);
    ASSERT_TRUE(valid(b0));
    EXPECT_TRUE(blank(block(1)));
    EXPECT_EQ(be16(b0, 4), c.state == 2 ? 15 : 0);
    bcm_sysinfo_HostForget();
    EXPECT_EQ(get("ptyp"), c.after);
  }
  // Records that run past the used length are bad data: formatted.
  Bytes bad = make_block({"ptyp=LG"});
  bad[8] = 40;
  put_flash({make_block({}), bad});
  bad[2] = 0;  // the checksum must hold for the scan to see the records
  const uint16_t sum = bcm_sysinfo_Checksum(bad.data(), kBlock);
  bad[2] = static_cast<uint8_t>(sum >> 8);
  bad[3] = static_cast<uint8_t>(sum);
  put_flash({make_block({"old=1"}), bad});
  EXPECT_EQ(bcm_sysinfo_Load(), 3);
  EXPECT_EQ(get("old"), "<2>");
  EXPECT_EQ(get("ptyp"), "<2>");
}

TEST_F(BcmSysinfo, TheHighestIntactCopyWinsAndForeignDataIsLeftAlone) {
  // Two copies (a set cut short before the old copy was erased): the
  // higher one wins; a damaged higher one loses to an intact lower one.
  put_flash({make_block({"v=new"}), make_block({"v=old"})});
  EXPECT_EQ(get("v"), "old");
  put_flash({make_block({"v=new"}), make_block({"v=old"}, 0, 1)});
  EXPECT_EQ(get("v"), "new");
  // Something else's data, not a blank partition: never written here.
  Bytes foreign(2 * kBlock, 0x00);
  write_host("/dev/mtd5", foreign);
  bcm_sysinfo_HostForget();
  EXPECT_EQ(get("v"), "<2>");
  EXPECT_EQ(bcm_sysinfo_Set("v", "x"), 4);
  EXPECT_EQ(flash(), foreign);
}

TEST_F(BcmSysinfo, ASetThatDoesNotFitKeepsTheOldValue) {
  // 256 records of 255 bytes leave 248 bytes of the 65,528.
  std::vector<std::string> records;
  for (int i = 0; i < 256; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "n%03d", i);
    records.push_back(std::string(name) + "=" + std::string(249, 'a' + i % 26));
  }
  records.push_back("keep=" + std::string(200, 'k'));
  put_flash({make_block(records)});
  EXPECT_EQ(get("keep"), std::string(200, 'k'));
  g_bcmDbg |= BCM_DBG_ALWAYS | BCM_DBG_WARN;
  testing::internal::CaptureStdout();
  EXPECT_EQ(bcm_sysinfo_Set("keep", std::string(249, 'K').c_str()), 3);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("@$ BCM:NVRAM: not enough room\n $@\n"), std::string::npos);
  g_bcmDbg = 0;
  EXPECT_EQ(get("keep"), std::string(200, 'k'));
  bcm_sysinfo_HostForget();
  EXPECT_EQ(get("keep"), std::string(200, 'k'));
  // What fits is still taken.
  EXPECT_EQ(bcm_sysinfo_Set("keep", std::string(240, 'K').c_str()), 0);
  EXPECT_EQ(get("keep"), std::string(240, 'K'));
  EXPECT_EQ(get("n000"), std::string(249, 'a'));
}

TEST_F(BcmSysinfo, FlashFailuresAnswer4AndLeaveTheOldVariables) {
  put_flash({Bytes(kBlock, 0xFF), make_block({"ptyp=LG_42_120"})});
  ASSERT_EQ(get("ptyp"), "LG_42_120");
  board::mtd_short_write(0, 1);
  EXPECT_EQ(bcm_sysinfo_Set("ptyp", "CMO"), 4);
  board::mtd_fail_erase(0, 1);
  EXPECT_EQ(bcm_sysinfo_Set("ptyp", "CMO"), 4);
  EXPECT_EQ(get("ptyp"), "LG_42_120");
  bcm_sysinfo_HostForget();
  EXPECT_EQ(get("ptyp"), "LG_42_120");
  EXPECT_EQ(bcm_sysinfo_Set("ptyp", "CMO"), 0);
  EXPECT_EQ(get("ptyp"), "CMO");

  // On a partition of three blocks a block that fails gives way to the next.
  bcm_sysinfo_HostForget();
  board::power_off();
  devices_.mtd5.blocks = 3;
  ASSERT_EQ(power_on(), 0);
  EXPECT_EQ(bcm_sysinfo_Set("ptyp", "AUO"), 0);  // the empty block went to 2, this copy to 1
  EXPECT_TRUE(valid(block(1)));
  board::mtd_short_write(2, 1);
  EXPECT_EQ(bcm_sysinfo_Set("ptyp", "LG_42_60"), 0);
  EXPECT_TRUE(valid(block(0)));
  EXPECT_TRUE(blank(block(1)));
  EXPECT_TRUE(blank(block(2)));
  bcm_sysinfo_HostForget();
  EXPECT_EQ(get("ptyp"), "LG_42_60");
}

// The process's open descriptors (the count's own one included each time).
size_t open_descriptors() {
  return static_cast<size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

TEST_F(BcmSysinfo, ASetClosesTheFlashWhetherItsCopyIsWrittenOrNot) {
  put_flash({Bytes(kBlock, 0xFF), make_block({"ptyp=LG_42_120"})});
  ASSERT_EQ(get("ptyp"), "LG_42_120");
  const size_t before = open_descriptors();
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(bcm_sysinfo_Set("ptyp", i % 2 ? "CMO" : "AUO"), 0);
    EXPECT_EQ(open_descriptors(), before) << "after set " << i;
  }
  board::mtd_fail_erase(0, 1);
  board::mtd_fail_erase(1, 1);
  EXPECT_EQ(bcm_sysinfo_Set("ptyp", "LG_42_60"), 4);
  EXPECT_EQ(open_descriptors(), before) << "after a set the flash refused";
}

TEST_F(BcmSysinfo, ASetKilledAtAnyFlashOperationLeavesTheOldOrTheNewVariables) {
  const std::vector<std::string> names = {"ptyp", "pcfg", "version", "newver"};
  const Vars old_vars = {{"ptyp", "LG_42_120"}, {"pcfg", "1"}, {"version", "3QR.61.22.04"}, {"newver", "<2>"}};
  const Vars new_vars = {{"ptyp", "CMO_37_60"}, {"pcfg", "1"}, {"version", "3QR.61.22.04"}, {"newver", "<2>"}};
  int status = 0;
  int seen_new = 0;
  uint64_t k = 1;
  for (; k < 32; ++k) {
    SCOPED_TRACE(k);
    put_flash({make_block({"ptyp=LG_42_120", "pcfg=1", "version=3QR.61.22.04"})});
    status = vyrtest::run_in_child_status([k] {
      bfs::crash_at(k);
      return bcm_sysinfo_Set("ptyp", "CMO_37_60");  // a change of length
    });
    bcm_sysinfo_HostForget();
    const Vars now = vars(names);
    EXPECT_TRUE(now == old_vars || now == new_vars) << now.at("ptyp");
    if (now == new_vars) ++seen_new;
    if (WIFEXITED(status)) break;
    ASSERT_TRUE(WIFSIGNALED(status));
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_GE(k, 5u);  // the open, erases and the write came before the end
  EXPECT_GT(seen_new, 0);
  int copies = 0;
  for (uint32_t b = 0; b < blocks(); ++b) copies += has_magic(block(b)) ? 1 : 0;
  EXPECT_EQ(copies, 1);
}

}  // namespace
