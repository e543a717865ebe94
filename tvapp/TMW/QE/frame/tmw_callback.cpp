// The board's key and event callbacks, the middleware's console commands,
// the key-routing mode and the backlight state (see tmw_api.h).
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_standby.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_caption.h"
#include "tvapp/TMW/QE/api/tmw_api_epg.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/TMW/QE/api/tmw_api_frame.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_sources.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/QE/frame/tmw_time.h"
#include "tvapp/TMW/QE/frame/tmw_timer.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"

namespace {

// Holds 0, 2 or 3. At 2 the key callback hands keys straight to the subscribers; at 0 and 3 it
// looks at the standby state first. Changes go through tmw_set_key_mode under the event lock,
// apart from the host reset.
uint32_t g_key_mode = 0;
uint32_t g_backlight = 1;
// Index of the timer that last took effect, or -1 for none. An on time takes effect freely only
// while this is -1.
int32_t g_current_timer = -1;
// Media currently counted as present, kept between 0 and 2 by tmw_media_status_callback.
int32_t g_media_count = 0;

// Settings item with the main window's source as one int32. The standby timer path writes it and
// the VGA sync path reads it back.
constexpr uint32_t kItemMainSource = 57;
// Settings item with two int32 values, major then minor.
constexpr uint32_t kItemWakeChannel = 60;

// A missing payload reads as 0, which the timer code takes as the on time of timer 0 and the VGA
// code as no picture. The memcpy keeps the read independent of the payload's alignment.
uint32_t payload_word(const void* payload) {
  uint32_t word = 0;
  if (payload) std::memcpy(&word, payload, sizeof word);
  return word;
}

int32_t is_standby() {
  // Starts at 0, so the set counts as awake if the agent leaves the flag untouched.
  int32_t standby = 0;
  standby_agent_is_standby(&standby);
  return standby;
}

// ---- Timers ---------------------------------------------------------------------------------------

// Shows what timer t asks for on the main window.
void apply_timer(int32_t t) {
  TmwTimerSettings s{};
  // A timer that cannot be read changes nothing on the screen.
  if (tmw_get_timer(t, &s) != 0) return;
  // On the tuner the source is switched and the channel tuned in any case, because the right
  // source may still show the wrong channel.
  if (s.source == profile_agent_get_tuner_source()) {
    tmw_switch_source(APP_MAIN, s.source);
    channel_agent_tune(APP_MAIN, s.major, s.minor, 0, 1);
    return;
  }
  // Other sources have no channel to set, so a switch is needed only when the window shows
  // something else. The -1 makes an unreported current source count as different.
  int32_t current = -1;
  int32_t hybrid = 0;
  source_agent_get_current_source(APP_MAIN, &current, &hybrid);
  if (current != s.source) tmw_switch_source(APP_MAIN, s.source);
}

void timer_in_standby(uint32_t word) {
  // The event word carries the timer index above bit 0, and bit 0 marks the off time: 2 is the on
  // time of timer 1, 3 its off time. This path does not look at bit 0.
  const int32_t i = static_cast<int32_t>(word >> 1);
  g_current_timer = i;
  TmwTimerSettings s{};
  if (tmw_get_timer(i, &s) == 0) {
    // Source and channel are stored before the wakeup, so that the set finds them when it resumes.
    // The channel is written for the tuner source alone.
    if (s.source == profile_agent_get_tuner_source()) {
      const int32_t channel[2] = {s.major, s.minor};
      nvs_agent_set_item(tmw_module_handle(), kItemWakeChannel, channel);
    }
    nvs_agent_set_item(tmw_module_handle(), kItemMainSource, &s.source);
  }
  // Runs even when the timer could not be read; the set then wakes with the stored source left as
  // it was. Reason 2 stands for a timer, while the POWER key and picture sync pass 1.
  tmw_wakeup(2);
}

void timer_awake(uint32_t word) {
  const int32_t i = static_cast<int32_t>(word >> 1);
  int32_t next = -1;
  if (word & 1) {
    // At its off time the current timer hands over to a following one if tmw_next_timer reports
    // it; otherwise the set goes to standby. An off time of a timer that is not current goes to
    // standby too, without asking for a successor.
    if (i == g_current_timer && tmw_next_timer(i, &next) == 1 && next != g_current_timer) {
      apply_timer(next);
      g_current_timer = next;
    } else {
      tmw_enter_standby(2);
    }
    return;
  }
  // With no timer current, the on time takes effect and is remembered. While a different timer is
  // current, the on time is ignored.
  if (g_current_timer == -1) {
    apply_timer(i);
    g_current_timer = i;
  } else if (g_current_timer == i && tmw_next_timer(i, &next) == 1) {
    apply_timer(i);
  }
}

// ---- Console commands -------------------------------------------------------------------------------

enum class Args { kNone, kSigned, kUnsigned, kTwo };

// One console command: the word to match at the start of the text and the numbers to parse after
// it.
struct Command {
  const char* word;
  Args args;
};

// In the order they are tried: each word matches any text that begins with it.
// clang-format off
constexpr Command kCommands[] = {
    {"main", Args::kSigned},        {"show", Args::kSigned},      {"unshow", Args::kSigned},
    {"pip", Args::kSigned},         {"swap", Args::kNone},        {"epg", Args::kNone},
    {"audioswap", Args::kNone},     {"movepip", Args::kSigned},   {"viewp", Args::kSigned},
    {"view", Args::kSigned},        {"display", Args::kNone},     {"info", Args::kTwo},
    {"list", Args::kSigned},        {"photo", Args::kNone},       {"sortp", Args::kSigned},
    {"zoom", Args::kSigned},        {"sortm", Args::kSigned},     {"music", Args::kSigned},
    {"dpms", Args::kNone},          {"subw", Args::kUnsigned},    {"startoad", Args::kUnsigned},
    {"checkschedule", Args::kNone}, {"statusoad", Args::kNone},   {"abortoad", Args::kNone},
    {"checkvideomemory", Args::kNone},
};
// clang-format on

void video_memory_test() {
  tmw_console("Checking Video Memory\n");
  // The path is stopped, monitoring switched on and streaming put in standby before the memory is
  // fetched, since the test overwrites its contents. The end of the function undoes the last two
  // in reverse order.
  tmw_stop_path(APP_MAIN);
  channel_agent_set_monitor_mode(APP_MAIN, 1);
  streaming_agent_standby(1);
  void* address = nullptr;
  uint32_t size = 0;
  AVSM_GetVideoMemory(&address, &size);
  tmw_console("Got Video Memory at 0x%x (size: %d bytes)\n",
              static_cast<unsigned>(reinterpret_cast<uintptr_t>(address)), static_cast<int>(size));
  uint8_t* bytes = static_cast<uint8_t*>(address);
  // Without memory the size becomes 0, so both loops are skipped but the streaming and monitor
  // settings are still restored.
  if (!bytes) size = 0;
  // The pattern counts 0 to 15 and starts again: offset 35 gets 3. The whole block is written
  // before any byte is checked, so damage done by later writes shows up as well.
  for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i % 16);
  tmw_console("Finished writing certain pattern to Video memory\n");
  for (uint32_t i = 0; i < size; ++i) {
    const int8_t read = static_cast<int8_t>(bytes[i]);
    // The byte is printed as signed but compared as unsigned: a read of 0xF3 appears as -13 and is
    // compared as 243.
    if (static_cast<uint8_t>(read) != i % 16) {
      tmw_console("Corrupted Data at (offset 0x%x) - read(%d): expected(%d)\n", i, read, static_cast<int>(i % 16));
    }
  }
  tmw_console("Finished verifying data!!!\n");
  streaming_agent_standby(0);
  channel_agent_set_monitor_mode(APP_MAIN, 0);
}

// Expects numbers already checked by console_command. Those the command does not take keep their
// defaults: 0 for n and n2, 1 for u.
void run_command(const Command& c, long n, long n2, unsigned long u) {
  const std::string_view w = c.word;
  if (w == "main") {
    tmw_switch_source(APP_MAIN, static_cast<int32_t>(n));
  } else if (w == "show" || w == "unshow") {
    TMW_ShowCaptionSample(w == "show" ? 1 : 0, static_cast<uint32_t>(n));
  } else if (w == "pip") {
    // A source number of 0 or more opens the second window if it is closed and then sets its
    // source; a negative number closes it. "pip -1" therefore makes a single TMW_SetPip(0) call.
    if (n >= 0) {
      uint32_t active = 0;
      TMW_IsPipActive(&active);
      if (active == 0) TMW_SetPip(1);
      TMW_SetSource(1, static_cast<int32_t>(n));
    } else {
      TMW_SetPip(0);
    }
  } else if (w == "swap") {
    TMW_SwapWindows();
  } else if (w == "epg") {
    TMW_EVENT_INFO* info = nullptr;
    TMW_GetCurrentEventInfo(&info);
    // The event record belongs to the caller and must be released here, although nothing of it is
    // printed. It stays null when no record was delivered.
    if (info) VyrCore_MemFree(info);
  } else if (w == "audioswap") {
    uint32_t swapped = 0;
    TMW_GetAudioSwap(&swapped);
    // Toggles: a state of 1 becomes 0, and any other state becomes 1.
    TMW_SetAudioSwap(swapped == 1 ? 0 : 1);
  } else if (w == "movepip") {
    TMW_SetPipPosition(static_cast<uint32_t>(n));
  } else if (w == "viewp") {
    TMW_SetPreferredViewMode(0, static_cast<uint32_t>(n));
  } else if (w == "view") {
    TMW_SetViewMode(0, static_cast<uint32_t>(n));
  } else if (w == "display") {
    ddm_agent_display_list();
  } else if (w == "info") {
    // The first number picks the kind, 0 for a photo and anything else for an MP3; the second is
    // the index.
    if (n != 0) {
      DdmMp3Record mp3{};
      TMW_GetMp3Info(static_cast<int32_t>(n2), &mp3);
      tmw_console("MP3 Info Got :%s,%s,%s \n", mp3.title, mp3.album, mp3.artist);
    } else {
      DdmPhotoRecord photo{};
      TMW_GetPhotoInfo(static_cast<int32_t>(n2), &photo);
      tmw_console("Photo Info Got :%s \n", photo.path ? photo.path : "");
    }
  } else if (w == "list") {
    // "list -1" shuffles first and then asks for the next title with -1 as the current one.
    if (n == -1) TMW_ShuffleMp3s();
    int32_t next = -1;
    TMW_GetNextMp3(static_cast<int32_t>(n), &next, 1, 1, 1, 0);
  } else if (w == "photo") {
    TMW_SetSource(0, TMW_SOURCE_TYPE_MEDIA);
  } else if (w == "sortp") {
    TMW_SetPhotoOrder(static_cast<uint32_t>(n));
    ddm_agent_display_list();
  } else if (w == "zoom") {
    uint8_t zoom = 0;
    int16_t x = 0;
    int16_t y = 0;
    TMW_GetZoomPanSettings(static_cast<int32_t>(n), &zoom, &x, &y);
    tmw_console("Zoom pan values are : %d,%d,%d\n", zoom, x, y);
  } else if (w == "sortm") {
    TMW_SetMp3Order(static_cast<uint32_t>(n));
  } else if (w == "music") {
    TMW_SetMusicMode(static_cast<uint32_t>(n));
  } else if (w == "dpms") {
    tmw_console("Calling TMW_setDPMS....\n");
    TMW_setDPMS(1);
  } else if (w == "subw") {
    tmw_console("Calling TMW_SetSubwoofer with %s....\n", u ? "True" : "False");
    // Any nonzero number means on, so "subw 5" passes 1.
    TMW_SetSubwoofer(u ? 1 : 0);
  } else if (w == "startoad") {
    tmw_console("Calling TMW_StartUpdate(%s)...\n", u ? "TRUE" : "FALSE");
    TMW_StartUpdate(u ? 1 : 0);
  } else if (w == "checkschedule") {
    tmw_console("Calling tmw_startschedulechecking...\n");
  } else if (w == "statusoad") {
    tmw_console("Calling TMW_GetUpdateStatus...\n");
    uint32_t state = 0;
    uint32_t progress = 0;
    TMW_GetUpdateStatus(&state, &progress);
  } else if (w == "abortoad") {
    tmw_console("Calling TMW_UpdateAbort...\n");
    TMW_AbortUpdate();
  } else if (w == "checkvideomemory") {
    video_memory_test();
  }
}

// Interprets one console text; true when a command word matched.
bool console_command(const void* payload, uint32_t length) {
  if (!payload) return false;
  // A bounded copy of the text: the board's buffer is only read.
  const char* board_text = static_cast<const char*>(payload);
  // The text ends at its first zero byte or at length, whichever comes first, so the board need
  // not terminate it. The zero added next is what the string calls below rely on.
  std::vector<char> text(board_text, board_text + strnlen(board_text, length));
  text.push_back('\0');
  // The first matching word wins, so "viewp" has to stand before "view" in the table; the other
  // way round "viewp 3" would run "view". Only the beginning is compared: "mainx 5" runs "main"
  // with 5.
  for (const Command& c : kCommands) {
    const size_t n = std::strlen(c.word);
    if (std::strncmp(text.data(), c.word, n) != 0) continue;
    // As large as the whole text with its zero, so the unbounded %s below cannot write past it.
    std::vector<char> word(text.size());
    long number = 0;
    long number2 = 0;
    unsigned long unsigned_number = 1;  // "startoad" without a number starts the update
    int got = 0;
    switch (c.args) {
      case Args::kNone: break;
      case Args::kSigned: got = std::sscanf(text.data(), "%s %ld", word.data(), &number); break;
      case Args::kUnsigned: got = std::sscanf(text.data(), "%s %lu", word.data(), &unsigned_number); break;
      case Args::kTwo: got = std::sscanf(text.data(), "%s %ld %ld", word.data(), &number, &number2); break;
    }
    text[0] = '\0';
    const bool optional = std::strcmp(c.word, "startoad") == 0;
    // The count from sscanf includes the word itself, so one number needs 2 and two numbers need
    // 3. "main" alone yields 1 and prints the usage line, which still counts as a handled command.
    // "startoad" may go without and keeps its default of 1.
    if ((c.args == Args::kSigned || c.args == Args::kUnsigned) && got < 2 && !optional) {
      tmw_console("usage: %s <number>\n", c.word);
      return true;
    }
    if (c.args == Args::kTwo && got < 3) {
      tmw_console("usage: %s <kind> <index>\n", c.word);
      return true;
    }
    run_command(c, number, number2, unsigned_number);
    return true;
  }
  return false;
}

}  // namespace

// ---- Key routing and backlight ---------------------------------------------------------------------

void tmw_set_key_mode(uint32_t mode) {
  // Guarded by the event lock because the key callback tests the mode and dispatches under that
  // same lock; the mode cannot change between the two.
  tmw_event_Lock(1);
  if (mode == 0) {
    g_key_mode = 0;
  } else if (mode == 1) {
    // Request 1 switches routing on and is stored as 2. Requests 2 and 3 only move between the two
    // active modes, so with the mode at 0 a backlight change leaves it at 0.
    g_key_mode = 2;
  } else if ((mode == 2 || mode == 3) && g_key_mode != 0) {
    g_key_mode = mode;
  }
  tmw_event_Lock(0);
}

uint32_t tmw_get_key_mode() { return g_key_mode; }

uint32_t tmw_get_backlight_state() { return g_backlight; }

// Records the state and reroutes the keys, but does not touch the lamp; the key callback calls
// BCM_SetDisplayBacklight itself. Mode 3 keeps keys off the direct path while the light is off, so
// that the next one can switch it on.
void tmw_set_backlight_state(uint32_t on) {
  g_backlight = on ? 1 : 0;
  tmw_set_key_mode(on ? 2 : 3);
}

int32_t tmw_get_current_timer() { return g_current_timer; }
void tmw_set_current_timer(int32_t index) { g_current_timer = index; }

// ---- The key callback --------------------------------------------------------------------------------

int tmw_bcm_key_callback(void* cookie, uint32_t event, const void* payload, uint32_t length) {
  (void)cookie;
  if (event != BCM_EVENT_KEY) return 1;
  TmwKeyRecord key{};
  // A missing or short payload leaves the record all zero, and processing goes on with it.
  if (payload && length >= sizeof key) std::memcpy(&key, payload, sizeof key);
  const bool power = key.key == KOVA_KEY_POWER;
  // Leaving direct mode first makes POWER skip the branch below and reach the standby decision.
  if (power) tmw_set_key_mode(0);
  tmw_event_Lock(1);
  if (g_key_mode == 2) {
    // The event lock is already held, so this calls the dispatcher itself and not tmw_event_Post,
    // which would lock again.
    tmw_event_Disptach(TMW_EVENT_KEY, &key, sizeof key);
    // Released before the API lock is taken. Elsewhere the order is API lock, then event lock, and
    // holding them the other way round could deadlock.
    tmw_event_Lock(0);
    tmw_api_lock();
    qe_key_filter();
    return tmw_api_unlock();
  }
  tmw_event_Lock(0);
  tmw_api_lock();
  if (!is_standby()) {
    if (power) {
      tmw_enter_standby(1);
    } else {
      qe_key_filter();
      // The key that switches the light on is not swallowed: it is posted below like any other.
      if (!g_backlight) {
        BCM_SetDisplayBacklight(1);
        tmw_set_backlight_state(1);
      }
      tmw_event_Post(TMW_EVENT_KEY, &key, sizeof key);
    }
  } else if (power) {
    tmw_wakeup(1);
  }
  return tmw_api_unlock();
}

// ---- The board-event callback ------------------------------------------------------------------------

int tmw_bcm_event_callback(void* cookie, uint32_t event, const void* payload, uint32_t length) {
  (void)cookie;
  // Held for the whole event. Handlers such as tmw_report_channel_status take the same mutex again
  // on this thread, so it must allow nested locking.
  AceMutexGuard lock(tmw_api_mutex());
  const uint32_t word = payload_word(payload);
  if (is_standby()) {
    // In standby only the timer and picture sync are acted on; all other events, console texts
    // included, are dropped with result 0.
    if (event == BCM_EVENT_WAKEUP_TIMER) {
      timer_in_standby(word);
    } else if (event == BCM_EVENT_VGA_SYNC) {
      int32_t source = 0;
      nvs_agent_get_item(tmw_module_handle(), kItemMainSource, &source);
      InputConfig input{};
      BCM_GetInputConfig(profile_agent_map_source(source), 0, &input);
      // Wakes only if the stored main source is a VGA input and a picture is present. In any other
      // case the board is sent back to standby.
      if (input.InputKind == BCM_INPUT_KIND_VGA && word != 0) {
        tmw_wakeup(1);
      } else {
        BCM_Standby();
      }
    }
    return 0;
  }
  switch (event) {
    case BCM_EVENT_USER_TEXT: console_command(payload, length); break;
    case BCM_EVENT_WAKEUP_TIMER: timer_awake(word); break;
    case BCM_EVENT_VGA_SYNC:
      // Loss of the picture matters only while the main window shows the computer input; standby
      // reason 3 marks this case.
      if (source_agent_get_source_type(APP_MAIN) == TMW_SOURCE_COMPUTER && word == 0) tmw_enter_standby(3);
      break;
    case BCM_EVENT_MEDIA_STATUS_CHANGED:
      tmw_console("TMW received the BCM_EVENT_MEDIA_STATUS_CHANGED event \n");
      // The payload is passed on as a whole record, so a shorter one is dropped after the trace
      // line.
      if (payload && length >= sizeof(BcmMediaStatusInfo)) {
        ddm_agent_media_changed(static_cast<const BcmMediaStatusInfo*>(payload));
      }
      break;
    case BCM_EVENT_DST_TIMER: tmw_set_dst_offset(); break;
    case TMW_BCM_EVENT_FOCUS_AUDIO: streaming_agent_mute_focus_audio(static_cast<int32_t>(word)); break;
    case BCM_EVENT_FACTORY_COMMAND: tmw_post_event(0, TMW_EVENT_FACTORY_PORT_COMMAND, length, payload); break;
    case TMW_BCM_EVENT_CHANNEL_STATE: tmw_report_channel_status(); break;
    default: break;  // 6, 7, 18, 19 and the rest are accepted and ignored
  }
  return 0;
}

// ---- Channel status and media ------------------------------------------------------------------------

int32_t tmw_get_main_channel(int32_t* channel) {
  if (!channel) return TMW_INVALID_ARGUMENT;
  AceMutexGuard lock(tmw_api_mutex());
  // The pair starts at -1, -1 and stays so when the API is not ready, a scan is running or the
  // channel cannot be read.
  channel[0] = -1;
  channel[1] = -1;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  uint32_t scan = 0;
  channel_agent_get_scan_status(&scan);
  if (scan == 1 || scan == 2) return TMW_SCAN_RUNNING;
  uint32_t flags = 0;
  if (channel_agent_get_path_state(APP_MAIN, &flags) == 0) {
    // A path state of 0 is reported as -2, -2 with TMW_OK, which tells it apart from the failures
    // that leave -1.
    channel[0] = -2;
    channel[1] = -2;
    return TMW_OK;
  }
  CmChannelKey key{};
  const int32_t r = channel_agent_get_current_channel(APP_MAIN, &key);
  if (r != 0) {
    tmw_report_error(r, tmw_module_handle(), "tmw_callback", __LINE__,
                     "channel_agent_get_current_channel( APP_MAIN, &channel )");
    return tmw_map_result(static_cast<uint32_t>(r));
  }
  channel[0] = key.major;
  channel[1] = key.minor;
  return TMW_OK;
}

void tmw_report_channel_status() {
  int32_t channel[2] = {-1, -1};
  const int32_t r = tmw_get_main_channel(channel);
  uint32_t state = 0;
  // The scan is recognised by the result code, since the channel is -1, -1 then as in other
  // failures. Those keep state 0; -2 gives 1, and a channel such as 7, 1 gives 3.
  if (r == TMW_SCAN_RUNNING) {
    state = 2;
  } else if (channel[0] == -2) {
    state = 1;
  } else if (channel[0] >= 0 && (channel[1] == -2 || channel[1] >= 0)) {
    state = 3;
  }
  BCM_NotifyChannelStatus(state, static_cast<uint32_t>(channel[0]), static_cast<uint32_t>(channel[1]));
}

int32_t tmw_media_status_callback(const void* record) {
  if (!record) return TMW_INVALID_ARGUMENT;
  BcmMediaStatusInfo info{};
  // No length comes with the record, so the caller must supply a complete BcmMediaStatusInfo.
  std::memcpy(&info, record, sizeof info);
  switch (info.status) {
    case 3:
      // A third medium is refused without an event, and the count stays at 2.
      if (g_media_count >= 2) return TMW_INVALID_ARGUMENT;
      ++g_media_count;
      tmw_post_event(0, g_media_count == 1 ? TMW_EVENT_MEDIA_INSERTED : TMW_EVENT_MULTIPLE_MEDIA_DETECTED, 0, nullptr);
      return TMW_OK;
    case 4:
      // Going from 2 to 1 posts MEDIA_INSERTED, as one medium is still there; reaching 0 posts
      // MEDIA_REMOVED. A removal at 0 leaves the count at 0 and still posts the event.
      if (g_media_count > 0) --g_media_count;
      tmw_post_event(0, g_media_count == 0 ? TMW_EVENT_MEDIA_REMOVED : TMW_EVENT_MEDIA_INSERTED, 0, nullptr);
      return TMW_OK;
    case 0: tmw_post_event(0, TMW_EVENT_MEDIA_NOT_SUPPORTED, 0, nullptr); return TMW_OK;
    default: return TMW_NOT_READY;
  }
}

// Restores the starting values of the four state variables above; a new one has to be added here
// or it would survive the reset.
void tmw_callback_HostReset() {
  g_key_mode = 0;
  g_backlight = 1;
  g_current_timer = -1;
  g_media_count = 0;
}
