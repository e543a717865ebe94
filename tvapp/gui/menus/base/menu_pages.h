// The menu pages not built yet: none at present (every page the manager's
// tables name is built). A page not built yet would be
// a recording stand-in of its class here (a `SkinBin::Menu` page whose class
// name ends in "(stand-in)"), recording its making in the journal of empty
// steps (platform/steps); building it moves it into its own file. The
// manager makes every page through `MenuPages_New` and fills the back slot
// of the pages that have one through `MenuPages_SetBack`.
#pragma once

#include "tvapp/gui/kit/kit_signal.h"
#include "tvapp/gui/menupage/menu.h"

// A new page of `cls` (no owner), its making recorded ("<class>::Create").
Menu::MenuClass* MenuPages_New(Menu::MenuKitClass* cls);
// The back slot of the pages that have one (the PIN pages', the caption style page's, the manual scan page's).
void MenuPages_SetBack(Menu::MenuClass* page, const KitSlot& back);
