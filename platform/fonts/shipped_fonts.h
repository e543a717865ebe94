// The fonts the board carries in its KOVA folder, under the names the set's
// software opens: the GUI's two faces are Debian's Roboto Condensed
// (fonts-roboto-unhinted), the free faces whose widths come closest to the
// faces the GUI's looks name (the measurement is in this folder's README);
// the ticker's and the captions' faces are Debian's DejaVu faces
// (fonts-dejavu-core).
#pragma once

namespace fonts {

struct ShippedFont {
  const char* target;  // the board's path
  const char* host;    // the Debian file it is a copy of
};

inline constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";
inline constexpr const char* kRobotoFolder = "/usr/share/fonts/truetype/roboto/unhinted";
// clang-format off
inline constexpr ShippedFont kShippedFonts[] = {
    {"/KOVA/fonts/offisnb_.ttf", "/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Bold.ttf"},     // the GUI's bold face
    {"/KOVA/fonts/offisnw_.ttf", "/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Regular.ttf"},  // the GUI's book face
    {"/KOVA/fonts/cctv_ssm.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"},  // the ticker's and captions' face
};
// clang-format on

// The caption renderer's other faces (the monospaced sans face is the
// ticker's above), by caption font style: 1 monospaced with serifs, 2
// proportional with serifs, 4 proportional without, 5 casual, 6 cursive,
// 7 small capitals.
inline constexpr ShippedFont kCaptionFonts[] = {
    {"/KOVA/fonts/cctv_sfm.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"},
    {"/KOVA/fonts/cctv_sfp.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"},
    {"/KOVA/fonts/cctv_ssp.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"/KOVA/fonts/ashlsalt.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
    {"/KOVA/fonts/florsalt.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"},
    {"/KOVA/fonts/plate.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"},
};

}  // namespace fonts
