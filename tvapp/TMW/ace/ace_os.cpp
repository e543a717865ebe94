// Start-up, module names, debug masks, the debug dump and memory information.
#include "tvapp/TMW/ace/ace_os.h"

#include <cstdio>

#include "platform/fs/boardfs.h"
#include "tvapp/chiplib/os/os_console.h"
#include "tvapp/chiplib/os/os_memory.h"

// The words start at zero, so Ace_DbgDump prints nothing for a handle until Ace_Init or a direct
// store sets its word.
uint32_t g_aceDebugMask[ACE_HANDLE_SLOTS];
ACE_MUTEX g_aceDumpMutex = PTHREAD_MUTEX_INITIALIZER;

namespace {

constexpr const char* kModuleNames[ACE_MODULE_NAMES] = {
    "NULL", "AUTO", " ACE", " FEM", "FDCM", "  CM", "PODM", "AVSM", "PSIP",
    "ADCC", "PMUI", "OSDM", "PMCM", " EDM", " TMW", "  DK", " DMX", " ZLN",
};

// With an address of eight digits a full line takes 11 characters up to the hexadecimal part, then
// 40 and 16, and the closing null: 68 bytes.
constexpr uint32_t kDumpLineBytes = 70;
constexpr uint32_t kDumpBytesPerLine = 16;

char hex_digit(uint32_t v) { return "0123456789ABCDEF"[v & 0xF]; }

// The character column: printable ASCII as it is, the Latin-1 letters
// 0xA0 to 0xFA shown 0x80 lower, everything else as a dot.
char dump_char(uint8_t b) {
  if (b >= 0x20 && b <= 0x7F) return static_cast<char>(b);
  if (b >= 0xA0 && b <= 0xFA) return static_cast<char>(b - 0x80);
  return '.';
}

// One line of d bytes (1 to 16): "\n" address, two spaces, a hexadecimal
// part always 40 characters wide, then one character per byte.
void format_line(char* line, const uint8_t* bytes, uint32_t d) {
  int n =
      std::snprintf(line, kDumpLineBytes, "\n%08lX  ", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(bytes)));
  char* p = line + n;
  uint32_t i = 0;
  // Stops before an unpaired last byte; with an odd d, i is then left at d - 1 for the step below.
  for (; i + 1 < d; i += 2) {
    *p++ = hex_digit(bytes[i] >> 4);
    *p++ = hex_digit(bytes[i]);
    *p++ = hex_digit(bytes[i + 1] >> 4);
    *p++ = hex_digit(bytes[i + 1]);
    *p++ = ' ';
  }
  if (d & 1) {
    *p++ = hex_digit(bytes[i] >> 4);
    *p++ = hex_digit(bytes[i]);
  }
  // 16 - d is odd exactly when d is. The last byte then lacks its partner's two digits and the
  // space after the pair, hence three spaces.
  if ((kDumpBytesPerLine - d) & 1) {
    for (int k = 0; k < 3; ++k) *p++ = ' ';
  }
  // Each wholly missing pair takes four digits and a space. For d = 1 the part is 2 + 3 + 7 x 5 =
  // 40 characters, so the character column lines up with that of a full line.
  for (uint32_t pair = 0; pair < (kDumpBytesPerLine - d) / 2; ++pair) {
    for (int k = 0; k < 5; ++k) *p++ = ' ';
  }
  for (uint32_t k = 0; k < d; ++k) *p++ = dump_char(bytes[k]);
  *p = '\0';
}

}  // namespace

int Ace_Init() {
  VyrCore_DebugPrint("\nACE: Initializing...\n");
  for (uint32_t& word : g_aceDebugMask) word = 1;
  return ACE_OK;
}

void Ace_NullHook(uint32_t, uint32_t) {}

const char* Ace_GetModuleName(uint32_t handle) {
  const uint32_t id = ACE_HANDLE_MODULE(handle);
  // There are 18 names but 20 module ids with mask words, so ids 18 and 19 can be dumped and yet
  // have no name.
  return id < ACE_MODULE_NAMES ? kModuleNames[id] : nullptr;
}

void Ace_DbgDump(uint32_t mask, uint32_t handle, const void* data, uint32_t count) {
  const uint32_t module = ACE_HANDLE_MODULE(handle);
  const uint32_t instance = ACE_HANDLE_INSTANCE(handle);
  // Must come before the table is indexed: a module id of 20 would otherwise read the next
  // instance's first word.
  if (module >= ACE_MAX_MODULES || instance >= ACE_MAX_INSTANCES) return;
  if ((mask & g_aceDebugMask[instance * ACE_MAX_MODULES + module]) == 0) return;
  // A null pointer with a count of 0 passes and prints the heading alone.
  if (!data && count) return;
  // Held from the heading to the last line, so that dumps from two threads do not mix their lines.
  Ace_LockMutex(&g_aceDumpMutex);
  VyrCore_DebugPrint(
      "\n  Addr     0 1  2 3  4 5  6 7  8 9  A B  C D  E F 0123456789ABCDEF\n"
      "--------  ---- ---- ---- ---- ---- ---- ---- ---- ----------------");
  // One buffer serves all lines of the dump; format_line overwrites it each time.
  char* line = static_cast<char*>(VyrCore_MemAlloc(kDumpLineBytes));
  if (!line) {
    Ace_UnlockMutex(&g_aceDumpMutex);
    VyrCore_DebugPrint("\n***ERROR: Ace_DbgDump: Call to VyrCore_MemAlloc() failed\n");
    return;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (uint32_t at = 0; at < count; at += kDumpBytesPerLine) {
    // For 17 bytes the first pass takes 16 and the second, at 16, takes the remaining 1.
    const uint32_t d = count - at < kDumpBytesPerLine ? count - at : kDumpBytesPerLine;
    format_line(line, bytes + at, d);
    VyrCore_DebugPrint("%s", line);
  }
  VyrCore_MemFree(line);
  Ace_UnlockMutex(&g_aceDumpMutex);
}

int Ace_GetMemInfo(uint32_t selector, uint32_t* value) {
  if (!value) return ACE_ERROR_NULL_POINTER;
  *value = 0;
  if (selector != 1) return ACE_OK;
  FILE* f = bfs::fopen("/sys/KOVA/meminfo", "r");
  if (!f) return ACE_OK;
  // The header's six column names and the row's "Mem:", then total, used
  // and free bytes.
  unsigned long total = 0, used = 0, free_bytes = 0;
  // Fields read with %* are not counted in the result, so 3 means that all three numbers were
  // found. Otherwise the 0 stored above stands.
  if (std::fscanf(f, "%*s %*s %*s %*s %*s %*s %*s %lu %lu %lu", &total, &used, &free_bytes) == 3) {
    *value = static_cast<uint32_t>(free_bytes);
  }
  std::fclose(f);
  return ACE_OK;
}
