// The GUI's settings table and its file (gui_settings.h).
//
// A value may hold any text: the writer puts a backslash before every
// backslash and "]" of a value and writes a newline of a key or value as
// "\n", so a line always parses and a value never forges a line. A save
// shorter than what the file held ends with an empty line, at which the
// reader stops, and the file is cut after it. A save that would not fit the
// file is refused whole, with a console line.
#include "tvapp/gui/app/gui_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/gui/gui_console.h"

namespace {

HashTableEntry* g_head = nullptr;
int32_t g_count = 0;

// The longest line: "[" and "]=<" and ">" and "\n" around a key and a value
// of 255 characters, each escaped to two bytes.
constexpr uint32_t kLineMax = 1 + 2 * 255 + 3 + 2 * 255 + 1 + 1;
constexpr uint32_t kReadChunk = 1040;
static_assert(kReadChunk >= kLineMax, "a whole line fits the read buffer");

void copy_text(char* field, const char* text) {
  std::memset(field, 0, kHashTableTextSize);
  std::strncpy(field, text, kHashTableTextSize - 1);
}

// Appends text escaped: a backslash before "\" (and before "]" when
// brackets is set), a newline as "\n".
uint32_t put_escaped(char* out, uint32_t at, const char* text, bool brackets) {
  for (const char* c = text; *c != 0; ++c) {
    if (*c == '\\' || (brackets && *c == ']')) {
      out[at++] = '\\';
      out[at++] = *c;
    } else if (*c == '\n') {
      out[at++] = '\\';
      out[at++] = 'n';
    } else {
      out[at++] = *c;
    }
  }
  return at;
}

// Undoes put_escaped for bytes [from, to); a backslash before any other
// byte stays as it is. False when the text is empty or longer than 255.
bool take_unescaped(const char* from, const char* to, char* field) {
  std::memset(field, 0, kHashTableTextSize);
  uint32_t n = 0;
  for (const char* c = from; c < to; ++c) {
    char ch = *c;
    if (ch == '\\' && c + 1 < to && (c[1] == '\\' || c[1] == ']' || c[1] == 'n')) {
      ++c;
      ch = *c == 'n' ? '\n' : *c;
    }
    if (n == kHashTableTextSize - 1) return false;
    field[n++] = ch;
  }
  return n > 0;
}

bool escaped_at(const char* start, const char* c) {
  uint32_t backslashes = 0;
  while (c > start && c[-1] == '\\') {
    --c;
    ++backslashes;
  }
  return backslashes % 2 == 1;
}

// Parses one line (without its newline) into key and value.
bool parse_line(const char* line, const char* end, char* key, char* value) {
  const char* open = static_cast<const char*>(std::memchr(line, '[', static_cast<size_t>(end - line)));
  if (open == nullptr) return false;
  const char* body = open + 1;
  const char* close = nullptr;
  for (const char* c = end; c > body;) {
    --c;
    if (*c == ']' && !escaped_at(body, c)) {
      close = c;
      break;
    }
  }
  if (close == nullptr || end - close < 3 || close[1] != '=' || close[2] != '<') return false;
  const char* vstart = close + 3;
  const char* vend = nullptr;
  for (const char* c = end; c > vstart;) {
    --c;
    if (*c == '>') {
      vend = c;
      break;
    }
  }
  if (vend == nullptr) return false;
  return take_unescaped(body, close, key) && take_unescaped(vstart, vend, value);
}

}  // namespace

HashTableEntry* HashTable_Head() { return g_head; }

HashTableEntry* HashTable_Find(const char* key) {
  for (HashTableEntry* e = g_head; e != nullptr; e = e->next) {
    if (std::strcmp(e->key, key) == 0) return e;
  }
  return nullptr;
}

int32_t HashTable_Get(const char* key, char* out) {
  const HashTableEntry* e = HashTable_Find(key);
  if (e == nullptr) return -1;
  std::memcpy(out, e->value, kHashTableTextSize);
  return 0;
}

int32_t HashTable_Contains(const char* key) { return HashTable_Find(key) != nullptr ? 0 : -1; }

namespace {

// A new entry at the tail, whether or not the key is there already.
int32_t append(const char* key, const char* value) {
  auto* e = static_cast<HashTableEntry*>(std::calloc(1, sizeof(HashTableEntry)));
  if (e == nullptr) return -1;
  copy_text(e->key, key);
  copy_text(e->value, value);
  if (g_head == nullptr) {
    g_head = e;
  } else {
    HashTableEntry* tail = g_head;
    while (tail->next != nullptr) tail = tail->next;
    tail->next = e;
    e->prev = tail;
  }
  ++g_count;
  return 0;
}

}  // namespace

int32_t HashTable_Put(const char* key, const char* value) {
  if (HashTableEntry* e = HashTable_Find(key)) {
    copy_text(e->value, value);
    return 0;
  }
  return append(key, value);
}

int32_t HashTable_Remove(const char* key) {
  HashTableEntry* e = HashTable_Find(key);
  if (e == nullptr) return -1;
  if (e->prev != nullptr) e->prev->next = e->next;
  else g_head = e->next;
  if (e->next != nullptr) e->next->prev = e->prev;
  std::free(e);
  --g_count;
  return 0;
}

void HashTable_Clear() {
  for (HashTableEntry* e = g_head; e != nullptr;) {
    HashTableEntry* next = e->next;
    std::free(e);
    e = next;
  }
  HashTable_Reset();
}

void HashTable_Reset() {
  g_head = nullptr;
  g_count = 0;
}

int HashTable_IsEmpty() { return g_count == 0 ? 1 : 0; }
int32_t HashTable_Count() { return g_count; }

namespace {

// One entry's line without its newline, escaped; its length.
uint32_t format_line(const HashTableEntry* e, char* line) {
  std::memset(line, 0, kLineMax + 1);
  uint32_t n = 0;
  line[n++] = '[';
  n = put_escaped(line, n, e->key, false);
  std::memcpy(line + n, "]=<", 3);
  n = put_escaped(line, n + 3, e->value, true);
  line[n++] = '>';
  return n;
}

bool saved(const HashTableEntry* e) { return e->key[0] != 0 && e->value[0] != 0; }

}  // namespace

int32_t HashTable_Save() {
  char line[kLineMax + 1];
  // The whole content is measured first: what does not fit the file is not
  // saved at all, so that the file never holds part of a save (a line cut
  // off, the lines after it out of step with the old ones).
  uint32_t total = 0;
  for (const HashTableEntry* e = g_head; e != nullptr; e = e->next) {
    if (saved(e)) total += format_line(e, line) + 1;
  }
  if (total + 1 > kGuiSettingsFileSize) {
    gui_console("GUI settings: %lu bytes of settings do not fit the settings file's %lu: nothing saved\n",
                static_cast<unsigned long>(total), static_cast<unsigned long>(kGuiSettingsFileSize));
    return kHashTableWriteFailed;
  }
  uint32_t offset = 0;
  for (const HashTableEntry* e = g_head; e != nullptr; e = e->next) {
    if (!saved(e)) continue;
    const uint32_t n = format_line(e, line);
    if (TMW_NvmWrite(kGuiSettingsNvmId, offset, line, n) != 0) return kHashTableWriteFailed;
    if (TMW_NvmWrite(kGuiSettingsNvmId, offset + n, "\n", 1) != 0) return kHashTableWriteFailed;
    offset += n + 1;
  }
  // What follows the last line must not read as further lines: a byte
  // other than 0 there (an earlier, longer content) becomes an empty line,
  // and the file is cut after it (a file of garbage rewritten with the
  // defaults keeps none of it).
  uint32_t end = offset;
  if (offset < kGuiSettingsFileSize) {
    uint8_t after = 0;
    if (TMW_NvmRead(kGuiSettingsNvmId, offset, &after, 1) != 0) return kHashTableWriteFailed;
    if (after != 0 && TMW_NvmWrite(kGuiSettingsNvmId, offset, "\n", 1) != 0) return kHashTableWriteFailed;
    if (after != 0) ++end;
  }
  if (end < kGuiSettingsFileSize && TMW_NvmTruncate(kGuiSettingsNvmId, end) != 0) return kHashTableWriteFailed;
  return TMW_NvmFlush(kGuiSettingsNvmId) == 0 ? 0 : kHashTableWriteFailed;
}

int32_t HashTable_Load() {
  uint32_t offset = 0;
  int32_t lines = 0;
  char buffer[kReadChunk];
  char key[kHashTableTextSize];
  char value[kHashTableTextSize];
  while (offset < kGuiSettingsFileSize) {
    const uint32_t chunk = std::min(kGuiSettingsFileSize - offset, kReadChunk);
    std::memset(buffer, 0, sizeof buffer);
    if (TMW_NvmRead(kGuiSettingsNvmId, offset, buffer, chunk) != 0) return kHashTableReadFailed;
    const char* end = nullptr;
    for (uint32_t i = 0; i < chunk && buffer[i] != 0; ++i) {
      if (buffer[i] == '\n') {
        end = buffer + i;
        break;
      }
    }
    if (end == nullptr || end == buffer) break;
    if (!parse_line(buffer, end, key, value)) break;
    if (append(key, value) != 0) break;
    ++lines;
    offset += static_cast<uint32_t>(end - buffer) + 1;
  }
  return lines > 0 ? 0 : kHashTableNothingRead;
}

void HashTable_Dump() {
  gui_console("-------------Item Number is %d\n", static_cast<int>(g_count));
  for (const HashTableEntry* e = g_head; e != nullptr; e = e->next) {
    gui_console("-------------key =  %s\n", e->key);
    gui_console("-------------value =  %s\n", e->value);
  }
}
