// The media agent on a host board: FAT sticks (mkfs.vfat and mcopy make them
// at test time) plugged and pulled through board control's USB mass storage,
// whose media board event reaches the agent through the middleware's
// board-event callback; the photos listed by the real scan and probe; the
// render worker rendering through the imaging engine on the tests' media
// window. The streaming agent's photo entries, the source agent's answer and
// the GUI's events are recorded stand-ins; djpeg and ImageMagick are the
// oracles of the picture handed over and of the thumbnails in the grid. The
// screen test hands the picture on to the real streaming agent, whose
// stream-manager entry (played by the test) gives it to the chip library's
// OV0, shown by the kernel's overlay engine on the set's screenshot.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/board/block_devices.h"
#include "platform/board/disk_images_testing.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "platform/testing/wait.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/input/bcm_event.h"
#include "tvapp/BCM/media/bcm_usb_msd.h"
#include "tvapp/BCM/testing/bcm_chip_testing.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent_context.h"
#include "tvapp/TMW/DDM/ddm_api.h"
#include "tvapp/media/ddm_stick_testing.h"
#include "tvapp/TMW/QE/agents/media/ddm_render_context.h"
#include "tvapp/media/imaging/img_engine.h"
#include "tvapp/media/imaging/img_media_testing.h"
#include "tvapp/media/imaging/img_mem.h"
#include "tvapp/media/imaging/img_ops.h"
#include "tvapp/media/imaging/img_testing.h"
#include "tvapp/media/imaging/img_window_testing.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/overlay/ovl_gr.h"
#include "tvapp/chiplib/overlay/ovl_state.h"
#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/ovl/delay_line.h"
#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/hkd/ovl/testing/picture_testing.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/hkd/ovl/msg/ovl_msg.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/kernel/hostkernel.h"
#include "platform/board/board_clock.h"
#include "platform/clock/clock.h"
#include "tvapp/host_screen.h"

namespace fs = std::filesystem;

int tmw_bcm_event_callback(void* cookie, uint32_t event, const void* payload, uint32_t length);

namespace {

// ---- What the agent posts and hands over --------------------------------------------------

struct Posted {
  uint32_t event;
  std::vector<int32_t> words;
};

struct Shown {
  int32_t path;
  uint32_t selector;
  AvsmPictureConfig picture;
  HWL_RECT source, destination, window;
  int32_t transition;
};

std::mutex g_lock;
std::condition_variable g_changed;
std::vector<Posted> g_posted;
std::vector<Shown> g_shown;
std::vector<RenderRequest> g_requests;
AvsmPictureConfig g_surface{};
std::function<void()> g_before_render;
// DDM_AddPhoto's results on the photo list, and the hook before the n-th append.
std::vector<int32_t> g_appends;
std::function<void(int)> g_before_append;
std::atomic<bool> g_waiting_for_walk{false};
// The screen test: the picture handed over goes on to the real streaming
// agent and the panel (its overlay OV0 and where the stream manager put the
// last photo).
std::atomic<bool> g_on_screen{false};
HWL_HANDLE g_overlay = nullptr;
std::vector<void*> g_video_blocks;
HWL_RECT g_photo_destination{};
// Display 0's active picture on the screen: from raster column 192 and line 41.
constexpr uint32_t kActiveLeft = 192, kActiveTop = 41;

std::vector<Posted> posted() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_posted;
}
std::vector<uint32_t> events_from(size_t first) {
  std::vector<uint32_t> out;
  const auto p = posted();
  for (size_t i = first; i < p.size(); ++i) out.push_back(p[i].event);
  return out;
}
size_t count_of(uint32_t event) {
  const auto p = posted();
  return static_cast<size_t>(std::count_if(p.begin(), p.end(), [&](const Posted& e) { return e.event == event; }));
}
HWL_RECT rect_of(uint32_t first, uint32_t second) {
  const uint32_t w[2] = {first, second};
  HWL_RECT r{};
  std::memcpy(&r, w, sizeof r);
  return r;
}

}  // namespace

VYR_STANDIN(void, tmw_post_event, (uint32_t window, uint32_t event, uint32_t length, const void* payload)) {
  (void)window;
  Posted p{event, {}};
  for (uint32_t i = 0; i + 4 <= length; i += 4) {
    int32_t w;
    std::memcpy(&w, static_cast<const uint8_t*>(payload) + i, 4);
    p.words.push_back(w);
  }
  std::lock_guard<std::mutex> g(g_lock);
  g_posted.push_back(p);
  g_changed.notify_all();
}

VYR_STANDIN(int32_t, source_agent_get_path_source_info, (int32_t path)) {
  return steps::step("source_agent_get_path_source_info", path);
}

VYR_STANDIN(int32_t, streaming_agent_get_window_rect, (int32_t path, uint32_t window, HWL_RECT* rect)) {
  steps::step("streaming_agent_get_window_rect", path, window);
  // The main window: the 960 x 540 GUI plane's, or on the screen the whole 1080-line panel.
  if (rect) *rect = g_on_screen ? HWL_RECT{0, 0, 1080, 1920} : HWL_RECT{0, 0, 540, 960};
  return 0;
}

namespace {

// A picture of the media window copied into video memory, where the stream
// manager's media window lies on the set (the tests' window is host memory):
// its rows as they are; copy_again() copies what was drawn since.
struct Copy {
  const uint8_t* from;
  void* to;
  uint32_t bytes;
};
std::vector<Copy> g_copies;
bool in_video_memory(AvsmPictureConfig* picture) {
  const uint32_t stride = (static_cast<uint32_t>(picture->ImageWidth) + 127u) & ~127u;
  const uint32_t bytes = stride * 2 * picture->ImageHeight;
  uint32_t channel = 1, offset = 0;
  void* block = VyrCore_VideoMemAlloc(0, &channel, bytes, 4096, &offset, 3);
  if (!block) return false;
  g_video_blocks.push_back(block);
  g_copies.push_back({picture->address, block, bytes});
  std::memcpy(block, picture->address, bytes);
  picture->address = static_cast<uint8_t*>(block);
  return true;
}
void copy_again() {
  for (const Copy& c : g_copies) std::memcpy(c.to, c.from, c.bytes);
}

}  // namespace

VYR_STANDIN(int32_t, streaming_agent_show_photo,
            (int32_t path, uint32_t format, uint32_t flags, const void* source, uint32_t source_position,
             uint32_t source_size, uint32_t destination_position, uint32_t destination_size, uint32_t unused,
             uint32_t bottom_limit, int32_t transition, const volatile int32_t* keep_running)) {
  (void)format;
  (void)keep_running;
  Shown s{path,
          flags,
          *static_cast<const AvsmPictureConfig*>(source),
          rect_of(source_position, source_size),
          rect_of(destination_position, destination_size),
          rect_of(unused, bottom_limit),
          transition};
  {
    std::lock_guard<std::mutex> g(g_lock);
    g_shown.push_back(s);
  }
  if (!g_on_screen) return 0;
  // On the screen the real streaming agent shows it.
  AvsmPictureConfig picture = s.picture;
  if (!in_video_memory(&picture)) return -1;
  return VYR_REAL(
      streaming_agent_show_photo)(path, format, flags, &picture, source_position, source_size, destination_position,
                                    destination_size, unused, bottom_limit, transition, keep_running);
}

// The stream manager's photo entry as the screen test plays it: OV0, which
// its primary window's graph holds, takes the picture's format, size and
// video-memory offset as the real entry gives them; its destination goes as
// the overlay's request carries it (raster positions: the overlay is not on a
// display of the chip library here, the kernel's display 0 has the panel's
// timing). Elsewhere a recorded step.
VYR_STANDIN(int32_t, avsm_set_overlay_source,
            (uint32_t handle, uint32_t format, uint32_t flags, const void* source, uint32_t source_position,
             uint32_t source_size, uint32_t destination_position, uint32_t destination_size)) {
  if (!g_on_screen || !g_overlay || !source) {
    return steps::step("avsm_set_overlay_source", handle, format, flags, source_position, source_size,
                       destination_position, destination_size);
  }
  const auto* picture = static_cast<const AvsmPictureConfig*>(source);
  const uintptr_t base = reinterpret_cast<uintptr_t>(VyrCore_GetAperVirtBaseAddr(0, 1));
  const uint32_t offset = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(picture->address) - base);
  uint32_t alignment = 0, pitch = 0;
  int r = HwlOvl_SetSrcFormat(g_overlay, picture->DataFormat, &alignment);
  if (!r) r = HwlOvl_SetSrcWindowSize(g_overlay, picture->ImageWidth, picture->ImageHeight, &pitch);
  if (!r) r = HwlOvl_SetSrcOffset(g_overlay, offset, 1);
  g_photo_destination = rect_of(destination_position, destination_size);
  const HWL_RECT& d = g_photo_destination;
  std::vector<uint32_t> window = {0, d.top + kActiveTop, d.left + kActiveLeft, d.height, d.width};
  if (!r) r = OvlHki_Send(g_overlay, HWL_OVL_V0SCALE, OVL_HKI_SET_DST_WINDOW, 5, window.data());
  return r;
}

VYR_STANDIN(int32_t, streaming_agent_mute_picture, (int32_t path, uint32_t output, int32_t mute)) {
  return steps::step("streaming_agent_mute_picture", path, output, mute);
}

VYR_STANDIN(int32_t, streaming_agent_reconfigure_path,
            (int32_t path, int32_t source, const InputConfig* config, uint32_t destinations, int32_t hybrid_mode)) {
  if (config) g_surface = *reinterpret_cast<const AvsmPictureConfig*>(config);
  const int32_t r = steps::step("streaming_agent_reconfigure_path", path, source, destinations, hybrid_mode);
  if (!g_on_screen || !config || hybrid_mode != 4) return r;
  // On the screen the stream manager's picture mode as the test plays it:
  // the surface (kind 11, scaling 1) fills the main window.
  AvsmPictureConfig picture = g_surface;
  if (!in_video_memory(&picture)) return -1;
  // Rectangles as the stream manager packs them: top and left, height and width.
  const uint32_t size = static_cast<uint32_t>(picture.ImageWidth) << 16 | picture.ImageHeight;
  return ::avsm_set_overlay_source(0, 0, destinations, &picture, 0, size, 0, 1920u << 16 | 1080u);
}

VYR_STANDIN(int32_t, BCM_ApplyPathProperty, (uint32_t path, uint32_t id)) { return steps::step("BCM_ApplyPathProperty", path, id); }

VYR_STANDIN(int32_t, BCM_GetDstWindow, (uint32_t type, HWL_RECT* window, float* ratio_width, float* ratio_height)) {
  steps::step("BCM_GetDstWindow", type);
  if (window) *window = HWL_RECT{0, 0, 1080, 1920};
  if (ratio_width) *ratio_width = 1;
  if (ratio_height) *ratio_height = 1;
  return 0;
}

VYR_STANDIN(int, img_render_photo,
            (int32_t key, DdmPhotoRecord* record, const RenderRequest* request, int32_t* outcome)) {
  {
    std::lock_guard<std::mutex> g(g_lock);
    if (request) g_requests.push_back(*request);
  }
  if (g_before_render) g_before_render();
  return VYR_REAL(img_render_photo)(key, record, request, outcome);
}

VYR_STANDIN(int32_t, DDM_AddPhoto, (int32_t type, int32_t id, const DdmPhotoRecord* record, int32_t* count)) {
  if (type == DDM_LIST_PHOTO && g_before_append) g_before_append(static_cast<int>(g_appends.size()) + 1);
  const int32_t r = VYR_REAL(DDM_AddPhoto)(type, id, record, count);
  if (type == DDM_LIST_PHOTO) g_appends.push_back(r);
  return r;
}

VYR_STANDIN(void, ddm_agent_wait_walk_stopped, ()) {
  g_waiting_for_walk.store(true);
  VYR_REAL(ddm_agent_wait_walk_stopped)();
}

namespace {

using disktest::kFirstSector;

std::string data(const std::string& name) { return std::string(VYR_DATA_DIR) + "/" + name; }

using ddmtest::copy_file;

class Agent : public bcmtest::ChipBoard {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("vyr-ddm-agent-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  void SetUp() override {
    ChipBoard::SetUp();
    if (HasFatalFailure()) return;
    {
      std::lock_guard<std::mutex> g(g_lock);
      g_posted.clear();
      g_shown.clear();
      g_requests.clear();
      g_appends.clear();
    }
    g_before_render = nullptr;
    g_before_append = nullptr;
    g_waiting_for_walk = false;
    steps::clear();
    ASSERT_EQ(usb_msd_Init(), 0);
    imgtest::window_set_size(32u << 20);
    img_terminate(kReaderPlain);
    mem_shutdown();
    ASSERT_EQ(mem_init(kMemPlain), 0);
    ASSERT_EQ(ddm_agent_init(0), 0);
    ASSERT_EQ(ddm_agent_render_init(0), 0);
    ASSERT_EQ(bcm_event_Subscribe(BCM_EVENT_MEDIA_STATUS_CHANGED, tmw_bcm_event_callback, nullptr), 0);
  }
  void TearDown() override {
    ddm_agent_render_HostEnd();
    ddm_agent_HostEnd();
    g_before_render = nullptr;
    g_before_append = nullptr;
    int32_t word = 0;
    DDM_Initialize(&word);
    img_terminate(kReaderRemovable);
    mem_shutdown();
    usb_msd_Terminate();
    board::usb_unplug_all();
    EXPECT_TRUE(imgtest::window_guards_intact());
    steps::clear();
    ChipBoard::TearDown();
  }

  // A FAT32 stick made from a host folder.
 public:
  static std::string stick_of(const std::string& name, const fs::path& tree) { return stick(name, tree); }

 protected:
  static std::string stick(const std::string& name, const fs::path& tree, unsigned mib = 40) {
    return ddmtest::fat_stick((dir_ / name).string(), tree, mib);
  }
  static std::string photo_stick(const std::string& name, int photos = 3) {
    const fs::path tree = dir_ / (name + "-tree");
    const char* files[] = {"jpeg/Landscape_1.jpg", "jpeg/Portrait_3.jpg", "jpeg/Landscape_6.jpg"};
    for (int i = 0; i < photos; ++i)
      copy_file(data(files[i % 3]), (tree / "Photos" / ("p" + std::to_string(i) + ".jpg")).string());
    fs::create_directories(tree / "Photos" / "Holiday");
    return stick(name + ".img", tree);
  }

  // Plugs an image as SCSI host `host`; board control mounts it and posts the media event.
  static void plug(const std::string& image, int host) {
    ASSERT_GE(board::usb_plug(image.c_str(), host), 0);
    scan_scsi_dev();
  }
  static void pull(int host) {
    board::usb_unplug(host);
    scan_scsi_dev();
  }
  static int32_t active_id() {
    int32_t id = -99;
    ddm_agent_get_active_media_id(&id);
    return id;
  }

  // Scans the active medium's directory and waits for the done event.
  static bool scan(uint32_t mask, const char* directory = "/Photos", int32_t recursive = 1) {
    int32_t selector = 0;
    ddm_agent_get_active_media_selector(&selector);
    ddm_agent_set_photo_directory(selector, directory, recursive);
    const size_t before = count_of(TMW_EVENT_MEDIA_SCAN_DONE);
    ddm_agent_start_scan(mask);
    return vyrtest::eventually([&] { return count_of(TMW_EVENT_MEDIA_SCAN_DONE) > before; });
  }
  // Waits until the worker has finished `n` renders.
  static bool rendered(uint32_t n) {
    return vyrtest::eventually([&] { return ddm_agent_renders_done() >= n; });
  }
  static int32_t id_of(const std::string& name) {
    std::vector<int32_t> keys(kDdmIndexSize);
    keys.resize(static_cast<size_t>(ddm_index_keys(DDM_LIST_PHOTO, keys.data(), kDdmIndexSize)));
    for (int32_t id : keys) {
      DdmPhotoRecord r{};
      if (DDM_GetPhotoInfo(DDM_LIST_PHOTO, id, &r) == 0 && r.path && fs::path(r.path).filename() == name) return id;
    }
    return -1;
  }
  static DdmPhotoRecord record(int32_t id) {
    DdmPhotoRecord r{};
    EXPECT_EQ(ddm_agent_get_photo_info(id, &r), 0) << id;
    return r;
  }

  static inline fs::path dir_;
};

// ---- Media events and the active medium -------------------------------------------------------

TEST_F(Agent, ASecondStickIsReportedAloneAndTakesOverWhenTheFirstGoes) {
  const std::string a = photo_stick("a", 1), b = photo_stick("b", 1);
  plug(a, 0);
  EXPECT_EQ(events_from(0), (std::vector<uint32_t>{TMW_EVENT_MEDIA_INSERTED}));
  const int32_t first = active_id();
  EXPECT_GT(first, 0);
  int32_t selector = 5;
  ddm_agent_get_active_media_selector(&selector);
  EXPECT_EQ(selector, 0);

  const size_t mark = posted().size();
  plug(b, 1);
  EXPECT_EQ(events_from(mark), (std::vector<uint32_t>{TMW_EVENT_MULTIPLE_MEDIA_DETECTED})) << "41 alone";
  EXPECT_EQ(active_id(), first) << "the active medium stays";
  int32_t media = 0;
  EXPECT_EQ(ddm_agent_is_media_present(&media), 0);
  EXPECT_EQ(media, 2);

  const size_t mark2 = posted().size();
  pull(0);
  EXPECT_EQ(events_from(mark2), (std::vector<uint32_t>{TMW_EVENT_MEDIA_REMOVED, TMW_EVENT_MEDIA_INSERTED}));
  EXPECT_NE(active_id(), first);
  DdmMediaRecord second{};
  int32_t second_id = -1;
  ASSERT_EQ(DDM_GetFirstMediaId(&second_id), 0);
  ASSERT_EQ(DDM_GetMediaInfo(second_id, &second), 0);
  EXPECT_EQ(active_id(), second_id) << "the second stick is active";
  // Its medium scans.
  ASSERT_TRUE(scan(DDM_SCAN_PHOTOS));
  int32_t photos = 0;
  EXPECT_EQ(ddm_agent_get_num_photos(&photos), 0);
  EXPECT_EQ(photos, 1);

  // The last one goes: 39, and nothing more; the lists go at the next insertion.
  const size_t mark3 = posted().size();
  pull(1);
  EXPECT_EQ(events_from(mark3), (std::vector<uint32_t>{TMW_EVENT_MEDIA_REMOVED}));
  EXPECT_EQ(ddm_scan_counters().deferred_deletion, 1);
  plug(a, 0);
  EXPECT_EQ(ddm_scan_counters().deferred_deletion, 0);
  EXPECT_EQ(DDM_GetNumPhotos(DDM_LIST_PHOTO, &photos), DDM_ERR_NO_LIST) << "the old medium's photo list went";
}

TEST_F(Agent, ARemovalThatLeavesTwoMediaPosts39AndTheActiveOneTellsItToo) {
  const std::string a = photo_stick("a", 1), b = photo_stick("b", 1), c = photo_stick("c", 1);
  plug(a, 0);
  const int32_t first = active_id();
  plug(b, 1);
  size_t mark = posted().size();
  plug(c, 2);
  EXPECT_EQ(events_from(mark), std::vector<uint32_t>{}) << "a third medium posts nothing";
  int32_t media = 0;
  EXPECT_EQ(ddm_agent_is_media_present(&media), 0);
  EXPECT_EQ(media, 3);

  // Another medium goes, two are left: 39 once; the active one stays.
  mark = posted().size();
  pull(2);
  EXPECT_EQ(events_from(mark), (std::vector<uint32_t>{TMW_EVENT_MEDIA_REMOVED}));
  EXPECT_EQ(active_id(), first);
  EXPECT_EQ(ddm_scan_counters().deferred_deletion, 0);

  // The active medium goes with two left: its own 39, then the count's.
  plug(c, 2);
  mark = posted().size();
  pull(0);
  EXPECT_EQ(events_from(mark), (std::vector<uint32_t>{TMW_EVENT_MEDIA_REMOVED, TMW_EVENT_MEDIA_REMOVED}));
  EXPECT_EQ(ddm_scan_counters().deferred_deletion, 1);
}

TEST_F(Agent, AnUnsupportedMediumPostsFortyAndLeavesTheTableAlone) {
  bcm_media_StatusChanged(BCM_MEDIA_TYPE_USB, 7, 0, "/mnt/sdz1");
  EXPECT_EQ(events_from(0), (std::vector<uint32_t>{TMW_EVENT_MEDIA_NOT_SUPPORTED}));
  int32_t media = -1;
  EXPECT_EQ(ddm_agent_is_media_present(&media), DDM_ERR_EMPTY);
  // A status other than 0, 3 and 4 is ignored.
  bcm_media_StatusChanged(BCM_MEDIA_TYPE_USB, 7, 2, "/mnt/sdz1");
  EXPECT_EQ(posted().size(), 1u);
}

TEST_F(Agent, RecordQueriesByIdRangeAndDirectoriesOnlyOnceTheScanEnded) {
  plug(photo_stick("q", 3), 0);
  // During the first scan of the medium the directory count is 0: the walk is held at its first append.
  std::atomic<bool> release{false};
  std::atomic<int> seen{-1};
  std::atomic<int> scanning{-1};
  g_before_append = [&](int n) {
    if (n != 1) return;
    int32_t during = -1;
    ddm_agent_get_num_directories(1, &during);
    scanning = ddm_agent_is_scanning();
    seen = during;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  ASSERT_EQ(ddm_agent_set_photo_directory(0, "/Photos", 0), 0);
  ddm_agent_start_scan(DDM_SCAN_PHOTOS);
  ASSERT_TRUE(vyrtest::eventually([&] { return seen.load() != -1; }));
  EXPECT_EQ(seen.load(), 0);
  EXPECT_EQ(scanning.load(), 0) << "the standby agent's flag: the walk has not ended";
  release = true;
  ASSERT_TRUE(vyrtest::eventually([&] { return count_of(TMW_EVENT_MEDIA_SCAN_DONE) > 0; }));
  g_before_append = nullptr;
  EXPECT_EQ(ddm_agent_is_scanning(), 1);
  int32_t dirs = -1;
  EXPECT_EQ(ddm_agent_get_num_directories(1, &dirs), 0);
  EXPECT_EQ(dirs, 1) << "the flat scan listed Holiday";
  EXPECT_EQ(ddm_agent_get_num_directories(3, &dirs), 126);

  DdmPhotoRecord r{};
  EXPECT_EQ(ddm_agent_get_photo_info(0, &r), 0);
  EXPECT_NE(r.path, nullptr);
  // Below 3000 the photo list, 3000 to 3999 the slide show, 4000 to 4999 a
  // type that names no list (6), anything else 123 (unsigned comparison).
  // clang-format off
  const struct { int32_t id; int32_t want; } cases[] = {
      {2999, DDM_ERR_NOT_FOUND}, {4000, DDM_ERR_NO_LIST}, {4999, DDM_ERR_NO_LIST}, {5000, 123}, {-1, 123},
      {0x7FFFFFFF, 123}};
  // clang-format on
  for (const auto& c : cases) {
    DdmPhotoRecord out{};
    out.id = 77;
    EXPECT_EQ(ddm_agent_get_photo_info(c.id, &out), c.want) << c.id;
    EXPECT_EQ(out.id, 77) << "not filled";
    DdmMp3Record song{};
    if (c.want != DDM_ERR_NOT_FOUND) {
      EXPECT_EQ(ddm_agent_get_mp3_info(c.id, &song), c.want) << c.id;
    }
  }
  EXPECT_NE(ddm_agent_get_photo_info(3000, &r), 0) << "the slide show is empty";
}

// A stick put in while the internal storage's walk runs: the insertion stops
// the walk and waits for it before the lists go, so no append of the walk
// meets a deleted list.
TEST_F(Agent, AStickInsertedDuringAnInternalStorageScanWaitsForTheWalk) {
  std::string nvram(PATH_MAX, '\0');
  ASSERT_EQ(bfs::resolve("/mnt/nvram", nvram.data(), nvram.size()), 0);
  nvram.resize(std::strlen(nvram.c_str()));
  for (int i = 0; i < 12; ++i)
    copy_file(data("jpeg/jpg-size-16x16.jpg"),
              (fs::path(nvram) / "media" / ("n" + std::to_string(i) + ".jpg")).string());
  ASSERT_EQ(ddm_agent_set_photo_directory(-1, "/media", 1), 0);
  const std::string image = photo_stick("in", 1);
  std::thread inserting;
  g_before_append = [&](int n) {
    if (n != 4) return;
    inserting = std::thread([&] { plug(image, 0); });
    // The insertion has stopped the scan and waits for the walk, or (the
    // fault) has deleted the lists already.
    ASSERT_TRUE(
        vyrtest::eventually([&] { return g_waiting_for_walk.load() || count_of(TMW_EVENT_MEDIA_INSERTED) > 0; }));
  };
  ddm_agent_start_scan(DDM_SCAN_PHOTOS);
  ASSERT_TRUE(vyrtest::eventually([&] { return count_of(TMW_EVENT_MEDIA_INSERTED) > 0; }));
  inserting.join();
  g_before_append = nullptr;
  EXPECT_TRUE(g_waiting_for_walk.load());
  ASSERT_GE(g_appends.size(), 4u);
  EXPECT_LE(g_appends.size(), 5u) << "the walk stopped within one file";
  for (int32_t r : g_appends) EXPECT_EQ(r, 0) << "an append met a deleted list";
  EXPECT_EQ(ddm_agent_is_scan_complete(), 0);
  int32_t selector = 5;
  ddm_agent_get_active_media_selector(&selector);
  EXPECT_EQ(selector, 0) << "the stick is active";
  int32_t photos = 0;
  EXPECT_EQ(DDM_GetNumPhotos(DDM_LIST_PHOTO, &photos), DDM_ERR_NO_LIST);
}

// ---- Walks and membership ------------------------------------------------------------------------

// The lists of the internal storage with `photos` photos and `songs` music
// files of their own paths (ids from 0), as a scan leaves them.
void fill_lists(int photos, int songs) {
  ASSERT_EQ(ddm_create_media_list(2, -1), 0);
  DDM_CreatePhotoList(DDM_LIST_PHOTO);
  DDM_CreateMp3List(DDM_LIST_MP3);
  int32_t count = 0;
  for (int i = 0; i < photos; ++i) {
    DdmPhotoRecord r{};
    r.path = ::strdup(("/mnt/nvram/p" + std::to_string(i) + ".jpg").c_str());
    r.id = i;
    r.photo_orientation = r.thumb_orientation = static_cast<uint8_t>(1 + i % 8);
    r.linked_id = -1;
    ASSERT_EQ(DDM_AddPhoto(DDM_LIST_PHOTO, i, &r, &count), 0);
  }
  for (int i = 0; i < songs; ++i) {
    DdmMp3Record r{};
    r.path = ::strdup(("/mnt/nvram/s" + std::to_string(i) + ".mp3").c_str());
    r.id = i;
    r.linked_id = -1;
    ASSERT_EQ(DDM_AddMp3(DDM_LIST_MP3, i, &r, &count), 0);
  }
  DDM_InitShuffle(DDM_LIST_PHOTO, photos);
  DDM_InitShuffle(DDM_LIST_MP3, songs);
}

std::vector<int16_t> shuffle_of(int32_t type) {
  std::vector<int16_t> e(kDdmIndexSize);
  int32_t n = 0;
  e.resize(static_cast<size_t>(ddm_shuffle_entries(type, e.data(), kDdmIndexSize, &n, nullptr)));
  return e;
}

TEST_F(Agent, WalksFollowTheListFilterModeAndWrap) {
  fill_lists(5, 3);
  ASSERT_EQ(ddm_agent_set_slideshow_membership(2, 1), 0);
  DdmPhotoRecord photo = record(2);
  ASSERT_EQ(photo.slideshow, 1);
  const int32_t copy = photo.linked_id;
  ASSERT_EQ(copy, 3000);
  int32_t next = -7;
  // The ticked entries of the slide show: one, so next with wrap is itself, in both orders.
  EXPECT_EQ(ddm_agent_get_next_photo(copy, &next, 1, 1, 0, 1), 0);
  EXPECT_EQ(next, copy);
  next = -7;
  EXPECT_EQ(ddm_agent_get_next_photo(-1, &next, 1, 1, 1, 1), 0);
  EXPECT_EQ(next, copy);
  // The photos not in the slide show: 2 is skipped.
  EXPECT_EQ(ddm_agent_get_next_photo(1, &next, 0, 1, 0, 0), 0);
  EXPECT_EQ(next, 3);
  EXPECT_EQ(ddm_agent_get_prev_photo(3, &next, 0, 1, 0, 0), 0);
  EXPECT_EQ(next, 1);
  // No unticked entry in the slide show: with wrap the walk ends with -1 and 123.
  EXPECT_EQ(ddm_agent_get_next_photo(copy, &next, 1, 0, 0, 1), 123);
  EXPECT_EQ(next, -1);
  // The end of the list without wrap.
  EXPECT_EQ(ddm_agent_get_next_photo(4, &next, 0, 0, 0, 0), 123);
  EXPECT_EQ(next, -1);
  // The same single ticked entry on the play list: a music walk ends at once.
  ASSERT_EQ(ddm_agent_set_mp3_membership(1, 1), 0);
  next = -7;
  EXPECT_EQ(ddm_agent_get_next_mp3(3000, &next, 1, 1, 0, 1), 123);
  EXPECT_EQ(next, -1);
  EXPECT_EQ(ddm_agent_get_next_mp3(0, &next, 0, 0, 0, 0), 0);
  EXPECT_EQ(next, 1);
  // Directory walks: types 1 and 2 only.
  EXPECT_EQ(ddm_agent_get_next_directory(3, -1, &next, 0, 0), 123);
  EXPECT_EQ(next, -1);
  EXPECT_EQ(ddm_agent_set_directory_order(5, 1), 126);
}

TEST_F(Agent, TickUntickThroughTheCopyAndRetickReuseTheCopyAndItsPlace) {
  fill_lists(6, 4);
  ASSERT_EQ(ddm_agent_set_slideshow_membership(1, 1), 0);
  ASSERT_EQ(ddm_agent_set_slideshow_membership(2, 1), 0);
  const int32_t copy = record(2).linked_id;
  const DdmPhotoRecord first = record(copy);
  EXPECT_EQ(first.linked_id, 2);
  EXPECT_EQ(first.slideshow, 1);
  EXPECT_EQ(shuffle_of(DDM_LIST_SLIDESHOW), (std::vector<int16_t>{0, 1}));

  // Unticked through the copy: the copy stays, out of the shuffle order.
  ASSERT_EQ(ddm_agent_set_slideshow_membership(copy, 0), 0);
  int32_t shown = 0;
  DDM_GetNumPhotos(DDM_LIST_SLIDESHOW, &shown);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(record(copy).slideshow, 0);
  EXPECT_EQ(record(2).slideshow, 0);
  EXPECT_EQ(record(2).linked_id, copy);
  EXPECT_EQ(shuffle_of(DDM_LIST_SLIDESHOW), (std::vector<int16_t>{0}));

  // Ticked again through the photo: the same copy, the same position, back in the order.
  ASSERT_EQ(ddm_agent_set_slideshow_membership(2, 1), 0);
  EXPECT_EQ(record(2).linked_id, copy);
  EXPECT_EQ(record(copy).position, first.position);
  EXPECT_EQ(record(copy).slideshow, 1);
  EXPECT_EQ(record(copy).photo_orientation, record(2).photo_orientation);
  EXPECT_EQ(shuffle_of(DDM_LIST_SLIDESHOW), (std::vector<int16_t>{0, 1}));
  // Ticking a ticked photo (or its copy) again leaves the shuffle order as it is.
  ASSERT_EQ(ddm_agent_set_slideshow_membership(2, 1), 0);
  ASSERT_EQ(ddm_agent_set_slideshow_membership(copy, 1), 0);
  EXPECT_EQ(shuffle_of(DDM_LIST_SLIDESHOW), (std::vector<int16_t>{0, 1}));
  // The same on the play list.
  ASSERT_EQ(ddm_agent_set_mp3_membership(3, 1), 0);
  ASSERT_EQ(ddm_agent_set_mp3_membership(3, 1), 0);
  ASSERT_EQ(ddm_agent_set_mp3_membership(3000, 1), 0);
  EXPECT_EQ(shuffle_of(DDM_LIST_PLAYLIST), (std::vector<int16_t>{0}));
  int32_t member = 0;
  EXPECT_EQ(ddm_agent_get_mp3_membership(3, &member), 0);
  EXPECT_EQ(member, 1);

  // Unticked through the photo: the copy goes, its id is free again, later positions move down.
  ASSERT_EQ(ddm_agent_set_slideshow_membership(4, 1), 0);
  EXPECT_EQ(shuffle_of(DDM_LIST_SLIDESHOW), (std::vector<int16_t>{0, 1, 2}));
  const int32_t first_copy = record(1).linked_id;
  ASSERT_EQ(ddm_agent_set_slideshow_membership(1, 0), 0);
  EXPECT_NE(ddm_agent_get_photo_info(first_copy, nullptr), 0);
  EXPECT_EQ(record(1).linked_id, -1);
  EXPECT_EQ(record(1).slideshow, 0);
  EXPECT_EQ(shuffle_of(DDM_LIST_SLIDESHOW), (std::vector<int16_t>{0, 1}));
  EXPECT_EQ(DDM_AllocCopyId(DDM_LIST_SLIDESHOW, 3000), first_copy) << "the copy's id was freed";
  EXPECT_EQ(ddm_agent_get_slideshow_membership(2, &member), 0);
  EXPECT_EQ(member, 1);
  EXPECT_EQ(ddm_agent_set_slideshow_membership(2999, 1), DDM_ERR_NOT_FOUND);
  EXPECT_EQ(ddm_agent_set_slideshow_membership(7000, 1), 0) << "no list: nothing changes";
}

TEST_F(Agent, The3001stTickFindsTheSlideShowFull) {
  fill_lists(3000, 0);
  for (int32_t id = 0; id < 3000; ++id) ASSERT_EQ(ddm_agent_set_slideshow_membership(id, 1), 0) << id;
  int32_t shown = 0;
  DDM_GetNumPhotos(DDM_LIST_SLIDESHOW, &shown);
  ASSERT_EQ(shown, 3000);
  const size_t order = shuffle_of(DDM_LIST_SLIDESHOW).size();
  EXPECT_EQ(order, 3000u);
  EXPECT_EQ(ddm_agent_set_slideshow_membership(17, 1), 112);
  DDM_GetNumPhotos(DDM_LIST_SLIDESHOW, &shown);
  EXPECT_EQ(shown, 3000);
  EXPECT_EQ(shuffle_of(DDM_LIST_SLIDESHOW).size(), order);
}

// ---- The render worker -----------------------------------------------------------------------------

class Worker : public Agent {
 protected:
  void SetUp() override {
    Agent::SetUp();
    if (HasFatalFailure()) return;
    plug(photo_stick("w", 3), 0);
    ASSERT_TRUE(scan(DDM_SCAN_PHOTOS));
    steps::answer("source_agent_get_path_source_info", TMW_SOURCE_TYPE_MEDIA);
  }
  static size_t shown() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_shown.size();
  }
  static Shown last_shown() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_shown.empty() ? Shown{} : g_shown.back();
  }
  static RenderRequest last_request() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_requests.empty() ? RenderRequest{} : g_requests.back();
  }
  static Posted last_of(uint32_t event) {
    Posted out{};
    for (const Posted& p : posted())
      if (p.event == event) out = p;
    return out;
  }
};

TEST_F(Worker, ZoomAndPanStepsBecomeTheRequestsWindowAndAreStored) {
  const int32_t id = id_of("p0.jpg");
  ASSERT_GE(id, 0);
  ASSERT_EQ(ddm_agent_zoom_photo(0, id, 2, 1, -2), 0);
  ASSERT_TRUE(rendered(1));
  const RenderRequest q = last_request();
  EXPECT_EQ(q.zoom_num, 50);
  EXPECT_EQ(q.zoom_den, 100);
  EXPECT_EQ(q.pan_x, 707);
  EXPECT_EQ(q.pan_y, 1414);
  uint8_t zoom = 0;
  int16_t x = 0, y = 0;
  EXPECT_EQ(ddm_agent_get_zoom_pan_settings(id, &zoom, &x, &y), 0);
  EXPECT_EQ(zoom, 2);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, -2);
  const Posted update = last_of(TMW_EVENT_PHOTO_UPDATE);
  ASSERT_EQ(update.words.size(), 4u) << "the crop's event 52";
  EXPECT_EQ(update.words[0], 0);
  EXPECT_EQ(update.words[1], id);
  EXPECT_EQ(update.words[2], 1);
  EXPECT_EQ(last_of(TMW_EVENT_PHOTO_RENDERED).words, (std::vector<int32_t>{0, id}));

  // A pan moves the stored step at the stored zoom.
  ASSERT_EQ(ddm_agent_pan_photo(0, id, kPanRight), 0);
  ASSERT_TRUE(rendered(2));
  EXPECT_EQ(last_request().pan_x, 2 * 707);
  // Level 0 clears the pan.
  ASSERT_EQ(ddm_agent_zoom_photo(0, id, 0, 5, 5), 0);
  ASSERT_TRUE(rendered(3));
  EXPECT_EQ(last_request().zoom_num, 0);
  EXPECT_EQ(last_request().pan_x, 0);
  EXPECT_EQ(ddm_agent_get_zoom_pan_settings(id, &zoom, &x, &y), 0);
  EXPECT_EQ(zoom, 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST_F(Worker, ThePictureHandedOverIsThePhotoAtItsScale) {
  const int32_t id = id_of("p0.jpg");
  ASSERT_EQ(ddm_agent_render_photo(0, id), 0);
  ASSERT_TRUE(rendered(1));
  ASSERT_EQ(shown(), 1u);
  const Shown s = last_shown();
  EXPECT_EQ(s.selector, 1u);
  EXPECT_EQ(s.transition, 0);
  EXPECT_EQ(s.picture.DataFormat, kImageAlignKind);
  EXPECT_EQ(s.picture.scalingSelector, 2u);
  ASSERT_NE(s.picture.address, nullptr);
  // The destination lies in the 960 x 540 window.
  EXPECT_LE(s.destination.left + s.destination.width, 960);
  EXPECT_LE(s.destination.top + s.destination.height, 540);
  // Its luma against djpeg at the scale whose size it has.
  imgtest::Image want;
  for (int n = 1; n <= 16 && want.width != s.picture.ImageWidth; ++n)
    want = imgtest::djpeg(data("jpeg/Landscape_1.jpg"), n, true);
  ASSERT_EQ(want.width, s.picture.ImageWidth);
  ASSERT_EQ(want.height, s.picture.ImageHeight);
  imgtest::Image got{want.width, want.height, 1, {}};
  const uint32_t pitch = (s.picture.ImageWidth + 127u) & ~127u;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x) got.px.push_back(s.picture.address[(static_cast<size_t>(y) * pitch + x) * 2]);
  EXPECT_GE(imgtest::psnr(got, want, want.width, want.height), 30.0);
  EXPECT_EQ(steps::count("BCM_ApplyPathProperty"), 1u);
}

// The set's screen with the photo: display 0 with the 1080-line panel's
// timing (as the display service keeps it and CRTC0 runs it), OV0 of the
// chip library showing its own source on it field by field through the
// kernel's overlay engine; the picture the worker hands over goes through
// the real streaming agent (and the stream manager's entry as the test plays
// it) onto OV0.
class PhotoScreen : public Worker {
 protected:
  void SetUp() override {
    Worker::SetUp();
    if (HasFatalFailure()) return;
    // The chip library's first open in this process and the overlay's open
    // pause on the board clock: it runs meanwhile.
    int opened = -1;
    ASSERT_TRUE(while_the_clock_runs([&] {
      uint32_t already = 0, mode = 0;
      opened = Hwl_Open(0, &context_);
      if (!opened) opened = HwlOvl_Open(&g_overlay, context_, HWL_OVL_V0SCALE, HWL_MODE_SHARED, &already);
      // The open's requests are taken once a waiting one is answered.
      if (!opened)
        opened = OvlHki_SendReceive(g_overlay, HWL_OVL_V0SCALE, OVL_HKI_GET_OVERLAY_MODE, 0, nullptr, 1, &mode);
    }));
    ASSERT_EQ(opened, 0);
    std::vector<uint32_t> w(DISP_CRTC_INFO_WORDS + 1, 0);
    w[0] = 2200 - 1;
    w[1] = 1125 - 1;
    w[3] = kActiveLeft;
    w[4] = kActiveTop;
    w[5] = kActiveLeft + 1920 - 1;
    w[6] = kActiveTop + 1080 - 1;
    w[16] = w[20] = 148500000;
    chip::reg_write(0x1004, w[4] << 16 | w[3]);
    chip::reg_write(0x1008, w[6] << 16 | w[5]);
    chip::reg_write(0x1034, 100);  // no resync delay
    HkCpu cpu;
    IntsOff off;
    const uint32_t timing = 0x80000000u | DISP_COMPONENT << 21 | DISP_HKI_SEND_CRTC_INFO << 5 | DISP_CRTC_INFO_WORDS;
    const uint32_t vblank = DISP_COMPONENT << 21 | DISP_HKI_ENABLE_VBLANK << 5 | 1;
    ASSERT_EQ(HkiDispParseMsg(&vyr_dev.info, timing, w.data()), 0u);
    ASSERT_EQ(HkiDispParseMsg(&vyr_dev.info, vblank, nullptr), 0u);
    ovl_overlay_display[0] = 0;
    HKI_RouteDispList(&vyr_dev.info, 0, DLM_SOURCE_OVERLAY, 0);
    HKI_EnableOverlay(&vyr_dev.info, 0, 1);
    ovl_engine_records_init(&vyr_dev.info);
    for (uint32_t o = 0; o < OVL_UNITS; ++o) {
      g_ovlhki.unit[o].DelayLineMode = 1;
      dl_init(o, g_ovlhki.unit[o].FieldDescriptors, OVL_SOURCE_LINE_ELEMENTS, sizeof(OvlFieldDescriptor));
    }
    ovlhki_enable_overlay(&vyr_dev.info, 0, 1, 0, 1);
    g_on_screen = true;
  }
  void TearDown() override {
    g_on_screen = false;
    if (g_overlay) HwlOvl_Close(g_overlay);
    g_overlay = nullptr;
    for (void* b : g_video_blocks) VyrCore_VideoMemFree(0, b);
    g_video_blocks.clear();
    g_copies.clear();
    if (context_) HwlClose(context_);
    context_ = nullptr;
    Worker::TearDown();
  }
  // Runs f on a thread while the board clock moves a millisecond a step
  // (every thread settled between steps): whether it ended within a minute
  // of board time.
  template <class F>
  static bool while_the_clock_runs(F f) {
    std::atomic<bool> done{false};
    std::thread t([&] {
      f();
      done = true;
    });
    for (int ms = 0; ms < 60000 && !done; ++ms) {
      board::settle();
      pc::advance(1'000'000);
    }
    t.join();
    return done;
  }
  // The set's screenshot into a PNG of the test's folder, read back (by
  // ffmpeg, at its own size) as the panel's 0xRRGGBB pixels.
  static std::vector<uint32_t> screenshot(const std::string& name) {
    const std::string png = (dir_ / name).string();
    EXPECT_EQ(host_screenshot(png.c_str()), 0);
    std::fprintf(stderr, "screenshot %s\n", png.c_str());
    const std::vector<uint8_t> rgb = ovlk::FfmpegFrames(png, 1920, 1080).next();
    std::vector<uint32_t> panel(rgb.size() / 3);
    for (size_t i = 0; i < panel.size(); ++i) panel[i] = rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
    return panel;
  }
  // Fields of display 0: its vertical blank, then the vertical line.
  static void fields(int n) {
    for (int i = 0; i < n; ++i) {
      chip::intc::set_status(chip::intc::kGenIntStatus, 1);
      chip::intc::set_status(chip::intc::kGenIntStatus, DISP_VLINE_BIT[0]);
    }
  }
  HwlProcessContext* context_ = nullptr;
};

// The photo rendered by the worker, handed to the streaming agent and shown
// by OV0: the set's screenshot holds it in its window (the destination the
// streaming agent's scaling gave), against djpeg's decode at the picture's
// scale scaled to the window; the panel around it is dark.
TEST_F(PhotoScreen, TheScreenshotShowsThePhotoInItsWindow) {
  const int32_t id = id_of("p0.jpg");
  ASSERT_EQ(ddm_agent_render_photo(0, id), 0);
  ASSERT_TRUE(rendered(1));
  ASSERT_EQ(shown(), 1u);
  const Shown s = last_shown();
  const HWL_RECT d = g_photo_destination;
  ASSERT_GT(d.width, 0u);
  ASSERT_GT(d.height, 0u);
  EXPECT_LE(d.left + d.width, 1920u);
  EXPECT_LE(d.top + d.height, 1080u);
  fields(4);
  const std::vector<uint32_t> panel = screenshot("photo.png");
  ASSERT_EQ(panel.size(), 1920u * 1080) << "a 1920 x 1080 screenshot";
  // djpeg at the scale whose size the picture has, scaled into the window.
  int scale = 0;
  for (int n = 1; n <= 16 && !scale; ++n) {
    if (imgtest::djpeg(data("jpeg/Landscape_1.jpg"), n, true).width == s.picture.ImageWidth) scale = n;
  }
  ASSERT_GT(scale, 0);
  const std::string want_file = (dir_ / "want.rgb").string();
  const std::string command = "djpeg -dct int -scale " + std::to_string(scale) + "/8 " + data("jpeg/Landscape_1.jpg") +
                              " | ffmpeg -nostdin -v error -y -f image2pipe -i - -vf scale=" + std::to_string(d.width) +
                              ":" + std::to_string(d.height) +
                              ":flags=bilinear,pad=1920:1080:" + std::to_string(d.left) + ":" + std::to_string(d.top) +
                              " -f rawvideo -pix_fmt rgb24 " + want_file;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream wf(want_file, std::ios::binary);
  std::vector<uint8_t> want((std::istreambuf_iterator<char>(wf)), std::istreambuf_iterator<char>());
  ASSERT_EQ(want.size(), 1920u * 1080 * 3);
  // The photo's samples are JPEG's full-range YCbCr (JFIF); the screen's
  // overlay converts every source as studio-range BT.601 (it models no colour
  // converter): djpeg's colours as the panel shows such samples.
  auto clamp8 = [](double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v + 0.5)); };
  for (size_t i = 0; i + 2 < want.size(); i += 3) {
    const double r = want[i], g = want[i + 1], b = want[i + 2];
    const double y = 0.299 * r + 0.587 * g + 0.114 * b;
    const double u = -0.168736 * r - 0.331264 * g + 0.5 * b, v = 0.5 * r - 0.418688 * g - 0.081312 * b;
    const double l = 1.164383 * (y - 16);
    want[i] = clamp8(l + 1.596027 * v);
    want[i + 1] = clamp8(l - 0.391762 * u - 0.812968 * v);
    want[i + 2] = clamp8(l + 2.017232 * u);
  }
  std::vector<bool> inside(panel.size(), false), outside(panel.size(), false);
  for (uint32_t y = 0; y < 1080; ++y) {
    for (uint32_t x = 0; x < 1920; ++x) {
      const bool in = x >= d.left && x < d.left + d.width && y >= d.top && y < d.top + d.height;
      (in ? inside : outside)[size_t{y} * 1920 + x] = true;
    }
  }
  const double db = ovlk::panel_psnr(panel, want, inside);
  std::fprintf(stderr, "the photo in its window %ux%u at (%u, %u) against djpeg: %.2f dB\n", d.width, d.height, d.left,
               d.top, db);
  EXPECT_GE(db, 30.0);
  EXPECT_EQ(ovlk::panel_psnr(panel, want, outside), 99.0) << "the panel around the window is dark";
}

TEST_F(Worker, TransitionsFailuresAndLeavingTheViewer) {
  const int32_t a = id_of("p0.jpg"), b = id_of("p1.jpg");
  EXPECT_EQ(ddm_agent_set_photo_transition(5), 3);
  ASSERT_EQ(ddm_agent_set_photo_transition(1), 0);
  ASSERT_EQ(ddm_agent_render_photo(0, a), 0);
  ASSERT_TRUE(rendered(1));
  ASSERT_EQ(ddm_agent_render_photo(0, b), 0);
  ASSERT_TRUE(rendered(2));
  {
    std::lock_guard<std::mutex> g(g_lock);
    ASSERT_EQ(g_shown.size(), 3u) << "style 1 after a photo: the fade out first";
    EXPECT_EQ(g_shown[0].transition, 1);
    EXPECT_EQ(g_shown[1].transition, STREAMING_PHOTO_FADE_OUT);
    EXPECT_EQ(g_shown[2].transition, 1);
  }
  // A photo that is in no list: 42 with reason 23.
  ASSERT_EQ(ddm_agent_render_photo(0, 2500), 0);
  ASSERT_TRUE(rendered(3));
  EXPECT_EQ(last_of(TMW_EVENT_PHOTO_NOT_RENDERED).words, (std::vector<int32_t>{0, 2500, 23}));
  // The viewer is left while the photo decodes (at the tenth read of the
  // file the source changes and the render is stopped): nothing is shown or
  // posted.
  const size_t events = posted().size(), pictures = shown();
  struct Leave {
    int at = 0;
    std::atomic<bool> done{false};
  } leave;
  leave.at = media_test_queries() + 10;
  media_test_on_query(
      [](int32_t, int count, void* ctx) {
        auto* l = static_cast<Leave*>(ctx);
        if (count != l->at) return;
        steps::answer("source_agent_get_path_source_info", 1);
        ddm_agent_stop_render_photo();
        l->done = true;
      },
      &leave);
  ASSERT_EQ(ddm_agent_render_photo(0, id_of("p2.jpg")), 0);
  ASSERT_TRUE(rendered(4));
  media_test_on_query(nullptr, nullptr);
  EXPECT_TRUE(leave.done.load()) << "the decode read the file ten times";
  EXPECT_EQ(img_last_decode_status(), IMG_DECODER_INTERRUPTED) << "the decode was stopped on its way";
  EXPECT_EQ(posted().size(), events) << "no 42 or 43";
  EXPECT_EQ(shown(), pictures);
}

TEST_F(Worker, EqualiseAndTheRandomStyle) {
  const int32_t id = id_of("p0.jpg");
  ASSERT_EQ(ddm_agent_render_photo(0, id), 0);
  ASSERT_TRUE(rendered(1));
  ASSERT_EQ(ddm_agent_set_photo_equalise(0, id, 1), 0);
  ASSERT_TRUE(rendered(2));
  EXPECT_EQ(last_request().equalise, 1);
  EXPECT_EQ(last_request().zoom_num, 0);
  EXPECT_EQ(count_of(TMW_EVENT_PHOTO_RENDERED), 2u);
  // Style 4 takes one of the styles 0 to 4 for every render (1 after a shown photo fades out first).
  ASSERT_EQ(ddm_agent_set_photo_transition(4), 0);
  const size_t first = shown();
  for (uint32_t n = 3; n <= 6; ++n) {
    ASSERT_EQ(ddm_agent_render_photo(0, id), 0);
    ASSERT_TRUE(rendered(n));
  }
  std::lock_guard<std::mutex> g(g_lock);
  ASSERT_GE(g_shown.size(), first + 4);
  for (size_t i = first; i < g_shown.size(); ++i) {
    EXPECT_GE(g_shown[i].transition, -1);
    EXPECT_LE(g_shown[i].transition, 4);
    if (g_shown[i].transition == -1) {
      ASSERT_LT(i + 1, g_shown.size());
      EXPECT_EQ(g_shown[i + 1].transition, 1);
    }
  }
}

TEST_F(Worker, ATurnedCopyTurnsItsTwinToo) {
  const int32_t id = id_of("p2.jpg");  // Landscape_6: orientation 6
  ASSERT_EQ(ddm_agent_set_slideshow_membership(id, 1), 0);
  const int32_t copy = record(id).linked_id;
  const uint8_t before = record(copy).photo_orientation;
  ASSERT_EQ(ddm_agent_render_photo_turned(0, copy, 1), 0);
  ASSERT_TRUE(rendered(1));
  const DdmPhotoRecord turned = record(copy), twin = record(id);
  EXPECT_NE(turned.photo_orientation, before);
  EXPECT_EQ(turned.thumb_orientation, turned.photo_orientation);
  EXPECT_EQ(twin.photo_orientation, turned.photo_orientation);
  EXPECT_EQ(twin.thumb_orientation, turned.photo_orientation);
}

// ---- The thumbnail grid and music pictures --------------------------------------------------------

TEST_F(Agent, GridSizesRepeatsAndCellsOutsideTheGrid) {
  fill_lists(1, 0);
  // 5 x 8 cells of 160 x 120 with gaps of 8: the surface is 1336 x 751.
  EXPECT_EQ(ddm_agent_set_thumbnail_grid(0, 5, 8, 0, 0, 0, 0, 0, 0, 0, 0, 160, 120, 8, 8), 0);
  EXPECT_EQ(g_surface.ImageWidth, 1336);
  EXPECT_EQ(g_surface.ImageHeight, 751);
  EXPECT_EQ(ddm_agent_set_thumbnail_grid(0, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0, 160, 120, 8, 8), 108);
  const size_t shown_before = steps::count("streaming_agent_reconfigure_path");
  EXPECT_EQ(ddm_agent_set_thumbnail_grid(0, 5, 8, 0, 0, 0, 0, 0, 0, 0, 0, 160, 120, 8, 8), 109);
  EXPECT_EQ(steps::count("streaming_agent_reconfigure_path"), shown_before + 1) << "still cleared and shown";
  EXPECT_EQ(ddm_agent_set_thumbnail_grid(0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 120, 8, 8), 108) << "width 0";
  uint32_t g[14] = {};
  ddm_agent_get_thumbnail_grid(0, &g[0], &g[1], &g[2], &g[3], &g[4], &g[5], &g[6], &g[7], &g[8], &g[9], &g[10], &g[11],
                               &g[12], &g[13]);
  EXPECT_EQ(g[0], 5u);
  EXPECT_EQ(g[1], 8u);
  EXPECT_EQ(g[10], 160u);
  EXPECT_EQ(ddm_agent_render_thumbnail(0, 5, 0, 0, 0), 108);
  EXPECT_EQ(ddm_agent_render_thumbnail(0, 0, 8, 0, 0), 108);
  EXPECT_EQ(ddm_agent_render_mp3_thumbnail(9, 9, 0), 108);

  // With W = 80 every GUI length doubles; without gaps the cells touch.
  ASSERT_EQ(ddm_agent_set_thumbnail_grid(0, 2, 3, 10, 4, 10, 0, 5, 6, 5, 0, 80, 60, 0, 0), 0);
  const DdmRenderContext& c = ddm_render_context();
  EXPECT_EQ(g_surface.ImageWidth, (10 + 10 + 5 + 5 + 3 * 80) * 2);
  for (uint32_t i = 0; i < 2; ++i)
    for (uint32_t j = 0; j < 3; ++j) {
      const DdmGridCell& cell = c.cells[i][j];
      EXPECT_EQ(cell.x, (15 + j * 80) * 2);
      EXPECT_EQ(cell.y, (10 + i * 60) * 2);
      EXPECT_EQ(cell.width, 160u);
      EXPECT_EQ(cell.height, 120u);
    }
  EXPECT_EQ(c.cells[0][0].x + c.cells[0][0].width, c.cells[0][1].x);
  EXPECT_EQ(c.cells[0][0].y + c.cells[0][0].height, c.cells[1][0].y);
  EXPECT_EQ(ddm_last_shown_id, -1);
}

// Photos whose Exif thumbnails (160 x 120) are flat greys, and a music file
// whose ID3v2.3 tag holds a JPEG picture, on one stick.
std::string grid_stick(const fs::path& dir, const std::vector<int>& greys) {
  const fs::path tree = dir / "grid-tree";
  fs::create_directories(tree / "Photos");
  for (size_t i = 0; i < greys.size(); ++i) {
    const std::string thumb = (dir / ("t" + std::to_string(i) + ".jpg")).string();
    const std::string grey = std::to_string(greys[i]);
    std::string out;
    EXPECT_TRUE(disktest::run("convert -size 160x120 'xc:rgb(" + grey + "," + grey + "," + grey + ")' ppm:- | cjpeg " +
                                  "-quality 95 -baseline -outfile " + thumb,
                              &out))
        << out;
    EXPECT_TRUE(disktest::run("exiftool -q -n '-ThumbnailImage<=" + thumb + "' -o " +
                                  (tree / "Photos" / ("g" + std::to_string(i) + ".jpg")).string() + " " +
                                  data("jpeg/Landscape_1.jpg"),
                              &out))
        << out;
  }
  // ID3v2.3: one APIC frame {encoding 0, "image/jpeg", type 3, empty description, the JPEG}.
  std::ifstream jf(data("jpeg/jpg-size-16x16.jpg"), std::ios::binary);
  std::string jpeg((std::istreambuf_iterator<char>(jf)), std::istreambuf_iterator<char>());
  std::string body = std::string(1, '\0') + "image/jpeg" + std::string(1, '\0') + "\x03" + std::string(1, '\0') + jpeg;
  std::string frame = "APIC";
  for (int shift : {24, 16, 8, 0}) frame += static_cast<char>((body.size() >> shift) & 0xFF);
  frame += std::string(2, '\0') + body;
  std::string tag = "ID3\x03";
  tag += std::string(2, '\0');
  for (int shift : {21, 14, 7, 0}) tag += static_cast<char>((frame.size() >> shift) & 0x7F);
  tag += frame;
  std::ifstream af(data("mpeg-audio/vectors/l3-he_44khz.bit"), std::ios::binary);
  std::string audio((std::istreambuf_iterator<char>(af)), std::istreambuf_iterator<char>());
  std::ofstream(tree / "Photos" / "song.mp3", std::ios::binary) << tag << audio;
  fs::create_directories(tree / "Photos" / "Empty");
  return Agent::stick_of("grid.img", tree);
}

TEST_F(Agent, ThumbnailsLandInTheirCellsAndAMusicBoxScalesToTheWindow) {
  const std::vector<int> greys = {60, 130, 200};
  plug(grid_stick(dir_, greys), 0);
  ASSERT_TRUE(scan(DDM_SCAN_PHOTOS | DDM_SCAN_MP3S));
  ASSERT_EQ(ddm_agent_set_thumbnail_grid(0, 5, 8, 0, 0, 0, 0, 0, 0, 0, 0, 160, 120, 8, 8), 0);
  ASSERT_NE(g_surface.address, nullptr);
  const uint32_t pitch = (g_surface.ImageWidth + 127u) & ~127u;
  auto luma = [&](uint32_t x, uint32_t y) { return g_surface.address[(static_cast<size_t>(y) * pitch + x) * 2]; };
  const struct {
    uint32_t row, column;
  } cells[] = {{0, 0}, {2, 3}, {4, 7}};
  for (size_t i = 0; i < greys.size(); ++i) {
    const int32_t id = id_of("g" + std::to_string(i) + ".jpg");
    ASSERT_GE(id, 0);
    ASSERT_EQ(ddm_agent_render_thumbnail(0, cells[i].row, cells[i].column, id, 0), 0) << i;
  }
  const DdmRenderContext& c = ddm_render_context();
  for (size_t i = 0; i < greys.size(); ++i) {
    const DdmGridCell& cell = c.cells[cells[i].row][cells[i].column];
    EXPECT_EQ(cell.x, cells[i].column * 168);
    EXPECT_EQ(cell.y, cells[i].row * 128);
    SCOPED_TRACE(i);
    // The cell is the thumbnail's grey (corners and centre); the gap around it stays black.
    for (auto [dx, dy] : {std::pair{2u, 2u}, {80u, 60u}, {157u, 117u}})
      EXPECT_NEAR(luma(cell.x + dx, cell.y + dy), greys[i], 6) << dx << "," << dy;
    if (cell.x + cell.width + 2 < g_surface.ImageWidth) {
      EXPECT_EQ(luma(cell.x + cell.width + 2, cell.y + 60), 0);
    }
    if (cell.y + cell.height + 2 < g_surface.ImageHeight) {
      EXPECT_EQ(luma(cell.x + 80, cell.y + cell.height + 2), 0);
    }
  }
  EXPECT_EQ(luma(c.cells[1][1].x + 80, c.cells[1][1].y + 60), 0) << "a cell not drawn is black";

  // A thumbnail turned a quarter: both orientation bytes of the photo and of its slide-show copy follow.
  const int32_t turned = id_of("g1.jpg");
  ASSERT_EQ(ddm_agent_set_slideshow_membership(turned, 1), 0);
  const int32_t copy = record(turned).linked_id;
  const uint8_t unturned = record(turned).thumb_orientation;
  ASSERT_EQ(ddm_agent_render_thumbnail(0, 1, 1, turned, 1), 0);
  const DdmPhotoRecord after = record(turned);
  EXPECT_NE(after.thumb_orientation, unturned);
  EXPECT_EQ(after.photo_orientation, after.thumb_orientation);
  EXPECT_EQ(record(copy).photo_orientation, after.thumb_orientation);
  EXPECT_EQ(record(copy).thumb_orientation, after.thumb_orientation);
  EXPECT_NEAR(luma(c.cells[1][1].x + 80, c.cells[1][1].y + 60), greys[1], 6) << "drawn turned";

  // The music file's picture in a 120 x 120 box at (100, 200) of the GUI
  // plane, on a 1920 x 1080 destination: 240 x 240 at (200, 400).
  DdmMp3Record song{};
  ASSERT_EQ(ddm_agent_get_mp3_info(0, &song), 0);
  ASSERT_GT(song.picture_offset, 0u);
  const size_t before = g_shown.size();
  ASSERT_EQ(ddm_agent_render_mp3_picture(0, 100, 200, 120, 120), 0);
  ASSERT_EQ(g_shown.size(), before + 1);
  const Shown s = g_shown.back();
  EXPECT_EQ(s.picture.ImageWidth, 16);
  EXPECT_EQ(s.picture.ImageHeight, 16);
  EXPECT_EQ(s.picture.scalingSelector, 1u);
  EXPECT_EQ(s.destination.top, 200);
  EXPECT_EQ(s.destination.left, 400);
  EXPECT_EQ(s.destination.height, 240);
  EXPECT_EQ(s.destination.width, 240);
  EXPECT_EQ(s.source.height, 240) << "the larger of the box and the picture";
  EXPECT_EQ(s.window.width, 1920);
  EXPECT_EQ(ddm_last_shown_id, -1);
  // A photo's record has no music picture: 64, nothing shown.
  EXPECT_EQ(ddm_agent_render_mp3_picture(2999, 0, 0, 10, 10), 64);
  EXPECT_EQ(g_shown.size(), before + 1);
}

}  // namespace

namespace {

// The thumbnail grid on the set's screen: the grid surface the agent puts on
// the path's video fills the main window; a 5 x 8 grid with three flat-grey
// thumbnails drawn: each lies at its computed cell (scaled from the surface
// to the panel), in its grey as the screen shows it, the gap beside it not.
TEST_F(PhotoScreen, TheGridShowsEachThumbnailAtItsCell) {
  pull(0);
  const std::vector<int> greys = {60, 130, 200};
  plug(grid_stick(dir_, greys), 0);
  ASSERT_TRUE(scan(DDM_SCAN_PHOTOS | DDM_SCAN_MP3S));
  ASSERT_EQ(ddm_agent_set_thumbnail_grid(0, 5, 8, 0, 0, 0, 0, 0, 0, 0, 0, 160, 120, 8, 8), 0);
  ASSERT_NE(g_surface.address, nullptr);
  const struct {
    uint32_t row, column;
  } cells[] = {{0, 0}, {2, 3}, {4, 7}};
  for (size_t i = 0; i < greys.size(); ++i) {
    const int32_t id = id_of("g" + std::to_string(i) + ".jpg");
    ASSERT_GE(id, 0);
    ASSERT_EQ(ddm_agent_render_thumbnail(0, cells[i].row, cells[i].column, id, 0), 0) << i;
  }
  copy_again();  // the thumbnails drawn since the surface went to the screen
  fields(4);
  const std::vector<uint32_t> panel = screenshot("grid.png");
  ASSERT_EQ(panel.size(), 1920u * 1080);
  const double fx = 1920.0 / g_surface.ImageWidth, fy = 1080.0 / g_surface.ImageHeight;
  const DdmRenderContext& c = ddm_render_context();
  auto at = [&](double x, double y) { return panel[static_cast<size_t>(y * fy) * 1920 + static_cast<size_t>(x * fx)]; };
  for (size_t i = 0; i < greys.size(); ++i) {
    SCOPED_TRACE(i);
    const DdmGridCell& cell = c.cells[cells[i].row][cells[i].column];
    // Full-range grey samples as the screen's studio-range conversion shows them.
    const double l = 1.164383 * (greys[i] - 16);
    const int want = static_cast<int>(l < 0 ? 0 : l > 255 ? 255 : l + 0.5);
    for (auto [dx, dy] : {std::pair{6.0, 6.0}, {80.0, 60.0}, {153.0, 113.0}}) {
      const uint32_t p = at(cell.x + dx, cell.y + dy);
      for (int shift : {16, 8, 0}) EXPECT_NEAR(static_cast<int>((p >> shift) & 0xFF), want, 8) << dx << "," << dy;
    }
    if (cell.x + cell.width + 4 < g_surface.ImageWidth) {
      const uint32_t gap = at(cell.x + cell.width + 4, cell.y + 60);
      EXPECT_GT(std::abs(static_cast<int>((gap >> 8) & 0xFF) - want), 20) << "the gap beside the cell";
    }
  }
}

}  // namespace
