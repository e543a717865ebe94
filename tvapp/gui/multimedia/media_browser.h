// The media browser: the full-screen form through which the user browses
// the photos or the music of a USB medium. The main screen makes one for a
// media type; the browser builds that type's panels, follows the medium's
// insertion, removal and scan progress (GUI events of the event bridge),
// shows either its content or a message in the right-hand area, keeps the
// folder column (folder_view.h) beside the content while folder view is on,
// opens the full-screen viewer and hands back every key it does not use.
// `MultiMedia::MediaBrowserPanel` is the base of both left-hand command
// panels: a folder button that opens the folder pop-up and an order button.
// Everything runs on the GUI thread.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_property.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/key_routers.h"
#include "tvapp/gui/widgets/base/skin_button.h"

namespace MainApp {
struct ActiveApp;
}  // namespace MainApp

// The media types of the browser.
inline constexpr int16_t kMediaTypeNone = 0;
inline constexpr int16_t kMediaTypePhotos = 1;
inline constexpr int16_t kMediaTypeMusic = 2;

// The browser's layout on the 960 x 540 canvas.
inline constexpr uint32_t kLeftBackgroundColour = 0xFF3D3D3D;
inline constexpr uint32_t kRightBackgroundColour = 0xFF665E47;
inline constexpr uint32_t kBrowserGreyText = 0xFF8A8A8A;
inline constexpr uint32_t kPanelLabelColour = 0xFF969696;
inline constexpr uint32_t kPanelSelectedColour = 0xFF6D6D6D;
inline constexpr uint32_t kPanelFocusedColour = 0xFF00C2FF;
inline constexpr int32_t kMusicTop = 150;           // the music list's and the right background's top in content
inline constexpr int32_t kFolderColumnShift = 137;  // the music list's move beside the folder column
inline constexpr int32_t kContentLeft = 240;

namespace MultiMedia {

struct FolderColumn;

struct PlayerBackground;

struct MediaBrowserPanelKitClass : KeyRouters::KeyRoutingFormKitClass {
  void (*SetActive)(XObject* self, uint8_t active);      // 38
  void (*OpenOrderDialog)(XObject* self);                // 39
  void (*OpenSettings)(XObject* self);                   // 40
  void (*StartViewer)(XObject* self);                    // 41
  void (*OrderChanged)(XObject* self, XObject* sender);  // 42, the observer of OrderRef
  void (*OpenFolderView)(XObject* self);                 // 43
};

struct MediaBrowserPanel : KeyRouters::KeyRoutingForm {
  uint8_t IsPhoto;  // 1 at Init; the music panel sets 0
  uint8_t pad[3];
  SkinBin::Navigator* PanelNavigator;
  SkinBin::Button* FolderButton;
  Views::Text* FolderLabel;
  SkinBin::Button* OrderButton;
  Views::Text* OrderLabel;
  KitIntRef OrderRef;
  KitSlot ActivitySlot;
  KitBoolRef FolderViewRef;

  // The panel's slots and operations.
  static void SetActive(MediaBrowserPanel* self, uint8_t active);
  void SetFolderViewRef(const KitBoolRef& ref);
  void SetOrderRef(const KitIntRef& ref);
  static void OnFolderViewChanged(XObject* self, XObject* sender);
  static void OnDialogClosed(XObject* self, XObject* dialog);
  static void OpenFolderView(MediaBrowserPanel* self);

  // A button of a content panel at `r`: the panels' look on the panel's navigator, `caption`, its up and right
  // arrows, its press the panel's `action`; null when none is made.
  SkinBin::Button* NewButton(const KitRect& r, Core::String* caption, KitSlotFn action);

  // The base's slot bodies, which the panels built on it call first.
  static void BaseSetActive(XObject* self, uint8_t active);
  static void BaseOpenFolderView(XObject* self);

  // The panel of `view` when it is one, else null.
  static MediaBrowserPanel* Of(XObject* view);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OrderChanged(XObject* self, XObject* sender);
  static void OpenOrderDialog(XObject* self);
  static void OpenSettings(XObject* self);
  static void StartViewer(XObject* self);
};
extern MediaBrowserPanelKitClass MediaBrowserPanelClass;

struct MediaBrowser : KeyRouters::KeyRoutingForm {
  int16_t MediaType;
  uint8_t pad[2];
  Views::Rectangle* LeftBackground;
  Views::MultilineText* ScanText;
  Views::Image* HeaderImage;
  Views::Frame* Divider;
  Views::Rectangle* RightBackground;
  Views::MultilineText* MessageText;
  PlayerBackground* PlayerBack;
  Views::MultilineText* HelpText;
  MainApp::ActiveApp* Owner;
  MediaBrowserPanel* Panel;
  Forms::Ctrl* Content;                // the photo grid or the music list
  KeyRouters::KeyRoutingForm* Player;  // the music player
  Core::View* Viewer;                  // the open full-screen viewer (a child of the owner)
  KitIntRef PositionRef;
  int32_t Position;  // -1 after Init
  FolderColumn* Column;
  int32_t ScanTick;
  KitSlot MediaRemovedSlot;

  // The browser's operations.
  static void SetMediaType(MediaBrowser* self, int16_t type);
  void HidePanels();
  void BuildPhotoView();
  void BuildMusicView();
  void ShowContent();

  // A transport key handed on from a view of the browser to every view of it
  // (the player takes it); the views that hand keys on pass it meanwhile.
  static int32_t HandOnTransportKey(XObject* view, XObject* event);
  void ShowEmptyMessage(int32_t kind);
  void OpenViewer(uint8_t start);
  static void OnViewerClosed(XObject* self, XObject* viewer);
  static void StartSlideshowMusic(XObject* self, XObject* sender);
  void ShowFolderColumn();
  static void OnFolderViewChanged(XObject* self, XObject* sender);
  bool IsMediaPresent();
  void SetPositionRef(const KitIntRef& ref);
  static void OnPositionChanged(XObject* self, XObject* sender);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t DispatchEvent(XObject* self, XObject* event);

  // The help text's string as a property reference (the lists write their help line into it).
  KitStringRef HelpTextRef();

  // The browser `view` hangs in (itself included), or null.
  static MediaBrowser* Of(XObject* view);

  // What the main screen calls: a new browser of the owner, its close.
  static MediaBrowser* Create(MainApp::ActiveApp* owner);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern KeyRouters::KeyRoutingFormKitClass MediaBrowserClass;

}  // namespace MultiMedia
