// Operations on a photo cached in its photo slot, without reading the file
// again: quarter turns (the picture is rewritten into the spare buffer and
// the two buffers change places), zoom and pan (the crop is copied into one
// half of the spare buffer and handed to the caller's view, the cached
// picture stays as it is) and luminance equalisation in place. Pictures are
// YCbCr 4:2:2 (pixel pairs Y, Cb, Y, Cr).
#pragma once

#include <cstdint>

#include "tvapp/media/imaging/ddm_photo_record.h"
#include "tvapp/media/imaging/img_pool.h"
#include "tvapp/media/imaging/img_types.h"

inline constexpr uint32_t kZoomBufferBytes = kPoolSlotBytes / 2;

// Pan direction bits.
inline constexpr uint32_t kPanRight = 0x1;
inline constexpr uint32_t kPanLeft = 0x2;
inline constexpr uint32_t kPanUp = 0x4;
inline constexpr uint32_t kPanDown = 0x8;

// Turns the node's picture by the request's turn (1 a quarter clockwise, 3
// a quarter counter-clockwise); the node takes the record's photo
// orientation. 19 for a half turn, which leaves the picture as it is.
int view_turn(FullSizeBufferNode* node, const RenderRequest* request, const DdmPhotoRecord* record);
// Crops the node's picture for the request's zoom and pan into the record's
// view (whose width and height are the window's on entry).
int view_zoom_pan(FullSizeBufferNode* node, DdmPhotoRecord* record, const RenderRequest* request);
// Histogram equalisation of the node's luminance.
int view_equalise(FullSizeBufferNode* node);
uint32_t pan_direction_bits(const FullSizeBufferNode* node);
