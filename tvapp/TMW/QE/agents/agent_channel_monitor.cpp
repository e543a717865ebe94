// The signal monitors: one thread per viewing path that watches the signal
// of the path's source on the board, turns lock and format into the path's
// acquisition facts, re-applies picture and sound when a signal comes,
// reports format changes, and on the PC input switches the backlight off
// and then the set to standby when no signal comes back.
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <sched.h>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/sources/bcm_fe.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"

namespace {

// With this period the monitor thread waits without a time-out, until a request or the end sets
// its event.
constexpr int32_t kNoPoll = -1;
constexpr int32_t kUnlockedPoll = 10;  // 100 ms while the signal is lost
constexpr uint32_t kNtsc = 7;
constexpr uint32_t kLockTypeMonitor = 3;
constexpr uint32_t kPropertyBacklightOff = 11;
constexpr uint32_t kPropertyStandby = 12;
constexpr uint32_t kPropertyPcFormat = 16;
// 1000 is 10 seconds and the 6000 below is 60; both stand in when the property cannot be read.
constexpr int32_t kDefaultBacklightOff = 1000;  // hundredths of a second
constexpr int32_t kDefaultStandby = 6000;
constexpr uint32_t kStandbyReasonOffTimer = 4;
constexpr int32_t kPcSource = 14;

enum : int32_t {
  kTypeTuner = 1,
  kTypeComposite = 2,
  kTypeSvideo = 3,
  kTypeComponent = 4,
  kTypeHdmi = 5,
  kTypePc = 6,
  kTypeNone = 7,
  kTypeMedia = 9
};

// The state of one monitor. Other threads leave work in requests under lock and then set event;
// the monitor thread takes it out under the same lock. The signal fields are mostly the thread's
// own, and signal_monitor_check reads them, so they must be up to date before it is called.
struct MonitorRecord {
  int32_t locked = 0;
  // Keeps the standby from being asked for at each poll. Only a start or
  // channel_agent_monitor_wake clears it.
  int32_t standby_requested = 0;
  VideoSignalInfo video{};
  AudioSignalInfo audio{};
  uint32_t activity = 0;  // hundredths of a second; 0 = not running
  std::recursive_mutex lock;
  VyrCore_TaskId thread = nullptr;
  uint32_t event = 0;
  // The poll period in hundredths of a second while locked. Without lock kUnlockedPoll replaces
  // it, unless polling is off.
  std::atomic<int32_t> period{kNoPoll};
  // The path's transaction when the last start or resume was asked. verify() drops the work once
  // the path has moved on to another.
  uint32_t transaction = 0;
  uint32_t requests = 0;
  // At 1, channel_agent_signal_monitor drops new requests.
  int32_t mode = 0;
  // The Unsupported value last acted on, against which the thread's loop detects a format change
  // while the lock holds.
  int32_t last_unsupported = 0;
  // Not always the record's index: channel_agent_swap_monitor_paths exchanges the numbers between
  // two records.
  int32_t path = 0;
  std::atomic<bool> ending{false};
  uint32_t done = 0;  // set by the thread as it ends
};

std::array<MonitorRecord, APP_PATHS> g_monitors;
// Shared by all monitors: 1 while the backlight is taken to be off, so that check_now knows to
// switch it on again.
int32_t g_backlight_off = 0;

// The clock is cut to 32 bits. Elapsed times are taken as unsigned differences, which stay right
// when the value wraps.
uint32_t now_cs() { return static_cast<uint32_t>(VyrCore_GetTimeCs()); }

// Searches by number instead of indexing, because a swap may have moved the path to the other
// record.
MonitorRecord* monitor_of_path(int32_t path) {
  for (MonitorRecord& m : g_monitors) {
    if (m.path == path) return &m;
  }
  return nullptr;
}

// What the monitor noted of its path while it held the API mutex.
struct Noted {
  int32_t type = 0;
  int32_t analog = 0;
  // The board's number for the path. BCM calls take this one, while the streaming, source and
  // engine calls mostly take the record's path.
  int32_t board_path = 0;
};

// Takes the API mutex and checks that the work is still the path's: a
// source, and the transaction the request came with. On failure the mutex is
// released and polling stops.
bool verify(MonitorRecord& m, Noted* noted = nullptr) {
  // Tried rather than waited for: the monitor's end may come from a thread
  // that holds the API mutex while it waits for the monitor.
  while (Ace_TryLockMutex(tmw_api_mutex()) != 0) {
    // The mutex is not held on this return, nor on the other false one, so a caller unlocks only
    // after true.
    if (m.ending) return false;
    sched_yield();
  }
  int32_t source = -1;
  source_agent_get_current_source(m.path, &source, nullptr);
  if (source < 0 || qe_get_current_transaction_id(m.path) != m.transaction) {
    tmw_api_unlock();
    // The thread now sleeps until the next request, which brings a new transaction with it if it
    // is a start or resume.
    m.period = kNoPoll;
    return false;
  }
  if (noted) {
    noted->type = source_agent_get_current_source_type(m.path);
    source_agent_is_current_source_analog(m.path, &noted->analog);
    noted->board_path = source_agent_get_path(m.path);
  }
  return true;
}

// The board's record in the stream manager's form.
AvsmVideoSignalInfo to_stream(const VideoSignalInfo& v) {
  // Starts from zeros because callers compare the whole record with the stream manager's by
  // memcmp; a field not set below must not hold stray values.
  AvsmVideoSignalInfo s{};
  s.capture[0].top = static_cast<uint16_t>(v.VideoWindow.top);
  s.capture[0].left = static_cast<uint16_t>(v.VideoWindow.left);
  s.capture[0].height = static_cast<uint16_t>(v.VideoWindow.height);
  s.capture[0].width = static_cast<uint16_t>(v.VideoWindow.width);
  s.width = v.VideoWindow.width;
  s.height = v.VideoWindow.height;
  s.rate = v.PixelRate;
  s.mode = v.HdmiReport;
  s.condition = v.Unsupported;
  return s;
}

void post_resolution_changed(int32_t path, int32_t type) {
  const uint32_t window = tmw_window_index(path);
  tmw_post_event(window, TMW_EVENT_VIDEO_RESOLUTION_CHANGED, sizeof type, &type);
}

void hand_on_audio(MonitorRecord& m, int32_t board_path) {
  AudioSignalInfo stream{};
  streaming_agent_get_audio_signal_info(m.path, &stream);
  // Unchanged audio ends here, so the sound is not reconnected for nothing.
  if (std::memcmp(&stream, &m.audio, sizeof stream) == 0) return;
  const AvsmInputSignalInfo info{m.audio.SamplingFrequency, 0, 0, 0};
  streaming_agent_set_input_signal_info(m.path, &info);
  // The stream manager gets the new sampling frequency for any path, but only the path with the
  // audio focus has its sound reconnected.
  if (streaming_agent_get_audio_focus() != m.path) return;
  if (m.audio.SamplingFrequency) {
    int32_t source = -1;
    source_agent_get_current_source(m.path, &source, nullptr);
    BCM_SetAudioSource(board_path, source);
  }
  streaming_agent_reconnect_audio(m.path);
}

void read_signal(MonitorRecord& m, int32_t board_path) {
  BCM_GetInputVideoSignalInfo(board_path, &m.video);
  // A format reported as unsupported is read a second time after a pause, and the second answer
  // counts. The caller must not hold the API mutex here, as the sleep would hold up everyone
  // waiting for it.
  if (m.video.Unsupported == 1) {
    VyrCore_Sleep(100);
    BCM_GetInputVideoSignalInfo(board_path, &m.video);
  }
  BCM_GetInputAudioSignalInfo(board_path, &m.audio);
}

void apply_properties(int32_t board_path) {
  // With a second picture active the board is also told which path has the audio focus.
  if (streaming_agent_is_pip_active()) {
    BCM_ApplyPathPropertiesAVOption(static_cast<uint32_t>(board_path),
                                    static_cast<uint32_t>(source_agent_get_path(streaming_agent_get_audio_focus())));
  } else {
    BCM_ApplyPathProperties(static_cast<uint32_t>(board_path));
  }
}

// The check of a lock change (the caller holds the API mutex).
void signal_monitor_check(MonitorRecord& m, bool examine, const Noted& n) {
  const int32_t path = m.path;
  // A lost signal ends the picture freeze and reports -2, with no retune. The acquiring values
  // come in opposite pairs: 1 and -2 (~1), 64 and -65 (~64), 512 and -513 (~512).
  if (!m.locked) {
    streaming_agent_set_freeze(0);
    qe_process_acquiring_event(path, -2);
    return;
  }
  // Polls pass false for a digital source, which then goes straight to the retune. Analog sources
  // have their format examined first.
  if (examine) {
    streaming_agent_stop(path);
    qe_process_acquiring_event(path, m.video.HdmiReport ? -513 : 512);
    qe_process_acquiring_event(path, 256);
    AvsmVideoSignalInfo board = to_stream(m.video);
    bool unsupported = false;
    if (m.video.Unsupported) {
      streaming_agent_set_video_properties(path, &board, nullptr);
      // The PC input is excepted: its unsupported format does not lead to -65 but goes on to the
      // size test below.
      unsupported = n.type != kTypePc;
    } else {
      AvsmVideoSignalInfo stream{};
      streaming_agent_get_video_signal_info(path, &stream);
      // The properties are set again and the change is posted only if the format differs from what
      // the stream manager holds.
      if (std::memcmp(&stream, &board, sizeof board) != 0) {
        if (streaming_agent_set_video_properties(path, &board, nullptr) == 0) {
          post_resolution_changed(path, n.type);
        } else {
          unsupported = true;
        }
      }
      if (n.type == kTypeHdmi) hand_on_audio(m, n.board_path);
    }
    if (unsupported) {
      qe_process_acquiring_event(path, -65);
    } else {
      // A 1920x1080 window is large on any input. A 1280x720 window is large only on the PC input,
      // with a pixel rate above 66708480.
      const bool large = (m.video.VideoWindow.width >= 1920 && m.video.VideoWindow.height >= 1080) ||
                         (n.type == kTypePc && m.video.PixelRate > 66708480);
      // While path 1 shows the tuner, a large format gets neither the output configuration nor
      // event 64; only a console line is written.
      if (large && source_agent_is_tuner_source(1) == 1) {
        AvsmVideoSignalInfo stream{};
        streaming_agent_get_video_signal_info(path, &stream);
        tmw_console(
            "\n===do not sent TMW_SOURCE_VIDEO_FORMAT_SUPPORTED for pip restriction, IsSignalUnsupported=[%s]==\n",
            stream.condition ? "TRUE" : "FALSE");
      } else {
        streaming_agent_configure_output(path);
        qe_process_acquiring_event(path, 64);
      }
    }
  }
  channel_agent_retune_current(path);
}

// Request 2: check the path now.
void check_now(MonitorRecord& m) {
  Noted n;
  if (!verify(m, &n)) return;
  uint32_t flags = 0;
  const int32_t state = channel_agent_get_path_state(m.path, &flags);
  // In these two states the path is left alone and the period stays as it was.
  if (state == 1 || state == 2) {
    tmw_api_unlock();
    return;
  }
  // The mutex is let go for the board calls, which may sleep in read_signal. The path can change
  // meanwhile, hence the second verify() further down.
  tmw_api_unlock();

  uint32_t frequency = 0, modulation = 0;
  BCM_GetFrequency(n.board_path, &frequency, &modulation);
  const bool ntsc_tuner = n.type == kTypeTuner && modulation == kNtsc;
  uint32_t locked = 0;
  // On an NTSC tuner the lock is read before the lock type is set; on all other inputs it is read
  // after.
  if (ntsc_tuner) {
    BCM_GetLockStatus(n.board_path, &locked);
    BCM_SetLockType(n.board_path, kLockTypeMonitor);
  } else {
    BCM_SetLockType(n.board_path, kLockTypeMonitor);
    BCM_GetLockStatus(n.board_path, &locked);
  }
  // Later polls compare the board's lock with this value and act only on a difference.
  m.locked = locked ? 1 : 0;
  if (n.analog) {
    if (locked) {
      read_signal(m, n.board_path);
    } else {
      BCM_ApplyPathProperties(static_cast<uint32_t>(n.board_path));
    }
  }
  if (locked) apply_properties(n.board_path);

  // If the path moved on during the board calls, their results are dropped. n keeps what the first
  // verify() noted.
  if (!verify(m)) return;
  // A digital signal gets its facts without a look at the format; the branch below examines the
  // format of an analog one.
  if (locked && !n.analog) {
    qe_process_acquiring_event(m.path, 64);
    qe_process_acquiring_event(m.path, 256);
    qe_process_acquiring_event(m.path, 512);
    streaming_agent_configure_output(m.path);
  } else if (locked) {
    uint32_t destinations = 0;
    source_agent_get_audio_destination(n.board_path, &destinations);
    qe_process_acquiring_event(m.path, m.video.HdmiReport ? -513 : 512);
    qe_process_acquiring_event(m.path, 256);
    AvsmVideoSignalInfo board = to_stream(m.video);
    if (m.video.Unsupported) {
      streaming_agent_set_video_properties(m.path, &board, nullptr);
      if (n.type != kTypePc) qe_process_acquiring_event(m.path, -65);
    } else if (n.type == kTypePc) {
      int32_t source = -1, pc_format = 0;
      BCM_GetSource(n.board_path, &source, nullptr);
      // The PC input gets event 64 only if the board is on source 14 and the format property reads
      // non-zero; its video properties are not set here.
      if (source == kPcSource && BCM_GetProperty(kPropertyPcFormat, &pc_format) == 0 && pc_format) {
        qe_process_acquiring_event(m.path, 64);
      }
    } else if (n.type != kTypeComponent) {
      // Component input never comes here: a supported component signal gets no properties and no
      // event 64 from this check.
      if (streaming_agent_set_video_properties(m.path, &board, nullptr) == 0) {
        post_resolution_changed(m.path, n.type);
        streaming_agent_configure_output(m.path);
        qe_process_acquiring_event(m.path, 64);
      } else {
        qe_process_acquiring_event(m.path, -65);
      }
    }
    if (n.type == kTypeHdmi) hand_on_audio(m, n.board_path);
    qe_process_acquiring_event(m.path, 1);
  }
  if (locked && !n.analog) qe_process_acquiring_event(m.path, 1);
  if (!locked) {
    qe_process_acquiring_event(m.path, -2);
    streaming_agent_configure_output(m.path);
  }
  // The stream is started with or without a lock, after the output was configured for whichever
  // case applies.
  streaming_agent_start(m.path);
  // Polling begins here: each second (100) for HDMI and media, every two seconds (200) for the
  // rest, and faster while there is no lock.
  m.period = n.type == kTypeHdmi || n.type == kTypeMedia ? 100 : 200;
  tmw_api_unlock();
  if (g_backlight_off == 1) {
    BCM_SetDisplayBacklight(1);
    g_backlight_off = 0;
  }
  // Starts the PC input's idle time; 0 keeps the timers in poll() from running for other types.
  m.activity = n.type == kTypePc ? now_cs() : 0;
}

void handle_requests(MonitorRecord& m) {
  uint32_t requests = 0;
  {
    // Taken and cleared in one step under the lock, so a request that arrives afterwards is kept
    // for the next wake.
    std::lock_guard<std::recursive_mutex> g(m.lock);
    requests = m.requests;
    m.requests = 0;
  }
  if (requests & CHANNEL_MONITOR_PAUSE) m.period = kNoPoll;
  if (requests & CHANNEL_MONITOR_RESUME) {
    const int32_t type = source_agent_get_current_source_type(m.path);
    m.period = type == kTypeHdmi || type == kTypeMedia ? 100 : 200;
  }
  if (requests & CHANNEL_MONITOR_START) check_now(m);
}

// A poll on time-out: the lock, the display change, the PC input's timers.
void poll(MonitorRecord& m) {
  Noted n;
  if (!verify(m, &n)) return;
  // The first verify() only checks the path and fills n; the board is asked with the mutex free.
  tmw_api_unlock();
  uint32_t frequency = 0, modulation = 0;
  BCM_GetFrequency(n.board_path, &frequency, &modulation);
  const bool ntsc_tuner = n.type == kTypeTuner && modulation == kNtsc;
  uint32_t lock = 0;
  const int32_t status = BCM_GetLockStatus(n.board_path, &lock);
  // On an NTSC tuner bcm_aft is switched off while the lock holds and restarted while it is
  // missing.
  if (ntsc_tuner && status == 0) {
    if (lock) {
      bcm_aft_SetEnable(static_cast<uint32_t>(n.board_path), 0);
    } else {
      bcm_aft_Restart(static_cast<uint32_t>(n.board_path));
    }
  }
  // Without a reading there is nothing to compare, so the last known lock stands until the next
  // poll.
  if (status != 0) return;
  // A changed display forces a check even when the lock is the same as before.
  if (ddm_agent_take_display_changed()) {
    if (verify(m)) {
      channel_agent_set_path_state(APP_MAIN, 3, 0xFF03FE);
      signal_monitor_check(m, n.analog != 0, n);
      tmw_api_unlock();
    }
  }
  const int32_t locked = lock ? 1 : 0;
  if (locked == m.locked) {
    if (!verify(m, &n)) return;
    tmw_api_unlock();
    // From here on only the timers of the PC input on the main path remain.
    if (n.type != kTypePc || m.path != APP_MAIN) return;
    uint32_t dpms = 0;
    BCM_GetDPMS(&dpms);
    // A DPMS value of 0 counts as activity and starts the idle time afresh.
    if (dpms == 0) {
      m.activity = now_cs();
      return;
    }
    int32_t t1 = kDefaultBacklightOff, t2 = kDefaultStandby;
    // The default is put back on failure, whatever the call may have left in the variable.
    if (BCM_GetProperty(kPropertyBacklightOff, &t1) != 0) t1 = kDefaultBacklightOff;
    if (BCM_GetProperty(kPropertyStandby, &t2) != 0) t2 = kDefaultStandby;
    if (m.locked || !m.activity) return;
    const int32_t elapsed = static_cast<int32_t>(now_cs() - m.activity);
    const bool backlight_on = tmw_get_backlight_state() != 0;
    g_backlight_off = backlight_on ? 0 : 1;
    // With the defaults and activity at 5000, a poll at 6001 finds 1001 elapsed and switches the
    // backlight off; one at 11001 finds 6001 and asks for standby.
    if (elapsed > t1 && elapsed < t2 && backlight_on) {
      BCM_SetDisplayBacklight(0);
      tmw_set_backlight_state(0);
      g_backlight_off = 1;
    }
    if (elapsed > t2 && !m.standby_requested) {
      // Set before the standby is entered, so that later polls do not ask again.
      m.standby_requested = 1;
      if (verify(m)) {
        tmw_enter_standby(kStandbyReasonOffTimer);
        tmw_api_unlock();
      }
    }
    return;
  }

  m.last_unsupported = static_cast<int32_t>(m.video.Unsupported);
  tmw_console("signalMonitor: %s\n", locked ? "LOCKED" : "UNLOCKED");
  if (locked) {
    if (n.analog) {
      BCM_GetInputVideoSignalInfo(n.board_path, &m.video);
      BCM_GetInputAudioSignalInfo(n.board_path, &m.audio);
    }
    // Must be set before signal_monitor_check, which chooses between its lost and found branches
    // by this field.
    m.locked = 1;
    if (m.video.Unsupported == 1) {
      VyrCore_Sleep(100);
      BCM_GetInputVideoSignalInfo(n.board_path, &m.video);
    }
    if (!verify(m)) return;
    signal_monitor_check(m, n.analog != 0, n);
    tmw_api_unlock();
    // Picture settings are re-applied after the check, with the mutex free again.
    apply_properties(n.board_path);
  } else {
    if (g_bcmDbg & 0x4) tmw_console("{ TMW:signalMonitor: unlocked for other inputs signal }\n");
    m.locked = 0;
    if (!verify(m)) return;
    signal_monitor_check(m, n.analog != 0, n);
    tmw_api_unlock();
  }
  const bool backlight_on = tmw_get_backlight_state() != 0;
  g_backlight_off = backlight_on ? 0 : 1;
  if (n.type == kTypePc) {
    if (!locked) {
      // The idle time of the PC input counts from the moment the signal was lost.
      m.activity = now_cs();
    } else if (!backlight_on) {
      BCM_SetDisplayBacklight(1);
      tmw_set_backlight_state(1);
      g_backlight_off = 0;
    }
  }
}

// The body of the monitor thread. It starts with polling off, so its first wait lasts until a
// request comes. After each wake it first looks for a format change, then serves the requests if
// the event was set (0) or polls on a time-out (1).
void signalMonitor(void* arg) {
  MonitorRecord& m = *static_cast<MonitorRecord*>(arg);
  m.period = kNoPoll;
  m.locked = 0;
  g_backlight_off = 0;
  m.video = {};
  m.audio = {};
  while (!m.ending) {
    const int32_t period = m.period;
    // A period of 200 waits 200 while locked and 10 while not; kNoPoll gives -1, a wait without
    // end.
    const int32_t timeout = period == kNoPoll ? -1 : m.locked ? period : kUnlockedPoll;
    const int r = VyrCore_EventWait(m.event, 1, timeout);
    // The end wakes the thread through the same event as a request, so the flag is tested before
    // any work.
    if (m.ending) break;
    {
      Noted n;
      n.type = source_agent_get_current_source_type(m.path);
      n.board_path = source_agent_get_path(m.path);
      uint32_t frequency = 0, modulation = 0;
      BCM_GetFrequency(n.board_path, &frequency, &modulation);
      const bool watched =
          (n.type == kTypeTuner && modulation == kNtsc) || n.type == kTypeComposite || n.type == kTypeSvideo;
      if (watched && m.locked) {
        // The cached record is dropped first, so that a format change under an unbroken lock can
        // show in the next read.
        BCM_ClearCachedInputVideoSignalInfo(n.board_path);
        BCM_GetInputVideoSignalInfo(n.board_path, &m.video);
        if (static_cast<int32_t>(m.video.Unsupported) != m.last_unsupported) {
          m.last_unsupported = static_cast<int32_t>(m.video.Unsupported);
          // Reported as a loss first. The next poll that finds the signal locked then sees a
          // change and goes through the full check for a new signal.
          m.locked = 0;
          if (verify(m, &n)) {
            signal_monitor_check(m, true, n);
            tmw_api_unlock();
          }
          m.period = 200;
          continue;
        }
      }
    }
    if (r == 0) {
      handle_requests(m);
    } else if (r == 1) {
      poll(m);
    }
  }
  // The last use of the record: once done is set, channel_agent_monitor_end goes on to delete both
  // events.
  VyrCore_EventSet(m.done);
  VyrCore_TaskDelete(nullptr);
}

}  // namespace

int32_t channel_agent_monitor_start(int32_t path) {
  if (path < 0 || path >= APP_PATHS) return 0;
  MonitorRecord& m = g_monitors[path];
  m.path = path;
  m.requests = 0;
  m.mode = 0;
  m.standby_requested = 0;
  m.activity = 0;
  m.ending = false;
  m.event = VyrCore_EventCreate(0, 0);
  m.done = VyrCore_EventCreate(0, 0);
  // Events already created stay in the record; channel_agent_monitor_end deletes whichever exist
  // and copes with a missing thread.
  if (!m.event || !m.done) return QE_ERROR_OS;
  m.thread = VyrCore_TaskCreate(signalMonitor, &m, VYRCORE_PRIO_40);
  return m.thread ? 0 : QE_ERROR_OS;
}

void channel_agent_monitor_end(int32_t path) {
  if (path < 0 || path >= APP_PATHS) return;
  MonitorRecord& m = g_monitors[path];
  if (m.thread) {
    // The flag goes up before the event, so the woken thread is sure to see it. It also makes
    // verify() give up on the API mutex, which the caller may be holding during the wait below.
    m.ending = true;
    VyrCore_EventSet(m.event);
    VyrCore_EventWait(m.done, 1, -1);
    m.thread = nullptr;
  }
  // Only now, with the thread past its last wait, may the events go.
  if (m.event) VyrCore_EventDelete(m.event);
  if (m.done) VyrCore_EventDelete(m.done);
  m.event = m.done = 0;
}

void channel_agent_monitor_wake(int32_t path) {
  if (path < 0 || path >= APP_PATHS) return;
  // With the lock forgotten, a signal that is still there counts as new at the next poll.
  g_monitors[path].locked = 0;
  g_monitors[path].standby_requested = 0;
}

void channel_agent_monitor_reset_paths() {
  // All records begin with path 0, so a search would find only the first. This gives each its
  // index and also undoes a swap.
  for (int32_t i = 0; i < APP_PATHS; ++i) g_monitors[i].path = i;
}

int32_t channel_agent_signal_monitor(int32_t path, uint32_t request) {
  MonitorRecord* m = monitor_of_path(path);
  if (!m) return 0;
  // A path without a source has nothing to watch: no request is stored, and the type itself (7) is
  // the answer.
  if (source_agent_get_current_source_type(path) == kTypeNone) return kTypeNone;
  {
    std::lock_guard<std::recursive_mutex> g(m->lock);
    if (m->mode == 1) return 0;
    // A start or resume replaces whatever is pending and ties the work to the present transaction.
    // Other requests are added to the pending ones and keep the earlier transaction.
    if (request == CHANNEL_MONITOR_START || request == CHANNEL_MONITOR_RESUME) {
      m->requests = request;
      m->transaction = qe_get_current_transaction_id(path);
    } else {
      m->requests |= request;
    }
  }
  VyrCore_EventSet(m->event);
  return 0;
}

int32_t channel_agent_set_monitor_mode(int32_t path, uint32_t mode) {
  MonitorRecord* m = monitor_of_path(path);
  if (!m) return 0;
  std::lock_guard<std::recursive_mutex> g(m->lock);
  m->mode = static_cast<int32_t>(mode);
  return 0;
}

// Only the path numbers change places. Threads, events and signal state stay with their records,
// and searches by path follow the numbers.
void channel_agent_swap_monitor_paths() { std::swap(g_monitors[0].path, g_monitors[1].path); }

void channel_agent_note_key_activity() {
  const uint32_t now = now_cs();
  // A key restarts the idle time in every record, though only the PC input on the main path reads
  // it.
  for (MonitorRecord& m : g_monitors) m.activity = now;
}

int32_t channel_agent_HostMonitorPeriod(int32_t path) {
  MonitorRecord* m = monitor_of_path(path);
  return m ? m->period.load() : 0;
}
