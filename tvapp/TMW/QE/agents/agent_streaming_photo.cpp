// The streaming agent's photos: a photo shown with its transitions, the
// picture mute, the capture restart and the video memory.
#include "tvapp/TMW/QE/agents/agent_streaming.h"

#include <cstdio>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_pending.h"
#include "tvapp/BCM/picture/bcm_picture.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_pmcm.h"
#include "tvapp/TMW/QE/agents/agent_pod.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_streaming_state.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"

using namespace streaming;

// ---- Photos ---------------------------------------------------------------------------------------

namespace {

constexpr int32_t kPhotoFadeIn = 1;
constexpr int32_t kPhotoFadeOut = -1;
constexpr int32_t kPhotoSlideLeft = 2;
constexpr int32_t kPhotoSlideBottom = 3;
constexpr uint32_t kPictureContrast = 1;
// Slides move in steps of 64 pixels or lines.
constexpr uint32_t kSlideStep = 64;

// Positions and sizes travel as one word: x or width in the low 16 bits, y or height in the high
// 16. A photo 200 wide and 100 high is 100 << 16 | 200.
uint32_t lo(uint32_t pair) { return pair & 0xFFFF; }
uint32_t hi(uint32_t pair) { return pair >> 16; }
uint32_t pack(uint32_t low, uint32_t high) { return (low & 0xFFFF) | (high << 16); }

// A null pointer counts as stopped. The flag is volatile and read anew at each step, so it can be
// cleared while a transition runs.
bool running(const volatile int32_t* keep_running) { return keep_running && *keep_running; }

}  // namespace

int32_t streaming_agent_show_photo(int32_t path, uint32_t format, uint32_t flags, const void* source,
                                   uint32_t source_position, uint32_t source_size, uint32_t destination_position,
                                   uint32_t destination_size, uint32_t /*unused*/, uint32_t bottom_limit,
                                   int32_t transition, const volatile int32_t* keep_running) {
  if (!valid_path(path)) return kBadPath;
  const uint32_t handle = handle_of(path);
  // Bit 1 of the flags selects picture 2 instead of 1.
  const uint32_t select = (flags & 2) ? 2 : 1;
  const uint32_t board_path = bcm_path(path);
  auto overlay = [&](uint32_t sp, uint32_t ss, uint32_t dp, uint32_t ds) {
    avsm_set_overlay_source(handle, format, flags, source, sp, ss, dp, ds);
  };

  if (transition == kPhotoFadeIn || transition == kPhotoFadeOut) {
    int32_t contrast = 0;
    BCM_GetPathProperty(board_path, KOVA_PROP_VIDEO_CONTRAST, &contrast);
    // The fades start or end at the contrast's parity, so steps of two meet it exactly: contrast 5
    // runs 1, 3, 5 and contrast 4 runs 0, 2, 4.
    const int32_t low = contrast % 2;
    auto step = [&](int32_t value) {
      bcm_video_ApplyPictureValue(board_path, kPictureContrast, value);
      // Unmuting after the value is applied means the picture first appears at the faded contrast.
      AVSM_MutePicture(handle, select, 0);
      VyrCore_Sleep(10);
    };
    if (transition == kPhotoFadeIn) {
      // The picture is hidden while the new photo is put in place; the first step shows it again.
      AVSM_MutePicture(handle, select, 1);
      overlay(source_position, source_size, destination_position, destination_size);
      for (int32_t v = low; v <= contrast && running(keep_running); v += 2) step(v);
      // Runs after a full fade and after a cancelled one, so the path ends on its own contrast
      // either way. Cancelled after one step from 5, the values are 1, 5.
      bcm_video_ApplyPictureValue(board_path, kPictureContrast, contrast);
    } else {
      bool dropped = false;
      for (int32_t v = contrast; v >= low; v -= 2) {
        if (!running(keep_running)) {
          dropped = true;
          break;
        }
        step(v);
      }
      // A completed fade-out stays at the low contrast. One that was stopped, even during its last
      // step, gets the full contrast back.
      if (dropped || !running(keep_running)) bcm_video_ApplyPictureValue(board_path, kPictureContrast, contrast);
    }
    return 0;
  }

  if (transition == kPhotoSlideLeft) {
    const uint32_t dst_x = lo(destination_position);
    const uint32_t dst_y = hi(destination_position);
    const uint32_t dst_w = lo(destination_size);
    const uint32_t src_w = lo(source_size);
    const uint32_t src_x = lo(source_position);
    const uint32_t right = dst_x + dst_w;
    // The visible right edge moves from the screen's left edge to the
    // destination's right edge; the first step is that edge modulo 64.
    uint32_t edge = right % kSlideStep;
    // A right edge of 200 starts at 200 % 64 = 8 and runs 8, 72, 136, 200. An edge that divides
    // evenly starts at 64 instead of 0, since a zero-width step would show nothing.
    if (edge == 0) edge = kSlideStep;
    for (; edge <= right && running(keep_running); edge += kSlideStep) {
      // Until the edge has passed the photo's width the window sticks to the screen's left side
      // and grows; after that it moves at full width. With x 100 and width 200 the edge 236 gives
      // a window at 36.
      uint32_t vis_w = edge < dst_w ? edge : dst_w;
      uint32_t vis_x = edge < dst_w ? 0 : edge - dst_w;
      // The part of the photo that shows: its right part while it enters.
      uint32_t part_w = dst_w ? static_cast<uint32_t>(static_cast<uint64_t>(vis_w) * src_w / dst_w) : src_w;
      if (part_w > src_w) part_w = src_w;
      // A part of one source pixel or less is not drawn, and its pause is skipped too.
      if (part_w <= 1) continue;
      // With 8 of 200 pixels visible the part starts at source x 192.
      const uint32_t part_x = src_x + (src_w - part_w);
      overlay(pack(part_x, hi(source_position)), pack(part_w, hi(source_size)), pack(vis_x, dst_y),
              pack(vis_w, hi(destination_size)));
      AVSM_MutePicture(handle, select, 0);
      VyrCore_Sleep(5);
    }
    return 0;
  }

  if (transition == kPhotoSlideBottom) {
    const uint32_t dst_y = hi(destination_position);
    const uint32_t dst_h = hi(destination_size);
    const uint32_t src_h = hi(source_size);
    uint32_t bottom = hi(bottom_limit);
    // A limit above the destination's top would make the unsigned difference below wrap around.
    if (bottom < dst_y) bottom = dst_y;
    // Steps of 64 lines that end exactly at the destination's top.
    uint32_t top = dst_y + ((bottom - dst_y) / kSlideStep) * kSlideStep;
    // With a destination top of 200 and a limit of 400 the tops are 392, 328, 264, 200. The last
    // one shows the photo in its final place.
    for (;; top -= kSlideStep) {
      if (!running(keep_running)) break;
      // The height is cut at the bottom limit: top 392 leaves 8 lines, top 264 leaves room for all
      // 100.
      const uint32_t room = bottom - top;
      const uint32_t vis_h = room < dst_h ? room : dst_h;
      const uint32_t part_h = dst_h ? static_cast<uint32_t>(static_cast<uint64_t>(vis_h) * src_h / dst_h) : src_h;
      // Parts of four source lines or fewer are passed over without drawing or pausing.
      if (part_h > 4) {
        overlay(source_position, pack(lo(source_size), part_h), pack(lo(destination_position), top),
                pack(lo(destination_size), vis_h));
        AVSM_MutePicture(handle, select, 0);
        VyrCore_Sleep(15);
      }
      // Tested before the subtraction, so the unsigned top never goes above the destination.
      if (top < dst_y + kSlideStep) break;
    }
    return 0;
  }

  // Any other transition value draws the photo once in its final place, without looking at
  // keep_running.
  overlay(source_position, source_size, destination_position, destination_size);
  return 0;
}

int32_t streaming_agent_mute_picture(int32_t path, uint32_t output, int32_t mute) {
  if (!valid_path(path)) return kBadPath;
  AVSM_MutePicture(handle_of(path), output, mute);
  return 0;
}

int32_t streaming_agent_photo_scaling(uint32_t source_size, uint32_t destination_size, HWL_RECT* source_window,
                                      HWL_RECT* destination_window) {
  avsm_compute_video_scaling(source_size, destination_size, source_window, destination_window);
  return 0;
}

// The result is a handle, so a bad path answers 0 instead of an error code.
uint32_t streaming_agent_get_photo_handle(int32_t path) { return valid_path(path) ? handle_of(path) : 0; }

int32_t streaming_agent_set_overlay_source(int32_t path, uint32_t format, uint32_t flags, const void* source,
                                           uint32_t source_position, uint32_t source_size,
                                           uint32_t destination_position, uint32_t destination_size) {
  if (!valid_path(path)) return kBadPath;
  avsm_set_overlay_source(handle_of(path), format, flags, source, source_position, source_size, destination_position,
                          destination_size);
  return 0;
}

int32_t streaming_agent_reconfigure_path(int32_t path, int32_t source, const InputConfig* config,
                                         uint32_t destination_flags, int32_t hybrid_mode) {
  if (!valid_path(path)) return kBadPath;
  uint32_t transaction = qe_get_current_transaction_id(path);
  // The transaction id is dropped when there is no input record, and for input kinds 1, 2 and 9
  // unless the hybrid mode is 4. Other kinds, such as HDMI, keep the path's current id.
  if (!config) {
    transaction = 0;
  } else if (hybrid_mode != 4 && (config->InputKind == 1 || config->InputKind == 2 || config->InputKind == 9)) {
    transaction = 0;
  }
  SA_TRY(AVSM_ReconfigureVideoPath(handle_of(path), source, transaction, hybrid_mode, config, destination_flags));
  return 0;
}

int32_t streaming_agent_restart_capture(int32_t path) {
  if (!valid_path(path)) return kBadPath;
  SA_TRY(AVSM_RestartCapture(handle_of(path)));
  return 0;
}

int32_t streaming_agent_get_video_memory(void** address, uint32_t* size) {
  SA_TRY(AVSM_GetVideoMemory(address, size));
  return 0;
}
