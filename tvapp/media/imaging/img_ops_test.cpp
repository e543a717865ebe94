// The operations on a cached photo, on pictures drawn into the pool's photo
// slots: quarter turns through the spare buffer, zoom and pan crops into its
// halves, and luminance equalisation.
#include <gtest/gtest.h>

#include <cstring>

#include "tvapp/media/imaging/img_engine_testing.h"
#include "tvapp/media/imaging/img_ops.h"

namespace {

using namespace imgtest;

class CachedPhotoTest : public ImagingEngineTest {
 protected:
  void SetUp() override {
    ImagingEngineTest::SetUp();
    ASSERT_EQ(pool_init(), 0);
    pool = pool_state();
  }
  // A ready node of key holding a w x h picture whose samples tell their
  // place: Y from (x, y), Cb and Cr from the pair and the row.
  FullSizeBufferNode* photo(int32_t key, uint32_t w, uint32_t h) {
    uint8_t* buffer = nullptr;
    FullSizeBufferNode* n = pool_get_photo_node(key, &buffer);
    EXPECT_NE(n, nullptr);
    n->view.buffer = buffer;
    place_output_buffer(&n->view, w, h);
    for (uint32_t y = 0; y < h; ++y) {
      uint8_t* row = n->view.buffer + size_t{y} * n->view.stride * 2;
      for (uint32_t x = 0; x < w; ++x) {
        row[x * 2] = y_of(x, y);
        row[x * 2 + 1] = static_cast<uint8_t>((x & 1) ? cr_of(x / 2, y) : cb_of(x / 2, y));
      }
    }
    n->state = kSlotReady;
    return n;
  }
  static uint8_t y_of(uint32_t x, uint32_t y) { return static_cast<uint8_t>(x * 7 + y * 13); }
  static uint8_t cb_of(uint32_t pair, uint32_t y) { return static_cast<uint8_t>(pair * 3 + y * 5 + 1); }
  static uint8_t cr_of(uint32_t pair, uint32_t y) { return static_cast<uint8_t>(pair * 11 + y * 2 + 2); }
  static uint8_t at(const ImageView& v, uint32_t x, uint32_t y, int byte) {
    return v.buffer[(size_t{y} * v.stride + x) * 2 + byte];
  }
  PhotoPool* pool = nullptr;
};

// A clockwise quarter turn of 1500 x 1125: 1125 x 1500 with stride 1152 in
// the spare buffer, which changes places with the node's slot; the bottom
// row's first pixel becomes the top-left one. Chroma comes from the old pair
// of the new row's source column, in every other old row.
TEST_F(CachedPhotoTest, AClockwiseTurnRewritesThePictureIntoTheSpareBuffer) {
  FullSizeBufferNode* n = photo(1, 1500, 1125);
  uint8_t* slot = n->buffer;
  uint8_t* spare = pool->spare;
  pool->grid.state = kGridPlaced;
  DdmPhotoRecord r{};
  r.photo_orientation = 6;
  RenderRequest q{};
  q.turn = 1;
  ASSERT_EQ(view_turn(n, &q, &r), 0);
  EXPECT_EQ(n->view.width, 1125u);
  EXPECT_EQ(n->view.height, 1500u);
  EXPECT_EQ(n->view.stride, 1152u);
  EXPECT_EQ(n->view.buffer, spare);
  EXPECT_EQ(n->buffer, spare);
  EXPECT_EQ(pool->spare, slot);
  EXPECT_EQ(n->orientation, 6);
  EXPECT_EQ(n->state, kSlotReady);
  EXPECT_EQ(pool->grid.state & kGridSpareMoved, kGridSpareMoved);
  EXPECT_EQ(at(n->view, 0, 0, 0), y_of(0, 1124));
  for (uint32_t r_ = 0; r_ < 1500; r_ += 37) {
    for (uint32_t x = 0; x < 1125; x += 29) ASSERT_EQ(at(n->view, x, r_, 0), y_of(r_, 1124 - x)) << x << "," << r_;
    for (uint32_t j = 0; j < 563; j += 31) {
      ASSERT_EQ(at(n->view, 2 * j, r_, 1), cb_of(r_ / 2, 1124 - 2 * j));
      if (2 * j + 1 < 1125) {
        ASSERT_EQ(at(n->view, 2 * j + 1, r_, 1), cr_of(r_ / 2, 1124 - 2 * j));
      }
    }
  }
}

// Clockwise then counter-clockwise gives every Y sample back, in the first
// buffer again; the half turn leaves the picture and answers 19.
TEST_F(CachedPhotoTest, TurningBackRestoresEverySample) {
  for (uint32_t w : {1500u, 33u}) {
    SCOPED_TRACE(w);
    pool_reset_photo_nodes();
    const uint32_t h = w == 33 ? 17 : 1125;
    FullSizeBufferNode* n = photo(2, w, h);
    uint8_t* first = n->view.buffer;
    DdmPhotoRecord r{};
    r.photo_orientation = 1;
    RenderRequest q{};
    q.turn = 2;
    EXPECT_EQ(view_turn(n, &q, &r), IMG_NOT_YET_IMPLEMENTED);
    EXPECT_EQ(n->view.buffer, first);
    q.turn = 1;
    ASSERT_EQ(view_turn(n, &q, &r), 0);
    q.turn = 3;
    ASSERT_EQ(view_turn(n, &q, &r), 0);
    EXPECT_EQ(n->view.buffer, first);
    EXPECT_EQ(n->view.width, w);
    EXPECT_EQ(n->view.height, h);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) ASSERT_EQ(at(n->view, x, y, 0), y_of(x, y)) << x << "," << y;
  }
}

// A 1/2 zoom of 1500 x 1125 for a 1920 x 1080 window: 1001 x 563 at
// (248, 281), the rooms and offsets of that crop; the node's picture and
// view stay as they are.
TEST_F(CachedPhotoTest, AHalfZoomCropsTheCentre) {
  FullSizeBufferNode* n = photo(3, 1500, 1125);
  const ImageView before = n->view;
  ImageView window{kImageViewPhoto, 1, nullptr, 1920, 1080, 0};
  DdmPhotoRecord r{};
  r.view = &window;
  RenderRequest q{};
  q.zoom_num = 1;
  q.zoom_den = 2;
  ASSERT_EQ(view_zoom_pan(n, &r, &q), 0);
  EXPECT_EQ(window.width, 1001u);
  EXPECT_EQ(window.height, 563u);
  EXPECT_EQ(window.stride, 1024u);
  EXPECT_EQ(window.buffer, pool->spare);
  EXPECT_EQ(n->room_left, 248);
  EXPECT_EQ(n->room_right, 250);
  EXPECT_EQ(n->room_top, 281);
  EXPECT_EQ(n->room_bottom, 280);
  EXPECT_EQ(n->pan_offset_x, -1);
  EXPECT_EQ(n->pan_offset_y, 0);
  EXPECT_EQ(pan_direction_bits(n), kPanLeft | kPanRight | kPanUp | kPanDown);
  EXPECT_EQ(std::memcmp(&n->view, &before, sizeof before), 0);
  for (uint32_t y = 0; y < 563; y += 11)
    for (uint32_t x = 0; x < 1001; x += 13) ASSERT_EQ(at(window, x, y, 0), y_of(248 + x, 281 + y)) << x << "," << y;
  // The next zoom goes to the other half, so the crop shown stays whole.
  ImageView second{kImageViewPhoto, 1, nullptr, 1920, 1080, 0};
  r.view = &second;
  ASSERT_EQ(view_zoom_pan(n, &r, &q), 0);
  EXPECT_EQ(second.buffer, pool->spare + kZoomBufferBytes);
  EXPECT_EQ(at(window, 0, 0, 0), y_of(248, 281));
}

// A pan far beyond the left and top edges stops at them: the rooms there
// are 0 and the directions lose those bits; panning back moves away again.
TEST_F(CachedPhotoTest, APanStopsAtTheEdge) {
  FullSizeBufferNode* n = photo(4, 1500, 1125);
  ImageView window{kImageViewPhoto, 1, nullptr, 1920, 1080, 0};
  DdmPhotoRecord r{};
  r.view = &window;
  RenderRequest q{};
  q.zoom_num = 1;
  q.zoom_den = 2;
  q.pan_x = -2000;
  q.pan_y = -2000;
  ASSERT_EQ(view_zoom_pan(n, &r, &q), 0);
  EXPECT_EQ(n->room_left, 0);
  EXPECT_EQ(n->room_top, 0);
  EXPECT_EQ(pan_direction_bits(n), kPanRight | kPanDown);
  EXPECT_EQ(at(window, 0, 0, 0), y_of(0, 0));
  q.pan_x = 2000;
  q.pan_y = 0;
  window = ImageView{kImageViewPhoto, 1, nullptr, 1920, 1080, 0};
  ASSERT_EQ(view_zoom_pan(n, &r, &q), 0);
  EXPECT_EQ(n->room_right, 0);
  EXPECT_EQ(pan_direction_bits(n) & kPanRight, 0u);
  EXPECT_NE(pan_direction_bits(n) & kPanLeft, 0u);
}

// A crop that would not fit half the spare buffer is made with a smaller
// zoom numerator: 3/2 of a 2047 x 1023 picture is cut to the picture (more
// than 2,621,440 bytes), so the zoom drops to 2/2, then 1/2.
TEST_F(CachedPhotoTest, ACropTooBigForItsHalfZoomsIn) {
  FullSizeBufferNode* n = photo(5, 2047, 1023);
  ImageView window{kImageViewPhoto, 1, nullptr, 1920, 1080, 0};
  DdmPhotoRecord r{};
  r.view = &window;
  RenderRequest q{};
  q.zoom_num = 3;
  q.zoom_den = 2;
  ASSERT_EQ(view_zoom_pan(n, &r, &q), 0);
  EXPECT_LE(uint64_t{window.stride} * window.height * 2, kZoomBufferBytes);
  EXPECT_EQ(window.width, 1024u);  // round(2047 / 2)
  // No zoom at all is refused, not divided by.
  q.zoom_den = 0;
  EXPECT_NE(view_zoom_pan(n, &r, &q), 0);
}

// After another photo's turn took the spare buffer that this node's zoom
// buffers lie in, the next zoom draws into the spare buffer of now and the
// turned photo stays whole.
TEST_F(CachedPhotoTest, AZoomAfterAnotherPhotosTurnLeavesThatPhoto) {
  FullSizeBufferNode* a = photo(6, 1500, 1125);
  ImageView window{kImageViewPhoto, 1, nullptr, 1920, 1080, 0};
  DdmPhotoRecord r{};
  r.view = &window;
  r.photo_orientation = 6;
  RenderRequest zoom{};
  zoom.zoom_num = 1;
  zoom.zoom_den = 2;
  ASSERT_EQ(view_zoom_pan(a, &r, &zoom), 0);
  // The turned picture reaches into the upper half of the old spare buffer.
  FullSizeBufferNode* b = photo(7, 1500, 1125);
  RenderRequest turn{};
  turn.turn = 1;
  ASSERT_EQ(view_turn(b, &turn, &r), 0);
  ASSERT_EQ(view_zoom_pan(a, &r, &zoom), 0);
  EXPECT_EQ(window.buffer, pool->spare);
  for (uint32_t y = 0; y < 1500; y += 7)
    for (uint32_t x = 0; x < 1125; x += 5) ASSERT_EQ(at(b->view, x, y, 0), y_of(y, 1124 - x)) << x << "," << y;
}

// Equalisation: a flat picture of Y 100 becomes 255 everywhere; a picture of
// two values takes the running share of each, chroma untouched.
TEST_F(CachedPhotoTest, EqualisationSpreadsTheLuminance) {
  FullSizeBufferNode* n = photo(8, 64, 40);
  for (uint32_t y = 0; y < 40; ++y)
    for (uint32_t x = 0; x < 64; ++x) n->view.buffer[(y * n->view.stride + x) * 2] = 100;
  n->room_left = 5;
  ASSERT_EQ(view_equalise(n), 0);
  EXPECT_EQ(n->state, kSlotReady);
  EXPECT_EQ(n->room_left, 0);
  for (uint32_t y = 0; y < 40; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      ASSERT_EQ(at(n->view, x, y, 0), 255);
      ASSERT_EQ(at(n->view, x, y, 1), (x & 1) ? cr_of(x / 2, y) : cb_of(x / 2, y));
    }
  // A quarter of the pixels at 10, the rest at 20: 10 -> 0.25 x 255 + 0.5.
  for (uint32_t y = 0; y < 40; ++y)
    for (uint32_t x = 0; x < 64; ++x) n->view.buffer[(y * n->view.stride + x) * 2] = x < 16 ? 10 : 20;
  ASSERT_EQ(view_equalise(n), 0);
  EXPECT_EQ(at(n->view, 0, 0, 0), 64);
  EXPECT_EQ(at(n->view, 63, 39, 0), 255);
}

}  // namespace
