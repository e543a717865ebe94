// The media browser and the panels' base (media_browser.h).
#include "tvapp/gui/multimedia/media_browser.h"

#include <cstdio>
#include <vector>

#include "multimedia_skin.h"
#include "multimedia_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/main_screen.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_forms.h"
#include "tvapp/gui/kit/kit_keys.h"
#include "tvapp/gui/multimedia/folder_view.h"
#include "tvapp/gui/multimedia/media_settings.h"
#include "tvapp/gui/multimedia/music_list.h"
#include "tvapp/gui/multimedia/music_panel.h"
#include "tvapp/gui/multimedia/list_full_message.h"
#include "tvapp/gui/multimedia/photo_grid.h"
#include "tvapp/gui/multimedia/photo_viewer.h"
#include "tvapp/gui/multimedia/music_player.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_media_skin.h"
#include "widget_skin.h"

using MultiMedia::FullScreenViewer;
using MultiMedia::ListFullMessage;
using MultiMedia::MediaBrowser;
using MultiMedia::MediaBrowserPanel;
using MultiMedia::MediaSettingsClass;
using MultiMedia::MusicList;
using MultiMedia::MusicPlayer;
using MultiMedia::PhotoGrid;

namespace {

// The keys the browser hands its owner.
constexpr uint16_t kOwnerKeys[] = {kKeyEnter,      kKeyMenu, kKeyPicture, kKeyClear, kKeyVolumeUp,
                                   kKeyVolumeDown, kKeyView, kKeyInput,   kKeyMute,  kKeySleep};
// The transport keys the panels offer to the owner's children (the music player).
constexpr uint16_t kTransportKeys[] = {kKeyPlay,        kKeyPause, kKeyStop, kKeyFastBackward,
                                       kKeyFastForward, kKeyPrev,  kKeyNext};

// The cast is unchecked. It serves the class slots and bound handlers, whose object is known to be
// a browser; MediaBrowser::Of is the checked way from an arbitrary view.
MediaBrowser* as_browser(XObject* self) { return static_cast<MediaBrowser*>(self); }
MediaBrowserPanel* as_panel(XObject* self) { return static_cast<MediaBrowserPanel*>(self); }

template <size_t N>
bool among(uint16_t code, const uint16_t (&codes)[N]) {
  for (uint16_t c : codes) {
    if (c == code) return true;
  }
  return false;
}

MultiMedia::MediaSettingsClass* settings() { return MediaSettingsClass::Get(); }
const KitLangText* lang(uint32_t first) { return MediaSettings_LangText(first); }

void trace(const char* line) { gui_console("trace: %s\n", line); }

// A list the last scan filled up while no browser was open (the main
// screen's flag): the list-full notice, once.
void tell_list_full(MultiMedia::MediaBrowser* b, uint8_t& full, uint32_t text) {
  if (!full) return;
  // The flag is a reference into the owner, so clearing it here keeps the next browser that opens
  // from telling the same event again.
  full = 0;
  ListFullMessage::Show(b, lang(text));
}

// The four resets the browser writes straight into the store.
void reset_stored_folders() {
  // SetMediaType calls this before the Build methods load the settings, so that with no medium the
  // new view starts at the root folder with folder view off. Without a root or a store nothing is
  // written.
  MainApp::Root* root = MainApp::Root::Get();
  PersistentData::PersistentData* st = root ? root->settings : nullptr;
  if (!st) return;
  st->SetValue(MediaSettings_Text(kMultimediaTexts_KEY_PHOTO_FOLDER), MediaSettings_RootPath());
  st->SetValue(MediaSettings_Text(kMultimediaTexts_KEY_MUSIC_FOLDER), MediaSettings_RootPath());
  st->SetValue(MediaSettings_Text(kMultimediaTexts_KEY_PHOTO_FOLDER_VIEW), MediaSettings_FalseText());
  st->SetValue(MediaSettings_Text(kMultimediaTexts_KEY_MUSIC_FOLDER_VIEW), MediaSettings_FalseText());
}

// Moves the top edge alone, so the bottom stays and the height changes. The help text, for
// example, keeps its bottom at 530 wherever the panel above it ends.
void set_top(Core::View* v, int32_t top) {
  KitRect b = v->bounds;
  b.y1 = top;
  kit_set_bounds(v, b);
}
// The right edge stays, so a view moved right becomes narrower. This is how the music list makes
// room for the folder column.
void set_left(Core::View* v, int32_t left) {
  KitRect b = v->bounds;
  b.x1 = left;
  kit_set_bounds(v, b);
}

// The music list keeps or reloads its rows on enabling; the photo grid lays itself out on enabling and
// clears its thumbnails on disabling.
void ctrl_enable(Core::View* v, int on) {
  // The list and the grid are tried before the general control because enabling them has to run
  // their own methods. A view that is no control at all is left alone.
  if (auto* list = kit_as<MultiMedia::MusicList>(v, MultiMedia::MusicListClass)) {
    list->SetEnabled(on);
  } else if (auto* grid = kit_as<MultiMedia::PhotoGrid>(v, MultiMedia::PhotoGridClass)) {
    grid->OnSetEnabled(on ? 1 : 0);
  } else if (v && kit_is(v, &Forms::CtrlClass)) {
    kit_ctrl_enable(static_cast<Forms::Ctrl*>(v), on);
  }
}
// A missing view and one that is no control both count as disabled, which lets HidePanels skip
// them.
bool ctrl_enabled(const Core::View* v) {
  return v && kit_is(v, &Forms::CtrlClass) && static_cast<const Forms::Ctrl*>(v)->Enabled;
}

// A view without a parent is ignored, so one that has already been removed can be passed again.
void remove_view(Core::View* v) {
  if (v && v->parent) kit_group_remove(v);
}

// The four setting resets of a medium's insertion or removal, with the music list's left edge put back.
void reset_folders(MediaBrowser* b) {
  MultiMedia::MediaSettingsClass* s = settings();
  // The left edge needs putting back only if folder view was on, since BuildMusicView shifts the
  // list just in that case. The flag is therefore tested before it is cleared.
  if (MediaSettingsClass::GetMusicFolderView(s)) {
    MediaSettingsClass::SetMusicFolderView(s, 0);
    if (b->Content && b->MediaType == kMediaTypeMusic) set_left(b->Content, kContentLeft);
  }
  MediaSettingsClass::SetPhotoFolderView(s, 0);
  MediaSettingsClass::SetMusicFolder(s, MediaSettings_RootPath());
  MediaSettingsClass::SetPhotoFolder(s, MediaSettings_RootPath());
}

// ---- The panel base ------------------------------------------------------------------------------

// The panels' button look at `r`, on the panel's navigator.
void dress_panel_look(SkinBin::Button* b, MediaBrowserPanel* p, const KitRect& r) {
  kit_set_bounds(b, r);
  b->Navigator = p->PanelNavigator;
  b->Selected = 1;
  b->SetColorSelected(kPanelSelectedColour);
  b->SetColorFocused(kPanelFocusedColour);
  b->SetCaptionAlignment(1);
  b->SetFrameFocused(&kSkinFocusFrame);
  b->SetFrameSelected(&kSkinPadButtonFrame);
  b->SetFont(&kSkinBook20);
}

// The look is kept apart from the navigation flags because NewButton shares it but sets up and
// right, where these buttons get down and right.
void dress_panel_button(SkinBin::Button* b, MediaBrowserPanel* p, const KitRect& r) {
  dress_panel_look(b, p, r);
  b->SetNavDown(1);
  b->SetNavRight(1);
}

Views::Text* panel_label(MediaBrowserPanel* p, const KitRect& r, uint32_t text) {
  Views::Text* t = kit_text_view(p, r, &kSkinBook20, nullptr);
  kit_text_set_colour(t, kPanelLabelColour);
  kit_text_set_align(t, 0, 1);
  kit_text_set_lang(t, lang(text));
  return t;
}

// The slot's receiver is the button itself, so the panel is found as its owner. Of gives null for
// an owner of another class and the press then does nothing.
void on_folder_button(XObject* self, XObject*) {
  XObject* panel = kit_owner(self);
  if (MediaBrowserPanel* p = MediaBrowserPanel::Of(panel)) MediaBrowserPanel::OpenFolderView(p);
}
void on_order_button(XObject* self, XObject*) {
  MediaBrowserPanel* p = MediaBrowserPanel::Of(kit_owner(self));
  if (!p) return;
  // The operation is looked up in the panel's own class, so a content panel's dialog opens rather
  // than the empty base body.
  if (auto op = kit_op(p, &MultiMedia::MediaBrowserPanelKitClass::OpenOrderDialog, &MultiMedia::MediaBrowserPanelClass))
    op(p);
}

}  // namespace

void MediaBrowserPanel::Init(XObject* self) {
  MediaBrowserPanel* p = as_panel(self);
  // IsPhoto decides which folder setting the caption is read from and is handed to the folder-view
  // pop-up. It starts on photos, so a panel for music has to clear it.
  p->IsPhoto = 1;
  p->PanelNavigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, p));
  kit_set_bounds(p->PanelNavigator, {550, 0, 814, 54});
  kit_view_show(p->PanelNavigator, 0);
  p->FolderButton = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, p));
  dress_panel_button(p->FolderButton, p, {73, 36, 200, 66});
  p->FolderButton->SetNavUp(1);
  // The caption starts as the root folder's text. BaseOpenFolderView later compares the caption
  // with this very text to tell whether a real folder name is shown.
  p->FolderButton->SetCaption(kit_lang_text(*lang(kMultimediaTexts_ROOT_FOLDER_0)));
  p->FolderButton->OnActivate = kit_slot(p->FolderButton, on_folder_button);
  p->FolderLabel = panel_label(p, {10, 35, 70, 65}, kMultimediaTexts_FOLDER_LABEL_0);
  p->OrderButton = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, p));
  dress_panel_button(p->OrderButton, p, {73, 1, 200, 31});
  p->OrderButton->SetCaption(kit_lang_text(*lang(kMultimediaTexts_ORDER_CAPTION_0)));
  p->OrderButton->HelpText = kit_lang_text(*lang(kMultimediaTexts_ORDER_HELP_0));
  p->OrderButton->OnActivate = kit_slot(p->OrderButton, on_order_button);
  p->OrderLabel = panel_label(p, {10, 0, 70, 30}, kMultimediaTexts_ORDER_LABEL_0);
  kit_set_bounds(p, {0, 0, 212, 150});
}

// The caption was stored in the button as a finished string, so it is fetched again here, by the
// same path as a change of the folder-view flag.
void MediaBrowserPanel::ReInit(XObject* self) {
  MediaBrowserPanel* p = as_panel(self);
  if (kit_ref_bound(p->FolderViewRef)) MediaBrowserPanel::OnFolderViewChanged(p, nullptr);
}

void MediaBrowserPanel::Done(XObject* self) {
  MediaBrowserPanel* p = as_panel(self);
  p->OrderRef = {};
  p->FolderViewRef = {};
  p->ActivitySlot = {};
}

void MediaBrowserPanel::Mark(XObject* self) {
  MediaBrowserPanel* p = as_panel(self);
  kit_mark(p->PanelNavigator);
  kit_mark(p->FolderButton);
  kit_mark(p->FolderLabel);
  kit_mark(p->OrderButton);
  kit_mark(p->OrderLabel);
  kit_ref_mark(p->OrderRef);
  kit_ref_mark(p->FolderViewRef);
  kit_mark(p->ActivitySlot.receiver);
}

// Handles presses only; everything else goes straight to the owner. Volume and mute are passed on
// before the activity slot is raised and so do not count as user activity, and neither do the
// transport keys, which are offered to the owner's children. Any other key except up and down
// counts as activity and still goes to the owner.
int32_t MediaBrowserPanel::HandleEvent(XObject* self, XObject* event) {
  MediaBrowserPanel* p = as_panel(self);
  Core::KeyEvent* k = kit_pressed_key(event);
  if (!k) return kit_pass_to_owner(self, event);
  switch (k->Code) {
    case kKeyUp:
    case kKeyDown:
      // A hidden panel can still be asked to handle keys, as ShowEmptyMessage focuses it after
      // deactivating it. Up and down are then consumed without moving anything.
      if (p->visible) {
        kit_focus_next(p, k->Code == kKeyDown);
        kit_raise(p->ActivitySlot, p);
      }
      return 1;
    case kKeyVolumeUp:
    case kKeyVolumeDown:
    case kKeyMute: return kit_pass_to_owner(self, event);
    default: break;
  }
  if (among(k->Code, kTransportKeys)) return MediaBrowser::HandOnTransportKey(self, event);
  kit_raise(p->ActivitySlot, p);
  return kit_pass_to_owner(self, event);
}

// The base runs first and its result is returned. On gaining the focus the panel clears the
// browser's help line, so that a text written for an item of the content does not linger beside
// the panel's buttons.
int32_t MediaBrowserPanel::OnFocusChanged(XObject* self, uint8_t focused) {
  const int32_t r = KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  if (focused) {
    if (MediaBrowser* b = kit_as<MediaBrowser>(kit_owner(self), MultiMedia::MediaBrowserClass))
      kit_text_set(b->HelpText, nullptr);
  }
  return r;
}

// The base's order, settings and viewer slots do nothing: the content panels give them their bodies.
void MediaBrowserPanel::OrderChanged(XObject*, XObject*) {}
void MediaBrowserPanel::OpenOrderDialog(XObject*) {}
void MediaBrowserPanel::OpenSettings(XObject*) {}
void MediaBrowserPanel::StartViewer(XObject*) {}

namespace {

// ---- The browser -------------------------------------------------------------------------------

Views::MultilineText* grey_text(MediaBrowser* b, const KitRect& r) {
  Views::MultilineText* t = kit_multiline_view(b, r, &kSkinBook20, nullptr);
  kit_text_set_colour(t, kBrowserGreyText);
  return t;
}

}  // namespace

// Creates the fixed views that both media types share. The Build methods later insert the panel
// relative to Divider and the content relative to PlayerBack, so these two have to exist from here
// on. The scan text, the message and the player background start hidden and are shown by the
// events that need them.
void MediaBrowser::Init(XObject* self) {
  MediaBrowser* b = as_browser(self);
  b->MediaType = kMediaTypeNone;
  b->LeftBackground = kit_rectangle(b, {0, 0, 235, 540}, kLeftBackgroundColour);
  b->ScanText = grey_text(b, {20, 90, 207, 120});
  kit_view_show(b->ScanText, 0);
  b->HeaderImage = kit_image(b, {26, 10, 213, 120}, nullptr);
  b->Divider = kit_frame_view(b, {233, 0, 252, 540}, &kMediaDivider);
  b->RightBackground = kit_rectangle(b, {240, 0, 960, 540}, kRightBackgroundColour);
  b->MessageText = kit_multiline_view(b, {410, 205, 660, 250}, &kSkinBook20, nullptr);
  kit_text_set_colour(b->MessageText, 0xFFFFFFFF);
  kit_text_set_align(b->MessageText, 1, 1);
  kit_view_show(b->MessageText, 0);
  b->PlayerBack = static_cast<MultiMedia::PlayerBackground*>(kit_new(&MultiMedia::PlayerBackgroundClass, b));
  kit_set_bounds(b->PlayerBack, {240, 0, 960, 150});
  kit_view_show(b->PlayerBack, 0);
  b->HelpText = grey_text(b, {25, 380, 216, 530});
  // -1 means that no photo is current; OpenViewer tests for it before it takes the position over.
  b->Position = -1;
  kit_set_bounds(b, {0, 0, 960, 540});
}

void MediaBrowser::Done(XObject* self) {
  MediaBrowser* b = as_browser(self);
  // The handler is detached while PositionRef still names the property. Once the reference is
  // cleared there would be nothing left to detach from.
  kit_ref_detach(b->PositionRef, kit_slot(b, MediaBrowser::OnPositionChanged));
  b->PositionRef = {};
  b->MediaRemovedSlot = {};
  b->Owner = nullptr;
  b->Panel = nullptr;
  b->Content = nullptr;
  b->Player = nullptr;
  b->Viewer = nullptr;
  b->Column = nullptr;
}

void MediaBrowser::Mark(XObject* self) {
  MediaBrowser* b = as_browser(self);
  kit_mark(b->LeftBackground);
  kit_mark(b->ScanText);
  kit_mark(b->HeaderImage);
  kit_mark(b->Divider);
  kit_mark(b->RightBackground);
  kit_mark(b->MessageText);
  kit_mark(b->PlayerBack);
  kit_mark(b->HelpText);
  kit_mark(b->Owner);
  kit_mark(b->Panel);
  kit_mark(b->Content);
  kit_mark(b->Player);
  kit_mark(b->Viewer);
  kit_mark(b->Column);
  kit_ref_mark(b->PositionRef);
  kit_mark(b->MediaRemovedSlot.receiver);
}

namespace {

// A control character of a name (a line feed, a tab, C0, DEL or C1) as the
// help line shows it: a visible mark in its place, so that the line neither
// breaks nor hides it.
constexpr uint16_t kControlShownAs = '?';

// The ranges are half open: 0x0A, 0x7F and 0x85 are control characters, while 0x20 and 0xA0 are
// not.
bool is_control(uint16_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// Reads back what the line shows, so a name with replaced characters comes back with the marks in
// it.
Core::String* help_get(XObject* object) { return static_cast<Views::Text*>(object)->String; }
// The first loop stops at the first control character it meets, and a string without any is passed
// on as it is, with no copy. Otherwise each control character is replaced one for one, so the
// length stays the same: "a", tab, "b" becomes "a?b".
void help_set(XObject* object, Core::String* text) {
  const uint32_t n = kit_string_length(text);
  const uint16_t* chars = kit_string_chars(text);
  bool clean = true;
  for (uint32_t i = 0; clean && i < n; ++i) clean = !is_control(chars[i]);
  if (!clean) {
    std::vector<uint16_t> shown(chars, chars + n);
    for (uint16_t& c : shown)
      if (is_control(c)) c = kControlShownAs;
    text = kit_string(shown.data(), n);
  }
  kit_text_set(static_cast<Views::Text*>(object), text);
}

// The image keeps its top left corner and takes the size of the bitmap. At the initial corner (26,
// 10) a bitmap of 100 x 50 would end at (126, 60). The bitmap is read without a check, so it must
// not be null.
void show_header(MediaBrowser* b, const GenBitmapResource* bitmap) {
  kit_image_set(b->HeaderImage, bitmap);
  const KitRect r = b->HeaderImage->bounds;
  kit_set_bounds(b->HeaderImage,
                 {r.x1, r.y1, r.x1 + static_cast<int32_t>(bitmap->width), r.y1 + static_cast<int32_t>(bitmap->height)});
}

// Used by the music view and for slide-show music alike. The selection is left unbound because it
// differs: the music view binds the list's selected song, StartSlideshowMusic the browser's
// position.
MultiMedia::MusicPlayer* new_player(MediaBrowser* b) {
  auto* player = static_cast<MultiMedia::MusicPlayer*>(kit_new(&MultiMedia::MusicPlayerClass, b));
  kit_set_bounds(player, {250, 0, 854, 150});
  player->RepeatRef = MediaSettings_MusicRepeatRef();
  player->GapRef = MediaSettings_MusicGapRef();
  player->SetShuffleRef(MediaSettings_MusicShuffleRef());
  return player;
}

// The viewer is a child of the owner, not of the browser, so it can go while the pointer here is
// still set. A viewer that is no longer alive counts as none.
Core::View* viewer_of(MediaBrowser* b) { return b->Viewer && kit_alive(b->Viewer) ? b->Viewer : nullptr; }

}  // namespace

namespace MultiMedia {

MediaBrowserPanelKitClass MediaBrowserPanelClass =
    widget_class<MediaBrowserPanelKitClass>("MultiMedia::MediaBrowserPanel", &KeyRouters::KeyRoutingFormClass,
                                            sizeof(MediaBrowserPanel), [](MediaBrowserPanelKitClass& c) {
                                              c.Init = MediaBrowserPanel::Init;
                                              c.ReInit = MediaBrowserPanel::ReInit;
                                              c.Done = MediaBrowserPanel::Done;
                                              c.Mark = MediaBrowserPanel::Mark;
                                              c.HandleEvent = MediaBrowserPanel::HandleEvent;
                                              c.OnFocusChanged = MediaBrowserPanel::OnFocusChanged;
                                              // The slot holds the Base body because the plain
                                              // SetActive is the dispatcher that looks this slot
                                              // up; putting the dispatcher here would make it call
                                              // itself without end. The same goes for
                                              // OpenFolderView below.
                                              c.SetActive = MediaBrowserPanel::BaseSetActive;
                                              c.OpenOrderDialog = MediaBrowserPanel::OpenOrderDialog;
                                              c.OpenSettings = MediaBrowserPanel::OpenSettings;
                                              c.StartViewer = MediaBrowserPanel::StartViewer;
                                              c.OrderChanged = MediaBrowserPanel::OrderChanged;
                                              c.OpenFolderView = MediaBrowserPanel::BaseOpenFolderView;
                                            });

KeyRouters::KeyRoutingFormKitClass MediaBrowserClass =
    widget_class<KeyRouters::KeyRoutingFormKitClass>("MultiMedia::MediaBrowser", &KeyRouters::KeyRoutingFormClass,
                                                     sizeof(MediaBrowser), [](KeyRouters::KeyRoutingFormKitClass& c) {
                                                       c.Init = MediaBrowser::Init;
                                                       c.Done = MediaBrowser::Done;
                                                       c.Mark = MediaBrowser::Mark;
                                                       c.HandleEvent = MediaBrowser::HandleEvent;
                                                       // Taking over dispatch as well lets the browser look
                                                       // at an event before it is routed to a child;
                                                       // HandleEvent alone would see just what reaches the
                                                       // browser itself.
                                                       c.DispatchEvent = MediaBrowser::DispatchEvent;
                                                     });

}  // namespace MultiMedia

// ---- The panel's operations --------------------------------------------------------------------

MediaBrowserPanel* MediaBrowserPanel::Of(XObject* view) {
  return kit_as<MediaBrowserPanel>(view, MultiMedia::MediaBrowserPanelClass);
}

void MediaBrowserPanel::SetActive(MediaBrowserPanel* self, uint8_t active) {
  if (!self) return;
  if (auto op = kit_op(self, &MultiMedia::MediaBrowserPanelKitClass::SetActive, &MultiMedia::MediaBrowserPanelClass))
    op(self, active);
}

// The caption is refreshed only on showing, as the folder may have changed while the panel was
// hidden.
void MediaBrowserPanel::BaseSetActive(XObject* self, uint8_t active) {
  MediaBrowserPanel* p = as_panel(self);
  kit_view_show(p, active ? 1 : 0);
  if (active) MediaBrowserPanel::OnFolderViewChanged(p, nullptr);
}

void MediaBrowserPanel::SetFolderViewRef(const KitBoolRef& ref) {
  kit_ref_bind(FolderViewRef, ref, kit_slot(this, MediaBrowserPanel::OnFolderViewChanged));
}

void MediaBrowserPanel::SetOrderRef(const KitIntRef& ref) {
  // The handler is looked up in the panel's own class before binding, so a content panel's
  // OrderChanged is called and not the empty base one.
  auto op = kit_op(this, &MultiMedia::MediaBrowserPanelKitClass::OrderChanged, &MultiMedia::MediaBrowserPanelClass);
  kit_ref_bind(OrderRef, ref, kit_slot(this, op));
}

// With folder view on the button carries the general folder-view text, as the column shows where
// the user is. With it off the button names the folder of the panel's medium. Without a bound flag
// the caption stays as it was.
void MediaBrowserPanel::OnFolderViewChanged(XObject* self, XObject*) {
  MediaBrowserPanel* p = as_panel(self);
  if (!kit_ref_bound(p->FolderViewRef)) return;
  if (kit_ref_get(p->FolderViewRef)) {
    p->FolderButton->SetCaption(kit_lang_text(*lang(kMultimediaTexts_FOLDER_VIEW_0)));
    return;
  }
  MultiMedia::MediaSettingsClass* s = settings();
  Core::String* folder = p->IsPhoto ? MediaSettingsClass::GetPhotoFolder(s) : MediaSettingsClass::GetMusicFolder(s);
  p->FolderButton->SetCaption(Folder_DisplayName(folder));
}

void MediaBrowserPanel::OnDialogClosed(XObject* self, XObject* dialog) {
  (void)self;
  if (auto* v = kit_as<Core::View>(dialog, Core::ViewClass)) remove_view(v);
}

void MediaBrowserPanel::OpenFolderView(MediaBrowserPanel* self) {
  if (!self) return;
  if (auto op =
          kit_op(self, &MultiMedia::MediaBrowserPanelKitClass::OpenFolderView, &MultiMedia::MediaBrowserPanelClass))
    op(self);
}

void MediaBrowserPanel::BaseOpenFolderView(XObject* self) {
  MediaBrowserPanel* p = as_panel(self);
  // The pop-up becomes a child of the panel's owner, not of the panel, and without such a group
  // none is made.
  auto* owner = kit_as<Core::Group>(kit_owner(p), Core::GroupClass);
  if (!owner) return;
  auto* popup = static_cast<MultiMedia::FolderViewPopup*>(kit_new(&MultiMedia::FolderViewPopupClass, nullptr));
  if (!popup) return;
  // The pop-up shares the panel's reference, so its choice is written to the same setting that the
  // panel, the content and the browser follow.
  popup->FolderViewRef = p->FolderViewRef;
  popup->IsPhoto = p->IsPhoto;
  Core::String* caption = p->FolderButton->Caption;
  // The caption doubles as the folder's name, except when it is one of the two general texts. In
  // those cases no name is passed to the pop-up.
  if (!kit_string_equal(caption, kit_lang_text(*lang(kMultimediaTexts_FOLDER_VIEW_0))) &&
      !kit_string_equal(caption, kit_lang_text(*lang(kMultimediaTexts_ROOT_FOLDER_0)))) {
    popup->FolderName = caption;
  }
  const int32_t w = kit_view_width(popup);
  const int32_t h = kit_view_height(popup);
  // Centres the pop-up on the 960 x 540 canvas: one of 400 x 200 would get left 280, top 170,
  // right 680 and bottom 370.
  kit_set_bounds(popup, {(960 - w) / 2, (540 - h) / 2, (960 - w) / 2 + w, (540 - h) / 2 + h});
  // The close handler is bound before the modal state begins, so that a close from the first
  // moment on finds it and removes the pop-up from the owner.
  popup->closed = kit_slot(p, MediaBrowserPanel::OnDialogClosed);
  kit_group_add(owner, popup);
  kit_modal_begin(popup);
}

// ---- The browser's operations ------------------------------------------------------------------

MediaBrowser* MediaBrowser::Create(MainApp::ActiveApp* owner) {
  auto* b = static_cast<MediaBrowser*>(kit_new(&MultiMedia::MediaBrowserClass, owner));
  if (b) b->Owner = owner;
  return b;
}

// The walk starts at the view itself and goes up through the owners, so a browser finds itself and
// a view outside any browser gives null.
MediaBrowser* MediaBrowser::Of(XObject* view) {
  for (XObject* o = view; o; o = kit_owner(o)) {
    if (auto* b = kit_as<MediaBrowser>(o, MultiMedia::MediaBrowserClass)) return b;
  }
  return nullptr;
}

// Lets the grid, the music list and the folder column write the help line through help_set, which
// replaces control characters, without knowing the browser.
KitStringRef MediaBrowser::HelpTextRef() { return {HelpText, help_get, help_set}; }

// Asks the middleware afresh on each call. A failed query counts as no medium, the same as a
// successful one that reports zero.
bool MediaBrowser::IsMediaPresent() {
  int32_t present = 0;
  if (TMW_IsMediaPresent(&present) == 0 && present) {
    gui_console("TMW reports that media is present as %d\n", static_cast<int>(present));
    return true;
  }
  gui_console("TMW reports that media is not present\n");
  return false;
}

void MediaBrowser::SetPositionRef(const KitIntRef& ref) {
  kit_ref_bind(PositionRef, ref, kit_slot(this, MediaBrowser::OnPositionChanged));
}

// The value is copied into Position so that it outlives the view it came from. OnViewerClosed
// relies on this to put the grid on the photo last seen in the viewer.
void MediaBrowser::OnPositionChanged(XObject* self, XObject*) {
  MediaBrowser* b = as_browser(self);
  b->Position = kit_ref_get(b->PositionRef);
  gui_console("trace: media browser position %i\n", static_cast<int>(b->Position));
}

// Views that are already disabled are skipped, so calling this twice does not stop the player
// twice. The content is disabled but stays visible.
void MediaBrowser::HidePanels() {
  if (Player && ctrl_enabled(Player)) {
    // The music player's own hide: its song, gap and poll stop with it.
    if (auto* player = kit_as<MultiMedia::MusicPlayer>(Player, MultiMedia::MusicPlayerClass)) {
      player->SetVisible(0);
    } else {
      kit_view_show(Player, 0);
    }
    ctrl_enable(Player, 0);
  }
  if (Content && ctrl_enabled(Content)) ctrl_enable(Content, 0);
}

void MediaBrowser::SetMediaType(MediaBrowser* self, int16_t type) {
  // Asking for the type already shown is ignored, so the view keeps its state instead of being
  // rebuilt.
  if (!self || type == self->MediaType) return;
  // This comes before the views are dropped, while Player and Content still lead to what has to be
  // stopped.
  if (self->MediaType != kMediaTypeNone) self->HidePanels();
  self->MediaType = type;
  if (self->Panel) {
    // Just one of the two flags was attached, by the Build method of the previous type. Detaching
    // from both saves asking which one it was.
    kit_ref_detach(MediaSettings_PhotoFolderViewRef(), kit_slot(self, MediaBrowser::OnFolderViewChanged));
    kit_ref_detach(MediaSettings_MusicFolderViewRef(), kit_slot(self, MediaBrowser::OnFolderViewChanged));
    remove_view(self->Panel);
    remove_view(self->Content);
    self->Panel = nullptr;
    self->Content = nullptr;
    // The slot and the position reference lead to the previous content. They are cleared with it,
    // or a later removal of the medium or a position change would still involve a view that is no
    // longer shown.
    self->MediaRemovedSlot = {};
    self->SetPositionRef({});
  }
  if (self->Player) {
    remove_view(self->Player);
    self->Player = nullptr;
  }
  if (self->Column) {
    remove_view(self->Column);
    self->Column = nullptr;
  }
  // The reset has to come before the build, because the Build methods load the settings and read
  // the folder-view flag from them.
  if (!self->IsMediaPresent()) reset_stored_folders();
  if (type == kMediaTypeMusic) {
    show_header(self, &kMediaMusicHeader);
    self->BuildMusicView();
  } else if (type == kMediaTypePhotos) {
    show_header(self, &kMediaPhotoHeader);
    self->BuildPhotoView();
  }
}

// Builds the panel, the grid and, with folder view on, the column, then binds them to the settings
// and chooses what gets the focus. The browser's own folder-view handler is attached at the very
// end, so the notifications raised while building do not reach it; SetMediaType detaches it again.
void MediaBrowser::BuildPhotoView() {
  MultiMedia::MediaSettingsClass* s = settings();
  MediaSettingsClass::Load(s, MainApp::Root::Get());
  const bool folder_view = MediaSettingsClass::GetPhotoFolderView(s) != 0;
  auto* panel = static_cast<MultiMedia::PhotoPanel*>(kit_new(&MultiMedia::PhotoPanelClass, this));
  kit_view_move_to(panel, 10, 120);
  panel->SetOrderRef(MediaSettings_PhotoOrderRef());
  panel->SetFolderViewRef(MediaSettings_PhotoFolderViewRef());
  kit_group_insert_above(panel, Divider);
  // The help text begins 20 below the panel and keeps its bottom edge, so a taller panel leaves it
  // less room.
  set_top(HelpText, panel->bounds.y2 + 20);
  auto* grid = static_cast<MultiMedia::PhotoGrid*>(kit_new(&MultiMedia::PhotoGridClass, this));
  kit_set_bounds(grid, {240, 0, 960, 540});
  // Content and panel are known before the folder column asks for them.
  this->Content = grid;
  Panel = panel;
  // The photo view has no player of its own. StartSlideshowMusic makes one when a slide show wants
  // music.
  Player = nullptr;
  if (folder_view) ShowFolderColumn();
  // When the owner asks to go straight into the viewer, the grid's references stay unbound here.
  // OnViewerClosed finds them unbound and binds them once the grid comes into view.
  if (!Owner || !Owner->noFocusOnce) {
    grid->SetFolderViewRef(MediaSettings_PhotoFolderViewRef());
    grid->SetOrderRef(MediaSettings_PhotoOrderRef());
  }
  MediaRemovedSlot = kit_slot(grid, PhotoGrid::OnMediaRemoved);
  grid->HelpTextRef = HelpTextRef();
  kit_group_insert_above(grid, PlayerBack);
  kit_view_show(RightBackground, 0);
  kit_view_show(PlayerBack, 0);
  SetPositionRef({grid, PhotoGrid::GetCurrentPhoto, MultiMedia::PhotoGrid::SetCurrentPhoto});
  if (!IsMediaPresent()) {
    ShowEmptyMessage(0);
  } else {
    // The grid gets the focus only if there are photos; with none, the panel is where the user can
    // still do something.
    kit_group_focus(this,
                    Structures::TMW_Photos::GetTotalCount(grid->Photos) > 0 ? static_cast<Core::View*>(grid) : panel);
    kit_view_show(HelpText, 1);
    kit_ref_notify(MediaSettings_PhotoOrderRef());
    // The viewer is opened with start set, so it begins as a slide show. The list-full notice is
    // left for an ordinary opening, and its flag stays set until then.
    if (Owner && Owner->noFocusOnce) {
      OpenViewer(1);
    } else if (Owner) {
      tell_list_full(this, Owner->photoListFull, kMultimediaTexts_PHOTO_LIST_FULL_0);
    }
  }
  kit_ref_attach(MediaSettings_PhotoFolderViewRef(), kit_slot(this, MediaBrowser::OnFolderViewChanged));
}

// Builds the music view like the photo view, with a player between the panel and the list. The
// player comes after the list because the two are bound to each other: the player reads the list's
// selection, and the list follows the player's current song.
void MediaBrowser::BuildMusicView() {
  MultiMedia::MediaSettingsClass* s = settings();
  MediaSettingsClass::Load(s, MainApp::Root::Get());
  const bool folder_view = MediaSettingsClass::GetMusicFolderView(s) != 0;
  auto* panel = static_cast<MultiMedia::MusicPanel*>(kit_new(&MultiMedia::MusicPanelClass, this));
  kit_view_move_to(panel, 10, 130);
  panel->SetOrderRef(MediaSettings_MusicOrderRef());
  panel->SetFolderViewRef(MediaSettings_MusicFolderViewRef());
  kit_group_insert_above(panel, Divider);
  set_top(HelpText, panel->bounds.y2 + 40);
  auto* list = static_cast<MultiMedia::MusicList*>(kit_new(&MultiMedia::MusicListClass, this));
  kit_set_bounds(list, {240, kMusicTop, 960, 514});
  list->Option = 3;
  list->LayoutParam = 12;
  Content = list;
  Panel = panel;
  if (folder_view) {
    ShowFolderColumn();
    // A width of 720 is the full 960 - 240, meaning the list has not been moved yet. Shifting the
    // left edge narrows the list and frees the space for the column.
    if (kit_view_width(list) == 720) set_left(list, list->bounds.x1 + kFolderColumnShift);
  }
  list->SetFolderViewRef(MediaSettings_MusicFolderViewRef());
  list->SetOrderRef(MediaSettings_MusicOrderRef());
  set_top(RightBackground, kMusicTop);
  list->StatusTextRef = HelpTextRef();
  kit_group_insert_above(list, PlayerBack);
  kit_view_show(RightBackground, 1);
  kit_view_show(PlayerBack, 1);
  MultiMedia::MusicPlayer* player = new_player(this);
  player->OptionRef = MediaSettings_MusicOptionRef();
  player->SetSelectionRef({list, MusicList::GetSelectedSong, MultiMedia::MusicList::SetSelectedSong});
  list->SetCurrentSongRef({player, MusicPlayer::GetCurrentSong, MultiMedia::MusicPlayer::SetCurrentSong});
  // Playing and activity run through slots: the list plays its selection, the panel plays
  // everything, and both report user activity to the same player.
  list->PlaySlot = kit_slot(player, MusicPlayer::PlaySelected);
  panel->PlayAllSlot = kit_slot(player, MusicPlayer::PostPlayAll);
  list->ActivitySlot = kit_slot(player, MusicPlayer::OnUserActivity);
  panel->ActivitySlot = kit_slot(player, MusicPlayer::OnUserActivity);
  Player = player;
  // ShowFolderColumn ran before the player existed and could not place the column relative to it,
  // so this is done now.
  if (Column) kit_group_insert_above(Column, player);
  if (!IsMediaPresent()) {
    ShowEmptyMessage(0);
  } else {
    // An empty list with folder view on is no dead end, as the folder may merely hold no songs.
    // The empty message would remove the column and with it the way to another folder, so it is
    // kept for the flat view.
    if (list->GetCount() > 0 || folder_view) {
      kit_group_focus(this, list);
      kit_view_show(HelpText, 1);
    } else {
      ShowEmptyMessage(1);
    }
    if (Owner) tell_list_full(this, Owner->mp3ListFull, kMultimediaTexts_MUSIC_LIST_FULL_0);
  }
  kit_view_move_to(ScanText, ScanText->bounds.x1, ScanText->bounds.y1 + 15);
  kit_ref_attach(MediaSettings_MusicFolderViewRef(), kit_slot(this, MediaBrowser::OnFolderViewChanged));
}

int32_t MediaBrowser::HandOnTransportKey(XObject* view, XObject* event) {
  // The broadcast reaches the views that hand keys on too: they pass the key
  // while it is being handed on, or each would broadcast it again.
  static bool handing_on = false;
  // A nested call answers 0, not handled. The flag is static and so shared by all browsers.
  if (handing_on) return 0;
  handing_on = true;
  const int32_t handled = kit_broadcast(kit_as<Core::Group>(kit_owner(view), Core::GroupClass), event);
  handing_on = false;
  return handled;
}

// Undoes what ShowEmptyMessage did and may be called repeatedly during a scan. The column is not
// brought back here; that is left to ShowFolderColumn.
void MediaBrowser::ShowContent() {
  kit_view_show(MessageText, 0);
  // The panel is activated only if the content was hidden, which is the state after the empty
  // message. During a running scan this is skipped and the panel is left as it is.
  if (Panel && Content && !Content->visible) MediaBrowserPanel::SetActive(Panel, 1);
  if (Content) {
    ctrl_enable(Content, 1);
    kit_view_show(Content, 1);
  }
  // Photos cover the whole right side, so its background is hidden. For music the background
  // starts below the player again, since the empty message had stretched it to the top.
  if (MediaType == kMediaTypePhotos) {
    kit_view_show(RightBackground, 0);
  } else {
    kit_view_show(PlayerBack, 1);
    set_top(RightBackground, kMusicTop);
  }
  if (auto* player = kit_as<MultiMedia::MusicPlayer>(Player, MultiMedia::MusicPlayerClass)) {
    auto* songs = static_cast<Structures::TMW_MP3s*>(kit_new(&Structures::TMW_MP3sClass, nullptr));
    // If the song list object cannot be made, this counts as no songs. The player is shown all the
    // same, with its times and progress hidden and a text saying that there is no music.
    if (!songs || Structures::TMW_MP3s::QueryTrackCount(songs) <= 0) {
      kit_view_show(player->UpperText, 0);
      kit_view_show(player->ElapsedText, 0);
      kit_view_show(player->RemainingText, 0);
      kit_view_show(player->Progress, 0);
      kit_text_set_lang(player->LowerText, lang(kMultimediaTexts_NO_MUSIC_0));
    }
    player->SetVisible(1);
  }
  kit_view_show(HelpText, 1);
  // Only a browser without any focus gets one here, so the refreshes during a scan do not pull the
  // focus away from where the user put it.
  if (!focus && Panel) kit_group_focus(this, Panel);
}

// Replaces the content with a centred message: kind 0 says that there is no medium, worded for the
// type shown, and any other kind that nothing was found. It takes away the player and the column
// as well, and deactivates the panel.
void MediaBrowser::ShowEmptyMessage(int32_t kind) {
  if (auto* player = kit_as<MultiMedia::MusicPlayer>(Player, MultiMedia::MusicPlayerClass)) {
    player->SetVisible(0);
  }
  if (Column) {
    remove_view(Column);
    Column = nullptr;
  }
  if (Content) {
    ctrl_enable(Content, 0);
    kit_view_show(Content, 0);
  }
  kit_view_show(MessageText, 1);
  // The background is stretched to the top before its bounds are read for the centring, or the
  // message would sit in the lower part of the music view.
  set_top(RightBackground, 0);
  kit_view_show(RightBackground, 1);
  kit_view_show(PlayerBack, 0);
  if (kind == 0) {
    kit_text_set_lang(MessageText, lang(MediaType == kMediaTypeMusic ? kMultimediaTexts_NO_MUSIC_MEDIUM_0
                                                                     : kMultimediaTexts_NO_PHOTO_MEDIUM_0));
  } else {
    kit_text_set_lang(MessageText, lang(kMultimediaTexts_NOTHING_FOUND_0));
  }
  const KitRect bg = RightBackground->bounds;
  const int32_t w = kit_view_width(MessageText);
  const int32_t h = kit_view_height(MessageText);
  // With the background at {240, 0, 960, 540} and a message of 250 x 45, x is 240 + 470 / 2 = 475
  // and y is 495 / 2 = 247, the division dropping the half.
  const int32_t x = bg.x1 + (bg.x2 - bg.x1 - w) / 2;
  const int32_t y = bg.y1 + (bg.y2 - bg.y1 - h) / 2;
  kit_set_bounds(MessageText, {x, y, x + w, y + h});
  if (Panel) {
    MediaBrowserPanel::SetActive(Panel, 0);
    kit_group_focus(this, Panel);
  } else {
    kit_group_focus(this, nullptr);
  }
  kit_view_show(HelpText, 0);
}

// Opens the full-screen viewer, or reuses one that is still alive, and hides the browser behind
// it. A non-zero start runs a slide show, with music if the setting asks for it; zero shows a
// single photo.
void MediaBrowser::OpenViewer(uint8_t start) {
  MultiMedia::MediaSettingsClass* s = settings();
  const bool with_music = start && MediaSettingsClass::GetPhotosWithMusic(s);
  if (MediaType == kMediaTypePhotos && with_music) {
    // An existing player is removed first because StartSlideshowMusic does nothing while Player is
    // set.
    if (Player) {
      remove_view(Player);
      Player = nullptr;
    }
    MediaBrowser::StartSlideshowMusic(this, nullptr);
  } else if (MediaType == kMediaTypeMusic && with_music) {
    if (auto* player = kit_as<MultiMedia::MusicPlayer>(Player, MultiMedia::MusicPlayerClass)) {
      player->PlaysForViewer = 1;
      MusicPlayer::PlayAll(player, this);
    }
  }
  auto* owner = static_cast<Core::Group*>(Owner);
  if (!viewer_of(this)) {
    TMW_SetPictureMute(0, 1);
    auto* v = static_cast<MultiMedia::FullScreenViewer*>(kit_new(&MultiMedia::FullScreenViewerClass, nullptr));
    if (!v) return;
    v->CloseSlot = kit_slot(this, MediaBrowser::OnViewerClosed);
    v->MusicSlot = kit_slot(this, MediaBrowser::StartSlideshowMusic);
    v->RepeatRef = MediaSettings_SlideshowRepeatRef();
    v->SpeedRef = MediaSettings_SlideshowSpeedRef();
    v->ShuffleRef = MediaSettings_SlideshowShuffleRef();
    auto* grid = kit_as<MultiMedia::PhotoGrid>(Content, MultiMedia::PhotoGridClass);
    // With a current photo in the grid the viewer takes its count and position from there.
    // Otherwise, as in the music view, both come from the middleware, and the photo stays -1 when
    // there are none.
    if (MediaType == kMediaTypePhotos && Position != -1 && grid) {
      v->PhotoCount = Structures::TMW_Photos::GetTotalCount(grid->Photos);
      if (!start) FullScreenViewer::SetCurrentPhoto(v, Position);
      // From now on Position follows the viewer instead of the grid, so the browser knows the last
      // photo when the viewer closes.
      SetPositionRef({v, FullScreenViewer::GetCurrentPhoto, MultiMedia::FullScreenViewer::SetCurrentPhoto});
    } else {
      int32_t count = 0;
      int32_t first = -1;
      if (TMW_GetNumPhotos(&count) == 0 && count > 0) {
        // The search starts at -1, before the first photo, and respects the shuffle setting.
        TMW_GetNextPhoto(-1, &first, 0, 1, MediaSettingsClass::GetSlideshowShuffle(s), 0);
      }
      v->PhotoCount = count;
      if (!start) FullScreenViewer::SetCurrentPhoto(v, first);
    }
    v->Browser = this;
    v->MediaType = MediaType;
    if (owner) kit_group_add(owner, v);
    Viewer = v;
    if (Owner) Owner->fullScreenViewer = v;
  }
  // Disabling the grid clears its thumbnails while the viewer covers it; OnViewerClosed enables it
  // again, which lays it out anew.
  if (MediaType == kMediaTypePhotos) ctrl_enable(Content, 0);
  kit_view_show(this, 0);
  kit_focus(Viewer);
  // This stands outside the branch above, so a reused viewer is switched between slide show and
  // single photo too.
  if (auto* v = FullScreenViewer::Of(Viewer)) v->SetSlideShow(start != 0);
}

// Reached through the viewer's close slot and also directly when the medium is removed. It drops
// both pointers to the viewer, the owner's and the browser's, before it restores the content.
void MediaBrowser::OnViewerClosed(XObject* self, XObject*) {
  MediaBrowser* b = as_browser(self);
  trace("media viewer closed");
  if (Core::View* v = viewer_of(b)) remove_view(v);
  if (b->Owner) b->Owner->fullScreenViewer = nullptr;
  b->Viewer = nullptr;
  auto* player = kit_as<MultiMedia::MusicPlayer>(b->Player, MultiMedia::MusicPlayerClass);
  if (player) player->PlaysForViewer = 0;
  if (b->MediaType == kMediaTypePhotos) {
    if (player) {
      player->SetVisible(0);
      // The slide-show player's selection was taken from the browser's position. It is unbound
      // before the player is removed, so the player no longer depends on the grid or the viewer.
      player->SetSelectionRef({});
      remove_view(player);
      b->Player = nullptr;
    }
    if (auto* grid = kit_as<MultiMedia::PhotoGrid>(b->Content, MultiMedia::PhotoGridClass)) {
      if (!kit_ref_bound(grid->OrderRef)) grid->SetOrderRef(MediaSettings_PhotoOrderRef());
      // The grid is moved to the last position before the reference is bound to it. In the other
      // order, reading the reference would give the grid's old photo.
      PhotoGrid::SetCurrentPhoto(grid, b->Position);
      b->SetPositionRef({grid, PhotoGrid::GetCurrentPhoto, MultiMedia::PhotoGrid::SetCurrentPhoto});
      if (!kit_ref_bound(grid->FolderViewRef)) {
        grid->SetFolderViewRef(MediaSettings_PhotoFolderViewRef());
        grid->SetOrderRef(MediaSettings_PhotoOrderRef());
      }
    }
  }
  kit_view_show(b, 1);
  if (b->Owner && b->Owner->mediaBrowser) kit_focus(b->Owner->mediaBrowser);
  // The medium may have gone while the viewer was open, so it is asked again before the content is
  // enabled.
  if (b->IsMediaPresent()) {
    ctrl_enable(b->Content, 1);
  } else {
    b->ShowEmptyMessage(0);
  }
  // This concerns the music view alone, where the player was kept. In the photo view the local
  // pointer names a player that has just been removed.
  if (b->MediaType == kMediaTypeMusic && player) player->ShowAlbumArt(player->CurrentSong);
  trace("media browser shown again");
}

void MediaBrowser::StartSlideshowMusic(XObject* self, XObject*) {
  MediaBrowser* b = as_browser(self);
  // Music is started only for photos, only if the setting asks for it, and only while there is no
  // player, so repeated calls from the viewer do not pile up players.
  if (b->MediaType != kMediaTypePhotos || b->Player || !MediaSettingsClass::GetPhotosWithMusic(settings())) {
    trace("no slide-show music");
    return;
  }
  MultiMedia::MusicPlayer* player = new_player(b);
  player->PlaysForViewer = 1;
  // The player gets whatever the browser's position is bound to at this moment. OpenViewer calls
  // this before it makes a new viewer, so that is still the grid then.
  player->SetSelectionRef(b->PositionRef);
  b->Player = player;
}

void MediaBrowser::ShowFolderColumn() {
  // A column that already exists is kept and merely told that its folder may have changed, so it
  // refreshes in place.
  if (Column) {
    kit_ref_notify(Column->FolderRef);
    return;
  }
  auto* column = static_cast<MultiMedia::FolderColumn*>(kit_new(&MultiMedia::FolderColumnClass, nullptr));
  if (!column) return;
  column->SetHelpRef(HelpTextRef());
  // In the music view the column starts below the player and is not full height; in the photo view
  // it runs from the top. The folder is bound after the height is set.
  if (MediaType == kMediaTypeMusic) {
    column->SetFullHeight(0);
    kit_view_move_to(column, kContentLeft, kMusicTop);
    column->SetFolderRef(MediaSettings_MusicFolderRef());
  } else {
    kit_view_move_to(column, kContentLeft, 0);
    column->SetFolderRef(MediaSettings_PhotoFolderRef());
  }
  trace("media browser folder column shown");
  // The player can only serve as a reference point if it is a child of this browser; otherwise the
  // column is simply added.
  if (Player && Player->parent == this) {
    kit_group_insert_above(column, Player);
    // In front of the player: the player is drawn over it.
    kit_group_insert_above(Player, column);
  } else {
    kit_group_add(this, column);
  }
  Column = column;
}

// The handler is attached to one type's flag at a time and reads the flag of the type shown. A
// notification with the flag still on refreshes the column, which is how it follows a change of
// folder.
void MediaBrowser::OnFolderViewChanged(XObject* self, XObject*) {
  MediaBrowser* b = as_browser(self);
  MultiMedia::MediaSettingsClass* s = settings();
  const bool on = b->MediaType == kMediaTypeMusic ? MediaSettingsClass::GetMusicFolderView(s) != 0
                                                  : MediaSettingsClass::GetPhotoFolderView(s) != 0;
  if (on) {
    b->ShowFolderColumn();
  } else if (b->Column) {
    remove_view(b->Column);
    b->Column = nullptr;
  }
}

int32_t MediaBrowser::HandleEvent(XObject* self, XObject* event) {
  MediaBrowser* b = as_browser(self);
  if (Core::KeyEvent* k = kit_pressed_key(event)) {
    const uint16_t code = k->Code;
    // While the scan text shows, presses are consumed here, so nobody moves through lists that are
    // being filled.
    if (b->ScanText->visible) {
      gui_console("trace: media browser scanning, key %u swallowed\n", code);
      return 1;
    }
    // Codes beyond the known range are consumed before anything else looks at them.
    if (code >= kKeyCodesEnd) return 1;
    if (among(code, kOwnerKeys)) return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
    switch (code) {
      case kKeyLeft: kit_focus_next(b, 0); return 1;
      case kKeyRight:
        // The content is the rightmost stop, so right does not move on from there; otherwise the
        // focus advances by one.
        if (b->focus != b->Content) kit_focus_next(b, 1);
        return 1;
      case kKeyPlay:
        // Play starts a slide show only from the photo view with a medium and a visible panel. The
        // key is consumed in any case, and in the music view no slide show begins.
        if (b->MediaType != kMediaTypeMusic && b->IsMediaPresent() && b->Panel && b->Panel->visible) b->OpenViewer(1);
        return 1;
      case kKeyTv: b->HidePanels(); return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
      case kKeyMusic: return b->MediaType == kMediaTypeMusic ? 1 : KeyRouters::KeyRoutingForm::HandleEvent(self, event);
      case kKeyPhoto:
        return b->MediaType == kMediaTypePhotos ? 1 : KeyRouters::KeyRoutingForm::HandleEvent(self, event);
      case kKeyInfo:
        // An open viewer gets the key first. Without one the key has an effect only if there is no
        // medium: the owner is then asked to show its notice.
        if (Core::View* v = viewer_of(b)) return kit_handle(v, event);
        if (b->IsMediaPresent()) return 1;
        if (b->Owner) {
          if (const MainScreenViews* views = MainApp_Root_Views(); views && views->showMediaNotice)
            views->showMediaNotice(b->Owner);
        }
        return 1;
      default: return 1;
    }
  }
  if (kit_is(event, &Events::MediaRemovedEventClass)) {
    trace("media browser: medium removed");
    // The viewer is closed before the settings are reset, because closing still restores the grid
    // and its position. The content is told through the slot after the reset, so it already finds
    // the root folders, and the empty message comes last.
    if (viewer_of(b)) {
      MediaBrowser::OnViewerClosed(b, b->Viewer);
      if (b->Panel) kit_group_focus(b, b->Panel);
    }
    kit_view_show(b->ScanText, 0);
    reset_folders(b);
    kit_raise(b->MediaRemovedSlot, b);
    b->ShowEmptyMessage(0);
    return 1;
  }
  if (kit_is(event, &Events::MediaInsertedEventClass)) {
    trace("media browser: medium inserted");
    // A new medium begins at the root as well, since the stored folders belonged to the previous
    // one. The scan itself is started by the owner.
    reset_folders(b);
    kit_text_set(b->HelpText, nullptr);
    if (b->Owner) {
      if (const MainScreenViews* views = MainApp_Root_Views(); views && views->startMediaScan)
        views->startMediaScan(b->Owner, 0);
    }
    return 1;
  }
  if (auto* p = kit_as<Events::MediaScanProgressEvent>(event, Events::MediaScanProgressEventClass)) {
    // Counter1 counts photos and Counter2 music, so only the type on screen decides whether there
    // is something to show. The content is refreshed when the file count is a multiple of 20, not
    // on each event.
    const uint32_t found = b->MediaType == kMediaTypePhotos  ? p->Counter1
                           : b->MediaType == kMediaTypeMusic ? p->Counter2
                                                             : 0;
    if (!b->ScanText->visible) kit_view_show(b->ScanText, 1);
    ++b->ScanTick;
    Core::String* text = kit_lang_text(*lang(kMultimediaTexts_SCANNING_0));
    // The number of dots runs from 0 to 4 and starts over: tick 7 gives two dots, tick 10 none.
    for (int32_t i = 0; i < b->ScanTick % 5; ++i)
      text = kit_string_concat(text, kit_lang_text(*lang(kMultimediaTexts_DOT_0)));
    kit_text_set(b->ScanText, text);
    // The count of a medium already gone (its removal came first) shows nothing of it.
    if (p->FileCount % 20 == 0 && found > 0 && b->IsMediaPresent()) b->ShowContent();
    return 1;
  }
  if (kit_is(event, &Events::MediaScanDoneEventClass)) {
    trace("media browser: scan done");
    kit_view_show(b->ScanText, 0);
    // The order reference is notified although the order is unchanged, to make the views bound to
    // it load the new scan result. For music, ResetPlayback and ShownSong are set first, so that
    // the reload already sees them.
    if (b->MediaType == kMediaTypePhotos) {
      kit_ref_notify(MediaSettings_PhotoOrderRef());
    } else if (b->MediaType == kMediaTypeMusic) {
      if (auto* list = kit_as<MultiMedia::MusicList>(b->Content, MultiMedia::MusicListClass)) list->ResetPlayback = 1;
      if (auto* player = kit_as<MultiMedia::MusicPlayer>(b->Player, MultiMedia::MusicPlayerClass))
        player->ShownSong = -1;
      kit_ref_notify(MediaSettings_MusicOrderRef());
    }
    if (b->IsMediaPresent()) {
      b->ShowContent();
    } else {
      b->ShowEmptyMessage(0);
    }
    return 1;
  }
  if (kit_is(event, &Events::MultipleMediaDetectedEventClass)) {
    trace("media browser: several media detected");
    return 1;
  }
  const bool music_full = kit_is(event, &Events::Mp3ListFullEventClass) != 0;
  // One branch serves both list-full events, and each event makes its own notice on the browser.
  if (music_full || kit_is(event, &Events::PhotoListFullEventClass)) {
    ListFullMessage::Show(b,
                          lang(music_full ? kMultimediaTexts_MUSIC_LIST_FULL_0 : kMultimediaTexts_PHOTO_LIST_FULL_0));
    return 1;
  }
  if (kit_is(event, &Events::PhotoRenderedEventClass)) {
    // The event goes to the open viewer, since that is where a photo is displayed; without a
    // viewer it travels on to the owner.
    if (Core::View* v = viewer_of(b)) return kit_handle(v, event);
    return kit_pass_to_owner(self, event);
  }
  return kit_pass_to_owner(self, event);
}

// Runs ahead of the routing for each event. It asks for the medium every time, so the empty
// message appears even if no removal event arrived, and it consumes presses during a scan before a
// focused child can act on them. HandleEvent repeats the scan check for keys that reach it
// directly.
int32_t MediaBrowser::DispatchEvent(XObject* self, XObject* event) {
  MediaBrowser* b = as_browser(self);
  if (!b->IsMediaPresent()) b->ShowEmptyMessage(0);
  if (kit_pressed_key(event) && b->ScanText->visible) {
    gui_console("trace: media browser scanning, key %u swallowed\n", kit_pressed_key(event)->Code);
    return 1;
  }
  return kit_route(b, event);
}

SkinBin::Button* MediaBrowserPanel::NewButton(const KitRect& r, Core::String* caption, KitSlotFn action) {
  auto* b = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, this));
  if (!b) return nullptr;
  dress_panel_look(b, this, r);
  b->SetCaption(caption);
  b->SetNavUp(1);
  b->SetNavRight(1);
  // The receiver is the panel, so the action gets it as self. The buttons made in Init are their
  // own receivers and look the panel up through their owner.
  b->OnActivate = kit_slot(this, action);
  return b;
}
