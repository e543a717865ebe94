// The media agent's scan on real FAT disk images (mkfs.vfat and mcopy make
// them at test time) plugged into the host board and mounted by board
// control's USB mass storage, and on the internal storage, a folder of the
// board root: what is listed, what is skipped, the events, a rescan, a stick
// pulled mid-scan, and paths and links that would not end.
//
// The photo probe of the imaging engine is answered by the engine's landed
// parts, as the probe does it (ddm_probe_testing.h). exiftool is the oracle of every listed photo's size and
// orientation and of every music file's title, artist and album.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/board/block_devices.h"
#include "platform/board/board_clock.h"
#include "platform/clock/clock.h"
#include "platform/board/disk_images_testing.h"
#include "platform/fs/boardfs.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "platform/testing/wait.h"
#include "tvapp/media/mp3/mp3_player.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/media/bcm_usb_msd.h"
#include "tvapp/BCM/testing/bcm_chip_testing.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent_context.h"
#include "tvapp/TMW/DDM/ddm_api.h"
#include "tvapp/media/ddm_stick_testing.h"
#include "tvapp/TMW/QE/agents/media/ddm_probe_testing.h"
#include "tvapp/media/mp3/mp3_testing.h"
#include "tvapp/media/imaging/img_mem.h"

namespace fs = std::filesystem;

namespace {

// ---- What the scan posts and what it asks of its neighbours -------------------------------

struct Posted {
  uint32_t event;
  std::vector<int32_t> words;
};

std::mutex g_lock;
std::vector<Posted> g_posted;
int g_unmounts = 0;
// The probe before which the stick is pulled (0: none).
std::atomic<int> g_pull_at{0};

void pull_before(int number) {
  if (number != g_pull_at) return;
  // The stick goes while the scan runs: board control finds it gone at its next look.
  board::usb_unplug(0);
  scan_scsi_dev();
}

std::vector<Posted> posted() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_posted;
}
size_t count_of(uint32_t event) {
  auto p = posted();
  return static_cast<size_t>(std::count_if(p.begin(), p.end(), [&](const Posted& e) { return e.event == event; }));
}

}  // namespace

VYR_STANDIN(void, tmw_post_event, (uint32_t window, uint32_t event, uint32_t length, const void* payload)) {
  Posted p{event, {}};
  EXPECT_EQ(window, 0u);
  for (uint32_t i = 0; i + 4 <= length; i += 4) {
    int32_t w;
    std::memcpy(&w, static_cast<const uint8_t*>(payload) + i, 4);
    p.words.push_back(w);
  }
  std::lock_guard<std::mutex> g(g_lock);
  g_posted.push_back(p);
}

// The player's entries the lists call: recorded, then run.
VYR_STANDIN(int32_t, mp3_Init, ()) {
  steps::step("mp3_Init");
  return VYR_REAL(mp3_Init)();
}
VYR_STANDIN(int32_t, mp3_SetMute, (int32_t mute)) {
  steps::step("mp3_SetMute", mute);
  return VYR_REAL(mp3_SetMute)(mute);
}
VYR_STANDIN(int32_t, mp3_Stop, ()) {
  steps::step("mp3_Stop");
  return VYR_REAL(mp3_Stop)();
}
VYR_STANDIN(int32_t, mp3_Close, ()) {
  steps::step("mp3_Close");
  return VYR_REAL(mp3_Close)();
}
VYR_STANDIN(int32_t, source_agent_get_path_source_info, (int32_t path)) {
  return steps::step("source_agent_get_path_source_info", path);
}

VYR_STANDIN(int32_t, BCM_Unmount, (uint32_t media_id)) {
  {
    std::lock_guard<std::mutex> g(g_lock);
    ++g_unmounts;
  }
  return VYR_REAL(BCM_Unmount)(media_id);
}

namespace {

using disktest::kFirstSector;

std::string data(const std::string& name) { return std::string(VYR_DATA_DIR) + "/" + name; }

using ddmtest::copy_file;

// An ID3v1 tag at the end of a copy of a stream (title, artist, album, track).
void tagged(const std::string& stream, const std::string& to, const std::string& title, const std::string& artist,
            const std::string& album, int track) {
  copy_file(stream, to);
  char tag[128] = {'T', 'A', 'G'};
  std::memcpy(tag + 3, title.data(), std::min<size_t>(30, title.size()));
  std::memcpy(tag + 33, artist.data(), std::min<size_t>(30, artist.size()));
  std::memcpy(tag + 63, album.data(), std::min<size_t>(30, album.size()));
  std::memcpy(tag + 93, "2024", 4);
  tag[126] = static_cast<char>(track);
  tag[127] = static_cast<char>(12);
  std::ofstream(to, std::ios::binary | std::ios::app).write(tag, sizeof tag);
}

// The ID3v2 tag of one stream in front of another stream.
void v2_tagged(const std::string& tag_source, const std::string& stream, const std::string& to) {
  std::ifstream in(tag_source, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 10u);
  ASSERT_EQ(std::string(bytes.data(), 3), "ID3");
  const size_t size =
      10 + ((bytes[6] & 0x7F) << 21 | (bytes[7] & 0x7F) << 14 | (bytes[8] & 0x7F) << 7 | (bytes[9] & 0x7F));
  ASSERT_LE(size, bytes.size());
  std::ifstream audio(stream, std::ios::binary);
  std::vector<char> frames((std::istreambuf_iterator<char>(audio)), std::istreambuf_iterator<char>());
  fs::create_directories(fs::path(to).parent_path());
  std::ofstream out(to, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(size));
  out.write(frames.data(), static_cast<std::streamsize>(frames.size()));
}

std::string output_of(const std::string& command) {
  std::string out;
  disktest::run(command, &out);
  return out;
}

// exiftool's fields of the file, tab-separated (numbers with -n).
std::vector<std::string> exif(const std::string& host_file, const std::string& tags, bool numeric) {
  std::string out =
      output_of(std::string("exiftool -T ") + (numeric ? "-n " : "") + tags + " " + disktest::shell_quoted(host_file));
  if (!out.empty() && out.back() == '\n') out.pop_back();
  std::vector<std::string> fields;
  size_t at = 0;
  for (size_t tab; (tab = out.find('\t', at)) != std::string::npos; at = tab + 1)
    fields.push_back(out.substr(at, tab - at));
  fields.push_back(out.substr(at));
  return fields;
}

struct ListedPhoto {
  std::string path;
  DdmPhotoRecord record;
};
std::vector<ListedPhoto> photos(int32_t type = DDM_LIST_PHOTO) {
  std::vector<ListedPhoto> out;
  std::vector<int32_t> keys(kDdmIndexSize);
  keys.resize(static_cast<size_t>(ddm_index_keys(type, keys.data(), kDdmIndexSize)));
  for (int32_t id : keys) {
    DdmPhotoRecord r{};
    EXPECT_EQ(DDM_GetPhotoInfo(type, id, &r), 0);
    out.push_back({r.path ? r.path : "", r});
  }
  return out;
}
std::vector<DdmMp3Record> songs() {
  std::vector<DdmMp3Record> out;
  std::vector<int32_t> keys(kDdmIndexSize);
  keys.resize(static_cast<size_t>(ddm_index_keys(DDM_LIST_MP3, keys.data(), kDdmIndexSize)));
  for (int32_t id : keys) {
    DdmMp3Record r{};
    EXPECT_EQ(DDM_GetMp3Info(DDM_LIST_MP3, id, &r), 0);
    out.push_back(r);
  }
  return out;
}
std::set<std::string> dir_names(int32_t slot) {
  std::set<std::string> out;
  std::vector<int32_t> keys(kDdmIndexSize);
  keys.resize(static_cast<size_t>(ddm_index_keys(slot, keys.data(), kDdmIndexSize)));
  for (int32_t id : keys) {
    DdmDirRecord r{};
    EXPECT_EQ(slot == kDdmPhotoDirSlot ? DDM_GetPhotoDirInfo(id, &r) : DDM_GetMp3DirInfo(id, &r), 0);
    out.insert(r.name);
  }
  return out;
}

class Scan : public bcmtest::ChipBoard {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("vyr-ddm-scan-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  void SetUp() override {
    ChipBoard::SetUp();
    if (HasFatalFailure()) return;
    {
      std::lock_guard<std::mutex> g(g_lock);
      g_posted.clear();
      g_unmounts = 0;
      g_pull_at = 0;
    }
    ddmtest::g_probes = 0;
    ddmtest::g_before_probe = pull_before;
    ASSERT_EQ(usb_msd_Init(), 0);
    if (mem_kind() == 0) {
      ASSERT_EQ(mem_init(1), 0);
    }
    ASSERT_EQ(ddm_agent_init(0), 0);
    ASSERT_EQ(ddm_agent_context().module_word, 18);
  }
  void TearDown() override {
    ddm_agent_HostEnd();
    ddmtest::g_before_probe = nullptr;
    int32_t word = 0;
    DDM_Initialize(&word);  // frees what the lists hold
    mem_shutdown();
    usb_msd_Terminate();
    board::usb_unplug_all();
    ChipBoard::TearDown();
  }

  // A FAT32 stick made from a host folder (every file and folder below it).
  static std::string stick(const std::string& name, const fs::path& tree, unsigned mib = 64) {
    return ddmtest::fat_stick((dir_ / name).string(), tree, mib);
  }

  // Plugs the image as SCSI host 0 and lets board control mount it: the
  // medium becomes the agent's active one.
  int32_t mount(const std::string& image) {
    EXPECT_EQ(board::usb_plug(image.c_str(), 0), 0);
    scan_scsi_dev();
    uint32_t status = 0;
    EXPECT_EQ(BCM_GetMediaStatus(1, &status), 0);
    EXPECT_EQ(status, 2u);
    char mount_point[80] = {};
    EXPECT_EQ(BCM_GetMediaMountPoint(1, mount_point), 0);
    use(0, 1, mount_point);
    return 1;
  }
  // The context as the media agent's events set it: the medium and the directory.
  void use(int32_t selector, int32_t media_id, const char* mount_point, const char* directory = "/",
           uint32_t recursive = 1) {
    DdmAgentContext& c = ddm_agent_context();
    Ace_LockMutex(&c.mutex);
    c.selector = selector;
    c.media_id = media_id;
    c.media_type = 1;
    std::snprintf(c.mount_point, sizeof c.mount_point, "%s", mount_point);
    std::snprintf(c.directory, sizeof c.directory, "%s", directory);
    c.recursive = recursive;
    c.scan_complete = 0;
    ddm_create_media_list(selector == -1 ? 2 : 1, media_id);
    Ace_UnlockMutex(&c.mutex);
  }

  // Starts a scan and waits until it has posted `event` (47 done, 48
  // failed) or, for 0, until the thread has run the scan out.
  bool scan(uint32_t mask, uint32_t event = TMW_EVENT_MEDIA_SCAN_DONE) {
    const size_t before = count_of(event);
    EXPECT_EQ(ddm_agent_start_scan(mask), 0);
    return vyrtest::wait_until([&] { return count_of(event) > before; }, "the scan's event",
                               [&] { return std::to_string(count_of(event)) + " of it"; });
  }

  static Posted last_progress() {
    Posted p{};
    for (const Posted& e : posted()) {
      if (e.event == TMW_EVENT_MEDIA_SCAN_PROGRESS) p = e;
    }
    return p;
  }

  static inline fs::path dir_;
};

// ---- What is listed ---------------------------------------------------------------------------------

TEST_F(Scan, ExtensionsAnyCaseEmptyFilesAndTheOraclesFields) {
  const fs::path tree = dir_ / "names";
  copy_file(data("jpeg/Landscape_6.jpg"), (tree / "PHOTO.JPG").string());
  copy_file(data("jpeg/Portrait_3.jpg"), (tree / "photo.Jpeg").string());
  copy_file(data("jpeg/Landscape_1.jpg"), (tree / "a.jpg.txt").string());
  std::ofstream((tree / "empty.jpg").string());
  tagged(data("mpeg-audio/vectors/l3-he_44khz.bit"), (tree / "song.MP3").string(), "Sweep Song", "The Band",
         "First Album", 3);
  tagged(data("mpeg-audio/vectors/l3-compl.bit"), (tree / "Music/two.mp3").string(), "Second", "Other Band", "B-Sides",
         9);
  v2_tagged(data("mpeg-audio/vectors/l3-nonstandard-id3v2.bit"), data("mpeg-audio/vectors/l3-he_44khz.bit"),
            (tree / "Music/v2.mp3").string());
  // Too short to hold two frames: the tag reader refuses it, the scan skips it.
  copy_file(data("mpeg-audio/vectors/l3-nonstandard-id3v2.bit"), (tree / "Music/short.mp3").string());
  const std::string image = stick("names.img", tree);
  mount(image);
  ASSERT_TRUE(scan(DDM_SCAN_PHOTOS | DDM_SCAN_MP3S));

  std::map<std::string, DdmPhotoRecord> listed;
  for (const ListedPhoto& p : photos()) listed[p.path] = p.record;
  ASSERT_EQ(listed.size(), 2u);
  for (const char* name : {"PHOTO.JPG", "photo.Jpeg"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(listed.count(std::string("/mnt/sda1/") + name));
    const DdmPhotoRecord& r = listed[std::string("/mnt/sda1/") + name];
    const auto want = exif((tree / name).string(), "-ImageWidth -ImageHeight -Orientation", true);
    ASSERT_EQ(want.size(), 3u);
    EXPECT_EQ(std::to_string(r.width), want[0]);
    EXPECT_EQ(std::to_string(r.height), want[1]);
    EXPECT_EQ(std::to_string(r.photo_orientation), want[2]);
    EXPECT_EQ(r.size, fs::file_size(tree / name));
    EXPECT_EQ(r.slideshow, 0);
    EXPECT_EQ(r.linked_id, -1);
  }
  std::map<std::string, DdmMp3Record> music;
  for (const DdmMp3Record& m : songs()) music[m.path] = m;
  std::string names;
  for (const auto& [path, m] : music) names += path + " ";
  ASSERT_EQ(music.size(), 3u) << names;
  for (const char* name : {"song.MP3", "Music/two.mp3", "Music/v2.mp3"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(music.count(std::string("/mnt/sda1/") + name));
    const DdmMp3Record& m = music[std::string("/mnt/sda1/") + name];
    const auto want = exif((tree / name).string(), "-Title -Artist -Album", false);
    ASSERT_EQ(want.size(), 3u);
    EXPECT_EQ(m.title, want[0]);
    EXPECT_EQ(want[1] == "-" ? std::string() : want[1], m.artist);
    EXPECT_EQ(want[2] == "-" ? std::string() : want[2], m.album);
    EXPECT_EQ(m.size, fs::file_size(tree / name));
    EXPECT_EQ(m.linked_id, -1);
  }
  // Every file is examined (the empty one and a.jpg.txt too); the final progress counts them.
  const Posted p = last_progress();
  EXPECT_EQ(p.words, (std::vector<int32_t>{8, 2, 3}));
  EXPECT_EQ(count_of(TMW_EVENT_MEDIA_SCAN_FAILED), 0u);
  EXPECT_EQ(ddm_agent_is_scan_complete(), 1);
  // The scan gave both lists their shuffle arrays and ran the list dump.
  int16_t e[4];
  int32_t n = 0;
  EXPECT_EQ(ddm_shuffle_entries(DDM_LIST_MP3, e, 4, &n, nullptr), 3);
  EXPECT_GE(steps::count("ddm_agent_display_list"), 1u);
  EXPECT_EQ(steps::count("img_set_source"), 1u);
}

TEST_F(Scan, EveryVersionLayerRateAndModeOfMpegAudioIsListed) {
  // One song of every kind the decoder plays: Layer III at the nine rates of
  // MPEG-1, 2 and 2.5 (CBR stereo, VBR mono), Layer II of twolame and ffmpeg
  // at MPEG-1 and 2 rates, and Layer I; and a file of zeros, which is not.
  const fs::path made = dir_ / "kinds-made";
  const fs::path tree = dir_ / "kinds";
  fs::create_directories(made);
  fs::create_directories(tree / "Music");
  const std::vector<mp3test::SongKind> kinds = mp3test::every_kind();
  ASSERT_TRUE(mp3test::make_songs(made.string(), kinds));
  for (const mp3test::SongKind& k : kinds) fs::copy_file(made / k.name, tree / "Music" / k.name);
  std::ofstream(tree / "Music/zeros.mp3", std::ios::binary) << std::string(20000, '\0');
  mount(stick("kinds.img", tree));
  ASSERT_TRUE(scan(DDM_SCAN_MP3S));

  std::set<std::string> listed;
  for (const DdmMp3Record& m : songs()) listed.insert(m.path);
  EXPECT_EQ(listed.size(), kinds.size());
  for (const mp3test::SongKind& k : kinds) {
    EXPECT_TRUE(listed.count("/mnt/sda1/Music/" + k.name)) << k.name << " at " << k.rate << " Hz is not listed";
  }
  EXPECT_FALSE(listed.count("/mnt/sda1/Music/zeros.mp3"));
}

TEST_F(Scan, AStickOf3001PhotosListsTheFirst3000AndTheMusicWalkGoesOn) {
  const fs::path tree = dir_ / "many";
  for (int i = 0; i < 3001; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "p%04d.jpg", i);
    copy_file(data("jpeg/jpg-size-16x16.jpg"), (tree / "Photos" / name).string());
  }
  for (int i = 0; i < 4; ++i)
    tagged(data("mpeg-audio/vectors/l3-he_44khz.bit"), (tree / "Music" / ("t" + std::to_string(i) + ".mp3")).string(),
           "T" + std::to_string(i), "A", "B", i);
  mount(stick("many.img", tree, 48));
  ASSERT_TRUE(scan(DDM_SCAN_PHOTOS | DDM_SCAN_MP3S));
  int32_t count = 0;
  EXPECT_EQ(DDM_GetNumPhotos(DDM_LIST_PHOTO, &count), 0);
  EXPECT_EQ(count, 3000);
  EXPECT_EQ(count_of(TMW_EVENT_PHOTO_LIST_FULL), 1u);
  EXPECT_EQ(count_of(TMW_EVENT_MP3_LIST_FULL), 0u);
  EXPECT_EQ(DDM_GetNumMp3s(DDM_LIST_MP3, &count), 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(last_progress().words, (std::vector<int32_t>{3005, 3000, 4})) << "the walk went on to the end";
  // Progress every fifth file (601 of them) and the final one.
  EXPECT_EQ(count_of(TMW_EVENT_MEDIA_SCAN_PROGRESS), 602u);
  for (const Posted& e : posted()) {
    if (e.event == TMW_EVENT_MEDIA_SCAN_PROGRESS) {
      EXPECT_EQ(e.words[0] % 5, 0);
      break;
    }
  }
  // Ids follow the scan; every record is whole.
  const auto listed = photos();
  ASSERT_EQ(listed.size(), 3000u);
  for (size_t i = 0; i < listed.size(); ++i) {
    ASSERT_EQ(listed[i].record.id, static_cast<int32_t>(i));
    ASSERT_EQ(listed[i].record.width, 16);
  }
}

TEST_F(Scan, WithThePhotoListFullTheWalkGoesOnForMusicAlone) {
  const fs::path tree = dir_ / "full";
  copy_file(data("jpeg/jpg-size-16x16.jpg"), (tree / "one.jpg").string());
  tagged(data("mpeg-audio/vectors/l3-he_44khz.bit"), (tree / "s.mp3").string(), "S", "A", "B", 1);
  copy_file(data("jpeg/jpg-size-16x16.jpg"), (tree / "two.jpg").string());
  const std::string image = stick("full.img", tree);
  mount(image);
  DdmAgentContext& c = ddm_agent_context();
  c.media_mask = DDM_SCAN_PHOTOS | DDM_SCAN_MP3S;
  ASSERT_EQ(DDM_CreatePhotoList(DDM_LIST_PHOTO), 0);
  ASSERT_EQ(DDM_CreateMp3List(DDM_LIST_MP3), 0);
  ddm_scan_counters().photo_full = 1;  // as after the 3001st photo
  EXPECT_EQ(ddm_scan_directory(1, "/mnt/sda1"), 0);
  int32_t count = 0;
  EXPECT_EQ(DDM_GetNumPhotos(DDM_LIST_PHOTO, &count), DDM_ERR_EMPTY);
  EXPECT_EQ(ddmtest::g_probes, 0) << "no photo is probed once the list is full";
  EXPECT_EQ(DDM_GetNumMp3s(DDM_LIST_MP3, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ddm_scan_counters().files_examined, 3);
  // Both lists full before the walk: it ends at once, examining nothing.
  ddm_scan_counters().mp3_full = 1;
  EXPECT_EQ(ddm_scan_directory(1, "/mnt/sda1"), 0);
  EXPECT_EQ(ddm_scan_counters().files_examined, 3);
}

// ---- Flat scans and rescans -----------------------------------------------------------------------------

TEST_F(Scan, AFlatScanListsTheFolderAndOneRecordPerSubFolderUnentered) {
  const fs::path tree = dir_ / "flat";
  copy_file(data("jpeg/Landscape_8.jpg"), (tree / "top.jpg").string());
  tagged(data("mpeg-audio/vectors/l3-compl.bit"), (tree / "top.mp3").string(), "Top", "A", "B", 2);
  copy_file(data("jpeg/Landscape_3.jpg"), (tree / "Trips/inside.jpg").string());
  copy_file(data("jpeg/Landscape_2.jpg"), (tree / "Family/deeper/x.jpg").string());
  tagged(data("mpeg-audio/vectors/l3-he_44khz.bit"), (tree / "Trips/song.mp3").string(), "S", "A", "B", 1);
  mount(stick("flat.img", tree));
  use(0, 1, "/mnt/sda1", "/", 0);
  ASSERT_TRUE(scan(DDM_SCAN_PHOTOS | DDM_SCAN_MP3S));
  const auto listed = photos();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].path, "/mnt/sda1/top.jpg");
  ASSERT_EQ(songs().size(), 1u);
  EXPECT_STREQ(songs()[0].path, "/mnt/sda1/top.mp3");
  EXPECT_EQ(dir_names(kDdmPhotoDirSlot), (std::set<std::string>{"Trips", "Family"}));
  EXPECT_EQ(dir_names(kDdmMp3DirSlot), (std::set<std::string>{"Trips", "Family"}));
  EXPECT_EQ(ddm_scan_counters().photo_dir_count, 2);

  // The photo comes into the slide show turned; a rescan finds it there by its path.
  DdmPhotoRecord copy = listed[0].record;
  copy.path = ::strdup(copy.path);
  copy.id = 3000;
  copy.slideshow = 1;
  copy.linked_id = 0;
  copy.photo_orientation = 6;
  copy.thumb_orientation = 3;
  int32_t count = 0;
  ASSERT_EQ(DDM_AddPhoto(DDM_LIST_SLIDESHOW, 3000, &copy, &count), 0);
  // The song comes into the play list.
  DdmMp3Record song = songs()[0];
  song.path = ::strdup(song.path);
  song.id = 3000;
  song.playlist_flag = 1;
  song.linked_id = 0;
  ASSERT_EQ(DDM_AddMp3(DDM_LIST_PLAYLIST, 3000, &song, &count), 0);
  ASSERT_TRUE(scan(DDM_SCAN_PHOTOS | DDM_SCAN_MP3S));
  ASSERT_EQ(songs().size(), 1u);
  EXPECT_EQ(songs()[0].playlist_flag, 1);
  EXPECT_EQ(songs()[0].linked_id, 3000);
  const auto again = photos();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].record.slideshow, 1);
  EXPECT_EQ(again[0].record.linked_id, 3000);
  EXPECT_EQ(again[0].record.photo_orientation, 6);
  EXPECT_EQ(again[0].record.thumb_orientation, 3);
  EXPECT_EQ(dir_names(kDdmPhotoDirSlot).size(), 2u) << "the directory list was made again, not added to";
  EXPECT_EQ(steps::count("ddm_agent_reset_imaging"), 1u) << "the rescan made the engine forget its photos";
}

// ---- A stick pulled, a scan stopped ---------------------------------------------------------------------------

TEST_F(Scan, PullingTheStickMidScanEndsItUnmountedWithCompleteRecordsAndNoDoneEvent) {
  const fs::path tree = dir_ / "pulled";
  for (int i = 0; i < 8; ++i)
    copy_file(data("jpeg/jpg-size-16x16.jpg"), (tree / ("p" + std::to_string(i) + ".jpg")).string());
  const std::string image = stick("pulled.img", tree);
  mount(image);
  g_pull_at = 4;
  ASSERT_EQ(ddm_agent_start_scan(DDM_SCAN_PHOTOS), 0);
  ASSERT_TRUE(vyrtest::eventually([] {
    std::lock_guard<std::mutex> g(g_lock);
    return g_unmounts > 0;
  }));
  EXPECT_EQ(ddmtest::g_probes, 4);
  EXPECT_EQ(count_of(TMW_EVENT_MEDIA_SCAN_DONE), 0u);
  uint32_t status = 0;
  BCM_GetMediaStatus(1, &status);
  EXPECT_NE(status, 2u) << "not mounted";
  char mounts[4096] = {};
  bfs::read_file("/sys/KOVA/mounts", mounts, sizeof mounts - 1);
  EXPECT_EQ(std::string(mounts).find("/mnt/sda1"), std::string::npos) << mounts;
  const auto listed = photos();
  ASSERT_EQ(listed.size(), 3u);
  for (const ListedPhoto& p : listed) {
    EXPECT_EQ(p.path.rfind("/mnt/sda1/p", 0), 0u) << p.path;
    EXPECT_EQ(p.record.width, 16);
    EXPECT_EQ(p.record.size, 443u);
  }
  EXPECT_EQ(ddm_agent_is_scan_complete(), 0);
}

TEST_F(Scan, TheWalkOfAPulledStickEndsWith107) {
  const fs::path tree = dir_ / "pulled2";
  for (int i = 0; i < 3; ++i)
    copy_file(data("jpeg/jpg-size-16x16.jpg"), (tree / ("p" + std::to_string(i) + ".jpg")).string());
  mount(stick("pulled2.img", tree));
  ddm_agent_context().media_mask = DDM_SCAN_PHOTOS;
  ASSERT_EQ(DDM_CreatePhotoList(DDM_LIST_PHOTO), 0);
  g_pull_at = 2;
  EXPECT_EQ(ddm_scan_directory(1, "/mnt/sda1"), DDM_SCAN_STOPPED);
  int32_t count = 0;
  EXPECT_EQ(DDM_GetNumPhotos(DDM_LIST_PHOTO, &count), 0);
  EXPECT_EQ(count, 1);
}

TEST_F(Scan, AStopEndsTheWalkAtTheNextFile) {
  const fs::path tree = dir_ / "stopped";
  for (int i = 0; i < 6; ++i)
    copy_file(data("jpeg/jpg-size-16x16.jpg"), (tree / ("p" + std::to_string(i) + ".jpg")).string());
  mount(stick("stopped.img", tree));
  DdmAgentContext& c = ddm_agent_context();
  c.media_mask = DDM_SCAN_PHOTOS;
  c.command = DDM_SCAN_STOP;
  ASSERT_EQ(DDM_CreatePhotoList(DDM_LIST_PHOTO), 0);
  EXPECT_EQ(ddm_scan_directory(1, "/mnt/sda1"), DDM_SCAN_STOPPED);
  EXPECT_EQ(ddmtest::g_probes, 1);
  EXPECT_EQ(ddm_scan_counters().files_examined, 1);
}

// Links on a medium are followed only where they lead beneath it: "UP -> .." would take the walk into the board's
// /mnt (and every other medium), a link to a photo elsewhere on the board would list it. One within the medium is
// followed as before.
TEST_F(Scan, ALinkThatLeadsOutOfTheMediumIsNotFollowed) {
  const fs::path tree = dir_ / "linked";
  copy_file(data("jpeg/jpg-size-16x16.jpg"), (tree / "photos/p.jpg").string());
  mount(stick("linked.img", tree));
  const std::string medium = host("/mnt/sda1");
  ASSERT_FALSE(medium.empty());
  copy_file(data("jpeg/jpg-size-16x16.jpg"), host("/mnt/other/q.jpg"));
  copy_file(data("jpeg/jpg-size-16x16.jpg"), host("/mnt/nvram/mine.jpg"));
  struct Link {
    const char* name;
    std::string target;
    bool followed;
  } links[] = {
      {"UP", "..", false},
      {"board", "../..", false},
      {"mine.jpg", host("/mnt/nvram/mine.jpg"), false},
      {"nvram", "../nvram", false},
      {"again.jpg", "photos/p.jpg", true},
      {"self", host("/mnt/sda1/photos"), true},
  };
  for (const Link& l : links) fs::create_symlink(l.target, fs::path(medium) / l.name);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(scan(DDM_SCAN_PHOTOS));
  const std::string said = testing::internal::GetCapturedStdout();
  std::set<std::string> listed;
  for (const ListedPhoto& p : photos()) listed.insert(p.path);
  for (const std::string& p : listed) EXPECT_EQ(p.rfind("/mnt/sda1/", 0), 0u) << p << " lies off the medium";
  EXPECT_TRUE(listed.count("/mnt/sda1/again.jpg")) << "a link within the medium is followed";
  EXPECT_TRUE(listed.count("/mnt/sda1/photos/p.jpg") || listed.count("/mnt/sda1/self/p.jpg"));
  for (const Link& l : links) {
    SCOPED_TRACE(l.name);
    const std::string line = std::string("link leads out of the medium, not followed: /mnt/sda1/") + l.name + "\n";
    EXPECT_EQ(said.find(line) != std::string::npos, !l.followed) << said;
    if (!l.followed) {
      for (const std::string& p : listed) EXPECT_NE(p.rfind(std::string("/mnt/sda1/") + l.name, 0), 0u) << p;
    }
  }
}

// ---- The internal storage --------------------------------------------------------------------------------------

TEST_F(Scan, InternalStorageSizesLimitsAndLoopingLinks) {
  const std::string nvram = host("/mnt/nvram");
  ASSERT_FALSE(nvram.empty());
  const fs::path media = fs::path(nvram) / "media";
  // 52,428,800 bytes is listed, one more is not: photos padded (sparse) to the sizes.
  copy_file(data("jpeg/Landscape_5.jpg"), (media / "limit.jpg").string());
  fs::resize_file(media / "limit.jpg", 52428800);
  copy_file(data("jpeg/Landscape_5.jpg"), (media / "over.jpg").string());
  fs::resize_file(media / "over.jpg", 52428801);
  const std::string name255 = std::string(251, 'n') + ".jpg";
  copy_file(data("jpeg/jpg-size-16x16.jpg"), (media / name255).string());
  // Folders that lead back to a folder the walk has entered, each with a photo beside it: links back to their own
  // folder (a short one and one of 250 characters) and one back to the scan's root, as a FAT folder pointing at the
  // root cluster does. None is entered again: each folder's photo is listed once.
  const std::string long_link(250, 'L');
  struct Loop {
    const char* folder;
    std::string link;
    const char* target;
  };
  const Loop loops[] = {{"short", "loop", "."}, {"long", long_link, "."}, {"root", "back", ".."}};
  for (const Loop& l : loops) {
    copy_file(data("jpeg/jpg-size-16x16.jpg"), (media / l.folder / "p.jpg").string());
    fs::create_directory_symlink(l.target, media / l.folder / l.link);
  }
  // Real folders deeper than the bound: the walk goes down to its depth only.
  fs::path deep = media / "deep";
  for (int depth = 1; depth <= kDdmScanDepth + 3; ++depth, deep /= "d")
    copy_file(data("jpeg/jpg-size-16x16.jpg"), (deep / "p.jpg").string());

  use(-1, -1, "", "/media", 1);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(scan(DDM_SCAN_PHOTOS));
  const std::string said = testing::internal::GetCapturedStdout();
  const std::string too_deep = " entries lie deeper than the scan goes (" + std::to_string(kDdmScanDepth) +
                               " folders, " + std::to_string(kDdmPathBytes) + " bytes of path): not scanned\n";
  EXPECT_NE(said.find("@@@@@@@@@@@@@ 1" + too_deep), std::string::npos) << "the folder below the bound, said once";
  std::vector<std::string> listed;
  for (const ListedPhoto& p : photos()) listed.push_back(p.path);
  auto has = [&](const std::string& p) { return std::find(listed.begin(), listed.end(), p) != listed.end(); };
  const std::string base = "/mnt/nvram/media/";
  EXPECT_TRUE(has(base + "limit.jpg"));
  EXPECT_FALSE(has(base + "over.jpg"));
  EXPECT_TRUE(has(base + name255)) << "a 255-character name is taken";
  auto count = [&](const std::string& prefix) {
    return std::count_if(listed.begin(), listed.end(), [&](const std::string& p) { return p.rfind(prefix, 0) == 0; });
  };
  for (const std::string& p : listed) EXPECT_LT(p.size(), static_cast<size_t>(kDdmPathBytes));
  for (const Loop& l : loops) {
    EXPECT_EQ(count(base + l.folder + "/"), 1) << l.folder;
    EXPECT_TRUE(has(base + l.folder + "/p.jpg")) << l.folder;
  }
  EXPECT_EQ(count(base + "deep/"), kDdmScanDepth) << "the folder at depth 1 and those below it down to the bound";
  EXPECT_EQ(ddm_agent_is_scan_complete(), 1);
  EXPECT_EQ(g_unmounts, 0) << "the internal storage is never unmounted";
}

// Three links back to their own folder in one folder: the depth bound alone
// would let the walk take 3^32 turns; the bound on the entries examined
// through links ends it (each folder entered through a link shows four).
// A scan again starts a new count.
TEST_F(Scan, SeveralLoopingLinksInOneFolderListItsPhotoOnceInEveryScan) {
  const fs::path media = fs::path(host("/mnt/nvram")) / "media";
  copy_file(data("jpeg/jpg-size-16x16.jpg"), (media / "loops" / "p.jpg").string());
  for (const char* link : {"a", "b", "c"}) fs::create_directory_symlink(".", media / "loops" / link);

  use(-1, -1, "", "/media", 1);
  // Each link leads back to a folder the walk has entered: none is entered again, in this scan or the next.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(scan(DDM_SCAN_PHOTOS));
    const std::vector<ListedPhoto> listed = photos();
    ASSERT_EQ(listed.size(), 1u) << round;
    EXPECT_EQ(listed[0].path, "/mnt/nvram/media/loops/p.jpg") << round;
    EXPECT_EQ(ddm_agent_is_scan_complete(), 1);
  }
}

TEST_F(Scan, AMissingOrPlainScanPathFailsWithEvent48) {
  const std::string nvram = host("/mnt/nvram");
  std::ofstream((fs::path(nvram) / "plain.jpg").string()) << "x";
  struct Case {
    const char* directory;
    int32_t result;
  };
  for (const Case& c : {Case{"/absent", DDM_SCAN_STAT_FAILED}, Case{"/plain.jpg", DDM_SCAN_NOT_A_DIRECTORY}}) {
    SCOPED_TRACE(c.directory);
    use(-1, -1, "", c.directory, 1);
    EXPECT_EQ(ddm_scan_media(), c.result);
    EXPECT_EQ(posted().back().event, TMW_EVENT_MEDIA_SCAN_FAILED);
    EXPECT_EQ(posted().back().words, (std::vector<int32_t>{0, 0}));
  }
  EXPECT_EQ(count_of(TMW_EVENT_MEDIA_SCAN_DONE), 0u);
}

// ---- The lists of the active medium and the back-off ------------------------------------------------------

TEST_F(Scan, DeletingTheMediumsListsStopsMusicOnAMediaSourceAndForgetsEverything) {
  const fs::path tree = dir_ / "gone";
  copy_file(data("jpeg/jpg-size-16x16.jpg"), (tree / "a.jpg").string());
  tagged(data("mpeg-audio/vectors/l3-compl.bit"), (tree / "a.mp3").string(), "S", "A", "B", 1);
  mount(stick("gone.img", tree));
  use(0, 1, "/mnt/sda1", "/", 0);
  ASSERT_TRUE(scan(DDM_SCAN_PHOTOS | DDM_SCAN_MP3S));
  steps::answer("source_agent_get_path_source_info", TMW_SOURCE_TYPE_MEDIA);
  testing::internal::CaptureStdout();
  EXPECT_EQ(ddm_delete_media_list(1), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("TTTTTTTTTT ddm_delete_media_list, 183 TTTTTTTTTT\n"),
            std::string::npos);
  int32_t count = 0;
  for (int32_t type : {DDM_LIST_PHOTO, DDM_LIST_SLIDESHOW}) EXPECT_EQ(DDM_GetNumPhotos(type, &count), DDM_ERR_NO_LIST);
  for (int32_t type : {DDM_LIST_MP3, DDM_LIST_PLAYLIST}) EXPECT_EQ(DDM_GetNumMp3s(type, &count), DDM_ERR_NO_LIST);
  EXPECT_EQ(DDM_GetNumPhotoDirs(&count), DDM_ERR_NO_LIST);
  EXPECT_EQ(steps::count("mp3_SetMute"), 1u);
  EXPECT_EQ(steps::count("mp3_Stop"), 1u);
  EXPECT_EQ(steps::count("mp3_Close"), 1u);
  Mp3PlaybackStatus player{};
  EXPECT_EQ(mp3_GetStatus(&player), 5) << "the player is closed with the lists";
  steps::Entry e{};
  ASSERT_TRUE(steps::last("img_terminate", &e));
  EXPECT_EQ(e.words[0], 1u);
  EXPECT_EQ(ddm_scan_counters().photo_count, 0);
  EXPECT_EQ(ddm_scan_counters().last_slideshow_id, 3000);
  EXPECT_EQ(DDM_AllocCopyId(DDM_LIST_SLIDESHOW, 0), 3000) << "the copy ids are free again";
  // A new medium's lists: the slide show and the play list with 3000-entry shuffle arrays.
  const size_t inits = steps::count("mp3_Init");
  EXPECT_EQ(ddm_create_media_list(1, 1), 0);
  int16_t entries[4];
  EXPECT_EQ(ddm_shuffle_entries(DDM_LIST_PLAYLIST, entries, 4, &count, nullptr), 0) << "no live entry yet";
  EXPECT_EQ(DDM_ShuffleAdd(DDM_LIST_PLAYLIST, 5, 1), 0);
  EXPECT_EQ(steps::count("mp3_Init"), inits + 1) << "the player initialises itself with every medium's lists";
  EXPECT_EQ(mp3_GetStatus(&player), 0);
}

TEST_F(Scan, KeysBackTheScanOffOnceMoreThanTwentySongsAreFound) {
  const fs::path tree = dir_ / "keys";
  for (int i = 0; i < 40; ++i)
    tagged(data("mpeg-audio/vectors/l3-compl.bit"), (tree / ("s" + std::to_string(i) + ".mp3")).string(), "S", "A", "B",
           i);
  mount(stick("keys.img", tree));
  ddm_key_activity.store(1);
  const int before = board::clock_sleepers();
  ASSERT_EQ(ddm_agent_start_scan(DDM_SCAN_MP3S), 0);
  // The scan sleeps before each entry, 100 ms and then less by a growing step, until nothing is left.
  uint64_t slept_ms = 0;
  while (count_of(TMW_EVENT_MEDIA_SCAN_DONE) == 0) {
    ASSERT_TRUE(vyrtest::eventually(
        [&] { return board::clock_sleepers() > before || count_of(TMW_EVENT_MEDIA_SCAN_DONE) > 0; }));
    if (count_of(TMW_EVENT_MEDIA_SCAN_DONE) > 0) break;
    pc::advance(1000000);
    ++slept_ms;
    ASSERT_LT(slept_ms, 5000u);
  }
  EXPECT_EQ(slept_ms, 945u);
  EXPECT_EQ(ddm_key_activity.load(), 0u) << "the scan took the key";
  int32_t count = 0;
  EXPECT_EQ(DDM_GetNumMp3s(DDM_LIST_MP3, &count), 0);
  EXPECT_EQ(count, 40);
}

}  // namespace
