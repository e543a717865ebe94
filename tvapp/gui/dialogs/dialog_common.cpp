// What the dialogs' units share (dialog_common.h).
#include "tvapp/gui/dialogs/dialog_common.h"

namespace dialogs {

void remove_from_owner(Core::View* view) {
  if (!view) return;
  if (view->closed.method) kit_raise(view->closed, view);
  if (view->parent) kit_group_remove(view);
}

}  // namespace dialogs
