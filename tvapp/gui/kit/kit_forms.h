// The kit's form classes: `Forms::Ctrl`, a focusable group with an enabled
// flag and the row-data pair (GetData, SetData) by which a list hands its
// items to its rows; `Forms::Form`, a control whose group remembers its
// focused child across focus changes; `Forms::ListForm`, a form whose
// controls are its rows, bound to the items its class supplies (GetItem)
// from the top item down, again after each scroll or update.
//
// A control's own handling of events consumes nothing: it hands every
// event to its owner (kit_pass_to_owner) and answers the owner's answer.
//
// Focus moves between a group's controls (its children that are controls)
// in their adding order to the nearest one that is visible, focusable and
// enabled, without wrapping at either end. A list's update binds every row at once; a deferred update
// (kit_list_invalidate) is run once by the pass's delivery step however
// often it was asked for. With `KeepFocusedRow` set the focus stays on its
// row while the items move through the rows; clear, it follows its item to
// the row that shows it now, and stays on its row when the item left them.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_view.h"
#include "tvapp/gui/kit/kit_views.h"

namespace Forms {

// Descriptors of Ctrl and the classes derived from it.
struct CtrlKitClass : KitClass {
  XObject* (*GetData)(XObject* self);                 // the row's item (none by default)
  XObject* (*SetData)(XObject* self, XObject* item);  // binds an item; answers it (stores nothing by default)
};

struct Ctrl : Core::Group {
  uint8_t Enabled;  // 1 at Init
  uint8_t pad[3];
};
extern CtrlKitClass CtrlClass;

struct Form : Ctrl {};
extern CtrlKitClass FormClass;

// A scroll indicator: its image (a stored bitmap at the bounds' top-left
// corner) is drawn while `State` is on (1 at Init) and the view is visible.
// A list form registered with it switches the state on while there is more
// to scroll in its direction.
struct ImageIndicator : Core::View {
  const Resources::Bitmap* Image;
  uint8_t State;
  uint8_t pad[3];
};
extern KitClass ImageIndicatorClass;

struct ListFormKitClass : CtrlKitClass {
  XObject* (*GetItem)(XObject* self, int32_t index);  // the item of index 0 to ItemCount - 1
};

struct ListForm : Form {
  int32_t ItemCount;
  int32_t TopItem;  // the item of the first row
  uint8_t KeepFocusedRow;
  uint8_t UpdatePending;
  uint8_t pad2[2];
  ImageIndicator* UpperIndicator;  // on while items lie above the first row
  ImageIndicator* LowerIndicator;  // on while items lie below the last row
};
extern ListFormKitClass ListFormClass;

}  // namespace Forms

// The row-data pair of a control (its class's operations).
XObject* kit_ctrl_get_data(Forms::Ctrl* ctrl);
XObject* kit_ctrl_set_data(Forms::Ctrl* ctrl, XObject* item);
void kit_ctrl_enable(Forms::Ctrl* ctrl, int enabled);
// Whether the view is a control that can take the focus: visible, focusable and enabled.
int kit_can_focus(const Core::View* view);
// The nearest control of `group` that can take the focus, after (forward) or
// before the group's focused child in adding order; with no focused child
// the first (or last) one. Null at either end: no wrap.
Core::View* kit_next_focusable(Core::Group* group, int forward);
// Moves the group's focus to that child; 0 when there was none (nothing changes).
int kit_focus_next(Core::Group* group, int forward);

// The directions of a move by geometry.
enum class KitDirection { kUp, kDown, kLeft, kRight };
// The control of `group` nearest to its focused child in `direction`: of
// the controls that can take the focus and lie wholly beyond the focused
// child's edge on that side, the one whose gap to that edge plus twice the
// offset between the two centres across the direction is least (the first
// in adding order of equals). Null without a focused child or such a control.
Core::View* kit_nearest_focusable(Core::Group* group, KitDirection direction);
// Moves the group's focus to that control; 0 when there was none (nothing changes).
int kit_focus_toward(Core::Group* group, KitDirection direction);

// The list's rows: its controls in adding order.
int32_t kit_list_rows(Forms::ListForm* list);
Forms::Ctrl* kit_list_row(Forms::ListForm* list, int32_t index);
// Binds each row to item TopItem + its index (none past the last item).
void kit_list_update(Forms::ListForm* list);
// Asks for an update in the pass's delivery step.
void kit_list_invalidate(Forms::ListForm* list);
// Registers the list's indicators (either may be none) and sets their states at once.
void kit_list_set_indicators(Forms::ListForm* list, Forms::ImageIndicator* upper, Forms::ImageIndicator* lower);
Forms::ImageIndicator* kit_image_indicator(XObject* owner, const KitRect& bounds, const Resources::Bitmap* image);
void kit_indicator_set_state(Forms::ImageIndicator* indicator, uint8_t state);
// Sets the item count and the top item (kept within the items) and updates at once.
void kit_list_set_items(Forms::ListForm* list, int32_t count, int32_t top);
