// The table handlers on a running engine instance over the demultiplexer
// of a host board: the transport-stream files played through every
// handler, and sections built here (ISO/IEC 13818-1, ATSC A/65, SCTE 18,
// EN 300 468) handed to the handlers of the running filter records.
#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tvapp/TMW/DMX/dmx_testing.h"
#include "tvapp/TMW/PSIP/si_engine.h"
#include "tvapp/TMW/PSIP/si_engine_testing.h"
#include "tvapp/TMW/PSIP/si_guide.h"
#include "tvapp/TMW/PSIP/si_guide_testing.h"
#include "tvapp/TMW/PSIP/si_program.h"
#include "tvapp/TMW/PSIP/si_tables.h"

namespace {

using dmxtest::read_file;
using dmxtest::ts_path;
using Bytes = std::vector<uint8_t>;

// ---- What the engine announced ----------------------------------------------------------------

struct Note {
  uint32_t kind;
  uint32_t size;
  void* record;  // kept until the test ends; freed then
};
std::mutex g_lock;
std::vector<Note> g_notes;

void on_notify(uint32_t, void*, uint32_t kind, uint32_t size, void* record) {
  std::lock_guard<std::mutex> g(g_lock);
  g_notes.push_back({kind, size, record});
}

void free_note(const Note& n) {
  if (!n.record) return;
  if (n.kind == SI_NOTIFY_PROGRAM_INFO) {
    auto* p = static_cast<SiProgramRecord*>(n.record);
    if (p->pmt) dal_free(p->pmt);
  }
  dal_free(n.record);
}

void clear_notes() {
  std::lock_guard<std::mutex> g(g_lock);
  for (const Note& n : g_notes) free_note(n);
  g_notes.clear();
}

std::vector<Note> notes_of(uint32_t kind) {
  std::lock_guard<std::mutex> g(g_lock);
  std::vector<Note> out;
  for (const Note& n : g_notes) {
    if (n.kind == kind) out.push_back(n);
  }
  return out;
}

// What became of each section, by table id.
std::map<uint8_t, std::map<uint32_t, uint32_t>> g_fates;
void observe(const SiFilterBinding*, uint8_t table, uint32_t, uint32_t fate) {
  std::lock_guard<std::mutex> g(g_lock);
  ++g_fates[table][fate];
}

// ---- Sections built here -------------------------------------------------------------------------

// A long-form section: header, body and CRC_32; `length_bits` is the
// width of the section_length field that the handler checks.
Bytes section(uint8_t table, uint16_t extension, uint8_t version, uint8_t number, uint8_t last, const Bytes& body,
              bool current = true) {
  Bytes s = {table,
             0,
             0,
             static_cast<uint8_t>(extension >> 8),
             static_cast<uint8_t>(extension),
             static_cast<uint8_t>(0xC0 | (version & 0x1F) << 1 | (current ? 1 : 0)),
             number,
             last};
  s.insert(s.end(), body.begin(), body.end());
  const uint32_t length = static_cast<uint32_t>(s.size() + 4 - 3);
  s[1] = static_cast<uint8_t>(0xB0 | (length >> 8));
  s[2] = static_cast<uint8_t>(length);
  const uint32_t crc = chip::section::crc32(s.data(), static_cast<uint32_t>(s.size()));
  for (int i = 3; i >= 0; --i) s.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  return s;
}

void put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v >> 16);
  put16(b, v);
}

Bytes pat(uint8_t version, std::vector<std::pair<uint16_t, uint16_t>> programs, uint8_t number = 0, uint8_t last = 0) {
  Bytes body;
  for (auto [program, pid] : programs) {
    put16(body, program);
    put16(body, 0xE000 | pid);
  }
  return section(0x00, 0x1FE1, version, number, last, body);
}

struct Stream {
  uint8_t type;
  uint16_t pid;
  Bytes descriptors;
};
Bytes pmt(uint16_t program, uint8_t version, uint16_t pcr, const std::vector<Stream>& streams,
          const Bytes& program_info = {}) {
  Bytes body;
  put16(body, 0xE000 | pcr);
  put16(body, 0xF000 | program_info.size());
  body.insert(body.end(), program_info.begin(), program_info.end());
  for (const Stream& s : streams) {
    body.push_back(s.type);
    put16(body, 0xE000 | s.pid);
    put16(body, 0xF000 | s.descriptors.size());
    body.insert(body.end(), s.descriptors.begin(), s.descriptors.end());
  }
  return section(0x02, program, version, 0, 0, body);
}

Bytes descriptor(uint8_t tag, const Bytes& body) {
  Bytes d = {tag, static_cast<uint8_t>(body.size())};
  d.insert(d.end(), body.begin(), body.end());
  return d;
}

// An AC-3 audio descriptor with its language (language_flag set).
Bytes ac3_descriptor(const char* language) {
  // sample_rate 0, bsid 8; bit_rate_code 14, surround 0; bsmod 0,
  // num_channels 2, full_svc 1; langcod; mainid; textlen 0; flags.
  return descriptor(0x81, {0x08, 14 << 2, (2 << 1) | 1, 0x00, 0x00, 0x00, 0x80, static_cast<uint8_t>(language[0]),
                           static_cast<uint8_t>(language[1]), static_cast<uint8_t>(language[2])});
}

Bytes iso639(const char* language) {
  return descriptor(0x0A, {static_cast<uint8_t>(language[0]), static_cast<uint8_t>(language[1]),
                           static_cast<uint8_t>(language[2]), 0});
}

// One channel entry of a VCT.
struct Channel {
  uint16_t major, minor, program, tsid, source;
  uint8_t type;
  // ETM_location (2), access_controlled, hidden, reserved (2), hide_guide, reserved.
  uint8_t flags = 0xC0;
};
Bytes vct(uint8_t table, uint16_t tsid, uint8_t version, const std::vector<Channel>& channels, uint8_t number = 0,
          uint8_t last = 0) {
  Bytes body = {0x00, static_cast<uint8_t>(channels.size())};  // protocol_version, num_channels_in_section
  for (const Channel& c : channels) {
    const char16_t name[7] = {u'C', u'H', u'A', u'N', u' ', u' ', u' '};
    for (char16_t ch : name) put16(body, ch);
    const uint32_t numbers = 0xF00000u | uint32_t{c.major} << 10 | c.minor;
    body.push_back(static_cast<uint8_t>(numbers >> 16));
    put16(body, numbers);
    body.push_back(0x04);  // modulation
    put32(body, 0);        // carrier
    put16(body, c.tsid);
    put16(body, c.program);
    body.push_back(c.flags);
    body.push_back(0xC0 | c.type);
    put16(body, c.source);
    put16(body, 0xFC00);  // no descriptors
  }
  put16(body, 0xFC00);  // additional descriptors
  Bytes s = section(table, tsid, version, number, last, body);
  s[8] = 0;  // protocol_version sits at byte 8
  return s;
}

Bytes mgt(uint8_t version, const std::vector<std::pair<uint16_t, std::pair<uint16_t, uint8_t>>>& tables) {
  Bytes body = {0x00};
  put16(body, tables.size());
  for (auto& [type, pv] : tables) {
    put16(body, type);
    put16(body, 0xE000 | pv.first);
    body.push_back(0xE0 | pv.second);
    put32(body, 0);
    put16(body, 0xF000);
  }
  put16(body, 0xF000);
  return section(0xC7, 0, version, 0, 0, body);
}

// A multiple string structure of one uncompressed English string.
Bytes text(const std::string& t) {
  Bytes b = {1, 'e', 'n', 'g', 1, 0, 0, static_cast<uint8_t>(t.size())};
  b.insert(b.end(), t.begin(), t.end());
  return b;
}

Bytes rrt(uint8_t region, uint8_t version, const std::string& value) {
  Bytes body = {0x00};
  const Bytes name = text("Region");
  body.push_back(static_cast<uint8_t>(name.size()));
  body.insert(body.end(), name.begin(), name.end());
  body.push_back(1);  // one dimension
  const Bytes dim = text("Age");
  body.push_back(static_cast<uint8_t>(dim.size()));
  body.insert(body.end(), dim.begin(), dim.end());
  body.push_back(0xF0 | 0x10 | 2);  // graduated, two values
  for (const std::string& v : {std::string(""), value}) {
    const Bytes abbrev = text(v.empty() ? "-" : v);
    body.push_back(static_cast<uint8_t>(abbrev.size()));
    body.insert(body.end(), abbrev.begin(), abbrev.end());
    if (v.empty()) {
      body.push_back(0);  // no full text
    } else {
      const Bytes full = text(v + " full");
      body.push_back(static_cast<uint8_t>(full.size()));
      body.insert(body.end(), full.begin(), full.end());
    }
  }
  put16(body, 0xFC00);
  return section(0xCA, 0xFF00 | region, version, 0, 0, body);
}

Bytes stt(uint32_t time) {
  Bytes body = {0x00};
  put32(body, time);
  body.push_back(18);
  put16(body, 0x0000);
  Bytes s = section(0xCD, 0, 0, 0, 0, body);
  return s;
}

struct Exception {
  bool in_band;
  uint16_t major, minor;
};
Bytes eam(uint8_t sequence, uint16_t details_major, uint16_t details_minor, uint8_t locations,
          const std::vector<Exception>& exceptions, uint16_t duration_minutes = 30) {
  Bytes body = {0x00};  // protocol_version
  put16(body, 0x1234);  // EAS_event_ID
  for (char c : std::string("WXR")) body.push_back(static_cast<uint8_t>(c));
  body.push_back(3);
  for (char c : std::string("TOR")) body.push_back(static_cast<uint8_t>(c));
  body.push_back(0);  // no nature of activation text
  body.push_back(90);
  put32(body, 1236854919);
  put16(body, duration_minutes);
  put16(body, 0xFFF0 | 7);  // reserved, priority 7
  put16(body, 0);           // details OOB source id
  put16(body, 0xFC00 | details_major);
  put16(body, 0xFC00 | details_minor);
  put16(body, 0);  // audio OOB source id
  const Bytes alert = text("Take shelter");
  put16(body, alert.size());
  body.insert(body.end(), alert.begin(), alert.end());
  body.push_back(locations);
  for (uint8_t i = 0; i < locations; ++i) {
    body.push_back(6);
    put16(body, 0x0000 | i);
  }
  body.push_back(static_cast<uint8_t>(exceptions.size()));
  for (const Exception& e : exceptions) {
    body.push_back(e.in_band ? 0xFF : 0x7F);
    put16(body, 0xFC00 | e.major);
    put16(body, 0xFC00 | e.minor);
  }
  put16(body, 0xFC00);
  Bytes s = section(0xD8, 0, sequence, 0, 0, body);
  return s;
}

Bytes sit(uint8_t version, uint16_t service, const Bytes& descriptors) {
  Bytes body;
  put16(body, 0xF000);  // no transmission info
  put16(body, service);
  put16(body, 0x8000 | descriptors.size());
  body.insert(body.end(), descriptors.begin(), descriptors.end());
  return section(0x7F, 0xFFFF, version, 0, 0, body);
}

// ---- The fixture --------------------------------------------------------------------------------

class Tables : public dmxtest::DmxBoard {
 protected:
  void SetUp() override {
    DmxBoard::SetUp();
    {
      std::lock_guard<std::mutex> g(g_lock);
      g_fates.clear();
    }
    clear_notes();
    si_filter_HostSetFateObserver(observe);
    h_ = open_zero();
    ASSERT_NO_FATAL_FAILURE(sitest::open_engine(h_, &in_, on_notify));
  }
  void TearDown() override {
    si_filter_HostSetFateObserver(nullptr);
    sitest::close_engine(in_);
    clear_notes();
    release_all(h_);
    DMX_Close(h_);
    DmxBoard::TearDown();
  }
  // An acquisition: tune 1 a viewing one, 0 a scan; RF channel 2.
  void start(uint32_t tune, uint32_t mode = 2, uint32_t selection = 1, uint32_t psip = 1) {
    sitest::start_engine(in_, tune, mode, selection, psip);
  }
  void set_channel(int32_t major, int32_t minor, uint16_t program) {
    ASSERT_EQ(psip_engine_set_current_channel(in_, 77, major, minor, major, minor, program, 1, 0, nullptr), SI_OK);
  }
  // Hands a built section to the handler of a running record, in a copy of
  // exactly its bytes, so that the sanitizer sees any read past its end.
  uint32_t give(SiTableFilter& r, const Bytes& s, uint32_t kind = 1) {
    EXPECT_NE(r.active, nullptr) << "the record runs";
    if (!r.active) return ~0u;
    auto copy = std::make_unique<uint8_t[]>(s.size());
    if (!s.empty()) std::memcpy(copy.get(), s.data(), s.size());
    return r.handler(in_, r.active, copy.get(), static_cast<uint32_t>(s.size()), r.active->filter->generation, kind);
  }
  SiTableState& t() { return in_->tables; }
  uint32_t h_ = 0;
  SiEngineInstance* in_ = nullptr;
};

// ---- The tuned file ---------------------------------------------------------------------------------

TEST_F(Tables, TheTunedFileGivesProgramGuideChannelsAndTime) {
  start(1);
  set_channel(10, 1, 3);
  feed(read_file(ts_path("atsc-av-psip.ts")));

  // The program of 10-1: video and PCR 0x31, one AC-3 stream 0x34, PMT 0x30.
  const auto programs = notes_of(SI_NOTIFY_PROGRAM_INFO);
  ASSERT_EQ(programs.size(), 1u) << "the PMT's repetitions are not announced";
  const auto* p = static_cast<const SiProgramRecord*>(programs[0].record);
  EXPECT_EQ(p->transaction_id, 77u);
  EXPECT_EQ(p->program_number, 3u);
  EXPECT_EQ(p->video_pid, 0x31u);
  EXPECT_EQ(p->pcr_pid, 0x31u);
  EXPECT_EQ(p->pmt_pid, 0x30u);
  ASSERT_EQ(p->audio_count, 1u);
  EXPECT_EQ(p->audio[0].pid, 0x34u);
  EXPECT_EQ(p->audio[0].kind, SI_AUDIO_AC3);
  ASSERT_NE(p->pmt, nullptr);
  EXPECT_EQ(p->pmt[0], 0x02);
  EXPECT_EQ(programs[0].size, sizeof(SiProgramRecord) + sizeof(SiAudioEntry) + p->pmt_size);

  // The MGT (version 12): EIT-0..3, ETT-0..3, the channel ETT; RRT region
  // 1 is not acquired.
  EXPECT_EQ(si_version_filter_get(&t().mgt), 12);
  for (uint32_t k = 0; k < SI_GUIDE_TABLES; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(t().eit[k].pid, k < 4 ? 0x1D00 + k : SI_NO_PID);
    EXPECT_EQ(t().ett[k].pid, k < 4 ? 0x1E00 + k : SI_NO_PID);
  }
  EXPECT_EQ(t().channel_ett_pid, 0x1E80);
  EXPECT_EQ(t().rrt[0].state, SI_RRT_IDLE);
  EXPECT_EQ(t().rrt[1].state, SI_RRT_IDLE);

  // The TVCT (version 11): 10-1 to 10-4, programs 3-6, source ids 1-4.
  const auto sets = notes_of(SI_NOTIFY_CHANNELS);
  ASSERT_FALSE(sets.empty());
  const auto* set = static_cast<const SiChannelSet*>(sets[0].record);
  EXPECT_EQ(set->sequence, 0x4000u + uint32_t{in_->counter} * 32 + 11);
  ASSERT_EQ(set->count, 4u);
  const char* names[] = {"KULX   ", "TelXito", "LightTV", "Quest  "};
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(set->numbers[i].major, 10);
    EXPECT_EQ(set->numbers[i].minor, static_cast<int32_t>(i + 1));
    const SiChannelRecord& r = set->records[i];
    std::string name;
    for (int c = 0; c < 7; ++c) name += static_cast<char>(r.short_name[2 * c + 1]);
    EXPECT_EQ(name, names[i]);
    EXPECT_EQ(r.program_number, 3 + i);
    EXPECT_EQ(r.source_id, 1 + i);
    EXPECT_EQ(r.service_type, 2u);
    EXPECT_EQ(r.matched_by_program, 0u);
  }
  EXPECT_EQ(in_->channel_confirmed, 1) << "10-1 is carried here";

  // The STT.
  const auto times = notes_of(SI_NOTIFY_TIME);
  ASSERT_FALSE(times.empty());
  const auto* time = static_cast<const SiSystemTime*>(times[0].record);
  EXPECT_EQ(time->gps_seconds, 1236854919u);
  EXPECT_EQ(time->gps_utc_offset, 18u);
  EXPECT_EQ(in_->system_time, 1236854919u);
}

// A channel the VCT does not carry is not confirmed, and its program is
// not followed; one that it carries under another program number is set
// again with the VCT's number.
TEST_F(Tables, TheCurrentChannelIsCheckedAgainstTheVct) {
  struct Case {
    int32_t minor;
    uint16_t program;
    int32_t confirmed;
    uint16_t program_after;
  };
  for (const Case& c : {Case{9, 9, 0, 9}, Case{1, 7, 1, 3}}) {
    SCOPED_TRACE(c.minor);
    clear_notes();
    start(1);
    set_channel(10, c.minor, c.program);
    feed(read_file(ts_path("atsc-av-psip.ts")));
    EXPECT_EQ(in_->channel_confirmed, c.confirmed);
    EXPECT_EQ(in_->program_number, c.program_after);
    EXPECT_EQ(notes_of(SI_NOTIFY_PROGRAM_INFO).size(), c.confirmed ? 1u : 0u);
    EXPECT_EQ(t().monitor.active != nullptr, c.confirmed == 1);
    ASSERT_EQ(psip_engine_stop(in_, nullptr), SI_OK);
  }
}

TEST_F(Tables, ScanningTheFileResolvesItsOneViewableProgram) {
  start(0);
  feed(read_file(ts_path("atsc-av-psip.ts")));
  EXPECT_EQ(in_->pat_complete, 1);
  EXPECT_EQ(in_->all_pmts_checked, 1);
  // Every PMT is in: the acquisition's time-out resolves at once.
  int32_t more = -1;
  ASSERT_EQ(psip_engine_get_timeout(in_, &more, nullptr), SI_OK);
  EXPECT_EQ(more, 0);
  EXPECT_EQ(in_->resolution_done, 1);
  const auto rows = notes_of(SI_NOTIFY_PROGRAM_PIDS);
  ASSERT_EQ(rows.size(), 1u);
  const auto* w = static_cast<const uint32_t*>(rows[0].record);
  ASSERT_EQ(w[0], 1u);
  const auto* numbers = reinterpret_cast<const SiChannelNumber*>(static_cast<uintptr_t>(w[1]));
  const auto* pids = reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(w[2]));
  EXPECT_EQ(numbers[0].major, 2);
  EXPECT_EQ(numbers[0].minor, 3);
  EXPECT_EQ(std::vector<uint32_t>(pids, pids + 4), (std::vector<uint32_t>{0x34, 0x31, 0x31, 3}));
  const auto sets = notes_of(SI_NOTIFY_CHANNELS);
  ASSERT_FALSE(sets.empty());
  const auto* last = static_cast<const SiChannelSet*>(sets.back().record);
  EXPECT_EQ(last->count, 0u) << "no extra channel";
  EXPECT_EQ(last->complete, 1u);
}

TEST_F(Tables, AStreamWithoutPsipAnnouncesItsPatPrograms) {
  start(0);
  EXPECT_EQ(give(t().pat, pat(1, {{0, 0x10}, {5, 0x40}, {7, 0x50}})), SI_SECTION_HANDLED);
  EXPECT_EQ(give(t().slots[0], pmt(5, 0, 0x41, {{0x02, 0x41, {}}, {0x81, 0x44, {}}})), SI_SECTION_HANDLED);
  {
    DalLockGuard g(&in_->data_lock);
    si_resolve_pat_vct(in_);
  }
  const auto sets = notes_of(SI_NOTIFY_CHANNELS);
  ASSERT_EQ(sets.size(), 1u);
  const auto* set = static_cast<const SiChannelSet*>(sets[0].record);
  EXPECT_EQ(set->complete, 1u);
  ASSERT_EQ(set->count, 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(set->numbers[i].major, 2);
    EXPECT_EQ(set->records[i].presence, 0x1124u);
    EXPECT_EQ(set->records[i].numbered_from_pat, 1u);
  }
  EXPECT_EQ(set->numbers[0].minor, 5);
  EXPECT_EQ(set->numbers[1].minor, 7);
  EXPECT_EQ(set->records[0].not_viewable, 0u) << "its PMT came with streams";
  EXPECT_EQ(set->records[1].not_viewable, 1u) << "no PMT";
}

TEST_F(Tables, AScanReportsViewableAndUnusableVctChannels) {
  start(0);
  ASSERT_EQ(give(t().mgt, mgt(1, {})), SI_SECTION_HANDLED);
  ASSERT_EQ(give(t().pat, pat(0, {{5, 0x50}, {7, 0x70}, {9, 0x90}})), SI_SECTION_HANDLED);
  ASSERT_EQ(give(t().slots[0], pmt(5, 0, 0x51, {{0x02, 0x51, {}}, {0x03, 0x54, {}}})), SI_SECTION_HANDLED);
  ASSERT_EQ(give(t().slots[1], pmt(7, 0, 0x71, {{0x06, 0x75, {}}})), SI_SECTION_HANDLED);
  // 9's PMT never comes.
  ASSERT_EQ(give(t().tvct, vct(0xC8, 0x10, 1, {{4, 1, 5, 0x10, 1, 2}, {4, 2, 7, 0x10, 2, 2}, {4, 3, 9, 0x10, 3, 3}})),
            SI_SECTION_HANDLED);
  EXPECT_EQ(t().tvct.active, nullptr) << "a scan stops the VCT once complete";
  {
    DalLockGuard g(&in_->data_lock);
    si_resolve_pat_vct(in_);
  }
  const auto rows = notes_of(SI_NOTIFY_PROGRAM_PIDS);
  ASSERT_EQ(rows.size(), 1u);
  const auto* w = static_cast<const uint32_t*>(rows[0].record);
  ASSERT_EQ(w[0], 1u);
  const auto* pids = reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(w[2]));
  EXPECT_EQ(std::vector<uint32_t>(pids, pids + 4), (std::vector<uint32_t>{0x54, 0x51, 0x51, SI_AUDIO_MPEG1}));
  const auto scrambled = notes_of(SI_NOTIFY_SCRAMBLED_CHANNELS);
  ASSERT_EQ(scrambled.size(), 1u);
  const auto* sw = static_cast<const uint32_t*>(scrambled[0].record);
  ASSERT_EQ(sw[0], 2u) << "7 without kept streams, 9 without a PMT";
  const auto* numbers = reinterpret_cast<const SiChannelNumber*>(static_cast<uintptr_t>(sw[1]));
  const auto* programs = reinterpret_cast<const uint16_t*>(static_cast<uintptr_t>(sw[2]));
  EXPECT_EQ(numbers[0].minor, 2);
  EXPECT_EQ(programs[0], 7);
  EXPECT_EQ(numbers[1].minor, 3);
  EXPECT_EQ(programs[1], 9);
  EXPECT_EQ(sw[3], 2u) << "the RF channel";
  EXPECT_EQ(scrambled[0].size, 20u + 10 * 2);
}

// ---- PAT and PMT -------------------------------------------------------------------------------------

TEST_F(Tables, PatVersionsAndSectionsCollect) {
  start(1);
  struct Case {
    uint8_t first, second;
  };
  for (const Case& c : {Case{31, 0}, Case{6, 4}}) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
    si_pat_start(in_, SI_ANY_VERSION);
    ASSERT_EQ(give(t().pat, pat(c.first, {{1, 0x100}})), SI_SECTION_HANDLED);
    EXPECT_EQ(si_version_filter_get(&t().pat), c.first) << "complete: the PAT excludes its version";
    ASSERT_EQ(give(t().pat, pat(c.second, {{2, 0x200}, {3, 0x300}})), SI_SECTION_HANDLED) << "any other version";
    EXPECT_EQ(in_->pat_count, 2u);
    EXPECT_EQ(in_->pat[0].program_number, 2);
    EXPECT_EQ(give(t().pat, pat(c.second, {{2, 0x200}})), SI_SECTION_NOT_WANTED) << "the same version";
  }
  // A two-section PAT completes in either order; a repeat is refused.
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    const uint8_t v = reversed ? 9 : 8;
    const Bytes a = pat(v, {{1, 0x100}}, 0, 1);
    const Bytes b = pat(v, {{2, 0x200}}, 1, 1);
    ASSERT_EQ(give(t().pat, reversed ? b : a), SI_SECTION_HANDLED);
    EXPECT_EQ(in_->pat_complete, 0);
    EXPECT_EQ(give(t().pat, reversed ? b : a), SI_SECTION_NOT_WANTED) << "a repeated section";
    ASSERT_EQ(give(t().pat, reversed ? a : b), SI_SECTION_HANDLED);
    EXPECT_EQ(in_->pat_complete, 1);
    EXPECT_EQ(in_->pat_count, 2u);
  }
}

TEST_F(Tables, ThePmtIsAnnouncedWhenItChanges) {
  start(1);
  set_channel(2, 3, 3);
  ASSERT_EQ(give(t().pat, pat(0, {{3, 0x30}})), SI_SECTION_HANDLED);
  ASSERT_NE(t().monitor.active, nullptr);
  EXPECT_EQ(t().monitor.pid, 0x30);

  // An AC-3 language beats a later ISO 639 one; an ISO 639 language alone
  // is taken; the first of two video streams is kept.
  const Bytes first = pmt(3, 1, 0x31,
                          {{0x02, 0x31, {}},
                           {0x02, 0x32, {}},
                           {0x81, 0x34,
                            [] {
                              Bytes d = ac3_descriptor("spa");
                              Bytes i = iso639("eng");
                              d.insert(d.end(), i.begin(), i.end());
                              return d;
                            }()},
                           {0x04, 0x35, iso639("fra")}});
  ASSERT_EQ(give(t().monitor, first), SI_SECTION_HANDLED);
  auto programs = notes_of(SI_NOTIFY_PROGRAM_INFO);
  ASSERT_EQ(programs.size(), 1u);
  const auto* p = static_cast<const SiProgramRecord*>(programs[0].record);
  EXPECT_EQ(p->video_pid, 0x31u);
  ASSERT_EQ(p->audio_count, 2u);
  EXPECT_STREQ(p->audio[0].language, "spa");
  EXPECT_EQ(p->audio[0].flags & SI_AUDIO_FLAG_AC3_DESCRIPTOR, SI_AUDIO_FLAG_AC3_DESCRIPTOR);
  EXPECT_EQ(p->audio[0].num_channels, 2);
  EXPECT_EQ(p->audio[0].full_svc, 1u);
  EXPECT_STREQ(p->audio[1].language, "") << "the AC-3 language of this PMT stands for all its streams";
  EXPECT_EQ(p->audio[1].kind, SI_AUDIO_MPEG2);
  EXPECT_EQ(si_version_filter_get(&t().monitor), 1) << "the monitor excludes the version read";

  // A repeat of the same version and body is not announced.
  si_pmt_monitor_start(in_, 0x30, SI_ANY_VERSION);
  EXPECT_EQ(give(t().monitor, first), SI_SECTION_NOT_WANTED);
  EXPECT_EQ(notes_of(SI_NOTIFY_PROGRAM_INFO).size(), 1u);
  // The same version with other streams is.
  si_pmt_monitor_start(in_, 0x30, SI_ANY_VERSION);
  ASSERT_EQ(give(t().monitor, pmt(3, 1, 0x31, {{0x02, 0x31, {}}, {0x81, 0x36, {}}})), SI_SECTION_HANDLED);
  programs = notes_of(SI_NOTIFY_PROGRAM_INFO);
  ASSERT_EQ(programs.size(), 2u);
  EXPECT_EQ(static_cast<const SiProgramRecord*>(programs[1].record)->audio[0].pid, 0x36u);

  // The engine's query answers the stored program.
  void* record = nullptr;
  uint32_t size = 0;
  {
    DalLockGuard g(&in_->data_lock);
    ASSERT_EQ(si_get_program_info(in_, &record, &size), SI_OK);
  }
  auto* q = static_cast<SiProgramRecord*>(record);
  EXPECT_EQ(size, sizeof(SiProgramRecord) + sizeof(SiAudioEntry));
  EXPECT_EQ(q->pmt_pid, SI_NO_PID);
  EXPECT_EQ(q->audio[0].pid, 0x36u);
  if (q->pmt) dal_free(q->pmt);
  dal_free(q);
}

TEST_F(Tables, ContentAdvisoryAndCaptionServicesAnnounceChanges) {
  start(1, 2, 2);
  set_channel(2, 3, 3);
  ASSERT_EQ(give(t().pat, pat(0, {{3, 0x30}})), SI_SECTION_HANDLED);
  // 20 dimension pairs in one region: 16 are kept; the text that follows
  // is stepped over and the next region is read.
  Bytes advisory = {0xC0 | 2, 1, 20};
  for (uint8_t j = 0; j < 20; ++j) {
    advisory.push_back(j);
    advisory.push_back(0xF0 | (j & 0x0F));
  }
  advisory.push_back(3);
  advisory.insert(advisory.end(), {'a', 'b', 'c'});
  advisory.insert(advisory.end(), {2, 1, 4, 0xF3, 0});
  const Bytes captions =
      descriptor(0x86, {0xC0 | 2, 'e', 'n', 'g', 0x80 | 0x40 | 1, 0x80, 0xFF, 's', 'p', 'a', 0x3E, 0x40, 0xFF});
  const Bytes section = pmt(3, 2, 0x31, {{0x02, 0x31, captions}}, descriptor(0x87, advisory));
  ASSERT_EQ(give(t().monitor, section), SI_SECTION_HANDLED);
  const auto ratings = notes_of(SI_NOTIFY_RATINGS);
  ASSERT_EQ(ratings.size(), 1u);
  const auto* r = static_cast<const SiRatingsHeader*>(ratings[0].record);
  EXPECT_EQ(ratings[0].size, 20u + 12 * 16);
  ASSERT_EQ(r->count, 16u);
  EXPECT_EQ(r->entries[15].dimension, 15u);
  EXPECT_EQ(r->entries[15].region, 1u);
  const auto cc = notes_of(SI_NOTIFY_CAPTION_SERVICES);
  ASSERT_EQ(cc.size(), 1u);
  EXPECT_EQ(cc[0].size, 784u);
  const auto* c = static_cast<const SiCaptionRecord*>(cc[0].record);
  ASSERT_EQ(c->count, 2u);
  EXPECT_STREQ(c->entries[0].language, "eng");
  EXPECT_EQ(c->entries[0].digital, 1u);
  EXPECT_EQ(c->entries[0].service_number, 1);
  EXPECT_EQ(c->entries[0].easy_reader, 1u);
  EXPECT_EQ(c->entries[1].digital, 0u);
  EXPECT_EQ(c->entries[1].line21_field, 0u);
  EXPECT_EQ(c->entries[1].wide_aspect, 1u);
  // The same advisory and services again: nothing new.
  si_pmt_monitor_start(in_, 0x30, SI_ANY_VERSION);
  ASSERT_EQ(give(t().monitor, pmt(3, 3, 0x31, {{0x02, 0x31, captions}, {0x81, 0x34, {}}}, descriptor(0x87, advisory))),
            SI_SECTION_HANDLED);
  EXPECT_EQ(notes_of(SI_NOTIFY_RATINGS).size(), 1u);
  EXPECT_EQ(notes_of(SI_NOTIFY_CAPTION_SERVICES).size(), 1u);
  // Without them: an empty record each.
  si_pmt_monitor_start(in_, 0x30, SI_ANY_VERSION);
  ASSERT_EQ(give(t().monitor, pmt(3, 4, 0x31, {{0x02, 0x31, {}}})), SI_SECTION_HANDLED);
  ASSERT_EQ(notes_of(SI_NOTIFY_RATINGS).size(), 2u);
  EXPECT_EQ(static_cast<const SiRatingsHeader*>(notes_of(SI_NOTIFY_RATINGS)[1].record)->count, 0u);
  EXPECT_EQ(static_cast<const SiCaptionRecord*>(notes_of(SI_NOTIFY_CAPTION_SERVICES)[1].record)->count, 0u);
}

TEST_F(Tables, AScanRunsEightPmtSlotsOverTwelvePrograms) {
  start(0);
  std::vector<std::pair<uint16_t, uint16_t>> programs;
  for (uint16_t i = 1; i <= 12; ++i) programs.push_back({i, static_cast<uint16_t>(0x100 + i)});
  ASSERT_EQ(give(t().pat, pat(0, programs)), SI_SECTION_HANDLED);
  for (uint32_t s = 0; s < SI_PMT_SLOTS; ++s) {
    ASSERT_NE(t().slots[s].active, nullptr);
    EXPECT_EQ(t().slots[s].pid, 0x101 + s);
  }
  // Each finished slot takes the next unrequested program.
  ASSERT_EQ(give(t().slots[2], pmt(3, 0, 0x103, {{0x02, 0x103, {}}, {0x81, 0x104, descriptor(0x09, {0, 0, 0, 0})}})),
            SI_SECTION_HANDLED);
  EXPECT_EQ(t().slots[2].pid, 0x109);
  const SiPatEntry* e = nullptr;
  for (uint32_t i = 0; i < in_->pat_count; ++i) {
    if (in_->pat[i].program_number == 3) e = &in_->pat[i];
  }
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->pmt_state, 2u);
  EXPECT_EQ(e->video_pid, 0x103);
  EXPECT_EQ(e->audio_pid, 0x104);
  EXPECT_EQ(e->flags & 0x10, 0x10) << "a CA descriptor";
}

// ---- MGT and VCT ------------------------------------------------------------------------------------

TEST_F(Tables, OnePartCableNumbersAndServiceTypes) {
  struct Case {
    uint8_t table;
    uint32_t selection;
    int32_t major, minor;
  };
  for (const Case& c : {Case{0xC9, 3, 5 * 1024 + 0x123, -2}, Case{0xC8, 1, 0x3F5, 0x123}}) {
    SCOPED_TRACE(c.table);
    start(1, 2, c.selection);
    ASSERT_EQ(give(t().mgt, mgt(1, {})), SI_SECTION_HANDLED);
    SiTableFilter& f = c.table == 0xC9 ? t().cvct : t().tvct;
    ASSERT_EQ(give(f, vct(c.table, 0x10, 1,
                          {{0x3F5, 0x123, 4, 0x10, 1, 2}, {0x05, 1, 5, 0x10, 2, 1}, {0x06, 1, 6, 0x10, 3, 9}})),
              SI_SECTION_HANDLED);
    const auto sets = notes_of(SI_NOTIFY_CHANNELS);
    ASSERT_EQ(sets.size(), 1u);
    const auto* set = static_cast<const SiChannelSet*>(sets[0].record);
    ASSERT_EQ(set->count, 1u) << "analogue and type 9 channels are not kept";
    EXPECT_EQ(set->numbers[0].major, c.major);
    EXPECT_EQ(set->numbers[0].minor, c.minor);
    EXPECT_EQ(sets[0].size, 28u + 68 * 3);
    clear_notes();
    ASSERT_EQ(psip_engine_stop(in_, nullptr), SI_OK);
  }
}

// The flags byte after program_number (ETM_location 0xC0, access_controlled 0x20, hidden 0x10, hide_guide 0x02,
// reserved bits 0x0D): each flag lands in its own field only, whatever the others and the reserved bits hold.
TEST_F(Tables, EachVctChannelFlagGivesOnlyItsOwnField) {
  struct Case {
    uint8_t flags;
    uint32_t hidden, hide_guide;
  };
  // clang-format off
  const Case cases[] = {
    {0x00, 0, 0}, {0xCD, 0, 0},  // nothing set; ETM and reserved bits only
    {0x20, 0, 0}, {0xED, 0, 0},  // access_controlled
    {0x10, 1, 0}, {0xDD, 1, 0},  // hidden
    {0x02, 0, 1}, {0xCF, 0, 1},  // hide_guide
    {0xFF, 1, 1},                // every bit
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << int{c.flags});
    start(1);
    ASSERT_EQ(give(t().mgt, mgt(1, {})), SI_SECTION_HANDLED);
    ASSERT_EQ(give(t().tvct, vct(0xC8, 0x10, 1, {{10, 1, 3, 0x10, 1, 2, c.flags}})), SI_SECTION_HANDLED);
    const auto sets = notes_of(SI_NOTIFY_CHANNELS);
    ASSERT_EQ(sets.size(), 1u);
    const auto* set = static_cast<const SiChannelSet*>(sets[0].record);
    ASSERT_EQ(set->count, 1u);
    const SiChannelRecord& r = set->records[0];
    EXPECT_EQ(r.hidden, c.hidden);
    EXPECT_EQ(r.hide_guide, c.hide_guide);
    EXPECT_EQ(r.not_viewable, 0u) << "access_controlled is not the not-viewable flag";
    EXPECT_EQ(r.service_type, 2u);
    EXPECT_EQ(r.presence, 0x9E7u) << "name, source, program, the four flags and matched";
    clear_notes();
    ASSERT_EQ(psip_engine_stop(in_, nullptr), SI_OK);
  }
}

TEST_F(Tables, VctSectionsKeepChannelsOfThisStreamOrOfThisPat) {
  start(1);
  set_channel(10, 2, 0);
  // With the MGT kind flag 0 no channel set is announced.
  ASSERT_EQ(give(t().mgt, mgt(1, {}), 0), SI_SECTION_HANDLED);
  ASSERT_EQ(give(t().tvct, vct(0xC8, 0x10, 1, {{10, 1, 3, 0x10, 1, 2}})), SI_SECTION_HANDLED);
  EXPECT_TRUE(notes_of(SI_NOTIFY_CHANNELS).empty());
  EXPECT_EQ(in_->channel_confirmed, 0) << "10-2 is not in this VCT";

  // A channel of another stream is kept only once the PAT was checked,
  // when its program is there.
  ASSERT_EQ(give(t().mgt, mgt(2, {}), 1), SI_SECTION_HANDLED);
  const std::vector<Channel> channels = {{10, 1, 3, 0x10, 1, 2}, {10, 2, 4, 0x99, 2, 2}};
  ASSERT_EQ(give(t().tvct, vct(0xC8, 0x10, 2, channels)), SI_SECTION_HANDLED);
  auto sets = notes_of(SI_NOTIFY_CHANNELS);
  ASSERT_FALSE(sets.empty());
  EXPECT_EQ(static_cast<const SiChannelSet*>(sets[0].record)->count, 1u) << "the PAT was not checked yet";
  EXPECT_EQ(in_->vct_names_other_streams, 1);
  clear_notes();
  ASSERT_EQ(give(t().pat, pat(0, {{3, 0x30}, {4, 0x40}})), SI_SECTION_HANDLED);
  EXPECT_NE(t().tvct.active, nullptr);
  EXPECT_EQ(si_version_filter_get(&t().tvct), SI_ANY_VERSION) << "the complete PAT reopens the VCT";

  // A two-section VCT: two sets of one sequence number; the second
  // completes it and drops the older entries.
  const Bytes first = vct(0xC8, 0x10, 3, {channels[0]}, 0, 1);
  const Bytes second = vct(0xC8, 0x10, 3, {channels[1]}, 1, 1);
  ASSERT_EQ(give(t().tvct, first), SI_SECTION_HANDLED);
  EXPECT_EQ(in_->vct_complete, 0);
  ASSERT_EQ(give(t().tvct, second), SI_SECTION_HANDLED);
  EXPECT_EQ(in_->vct_complete, 1);
  sets = notes_of(SI_NOTIFY_CHANNELS);
  ASSERT_GE(sets.size(), 2u);
  const auto* a = static_cast<const SiChannelSet*>(sets[0].record);
  const auto* b = static_cast<const SiChannelSet*>(sets[1].record);
  EXPECT_EQ(a->sequence, b->sequence);
  ASSERT_EQ(b->count, 1u);
  EXPECT_EQ(b->records[0].matched_by_program, 1u) << "another stream's channel whose program is in this PAT";
  uint32_t entries = 0;
  dal_list_count(&in_->vct_list, &entries);
  EXPECT_EQ(entries, 2u) << "the two sections of the new version stay";
  EXPECT_EQ(in_->channel_confirmed, 1) << "10-2 is carried now";
  EXPECT_EQ(in_->program_number, 4) << "set again with the program the tables give";
}

// A new acquisition of the same stream: its VCT waits for its own MGT. A VCT section handled before that MGT
// (the acquisition began between the two on the air) is not taken, so the next repetition after the MGT announces
// the channels and confirms the current one.
TEST_F(Tables, AVctBeforeTheNewAcquisitionsMgtWaitsForIt) {
  start(1);
  set_channel(10, 1, 3);
  const Bytes table = vct(0xC8, 0x10, 1, {{10, 1, 3, 0x10, 1, 2}});
  ASSERT_EQ(give(t().mgt, mgt(1, {}), 1), SI_SECTION_HANDLED);
  ASSERT_EQ(give(t().tvct, table), SI_SECTION_HANDLED);
  ASSERT_FALSE(notes_of(SI_NOTIFY_CHANNELS).empty());
  EXPECT_EQ(in_->channel_confirmed, 1);

  ASSERT_EQ(psip_engine_stop(in_, nullptr), SI_OK);
  clear_notes();
  start(1);
  set_channel(10, 1, 3);
  EXPECT_EQ(give(t().tvct, table), SI_SECTION_NOT_WANTED) << "no MGT of this acquisition yet";
  EXPECT_TRUE(notes_of(SI_NOTIFY_CHANNELS).empty());
  EXPECT_EQ(in_->vct_complete, 0);
  ASSERT_EQ(give(t().mgt, mgt(1, {}), 1), SI_SECTION_HANDLED);
  ASSERT_EQ(give(t().tvct, table), SI_SECTION_HANDLED) << "the repetition after the MGT";
  EXPECT_FALSE(notes_of(SI_NOTIFY_CHANNELS).empty());
  EXPECT_EQ(in_->vct_complete, 1);
  EXPECT_EQ(in_->channel_confirmed, 1);
}

TEST_F(Tables, TheMgtSelectsTablesAndRatingRegions) {
  start(1, 2, 2);
  // CVCT and TVCT listed: the cable table is followed. RRT regions 7 then 6
  // take the first filter for 7.
  ASSERT_EQ(give(t().mgt, mgt(3, {{0x0000, {0x1FFB, 0}},
                                  {0x0002, {0x1FFB, 0}},
                                  {0x0100, {0x1D00, 1}},
                                  {0x0305, {0x1FFB, 4}},
                                  {0x0307, {0x1FFB, 2}},
                                  {0x0306, {0x1FFB, 3}}})),
            SI_SECTION_HANDLED);
  EXPECT_EQ(in_->vct_kind, 2);
  EXPECT_NE(t().cvct.active, nullptr);
  EXPECT_EQ(t().tvct.active, nullptr);
  EXPECT_EQ(t().rrt[0].region, 5) << "region 5 takes the first filter";
  // Without region 5, 7 and then 6 give 7.
  si_rrt_stop_all(in_);
  t().rrt[0].region = 5;
  ASSERT_EQ(give(t().mgt, mgt(4, {{0x0307, {0x1FFB, 2}}, {0x0306, {0x1FFB, 3}}})), SI_SECTION_HANDLED);
  EXPECT_EQ(t().rrt[0].region, 7);
  EXPECT_EQ(t().rrt[0].version, 2);
  EXPECT_EQ(t().rrt[0].state, SI_RRT_ACQUIRING);
  EXPECT_EQ(t().rrt[0].filter.match[3], 7);
  // The same version again is not processed.
  EXPECT_EQ(give(t().mgt, mgt(4, {})), SI_SECTION_NOT_WANTED);
  // A wrong protocol version is refused.
  Bytes bad = mgt(5, {});
  bad[8] = 1;
  EXPECT_EQ(give(t().mgt, bad), SI_SECTION_NOT_WANTED);
}

TEST_F(Tables, AChangedEventTableLosesItsTextsState) {
  start(1);
  ASSERT_EQ(give(t().mgt,
                 mgt(1, {{0x0101, {0x1D01, 1}}, {0x0201, {0x1E01, 1}}, {0x0105, {0x1D05, 2}}, {0x0205, {0x1E05, 2}}})),
            SI_SECTION_HANDLED);
  for (uint32_t k : {1u, 5u}) t().eit[k].state = t().ett[k].state = 2;
  // EIT-1 changes version, its ETT does not; EIT-5 and ETT-5 stay.
  ASSERT_EQ(give(t().mgt,
                 mgt(2, {{0x0101, {0x1D01, 7}}, {0x0201, {0x1E01, 1}}, {0x0105, {0x1D05, 2}}, {0x0205, {0x1E05, 2}}})),
            SI_SECTION_HANDLED);
  EXPECT_EQ(t().eit[1].state, 0u);
  EXPECT_EQ(t().ett[1].state, 0u) << "its texts are fetched again with it";
  EXPECT_EQ(t().eit[5].state, 2u);
  EXPECT_EQ(t().ett[5].state, 2u);
}

// ---- Rating region and system time ----------------------------------------------------------------

uint32_t g_jumps = 0;
void on_jump(SiEngineInstance*) { ++g_jumps; }

TEST_F(Tables, RatingRegionTablesAreAnnouncedOncePerBody) {
  start(1);
  ASSERT_EQ(give(t().mgt, mgt(1, {{0x0302, {0x1FFB, 3}}})), SI_SECTION_HANDLED);
  ASSERT_EQ(t().rrt[1].state, SI_RRT_ACQUIRING);
  EXPECT_EQ(give(t().rrt[1].filter, rrt(3, 3, "X")), SI_SECTION_NOT_WANTED) << "region 3 is never taken";
  ASSERT_EQ(give(t().rrt[1].filter, rrt(2, 3, "13+")), SI_SECTION_HANDLED);
  auto tables = notes_of(SI_NOTIFY_RRT);
  ASSERT_EQ(tables.size(), 1u);
  const auto* h = static_cast<const SiRrtHeader*>(tables[0].record);
  EXPECT_EQ(h->region, 2u);
  EXPECT_EQ(h->version, 3u);
  ASSERT_EQ(h->dimensions, 1u);
  const auto* d = static_cast<const SiRrtDimension*>(h->dimension);
  EXPECT_EQ(d->graduated_scale, 1u);
  ASSERT_EQ(d->values, 2u);
  const auto* v = static_cast<const SiRrtValue*>(d->value);
  EXPECT_EQ(v[0].full, nullptr) << "a full text of length 0";
  ASSERT_NE(v[1].full, nullptr);
  const auto* base = static_cast<const uint8_t*>(tables[0].record);
  for (const void* inside : {h->name, d->name, v[1].abbreviated, v[1].full}) {
    EXPECT_GE(static_cast<const uint8_t*>(inside), base);
    EXPECT_LT(static_cast<const uint8_t*>(inside), base + tables[0].size);
  }
  EXPECT_EQ(t().rrt[1].state, SI_RRT_ACQUIRED);
  EXPECT_EQ(t().rrt[1].filter.active, nullptr) << "the filter stops itself";

  // Started again for the same version: the same body is known, a new body
  // is announced.
  si_rrt2_start(in_, 3);
  EXPECT_EQ(give(t().rrt[1].filter, rrt(2, 3, "13+")), SI_SECTION_NOT_WANTED);
  EXPECT_EQ(give(t().rrt[1].filter, rrt(2, 3, "14+")), SI_SECTION_HANDLED);
  EXPECT_EQ(notes_of(SI_NOTIFY_RRT).size(), 2u);
}

TEST_F(Tables, SystemTimeJumpsAndTriggers) {
  start(1);
  g_jumps = 0;
  in_->time_jump = on_jump;
  int32_t trigger = -1;
  ASSERT_EQ(si_trigger_arm(in_, &trigger, on_jump, 1000), SI_OK);
  struct Step {
    uint32_t time;
    uint32_t jumps;
  };
  // 900, then 1000 fires the trigger once; 20 s back calls the time-jump
  // callback, 10 s back does not.
  for (const Step& s : {Step{900, 0}, Step{1000, 1}, Step{1100, 1}, Step{1080, 2}, Step{1070, 2}}) {
    SCOPED_TRACE(s.time);
    ASSERT_EQ(give(t().stt, stt(s.time)), SI_SECTION_HANDLED);
    EXPECT_EQ(g_jumps, s.jumps);
    EXPECT_EQ(in_->system_time, s.time);
  }
  EXPECT_EQ(in_->triggers[trigger].armed, 0u);
}

// ---- Cable emergency alert -------------------------------------------------------------------------

TEST_F(Tables, EmergencyAlertsAreAnnouncedOncePerSequence) {
  start(1);
  ASSERT_NE(t().eas.active, nullptr);
  ASSERT_EQ(give(t().eas, eam(4, 0x3F2, 5, 2, {{false, 0, 0}, {true, 12, 3}}, 1200)), SI_SECTION_HANDLED);
  const auto alerts = notes_of(SI_NOTIFY_EMERGENCY_ALERT);
  ASSERT_EQ(alerts.size(), 1u);
  const auto* a = static_cast<const SiAlertRecord*>(alerts[0].record);
  EXPECT_EQ(a->event_id, 0x1234);
  EXPECT_STREQ(a->originator, "WXR");
  EXPECT_STREQ(a->event_code, "TOR");
  EXPECT_EQ(a->details_major, 2 * 1024 + 5);
  EXPECT_EQ(a->details_minor, -2);
  EXPECT_EQ(a->duration, static_cast<uint16_t>(72000));
  EXPECT_EQ(a->priority, 7);
  ASSERT_EQ(a->exception_count, 1);
  EXPECT_EQ(a->exceptions[0].major, 12);
  EXPECT_EQ(a->exceptions[0].minor, 3);
  EXPECT_EQ(static_cast<const SiTextRecord*>(a->nature_of_activation)->strings, 0u);
  EXPECT_EQ(static_cast<const SiTextRecord*>(a->alert_text)->strings, 1u);
  // The same sequence stays silent; a new one is announced at once.
  EXPECT_EQ(give(t().eas, eam(4, 10, 1, 0, {})), SI_SECTION_NOT_WANTED);
  ASSERT_EQ(give(t().eas, eam(5, 10, 1, 0, {})), SI_SECTION_HANDLED);
  EXPECT_EQ(static_cast<const SiAlertRecord*>(notes_of(SI_NOTIFY_EMERGENCY_ALERT)[1].record)->duration, 1800);
}

// ---- Partial-stream tables ------------------------------------------------------------------------

TEST_F(Tables, SelectionTablesGiveRatingsOfTheCurrentProgram) {
  start(1, 4);
  ASSERT_NE(t().dit.active, nullptr);
  set_channel(2, 3, 3);
  si_sit_start(in_, SI_ANY_VERSION);
  struct Case {
    const char* country;
    uint8_t rating;
    std::vector<uint32_t> entries;  // region, dimension, value ...
  };
  const Case cases[] = {
      {"CAN", 12, {2, 0, 5, 2, 1, 3}},
      {"usa", 1, {1, 7, 1}},
      {"USA", 14, {1, 0, 7}},
      {"CAN", 2, {2, 0, 3, 2, 1, 1}},
  };
  uint8_t version = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.country) + " " + std::to_string(c.rating));
    clear_notes();
    const Bytes d = descriptor(0x55, {static_cast<uint8_t>(c.country[0]), static_cast<uint8_t>(c.country[1]),
                                      static_cast<uint8_t>(c.country[2]), c.rating});
    ASSERT_EQ(give(t().sit, sit(version, 3, d)), SI_SECTION_HANDLED);
    EXPECT_EQ(si_version_filter_get(&t().sit), version);
    EXPECT_EQ(give(t().sit, sit(version, 3, d)), SI_SECTION_NOT_WANTED) << "an excluded version";
    ++version;
    const auto ratings = notes_of(SI_NOTIFY_RATINGS);
    ASSERT_EQ(ratings.size(), 1u);
    const auto* r = static_cast<const SiRatingsHeader*>(ratings[0].record);
    std::vector<uint32_t> got;
    for (uint32_t i = 0; i < r->count; ++i)
      got.insert(got.end(), {r->entries[i].region, r->entries[i].dimension, r->entries[i].value});
    EXPECT_EQ(got, c.entries);
  }
  // A table without the current program offers the last records again:
  // nothing new. A discontinuity opens the PAT and the selection table
  // for any version.
  clear_notes();
  ASSERT_EQ(give(t().sit, sit(version, 9, {})), SI_SECTION_HANDLED);
  EXPECT_TRUE(notes_of(SI_NOTIFY_RATINGS).empty());
  ASSERT_EQ(give(t().dit, section(0x7E, 0xFFFF, 0, 0, 0, {0x80})), SI_SECTION_HANDLED);
  EXPECT_EQ(si_version_filter_get(&t().sit), SI_ANY_VERSION);
  EXPECT_EQ(si_version_filter_get(&t().pat), SI_ANY_VERSION);
}

// ---- Every file and sections whose counts pass their end ------------------------------------

TEST_F(Tables, EveryStreamAndBrokenCountsAreHandledOrRefused) {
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
  for (uint32_t tune : {1u, 0u}) {
    for (const std::string& name : files) {
      SCOPED_TRACE(name + (tune ? " viewing" : " scan"));
      start(tune);
      if (tune) set_channel(10, 1, 3);
      feed(read_file(ts_path(name)));
      ASSERT_EQ(psip_engine_stop(in_, nullptr), SI_OK);
    }
  }
  {
    std::lock_guard<std::mutex> g(g_lock);
    for (auto& [table, fates] : g_fates) {
      SCOPED_TRACE(table);
      EXPECT_EQ(fates[SI_SECTION_CLOSED] + fates[SI_SECTION_NO_HANDLER], 0u);
      EXPECT_GT(fates[SI_SECTION_HANDLED], 0u);
    }
    EXPECT_EQ(
        g_fates.count(0x02) + g_fates.count(0x00) + g_fates.count(0xC7) + g_fates.count(0xC8) + g_fates.count(0xCD),
        5u);
  }

  // Counts and lengths that reach past the section's end: each section is
  // refused or handled as far as it goes, and nothing outside it is read.
  start(1);
  set_channel(10, 1, 3);
  ASSERT_EQ(give(t().pat, pat(0, {{3, 0x30}})), SI_SECTION_HANDLED);
  auto cut = [](Bytes s, size_t at, uint8_t value) {
    s[at] = value;
    return s;
  };
  const Bytes mgt_long = cut(mgt(7, {{0x0100, {0x1D00, 1}}}), 10, 0xFF);  // tables_defined 255
  const Bytes vct_long = cut(vct(0xC8, 0x10, 2, {{10, 1, 3, 0x10, 1, 2}}), 9, 200);
  const Bytes pmt_long = pmt(3, 5, 0x31, {{0x02, 0x31, {0x86, 0xF0, 1}}, {0x81, 0x34, {0x81, 0x02, 0x00}}});
  const Bytes eam_long = cut(eam(9, 10, 1, 0, {{true, 1, 1}}), 58, 0xFF);  // location count 255
  const Bytes sit_long = sit(1, 3, {0x55, 0xF0, 'C', 'A', 'N'});
  const Bytes rrt_long = cut(rrt(2, 1, "X"), 9 + 1 + 14, 0x0F);  // dimensions_defined 15
  si_rrt2_start(in_, SI_ANY_VERSION);
  struct Give {
    SiTableFilter* record;
    const Bytes* section;
  };
  ASSERT_EQ(give(t().mgt, mgt(1, {})), SI_SECTION_HANDLED);
  for (const Give& g : {Give{&t().mgt, &mgt_long}, Give{&t().tvct, &vct_long}, Give{&t().monitor, &pmt_long},
                        Give{&t().eas, &eam_long}, Give{&t().rrt[1].filter, &rrt_long}}) {
    SCOPED_TRACE(int((*g.section)[0]));
    // A copy of exactly the section's bytes, so that the sanitizer sees any
    // read past it.
    const uint32_t fate = give(*g.record, *g.section);
    EXPECT_TRUE(fate == SI_SECTION_HANDLED || fate == SI_SECTION_MALFORMED || fate == SI_SECTION_NOT_WANTED) << fate;
  }
  ASSERT_EQ(psip_engine_stop(in_, nullptr), SI_OK);
  start(1, 4);
  set_channel(10, 1, 3);
  si_sit_start(in_, SI_ANY_VERSION);
  EXPECT_EQ(give(t().sit, sit_long), SI_SECTION_HANDLED);
  // Sections shorter than their header are refused.
  for (SiTableFilter* r : {&t().pat, &t().stt, &t().dit, &t().sit}) {
    const Bytes stub = {r->table_id, 0xB0, 0x01};
    EXPECT_EQ(give(*r, stub), SI_SECTION_MALFORMED);
  }
}

// ---- Short and malformed sections through every handler -------------------------------------

// A section with one byte replaced.
Bytes with(Bytes s, size_t at, uint8_t value) {
  s[at] = value;
  return s;
}

// Each table's handler on its running record (the file's first tables give
// the channel, its guide and the programme on the air) gets its section cut
// short, its length field one off and a count that passes its end, each in
// a copy of exactly its bytes: a status for each, nothing announced from a
// refused section, nothing read outside it. A section too short to show its
// protocol_version is not wanted by the tables that test that first.
TEST_F(Tables, ShortAndMalformedSectionsOfEveryTableGetTheirStatus) {
  constexpr uint32_t kFileTime = 1236854919;
  constexpr uint32_t M = SI_SECTION_MALFORMED, N = SI_SECTION_NOT_WANTED, H = SI_SECTION_HANDLED;
  start(1);
  set_channel(10, 1, 3);
  const Bytes file = read_file(ts_path("atsc-av-psip.ts"));
  feed(Bytes(file.begin(), file.begin() + 244 * 188));  // PAT, PMT, MGT, STT and the TVCT
  ASSERT_EQ(in_->channel_confirmed, 1);
  ASSERT_EQ(in_->system_time, kFileTime);
  SiGuideState& g = t().guide;
  si_rrt1_start(in_, 5, SI_ANY_VERSION);
  si_rrt2_start(in_, SI_ANY_VERSION);
  si_dit_start(in_);
  si_sit_start(in_, SI_ANY_VERSION);
  clear_notes();

  const Bytes on_air = guidetest::eit(t().eit[0].version, {{0x102, kFileTime - 60, 1800, 1, "News"}});
  const Bytes later = guidetest::eit(t().eit[1].version, {{0x111, kFileTime + 10800, 600, 1, "Later"}});
  struct Table {
    const char* name;
    SiTableFilter* record;
    Bytes section;          // whole and valid
    uint32_t short_status;  // 1 to 8 bytes
    Bytes broken;           // a count or length inside it that passes its end
    uint32_t broken_status;
  };
  const Table tables[] = {
      {"EIT slot", &g.slots[1].eit, later, M, with(later, 9, 0xFF), M},
      {"ETT slot", &g.slots[1].ett, guidetest::ett(t().ett[1].version, guidetest::etm_of(0x111), "Text"), N,
       with(guidetest::ett(t().ett[1].version, guidetest::etm_of(0x112), "Text"), 13, 9), M},
      {"channel ETT", &g.channel_ett, guidetest::ett(g.channel_ett_version, 1u << 16, "Channel"), N,
       with(guidetest::ett(g.channel_ett_version, 1u << 16, "Channel"), 20, 0xFF), M},
      {"current EIT", &g.current_eit, on_air, M, {}, 0},  // its broken count below
      // Runs once the programme on the air is known (below).
      {"current ETT", &g.current_ett, guidetest::ett(t().ett[0].version, guidetest::etm_of(0x102), "Tonight"), M,
       with(guidetest::ett(t().ett[0].version, guidetest::etm_of(0x102), "Tonight"), 20, 0xFF), M},
      {"PAT", &t().pat, pat(9, {{3, 0x30}}), M, {}, 0},
      {"PMT", &t().monitor, pmt(3, 9, 0x31, {{0x02, 0x31, {}}, {0x81, 0x34, {}}}), M,
       pmt(3, 10, 0x31, {{0x02, 0x31, {0x86, 0xF0, 1}}}), H},
      {"STT", &t().stt, stt(kFileTime), M, {}, 0},
      {"EAS", &t().eas, eam(9, 10, 1, 1, {{true, 1, 1}}), M, with(eam(9, 10, 1, 0, {{true, 1, 1}}), 58, 0xFF), M},
      {"DIT", &t().dit, section(0x7E, 0xFFFF, 0, 0, 0, {0x80}), M, {}, 0},
      {"SIT", &t().sit, sit(9, 3, descriptor(0x55, {'U', 'S', 'A', 2})), M, sit(10, 3, {0x55, 0xF0, 'C', 'A', 'N'}), H},
      {"RRT 5", &t().rrt[0].filter, rrt(5, 1, "X"), M, with(rrt(5, 1, "X"), 9 + 1 + 14, 0x0F), M},
      {"RRT 2", &t().rrt[1].filter, rrt(2, 1, "X"), M, with(rrt(2, 1, "X"), 9 + 1, 0xFF), M},
      {"TVCT", &t().tvct, vct(0xC8, 0x10, 9, {{10, 1, 3, 0x10, 1, 2}}), N,
       with(vct(0xC8, 0x10, 10, {{10, 1, 3, 0x10, 1, 2}}), 9, 200), H},
  };
  // Last: its directory replaces the file's.
  const Table mgt_table = {
      "MGT", &t().mgt, mgt(9, {{0x0100, {0x1D00, 1}}}), N, with(mgt(10, {{0x0100, {0x1D00, 1}}}), 10, 0xFF), H};

  struct Cut {
    const char* name;
    Bytes (*make)(const Bytes&);
    bool short_cut;  // at most 8 bytes
  };
  const Cut cuts[] = {
      {"1 byte", [](const Bytes& s) { return Bytes(s.begin(), s.begin() + 1); }, true},
      {"2 bytes", [](const Bytes& s) { return Bytes(s.begin(), s.begin() + 2); }, true},
      {"3 bytes", [](const Bytes& s) { return Bytes(s.begin(), s.begin() + 3); }, true},
      {"8 bytes", [](const Bytes& s) { return Bytes(s.begin(), s.begin() + 8); }, true},
      {"12 bytes", [](const Bytes& s) { return Bytes(s.begin(), s.begin() + 12); }, false},
      {"the CRC cut", [](const Bytes& s) { return Bytes(s.begin(), s.end() - 2); }, false},
      {"length field + 1",
       [](const Bytes& s) {
         Bytes c = s;
         const uint32_t n = ((c[1] & 0x0F) << 8 | c[2]) + 1;
         c[1] = static_cast<uint8_t>((c[1] & 0xF0) | (n >> 8));
         c[2] = static_cast<uint8_t>(n);
         return c;
       },
       false},
      {"length field - 1",
       [](const Bytes& s) {
         Bytes c = s;
         const uint32_t n = ((c[1] & 0x0F) << 8 | c[2]) - 1;
         c[1] = static_cast<uint8_t>((c[1] & 0xF0) | (n >> 8));
         c[2] = static_cast<uint8_t>(n);
         return c;
       },
       false},
  };
  const auto run = [&](const Table& table) {
    SCOPED_TRACE(table.name);
    if (table.record == &g.current_ett) {
      // The programme on the air, with a text to come: the current ETT runs.
      ASSERT_EQ(give(g.current_eit, on_air), SI_SECTION_HANDLED);
      ASSERT_NE(g.current_ett.active, nullptr);
      clear_notes();
    }
    ASSERT_NE(table.record->active, nullptr) << "the record runs";
    for (const Cut& cut : cuts) {
      SCOPED_TRACE(cut.name);
      EXPECT_EQ(give(*table.record, cut.make(table.section)), cut.short_cut ? table.short_status : M);
    }
    {
      std::lock_guard<std::mutex> hold(g_lock);
      for (const Note& n : g_notes) ADD_FAILURE() << "announced " << n.kind << " from a refused section";
    }
    if (!table.broken.empty()) {
      SCOPED_TRACE("a count past the end");
      ASSERT_NE(table.record->active, nullptr);
      EXPECT_EQ(give(*table.record, table.broken), table.broken_status);
    }
    clear_notes();
  };
  for (const Table& table : tables) {
    run(table);
    if (HasFatalFailure()) return;
  }
  // The current EIT again, its one event's title past the section's end:
  // the search ends in that section, which is marked, so nothing is on the
  // air.
  si_current_event_refresh(in_);
  ASSERT_NE(g.current_eit.active, nullptr);
  EXPECT_EQ(give(g.current_eit, with(on_air, 10 + 9, 0xFF)), H);
  EXPECT_EQ(in_->current_event_state, 2u);
  EXPECT_EQ(g.current, nullptr);
  run(mgt_table);
}

}  // namespace
