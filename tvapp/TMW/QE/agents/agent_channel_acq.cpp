// The channel agent's acquisition state word: showing and blanking picture
// and sound as the facts arrive, the acquired and not-acquired reports to
// the GUI, and parental blocking by rating verdicts and channel locks.
#include <chrono>
#include <cstdio>

#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_channel_records.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr const char* kFile = "agent_channel";
// Used for showing and blanking alike, so the primary and secondary outputs of a path change
// together when the state machine acts.
constexpr uint32_t kOutputsBoth = STREAMING_OUTPUT_PRIMARY | STREAMING_OUTPUT_SECONDARY;
constexpr uint32_t kAllKnown = 0x7F0000;  // conditions 0 to 6 known
constexpr uint32_t kAudioLedPause = 800;  // ms before an audio-led stream is heard
constexpr int32_t kBootStageChannel = 42;
constexpr int32_t kBootStageSource = 40;

bool has(uint32_t word, uint32_t mask) { return (word & mask) == mask; }

// The word after event value v: v = 2^n sets bit n (and its known bit up
// to 128); -(2^n + 1) clears bit n and sets its known bit; -257, -513 and
// -1025 clear bits 8 to 10; -5 clears bit 2 alone. Others change nothing.
uint32_t apply(uint32_t word, int32_t value) {
  // Must come before the loop: -5 also equals -(4 + 1), so n = 2 would match it and set the known
  // bit as well. Here the known bit keeps its value, for example 0x040004 becomes 0x040000.
  if (value == -5) return word & ~ACQ_PROGRAM_KNOWN;
  for (uint32_t n = 0; n <= 10; ++n) {
    // With n = 4, value 16 turns word 0 into 0x100010 and value -17 turns it into 0x100000: known,
    // but not allowed. With n = 8, value 256 sets 0x100 and no known bit.
    const uint32_t bit = 1u << n;
    if (value == static_cast<int32_t>(bit)) return word | bit | (n <= 7 ? acq_known(bit) : 0);
    if (value == -static_cast<int32_t>(bit + 1)) return (word & ~bit) | (n <= 7 ? acq_known(bit) : 0);
  }
  return word;
}

// The channel and source reasons of a not-acquired value; -1 for none.
struct Reason {
  int32_t value;
  int32_t channel;
  int32_t source;
};
// A value maps to separate reason numbers for the tuner and for other sources: -17 gives 5 for a
// channel and 4 for a source. The -1 entries have no source reason and end as a console line when
// the path shows no channel.
constexpr Reason kReasons[] = {
    {-2, 1, 1}, {-3, 2, -1}, {-9, 3, -1}, {-33, 4, -1}, {-17, 5, 4}, {-65, 8, 2},
};

const Reason* reason_of(int32_t value) {
  for (const Reason& r : kReasons) {
    if (r.value == value) return &r;
  }
  return nullptr;
}

// The not-acquired value the word calls for; 0 when nothing is to be said.
int32_t report_value(uint32_t w) {
  const auto known = [w](uint32_t bit) { return (w & acq_known(bit)) != 0; };
  const auto set = [w](uint32_t bit) { return (w & bit) != 0; };
  // With conditions 0 to 6 all decided and the signal locked, the first failing test wins: rating,
  // then channel lock, then acquisition, then picture and format. A channel that is both rated out
  // and locked therefore reports -17, not -33.
  if (has(w, kAllKnown) && set(ACQ_SIGNAL_LOCKED)) {
    if (!set(ACQ_RATING_ALLOWED)) return -17;
    if (!set(ACQ_CHANNEL_UNLOCKED)) return -33;
    if (!set(ACQ_CHANNEL_ACQUIRED)) return -3;
    if (!set(ACQ_PICTURE_READY) && set(ACQ_FORMAT_SUPPORTED)) return -9;
    // Picture and format are not enough: 0x7F007F still reports -9 because the examined bit 0x100
    // is missing, while 0x7F017F, the full video mask, reports nothing.
    if (set(ACQ_PICTURE_READY) && set(ACQ_FORMAT_SUPPORTED)) return set(ACQ_SIGNAL_EXAMINED) ? 0 : -9;
    return -65;
  }
  // From here on some conditions are undecided or the signal is not locked. Without a verdict on
  // the signal nothing is reported, so a freshly cleared word stays silent.
  if (!known(ACQ_SIGNAL_LOCKED)) return 0;
  if (set(ACQ_SIGNAL_LOCKED)) {
    if (!known(ACQ_CHANNEL_ACQUIRED)) return 0;
    if (!set(ACQ_CHANNEL_ACQUIRED)) return -3;
    // While the picture is undecided, the reason depends on the unlocked bit's value alone: set
    // gives -9, clear gives -33, even when that bit's known bit is still missing.
    if (!known(ACQ_PICTURE_READY)) return set(ACQ_CHANNEL_UNLOCKED) ? -9 : -33;
    return set(ACQ_PICTURE_READY) ? 0 : -9;
  }
  // With no signal lock, a format known to be unsupported takes precedence over the plain
  // no-signal value -2.
  return known(ACQ_FORMAT_SUPPORTED) && !set(ACQ_FORMAT_SUPPORTED) ? -65 : -2;
}

// The time of the previous timing line (ms of the chip library's clock).
uint64_t g_previous_line_ms = 0;

// The engineers' timing line: the time of day within its hour, then the
// milliseconds since the previous line and since the clock's start.
void timing_line(int32_t line) {
  const uint64_t now = VyrCore_GetTimeMs();
  // Taken modulo one hour, so 754321 ms prints as 12:34.321. The two intervals beside it come from
  // the chip library's clock, not from the wall clock.
  const auto wall = std::chrono::system_clock::now().time_since_epoch();
  const int64_t wall_ms = std::chrono::duration_cast<std::chrono::milliseconds>(wall).count() % 3600000;
  // The previous time is shared by all paths and by channel and source lines. It starts at 0, so
  // the first line shows the same figure for both intervals.
  const uint64_t since = now - g_previous_line_ms;
  tmw_console(">>>>%40s:%d, \t[%d:%02d.%03d s][%d.%03d ms][%d.%03d ms]\n", "qe_dispatch_source_playing", line,
              static_cast<int>(wall_ms / 60000), static_cast<int>(wall_ms / 1000 % 60),
              static_cast<int>(wall_ms % 1000), static_cast<int>(since), 0, static_cast<int>(now), 0);
  g_previous_line_ms = now;
}

}  // namespace

// ---- The state machine --------------------------------------------------------------------------

void qe_process_acquiring_event(int32_t path, int32_t value) {
  ChannelPathRecord* p = channel_agent_path_record(path);
  // Events count while the path is in state 3; in other states they are dropped and the word stays
  // as it was.
  if (!p || p->pathState != 3) return;
  const uint32_t old_word = p->acqState;
  const uint32_t w = apply(old_word, value);
  if (w == old_word) {
    // An event that changes nothing normally ends here, but a repeated unsupported-format event is
    // reported again as long as no video is shown.
    if (value == -65 && p->videoOn == 0) channel_agent_report_acquisition(path);
    return;
  }
  // Stored before any output is switched, since the report at the end reads the word back from the
  // record.
  p->acqState = w;
  tmw_console("%s: oldstate = %lx, new state =%lx\n", "qe_process_acquiring_event",
              static_cast<unsigned long>(old_word), static_cast<unsigned long>(w));

  bool shown = false;
  // The videoOn and audioOn flags make the switching act on changes: output already shown is not
  // shown again, and output already blanked is not blanked again. If channel_agent_acquired
  // suppresses the picture, videoOn stays 0 and the next change of the word tries again.
  if (has(w, ACQ_VIDEO_MASK) && p->videoOn == 0) {
    channel_agent_acquired(path, kOutputsBoth, 1, 0);
    shown = true;
  } else if (p->videoOn == 1 && !has(w, ACQ_VIDEO_MASK)) {
    channel_agent_blank_path(path, kOutputsBoth, 1, 0);
  }

  // Preset to 1, so the path is handled as analogue if the call leaves the value untouched.
  int32_t analog = 1;
  source_agent_is_current_source_analog(path, &analog);
  if (channel_agent_is_external_audio(path)) {
    // An input's sound is left as it is until the signal condition has been decided either way.
    if (w & acq_known(ACQ_SIGNAL_LOCKED)) {
      // A locked input needs the rating, unlock and streams-started conditions along with the
      // signal. Without signal, 0xA000A0 asks for unlocked and streams started alone, so the
      // rating plays no part.
      const uint32_t mask = (w & ACQ_SIGNAL_LOCKED) ? ACQ_INPUT_AUDIO_MASK : ACQ_INPUT_NO_SIGNAL_AUDIO_MASK;
      if (has(w, mask) && p->audioOn == 0) {
        channel_agent_acquired(path, kOutputsBoth, 0, 1);
      } else if (!has(w, mask) && p->audioOn == 1) {
        channel_agent_blank_path(path, kOutputsBoth, 0, 1);
      }
    }
  } else if ((!analog && streaming_agent_is_audio_only(path)) || streaming_agent_is_pcr_on_audio(path)) {
    if (has(w, ACQ_STREAM_AUDIO_MASK) && p->audioOn == 0) {
      // Blocks the calling thread for 800 ms before the sound is let through.
      VyrCore_Sleep(kAudioLedPause);
      // Unlike channel_agent_acquired, this skips the lookup of the channel's service and posts no
      // playing event.
      channel_agent_unmute_audio(path, kOutputsBoth);
    } else if (!has(w, ACQ_STREAM_AUDIO_MASK) && p->audioOn == 1) {
      // Here the sound leads the stream, so losing an audio condition blanks the video too, where
      // the other branches mute the audio alone.
      channel_agent_blank_path(path, kOutputsBoth, 1, 1);
    }
  } else if (!analog) {
    // The stream audio mask leaves out picture and format, so the extra known bit holds the sound
    // back until the picture has a verdict. That verdict may be negative: sound can then play
    // without a picture.
    if (has(w, ACQ_STREAM_AUDIO_MASK) && p->audioOn == 0 && (w & acq_known(ACQ_PICTURE_READY))) {
      channel_agent_acquired(path, kOutputsBoth, 0, 1);
    } else if (!has(w, ACQ_STREAM_AUDIO_MASK) && p->audioOn == 1) {
      channel_agent_blank_path(path, kOutputsBoth, 0, 1);
    }
  } else {
    // Analogue sound needs conditions 0 to 8 all set, picture and signal examination included, so
    // it starts no earlier than the video conditions allow.
    if (has(w, ACQ_ANALOG_AUDIO_MASK) && p->audioOn == 0) {
      channel_agent_acquired(path, kOutputsBoth, 0, 1);
    } else if (!has(w, ACQ_ANALOG_AUDIO_MASK) && p->audioOn == 1) {
      channel_agent_blank_path(path, kOutputsBoth, 0, 1);
    }
  }
  // Showing the video posts its own acquired event from channel_agent_acquired, so no not-acquired
  // report follows for this event.
  if (shown) return;
  channel_agent_report_acquisition(path);
}

// Types 2, 3, 4 and 6 count as external without further checks. Type 5 counts when its audio
// signal has a non-zero sampling frequency; a failed query is logged and answers 0.
int32_t channel_agent_is_external_audio(int32_t path) {
  const int32_t type = source_agent_get_current_source_type(path);
  if (type == 2 || type == 3 || type == 4 || type == 6) return 1;
  if (type != 5) return 0;
  AudioSignalInfo info{};
  if (const int32_t r = streaming_agent_get_audio_signal_info(path, &info); r != 0) {
    qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__,
                    "streaming_agent_get_audio_signal_info( path, &audioSignalInfo )");
    return 0;
  }
  return info.SamplingFrequency != 0 ? 1 : 0;
}

// ---- Showing and blanking ------------------------------------------------------------------------

int32_t channel_agent_acquired(int32_t path, uint32_t outputs, int32_t video, int32_t audio) {
  ChannelPathRecord* p = channel_agent_path_record(path);
  if (!p) return 0;
  if (tmw_is_tuner_path(path)) {
    uint16_t mask = 0;
    CM_CHANNEL_DATA data{};
    // The key (-2, -2) stands for the current channel. A failed lookup returns at once, leaving
    // both outputs and their flags unchanged.
    if (const int32_t r = CM_GetVirtualChannelInfo(channel_agent_path_handle(path), -2, -2, &mask, &data, nullptr);
        r != 0) {
      qe_report_error(
          r, channel_agent_report_handle(path), kFile, __LINE__,
          "CM_GetVirtualChannelInfo(APP_GET_MODULE_INDEX_HANDLE(path), channel, &favorite_mask, &data, NULL)");
      return r;
    }
    // Without a valid status word the request passes as given. Otherwise the service narrows it:
    // audio-only drops the video, and a service not listed here drops both.
    if (data.flags & CM_FLAG_STATUS) {
      switch (data.status & CM_STATUS_SERVICE_MASK) {
        case CM_SERVICE_ANALOG: break;
        case CM_SERVICE_DIGITAL_TV:
          if (streaming_agent_is_audio_only(path)) video = 0;
          break;
        case CM_SERVICE_AUDIO_ONLY: video = 0; break;
        default: video = audio = 0; break;
      }
    }
  }
  if (video) {
    if (const int32_t r = streaming_agent_mute_video(path, outputs, 0); r != 0) {
      qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__,
                      "streaming_agent_mute_video(path, outputSelect, FALSE)");
      return r;
    }
    p->videoOn = 1;
  }
  if (audio) {
    if (const int32_t r = streaming_agent_mute_audio(path, outputs, 0, 0); r != 0) {
      qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__,
                      "streaming_agent_mute_audio(path, outputSelect, FALSE, FALSE)");
      return r;
    }
    p->audioOn = 1;
  }
  // Tests the narrowed video value, so an audio-only channel starts no captions here and posts no
  // playing event.
  if (video && (outputs & STREAMING_OUTPUT_PRIMARY)) {
    cc_agent_set_render_state(path, 1);
    cc_agent_set_608_injection(path, 1);
    qe_dispatch_source_playing(path);
  }
  return 0;
}

// The results of the mute calls are not examined: the flags go to 0 either way, which lets the
// state machine show the output again once its conditions return.
void channel_agent_blank_path(int32_t path, uint32_t outputs, int32_t video, int32_t audio) {
  ChannelPathRecord* p = channel_agent_path_record(path);
  if (!p) return;
  if (audio) {
    streaming_agent_mute_audio(path, outputs, 0, 1);
    p->audioOn = 0;
  }
  if (video) {
    streaming_agent_mute_video(path, outputs, 1);
    p->videoOn = 0;
    if (outputs & STREAMING_OUTPUT_PRIMARY) {
      cc_agent_set_render_state(path, 0);
      cc_agent_set_608_injection(path, 0);
    }
  }
}

// Starts caption rendering and line-21 injection with the sound, since for an audio-led stream the
// video may never be shown. videoOn is left alone.
void channel_agent_unmute_audio(int32_t path, uint32_t outputs) {
  ChannelPathRecord* p = channel_agent_path_record(path);
  if (!p) return;
  streaming_agent_mute_audio(path, outputs, 0, 0);
  p->audioOn = 1;
  if (outputs & STREAMING_OUTPUT_PRIMARY) {
    cc_agent_set_render_state(path, 1);
    cc_agent_set_608_injection(path, 1);
  }
}

// ---- Reports ---------------------------------------------------------------------------------

void channel_agent_report_acquisition(int32_t path) {
  const ChannelPathRecord* p = channel_agent_path_record(path);
  if (!p) return;
  if (const int32_t value = report_value(p->acqState); value != 0) channel_agent_post_not_acquired(path, value);
}

void channel_agent_post_not_acquired(int32_t path, int32_t value) {
  const uint32_t window = tmw_window_index(path);
  // Null for a value outside the table, so both branches below test it before use. The values
  // report_value returns are all in the table.
  const Reason* reason = reason_of(value);
  if (source_agent_get_current_source_type(path) == 1) {
    if (!reason) {
      tmw_console("Invalid channel not acquired reason = %lu\n",
                  static_cast<unsigned long>(static_cast<uint32_t>(value)));
      return;
    }
    // Preset because nothing is written when the path does not show the tuner; the event then
    // carries (-2, -2).
    CmChannelKey channel{-2, -2};
    channel_agent_get_current_channel(path, &channel);
    const int32_t payload[4] = {static_cast<int32_t>(window), channel.major, channel.minor, reason->channel};
    tmw_post_event(window, TMW_EVENT_CHANNEL_NOT_ACQUIRED, sizeof payload, payload);
    return;
  }
  // A missing picture on an external input is dropped without even a console line.
  if (value == -9) return;
  if (!reason || reason->source < 0) {
    // Nothing meaningful to tell the GUI: the line is the only trace.
    tmw_console("Invalid source not acquired reason = %lu\n", static_cast<unsigned long>(static_cast<uint32_t>(value)));
    return;
  }
  int32_t source = -1;
  source_agent_get_current_source(path, &source, nullptr);
  const int32_t payload[3] = {static_cast<int32_t>(window), source, reason->source};
  tmw_post_event(window, TMW_EVENT_SOURCE_NOT_ACQUIRED, sizeof payload, payload);
}

void qe_dispatch_source_playing(int32_t path) {
  const uint32_t window = tmw_window_index(path);
  if (source_agent_get_current_source_type(path) == 1) {
    tmw_console("\n Tuned to Channel  BOOTSTAGE%02d:%ldms\n", kBootStageChannel,
                VyrCore_PrintBootStage(0, kBootStageChannel));
    tmw_console("\n===Tuned to Channel=====:");
    timing_line(__LINE__);
    CmChannelKey channel{-2, -2};
    channel_agent_get_current_channel(path, &channel);
    const int32_t payload[3] = {static_cast<int32_t>(window), channel.major, channel.minor};
    tmw_post_event(window, TMW_EVENT_CHANNEL_ACQUIRED, sizeof payload, payload);
    return;
  }
  tmw_console("\n Tuned to Source  BOOTSTAGE%02d:%ldms\n", kBootStageSource,
              VyrCore_PrintBootStage(0, kBootStageSource));
  tmw_console("\n===Tuned to Source=====:");
  timing_line(__LINE__);
  int32_t source = -1;
  source_agent_get_current_source(path, &source, nullptr);
  const int32_t payload[2] = {static_cast<int32_t>(window), source};
  tmw_post_event(window, TMW_EVENT_SOURCE_ACQUIRED, sizeof payload, payload);
  // Done after the event is posted. For type 6 the main path gets its stored adjustment back,
  // while the other path runs an automatic sync.
  if (source_agent_get_current_source_type(path) == 6) {
    if (path == APP_MAIN) {
      streaming_agent_restore_vga_adjust(path);
    } else {
      streaming_agent_YUV_auto_sync(path);
    }
  }
}

void channel_agent_report_path_state(int32_t path) {
  const ChannelPathRecord* p = channel_agent_path_record(path);
  if (!p) return;
  if (p->videoOn == 1) {
    qe_dispatch_source_playing(path);
  } else {
    channel_agent_report_acquisition(path);
  }
}

// ---- Parental control ----------------------------------------------------------------------------

namespace {

int32_t map_lock_result(int32_t r) {
  switch (r) {
    case 0: return 0;
    case CM_ERROR_NOT_FOUND: return 8;
    case CM_ERROR_SCAN_BUSY: return 6;
    default: return 2;
  }
}

// Returns the channel map's own code, untranslated, so callers compare it with 0. The lock is read
// through the tuner's handle whichever path is given.
int32_t current_lock(int32_t path, int32_t* lock) {
  CmChannelKey current{-2, -2};
  channel_agent_get_current_channel(path, &current);
  return CM_GetVirtualChannelLock(channel_agent_tuner_handle(), current.major, current.minor, lock);
}

}  // namespace

int32_t channel_agent_rating(int32_t path, int32_t allowed) {
  ChannelPathRecord* p = channel_agent_path_record(path);
  if (!p) return 0;
  // Keys are let through again before the verdict is applied; if that fails, neither the blocked
  // flag nor the state word changes.
  if (const int32_t r = event_agent_ignore_keys(0); r != 0) {
    qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__, "event_agent_ignore_keys( FALSE )");
    return r;
  }
  // With blocking off every verdict becomes allowed. With it on, exactly 1 counts as allowed, and
  // any other number sets blocked and sends -17.
  if (p->lockEnabled == 0) allowed = 1;
  p->blocked = allowed == 1 ? 0 : 1;
  qe_process_acquiring_event(path, allowed == 1 ? 16 : -17);
  return 0;
}

void channel_agent_reacquire(int32_t path, int32_t locked) {
  const ChannelPathRecord* p = channel_agent_path_record(path);
  if (!p) return;
  // A lock takes effect while blocking is enabled; otherwise even a locked channel sends 32 and
  // counts as unlocked.
  qe_process_acquiring_event(path, p->lockEnabled && locked ? -33 : 32);
}

int32_t channel_agent_is_blocked(int32_t path, int32_t* blocked) {
  const ChannelPathRecord* p = channel_agent_path_record(path);
  if (blocked) *blocked = p ? p->blocked : 0;
  return 0;
}

int32_t channel_agent_get_channel_lock(int32_t, int32_t major, int32_t minor, int32_t* lock) {
  return map_lock_result(CM_GetVirtualChannelLock(channel_agent_tuner_handle(), major, minor, lock));
}

int32_t channel_agent_set_channel_lock(int32_t path, int32_t major, int32_t minor, int32_t lock) {
  int32_t before = 0;
  // The current channel's lock is read before and after the change, because the edited channel may
  // be another one. Locking a channel that is not being watched leaves the picture alone.
  const int32_t read_before = current_lock(path, &before);
  const int32_t r = CM_SetVirtualChannelLock(channel_agent_tuner_handle(), major, minor, lock);
  if (r == 0 && read_before == 0) {
    int32_t after = 0;
    if (current_lock(path, &after) == 0 && after != before && tmw_is_tuner_path(path)) {
      streaming_agent_set_freeze(0);
      // During an active alert the state word is left untouched, although the new lock is already
      // stored in the map.
      if (!psip_agent_alert_active(path)) channel_agent_reacquire(path, after);
    }
  }
  // Reports the outcome of storing the lock; failures while reading the current channel's lock are
  // not passed on.
  return map_lock_result(r);
}

// Digital sources get their verdict from the PSIP agent, analogue ones from the caption agent.
int32_t channel_agent_recheck_rating(int32_t path) {
  int32_t analog = 1;
  source_agent_is_current_source_analog(path, &analog);
  if (!analog) {
    psip_agent_check_rating(path);
  } else {
    cc_agent_check_rating(path);
  }
  return 0;
}

int32_t channel_agent_update_blocking(int32_t, int32_t enabled) {
  // Path 0 stands for both paths, since this loop writes the same value to each of them.
  if (enabled == channel_agent_path_record(0)->lockEnabled) return 0;
  int32_t result = 0;
  for (int32_t path = 0; path < APP_PATHS; ++path) {
    ChannelPathRecord* p = channel_agent_path_record(path);
    // Set before the skip below, so paths in standby or without a tuner source still hold the new
    // setting, and before channel_agent_reacquire, which reads it.
    p->lockEnabled = enabled;
    if (p->standby == 1 || !source_agent_is_tuner_source(path)) continue;
    result = channel_agent_recheck_rating(path);
    if (tmw_is_tuner_path(path)) {
      int32_t lock = 0;
      current_lock(path, &lock);
      channel_agent_reacquire(path, lock);
      if (!lock) streaming_agent_set_freeze(0);
    }
  }
  return result;
}

int32_t channel_agent_get_lock_mode(int32_t, int32_t* enabled) {
  if (enabled) *enabled = channel_agent_path_record(0)->lockEnabled;
  return 0;
}

// The option lives in instance 0 whatever path is given. Setting the same option again does
// nothing; a new one rechecks the given path when blocking is on.
int32_t channel_agent_reset_ratings(int32_t path, uint32_t option) {
  ChannelInstanceRecord* in = channel_agent_instance_record(0);
  if (static_cast<uint32_t>(in->ratingOption) != option) {
    in->ratingOption = static_cast<int32_t>(option);
    if (channel_agent_path_record(0)->lockEnabled == 1) channel_agent_recheck_rating(path);
  }
  return 0;
}

int32_t channel_agent_get_rating_option(int32_t, int32_t* option) {
  if (option) *option = channel_agent_instance_record(0)->ratingOption;
  return 0;
}

int32_t channel_agent_apply_lock_mode(int32_t path) {
  ChannelPathRecord* p = channel_agent_path_record(path);
  if (!p) return 0;
  p->blocked = p->lockEnabled != 1 ? 1 : 0;
  qe_process_acquiring_event(path, p->lockEnabled ? -17 : 16);
  return 0;
}
