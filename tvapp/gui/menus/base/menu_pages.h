// How the menu manager makes its pages: every page through `MenuPages_New`,
// its making recorded in the journal of steps (platform/steps) as
// "<class>::Create", and the back slot of the pages that have one filled
// through `MenuPages_SetBack`.
#pragma once

#include "tvapp/gui/kit/kit_signal.h"
#include "tvapp/gui/menupage/menu.h"

// A new page of `cls` (no owner), its making recorded ("<class>::Create").
Menu::MenuClass* MenuPages_New(Menu::MenuKitClass* cls);
// The back slot of the pages that have one (the PIN pages', the caption style page's, the manual scan page's).
void MenuPages_SetBack(Menu::MenuClass* page, const KitSlot& back);
