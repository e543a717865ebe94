// A photo's information as the photo view shows it: `MultiMedia::PhotoInfo`,
// the record loaded from the middleware's photo record (display path, sizes,
// orientations, date and time texts, shape); `MultiMedia::TimeoutFloater`, a
// help floater that closes itself 20 s after it was made; and
// `MultiMedia::PhotoInfoFloater`, the 279 x 360 panel of a photo's list
// position, date, path, camera, size and Exif exposure data. Also the photo
// view's texts (photo_texts.txt) by their first language's index.
// GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/widgets/media/skin_help_floater.h"

namespace MultiMedia {

struct PhotoInfo : XObject {
  uint8_t HasDecodedDimensions;
  uint8_t Orientation;
  uint8_t DecodedOrientation;
  uint8_t pad;
  Core::String* DisplayPath;  // the path within the medium
  int32_t Width;
  int32_t Height;
  uint32_t FileSize;
  Core::String* DateText;  // month/day/year
  Core::String* TimeText;  // 12-hour clock with AM or PM
  int32_t PhotoId;
  int32_t DecodedWidth;
  int32_t DecodedHeight;
  int32_t Shape;  // 0 square or unknown, 1 wider than tall, 2 taller than wide, as displayed

  // The record of photo `id` from the middleware (zeros and the default path
  // text when the query fails).
  void Load(int32_t id);

  // The shape class of a photo of the given sides and Exif orientation.
  static int32_t ShapeOf(int32_t width, int32_t height, int32_t orientation);

  // The class slots and the actions it binds.
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern KitClass PhotoInfoClass;

struct TimeoutFloater : SkinBin::HelpFloater {
  Core::Timer* HideTimer;  // 20,000 ms once
  KitSlot ClosedSlot;      // signalled with the floater when it closes itself

  static void OnTimeout(XObject* self, XObject* timer);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern SkinBin::HelpFloaterKitClass TimeoutFloaterClass;

inline constexpr int32_t kInfoFloaterTimeoutMs = 20000;
inline constexpr int32_t kInfoFloaterWidth = 279;
inline constexpr int32_t kInfoFloaterHeight = 360;
inline constexpr int32_t kInfoFloaterMargin = 10;

struct PhotoInfoFloater : TimeoutFloater {
  uint32_t FlashFlags;
  Core::String* MakeLine;
  Core::String* ModelText;
  uint32_t DetailFlags;
  double ExposureTime;
  Core::String* ExposureLine;
  Core::String* ApertureText;
  Core::String* IsoLine;
  uint32_t ExposureMode;
  Core::String* ExposureModeLine;
  double ExposureBias;
  Core::String* BiasLine;
  Core::String* FlashLine;
  Core::String* HeaderText;
  Core::String* SizeLine;
  Core::String* DimensionsLine;

  // The floater's lines for photo `id` (nothing for a negative id).
  void Fill(int32_t id);
  void Load(int32_t id);
  void SetHeader(Core::String* header);
  void SetFlash(uint32_t flash);
  void SetExposureTime(double seconds);
  void SetExposureMode(uint32_t mode);
  void SetExposureBias(double bias);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void OnSetText(XObject* self, Core::String* text);
};
extern SkinBin::HelpFloaterKitClass PhotoInfoFloaterClass;

}  // namespace MultiMedia

// The photo view's text of index `first` (kPhotoTexts_..._0) in the present
// language, and its lasting constant for text views; a language-independent
// text by its index.
Core::String* PhotoView_Text(uint32_t first);
const KitLangText* PhotoView_LangText(uint32_t first);
Core::String* PhotoView_Fixed(uint32_t index);
