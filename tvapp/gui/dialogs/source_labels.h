// The user's names of the input sources as the settings store keeps them:
// the label of source n (0-based) under the key made of a fixed prefix,
// n + 1 in decimal and a fixed suffix (the input-labels page writes them),
// and the two label values with a meaning: the hidden label (the source is
// never listed) and the skip label (the INPUT key passes the source over,
// the second window never shows it). The store is the application root's.
// GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_string.h"

namespace dialogs {

// The settings key of source n's label.
Core::String* source_label_key(int32_t n);
// The stored label of source n; without one, the set's default name of the
// input (the defaults' input names, 0 to 9), else "Input " and n + 1; null
// without a store.
Core::String* source_label(int32_t n);
// The skip label of the current language ("SKIP", Spanish "PASE"); a label of either counts as skipped.
Core::String* skip_label();
Core::String* hidden_label();
bool is_skip_label(const Core::String* label);
bool is_hidden_label(const Core::String* label);

}  // namespace dialogs
