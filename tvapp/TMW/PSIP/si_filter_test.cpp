// The table filter glue on the demultiplexer of a host board: every
// transport-stream file of the test data played through the base tables'
// records (PAT, MGT, TVCT, CVCT, STT, cable alert) and the PMTs their PATs
// name, with handlers that record each section; every section the
// demultiplexer hands out reaches its handler and is handled or refused
// with a reason. A running record's bytes change in place; a stopped
// record gets nothing more.
#include <dirent.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "tvapp/TMW/DMX/dmx_testing.h"
#include "tvapp/TMW/PSIP/si_engine.h"

namespace {

using dmxtest::read_file;
using dmxtest::ts_path;

// Every fate the glue reports, by table id.
struct Fates {
  std::mutex lock;
  std::map<uint8_t, std::map<uint32_t, uint32_t>> by_table;  // table id -> fate -> count
  uint32_t total = 0;
  void clear() {
    std::lock_guard<std::mutex> g(lock);
    by_table.clear();
    total = 0;
  }
  uint32_t count(uint8_t table, uint32_t fate) {
    std::lock_guard<std::mutex> g(lock);
    return by_table[table][fate];
  }
  uint32_t of(uint32_t fate) {
    std::lock_guard<std::mutex> g(lock);
    uint32_t n = 0;
    for (auto& [t, m] : by_table) n += m[fate];
    return n;
  }
};
Fates g_fates;
void observe(const SiFilterBinding*, uint8_t table, uint32_t, uint32_t fate) {
  std::lock_guard<std::mutex> g(g_fates.lock);
  ++g_fates.by_table[table][fate];
  ++g_fates.total;
}

// The records of one walk and the PMT records its PATs open.
struct Walk {
  SiEngineInstance* in;
  std::vector<SiTableFilter> base;
  std::vector<SiTableFilter> pmts = std::vector<SiTableFilter>(16);  // stable addresses
  std::set<uint16_t> pmt_pids;
  std::mutex lock;
};
Walk* g_walk = nullptr;

SiTableFilter record(uint16_t pid, uint8_t table, SiSectionHandler handler) {
  SiTableFilter r{};
  r.pid = pid;
  r.table_id = table;
  r.handler = handler;
  si_filter_syntax_set(&r);
  si_version_filter_set(&r, SI_ANY_VERSION);
  return r;
}

// A whole section: long form, its length field and CRC agree.
bool whole(const uint8_t* s, uint32_t length) {
  if (length < 12) return false;
  const uint32_t declared = ((uint32_t{s[1]} & 0x0F) << 8 | s[2]) + 3;
  return declared == length && chip::section::crc32(s, length) == 0;
}

uint32_t record_section(SiEngineInstance* in, SiFilterBinding* binding, const uint8_t* s, uint32_t length,
                        uint32_t generation, uint32_t) {
  uint32_t current = 0;
  si_section_is_current(in, binding, generation, &current);
  if (!current) return SI_SECTION_STALE;
  if (!whole(s, length)) return SI_SECTION_MALFORMED;
  if ((s[5] & 1) == 0) return SI_SECTION_NOT_WANTED;
  return SI_SECTION_HANDLED;
}

// The PAT's handler also opens a PMT record for each program it lists.
uint32_t record_pat(SiEngineInstance* in, SiFilterBinding* binding, const uint8_t* s, uint32_t length,
                    uint32_t generation, uint32_t kind) {
  const uint32_t fate = record_section(in, binding, s, length, generation, kind);
  if (fate != SI_SECTION_HANDLED || !g_walk) return fate;
  std::lock_guard<std::mutex> g(g_walk->lock);
  for (uint32_t at = 8; at + 8 <= length; at += 4) {
    const uint16_t program = static_cast<uint16_t>(s[at] << 8 | s[at + 1]);
    const uint16_t pid = static_cast<uint16_t>((s[at + 2] & 0x1F) << 8 | s[at + 3]);
    if (program == 0 || pid == 0 || pid == 0x1FFB || g_walk->pmt_pids.size() >= g_walk->pmts.size() ||
        !g_walk->pmt_pids.insert(pid).second) {
      continue;
    }
    SiTableFilter& r = g_walk->pmts[g_walk->pmt_pids.size() - 1];
    r = record(pid, 0x02, record_section);
    si_table_start(in, &r);
  }
  return fate;
}

class SiFilterBoard : public dmxtest::DmxBoard {
 protected:
  void SetUp() override {
    DmxBoard::SetUp();
    g_fates.clear();
    si_filter_HostSetFateObserver(observe);
  }
  void TearDown() override {
    si_filter_HostSetFateObserver(nullptr);
    g_walk = nullptr;
    DmxBoard::TearDown();
  }
  SiEngineInstance* instance(uint32_t h) {
    in_ = std::make_unique<SiEngineInstance>();
    in_->dmx = h;
    in_->pipe = 0;
    return in_.get();
  }
  std::unique_ptr<SiEngineInstance> in_;
};

TEST_F(SiFilterBoard, EveryStreamThroughTheBaseTablesAccountsForEverySection) {
  std::vector<std::string> files;
  if (DIR* d = opendir(ts_path("").c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > 3 && n.compare(n.size() - 3, 3, ".ts") == 0) files.push_back(n);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 2u);
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    g_fates.clear();
    const uint32_t h = open_zero();
    Walk walk;
    walk.in = instance(h);
    walk.base = {record(0x0000, 0x00, record_pat),     record(0x1FFB, 0xC7, record_section),
                 record(0x1FFB, 0xC8, record_section), record(0x1FFB, 0xC9, record_section),
                 record(0x1FFB, 0xCD, record_section), record(0x1FFB, 0xD8, record_section)};
    g_walk = &walk;
    for (SiTableFilter& r : walk.base) {
      ASSERT_EQ(si_table_start(walk.in, &r), SI_OK);
      ASSERT_EQ(r.active, &r.binding);
      ASSERT_EQ(r.binding.allocated, 1u);
      ASSERT_NE(r.binding.filter, nullptr);
    }
    feed(read_file(ts_path(name)));
    const DmxSectionCounts c = counts();
    EXPECT_GT(c.calls, 0u);
    EXPECT_EQ(g_fates.total, c.calls) << "every section handed out has a fate";
    EXPECT_EQ(g_fates.of(SI_SECTION_CLOSED) + g_fates.of(SI_SECTION_NO_HANDLER) + g_fates.of(SI_SECTION_STALE), 0u);
    EXPECT_EQ(g_fates.of(SI_SECTION_MALFORMED), 0u) << "the demultiplexer hands out whole sections only";
    // Each base table's handled sections are its good sections of the file
    // (every one of them current).
    for (const SiTableFilter& r : walk.base) {
      SCOPED_TRACE(r.table_id);
      EXPECT_EQ(g_fates.count(r.table_id, SI_SECTION_HANDLED) + g_fates.count(r.table_id, SI_SECTION_NOT_WANTED),
                dmxtest::golden_count(name.substr(0, name.size() - 3), r.pid, r.table_id));
    }
    EXPECT_FALSE(walk.pmt_pids.empty()) << "the PATs name programs";
    EXPECT_GT(g_fates.count(0x02, SI_SECTION_HANDLED), 0u);

    // Stopped records get nothing more.
    g_walk = nullptr;
    for (SiTableFilter& r : walk.base) {
      ASSERT_EQ(si_table_stop(walk.in, &r), SI_OK);
      EXPECT_EQ(r.active, nullptr);
      EXPECT_EQ(r.binding.allocated, 0u);
      EXPECT_EQ(si_table_stop(walk.in, &r), SI_OK) << "a second stop does nothing";
    }
    for (size_t i = 0; i < walk.pmt_pids.size(); ++i) si_table_stop(walk.in, &walk.pmts[i]);
    const uint32_t total = g_fates.total;
    feed(read_file(ts_path(name)));
    EXPECT_EQ(g_fates.total, total);
    release_all(h);
    ASSERT_EQ(DMX_Close(h), 0);
    dmxtest::Subscribers::get().reset();
  }
}

// A running record takes new bytes in place: the TVCT of the file
// (version 11) is excluded while the record asks for another version than
// 11, and arrives once the same running filter asks for any version.
TEST_F(SiFilterBoard, ARunningRecordsBytesChangeInPlace) {
  const uint32_t h = open_zero();
  SiEngineInstance* in = instance(h);
  SiTableFilter r = record(0x1FFB, 0xC8, record_section);
  si_version_filter_set(&r, 11);
  ASSERT_EQ(si_table_start(in, &r), SI_OK);
  DmxTidFilter* const filter = r.binding.filter;
  ASSERT_EQ(si_version_filter_get(&r), 11);
  const std::vector<uint8_t> ts = read_file(ts_path("atsc-av-psip.ts"));
  feed(ts, [](const uint8_t* p) { return dmxtest::pid_of(p) == 0x1FFB; });
  EXPECT_EQ(g_fates.count(0xC8, SI_SECTION_HANDLED), 0u);
  si_version_filter_set(&r, SI_ANY_VERSION);
  ASSERT_EQ(si_table_start(in, &r), SI_OK);
  EXPECT_EQ(r.binding.filter, filter) << "the same filter, not stopped";
  feed(ts, [](const uint8_t* p) { return dmxtest::pid_of(p) == 0x1FFB; });
  EXPECT_EQ(g_fates.count(0xC8, SI_SECTION_HANDLED), dmxtest::golden_count("atsc-av-psip", 0x1FFB, 0xC8));

  // A section from before a stop and a new start is no longer current.
  uint32_t old_generation = 0;
  {
    DmxPipe& pipe = gpDMX->instanceContext[0].graph.pipe;
    for (DmxTidFilter& t : pipe.tidFilter) {
      if (&t == filter) old_generation = t.generation;
    }
  }
  uint32_t flag = 9;
  ASSERT_EQ(si_section_is_current(in, &r.binding, old_generation, &flag), SI_OK);
  EXPECT_EQ(flag, 1u);
  ASSERT_EQ(si_table_stop(in, &r), SI_OK);
  ASSERT_EQ(si_table_start(in, &r), SI_OK);
  ASSERT_EQ(si_section_is_current(in, &r.binding, old_generation, &flag), SI_OK);
  EXPECT_EQ(flag, 0u);
  ASSERT_EQ(si_table_stop(in, &r), SI_OK);
  ASSERT_EQ(si_section_is_current(in, &r.binding, old_generation, &flag), SI_OK);
  EXPECT_EQ(flag, 0u) << "a closed binding is never current";
  release_all(h);
  ASSERT_EQ(DMX_Close(h), 0);
}

// Sections that reach the glue for a binding that is closed or has no
// handler are refused with that reason.
TEST_F(SiFilterBoard, TheGlueRefusesWhatItCannotHand) {
  uint8_t section[12] = {0xC8};
  DmxSectionMessage m{sizeof section, 0, 0, section, 0};
  SiFilterBinding closed{0, nullptr, nullptr, record_section};
  SiFilterBinding bare{1, nullptr, nullptr, nullptr};
  for (SiFilterBinding* b : {&closed, &bare}) {
    m.cookie = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b));
    si_filter_dispatch(0x0010, nullptr, &m);
  }
  EXPECT_EQ(g_fates.count(0xC8, SI_SECTION_CLOSED), 1u);
  EXPECT_EQ(g_fates.count(0xC8, SI_SECTION_NO_HANDLER), 1u);
  EXPECT_EQ(g_fates.total, 2u);
}

}  // namespace
