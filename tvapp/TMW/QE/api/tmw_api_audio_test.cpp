// The audio service entries, read as the journal of the channel, PSIP and
// streaming agents' calls, with the programme's audio list as the PSIP
// agent hands it over (one heap block the entry frees).
#include "tvapp/TMW/QE/api/tmw_api_audio.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/PSIP/si_program.h"
#include "tvapp/TMW/QE/testing/api_entry_testing.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/testing/tmw_api_testing.h"
#include "tvapp/TMW/ace/ace_mss.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

using apitest::Words;

// A description in English and in Spanish.
const uint8_t kEnglish[] = {'M', 'a', 'i', 'n'};
// The arrays carry no terminating NUL; sizeof gives the segment its exact length, 9 bytes here.
const uint8_t kSpanish[] = {'P', 'r', 'i', 'n', 'c', 'i', 'p', 'a', 'l'};
const ACE_MSS_SEGMENT kEnglishSegment{ACE_MSS_MODE_8BIT, {}, sizeof kEnglish, kEnglish};
const ACE_MSS_SEGMENT kSpanishSegment{ACE_MSS_MODE_8BIT, {}, sizeof kSpanish, kSpanish};
// The language code is what tells the two strings apart, so a test can see from the text which one
// was picked.
const ACE_MSS_STRING kStrings[] = {{"eng", 1, &kEnglishSegment}, {"spa", 1, &kSpanishSegment}};
const ACE_MSS kDescription{0, 2, kStrings};

// One row of a scripted list. The language needs four readable bytes, which a three-letter literal
// has with its NUL.
struct Audio {
  const char* language;
  uint32_t kind;
  bool described;
};

// Scripts the agents' answers and checks what the entries return and which calls they made. The
// number given to out() is the position of the output argument, counted from 0; steps::answer()
// sets a call's return value.
class AudioServices : public apitest::Entries {
 protected:
  // Path 0 shows the tuner on a digital channel.
  void script_answers() override {
    // Makes path 0 count as the tuner. Without it the guards would end most of these calls with
    // TMW_NOT_AVAILABLE.
    steps::answer("source_agent_get_source_type", TMW_SOURCE_TUNER);
    out("channel_agent_get_scan_status", 0, uint32_t{3});
  }
  // Argument 3 of the call is the analog flag, which path_is_analog() otherwise leaves at its
  // preset 0, meaning digital.
  static void analog() { out("channel_agent_is_analog", 3, int32_t{1}); }
  // The PSIP agent's next program record with these audio programmes.
  static void programme(std::initializer_list<Audio> audio) {
    // Record and entries share one allocation, so freeing the record frees the list too.
    const size_t bytes = sizeof(SiProgramRecord) + audio.size() * sizeof(SiAudioEntry);
    auto* p = static_cast<SiProgramRecord*>(VyrCore_MemAlloc(static_cast<uint32_t>(bytes)));
    // The zeroed record has a null pmt, so the entry under test frees just this one block.
    std::memset(p, 0, bytes);
    p->audio_count = static_cast<uint32_t>(audio.size());
    // The first entry begins right behind the record.
    p->audio = reinterpret_cast<SiAudioEntry*>(p + 1);
    SiAudioEntry* e = p->audio;
    for (const Audio& a : audio) {
      std::memcpy(e->language, a.language, 4);
      e->kind = a.kind;
      if (a.described) {
        // Flag and name are set together, since description() asks for both.
        e->flags = 0x10;
        e->name = reinterpret_cast<const uint8_t*>(&kDescription);
      }
      ++e;
    }
    // The entry that receives the record frees it. A test therefore scripts a new programme before
    // each call that is to see a list.
    out("psip_agent_acquire_pids", 0, p);
  }
};

TEST_F(AudioServices, SoundModeRangeAndItsItem) {
  EXPECT_EQ(TMW_SetBtscMode(3), TMW_INVALID_ARGUMENT);
  // The range check comes before any write, so the refused mode 3 leaves the stored item alone.
  EXPECT_EQ(steps::count("nvs_agent_set_item"), 0u);
  // On a digital channel the mode is only stored.
  EXPECT_EQ(TMW_SetBtscMode(2), TMW_OK);
  EXPECT_EQ(apitest::word(5), 2);
  EXPECT_EQ(steps::count("streaming_agent_set_btsc_mode"), 0u);
  // The same call on an analogue channel now reaches the streaming agent, with path 0 and mode 1.
  analog();
  EXPECT_EQ(TMW_SetBtscMode(1), TMW_OK);
  EXPECT_EQ(last_words("streaming_agent_set_btsc_mode"), (Words{0, 1}));
  // Starts at a value no mode has, so a call that wrote nothing would show.
  uint32_t mode = 9;
  EXPECT_EQ(TMW_GetBtscMode(&mode), TMW_OK);
  EXPECT_EQ(mode, 1u);
}

TEST_F(AudioServices, AnalogueAndDigitalChannelRefusals) {
  uint32_t mode = 0, index = 0, count = 0;
  int32_t stereo = 0, sap = 0;
  TMW_AUDIO_SERVICE_INFO info{};
  // The channel is digital here, yet mode 3 is answered as a bad argument: the range is checked
  // before the channel.
  EXPECT_EQ(TMW_SetAudioDecodeMode(0, 3), TMW_INVALID_ARGUMENT);
  EXPECT_EQ(TMW_GetAudioDecodeMode(0, &mode), TMW_CHANNEL_IS_DIGITAL);
  EXPECT_EQ(TMW_SetAudioDecodeMode(0, 1), TMW_CHANNEL_IS_DIGITAL);
  EXPECT_EQ(TMW_GetBtscStatus(0, &stereo, &sap), TMW_CHANNEL_IS_DIGITAL);
  analog();
  EXPECT_EQ(TMW_GetAudioServiceInfo(0, 0, &info), TMW_CHANNEL_IS_ANALOG);
  EXPECT_EQ(TMW_SelectAudioService(0, 0), TMW_INVALID_ARGUMENT);
  EXPECT_EQ(TMW_GetCurrentAudioService(0, &index), TMW_INVALID_ARGUMENT);
  EXPECT_EQ(TMW_GetNumAudioServices(0, &count), TMW_INVALID_ARGUMENT);
  // The analogue refusals above all come before the programme list is asked for, so there was no
  // record to free.
  EXPECT_EQ(steps::count("psip_agent_acquire_pids"), 0u);
  EXPECT_EQ(TMW_SetAudioDecodeMode(0, 2), TMW_OK);
  EXPECT_EQ(last_words("streaming_agent_set_btsc_mode"), (Words{0, 2}));
  EXPECT_EQ(apitest::word(5), 0);  // the decode mode is not the stored sound mode
  // Only the stereo flag is scripted. The other keeps its 0, which shows that the two outputs are
  // not mixed up.
  out("streaming_agent_get_btsc_mode", 1, int32_t{1});
  EXPECT_EQ(TMW_GetBtscStatus(0, &stereo, &sap), TMW_OK);
  EXPECT_EQ((Words{static_cast<uint32_t>(stereo), static_cast<uint32_t>(sap)}), (Words{1, 0}));
  // Not the tuner: 3.
  steps::answer("source_agent_get_source_type", 4);
  // Still scripted as analogue, so the refusal comes from the tuner guard alone.
  EXPECT_EQ(TMW_GetAudioDecodeMode(0, &mode), TMW_NOT_AVAILABLE);
}

TEST_F(AudioServices, LanguageIsKeptAsThreeLettersAndTheHeldOneReselectsNothing) {
  // Four letters, to show that the fourth is cut off in the caller's own buffer as well as in the
  // stored item.
  char language[] = "spaX";
  out("channel_agent_get_current_channel", 1, CmChannelKey{7, 1});
  programme({{"eng", 1, false}, {"spa", 1, false}});
  EXPECT_EQ(TMW_SetAudioLanguage(language), TMW_OK);
  EXPECT_STREQ(language, "spa");
  char stored[4] = {};
  apitest::read_item(6, stored);
  EXPECT_STREQ(stored, "spa");
  // Word 1 is the major number, 7 from the scripted channel key, so the channel being watched is
  // the one set again.
  EXPECT_EQ(last_words("streaming_agent_set_channel")[1], 7u);  // the PIDs chosen again

  // Clearing drops the scripted answers along with the journal, so the tuner source has to be
  // given again.
  steps::clear();
  steps::answer("source_agent_get_source_type", TMW_SOURCE_TUNER);
  // Cut to "spa", this equals the stored language and takes the early return: no write, no list,
  // no channel set.
  char again[] = "spam";
  EXPECT_EQ(TMW_SetAudioLanguage(again), TMW_OK);
  EXPECT_EQ(steps::count("nvs_agent_set_item"), 0u);
  EXPECT_EQ(steps::count("psip_agent_acquire_pids"), 0u);
  EXPECT_EQ(steps::count("streaming_agent_set_channel"), 0u);

  // Filled with other letters, so the result can only come from the item and the terminator the
  // entry sets.
  char read[4] = "xxx";
  EXPECT_EQ(TMW_GetAudioLanguage(read), TMW_OK);
  EXPECT_STREQ(read, "spa");
}

TEST_F(AudioServices, LanguageOnAChannelTheMapCannotClassify) {
  char language[] = "fre";
  // The map's failure and the programme are scripted together, because the entry carries on after
  // the failure.
  steps::answer("CM_IsVirtualChannelAnalog", 26);
  programme({{"fre", 1, false}});
  // Neither the successful list request nor the channel set that follow replace the code kept from
  // the map.
  EXPECT_EQ(TMW_SetAudioLanguage(language), 26);  // the map's code, unmapped
  EXPECT_EQ(steps::count("qe_report_error"), 1u);
  EXPECT_EQ(steps::count("streaming_agent_set_channel"), 1u);  // counted as digital
}

TEST_F(AudioServices, SelectAndCountTheProgrammes) {
  programme({{"eng", 1, false}, {"spa", 2, false}});
  uint32_t count = 9;
  EXPECT_EQ(TMW_GetNumAudioServices(0, &count), TMW_OK);
  EXPECT_EQ(count, 2u);
  // The call before has freed its record, so the same list is built again.
  programme({{"eng", 1, false}, {"spa", 2, false}});
  // Two entries allow the indexes 0 and 1, so 2 is the first to be refused, before the streaming
  // agent is asked.
  EXPECT_EQ(TMW_SelectAudioService(0, 2), TMW_INVALID_ARGUMENT);
  EXPECT_EQ(steps::count("streaming_agent_select_audio_program"), 0u);
  programme({{"eng", 1, false}, {"spa", 2, false}});
  EXPECT_EQ(TMW_SelectAudioService(0, 1), TMW_OK);
  EXPECT_EQ(last_words("streaming_agent_select_audio_program"), (Words{0, 1}));
  // Nothing on air: the PSIP agent answers 27 without a list.
  steps::answer("psip_agent_acquire_pids", 27);
  // An explicit null record goes with the 27, since the entries decide by the pointer and not by
  // the code.
  out("psip_agent_acquire_pids", 0, static_cast<SiProgramRecord*>(nullptr));
  TMW_AUDIO_SERVICE_INFO info{};
  // Without a list the same index 0 gives three outcomes: selecting succeeds and does nothing,
  // counting gives 0, and asking for details is refused.
  EXPECT_EQ(TMW_SelectAudioService(0, 0), TMW_OK);
  EXPECT_EQ(TMW_GetNumAudioServices(0, &count), TMW_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(TMW_GetAudioServiceInfo(0, 0, &info), TMW_INVALID_ARGUMENT);
  // The 27 counts as a normal answer, so none of the three calls reports an error.
  EXPECT_TRUE(reports().empty());
  // A null count answers 2 before anything is asked.
  steps::clear();
  EXPECT_EQ(TMW_GetNumAudioServices(0, nullptr), TMW_INVALID_ARGUMENT);
  EXPECT_TRUE(journal().empty());
}

TEST_F(AudioServices, CurrentProgrammeIndexIsClearedFirst) {
  uint32_t index = 9;
  // A source other than the tuner makes the guards refuse. The 9 in index must be gone all the
  // same, because the entry clears it first.
  steps::answer("source_agent_get_source_type", 5);
  EXPECT_EQ(TMW_GetCurrentAudioService(0, &index), TMW_NOT_AVAILABLE);
  EXPECT_EQ(index, 0u);
  // Back to the tuner answers of the fixture; the source type 5 would have the next call refused
  // too.
  rescript();
  out("streaming_agent_get_audio_service", 1, uint32_t{2});
  EXPECT_EQ(TMW_GetCurrentAudioService(0, &index), TMW_OK);
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(TMW_GetCurrentAudioService(0, nullptr), TMW_INVALID_ARGUMENT);
}

TEST_F(AudioServices, ServiceInfoTypesLanguagesAndDescriptions) {
  struct Case {
    uint32_t kind;
    bool described;
    uint32_t type;
    const char* description;
  };
  // Kind 0 becomes Type 2, kind 3 passes unchanged and has no description, and kind 5 is out of
  // range but still gets its language and text.
  const Case cases[] = {
      {0, true, 2, "Principal"}, {3, false, 3, ""}, {5, true, 77, "Principal"},  // above 3: Type left as it was
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    programme({{"spa", c.kind, c.described}});
    TMW_AUDIO_SERVICE_INFO info{};
    // The seeds tell kept from cleared: Type may stay at 77 for kind 5, while "old" must vanish
    // even for the entry without a description.
    info.Type = 77;
    std::strcpy(info.Description, "old");
    EXPECT_EQ(TMW_GetAudioServiceInfo(0, 0, &info), TMW_OK);
    EXPECT_EQ(info.Type, c.type);
    EXPECT_STREQ(info.Language, "spa");
    EXPECT_STREQ(info.Description, c.description);
  }
  programme({{"eng", 1, false}});
  TMW_AUDIO_SERVICE_INFO info{};
  // A list of one holds index 0 only.
  EXPECT_EQ(TMW_GetAudioServiceInfo(0, 1, &info), TMW_INVALID_ARGUMENT);
}

TEST_F(AudioServices, CurrentServiceOfADigitalChannel) {
  programme({{"eng", 1, true}, {"spa", 2, true}});
  // Argument 5 is the audio index. With 1 the second entry is expected: "spa", Type 2 and the
  // Spanish text.
  out("streaming_agent_select_pids", 5, uint32_t{1});
  // Arguments 1 and 2 are ChannelInfo and SampleRate. The values differ, so swapped outputs would
  // be noticed.
  out("agent_streaming_GetAudioProperties", 1, uint32_t{2});
  out("agent_streaming_GetAudioProperties", 2, uint32_t{1});
  TMW_CURRENT_AUDIO_SERVICE_INFO info{};
  EXPECT_EQ(TMW_GetCurrentAudioServiceInfo(0, &info), TMW_OK);
  EXPECT_STREQ(info.Language, "spa");
  EXPECT_STREQ(info.Description, "Principal");
  EXPECT_EQ((Words{info.Type, info.ChannelInfo, info.SampleRate}), (Words{2, 2, 1}));
  // The PID selection takes an entry the list does not hold.
  programme({{"eng", 1, true}});
  // Index 1 again, now against a list of one, so the lookup comes back empty and the call is
  // refused.
  out("streaming_agent_select_pids", 5, uint32_t{1});
  EXPECT_EQ(TMW_GetCurrentAudioServiceInfo(0, &info), TMW_INVALID_ARGUMENT);
}

TEST_F(AudioServices, CurrentServiceOfAnAnalogueChannel) {
  analog();
  struct Case {
    int32_t focus;
    uint32_t mode, rate;
    uint32_t type, code;
  };
  // Mode 1 gives Type 3, mode 0 gives 4, mode 2 gives 0, and 22050 Hz falls to rate code 3. In the
  // last row the focus is on path 1, so the same signal as in the first row gives 0 and 3 for path
  // 0.
  for (const Case& c :
       {Case{0, 1, 48000, 3, 0}, Case{0, 0, 32000, 4, 2}, Case{0, 2, 22050, 0, 3}, Case{1, 1, 48000, 0, 3}}) {
    steps::answer("streaming_agent_get_audio_focus", c.focus);
    AudioSignalInfo signal{};
    signal.PortMode = c.mode;
    signal.SamplingFrequency = c.rate;
    out("streaming_agent_get_audio_signal_info", 1, signal);
    TMW_CURRENT_AUDIO_SERVICE_INFO info{};
    // A nonzero start shows that the analogue branch clears ChannelInfo in each row, with or
    // without the focus.
    info.ChannelInfo = 5;
    EXPECT_EQ(TMW_GetCurrentAudioServiceInfo(0, &info), TMW_OK);
    EXPECT_EQ((Words{info.Type, info.SampleRate, info.ChannelInfo}), (Words{c.type, c.code, 0}));
  }
}

}  // namespace
