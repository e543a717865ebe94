// The GUI's settings store: kit objects over the settings table
// (gui_settings.h) with UTF-16 keys and values, saving on every store, the
// 51 default settings and integer values. The root makes one and starts it.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_object.h"
#include "tvapp/gui/kit/kit_string.h"

namespace HashTable {
// The process-wide table as a kit object: init forgets the list, done frees it.
struct HashTable : XObject {
  // The table's methods: texts cut before the first character above 255 and
  // to 255 characters.
  static bool SetValue(const Core::String* key, const Core::String* value);
  static Core::String* GetValue(const Core::String* key);  // null when absent

  // The class slots its table binds.
  static void Init(XObject*);
  static void Done(XObject*);
};
extern KitClass HashTableClass;
}  // namespace HashTable

namespace PersistentData {
struct PersistentData : XObject {
  uint8_t autoSave;
  // Set while the stored file could not be read (the middleware in
  // standby): the defaults stand in memory unsaved until a load succeeds.
  uint8_t loadPending;
  HashTable::HashTable* table;

  // 1 after a load; otherwise the defaults, saved (0 or -4) when the file is
  // empty or unreadable (-5), kept unsaved after a failed read (-6 returned).
  int32_t Start();

  // After the middleware's wake-up: a load still pending runs again (as Start).
  int32_t OnWakeUp();
  static bool Load(PersistentData* self);
  int32_t Save();
  static Core::String* GetValue(PersistentData* self, const Core::String* key);
  int32_t SetValue(const Core::String* key, const Core::String* value);
  static int32_t SetValueNoSave(PersistentData* self, const Core::String* key, const Core::String* value);
  int32_t SetIntValue(const Core::String* key, int32_t n);
  static int32_t GetIntValue(PersistentData* self, const Core::String* key);

  // Decimal digits, a leading minus sign negating; other characters count as
  // c - 48 each, an absent text is 0.
  static int32_t ParseInt(const Core::String* text);
  int32_t ResetAll();
  void WriteDefaults();
  static void Dump(PersistentData* self);

  // The key of default setting `index` (0 to 50), a stored constant.
  static Core::String* DefaultKey(uint32_t index);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
};
extern KitClass PersistentDataClass;
}  // namespace PersistentData

inline constexpr uint32_t kGuiDefaultSettings = 51;
