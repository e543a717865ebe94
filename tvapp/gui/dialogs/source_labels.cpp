// The sources' labels (source_labels.h).
#include "tvapp/gui/dialogs/source_labels.h"

#include "gui_settings_texts.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/persistent_data.h"

namespace dialogs {

namespace {

// Finds the label to show for an input source and recognises the label values that have a special
// meaning. The fixed texts and key parts come from one text table through setting_text, and the
// stored values from the application root's settings, looked up again on every call, so a changed
// label shows at once.
Core::String* setting_text(uint32_t index) { return kit_text({&kGuiSettingsTexts, index}); }

PersistentData::PersistentData* store() {
  MainApp::Root* root = MainApp::Root::Get();
  return root ? root->settings : nullptr;
}

constexpr int32_t kDefaultNames = 10;
constexpr int32_t kSpanish = 2;  // the kit's language index

}  // namespace

// The number in the key counts from 1: source 0 is stored under 1.
Core::String* source_label_key(int32_t n) {
  return kit_string_concat(
      kit_string_concat(setting_text(kGuiSettingsTexts_KEY_INPUT_LABEL_PREFIX), kit_string_int(n + 1)),
      setting_text(kGuiSettingsTexts_KEY_INPUT_LABEL_SUFFIX));
}

Core::String* source_label(int32_t n) {
  PersistentData::PersistentData* s = store();
  if (!s || n < 0) return nullptr;
  Core::String* label = PersistentData::PersistentData::GetValue(s, source_label_key(n));
  // An empty stored label counts as none, so clearing a label brings the default back.
  if (kit_string_length(label)) return label;
  if (n < kDefaultNames) {
    // Adding n to the first index requires the ten name keys to stay consecutive in the text
    // table. Source 10 skips this step and ends as the input text followed by 11.
    label = PersistentData::PersistentData::GetValue(
        s, setting_text(kGuiSettingsTexts_KEY_INPUT_NAME_0 + static_cast<uint32_t>(n)));
    if (kit_string_length(label)) return label;
  }
  return kit_string_concat(setting_text(kGuiSettingsTexts_LABEL_INPUT), kit_string_int(n + 1));
}

Core::String* skip_label() {
  return setting_text(kit_language() == kSpanish ? kGuiSettingsTexts_LABEL_SKIP_SPANISH : kGuiSettingsTexts_LABEL_SKIP);
}
Core::String* hidden_label() { return setting_text(kGuiSettingsTexts_LABEL_HIDDEN); }
// A label stored as skipped in any language counts: the language may have changed since.
bool is_skip_label(const Core::String* label) {
  return label && (kit_string_equal(label, setting_text(kGuiSettingsTexts_LABEL_SKIP)) ||
                   kit_string_equal(label, setting_text(kGuiSettingsTexts_LABEL_SKIP_SPANISH)));
}
bool is_hidden_label(const Core::String* label) { return label && kit_string_equal(label, hidden_label()); }

}  // namespace dialogs
