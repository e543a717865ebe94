// Status codes of the imaging engine and its JPEG decoder. Every internal
// operation of the engine answers one of these (0 is success); the engine's
// call interface maps them onto its own results.
#pragma once

enum ImgStatus : int {
  IMG_SUCCESS = 0,
  IMG_RUNTIME_ERROR = 1,  // a seek failed, or the medium went away during a seek or tell
  IMG_OUT_OF_MEMORY = 2,
  IMG_FILE_OPEN_FAILED = 3,
  IMG_FILE_READ_FAILED = 4,
  IMG_FILE_WRITE_FAILED = 5,
  IMG_FILE_CLOSE_FAILED = 6,
  IMG_FILE_NOT_FOUND = 7,
  IMG_DISK_FULL = 8,
  IMG_WRITE_PROTECT = 9,
  IMG_READ_ONLY_FILE = 10,
  IMG_ACCESS_DENIED = 11,
  IMG_UNSUPPORTED_FORMAT = 12,
  IMG_CORRUPT_IMAGE = 13,
  IMG_UNKNOWN_MEDIA = 14,
  IMG_IMAGE_TOO_BIG = 15,
  IMG_DECODER_INTERRUPTED = 16,
  IMG_INTERNAL_DEFECT = 17,
  IMG_UNRESOLVED_STATUS = 18,
  IMG_NOT_YET_IMPLEMENTED = 19,
  IMG_MISUSE_OF_API = 20,
  IMG_NOT_INITIALIZED = 21,
  IMG_INVALID_PARAMETER = 22,
  IMG_BAD_CALL_SEQUENCE = 23,
  IMG_PARAM_OUT_OF_RANGE = 24,
  IMG_UNEXPECTED_NULL = 25,
  IMG_BAD_CROP = 26,
  IMG_BAD_TURN = 27,
  IMG_BAD_FLIP = 28,
  IMG_BAD_FILENAME = 29,
  IMG_BAD_BUFFER_STYLE = 30,
  IMG_BAD_IMAGE_SIZE = 31,
  IMG_BAD_DEST_AREA = 32,
  IMG_BAD_SOURCE_AREA = 33,
  IMG_BAD_DEST_LOCATION = 34,
  IMG_BAD_INPUT_SIZE = 35,
  IMG_BAD_OUTPUT_SIZE = 36,
  IMG_BAD_ROI = 37,
  IMG_BAD_POINT = 38,
  IMG_UNKNOWN_ERROR = 39,
};

// The text of a status; "Unknown error" for 39 and every code outside 0..39.
const char* img_status_text(int code);
