// The browser's views not built yet: none at present. A view not built yet is a recording stand-in of its own class
// (its name ends in "(stand-in)"), kept in multimedia_pending.cpp: every
// operation the browser calls records its call in the journal of empty steps
// (platform/steps/step_journal.h) under the view's own name and does the
// least the browser relies on. Building a view moves it into its own file.
#pragma once

#include <cstdint>

#include "tvapp/gui/data/media_lists.h"
#include "tvapp/gui/multimedia/media_browser.h"
#include "tvapp/gui/multimedia/music_list.h"
#include "tvapp/gui/multimedia/music_panel.h"
#include "tvapp/gui/multimedia/music_player.h"
#include "tvapp/gui/widgets/media/skin_file_browser.h"
