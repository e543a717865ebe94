// The stream manager as the middleware's tests see it: link-time stand-ins
// (wrapped on the test binaries that link this file, see
// tvapp/TMW/AVSM/CMakeLists.txt) of every entry that the middleware
// calls, each recording its call as a step under the entry's name,
// clearing its out-records and answering (and filling) what a test
// scripts, so that those tests look at their own calls and not through the
// stream manager into the chip. Beside them the host side of the engine
// events (posted from a thread of the stream manager's own) and of the
// scan's previews (answered as a test chooses): avsm_steps_testing.h.
#include "tvapp/TMW/AVSM/avsm_steps_testing.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/AVSM/AVSM.h"

// ---- Entries the middleware calls (AVSM.h) --------------------------------------------
// Each records its call in the journal of empty steps, clears its outputs
// and answers (and fills) what a test scripts, else 0.

VYR_STANDIN(int32_t, AVSM_InitMemory, (uint32_t flag)) {
  // The answer is whatever the step returns: a scripted value, or 0. This entry has no outputs, so
  // recording is all it does.
  return steps::step("AVSM_InitMemory", flag);
}

VYR_STANDIN(int32_t, AVSM_SetRateParameter, (uint32_t rate)) { return steps::step("AVSM_SetRateParameter", rate); }

// Although the pointer is not const, its address goes into the step as an ordinary word, and the
// array keeps what the caller put there.
VYR_STANDIN(int32_t, AVSM_Configure, (uint32_t handle, uint32_t what, uint32_t code, uint32_t* values)) {
  // The values are the caller's configuration: read, not cleared.
  return steps::step("AVSM_Configure", handle, what, code, values);
}

VYR_STANDIN(int32_t, AVSM_SetBtscMode, (uint32_t handle, uint32_t mode)) { return steps::step("AVSM_SetBtscMode", handle, mode); }

VYR_STANDIN(int32_t, AVSM_GetAudioSignalInfo, (uint32_t handle, AudioSignalInfo* info)) {
  // Clearing must come before the step, because the step is what writes a scripted output. In the
  // other order the scripted record would be wiped before the caller saw it.
  steps::clear_outputs(info);
  // The pointer is passed to the step as well, in its parameter position. That position is the
  // index a test uses to script the output, here 1.
  return steps::step("AVSM_GetAudioSignalInfo", handle, info);
}

VYR_STANDIN(int32_t, AVSM_GetAudioStreamStatus,
            (uint32_t handle, uint32_t* coding, uint32_t* channel_mode, uint32_t* third)) {
  // Three separate outputs, scripted one by one under the indexes 1 to 3; those left unscripted
  // read as 0.
  steps::clear_outputs(coding, channel_mode, third);
  return steps::step("AVSM_GetAudioStreamStatus", handle, coding, channel_mode, third);
}

VYR_STANDIN(int32_t, AVSM_GetVideoProperties, (uint32_t handle, AvsmVideoProperties* properties)) {
  steps::clear_outputs(properties);
  return steps::step("AVSM_GetVideoProperties", handle, properties);
}

VYR_STANDIN(int32_t, AVSM_GetVideoMemory, (void** address, uint32_t* size)) {
  // The address is itself an output, so an unscripted call leaves the caller with a null pointer
  // and a size of 0.
  steps::clear_outputs(address, size);
  return steps::step("AVSM_GetVideoMemory", address, size);
}

// ---- Instances and their streams -----------------------------------------------------

VYR_STANDIN(
    int32_t, AVSM_Initialize,
    (int32_t instance, const AvsmDigitalResource* digital, const AvsmAnalogResource* analog, uint32_t* handle)) {
  // Unscripted, the instance opens with the handle the stream manager gives
  // it: module 7 with the instance code in the second byte.
  if (handle) *handle = (static_cast<uint32_t>(instance & 0xFF) << 8) | 7u;
  // The default handle is already in place when the step runs, so an output scripted for index 3
  // replaces it. Only the low byte of the instance code enters the handle: 3 gives 0x0307, and
  // 0x103 would give the same. The two resource records are noted by address, not by content.
  return steps::step("AVSM_Initialize", instance, digital, analog, handle);
}
VYR_STANDIN(int32_t, AVSM_Terminate, (uint32_t handle)) { return steps::step("AVSM_Terminate", handle); }
VYR_STANDIN(int32_t, AVSM_SetInputSource, (uint32_t handle, int32_t board_path)) {
  return steps::step("AVSM_SetInputSource", handle, board_path);
}
VYR_STANDIN(int32_t, AVSM_Start, (uint32_t handle)) { return steps::step("AVSM_Start", handle); }
// The selector is recorded as it comes, without a check, so a test sees exactly which stop the
// caller asked for.
VYR_STANDIN(int32_t, AVSM_Stop, (uint32_t handle, uint32_t selector)) { return steps::step("AVSM_Stop", handle, selector); }
VYR_STANDIN(int32_t, AVSM_EnableStream, (uint32_t handle, int32_t enable)) { return steps::step("AVSM_EnableStream", handle, enable); }
VYR_STANDIN(int32_t, AVSM_EnableSPDIF, (uint32_t handle, int32_t enable)) { return steps::step("AVSM_EnableSPDIF", handle, enable); }
// A step of this entry has nine words whatever the caller passes: handle, transaction, two for the
// channel, the PID flag, three PIDs and the audio kind.
VYR_STANDIN(int32_t, AVSM_SetChannel,
            (uint32_t handle, uint32_t transaction_id, const AvsmChannel* channel, const AvsmSelectedPids* pids,
             uint32_t audio_kind)) {
  // The channel and the PIDs are recorded by value: the caller's records
  // are gone by the time a test looks.
  const AvsmChannel c = channel ? *channel : AvsmChannel{0, 0};
  // Stands in for missing PIDs so that the words after them keep their places.
  const AvsmSelectedPids none{0, 0, 0};
  const AvsmSelectedPids p = pids ? *pids : none;
  // The flag tells a null pointer from a record whose PIDs are all 0. The channel has no such
  // flag: a null channel reads the same as channel 0, 0.
  return steps::step("AVSM_SetChannel", handle, transaction_id, c, pids ? 1u : 0u, p, audio_kind);
}
VYR_STANDIN(int32_t, AVSM_SetAudioChannel, (uint32_t handle, uint32_t audio_pid, uint32_t audio_kind)) {
  return steps::step("AVSM_SetAudioChannel", handle, audio_pid, audio_kind);
}

// ---- Sinks, blanking and mutes -------------------------------------------------------

VYR_STANDIN(int32_t, AVSM_VideoSink, (uint32_t handle, uint32_t sink, uint32_t vcbus)) {
  // Entries that take plain values have nothing to clear. Their words go into the step in
  // parameter order, which is the order the tests compare, so a parameter and its word must move
  // together.
  return steps::step("AVSM_VideoSink", handle, sink, vcbus);
}
VYR_STANDIN(int32_t, AVSM_AudioSink, (uint32_t handle, uint32_t sink, int32_t enable, uint32_t sample_rate)) {
  return steps::step("AVSM_AudioSink", handle, sink, enable, sample_rate);
}
VYR_STANDIN(int32_t, AVSM_SetVideoOutput, (uint32_t handle, uint32_t output, int32_t on)) {
  return steps::step("AVSM_SetVideoOutput", handle, output, on);
}
// The targets word is recorded whole and not split up, so a test compares it with the same value
// that the caller passed.
VYR_STANDIN(int32_t, AVSM_BlankVideo, (uint32_t handle, uint32_t targets, int32_t enable)) {
  return steps::step("AVSM_BlankVideo", handle, targets, enable);
}
VYR_STANDIN(int32_t, AVSM_MuteAudio, (uint32_t handle, uint32_t select, int32_t mute)) {
  return steps::step("AVSM_MuteAudio", handle, select, mute);
}
VYR_STANDIN(int32_t, AVSM_MutePicture, (uint32_t handle, uint32_t select, int32_t mute)) {
  return steps::step("AVSM_MutePicture", handle, select, mute);
}

// ---- Windows and scaling ---------------------------------------------------------------

VYR_STANDIN(int32_t, AVSM_GetScalingMode, (uint32_t handle, uint32_t* mode)) {
  // A caller that goes on without a script sees mode 0, not what its variable held before.
  steps::clear_outputs(mode);
  return steps::step("AVSM_GetScalingMode", handle, mode);
}
VYR_STANDIN(int32_t, AVSM_SetOutputOption, (uint32_t option)) { return steps::step("AVSM_SetOutputOption", option); }
VYR_STANDIN(int32_t, AVSM_GetVideoOutputWindow, (uint32_t handle, uint32_t window, HWL_RECT* rect)) {
  // The whole rectangle is zeroed, so an unscripted window has no height and no width. Code under
  // test that divides by these needs a scripted rectangle.
  steps::clear_outputs(rect);
  return steps::step("AVSM_GetVideoOutputWindow", handle, window, rect);
}
VYR_STANDIN(int32_t, AVSM_SetVideoOutputWindow, (uint32_t handle, uint32_t window, const HWL_RECT* rect)) {
  // The rectangle is recorded by value (two words: top and left, height and width).
  const HWL_RECT r = rect ? *rect : HWL_RECT{0, 0, 0, 0};
  // The structure is spread into words by the step: {1, 2, 3, 4} is recorded as 0x00020001 and
  // 0x00040003. A null rectangle is recorded as two zeros and cannot be told from an empty one.
  return steps::step("AVSM_SetVideoOutputWindow", handle, window, r);
}
VYR_STANDIN(int32_t, AVSM_GetDestnationWindow, (uint32_t handle, uint32_t window, HWL_RECT* rect)) {
  steps::clear_outputs(rect);
  return steps::step("AVSM_GetDestnationWindow", handle, window, rect);
}
// The order of the two handles is part of the record: the main one first, then the other. A caller
// that exchanges them produces a different step.
VYR_STANDIN(int32_t, AVSM_SwapVideoScalers, (uint32_t main_handle, uint32_t pip_handle)) {
  return steps::step("AVSM_SwapVideoScalers", main_handle, pip_handle);
}
VYR_STANDIN(int32_t, AVSM_SetVideoFreeze, (uint32_t handle, int32_t freeze)) {
  return steps::step("AVSM_SetVideoFreeze", handle, freeze);
}
VYR_STANDIN(int32_t, AVSM_GetVideoFreeze, (uint32_t handle, int32_t* freeze)) {
  steps::clear_outputs(freeze);
  return steps::step("AVSM_GetVideoFreeze", handle, freeze);
}

// ---- Signal records ------------------------------------------------------------------------

VYR_STANDIN(int32_t, AVSM_GetVideoSignalInfo, (uint32_t handle, AvsmVideoSignalInfo* info)) {
  steps::clear_outputs(info);
  return steps::step("AVSM_GetVideoSignalInfo", handle, info);
}
VYR_STANDIN(int32_t, AVSM_SetVideoProperties,
            (uint32_t handle, const AvsmVideoSignalInfo* info, const AvsmResolution* resolution)) {
  const AvsmResolution r = resolution ? *resolution : AvsmResolution{0, 0, 0};
  // The resolution goes in both as an address and as three values. The address shows whether the
  // caller passed a record at all, the values stay readable after that record is gone. The signal
  // record is noted by address only.
  return steps::step("AVSM_SetVideoProperties", handle, info, resolution, r);
}
VYR_STANDIN(int32_t, AVSM_IsStandardResolution, (const AvsmVideoSignalInfo* info)) {
  // The result is the answer itself, so an unscripted call says 0. A test that needs another
  // result scripts the answer, not an output.
  return steps::step("AVSM_IsStandardResolution", info);
}
VYR_STANDIN(int32_t, AVSM_IsVideoPresent, (uint32_t handle, uint32_t* present, uint32_t height)) {
  // Presence comes back through the pointer and is separate from the answer: an unscripted call
  // succeeds with 0 and reports 0 as present.
  steps::clear_outputs(present);
  return steps::step("AVSM_IsVideoPresent", handle, present, height);
}
VYR_STANDIN(int32_t, AVSM_GetPictureState, (uint32_t handle, uint32_t* state)) {
  steps::clear_outputs(state);
  return steps::step("AVSM_GetPictureState", handle, state);
}
VYR_STANDIN(int32_t, AVSM_SetInputSignalInfo, (uint32_t handle, const AvsmInputSignalInfo* info)) {
  // Recorded by address, so a test that wants the contents must look at them while the caller's
  // record still exists.
  return steps::step("AVSM_SetInputSignalInfo", handle, info);
}
VYR_STANDIN(int32_t, AVSM_GetInputSignalInfo, (uint32_t handle, uint32_t* valid, AvsmInputSignalInfo* info)) {
  // Both outputs are cleared together, so an unscripted call gives a valid word of 0 next to an
  // empty record. To deliver a record, a test scripts index 1 as well as index 2.
  steps::clear_outputs(valid, info);
  return steps::step("AVSM_GetInputSignalInfo", handle, valid, info);
}

// ---- Sound and picture settings -----------------------------------------------------------

VYR_STANDIN(int32_t, AVSM_SetVolume, (uint32_t handle, uint32_t select, int32_t volume)) {
  return steps::step("AVSM_SetVolume", handle, select, volume);
}
// The tone settings are signed and are passed on without limiting, so negative values such as -3
// reach the step as given.
VYR_STANDIN(int32_t, AVSM_SetBass, (uint32_t handle, int32_t value)) { return steps::step("AVSM_SetBass", handle, value); }
VYR_STANDIN(int32_t, AVSM_SetTreble, (uint32_t handle, int32_t value)) { return steps::step("AVSM_SetTreble", handle, value); }
VYR_STANDIN(int32_t, AVSM_SetBalance, (uint32_t handle, int32_t value)) { return steps::step("AVSM_SetBalance", handle, value); }
VYR_STANDIN(int32_t, AVSM_SetEqualizerPreset, (uint32_t handle, uint32_t preset)) {
  return steps::step("AVSM_SetEqualizerPreset", handle, preset);
}
VYR_STANDIN(int32_t, AVSM_SetVolumeLevelling, (uint32_t handle, int32_t enable)) {
  return steps::step("AVSM_SetVolumeLevelling", handle, enable);
}
VYR_STANDIN(int32_t, AVSM_SetAdvancedAudio, (uint32_t handle, int32_t enable)) {
  return steps::step("AVSM_SetAdvancedAudio", handle, enable);
}
VYR_STANDIN(int32_t, AVSM_GetBtscMode, (uint32_t handle, uint32_t* status)) {
  steps::clear_outputs(status);
  return steps::step("AVSM_GetBtscMode", handle, status);
}
// A flag goes in front of the feature word: a feature of 4 is recorded as 1, 4 and a null pointer
// as 0, 0. Without the flag a feature of 0 would look like no feature.
VYR_STANDIN(int32_t, AVSM_SetDNC3, (uint32_t handle, uint32_t block, uint32_t operation, const uint32_t* feature)) {
  // The feature word is recorded by value (0 without a record).
  return steps::step("AVSM_SetDNC3", handle, block, operation, feature ? 1u : 0u, feature ? *feature : 0u);
}

// ---- Computer and component inputs -----------------------------------------------------------

VYR_STANDIN(int32_t, AVSM_AutoClock, (uint32_t handle, int32_t* clock, AvsmVideoSignalInfo* info)) {
  // Zeroing the record too would take from the caller the values it goes on using after the
  // search.
  steps::clear_outputs(clock);  // the signal record is the caller's: read, not cleared
  return steps::step("AVSM_AutoClock", handle, clock, info);
}
VYR_STANDIN(int32_t, AVSM_AutoPhase, (uint32_t handle, int32_t* phase)) {
  steps::clear_outputs(phase);
  return steps::step("AVSM_AutoPhase", handle, phase);
}
// The position searches move the caller's record: a scripted output
// replaces it, unscripted it stays as it was.
VYR_STANDIN(int32_t, AVSM_AutoSync, (uint32_t handle, AvsmVideoSignalInfo* info)) {
  // The record is still passed to the step, which is what allows a test to script a moved position
  // under index 1.
  return steps::step("AVSM_AutoSync", handle, info);
}
VYR_STANDIN(int32_t, AVSM_YUVAutoSync, (uint32_t handle, AvsmVideoSignalInfo* info)) {
  return steps::step("AVSM_YUVAutoSync", handle, info);
}
VYR_STANDIN(int32_t, AVSM_ApplyVgaAutoSyncOffset, (uint32_t handle)) { return steps::step("AVSM_ApplyVgaAutoSyncOffset", handle); }
VYR_STANDIN(int32_t, AVSM_ClearVCMemory, (uint32_t handle)) { return steps::step("AVSM_ClearVCMemory", handle); }
// There are no words to record, so the step shows just that the question was asked. The reply is
// the answer, 0 unless scripted.
VYR_STANDIN(int32_t, avsm_dbg_ppauto_forced, ()) { return steps::step("avsm_dbg_ppauto_forced"); }

// ---- Photos on the video overlay ----------------------------------------------------------------

VYR_STANDIN(int32_t, avsm_compute_video_scaling,
            (uint32_t source_size, uint32_t destination_size, HWL_RECT* source_window, HWL_RECT* destination_window)) {
  // The windows are the third and fourth arguments, so a test scripts them under the indexes 2 and
  // 3. Unscripted, both come back as zeros.
  steps::clear_outputs(source_window, destination_window);
  return steps::step("avsm_compute_video_scaling", source_size, destination_size, source_window, destination_window);
}
VYR_STANDIN(int32_t, avsm_set_overlay_source,
            (uint32_t handle, uint32_t format, uint32_t flags, const void* source, uint32_t source_position,
             uint32_t source_size, uint32_t destination_position, uint32_t destination_size)) {
  // The picture is recorded by its address and its bytes are not read, so a test may pass a buffer
  // of any size.
  return steps::step("avsm_set_overlay_source", handle, format, flags, source, source_position, source_size,
                     destination_position, destination_size);
}

// ---- Path reconfiguration and display mode ----------------------------------------------------

VYR_STANDIN(int32_t, AVSM_ReconfigureVideoPath,
            (uint32_t handle, int32_t source, uint32_t transaction_id, int32_t input_mode, const InputConfig* config,
             uint32_t destinations)) {
  // The configuration is noted by address and must stay unread here: the test passes a four-byte
  // buffer cast to this type.
  return steps::step("AVSM_ReconfigureVideoPath", handle, source, transaction_id, input_mode, config, destinations);
}
VYR_STANDIN(int32_t, AVSM_RestartCapture, (uint32_t handle)) { return steps::step("AVSM_RestartCapture", handle); }
VYR_STANDIN(int32_t, AVSM_DynSetDisplayMode, (uint32_t handle, uint32_t output, uint32_t code)) {
  return steps::step("AVSM_DynSetDisplayMode", handle, output, code);
}
VYR_STANDIN(int32_t, AVSM_SetPLL, (uint32_t handle, uint32_t output, uint32_t code)) {
  return steps::step("AVSM_SetPLL", handle, output, code);
}
// A non-null array needs at least two words, because the second is read: {0, 258} is recorded as
// 258. A null array is recorded as 0, the same as a platform value of 0.
VYR_STANDIN(int32_t, AVSM_SwitchSetPlatform,
            (uint32_t handle, uint32_t what, uint32_t format, const uint32_t* values)) {
  // The platform value (the second word) is recorded by value.
  return steps::step("AVSM_SwitchSetPlatform", handle, what, format, values ? values[1] : 0u);
}

// ---- The stream manager's engine events ------------------------------------------------------

namespace {
// Atomic because the poster may be installed on one thread while another posts an event. Null
// means that no poster is installed.
std::atomic<AvsmEventPoster> g_poster{nullptr};
}  // namespace

void AVSM_HostSetEventPoster(AvsmEventPoster poster) { g_poster.store(poster); }

int32_t AVSM_HostPostEvent(uint32_t app_handle, uint32_t event, const void* payload, uint32_t length) {
  // Loaded once into a local, so that the null check and the later call use the same function even
  // if the poster is replaced in between.
  const AvsmEventPoster poster = g_poster.load();
  // Both refusals come before a thread is started, so a refused event never reaches the poster.
  // The range includes both ends: 6 and 10 pass, 5 and 11 do not.
  if (!poster || event < AVSM_EVENT_PICTURE_READY || event > AVSM_EVENT_AUDIO_PROPERTY) return -1;
  int32_t result = -1;
  // The lambda refers to this function's locals and to the caller's payload without copying them.
  // That holds only because the thread is joined before the function returns.
  std::thread thread([&] { result = poster(event, app_handle, length, payload); });
  // The join also makes the result written by the other thread visible here. The caller waits the
  // whole time, so it must not hold a lock that the poster needs.
  thread.join();
  return result;
}

// ---- The scan's previews ---------------------------------------------------------------------

namespace {
std::atomic<AvsmHostPreviewAnswer> g_preview_answer{nullptr};
// A callback as the stream manager would make it.
struct PreviewCall {
  // All that is needed to make the callback later is held by value, apart from the context, which
  // stays the caller's pointer and must remain valid until the callback has run or been dropped.
  AvsmPreviewDone done;
  uint32_t audio;
  uint32_t video;
  void* context;
  int32_t major;
  int32_t minor;
  // Makes the record callable, so that it can be given to std::thread directly; the thread then
  // works on its own copy.
  void operator()() const { done(audio, video, context, major, minor); }
};
// Guards both lists below. It is not recursive, so no callback may be run or waited for while it
// is held.
std::mutex g_preview_mutex;
// Threads stay here until AVSM_HostJoinPreviews collects them. Destroying a std::thread that was
// not joined ends the program, so a test that had previews answered at once has to call it.
std::vector<std::thread> g_previews;
std::vector<PreviewCall> g_held;
}  // namespace

void AVSM_HostSetPreviewAnswer(AvsmHostPreviewAnswer answer) { g_preview_answer.store(answer); }

uint32_t AVSM_HostHeldPreviews() {
  std::lock_guard<std::mutex> lock(g_preview_mutex);
  return static_cast<uint32_t>(g_held.size());
}

void AVSM_HostDeliverHeldPreviews() {
  // The held calls are moved out under the lock and run without it, because a callback may play
  // another channel and would then need the same mutex. A preview held back during the delivery
  // goes into the emptied list and waits for the next one.
  std::vector<PreviewCall> calls;
  {
    std::lock_guard<std::mutex> lock(g_preview_mutex);
    calls.swap(g_held);
  }
  // Joining each thread before starting the next keeps the callbacks in order and one at a time.
  for (const PreviewCall& call : calls) std::thread(call).join();
}

void AVSM_HostJoinPreviews() {
  // Taking the threads out first lets the join run without the lock. A callback that plays another
  // channel needs the mutex, and waiting for it with the lock held would never end. A preview it
  // starts that way is not among those waited for here.
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(g_preview_mutex);
    threads.swap(g_previews);
    // Dropped under the same lock as the swap, so no play can slip in between the two. The dropped
    // callbacks are never made.
    g_held.clear();
  }
  for (std::thread& t : threads) t.join();
}

VYR_STANDIN(int32_t, AVSM_PlayChannel,
            (const AvsmPlayRequest* request, AvsmPreviewDone done, void* context, int32_t major, int32_t minor)) {
  // A null request is recorded as an empty one, with zeros for its seven words.
  const AvsmPlayRequest r = request ? *request : AvsmPlayRequest{};
  // The request's fields are recorded by value, followed by the major and minor arguments, so a
  // test can compare the channel in the request with the one passed beside it. The callback and
  // its context are not in the step.
  const int32_t result = steps::step("AVSM_PlayChannel", r.audio_pid, r.video_pid, r.pcr_pid, r.major, r.minor,
                                     r.audio_type, r.tuner, major, minor);
  const AvsmHostPreviewAnswer answer = g_preview_answer.load();
  // The step is already recorded at this point, so a refused play, or one without a callback or an
  // answer function, still shows in the journal but brings no preview.
  if (result != 0 || !done || !answer) return result;
  // The presence words start at 0, which is what the callback gets if the answer function leaves
  // them alone.
  PreviewCall call{done, 0, 0, context, major, minor};
  // Asked on the caller's thread and before the lock is taken, so the answer function may itself
  // call AVSM_HostHeldPreviews.
  const int32_t how = answer(major, minor, &call.audio, &call.video);
  std::lock_guard<std::mutex> lock(g_preview_mutex);
  // The callback may run before this function returns, so the caller must be ready for it before
  // it plays. The thread is started and listed under the lock, so a join at the same moment either
  // finds it or comes before it.
  if (how == 1) g_previews.emplace_back(call);
  // Copied to the end of the list, which keeps the held calls in the order of their plays. With an
  // answer other than 1 or 2 the call is simply forgotten.
  if (how == 2) g_held.push_back(call);
  return result;
}

// Stopping does not touch the preview lists: a held callback can still be delivered afterwards,
// which lets a test check how the caller takes a late answer.
VYR_STANDIN(int32_t, AVSM_StopAndDisconnect, ()) { return steps::step("AVSM_StopAndDisconnect"); }

VYR_STANDIN(int32_t, AVSM_ReleaseScanInstance, ()) { return steps::step("AVSM_ReleaseScanInstance"); }
