// The fonts the board carries in its KOVA folder: Debian's DejaVu faces
// (fonts-dejavu-core) under the names the set's software opens.
#pragma once

namespace fonts {

struct ShippedFont {
  const char* target;  // the board's path
  const char* host;    // the Debian file it is a copy of
};

inline constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";
inline constexpr ShippedFont kShippedFonts[] = {
    {"/KOVA/fonts/offisnb_.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},  // the GUI's bold face
    {"/KOVA/fonts/offisnw_.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},       // the GUI's book face
    {"/KOVA/fonts/cctv_ssm.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"},   // the ticker's and captions' face
};

}  // namespace fonts
