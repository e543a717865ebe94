// Test support of the parental screens (parental_testing.h).
#include "tvapp/gui/dialogs/parental_testing.h"

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/kit/kit_loop.h"

namespace parentaltest {

Slots g_slots;

namespace {

void count_accepted(XObject*, XObject* sender) {
  ++g_slots.accepted;
  g_slots.sender = sender;
}
void count_rejected(XObject*, XObject* sender) {
  ++g_slots.rejected;
  g_slots.sender = sender;
}
void count_closed(XObject* owner, XObject* sender) {
  ++g_slots.closed;
  static_cast<MainApp::ActiveApp*>(owner)->Remove(static_cast<Core::View*>(sender));
}

}  // namespace

void ParentalBoard::SetUp() {
  screentest::ScreenBoard::SetUp();
  g_slots = {};
}

MainApp::Root* ParentalBoard::open(const std::string& file) {
  if (!start(file)) return nullptr;
  key(kKeyClear);  // CLEAR: the TV screen is made for the first key
  return app_->activeApp ? app_ : nullptr;
}

void ParentalBoard::type(const std::string& digits) {
  for (char c : digits) key(static_cast<uint16_t>(10 + (c - '0')));
}

void ParentalBoard::show_modal(Core::View* view) {
  MainApp::ActiveApp* a = app_->activeApp;
  view->closed = kit_slot(a, count_closed);
  a->Add(view);
  kit_modal_begin(view);
  kit_pass();
}

ChangePIN::PinData* ParentalBoard::record() {
  auto* r = static_cast<ChangePIN::PinData*>(kit_new(&ChangePIN::PinDataClass, nullptr));
  r->AttachStore(app_->settings);
  r->OnAccepted = kit_slot(r, count_accepted);
  r->OnRejected = kit_slot(r, count_rejected);
  return r;
}

bool ParentalBoard::shown(const Core::View* view) const { return holds(app_->activeApp, view); }

std::string ParentalBoard::text(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out.push_back(static_cast<char>(kit_string_at(s, i)));
  return out;
}

}  // namespace parentaltest
