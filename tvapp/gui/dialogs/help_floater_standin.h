// Stand-in of the widgets' floating panel `SkinBin::HelpFloater`, the base
// of the pause-live-TV floater, until the widgets' own floater comes: a
// group whose panel frame (drawn with its centre) fills its bounds and shows
// the bitmap given to OnSetBitmap. The widgets' floater replaces this file
// (and its line in CMakeLists.txt); the floater and its tests only use the
// names declared here.
#pragma once

#include "tvapp/gui/kit/kit_views.h"

namespace SkinBin {

struct HelpFloater : Core::Group {
  const Resources::Bitmap* Bitmap;
  Views::Frame* Panel;  // the first child

  void OnSetBitmap(const Resources::Bitmap* bitmap);
};
extern KitClass HelpFloaterClass;

}  // namespace SkinBin
