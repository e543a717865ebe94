// The media database's photo record. The media database stores it as the
// record of its photo and slide-show lists; the imaging engine's probe fills
// the image fields and its renders fill the view the record points to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "tvapp/media/imaging/img_types.h"

struct DdmPhotoRecord {
  int32_t id;      // 0..2999 photo list, 3000 and up slide show
  char* path;      // full path of the file (heap string owned by the record)
  uint32_t size;   // bytes
  struct tm date;  // local time of the file's status change, or its Exif date
  uint16_t width;
  uint16_t height;
  uint8_t photo_orientation;  // Exif values 1..8
  uint8_t thumb_orientation;
  uint16_t thumb_length;
  uint32_t thumb_offset;  // file position of the embedded JPEG thumbnail
  uint16_t thumb_width;
  uint16_t thumb_height;
  uint8_t zoom_level;  // 0..4
  int16_t pan_x_step;
  int16_t pan_y_step;
  ImageView* view;       // the picture the imaging engine fills
  PhotoDetails details;  // five entries of four words
  int32_t slideshow;     // 1 when the photo is in the slide show
  int32_t linked_id;     // the entry's twin in the other list, -1 for none
  int32_t position;      // index in the current order, written by every read by id
};
static_assert(sizeof(struct tm) == 44, "the C library's calendar time of the ILP32 target");
static_assert(offsetof(DdmPhotoRecord, date) == 12);
static_assert(offsetof(DdmPhotoRecord, width) == 56);
static_assert(offsetof(DdmPhotoRecord, photo_orientation) == 60);
static_assert(offsetof(DdmPhotoRecord, thumb_length) == 62);
static_assert(offsetof(DdmPhotoRecord, thumb_offset) == 64);
static_assert(offsetof(DdmPhotoRecord, thumb_width) == 68);
static_assert(offsetof(DdmPhotoRecord, zoom_level) == 72);
static_assert(offsetof(DdmPhotoRecord, pan_x_step) == 74);
static_assert(offsetof(DdmPhotoRecord, pan_y_step) == 76);
static_assert(offsetof(DdmPhotoRecord, view) == 80);
static_assert(offsetof(DdmPhotoRecord, details) == 84);
static_assert(offsetof(DdmPhotoRecord, slideshow) == 164);
static_assert(offsetof(DdmPhotoRecord, position) == 172);
static_assert(sizeof(DdmPhotoRecord) == 176);
