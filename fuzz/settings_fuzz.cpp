// The GUI's settings file (NVM id 9, lines "[key]=<value>\n") through its
// table: the file loaded (HashTable_Load), the table saved over the same
// file (HashTable_Save, which leaves the old tail unreadable) and loaded
// again; and the table saved into an empty file and loaded. Either way the
// second load must give the table the first gave, entry for entry and in
// order, or the target stops: a save that loses, changes or adds a setting.
// The file lives in memory (the tests' stand-ins of the middleware's NVM
// entries, tvapp/gui/app/gui_nvm_testing.h).
//
// Input: the file's bytes (beyond them the file reads as zeros, as a new
// one does).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tvapp/gui/app/gui_nvm_testing.h"
#include "tvapp/gui/app/gui_settings.h"

namespace {

using Table = std::vector<std::pair<std::string, std::string>>;

Table table() {
  Table t;
  for (const HashTableEntry* e = HashTable_Head(); e != nullptr; e = e->next) t.emplace_back(e->key, e->value);
  return t;
}

std::string shown(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    char hex[8];
    std::snprintf(hex, sizeof hex, c >= 0x20 && c < 0x7F && c != '\\' ? "%c" : "\\x%02x", c);
    out += hex;
  }
  return out;
}

// The table loaded from the file as it stands now.
Table load(int32_t* result) {
  HashTable_Clear();
  *result = HashTable_Load();
  return table();
}

void compare(const Table& first, const Table& again, const char* how) {
  if (first == again) return;
  std::fprintf(stderr, "settings fuzz: %s: %zu entries loaded, %zu after the save\n", how, first.size(), again.size());
  for (size_t i = 0; i < first.size() || i < again.size(); ++i) {
    const std::string a = i < first.size() ? "[" + shown(first[i].first) + "]=<" + shown(first[i].second) + ">" : "-";
    const std::string b = i < again.size() ? "[" + shown(again[i].first) + "]=<" + shown(again[i].second) + ">" : "-";
    if (a != b) std::fprintf(stderr, "  entry %zu: %s then %s\n", i, a.c_str(), b.c_str());
  }
  std::fprintf(stderr, "  file: %s\n", shown(guiapptest::g_nvm.bytes).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kGuiSettingsFileSize) return 0;
  // Saved over the file it came from, then into a new file.
  for (const bool fresh : {false, true}) {
    guiapptest::g_nvm = guiapptest::NvmFile{};
    guiapptest::g_nvm.bytes.assign(reinterpret_cast<const char*>(data), size);
    int32_t result = 0;
    const Table first = load(&result);
    if (result != 0 && result != kHashTableNothingRead) std::abort();
    if ((result == 0) == first.empty()) std::abort();
    if (fresh) guiapptest::g_nvm = guiapptest::NvmFile{};
    if (HashTable_Save() != 0) {
      std::fprintf(stderr, "settings fuzz: the save of %zu entries failed\n", first.size());
      std::abort();
    }
    int32_t again_result = 0;
    const Table again = load(&again_result);
    compare(first, again, fresh ? "saved into a new file" : "saved over the file");
  }
  HashTable_Clear();
  return 0;
}
