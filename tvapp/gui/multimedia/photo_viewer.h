// The full-screen photo viewer and what it opens. `MultiMedia::FullScreenViewer`
// is a transparent 960 x 540 form over the main video window, where the
// middleware draws the photo (TMW_RenderPhoto): it owns the navigation keys,
// the slide show's timer, the decode poll, the zoom and left-out icons
// (`MultiMedia::FloatIndicator`), the decode-error box (`MultiMedia::ErrorMessage`),
// the photo information floater and its edit dialog (`MultiMedia::ModifyPhotoInFullScreen`),
// through which the zoom-and-pan form (`MultiMedia::PanScan`) opens. The browser
// creates, binds and starts it (media_browser.cpp). GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_property.h"
#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/multimedia/photo_edit.h"
#include "tvapp/gui/widgets/base/key_routers.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"
#include "tvapp/gui/widgets/media/skin_help_floater.h"

namespace MultiMedia {

struct MediaBrowser;
struct PhotoInfoFloater;
struct TransportCommandIndicator;
struct ModifyPhotoInFullScreen;

// A floating icon on the help floater's frame.
struct FloatIndicator : SkinBin::HelpFloater {
  Views::Image* Image;
  const Resources::Bitmap* Icon;  // none at Init

  // FloatIndicator and ErrorMessage.
  void SetIcon(const Resources::Bitmap* icon);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* bounds);
};
extern SkinBin::HelpFloaterKitClass FloatIndicatorClass;

// The box that names a photo that could not be decoded.
struct ErrorMessage : KeyRouters::KeyRoutingForm {
  int32_t PhotoId;
  Views::Frame* Frame;
  Views::Text* PathLine;
  Views::Text* MessageLine;

  void SetPhoto(int32_t id);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
};
extern KeyRouters::KeyRoutingFormKitClass ErrorMessageClass;

inline constexpr int32_t kViewerShortInterval = 5000;
inline constexpr int32_t kViewerLongInterval = 10000;
inline constexpr int32_t kViewerFirstInterval = 2000;
inline constexpr int32_t kDecodePollMs = 500;
inline constexpr KitRect kErrorBoxBounds = {150, 140, 810, 200};
inline constexpr uint32_t kPhotoSourceType = 7;

struct FullScreenViewer : KeyRouters::KeyRoutingForm {
  uint8_t ShowAllPhotos;
  uint8_t LeftOut;
  uint8_t PlayRequested;
  uint8_t SlideShowOn;
  int16_t MediaType;
  uint8_t pad[2];
  ModifyPhotoInFullScreen* EditDialog;
  int32_t CurrentPhoto;
  int32_t PhotoCount;
  Core::Timer* SlideTimer;
  MediaBrowser* Browser;
  int32_t ZoomLevel;
  KitSlot CloseSlot;
  int32_t StartPhoto;
  int32_t ShownCount;
  Core::Timer* DecodeTimer;
  PhotoInfoFloater* InfoFloater;
  int32_t RenderingPhoto;
  ErrorMessage* ErrorBox;
  int32_t ShortInterval;
  int32_t LongInterval;
  TransportCommandIndicator* TransportIndicator;
  KitStringRef SpeedRef;
  KitBoolRef ShuffleRef;
  KitBoolRef RepeatRef;
  FloatIndicator* ZoomIndicator;
  FloatIndicator* LeftOutIndicator;
  KitSlot MusicSlot;

  // The viewer's operations.
  static int32_t GetCurrentPhoto(XObject* self);
  static void SetCurrentPhoto(XObject* self, int32_t id);
  void SetSlideShow(bool on);
  void Play(bool on);
  void Close();
  void Exit();
  void RenderPhoto(int32_t id);
  int32_t GetNextPhoto(int32_t from, bool wrap);
  int32_t GetPrevPhoto(int32_t from, bool wrap);
  int32_t GetZoomLevel();
  void SetZoomLevel(int32_t level);
  void SetLeftOut(bool left_out);
  void ToggleInfo(int32_t id);
  void OpenEditDialog();
  void ShowTransportIndicator();
  static void OnSlideTimer(XObject* self, XObject* sender);
  static void OnDecodePoll(XObject* self, XObject* sender);
  static void OnChildClosed(XObject* self, XObject* sender);
  static void OnTransportIndicatorClosed(XObject* self, XObject* sender);
  static void OnInfoFloaterClosed(XObject* self, XObject* sender);
  static int32_t HandleEvent(XObject* self, XObject* event);

  // The viewer `view` is, or null.
  static FullScreenViewer* Of(XObject* view);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern KeyRouters::KeyRoutingFormKitClass FullScreenViewerClass;

// The form that moves a zoomed photo.
struct PanScan : KeyRouters::KeyRoutingForm {
  uint8_t CanPanRight;
  uint8_t CanPanLeft;
  uint8_t CanPanDown;
  uint8_t CanPanUp;
  int32_t PhotoId;
  int32_t ZoomLevel;
  FloatIndicator* UpArrow;
  FloatIndicator* DownArrow;
  FloatIndicator* LeftArrow;
  FloatIndicator* RightArrow;
  SkinBin::HelpFloater* HelpText;

  // The pan form's operations.
  void QueryDirections();
  void SetCanPanUp(bool on);
  void SetCanPanDown(bool on);
  void SetCanPanLeft(bool on);
  void SetCanPanRight(bool on);
  static void PanBy(int32_t id, int32_t zoom, int32_t dx, int32_t dy);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern KeyRouters::KeyRoutingFormKitClass PanScanClass;

// The middleware's pan-direction bits.
inline constexpr uint8_t kPanRight = 1;
inline constexpr uint8_t kPanLeft = 2;
inline constexpr uint8_t kPanUp = 4;
inline constexpr uint8_t kPanDown = 8;

// The viewer's edit dialog.
struct ModifyPhotoInFullScreen : SkinBin::DialogBox {
  uint8_t LeftOut;
  uint8_t pad3[3];
  SwitchDoneButtons* SwitchButtons;
  OptionButtonsForm1* Options1;
  OptionButtonsForm2* Options2;
  SkinBin::Button* StartButton;
  SkinBin::Navigator* FocusNavigator;
  int32_t ZoomLevel;
  int32_t PhotoId;
  FullScreenViewer* Viewer;

  // The edit dialog's operations.
  static int32_t GetZoomLevel(XObject* self);
  static void SetZoomLevel(XObject* self, int32_t level);
  static void OnLeave(XObject* self, XObject* sender);
  static void OnToggleLeftOut(XObject* self, XObject* sender);
  static void OnTurn(XObject* self, XObject* sender);
  static void OnInfo(XObject* self, XObject* sender);
  static void OnMove(XObject* self, XObject* sender);
  static void OnStartSlideShow(XObject* self, XObject* sender);
  static void OnActivity(XObject* self, XObject* sender);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t DispatchEvent(XObject* self, XObject* event);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnDismiss(XObject* self, XObject* sender);
};
extern ::DialogBox::DialogBoxKitClass ModifyPhotoInFullScreenClass;

}  // namespace MultiMedia

// The viewer's text of index `first` (kViewerTexts_..._0) in the present language.
Core::String* Viewer_Text(uint32_t first);
