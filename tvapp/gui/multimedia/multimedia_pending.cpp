// The recording stand-ins of the browser's later views (multimedia_pending.h).
#include "tvapp/gui/multimedia/multimedia_pending.h"

#include <set>
#include <string>

#include "platform/steps/step_journal.h"
#include "tvapp/gui/app/guiapp_pending.h"
#include "tvapp/gui/widgets/widget_class.h"
#include "widget_skin.h"

using steps::step;

namespace {

// The step's name, kept for the journal (which holds the pointer).
const char* op_name(const XObject* object, const char* op) {
  static std::set<std::string> names;
  return names.insert(std::string(StandIn_Name(object)) + "::" + op).first->c_str();
}
void record(const XObject* object, const char* op, int32_t arg = 0) {
  step(op_name(object, op), static_cast<uint32_t>(arg));
}

// ---- The list-full message -----------------------------------------------------------------------

void message_init(XObject* self) {
  auto* m = static_cast<MultiMedia::ListFullMessage*>(self);
  kit_set_bounds(m, {0, 0, 400, 120});
  m->Message = kit_multiline_view(m, {20, 20, 380, 100}, &kSkinBook20, nullptr);
}
void message_mark(XObject* self) { kit_mark(static_cast<MultiMedia::ListFullMessage*>(self)->Message); }

}  // namespace

namespace MultiMedia {

KeyRouters::KeyRoutingFormKitClass ListFullMessageClass = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "MultiMedia::ListFullMessage (stand-in)", &KeyRouters::KeyRoutingFormClass, sizeof(ListFullMessage),
    [](KeyRouters::KeyRoutingFormKitClass& c) {
      c.Init = message_init;
      c.Mark = message_mark;
    });

}  // namespace MultiMedia

void ListFullMessage_SetText(MultiMedia::ListFullMessage* self, const KitLangText* text) {
  record(self, "SetText");
  kit_text_set_lang(self->Message, text);
}
