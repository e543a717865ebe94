// The NVM configuration store (load, change, write-back through the new
// file) and the board pins.
#include "tvapp/chiplib/core/vyrcore_nvm.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/chip/chip.h"
#include "platform/fs/boardfs.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_shared.h"
#include "tvapp/chiplib/core/vyrcore_board_testing.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_testing.h"

namespace {

// What reading the new file back gives while a test sets it (null: the file).
const char* g_read_back = nullptr;

}  // namespace

VYR_STANDIN_NS(bfs, FILE*, fopen, (const char* target_path, const char* mode)) {
  if (g_read_back && std::strcmp(target_path, kNvmNewFile) == 0 && mode[0] == 'r') {
    return fmemopen(const_cast<char*>(g_read_back), std::strlen(g_read_back), "r");
  }
  return VYR_REAL(fopen)(target_path, mode);
}

namespace {

using coretest::BoardOptions;
constexpr uint32_t kUnset = 0xFFFFFFFFu;

// Board version 2 copies the new file over the configuration file.
BoardOptions board2(const char* nvm = nullptr) {
  BoardOptions b;
  b.straps = coretest::kStrapsBoard2;
  b.nvm_file = nvm;
  return b;
}

class CoreNvm : public coretest::CoreBoard {
 protected:
  CoreSharedData* store() { return VyrCore_GetCoreShared(); }
  // Loads `text` as the configuration file into the running store.
  int load_text(const char* text) {
    write_nvm(text);
    return VyrCore_NvmLoadFile();
  }
  // Stops and starts the core services again (a fresh store from the file).
  void restart() {
    ASSERT_EQ(VyrCore_Terminate(), 0);
    ostest::ConsoleCapture console;
    ASSERT_EQ(VyrCore_Initialize(), 0) << console.text();
  }
};

TEST_F(CoreNvm, StartLoadsTheFileAndAnswersSlots) {
  start(board2("# board settings\n 001 00000005\n 022 XXXXXXXX\n 00a 0000ffff\n"));
  uint32_t v = 0;
  EXPECT_EQ(VyrCore_NvmRead(1, &v), 0);
  EXPECT_EQ(v, 5u);
  EXPECT_EQ(VyrCore_NvmGet(0xA, kUnset), 0xFFFFu);
  EXPECT_EQ(VyrCore_NvmGet(0x22, kUnset), kUnset) << "XX marks the slot unset";
  EXPECT_EQ(VyrCore_NvmRead(0x22, &v), 1);
  EXPECT_EQ(VyrCore_NvmRead(4096, &v), 1);
  EXPECT_EQ(VyrCore_NvmGet(4096, 3), 3u);
  EXPECT_EQ(store()->nvm_dirty, 0u);
  // Size of chip 0's slot 24 (default 8 MB).
  EXPECT_EQ(VyrCore_NvmGetSizeMb(0), 8u << 20);
  ASSERT_EQ(VyrCore_NvmSet(24, 0x110), 0);
  EXPECT_EQ(VyrCore_NvmGetSizeMb(0), 0x10u << 20);
}

TEST_F(CoreNvm, SetAndClearMarkTheStoreDirty) {
  start(board2(" 001 00000005\n"));
  EXPECT_EQ(VyrCore_NvmSet(1, 5), 0);
  EXPECT_EQ(store()->nvm_dirty, 0u) << "the same value";
  EXPECT_EQ(VyrCore_NvmSet(1, 6), 0);
  EXPECT_EQ(store()->nvm_dirty, 1u);
  store()->nvm_dirty = 0;
  EXPECT_EQ(VyrCore_NvmSet(2, 0), 0);
  EXPECT_EQ(store()->nvm_dirty, 1u) << "a slot that was unset";
  store()->nvm_dirty = 0;
  EXPECT_EQ(VyrCore_NvmClear(3), 0);
  EXPECT_EQ(store()->nvm_dirty, 0u) << "clearing an unset slot changes nothing";
  EXPECT_EQ(VyrCore_NvmClear(1), 0);
  EXPECT_EQ(store()->nvm_dirty, 1u) << "a cleared slot must reach the file";
  EXPECT_EQ(VyrCore_NvmGet(1, kUnset), kUnset);
  EXPECT_EQ(VyrCore_NvmSet(4096, 1), 1);
  EXPECT_EQ(VyrCore_NvmClear(4096), 1);
}

TEST_F(CoreNvm, TheStoreSurvivesAWriteAndReload) {
  start(board2("1 5\n"));
  ASSERT_EQ(VyrCore_NvmGet(1, kUnset), 5u);
  ASSERT_EQ(VyrCore_NvmSet(1, 7), 0);
  ASSERT_EQ(VyrCore_NvmSet(2, 9), 0);
  ASSERT_EQ(VyrCore_NvmSave(), 0);
  EXPECT_EQ(read_file(kNvmConfigFile), "001 00000007\n 002 00000009\n");
  EXPECT_FALSE(bfs::exists(kNvmNewFile)) << "the new file took the configuration file's place";
  EXPECT_EQ(store()->nvm_dirty, 0u);
  EXPECT_EQ(VyrCore_NvmSave(), 0) << "nothing to write";
  // The last process to stop writes back; the next start reads it.
  ASSERT_EQ(VyrCore_NvmSet(0x123, 0xCAFEF00D), 0);
  ASSERT_EQ(VyrCore_NvmClear(2), 0);
  restart();
  EXPECT_EQ(VyrCore_NvmGet(1, kUnset), 7u);
  EXPECT_EQ(VyrCore_NvmGet(2, kUnset), kUnset);
  EXPECT_EQ(VyrCore_NvmGet(0x123, kUnset), 0xCAFEF00Du);
  EXPECT_EQ(read_file(kNvmConfigFile), "001 00000007\n 002 XXXXXXXX\n 123 cafef00d\n");
}

TEST_F(CoreNvm, ValuesSetWithoutAFileAreSaved) {
  start(board2());
  ASSERT_FALSE(bfs::exists(kNvmConfigFile));
  ASSERT_EQ(VyrCore_NvmSet(0x10, 0xABC), 0);
  ASSERT_EQ(VyrCore_NvmSet(0x3, 1), 0);
  ASSERT_EQ(VyrCore_NvmSave(), 0);
  EXPECT_EQ(read_file(kNvmConfigFile), " 003 00000001\n 010 00000abc\n");
  restart();
  EXPECT_EQ(VyrCore_NvmGet(0x10, kUnset), 0xABCu);
}

TEST_F(CoreNvm, BoardVersionOneKeepsTheConfigurationFile) {
  start({coretest::kStrapsBoard1, false, 54000000, "1 5\n"});
  ASSERT_EQ(VyrCore_GetBoardVersion(), 1);
  ASSERT_EQ(VyrCore_NvmSet(1, 6), 0);
  ASSERT_EQ(VyrCore_NvmSave(), 0);
  EXPECT_EQ(read_file(kNvmConfigFile), "1 5\n");
  EXPECT_EQ(read_file(kNvmNewFile), "001 00000006\n");
  EXPECT_EQ(store()->nvm_dirty, 0u);
}

TEST_F(CoreNvm, WriteBackKeepsTheFilesTextAndClosesOpenComments) {
  start(board2());
  struct Case {
    const char* file;
    const char* written;  // with slot 1 = 7 and slot 0xA = 2 in the store
  } cases[] = {
      // Comments, other words and punctuation pass unchanged; numbers are
      // rewritten in the store's form.
      {"/* tuning */ 1, 5 ; first\n#x 2 3\nname 0A:0b\n",
       "/* tuning */ 001, 00000007 ; first\n#x 2 3\nname 00a:00000002\n"},
      {"a 2\n", "00a 00000002\n 001 00000007\n"},
      // A last line that is a comment without a newline, or an unclosed
      // block comment, would swallow the appended slots.
      {"1 5 # note", "001 00000007 # note\n 00a 00000002\n"},
      {"1 5 /* open", "001 00000007 /* open*/\n 00a 00000002\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    for (uint32_t n = 0; n < kNvmSlots; ++n) VyrCore_NvmClear(n);
    ASSERT_EQ(load_text(c.file), 0);
    ASSERT_EQ(VyrCore_NvmSet(1, 7), 0);
    ASSERT_EQ(VyrCore_NvmSet(0xA, 2), 0);
    store()->nvm_dirty = 1;
    ASSERT_EQ(VyrCore_NvmWriteFile(), 0);
    EXPECT_EQ(read_file(kNvmConfigFile), c.written);
    for (uint32_t n = 0; n < kNvmSlots; ++n) ASSERT_EQ(store()->nvm_state[n] & kNvmMet, 0) << "no transient mark left";
    // The written file loads again with the same values.
    for (uint32_t n = 0; n < kNvmSlots; ++n) VyrCore_NvmClear(n);
    ASSERT_EQ(VyrCore_NvmLoadFile(), 0);
    EXPECT_EQ(VyrCore_NvmGet(1, kUnset), 7u);
    EXPECT_EQ(VyrCore_NvmGet(0xA, kUnset), 2u);
  }
}

TEST_F(CoreNvm, AValueWrittenAgainstItsNeighbourStaysApartFromIt) {
  start(board2());
  struct Case {
    const char* file;
    const char* written;  // with slots 1 = 5, 3 = 9 and 0xA = 6 in the store
  } cases[] = {
      // A value written directly after its slot number, against an X sequence.
      {"001XXXXXXXX 003 00000007\n", "001 00000005 003 00000009\n 00a 00000006\n"},
      // A slot number written directly after what was an X sequence.
      {"3 XXXXXXXXa 4 1 2\n", "003 00000009 00a 00000006 001 00000005\n"},
      // A cleared value's X run written against a word that begins with an X.
      {"0 0Xf\n0XX", "000 XXXXXXXX Xf\n000 XXXXXXXX 001 00000005\n 003 00000009\n 00a 00000006\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    for (uint32_t n = 0; n < kNvmSlots; ++n) VyrCore_NvmClear(n);
    ASSERT_EQ(load_text(c.file), 0);
    ASSERT_EQ(VyrCore_NvmSet(1, 5), 0);
    ASSERT_EQ(VyrCore_NvmSet(3, 9), 0);
    ASSERT_EQ(VyrCore_NvmSet(0xA, 6), 0);
    store()->nvm_dirty = 1;
    ASSERT_EQ(VyrCore_NvmWriteFile(), 0);
    EXPECT_EQ(read_file(kNvmConfigFile), c.written);
    // The next load reads every pair as written.
    for (uint32_t n = 0; n < kNvmSlots; ++n) VyrCore_NvmClear(n);
    ASSERT_EQ(VyrCore_NvmLoadFile(), 0);
    EXPECT_EQ(VyrCore_NvmGet(1, kUnset), 5u);
    EXPECT_EQ(VyrCore_NvmGet(3, kUnset), 9u);
    EXPECT_EQ(VyrCore_NvmGet(0xA, kUnset), 6u);
  }
}

TEST_F(CoreNvm, ALoadThatFailsPartWayLeavesTheStoreAsItWas) {
  start(board2("1 6\n 2 4\n"));
  const char* broken[] = {"1 5 2 9 XXXX 1\n", "1 5 2 9 3\n", "1 5 2 9 1000 1\n", "1 5 2 123456789\n"};
  for (const char* text : broken) {
    SCOPED_TRACE(text);
    EXPECT_EQ(load_text(text), 1);
    EXPECT_EQ(VyrCore_NvmGet(1, kUnset), 6u);
    EXPECT_EQ(VyrCore_NvmGet(2, kUnset), 4u);
    EXPECT_EQ(VyrCore_NvmGet(3, kUnset), kUnset);
  }
  EXPECT_EQ(load_text("1 5 2 XX\n"), 0) << "a whole file takes the store";
  EXPECT_EQ(VyrCore_NvmGet(1, kUnset), 5u);
  EXPECT_EQ(VyrCore_NvmGet(2, kUnset), kUnset);
}

TEST_F(CoreNvm, ParserCases) {
  start(board2());
  struct Case {
    const char* file;
    int result;
    uint32_t slot, value;  // one slot to check (kUnset: unset)
    const char* console;
  } cases[] = {
      {"1 5\n", 0, 1, 5, ""},
      {"/* 1 2 */ 3 4\n", 0, 3, 4, ""},
      {"/* 1 2 */ 3 4\n", 0, 1, kUnset, ""},
      {"1 5 7\n", 1, 1, kUnset, ""},  // a slot number without value: the load fails whole
      {"", 1, 1, kUnset, ""},         // no pair
      {"# only a comment\n", 1, 1, kUnset, ""},
      {"XXXXXXXX 1\n", 1, 1, kUnset, "\nError: XX sequence must be Val"},
      {"1 XX\n", 0, 1, kUnset, ""},
      {"1 X\n", 1, 1, kUnset, ""},  // a single X is a word, not a value
      {"1000 5\n", 1, 0, kUnset, "\nError: Cell too large"},
      {"fff 5\n", 0, 0xFFF, 5, ""},
      {"100000001 5\n", 1, 1, kUnset, "\nError: Cell too large"},
      {"1 123456789\n", 1, 1, kUnset, "\nError: Value too large"},
      {"1 0000000012345678\n", 0, 1, 0x12345678, ""},
      {"slot 1 = 5\n", 0, 1, 5, ""},
      {"1/5\n", 0, 1, 5, ""},  // a lone slash is ignored
      {"1 5 /* never closed 2 3", 0, 2, kUnset, ""},
      {"1\t\r\n\x01\xff 5", 0, 1, 5, ""},
  };
  ostest::ConsoleCapture console;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    for (uint32_t n = 0; n < 8; ++n) VyrCore_NvmClear(n);
    VyrCore_NvmClear(0xFFF);
    console.clear();
    EXPECT_EQ(load_text(c.file), c.result);
    EXPECT_EQ(VyrCore_NvmGet(c.slot, kUnset), c.value);
    EXPECT_EQ(console.text(), c.console);
  }
}

TEST_F(CoreNvm, AFailedWriteBackLeavesTheFilesAndTheDirtyFlag) {
  start(board2("1 5 2\n"));  // truncated: a slot number without value
  ASSERT_EQ(VyrCore_NvmGet(1, kUnset), kUnset) << "a failed load leaves the store as it was: empty";
  ASSERT_EQ(VyrCore_NvmSet(1, 6), 0);
  EXPECT_EQ(VyrCore_NvmSave(), 1);
  EXPECT_EQ(store()->nvm_dirty, 1u);
  EXPECT_EQ(read_file(kNvmConfigFile), "1 5 2\n");
  EXPECT_FALSE(bfs::exists(kNvmNewFile)) << "no half-written new file";
  // A corrupt file: X sequence at a slot position.
  write_nvm("XXXX 1\n");
  EXPECT_EQ(VyrCore_NvmSave(), 1);
  EXPECT_EQ(read_file(kNvmConfigFile), "XXXX 1\n");
  EXPECT_EQ(VyrCore_NvmGet(1, kUnset), 6u) << "the store is not touched";
  // The new file cannot be made: its folder is gone (a file stands in its place).
  write_nvm("1 5\n");
  char etc[4096];
  ASSERT_EQ(bfs::resolve("/etc", etc, sizeof etc), 0);
  ASSERT_EQ(::rename(etc, (std::string(etc) + ".away").c_str()), 0);
  {
    std::ofstream(etc) << "no folder";
  }
  ostest::ConsoleCapture console;
  EXPECT_EQ(VyrCore_NvmSave(), 1);
  EXPECT_EQ(console.text(), "\nError: Can't create nvm output file.");
  ASSERT_EQ(::unlink(etc), 0);
  ASSERT_EQ(::rename((std::string(etc) + ".away").c_str(), etc), 0);
  EXPECT_EQ(read_file(kNvmConfigFile), "1 5\n");
  EXPECT_FALSE(bfs::exists(kNvmNewFile));
  // Fixed by hand, the file takes the store again.
  EXPECT_EQ(VyrCore_NvmSave(), 0);
  EXPECT_EQ(read_file(kNvmConfigFile), "001 00000006\n");
}

// The new file is read back before it takes the configuration file's
// place: one that would not load to the store (here: read back otherwise
// than written) leaves the configuration file and the dirty store.
TEST_F(CoreNvm, ANewFileThatDoesNotLoadBackNeverReplacesTheFile) {
  start(board2("1 5\n"));
  ASSERT_EQ(VyrCore_NvmSet(1, 6), 0);
  ostest::ConsoleCapture console;
  for (const char* read_back : {"XXXX 1\n", "001 00000007\n", "# no pair\n", "001 00000006 002 00000001\n"}) {
    SCOPED_TRACE(read_back);
    console.clear();
    g_read_back = read_back;
    EXPECT_EQ(VyrCore_NvmSave(), 1);
    g_read_back = nullptr;
    const std::string said = console.text();
    const std::string error = "\nError: nvm output file does not load back.";
    EXPECT_TRUE(said.size() >= error.size() && said.compare(said.size() - error.size(), error.size(), error) == 0)
        << said;
    EXPECT_EQ(read_file(kNvmConfigFile), "1 5\n");
    EXPECT_FALSE(bfs::exists(kNvmNewFile));
    EXPECT_EQ(store()->nvm_dirty, 1u);
  }
  EXPECT_EQ(VyrCore_NvmSave(), 0);
  EXPECT_EQ(read_file(kNvmConfigFile), "001 00000006\n");
  // A store without a set slot writes a file without a pair: the next
  // start finds every slot unset, as they are.
  ASSERT_EQ(bfs::remove(kNvmConfigFile), 0);
  ASSERT_EQ(VyrCore_NvmClear(1), 0);
  EXPECT_EQ(VyrCore_NvmSave(), 0);
  EXPECT_EQ(read_file(kNvmConfigFile), "");
}

TEST_F(CoreNvm, ALinkedConfigurationFileIsWrittenThroughTheLink) {
  start(board2());
  ASSERT_EQ(bfs::write_file("/mnt/m410_nvm.conf", "1 5\n", 4), 0);
  char target[4096], link[4096];
  ASSERT_EQ(bfs::resolve("/mnt/m410_nvm.conf", target, sizeof target), 0);
  ASSERT_EQ(bfs::resolve(kNvmConfigFile, link, sizeof link), 0);
  ASSERT_EQ(::symlink(target, link), 0);
  ASSERT_EQ(VyrCore_NvmLoadFile(), 0);
  ASSERT_EQ(VyrCore_NvmSet(1, 8), 0);
  ASSERT_EQ(VyrCore_NvmSave(), 0);
  EXPECT_EQ(read_file("/mnt/m410_nvm.conf"), "001 00000008\n");
  char buf[4096];
  EXPECT_GT(::readlink(link, buf, sizeof buf), 0) << "still a link";
  // A link to anything else (a store of the set) is replaced by the file, never written through.
  ASSERT_EQ(bfs::mkdirs("/mnt/nvram"), 0);
  ASSERT_EQ(bfs::write_file("/mnt/nvram/APP_NVRAM.dat", "[PINString]=<4321>\n", 19), 0);
  ASSERT_EQ(::unlink(link), 0);
  ASSERT_EQ(::symlink("../mnt/nvram/APP_NVRAM.dat", link), 0);
  ASSERT_EQ(VyrCore_NvmSet(1, 9), 0);
  ASSERT_EQ(VyrCore_NvmSave(), 0);
  EXPECT_EQ(read_file("/mnt/nvram/APP_NVRAM.dat"), "[PINString]=<4321>\n") << "the store as it was";
  struct stat st;
  ASSERT_EQ(::lstat(link, &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link replaced by the file";
  EXPECT_EQ(read_file(kNvmConfigFile), " 001 00000009\n") << "the set slots, nothing read through the link";
}

// A second process changes the one store that every process shares; its
// stop (not the last) writes nothing back.
int second_process(void*) {
  Os_HostForgetDevice();
  VyrCore_HostForgetCore();
  if (VyrCore_Initialize() != 0) return 10;
  if (VyrCore_NvmGet(1, kUnset) != 5) return 11;
  if (VyrCore_NvmSet(0x40, 0x4040) != 0 || VyrCore_NvmClear(1) != 0) return 12;
  VyrCore_Terminate();
  return 0;
}

TEST_F(CoreNvm, EveryProcessSharesTheStore) {
  start(board2("1 5\n"));
  ASSERT_EQ(vyrtest::run_in_child(second_process, nullptr), 0);
  EXPECT_EQ(VyrCore_NvmGet(0x40, kUnset), 0x4040u);
  EXPECT_EQ(VyrCore_NvmGet(1, kUnset), kUnset);
  EXPECT_EQ(store()->nvm_dirty, 1u);
  EXPECT_EQ(read_file(kNvmConfigFile), "1 5\n") << "only the last process writes back";
  ASSERT_EQ(VyrCore_NvmSave(), 0);
  EXPECT_EQ(read_file(kNvmConfigFile), "001 XXXXXXXX\n 040 00004040\n");
}

TEST_F(CoreNvm, AMissingFileUnsetsEverySlot) {
  start(board2("5 6\n"));
  ASSERT_EQ(VyrCore_NvmSet(7, 1), 0);
  ASSERT_EQ(bfs::remove(kNvmConfigFile), 0);
  EXPECT_EQ(VyrCore_NvmLoadFile(), 1);
  EXPECT_EQ(VyrCore_NvmGet(5, kUnset), kUnset);
  EXPECT_EQ(VyrCore_NvmGet(7, kUnset), kUnset);
  EXPECT_EQ(store()->nvm_dirty, 0u);
}

TEST_F(CoreNvm, NotStarted) {
  start(board2("1 5\n"));
  ASSERT_EQ(VyrCore_Terminate(), 0);
  uint32_t v = 0;
  EXPECT_EQ(VyrCore_NvmGet(1, 3), 3u);
  EXPECT_EQ(VyrCore_NvmSet(1, 3), 1);
  EXPECT_EQ(VyrCore_NvmClear(1), 1);
  EXPECT_EQ(VyrCore_NvmSave(), 1);
  EXPECT_EQ(VyrCore_NvmRead(1, &v), 1) << "no store attached";
  chip::reg_poke(0x2768, 0x12345678);
  EXPECT_EQ(VyrCore_PinSelect(0, 2), 5);
  EXPECT_EQ(VyrCore_PinRelease(0, 2), 5);
  EXPECT_EQ(chip::reg_peek(0x2768), 0x12345678u) << "no register changed";
}

// ---- Board pins ----

TEST_F(CoreNvm, SelectingPinTwoSwitchesBothRegistersAndRecordsThem) {
  start(board2());
  chip::reg_poke(0x2768, 0x80000001);
  chip::reg_poke(0x276C, 0x40000002);
  uint32_t on = 9;
  EXPECT_EQ(VyrCore_PinRead(0, 2, &on), 0);
  EXPECT_EQ(on, 0u);
  EXPECT_EQ(VyrCore_PinSelect(0, 2), 0);
  EXPECT_EQ(chip::reg_peek(0x2768), 0x40000001u);
  EXPECT_EQ(chip::reg_peek(0x276C), 0x80000002u);
  EXPECT_EQ(VyrCore_NvmGet(34, kUnset), 0x40000001u);
  EXPECT_EQ(VyrCore_NvmGet(35, kUnset), 0x80000002u);
  EXPECT_EQ(VyrCore_PinRead(0, 2, &on), 0);
  EXPECT_EQ(on, 1u);
  // Release clears the set bits of both rows and records the result.
  EXPECT_EQ(VyrCore_PinRelease(0, 2), 0);
  EXPECT_EQ(chip::reg_peek(0x2768), 0x00000001u);
  EXPECT_EQ(chip::reg_peek(0x276C), 0x00000002u);
  EXPECT_EQ(VyrCore_NvmGet(34, kUnset), 0x00000001u);
  EXPECT_EQ(VyrCore_NvmGet(35, kUnset), 0x00000002u);
  EXPECT_EQ(VyrCore_PinRead(0, 2, &on), 0);
  EXPECT_EQ(on, 0u);
}

TEST_F(CoreNvm, PinNumbersAndRowsWithoutSetMask) {
  start(board2());
  uint32_t on = 9;
  for (int pin : {0, 57, -1}) {
    EXPECT_EQ(VyrCore_PinSelect(0, pin), 2) << pin;
    EXPECT_EQ(VyrCore_PinRelease(0, pin), 2) << pin;
    EXPECT_EQ(VyrCore_PinRead(0, pin, &on), 2) << pin;
    EXPECT_EQ(on, 0u);
  }
  store()->nvm_dirty = 0;
  for (int pin = 53; pin <= 56; ++pin) {
    EXPECT_EQ(VyrCore_PinSelect(0, pin), 0);
    EXPECT_EQ(VyrCore_PinRead(0, pin, &on), 0);
    EXPECT_EQ(on, 0u) << "no rows";
  }
  EXPECT_EQ(store()->nvm_dirty, 0u) << "pins without rows change nothing";
  // Pin 28 only clears bit 0 of 0x7000: select clears it, release (no set
  // mask) leaves the register alone.
  chip::reg_poke(0x7000, 0xFF);
  EXPECT_EQ(VyrCore_PinSelect(0, 28), 0);
  EXPECT_EQ(chip::reg_peek(0x7000), 0xFEu);
  EXPECT_EQ(VyrCore_PinRead(0, 28, &on), 0);
  EXPECT_EQ(on, 1u);
  EXPECT_EQ(VyrCore_PinRelease(0, 28), 0);
  EXPECT_EQ(chip::reg_peek(0x7000), 0xFEu);
  EXPECT_EQ(VyrCore_NvmGet(32, kUnset), 0xFEu);
}

// A record that fails releases the pin: chip 120's slots start at 4080, so
// pin 33's first row (0x8FC, slot 15) is recorded at 4095 and its second
// (0xAC4, slot 31) lies past the store's 4096 slots. The release records
// the first row with its set bit cleared; the answer is 5. The chip has no
// registers here (they read 0), so the record is the only trace.
TEST_F(CoreNvm, AFailedRecordReleasesThePinOfTheSameChip) {
  start(board2());
  constexpr int kChip = 120;
  constexpr uint32_t kFirstRowSlot = kNvmSlotsPerChip * kChip + 15;
  ASSERT_EQ(kFirstRowSlot, 4095u);
  EXPECT_EQ(VyrCore_NvmGet(kFirstRowSlot, kUnset), kUnset);
  EXPECT_EQ(VyrCore_PinSelect(kChip, 33), 5);
  EXPECT_EQ(VyrCore_NvmGet(kFirstRowSlot, kUnset), 0u) << "selected (0x4), then released (0)";
  EXPECT_EQ(VyrCore_NvmGet(kNvmSlotsPerChip * 33 + 15, kUnset), kUnset) << "no other chip's record";
}

TEST_F(CoreNvm, PinsOnByteRegisters) {
  start(board2());
  // Pin 4: entry 21 (0xF00E) sets bit 0 and clears bit 1; entry 20
  // (0xF00F) clears bit 5. The 32-bit accesses at these offsets reach the
  // bytes at the offsets (the processor's unaligned-access emulation).
  chip::reg_poke(0xF00C, 0x2F020000);
  ostest::ConsoleCapture console;
  EXPECT_EQ(VyrCore_PinSelect(0, 4), 0);
  EXPECT_EQ(chip::reg_peek(0xF00C) & 0xFFFF0000u, 0x0F010000u);
  EXPECT_NE(console.text().find("not DWORD Aligned"), std::string::npos);
  uint32_t on = 0;
  EXPECT_EQ(VyrCore_PinRead(0, 4, &on), 0);
  EXPECT_EQ(on, 1u);
  EXPECT_EQ(VyrCore_NvmGet(37, kUnset) & 0xFFu, 0x01u);
  EXPECT_EQ(VyrCore_NvmGet(36, kUnset) & 0xFFu, 0x0Fu);
}

}  // namespace
