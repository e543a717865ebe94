// The media scan status dialog `MultiMedia::MediaScanStatus`: the modal
// dialog the main screen opens while the middleware scans a newly inserted
// USB medium. It counts what the scan has found so far (files scanned,
// photos, songs), offers a button for each media type once something of it
// is found, a slide-show button when the scan ends with photos and no
// music, and the close button. Choosing a type makes the matching media
// input the main window's source, which opens the browser of that type (the
// slide-show button also sets the main screen's direct-start flag, so the
// photo browser opens straight into the slide show). Only `Close` ends it:
// its dismissal does nothing and it has no time-out. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"

namespace MultiMedia {

// The places of the lines and buttons (dialog coordinates).
inline constexpr KitRect kScannedLineBounds = {20, 60, 200, 80};
inline constexpr KitRect kPhotosLineBounds = {20, 110, 200, 130};
inline constexpr KitRect kSongsLineBounds = {20, 160, 200, 180};
inline constexpr KitRect kPhotosButtonBounds = {260, 100, 420, 140};
inline constexpr KitRect kMusicButtonBounds = {260, 150, 420, 190};
inline constexpr KitRect kSlideshowButtonBounds = {260, 200, 420, 240};
inline constexpr KitRect kCloseButtonBounds = {260, 280, 420, 320};
inline constexpr int32_t kScanStatusWidth = 460;
inline constexpr int32_t kScanStatusHeight = 360;
inline constexpr uint32_t kScanDividerColour = 0xFAAAAAAA;
// What the music button and the songs line move down by when photos come after songs.
inline constexpr int32_t kScanLineShift = 50;

struct MediaScanStatus : SkinBin::DialogBox {
  Views::Text* ScannedLine;
  Views::Line* Divider;
  Views::Text* PhotosLine;  // hidden until photos are found
  SkinBin::Button* PhotosButton;
  Views::Text* SongsLine;  // hidden until songs are found
  SkinBin::Button* MusicButton;
  SkinBin::Button* SlideshowButton;
  SkinBin::Button* CloseButton;
  SkinBin::FocusFrame* ScanFocusFrame;
  SkinBin::Navigator* ScanNavigator;
  // kScanRunning until the scan's end: kScanDone, or kScanMediumRemoved when
  // the medium went first (the dialog then says so and offers only close).
  uint8_t Phase;

  // The message of a focused button: the close help for the close button, else
  // the choose prefix and the button's caption.
  static void OnButtonFocused(XObject* self, XObject* button);

  // A media button chosen: music (8) for the music button, photos (7) for the
  // others, the slide-show button also setting the main screen's direct-start
  // flag; the first input of that type becomes the main window's source (dual
  // window off), then the dialog closes.
  static void OnMediaChosen(XObject* self, XObject* button);

  // Ends the dialog's modal state; its closed slot (the main screen's) removes it.
  static void Close(XObject* self, XObject* sender = nullptr);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static void OnDismiss(XObject* self, XObject* sender);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
inline constexpr uint8_t kScanRunning = 0;
inline constexpr uint8_t kScanDone = 1;
inline constexpr uint8_t kScanMediumRemoved = 2;
extern ::DialogBox::DialogBoxKitClass MediaScanStatusClass;

}  // namespace MultiMedia
