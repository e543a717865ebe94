/*
 * Composes the screen model's picture into 32-bit pixels, blacks it out when the registers say the
 * panel is dark, and saves it as an RGB PNG. panel_write_png drives the path: panel_compose fills
 * the frame after asking panel_lit, the pixels are packed into bytes, and write_rows encodes them
 * through row pointers. The output takes its final name only after it has been written and closed;
 * failures come back as -1 with errno set.
 */
#include "platform/board/host_panel.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/video/screen_model.h"

namespace board {
namespace {

// libpng reports a failure by a long jump out of the writer; its text is not
// kept: the caller learns the errno of the failed write (EIO when none is set).
void on_png_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_png_warning(png_structp, png_const_charp) {}

// Writes the rows to `file`; false when libpng fails.
bool write_rows(FILE* file, uint32_t width, uint32_t height, std::vector<png_bytep>& rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // An error in any libpng call below returns here with a nonzero value, so both structs are freed
  // in this one place.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The panel's lines (see panel_lit).
constexpr uint32_t kLcdPowerDirection = 0xCA4;  // GPIO group 14
constexpr uint32_t kLcdPowerOutput = 0xCA8;
constexpr uint32_t kLcdPowerPin = 0x04;
constexpr uint32_t kLvdsPower = 0x17A4;
constexpr uint32_t kLvdsPowerBit = 1u << 28;
constexpr uint32_t kBacklightPwm = 0x179C;
constexpr uint32_t kBacklightPwmOn = 0x30800;

}  // namespace

bool panel_lit() {
  if ((chip::reg_peek(kLcdPowerDirection) & kLcdPowerPin) == 0) return true;  // nothing drives the panel
  const bool lcd = (chip::reg_peek(kLcdPowerOutput) & kLcdPowerPin) != 0;
  const bool lvds = (chip::reg_peek(kLvdsPower) & kLvdsPowerBit) != 0;
  // The mask has several bits and all must be set: 0x30000 alone leaves the backlight off.
  const bool backlight = (chip::reg_peek(kBacklightPwm) & kBacklightPwmOn) == kBacklightPwmOn;
  return lcd && lvds && backlight;
}

int panel_compose(uint32_t width, uint32_t height, uint32_t* frame) {
  if (!frame || chip::screen::compose(width, height, frame) != 0) return -1;
  // Runs after compose, since it overwrites the finished picture; a dark panel is still a success.
  if (!panel_lit()) std::fill(frame, frame + static_cast<size_t>(width) * height, 0u);
  return 0;
}

int panel_write_png(const char* path, uint32_t width, uint32_t height) {
  if (!path || !*path) {
    errno = EINVAL;
    return -1;
  }
  std::vector<uint32_t> frame(static_cast<size_t>(width) * height);
  // A zero width or height gives an empty frame and is refused here.
  if (frame.empty() || panel_compose(width, height, frame.data()) != 0) {
    errno = EINVAL;
    return -1;
  }
  std::vector<uint8_t> rgb(frame.size() * 3);
  for (size_t i = 0; i < frame.size(); ++i) {
    // Red sits in bits 16 to 23: 0x00123456 becomes the bytes 12, 34, 56 (hex), and the top byte
    // is dropped.
    rgb[3 * i] = static_cast<uint8_t>(frame[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(frame[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(frame[i]);
  }
  std::vector<png_bytep> rows(height);
  for (uint32_t y = 0; y < height; ++y) rows[y] = rgb.data() + static_cast<size_t>(y) * width * 3;

  const std::string temporary = std::string(path) + ".part";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return -1;
  // Cleared so that an older error is not reported as this write's.
  errno = 0;
  const bool written = write_rows(file, width, height, rows);
  // Saved before fclose, which can change errno.
  int failure = errno;
  const bool closed = std::fclose(file) == 0;
  // fclose flushes buffered bytes, so a full disk may show up only here; an earlier error takes
  // precedence.
  if (!closed && failure == 0) failure = errno;
  if (!written || !closed) {
    std::remove(temporary.c_str());
    errno = failure != 0 ? failure : EIO;
    return -1;
  }
  if (std::rename(temporary.c_str(), path) != 0) {
    const int e = errno;
    std::remove(temporary.c_str());
    errno = e;
    return -1;
  }
  return 0;
}

}  // namespace board
