// The PSIP service on a host board: its request threads over real engine
// instances on the demultiplexer, a real channel map whose tuner entries
// are recorded steps, the test data's stream pushed into port B, and the
// path's engine queue read by the test.
#include <dirent.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/standin.h"
#include "tvapp/TMW/PSIP/psip_service_board_testing.h"

namespace {

using namespace psiptest;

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

// The entries' requests whose post the engine refuses while set (a queue
// the thread has taken nothing from for all of the post's attempts, or one
// that is gone), and how many were refused.
std::atomic<bool> g_refuse_requests{false};
std::atomic<int> g_refused{0};

class PsipService : public ServiceBoard {};

}  // namespace

VYR_STANDIN(int, Ace_PostEvent,
            (uint32_t event, uint32_t handle, uint32_t unused, uint32_t length, const void* payload,
             ACE_EVENT_COPY_FUNC copy, uint32_t sleep)) {
  if (event == PSIP_EVENT_REQUEST && sleep && g_refuse_requests.load()) {  // the entries' posts, not the engine's
    ++g_refused;
    return ACE_ERROR_POST;
  }
  return VYR_REAL(Ace_PostEvent)(event, handle, unused, length, payload, copy, sleep);
}

namespace {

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
  // A queue that cannot be opened answers its error and leaves the
  // instance free.
  ASSERT_EQ(Ace_OpenEventQueue(kPsip1, nullptr), 0);
  EXPECT_EQ(PSIP_Initialize(&h, 1), ACE_ERROR_QUEUE_OPEN);
  EXPECT_EQ(h, 0xFFFFFFFFu);
  ASSERT_EQ(Ace_CloseEventQueue(kPsip1), 0);
  EXPECT_EQ(PSIP_Initialize(&h, 1), 0);
  EXPECT_EQ(h, kPsip1);
  // The queue's requests are all answered.
  uint32_t a = 0, b = 0;
  EXPECT_EQ(PSIP_GetStatus(kPsip0, &a, &b), 0);
  EXPECT_EQ(PSIP_GetStatus(kPsip1, &a, &b), 0);
  PsipInstance* one = psip_instance(kPsip1);
  ASSERT_NE(one, nullptr);
  EXPECT_NE(one->dmx, 0u);
  EXPECT_EQ(PSIP_Terminate(kPsip1), 0);
  EXPECT_EQ(one->dmx, 0u) << "the thread had closed its demultiplexer when it answered";
  EXPECT_EQ(PSIP_StopAcquisition(kPsip1), PSIP_ERROR_BAD_HANDLE);
  EXPECT_EQ(PSIP_Initialize(&h, 1), 0) << "a terminated instance is free again";
}

// A query whose request gets no answer (its response event gone, as when
// PSIP_Terminate runs beside it) answers no record, not the failed wait's -1.
TEST_F(PsipService, AQueryWithoutAnAnswerGivesNoRecord) {
  const uint32_t h = init();
  PsipInstance* p = psip_instance(h);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(VyrCore_EventDelete(p->response), 0);
  // The status words (the thread makes no record for them, so the lost
  // answer leaves nothing behind); every record query reads its answer so.
  uint32_t a = 1, b = 1;
  EXPECT_EQ(PSIP_GetStatus(h, &a, &b), PSIP_ERROR_NO_RECORD);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 0u);
  // A response event again, once the thread has answered the request, for
  // the tear-down's terminate: an event that is no request, taken off the
  // queue, shows the thread past its answer (a set landing on the new event
  // would answer the terminate before the thread had closed anything).
  const auto queue_empty = [&] {
    uint32_t free = 0;
    return Ace_GetQueueFreeCount(h, &free) == 0 && free == ACE_EVENT_QUEUE_ENTRIES;
  };
  ASSERT_TRUE(eventually(queue_empty));
  ASSERT_EQ(Ace_PostEvent(PSIP_EVENT_TIME, h, 0, 0, nullptr, nullptr, 0), 0);
  ASSERT_TRUE(eventually(queue_empty));
  p->response = VyrCore_EventCreate(0, 0);
}

// A request whose post fails is not retried for ever nor waited for: the
// entry answers at once as for a request without an answer (-1, no record),
// once, and the instance answers the next requests as before.
TEST_F(PsipService, ARequestTheQueueRefusesAnswersAtOnce) {
  const uint32_t h = init();
  g_refused = 0;
  g_refuse_requests = true;
  const int32_t start = PSIP_StartAcquisition(h, 1, 1, 2);
  void* record = &g_refused;
  const int32_t program = PSIP_GetProgramPIDs(h, &record);
  uint32_t a = 1, b = 1;
  const int32_t status = PSIP_GetStatus(h, &a, &b);
  const int32_t stop = PSIP_StopAcquisition(h);
  g_refuse_requests = false;
  EXPECT_EQ(start, -1);
  EXPECT_EQ(program, PSIP_ERROR_NO_RECORD);
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(status, PSIP_ERROR_NO_RECORD);
  EXPECT_EQ((std::vector<uint32_t>{a, b}), (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(stop, 0);
  EXPECT_EQ(g_refused.load(), 4) << "each request posted once";
  // The API mutex is free again and the thread answers.
  EXPECT_EQ(PSIP_GetStatus(h, &a, &b), 0);
  EXPECT_EQ(PSIP_StartAcquisition(h, 1, 1, 2), 0);
  EXPECT_EQ(PSIP_StopAcquisition(h), 0);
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
    AceMutexGuard lock(&inst_->map->mutex);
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
    EXPECT_EQ(oracle[minor - 1],
              (std::vector<uint32_t>{10, static_cast<uint32_t>(minor), got.program_number, got.source_id}));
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

// A scan of the multiplex: the program's PIDs reach the map's channel.
TEST_F(PsipService, AScanGivesTheMapTheProgramsStreams) {
  init();
  ASSERT_EQ(CM_Start(cm_), 0);
  EXPECT_EQ(PSIP_StartAcquisition(kPsip0, 0, 1, 2), 0);
  feed(read_file(ts_path("atsc-av-psip.ts")));
  // Every program map is in: asking for the time-out resolves the
  // programs against the channel table at once.
  int32_t more = -1;
  EXPECT_EQ(PSIP_Timeout(kPsip0, &more), 0);
  EXPECT_EQ(more, 0);
  ASSERT_TRUE(eventually([&] {
    uint32_t free = 0;
    return Ace_GetQueueFreeCount(kPsip0, &free) == 0 && free == ACE_EVENT_QUEUE_ENTRIES;
  }));
  uint32_t a = 0, b = 0;
  PSIP_GetStatus(kPsip0, &a, &b);
  uint32_t pids[3] = {}, stream = 0, type = 0, index = 0;
  ASSERT_EQ(CM_GetVirtualChannelData(cm_, 10, 1, pids, &stream, &type, &index), 0);
  EXPECT_EQ(pids[0], 0x34u);
  EXPECT_EQ(pids[1], 0x31u);
  EXPECT_EQ(pids[2], 0x31u);
  EXPECT_EQ(type, SI_AUDIO_AC3);
}

// Every stream of the data folder in a viewing and in a scan acquisition:
// every notification is taken and every block handed on or freed (the
// leak check at the end sees the rest).
TEST_F(PsipService, EveryStreamInViewingAndScanAcquisitions) {
  init();
  ASSERT_EQ(CM_Start(cm_), 0);
  std::vector<std::string> files;
  if (DIR* d = opendir((std::string(VYR_DATA_DIR) + "/ts").c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 3 && name.substr(name.size() - 3) == ".ts") files.push_back(name);
    }
    closedir(d);
  }
  ASSERT_GE(files.size(), 2u);
  for (const std::string& name : files) {
    for (int32_t tune : {1, 0}) {
      SCOPED_TRACE(name + (tune ? " viewing" : " scan"));
      EXPECT_EQ(PSIP_StartAcquisition(kPsip0, tune, 1, 2), 0);
      if (tune) {
        EXPECT_EQ(PSIP_SetCurrentChannel(kPsip0, 3, 10, 1), 0);
      }
      feed(read_file(ts_path(name)));
      ASSERT_TRUE(eventually([&] {
        uint32_t free = 0;
        return Ace_GetQueueFreeCount(kPsip0, &free) == 0 && free == ACE_EVENT_QUEUE_ENTRIES;
      }));
      EXPECT_EQ(PSIP_StopAcquisition(kPsip0), 0);
      const std::vector<Event> events = take_events(kPath0);
      if (tune) {
        EXPECT_EQ(of(events, PSIP_EVENT_PIDS).size(), 1u);
      }
    }
  }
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
// A notification the engine posts behind the terminate request is never
// carried out: its record is freed as the thread ends.
TEST_F(PsipService, ANotificationQueuedBehindTheTerminateIsFreed) {
  const uint32_t h = init();
  PsipInstance* p = psip_instance(h);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(PSIP_StartAcquisition(h, 1, 1, 2), 0);
  // The terminate's engine stop waits for the engine's lock: the thread is
  // busy with the request (taken from the queue, the caller still waiting
  // for its answer) while the notification queues up behind it.
  dal_rlock* lock = &p->engine->data_lock;
  dal_rlock_lock(lock, -1);
  std::thread end([h] { PSIP_Terminate(h); });
  ASSERT_TRUE(eventually([&] {
    uint32_t free = 0;
    if (Ace_GetQueueFreeCount(h, &free) != 0 || free != 128) return false;
    if (VyrCore_MutexLock(p->api_mutex, 0) != 0) return true;  // the caller waits for the answer
    VyrCore_MutexUnlock(p->api_mutex);
    return false;
  }));
  const SiSystemTime time{1236854919, 18, 0, 0, 0, {}};
  void* block = block_of(&time, sizeof time);
  psiptest::g_watched_freed = false;
  psiptest::g_watched = block;
  psip_engine_callback(0, p, SI_NOTIFY_TIME, sizeof time, block);
  dal_rlock_unlock(lock);
  end.join();
  EXPECT_TRUE(psiptest::g_watched_freed.load());
  psiptest::g_watched = nullptr;
}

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
