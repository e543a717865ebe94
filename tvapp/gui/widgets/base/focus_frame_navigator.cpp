// The focus frame's and the navigator's group classes.
#include "tvapp/gui/widgets/base/focus_frame.h"
#include "tvapp/gui/widgets/base/navigator.h"
#include "tvapp/gui/widgets/base/widget_class.h"

namespace FocusFrame {
// Built straight on Core::GroupClass with no setup step, so the name and the size are all it
// brings. SkinBin::FocusFrameClass names it as its base class.
KitClass FocusFrameClassClass =
    widget_class<KitClass>("FocusFrame::FocusFrameClass", &Core::GroupClass, sizeof(FocusFrameClass));
}  // namespace FocusFrame

namespace Navigator {

namespace {
// The body is looked up through kit_op, so a subclass's table, such as SkinBin::Navigator's, can
// put its own in place; a null result is skipped and leaves the flag as it was. The cast keeps the
// low byte: 1 stays 1, but 0x100 would arrive as 0.
template <typename F>
void call(NavigatorClass* n, F NavigatorKitClass::* op, uint32_t on) {
  if (auto f = kit_op(n, op, &NavigatorClassClass)) f(n, static_cast<uint8_t>(on));
}
}  // namespace

void NavigatorClass::SetUpArrow(uint32_t on) { call(this, &NavigatorKitClass::OnSetUpArrow, on); }
void NavigatorClass::SetDownArrow(uint32_t on) { call(this, &NavigatorKitClass::OnSetDownArrow, on); }
void NavigatorClass::SetLeftArrow(uint32_t on) { call(this, &NavigatorKitClass::OnSetLeftArrow, on); }
void NavigatorClass::SetRightArrow(uint32_t on) { call(this, &NavigatorKitClass::OnSetRightArrow, on); }
// The four bodies store the flag and touch no view. SkinBin::Navigator's versions call them first,
// then show or hide the arrow.
void NavigatorClass::OnSetUpArrow(XObject* self, uint8_t on) { static_cast<NavigatorClass*>(self)->UpArrow = on; }
void NavigatorClass::OnSetDownArrow(XObject* self, uint8_t on) { static_cast<NavigatorClass*>(self)->DownArrow = on; }
void NavigatorClass::OnSetLeftArrow(XObject* self, uint8_t on) { static_cast<NavigatorClass*>(self)->LeftArrow = on; }
void NavigatorClass::OnSetRightArrow(XObject* self, uint8_t on) { static_cast<NavigatorClass*>(self)->RightArrow = on; }

NavigatorKitClass NavigatorClassClass = widget_class<NavigatorKitClass>(
    "Navigator::NavigatorClass", &Core::GroupClass, sizeof(NavigatorClass), [](NavigatorKitClass& c) {
      c.OnSetUpArrow = NavigatorClass::OnSetUpArrow;
      c.OnSetDownArrow = NavigatorClass::OnSetDownArrow;
      c.OnSetLeftArrow = NavigatorClass::OnSetLeftArrow;
      c.OnSetRightArrow = NavigatorClass::OnSetRightArrow;
    });

}  // namespace Navigator
