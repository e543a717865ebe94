// Section filters and section delivery on the host board with the real
// stream interface: the demultiplexer's set-up on 8,192-byte DATA rings,
// the chip model's section engine writing 41-byte units, the interrupt
// through the kernel to the dispatcher, and the copies the callback makes.
#include <condition_variable>
#include <cstring>
#include <functional>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include "hwaccess/uapi/vyr_chip_ids.h"
#include "platform/chip/models/transport/section_model.h"
#include "platform/chip/models/transport/mce_model.h"
#include "platform/clock/clock.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/chip/models/transport/tsp_packet_model.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/testing/golden_files.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/si/si_internal.h"
#include "tvapp/chiplib/transport/tspf/tspf_pid.h"
#include "tvapp/chiplib/transport/tspf/tspf_section.h"
#include "tvapp/chiplib/transport/tspf/tspf_testing.h"
#include "tvapp/chiplib/transport/tspi/hwl_tspi.h"

namespace tspftest {
namespace {

// ---- Goldens ----

struct Golden {
  // These values come from the list's bytes, crc32 and sha256 columns. check_fixture compares the
  // length and CRC first, then the hash of the copied bytes.
  uint32_t length;
  uint32_t crc;
  std::string sha;
};

// The crc_ok lines of a fixture's sections list, by PID and table id.
std::map<uint32_t, std::vector<Golden>> fixture_goldens(const std::string& name, uint32_t* bad_crc) {
  std::map<uint32_t, std::vector<Golden>> out;
  *bad_crc = 0;
  // Goldens keep the list's order within a key, because check_fixture pairs the i-th callback with
  // the i-th golden.
  for (const goldens::SectionLine& l :
       goldens::section_lines(std::string(VYR_DATA_DIR) + "/ts/" + name + ".sections.tsv")) {
    // Sections with a wrong CRC are counted but get no golden, since no callback may report them.
    // The count is later held against the model's CRC failures.
    if (!l.crc_ok) {
      ++*bad_crc;
      continue;
    }
    // The key puts the table id below the PID: PID 0x1FFB with table 0xC7 gives 0x1FFBC7, the
    // value the tests pair with that filter's handle.
    out[l.pid << 8 | l.table_id].push_back({l.bytes, l.crc32, l.sha256});
  }
  return out;
}

std::vector<uint8_t> read_ts(const std::string& name) {
  std::ifstream in(std::string(VYR_DATA_DIR) + "/ts/" + name + ".ts", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// ---- What the callbacks saw ----

struct Seen {
  // error starts at 9, a value no test expects, so a copy call that leaves it unwritten cannot
  // pass for success (0) or for a refused copy (1).
  uint32_t length = 0, read_offset = 0, mask = 0, events = 0, error = 9;
  std::vector<uint8_t> bytes;
};

// kWhole asks for up to 4,096 bytes, kSmall for 100, and kLate runs the test's hook before a copy
// of the normal size.
enum class Copy { kWhole, kSmall, kLate };

// The callback gets no pointer to the fixture, so what it sees goes through this global. mx guards
// seen and calls. on_section reads copy and late without the lock, so a test sets them before it
// pushes the section concerned.
struct Deliveries {
  std::mutex mx;
  std::condition_variable cv;
  std::map<HWL_HANDLE, std::vector<Seen>> seen;
  uint32_t calls = 0;
  Copy copy = Copy::kWhole;
  std::function<void()> late;  // what runs before a late copy
};
Deliveries g_seen;

// Runs on whichever thread reports the section: the dispatcher, or a thread stopping the filter.
// The hook and the copy run before mx is taken, so a test can still call seen() for another filter
// while this callback is held.
void on_section(HWL_HANDLE filter, uint32_t length, uint32_t read_offset, uint32_t mask, uint32_t events, uint32_t) {
  Seen s;
  s.length = length;
  s.read_offset = read_offset;
  s.mask = mask;
  s.events = events;
  std::vector<uint8_t> buffer(4096 + 8);
  uint32_t size = 4096;
  if (g_seen.copy == Copy::kSmall) size = 100;
  if (g_seen.copy == Copy::kLate && g_seen.late) {
    // The hook is moved out and cleared before it runs, so it runs once. In the HeldDispatcher
    // tests B's callback also finds kLate set; with the hook still there, the thread that stops B
    // would wait inside it.
    auto late = std::move(g_seen.late);
    g_seen.late = nullptr;
    late();
  }
  HwlTspf_GetSectionFilterData(filter, buffer.data(), size, &s.error);
  // The callback's length is that of the whole section, while the copy ends at the buffer size. A
  // 300-byte section read with size 100 keeps 100 bytes here and still records length 300.
  const uint32_t n = std::min(size, length);
  s.bytes.assign(buffer.begin(), buffer.begin() + n);
  std::lock_guard<std::mutex> g(g_seen.mx);
  g_seen.seen[filter].push_back(std::move(s));
  ++g_seen.calls;
  g_seen.cv.notify_all();
}

// Drives real section filters on the board: section_filter sets one up with its two rings, feed
// pushes packets, wait_reported matches the engine's written sections against callbacks, and seen
// hands a test its copies under the lock.
class SectionPath : public TspfPipeBoard {
 public:
  static constexpr uint32_t kRing = 8192;
  std::vector<Seen> seen(HWL_HANDLE f) {
    std::lock_guard<std::mutex> g(g_seen.mx);
    return g_seen.seen[f];
  }

 protected:
  void SetUp() override {
    {
      // g_seen outlives a single test, so results and hooks left by the one before are cleared
      // before the board comes up and callbacks can arrive.
      std::lock_guard<std::mutex> g(g_seen.mx);
      g_seen.seen.clear();
      g_seen.calls = 0;
      g_seen.copy = Copy::kWhole;
      g_seen.late = nullptr;
    }
    TspfPipeBoard::SetUp();
    if (HasFatalFailure()) return;
    // The model's count is not assumed to start at 0; wait_reported subtracts this value to get
    // the sections written during this test.
    written_at_start_ = chip::section::sections_written();
  }

  // The demultiplexer's section filter for one table.
  HWL_HANDLE section_filter(HWL_HANDLE pid, uint8_t table, uint32_t name, HWL_HANDLE* data_out = nullptr) {
    HWL_HANDLE f = nullptr;
    uint32_t exist = 0;
    EXPECT_EQ(HwlTspf_OpenSectionFilter(pid, &f, 0, HWL_MODE_SHARED, &exist), 0);
    EXPECT_EQ(HwlTspf_SetSectionFilterNotification(f, 0x57, on_section, name), 0);
    EXPECT_EQ(HwlTspf_SetFilterOutput(f, 0x4000000), 0);
    // name gives each filter a ring pair of its own: 0 takes 16 and 17, 3 takes 22 and 23. It is
    // also the callback's cookie. Two filters made with the same name in one test would ask for
    // the same rings.
    HWL_HANDLE data = ring(16 + 2 * name, kRing), status = ring(17 + 2 * name, 1024);
    // The last argument picks the filter's element: 1 connects the DATA ring, which receives the
    // section units, and 2 the status ring.
    EXPECT_EQ(HwlTspf_ConnectEx(f, HWL_SI, data, 1), 0);
    EXPECT_EQ(HwlTspf_ConnectEx(f, HWL_SI, status, 2), 0);
    EXPECT_EQ(HwlSi_Start(status), 0);
    EXPECT_EQ(HwlSi_Start(data), 0);
    const uint8_t match[8] = {table}, mask[8] = {0xFF}, not_match[8] = {};
    // Setting a pattern also enables the filter, as the sharing test shows with its count of
    // enabled filters. It therefore comes last, when the callback is bound and both rings are
    // connected and running.
    EXPECT_EQ(HwlTspf_SetSectionFilterEx2(f, match, mask, not_match, 8), 0);
    if (data_out) *data_out = data;
    return f;
  }

  // Feeds packets into port B and waits until every section written was
  // reported.
  void feed(const uint8_t* packets, size_t count) {
    // One packet goes in at a time, and its sections are reported before the next. A long fixture
    // therefore never fills the 8,192-byte rings ahead of the dispatcher. A test that holds the
    // dispatcher in a callback must push directly instead, or it would wait here for reports that
    // cannot come.
    for (size_t i = 0; i < count; ++i) {
      ASSERT_EQ(chip::tsp_packet::push(chip::tsp_packet::kPortB, packets + 188 * i, 188), 1u);
      wait_reported();
    }
  }
  // Builds the failure text, per filter " callbacks/failed copies[...]". It reads g_seen without
  // locking because wait_reported calls it with mx held, and that mutex cannot be taken twice by
  // one thread.
  static std::string per_filter() {
    std::string out;
    for (auto& [f, v] : g_seen.seen) {
      uint32_t errors = 0;
      for (const Seen& x : v) errors += x.error != 0;
      out += " " + std::to_string(v.size()) + "/" + std::to_string(errors);
      TspfSectionFilter* x = Tspf_Psi(static_cast<TspfRecord*>(f)->object);
      uint32_t w = 0;
      // The write pointer beside the filter's read offset shows whether units still wait in the
      // ring; 0x7478 is the low section interrupt status register, which tells whether an
      // interrupt is still pending.
      HwlSi_GetPointer(x->data, &w);
      out += "[r" + std::to_string(x->data_ring.read) + " w" + std::to_string(w) + " st" +
             std::to_string(chip::reg_peek(0x7478)) + " c" + std::to_string(x->notify.counted) + "]";
    }
    return out;
  }
  // Waits for a number of callbacks whatever the engine wrote. The defaulted source location is
  // evaluated at the call, so a timeout can point to the test's line and not to this helper.
  void wait_calls(uint32_t n, std::source_location where = std::source_location::current()) {
    const auto calls = [] {
      std::lock_guard<std::mutex> g(g_seen.mx);
      return g_seen.calls;
    };
    ASSERT_TRUE(vyrtest::wait_until([&] { return calls() >= n; }, "the section callbacks",
                                    [&] { return std::to_string(calls()) + " calls of " + std::to_string(n); }, 0,
                                    where));
  }
  void wait_reported() {
    if (HasFailure()) return;  // a section lost once fails the test; no waiting on every packet after
    std::unique_lock<std::mutex> g(g_seen.mx);
    // One reading is enough: the model writes a section during the push that completes it, so the
    // count already includes the packet just fed.
    const uint32_t written = chip::section::sections_written() - written_at_start_;
    // The stream's time goes on while the set waits for its sections: the
    // manual clock moves by a packet's time at 2.5 Mbit/s per pause.
    vyrtest::WallBound bound("the written sections' reports");
    while (g_seen.calls + unreported_ < written && !bound.passed()) {
      // Answers false only when 20 ms of real time pass with reports still missing, so the manual
      // clock stays put while the dispatcher keeps up.
      if (!g_seen.cv.wait_for(g, std::chrono::milliseconds(20),
                              [&] { return g_seen.calls + unreported_ >= written; })) {
        // on_section needs this mutex to record its section, so it is released while the clock
        // moves and anything the new time sets off can run.
        g.unlock();
        // A packet is 188 * 8 = 1,504 bits, which take 601.6 microseconds at 2.5 Mbit/s; the step
        // is that time in nanoseconds, rounded.
        pc::advance(600000);
        g.lock();
      }
    }
    ASSERT_GE(g_seen.calls + unreported_, written) << "reported " << g_seen.calls << " of " << written << per_filter();
  }
  uint32_t written_at_start_ = 0;
  uint32_t unreported_ = 0;  // sections written that no callback reports
};

// One callback per section, each copy whole and in order, against the
// goldens of the fixture; on the defects fixture the wrong-CRC section is
// dropped and counted and the cut ones never arrive.
void check_fixture(SectionPath* t, const std::string& name, const std::map<HWL_HANDLE, uint32_t>& filters,
                   const std::vector<uint8_t>& ts, uint32_t crc_before) {
  uint32_t bad = 0;
  const auto golden = fixture_goldens(name, &bad);
  for (const auto& [f, key] : filters) {
    const std::vector<Seen> got = t->seen(f);
    // at() throws when the list has no good section for the key, so a mistyped PID or table cannot
    // pass as an empty expectation.
    const std::vector<Golden>& want = golden.at(key);
    ASSERT_EQ(got.size(), want.size()) << name << " table " << std::hex << key;
    std::vector<std::vector<uint8_t>> copies;
    for (const Seen& s : got) copies.push_back(s.bytes);
    const std::vector<std::string> shas = goldens::sha256_all(copies);
    // Without this check a failed hashing run would leave the loop below reading past the end of
    // shas.
    ASSERT_EQ(shas.size(), want.size()) << "sha256sum ran";
    for (size_t i = 0; i < want.size(); ++i) {
      const Seen& s = got[i];
      EXPECT_EQ(s.error, 0u) << i;
      EXPECT_EQ(s.events, 0x40u);
      EXPECT_EQ(s.mask, 0x57u);
      // Length and copied size are asserted, not just expected, because the CRC below is read from
      // the last four bytes by index.
      ASSERT_EQ(s.length, want[i].length) << i;
      ASSERT_EQ(s.bytes.size(), want[i].length);
      const uint32_t n = s.length;
      // A section ends in its CRC, most significant byte first: the bytes 12 34 56 78 read as
      // 0x12345678.
      const uint32_t crc = uint32_t{s.bytes[n - 4]} << 24 | uint32_t{s.bytes[n - 3]} << 16 |
                           uint32_t{s.bytes[n - 2]} << 8 | s.bytes[n - 1];
      EXPECT_EQ(crc, want[i].crc) << i;
      EXPECT_EQ(shas[i], want[i].sha) << name << " table " << std::hex << key << " section " << std::dec << i;
    }
  }
  // The model's counter runs on, so the difference since the packets were fed is compared with the
  // list's wrong-CRC lines.
  EXPECT_EQ(chip::section::crc_failures() - crc_before, bad);
  (void)ts;
}

TEST_F(SectionPath, EverySectionOfTheFourTablesOnceInOrder) {
  HWL_HANDLE pat_pid = pid_filter(0x0000), psip_pid = pid_filter(0x1FFB);
  std::map<HWL_HANDLE, uint32_t> filters;
  // The PAT filter has a PID filter to itself, while the three on 0x1FFB share one. Each must
  // receive its own table's sections and none of its neighbours', which the per-filter counts in
  // check_fixture would show.
  filters[section_filter(pat_pid, 0x00, 0)] = 0x000000;
  filters[section_filter(psip_pid, 0xC7, 1)] = 0x1FFBC7;
  filters[section_filter(psip_pid, 0xC8, 2)] = 0x1FFBC8;
  filters[section_filter(psip_pid, 0xCD, 3)] = 0x1FFBCD;
  const uint32_t crc_before = chip::section::crc_failures();
  const std::vector<uint8_t> ts = read_ts("atsc-av-psip");
  // feed takes whole packets, so a remainder would be cut off silently by the division below.
  ASSERT_EQ(ts.size() % 188, 0u);
  feed(ts.data(), ts.size() / 188);
  check_fixture(this, "atsc-av-psip", filters, ts, crc_before);
}

// unreported_ stays 0 here: damaged sections must not count as written, or wait_reported would
// wait for callbacks that never come.
TEST_F(SectionPath, DefectsLoseExactlyTheDamagedSections) {
  HWL_HANDLE pat_pid = pid_filter(0x0000), psip_pid = pid_filter(0x1FFB);
  std::map<HWL_HANDLE, uint32_t> filters;
  filters[section_filter(pat_pid, 0x00, 0)] = 0x000000;
  filters[section_filter(psip_pid, 0xC7, 1)] = 0x1FFBC7;
  filters[section_filter(psip_pid, 0xC8, 2)] = 0x1FFBC8;
  filters[section_filter(psip_pid, 0xCD, 3)] = 0x1FFBCD;
  const uint32_t crc_before = chip::section::crc_failures();
  const std::vector<uint8_t> ts = read_ts("atsc-psip-defects");
  feed(ts.data(), ts.size() / 188);
  check_fixture(this, "atsc-psip-defects", filters, ts, crc_before);
}

// ---- Hand-made sections ----

// A private section of `length` bytes (length field + 3) with the syntax
// indicator and its CRC, filled with a counting pattern.
std::vector<uint8_t> make_section(uint8_t table, uint32_t length, uint8_t seed) {
  std::vector<uint8_t> s(length);
  s[0] = table;
  // Bytes 0 to 2 are the header and the last four the CRC, so the pattern fills what lies between:
  // for length 40, bytes 3 to 35. The seed shifts the pattern, so sections of equal length still
  // differ and a stale copy is noticed.
  for (uint32_t i = 3; i + 4 < length; ++i) s[i] = static_cast<uint8_t>(seed + i);
  seal_section(&s);
  return s;
}

// A PID filter given another PID starts its slot's sections afresh: a
// section begun under the old PID is not completed by a packet of the new
// one, and the first packet after a change whose counter equals the last
// one the slot saw is no repeat.
TEST_F(SectionPath, AReprogrammedPidSlotStartsItsSectionsAfresh) {
  HWL_HANDLE pid = pid_filter(0x0100);
  HWL_HANDLE f = section_filter(pid, 0x40, 0);
  uint8_t cc = 0;
  // Two packets: the first under PID 0x100, the second (counter 1) would
  // end it under PID 0x200.
  std::vector<uint8_t> split = packets_of(0x0100, make_section(0x40, 300, 1), &cc);
  ASSERT_EQ(split.size(), 2u * 188);
  // The PID's 13 bits are the low five of byte 1 and the whole of byte 2. 0xE0 keeps the three
  // flag bits above them, and 0x02 with 0x00 makes PID 0x0200.
  split[188 + 1] = static_cast<uint8_t>((split[188 + 1] & 0xE0) | 0x02);
  split[188 + 2] = 0x00;
  const uint32_t written = chip::section::sections_written();
  // This packet holds only the first part of the section, so nothing is written and feed returns
  // without waiting.
  feed(split.data(), 1);
  ASSERT_EQ(HwlTspf_SetPIDFilter(pid, 0x0200, 0), 0);
  feed(split.data() + 188, 1);
  EXPECT_EQ(chip::section::sections_written(), written) << "no section made of two PIDs' packets";
  EXPECT_TRUE(seen(f).empty());
  // Back on PID 0x100: its first packet carries counter 1 again.
  ASSERT_EQ(HwlTspf_SetPIDFilter(pid, 0x0100, 0), 0);
  const std::vector<uint8_t> whole = make_section(0x40, 40, 2);
  // A separate counter is used because cc has already moved past both split packets. Starting at 1
  // repeats the counter of the packet the slot saw last, under PID 0x200.
  uint8_t again = 1;
  const std::vector<uint8_t> p = packets_of(0x0100, whole, &again);
  feed(p.data(), p.size() / 188);
  const std::vector<Seen> got = seen(f);
  ASSERT_EQ(got.size(), 1u) << "the first packet after the change is no repeat";
  EXPECT_EQ(got[0].bytes, whole);
}

TEST_F(SectionPath, LongSectionsTakeTheirUnitsAcrossTheWrapAndCopiesObeyTheBuffer) {
  HWL_HANDLE pid = pid_filter(0x0100);
  HWL_HANDLE f = section_filter(pid, 0x40, 4);
  uint8_t cc = 0;
  std::vector<std::vector<uint8_t>> sent;
  // Eight 1,024-byte sections: 26 units (1,066 ring bytes) each, the
  // eighth across the end of the 8,192-byte ring.
  for (uint8_t i = 0; i < 8; ++i) {
    sent.push_back(make_section(0x40, 1024, i));
    const std::vector<uint8_t> p = packets_of(0x0100, sent.back(), &cc);
    feed(p.data(), p.size() / 188);
  }
  std::vector<Seen> got = seen(f);
  ASSERT_EQ(got.size(), 8u);
  // Set one section before the first offset so that the loop's first distance holds by itself. If
  // the subtraction goes below zero it wraps at 2^32, a multiple of 8,192, so the remainder in the
  // loop is still right.
  uint32_t previous = got[0].read_offset - 1066;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].error, 0u) << i;
    EXPECT_EQ(got[i].length, 1024u);
    EXPECT_EQ(got[i].bytes, sent[i]) << i;
    // The reported offset lies just past the section, so neighbours are one section apart, modulo
    // the ring. Counted from ring offset 0, the seventh ends at 7 * 1,066 = 7,462 and the eighth
    // at 8,528 - 8,192 = 336; (336 + 8,192 - 7,462) % 8,192 is again 1,066.
    EXPECT_EQ((got[i].read_offset + kRing - previous) % kRing, 1066u) << i;
    previous = got[i].read_offset;
  }
  // The offset falls only where a section crosses the ring's end, which shows that the copy was
  // joined from both ends of the ring.
  EXPECT_LT(got[7].read_offset, got[6].read_offset) << "the eighth section wrapped";

  // A smaller buffer gets its size, and no error.
  g_seen.copy = Copy::kSmall;
  const std::vector<uint8_t> s = make_section(0x40, 300, 9);
  const std::vector<uint8_t> p = packets_of(0x0100, s, &cc);
  feed(p.data(), p.size() / 188);
  got = seen(f);
  ASSERT_EQ(got.size(), 9u);
  EXPECT_EQ(got[8].error, 0u);
  EXPECT_EQ(got[8].length, 300u);
  EXPECT_EQ(got[8].bytes, std::vector<uint8_t>(s.begin(), s.begin() + 100));
}

TEST_F(SectionPath, AnEventTheMaskLeavesOutAdvancesWithoutACallback) {
  HWL_HANDLE pid = pid_filter(0x0100);
  HWL_HANDLE data = nullptr;
  HWL_HANDLE f = section_filter(pid, 0x40, 4, &data);
  uint32_t element = 0, start = 0;
  ASSERT_EQ(Si_GetStreamBufferIndexFromHandle(data, &element), 0);
  ASSERT_EQ(HwlSi_GetPointer(data, &start), 0);
  // One unit that the microcode flagged with status bit 4 (event 0x80).
  uint8_t unit[41];
  std::memset(unit, 0xFF, sizeof unit);
  // The header reads as table 0x40 with a length field of 10, thus a 13-byte section that fits a
  // single unit of 40 data bytes and one status byte.
  unit[0] = 0x40, unit[1] = 0xB0, unit[2] = 10;
  // The 41st byte is the unit's status. Its event 0x80 is not in the filter's mask 0x57 (0x40,
  // 0x10, 4, 2 and 1), while an ordinary section's 0x40 is.
  unit[40] = 0x90;
  uint32_t raise4[4] = {};
  // Writes into the ring past the section engine, so sections_written does not count the unit and
  // wait_reported expects no callback for it.
  ASSERT_EQ(chip::strmif::write_client(element, unit, sizeof unit, raise4), 41u);
  const uint32_t slot = Tspf_Psi(static_cast<TspfRecord*>(f)->object)->physical_slot;
  // The model raises no interrupt for a unit written this way, so the test does. The ring is
  // filled first, then the filter's bit and the pipe's bit are set, and the interrupt controller
  // comes last, so the dispatcher finds the rest in place. The shift suits slots below 32, which
  // this low register covers.
  chip::reg_poke(0x7478, chip::reg_peek(0x7478) | 1u << slot);
  chip::reg_poke(0x7984, chip::reg_peek(0x7984) | 0x400);
  chip::intc::set_status(chip::intc::kGenIntStatus, 0x40);
  // The next section is reported one unit further on.
  uint8_t cc = 0;
  const std::vector<uint8_t> s = make_section(0x40, 30, 1);
  const std::vector<uint8_t> p = packets_of(0x0100, s, &cc);
  feed(p.data(), p.size() / 188);
  const std::vector<Seen> got = seen(f);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].bytes, s);
  EXPECT_EQ(got[0].events, 0x40u);
  uint32_t events = 0, valid = 0;
  ASSERT_EQ(HwlTspf_GetSectionFilterStatus(f, &events, &valid), 0);
  EXPECT_EQ(events, 0x40u);
  // A 30-byte section takes one unit too, so two units of 41 bytes were consumed from where the
  // ring stood at the start.
  EXPECT_EQ(got[0].read_offset, (start + 82) % kRing) << "both the flagged unit and the section are consumed";
}

TEST_F(SectionPath, ALateCopyIsRefusedAndDeliveryResumesWithTheNextWholeSection) {
  HWL_HANDLE pid = pid_filter(0x0100);
  HWL_HANDLE f = section_filter(pid, 0x40, 4);
  uint8_t cc = 0;
  const std::vector<uint8_t> first = make_section(0x40, 200, 1);
  // Before the first copy the microcode writes nine 1,024-byte sections:
  // the ring laps and the marker before the read offset is overwritten.
  g_seen.copy = Copy::kLate;
  // Runs inside the callback, on the dispatcher's thread, so it pushes directly: feed would wait
  // for reports that this very callback holds up. Nine sections take 9 * 1,066 = 9,594 bytes, more
  // than the 8,192 of the ring.
  g_seen.late = [&] {
    for (uint8_t i = 0; i < 9; ++i) {
      const std::vector<uint8_t> p = packets_of(0x0100, make_section(0x40, 1024, i), &cc);
      chip::tsp_packet::push(chip::tsp_packet::kPortB, p.data(), static_cast<uint32_t>(p.size()));
    }
  };
  unreported_ = 9;  // dropped with the restarted stream
  const std::vector<uint8_t> p = packets_of(0x0100, first, &cc);
  feed(p.data(), p.size() / 188);
  // With nine sections excused, feed can return before the callback has run: once the first
  // section is written, 0 calls + 9 already covers 1. This wait makes sure the late copy has been
  // tried.
  wait_calls(1);
  std::vector<Seen> got = seen(f);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].error, 1u);
  // The next section arrives whole; nothing stale or partial comes first.
  const std::vector<uint8_t> next = make_section(0x40, 500, 7);
  const std::vector<uint8_t> q = packets_of(0x0100, next, &cc);
  // By now 11 sections are written and 9 are excused, so feed returns only after the second
  // callback.
  feed(q.data(), q.size() / 188);
  got = seen(f);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].error, 0u);
  EXPECT_EQ(got[1].bytes, next);
}

// Filter B's section comes in while the dispatcher is held in filter A's
// callback, so that B's interrupt waits in the queue; then `change` acts on
// B from this thread. Answers what B's callback saw by then.
class HeldDispatcher : public SectionPath {
 protected:
  void SetUp() override {
    SectionPath::SetUp();
    if (HasFatalFailure()) return;
    pid_ = pid_filter(0x0100);
    a_ = section_filter(pid_, 0x40, 4);
    b_ = section_filter(pid_, 0x41, 5);
  }
  void TearDown() override {
    // A test that fails midway may leave the dispatcher waiting in the hook. It is let go before
    // the board is torn down, since the hook uses this fixture's mutex and condition.
    release();
    SectionPath::TearDown();
  }
  // The copy mode, the hook and A's packet come first; B's packet follows only when held_ shows
  // the dispatcher inside A's callback. Otherwise the dispatcher could report B before change
  // runs.
  std::vector<Seen> with_b_pending(const std::function<void()>& change) {
    g_seen.copy = Copy::kLate;
    g_seen.late = [this] {
      std::unique_lock<std::mutex> g(mx_);
      held_ = true;
      cv_.notify_all();
      // The wait has a bound, so a test that never calls release cannot hang the dispatcher for
      // good.
      cv_.wait_for(g, std::chrono::seconds(vyrtest::wait_bound_seconds()), [&] { return go_; });
    };
    const std::vector<uint8_t> p = packets_of(0x0100, first_, &cc_);
    // Each section fits one packet, so 188 bytes carry it whole. The checks in this function are
    // EXPECT ones because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(chip::tsp_packet::push(chip::tsp_packet::kPortB, p.data(), 188), 1u);
    EXPECT_TRUE(vyrtest::wait_until(
        [&] {
          std::lock_guard<std::mutex> g(mx_);
          return held_;
        },
        "the dispatcher in A's callback"));
    const uint32_t written = chip::section::sections_written();
    const std::vector<uint8_t> q = packets_of(0x0100, second_, &cc_);
    EXPECT_EQ(chip::tsp_packet::push(chip::tsp_packet::kPortB, q.data(), 188), 1u);
    EXPECT_EQ(chip::section::sections_written(), written + 1) << "B's section is in its ring, its interrupt queued";
    EXPECT_TRUE(seen(b_).empty());
    change();
    // The dispatcher is still held here, so whatever B has received was reported by this thread
    // during change.
    return seen(b_);
  }
  void release() {
    std::lock_guard<std::mutex> g(mx_);
    // go_ stays set, so a release before the hook waits is not lost, and the second one from
    // TearDown does no harm.
    go_ = true;
    cv_.notify_all();
  }
  void expect_a_whole() {
    const std::vector<Seen> got = seen(a_);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].error, 0u);
    EXPECT_EQ(got[0].bytes, first_);
  }

  HWL_HANDLE pid_ = nullptr, a_ = nullptr, b_ = nullptr;
  // Both sections travel on PID 0x0100, so they share one continuity counter; a fresh one for B
  // would look like a repeated packet.
  uint8_t cc_ = 0;
  const std::vector<uint8_t> first_ = make_section(0x40, 60, 1), second_ = make_section(0x41, 90, 2);
  std::mutex mx_;
  std::condition_variable cv_;
  bool held_ = false, go_ = false;
};

// A section the microcode wrote while its filter ran is reported by the
// filter's stop, though its interrupt was not dispatched yet.
TEST_F(HeldDispatcher, ASectionWrittenBeforeAStopIsReportedByTheStop) {
  // The stop drains B's ring on this thread while the dispatcher is inside A's callback. That
  // works because the report lock belongs to one filter and is not shared by them all.
  std::vector<Seen> got = with_b_pending([&] { EXPECT_EQ(HwlTspf_StopSectionFilter(b_), 0); });
  ASSERT_EQ(got.size(), 1u) << "reported before the stop returned";
  EXPECT_EQ(got[0].error, 0u);
  EXPECT_EQ(got[0].bytes, second_);
  release();
  // Two sections were written and B's is already counted, so this waits for A's callback to finish
  // its copy.
  wait_reported();
  expect_a_whole();
  EXPECT_EQ(seen(b_).size(), 1u) << "B's queued interrupt finds nothing more";
}

// New bytes on a running filter keep its place in the ring: the section
// waiting there is reported by its interrupt.
TEST_F(HeldDispatcher, NewBytesOnARunningFilterKeepTheSectionsWaiting) {
  // The new pattern keeps the table and adds a compared byte 3, so the call brings a real change
  // to the running filter. B's section was already accepted under the old pattern.
  const uint8_t match[8] = {0x41}, mask[8] = {0xFF, 0, 0, 0xFF}, not_match[8] = {};
  std::vector<Seen> got =
      with_b_pending([&] { EXPECT_EQ(HwlTspf_SetSectionFilterEx2(b_, match, mask, not_match, 8), 0); });
  // Unlike a stop, a new pattern reports nothing itself; the section stays in the ring until the
  // dispatcher is let go.
  EXPECT_TRUE(got.empty());
  release();
  wait_reported();
  expect_a_whole();
  got = seen(b_);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].error, 0u);
  EXPECT_EQ(got[0].bytes, second_);
}

// ---- Patterns and connections ----

TEST_F(SectionPath, PatternsReachTheConditionalRam) {
  HWL_HANDLE pid = pid_filter(0x1FFB);
  HWL_HANDLE f = nullptr;
  uint32_t exist = 0;
  ASSERT_EQ(HwlTspf_OpenSectionFilter(pid, &f, 0, HWL_MODE_SHARED, &exist), 0);
  const uint32_t slot = Tspf_Psi(static_cast<TspfRecord*>(f)->object)->physical_slot;
  auto word = [&](uint32_t w) {
    // The address register takes the word number above the slot, and the data register then gives
    // that word: word 3 of slot 2 is selected with 0x302.
    chip::reg_write(0x74A8, w << 8 | slot);
    return chip::reg_read(0x74AC);
  };
  // Ex2 leaves the caller's byte 2 out.
  const uint8_t match[8] = {0xC8, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  const uint8_t mask[8] = {0xFF, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
  const uint8_t modes[8] = {0, 0, 0, 0, 0, 0x3E, 0, 0};
  ASSERT_EQ(HwlTspf_SetSectionFilterEx2(f, match, mask, modes, 8), 0);
  // clang-format off
  const uint32_t expected[7][3] = {{0xC8, 0xFF, 0}, {0x11, 0x01, 0}, {0x33, 0x03, 0}, {0x44, 0x04, 0},
                                   {0x55, 0x05, 0x3E}, {0x66, 0x06, 0},  {0x77, 0x07, 0}};
  // clang-format on
  for (uint32_t i = 0; i < 7; ++i) {
    // A word holds the match byte lowest, the mask above it and the mode bits above that. Word 4
    // comes from the caller's byte 5 and reads 0x3E0555.
    EXPECT_EQ(word(i), expected[i][0] | expected[i][1] << 8 | expected[i][2] << 16) << i;
  }
  // Word 19 holds the pattern's length: eight bytes were given and one was left out.
  EXPECT_EQ(word(19), 7u);
  uint8_t m[18] = {}, k[18] = {};
  // length goes in as the room in the arrays and comes back as the stored length. The stored
  // pattern is returned, so index 2 holds the caller's byte 3.
  uint32_t length = 8;
  ASSERT_EQ(HwlTspf_GetSectionFilter(f, m, k, &length), 0);
  EXPECT_EQ(length, 7u);
  EXPECT_EQ(m[2], 0x33);
  EXPECT_EQ(HwlTspf_SetSectionFilterEx2(f, match, mask, modes, 20), HWL_ERROR_BAD_PARAMETER);
  uint32_t events = 0, valid = 0;
  ASSERT_EQ(HwlTspf_GetSectionFilterStatus(f, &events, &valid), 0);
  // No packet has been fed, so this is the status before a first section; a delivered one leaves
  // 0x40 instead.
  EXPECT_EQ(events, 32u);
  EXPECT_EQ(valid, 1u);

  // Table 0x02 takes its fixed mask: 0x1F on byte 5 whatever the caller's.
  const uint8_t pmt[6] = {0x02, 0, 0, 0, 0, 0x09}, pmt_mask[6] = {0xFF, 0, 0, 0, 0, 0x01};
  // This call keeps the caller's byte 2, unlike Ex2: byte 5 lands in word 5 and the length stays
  // 6.
  ASSERT_EQ(HwlTspf_SetSectionFilter(f, pmt, pmt_mask, 6), 0);
  EXPECT_EQ(word(5), 0x09u | 0x1Fu << 8);
  EXPECT_EQ(word(0), 0x02u | 0xFFu << 8);
  EXPECT_EQ(word(1), 0u) << "a mask byte of 0 is not compared";
  EXPECT_EQ(word(19), 6u);

  // With the new section format an 18-byte pattern grows to 19: a zero
  // (never compared) at 7, the last byte in word 18 only; no mask or mode
  // byte runs past the image's 18.
  uint8_t long_match[18], long_mask[18], long_modes[18] = {};
  for (uint8_t i = 0; i < 18; ++i) long_match[i] = static_cast<uint8_t>(0xA0 + i), long_mask[i] = 0xFF;
  ASSERT_EQ(HwlTspf_SetSectionFilterEx(f, long_match, long_mask, long_modes, 18), 0);
  EXPECT_EQ(word(7), 0u);
  // Bytes 0 to 6 keep their places and bytes 7 to 17 move up by one, so 0xA7 is in word 8 and the
  // last, 0xB1, in word 18. That word has no mask bits, and the length word still reads 18.
  EXPECT_EQ(word(8), 0xA7u | 0xFFu << 8);
  EXPECT_EQ(word(0), 0xA0u | 0xFFu << 8) << "mode bits stay those of the caller";
  EXPECT_EQ(word(18), 0xB1u);
  EXPECT_EQ(word(19), 18u);
  EXPECT_EQ(HwlTspf_SetSectionFilter(f, long_match, long_mask, 19), HWL_ERROR_BAD_PARAMETER);
  ASSERT_EQ(HwlTspf_CloseSectionFilter(f), 0);
}

TEST_F(SectionPath, TwoFiltersShareAnElementUntilTheLastDisconnect) {
  HWL_HANDLE pid = pid_filter(0x1FFB);
  HWL_HANDLE data = ring(40, kRing);
  HWL_HANDLE a = nullptr, b = nullptr;
  uint32_t exist = 0;
  ASSERT_EQ(HwlTspf_OpenSectionFilter(pid, &a, 0, HWL_MODE_SHARED, &exist), 0);
  ASSERT_EQ(HwlTspf_OpenSectionFilter(pid, &b, 0, HWL_MODE_SHARED, &exist), 0);
  ASSERT_NE(a, b);
  ASSERT_EQ(HwlTspf_ConnectEx(a, HWL_SI, data, 1), 0);
  ASSERT_EQ(HwlTspf_ConnectEx(b, HWL_SI, data, 1), 0);
  uint32_t element = 0;
  ASSERT_EQ(Si_GetStreamBufferIndexFromHandle(data, &element), 0);
  ASSERT_NE(element, kTspfNoStreamBuffer);
  EXPECT_EQ(Tspf_Psi(static_cast<TspfRecord*>(a)->object)->data_element, element);
  EXPECT_EQ(Tspf_Psi(static_cast<TspfRecord*>(b)->object)->data_element, element);
  EXPECT_EQ(Tspf_Word(store(), kTspfElementUseCounts + 4 * element), 2u);
  EXPECT_EQ(HwlTspf_ConnectEx(a, 1, data, 1), 25) << "a 1394 party";
  EXPECT_EQ(HwlTspf_ConnectEx(a, 21, data, 1), HWL_ERROR_BAD_PARAMETER);

  // Reads which component the stream interface records as the ring's first party. All ones stand
  // for a missing record, apart from 0, which means released.
  auto source = [&] {
    SiRecords r{};
    EXPECT_EQ(Si_GetContexts(data, "test", &r), 0);
    return r.object ? r.object->party[0] : 0xFFFFFFFFu;
  };
  EXPECT_EQ(source(), uint32_t{HWL_TSPF});
  ASSERT_EQ(HwlTspf_Disconnect(a, HWL_SI, data), 0);
  EXPECT_EQ(source(), uint32_t{HWL_TSPF}) << "the other filter keeps it";
  EXPECT_EQ(Tspf_Word(store(), kTspfElementUseCounts + 4 * element), 1u);
  ASSERT_EQ(HwlTspf_Disconnect(b, HWL_SI, data), 0);
  EXPECT_EQ(source(), 0u) << "the last disconnect released it";
  EXPECT_EQ(Tspf_Word(store(), kTspfElementUseCounts + 4 * element), 0u);
  EXPECT_EQ(Tspf_Psi(static_cast<TspfRecord*>(b)->object)->data_element, kTspfNoStreamBuffer);

  // A running section filter keeps its PID filter from closing.
  const uint8_t match[1] = {0xC7}, mask[1] = {0xFF};
  const HwlTspfObjectHeader* p = static_cast<TspfRecord*>(pid)->object;
  EXPECT_EQ(tspfCountEnabledPSIFilters(p), 0u);
  // Setting a pattern enables the filter although its DATA ring was disconnected above, and from
  // then on closing the parent PID filter is refused with 20 until the stop.
  ASSERT_EQ(HwlTspf_SetSectionFilter(a, match, mask, 1), 0);
  EXPECT_EQ(tspfCountEnabledPSIFilters(p), 1u);
  EXPECT_EQ(HwlTspf_ClosePIDFilter(pid), 20);
  ASSERT_EQ(HwlTspf_StopSectionFilter(a), 0);
  EXPECT_EQ(tspfCountEnabledPSIFilters(p), 0u);
}

}  // namespace
}  // namespace tspftest

namespace tspftest {
namespace {

// ---- PVR and substitution units, at their own operations ----

using PvrStore = TspfBoard;

TEST_F(PvrStore, StartUpResetsThePvrRegisterAndTheSubstitutionUnits) {
  // The registers are given values before the instance opens, since opening it is the start-up
  // under test. The low bits must survive: 0x1234 stays in 0x7100, and the other two lose only
  // 0x8000.
  chip::reg_poke(0x7100, 0x00001234);
  chip::reg_poke(0x78D4, 0x8000 | 0x55);
  chip::reg_poke(0x7960, 0x8000 | 0x66);
  HWL_HANDLE h = open_instance();
  EXPECT_EQ(chip::reg_peek(0x7100), 0x7F7F1234u) << "ORed in";
  EXPECT_EQ(chip::reg_peek(0x78D4), 0x55u) << "inactive";
  EXPECT_EQ(chip::reg_peek(0x7960), 0x66u);
  for (uint32_t a : {512u, 600u, 699u, 700u, 800u, 887u}) EXPECT_EQ(chip::mce::data_byte(a), 0) << a;
  EXPECT_EQ(Tspf_Word(store(), kTspfPvrs + kTspfPvrBufferIndex), kTspfNoStreamBuffer);
  EXPECT_EQ(HwlTspf_Close(h), 0);
}

TEST_F(SectionPath, APvrRoutedToAStreamInterfaceNamesItsElement) {
  TspfHandleTable* t = Tspf_Table(context_);
  HwlTspfObjectHeader* pvr = nullptr;
  uint32_t exist = 0;
  // Allocates the PVR straight from the store and binds it to the first PVR handle record, so that
  // ConnectEx and Disconnect below can take that record as a handle.
  ASSERT_TRUE(tspfAllocObject(t->pvr[0].r.object, 1, kTspfPvrStride, 0, HWL_MODE_SHARED, &exist, &pvr, &t->pvr[0].r));
  HWL_HANDLE si = ring(50, kRing);
  ASSERT_EQ(HwlTspf_ConnectEx(&t->pvr[0], HWL_SI, si, 0), 0);
  uint32_t element = 0;
  ASSERT_EQ(Si_GetStreamBufferIndexFromHandle(si, &element), 0);
  // Bits 24 to 30 of 0x7100 hold the PVR's element number; after the disconnect they return to
  // 0x7F, the value start-up gives them.
  EXPECT_EQ((chip::reg_peek(0x7100) >> 24) & 0x7F, element);
  EXPECT_EQ(Tspf_ElementUseCount(store(), element), 1u);
  EXPECT_EQ(HwlTspf_ConnectEx(&t->pvr[0], HWL_I2SI, si, 0), 25);
  EXPECT_EQ(HwlTspf_ConnectEx(&t->pvr[0], HWL_VDC, si, 0), HWL_ERROR_BAD_PARAMETER);
  ASSERT_EQ(HwlTspf_Disconnect(&t->pvr[0], HWL_SI, si), 0);
  EXPECT_EQ((chip::reg_peek(0x7100) >> 24) & 0x7F, 0x7Fu);
  EXPECT_EQ(Tspf_ElementUseCount(store(), element), 0u);

  // Neither chip of the family keeps a picture catalogue.
  for (uint32_t id : {uint32_t{vyr::kDeviceM433}, uint32_t{vyr::kDeviceM423}}) {
    // Overwrites the chip id kept in the store, so one board checks the refusal for both device
    // ids.
    Tspf_Word(store(), kTspfChipId) = id;
    EXPECT_EQ(tspfSetPVRCatalogNotify(pvr, nullptr, 0, 4096, 1024, reinterpret_cast<void*>(&on_section), 0), 21);
    uint32_t bytes = 16, overflow = 9;
    uint8_t out[16];
    EXPECT_EQ(tspfReadPVRCatalog(pvr, out, &bytes, &overflow), 21);
    EXPECT_EQ(tspfSelectPVRCatalogElements(pvr, 0x7FF), 21);
    EXPECT_EQ(tspfSetPVRPictureCount(pvr, 3), 21);
  }
  EXPECT_EQ(steps::count("tspfPVRCatalogue"), 0u);
}

// ---- Dumps ----

TEST_F(SectionPath, TheStateDumpShowsThePidAndItsSectionFilter) {
  HWL_HANDLE pid = pid_filter(0x1FFB);
  section_filter(pid, 0xC8, 5);
  console_.clear();
  ASSERT_EQ(HwlTspf_DumpTPSState(0), 0);
  const std::string text = console_.text();
  uint32_t element = 0;
  // section_filter makes its DATA ring before its status ring, so the first ring in the list is
  // the one the dump must name.
  ASSERT_EQ(Si_GetStreamBufferIndexFromHandle(rings_[0].first, &element), 0);
  const uint32_t slot = Tspf_Pid(static_cast<TspfRecord*>(pid)->object)->c.slot;
  const std::string lines[] = {
      "TSPF: microcode running\n",
      "      DATA_SRC                = 5\n",
      "        PID filter slot " + std::to_string(slot) + " on PID 1FFB(8187), PID_FIL_EN=1, INVERT_FIL=0\n",
      "          PID_TYPE     = 2\n",
      "          TEI_DROP     = 1\n",
      "          PUSI_EN      = 1\n",
      "            section filter slot 0 on SI index " + std::to_string(element) + "\n",
      "              table_id = C8, mask = FF\n",
      "                SI index " + std::to_string(element) + ": VID, size=8192 offset=0\n",
  };
  size_t at = 0;
  for (const std::string& l : lines) {
    // Each search begins after the line found before, so the lines must come in this order, while
    // other output may stand between them.
    const size_t found = text.find(l, at);
    ASSERT_NE(found, std::string::npos) << l << "\nin:\n" << text;
    at = found + l.size();
  }
}

TEST_F(SectionPath, AnEntryRewrittenFromTheTemplate) {
  // An entry is eight words written as four pairs. Both data registers are filled before the write
  // to 0x3410, which stores the pair at index 4 * entry + k; entry 127 uses 508 to 511, just below
  // the 0x200 bit.
  auto put = [](uint32_t entry, const uint32_t w[8]) {
    for (uint32_t k = 0; k < 4; ++k) {
      chip::reg_write(0x341C, w[2 * k]);
      chip::reg_write(0x3418, w[2 * k + 1]);
      chip::reg_write(0x3410, 0x200 | (4 * entry + k));
    }
  };
  const uint32_t tmpl[8] = {0x111, 0x20000, 0x333, 0x100000, 0x444, 0x555, 0x666, 0x777};
  put(127, tmpl);
  ASSERT_EQ(HwlTspf_SetSIEntryFromTemplate(0, 9), 0);
  uint32_t got[8];
  chip::strmif::live(9, got);
  // Words 1, 2, 3, 6 and 7 are the template's. Words 0, 4 and 5 are rebuilt from word 3, 0x100000:
  // the value itself, 0x1000C0 and 0xFFFFF. The template has other values there, so a plain copy
  // would fail.
  const uint32_t want[8] = {0x100000, 0x20000, 0x333, 0x100000, (0x100000 + 128) | 0x40, 0x100000 - 1, 0x666, 0x777};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], want[i]) << i;
}

}  // namespace
}  // namespace tspftest

namespace tspftest {
namespace {

// ---- Pipe notifications ----

struct PipeEvents {
  std::mutex mx;
  std::vector<std::pair<uint32_t, HWL_HANDLE>> seen;
};
// Kept apart from g_seen because this callback has another signature and gets a pipe instead of a
// section; it too is filled on the dispatcher's thread and needs its own lock.
PipeEvents g_pipe;
void on_pipe(uint32_t kind, HWL_HANDLE pipe, HWL_HANDLE, HWL_HANDLE, uint32_t) {
  std::lock_guard<std::mutex> g(g_pipe.mx);
  g_pipe.seen.emplace_back(kind, pipe);
}

TEST_F(SectionPath, PipeNotificationsBindTheirKindAndASectionFilterLeavesDelivery) {
  // Kind 1: the pipe's bit 8 of 0x7984 calls back with the pipe.
  ASSERT_EQ(HwlTspf_ConfigurePipeNotification(pipe_, 1, nullptr, reinterpret_cast<void*>(&on_pipe), 5), 0);
  chip::reg_poke(0x7984, chip::reg_peek(0x7984) | 0x100);
  chip::intc::set_status(chip::intc::kGenIntStatus, 0x40);
  ASSERT_TRUE(vyrtest::wait_until(
      [] {
        std::lock_guard<std::mutex> g(g_pipe.mx);
        return !g_pipe.seen.empty();
      },
      "the pipe's notification"));
  {
    std::lock_guard<std::mutex> g(g_pipe.mx);
    EXPECT_EQ(g_pipe.seen[0].first, 1u);
    EXPECT_EQ(g_pipe.seen[0].second, pipe_);
  }
  // A null callback removes the binding.
  EXPECT_EQ(HwlTspf_ConfigurePipeNotification(pipe_, 1, nullptr, nullptr, 0), 0);
  // Kind 3 would be kinds 1 and 2 together.
  EXPECT_EQ(HwlTspf_ConfigurePipeNotification(pipe_, 3, nullptr, reinterpret_cast<void*>(&on_pipe), 0), 25)
      << "one kind per call";
  EXPECT_EQ(Tspf_ConfigurePipeNotification(instance_, 1, nullptr, reinterpret_cast<void*>(&on_pipe), 0),
            HWL_ERROR_INVALID_HANDLE);

  // A PID filter's capture takes a free slot register of the pipe's bank.
  HWL_HANDLE pid = pid_filter(0x0100);
  const uint32_t absolute = Tspf_PidAbsoluteSlot(Tspf_Pid(static_cast<TspfRecord*>(pid)->object));
  ASSERT_EQ(HwlTspf_ConfigurePipeNotification(pipe_, 0x10000, pid, reinterpret_cast<void*>(&on_pipe), 0), 0);
  // The register holds bit 31, the filter's absolute slot from bit 24 up, and 0x0202. A second
  // capture on the pipe is refused while this one stands, and the null callback clears the
  // register.
  EXPECT_EQ(chip::reg_peek(0x7854), 0x80000000u | absolute << 24 | 0x0202u);
  EXPECT_EQ(HwlTspf_ConfigurePipeNotification(pipe_, 0x10000, pid, reinterpret_cast<void*>(&on_pipe), 0), 0x1200000C);
  ASSERT_EQ(HwlTspf_ConfigurePipeNotification(pipe_, 0x10000, pid, nullptr, 0), 0);
  EXPECT_EQ(chip::reg_peek(0x7854), 0u);

  // Given a section filter, the pipe configuration answers 28 and the
  // filter's sections are no longer reported.
  HWL_HANDLE psip = pid_filter(0x1FFB);
  HWL_HANDLE f = section_filter(psip, 0xC7, 6);
  EXPECT_EQ(HwlTspf_ConfigurePipeNotification(pipe_, 0x4000, f, reinterpret_cast<void*>(&on_pipe), 0), 28);
  // The engine will write one section that gets no callback, so wait_reported must excuse it: 0
  // calls + 1 covers the 1 written.
  unreported_ = 1;
  uint8_t cc = 0;
  const std::vector<uint8_t> p = packets_of(0x1FFB, make_section(0xC7, 40, 3), &cc);
  feed(p.data(), p.size() / 188);
  EXPECT_EQ(chip::section::sections_written() - written_at_start_, 1u) << "the engine wrote it";
  EXPECT_TRUE(seen(f).empty());
  // Taken after the call to seen(), which locks the same mutex and would block if this thread
  // already held it.
  std::lock_guard<std::mutex> g(g_seen.mx);
  EXPECT_EQ(g_seen.calls, 0u) << "nor is the callback called in another form";
}

}  // namespace
}  // namespace tspftest
