// The find-channel dialog, the one view of the application root's screens not built yet (see guiapp_pending.h).
#include "tvapp/gui/app/guiapp_pending.h"

// clang-format off
namespace FindChannel { KitClass FindChannelDlgClass = Pending::StandInClass("FindChannel::FindChannelDlg (stand-in)"); }
// clang-format on
