// Records the imaging engine shares with the media database and the media
// agent: the picture view it fills, the render request, and the Exif details
// of a photo. Pictures are YCbCr 4:2:2 in video memory: each pair of pixels
// is the four bytes Y (even pixel), Cb, Y (odd pixel), Cr; rows lie one stride
// (2 x stride bytes) apart; black is the word 0x80008000 per pixel pair.
#pragma once

#include <cstddef>
#include <cstdint>

// View kinds.
inline constexpr uint32_t kImageViewPhoto = 0;
inline constexpr uint32_t kImageViewThumbnail = 1;

// Alignment kind code the engine gives the stream manager for its pictures.
inline constexpr uint32_t kImageAlignKind = 11;

// A picture in video memory.
struct ImageView {
  uint32_t kind;     // kImageViewPhoto or kImageViewThumbnail
  uint32_t carried;  // not interpreted (the media agent sets 1)
  uint8_t* buffer;
  uint32_t width;   // pixels
  uint32_t height;  // pixels
  uint32_t stride;  // pixels
};
static_assert(sizeof(ImageView) == 24);
static_assert(offsetof(ImageView, buffer) == 8);
static_assert(offsetof(ImageView, stride) == 20);

// A photo render request. For a fresh decode the last four words are the
// crop margins top, bottom, left and right, in pixels of the stored picture.
struct RenderRequest {
  int32_t turn;      // 0 none, 1 quarter clockwise, 2 half, 3 quarter counter-clockwise
  int32_t carried;   // not read
  int32_t equalise;  // 1: equalise the cached photo's luminance
  int32_t pan_x;     // crop top
  int32_t pan_y;     // crop bottom
  int32_t zoom_num;  // crop left
  int32_t zoom_den;  // crop right
};
static_assert(sizeof(RenderRequest) == 28);
static_assert(offsetof(RenderRequest, pan_x) == 12);

// Camera data read from a photo's Exif segment (80 bytes).
inline constexpr uint32_t kDetailMake = 0x01;
inline constexpr uint32_t kDetailModel = 0x02;
inline constexpr uint32_t kDetailPixelWidth = 0x04;
inline constexpr uint32_t kDetailPixelHeight = 0x08;
inline constexpr uint32_t kDetailExposureTime = 0x10;
inline constexpr uint32_t kDetailFNumber = 0x20;
inline constexpr uint32_t kDetailExposureProgram = 0x40;
inline constexpr uint32_t kDetailIso = 0x80;
inline constexpr uint32_t kDetailFlash = 0x100;
inline constexpr uint32_t kDetailExposureMode = 0x200;
inline constexpr uint32_t kDetailExposureBias = 0x400;
inline constexpr uint32_t kDetailFocalLength = 0x800;

struct PhotoDetails {
  uint32_t flags;  // kDetail* of the fields present
  char make[24];   // at most 23 bytes of the value
  char model[24];
  uint16_t pixel_width;
  uint16_t pixel_height;
  float exposure_time;  // seconds
  float f_number;
  uint16_t exposure_program;
  uint16_t iso;
  uint16_t flash;
  uint16_t exposure_mode;
  float exposure_bias;  // EV
  float focal_length;   // mm
};
static_assert(sizeof(PhotoDetails) == 80);
static_assert(offsetof(PhotoDetails, model) == 28);
static_assert(offsetof(PhotoDetails, pixel_width) == 52);
static_assert(offsetof(PhotoDetails, exposure_time) == 56);
static_assert(offsetof(PhotoDetails, exposure_program) == 64);
static_assert(offsetof(PhotoDetails, exposure_bias) == 72);
static_assert(offsetof(PhotoDetails, focal_length) == 76);
