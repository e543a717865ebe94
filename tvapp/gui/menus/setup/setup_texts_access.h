// The texts of the setup and caption pages and the choice-list pages
// (setup_texts.txt): a language table by its English entry, whose French and
// Spanish entries follow it, or a text that is the same in every language.
#pragma once

#include <cstdint>

#include "setup_texts.h"
#include "tvapp/gui/kit/kit_string.h"

namespace setuptexts {

inline Core::String* lang(uint32_t english) {
  return kit_lang_text(KitLangText{
      {KitText{&kSetupTexts, english}, KitText{&kSetupTexts, english + 1}, KitText{&kSetupTexts, english + 2}}});
}
inline Core::String* plain(uint32_t id) { return kit_text({&kSetupTexts, id}); }

}  // namespace setuptexts
