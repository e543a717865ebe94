// The GUI's settings table and its file: one process-wide list of 8-bit
// key/value entries in insertion order, written to and read from NVM id 9
// through the middleware as lines "[key]=<value>\n".
#pragma once

#include <cstdint>

inline constexpr uint32_t kGuiSettingsNvmId = 9;
inline constexpr uint32_t kGuiSettingsFileSize = 65536;
inline constexpr uint32_t kHashTableTextSize = 256;  // 255 characters and the NUL

struct HashTableEntry {
  char key[kHashTableTextSize];
  char value[kHashTableTextSize];
  HashTableEntry* next;
  HashTableEntry* prev;
};
static_assert(sizeof(HashTableEntry) == 520, "a settings entry is 520 bytes on the set");

// Results of the file operations.
inline constexpr int32_t kHashTableWriteFailed = -4;
inline constexpr int32_t kHashTableNothingRead = -5;
inline constexpr int32_t kHashTableReadFailed = -6;

HashTableEntry* HashTable_Find(const char* key);
int32_t HashTable_Get(const char* key, char* out);  // out holds at least 256 bytes; 0, or -1 when absent
int32_t HashTable_Contains(const char* key);        // 0 when present, -1 when absent
int32_t HashTable_Put(const char* key, const char* value);
int32_t HashTable_Remove(const char* key);
void HashTable_Clear();
void HashTable_Reset();  // forgets the list without freeing it (the object's init)
int HashTable_IsEmpty();
int32_t HashTable_Count();
HashTableEntry* HashTable_Head();
int32_t HashTable_Save();  // 0, or -4
int32_t HashTable_Load();  // 0, -5 (nothing read) or -6 (a read failed)
void HashTable_Dump();
