// Test support of the media browser on a real medium: the browser's root on
// the composition manager's screen (multimedia_testing.h) beside board
// control's board events and USB mass storage, the media agent and the
// middleware's event service (the data layer's stick support,
// ../data/media_usb_testing.h). A stick plugged or pulled through the host
// board is mounted by board control, whose media event reaches the agent
// through the middleware's board-event callback; what the agent posts goes
// through the middleware's event service to the GUI's bridge and its
// queue, and the test's thread takes it from there as the GUI loop does.
// The panel shows the video plane too: display 0's timing as the screen
// runs it, OV0 of the chip library opened through the kernel's overlay
// engine, and the stream manager's picture entries played by the test
// (multimedia_usb_testing.cpp): the picture the media agent hands the
// stream manager (the thumbnail grid's surface, a song's cover) goes on to
// OV0, which display fields put on the panel under the GUI's canvas.
// A binary using it links guimultimedia_usb_testing, guidata_media_usb_testing,
// the middleware and the media library real (guimultimedia_medium_tests).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "platform/board/block_devices.h"
#include "platform/testing/wait.h"
#include "tvapp/BCM/input/bcm_event.h"
#include "tvapp/BCM/media/bcm_usb_msd.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/data/media_usb_testing.h"
#include "tvapp/gui/multimedia/multimedia_testing.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"

namespace mediatest {

// A gate in the media agent's walk (the agent's photo append stands in,
// multimedia_usb_testing.cpp): armed with a photo count, the scan thread
// waits right after appending that photo, outside the agent's lock, until
// released; unarmed, the append is the real one alone. A test pulls a stick
// while its walk is held: the pull always lands during the scan.
class WalkGate {
 public:
  void arm(int32_t photo_count);
  bool is_held();                  // the walk waits at the gate
  void release();                  // and goes on (disarmed)
  void pass(int32_t photo_count);  // the walk's side
 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int32_t hold_at_ = -1;
  bool held_ = false;
  bool open_ = false;
};
WalkGate& walk_gate();

// OV0 on the panel through the kernel's overlay engine, display 0 given its
// timing from CRTC0: 0, or the open's error. The stream manager's picture
// entries then put their picture on OV0 (the picture mode's fills the panel).
int open_video_overlay(HwlProcessContext* context);
void close_video_overlay();
// `n` fields of display 0: the kernel's vertical-blank and vertical-line handlers run as its interrupts run them.
void video_fields(int n);
// Where the stream manager's entry last put a picture (panel pixels: top, left, height, width).
HWL_RECT video_destination();
// The panel's colour (0xRRGGBB) of a JPEG sample of full-range YCbCr (JFIF) of the colour `rgb` (as the JPEG's
// encoder made it), as the screen's studio-range conversion shows it.
uint32_t panel_colour_of_jpeg(uint32_t rgb);

class BrowserOnAStick : public BrowserTest<kittest::KitShown> {
 protected:
  using Base = BrowserTest<kittest::KitShown>;

  void SetUp() override {
    Base::SetUp();
    if (HasFatalFailure()) return;
    bcm_event_Init();
    bcm_event_Enable(1);
    ASSERT_EQ(bcm_event_Subscribe(BCM_EVENT_MEDIA_STATUS_CHANGED, tmw_bcm_event_callback, nullptr), 0);
    media_ = true;
    ASSERT_NO_FATAL_FAILURE(guidatatest::start_media());
    // The stream manager's media window, and the imaging engine started on
    // the main path as the source agent starts it for the medium's source.
    ASSERT_EQ(AVSM_InitMemory(1), 0);
    ASSERT_EQ(ddm_agent_set_render_path(0), 0);
    ASSERT_EQ(open_video_overlay(this->context_), 0) << this->console_.text();
    ASSERT_EQ(gui_queues_create(), 0);
    ASSERT_EQ(tmw_events_Subscribe(tmwEventCallback, nullptr), 0);
  }
  void TearDown() override {
    walk_gate().release();
    close_video_overlay();
    if (media_) {
      guidatatest::end_media();  // the walk stopped, the sticks pulled
      ddm_agent_render_terminate();
      AVSM_ReleaseMemory();
    }
    tmw_event_Unsubscribe(tmwEventCallback, nullptr);
    gui_queues_delete();  // what is still queued freed while the OS layer's queues stand
    bcm_event_Terminate();
    bcm_event_HostClear();
    Base::TearDown();
  }

  // A scratch folder of the test's.
  std::filesystem::path scratch() const { return std::filesystem::path(this->file("stick")); }

  // The image plugged as SCSI host 0; board control mounts it and posts its media event.
  static void plug(const std::string& image) {
    ASSERT_GE(board::usb_plug(image.c_str(), 0), 0);
    scan_scsi_dev();
  }
  static void pull() {
    board::usb_unplug(0);
    scan_scsi_dev();
  }

  // The next message the bridge queued, taken and handed to the GUI's
  // dispatcher as the GUI loop does, then a pass flushed to the screen (with
  // `shown` false a pass only); its event id (0 when none came within the
  // wait bound). next_event takes events alone, each as posted;
  // next_loop_message takes what the loop's reader answers (events and keys
  // in the order posted, progress waiting behind progress merged).
  uint32_t next_event(std::vector<uint32_t>* words = nullptr, bool shown = true) {
    return next(gui_take_event, words, shown);
  }
  uint32_t next_loop_message(std::vector<uint32_t>* words = nullptr, bool shown = true) {
    return next(gui_take_message, words, shown);
  }
  uint32_t next(int32_t (*take)(GuiMessage**, int32_t), std::vector<uint32_t>* words, bool shown) {
    GuiMessage* m = nullptr;
    vyrtest::wait_until(
        [&] {
          if (take(&m, 0) != 0) m = nullptr;
          return m != nullptr;
        },
        "a message the bridge queued");
    if (!m) return 0;
    const uint32_t id = m->event;
    if (words) {
      words->assign(m->size / 4, 0);
      if (m->size >= 4) std::memcpy(words->data(), m->params, words->size() * 4);
    }
    out_ = guitest::printed([&] {
      ew_tmwEventCallback(m->cookie, m->event, m->size, m->params);
      gui_message_free(m);
      if (shown) {
        this->flush();
      } else {
        kit_pass();
      }
    });
    return id;
  }

  bool media_ = false;
};

}  // namespace mediatest
