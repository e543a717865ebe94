// The media stick fixture and the middleware's answers it needs.
#include "tvapp/gui/data/media_usb_testing.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/board/block_devices.h"
#include "platform/board/disk_images_testing.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "platform/testing/wait.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/media/bcm_usb_msd.h"
#include "tvapp/TMW/QE/api/tmw_api_frame.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/gui/kit/kit_loop.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"
#include "tvapp/TMW/DDM/ddm_api.h"
#include "tvapp/media/imaging/img_mem.h"

namespace fs = std::filesystem;

namespace {

// Guards g_scans_done, which is raised where the event is posted and read by the test that waits;
// every access takes it.
std::mutex g_lock;
int g_scans_done = 0;

}  // namespace

// The middleware's events go on to its subscribers; the scan's end is counted first.
VYR_STANDIN(void, tmw_post_event, (uint32_t window, uint32_t event, uint32_t length, const void* payload)) {
  if (event == TMW_EVENT_MEDIA_SCAN_DONE) {
    std::lock_guard<std::mutex> g(g_lock);
    ++g_scans_done;
  }
  // The lock is already released here, so a subscriber may call scans_done itself without blocking
  // on it.
  VYR_REAL(tmw_post_event)(window, event, length, payload);
}
VYR_STANDIN(int32_t, source_agent_get_path_source_info, (int32_t path)) {
  return steps::step("source_agent_get_path_source_info", path);
}

namespace guidatatest {

// A failed ASSERT leaves only this function, so a caller that goes on afterwards has to check
// HasFatalFailure first.
void start_media() {
  {
    std::lock_guard<std::mutex> g(g_lock);
    g_scans_done = 0;
  }
  ASSERT_EQ(tmw_event_Init(), 0);
  ASSERT_EQ(usb_msd_Init(), 0);
  // A nonzero kind means the imaging memory is already set up, and it is then kept as it is.
  if (mem_kind() == 0) {
    ASSERT_EQ(mem_init(1), 0);
  }
  ASSERT_EQ(ddm_agent_init(0), 0);
  tmw_set_initialized();  // the middleware started and awake: its media entries answer
}

// The agent ends first because its walk works on the lists that DDM_Initialize then frees; the
// sticks are pulled last, after mass storage has ended.
void end_media() {
  ddm_agent_HostEnd();
  int32_t word = 0;
  DDM_Initialize(&word);  // frees what the lists hold
  mem_shutdown();
  usb_msd_Terminate();
  board::usb_unplug_all();
}

// Returns the path even if making the image failed; the failure is recorded with the tool's
// output, and the test goes on.
std::string fat32_stick(const std::string& image, const fs::path& tree, unsigned mib) {
  std::string out;
  EXPECT_TRUE(disktest::fat32_stick(image, tree.string(), mib, &out)) << out;
  return image;
}

int scans_done() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_scans_done;
}

// Waits for at least n, so scans beyond that number also satisfy it; the limit is in milliseconds.
bool wait_scans_done(int n) {
  // A scan of a whole stick is long by nature: five minutes at most.
  return vyrtest::wait_until([n] { return scans_done() >= n; }, "the media scans done",
                             [n] { return std::to_string(scans_done()) + " of " + std::to_string(n); }, 300000);
}

void MediaStick::SetUpTestSuite() {
  // The process id keeps test processes running side by side out of each other's folder, which
  // TearDownTestSuite deletes as a whole.
  dir_ = fs::temp_directory_path() / ("vyr-gui-media-" + std::to_string(::getpid()));
  fs::create_directories(dir_);
}

void MediaStick::TearDownTestSuite() { fs::remove_all(dir_); }

void MediaStick::SetUp() {
  ChipBoard::SetUp();
  if (HasFatalFailure()) return;
  start_media();
}

// Takes things down in reverse: the kit before the media side it draws on, and the board last.
void MediaStick::TearDown() {
  kit_shutdown();
  end_media();
  ChipBoard::TearDown();
}

std::string test_data(const std::string& name) { return std::string(VYR_DATA_DIR) + "/" + name; }

std::string MediaStick::data(const std::string& name) { return test_data(name); }

std::string MediaStick::stick(const std::string& name, const fs::path& tree, unsigned mib) {
  return fat32_stick((dir_ / name).string(), tree, mib);
}

void MediaStick::mount_and_scan(const std::string& image, uint32_t kinds) {
  ASSERT_EQ(board::usb_plug(image.c_str(), 0), 0);
  scan_scsi_dev();
  uint32_t status = 0;
  ASSERT_EQ(BCM_GetMediaStatus(1, &status), 0);
  ASSERT_EQ(status, 2u) << "mounted";
  char mount_point[80] = {};
  ASSERT_EQ(BCM_GetMediaMountPoint(1, mount_point), 0);
  DdmAgentContext& c = ddm_agent_context();
  // The agent's context is shared, so the medium, its folder and its new list are set in one
  // locked stretch. No ASSERT may stand inside it: it would return with the mutex still held.
  Ace_LockMutex(&c.mutex);
  c.selector = 0;
  c.media_id = 1;
  c.media_type = 1;
  std::snprintf(c.mount_point, sizeof c.mount_point, "%s", mount_point);
  std::snprintf(c.directory, sizeof c.directory, "%s", "/");
  c.recursive = 0;
  c.scan_complete = 0;
  ddm_create_media_list(1, 1);
  Ace_UnlockMutex(&c.mutex);
  // Read before the scan starts, so that a scan ending at once is still seen as new. Read
  // afterwards, the count could already include it, and the wait for before + 1 would run until it
  // timed out.
  const int before = scans_done();
  ASSERT_EQ(ddm_agent_start_scan(kinds), 0);
  ASSERT_TRUE(wait_scans_done(before + 1));
}

}  // namespace guidatatest
