// The oriented picture writer. The decode driver produces one MCU row of one
// colour component at a time in its sample buffer (chroma already on the luma
// grid); the writer copies those samples into the interleaved 4:2:2 picture
// and applies the photo's Exif orientation on the way, so that the picture
// comes out upright. Orientation tables give the Exif orientation after the
// viewer's turns and mirror flips.
#pragma once

#include <cstdint>

#include "tvapp/media/jpeg/jpeg_decoder.h"

// Writer flags.
inline constexpr uint32_t kWriterOddWidth = 0x1000;
inline constexpr uint32_t kWriterRightToLeft = 0x2000;  // with kWriterTransposed
inline constexpr uint32_t kWriterTransposed = 0x4000;   // a source row becomes an output column
inline constexpr uint32_t kWriterReversed = 0x8000;     // source rows are read from their end

// Sets the writer up for a picture of w x h pixels (stride in pixels) in
// Exif orientation 1..8; 22 for any other orientation.
int writer_setup(uint32_t width, uint32_t height, int orientation, uint32_t stride, JpegWriter* writer);
// Puts the three components' cursors on the picture at buffer.
void writer_set_cursors(JpegDecoder* c, uint8_t* buffer);
// Copies the sample buffer (one MCU row of component index c) into the
// picture. Nothing is written outside the picture.
int writer_put_rows(JpegDecoder* c, int component, bool first_row, bool last_row);

// The orientation after a turn (0 none, 1 quarter clockwise, 2 half, 3
// quarter counter-clockwise) or a flip (0 none, 1 left-right, 2 top-bottom);
// 0 for an orientation outside 1..8 or a bad turn or flip.
int orientation_after_turn(int orientation, int turn);
int orientation_after_flip(int orientation, int flip);
