// Music rows from a real medium: the two tagged test files copied as .mp3
// onto a FAT32 stick (mkfs.vfat, mcopy), mounted by board control's USB
// mass storage and scanned into the media database; the GUI's music list
// walks them, each entry's name is its title, artist and album joined by
// "\n" as the media browser's music list joins them, and a file list of 12
// rows and 3 columns shows them. Each vector holds a single audio frame,
// which the media scan (wanting two frames, as it finds a rate from them)
// and ffprobe both refuse, so each .mp3 is the vector with its frame
// repeated: the tags stay where they were. ffprobe (ffmpeg) reading
// the very files copied onto the stick is the oracle of the tags.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/gui/data/media_lists.h"
#include "tvapp/gui/data/media_usb_testing.h"
#include "tvapp/gui/kit/kit_loop.h"
#include "tvapp/gui/widgets/media/skin_file_browser_testing.h"

namespace fs = std::filesystem;

namespace {

struct Tags {
  std::string title, artist, album;
  bool operator==(const Tags&) const = default;
};

std::string run(const std::string& command, int* status) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    *status = pclose(p);
  }
  return out;
}

// The tags as ffprobe prints them; false when ffprobe cannot open the file.
bool ffprobe_tags(const std::string& file, Tags* tags) {
  int status = -1;
  const std::string out =
      run("ffprobe -v quiet -show_entries format_tags=title,artist,album "
          "-of default=noprint_wrappers=1 '" +
              file + "'",
          &status);
  if (status != 0) return false;
  std::map<std::string, std::string> found;
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end - at);
    const size_t eq = line.find('=');
    if (line.rfind("TAG:", 0) == 0 && eq != std::string::npos) found[line.substr(4, eq - 4)] = line.substr(eq + 1);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  *tags = {found["title"], found["artist"], found["album"]};
  return true;
}

std::string bytes_of(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The vector with its one audio frame (kFrame bytes, before an ID3v1 tag or
// after an ID3v2 tag) repeated twice after it: the scan counts a frame once
// the next one's header follows it.
constexpr size_t kFrame = 192;  // 48 kHz mono at 64 kbit/s
std::string more_frames(const std::string& vector, bool tag_at_end) {
  const std::string b = bytes_of(vector);
  if (b.size() < kFrame + (tag_at_end ? 128 : 0)) return b;
  const std::string frame = tag_at_end ? b.substr(0, kFrame) : b.substr(b.size() - kFrame);
  if (tag_at_end) return frame + frame + frame + b.substr(kFrame);
  return b + frame + frame;
}

std::string text(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_chars(s)[i]);
  return out;
}

class MusicRowsOnAStick : public guidatatest::MediaStick {};

TEST_F(MusicRowsOnAStick, TheTaggedFilesShowTitleArtistAndAlbumInThreeColumns) {
  const fs::path tree = dir_ / "music";
  fs::create_directories(tree);
  struct File {
    const char* vector;
    bool tag_at_end;
    const char* name;
  };
  const File files[] = {{"mpeg-audio/vectors/l3-nonstandard-id3v1.bit", true, "first.mp3"},
                        {"mpeg-audio/vectors/l3-nonstandard-id3v2.bit", false, "second.mp3"}};
  std::map<std::string, Tags> expected;  // by title
  for (const File& f : files) {
    const fs::path to = tree / f.name;
    std::ofstream(to, std::ios::binary) << more_frames(data(f.vector), f.tag_at_end);
    Tags t;
    ASSERT_TRUE(ffprobe_tags(to.string(), &t)) << f.name;
    ASSERT_FALSE(t.title.empty()) << f.name;
    expected[t.title] = t;
  }
  ASSERT_EQ(expected.size(), 2u);
  mount_and_scan(stick("music.img", tree, 40), DDM_SCAN_MP3S);
  if (HasFatalFailure()) return;

  auto* songs = static_cast<Structures::TMW_MP3s*>(kit_new(&Structures::TMW_MP3sClass, nullptr));
  ASSERT_EQ(kit_add_root(songs), 0);
  ASSERT_EQ(Structures::TMW_MP3s::GetTotalCount(songs), 2);
  std::vector<Structures::FileData*> records;
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t id = Structures::TMW_MP3s::GetEntry(songs, i, 0, 1);
    ASSERT_GE(id, 0) << i;
    DdmMp3Record r{};
    ASSERT_EQ(TMW_GetMp3Info(id, &r), 0);
    const std::string name = std::string(r.title) + "\n" + r.artist + "\n" + r.album;
    records.push_back(filetest::file_record(name));
  }
  filetest::RecordList* list = filetest::record_list(nullptr, &records, {0, 0, 480, 380}, 12, 3);
  kit_list_set_items(list, 2, 0);
  std::map<std::string, Tags> shown;
  for (int32_t i = 0; i < 2; ++i) {
    SkinBin::FileItem* row = filetest::record_list_row(list, i);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->look->ColumnsMade, 3);
    EXPECT_TRUE(row->visible);
    const Tags t{text(row->look->Columns[0]->String), text(row->look->Columns[1]->String),
                 text(row->look->Columns[2]->String)};
    shown[t.title] = t;
  }
  EXPECT_EQ(shown, expected);
  EXPECT_FALSE(filetest::record_list_row(list, 2)->visible) << "rows past the two songs show nothing";
  kit_remove_root(list);
  kit_remove_root(songs);
}

}  // namespace
