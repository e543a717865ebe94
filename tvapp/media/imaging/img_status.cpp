/*
 * Turns a status code into a fixed English text by using the code as an index into a table. The
 * table has to keep the order of ImgStatus: 13 gives "Corrupt image file", and an entry inserted
 * in only one of the two shifts the texts after it.
 */
#include "tvapp/media/imaging/img_status.h"

#include <array>

namespace {

// clang-format off
constexpr std::array<const char*, 40> kTexts = {
    "Success",           "Runtime error",       "Out of memory",       "FileOpen failed",
    "FileRead failed",   "FileWrite failed",    "FileClose failed",    "File not found",
    "Disk is full",      "Write protect",       "Read Only file",      "Access denied",
    "Unsupported format", "Corrupt image file", "Unknown media",       "Image too big",
    "Decoder interrupted", "Internal defect",   "Unresolved status",   "Not yet implemented",
    "Misuse of API",     "Not initialized",     "Invalid parameter",   "Bad call sequence",
    "Parameter out of range", "Unexpected Null pointer", "Bad Crop value", "Bad Turn value",
    "Bad Flip value",    "Bad filename",        "Bad buffer style",    "Bad image size",
    "Bad destination area", "Bad source area",  "Bad destination location", "Bad input size",
    "Bad output size",   "Bad ROI",             "Bad Point",           "Unknown error",
};
// clang-format on

}  // namespace

const char* img_status_text(int code) {
  // Negative codes and those from 40 up share the last text, so callers may pass an unchecked
  // value.
  if (code < 0 || code >= static_cast<int>(kTexts.size())) return kTexts[IMG_UNKNOWN_ERROR];
  return kTexts[code];
}
