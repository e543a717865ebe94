// Start-up, module names, the debug dump's lines and the memory
// information read from the board's /sys/KOVA/meminfo.
#include "tvapp/TMW/ace/ace_os.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/board/board_testing.h"
#include "platform/fs/boardfs.h"
#include "tvapp/chiplib/os/os_console.h"

namespace {

// Guards g_printed, since a print may come from another thread than the one reading the texts.
std::mutex g_printed_lock;
std::vector<std::string> g_printed;

// Stores a copy of the text: Ace_DbgDump reuses its line buffer and frees it at the end, so a kept
// pointer would go stale.
void capture(const char* text) {
  std::lock_guard<std::mutex> guard(g_printed_lock);
  g_printed.emplace_back(text);
}

// The texts of the core console print, one per call.
class ConsolePrints {
 public:
  // One object is meant to collect at a time. A second one empties the shared list, and its end
  // sets the sink to null even if the first still lives.
  ConsolePrints() {
    g_printed.clear();
    VyrCore_HostSetConsoleSink(capture);
  }
  ~ConsolePrints() { VyrCore_HostSetConsoleSink(nullptr); }
  // Returns a copy made under the lock, so texts already taken survive when a later ConsolePrints
  // empties the list.
  std::vector<std::string> texts() const {
    std::lock_guard<std::mutex> guard(g_printed_lock);
    return g_printed;
  }
};

// Has to match the heading in Ace_DbgDump character for character. It is printed by one call and
// so counts as one text.
const char* const kHeader =
    "\n  Addr     0 1  2 3  4 5  6 7  8 9  A B  C D  E F 0123456789ABCDEF\n"
    "--------  ---- ---- ---- ---- ---- ---- ---- ---- ----------------";

// Builds the start of a line with the same format as format_line, as the address differs from run
// to run.
std::string address_of(const void* p) {
  char text[16];
  std::snprintf(text, sizeof text, "\n%08lX  ", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

TEST(AceOs, InitSaysSoAndSetsEveryDebugMaskWord) {
  // Zeroed first, so that finding 1 afterwards proves Ace_Init wrote each word.
  for (uint32_t& word : g_aceDebugMask) word = 0;
  ConsolePrints prints;
  EXPECT_EQ(Ace_Init(), ACE_OK);
  ASSERT_EQ(prints.texts().size(), 1u);
  EXPECT_EQ(prints.texts()[0], "\nACE: Initializing...\n");
  for (uint32_t word : g_aceDebugMask) EXPECT_EQ(word, 1u);
}

TEST(AceOs, ModuleNamesAreRightAlignedByTheHandlesLowByte) {
  EXPECT_STREQ(Ace_GetModuleName(0), "NULL");
  EXPECT_STREQ(Ace_GetModuleName(ACE_MODULE_CM), "  CM");
  // The handle is 0x010E: the low byte, 14, picks the name and the instance plays no part.
  EXPECT_STREQ(Ace_GetModuleName(ACE_MAKE_HANDLE(ACE_MODULE_TMW, 1)), " TMW");
  EXPECT_STREQ(Ace_GetModuleName(ACE_MODULE_ZLN), " ZLN");
  // 18 is the first id past the name table.
  EXPECT_EQ(Ace_GetModuleName(18), nullptr);
}

TEST(AceOs, EngineEventIdsCarryTheirTraceNames) {
  EXPECT_STREQ(kAceEventNames[ACE_EVENT_NULL], "Null Event");
  EXPECT_STREQ(kAceEventNames[ACE_EVENT_ANALOG_RATING_UPDATED], "Analog Rating Updated");
  // Some event ids have no name, so a reader of this table has to expect null.
  EXPECT_EQ(kAceEventNames[ACE_EVENT_AVSM_NO_PICTURE], nullptr);
  EXPECT_STREQ(kAceEventNames[ACE_EVENT_POD_MODULE_FORCE_NAVIGATE], "POD MOdule Force Navigate");
  EXPECT_EQ(kAceEventNames[40], nullptr);
  EXPECT_STREQ(kAceEventNames[ACE_EVENT_PSIP_SWITCHING_SOURCES], "PSIP Switching Sources IB <->OOB");
  EXPECT_EQ(kAceEventNames[ACE_EVENT_EDM_GUIDE_UPDATED], nullptr);
  EXPECT_STREQ(kAceEventNames[ACE_EVENT_SHUTDOWN], "Shutdown");
  EXPECT_STREQ(kAceEventNames[ACE_EVENT_MAX], "Max Event");
  EXPECT_EQ(TMW_MODULE_HANDLE, 14u);
  EXPECT_EQ(ACE_MAKE_HANDLE(ACE_MODULE_TMW, 1), 0x010Eu);
}

TEST(AceOs, SeventeenBytesDumpAsAFullLineAndALineOfOneByte) {
  // The masks are global and other tests change them; this sets the bit that the dump's mask of 1
  // needs.
  Ace_Init();
  uint8_t data[17];
  // The bytes run from 'A' (0x41) to 'Q' (0x51), the latter alone on the second line.
  for (int i = 0; i < 17; ++i) data[i] = static_cast<uint8_t>('A' + i);
  ConsolePrints prints;
  Ace_DbgDump(1, ACE_MODULE_DMX, data, sizeof data);
  const std::vector<std::string> t = prints.texts();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0], kHeader);
  EXPECT_EQ(t[1], address_of(data) + "4142 4344 4546 4748 494A 4B4C 4D4E 4F50 ABCDEFGHIJKLMNOP");
  // Two digits, 3 spaces and seven empty pairs of 5: 40 characters, then
  // the one character.
  EXPECT_EQ(t[2], address_of(data + 16) + "51" + std::string(3, ' ') + std::string(35, ' ') + "Q");
}

TEST(AceOs, TheHexPartIsFortyWideForEveryLengthAndOddBytesShowAsDots) {
  Ace_Init();
  // Values on both sides of each limit in dump_char: 0xA0 shows as a space, 0xC1 as 'A' and 0xFA
  // as 'z', while 0x1F, 0x80, 0x9F, 0xFB and 0xFF become dots. Ten bytes make five pairs, 25
  // characters, so 15 spaces fill the part to 40.
  const uint8_t bytes[] = {0x1F, 0x20, 0x7F, 0x80, 0x9F, 0xA0, 0xC1, 0xFA, 0xFB, 0xFF};
  ConsolePrints prints;
  Ace_DbgDump(1, ACE_MODULE_CM, bytes, sizeof bytes);
  const std::vector<std::string> t = prints.texts();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[1], address_of(bytes) + "1F20 7F80 9FA0 C1FA FBFF " + std::string(15, ' ') + ". \x7F.. Az..");
  uint8_t sixteen[16];
  std::memset(sixteen, 'x', sizeof sixteen);
  // Covers odd and even lengths, and so both kinds of padding. For d = 7 the line has 11 + 40 + 7
  // = 58 characters.
  for (uint32_t d = 1; d <= 16; ++d) {
    ConsolePrints again;
    Ace_DbgDump(1, ACE_MODULE_CM, sixteen, d);
    ASSERT_EQ(again.texts().size(), 2u);
    EXPECT_EQ(again.texts()[1].substr(0, 11), address_of(sixteen)) << d;
    EXPECT_EQ(again.texts()[1].size(), 11 + 40 + d) << d;
    EXPECT_EQ(again.texts()[1].substr(11 + 40), std::string(d, 'x')) << d;
  }
}

TEST(AceOs, ADumpIsSilentUnlessTheMaskMeetsTheHandlesWord) {
  Ace_Init();
  const uint8_t byte = 0x41;
  // 0x6 has bits 1 and 2 set: a mask of 1 shares none of them and stays silent, a mask of 4 shares
  // bit 2 and prints.
  g_aceDebugMask[3 * ACE_MAX_MODULES + ACE_MODULE_PSIP] = 0x6;
  {
    ConsolePrints prints;
    Ace_DbgDump(1, ACE_MAKE_HANDLE(ACE_MODULE_PSIP, 3), &byte, 1);
    // Unchecked, this would index word 20, which belongs to instance 1 and holds 1, so the dump
    // would print.
    Ace_DbgDump(1, ACE_MAKE_HANDLE(20, 0), &byte, 1);  // beyond the table
    Ace_DbgDump(1, ACE_MAKE_HANDLE(ACE_MODULE_PSIP, 8), &byte, 1);
    EXPECT_TRUE(prints.texts().empty());
  }
  ConsolePrints prints;
  Ace_DbgDump(4, ACE_MAKE_HANDLE(ACE_MODULE_PSIP, 3), &byte, 1);
  EXPECT_EQ(prints.texts().size(), 2u);
  // Puts the changed word back to 1 for the tests that follow.
  Ace_Init();
}

class AceMemInfo : public boardtest::Board {};

TEST_F(AceMemInfo, SelectorOneReadsTheFreeBytesOfTheBoardsMeminfo) {
  char text[512] = {};
  // The byte left out of the size stays zero and ends the text for strstr.
  ASSERT_GT(bfs::read_file("/sys/KOVA/meminfo", text, sizeof text - 1), 0);
  // The newline ties the match to the start of a row.
  const char* mem = std::strstr(text, "\nMem:");
  ASSERT_NE(mem, nullptr);
  unsigned long total = 0, used = 0, free_bytes = 0;
  ASSERT_EQ(std::sscanf(mem, " Mem: %lu %lu %lu", &total, &used, &free_bytes), 3);
  ASSERT_GT(free_bytes, 0u);

  // A value other than 0 shows that the call really stores its result, here and in the cases
  // below.
  uint32_t value = 7;
  EXPECT_EQ(Ace_GetMemInfo(1, &value), ACE_OK);
  EXPECT_EQ(value, free_bytes);
  value = 7;
  EXPECT_EQ(Ace_GetMemInfo(0, &value), ACE_OK);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(Ace_GetMemInfo(1, nullptr), ACE_ERROR_NULL_POINTER);

  // Without the file the call still answers ACE_OK, and the value is the 0 stored before the file
  // is opened.
  ASSERT_EQ(bfs::remove("/sys/KOVA/meminfo"), 0);
  value = 7;
  EXPECT_EQ(Ace_GetMemInfo(1, &value), ACE_OK);
  EXPECT_EQ(value, 0u);
}

}  // namespace
