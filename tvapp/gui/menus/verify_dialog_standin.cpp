// The menu manager's locks notice on the recording stand-in of the
// confirmation dialog (`VerifyPopup::VerifyDialog`, tvapp/gui/app/
// guiapp_pending.h) until the dialogs library lands: this one file makes it,
// and is replaced by the real dialog's calls then. The stand-in records
// SetMode (1), SetTitle, SetMessage and SetLeftButtonText in the step
// journal and prints the three texts as one line.
#include <cstdio>
#include <string>

#include "tvapp/gui/app/guiapp_pending.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/menus/menu_system.h"

namespace {

std::string plain(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) {
    const uint16_t c = kit_string_at(s, i);
    out += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return out;
}

}  // namespace

Core::View* MenuSystem_LocksNotice(Core::String* title, Core::String* message, Core::String* button) {
  Pending::StandInView* d = StandIn_New(&VerifyPopup::VerifyDialogClass, nullptr);
  if (!d) return nullptr;
  StandIn_Op(d, "SetMode", 1);
  StandIn_Op(d, "SetTitle");
  StandIn_Op(d, "SetMessage");
  StandIn_Op(d, "SetLeftButtonText");
  std::printf("(APP:VerifyDialog (stand-in): %s | %s | %s)\n", plain(title).c_str(), plain(message).c_str(),
              plain(button).c_str());
  return d;
}
