// The scan's previews on the real stream manager (see preview_watch_testing.h).
#include "tvapp/TMW/AVSM/preview_watch_testing.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/testing/standin.h"
#include "platform/testing/wait.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/picture_path_testing.h"

namespace {

// Replaces the play and teardown calls of the stream manager with versions that record what passes
// through and then run the real ones. A play stores the scan's callback and hands over its own,
// which notes the answer and passes it on; a teardown notes the sound status first. All of it
// shares one record under one lock, which the functions at the end copy out for tests.
struct Watch {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<previewtest::Play> plays;
  std::vector<previewtest::Answer> answers;
  std::vector<previewtest::Sound> sounds;
  size_t answers_at_play = 0;      // the answers before the preview under way
  AvsmPreviewDone done = nullptr;  // the scan's callback of the preview under way
  bool hold = false;
};
Watch& watch() {
  static Watch w;
  return w;
}

void answered(uint32_t audio, uint32_t video, void* context, int32_t major, int32_t minor) {
  AvsmPreviewDone done = nullptr;
  {
    std::lock_guard<std::mutex> g(watch().lock);
    watch().answers.push_back({audio, video, major, minor});
    done = watch().done;
  }
  // The lock is released before the callback runs, because a callback that starts or stops a
  // preview would take the same lock again.
  watch().changed.notify_all();
  if (done) done(audio, video, context, major, minor);
}

// Call with the lock held. Answers from before the current play are skipped, so an earlier picture
// cannot end the wait.
bool picture_answered() {
  const Watch& w = watch();
  for (size_t i = w.answers_at_play; i < w.answers.size(); ++i) {
    if (w.answers[i].video) return true;
  }
  return false;
}

}  // namespace

VYR_STANDIN(int32_t, AVSM_PlayChannel,
            (const AvsmPlayRequest* request, AvsmPreviewDone done, void* context, int32_t major, int32_t minor)) {
  {
    std::lock_guard<std::mutex> g(watch().lock);
    if (request) {
      watch().plays.push_back({request->audio_pid, request->video_pid, request->pcr_pid, request->major, request->minor,
                               request->audio_type, request->tuner});
    }
    // Set before the real call, so an answer that arrives during it already finds its callback.
    watch().answers_at_play = watch().answers.size();
    watch().done = done;
  }
  // What the kernel's overlay engine does once the preview's window shows
  // the decoder: overlay 0 on display 0 shows decoder 0, vertical blanks on.
  picturetest::show_decoder(0);
  return VYR_REAL(AVSM_PlayChannel)(request, answered, context, major, minor);
}

VYR_STANDIN(int32_t, AVSM_StopAndDisconnect, ()) {
  {
    std::unique_lock<std::mutex> g(watch().lock);
    if (watch().hold) {
      // The wait gives up the lock, letting answers in, and is bounded: without a picture the
      // teardown goes ahead anyway.
      watch().changed.wait_for(g, std::chrono::seconds(vyrtest::wait_bound_seconds()),
                               [] { return picture_answered(); });
    }
  }
  previewtest::Sound sound{};
  sound.result = AVSM_GetAudioStreamStatus(7, &sound.coding, &sound.channel_mode, nullptr);
  {
    std::lock_guard<std::mutex> g(watch().lock);
    watch().sounds.push_back(sound);
  }
  const int32_t r = VYR_REAL(AVSM_StopAndDisconnect)();
  picturetest::stop_vblanks();
  return r;
}

namespace previewtest {

std::vector<Play> plays() {
  std::lock_guard<std::mutex> g(watch().lock);
  return watch().plays;
}

std::vector<Answer> answers() {
  std::lock_guard<std::mutex> g(watch().lock);
  return watch().answers;
}

std::vector<Sound> sounds_at_teardown() {
  std::lock_guard<std::mutex> g(watch().lock);
  return watch().sounds;
}

void clear() {
  std::lock_guard<std::mutex> g(watch().lock);
  watch().plays.clear();
  watch().answers.clear();
  watch().sounds.clear();
  // Goes back to 0 with the emptied list; a stale start index would skip new answers.
  watch().answers_at_play = 0;
}

void hold_teardown_for_picture(bool hold) {
  std::lock_guard<std::mutex> g(watch().lock);
  watch().hold = hold;
}

}  // namespace previewtest
