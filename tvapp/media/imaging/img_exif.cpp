/*
 * Reads the Exif data of a JPEG APP1 segment into ExifInfo and, when given, PhotoDetails.
 * exif_read_app1 checks the headers, copies the TIFF data into a section buffer where TIFF offsets
 * serve directly as indexes, and has exif_parse_ifd walk the IFDs recursively. The walk shares one
 * ExifWalk, and the flags in info and details decide which tag wins when several give the same
 * value. While the section exists its thumbnail is scanned for a size; afterwards the thumbnail's
 * start is checked in the file and its offset becomes a file position.
 */
#include "tvapp/media/imaging/img_exif.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "tvapp/TMW/tz/tmw_tz.h"
#include "tvapp/media/imaging/img_mem.h"
#include "tvapp/media/imaging/img_status.h"
#include "tvapp/media/jpeg/jpeg_decoder.h"
#include "tvapp/media/media_console.h"

namespace {

// Bytes per value, indexed by TIFF type. Entry 0 is a filler: exif_parse_ifd rejects types outside
// 1 to 12 before the lookup.
constexpr uint8_t kTypeSize[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
// Caps an entry's count so that count times the value size stays well inside 32 bits: at most
// 65536 * 8 = 524288.
constexpr uint32_t kMaxCount = 65536;

uint16_t get16(const uint8_t* p, bool be) {
  return be ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
}
uint32_t get32(const uint8_t* p, bool be) {
  // Each byte is widened to uint32_t before its shift, since a byte of 0x80 or more shifted by 24
  // would not fit a signed int.
  return be ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
            : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
}

// A value of any numeric type as a double.
double number(const uint8_t* value, int type, bool be) {
  // exif_read_value fills a different width for each type, so the switch must read the member that
  // matches. Signed types arrive as raw bits and are cast back: SBYTE 0xFE gives -2.
  union {
    uint8_t u8;
    uint16_t u16;
    uint32_t u32;
    float f32;
    double f64;
  } v{};
  exif_read_value(value, type, be, &v);
  switch (type) {
    case kTiffByte:
    case kTiffAscii:
    case kTiffUndefined: return v.u8;
    case kTiffSByte: return static_cast<int8_t>(v.u8);
    case kTiffShort: return v.u16;
    case kTiffSShort: return static_cast<int16_t>(v.u16);
    case kTiffLong: return v.u32;
    case kTiffSLong: return static_cast<int32_t>(v.u32);
    case kTiffRational:
    case kTiffSRational:
    case kTiffDouble: return v.f64;
    case kTiffFloat: return v.f32;
    default: return 0;
  }
}

// Clamps, because converting an out-of-range double to an integer is undefined. The negated test
// also sends NaN to 0; -2 gives 0, 70000 gives 65535, and fractions are cut off.
uint16_t to_u16(double v) {
  if (!(v > 0)) return 0;
  if (v >= 65535.0) return 65535;
  return static_cast<uint16_t>(v);
}

uint32_t to_u32(double v) {
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(v);
}

// Writes no terminator: bytes of the field after the first m keep what they held. The caller
// limits m to 23.
void copy_text(char* field, const uint8_t* value, uint32_t m) { std::memcpy(field, value, m); }

// A date text is not NUL-terminated in every file.
int parse_date_field(struct tm* out, const uint8_t* value, uint32_t size) {
  char text[64];
  // Keeps one byte for the terminator, so at most 63 bytes of the value are parsed and digits
  // stored right after it are not taken in.
  uint32_t n = size < sizeof text - 1 ? size : sizeof text - 1;
  std::memcpy(text, value, n);
  text[n] = 0;
  return exif_parse_date(out, text);
}

// Records the offset if it is new. A full table also answers true, which limits one segment to 32
// IFDs even when their offsets all differ.
bool seen_ifd(ExifWalk* walk, uint32_t offset) {
  for (int i = 0; i < walk->count; ++i)
    if (walk->offsets[i] == offset) return true;
  if (walk->count == ExifWalk::kMaxIfds) return true;
  walk->offsets[walk->count++] = offset;
  return false;
}

// Scans the embedded thumbnail inside the section for its frame header.
void find_thumbnail_size(ExifInfo* info, JpegDecoder* c, const uint8_t* s, uint32_t n) {
  // 64-bit sums, so a large offset plus length cannot wrap round and pass the bounds check below.
  uint64_t begin = info->thumb_offset, end = begin + info->thumb_length;
  if (begin + 2 > n || end > n || s[begin] != 0xFF || s[begin + 1] != 0xD8) return;
  uint64_t p = begin;
  while (end - p >= 2) {
    if (s[p] != 0xFF) {
      ++p;
      continue;
    }
    while (p < end && s[p] == 0xFF) ++p;
    if (p >= end) break;
    uint8_t code = s[p++];
    // Other markers are not skipped by their length; the scan simply goes on at the next byte
    // until it meets FF C0.
    if (code != 0xC0) continue;
    // Seven bytes are needed: length (2), precision (1), height (2) and width (2).
    if (end - p < 7) return;  // the frame header does not fit: no size
    uint16_t length = get16(s + p, true);
    if (length < 2) continue;
    // The decoder's own frame fields serve as working storage here, so the probe's JpegDecoder is
    // changed by this scan.
    c->precision = s[p + 2];
    c->height = get16(s + p + 3, true);
    c->width = get16(s + p + 5, true);
    if (c->height == 0 || c->width == 0 || c->height > 8192 || c->width > 8192) return;
    break;
  }
  info->thumb_width = c->width;
  info->thumb_height = c->height;
  info->flags |= kExifThumbSize;
}

}  // namespace

void exif_read_value(const uint8_t* value, int type, bool big_endian, void* out) {
  switch (type) {
    case kTiffByte:
    case kTiffSByte: *static_cast<uint8_t*>(out) = value[0]; break;
    case kTiffShort:
    case kTiffSShort: {
      uint16_t v = get16(value, big_endian);
      std::memcpy(out, &v, sizeof v);
      break;
    }
    case kTiffLong:
    case kTiffSLong: {
      uint32_t v = get32(value, big_endian);
      std::memcpy(out, &v, sizeof v);
      break;
    }
    case kTiffRational:
    case kTiffSRational: {
      int32_t num = static_cast<int32_t>(get32(value, big_endian));
      int32_t den = static_cast<int32_t>(get32(value + 4, big_endian));
      double v = den == 0 ? 0.0 : static_cast<double>(num) / static_cast<double>(den);
      std::memcpy(out, &v, sizeof v);
      break;
    }
    case kTiffFloat: std::memcpy(out, value, 4); break;
    case kTiffDouble: std::memcpy(out, value, 8); break;
    default: break;
  }
}

int exif_parse_date(struct tm* out, const char* text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The suppressed %*c accepts any separator in the date but does not count as a conversion, while
  // the time needs colons. All six numbers must be found.
  if (std::sscanf(text, "%d%*c%d%*c%d%*c%d:%d:%d", &year, &month, &day, &hour, &minute, &second) < 6) return 0;
  if (year == 0 && month == 0 && day == 0 && hour == 0 && minute == 0 && second == 0) return 0;
  struct tm t{};
  t.tm_sec = second;
  t.tm_min = minute;
  t.tm_hour = hour;
  t.tm_mday = day;
  t.tm_mon = month - 1;
  t.tm_year = year - 1900;
  // A negative value leaves it to the conversion to determine whether daylight saving time
  // applies.
  t.tm_isdst = -1;
  // Through the middleware's conversion point: TZ may change meanwhile.
  time_t when = tmw_tz_mktime(&t);
  struct tm local{};
  // The round trip normalises the fields, so 31 February 2019 becomes 3 March. If either
  // conversion fails, t is used instead.
  if (when != static_cast<time_t>(-1) && tmw_tz_localtime(when, &local)) *out = local;
  else *out = t;
  return 1;
}

// depth grows only through sub-IFDs, index only along the next-IFD chain. A sub-IFD therefore
// keeps its parent's index, and index 1 stands for the thumbnail's IFD.
int exif_parse_ifd(ExifInfo* info, bool be, const uint8_t* s, const uint8_t* p, uint32_t n, int depth, int index,
                   ExifWalk* walk) {
  if (depth >= 5) return IMG_CORRUPT_IMAGE;
  uint64_t at = static_cast<uint64_t>(p - s);
  if (at + 2 > n) return IMG_CORRUPT_IMAGE;
  uint32_t entries = get16(p, be);
  // Covers the entries and the 4-byte next offset, so the entry reads below and the read of next
  // stay inside the section.
  if (at + 2 + 12ull * entries + 4 > n) return IMG_CORRUPT_IMAGE;
  if (seen_ifd(walk, static_cast<uint32_t>(at))) return IMG_CORRUPT_IMAGE;
  PhotoDetails* d = info->details;
  // Takes the camera values when the caller wants no details, so the cases below need no null
  // test.
  PhotoDetails spare{};
  if (!d) d = &spare;

  for (uint32_t i = 0; i < entries; ++i) {
    const uint8_t* e = p + 2 + 12 * i;
    uint16_t tag = get16(e, be);
    uint16_t type = get16(e + 2, be);
    uint32_t count = get32(e + 4, be);
    if (type < 1 || type > 12 || count > kMaxCount) continue;
    uint32_t size = count * kTypeSize[type];
    const uint8_t* v = e + 8;
    if (size > 4) {
      uint64_t offset = get32(e + 8, be);
      // offset is 64 bits wide: 0xFFFFFFC0 + 64 gives 0x100000000 and is rejected, where a 32-bit
      // sum would wrap to 0.
      if (offset + size > n) continue;
      v = s + offset;
    }
    uint32_t m = size < 23 ? size : 23;
    switch (tag) {
      case 0x010F:
        info->make = reinterpret_cast<const char*>(v);
        copy_text(d->make, v, m);
        d->flags |= kDetailMake;
        break;
      case 0x0110:
        info->model = reinterpret_cast<const char*>(v);
        copy_text(d->model, v, m);
        d->flags |= kDetailModel;
        break;
      case 0x0112:
        // For the photo the first orientation wins; for index 1 a later one replaces an earlier
        // one.
        if (index == 0 && !(info->flags & kExifOrientation0)) {
          info->orientation0 = static_cast<uint8_t>(to_u16(number(v, type, be)));
          info->flags |= kExifOrientation0;
        } else if (index == 1) {
          info->orientation1 = static_cast<uint8_t>(to_u16(number(v, type, be)));
          info->flags |= kExifOrientation1;
        }
        break;
      case 0x0132:
      case 0x9004:
        // DateTimeOriginal has priority in either order: once parsed it blocks these two tags, and
        // if it comes later it overwrites their date.
        if (!(info->flags & kExifDateOriginal) && parse_date_field(&info->date, v, size)) info->flags |= kExifDateOther;
        break;
      case 0x9003:
        if (parse_date_field(&info->date, v, size)) info->flags |= kExifDateOriginal;
        break;
      case 0x0201:
        info->thumb_offset = to_u32(number(v, type, be));
        info->flags |= kExifThumbOffset;
        break;
      case 0x0202: info->thumb_length = to_u32(number(v, type, be)); break;
      case 0x829A:
        d->exposure_time = static_cast<float>(number(v, type, be));
        d->flags |= kDetailExposureTime;
        break;
      case 0x829D:
        d->f_number = static_cast<float>(number(v, type, be));
        d->flags |= kDetailFNumber;
        break;
      case 0x8769:
      case 0xA005: {
        uint32_t offset = to_u32(number(v, type, be));
        // The result is dropped on purpose of the walk: a damaged or repeated sub-IFD ends only
        // its own branch, and the remaining entries here are still read.
        if (offset < n) exif_parse_ifd(info, be, s, s + offset, n, depth + 1, index, walk);
        break;
      }
      case 0x8822:
        d->exposure_program = to_u16(number(v, type, be));
        d->flags |= kDetailExposureProgram;
        break;
      case 0x8827:
        d->iso = to_u16(number(v, type, be));
        d->flags |= kDetailIso;
        break;
      case 0x9201:
        if (!(d->flags & kDetailExposureTime)) {
          // The value is a base-2 logarithm, so time = 2^-v: 6 gives 1/64 s. It only fills in for
          // a missing 0x829A, which overwrites it if it comes later.
          d->exposure_time = static_cast<float>(1.0 / std::exp(number(v, type, be) * std::log(2.0)));
          d->flags |= kDetailExposureTime;
        }
        break;
      case 0x9202:
        if (!(d->flags & kDetailFNumber)) {
          // The F-number is 2^(v/2), so 4 gives 4.0. As with the exposure time, the direct tag
          // 0x829D takes priority.
          d->f_number = static_cast<float>(std::pow(2.0, number(v, type, be) / 2.0));
          d->flags |= kDetailFNumber;
        }
        break;
      case 0x9204:
        d->exposure_bias = static_cast<float>(number(v, type, be));
        d->flags |= kDetailExposureBias;
        break;
      case 0x9209:
        d->flash = to_u16(number(v, type, be));
        d->flags |= kDetailFlash;
        break;
      case 0x920A:
        d->focal_length = static_cast<float>(number(v, type, be));
        d->flags |= kDetailFocalLength;
        break;
      case 0xA002:
        d->pixel_width = to_u16(number(v, type, be));
        d->flags |= kDetailPixelWidth;
        break;
      case 0xA003:
        d->pixel_height = to_u16(number(v, type, be));
        d->flags |= kDetailPixelHeight;
        break;
      case 0xA215:
        if (!(d->flags & kDetailIso)) {
          // A rational index: the nearest whole ISO value.
          d->iso = to_u16(number(v, type, be) + 0.5);
          d->flags |= kDetailIso;
        }
        break;
      case 0xA402:
        d->exposure_mode = to_u16(number(v, type, be));
        d->flags |= kDetailExposureMode;
        break;
      default: break;
    }
  }
  uint32_t next = get32(p + 2 + 12 * entries, be);
  // Zero ends the chain, and an offset beyond the section is treated the same way, without an
  // error.
  if (next != 0 && next < n) {
    int st = exif_parse_ifd(info, be, s, s + next, n, depth, index + 1, walk);
    if (st != IMG_SUCCESS) return st;
  }
  return IMG_SUCCESS;
}

int exif_read_app1(JpegDecoder* c) {
  DataBufMgr* src = c->src;
  ExifInfo* info = c->exif;
  uint16_t length = 0;
  int st = databuf_word(src, &length);
  if (st != IMG_SUCCESS) return st;
  if (length < 2) return IMG_SUCCESS;
  // The length counts its own two bytes. d is what remains of the segment, and each early skip
  // below consumes exactly the rest of it.
  uint32_t d = length - 2u;
  if (!info || (info->flags & kExifHandled) || d < 6) return databuf_skip_bytes(src, d);

  uint8_t head[8];
  if ((st = databuf_read(src, head, 6)) != IMG_SUCCESS) return st;
  d -= 6;
  if (std::memcmp(head, "Exif\0\0", 6) != 0 || d < 8) return databuf_skip_bytes(src, d);

  // Taken before the TIFF header is read, because thumbnail offsets count from that header's first
  // byte.
  int32_t tiff_position = 0;
  if ((st = databuf_file_position(src, &tiff_position)) != IMG_SUCCESS) return st;
  if ((st = databuf_read(src, head, 8)) != IMG_SUCCESS) return st;
  bool be;
  if (head[0] == 'I' && head[1] == 'I') be = false;
  else if (head[0] == 'M' && head[1] == 'M') be = true;
  else return databuf_skip_bytes(src, d - 8);
  uint32_t t = get32(head + 4, be);
  // IFD0 must lie inside the TIFF data, after its header.
  if (get16(head + 2, be) != 42 || t < 8 || t >= d) return databuf_skip_bytes(src, d - 8);

  // The 8 header bytes are already consumed, so an IFD0 at offset 8 skips nothing.
  if ((st = databuf_skip_bytes(src, t - 8)) != IMG_SUCCESS) return st;
  int status = IMG_SUCCESS;
  auto* section = static_cast<uint8_t*>(mem_alloc(d, "Exif Section"));
  if (!section) {
    media_console("   *** MemAlloc FAILED: %u bytes\n", static_cast<unsigned>(d - t));
    // The rest of the segment is still consumed, so the source stands after it when the
    // out-of-memory status is returned.
    if ((st = databuf_skip_bytes(src, d - t)) != IMG_SUCCESS) return st;
    status = IMG_OUT_OF_MEMORY;
  } else {
    // The first t bytes were not kept from the file; zeroing them makes an offset that points
    // there read zeros instead of uninitialised memory.
    std::memset(section, 0, t);
    st = databuf_read(src, section + t, d - t);
    if (st != IMG_SUCCESS) {
      mem_free(section);
      return st;
    }
    ExifWalk walk{};
    // The status is ignored, so whatever was read before a damaged spot is kept.
    exif_parse_ifd(info, be, section, section + t, d, 0, 0, &walk);
    if (info->flags & kExifThumbOffset) find_thumbnail_size(info, c, section, d);
    mem_free(section);
  }

  if ((info->flags & (kExifThumbSize | kExifThumbOffset)) != (kExifThumbSize | kExifThumbOffset)) {
    info->flags |= kExifHandled;
    return status;
  }
  // The thumbnail must begin with SOI and a marker in the file itself.
  info->flags &= ~(kExifThumbSize | kExifThumbOffset);
  FileReader* r = src->reader;
  int32_t here = 0;
  r->tell(r, &here);
  // With the TIFF header at file position 12, a stored offset of 100 becomes 112.
  int32_t thumb = tiff_position + static_cast<int32_t>(info->thumb_offset);
  r->seek_to(r, thumb);
  uint8_t first[4] = {0, 0, 0, 0};
  uint32_t got = 0;
  st = r->read(r, 4, first, &got);
  // The reader is used directly here, past the data buffer, so its position is put back before any
  // status check can return.
  r->seek_to(r, here);
  if (st != IMG_SUCCESS) return st;
  if (got < 4) return IMG_FILE_READ_FAILED;
  if (first[0] == 0xFF && first[1] == 0xD8 && first[2] == 0xFF) {
    info->thumb_offset = static_cast<uint32_t>(thumb);
    info->flags |= kExifThumbSize | kExifThumbOffset;
  }
  info->flags |= kExifHandled;
  return IMG_SUCCESS;
}
