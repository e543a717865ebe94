// The view the application root's screens may open that is not built yet: the find-channel dialog, which no screen
// of the set opens (the screens test for it). Until it is built it is a recording stand-in view (stand_in_view.h),
// kept in guiapp_pending.cpp; building it moves it from there into its own file.
#pragma once

#include "tvapp/gui/app/stand_in_view.h"

// clang-format off
namespace FindChannel { extern KitClass FindChannelDlgClass; }
// clang-format on
