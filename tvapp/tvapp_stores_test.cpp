// The running set on damaged stores: no damaged store costs the others, and
// whatever state a store is in, the set reaches its GUI.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tvapp/tvapp_main_testing.h"

using namespace tvapp_testing;

namespace {

constexpr uint8_t kIrDigit2 = 0x90, kIrPicture = 0x1A;
constexpr const char* kGuiStore = "/mnt/nvram/APP_NVRAM.dat";
constexpr const char* kMiddlewareStore = "/mnt/nvram/TMW_NVRAM.dat";
constexpr const char* kBoardStore = "/mnt/nvram/BCM_NVRAM.dat";
constexpr const char* kChannelMap = "/mnt/nvram/CM_NVRAM.dat";

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Bytes no store reads as its own: no line of the GUI's, no CRC of the
// middleware's or board control's.
std::string garbage(size_t n) {
  std::string g(n, '\0');
  for (size_t i = 0; i < n; ++i) g[i] = static_cast<char>((i * 167 + 13) % 251 + 1);
  return g;
}

// A board made by a first start powered off at once, then taken as set up
// (the wizard's last step stored).
std::string set_up_board(const std::string& root, const std::string& files) {
  Outcome made = powered_off_run("--board-root " + root, files, root);
  if (made.status != 0) return "the first start ended with " + std::to_string(made.status) + ": " + made.err;
  write_file(root + kGuiStore, "[SetupStep]=<9>\n[Language]=<1>\n");
  return "";
}

// The picture-preset pop-up opened by PICTURE, and the next preset applied by PICTURE again: the preset the set
// applied, as its trace says (-1 when a key or its effect did not come).
int next_picture_preset(TvappRun& r, const std::string& root) {
  const std::string applied = "trace: PicturePresetPopUp: preset ";
  if (!remote_key(r, root, kIrPicture, console_line(r, "(APP:ActiveApp: key 38)\n"))) return -1;
  const size_t before = count_of(r.out(), applied);
  if (!remote_key(r, root, kIrPicture, [&] { return r.wait_for(applied, before + 1); })) return -1;
  const std::string out = r.out();
  return std::atoi(out.c_str() + out.rfind(applied) + applied.size());
}

// A set-up board with the antenna's channels and a picture preset of its own; then its GUI store emptied, cut in
// its setup step's line and garbled, in turn: each start keeps the channel map as it was, resets nothing, says why,
// and the preset the owner chose is still the set's (the pop-up steps on from it).
TEST_F(Tvapp, ADamagedStoreOfTheGuiKeepsTheChannelsAndThePicture) {
  const std::string root = dir_ + "/board", files = scratch("run");
  const std::string antenna = " --antenna " + std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip.ts";
  ASSERT_EQ(set_up_board(root, files), "");
  int chosen = -1;
  {
    TvappRun r("--board-root " + root + antenna, files);
    ASSERT_TRUE(r.up()) << r.out();
    ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << r.out();
    ASSERT_TRUE(remote_key(r, root, kIrDigit2, console_line(r, "(APP:ActiveApp: key 12)\n"))) << r.out();
    ASSERT_TRUE(remote_key(r, root, kIrEnter, console_line(r, "(APP:ChannelEntry: major 2 minor -1)\n"))) << r.out();
    ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel 10.1 acquired)\n")) << r.out();
    chosen = next_picture_preset(r, root);
    ASSERT_GE(chosen, 0) << r.out();
    ASSERT_TRUE(type_line(root + "/host/ttyS2", "power"));
    ASSERT_EQ(r.wait_exit(), 0) << r.out();
  }
  const std::string channels = slurp(root + kChannelMap);
  const std::string stored = slurp(root + kGuiStore);
  const size_t step = stored.find("[SetupStep]=<9>\n");
  ASSERT_NE(step, std::string::npos) << stored;
  struct Damage {
    const char* name;
    std::string bytes;
  } damages[] = {
      {"empty", ""},
      {"cut", stored.substr(0, step + 5)},
      {"garbled", garbage(stored.size())},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    write_file(root + kGuiStore, d.bytes);
    TvappRun r("--board-root " + root, files);
    ASSERT_TRUE(r.up()) << r.out();
    EXPECT_TRUE(
        r.wait_for("(APP:Root: the settings store held no setup step on a set with channels: viewing goes "
                   "on, nothing is reset)\n"))
        << r.out();
    const int next = next_picture_preset(r, root);
    EXPECT_NE(next, -1) << r.out();
    EXPECT_NE(next, chosen) << "the pop-up stepped on from the stored preset " << chosen;
    ASSERT_TRUE(type_line(root + "/host/ttyS2", "power"));
    EXPECT_EQ(r.wait_exit(), 0) << r.out();
    const std::string out = r.out();
    EXPECT_EQ(out.find("setup not finished: the middleware's settings are reset"), std::string::npos) << out;
    EXPECT_EQ(out.find("(APP:Root: no channel in the map)"), std::string::npos) << out;
    EXPECT_EQ(out.find("(APP:SetupWizard:"), std::string::npos) << out;
    EXPECT_EQ(slurp(root + kChannelMap), channels) << "the channel map as the scan left it";
    EXPECT_NE(slurp(root + kGuiStore).find("[SetupStep]=<9>\n"), std::string::npos) << "stored again";
    // The preset stepped on is the owner's choice now: the next damage starts from it.
    chosen = next;
  }
}

// Each store (the GUI's, the middleware's, board control's) as a folder, a FIFO, empty and garbage, on a set-up
// board: the set reaches its GUI every time and powers off; a folder or a FIFO in a store's place is set aside with a
// line and a new file takes it, which holds the store at the power-off (what the run changed is kept).
TEST_F(Tvapp, ADamagedStoreOfAnyKindStillBringsUpTheGui) {
  const std::string base = dir_ + "/base";
  ASSERT_EQ(set_up_board(base, scratch("base-run")), "");
  const char* stores[] = {kGuiStore, kMiddlewareStore, kBoardStore};
  const char* kinds[] = {"folder", "fifo", "empty", "garbage"};
  for (const char* store : stores) {
    // The four kinds of one store side by side, each on a copy of the board.
    std::vector<std::unique_ptr<TvappRun>> runs;
    std::vector<std::string> roots;
    for (const char* kind : kinds) {
      const std::string name = std::filesystem::path(store).stem().string() + "-" + kind;
      const std::string root = dir_ + "/" + name;
      // The set-up board's stores on a new root (the rest of a board is made by its power-on).
      std::error_code ec;
      std::filesystem::create_directories(root + "/mnt", ec);
      std::filesystem::copy(base + "/mnt/nvram", root + "/mnt/nvram", std::filesystem::copy_options::recursive, ec);
      ASSERT_FALSE(ec) << ec.message();
      const std::string path = root + store;
      std::filesystem::remove(path, ec);
      const std::string k = kind;
      if (k == "folder") {
        std::filesystem::create_directories(path + "/inside", ec);
      } else if (k == "fifo") {
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
      } else {
        write_file(path, k == "empty" ? "" : garbage(4096));
      }
      roots.push_back(root);
      runs.push_back(std::make_unique<TvappRun>("--board-root " + root, scratch(name + "-run")));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE(roots[i]);
      TvappRun& r = *runs[i];
      ASSERT_TRUE(r.up()) << r.out();
      EXPECT_TRUE(r.wait_for("(APP:")) << "the GUI's root decided: " << r.out();
      const std::string kind = kinds[i];
      const bool in_the_way = kind == "folder" || kind == "fifo";
      if (in_the_way) {
        EXPECT_NE(r.out().find(std::string("@$ BCM:NVM: ") + store + " was a " + (kind == "fifo" ? "FIFO" : kind) +
                               ": set aside as " + store + ".aside-1, a new file in its place $@\n"),
                  std::string::npos)
            << r.out();
      }
      EXPECT_EQ(r.out().find("unusable: set aside"), std::string::npos) << r.out();
      ASSERT_TRUE(type_line(roots[i] + "/host/ttyS2", "power")) << r.out();
      EXPECT_EQ(r.wait_exit(), 0) << r.out();
      struct stat st{};
      ASSERT_EQ(::lstat((roots[i] + store).c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode)) << "a file of its own";
      EXPECT_GT(st.st_size, 0) << "the store as the run left it";
      if (in_the_way) {
        EXPECT_EQ(::lstat((roots[i] + store + ".aside-1").c_str(), &st), 0) << "set aside, kept";
      }
    }
  }
}

}  // namespace
