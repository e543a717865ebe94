// The Exif reader of the imaging engine's header probe. The JPEG marker
// reader hands it the APP1 segments of a probe; the first one with good Exif
// and TIFF headers is read: the capture date, the orientations of the photo
// and of its embedded thumbnail, where the thumbnail lies in the file and its
// size, and the camera data of PhotoDetails.
#pragma once

#include <cstdint>
#include <ctime>

#include "tvapp/media/imaging/img_types.h"

struct JpegDecoder;

// ExifInfo flags.
inline constexpr uint32_t kExifDateOriginal = 0x01;    // DateTimeOriginal parsed
inline constexpr uint32_t kExifDateOther = 0x02;       // DateTime or DateTimeDigitized parsed
inline constexpr uint32_t kExifOrientation0 = 0x04;    // IFD0 orientation
inline constexpr uint32_t kExifHandled = 0x10;         // an Exif segment has been read
inline constexpr uint32_t kExifOrientation1 = 0x2000;  // IFD1 (thumbnail) orientation
inline constexpr uint32_t kExifThumbSize = 0x4000;
inline constexpr uint32_t kExifThumbOffset = 0x8000;

struct ExifInfo {
  const char* make;  // inside the section, valid while it exists
  const char* model;
  uint32_t flags;
  uint8_t orientation0;
  uint8_t orientation1;
  struct tm date;
  // Relative to the TIFF header while the IFDs are walked, then the file
  // position of the thumbnail's first byte.
  uint32_t thumb_offset;
  uint32_t thumb_length;
  uint16_t thumb_width;
  uint16_t thumb_height;
  PhotoDetails* details;
};

// TIFF field types read.
inline constexpr int kTiffByte = 1, kTiffAscii = 2, kTiffShort = 3, kTiffLong = 4, kTiffRational = 5, kTiffSByte = 6,
                     kTiffUndefined = 7, kTiffSShort = 8, kTiffSLong = 9, kTiffSRational = 10, kTiffFloat = 11,
                     kTiffDouble = 12;

// The IFDs walked in one segment, so that a chain leading back to one of
// them is stopped.
struct ExifWalk {
  static constexpr int kMaxIfds = 32;
  uint32_t offsets[kMaxIfds];
  int count;
};

// Reads one APP1 segment at the decoder's data position (just after the
// marker); the whole segment is consumed.
int exif_read_app1(JpegDecoder* c);
// Walks the IFD at p inside the section s of n bytes.
int exif_parse_ifd(ExifInfo* info, bool big_endian, const uint8_t* s, const uint8_t* p, uint32_t n, int depth,
                   int index, ExifWalk* walk);
// Writes one value of the type at out: 1 byte (BYTE, SBYTE), 16 bits (SHORT,
// SSHORT), 32 bits (LONG, SLONG), a double (RATIONAL, SRATIONAL; 0 for a zero
// denominator), the 4 or 8 bytes as they stand (FLOAT, DOUBLE); nothing for
// other types.
void exif_read_value(const uint8_t* value, int type, bool big_endian, void* out);
// "YYYY:MM:DD HH:MM:SS" into local broken-down time: 1, or 0 without a date.
int exif_parse_date(struct tm* out, const char* text);
