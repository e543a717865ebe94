// Target paths resolve under the board root and never leave it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fs/beneath.h"
#include "platform/fs/boardfs.h"
#include "platform/fs/devices.h"
#include "platform/fs/exchange_testing.h"
#include "platform/fs/held_folders.h"
#include "platform/fs/workdir.h"
#include "platform/testing/child.h"
#include "platform/testing/standin.h"
#include "platform/testing/wait.h"

// A process that sets this has a kernel without openat2: the file layer
// walks its paths by itself.
static bool g_kernel_without_openat2 = false;

VYR_STANDIN_NS(bfs, int, openat2_beneath, (int dirfd, const char* path, int flags, int mode)) {
  if (g_kernel_without_openat2) {
    errno = ENOSYS;
    return -1;
  }
  return VYR_REAL(openat2_beneath)(dirfd, path, flags, mode);
}

namespace {

class BoardFs : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vyr-fs-XXXXXX";
    root_ = mkdtemp(tmpl);
    ASSERT_EQ(bfs::set_root(root_.c_str()), 0);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::string root_;
};

TEST_F(BoardFs, ResolvesTargetPathsUnderTheRoot) {
  struct Case {
    const char* target;
    const char* host;  // below the root; nullptr: refused
  } cases[] = {
      {"/mnt/nvram/BCM_NVRAM.dat", "/mnt/nvram/BCM_NVRAM.dat"},
      {"etc/m410_nvm.conf", "/etc/m410_nvm.conf"},
      {"//var/./log//x", "/var/log/x"},
      {"/mnt/usb/../nvram", "/mnt/nvram"},
      {"/", ""},
      {"/..", nullptr},
      {"/mnt/../../etc/passwd", nullptr},
  };
  for (const Case& c : cases) {
    char out[4096];
    int r = bfs::resolve(c.target, out, sizeof out);
    if (!c.host) {
      EXPECT_EQ(r, -1) << c.target;
    } else {
      ASSERT_EQ(r, 0) << c.target;
      EXPECT_EQ(std::string(out), root_ + c.host) << c.target;
    }
  }
}

TEST(BoardFsPathChecks, AnEntryNameIsOneNameOfItsFolder) {
  const std::string very_long(4096, 'n');
  struct Case {
    const char* name;
    bool entry;
  } cases[] = {
      {nullptr, false},          {"", false},    {".", false},        {"..", false}, {"a/../b", false}, {"/etc", false},
      {"record/", false},        {"a/b", false}, {"record.ts", true}, {"...", true}, {".hidden", true}, {"..a", true},
      {very_long.c_str(), true},  // the open answers for its length
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    EXPECT_EQ(bfs::is_entry_name(c.name), c.entry);
  }
}

TEST(BoardFsPathChecks, APathLiesBeneathAFolderByWholeComponents) {
  const std::string very_long = "/mnt/nvram/" + std::string(4096, 'n');
  struct Case {
    const char* path;
    const char* folder;
    bool beneath;
  } cases[] = {
      {"", "/mnt/nvram", false},
      {"mnt/nvram/x", "/mnt/nvram", false},  // not absolute
      {"/mnt/nvram", "/mnt/nvram", true},
      {"/mnt/nvram/", "/mnt/nvram", true},  // a trailing slash
      {"/mnt/nvram/a/b", "/mnt/nvram", true},
      {"/mnt/nvram2", "/mnt/nvram", false},
      {"/mnt", "/mnt/nvram", false},
      {"/etc/passwd", "/mnt/nvram", false},
      {"/etc/passwd", "/", true},
      {very_long.c_str(), "/mnt/nvram", true},
      {nullptr, "/mnt/nvram", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path ? c.path : "(null)").substr(0, 40) + " in " + c.folder);
    EXPECT_EQ(bfs::lies_beneath(c.path, c.folder), c.beneath);
  }
}

TEST_F(BoardFs, FilesRoundTripAndEscapesAreRefused) {
  ASSERT_EQ(bfs::mkdirs("/mnt/nvram/dtt"), 0);
  ASSERT_EQ(bfs::write_file("/mnt/nvram/dtt/DTT_av.dat", "abc", 3), 0);
  char buf[8] = {};
  EXPECT_EQ(bfs::read_file("/mnt/nvram/dtt/DTT_av.dat", buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "abc");
  EXPECT_TRUE(std::filesystem::exists(root_ + "/mnt/nvram/dtt/DTT_av.dat"));
  EXPECT_EQ(bfs::rename("/mnt/nvram/dtt/DTT_av.dat", "/mnt/nvram/x"), 0);
  EXPECT_TRUE(bfs::exists("/mnt/nvram/x"));
  EXPECT_EQ(bfs::fopen("/../outside", "w"), nullptr);
  EXPECT_LT(bfs::open("/../../outside", 0), 0);
  EXPECT_EQ(bfs::remove("/mnt/nvram/x"), 0);
  EXPECT_FALSE(bfs::exists("/mnt/nvram/x"));
  // unlink removes files, never a folder (even an empty one).
  ASSERT_EQ(bfs::write_file("/mnt/nvram/y", "y", 1), 0);
  EXPECT_EQ(bfs::unlink("/mnt/nvram/y"), 0);
  EXPECT_FALSE(bfs::exists("/mnt/nvram/y"));
  EXPECT_EQ(bfs::unlink("/mnt/nvram/dtt"), -1);
  EXPECT_TRUE(bfs::exists("/mnt/nvram/dtt"));
  EXPECT_EQ(bfs::unlink("/../outside"), -1);
}

// Links are followed beneath the root and refused where they lead out of it.
TEST_F(BoardFs, SymbolicLinksAreResolvedBeneathTheRoot) {
  char outside_tmpl[] = "/tmp/vyr-fs-out-XXXXXX";
  std::string outside = mkdtemp(outside_tmpl);
  ASSERT_EQ(bfs::mkdirs("/etc"), 0);
  ASSERT_EQ(bfs::mkdirs("/mnt/nvram"), 0);
  auto link = [&](const std::string& target, const char* at) {
    ASSERT_EQ(::symlink(target.c_str(), (root_ + at).c_str()), 0) << at;
  };
  link(root_ + "/etc", "/mnt/abs");        // absolute, inside the root
  link("../etc", "/mnt/rel");              // relative, inside
  link("nvram/../../etc", "/mnt/twisty");  // climbs through a folder, stays inside
  link(outside, "/mnt/out");               // absolute, outside
  link("../../..", "/mnt/up");             // relative, climbs out
  link("/etc", "/mnt/hostetc");            // the host's /etc, not the board's
  link("/mnt/loop2", "/mnt/loop1");
  link(root_ + "/mnt/loop1", "/mnt/loop2");  // a loop
  link(outside + "/file", "/etc/passwd");    // a last component that leads out
  link("/dev/zero", "/etc/zero");
  link("../etc", "/mnt/nvram/back");  // inside again
  struct Case {
    const char* target;
    const char* host;  // below the root; nullptr: refused
  } cases[] = {
      {"/mnt/abs/m410_nvm.conf", "/etc/m410_nvm.conf"},
      {"/mnt/rel/m410_nvm.conf", "/etc/m410_nvm.conf"},
      {"/mnt/twisty/x", "/etc/x"},
      {"/mnt/abs", "/mnt/abs"},  // the link itself is the name, it leads inside
      {"/mnt/abs/../mnt", "/mnt"},
      {"/mnt/nvram/back/x", "/mnt/etc/x"},
      {"/mnt/out/file", nullptr},
      {"/mnt/out", nullptr},
      {"/mnt/up/tmp", nullptr},
      {"/mnt/hostetc/passwd", nullptr},
      {"/mnt/loop1/x", nullptr},
      {"/etc/passwd", nullptr},
      {"/etc/zero", nullptr},
  };
  for (const Case& c : cases) {
    char out[4096];
    int r = bfs::resolve(c.target, out, sizeof out);
    if (!c.host) {
      EXPECT_EQ(r, -1) << c.target;
    } else {
      ASSERT_EQ(r, 0) << c.target;
      EXPECT_EQ(std::string(out), root_ + c.host) << c.target;
    }
  }
  // Nothing is written through a link that leads out.
  EXPECT_EQ(bfs::write_file("/mnt/out/file", "x", 1), -1);
  EXPECT_EQ(bfs::fopen("/etc/passwd", "w"), nullptr);
  EXPECT_EQ(bfs::mkdirs("/mnt/out/sub"), -1);
  EXPECT_FALSE(std::filesystem::exists(outside + "/file"));
  EXPECT_FALSE(std::filesystem::exists(outside + "/sub"));
  // The entry itself can be removed or replaced, the outside untouched.
  {
    std::ofstream(outside + "/file") << "kept";
  }
  char entry[4096];
  ASSERT_EQ(bfs::resolve_entry("/etc/passwd", entry, sizeof entry), 0);
  EXPECT_EQ(std::string(entry), root_ + "/etc/passwd");
  ASSERT_EQ(bfs::replace_file("/etc/passwd", "board", 5), 0);
  struct stat st;
  ASSERT_EQ(lstat((root_ + "/etc/passwd").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link was replaced by a file";
  std::string kept;
  std::ifstream(outside + "/file") >> kept;
  EXPECT_EQ(kept, "kept");
  EXPECT_EQ(bfs::remove("/mnt/out"), 0) << "the link goes, not what it names";
  EXPECT_TRUE(std::filesystem::exists(outside + "/file"));
  std::filesystem::remove_all(outside);
}

TEST_F(BoardFs, AFileIsReplacedWholeAndTheHostRootIsNoBoardRoot) {
  ASSERT_EQ(bfs::mkdirs("/KOVA"), 0);
  ASSERT_EQ(::mkfifo((root_ + "/KOVA/x.ko").c_str(), 0644), 0);
  ASSERT_EQ(bfs::replace_file("/KOVA/x.ko", "abc", 3), 0) << "a FIFO is replaced, never opened";
  char buf[8] = {};
  EXPECT_EQ(bfs::read_file("/KOVA/x.ko", buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "abc");
  for (const auto& e : std::filesystem::directory_iterator(root_ + "/KOVA")) {
    EXPECT_EQ(e.path().filename(), "x.ko") << "no temporary file left";
  }
  EXPECT_EQ(bfs::set_root("/"), -1);
  EXPECT_EQ(bfs::set_root("/tmp/.."), -1);
  EXPECT_STREQ(bfs::root(), root_.c_str()) << "the root stays as it was";
}

// A tree is removed without following its links; links and FIFOs are made
// and folders removed in their folder beneath the root.
TEST_F(BoardFs, ATreeIsRemovedWithoutFollowingItsLinks) {
  char outside_tmpl[] = "/tmp/vyr-fs-out-XXXXXX";
  const std::string outside = mkdtemp(outside_tmpl);
  std::ofstream(outside + "/kept") << "kept";
  ASSERT_EQ(bfs::mkdirs("/sys/bus/scsi/devices/0:0:0:0/deeper"), 0);
  ASSERT_EQ(bfs::write_file("/sys/bus/scsi/devices/0:0:0:0/deeper/f", "f", 1), 0);
  ASSERT_EQ(bfs::symlink(outside.c_str(), "/sys/bus/scsi/devices/0:0:0:0/out"), 0);
  ASSERT_EQ(bfs::symlink("../../../../../etc", "/sys/bus/scsi/devices/0:0:0:0/deeper/etc"), 0);
  ASSERT_EQ(bfs::mkfifo("/sys/bus/scsi/devices/fifo", 0600), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(root_ + "/sys/bus/scsi/devices/0:0:0:0/out"));
  EXPECT_TRUE(std::filesystem::is_fifo(root_ + "/sys/bus/scsi/devices/fifo"));
  EXPECT_EQ(bfs::symlink("x", "/sys/bus/scsi/devices/0:0:0:0/out/made"), -1) << "not made through a link out";
  EXPECT_EQ(bfs::rmdir("/sys/bus/scsi/devices/0:0:0:0"), -1) << "not empty";
  ASSERT_EQ(bfs::remove_all("/sys/bus/scsi/devices"), 0);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/sys/bus/scsi/devices"));
  EXPECT_TRUE(std::filesystem::exists(root_ + "/sys/bus/scsi"));
  EXPECT_EQ(bfs::remove_all("/sys/bus/scsi/devices"), 0) << "a missing entry is no error";
  EXPECT_EQ(bfs::rmdir("/sys/bus/scsi"), 0);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/sys/bus/scsi"));
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(outside)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{"kept"}) << "nothing outside removed or made";
  std::filesystem::remove_all(outside);
}

// A file the set writes for itself or for an outside sender is opened only
// when it is a regular file of one link; nothing else is written, emptied
// or waited on.
TEST_F(BoardFs, APlainFileIsARegularFileOfOneLink) {
  ASSERT_EQ(bfs::mkdirs("/mnt/nvram"), 0);
  ASSERT_EQ(bfs::mkdirs("/sys"), 0);
  const std::string store = root_ + "/mnt/nvram/store.dat", sys = root_ + "/sys/";
  std::ofstream(store) << "store";
  std::ofstream(sys + "own") << "old";
  ASSERT_EQ(::link(store.c_str(), (sys + "hard").c_str()), 0);
  ASSERT_EQ(::symlink("../mnt/nvram/store.dat", (sys + "soft").c_str()), 0);
  ASSERT_EQ(::mkfifo((sys + "fifo").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((sys + "read-fifo").c_str(), 0644), 0);
  const int reader = ::open((sys + "read-fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::filesystem::create_directories(sys + "folder");
  struct Case {
    const char* file;
    int err;  // 0: opened
  } cases[] = {
      {"/sys/own", 0},         {"/sys/new", 0},      {"/sys/hard", EMLINK},
      {"/sys/soft", ELOOP},    {"/sys/fifo", ENXIO}, {"/sys/read-fifo", EINVAL},
      {"/sys/folder", EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    errno = 0;
    const int fd = bfs::open_plain_file(c.file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
    if (c.err != 0) {
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(errno, c.err);
      continue;
    }
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "the descriptor blocks again";
    EXPECT_EQ(::write(fd, "set", 3), 3);
    ::close(fd);
    char text[8] = {};
    EXPECT_EQ(bfs::read_file(c.file, text, sizeof text), 3) << "emptied, then written";
  }
  std::string kept;
  std::getline(std::ifstream(store), kept);
  EXPECT_EQ(kept, "store") << "the store behind both links as it was";
  char byte;
  EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing went into the FIFO";
  ::close(reader);
  EXPECT_EQ(bfs::write_plain_file("/sys/own", "again", 5), 0);
  EXPECT_EQ(bfs::write_plain_file("/sys/hard", "x", 1), -1);
  EXPECT_EQ(errno, EMLINK);
}

// The contents of a host folder: each entry's path below it, "folder",
// "link" or the file's bytes.
std::map<std::string, std::string> tree_of(const std::string& folder) {
  std::map<std::string, std::string> seen;
  for (std::filesystem::recursive_directory_iterator it(folder), end; it != end; ++it) {
    std::string what = it->is_symlink() ? "link" : it->is_directory() ? "folder" : "?";
    if (!it->is_symlink() && it->is_regular_file()) {
      std::ifstream in(it->path(), std::ios::binary);
      what = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    seen[it->path().string().substr(folder.size())] = what;
  }
  return seen;
}

// Each call on a held folder refuses a name that is no entry name with
// EINVAL before it touches the folder: nothing is made, opened or read.
TEST_F(BoardFs, AHeldFolderRefusesANameThatIsNoEntryName) {
  ASSERT_EQ(bfs::mkdirs("/mnt/held/sub"), 0);
  const int fd = bfs::open_folder("/mnt/held");
  ASSERT_GE(fd, 0);
  struct Call {
    const char* what;
    long (*call)(int fd, const char* name);
  };
  const Call calls[] = {
      {"open_folder_at", [](int d, const char* n) -> long { return bfs::open_folder_at(d, n); }},
      {"make_folder_at", [](int d, const char* n) -> long { return bfs::make_folder_at(d, n, 0755); }},
      {"create_file_at", [](int d, const char* n) -> long { return bfs::create_file_at(d, n, 0, 0644); }},
      {"replace_file_at", [](int d, const char* n) -> long { return bfs::replace_file_at(d, n, "x", 1); }},
      {"read_file_at",
       [](int d, const char* n) -> long {
         char b[4];
         return bfs::read_file_at(d, n, b, sizeof b);
       }},
  };
  for (const Call& c : calls) {
    for (const char* name : {static_cast<const char*>(nullptr), "", ".", "..", "sub/new", "/mnt/held/new"}) {
      SCOPED_TRACE(std::string(c.what) + " " + (name ? name : "(null)"));
      errno = 0;
      EXPECT_EQ(c.call(fd, name), -1);
      EXPECT_EQ(errno, EINVAL);
    }
  }
  ::close(fd);
  EXPECT_EQ(tree_of(root_ + "/mnt/held"), (std::map<std::string, std::string>{{"/sub", "folder"}}));
}

// A folder held by its descriptor is worked in by that descriptor alone: the
// folder's name exchanged for a link out afterwards leads nowhere, an entry is
// made only new, and moves and removals never follow a link.
TEST_F(BoardFs, AHeldFolderIsWorkedInByItsDescriptorAlone) {
  char outside_tmpl[] = "/tmp/vyr-fs-out-XXXXXX";
  const std::string outside = mkdtemp(outside_tmpl);
  std::ofstream(outside + "/kept") << "outside";
  ASSERT_EQ(bfs::mkdirs("/mnt/held"), 0);
  ASSERT_EQ(bfs::mkdirs("/mnt/nvram"), 0);
  const std::string held = root_ + "/mnt/held";
  std::ofstream(root_ + "/mnt/nvram/store.dat") << "store";
  ASSERT_EQ(::symlink(outside.c_str(), (root_ + "/mnt/out").c_str()), 0);
  ASSERT_EQ(::symlink("nvram", (root_ + "/mnt/in").c_str()), 0);
  std::ofstream(root_ + "/mnt/file") << "file";

  // Only a folder opens as one: not a link (in the root or out of it), not a file.
  for (const char* refused : {"/mnt/out", "/mnt/in", "/mnt/file", "/mnt/nothing"}) {
    EXPECT_EQ(bfs::open_folder(refused), -1) << refused;
  }
  const int fd = bfs::open_folder("/mnt/held");
  ASSERT_GE(fd, 0);
  // Its name now leads out: what is made goes into the folder opened.
  ASSERT_EQ(::rename(held.c_str(), (held + "-real").c_str()), 0);
  ASSERT_EQ(::symlink(outside.c_str(), held.c_str()), 0);
  const int sub = bfs::make_folder_at(fd, "sub", 0755);
  ASSERT_GE(sub, 0);
  const int made = bfs::create_file_at(sub, "made", 0, 0644);
  ASSERT_GE(made, 0);
  EXPECT_EQ(::write(made, "made", 4), 4);
  ::close(made);
  EXPECT_EQ(bfs::make_folder_at(fd, "sub", 0755), -1) << "a folder is made only new";
  EXPECT_EQ(errno, EEXIST);

  // Whatever lies at a name is replaced by a file of its own, never written through.
  ASSERT_EQ(::link((root_ + "/mnt/nvram/store.dat").c_str(), (held + "-real/hard").c_str()), 0);
  ASSERT_EQ(::symlink("../nvram/store.dat", (held + "-real/soft").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "/kept").c_str(), (held + "-real/out").c_str()), 0);
  ASSERT_EQ(::mkfifo((held + "-real/fifo").c_str(), 0644), 0);
  const int reader = ::open((held + "-real/fifo").c_str(), O_RDONLY | O_NONBLOCK);  // an open of it would not wait
  ASSERT_GE(reader, 0);
  std::filesystem::create_directories(held + "-real/folder/in");
  std::ofstream(held + "-real/folder/in/kept") << "kept";
  for (const char* name : {"hard", "soft", "out", "fifo", "folder"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(bfs::create_file_at(fd, name, 0, 0644), -1) << "a file is made only new";
    EXPECT_EQ(errno, EEXIST);
  }
  testing::internal::CaptureStderr();
  for (const char* name : {"hard", "soft", "out", "fifo", "folder"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(bfs::replace_file_at(fd, name, "fresh", 5), 0);
    struct stat st{};
    ASSERT_EQ(::lstat((held + "-real/" + name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_nlink, 1u);
    char text[8] = {};
    EXPECT_EQ(bfs::read_file_at(fd, name, text, sizeof text), 5);
    EXPECT_STREQ(text, "fresh");
  }
  // A folder in the way is set aside whole, with a line that names it by where its folder is now.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "board: /mnt/held-real/folder was a folder: set aside as /mnt/held-real/folder.aside-1\n");
  std::string kept_aside;
  std::getline(std::ifstream(held + "-real/folder.aside-1/in/kept"), kept_aside);
  EXPECT_EQ(kept_aside, "kept");
  char byte;
  EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing went into the FIFO";
  ::close(reader);
  ASSERT_EQ(::symlink("../nvram/store.dat", (held + "-real/link").c_str()), 0);
  ASSERT_EQ(::mkfifo((held + "-real/pipe").c_str(), 0644), 0);
  char text[8];
  EXPECT_EQ(bfs::read_file_at(fd, "link", text, sizeof text), -1) << "a link is not read through";
  EXPECT_EQ(bfs::read_file_at(fd, "pipe", text, sizeof text), -1) << "a FIFO is not waited on";
  EXPECT_EQ(tree_of(outside), (std::map<std::string, std::string>{{"/kept", "outside"}}));
  std::string store;
  std::getline(std::ifstream(root_ + "/mnt/nvram/store.dat"), store);
  EXPECT_EQ(store, "store");

  // Moves never over an entry, unless asked to: then the entry in the way
  // goes (a link, not what it names).
  const int other = bfs::make_folder_at(fd, "other", 0755);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::symlink(outside.c_str(), (held + "-real/other/sub").c_str()), 0);
  const int inner = bfs::make_folder_at(sub, "sub", 0755);
  ASSERT_GE(inner, 0);
  ::close(inner);
  EXPECT_EQ(bfs::move_entries_at(sub, other), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_TRUE(std::filesystem::is_symlink(held + "-real/other/sub"));
  EXPECT_EQ(bfs::move_entries_at(sub, other, true), 0);
  std::vector<std::string> names;
  ASSERT_EQ(bfs::list_folder_at(other, &names), 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"made", "sub"}));
  EXPECT_TRUE(std::filesystem::is_directory(held + "-real/other/sub"));
  ASSERT_EQ(bfs::list_folder_at(sub, &names), 0);
  EXPECT_TRUE(names.empty());

  // A read-only tree holding a link out is walked and removed, the link not followed.
  ASSERT_EQ(::symlink(outside.c_str(), (held + "-real/other/sub/out").c_str()), 0);
  ASSERT_EQ(::chmod((held + "-real/other/made").c_str(), 0444), 0);
  ASSERT_EQ(::chmod((held + "-real/other/sub").c_str(), 0555), 0);
  ASSERT_EQ(::chmod((held + "-real/other").c_str(), 0555), 0);
  int folders = 0, files = 0, links = 0;
  uint64_t bytes = 0;
  EXPECT_EQ(bfs::walk_tree_at(other, 8,
                              [&](const bfs::TreeEntry& e) {
                                folders += e.folder;
                                files += e.file;
                                links += !e.folder && !e.file;
                                bytes += e.file ? e.size : 0;
                              }),
            0);
  EXPECT_EQ(folders, 1);
  EXPECT_EQ(files, 1);
  EXPECT_EQ(links, 1);
  EXPECT_EQ(bytes, 4u);
  // A removal that asks before each entry ends where it is told to (after the folder and the first of its two
  // entries), what is left staying.
  int asked = 0;
  EXPECT_EQ(bfs::remove_all_at(fd, "other", [&] { return ++asked <= 2; }), -1);
  EXPECT_EQ(errno, EINTR);
  EXPECT_EQ(asked, 3);
  ASSERT_EQ(bfs::list_folder_at(other, &names), 0);
  EXPECT_EQ(names.size(), 1u);
  EXPECT_EQ(bfs::remove_all_at(fd, "other"), 0);
  EXPECT_FALSE(std::filesystem::exists(held + "-real/other"));
  EXPECT_EQ(bfs::remove_all_at(fd, "other"), 0) << "a missing entry is no error";
  EXPECT_EQ(bfs::empty_folder_at(fd), 0);
  EXPECT_TRUE(std::filesystem::is_empty(held + "-real"));
  EXPECT_EQ(tree_of(outside), (std::map<std::string, std::string>{{"/kept", "outside"}}));
  ::close(other);
  ::close(sub);
  ::close(fd);
  std::filesystem::remove_all(outside);
}

// "new" written on a descriptor, which is closed: 0, or 1.
int write_new(int fd) {
  const bool ok = fd >= 0 && ::write(fd, "new", 3) == 3;
  return fd >= 0 && ::close(fd) == 0 && ok ? 0 : 1;
}

// Every call that creates or rewrites a file makes it fresh, whatever lies at
// its entry: a hard link to a file outside the root, a link to a store, a FIFO
// with and without a reader, a folder that holds a file. The call succeeds
// without blocking (each runs in a child with the tests' deadline), nothing
// behind the entry changes, and the entry is a regular file of one link with
// what was written; the folder is set aside whole beside it and no side file
// is left.
TEST_F(BoardFs, EveryWriteMakesItsFileFreshWhateverIsInItsWay) {
  char outside_tmpl[] = "/tmp/vyr-fs-out-XXXXXX";
  const std::string outside = mkdtemp(outside_tmpl);
  ASSERT_EQ(bfs::mkdirs("/mnt/nvram"), 0);
  ASSERT_EQ(bfs::mkdirs("/etc"), 0);
  const std::string store = root_ + "/mnt/nvram/store.dat", dir = root_ + "/etc/";
  // A regular file's bytes, read without following a link or waiting on a FIFO.
  auto text_of = [](const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    std::string text = "(not a regular file)";
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      text.clear();
      char buf[64];
      for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    }
    if (fd >= 0) ::close(fd);
    return text;
  };
  struct Writer {
    const char* name;
    int (*write)(const char* path);  // 0 when it wrote "new"
    bool appends;                    // keeps the set's own file's bytes
  };
  const Writer writers[] = {
      {"write_file", [](const char* p) { return bfs::write_file(p, "new", 3); }, false},
      {"replace_file", [](const char* p) { return bfs::replace_file(p, "new", 3); }, false},
      {"fopen w",
       [](const char* p) {
         FILE* f = bfs::fopen(p, "w");
         return f && std::fputs("new", f) >= 0 && std::fclose(f) == 0 ? 0 : 1;
       },
       false},
      {"fopen a",
       [](const char* p) {
         FILE* f = bfs::fopen(p, "a");
         return f && std::fputs("new", f) >= 0 && std::fclose(f) == 0 ? 0 : 1;
       },
       true},
      {"open O_TRUNC", [](const char* p) { return write_new(bfs::open(p, O_WRONLY | O_CREAT | O_TRUNC, 0644)); },
       false},
      {"open O_APPEND", [](const char* p) { return write_new(bfs::open(p, O_WRONLY | O_CREAT | O_APPEND, 0644)); },
       true},
      {"rename",
       [](const char* p) {
         const std::string made = std::string(p) + ".made";
         return bfs::write_file(made.c_str(), "new", 3) == 0 && bfs::rename(made.c_str(), p) == 0 ? 0 : 1;
       },
       false},
  };
  enum Plant { kNone, kOwn, kHardLinkOut, kLinkToStore, kFifo, kReadFifo, kFolder };
  const char* plant_names[] = {"nothing", "its own file",         "a hard link out", "a link to a store",
                               "a FIFO",  "a FIFO with a reader", "a folder"};
  for (const Writer& w : writers) {
    for (int plant = kNone; plant <= kFolder; ++plant) {
      SCOPED_TRACE(std::string(w.name) + " over " + plant_names[plant]);
      std::filesystem::remove_all(root_ + "/etc");
      std::filesystem::create_directories(root_ + "/etc");
      std::ofstream(store) << "store";
      std::ofstream(outside + "/file") << "outside";
      const std::string entry = dir + "x";
      int reader = -1;
      switch (plant) {
        case kNone: break;
        case kOwn: std::ofstream(entry) << "old"; break;
        case kHardLinkOut: ASSERT_EQ(::link((outside + "/file").c_str(), entry.c_str()), 0); break;
        case kLinkToStore: ASSERT_EQ(::symlink("../mnt/nvram/store.dat", entry.c_str()), 0); break;
        case kFifo: ASSERT_EQ(::mkfifo(entry.c_str(), 0644), 0); break;
        case kReadFifo:
          ASSERT_EQ(::mkfifo(entry.c_str(), 0644), 0);
          reader = ::open(entry.c_str(), O_RDONLY | O_NONBLOCK);
          ASSERT_GE(reader, 0);
          break;
        case kFolder:
          std::filesystem::create_directories(entry + "/inside");
          std::ofstream(entry + "/inside/kept") << "kept";
          break;
      }
      EXPECT_EQ(vyrtest::run_in_child([&] { return w.write("/etc/x"); }), 0) << "written, without blocking";
      struct stat st;
      ASSERT_EQ(::lstat(entry.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode)) << std::oct << st.st_mode;
      EXPECT_EQ(st.st_nlink, 1u);
      EXPECT_EQ(text_of(entry), w.appends && plant == kOwn ? "oldnew" : "new");
      EXPECT_EQ(text_of(store), "store");
      EXPECT_EQ(text_of(outside + "/file"), "outside");
      if (reader >= 0) {
        char byte;
        EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing went into the FIFO";
        ::close(reader);
      }
      std::set<std::string> names;
      for (const auto& e : std::filesystem::directory_iterator(root_ + "/etc")) names.insert(e.path().filename());
      if (plant == kFolder) {
        EXPECT_EQ(names, (std::set<std::string>{"x", "x.aside-1"})) << "set aside, no side file left";
        EXPECT_EQ(text_of(dir + "x.aside-1/inside/kept"), "kept");
      } else {
        EXPECT_EQ(names, std::set<std::string>{"x"}) << "no side file left";
      }
    }
  }
  // A link that leads out of the root is refused, as a path that does.
  ASSERT_EQ(::symlink((outside + "/file").c_str(), (dir + "out").c_str()), 0);
  EXPECT_EQ(bfs::write_file("/etc/out", "x", 1), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_LT(bfs::open("/etc/out", O_WRONLY | O_CREAT | O_TRUNC), 0);
  EXPECT_EQ(text_of(outside + "/file"), "outside");
  // Without O_CREAT only the set's own file is rewritten.
  ASSERT_EQ(::link((outside + "/file").c_str(), (dir + "hard").c_str()), 0);
  errno = 0;
  EXPECT_LT(bfs::open("/etc/hard", O_WRONLY | O_TRUNC), 0);
  EXPECT_EQ(errno, EMLINK);
  EXPECT_EQ(bfs::fopen("/etc/hard", "r+"), nullptr);
  EXPECT_EQ(text_of(outside + "/file"), "outside");
  std::filesystem::remove_all(outside);
}

// An entry in the way is set aside under the first free "<name>.aside-N",
// whatever it is; the side files a cut-short write left go, of any kind,
// and nothing else of the folder.
TEST_F(BoardFs, AnEntryIsSetAsideAndSideFilesOfAnyKindGo) {
  ASSERT_EQ(bfs::mkdirs("/mnt/nvram"), 0);
  const std::string d = root_ + "/mnt/";
  std::filesystem::create_directories(d + "nvram/sub");
  std::ofstream(d + "nvram/sub/f") << "f";
  std::ofstream(d + "nvram.aside-1") << "taken";
  char aside[4096];
  ASSERT_EQ(bfs::set_aside("/mnt/nvram", aside, sizeof aside), 0);
  EXPECT_STREQ(aside, "/mnt/nvram.aside-2");
  EXPECT_FALSE(std::filesystem::exists(d + "nvram"));
  EXPECT_TRUE(std::filesystem::exists(d + "nvram.aside-2/sub/f"));
  std::ofstream(d + "nvram.aside-1");  // still there
  ASSERT_EQ(::symlink("nowhere", (d + "factory").c_str()), 0);
  ASSERT_EQ(bfs::set_aside("/mnt/factory", aside, sizeof aside), 0);
  EXPECT_STREQ(aside, "/mnt/factory.aside-1");
  EXPECT_TRUE(std::filesystem::is_symlink(d + "factory.aside-1")) << "the link itself";
  EXPECT_EQ(bfs::set_aside("/mnt/missing", aside, sizeof aside), -1);

  ASSERT_EQ(bfs::mkdirs("/mnt/nvram"), 0);
  const std::string n = d + "nvram/";
  std::ofstream(n + "APP.dat") << "store";
  std::ofstream(n + "APP.dat.new") << "cut";
  ASSERT_EQ(::mkfifo((n + "APP.dat.new-0badf00d").c_str(), 0644), 0);
  std::filesystem::create_directories(n + "APP.dat.new-1/deep");
  ASSERT_EQ(::symlink("APP.dat", (n + "APP.dat.new-2").c_str()), 0);
  std::ofstream(n + "APP.dat.newer") << "another file";
  std::ofstream(n + "BCM.dat.new") << "another store's";
  EXPECT_EQ(bfs::remove_side_files("/mnt/nvram/APP.dat"), 4);
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(n)) names.insert(e.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"APP.dat", "APP.dat.newer", "BCM.dat.new"}));
  EXPECT_EQ(bfs::remove_side_files("/mnt/nvram/APP.dat"), 0);
}

// A folder the board must have is made wherever an entry of another kind is in
// its way, at its own place or above it: the entry set aside whole; a link to
// a folder beneath the root is a folder and stays.
TEST_F(BoardFs, AFolderTheBoardMustHaveIsMadeWhateverIsInItsWay) {
  char outside_tmpl[] = "/tmp/vyr-fs-out-XXXXXX";
  const std::string outside = mkdtemp(outside_tmpl);
  const std::string mnt = root_ + "/mnt";
  struct Case {
    const char* name;
    void (*plant)(const std::string& m, const std::string& out);
    const char* folder;  // claimed
    const char* aside;   // what was in the way, set aside; null: kept
  } cases[] = {
      {"a file", [](const std::string& m, const std::string&) { std::ofstream(m + "/nvram") << "x"; }, "/mnt/nvram",
       "/mnt/nvram.aside-1"},
      {"a FIFO", [](const std::string& m, const std::string&) { ::mkfifo((m + "/nvram").c_str(), 0644); }, "/mnt/nvram",
       "/mnt/nvram.aside-1"},
      {"a link out",
       [](const std::string& m, const std::string& out) { ::symlink(out.c_str(), (m + "/nvram").c_str()); },
       "/mnt/nvram", "/mnt/nvram.aside-1"},
      {"a link to a file",
       [](const std::string& m, const std::string&) {
         std::ofstream(m + "/file") << "f";
         ::symlink("file", (m + "/nvram").c_str());
       },
       "/mnt/nvram", "/mnt/nvram.aside-1"},
      {"a file above", [](const std::string& m, const std::string&) { std::ofstream(m + "/sda") << "x"; },
       "/mnt/sda/sda1", "/mnt/sda.aside-1"},
      {"a link to a folder",
       [](const std::string& m, const std::string&) {
         std::filesystem::create_directories(m + "/real");
         ::symlink("real", (m + "/nvram").c_str());
       },
       "/mnt/nvram", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(mnt);
    std::filesystem::create_directories(mnt);
    c.plant(mnt, outside);
    ASSERT_EQ(bfs::claim_folder(c.folder), 0);
    char host[4096];
    ASSERT_EQ(bfs::resolve(c.folder, host, sizeof host), 0);
    EXPECT_TRUE(std::filesystem::is_directory(host));
    if (c.aside) {
      EXPECT_FALSE(std::filesystem::is_symlink(root_ + c.folder));
      struct stat st;
      EXPECT_EQ(::lstat((root_ + c.aside).c_str(), &st), 0) << "set aside, not removed";
    } else {
      EXPECT_TRUE(std::filesystem::is_symlink(root_ + c.folder));
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(outside)) << "nothing made outside";
  std::filesystem::remove_all(outside);
}

// With VYR_RECORD_WRITES_FD set, each file a call creates or rewrites is a line
// of the record, its target path made absolute and plain (a held folder's
// files and the entries moved into one by their folder's path); reads, folders
// and the opens of what is there (a device) are not.
TEST_F(BoardFs, TheWritesAreRecordedOnTheDescriptorNamed) {
  ASSERT_EQ(bfs::mkdirs("/var/log"), 0);
  char record_tmpl[] = "/tmp/vyr-fs-record-XXXXXX";
  const int record = ::mkstemp(record_tmpl);
  ASSERT_GE(record, 0);
  const int status = vyrtest::run_in_child([&] {
    ::setenv("VYR_RECORD_WRITES_FD", std::to_string(record).c_str(), 1);
    if (bfs::chdir("/var") != 0) return 1;
    bfs::write_file("log/a", "a", 1);
    bfs::replace_file("/var/log/../log/b", "b", 1);
    if (FILE* f = bfs::fopen("/var//log/c", "w")) std::fclose(f);
    if (FILE* f = bfs::fopen("/var/log/c", "r")) std::fclose(f);
    const int fd = bfs::open("/var/log/d\nline", O_WRONLY | O_CREAT | O_APPEND);
    if (fd >= 0) ::close(fd);
    const int read_only = bfs::open("/var/log/a", O_RDONLY);
    if (read_only >= 0) ::close(read_only);
    const int plain = bfs::open_plain_file("/var/log/p", O_WRONLY | O_CREAT | O_TRUNC);
    if (plain >= 0) ::close(plain);
    bfs::rename("/var/log/a", "/var/log/e");
    const int made = bfs::open("/var/log/x", O_WRONLY | O_CREAT | O_EXCL);
    if (made >= 0) ::close(made);
    bfs::mkdirs("/var/log/folder");
    char buf[4];
    bfs::read_file("/var/log/b", buf, sizeof buf);
    // The held folders' calls, by the path their folder has beneath the root.
    const int log = bfs::open_folder("/var/log");
    const int sub = bfs::make_folder_at(log, "held", 0755);
    const int other = bfs::make_folder_at(log, "other", 0755);
    const int file = bfs::create_file_at(sub, "f", 0, 0644);
    if (file >= 0) ::close(file);
    bfs::move_entries_at(sub, other);
    bfs::replace_file_at(sub, "f", "f", 1);
    bfs::read_file_at(sub, "f", buf, sizeof buf);
    bfs::move_entries_at(sub, other, true);
    for (int held : {log, sub, other}) ::close(held);
    return 0;
  });
  EXPECT_EQ(status, 0);
  std::ifstream in(record_tmpl);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"= /var/log/a", "= /var/log/b", "= /var/log/c", "= /var/log/d\\nline",
                                             "= /var/log/p", "= /var/log/e", "+ /var/log/x", "+ /var/log/held/f",
                                             "+ /var/log/other/f", "= /var/log/held/f", "= /var/log/other/f"}));
  ::close(record);
  std::remove(record_tmpl);
}

// What the file layer did while a thread exchanged folders beneath the root
// with links out of it, again and again.
struct Exchanges {
  long swaps = 0;         // exchanges made
  long inside = 0;        // reads that found the folder's own file
  long refused = 0;       // opens refused (the name was the link then)
  long outside_read = 0;  // reads that found the outside's file: none may
  bool outside_kept = false;
};

// Two folders beneath the root, each with a link beside it that leads out
// (one absolute, one climbing by ".."), exchanged by a thread with
// renameat2(RENAME_EXCHANGE) while the file layer opens, reads, creates,
// makes, renames and removes through the folders' names: for a few seconds,
// and until both states were met often, within the tests' one bound.
Exchanges exchange_while_opening(const std::string& root, const std::string& outside) {
  const std::string marker = "the outside's own file";
  std::ofstream(outside + "/f") << marker;
  const std::string swap = root + "/mnt/swap";
  std::filesystem::create_directories(swap + "/a");
  std::filesystem::create_directories(swap + "/b");
  std::ofstream(swap + "/a/f") << "inside";
  std::ofstream(swap + "/b/f") << "inside";
  const std::string up = "../../../" + std::filesystem::path(outside).filename().string();
  std::filesystem::create_directory_symlink(outside, swap + "/a-link");
  std::filesystem::create_directory_symlink(up, swap + "/b-link");
  Exchanges x;
  fstest::Exchanger swapper({{swap, "a", swap, "a-link"}, {swap, "b", swap, "b-link"}});
  EXPECT_TRUE(vyrtest::wait_until([&] { return swapper.swaps() > 0; }, "the first exchange"));
  const long long start = vyrtest::wait_clock_ns();
  vyrtest::WallBound bound("both states of the exchanged folders");
  constexpr long long kRunNs = 2'000'000'000;
  constexpr long kEachState = 200;
  long round = 0;
  while (!bound.passed() &&
         (vyrtest::wait_clock_ns() - start < kRunNs || x.inside < kEachState || x.refused < kEachState)) {
    for (const char* name : {"a", "b"}) {
      const std::string d = std::string("/mnt/swap/") + name;
      auto check = [&](const char* text, long n) {
        if (n < 0) {
          ++x.refused;
        } else if (std::string(text, static_cast<size_t>(n)) == "inside") {
          ++x.inside;
        } else {
          ++x.outside_read;
        }
      };
      char text[64];
      const int fd = bfs::open((d + "/f").c_str(), O_RDONLY | O_CLOEXEC);
      check(text, fd < 0 ? -1 : ::read(fd, text, sizeof text));
      if (fd >= 0) ::close(fd);
      check(text, bfs::read_file((d + "/f").c_str(), text, sizeof text));
      const std::string n = std::to_string(round);
      const int made = bfs::open((d + "/new" + n).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
      if (made >= 0) {
        EXPECT_EQ(::write(made, "x", 1), 1);
        ::close(made);
      }
      bfs::write_file((d + "/w").c_str(), "w", 1);
      bfs::replace_file((d + "/r").c_str(), "r", 1);
      const int plain = bfs::open_plain_file((d + "/p").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
      if (plain >= 0) ::close(plain);
      bfs::mkdirs((d + "/made/" + n).c_str());
      bfs::rename((d + "/new" + n).c_str(), (d + "/renamed" + n).c_str());
      bfs::unlink((d + "/renamed" + n).c_str());
      bfs::remove((d + "/new" + n).c_str());
      bfs::exists((d + "/f").c_str());
    }
    ++round;
  }
  swapper.stop();
  x.swaps = swapper.swaps();
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(outside)) names.insert(e.path().filename().string());
  std::string kept;
  std::getline(std::ifstream(outside + "/f"), kept);
  x.outside_kept = names == std::set<std::string>{"f"} && kept == marker;
  return x;
}

// No open of the file layer leaves the root while its folders are exchanged
// with links that lead out: with the kernel's openat2, and with the walk
// that a kernel without it takes.
TEST_F(BoardFs, FoldersExchangedForLinksOutDuringTheOpensLeadNowhereOutside) {
  char outside_tmpl[] = "/tmp/vyr-fs-out-XXXXXX";
  const std::string outside = mkdtemp(outside_tmpl);
  const Exchanges x = exchange_while_opening(root_, outside);
  EXPECT_GT(x.swaps, 0);
  EXPECT_GT(x.inside, 0);
  EXPECT_GT(x.refused, 0);
  EXPECT_EQ(x.outside_read, 0) << "a read found the outside's file";
  EXPECT_TRUE(x.outside_kept) << "the outside folder changed";
  std::filesystem::remove_all(outside);
  std::filesystem::remove_all(root_ + "/mnt");

  char walk_tmpl[] = "/tmp/vyr-fs-out-XXXXXX";
  const std::string walk_outside = mkdtemp(walk_tmpl);
  const int status = vyrtest::run_in_child([&] {
    g_kernel_without_openat2 = true;
    const Exchanges w = exchange_while_opening(root_, walk_outside);
    if (w.swaps == 0 || w.inside == 0 || w.refused == 0) return 1;
    if (w.outside_read != 0) return 2;
    return w.outside_kept ? 0 : 3;
  });
  EXPECT_EQ(status, 0) << "the walk: 1 nothing exchanged or met, 2 an outside read, 3 the outside changed";
  std::filesystem::remove_all(walk_outside);
}

// The device table holds 32 nodes; a removed node's slot is taken again, and
// every lookup finds the nodes registered, wherever their slots lie.
TEST_F(BoardFs, DeviceNodesFillTheTableAndFreedSlotsAreTakenAgain) {
  auto node = [](int i) { return "/dev/tty" + std::to_string(i); };
  auto host = [&](int i) {
    char path[4096];
    EXPECT_EQ(bfs::resolve(node(i).c_str(), path, sizeof path), 0);
    return std::string(path);
  };
  auto device = [&](int i) {
    char out[128] = {};
    return bfs::device_at(host(i).c_str(), out, sizeof out) ? std::string(out) : std::string("none");
  };
  bfs::remove_all_devices();
  for (int i = 0; i < 32; ++i)
    ASSERT_EQ(bfs::add_device(node(i).c_str(), ("/dev/pts/" + std::to_string(i)).c_str()), 0);
  EXPECT_EQ(bfs::add_device(node(32).c_str(), "/dev/pts/32"), -1) << "the table is full";
  EXPECT_EQ(bfs::add_device(node(5).c_str(), "/dev/pts/105"), 0) << "a registered node is replaced in place";
  EXPECT_EQ(device(5), "/dev/pts/105");
  bfs::remove_device(node(3).c_str());
  bfs::remove_device(node(31).c_str());
  EXPECT_EQ(device(3), "none");
  EXPECT_EQ(device(31), "none");
  EXPECT_EQ(bfs::add_device(node(40).c_str(), "/dev/pts/40"), 0);
  EXPECT_EQ(bfs::add_device(node(41).c_str(), "/dev/pts/41"), 0);
  EXPECT_EQ(bfs::add_device(node(42).c_str(), "/dev/pts/42"), -1) << "both freed slots are taken again";
  for (int i : {0, 4, 30, 40, 41}) EXPECT_EQ(device(i), "/dev/pts/" + std::to_string(i)) << i;
  bfs::remove_all_devices();
  EXPECT_EQ(device(0), "none");
  EXPECT_EQ(device(40), "none");
  for (int i = 0; i < 32; ++i)
    ASSERT_EQ(bfs::add_device(node(100 + i).c_str(), "/dev/pts/0"), 0) << "all slots free again";
  bfs::remove_all_devices();
}

}  // namespace
