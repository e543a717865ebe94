// The GUI's settings store (persistent_data.h).
#include "tvapp/gui/app/persistent_data.h"

#include <cstring>

#include "gui_settings_texts.h"
#include "tvapp/gui/app/gui_settings.h"

namespace HashTable {
namespace {}  // namespace
void HashTable::Init(XObject*) { HashTable_Reset(); }

void HashTable::Done(XObject*) { HashTable_Clear(); }

KitClass HashTableClass =
    widget_class<KitClass>("HashTable::HashTable", &XObjectClass, sizeof(HashTable), [](KitClass& c) {
      c.Init = HashTable::Init;
      c.Done = HashTable::Done;
    });
}  // namespace HashTable

namespace PersistentData {
namespace {}  // namespace
// Only sets the fields; the table object is made in Start. With loadPending at 0 nothing holds
// Save back yet and autoSave is on, so a SetValue ahead of Start would write the file from
// whatever the process-wide table then holds. Start therefore comes first.
void PersistentData::Init(XObject* self) {
  auto* p = static_cast<PersistentData*>(self);
  p->autoSave = 1;
  p->loadPending = 0;
  p->table = nullptr;
}

// The table object hangs on this one field. Without the mark the collector would drop it, and
// HashTable::Done would free the entries while the store is still in use.
void PersistentData::Mark(XObject* self) { kit_mark(static_cast<PersistentData*>(self)->table); }

KitClass PersistentDataClass =
    widget_class<KitClass>("PersistentData::PersistentData", &XObjectClass, sizeof(PersistentData), [](KitClass& c) {
      c.Init = PersistentData::Init;
      c.Mark = PersistentData::Mark;
    });
}  // namespace PersistentData

namespace {

// How WriteDefaults turns a default into a stored value: one fixed text, the text of the current
// language, or an integer written as decimal digits.
enum Kind : uint8_t { kText, kLang, kInt };
struct DefaultSetting {
  uint32_t key;
  Kind kind;
  uint32_t value;  // the text's index, or the integer
  // Read for kLang alone, as the second and third texts beside `value`; the other kinds leave them
  // 0.
  uint32_t lang1, lang2;
};
// The position in this array is the index DefaultKey takes and the order in which WriteDefaults
// stores the entries, so moving a row changes both. The last two rows are the integers: index 49
// is stored as "1" and index 50 as "0".
constexpr DefaultSetting kDefaults[] = {
    {kGuiSettingsTexts_KEY_SETUP_DONE, kText, kGuiSettingsTexts_DEF_NO, 0, 0},
    {kGuiSettingsTexts_KEY_AUTO_CLOCK, kText, kGuiSettingsTexts_DEF_YES, 0, 0},
    {kGuiSettingsTexts_KEY_DAYLIGHT_SAVING, kText, kGuiSettingsTexts_DEF_NO, 0, 0},
    {kGuiSettingsTexts_KEY_TIME_ZONE, kText, kGuiSettingsTexts_DEF_TIME_ZONE, 0, 0},
    {kGuiSettingsTexts_KEY_PARENTAL_PIN, kText, kGuiSettingsTexts_DEF_PARENTAL_PIN, 0, 0},
    {kGuiSettingsTexts_KEY_SETUP_STEP, kText, kGuiSettingsTexts_DEF_SETUP_STEP, 0, 0},
    {kGuiSettingsTexts_KEY_RATINGS_LOCKED, kText, kGuiSettingsTexts_DEF_NO, 0, 0},
    {kGuiSettingsTexts_KEY_INPUT_NAME_0, kLang, kGuiSettingsTexts_DEF_INPUT_NAME_0_0,
     kGuiSettingsTexts_DEF_INPUT_NAME_0_1, kGuiSettingsTexts_DEF_INPUT_NAME_0_2},
    {kGuiSettingsTexts_KEY_INPUT_NAME_1, kLang, kGuiSettingsTexts_DEF_INPUT_NAME_1_0,
     kGuiSettingsTexts_DEF_INPUT_NAME_1_1, kGuiSettingsTexts_DEF_INPUT_NAME_1_2},
    {kGuiSettingsTexts_KEY_INPUT_NAME_2, kLang, kGuiSettingsTexts_DEF_INPUT_NAME_2_0,
     kGuiSettingsTexts_DEF_INPUT_NAME_2_1, kGuiSettingsTexts_DEF_INPUT_NAME_2_2},
    {kGuiSettingsTexts_KEY_INPUT_NAME_3, kLang, kGuiSettingsTexts_DEF_INPUT_NAME_3_0,
     kGuiSettingsTexts_DEF_INPUT_NAME_3_1, kGuiSettingsTexts_DEF_INPUT_NAME_3_2},
    {kGuiSettingsTexts_KEY_INPUT_NAME_4, kLang, kGuiSettingsTexts_DEF_INPUT_NAME_4_0,
     kGuiSettingsTexts_DEF_INPUT_NAME_4_1, kGuiSettingsTexts_DEF_INPUT_NAME_4_2},
    {kGuiSettingsTexts_KEY_INPUT_NAME_5, kLang, kGuiSettingsTexts_DEF_INPUT_NAME_5_0,
     kGuiSettingsTexts_DEF_INPUT_NAME_5_1, kGuiSettingsTexts_DEF_INPUT_NAME_5_2},
    {kGuiSettingsTexts_KEY_INPUT_NAME_6, kLang, kGuiSettingsTexts_DEF_INPUT_NAME_6_0,
     kGuiSettingsTexts_DEF_INPUT_NAME_6_1, kGuiSettingsTexts_DEF_INPUT_NAME_6_2},
    {kGuiSettingsTexts_KEY_INPUT_NAME_7, kLang, kGuiSettingsTexts_DEF_INPUT_NAME_7_0,
     kGuiSettingsTexts_DEF_INPUT_NAME_7_1, kGuiSettingsTexts_DEF_INPUT_NAME_7_2},
    {kGuiSettingsTexts_KEY_INPUT_NAME_8, kLang, kGuiSettingsTexts_DEF_INPUT_NAME_8_0,
     kGuiSettingsTexts_DEF_INPUT_NAME_8_1, kGuiSettingsTexts_DEF_INPUT_NAME_8_2},
    {kGuiSettingsTexts_KEY_INPUT_NAME_9, kLang, kGuiSettingsTexts_DEF_INPUT_NAME_9_0,
     kGuiSettingsTexts_DEF_INPUT_NAME_9_1, kGuiSettingsTexts_DEF_INPUT_NAME_9_2},
    {kGuiSettingsTexts_KEY_INPUT_HIDDEN_0, kText, kGuiSettingsTexts_DEF_ZERO, 0, 0},
    {kGuiSettingsTexts_KEY_INPUT_HIDDEN_1, kText, kGuiSettingsTexts_DEF_ZERO, 0, 0},
    {kGuiSettingsTexts_KEY_INPUT_HIDDEN_2, kText, kGuiSettingsTexts_DEF_ZERO, 0, 0},
    {kGuiSettingsTexts_KEY_INPUT_HIDDEN_3, kText, kGuiSettingsTexts_DEF_ZERO, 0, 0},
    {kGuiSettingsTexts_KEY_INPUT_HIDDEN_4, kText, kGuiSettingsTexts_DEF_ZERO, 0, 0},
    {kGuiSettingsTexts_KEY_INPUT_HIDDEN_5, kText, kGuiSettingsTexts_DEF_ZERO, 0, 0},
    {kGuiSettingsTexts_KEY_INPUT_HIDDEN_6, kText, kGuiSettingsTexts_DEF_ZERO, 0, 0},
    {kGuiSettingsTexts_KEY_INPUT_HIDDEN_7, kText, kGuiSettingsTexts_DEF_ZERO, 0, 0},
    {kGuiSettingsTexts_KEY_INPUT_HIDDEN_8, kText, kGuiSettingsTexts_DEF_ZERO, 0, 0},
    {kGuiSettingsTexts_KEY_INPUT_HIDDEN_9, kText, kGuiSettingsTexts_DEF_ZERO, 0, 0},
    {kGuiSettingsTexts_KEY_FAVOURITE_1, kText, kGuiSettingsTexts_DEF_ZERO, 0, 0},
    {kGuiSettingsTexts_KEY_FAVOURITE_2, kText, kGuiSettingsTexts_DEF_ZERO, 0, 0},
    {kGuiSettingsTexts_KEY_FAVOURITE_3, kText, kGuiSettingsTexts_DEF_ZERO, 0, 0},
    {kGuiSettingsTexts_KEY_FAVOURITE_4, kText, kGuiSettingsTexts_DEF_ZERO, 0, 0},
    {kGuiSettingsTexts_KEY_FAVOURITE_5, kText, kGuiSettingsTexts_DEF_ZERO, 0, 0},
    {kGuiSettingsTexts_KEY_FAVOURITE_6, kText, kGuiSettingsTexts_DEF_ZERO, 0, 0},
    {kGuiSettingsTexts_KEY_FAVOURITE_7, kText, kGuiSettingsTexts_DEF_ZERO, 0, 0},
    {kGuiSettingsTexts_KEY_FAVOURITE_8, kText, kGuiSettingsTexts_DEF_ZERO, 0, 0},
    {kGuiSettingsTexts_KEY_PICTURE_MODE, kText, kGuiSettingsTexts_DEF_STANDARD, 0, 0},
    {kGuiSettingsTexts_KEY_SOUND_MODE, kText, kGuiSettingsTexts_DEF_STANDARD, 0, 0},
    {kGuiSettingsTexts_KEY_MENU_TIMEOUT, kText, kGuiSettingsTexts_DEF_MENU_TIMEOUT, 0, 0},
    {kGuiSettingsTexts_KEY_PHOTO_INTERVAL, kText, kGuiSettingsTexts_DEF_PHOTO_INTERVAL, 0, 0},
    {kGuiSettingsTexts_KEY_PHOTO_EFFECT, kText, kGuiSettingsTexts_DEF_PHOTO_EFFECT, 0, 0},
    {kGuiSettingsTexts_KEY_MUSIC_SHUFFLE, kText, kGuiSettingsTexts_DEF_NO, 0, 0},
    {kGuiSettingsTexts_KEY_MUSIC_REPEAT, kText, kGuiSettingsTexts_DEF_ZERO, 0, 0},
    {kGuiSettingsTexts_KEY_PHOTO_REPEAT, kText, kGuiSettingsTexts_DEF_NO, 0, 0},
    {kGuiSettingsTexts_KEY_SCREEN_SAVER_SHOWN, kText, kGuiSettingsTexts_DEF_ZERO, 0, 0},
    {kGuiSettingsTexts_KEY_FACTORY_MENU_USED, kText, kGuiSettingsTexts_DEF_ZERO, 0, 0},
    {kGuiSettingsTexts_KEY_SHOW_BANNER, kText, kGuiSettingsTexts_DEF_YES, 0, 0},
    {kGuiSettingsTexts_KEY_SHOW_CHANNEL_NAMES, kText, kGuiSettingsTexts_DEF_YES, 0, 0},
    {kGuiSettingsTexts_KEY_NO_SIGNAL_SHOWN, kText, kGuiSettingsTexts_DEF_ZERO, 0, 0},
    {kGuiSettingsTexts_KEY_MEDIA_NOTICE_SHOWN, kText, kGuiSettingsTexts_DEF_ZERO, 0, 0},
    {kGuiSettingsTexts_KEY_LAST_SOURCE, kInt, 1, 0, 0},
    {kGuiSettingsTexts_KEY_LAST_CHANNEL_INDEX, kInt, 0, 0, 0},
};
// DefaultKey checks its index against the header's constant, not the array's size; if the two
// drifted apart it would read past the array or hide the last keys.
static_assert(std::size(kDefaults) == kGuiDefaultSettings, "the GUI has 51 default settings");

KitText text(uint32_t index) { return {&kGuiSettingsTexts, index}; }

// A kit string as the table's 8-bit text.
void narrow(const Core::String* s, char* out) {
  // The zero fill ends the text wherever the loop below stops, so no terminator is written by
  // hand.
  std::memset(out, 0, kHashTableTextSize);
  const uint32_t n = kit_string_length(s);
  for (uint32_t i = 0; i < n && i < kHashTableTextSize - 1; ++i) {
    const uint16_t c = kit_string_at(s, i);
    // Stops instead of skipping: "ab", U+4E2D, "cd" gives "ab", not "abcd". Keys that differ only
    // from such a character on therefore name the same entry.
    if (c > 255) break;
    out[i] = static_cast<char>(c);
  }
}

}  // namespace

// Key and value are cut by the same rule GetValue applies to its key, so a key that was shortened
// on storing is still found under its full form.
bool HashTable::HashTable::SetValue(const Core::String* key, const Core::String* value) {
  char k[kHashTableTextSize], v[kHashTableTextSize];
  narrow(key, k);
  narrow(value, v);
  return HashTable_Put(k, v) == 0;
}

// Null means the key is absent; a stored empty value comes back as a string of length 0, so
// callers can tell the two apart.
Core::String* HashTable::HashTable::GetValue(const Core::String* key) {
  char k[kHashTableTextSize], v[kHashTableTextSize];
  narrow(key, k);
  if (HashTable_Get(k, v) != 0) return nullptr;
  return kit_string_bytes(v, static_cast<uint32_t>(std::strlen(v)));
}

Core::String* PersistentData::PersistentData::DefaultKey(uint32_t index) {
  return index < kGuiDefaultSettings ? kit_text(text(kDefaults[index].key)) : nullptr;
}

// Stores the defaults in memory and leaves the saving to the caller. It does not empty the table
// first: load_or_defaults and ResetAll clear it before the call, or entries outside the defaults
// would stay.
void PersistentData::PersistentData::WriteDefaults() {
  // SetValue saves on each store while autoSave is set, which would write the file 51 times here.
  // The old flag is put back at the end instead of a plain 1, so a store with saving switched off
  // keeps it off.
  const uint8_t autoSave = this->autoSave;
  this->autoSave = 0;
  for (const DefaultSetting& d : kDefaults) {
    Core::String* key = kit_text(text(d.key));
    if (d.kind == kInt) {
      SetIntValue(key, static_cast<int32_t>(d.value));
    } else if (d.kind == kLang) {
      // The language is resolved now and the resulting text is stored. A later change of language
      // leaves these names as they are until the defaults are written again.
      SetValue(key, kit_lang_text({{text(d.value), text(d.lang1), text(d.lang2)}}));
    } else {
      SetValue(key, kit_text(text(d.value)));
    }
  }
  this->autoSave = autoSave;
}

namespace {

// The load of Start and of the wake-up: 1 after a load, else the defaults.
int32_t load_or_defaults(PersistentData::PersistentData* self) {
  // Empties the table so that the loaded settings do not mix with older entries, such as the
  // defaults that stood in after a failed read.
  HashTable_Clear();
  const int32_t loaded = HashTable_Load();
  if (loaded == 0) {
    self->loadPending = 0;
    return 1;
  }
  kit_trace_c("PersistentData: no settings stored");
  // Whatever the failed load left in the table goes, so that the defaults stand alone.
  HashTable_Clear();
  self->WriteDefaults();
  if (loaded == kHashTableReadFailed) {
    // The file is there but cannot be read now: its settings must survive.
    kit_trace_c("PersistentData: settings file unreadable, defaults kept unsaved");
    // From here Save refuses, so changes stay in memory. They are lost once OnWakeUp loads the
    // file, because that load clears the table first.
    self->loadPending = 1;
    return kHashTableReadFailed;
  }
  kit_trace_c("PersistentData: writing the default settings");
  // Has to come before Save, which refuses while the flag is set. On a wake-up that finds an empty
  // file the flag is still 1 from Start, and the defaults would otherwise never be written.
  self->loadPending = 0;
  return self->Save();
}

}  // namespace

int32_t PersistentData::PersistentData::Start() {
  kit_trace_c("PersistentData: start");
  kit_trace_c("PersistentData: loading the settings");
  // Made before the load because HashTable::Init forgets the table's entries; made afterwards, it
  // would drop what was just loaded. The null check lets Start run again on the same table object.
  if (table == nullptr) {
    table = static_cast<HashTable::HashTable*>(kit_new(&HashTable::HashTableClass, this));
  }
  return load_or_defaults(this);
}

// The answer 1 covers both a load that succeeded and nothing left to do. If the read fails again
// the flag stays set, and the next wake-up tries once more.
int32_t PersistentData::PersistentData::OnWakeUp() { return loadPending ? load_or_defaults(this) : 1; }

// The bare load: it neither clears the table, falls back to the defaults nor touches loadPending.
// Start and OnWakeUp go through load_or_defaults for that.
bool PersistentData::PersistentData::Load(PersistentData*) {
  kit_trace_c("PersistentData: load");
  return HashTable_Load() == 0;
}

// Every write of the file in this class passes through here, from SetValue, ResetAll and
// load_or_defaults alike, so the one check on loadPending guards them all.
int32_t PersistentData::PersistentData::Save() {
  // Never over the stored settings while they are still to be read.
  if (loadPending) return kHashTableWriteFailed;
  return HashTable_Save();
}

Core::String* PersistentData::PersistentData::GetValue(PersistentData*, const Core::String* key) {
  return HashTable::HashTable::GetValue(key);
}

// The answer is 0 whatever the put and the save return; a caller that needs the save's outcome
// calls Save itself. While a load is pending the value is kept in memory only.
int32_t PersistentData::PersistentData::SetValue(const Core::String* key, const Core::String* value) {
  HashTable::HashTable::SetValue(key, value);
  if (autoSave) Save();
  return 0;
}

// The value stays in memory until something else saves: the next Save, or a SetValue of another
// key with autoSave on, writes it out too.
int32_t PersistentData::PersistentData::SetValueNoSave(PersistentData*, const Core::String* key,
                                                       const Core::String* value) {
  HashTable::HashTable::SetValue(key, value);
  return 0;
}

int32_t PersistentData::PersistentData::SetIntValue(const Core::String* key, int32_t n) {
  return SetValue(key, kit_string_int(n));
}

// An absent key reads as 0, the same as a stored "0"; GetValue tells them apart by its null.
int32_t PersistentData::PersistentData::GetIntValue(PersistentData* self, const Core::String* key) {
  return PersistentData::PersistentData::ParseInt(PersistentData::PersistentData::GetValue(self, key));
}

// Works digit by digit without rejecting anything: "1a" is 1 * 10 + (97 - 48) = 59. The minus sign
// counts only as the first character, and an empty text or a lone "-" gives 0.
int32_t PersistentData::PersistentData::ParseInt(const Core::String* text) {
  const uint32_t n = kit_string_length(text);
  const bool negative = n > 0 && kit_string_at(text, 0) == '-';
  // Unsigned, so that long texts wrap instead of overflowing a signed integer, and the smallest
  // value still parses: "-2147483648" collects 2147483648, which an int32_t cannot hold, and
  // negating it gives the right bits.
  uint32_t value = 0;
  for (uint32_t i = negative ? 1 : 0; i < n; ++i) value = value * 10 + (kit_string_at(text, i) - 48u);
  return static_cast<int32_t>(negative ? 0u - value : value);
}

// Drops the entries outside the defaults as well. The table in memory is reset even when Save
// refuses because a load is pending; the file then keeps its old settings.
int32_t PersistentData::PersistentData::ResetAll() {
  HashTable_Clear();
  WriteDefaults();
  return Save();
}

void PersistentData::PersistentData::Dump(PersistentData*) { HashTable_Dump(); }
