// Section filters and delivery of the demultiplexer on the host board: the
// test data's streams pushed into port B, sections copied by the callback
// into the pools and queue, matched and handed out by the delivery thread.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "platform/testing/wait.h"
#include "tvapp/TMW/DMX/dmx_testing.h"
#include "tvapp/chiplib/transport/tspf/tspf_section.h"

namespace dmxtest {
namespace {

uint32_t crc32(const std::vector<uint8_t>& s, size_t n) {
  return chip::section::crc32(s.data(), static_cast<uint32_t>(n));
}

using DmxSections = DmxBoard;

// Each subscriber gets exactly its table's good sections of the file, in
// order, whole; damaged ones never arrive.
TEST_F(DmxSections, EachSubscriberGetsItsLinesOfTheFile) {
  struct Table {
    uint32_t pid, table;
  };
  static constexpr Table kTables[] = {{0x0000, 0x00}, {0x0030, 0x02}, {0x1FFB, 0xC7}, {0x1FFB, 0xC8}, {0x1FFB, 0xCD}};
  for (const char* name : {"atsc-av-psip", "atsc-psip-defects"}) {
    SCOPED_TRACE(name);
    const uint32_t h = open_zero();
    for (uint32_t i = 0; i < std::size(kTables); ++i)
      ASSERT_NE(subscribe(h, kTables[i].pid, kTables[i].table, i), nullptr);
    feed(read_file(ts_path(std::string(name) + ".ts")));
    for (uint32_t i = 0; i < std::size(kTables); ++i) {
      const std::vector<Golden> want = golden(name, kTables[i].pid, kTables[i].table);
      const std::vector<Received> got = Subscribers::get().of(i);
      ASSERT_FALSE(want.empty());
      ASSERT_EQ(got.size(), want.size()) << "table " << std::hex << kTables[i].table;
      std::vector<std::vector<uint8_t>> bytes;
      for (const Received& r : got) bytes.push_back(r.bytes);
      const std::vector<std::string> sha = goldens::sha256_all(bytes);
      ASSERT_EQ(sha.size(), want.size());
      for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(got[k].bytes.size(), want[k].length) << k;
        EXPECT_EQ(sha[k], want[k].sha) << "table " << std::hex << kTables[i].table << " section " << std::dec << k;
        EXPECT_EQ(got[k].handle, h);
        EXPECT_EQ(got[k].kind, 1u) << "reported as kind 64";
      }
    }
    const DmxSectionCounts c = counts();
    EXPECT_EQ(c.queued, c.reported);
    EXPECT_EQ(c.delivered, c.queued);
    release_all(h);
    ASSERT_EQ(DMX_Close(h), 0);
    ASSERT_EQ(gpDMX, nullptr);
    Subscribers::get().reset();
  }
}

// Every .ts file of the test data, with PID 0, the PMT PIDs its PATs name
// (subscribed from the PAT subscriber's callback) and 0x1FFB: every section
// reported is delivered or dropped for a recorded reason.
TEST_F(DmxSections, WalkOfEveryStreamAccountsForEverySection) {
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
    const uint32_t h = open_zero();
    std::set<uint32_t> pmt_pids;
    std::mutex pmt_lock;
    uint32_t failures = 0;
    Subscribers::get().on_section([&](uint32_t handle, DmxTidFilter*, DmxSectionMessage* m) {
      if (m->cookie != 0 || m->length < 12) return;
      const uint8_t* s = m->data;
      for (uint32_t at = 8; at + 4 + 4 <= m->length; at += 4) {
        const uint32_t program = uint32_t{s[at]} << 8 | s[at + 1];
        const uint32_t pid = (s[at + 2] & 0x1Fu) << 8 | s[at + 3];
        std::lock_guard<std::mutex> g(pmt_lock);
        if (program == 0 || pid == 0 || pid == 0x1FFB || pmt_pids.size() >= 16 || !pmt_pids.insert(pid).second)
          continue;
        DmxTidFilter* f = nullptr;
        int r = DMX_AllocateSectionFilter(handle, 0, pid, 0x02, &f);
        if (r == 0) r = DMX_SetSectionFilterCallback(handle, f, Subscribers::callback, 0x100 + pid);
        if (r == 0) r = DMX_StartSectionFilter(handle, f);
        if (r != 0) ++failures;
      }
    });
    ASSERT_NE(subscribe(h, 0x0000, 0x00, 0), nullptr);
    for (uint32_t table : {0xC7u, 0xC8u, 0xC9u, 0xCDu}) ASSERT_NE(subscribe(h, 0x1FFB, table, table), nullptr);
    feed(read_file(ts_path(name)));
    Subscribers::get().on_section(nullptr);
    const DmxSectionCounts c = counts();
    EXPECT_EQ(failures, 0u);
    EXPECT_GT(c.reported, 0u);
    EXPECT_EQ(c.reported, chip::section::sections_written() - written_at_start_);
    EXPECT_EQ(c.reported,
              c.queued + c.otherInstance + c.otherKind + c.noBlock + c.readFailed + c.noMessage + c.postFailed);
    EXPECT_EQ(c.queued, c.badCookie + c.stale + c.unmatched + c.delivered);
    // Every section handed out is whole: its CRC checks.
    for (uint32_t cookie : {0u, 0xC7u, 0xC8u, 0xCDu}) {
      for (const Received& r : Subscribers::get().of(cookie)) {
        ASSERT_GE(r.bytes.size(), 4u);
        EXPECT_EQ(crc32(r.bytes, r.bytes.size()), 0u) << "cookie " << cookie;
      }
    }
    release_all(h);
    ASSERT_EQ(DMX_Close(h), 0);
    ASSERT_EQ(gpDMX, nullptr);
    Subscribers::get().reset();
  }
}

// ---- Hand-made sections ----

using tspftest::packets_of;
using tspftest::seal_section;

// A long-form section of `length` bytes with its table id, table id
// extension, version and CRC.
std::vector<uint8_t> make_section(uint8_t table, uint16_t extension, uint8_t version, uint32_t length) {
  std::vector<uint8_t> s(length, 0);
  s[0] = table;
  s[3] = static_cast<uint8_t>(extension >> 8);
  s[4] = static_cast<uint8_t>(extension);
  s[5] = static_cast<uint8_t>(0xC1 | (version & 0x1F) << 1);
  for (uint32_t i = 6; i + 4 < length; ++i) s[i] = static_cast<uint8_t>(i * 7);
  seal_section(&s);
  return s;
}

bool psip_packet(const uint8_t* p) { return pid_of(p) == 0x1FFB; }

// Byte 5 mask 0x3F, match 2v + 1, not-match 0x3E: the file's TVCT
// (version 11, current) passes for v = 10 and not for v = 11.
TEST_F(DmxSections, VersionFilterPassesOnlyAnotherVersion) {
  const uint32_t h = open_zero();
  for (uint32_t v : {10u, 11u}) {
    const uint8_t match5 = static_cast<uint8_t>(2 * v + 1);
    ASSERT_NE(subscribe(h, 0x1FFB, 0xC8, v, {0, 0, 0, 0, 0x3F}, {0, 0, 0, 0, match5}, {0, 0, 0, 0, 0x3E}), nullptr);
  }
  feed(read_file(ts_path("atsc-av-psip.ts")), psip_packet);
  const std::vector<Received> ten = Subscribers::get().of(10);
  ASSERT_EQ(ten.size(), golden("atsc-av-psip", 0x1FFB, 0xC8).size());
  EXPECT_EQ((ten[0].bytes[5] >> 1) & 0x1F, 11);
  EXPECT_TRUE(Subscribers::get().of(11).empty());
}

// Two 0xC8 filters on PID 0x1FFB with different extension bytes: each gets
// only the sections it accepts (each one passing either filter is offered
// to both subscribers).
TEST_F(DmxSections, TwoFiltersOnOneTableEachGetWhatTheyAccept) {
  const uint32_t h = open_zero();
  ASSERT_NE(subscribe(h, 0x1FFB, 0xC8, 1, {0, 0, 0xFF, 0xFF}, {0, 0, 0x00, 0x01}), nullptr);
  ASSERT_NE(subscribe(h, 0x1FFB, 0xC8, 2, {0, 0, 0xFF, 0xFF}, {0, 0, 0x00, 0x02}), nullptr);
  uint8_t cc = 0;
  std::vector<uint8_t> ts;
  std::vector<std::vector<uint8_t>> sent[3];
  for (uint16_t i = 0; i < 6; ++i) {
    const uint16_t ext = i % 3 + 1;  // 1, 2, 3: the third matches neither
    sent[ext - 1].push_back(make_section(0xC8, ext, static_cast<uint8_t>(i), 100 + 40 * i));
    const std::vector<uint8_t> p = packets_of(0x1FFB, sent[ext - 1].back(), &cc);
    ts.insert(ts.end(), p.begin(), p.end());
  }
  feed(ts);
  for (uint32_t cookie : {1u, 2u}) {
    const std::vector<Received> got = Subscribers::get().of(cookie);
    ASSERT_EQ(got.size(), sent[cookie - 1].size()) << cookie;
    for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k].bytes, sent[cookie - 1][k]) << cookie << " " << k;
  }
  const DmxSectionCounts c = counts();
  EXPECT_EQ(c.reported, 4u) << "the processor's filters keep extension 3 out";
  EXPECT_EQ(c.delivered, 4u);
  EXPECT_EQ(c.calls, 4u);
}

// Three table filters on one PID and table id stay chained in the order
// they were allocated: each section reaches the one that accepts it, also
// after the middle one is freed.
TEST_F(DmxSections, ThreeFiltersOnOneTableStayChainedThroughAFree) {
  const uint32_t h = open_zero();
  DmxTidFilter* f[3] = {};
  for (uint8_t k = 0; k < 3; ++k) {
    f[k] = subscribe(h, 0x1FFB, 0xC8, k + 1u, {0, 0, 0xFF, 0xFF}, {0, 0, 0x00, static_cast<uint8_t>(k + 1)});
    ASSERT_NE(f[k], nullptr);
  }
  uint8_t cc = 0;
  std::vector<std::vector<uint8_t>> sent[3];
  auto send = [&](uint8_t version) {
    std::vector<uint8_t> ts;
    for (uint16_t ext = 1; ext <= 3; ++ext) {
      sent[ext - 1].push_back(make_section(0xC8, ext, version, 80 + 20 * ext));
      const std::vector<uint8_t> p = packets_of(0x1FFB, sent[ext - 1].back(), &cc);
      ts.insert(ts.end(), p.begin(), p.end());
    }
    feed(ts);
  };
  send(1);
  ASSERT_EQ(DMX_FreeSectionFilter(h, f[1]), 0);
  send(2);
  sent[1].pop_back();  // sent after its filter was freed
  for (uint32_t cookie : {1u, 2u, 3u}) {
    const std::vector<Received> got = Subscribers::get().of(cookie);
    ASSERT_EQ(got.size(), sent[cookie - 1].size()) << cookie;
    for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k].bytes, sent[cookie - 1][k]) << cookie << " " << k;
  }
}

// Sections queued behind a held delivery are dropped once their filter is
// stopped, or freed and allocated again; a second stop answers 84.
TEST_F(DmxSections, QueuedSectionsOfAStoppedOrFreedFilterAreDropped) {
  const uint32_t h = open_zero();
  struct Case {
    const char* what;
    bool free_and_reallocate;
  };
  for (const Case& c : {Case{"stop", false}, Case{"free and reallocate", true}}) {
    SCOPED_TRACE(c.what);
    Subscribers::get().reset();
    const DmxSectionCounts before = counts();
    DmxTidFilter* f = subscribe(h, 0x0100, 0x40, 7);
    ASSERT_NE(f, nullptr);
    uint8_t cc = 0;
    std::vector<uint8_t> ts;
    for (uint16_t i = 0; i < 5; ++i) {
      const std::vector<uint8_t> p = packets_of(0x0100, make_section(0x40, i, 0, 60), &cc);
      ts.insert(ts.end(), p.begin(), p.end());
    }
    Subscribers::get().hold(7);
    ASSERT_EQ(chip::tsp_packet::push(chip::tsp_packet::kPortB, ts.data(), 188), 1u);
    ASSERT_TRUE(Subscribers::get().wait_holding());
    // Four more queue up behind the held one.
    ASSERT_EQ(chip::tsp_packet::push(chip::tsp_packet::kPortB, ts.data() + 188, 4 * 188), 4u);
    for (vyrtest::WallBound bound("the four sections queued behind the held one");
         counts().queued - before.queued < 5 && !bound.passed();) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the set's time to queue
      pc::advance(600000);
    }
    ASSERT_EQ(counts().queued - before.queued, 5u);
    const uint32_t generation = Subscribers::get().of(7).at(0).generation;
    DmxTidFilter* g = f;
    if (c.free_and_reallocate) {
      ASSERT_EQ(DMX_FreeSectionFilter(h, f), 0);
      g = subscribe(h, 0x0100, 0x40, 8);
      ASSERT_EQ(g, f) << "the same entry is taken again";
    } else {
      ASSERT_EQ(DMX_StopSectionFilter(h, f), 0);
      EXPECT_EQ(DMX_StopSectionFilter(h, f), DMX_ERROR_NOT_STARTED);
      EXPECT_TRUE(console_has("Trying to stop section filter (64) that is not started\n"));
    }
    uint32_t current = 9;
    EXPECT_EQ(DMX_IsSectionFilterCurrent(h, f, generation, &current), 0);
    EXPECT_EQ(current, 0u) << "the section handed out before crossed the change";
    Subscribers::get().release();
    settle();
    EXPECT_EQ(Subscribers::get().of(7).size(), 1u);
    EXPECT_TRUE(Subscribers::get().of(8).empty());
    EXPECT_EQ(counts().stale - before.stale, 4u);
    if (c.free_and_reallocate) {
      // The new filter delivers what comes after.
      const std::vector<uint8_t> p = packets_of(0x0100, make_section(0x40, 9, 0, 60), &cc);
      feed(p);
      EXPECT_EQ(Subscribers::get().of(8).size(), 1u);
    }
    ASSERT_EQ(DMX_FreeSectionFilter(h, g), 0);
    EXPECT_EQ(DMX_FreeSectionFilter(h, g), DMX_ERROR_NOT_ALLOCATED);
  }
}

// The last close takes what its users left open with it: a new open on
// the same process delivers again.
TEST_F(DmxSections, CloseWithFiltersOpenLeavesAFreshStart) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Subscribers::get().reset();
    const uint32_t h = open_zero();
    ASSERT_NE(subscribe(h, 0x0000, 0x00, 1), nullptr);
    HWL_HANDLE stream = nullptr;
    ASSERT_EQ(DMX_OpenDescrambler(h, 0, 0, HWL_STREAM_TRANSPORT, &stream, nullptr), 0);
    ASSERT_EQ(DMX_SetPidFilter(h, stream, 0x31, nullptr), 0);
    ASSERT_EQ(DMX_StartPipe(h, stream), 0);
    feed(read_file(ts_path("atsc-av-psip.ts")), [](const uint8_t* p) { return pid_of(p) == 0; });
    EXPECT_EQ(Subscribers::get().of(1).size(), golden_count("atsc-av-psip", 0x0000, 0x00));
    ASSERT_EQ(DMX_Close(h), 0);
    ASSERT_EQ(gpDMX, nullptr);
    EXPECT_EQ(pipeStartCount, 0);
  }
  EXPECT_FALSE(console_has("FAILED")) << console();
}

// A filter stopped and started again delivers what comes after the start.
TEST_F(DmxSections, RestartedFilterDeliversAgain) {
  const uint32_t h = open_zero();
  DmxTidFilter* f = subscribe(h, 0x0100, 0x40, 3);
  ASSERT_NE(f, nullptr);
  uint8_t cc = 0;
  feed(packets_of(0x0100, make_section(0x40, 1, 0, 60), &cc));
  ASSERT_EQ(DMX_StopSectionFilter(h, f), 0);
  feed(packets_of(0x0100, make_section(0x40, 2, 0, 60), &cc));
  ASSERT_EQ(DMX_StartSectionFilter(h, f), 0);
  EXPECT_EQ(DMX_StartSectionFilter(h, f), DMX_ERROR_NOT_STOPPED);
  const std::vector<uint8_t> third = make_section(0x40, 3, 0, 60);
  feed(packets_of(0x0100, third, &cc));
  const std::vector<Received> got = Subscribers::get().of(3);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].bytes, third);
  EXPECT_EQ(counts().stale, 0u);
}

// A filter stopped and started again, many times: each start delivers the
// one short section sent after it, the first one too.
TEST_F(DmxSections, EachRestartDeliversTheFirstSectionAfterIt) {
  const uint32_t h = open_zero();
  DmxTidFilter* f = subscribe(h, 0x0100, 0x40, 3);
  ASSERT_NE(f, nullptr);
  uint8_t cc = 0;
  for (uint16_t i = 0; i < 100; ++i) {
    ASSERT_EQ(DMX_StopSectionFilter(h, f), 0);
    ASSERT_EQ(DMX_StartSectionFilter(h, f), 0);
    const std::vector<uint8_t> s = make_section(0x40, i, 0, 20);
    feed(packets_of(0x0100, s, &cc));
    const std::vector<Received> got = Subscribers::get().of(3);
    ASSERT_EQ(got.size(), i + 1u) << "the first section after restart " << i;
    EXPECT_EQ(got.back().bytes, s);
  }
  EXPECT_EQ(counts().stale, 0u);
}

// The processor's interrupt of a section filter is enabled while the
// filter is allocated, however often it was started: freed, its source is
// off again (nobody would take its interrupts), and a start never takes
// back (acknowledges) a section interrupt that is already pending.
TEST_F(DmxSections, StartsLeaveTheFilterInterruptAsItWas) {
  const uint32_t h = open_zero();
  DmxTidFilter* f = subscribe(h, 0x0100, 0x40, 3);
  ASSERT_NE(f, nullptr);
  const DmxSectionFilter& sf = gpDMX->instanceContext[0].graph.pipe.sectionFilter[f->sectionFilter];
  const uint32_t slot = Tspf_Psi(static_cast<TspfRecord*>(sf.handle)->object)->physical_slot;
  ASSERT_LT(slot, 32u);
  const uint32_t bit = 1u << slot;
  constexpr uint32_t kSectionIrq = 0x7478, kSectionIrqEnable = 0x7458;
  EXPECT_TRUE(chip::reg_peek(kSectionIrqEnable) & bit);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(DMX_StopSectionFilter(h, f), 0);
    // The filter's section bit is up, its line not yet raised.
    chip::reg_poke(kSectionIrq, chip::reg_peek(kSectionIrq) | bit);
    ASSERT_EQ(DMX_StartSectionFilter(h, f), 0);
    EXPECT_TRUE(chip::reg_peek(kSectionIrq) & bit) << "start " << i << " took back a pending interrupt";
    chip::reg_poke(kSectionIrq, chip::reg_peek(kSectionIrq) & ~bit);
  }
  ASSERT_EQ(DMX_StopSectionFilter(h, f), 0);
  ASSERT_EQ(DMX_FreeSectionFilter(h, f), 0);
  EXPECT_FALSE(chip::reg_peek(kSectionIrqEnable) & bit) << "the freed filter's interrupt is still enabled";
}

// 64 table filters at most, and a table filter needs one of 32 section
// filters; each PID filter is shared by the section filters on its PID.
TEST_F(DmxSections, TableLimitsAndSharedPidFilters) {
  const uint32_t h = open_zero();
  std::vector<DmxTidFilter*> filters;
  for (uint32_t i = 0; i < DMX_SECTION_FILTERS; ++i) {
    DmxTidFilter* f = nullptr;
    ASSERT_EQ(DMX_AllocateSectionFilter(h, 0, 0x1FFB, i, &f), 0) << i;
    filters.push_back(f);
  }
  const DmxPipe& pipe = gpDMX->instanceContext[0].graph.pipe;
  EXPECT_EQ(pipe.pidUsed, 1u);
  EXPECT_EQ(pipe.pidFilter[0].refCount, 32);
  DmxTidFilter* extra = nullptr;
  EXPECT_EQ(DMX_AllocateSectionFilter(h, 0, 0x1FFB, 0x99, &extra), DMX_ERROR_NO_FILTER);
  EXPECT_EQ(extra, nullptr);
  for (DmxTidFilter* f : filters) ASSERT_EQ(DMX_FreeSectionFilter(h, f), 0);
  EXPECT_EQ(pipe.pidFilter[0].pidFilterHandle, nullptr);
  for (const DmxSiPair& p : gpDMX->globalContext.siPair) EXPECT_EQ(p.inUse, 0u);
}

}  // namespace
}  // namespace dmxtest
