// The GUI's settings store: kit objects over the settings table
// (gui_settings.h) with UTF-16 keys and values, saving on every store, the
// 51 default settings and integer values. The root makes one and starts it.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_object.h"
#include "tvapp/gui/kit/kit_string.h"

namespace HashTable {
// The process-wide table as a kit object: init forgets the list, done frees it.
struct HashTable : XObject {};
extern KitClass HashTableClass;
}  // namespace HashTable

namespace PersistentData {
struct PersistentData : XObject {
  uint8_t autoSave;
  // Set while the stored file could not be read (the middleware in
  // standby): the defaults stand in memory unsaved until a load succeeds.
  uint8_t loadPending;
  HashTable::HashTable* table;
};
extern KitClass PersistentDataClass;
}  // namespace PersistentData

inline constexpr uint32_t kGuiDefaultSettings = 51;

// The table's methods: texts cut before the first character above 255 and
// to 255 characters.
bool HashTable_SetValue(const Core::String* key, const Core::String* value);
Core::String* HashTable_GetValue(const Core::String* key);  // null when absent

// 1 after a load; otherwise the defaults, saved (0 or -4) when the file is
// empty or unreadable (-5), kept unsaved after a failed read (-6 returned).
int32_t PersistentData_Start(PersistentData::PersistentData* self);
// After the middleware's wake-up: a load still pending runs again (as Start).
int32_t PersistentData_OnWakeUp(PersistentData::PersistentData* self);
bool PersistentData_Load(PersistentData::PersistentData* self);
int32_t PersistentData_Save(PersistentData::PersistentData* self);
Core::String* PersistentData_GetValue(PersistentData::PersistentData* self, const Core::String* key);
int32_t PersistentData_SetValue(PersistentData::PersistentData* self, const Core::String* key,
                                const Core::String* value);
int32_t PersistentData_SetValueNoSave(PersistentData::PersistentData* self, const Core::String* key,
                                      const Core::String* value);
int32_t PersistentData_SetIntValue(PersistentData::PersistentData* self, const Core::String* key, int32_t n);
int32_t PersistentData_GetIntValue(PersistentData::PersistentData* self, const Core::String* key);
// Decimal digits, a leading minus sign negating; other characters count as
// c - 48 each, an absent text is 0.
int32_t PersistentData_ParseInt(const Core::String* text);
int32_t PersistentData_ResetAll(PersistentData::PersistentData* self);
void PersistentData_WriteDefaults(PersistentData::PersistentData* self);
void PersistentData_Dump(PersistentData::PersistentData* self);

// The key of default setting `index` (0 to 50), a stored constant.
Core::String* PersistentData_DefaultKey(uint32_t index);
