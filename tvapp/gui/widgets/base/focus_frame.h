// The focus frame's group class: a bitmap frame a form moves around its
// focused control (its skinned template and look are SkinBin::FocusFrame,
// skin_button.h). It adds nothing to the group.
#pragma once

#include "tvapp/gui/kit/kit_view.h"

namespace FocusFrame {

struct FocusFrameClass : Core::Group {};
extern KitClass FocusFrameClassClass;

}  // namespace FocusFrame
