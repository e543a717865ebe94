// The PSIP agent's kept rating region table: rating region tables built
// here (ATSC A/65 table 0xCA) parsed by the table engine's handler on a
// running instance, taken by the agent, kept in NVRAM file 7 with its
// CRC-16 (python3's crcmod is the oracle), re-linked after a restart, with
// its acceptance rules, block flags, merges and the API's questions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/chip/models/transport/section_model.h"
#include "platform/steps/step_journal.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/nvm/bcm_testing.h"
#include "tvapp/TMW/DMX/dmx_testing.h"
#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/TMW/PSIP/si_engine.h"
#include "tvapp/TMW/PSIP/si_engine_testing.h"
#include "tvapp/TMW/PSIP/si_table_state.h"
#include "tvapp/TMW/PSIP/si_tables.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/testing/psip_ratings_testing.h"
#include "tvapp/TMW/ace/ace_mss.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---- Tables built here ----------------------------------------------------------------------------

void put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}

// A multiple string structure of one uncompressed English string.
Bytes text(const std::string& t) {
  // The 8 bytes ahead of the characters are the string count, the language, the segment count,
  // compression 0, mode 0 and the byte count. text("PG") is 10 bytes, and an empty text is still a
  // structure of 8.
  Bytes b = {1, 'e', 'n', 'g', 1, 0, 0, static_cast<uint8_t>(t.size())};
  b.insert(b.end(), t.begin(), t.end());
  return b;
}
void put_text(Bytes& body, const std::string& t) {
  const Bytes mss = text(t);
  body.push_back(static_cast<uint8_t>(mss.size()));
  body.insert(body.end(), mss.begin(), mss.end());
}

// A dimension may have at most 15 values, because rrt_section puts the count in the low four bits
// beside the graduated flag. Value 0 is the one the API hides, so four values give three API
// levels.
struct Dimension {
  std::string name;
  bool graduated;
  std::vector<std::string> values;  // abbreviations; value 0 first
  std::string full_suffix = " rating";
};

// Builds a whole section in wire order. The length is patched in once the body is known and the
// CRC added last, as it covers the length too.
Bytes rrt_section(uint8_t region, uint8_t version, const std::string& name, const std::vector<Dimension>& dims) {
  // The shift binds before the OR: version 3 gives 0xC1 | 0x06 = 0xC7, and version 31 gives 0xFF.
  Bytes s = {0xCA, 0, 0, 0xFF, region, static_cast<uint8_t>(0xC1 | (version & 0x1F) << 1), 0, 0, 0x00};
  put_text(s, name);
  s.push_back(static_cast<uint8_t>(dims.size()));
  for (const Dimension& d : dims) {
    put_text(s, d.name);
    // A graduated dimension of 4 values gives 0xE0 | 0x10 | 4 = 0xF4.
    s.push_back(static_cast<uint8_t>(0xE0 | (d.graduated ? 0x10 : 0) | d.values.size()));
    for (size_t i = 0; i < d.values.size(); ++i) {
      put_text(s, d.values[i]);
      if (i == 0) {
        s.push_back(0);  // no full text for "no rating"
      } else {
        put_text(s, d.values[i] + d.full_suffix);
      }
    }
  }
  put16(s, 0xFC00);  // no descriptors
  // The section length counts what follows its own field: the 4 CRC bytes still to come are added
  // and the first 3 bytes left out. With 100 bytes so far it is 101.
  const uint32_t length = static_cast<uint32_t>(s.size() + 4 - 3);
  s[1] = static_cast<uint8_t>(0xF0 | (length >> 8));
  s[2] = static_cast<uint8_t>(length);
  const uint32_t crc = chip::section::crc32(s.data(), static_cast<uint32_t>(s.size()));
  for (int i = 3; i >= 0; --i) s.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  return s;
}

// Age has API levels 0 G, 1 PG and 2 R; Violence has level 0 V alone. Level numbers in the tests
// below are one less than the index in these lists.
const std::vector<Dimension> kUsLike = {
    {"Age", true, {"", "G", "PG", "R"}},
    {"Violence", false, {"", "V"}},
};

// ---- What the engine announced ---------------------------------------------------------------------

struct Table {
  void* record = nullptr;
  uint32_t size = 0;
};
std::mutex g_lock;
std::vector<Table> g_tables;
// The receiver owns the record. Rating region tables are kept until forget_tables, so a Table
// handed to a test is a borrowed view that lasts until then; records of other kinds are freed at
// once.
void on_notify(uint32_t, void*, uint32_t kind, uint32_t size, void* record) {
  std::lock_guard<std::mutex> g(g_lock);
  if (kind == SI_NOTIFY_RRT) {
    g_tables.push_back({record, size});
  } else if (record) {
    dal_free(record);
  }
}
void forget_tables() {
  std::lock_guard<std::mutex> g(g_lock);
  for (const Table& t : g_tables) dal_free(t.record);
  g_tables.clear();
}

std::string hex(const Bytes& b) {
  std::string out;
  char t[3];
  for (uint8_t v : b) {
    std::snprintf(t, sizeof t, "%02x", v);
    out += t;
  }
  return out;
}
uint32_t word_at(const Bytes& b, size_t at) {
  uint32_t w = 0;
  if (b.size() >= at + 4) std::memcpy(&w, &b[at], 4);
  return w;
}

std::string text_of(const void* record) {
  char out[160] = {};
  uint32_t length = sizeof out;
  char language[4] = {};
  Ace_MssGetString(static_cast<const ACE_MSS*>(record), "eng", out, &length, language);
  return out;
}

// Every pointer of an image lies inside it, and its texts read as built.
void expect_linked(const void* image, uint32_t length, const std::vector<Dimension>& dims) {
  const auto* base = static_cast<const uint8_t*>(image);
  auto inside = [&](const void* p) {
    return p >= static_cast<const void*>(base) && static_cast<const uint8_t*>(p) < base + length;
  };
  const auto* h = static_cast<const SiRrtHeader*>(image);
  ASSERT_TRUE(inside(h->name));
  ASSERT_EQ(h->dimensions, dims.size());
  ASSERT_TRUE(inside(h->dimension));
  const auto* d = static_cast<const SiRrtDimension*>(h->dimension);
  for (size_t i = 0; i < dims.size(); ++i) {
    ASSERT_TRUE(inside(d[i].name));
    EXPECT_EQ(text_of(d[i].name), dims[i].name);
    ASSERT_EQ(d[i].values, dims[i].values.size());
    const auto* v = static_cast<const SiRrtValue*>(d[i].value);
    ASSERT_TRUE(inside(v));
    // Starts at value 1, since rrt_section gives value 0 no full text.
    for (size_t k = 1; k < dims[i].values.size(); ++k) {
      ASSERT_TRUE(inside(v[k].abbreviated) && inside(v[k].full));
      const auto* mss = static_cast<const ACE_MSS*>(v[k].full);
      ASSERT_TRUE(inside(mss->string) && inside(mss->string[0].segment) && inside(mss->string[0].segment[0].data));
      EXPECT_EQ(text_of(v[k].full), dims[i].values[k] + dims[i].full_suffix);
    }
  }
}

class RrtBoard : public dmxtest::DmxBoard {
 protected:
  // The NVRAM has to be mounted before psip_agent_clear_rrt, which writes file 7; the clear also
  // drops a table left in the agent's static state. The early return is needed because a fatal
  // failure in the base SetUp ends only that function.
  void SetUp() override {
    DmxBoard::SetUp();
    if (HasFatalFailure()) return;
    ratingstest::reset();
    forget_tables();
    ASSERT_EQ(BCM_NvmMount(), 0);
    psip_agent_clear_rrt();
    h_ = open_zero();
    ASSERT_NO_FATAL_FAILURE(sitest::open_engine(h_, &in_, on_notify));
    ASSERT_NO_FATAL_FAILURE(sitest::start_engine(in_));
  }
  // Clearing writes to NVRAM and so precedes the unmount. The engine is closed before the records
  // are freed, so that what it announces up to then is freed as well.
  void TearDown() override {
    psip_agent_clear_rrt();
    sitest::close_engine(in_);
    forget_tables();
    BCM_NvmUmount();
    release_all(h_);
    DMX_Close(h_);
    DmxBoard::TearDown();
  }

  // The table as the handler announces it (null when it announced none).
  Table parse(uint8_t region, uint8_t version, const std::vector<Dimension>& dims,
              const std::string& name = "Region Five") {
    // Region 2 has its own slot and start call; other regions share slot 0 and are started by
    // number.
    SiRrtState& r = in_->tables.rrt[region == 2 ? 1 : 0];
    if (region == 2) {
      si_rrt2_start(in_, SI_ANY_VERSION);
    } else {
      si_rrt1_start(in_, region, SI_ANY_VERSION);
    }
    if (!r.filter.active) return {};
    const Bytes s = rrt_section(region, version, name, dims);
    const size_t before = g_tables.size();
    // Feeds the section straight to the filter's handler with the filter's current generation. The
    // table counts as announced only if the list has grown; otherwise the caller gets an empty
    // Table, not the previous one.
    r.filter.handler(in_, r.filter.active, s.data(), static_cast<uint32_t>(s.size()),
                     r.filter.active->filter->generation, 1);
    std::lock_guard<std::mutex> g(g_lock);
    return g_tables.size() > before ? g_tables.back() : Table{};
  }
  // Parses the table and hands it to the agent as engine event 45 does.
  Table offer(uint8_t region, uint8_t version, const std::vector<Dimension>& dims = kUsLike) {
    const Table t = parse(region, version, dims);
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_NE(t.record, nullptr) << "region " << int{region} << " version " << int{version};
    if (t.record) {
      psip_agent_rrt_updated(0, t.size, t.record);
    }
    return t;
  }
  // With no table the region reads 0 and the version 99, which a five-bit version cannot be.
  static uint32_t kept_region_version(uint32_t* version) {
    uint32_t length = 0;
    const auto* h = static_cast<const SiRrtHeader*>(psip_agent_rrt_image(&length));
    *version = h ? h->version : 99;
    return h ? h->region : 0;
  }
  Bytes file(const char* name = "/mnt/nvram/RRT_US_NVRAM.dat") const {
    std::ifstream in(m_->root() + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void write_file(BcmNvmId id, const Bytes& b) {
    // Emptied first so that longer earlier content leaves no tail behind the new bytes.
    ASSERT_EQ(BCM_NvmTruncate(id, 0), 0);
    ASSERT_EQ(BCM_NvmWrite(id, 0, b.data(), static_cast<uint32_t>(b.size())), 0);
    ASSERT_EQ(BCM_NvmFlush(id), 0);
  }
  // The agent's memory is not wiped here; the tests rely on psip_agent_init_ratings to replace the
  // kept table with what the file gives.
  void restart() {
    ASSERT_EQ(BCM_NvmUmount(), 0);
    ASSERT_EQ(BCM_NvmMount(), 0);
    psip_agent_init_ratings();
  }

  uint32_t h_ = 0;
  SiEngineInstance* in_ = nullptr;
};

TEST_F(RrtBoard, ARegionFiveTableIsKeptStoredAndRelinkedAfterARestart) {
  const Table t = offer(5, 3);
  ASSERT_NE(t.record, nullptr);
  uint32_t length = 0;
  const void* kept = psip_agent_rrt_image(&length);
  ASSERT_NE(kept, nullptr);
  EXPECT_NE(kept, t.record) << "the agent keeps its own copy";
  EXPECT_EQ(length, t.size);
  expect_linked(kept, length, kUsLike);

  char name[PSIP_RRT_REGION_NAME_BYTES];
  uint32_t dims = 0, version = 0;
  ASSERT_EQ(psip_agent_get_rrt_info(5, name, &dims, &version), 0);
  EXPECT_STREQ(name, "Region Five");
  EXPECT_EQ(dims, 2u);
  EXPECT_EQ(version, 3u);
  const auto posted = ratingstest::posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].event, 21u);
  EXPECT_EQ(posted[0].word, 5u);

  // The user blocks PG and up; file 7 holds {length, CRC-16, image}.
  ASSERT_EQ(psip_agent_set_rrt_level_block(5, 0, 1, 1, 1), 0);
  const Bytes f = file();
  ASSERT_EQ(f.size(), 8 + length);
  EXPECT_EQ(word_at(f, 0), length);
  // The expected CRC is worked out independently of the agent's code, over the bytes from offset 8
  // on, so the two head words are left out.
  const std::string crc = bcmtest::python(
      "import sys, crcmod.predefined as p\n"
      "print(\"%d\" % p.mkPredefinedCrcFun(\"x-25\")(bytes.fromhex(sys.argv[1])[8:]))\n",
      hex(f));
  EXPECT_EQ(crc, std::to_string(word_at(f, 4)));

  // A copy of the file's image elsewhere re-links to where it lies.
  std::vector<uint32_t> copy((length + 3) / 4 + 1);
  // The image starts one word into the buffer, which has 251 words for a length of 1000. Its
  // pointers still name the agent's live image, so expect_linked passes only if they were really
  // moved.
  std::memcpy(copy.data() + 1, f.data() + 8, length);
  ASSERT_EQ(psip_rrt_relocate(copy.data() + 1, length), 0);
  expect_linked(copy.data() + 1, length, kUsLike);

  // After a restart the table comes back from the file with its blocks.
  restart();
  kept = psip_agent_rrt_image(&length);
  ASSERT_NE(kept, nullptr);
  expect_linked(kept, length, kUsLike);
  int32_t b = -1;
  for (uint32_t level = 0; level < 3; ++level) {
    ASSERT_EQ(psip_agent_get_rrt_level_block(5, 0, level, &b), 0);
    EXPECT_EQ(b, level >= 1 ? 1 : 0) << "API level " << level;
  }

  // Region-5 ratings are judged by the table's flags.
  const EDM_RATING pg{5, 0, 2}, g{5, 0, 1}, none{5, 0, 0}, beyond{5, 2, 1};
  // The third number of a rating is a table value, not an API level: PG is value 2, the API's
  // level 1. beyond names dimension 2, which a table of two dimensions lacks, and is expected to
  // come out unblocked.
  for (const auto& [entry, expected] : {std::pair{pg, 1}, std::pair{g, 0}, std::pair{none, 0}, std::pair{beyond, 0}}) {
    EDM_RATING e = entry;
    EDM_RATINGS record{0, 0, 0, 1, &e};
    int32_t blocked = -1;
    ASSERT_EQ(psip_agent_evaluate_ratings(&record, &blocked), 0);
    EXPECT_EQ(blocked, expected) << "level " << entry.value << " of dimension " << entry.dimension;
  }
}

TEST_F(RrtBoard, WhichTablesReplaceTheKeptOne) {
  // The first pair is offered to an empty agent, the second against it. In the last case region 7
  // refuses region 6 although the version is higher, since the region is compared before the
  // version.
  struct Case {
    uint8_t kept_region, kept_version, region, version;
    bool taken;
  };
  // clang-format off
  const Case cases[] = {
      {5, 31, 5, 0, true},   // wrap-around
      {5, 5, 5, 6, true},
      {5, 5, 5, 5, false},   // the same version
      {5, 5, 5, 4, true},    // a lower version after the broadcaster's reset
      {6, 1, 7, 0, true},    // a higher region
      {7, 1, 6, 9, false},   // a lower region
  };
  // clang-format on
  for (const Case& c : cases) {
    // Starts the case with no table, so that its first offer is not judged against what the
    // previous case left.
    psip_agent_clear_rrt();
    offer(c.kept_region, c.kept_version);
    const Table t = parse(c.region, c.version, kUsLike, "Another");
    ASSERT_NE(t.record, nullptr);
    psip_agent_rrt_updated(0, t.size, t.record);
    uint32_t version = 0;
    const uint32_t region = kept_region_version(&version);
    const uint32_t want_region = c.taken ? c.region : c.kept_region;
    const uint32_t want_version = c.taken ? c.version : c.kept_version;
    EXPECT_EQ(region, want_region) << int{c.kept_region} << "/" << int{c.kept_version} << " then " << int{c.region}
                                   << "/" << int{c.version};
    EXPECT_EQ(version, want_version) << int{c.kept_region} << "/" << int{c.kept_version} << " then " << int{c.region}
                                     << "/" << int{c.version};
  }
  // Every update posted the region, 5 for any region above 5.
  for (const auto& p : ratingstest::posted()) {
    EXPECT_EQ(p.event, 21u);
    EXPECT_EQ(p.word, 5u);
  }

  // The Canadian table is the built-in model's: never kept.
  psip_agent_clear_rrt();
  // The engine does announce a region 2 table, so the refusal seen here is the agent's own and not
  // the parser's.
  const Table canada = parse(2, 1, kUsLike);
  ASSERT_NE(canada.record, nullptr);
  psip_agent_rrt_updated(0, canada.size, canada.record);
  EXPECT_EQ(psip_agent_rrt_image(nullptr), nullptr);
}

TEST_F(RrtBoard, BlockFlagsCarryOverAndGraduatedDimensionsExtendTheLastFlag) {
  offer(5, 1, {{"Age", true, {"", "A", "B", "C"}}, {"Theme", false, {"", "X", "Y"}}});
  // Cascade is 0, so just C and Y are flagged before the second version arrives.
  ASSERT_EQ(psip_agent_set_rrt_level_block(5, 0, 2, 1, 0), 0);  // C
  ASSERT_EQ(psip_agent_set_rrt_level_block(5, 1, 1, 1, 0), 0);  // Y
  offer(
      5, 2,
      {{"Age", true, {"", "A", "B", "C", "D", "E"}}, {"Theme", false, {"", "X", "Y", "Z"}}, {"New", true, {"", "N"}}});
  struct Case {
    uint32_t dimension, level;
    int32_t blocked;
  };
  // Age levels 3 and 4 are the new D and E, which take C's flag. Theme is not graduated, so Z at
  // level 2 stays open, and New has no old dimension to copy from.
  const Case cases[] = {{0, 0, 0}, {0, 1, 0}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1},
                        {1, 0, 0}, {1, 1, 1}, {1, 2, 0}, {2, 0, 0}};
  for (const Case& c : cases) {
    int32_t b = -1;
    ASSERT_EQ(psip_agent_get_rrt_level_block(5, c.dimension, c.level, &b), 0);
    EXPECT_EQ(b, c.blocked) << "dimension " << c.dimension << " level " << c.level;
  }

  // Cascades on a graduated dimension: a block runs up, an unblock down.
  ASSERT_EQ(psip_agent_set_rrt_level_block(5, 0, 3, 0, 1), 0);
  ASSERT_EQ(psip_agent_set_rrt_level_block(5, 0, 0, 1, 1), 0);
  ASSERT_EQ(psip_agent_set_rrt_level_block(5, 0, 1, 0, 1), 0);
  // Traced from 0 0 1 1 1: unblocking level 3 gives 0 0 0 0 1, blocking level 0 gives 1 1 1 1 1,
  // and unblocking level 1 gives 0 0 1 1 1.
  const int32_t age[5] = {0, 0, 1, 1, 1};
  for (uint32_t level = 0; level < 5; ++level) {
    int32_t b = -1;
    ASSERT_EQ(psip_agent_get_rrt_level_block(5, 0, level, &b), 0);
    EXPECT_EQ(b, age[level]) << "level " << level;
  }
  // Not on a dimension without a scale.
  ASSERT_EQ(psip_agent_set_rrt_level_block(5, 1, 0, 1, 1), 0);
  int32_t b = -1;
  // Y was blocked already, so Z at level 2 is the one place where a cascade would show.
  ASSERT_EQ(psip_agent_get_rrt_level_block(5, 1, 2, &b), 0);
  EXPECT_EQ(b, 0);
}

TEST_F(RrtBoard, AnImageTooLargeForItsFileStaysInMemoryAndTheFileKeepsTheOldTable) {
  offer(5, 1);
  const Bytes old = file();
  ASSERT_GT(old.size(), 8u);

  // Fifteen values with long texts in each of three dimensions: more than
  // the 5,120-byte file holds, within the handler's work area.
  const std::string suffix = " - " + std::string(50, 'x');
  std::vector<Dimension> big;
  for (const char* n : {"One", "Two", "Three"}) {
    Dimension d{n, true, {""}, suffix};
    // With value 0 this makes 15 values, the most the four-bit count can carry. The full texts
    // alone come to 775 bytes a dimension: nine of 2 + 53 = 55 and five of 56.
    for (int i = 1; i < 15; ++i) d.values.push_back("L" + std::to_string(i));
    big.push_back(d);
  }
  const Table t = offer(5, 2, big);
  ASSERT_NE(t.record, nullptr);
  ASSERT_GT(t.size, 5120u - 8u);
  uint32_t version = 0;
  EXPECT_EQ(kept_region_version(&version), 5u);
  EXPECT_EQ(version, 2u) << "the new table is in use";
  EXPECT_EQ(file(), old) << "the file keeps the old table";
  EXPECT_EQ(psip_agent_save_rrt(), 1);
  EXPECT_EQ(psip_agent_set_rrt_level_block(5, 1, 3, 1, 0), 1) << "a block that cannot be stored says so";
  EXPECT_EQ(file(), old);

  // The next restart finds the old table.
  restart();
  // Version 1 is back because write_file refuses an oversized image before its first write.
  EXPECT_EQ(kept_region_version(&version), 5u);
  EXPECT_EQ(version, 1u);
}

TEST_F(RrtBoard, StartUpTakesOnlyWholeFiles) {
  offer(5, 4);
  const Bytes good = file();
  uint32_t version = 0;

  // A length beyond the file's maximum less the head is ignored.
  Bytes longer = good;
  // One more than 5120 - 8 = 5112, so this is the smallest length refused for size.
  const uint32_t too_long = 5113;
  std::memcpy(longer.data(), &too_long, 4);
  write_file(BCM_NVM_ID_RRT_US, longer);
  restart();
  EXPECT_EQ(psip_agent_rrt_image(nullptr), nullptr);

  // A CRC that does not hold empties the file.
  Bytes bad = good;
  // The last byte belongs to the image, so the length stays plausible and only the CRC can catch
  // the change.
  bad.back() ^= 0x40;
  write_file(BCM_NVM_ID_RRT_US, bad);
  restart();
  EXPECT_EQ(psip_agent_rrt_image(nullptr), nullptr);
  EXPECT_TRUE(file().empty());

  // File 8 is checked the same way and never kept.
  write_file(BCM_NVM_ID_RRT_US, good);
  write_file(BCM_NVM_ID_RRT_CA, bad);
  restart();
  EXPECT_EQ(kept_region_version(&version), 5u);
  EXPECT_EQ(version, 4u);
  EXPECT_TRUE(file("/mnt/nvram/RRT_CA_NVRAM.dat").empty());
  // A good second file survives the restart unchanged: read_file empties on a mismatch, not on
  // every read.
  write_file(BCM_NVM_ID_RRT_CA, good);
  restart();
  EXPECT_EQ(file("/mnt/nvram/RRT_CA_NVRAM.dat"), good);

  // The settings reset drops the table and empties its length.
  psip_agent_clear_rrt();
  EXPECT_EQ(psip_agent_rrt_image(nullptr), nullptr);
  // The null before this could come from memory alone; the restart shows that the file holds no
  // table either.
  restart();
  EXPECT_EQ(psip_agent_rrt_image(nullptr), nullptr);
}

TEST_F(RrtBoard, TheApiReadsTheTableAsRegionFive) {
  char name[PSIP_RRT_REGION_NAME_BYTES], dim[PSIP_RRT_DIMENSION_NAME_BYTES];
  char abbreviation[PSIP_RRT_ABBREVIATION_BYTES], level_text[PSIP_RRT_LEVEL_TEXT_BYTES];
  uint32_t count = 0, levels = 0;
  int32_t graduated = -1, b = 0;
  EXPECT_EQ(psip_agent_get_rrt_info(5, name, &count, nullptr), 12) << "no table yet";
  // The kept table is of region 6, yet the questions below ask for region 5, and asking for region
  // 6 itself gets 3.
  offer(6, 1);
  EXPECT_EQ(psip_agent_get_rrt_info(4, name, &count, nullptr), 3);
  EXPECT_EQ(psip_agent_get_rrt_info(5, nullptr, &count, nullptr), 2);
  ASSERT_EQ(psip_agent_get_rrt_dimension(5, 0, dim, &graduated, &levels), 0);
  EXPECT_STREQ(dim, "Age");
  EXPECT_EQ(graduated, 1);
  EXPECT_EQ(levels, 3u) << "level 0 is never shown";
  EXPECT_EQ(psip_agent_get_rrt_dimension(5, 2, dim, &graduated, &levels), 2);
  // Level 2 is value 3, R, the last of Age. Level 3 would be value 4 of a table with 4 values and
  // gets 2; so does level 1 of Violence, which has 2 values.
  ASSERT_EQ(psip_agent_get_rrt_level_text(5, 0, 2, abbreviation, level_text), 0);
  EXPECT_STREQ(abbreviation, "R");
  EXPECT_STREQ(level_text, "R rating");
  EXPECT_EQ(psip_agent_get_rrt_level_text(5, 0, 3, abbreviation, level_text), 2);
  EXPECT_EQ(psip_agent_get_rrt_level_block(5, 1, 1, &b), 2);
  EXPECT_EQ(psip_agent_set_rrt_level_block(6, 0, 0, 1, 0), 3);

  char language[PSIP_RRT_LANGUAGE_BYTES];
  ASSERT_EQ(psip_agent_get_rrt_language(language), 0);
  EXPECT_STREQ(language, "eng");
  EXPECT_EQ(psip_agent_set_rrt_language("engl"), 2);
  EXPECT_EQ(psip_agent_set_rrt_language(nullptr), 2);
  ASSERT_EQ(psip_agent_set_rrt_language("fra"), 0);
  ASSERT_EQ(psip_agent_get_rrt_language(language), 0);
  EXPECT_STREQ(language, "fra");
  // psip_agent_clear_rrt does not reset the language, so leaving fra set would carry over into
  // later tests in the same process.
  ASSERT_EQ(psip_agent_set_rrt_language("eng"), 0);

  // The programme's rating record lists the table's entries with their texts.
  steps::answer("qe_get_current_transaction_id", 1);
  // An entry is region, dimension and table value: 2 of Age is PG, 1 of Violence is V. The region
  // 1 entry is not among those listed from the table.
  ratingstest::script_ratings(1, {{6, 0, 2}, {6, 1, 1}, {6, 0, 7}, {1, 7, 3}});
  TMW_RATING_INFO* info = nullptr;
  ASSERT_EQ(psip_agent_get_current_rating(0, &info), 0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->rating1, 0x3u);
  ASSERT_EQ(info->count, 2u) << "level 7 lies outside the table";
  // The entries lie in the same block as the record, 16 bytes in, so the single VyrCore_MemFree
  // below releases both.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(info->entries), reinterpret_cast<uint8_t*>(info) + 16);
  EXPECT_EQ(info->entries[0].value, 2);
  EXPECT_STREQ(info->entries[0].dimensionName, "Age");
  EXPECT_STREQ(info->entries[0].levelText, "PG rating");
  EXPECT_STREQ(info->entries[0].levelAbbreviation, "PG");
  EXPECT_EQ(info->entries[1].dimension, 1);
  EXPECT_STREQ(info->entries[1].levelAbbreviation, "V");
  VyrCore_MemFree(info);

  // A refresh asks path 0's PSIP service for the table again.
  steps::answer("psip_agent_get_handle", 0x0008);
  // Region 4 is turned away before a request is made, so the handle word checked below comes from
  // the call for region 5.
  EXPECT_EQ(psip_agent_update_rrt(4), 5);
  EXPECT_EQ(psip_agent_update_rrt(5), 0);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("PSIP_Request12", &e));
  EXPECT_EQ(e.words[0], 0x0008u);
}

}  // namespace
