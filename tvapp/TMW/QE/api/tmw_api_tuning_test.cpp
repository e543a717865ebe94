// The tuning and channel entries, read as the journal of the channel agent's
// and its neighbours' calls.
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/TMW/QE/agents/agent_standby.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/QE/testing/api_entry_testing.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_sources.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

using apitest::Words;
using Names = std::vector<std::string>;

// Scripts the agents behind the TMW_ entries and reads back what the entries did to them.
// steps::answer sets the result of an agent's call, and out sets what the call writes through one
// of its pointer arguments. After the entry has run, journal() gives the calls in order,
// last_words() the argument words of the latest call of a name, and steps::count how often it was
// made.
class Tuning : public apitest::Entries {
 protected:
  // Both paths show the tuner, whose channel map holds channels (state 3).
  void script_answers() override {
    steps::answer("source_agent_get_source_type", TMW_SOURCE_TUNER);
    steps::answer("channel_agent_get_path_state", 3);
    // Status 3 lets the guarded entries through. Tests overwrite it with 1 for a running channel
    // scan or 2 for a running single channel scan, and the guarded entries then answer
    // TMW_SCAN_RUNNING.
    out("channel_agent_get_scan_status", 0, uint32_t{3});
  }
  // The index counts from zero: argument 0 is the path, argument 1 the pointer that receives the
  // medium.
  static void medium(uint32_t m) { out("channel_agent_get_medium", 1, m); }
};

// The first call names a valid medium but neither analogue nor digital channels; the second wants
// both but names medium 2. The empty journal shows that both are refused before the tuner source
// is even asked for, so a bad call disturbs nothing on screen.
TEST_F(Tuning, ChannelScanArgumentsAreRefusedBeforeAnything) {
  EXPECT_EQ(TMW_StartChannelScan(0, 0, 0, 0), TMW_INVALID_ARGUMENT);
  EXPECT_EQ(TMW_StartChannelScan(2, 1, 1, 0), TMW_INVALID_ARGUMENT);
  EXPECT_TRUE(journal().empty());
}

// The journal is compared whole, so an additional, missing or reordered call fails the test. PSIP
// and captions are stopped before the map is prepared, and the event database is cleared before
// the medium scan starts.
TEST_F(Tuning, ChannelScanStartsInOrderAndClearsTheMapUnlessAddingToIt) {
  struct Case {
    uint32_t add_to_map;
    uint32_t clear_map;
  };
  // Just the value 1 counts as adding to the map. The 2 shows that another non-zero value still
  // clears it: add_to_map 2 gives clear_map 1.
  for (const Case& c : {Case{1, 0}, Case{0, 1}, Case{2, 1}}) {
    SCOPED_TRACE(c.add_to_map);
    rescript();
    out("channel_agent_get_scan_type", 0, uint32_t{2});  // a vendor map is loaded
    EXPECT_EQ(TMW_StartChannelScan(1, 0, 1, c.add_to_map), TMW_OK);
    EXPECT_EQ(journal(), (Names{"profile_agent_get_tuner_source", "streaming_agent_is_pip_active", "psip_agent_stop",
                                "cc_agent_stop", "channel_agent_get_scan_type", "channel_agent_prepare_scan",
                                "edm_agent_clear_database", "channel_agent_medium_scan"}));
    // Four zeros drop the loaded vendor map, which has to happen before the medium scan starts.
    EXPECT_EQ(last_words("channel_agent_prepare_scan"), (Words{0, 0, 0, 0}));
    // The words are the path, medium 1, the clear flag, then add_analog 0 and add_digital 1 as
    // given to the entry.
    EXPECT_EQ(last_words("channel_agent_medium_scan"), (Words{0, 1, c.clear_map, 0, 1}));
    EXPECT_EQ(qe_get_current_transaction_id(APP_MAIN), QE_TRANSACTION_INVALID);
  }
}

// The switch of inputs comes before the scan guard, so a caller who gets TMW_SCAN_RUNNING must
// still expect the windows to have changed.
TEST_F(Tuning, AScanPutsTheTunerIntoTheMainWindowFirstEvenWhenRefused) {
  steps::answer("streaming_agent_is_pip_active", 1);
  steps::answer("profile_agent_get_tuner_source", 4);
  out("channel_agent_get_scan_status", 0, uint32_t{1});
  EXPECT_EQ(TMW_StartAutoDetectScan(), TMW_SCAN_RUNNING);
  const std::vector<Words> inputs = calls("source_agent_set_input_record");
  ASSERT_EQ(inputs.size(), 2u);
  // The second window gives up its source first, with 0xFFFFFFFF in place of one; then the main
  // window receives source 4, the scripted tuner source.
  EXPECT_EQ((Words{inputs[0][0], inputs[0][1]}), (Words{1, 0xFFFFFFFF}));
  EXPECT_EQ((Words{inputs[1][0], inputs[1][1]}), (Words{0, 4}));
  EXPECT_EQ(steps::count("channel_agent_autodetect_scan"), 0u);
}

// Air accepts channels 2 to 69 and scans with operation 2; cable accepts 1 to 135 and scans with
// operation 1. The cases sit on both sides of these limits, and channel 5 is within both ranges,
// so its refusal under medium 2 is due to the medium alone.
TEST_F(Tuning, SingleChannelRangesByMedium) {
  struct Case {
    uint32_t medium;
    uint32_t channel;
    int32_t result;
    uint32_t scan_op;
  };
  // clang-format off
  const Case cases[] = {
      {0, 1, TMW_INVALID_ARGUMENT, 0}, {0, 2, TMW_OK, 2},  {0, 69, TMW_OK, 2},    {0, 70, TMW_INVALID_ARGUMENT, 0},
      {1, 1, TMW_OK, 1},               {1, 135, TMW_OK, 1}, {1, 136, TMW_INVALID_ARGUMENT, 0},
      {2, 5, TMW_INVALID_ARGUMENT, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Packs both inputs into one number for the failure message: 1136 is cable channel 136.
    SCOPED_TRACE(c.medium * 1000 + c.channel);
    rescript();
    medium(c.medium);
    EXPECT_EQ(TMW_ScanSingleChannel(c.channel), c.result);
    if (c.result == TMW_OK) {
      EXPECT_EQ(last_words("channel_agent_scan_single_channel"), (Words{0, c.channel, c.scan_op}));
      // Unlike the medium scan, a single channel scan leaves captions running.
      EXPECT_EQ(steps::count("cc_agent_stop"), 0u);
      EXPECT_EQ(steps::count("edm_agent_clear_database"), 0u);  // the own map is loaded
    } else {
      // The range test comes before PSIP is stopped, so a refused channel leaves the current
      // reception as it was.
      EXPECT_EQ(steps::count("psip_agent_stop"), 0u);
    }
  }
  rescript();
  // Without a medium there is no range to test against, so even channel 5, good on air and cable
  // alike, is refused.
  steps::answer("channel_agent_get_medium", 3);
  EXPECT_EQ(TMW_ScanSingleChannel(5), TMW_NOT_AVAILABLE);
}

// State 1 is a full channel scan and state 2 a single channel scan. An abort of the wrong kind
// must leave the running scan alone, hence the count of 0 beside TMW_NOTHING_TO_ABORT.
TEST_F(Tuning, AbortsByKindAndTheFullAbortWorksInStandby) {
  struct Case {
    uint32_t state;
    bool single;
    int32_t result;
  };
  for (const Case& c : {Case{1, false, TMW_OK}, Case{2, false, TMW_NOTHING_TO_ABORT}, Case{2, true, TMW_OK},
                        Case{1, true, TMW_NOTHING_TO_ABORT}}) {
    rescript();
    out("channel_agent_get_scan_status", 0, c.state);
    EXPECT_EQ(c.single ? TMW_AbortSingleChannelScan() : TMW_AbortChannelScan(), c.result);
    EXPECT_EQ(steps::count("channel_agent_scan_abort"), c.result == TMW_OK ? 1u : 0u);
  }
  standby_agent_standby();  // back to standby
  rescript();
  out("channel_agent_get_scan_status", 0, uint32_t{1});
  // State 1 would give TMW_NOTHING_TO_ABORT here if the state were looked at, so TMW_NOT_READY
  // shows that the standby test comes first. The full abort has no such test and reaches the
  // agent.
  EXPECT_EQ(TMW_AbortSingleChannelScan(), TMW_NOT_READY);
  EXPECT_EQ(TMW_AbortChannelScan(), TMW_OK);
  EXPECT_EQ(last_words("channel_agent_scan_abort"), (Words{0}));
}

// The request's first word depends on the type: 3 for the set's own map, 5 and 6 for vendor maps 2
// and 3. A vendor request carries the caller's value and the type, as in {5, 77, 1, 2}; for type 0
// the 77 is dropped and the rest is zero.
TEST_F(Tuning, LoadChannelMapRequestsAndRetune) {
  struct Case {
    uint32_t type;
    Words request;
  };
  for (const Case& c : {Case{0, {3, 0, 0, 0}}, Case{2, {5, 77, 1, 2}}, Case{3, {6, 77, 1, 3}}}) {
    rescript();
    // This is the channel to return to: loading a map ends with a tune to the channel that was
    // current, here 9-1.
    out("channel_agent_get_current_channel", 1, CmChannelKey{9, 1});
    EXPECT_EQ(TMW_LoadChannelMap(c.type, 77), TMW_OK);
    EXPECT_EQ(last_words("channel_agent_prepare_scan"), c.request);
    EXPECT_EQ(last_words("channel_agent_tune"), (Words{0, 9, 1, 0, 1}));
    EXPECT_EQ(journal().front(), "psip_agent_stop");
  }
  EXPECT_EQ(TMW_LoadChannelMap(1, 0), TMW_INVALID_ARGUMENT);
  rescript();
  steps::answer("channel_agent_prepare_scan", 27);
  // The pair -2, -2 means that no channel is current. With the preparation failing as well,
  // nothing is tuned, and the agent's 27 reaches the caller as TMW_NOT_AVAILABLE.
  out("channel_agent_get_current_channel", 1, CmChannelKey{-2, -2});
  EXPECT_EQ(TMW_LoadChannelMap(2, 0), TMW_NOT_AVAILABLE);
  EXPECT_EQ(steps::count("channel_agent_tune"), 0u);
}

TEST_F(Tuning, MediumAndMapEditsQuietenTheTunerPathFirst) {
  EXPECT_EQ(TMW_SetMedium(2), TMW_INVALID_ARGUMENT);
  EXPECT_EQ(steps::count("channel_agent_change_medium"), 0u);
  EXPECT_EQ(TMW_SetMedium(1), TMW_OK);
  // PSIP, picture and captions are quietened while the old medium is still set; the event database
  // is cleared after the change.
  EXPECT_EQ(journal(), (Names{"psip_agent_stop", "channel_agent_blank_path", "cc_agent_stop",
                              "channel_agent_change_medium", "edm_agent_clear_database"}));
  EXPECT_EQ(last_words("channel_agent_blank_path"), (Words{0, 3, 1, 1}));
  // The medium change leaves the main application with a current transaction, whereas a channel
  // scan leaves it with QE_TRANSACTION_INVALID.
  EXPECT_EQ(qe_get_current_transaction_id(APP_MAIN), 0x01000001u);
  // No path shows the tuner: only the map and the whole database.
  rescript();
  // Type 2 is an external input, so there is no tuner path to quieten and the calls to PSIP,
  // picture and captions drop out of the journal.
  steps::answer("source_agent_get_source_type", 2);
  out("channel_agent_get_scan_status", 0, uint32_t{1});  // no scan guard here
  EXPECT_EQ(TMW_EraseChannelMap(), TMW_OK);
  EXPECT_EQ(journal(), (Names{"channel_agent_map_clear", "edm_agent_clear_database"}));
  EXPECT_EQ(last_words("edm_agent_clear_database"), (Words{0xFFFFFFFF}));
}

TEST_F(Tuning, BandAndMediumFailuresAreReportedAndAnsweredRaw) {
  steps::answer("channel_agent_get_rf_band", 3);
  steps::answer("channel_agent_get_medium", 3);
  uint32_t value = 0;
  EXPECT_EQ(TMW_GetRfBand(&value), 3);
  EXPECT_EQ(TMW_GetMedium(&value), 3);
  // A failing agent call is reported as well as answered: two failures make two reports in call
  // order, so index 1 belongs to the medium.
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[1].text, "channel_agent_get_medium(focus, Medium)");
  EXPECT_EQ(TMW_GetMedium(nullptr), TMW_INVALID_ARGUMENT);
  EXPECT_EQ(TMW_TuningReserved1(4), TMW_NOT_AVAILABLE);
}

// The cases fix the order of the tests by carrying two faults at once. "external input" also has
// major -1, yet it answers TMW_NOT_AVAILABLE, so the tuner test precedes the range test.
TEST_F(Tuning, SetChannelTestsTunerThenRangeThenTheMap) {
  struct Case {
    const char* what;
    int32_t tuner_type;
    int32_t major, minor;
    int32_t path_state;
    int32_t hidden;
    int32_t result;
  };
  // clang-format off
  const Case cases[] = {
      {"major -1", 1, -1, 5, 3, 0, TMW_INVALID_ARGUMENT},
      {"minor -1", 1, 5, -1, 3, 0, TMW_INVALID_ARGUMENT},
      {"external input", 2, -1, 5, 3, 0, TMW_NOT_AVAILABLE},
      {"no channel map", 1, 5, 1, 0, 0, TMW_NOT_FOUND},
      {"not tuned directly", 1, 5, 1, 3, 1, TMW_NOT_FOUND},
      {"tuned", 1, 5, 1, 3, 0, TMW_OK},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rescript();
    steps::answer("source_agent_get_source_type", c.tuner_type);
    steps::answer("channel_agent_get_path_state", c.path_state);
    // Argument 3 is an output that marks a channel as not to be tuned directly; a 1 there turns a
    // channel the map holds into TMW_NOT_FOUND.
    out("channel_agent_is_channel_valid", 3, c.hidden);
    EXPECT_EQ(TMW_SetChannel(0, c.major, c.minor), c.result);
    EXPECT_EQ(steps::count("channel_agent_tune"), c.result == TMW_OK ? 1u : 0u);
  }
  // The journal still holds the last case, the successful one: path 0, then major 5 and minor 1.
  EXPECT_EQ(last_words("channel_agent_tune"), (Words{0, 5, 1, 0, 1}));
}

TEST_F(Tuning, CurrentChannelWithoutAChannelIsTheNonePair) {
  steps::answer("channel_agent_get_path_state", 0);
  // Starts from a real-looking pair, so the -2, -2 below must have been written by the entry.
  // Callers have to test for that pair, because the result is TMW_OK even without a channel.
  CmChannelKey channel{1, 1};
  EXPECT_EQ(TMW_GetCurrentChannel(0, &channel), TMW_OK);
  EXPECT_EQ(channel.major, -2);
  EXPECT_EQ(channel.minor, -2);
  EXPECT_EQ(steps::count("channel_agent_get_current_channel"), 0u);
}

// The queries take list numbers up to 31, but adding already refuses 15. List 0 is answered from
// the channel's active state, list 20 from the favourite mask, with the list number passed on as
// the second word.
TEST_F(Tuning, ListRangesAndTheirChannelMapQueries) {
  int32_t in_list = 7, count = 0;
  EXPECT_EQ(TMW_IsChannelInList(32, 5, 1, &in_list), TMW_INVALID_ARGUMENT);
  EXPECT_EQ(steps::count("channel_agent_get_favorite_mask"), 0u);
  EXPECT_EQ(TMW_IsChannelInList(20, 5, 1, &in_list), TMW_OK);
  EXPECT_EQ(last_words("channel_agent_get_favorite_mask")[1], 20u);
  EXPECT_EQ(in_list, 0);
  EXPECT_EQ(TMW_IsChannelInList(0, 5, 1, &in_list), TMW_OK);
  EXPECT_EQ(last_words("channel_agent_get_channel_active")[1], 0u);
  EXPECT_EQ(TMW_AddChannelToList(15, 5, 1), TMW_INVALID_ARGUMENT);
  steps::answer("channel_agent_remove_from_list", 8);
  // The key is not range tested by this entry, unlike TMW_SetChannel: -1, -1 arrives at the agent
  // as 0xFFFFFFFF twice.
  EXPECT_EQ(TMW_RemoveChannelFromList(3, -1, -1), 8);  // the agent's own result, raw
  EXPECT_EQ(last_words("channel_agent_remove_from_list"), (Words{0, 3, 0xFFFFFFFF, 0xFFFFFFFF}));
  EXPECT_EQ(TMW_GetChannelListCount(32, &count), TMW_INVALID_ARGUMENT);
  // List 20 is a valid number, so the refusal that follows comes from the scan guard and not from
  // the range.
  out("channel_agent_get_scan_status", 0, uint32_t{2});
  EXPECT_EQ(TMW_GetChannelListCount(20, &count), TMW_SCAN_RUNNING);
}

TEST_F(Tuning, WalksPassEverythingThroughAndTheCountAnswersZeroRegardless) {
  steps::answer("channel_agent_get_prev_channel", 26);
  CmChannelKey next{};
  EXPECT_EQ(TMW_GetNextChannel(2, 7, 1, &next, 5, 0, 1), TMW_OK);
  // Word 4 is the address of next, which no literal can give, so it is compared with itself. The
  // other seven words are the real check: path, ring, key, mask, values and option.
  EXPECT_EQ(last_words("channel_agent_get_next_channel"),
            (Words{0, 2, 7, 1, last_words("channel_agent_get_next_channel")[4], 5, 0, 1}));
  EXPECT_EQ(TMW_GetPrevChannel(0, 7, 1, &next, 5, 0, 1), 26);  // the channel map's result, raw
  steps::answer("channel_agent_get_channel_count", 26);
  int32_t count = 0;
  CmChannelKey* channels = nullptr;
  EXPECT_EQ(TMW_GetChannelCount(33, &channels, &count), TMW_OK);
  EXPECT_EQ(last_words("channel_agent_get_channel_count")[1], 33u);
  EXPECT_EQ(TMW_GetChannelCount(33, &channels, nullptr), TMW_INVALID_ARGUMENT);
  steps::answer("source_agent_get_source_type", 5);
  EXPECT_EQ(TMW_GetChannelCount(33, &channels, &count), TMW_NOT_AVAILABLE);
}

// A heap list of rating entries as the event database hands it over.
EDM_SERVICE_LIST* rating_list(std::initializer_list<EDM_INFO_RATING_ENTRY> entries) {
  // Header and entries share one block, so a single VyrCore_MemFree releases both.
  const size_t bytes = sizeof(EDM_SERVICE_LIST) + entries.size() * sizeof(EDM_INFO_RATING_ENTRY);
  auto* list = static_cast<EDM_SERVICE_LIST*>(VyrCore_MemAlloc(static_cast<uint32_t>(bytes)));
  std::memset(list, 0, bytes);
  auto* e = reinterpret_cast<EDM_INFO_RATING_ENTRY*>(list + 1);
  for (const EDM_INFO_RATING_ENTRY& r : entries) *e++ = r;
  list->count = static_cast<uint16_t>(entries.size());
  // The entries begin directly behind the header, so this pointer leads into the same block and
  // must not be freed by itself.
  list->entries = list + 1;
  return list;
}

// One structure is gathered from several agents: channel and physical data from the channel agent,
// ratings from the event database, PIDs from the streaming agent. Different values are scripted
// for the three PIDs so that a mix-up shows.
TEST_F(Tuning, CurrentChannelInfoOfADigitalChannel) {
  TMW_CHANNEL_INFO channel{};
  channel.major = 7;
  channel.minor = 3;
  channel.type = TMW_CHANNEL_TYPE_DIGITAL_TV;
  std::strcpy(channel.name, "KVYR");
  TMW_PHYSICAL_INFO physical{33, 1, 587000, 1, TMW_MODULATION_QAM256};
  // One agent call fills both structures, the channel through argument 3 and the physical data
  // through argument 4.
  out("channel_agent_get_channel_info", 3, channel);
  out("channel_agent_get_channel_info", 4, physical);
  EDM_SERVICE_LIST* ratings = rating_list({{1, 0, 3, {}}, {1, 8, 5, {}}, {2, 0, 0x10003, {}}, {3, 1, 4, {}}});
  out("edm_agent_get_current_ratings", 4, ratings);
  // The audio PID comes first here, then video, then PCR, while the info structure lists video
  // before audio.
  out("streaming_agent_get_channel_pids", 1, AceSelectedPids{0x34, 0x31, 0x30});
  // The agent writes a single byte, so the scripted value must be a uint8_t; the entry widens it
  // to the 32-bit field.
  out("channel_agent_get_signal_quality", 1, uint8_t{200});
  out("channel_agent_get_physical_channel", 1, uint32_t{33});

  TMW_CURRENT_CHANNEL_INFO info{};
  EXPECT_EQ(TMW_GetCurrentChannelInfo(0, &info), TMW_OK);
  EXPECT_EQ(std::string(info.channel.name), "KVYR");
  EXPECT_EQ(info.frequency, 587000u);
  EXPECT_EQ(info.modulation, 4u);
  // Region 1 dimension 0 in the top nibble, dimension 8 dropped; region 2's
  // low 16 bits at dimension 0 with 0xF beside; region 3 not folded.
  EXPECT_EQ(info.rating1, 0x30000000u);
  EXPECT_EQ(info.rating2, 0xF3u);
  EXPECT_EQ(info.hasCaptions, 0u);
  EXPECT_EQ((Words{info.videoPid, info.audioPid, info.pcrPid}), (Words{0x31, 0x34, 0x30}));
  EXPECT_EQ(info.signalQuality, 200u);
  EXPECT_EQ(info.rfChannel, 33u);
  // A digital channel's ratings come from the event database, so the caption agent is not asked.
  EXPECT_EQ(steps::count("cc_agent_get_analog_rating"), 0u);
}

// An analogue signal has no transport stream, so the PIDs take the "none" value 0x1FFF and neither
// the PIDs nor the event database is queried. The rating comes from the caption agent instead.
TEST_F(Tuning, CurrentChannelInfoOfAnAnalogueChannelHasNoPids) {
  TMW_CHANNEL_INFO channel{};
  channel.major = 4;
  channel.type = TMW_CHANNEL_TYPE_ANALOG;
  out("channel_agent_get_channel_info", 3, channel);
  out("cc_agent_get_analog_rating", 1, uint32_t{0x20000000});
  TMW_CURRENT_CHANNEL_INFO info{};
  EXPECT_EQ(TMW_GetCurrentChannelInfo(0, &info), TMW_OK);
  EXPECT_EQ((Words{info.videoPid, info.audioPid, info.pcrPid}), (Words{0x1FFF, 0x1FFF, 0x1FFF}));
  EXPECT_EQ(info.rating1, 0x20000000u);
  EXPECT_EQ(steps::count("edm_agent_get_current_ratings"), 0u);
  EXPECT_EQ(steps::count("streaming_agent_get_channel_pids"), 0u);
}

// The structure is filled as far as possible even though the result is TMW_NOT_FOUND: the key
// comes from the current channel, the type becomes 1 and the modulation stays 0 for not known.
TEST_F(Tuning, CurrentChannelInfoOfAChannelTheMapDoesNotKnow) {
  steps::answer("channel_agent_get_channel_info", 26);
  out("channel_agent_get_current_channel", 1, CmChannelKey{12, 1});
  steps::answer("channel_agent_get_physical_channel", 8);
  TMW_CURRENT_CHANNEL_INFO info{};
  EXPECT_EQ(TMW_GetCurrentChannelInfo(0, &info), TMW_NOT_FOUND);
  EXPECT_EQ(
      (Words{static_cast<uint32_t>(info.channel.major), static_cast<uint32_t>(info.channel.minor), info.channel.type}),
      (Words{12, 1, 1}));
  EXPECT_EQ(info.modulation, 0u);
}

// Only the low nibble of a value counts: 0x15 in region 1, dimension 0 becomes 5 in the top
// nibble, 0x50000000. In region 2, value 2 at dimension 1 gives 0x2F, the 2 in its own nibble and
// 0xF in that of dimension 0. With max2 at 1, dimension 2 is out of range and both words stay 0.
TEST_F(Tuning, RatingFold) {
  struct Case {
    uint32_t region, dimension, value, max2;
    uint32_t rating1, rating2;
  };
  // clang-format off
  const Case cases[] = {
      {1, 0, 0x15, 7, 0x50000000, 0}, {1, 7, 8, 7, 0x8, 0},      {1, 8, 3, 7, 0, 0},
      {2, 0, 3, 7, 0, 0xF3},          {2, 1, 2, 7, 0, 0x2F},     {2, 2, 1, 7, 0, 0xF0000100},
      {2, 2, 1, 1, 0, 0},             {4, 0, 1, 7, 0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    uint32_t r1 = 0, r2 = 0;
    tmw_fold_rating(c.region, c.dimension, c.value, c.max2, &r1, &r2);
    EXPECT_EQ((Words{r1, r2}), (Words{c.rating1, c.rating2})) << c.region << "/" << c.dimension;
  }
}

// The caption agent delivers both rating words in one call, region 1 through argument 1 and region
// 2 through argument 2. An analogue channel has no entry list, so count is 0 and entries is null.
TEST_F(Tuning, CurrentRatingOfAnAnalogueChannel) {
  out("source_agent_is_current_source_analog", 1, int32_t{1});
  out("cc_agent_get_analog_rating", 1, uint32_t{0x30000000});
  out("cc_agent_get_analog_rating", 2, uint32_t{0xF2});
  TMW_RATING_INFO* rating = nullptr;
  ASSERT_EQ(TMW_GetCurrentRating(0, &rating), TMW_OK);
  ASSERT_NE(rating, nullptr);
  EXPECT_EQ((Words{rating->rating1, rating->rating2, rating->count}), (Words{0x30000000, 0xF2, 0}));
  EXPECT_EQ(rating->entries, nullptr);
  VyrCore_MemFree(rating);
  // No memory for the block: 1, and nothing handed out.
  apitest::fail_next_allocation();
  // The old pointer is already freed; resetting it lets the check below show that the failed call
  // handed out nothing.
  rating = nullptr;
  EXPECT_EQ(TMW_GetCurrentRating(0, &rating), TMW_ERROR);
  EXPECT_EQ(rating, nullptr);
  // A digital channel asks the PSIP agent.
  out("source_agent_is_current_source_analog", 1, int32_t{0});
  EXPECT_EQ(TMW_GetCurrentRating(1, &rating), TMW_OK);
  EXPECT_EQ(last_words("psip_agent_get_current_rating")[0], 1u);
}

// The signal quality is the channel agent's measurement; a failed one
// answers the agent's failure raw with no quality (the channel map's 16: no
// channel is current, or the tuner did not answer).
TEST_F(Tuning, SignalQualityAnswersTheAgentsFailure) {
  struct Case {
    int32_t agent;
    uint8_t written;
    int32_t result;
    uint32_t quality;
  };
  // A quality of 0 with TMW_OK is a genuine measurement, so only the result tells it from a
  // failure. In the last case the agent writes 55 and still fails; the caller must get 0, not the
  // 55.
  for (const Case c : {Case{0, 77, TMW_OK, 77}, Case{0, 0, TMW_OK, 0}, Case{16, 0, 16, 0}, Case{16, 55, 16, 0}}) {
    rescript();
    steps::answer("channel_agent_get_signal_quality", c.agent);
    out("channel_agent_get_signal_quality", 1, c.written);
    // Starts with all bits set, so an expected 0 shows that the entry wrote it.
    uint32_t quality = 0xFFFFFFFFu;
    EXPECT_EQ(TMW_GetSignalQuality(1, &quality), c.result) << c.agent;
    EXPECT_EQ(quality, c.quality) << c.agent << " " << int{c.written};
    EXPECT_EQ(last_words("channel_agent_get_signal_quality")[0], 1u) << "the second window's path";
  }
}

TEST_F(Tuning, WindowEntriesOfTheSecondWindowAndTheTuner) {
  TMW_VIDEO_PROPERTIES props{};
  // Window 1 is a valid number but is not on screen here, which has its own result; 2 is no window
  // at all.
  EXPECT_EQ(TMW_GetVideoProperties(1, &props), TMW_SECOND_WINDOW_NOT_SHOWN);
  EXPECT_EQ(TMW_GetVideoProperties(2, &props), TMW_INVALID_ARGUMENT);
  // With a source other than the tuner there is no signal to measure, but the video format can
  // still be asked for.
  steps::answer("source_agent_get_source_type", 3);
  uint32_t quality = 0;
  EXPECT_EQ(TMW_GetSignalQuality(0, &quality), TMW_NOT_AVAILABLE);
  EXPECT_EQ(TMW_GetVideoProperties(0, &props), TMW_OK);  // no tuner test
}

}  // namespace
