// The stream manager's format-change reports. Three producers: the video
// decoder's resolution change of a digital instance (engine event 8 with
// the decoded picture's properties), the capture's mode detection of a
// component or VGA input (event 9), and board control's HDMI information
// event (events 9 and 10). Each keeps the instance's or the path's signal
// record, tells board control, blanks the picture across the change where
// needed and posts to the engine queue of the instance's path. All three
// run on foreign threads and do all their work under the module mutex.
#include <cstdio>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/hdmi/bcm_hdmi.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_entry.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/ace/ace_queue.h"
#include "tvapp/TMW/ace/ace_types.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/TMW/ace/tmw_handle_map.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr uint32_t kPostUnused = 1;
constexpr uint32_t kPostRetrySleep = 1;
constexpr uint32_t kInterlaced = 3;
constexpr uint32_t kProgressive = 5;
constexpr uint32_t kRate7 = 7;  // the decoder's frame-rate code 7
constexpr uint32_t kSourcePatternGenerator = 14;

// The display's output format bits and their families.
constexpr uint32_t kOutputPs2 = 0x0001;
constexpr uint32_t kOutputDvi = 0x0002 | 0x2000;
constexpr uint32_t kOutput656 = 0x0004;
constexpr uint32_t kOutputHd = 0x0008;

// The capture's mode-detection report kinds.
constexpr uint32_t kModeLost = 0;
constexpr uint32_t kModeDetected = 0x400;
constexpr uint32_t kModeRestarted = 0x401;
constexpr uint32_t kModeFlagVsync = 1u << 0, kModeFlagHsync = 1u << 1, kModeFlagInterlaced = 1u << 2;

void post(const AVSM_INSTANCE_CONTEXT* ctx, uint32_t event, const void* payload, uint32_t length) {
  const uint32_t queue = handle_2_instance(ctx->handle, ACE_MODULE_TMW);
  Ace_PostEvent(event, queue, kPostUnused, length, payload, nullptr, kPostRetrySleep);
}

void post_vc_property(const AVSM_INSTANCE_CONTEXT* ctx, uint32_t kind, uint32_t valid) {
  const AvsmVcVideoProperty payload{ctx->transactionId, kind, valid};
  post(ctx, AVSM_EVENT_VC_VIDEO_PROPERTY, &payload, sizeof payload);
}

uint32_t clamped_aspect(uint32_t code) { return code >= 1 && code <= 3 ? code : 2; }

uint32_t instance_number(const AVSM_INSTANCE_CONTEXT* ctx) {
  return static_cast<uint32_t>(ctx - gpAVSM->instanceContext);
}

// The instance a path plays, or null.
AVSM_INSTANCE_CONTEXT* path_instance(uint32_t path) {
  if (!gpAVSM || path >= AVSM_PATHS) return nullptr;
  const int32_t instance = gpAVSM->pathInstance[path];
  if (instance < 0 || static_cast<uint32_t>(instance) >= AVSM_INSTANCES) return nullptr;
  return &gpAVSM->instanceContext[instance];
}

bool same(const VideoSignalInfo& a, const VideoSignalInfo& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The display format for a decoded picture, the output bits' families
// applied in order, a later one overriding an earlier; *width and *height
// become 1920 x 1080 where the family shows any other size as that.
uint32_t display_format(uint32_t bits, uint32_t* width, uint32_t* height, bool progressive, uint32_t rate) {
  const uint32_t W = *width, H = *height;
  const auto is = [&](uint32_t w, uint32_t h) { return W == w && H == h; };
  const bool rate7 = rate == kRate7;
  uint32_t format = 0;
  if (bits & kOutputPs2) {
    format = is(720, 480)     ? 2
             : is(640, 480)   ? 1
             : is(720, 576)   ? 4
             : is(800, 600)   ? 5
             : is(1024, 768)  ? 6
             : is(1280, 720)  ? 7
             : is(1920, 1080) ? 10
                              : 2;
  }
  if (bits & kOutputDvi) {
    format = is(1024, 768) ? 19 : is(1280, 720) ? 20 : is(1920, 1080) ? 23 : progressive ? 15 : 14;
  }
  if (bits & kOutputHd) {
    if (H == 480) {
      format = progressive ? (rate7 ? 40 : 41) : (rate7 ? 38 : 39);
    } else if (is(960, 540)) {
      format = 42;
    } else if (is(720, 576)) {
      format = 4;
    } else if (is(1280, 720)) {
      format = rate7 ? 46 : 48;
    } else {
      format = rate7 ? 49 : 51;
      *width = 1920;
      *height = 1080;
    }
  }
  if (bits & kOutput656) {
    if (H == 480) {
      format = progressive ? 32 : 29;
    } else if (is(960, 540) || is(720, 576)) {
      format = 32;
    } else if (is(1280, 720)) {
      format = 35;
    } else {
      format = 37;
      *width = 1920;
      *height = 1080;
    }
  }
  return format;
}

bool same_rate_family(uint32_t a, uint32_t b) {
  const auto family = [](uint32_t r) { return r == 1 || r == 2 ? 1 : r == 4 || r == 5 ? 4 : r >= 7 && r <= 9 ? 7 : 0; };
  return a == b || (family(a) != 0 && family(a) == family(b));
}

}  // namespace

// ---- The decoder's resolution change -------------------------------------------------------------

int VideoDecoderResolutionChangeCallback(void* instance, void* payload) {
  auto* ctx = static_cast<AVSM_INSTANCE_CONTEXT*>(instance);
  const auto* report = static_cast<const uint32_t*>(payload);
  if (!gpAVSM || !ctx || !report) return 0;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  uint32_t width = report[0] & 0xFFFF;
  uint32_t height = report[0] >> 16;
  if (width == 704) width = 720;
  const uint32_t aspect = report[3] & 0xF;
  const uint32_t rate = (report[3] >> 4) & 0xF;
  const bool progressive = (report[3] >> 26) & 1;

  AvsmVideoProperties p{};
  p.transaction_id = ctx->transactionId;
  const AVSM_VIDEO_OUTPUT_GRAPH* display =
      ctx->graph.digital.videoDisplay[(ctx->windowFlags & 1) ? AVSM_VIDEOOUTPUT_PRIMARY : AVSM_VIDEOOUTPUT_PIP];
  p.width = width;
  p.height = height;
  if (display) {
    p.video_resolution = display->config.videoResolution;
    p.display_aspect = display->config.aspectRatio;
    p.display_format = display_format(display->config.outputFormat, &p.width, &p.height, progressive, rate);
  }
  p.aspect_code = aspect;
  p.interlaced = progressive ? 0 : 1;
  p.frame_rate_code = rate;
  p.channel_major = ctx->channelMajor;
  p.channel_minor = ctx->channelMinor;
  p.buffer_mismatch =
      (height == 480 && ctx->pictureBufferClass == 2) || (height != 480 && ctx->pictureBufferClass == 1);
  const uint32_t kept_changed = ctx->videoProperties.signal_changed;
  ctx->videoProperties = p;
  ctx->videoProperties.signal_changed = kept_changed;

  VideoSignalInfo signal = ctx->VideoSignalInfo;
  VideoSignalInfo board{};
  if (BCM_GetInputVideoSignalInfo(static_cast<int32_t>(ctx->SourcePath), &board) == 0) {
    signal.VideoWindow.top = board.VideoWindow.top;
    signal.VideoWindow.left = board.VideoWindow.left;
  }
  signal.VideoWindow.width = static_cast<uint16_t>(width);
  signal.VideoWindow.height = static_cast<uint16_t>(progressive ? height : height / 2);
  signal.FrameType = progressive ? kProgressive : kInterlaced;
  signal.VideoAspectRatio = clamped_aspect(aspect);
  const bool changed = !same(signal, ctx->VideoSignalInfo);
  if (changed) {
    signal.HdmiReport = 1;
    ctx->VideoSignalInfo = signal;
    BCM_SetInputVideoSignalInfo(static_cast<int32_t>(ctx->SourcePath), &signal);
  }
  AvsmVideoProperties event = p;
  event.aspect_code = clamped_aspect(aspect);
  event.signal_changed = changed ? 1 : 0;
  post(ctx, AVSM_EVENT_VIDEO_PROPERTY, &event, sizeof event);
  return 0;
}

// ---- The capture's mode detection -----------------------------------------------------------------

int32_t avsm_is_graphics_mode(uint32_t code) {
  if (code & 0x8000) return 1;
  if ((code >= 1 && code <= 41) || code == 43 || code == 48 || code == 58) return 1;
  if ((code >= 256 && code <= 260) || code == 513) return 1;
  return 0;
}

void VideoCaptureModeDetectCallback(void* cookie, uint32_t* report, uint32_t, uint32_t) {
  const uint32_t path = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cookie));
  if (!gpAVSM || !report) return;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  AVSM_INSTANCE_CONTEXT* ctx = path_instance(path);
  if (!ctx || ctx->transactionId == 0 || ctx->graphType != AVSM_GRAPH_ANALOG) return;
  if (ctx->videoPathArg == kSourcePatternGenerator) {
    tmw_console("[TMW]: ignore VGA callback events when current source is PG.\n");
    return;
  }
  AVSM_PATH_STATE& state = gpAVSM->pathState[path];
  const int32_t board_path = static_cast<int32_t>(path);
  const uint32_t kind = report[0];
  if (kind == kModeLost) {
    post_vc_property(ctx, 1, 0);
    return;
  }
  if (kind == kModeRestarted) {
    state.flags = (state.flags & ~AVSM_PATH_DETECTING) | AVSM_PATH_REREAD_SIGNAL;
    BCM_ClearCachedInputVideoSignalInfo(board_path);
    avsm_blank_for_format_change(instance_number(ctx), 1);
    return;
  }
  if (kind != kModeDetected) return;

  const AvsmModeReport m = avsm_mode_report(report);
  const uint32_t input = ctx->InputConfig.InputKind;
  const bool graphics = avsm_is_graphics_mode(m.mode) != 0;
  if (graphics == (input == BCM_INPUT_KIND_COMPONENT)) return;

  VideoSignalInfo signal = ctx->VideoSignalInfo;
  bool redetected = false;
  if ((state.flags & AVSM_PATH_REREAD_SIGNAL) || m.mode != signal.VgaMode) {
    state.flags &= ~AVSM_PATH_REREAD_SIGNAL;
    BCM_ClearCachedInputVideoSignalInfo(board_path);
    VideoSignalInfo board{};
    if (BCM_GetInputVideoSignalInfo(board_path, &board) != 0) {
      signal.Unsupported = 1;
    } else if (!same(board, signal)) {
      signal = board;
    }
    redetected = true;
  }
  signal.VgaMode = m.mode;
  signal.VideoWindow.top = m.top;
  signal.VideoWindow.left = m.left;
  if (input == BCM_INPUT_KIND_HDMI || input == BCM_INPUT_KIND_COMPONENT) {
    VideoSignalInfo board{};
    if (BCM_GetInputVideoSignalInfo(board_path, &board) == 0) {
      signal.VideoWindow.top = board.VideoWindow.top;
      if (input == BCM_INPUT_KIND_COMPONENT) signal.VideoWindow.left = board.VideoWindow.left;
    }
  }
  signal.VideoWindow.height = static_cast<uint16_t>(m.bottom - m.top);
  signal.VideoWindow.width = static_cast<uint16_t>(m.right - m.left);
  signal.vSyncPolarity = (m.flags & kModeFlagVsync) ? 1 : 0;
  signal.hSyncPolarity = (m.flags & kModeFlagHsync) ? 1 : 0;
  signal.FrameType = (m.flags & kModeFlagInterlaced) ? kInterlaced : kProgressive;
  signal.FrameRateCode = BCM_GetRefreshRate(m.refresh_hz);
  signal.PixelRate = m.pixel_rate;
  // The television modes' own scan and aspect, with their field heights.
  const uint32_t mode = m.mode;
  const auto fields = [&](uint16_t field, uint32_t aspect) {
    signal.FrameType = kInterlaced;
    signal.VideoAspectRatio = aspect;
    if (signal.VideoWindow.height != field)
      signal.VideoWindow.height = static_cast<uint16_t>(signal.VideoWindow.height / 2);
  };
  if (mode == 514 || mode == 515) {
    fields(240, 2);
  } else if (mode == 518) {
    fields(288, 2);
  } else if (mode == 523 || mode == 524) {
    fields(540, 3);
  } else if (mode >= 520 && mode <= 522) {
    signal.FrameType = kProgressive;
    signal.VideoAspectRatio = 3;
  } else if (mode == 516 || mode == 517 || mode == 519) {
    signal.FrameType = kProgressive;
    signal.VideoAspectRatio = 2;
  }

  const bool stored = (state.flags & AVSM_PATH_SIGNAL_STORED) != 0;
  const VideoSignalInfo& before = stored ? state.signalInfo : ctx->VideoSignalInfo;
  if (!same(signal, before)) {
    BCM_SetInputVideoSignalInfo(board_path, &signal);
    state.signalInfo = signal;
    state.flags |= AVSM_PATH_SIGNAL_STORED;
    if (!stored) {
      avsm_blank_for_format_change(instance_number(ctx), 1);
      post_vc_property(ctx, 0, 0);
    }
    return;
  }
  if (!stored) avsm_blank_for_format_change(instance_number(ctx), 0);
  if (redetected) post_vc_property(ctx, 1, signal.Unsupported ? 0 : 1);
}

AvsmModeReport avsm_mode_report(const uint32_t* report) {
  AvsmModeReport m{};
  m.kind = report[0];
  m.mode = report[1];
  m.left = static_cast<uint16_t>(report[3] & 0xFFFF);
  m.right = static_cast<uint16_t>(report[3] >> 16);
  m.top = static_cast<uint16_t>(report[4] & 0xFFFF);
  m.bottom = static_cast<uint16_t>(report[4] >> 16);
  // The rate in thousandths of a hertz where the detector measured it, else whole hertz.
  m.refresh_hz = report[5] != 0 ? static_cast<float>(report[5]) / 1000.0f : static_cast<float>(report[7]);
  m.pixel_rate = report[8];
  m.flags = report[9];
  return m;
}

// ---- Signal records compared -------------------------------------------------------------------------

int32_t avsm_signal_info_equal(const VideoSignalInfo* a, const VideoSignalInfo* b) {
  if (!a || !b) return a == b ? 1 : 0;
  const bool rest = a->Format == b->Format && a->VgaMode == b->VgaMode && a->FrameType == b->FrameType &&
                    a->FrameInverted == b->FrameInverted &&
                    std::memcmp(&a->VideoWindow, &b->VideoWindow, sizeof a->VideoWindow) == 0 &&
                    std::memcmp(&a->AuxWindow, &b->AuxWindow, sizeof a->AuxWindow) == 0 &&
                    a->VideoAspectRatio == b->VideoAspectRatio && a->HorizontalDecimation == b->HorizontalDecimation &&
                    a->Unsupported == b->Unsupported && a->VideoMuted == b->VideoMuted &&
                    a->HdmiReport == b->HdmiReport && a->reserved1 == b->reserved1 &&
                    (a->reserved2 & 0xFFFF) == (b->reserved2 & 0xFFFF) && a->ColorSpaceFormat == b->ColorSpaceFormat &&
                    a->PixelFormat == b->PixelFormat && a->hSyncPolarity == b->hSyncPolarity &&
                    a->vSyncPolarity == b->vSyncPolarity && a->IsHdmi == b->IsHdmi;
  if (!rest) return 0;
  if (same_rate_family(a->FrameRateCode, b->FrameRateCode)) return 1;
  tmw_console("\tRefreshRate: [%d][%d]\n", static_cast<int>(a->FrameRateCode), static_cast<int>(b->FrameRateCode));
  tmw_console("\tPixelRate: [%ld][%ld]", static_cast<long>(a->PixelRate), static_cast<long>(b->PixelRate));
  return 0;
}

// ---- The HDMI information event -------------------------------------------------------------------

int avsm_hdmi_info_event(void*, uint32_t, const void* payload, uint32_t length) {
  if (!payload || length < sizeof(BcmHdmiFormatEvent) || !gpAVSM) return 0;
  BcmHdmiFormatEvent e{};
  std::memcpy(&e, payload, sizeof e);
  if (e.path >= AVSM_PATHS) return 0;
  // The records live only during the call: copied before the mutex.
  VideoSignalInfo video{};
  AudioSignalInfo audio{};
  const bool has_video = e.video != nullptr, has_audio = e.audio != nullptr;
  if (has_video) video = *e.video;
  if (has_audio) audio = *e.audio;

  VyrCoreMutexGuard hold(gpAVSM->mutex);
  AVSM_INSTANCE_CONTEXT* ctx = path_instance(e.path);
  if (!ctx || ctx->graphType != AVSM_GRAPH_ANALOG || ctx->InputConfig.InputKind != BCM_INPUT_KIND_HDMI ||
      ctx->transactionId == 0 || ctx->videoPathArg != static_cast<uint32_t>(e.source))
    return 0;
  AVSM_PATH_STATE& state = gpAVSM->pathState[e.path];
  const uint32_t instance = instance_number(ctx);

  if (has_video) {
    const bool stored = (state.flags & AVSM_PATH_SIGNAL_STORED) != 0;
    const bool was_unusable = ctx->VideoSignalInfo.Unsupported == 1;
    bool change = false;
    if (video.VideoMuted) {
      if (ctx->VideoSignalInfo.VideoMuted == 0) {
        ctx->VideoSignalInfo.VideoMuted = 1;
        if (stored) state.signalInfo.VideoMuted = 1;
        avsm_blank_for_format_change(instance, 1);
      }
    } else {
      if (ctx->VideoSignalInfo.VideoMuted) {
        // The source shows its picture again: its mute and the mute's blank end (a new format's blank follows).
        ctx->VideoSignalInfo.VideoMuted = 0;
        if (stored) state.signalInfo.VideoMuted = 0;
        if (state.flags & AVSM_PATH_FORMAT_BLANK) avsm_blank_for_format_change(instance, 0);
      }
      if (was_unusable) {
        ConfigVideoCaptureProperties(ctx->handle, &video);
        change = true;
      } else {
        const VideoSignalInfo& before = stored ? state.signalInfo : ctx->VideoSignalInfo;
        change =
            !avsm_signal_info_equal(&video, &before) && video.VideoWindow.height != 0 && video.VideoWindow.width != 0;
        if (!change && (state.flags & AVSM_PATH_FORMAT_BLANK)) avsm_blank_for_format_change(instance, 0);
      }
    }
    if (change) {
      state.signalInfo = video;
      state.flags |= AVSM_PATH_SIGNAL_STORED;
      if (!stored || (was_unusable && video.Unsupported == 0)) {
        avsm_blank_for_format_change(instance, 1);
        post_vc_property(ctx, 0, 0);
      }
    }
  }

  if (has_audio) {
    const bool waiting = (state.flags & AVSM_PATH_AUDIO_WAITING) != 0;
    const AudioSignalInfo& before = waiting ? state.audioInfo : ctx->AudioSignalInfo;
    const bool differs = std::memcmp(&audio, &before, sizeof audio) != 0;
    const bool change = differs && (audio.SamplingFrequency != 0 || audio.AnalogAudio != before.AnalogAudio);
    if (change) {
      state.audioInfo = audio;
      state.flags |= AVSM_PATH_AUDIO_WAITING;
      if (!waiting) {
        const uint32_t id = ctx->transactionId;
        post(ctx, AVSM_EVENT_AUDIO_PROPERTY, &id, sizeof id);
      }
    } else if (e.audioMute == 0 && state.avMute == 1) {
      // The source has left its AV mute: the outputs the viewer has not muted sound again.
      AVSM_AUDIO_OUTPUT_GRAPH** playback = avsm_entry_playbacks(ctx);
      const AVSM_AUDIO_OUTPUT& tv = gpAVSM->audioOutput[AUDIOOUTPUT_TV];
      if (playback[AUDIOOUTPUT_TV]) {
        if (tv.muted == 0) BCM_UnmuteDestination(0, BCM_DEST_AUDIO_I2S_0);
        if (tv.destination40Muted == 0) BCM_UnmuteDestination(ctx->SourcePath, AVSM_AUDIO_DESTINATION_40);
      }
      if (playback[AUDIOOUTPUT_LINEOUT] && gpAVSM->audioOutput[AUDIOOUTPUT_LINEOUT].muted == 0)
        BCM_UnmuteDestination(0, BCM_DEST_AUDIO_I2S_1);
    }
    state.avMute = e.audioMute;
  }
  return 0;
}
