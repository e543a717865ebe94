// The PSIP service on a host board: its request threads over real engine
// instances on the demultiplexer, a real channel map whose tuner entries
// are recorded steps, the test data's stream pushed into port B, and the
// path's engine queue read by the test.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/CM/cm_records.h"
#include "tvapp/TMW/CM/cm_testing.h"
#include "tvapp/TMW/DMX/dmx_testing.h"
#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/TMW/PSIP/psip.h"
#include "tvapp/TMW/PSIP/psip_service.h"
#include "tvapp/TMW/PSIP/psip_service_testing.h"
#include "tvapp/TMW/PSIP/si_program.h"
#include "tvapp/TMW/ace/ace_queue.h"
#include "tvapp/chiplib/os/os_console.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

using dmxtest::read_file;
using dmxtest::ts_path;

constexpr uint32_t kPsip0 = 0x0008;
constexpr uint32_t kPsip1 = 0x0108;
constexpr uint32_t kPath0 = 0x000E;
constexpr uint32_t kPath1 = 0x010E;
constexpr uint32_t kEdm0 = 0x010D;

template <typename F>
bool eventually(F done, int timeout_ms = 20000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

struct Event {
  uint32_t id = 0;
  std::vector<uint8_t> bytes;
  template <typename T>
  const T* as() const {
    return bytes.size() >= sizeof(T) ? reinterpret_cast<const T*>(bytes.data()) : nullptr;
  }
  std::vector<int32_t> words() const {
    std::vector<int32_t> w(bytes.size() / 4);
    if (!w.empty()) std::memcpy(w.data(), bytes.data(), w.size() * 4);
    return w;
  }
};

// Every event waiting on a path queue; a program record's copy is checked
// to be one block whose pointers point inside it.
std::vector<Event> take_events(uint32_t queue) {
  std::vector<Event> out;
  uint32_t stamp = 0, id = 0, length = 0;
  void* payload = nullptr;
  while (Ace_WaitForEvent(queue, &stamp, &id, &length, &payload, 0) == 0) {
    Event e;
    e.id = id;
    if (payload) {
      const auto* b = static_cast<const uint8_t*>(payload);
      e.bytes.assign(b, b + length);
      if (id == PSIP_EVENT_PIDS && length >= sizeof(SiProgramRecord)) {
        const auto* p = static_cast<const SiProgramRecord*>(payload);
        const auto inside = [&](const void* q) {
          return !q || (q >= payload && static_cast<const uint8_t*>(q) < b + length);
        };
        EXPECT_TRUE(inside(p->audio) && inside(p->pmt)) << "event 41's copy is one re-linked block";
        if (p->audio_count && p->audio) {
          // Re-point into the test's own copy.
          auto* c = reinterpret_cast<SiProgramRecord*>(e.bytes.data());
          c->audio = reinterpret_cast<SiAudioEntry*>(e.bytes.data() + (reinterpret_cast<const uint8_t*>(p->audio) - b));
        }
      }
      VyrCore_MemFree(payload);
    }
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<Event> of(const std::vector<Event>& events, uint32_t id) {
  std::vector<Event> out;
  for (const Event& e : events) {
    if (e.id == id) out.push_back(e);
  }
  return out;
}

std::string journal() {
  std::vector<steps::Entry> e(64);
  e.resize(steps::entries(e.data(), e.size()));
  std::string out;
  for (const steps::Entry& x : e) out += std::string(x.name) + " ";
  return out;
}

std::vector<uint32_t> last_words(const char* name) {
  steps::Entry e{};
  if (!steps::last(name, &e)) return {};
  return std::vector<uint32_t>(e.words, e.words + e.count);
}

// {major, minor, program, source id} of every TVCT channel as dvbinfo
// (Debian's dvbpsi-utils) reads the file.
std::vector<std::vector<uint32_t>> dvbinfo_channels() {
  const std::string command = std::string(VYR_DVBINFO) + " -f " + ts_path("atsc-av-psip.ts") + " -s table 2>/dev/null";
  FILE* f = popen(command.c_str(), "r");
  if (!f) return {};
  std::vector<std::vector<uint32_t>> out;
  std::vector<uint32_t> row;
  bool vct = false;
  char line[512];
  const auto value = [&](const char* key, uint32_t* v) {
    const char* at = std::strstr(line, key);
    return at && std::sscanf(at + std::strlen(key), "%u", v) == 1;
  };
  while (std::fgets(line, sizeof line, f)) {
    if (std::strstr(line, "ATSC VCT")) vct = true;
    if (!vct) continue;
    uint32_t v = 0;
    if (value("Major number:", &v)) row = {v};
    if (value("Minor number:", &v) || value("Program number:", &v)) row.push_back(v);
    if (value("Source id   :", &v)) {
      row.push_back(v);
      out.push_back(row);
    }
  }
  pclose(f);
  return out;
}

// A program record the service answered: the record with its entries, and
// its raw section.
void free_program(void* record) {
  auto* p = static_cast<SiProgramRecord*>(record);
  if (p->pmt) VyrCore_MemFree(p->pmt);
  VyrCore_MemFree(p);
}

// A block of the engine's heap for a notification.
void* block_of(const void* bytes, uint32_t size) {
  void* b = VyrCore_MemAlloc(size);
  std::memcpy(b, bytes, size);
  return b;
}

class PsipService : public dmxtest::DmxBoard {
 protected:
  void SetUp() override {
    DmxBoard::SetUp();
    if (HasFatalFailure()) return;
    VyrCore_HostSetConsoleSink(dmxtest::console_sink);
    std::memset(psiptest::g_items, 0, sizeof psiptest::g_items);
    h_ = open_zero();
    ASSERT_EQ(Ace_OpenEventQueue(kPath0, nullptr), 0);
    ASSERT_EQ(Ace_OpenEventQueue(kPath1, nullptr), 0);
    ASSERT_EQ(BCM_NvmMount(), 0);
    steps::answer("psip_agent_get_handle", static_cast<int32_t>(kPsip0));
    const uint32_t khz = 57000;
    steps::output("BCM_GetFrequency", 1, &khz, sizeof khz);
    cm_host_forget();
    ASSERT_EQ(CM_Initialize(0x00010002, 1000, &cm_), 0);
    inst_ = cm_instance(cm_);
    ASSERT_NE(inst_, nullptr);
    ASSERT_EQ(CM_CreateChannelMap(cm_, BCM_NVM_ID_CM), 0);
    {
      CmMapLock lock(inst_->map);
      inst_->map->medium = 5;
      inst_->map->physical[2] = {4, 255, 0, 0, 57000};  // 8-VSB at 57 MHz
    }
  }
  void TearDown() override {
    stop_pump();
    for (uint32_t h : {kPsip0, kPsip1}) {
      if (psip_instance(h)) {
        EXPECT_EQ(PSIP_Terminate(h), 0);
      }
    }
    if (cm_instance(cm_)) {
      start_pump();
      EXPECT_EQ(CM_Terminate(cm_), 0);
      stop_pump();
    }
    cm_host_forget();
    psip_engine_HostForget();
    take_events(kPath0);
    take_events(kPath1);
    Ace_CloseEventQueue(kPath0);
    Ace_CloseEventQueue(kPath1);
    Ace_HostForgetQueues();
    BCM_NvmUmount();
    VyrCore_HostSetConsoleSink(nullptr);
    release_all(h_);
    DMX_Close(h_);
    DmxBoard::TearDown();
  }


 public:
  uint32_t init(int32_t instance = 0) {
    uint32_t h = 0;
    EXPECT_EQ(PSIP_Initialize(&h, instance), 0);
    ACE_DIGITAL_SOURCE_SETTINGS s{};
    const uint32_t input[10] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 8};
    std::memcpy(s.words, input, sizeof input);
    s.words[10] = 2;
    EXPECT_EQ(PSIP_Configure(h, s, 0), 0);
    EXPECT_EQ(PSIP_Standby(h, 1), 0);
    return h;
  }
  SiEngineInstance* engine(uint32_t h) { return psip_instance(h)->engine; }

  // Moves the manual clock `step_ms` at a time while running.
  void start_pump(uint64_t step_ms = 10) {
    pumping_ = true;
    pump_ = std::thread([this, step_ms] {
      while (pumping_) {
        pc::advance(step_ms * 1000000);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  void stop_pump() {
    pumping_ = false;
    if (pump_.joinable()) pump_.join();
  }


 protected:
  // A notification as the engine hands it to the service; waits until the
  // thread has taken it.
  void notify(uint32_t h, uint32_t kind, const void* bytes, uint32_t size) {
    void* b = bytes ? block_of(bytes, size) : nullptr;
    psip_engine_callback(0, psip_instance(h), kind, size, b);
    ASSERT_TRUE(eventually([&] {
      uint32_t free = 0;
      return Ace_GetQueueFreeCount(h, &free) == 0 && free == ACE_EVENT_QUEUE_ENTRIES;
    }));
    // One request more: the thread has finished the notification when it
    // answers it.
    uint32_t a = 0, b2 = 0;
    PSIP_GetStatus(h, &a, &b2);
  }

  uint32_t h_ = 0;
  uint32_t cm_ = 0;
  CM_INSTANCE* inst_ = nullptr;
  std::atomic<bool> pumping_{false};
  std::thread pump_;
};

// ---- Instances --------------------------------------------------------------------------------------

TEST_F(PsipService, InstancesAndHandles) {
  uint32_t h = 0;
  EXPECT_EQ(PSIP_Initialize(&h, 2), PSIP_ERROR_BAD_INSTANCE);
  EXPECT_EQ(h, 0xFFFFFFFFu);
  EXPECT_EQ(PSIP_Initialize(nullptr, 0), PSIP_ERROR_BAD_HANDLE);
  EXPECT_EQ(PSIP_Initialize(&h, 0), 0);
  EXPECT_EQ(h, kPsip0);
  EXPECT_EQ(PSIP_Initialize(&h, 0), PSIP_ERROR_IN_USE);
  EXPECT_EQ(h, 0xFFFFFFFFu);
  for (uint32_t bad : {0x0009u, 0x0208u, kPsip1}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(PSIP_StopAcquisition(bad), PSIP_ERROR_BAD_HANDLE);
  }
  EXPECT_EQ(PSIP_Initialize(&h, 1), 0);
  EXPECT_EQ(h, kPsip1);
  // The queue's requests are all answered.
  uint32_t a = 0, b = 0;
  EXPECT_EQ(PSIP_GetStatus(kPsip0, &a, &b), 0);
  EXPECT_EQ(PSIP_GetStatus(kPsip1, &a, &b), 0);
  EXPECT_EQ(PSIP_Terminate(kPsip1), 0);
  EXPECT_EQ(PSIP_StopAcquisition(kPsip1), PSIP_ERROR_BAD_HANDLE);
  EXPECT_EQ(PSIP_Initialize(&h, 1), 0) << "a terminated instance is free again";
}

// ---- The tuned file through the channel map ------------------------------------------------

TEST_F(PsipService, ATunedChannelFillsTheMapAndPostsItsProgramAndTime) {
  init();
  ASSERT_EQ(CM_Start(cm_), 0);
  const CM_CHANNEL_DATA d = [] {
    CM_CHANNEL_DATA x{};
    x.flags = CM_FLAG_STATUS | CM_FLAG_PROGRAM_NUMBER | CM_FLAG_SOURCE_ID;
    x.program_number = 3;
    x.source_id = 1;
    x.status = CM_SERVICE_DIGITAL_TV;
    return x;
  }();
  {
    CmMapLock lock(inst_->map);
    ASSERT_NE(cm_insert_channel(inst_, 10, 1, 2, 0, &d, 0), nullptr);
  }
  ASSERT_EQ(CM_SetChannel(cm_, 7, 10, 1), 0);
  start_pump(1);  // the tune job's settling time
  ASSERT_TRUE(eventually([&] { return psip_instance(kPsip0)->channel_set == 1; })) << journal();
  stop_pump();
  EXPECT_EQ(last_words("BCM_SetFrequency"), (std::vector<uint32_t>{0, 57000, 2}));
  EXPECT_EQ(psip_instance(kPsip0)->state, PSIP_STATE_ACQUIRING);
  EXPECT_EQ(engine(kPsip0)->vct_selection, 1u);
  feed(read_file(ts_path("atsc-av-psip.ts")));
  ASSERT_TRUE(eventually([&] {
    uint32_t free = 0;
    return Ace_GetQueueFreeCount(kPsip0, &free) == 0 && free == ACE_EVENT_QUEUE_ENTRIES;
  }));

  // The map: 10-1 .. 10-4 of the TVCT, as dvbinfo reads them too.
  const char* names[] = {"KULX   ", "TelXito", "LightTV", "Quest  "};
  const auto oracle = dvbinfo_channels();
  ASSERT_EQ(oracle.size(), 4u);
  for (int32_t minor = 1; minor <= 4; ++minor) {
    SCOPED_TRACE(minor);
    uint16_t mask = 0;
    CM_CHANNEL_DATA got{};
    ASSERT_EQ(CM_GetVirtualChannelInfo(cm_, 10, minor, &mask, &got, nullptr), 0);
    EXPECT_EQ(std::string(got.name, 7), names[minor - 1]);
    EXPECT_EQ(got.program_number, 2 + minor);
    EXPECT_EQ(got.source_id, minor);
    EXPECT_EQ(got.status & CM_STATUS_SERVICE_MASK, CM_SERVICE_DIGITAL_TV);
    EXPECT_EQ(oracle[minor - 1], (std::vector<uint32_t>{10, static_cast<uint32_t>(minor), got.program_number,
                                                         got.source_id}));
  }

  const std::vector<Event> events = take_events(kPath0);
  const auto acquired = of(events, CM_EVENT_CHANNEL_ACQUIRED);
  ASSERT_EQ(acquired.size(), 1u);
  EXPECT_EQ(acquired[0].words(), (std::vector<int32_t>{7, 10, 1, 0})) << "10-1 confirmed, the batch ended";
  const auto pids = of(events, PSIP_EVENT_PIDS);
  ASSERT_EQ(pids.size(), 1u);
  const auto* p = pids[0].as<SiProgramRecord>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->transaction_id, 7u);
  EXPECT_EQ(p->program_number, 3u);
  EXPECT_EQ(p->video_pid, 0x31u);
  EXPECT_EQ(p->pcr_pid, 0x31u);
  ASSERT_EQ(p->audio_count, 1u);
  EXPECT_EQ(p->audio->pid, 0x34u);
  const auto times = of(events, PSIP_EVENT_TIME);
  ASSERT_FALSE(times.empty());
  EXPECT_EQ(times[0].words()[0], 1236854919);
  EXPECT_EQ(times[0].words()[1], 18);

  void* record = nullptr;
  ASSERT_EQ(PSIP_GetSystemTime(kPsip0, &record), 0);
  const auto* t = static_cast<const SiSystemTime*>(record);
  EXPECT_EQ(t->gps_seconds, 1236854919u);
  EXPECT_EQ(t->gps_utc_offset, 18u);
  VyrCore_MemFree(record);
  ASSERT_EQ(PSIP_GetProgramPIDs(kPsip0, &record), 0);
  EXPECT_EQ(static_cast<const SiProgramRecord*>(record)->program_number, 3u);
  free_program(record);
  uint32_t completed = 0, zero = 1;
  EXPECT_EQ(PSIP_GetStatus(kPsip0, &completed, &zero), 0);
  EXPECT_GE(completed, 1u);
  EXPECT_EQ(zero, 0u);
}

// ---- Requests and notifications -------------------------------------------------------------------

TEST_F(PsipService, NotificationsAreActedOnOnlyWhileAcquiring) {
  init();
  const SiRatingsHeader ratings{0, 10, 1, 0, nullptr};
  const SiSystemTime time{1236854919, 18, 0, 0, 0, {}};
  // State 1 (standby), then 2 (stopped): freed, nothing posted or stored.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    if (round == 1) {
      EXPECT_EQ(PSIP_StopAcquisition(kPsip0), 0);
    }
    EXPECT_EQ(psip_instance(kPsip0)->state, round == 0 ? PSIP_STATE_STANDBY : PSIP_STATE_STOPPED);
    notify(kPsip0, SI_NOTIFY_RATINGS, &ratings, sizeof ratings);
    notify(kPsip0, SI_NOTIFY_TIME, &time, sizeof time);
    EXPECT_TRUE(take_events(kPath0).empty());
    EXPECT_EQ(steps::count("EDM_UpdateCurrentEventRatings"), 0u);
  }
  // Acquiring, before a current channel: the ratings reach the database
  // but post no event 42; the time posts 43.
  EXPECT_EQ(PSIP_StartAcquisition(kPsip0, 1, 1, 2), 0);
  notify(kPsip0, SI_NOTIFY_RATINGS, &ratings, sizeof ratings);
  notify(kPsip0, SI_NOTIFY_TIME, &time, sizeof time);
  EXPECT_EQ(last_words("EDM_UpdateCurrentEventRatings"), (std::vector<uint32_t>{kEdm0, 20, 0, 10, 1, 0}));
  std::vector<Event> events = take_events(kPath0);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, PSIP_EVENT_TIME);
  EXPECT_EQ(events[0].words(), (std::vector<int32_t>{1236854919, 18, 0, 0}));
  // Guide records go to the path's event database as they are.
  EDM_EVENT event{};
  event.major = 10;
  event.minor = 1;
  event.start_time = 1236854000;
  event.duration = 1800;
  event.source_id = 1;
  event.event_key = 0x49B80102;
  notify(kPsip0, SI_NOTIFY_EVENT, &event, sizeof event);
  EXPECT_EQ(last_words("EDM_StoreEventInfo"),
            (std::vector<uint32_t>{kEdm0, sizeof event, 10, 1, 1236854000, 1800, 1, 0x49B80102, 0}));
  EDM_EXTENDED_TEXT text{10, 1, 1, 0, 1, nullptr};
  notify(kPsip0, SI_NOTIFY_EXTENDED_TEXT, &text, sizeof text);
  EXPECT_EQ(last_words("EDM_StoreExtendedInfo"), (std::vector<uint32_t>{kEdm0, sizeof text, 10, 1, 1, 0, 1}));

  // With a current channel, event 42 carries a re-linked copy.
  EXPECT_EQ(PSIP_SetCurrentChannel(kPsip0, 9, 10, 1), 0);
  struct {
    SiRatingsHeader h;
    SiRating r[2];
  } two{{9, 10, 1, 2, nullptr}, {{1, 0, 4}, {1, 5, 2}}};
  void* b = block_of(&two, sizeof two);
  static_cast<SiRatingsHeader*>(b)->entries = reinterpret_cast<SiRating*>(static_cast<uint8_t*>(b) + 20);
  psip_engine_callback(0, psip_instance(kPsip0), SI_NOTIFY_RATINGS, sizeof two, b);
  ASSERT_TRUE(eventually([&] { return steps::count("EDM_UpdateCurrentEventRatings") == 2; }));
  uint32_t a = 0, z = 0;
  PSIP_GetStatus(kPsip0, &a, &z);
  uint32_t stamp = 0, id = 0, length = 0;
  void* payload = nullptr;
  ASSERT_EQ(Ace_WaitForEvent(kPath0, &stamp, &id, &length, &payload, 0), 0);
  EXPECT_EQ(id, PSIP_EVENT_RATINGS);
  ASSERT_EQ(length, sizeof two);
  const auto* h = static_cast<const SiRatingsHeader*>(payload);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(h->entries), static_cast<const uint8_t*>(payload) + 20)
      << "the copy's pointer points into the copy";
  EXPECT_EQ(h->entries[1].dimension, 5u);
  VyrCore_MemFree(payload);
}

TEST_F(PsipService, AnswersWithoutRecordsAndTheTimeoutExtension) {
  init();
  EXPECT_EQ(PSIP_StartAcquisition(kPsip0, 1, 1, 2), 0);
  void* record = reinterpret_cast<void*>(1);
  // No caption services record: the engine could not make one.
  psiptest::g_failing_size = sizeof(SiCaptionRecord);
  EXPECT_EQ(PSIP_GetCcServices(kPsip0, &record), PSIP_ERROR_NO_RECORD);
  psiptest::g_failing_size = 0;
  EXPECT_EQ(record, nullptr);
  EXPECT_TRUE(console_has("CC Services pointer is NULL...This should not happen."));
  EXPECT_EQ(PSIP_GetProgramPIDs(kPsip0, &record), PSIP_ERROR_NO_RECORD) << "no program map yet";
  EXPECT_EQ(PSIP_GetCurrentEventInformation(kPsip0, &record), PSIP_ERROR_NO_RECORD);

  // Instance 1 has no extension: 0, never the previous request's answer
  // (here the status record's address).
  init(1);
  uint32_t a = 0, b = 0;
  ASSERT_EQ(PSIP_GetStatus(kPsip1, &a, &b), 0);
  int32_t more = -1;
  EXPECT_EQ(PSIP_Timeout(kPsip1, &more), 0);
  EXPECT_EQ(more, 0);
  ASSERT_EQ(PSIP_GetStatus(kPsip0, &a, &b), 0);
  more = -1;
  EXPECT_EQ(PSIP_Timeout(kPsip0, &more), 0);
  EXPECT_GE(more, 0);
  EXPECT_NE(more, static_cast<int32_t>(reinterpret_cast<uintptr_t>(psip_instance(kPsip0)->engine->status)));
}

TEST_F(PsipService, OutOfBandModeAndTheCableCard) {
  psiptest::g_items[20] = 1;  // the tables came out of band before
  init();
  EXPECT_EQ(psip_instance(kPsip0)->mode, 2);
  EXPECT_EQ(PSIP_StartAcquisition(kPsip0, 1, 4, 2), PSIP_OUT_OF_BAND_STARTED);
  EXPECT_EQ(engine(kPsip0)->vct_selection, 2u) << "selection 4 passes as 2";
  EXPECT_EQ(engine(kPsip0)->psip_tables, 0u);
  // Mode 2: the in-band time is not posted, its block freed.
  const SiSystemTime time{1, 2, 0, 0, 0, {}};
  notify(kPsip0, SI_NOTIFY_TIME, &time, sizeof time);
  EXPECT_TRUE(take_events(kPath0).empty());
  int32_t more = -1;
  EXPECT_EQ(PSIP_Timeout(kPsip0, &more), 0);
  EXPECT_EQ(more, 0);

  // Instance 1 ignores the CableCARD.
  init(1);
  EXPECT_EQ(PSIP_PODPresent(kPsip1, 1), 0);
  EXPECT_EQ(psip_instance(kPsip1)->mode, 0);

  // No CableCARD any more: back in band.
  steps::clear();
  EXPECT_EQ(PSIP_PODPresent(kPsip0, 0), 0);
  EXPECT_EQ(psip_instance(kPsip0)->mode, 0);
  EXPECT_EQ(engine(kPsip0)->psip_tables, 1u) << "restarted with the PSIP tables";
  EXPECT_EQ(steps::count("EDM_ClearDatabase_SingleInstance"), 1u);
  EXPECT_EQ(last_words("nvs_agent_set_item"), (std::vector<uint32_t>{kPsip0, 20, 0}));
  const auto events = take_events(kPath0);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, PSIP_EVENT_SWITCH);
  EXPECT_EQ(events[0].words(), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(PSIP_StartAcquisition(kPsip0, 1, 1, 2), 0);
}

TEST_F(PsipService, AChannelSetAddsItsChannelsAndMarksTheUnviewable) {
  init();
  ASSERT_EQ(CM_Start(cm_), 0);
  EXPECT_EQ(PSIP_StartAcquisition(kPsip0, 1, 1, 2), 0);
  struct {
    SiChannelSet set;
    SiChannelNumber numbers[3];
    SiChannelRecord records[3];
  } s{};
  s.set = {0x4000 + 11, 1, {0, 0}, 3, nullptr, nullptr};
  for (uint32_t i = 0; i < 3; ++i) {
    s.numbers[i] = {20, static_cast<int32_t>(i + 1)};
    SiChannelRecord& r = s.records[i];
    r.presence = PSIP_VCT_NAME | PSIP_VCT_SOURCE | PSIP_VCT_PROGRAM | PSIP_VCT_SERVICE | PSIP_VCT_NOT_VIEWABLE;
    const char* name = "CHAN-A ";
    for (int c = 0; c < 7; ++c) r.short_name[2 * c + 1] = static_cast<uint8_t>(name[c] + (c == 5 ? i : 0));
    r.source_id = static_cast<uint16_t>(40 + i);
    r.program_number = static_cast<uint16_t>(7 + i);
    r.service_type = 2;
    r.not_viewable = i == 1 ? 1 : 0;
  }
  void* b = block_of(&s, sizeof s);
  auto* set = static_cast<SiChannelSet*>(b);
  set->numbers = reinterpret_cast<SiChannelNumber*>(static_cast<uint8_t*>(b) + sizeof(SiChannelSet));
  set->records = reinterpret_cast<SiChannelRecord*>(set->numbers + 3);
  psip_engine_callback(0, psip_instance(kPsip0), SI_NOTIFY_CHANNELS, sizeof s, b);
  uint32_t a = 0, z = 0;
  PSIP_GetStatus(kPsip0, &a, &z);
  ASSERT_TRUE(eventually([&] {
    uint32_t free = 0;
    return Ace_GetQueueFreeCount(kPsip0, &free) == 0 && free == ACE_EVENT_QUEUE_ENTRIES;
  }));
  PSIP_GetStatus(kPsip0, &a, &z);
  for (int32_t minor = 1; minor <= 3; ++minor) {
    SCOPED_TRACE(minor);
    uint16_t mask = 0;
    CM_CHANNEL_DATA got{};
    ASSERT_EQ(CM_GetVirtualChannelInfo(cm_, 20, minor, &mask, &got, nullptr), 0);
    EXPECT_EQ(got.program_number, 6 + minor);
    EXPECT_EQ(got.source_id, 39 + minor);
    EXPECT_EQ(std::string(got.name), std::string("CHAN-") + static_cast<char>('A' + minor - 1) + " ");
    int32_t scrambled = -1;
    EXPECT_EQ(cm_get_scrambled(cm_, 20, minor, &scrambled), 0);
    EXPECT_EQ(scrambled, minor == 2 ? 1 : 0);
  }
  EXPECT_EQ(VyrCore_EventWait(inst_->map->event_a, 0, 0), 0) << "the complete flag ends the batch";
}

// The conversion of a channel record, field by field.
TEST(PsipChannelData, StatusBitsFollowThePresentFields) {
  struct Case {
    uint32_t presence;
    uint32_t matched, from_pat, not_viewable, hidden, hide_guide, type;
    uint32_t flags, status;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 0, 0, CM_SERVICE_DIGITAL_TV},
      {PSIP_VCT_SERVICE, 0, 0, 0, 0, 0, 3, CM_FLAG_STATUS, 3},
      {PSIP_VCT_MATCHED | PSIP_VCT_FROM_PAT, 1, 1, 0, 0, 0, 0, CM_FLAG_STATUS, (1u << 24) | (1u << 25) | 2},
      {PSIP_VCT_HIDE_GUIDE, 0, 0, 0, 0, 1, 0, CM_FLAG_STATUS, 2},
      {PSIP_VCT_HIDDEN | PSIP_VCT_HIDE_GUIDE, 0, 0, 0, 1, 1, 0, CM_FLAG_STATUS,
       CM_STATUS_HIDDEN | CM_STATUS_NOT_IN_GUIDE | 2},
      {PSIP_VCT_NOT_VIEWABLE | PSIP_VCT_PROGRAM, 0, 0, 1, 0, 0, 0, CM_FLAG_STATUS | CM_FLAG_PROGRAM_NUMBER,
       CM_STATUS_SCRAMBLED | 2},
      {PSIP_VCT_NOT_VIEWABLE, 0, 0, 0, 0, 0, 0, CM_FLAG_STATUS, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.presence);
    SiChannelRecord r{};
    r.presence = c.presence;
    r.matched_by_program = c.matched;
    r.numbered_from_pat = c.from_pat;
    r.not_viewable = c.not_viewable;
    r.hidden = c.hidden;
    r.hide_guide = c.hide_guide;
    r.service_type = c.type;
    CM_CHANNEL_DATA d{};
    psip_vct_entry_to_channel_data(&d, &r);
    EXPECT_EQ(d.flags, c.flags);
    EXPECT_EQ(d.status, c.status);
  }
}

// A thread that does not answer within 5 s (its engine is held busy) is
// cancelled, and the queue, the event and the mutex are released. In a
// child process, which also takes along what the cancelled thread held.
TEST_F(PsipService, TerminateReleasesAThreadThatDoesNotAnswer) {
  const int status = vyrtest::run_in_child(
      [](void* ctx) -> int {
        auto* self = static_cast<PsipService*>(ctx);
        const uint32_t h = self->init();
        PsipInstance* p = psip_instance(h);
        if (!p) return 1;
        dal_rlock_lock(&p->engine->data_lock, -1);  // the engine's command thread waits for it
        self->start_pump(20);
        const uint64_t begin = pc::now_ns();
        const int32_t r = PSIP_Terminate(h);
        const uint64_t waited = pc::now_ns() - begin;
        self->stop_pump();
        if (r != 0) return 2;
        if (waited < 5000ull * 1000000) return 3;
        if (psip_instance(h)) return 4;
        if (Ace_OpenEventQueue(h, nullptr) != 0) return 5;  // the queue was closed
        Ace_CloseEventQueue(h);
        if (p->response != 0 || p->api_mutex != 0 || p->state != PSIP_STATE_FREE || p->thread) return 6;
        return 0;
      },
      this, 60);
  EXPECT_EQ(status, 0);
}

}  // namespace
