// The running set against what a local process can plant where it writes. One run of the set, its board's file layer
// recording every file it creates or rewrites (VYR_RECORD_WRITES_FD), goes through a boot with a FAT and an NTFS stick
// plugged and the antenna's broadcast on the air, the sticks' mounts and their media scan, the scan of RF channel 2
// that 2 and OK start (the channel map stored) and the power-off. Then, on a copy of the same board, each path the run
// wrote gets in turn a hard link to a file outside the root, a link to the GUI's store, a FIFO and a folder, and the
// same run goes again: each time the set comes up and powers off with 0, the outside file and every store but the one
// planted on are as the recorded run left them (but the middleware's, which holds the time of day), and
// the entry is the set's own again (a file made where nothing was, O_EXCL, or a medium's file moved in without
// replacing, is never written through what was planted: the plant is left, or goes with the folder the set cleans up).
// A plant on the GUI's store costs its settings: the set runs the setup wizard, as on a lost store, and powers off
// from there. The table is split into shards, ctest entries of their own.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/board/disk_images_testing.h"
#include "tvapp/tvapp_main_testing.h"

using namespace tvapp_testing;

namespace {

constexpr int kShards = 8;
// The runs of a shard that go side by side, each on a board of its own.
constexpr size_t kSideBySide = 4;
// The store a planted link names: the GUI's (its PIN, its favourites).
constexpr const char* kLinkedStore = "/mnt/nvram/APP_NVRAM.dat";
// The store no two runs leave alike: the middleware's settings hold the time of day as the run last set it.
constexpr const char* kTimedStore = "/mnt/nvram/TMW_NVRAM.dat";

namespace fs = std::filesystem;

enum class Plant { kHardLinkOut, kLinkToStore, kFifo, kFolder };
constexpr Plant kPlants[] = {Plant::kHardLinkOut, Plant::kLinkToStore, Plant::kFifo, Plant::kFolder};

const char* name_of(Plant p) {
  switch (p) {
    case Plant::kHardLinkOut: return "a hard link to a file outside the root";
    case Plant::kLinkToStore: return "a link to the GUI's store";
    case Plant::kFifo: return "a FIFO";
    case Plant::kFolder: return "a folder";
  }
  return "";
}

// What the recorded run wrote: each path, and whether it was made where nothing was (O_EXCL).
struct Written {
  std::string path;
  bool exclusive;
};

// The record's lines ("= PATH", "+ PATH"), each path once ("=" when it was also rewritten).
std::vector<Written> read_record(const std::string& file) {
  std::map<std::string, bool> paths;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.size() < 3 || (line[0] != '=' && line[0] != '+') || line[1] != ' ') continue;
    std::string path;
    for (size_t i = 2; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        path += line[i + 1] == 'n' ? '\n' : line[i + 1];
        ++i;
      } else {
        path += line[i];
      }
    }
    const bool exclusive = line[0] == '+';
    auto [at, fresh] = paths.emplace(path, exclusive);
    if (!fresh) at->second = at->second && exclusive;
  }
  std::vector<Written> out;
  for (const auto& [path, exclusive] : paths) out.push_back({path, exclusive});
  return out;
}

// Every regular file beneath /mnt/nvram and /mnt/factory (the stores), by target path, with its bytes.
std::map<std::string, std::string> stores_of(const std::string& root) {
  std::map<std::string, std::string> stores;
  for (const char* folder : {"/mnt/nvram", "/mnt/factory"}) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root + folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_regular_file() && !it->is_symlink())
        stores[it->path().string().substr(root.size())] = slurp(it->path());
    }
  }
  return stores;
}

// A FAT16 stick and an NTFS stick of a file or two each, made in `dir` by Debian's tools.
bool make_sticks(const std::string& dir, std::string* fat, std::string* ntfs) {
  fs::create_directories(dir);
  *fat = dir + "/fat.img";
  *ntfs = dir + "/ntfs.img";
  return disktest::blank(*fat, 24) && disktest::partition(*fat, {"start=2048, type=06"}) &&
         disktest::mkfat(*fat, disktest::kFirstSector, 20 * 1024, false) &&
         disktest::put(*fat, disktest::kFirstSector, "notes.txt", "on the FAT stick") &&
         disktest::put(*fat, disktest::kFirstSector, "music/readme.txt", "a folder") && disktest::blank(*ntfs, 16) &&
         disktest::partition(*ntfs, {"start=2048, type=07"}) &&
         disktest::mkntfs(*ntfs, disktest::kFirstSector, 12, {{"notes.txt", "on the NTFS stick"}});
}

// One run of the set on `root` as the recorded one goes, side by side with others: started by the constructor, its
// steps taken one at a time by step() (each waits for what it needs), true once it has powered off with 0.
class Scenario {
 public:
  Scenario(const std::string& root, const std::string& files, const std::string& fat, const std::string& ntfs)
      : root_(root),
        run_(std::make_unique<TvappRun>("--board-root " + root + " --antenna " + std::string(VYR_DATA_DIR) +
                                            "/ts/atsc-av-psip.ts --usb " + fat + " --usb " + ntfs,
                                        files)) {}
  // Takes the next step: false when it failed (why() says which), true while it goes on or when it is done.
  bool step() {
    TvappRun& r = *run_;
    const std::string port = root_ + "/host/ttyS2";
    switch (next_++) {
      case 0: return check(r.up(), "the set came up");
      case 1:
        if (!check(r.wait_for("is mounted sucessfully with file system type vfat on /mnt/sd") &&
                       r.wait_for("is mounted sucessfully with file system type ntfs on /mnt/sd"),
                   "both sticks mounted"))
          return false;
        // A set whose GUI store was lost (planted on) starts the setup wizard, as it must: it powers off from there.
        wizard_ = r.out().find("(APP:SetupWizard: resumes at step 1)\n") != std::string::npos;
        if (wizard_) next_ = 5;
        return true;
      case 2: return check(r.wait_for("trace: media scan status: scan done\n"), "the media scan ended");
      // OK closes the scan's dialog ("Close" focused); 2 and OK scan RF 2 and tune 10.1, whose channels are stored.
      case 3:
        return check(type_line(port, "ok") && r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n"),
                     "the dialog closed on the main screen");
      case 4:
        return check(
            type_line(port, "2") && type_line(port, "ok") && r.wait_for("(APP:ActiveApp: channel 10.1 acquired)\n"),
            "10.1 found and tuned");
      case 5: return check(type_line(port, "power"), "power typed");
      case 6: {
        const int status = r.wait_exit();
        done_ = true;
        return check(status == 0, "the power-off's status 0, not " + std::to_string(status));
      }
      default: return true;
    }
  }
  bool done() const { return done_ || !why_.empty(); }
  // Whether the set started the setup wizard (its GUI store lost): no scan then.
  bool wizard() const { return wizard_; }
  const std::string& why() const { return why_; }
  std::string out() const { return run_->out(); }
  std::string err() const { return run_->err(); }

 private:
  bool check(bool ok, const std::string& what) {
    if (!ok) why_ = "not: " + what;
    return ok;
  }
  std::string root_;
  std::unique_ptr<TvappRun> run_;
  int next_ = 0;
  bool done_ = false;
  bool wizard_ = false;
  std::string why_;
};

// The last lines of a run's output, for a failure's message.
std::string tail_of(const std::string& text) {
  size_t at = text.size();
  for (int lines = 0; lines < 40; ++lines) {
    const size_t before = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
    if (before == std::string::npos) return text;
    at = before;
  }
  return text.substr(at);
}

// Runs scenarios side by side until each has powered off or failed.
void run_all(std::vector<std::unique_ptr<Scenario>>& runs) {
  for (bool going = true; going;) {
    going = false;
    for (auto& s : runs) {
      if (s->done()) continue;
      s->step();
      going = true;
    }
  }
}

// A copy of a board, as `cp -a` makes it: links, FIFOs and hard links within it kept.
bool copy_board(const std::string& from, const std::string& to) {
  return std::system(("cp -a '" + from + "' '" + to + "'").c_str()) == 0;
}

// Plants `p` at the target path on the board `root`; "" or why it could not.
std::string plant(const std::string& root, const std::string& target, Plant p, const std::string& outside) {
  const fs::path at = root + target;
  std::error_code ec;
  fs::create_directories(at.parent_path(), ec);
  fs::remove_all(at, ec);
  switch (p) {
    case Plant::kHardLinkOut: fs::create_hard_link(outside, at, ec); break;
    case Plant::kLinkToStore: fs::create_symlink(fs::relative(root + kLinkedStore, at.parent_path()), at, ec); break;
    case Plant::kFifo:
      if (::mkfifo(at.c_str(), 0644) != 0) return "mkfifo " + at.string();
      break;
    case Plant::kFolder:
      fs::create_directories(at / "planted", ec);
      if (!ec) std::ofstream(at / "planted" / "kept") << "kept";
      break;
  }
  return ec ? ec.message() + ": " + at.string() : "";
}

// What the entry at the target path is after a run: "" when it is the set's own again (a regular file of one link, or
// no entry), else what it still is.
std::string not_replaced(const std::string& root, const std::string& target, Plant p, const struct stat& outside) {
  struct stat st{};
  if (::lstat((root + target).c_str(), &st) != 0) return "";
  if (S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_ino != outside.st_ino) return "";
  if (p == Plant::kHardLinkOut && st.st_ino == outside.st_ino) return "still the hard link";
  if (S_ISLNK(st.st_mode)) return "still a link";
  if (S_ISFIFO(st.st_mode)) return "still a FIFO";
  if (S_ISDIR(st.st_mode)) return "still a folder";
  return "a file of " + std::to_string(st.st_nlink) + " links";
}

// Whether the entry at the target path is still what `p` planted there, or no entry is left.
bool planted_or_gone(const std::string& root, const std::string& target, Plant p, const struct stat& outside) {
  struct stat st{};
  if (::lstat((root + target).c_str(), &st) != 0) return true;
  switch (p) {
    case Plant::kHardLinkOut: return st.st_ino == outside.st_ino;
    case Plant::kLinkToStore: return S_ISLNK(st.st_mode);
    case Plant::kFifo: return S_ISFIFO(st.st_mode);
    case Plant::kFolder: return S_ISDIR(st.st_mode);
  }
  return false;
}

struct PlantCase {
  Written written;
  Plant plant;
};

class TvappPlants : public Tvapp, public ::testing::WithParamInterface<int> {};

// The shard's share of the table of paths and plants, each case once over the shards whatever the record's order.
bool in_shard(const PlantCase& c, int shard) {
  return std::hash<std::string>{}(c.written.path + name_of(c.plant)) % kShards == static_cast<size_t>(shard);
}

TEST_P(TvappPlants, AnEntryPlantedWhereTheSetWritesChangesNothingElse) {
  const int shard = GetParam();
  std::string fat, ntfs;
  ASSERT_TRUE(make_sticks(dir_ + "/sticks", &fat, &ntfs)) << "the sticks made by Debian's disk tools";
  // A set-up board (a first start powered off at once, the wizard's last step stored): the copies' common start.
  const std::string base = dir_ + "/base";
  Outcome made = powered_off_run("--board-root " + base, scratch("base-run"), base);
  ASSERT_EQ(made.status, 0) << made.err;
  std::ofstream(base + kLinkedStore, std::ios::trunc) << "[SetupStep]=<9>\n[Language]=<1>\n[PINString]=<4321>\n";

  // The recorded run.
  const std::string recorded = dir_ + "/recorded", record = dir_ + "/writes.txt";
  ASSERT_TRUE(copy_board(base, recorded));
  const int fd = ::open(record.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_TRUNC, 0644);  // inherited by the run
  ASSERT_GE(fd, 0);
  ::setenv("VYR_RECORD_WRITES_FD", std::to_string(fd).c_str(), 1);
  std::vector<std::unique_ptr<Scenario>> first;
  first.push_back(std::make_unique<Scenario>(recorded, scratch("recorded-run"), fat, ntfs));
  ::unsetenv("VYR_RECORD_WRITES_FD");
  ::close(fd);
  run_all(first);
  ASSERT_EQ(first[0]->why(), "") << tail_of(first[0]->out()) << tail_of(first[0]->err());
  const std::vector<Written> written = read_record(record);
  ASSERT_FALSE(written.empty()) << "the run recorded its writes";
  std::string listed;
  for (const Written& w : written) listed += (w.exclusive ? "+ " : "= ") + w.path + "\n";
  std::printf("The recorded run wrote %zu paths:\n%s", written.size(), listed.c_str());
  // Among them the stores, the power-on's files, the mount table and each stick's file shown (moved in, never over
  // an entry).
  for (const char* must :
       {"= /mnt/nvram/CM_NVRAM.dat", "= /mnt/nvram/dummy.txt", "= /default/DTT_av.dat",
        "= /usr/local/microcode/mpeg2.mce", "= /sys/KOVA/mounts", "+ /mnt/sda1/notes.txt", "+ /mnt/sdb1/notes.txt"}) {
    EXPECT_NE(listed.find(std::string(must) + "\n"), std::string::npos) << must << " in\n" << listed;
  }
  std::map<std::string, std::string> stores = stores_of(recorded);
  stores.erase(kTimedStore);
  ASSERT_TRUE(stores.count(kLinkedStore)) << "the GUI's store, the linked one";
  ASSERT_FALSE(first[0]->wizard()) << "the set-up board's run goes through the scan";
  const std::map<std::string, std::string> base_stores = stores_of(base);

  std::vector<PlantCase> cases;
  for (const Written& w : written)
    for (Plant p : kPlants)
      if (in_shard({w, p}, shard)) cases.push_back({w, p});
  RecordProperty("plants", static_cast<int>(cases.size()));
  const std::string outside = dir_ + "/outside.txt", outside_text = "the outside's own bytes";
  for (size_t from = 0; from < cases.size(); from += kSideBySide) {
    const size_t to = std::min(cases.size(), from + kSideBySide);
    std::vector<std::unique_ptr<Scenario>> runs;
    std::vector<std::string> roots;
    std::vector<std::string> outsides;
    for (size_t i = from; i < to; ++i) {
      const PlantCase& c = cases[i];
      const std::string root = dir_ + "/plant-" + std::to_string(i);
      outsides.push_back(outside + "." + std::to_string(i));
      std::ofstream(outsides.back()) << outside_text;
      ASSERT_TRUE(copy_board(base, root));
      ASSERT_EQ(plant(root, c.written.path, c.plant, outsides.back()), "") << c.written.path;
      roots.push_back(root);
      runs.push_back(std::make_unique<Scenario>(root, scratch("plant-run-" + std::to_string(i)), fat, ntfs));
    }
    run_all(runs);
    for (size_t i = from; i < to; ++i) {
      const PlantCase& c = cases[i];
      const std::string& root = roots[i - from];
      const Scenario& s = *runs[i - from];
      SCOPED_TRACE(std::string(name_of(c.plant)) + " at " + c.written.path);
      EXPECT_EQ(s.why(), "") << tail_of(s.out()) << tail_of(s.err());
      EXPECT_EQ(slurp(outsides[i - from]), outside_text) << "the outside file";
      struct stat out_st{};
      ASSERT_EQ(::stat(outsides[i - from].c_str(), &out_st), 0);
      // A set whose GUI store was planted on runs the setup wizard instead of the scan (only then): the stores the
      // recorded run left as the board had them are kept.
      EXPECT_EQ(s.wizard(), c.written.path == kLinkedStore);
      const std::map<std::string, std::string> now = stores_of(root);
      for (const auto& [store, bytes] : stores) {
        // The store planted on is the one the entry stood for: it starts anew.
        if (store == c.written.path) continue;
        const auto was = base_stores.find(store);
        if (s.wizard() && (was == base_stores.end() || was->second != bytes)) continue;
        const auto found = now.find(store);
        EXPECT_TRUE(found != now.end() && found->second == bytes) << store << " as the recorded run left it";
      }
      if (c.written.exclusive) {
        // Made only where nothing was: nothing went through the plant, which is left as it was (or went with the
        // clean-up of a folder the set makes for itself at power-on, such as a mount's staging).
        EXPECT_TRUE(planted_or_gone(root, c.written.path, c.plant, out_st)) << "the plant left as it was";
      } else {
        EXPECT_EQ(not_replaced(root, c.written.path, c.plant, out_st), "");
      }
      std::error_code ec;
      fs::remove_all(root, ec);
      fs::remove(outsides[i - from], ec);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, TvappPlants, ::testing::Range(0, kShards));

}  // namespace
