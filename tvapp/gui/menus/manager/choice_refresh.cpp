// The manager's refresh of the category list's row after a choice page
// changed a value: one table from the page's class to the list's class and
// the list's refresh of the row that leads to the page.
#include <iterator>

#include "tvapp/gui/menus/categories/audio_menu.h"
#include "tvapp/gui/menus/categories/channel_menu.h"
#include "tvapp/gui/menus/setup/choice_list_menus.h"
#include "tvapp/gui/menus/audio/equalizer_menu.h"
#include "tvapp/gui/menus/base/menu_system.h"
#include "tvapp/gui/menus/categories/input_choice_menus.h"
#include "tvapp/gui/menus/channel/favorite_menus.h"
#include "tvapp/gui/menus/base/menu_pages.h"
#include "tvapp/gui/menus/parental/parental_menu.h"
#include "tvapp/gui/menus/picture/picture_menu.h"
#include "tvapp/gui/menus/setup/setup_menus.h"

namespace {

using Page = Menu::MenuClass;
using Refresh = void (*)(Page* pane);

// Turns a PictureMenuSTB member function into the plain function pointer that ChoiceRow stores.
// The member is a template argument, so each row of the table gets a function of its own: the
// entries for UpdateAspectItem and UpdateGameModeItem hold two different pointers, and nothing has
// to be passed along at call time.
template <void (MenuSystem::PictureMenuSTB::*kUpdate)()>
void picture_row(Page* pane) {
  // The member is called only when the checked cast yields a PictureMenuSTB, so a pane of another
  // class is left as it is.
  if (auto* p = kit_as<MenuSystem::PictureMenuSTB>(pane, MenuSystem::PictureMenuSTBClass)) (p->*kUpdate)();
}
// The same adapter written out for the one parental row, since RefreshUnrated belongs to
// ParentalMenu and not to PictureMenuSTB.
void unrated_row(Page* pane) {
  if (auto* p = kit_as<MenuSystem::ParentalMenu>(pane, MenuSystem::ParentalMenuClass)) p->RefreshUnrated();
}

// One link from a choice page to the row that shows its value. OnChoiceChanged walks the table
// from the top and stops at the first page class that matches, so a class that also counts as
// another listed class has to stand before it. A new choice page needs an entry here, and the
// asserted size changes with it.
struct ChoiceRow {
  const KitClass* page;  // the choice page that signalled
  const KitClass* pane;  // the category list it belongs to
  Refresh refresh;       // the list's refresh of the page's row
};

// clang-format off
const ChoiceRow kChoiceRows[] = {
    {&MenuSystem::LanguageMenuClass, &MenuSystem::SetupMenuClass, MenuSystem_SetupMenu_RefreshLanguage},
    {&MenuSystem::AspectRatioMenuClass, &MenuSystem::PictureMenuSTBClass, picture_row<&MenuSystem::PictureMenuSTB::UpdateAspectItem>},
    {&MenuSystem::DynamicContrastMenuClass, &MenuSystem::PictureMenuSTBClass, picture_row<&MenuSystem::PictureMenuSTB::UpdateDynamicContrastItem>},
    {&MenuSystem::FleshToneMenuClass, &MenuSystem::PictureMenuSTBClass, picture_row<&MenuSystem::PictureMenuSTB::UpdateFleshToneItem>},
    {&MenuSystem::BlueStretchMenuClass, &MenuSystem::PictureMenuSTBClass, picture_row<&MenuSystem::PictureMenuSTB::UpdateBlueStretchItem>},
    {&MenuSystem::GameModeMenuClass, &MenuSystem::PictureMenuSTBClass, picture_row<&MenuSystem::PictureMenuSTB::UpdateGameModeItem>},
    {&MenuSystem::DigitalAudioMenuClass, &MenuSystem::AudioMenuSTBClass, MenuSystem::DigitalAudioMenu::ShowStateOnCategory},
    {&MenuSystem::AnalogAudioMenuClass, &MenuSystem::AudioMenuSTBClass, MenuSystem_AudioMenuSTB_ShowAnalogAudioState},
    {&MenuSystem::LevelSetMenuClass, &MenuSystem::AudioMenuSTBClass, MenuSystem_AudioMenuSTB_ShowLevelSetState},
    {&MenuSystem::AdvancedAudioMenuClass, &MenuSystem::AudioMenuSTBClass, MenuSystem_AudioMenuSTB_ShowAdvancedAudioState},
    {&MenuSystem::SRSMenuClass, &MenuSystem::AudioMenuSTBClass, MenuSystem_AudioMenuSTB_ShowSurroundState},
    {&MenuSystem::TruVolumeMenuClass, &MenuSystem::AudioMenuSTBClass, MenuSystem_AudioMenuSTB_ShowTruVolumeState},
    {&MenuSystem::EqualizerMenuClass, &MenuSystem::AudioMenuSTBClass, MenuSystem_AudioMenuSTB_ShowEqualizerState},
    {&MenuSystem::OpticalOutMenuClass, &MenuSystem::AudioMenuSTBClass, MenuSystem::OpticalOutMenu::ShowStateOnCategory},
    {&MenuSystem::TunerMenuClass, &MenuSystem::ChannelMenuClass, MenuSystem::TunerMenu::ShowStateOnCategory},
    {&MenuSystem::AdditiveScanMenuClass, &MenuSystem::ChannelMenuClass, MenuSystem::ChannelMenu::RefreshAdditiveScanState},
    {&MenuSystem::FAV1MenuClass, &MenuSystem::ChannelMenuClass, MenuSystem::ChannelMenu::RefreshFavoriteName1},
    {&MenuSystem::FAV2MenuClass, &MenuSystem::ChannelMenuClass, MenuSystem::ChannelMenu::RefreshFavoriteName2},
    {&MenuSystem::FAV3MenuClass, &MenuSystem::ChannelMenuClass, MenuSystem::ChannelMenu::RefreshFavoriteName3},
    {&MenuSystem::CCModeMenuClass, &MenuSystem::CaptionMenuClass, MenuSystem_CaptionMenu_RefreshCCMode},
    {&MenuSystem::AnalogCaptionMenuClass, &MenuSystem::CaptionMenuClass, MenuSystem_CaptionMenu_RefreshBasicCC},
    {&MenuSystem::DTVCaptionMenuClass, &MenuSystem::CaptionMenuClass, MenuSystem_CaptionMenu_RefreshAdvancedCC},
    {&MenuSystem::CCPreferenceMenuClass, &MenuSystem::CaptionMenuClass, MenuSystem_CaptionMenu_RefreshCCPreference},
    {&MenuSystem::UnratedShowMenuClass, &MenuSystem::ParentalMenuClass, unrated_row},
};
// clang-format on
static_assert(std::size(kChoiceRows) == 24, "one row per choice page class");

}  // namespace

// Runs when a choice page signals that its value changed; open_right and OpenCategory bind it to
// OnValueChanged. With the picture list on the left, a change in AspectRatioMenu matches the
// second entry and runs UpdateAspectItem on that list. A sender that matches no entry, such as
// MusicMenuSTB, falls out of the loop without effect.
void MenuSystem::MenuSystem::OnChoiceChanged(XObject* self, XObject* sender_page) {
  // The receiver is checked here, unlike in the manager's other slots, which cast without a test.
  auto* m = kit_as<::MenuSystem::MenuSystem>(self, ::MenuSystem::MenuSystemClass);
  if (!m || !sender_page) return;
  for (const ChoiceRow& r : kChoiceRows) {
    // The sender selects the entry, not the page now in RightPage.
    if (!kit_is(sender_page, r.page)) continue;
    // The first class the page is one of decides; a list of another class changes nothing.
    if (m->LeftPage && kit_is(m->LeftPage, r.pane)) r.refresh(m->LeftPage);
    return;
  }
}
