// The stream manager's source entries: an instance bound to a viewing
// path, its streams started and stopped, parked for standby and woken, its
// signal records read and written and the digital sound's stream status;
// and the channel entries: a service's channel numbers and PIDs put onto an
// instance with only the parts the change needs restarted, and another
// audio programme of the same service; a new signal or decoded format
// applied to the capture or the decoder's buffers, the video path
// reconfigured for an input, and the channel scan's preview on instance 0.
//
// Every entry checks its handle first (4 when the low byte is not the
// module's, or the instance byte is above 3) and then holds the module
// mutex to its return; the monitor record's mutex is taken inside it. The
// preview holds it only to arm its request, then calls the entries.
#include <cstdio>
#include <cstring>

#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_entry.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/ace/tmw_debug_mask.h"

// The middleware's trace mask, read where the middleware is linked: a
// program with the stream manager alone (its own tests) traces nothing.
extern uint32_t g_tmwDebugMask __attribute__((weak));
#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/DMX/dmx.h"
#include "tvapp/chiplib/audio/adc.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr const char* kAvsmSource = "KOVA/TMW/AVSM/AVSM";
constexpr int32_t kForever = -1;
constexpr uint32_t kStreamAc3 = 0x100;
constexpr uint32_t kStreamMpeg = 0x200;
// The mask is 0x1B. Two of its bits are named further down as kPathSignalPending (0x01) and
// kPathReadBoardSignal (0x10), so binding an instance to a path also drops a signal still waiting
// there and a requested board reading.
constexpr uint32_t kPathFlagsCleared = 0x01 | 0x02 | 0x08 | 0x10;  // 0x04 (format-change blank) stays
constexpr uint32_t kRestartAll = 0xFF;
// A stop selector whose bits already lie inside kRestartAll, so adding it after a transaction
// change alters nothing.
constexpr uint32_t kRestartAudio = 0x06;

// Decides whether AVSM_SetChannel applies new PIDs to live streams or merely stores them, and
// whether AVSM_SetAudioChannel does anything. Standby, stopped and PIDs-stored all count as not
// running.
bool running(const AVSM_INSTANCE_CONTEXT* ctx) {
  return ctx->streamState == AVSM_STREAM_RUNNING || ctx->streamState == AVSM_STREAM_RUNNING_AUDIO_ONLY;
}

// The path's monitor record reports nothing more for the path.
void quiet_monitor(uint32_t path) {
  // A path outside the monitor table, or one whose record has no mutex, is skipped. The record's
  // mutex is released before returning, so no caller here waits for the module mutex while holding
  // it.
  if (path >= AVSM_MONITORS || !g_avsmMonitor[path].mutex) return;
  AVSM_MONITOR* monitor = &g_avsmMonitor[path];
  VyrCore_MutexLock(monitor->mutex, kForever);
  monitor->monitorState = AVSM_MONITOR_IDLE;
  VyrCore_MutexUnlock(monitor->mutex);
}

// An undefined weak symbol has a null address, so the address must be tested before the mask is
// read. Swapping the two operands would dereference null in a program linked without the
// middleware.
bool traced() { return &g_tmwDebugMask != nullptr && (g_tmwDebugMask & TMW_DEBUG_TRACE) != 0; }

}  // namespace

// ---- Source assignment, start and stop -----------------------------------------------------------

int32_t AVSM_SetInputSource(uint32_t handle, int32_t board_path) {
  // Handle 0 is accepted here as a request to unbind the path. Any other handle must resolve to an
  // instance.
  if (handle != 0 && !avsm_entry_instance(handle)) return AVSM_ERROR_BAD_HANDLE;
  if (!gpAVSM || board_path < 0 || static_cast<uint32_t>(board_path) >= AVSM_PATHS) return AVSM_SUCCESS;
  const uint32_t path = static_cast<uint32_t>(board_path);
  quiet_monitor(path);
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  // The previous owner's format-change blank is ended first, because it is found through
  // pathInstance, which both branches below overwrite. The blank's flag is also the one bit the
  // mask above leaves standing.
  if (gpAVSM->pathInstance[path] >= 0)
    avsm_blank_for_format_change(static_cast<uint32_t>(gpAVSM->pathInstance[path]), 0);
  if (handle == 0) {
    gpAVSM->pathInstance[path] = -1;
    return AVSM_SUCCESS;
  }
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  gpAVSM->pathInstance[path] = static_cast<int32_t>(ctx->instance);
  AVSM_PATH_STATE& state = gpAVSM->pathState[path];
  state.flags &= ~kPathFlagsCleared;
  state.startCounter = 0;
  state.avMute = 0;
  ctx->SourcePath = path;
  // With the id back at 0, the next AVSM_SetChannel carrying a non-zero id counts as a new
  // transaction and asks for a full restart, unless AVSM_ReconfigureVideoPath has stored that same
  // id in between.
  ctx->transactionId = 0;
  ctx->VideoSignalInfo = VideoSignalInfo{};
  ctx->AudioSignalInfo = AudioSignalInfo{};
  return AVSM_SUCCESS;
}

int32_t AVSM_Start(uint32_t handle) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  if (ctx->graphType == AVSM_GRAPH_DIGITAL) {
    avsm_start_digital(ctx);
  } else {
    avsm_start_analog(ctx);
  }
  return AVSM_SUCCESS;
}

int32_t AVSM_Stop(uint32_t handle, uint32_t selector) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  // Nothing is running in these two states, so a repeated stop is harmless. Standby is not among
  // them: a stop in standby still reaches the graph's stop routine.
  if (ctx->streamState == AVSM_STREAM_PIDS_STORED || ctx->streamState == AVSM_STREAM_STOPPED) return AVSM_SUCCESS;
  if (ctx->graphType == AVSM_GRAPH_DIGITAL) {
    avsm_stop_digital(ctx, selector);
  } else {
    avsm_stop_analog(ctx, selector);
  }
  return AVSM_SUCCESS;
}

// 1 parks the instance for standby (picture off, state 4, no PIDs), 0 wakes
// it (picture on, state 3).
int32_t AVSM_EnableStream(uint32_t handle, int32_t enable) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  ctx->captureReportWord = 0;
  if (enable) {
    ctx->streamState = AVSM_STREAM_STANDBY;
    ctx->frameReports = 0;
    ctx->fieldReports = 0;
    // The PIDs are forgotten here and waking does not bring them back, so a woken instance needs
    // AVSM_SetChannel before AVSM_Start.
    ctx->audioPid = ctx->videoPid = ctx->pcrPid = 0;
    avsm_disable_picture(ctx);
  } else {
    avsm_enable_picture(ctx);
    // Waking ends in stopped, not running. The next AVSM_SetChannel therefore takes its storing
    // branch, and the streams wait for AVSM_Start.
    ctx->streamState = AVSM_STREAM_STOPPED;
  }
  return AVSM_SUCCESS;
}

// ---- Signal information ----------------------------------------------------------------------------

// The middleware's record holds the stream manager's signal information.
static_assert(sizeof(AvsmVideoSignalInfo) >= sizeof(VideoSignalInfo));

int32_t AVSM_GetVideoSignalInfo(uint32_t handle, AvsmVideoSignalInfo* info) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  if (!info) return AVSM_ERROR_UNKNOWN_CODE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  // Copies just the manager's part, which the assertion above proves will fit. If the caller's
  // record is larger, its remaining bytes keep their old contents.
  std::memcpy(info, &ctx->VideoSignalInfo, sizeof(VideoSignalInfo));
  return AVSM_SUCCESS;
}

int32_t AVSM_GetAudioSignalInfo(uint32_t handle, AudioSignalInfo* info) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  if (!info) return AVSM_ERROR_UNKNOWN_CODE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  // On a digital graph the call still succeeds but leaves the caller's record untouched, so the
  // caller should initialise it beforehand.
  if (ctx->graphType == AVSM_GRAPH_ANALOG) *info = ctx->AudioSignalInfo;
  return AVSM_SUCCESS;
}

int32_t AVSM_SetAudioSignalInfo(uint32_t handle, const AudioSignalInfo* info) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  if (!info) return AVSM_ERROR_UNKNOWN_CODE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  if (ctx->graphType == AVSM_GRAPH_ANALOG) ctx->AudioSignalInfo = *info;
  return AVSM_SUCCESS;
}

// An instance without its TV sound connected has no decoder to read: it
// reports as an analogue one does.
int32_t AVSM_GetAudioStreamStatus(uint32_t handle, uint32_t* coding, uint32_t* channel_mode, uint32_t* third) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  // These defaults are what the caller gets for an analogue graph, a missing decoder, a failed
  // read or a stream type other than the two handled below. Both handled types give a mode of at
  // least 1, so mode 0 means no stream was recognised.
  uint32_t c = 2, mode = 0, code = 0;
  const AVSM_DIGITAL_AUDIO_DECODE* pcm = ctx->graphType == AVSM_GRAPH_DIGITAL ? ctx->graph.digital.pcmDecode : nullptr;
  if (pcm) {
    uint32_t adcType = 0;
    HwlAdcStreamStatus adcStatus{};
    if (AVSM_TRY_AS("HwlAdc_GetStreamStatus(gpAVSM->instanceContext[instance].graph.digital.pcmDecode->hAdc, "
                    "&adcType, &adcStatus)",
                    HwlAdc_GetStreamStatus(pcm->hAdc, &adcType, &adcStatus)) == 0) {
      const uint32_t* w = adcStatus.w;
      if (adcType == kStreamAc3) {
        c = 3;
        // Values 3 to 7 pass through, 0 and 1 both become 1, and everything else becomes 2. For
        // example 0 gives 1, 6 gives 6 and 9 gives 2.
        mode = w[3] <= 1 ? 1 : (w[3] >= 3 && w[3] <= 7) ? w[3] : 2;
        code = w[0] <= 2 ? w[0] : 3;
      } else if (adcType == kStreamMpeg) {
        c = 2;
        mode = (w[7] == 2 || w[7] == 3) ? 1 : 2;
        // Swaps 0 and 1, keeps 2 and turns the rest into 3, so the result stays within 0 to 3 as
        // in the branch above. For example a word of 1 gives 0 and a word of 5 gives 3.
        code = w[4] == 1 ? 0 : w[4] == 0 ? 1 : w[4] == 2 ? 2 : 3;
      }
    }
  }
  if (coding) *coding = c;
  if (channel_mode) *channel_mode = mode;
  if (third) *third = code;
  return AVSM_SUCCESS;
}

// ---- Channels ----------------------------------------------------------------------------------

int32_t AVSM_SetChannel(uint32_t handle, uint32_t transaction_id, const AvsmChannel* channel,
                        const AvsmSelectedPids* pids, uint32_t audio_kind) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  // A null channel keeps the numbers the instance already has, which lets a caller change PIDs
  // alone.
  const AvsmChannel c = channel ? *channel : AvsmChannel{ctx->channelMajor, ctx->channelMinor};
  if (traced())
    std::fprintf(stderr, "{ TMW:Channel: Major = %ld Minor = %ld }\n", static_cast<long>(c.major),
                 static_cast<long>(c.minor));
  uint32_t restart = 0;
  // A new id means a different tuning, so the monitor is silenced before the old streams go and
  // all parts are marked for restart. With an unchanged id, just the differences found below cause
  // a stop.
  if (transaction_id != ctx->transactionId) {
    quiet_monitor(ctx->SourcePath);
    restart = kRestartAll;
  }
  ctx->transactionId = transaction_id;
  ctx->channelMajor = c.major;
  ctx->channelMinor = c.minor;
  // A digital instance given no PIDs takes the channel numbers and the id and keeps its streams as
  // they are.
  if (pids && ctx->graphType == AVSM_GRAPH_DIGITAL) {
    if (traced()) {
      std::fprintf(stderr, "{ TMW:PIDS: Audio = %lu (0x%lX) Video = %lu (0x%lX) PCR = %lu (0x%lX) }\n",
                   static_cast<unsigned long>(pids->audio_pid), static_cast<unsigned long>(pids->audio_pid),
                   static_cast<unsigned long>(pids->video_pid), static_cast<unsigned long>(pids->video_pid),
                   static_cast<unsigned long>(pids->pcr_pid), static_cast<unsigned long>(pids->pcr_pid));
    }
    if (running(ctx)) {
      if (audio_kind != ctx->audioType) restart |= kRestartAudio;
      // Video is restarted when it appears where there was none. A change from one video PID to
      // another within the same transaction adds no stop bit and is left to avsm_set_pids.
      if (ctx->videoPid == AVSM_NO_PID && pids->video_pid != AVSM_NO_PID) restart |= AVSM_STOP_VIDEO;
      // The order matters: the stop runs while the context still describes the old streams, and
      // the PIDs and sound kind are replaced before the start so that it finds the new ones. The
      // start is called even when nothing was stopped.
      if (restart) avsm_stop_digital(ctx, restart);
      avsm_set_pids(ctx, pids);
      ctx->audioType = audio_kind;
      avsm_start_digital(ctx);
    } else {
      // Nothing is live, so the values are only recorded. AVSM_Start must follow, and until then
      // AVSM_Stop has nothing to do.
      ctx->streamState = AVSM_STREAM_PIDS_STORED;
      ctx->audioType = audio_kind;
      ctx->audioPid = pids->audio_pid;
      ctx->videoPid = pids->video_pid;
      ctx->pcrPid = pids->pcr_pid;
      ctx->noVideo = pids->video_pid == AVSM_NO_PID ? AVSM_NO_VIDEO : 0;
    }
  } else if (ctx->graphType == AVSM_GRAPH_ANALOG) {
    const uint32_t input = ctx->InputConfig.InputKind;
    // For these inputs the signal record is reset to the one supplied with the input
    // configuration, which AVSM_ReconfigureVideoPath stored. Other inputs keep the record they
    // have.
    if (input == 1 || input == BCM_INPUT_KIND_TUNER) ctx->VideoSignalInfo = ctx->InputConfig.VideoSignalInfo;
    ctx->streamState = AVSM_STREAM_PIDS_STORED;
  }
  return AVSM_SUCCESS;
}

int32_t AVSM_SetAudioChannel(uint32_t handle, uint32_t audio_pid, uint32_t audio_kind) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  // An instance that is not running ignores the request and does not keep the PID, so the caller
  // has to give it again through AVSM_SetChannel.
  if (ctx->graphType != AVSM_GRAPH_DIGITAL || !running(ctx)) return AVSM_SUCCESS;
  // A new sound kind needs the sound parts stopped and started around the change. With the same
  // kind the PID is swapped without any stop, and in both cases the stop selector leaves the other
  // parts alone.
  if (audio_kind != ctx->audioType) {
    avsm_stop_digital(ctx, kRestartAudio);
    ctx->audioType = audio_kind;
    avsm_start_digital(ctx);
  }
  avsm_set_audio_pid(ctx, audio_pid);
  return AVSM_SUCCESS;
}

// ---- Video properties ------------------------------------------------------------------------------

namespace {

constexpr uint32_t kPathSignalPending = 0x01;
constexpr uint32_t kPathReadBoardSignal = 0x10;
constexpr uint32_t kFrameInterlaced = 3;
constexpr uint32_t kFrameProgressive = 5;
constexpr uint32_t kAspect4x3 = 2;
constexpr uint32_t kAspect16x9 = 3;
constexpr uint32_t kHdmiStatusRegister = 0xE016;

// The flag word of the instance's path (a word of no path for an instance
// bound to none).
uint32_t& path_flags(const AVSM_INSTANCE_CONTEXT* ctx) {
  // Callers get a reference and may set bits through it. The stand-by word is zeroed on each call,
  // so such bits do not survive, and an unbound instance never appears to have a pending signal.
  // AVSM_SetVideoProperties relies on that when it indexes pathState after testing the flag.
  static uint32_t unbound = 0;
  if (ctx->SourcePath >= AVSM_PATHS) {
    unbound = 0;
    return unbound;
  }
  return gpAVSM->pathState[ctx->SourcePath].flags;
}

}  // namespace

// Applies a format to whichever graph the instance has: the decoder's buffers for digital, the
// capture for analogue. The signal comes from the path's pending record if there is one, else from
// the caller, else from the instance's current record. The digital branch works from the
// resolution instead.
int32_t AVSM_SetVideoProperties(uint32_t handle, const AvsmVideoSignalInfo* info, const AvsmResolution* resolution) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  const uint32_t instance = ctx->instance;
  uint32_t& flags = path_flags(ctx);
  // Reads the middleware's record in the layout that AVSM_GetVideoSignalInfo copies out.
  const auto* given = reinterpret_cast<const VideoSignalInfo*>(info);
  VideoSignalInfo signal{};
  bool pending = false;
  if (flags & kPathSignalPending) {
    // Taking the pending signal consumes it. The branches that cannot use it yet set the flag
    // again so that a later call retries.
    flags &= ~kPathSignalPending;
    signal = gpAVSM->pathState[ctx->SourcePath].signalInfo;
    pending = true;
    if (!given && !avsm_use_full_capture(instance, &signal)) {
      ctx->VideoSignalInfo.Unsupported = 1;
      // The refused signal is dropped and the blank ended if it is muted itself or the instance
      // was not muted. An unmuted signal arriving at a muted instance is kept pending instead.
      if (signal.VideoMuted || ctx->VideoSignalInfo.VideoMuted != 1) {
        avsm_blank_for_format_change(instance, 0);
      } else {
        flags |= kPathSignalPending;
      }
      return AVSM_ERROR_UNKNOWN_CODE;
    }
  } else {
    signal = given ? *given : ctx->VideoSignalInfo;
  }

  bool end_blank = false;
  if (ctx->graphType == AVSM_GRAPH_DIGITAL) {
    const AvsmResolution f = resolution ? *resolution : AvsmResolution{0, 0, 0};
    // Without a resolution, or with a zero dimension, the signal record stays as it was, yet the
    // buffers are still configured and the last decoded format is still overwritten with the given
    // values.
    if (f.width != 0 && f.height != 0) {
      VideoSignalInfo& v = ctx->VideoSignalInfo;
      VideoSignalInfo board{};
      const bool known = BCM_GetInputVideoSignalInfo(static_cast<int32_t>(ctx->SourcePath), &board) == 0;
      v.VideoWindow.top = known ? board.VideoWindow.top : 0;
      v.VideoWindow.left = known ? board.VideoWindow.left : 0;
      v.VideoWindow.width = static_cast<uint16_t>(f.width);
      // An interlaced window is measured in field lines. The preview's {1, 1920, 1080} gives a
      // height of 540, frame type 3 and, from the full height of 1080, aspect 3; {0, 720, 480}
      // gives 480, 5 and 2.
      v.VideoWindow.height = static_cast<uint16_t>(f.scan ? f.height / 2 : f.height);
      v.FrameType = f.scan ? kFrameInterlaced : kFrameProgressive;
      v.VideoAspectRatio = (f.height == 720 || f.height == 1080) ? kAspect16x9 : kAspect4x3;
      BCM_SetInputVideoSignalInfo(static_cast<int32_t>(ctx->SourcePath), &v);
    }
    const AVSM_PICTURE_SIZE size{static_cast<uint16_t>(f.width), static_cast<uint16_t>(f.height)};
    avsm_config_digital_video_buffers(handle, &size);
    ctx->lastDecodedFormat[0] = f.scan;
    ctx->lastDecodedFormat[1] = f.width;
    ctx->lastDecodedFormat[2] = f.height;
  } else {
    if (!avsm_use_full_capture(instance, &signal)) {
      ctx->VideoSignalInfo.Unsupported = 1;
      // The flag is restored just for a caller that passed its own record, because the check
      // further up has already dealt with a pending signal that came without one.
      if (given && pending) flags |= kPathSignalPending;
      return AVSM_ERROR_UNKNOWN_CODE;
    }
    if (ctx->InputConfig.InputKind == BCM_INPUT_KIND_HDMI) {
      VideoSignalInfo board{};
      // When the colour spaces differ, the board's whole record replaces the signal, mute state
      // included. The mute test must therefore come after this.
      if (BCM_GetInputVideoSignalInfo(static_cast<int32_t>(ctx->SourcePath), &board) == 0 &&
          board.ColorSpaceFormat != signal.ColorSpaceFormat) {
        signal = board;
      }
      // A reported mute is believed only while bit 0 of the status register is set; otherwise the
      // signal is treated as unmuted.
      if (signal.VideoMuted == 1 && (VyrCore_ReadReg8(0, kHdmiStatusRegister) & 1) == 0) signal.VideoMuted = 0;
    }
    if (signal.VideoMuted == 1) {
      // The blank starts on the change to muted, so repeated muted reports do not start it again.
      // The capture keeps its settings until an unmuted signal arrives.
      if (ctx->VideoSignalInfo.VideoMuted == 0) {
        ctx->VideoSignalInfo.VideoMuted = 1;
        avsm_blank_for_format_change(instance, 1);
      }
      return AVSM_SUCCESS;
    }
    // The end of the mute is only noted here. The blank is lifted at the bottom, after the capture
    // has been reconfigured, so the picture does not return with the old settings.
    if (ctx->VideoSignalInfo.VideoMuted == 1) {
      ctx->VideoSignalInfo.VideoMuted = 0;
      end_blank = true;
    }
    ConfigVideoCaptureProperties(handle, &signal);
    AVSM_ClearVCMemory(handle);
  }
  if ((end_blank || pending) && (path_flags(ctx) & AVSM_PATH_FORMAT_BLANK)) avsm_blank_for_format_change(instance, 0);
  return AVSM_SUCCESS;
}

// ---- Re-configuring a video path --------------------------------------------------------------------

namespace {

constexpr int32_t kPathDigitalInput = 1;
constexpr int32_t kPathClearPicture = 2;
constexpr int32_t kPathPicture = 4;
constexpr uint32_t kScalingParamProperty = 38;
constexpr uint32_t kDmxSettingsBuilt = 11;

// Callers put the vertical value in the low half and the horizontal one in the high half: top 16
// and left 32 give 0x00200010. Widening before the shift keeps a high value of 0x8000 or more from
// overflowing a signed int.
uint32_t pack_words(uint16_t low, uint16_t high) {
  return static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16);
}

// The transport input's settings from the input configuration's words.
void set_transport_input(AVSM_INSTANCE_CONTEXT* ctx, const InputConfig* config) {
  // The configuration is copied into words rather than read through a cast pointer, which avoids
  // an aliasing violation. Indexes up to 11 are read, so the structure must hold at least twelve
  // words.
  uint32_t w[sizeof(InputConfig) / 4];
  std::memcpy(w, config, sizeof w);
  // Two words select one of four values: w[2] equal to 2 gives 8 or 1, anything else gives 16 or
  // 2, the first of each pair when w[1] is 1.
  const uint32_t mode = w[2] == 2 ? (w[1] == 1 ? 8u : 1u) : (w[1] == 1 ? 16u : 2u);
  const uint32_t settings[kDmxSettingsBuilt] = {w[3], w[4], w[5], w[11], w[7], w[8], w[9], w[10], w[11], mode, 2};
  // A digital instance with its own demultiplexer configures that one; all others fall back to the
  // module's shared handle.
  const uint32_t dmx =
      ctx->graphType == AVSM_GRAPH_DIGITAL && ctx->graph.digital.demux ? *ctx->graph.digital.demux : gpAVSM->dmxHandle;
  AVSM_TRY(DMX_SetInputSettings(dmx, settings));
  // The old PIDs mean nothing on a new input. Clearing them also makes a running instance's next
  // AVSM_SetChannel see video appear and restart it.
  ctx->audioPid = ctx->videoPid = ctx->pcrPid = AVSM_NO_PID;
}

void show_picture(uint32_t flags, const AvsmPictureConfig* picture) {
  const uint32_t window = (flags & 2) ? AVSM_VIDEOOUTPUT_PIP : AVSM_VIDEOOUTPUT_PRIMARY;
  // Selector 2 follows the window's own scaling mode; every other value fills the window.
  const uint32_t mode =
      picture->scalingSelector == 2 ? gpAVSM->videoOutput[window].graph.config.scalingMode : AVSM_SCALING_FILL;
  HWL_RECT crop{}, dst{};
  avsm_compute_video_scaling(picture->ImageWidth, picture->ImageHeight, window, mode, &crop, &dst);
  avsm_set_overlay_source(0, 0, flags, picture, pack_words(crop.top, crop.left), pack_words(crop.height, crop.width),
                          pack_words(dst.top, dst.left), pack_words(dst.height, dst.width));
  BCM_ApplyPathProperty(0, kScalingParamProperty);
}

}  // namespace

int32_t AVSM_ReconfigureVideoPath(uint32_t handle, int32_t source, uint32_t transaction_id, int32_t input_mode,
                                  const InputConfig* config, uint32_t destinations) {
  if (handle != 0 && !avsm_entry_instance(handle)) return AVSM_ERROR_BAD_HANDLE;
  if (!gpAVSM) return AVSM_SUCCESS;
  // With handle 0 the switch below can still act, borrowing instance 0 for the demultiplexer
  // choice, but the function returns before storing the caller's parameters in the context.
  AVSM_INSTANCE_CONTEXT* ctx = handle ? avsm_entry_instance(handle) : &gpAVSM->instanceContext[0];
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  const uint32_t window = (destinations & 2) ? AVSM_VIDEOOUTPUT_PIP : AVSM_VIDEOOUTPUT_PRIMARY;
  switch (input_mode) {
    case kPathDigitalInput:
      if (config) set_transport_input(ctx, config);
      break;
    case kPathClearPicture: gpAVSM->videoOutput[window].graph.pictureSourceKind = 0; break;
    case kPathPicture:
      // The configuration is the picture's.
      if (config) show_picture(destinations, reinterpret_cast<const AvsmPictureConfig*>(config));
      break;
    // These modes need no extra work and are simply recorded below. An unlisted mode is refused
    // before anything has been stored.
    case 0:
    case 240:
    case 241:
    case 242:
    case 244: break;
    default: return AVSM_ERROR_UNKNOWN_CODE;
  }
  if (handle == 0) return AVSM_SUCCESS;
  ctx->videoPathArg = static_cast<uint32_t>(source);
  ctx->transactionId = transaction_id;
  ctx->windowFlags = destinations;
  // In picture mode the pointer refers to a picture configuration, so copying it as an input
  // configuration would fill the context with unrelated data.
  if (input_mode != kPathPicture && config) {
    ctx->InputConfig = *config;
    ctx->VideoSignalInfo = config->VideoSignalInfo;
    ctx->AudioSignalInfo = config->AudioSignalInfo;
  }
  gpAVSM->videoOutput[window].graph.LbOptions.features = 0;
  const uint32_t input = ctx->InputConfig.InputKind;
  // The range check guards the array index for an unbound instance. AVSM_SetInputSource clears
  // this flag, so the path has to be bound before it is reconfigured.
  if ((input == BCM_INPUT_KIND_COMPONENT || input == BCM_INPUT_KIND_VGA) && ctx->SourcePath < AVSM_PATHS)
    gpAVSM->pathState[ctx->SourcePath].flags |= kPathReadBoardSignal;
  return AVSM_SUCCESS;
}

// ---- The scan's preview ----------------------------------------------------------------------------

int32_t AVSM_PlayChannel(const AvsmPlayRequest* request, AvsmPreviewDone done, void* context, int32_t major,
                         int32_t minor) {
  if (!gpAVSM || !request) return AVSM_SUCCESS;
  const uint32_t handle = avsm_handle_of(0);
  // The scan's request carries no transaction of its own.
  const uint32_t transaction = 0;
  {
    VyrCoreMutexGuard hold(gpAVSM->mutex);
    // The request is armed before any stream can start, and the lock is released because the
    // entries below take it themselves. The callback and its context are stored beyond this call.
    // The major and minor arguments are kept here, while the channel set below uses the request's
    // own numbers.
    gpAVSM->playRequest = AVSM_PLAY_REQUEST{1, done, context, major, minor, 0};
  }
  // Binding comes first because it resets the path's flags and the signal records that the next
  // call fills. The id is 0 in both calls, so AVSM_SetChannel sees no new transaction; on an idle
  // instance it stores the PIDs and AVSM_Start then uses that state. Results of the individual
  // steps are not passed on.
  AVSM_SetInputSource(handle, request->tuner);
  AVSM_ReconfigureVideoPath(handle, 0, transaction, kPathDigitalInput, &request->input, 1);
  AVSM_VideoSink(handle, AVSM_VIDEOSINK_CONNECT_PRIMARY, 0);
  // The buffers are set up for 1920 by 1080 interlaced before the stream's real format has been
  // decoded.
  const AvsmResolution hd{1, 1920, 1080};
  AVSM_SetVideoProperties(handle, nullptr, &hd);
  AVSM_AudioSink(handle, AVSM_AUDIOSINK_CONNECT_TV, 1, 0);
  const AvsmChannel channel{request->major, request->minor};
  const AvsmSelectedPids pids{request->audio_pid, request->video_pid, request->pcr_pid};
  AVSM_SetChannel(handle, transaction, &channel, &pids, request->audio_type);
  AVSM_Start(handle);
  return AVSM_SUCCESS;
}
