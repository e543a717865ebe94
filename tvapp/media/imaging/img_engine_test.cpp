// The imaging engine's entries on real photos: renders into the photo slots
// (equal to djpeg's accurate-integer decode, turned as ImageMagick turns),
// cached renders that read no byte, zooms, thumbnails into the grid and the
// picture of an MP3 file, the probe, progress and abort, a medium pulled in
// the middle of a render, every allocation failing in turn, and a terminate
// that waits for the render it meets.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/wait.h"
#include "tvapp/media/imaging/img_engine_testing.h"
#include "tvapp/media/imaging/img_ops.h"
#include "tvapp/media/imaging/img_testing.h"

namespace {

using namespace imgtest;

using EngineTest = ImagingEngineTest;

constexpr int32_t kMedium = 7;

// A photo record on a target path, with its own view (the window).
struct Photo {
  explicit Photo(const std::string& target, uint32_t window_w = 960, uint32_t window_h = 540) : path(target) {
    path.push_back('\0');
    record.path = path.data();
    record.photo_orientation = 1;
    view = ImageView{kImageViewPhoto, 1, nullptr, window_w, window_h, 0};
    record.view = &view;
  }
  void window(uint32_t w, uint32_t h) {
    view = ImageView{kImageViewPhoto, 1, nullptr, w, h, 0};
    record.view = &view;
  }
  std::vector<char> path_bytes() const { return std::vector<char>(path.begin(), path.end()); }
  std::string path;
  DdmPhotoRecord record{};
  ImageView view{};
  PhotoDetails details{};
};

Image luma(const ImageView& v) {
  Image img;
  img.width = static_cast<int>(v.width);
  img.height = static_cast<int>(v.height);
  img.channels = 1;
  img.px.resize(size_t{v.width} * v.height);
  for (uint32_t y = 0; y < v.height; ++y)
    for (uint32_t x = 0; x < v.width; ++x) img.px[size_t{y} * v.width + x] = v.buffer[(size_t{y} * v.stride + x) * 2];
  return img;
}

int render(int32_t key, Photo& p, int32_t turn = 0, int32_t* outcome = nullptr) {
  RenderRequest q{};
  q.turn = turn;
  int32_t ignored = 0;
  return img_render_photo(key, &p.record, &q, outcome ? outcome : &ignored);
}

// A rectangle of the grid surface holds one byte everywhere (Y and chroma).
bool cell_is(const GridSurface& g, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t y_value, uint8_t c_value) {
  for (uint32_t row = y; row < y + h; ++row)
    for (uint32_t col = x; col < x + w; ++col) {
      const uint8_t* px = g.buffer + (size_t{row} * g.stride + col) * 2;
      if (px[0] != y_value || px[1] != c_value) return false;
    }
  return true;
}

// ---- Entries before the engine runs, and the status texts ---------------------------------

TEST_F(EngineTest, EntriesBeforeInitAndBadKinds) {
  mem_shutdown();
  EXPECT_EQ(img_set_source(3, 0), kImgBadReaderKind);
  EXPECT_EQ(mem_kind(), 0);  // nothing changed: the memory manager did not start
  Photo p(fixture("testorig.jpg"));
  int32_t outcome = 7;
  EXPECT_EQ(img_render_photo(1, &p.record, nullptr, &outcome), kImgNotInitialised);
  EXPECT_EQ(outcome, 7);
  EXPECT_EQ(img_get_photo_info(&p.record, &p.details, 0), kImgNotInitialised);
  EXPECT_EQ(img_reset(), kImgNotInitialised);
  EXPECT_EQ(img_render_thumbnail(1, &p.record, 0, 0, 0), kImgThumbnailFailed);
  EXPECT_EQ(img_render_picture(&p.record), kImgThumbnailFailed);
  AvsmPictureRecord grid{960, 540, kImageAlignKind, 0, nullptr};
  EXPECT_EQ(img_set_grid_surface(&grid), IMG_OUT_OF_MEMORY);
  int32_t percent = 5;
  EXPECT_EQ(img_query_progress(1, &percent), 0);
  EXPECT_EQ(percent, -1);
  EXPECT_EQ(img_query_pan_directions(1), kImgNoPanNode);
  EXPECT_EQ(img_terminate(9), kImgOk);  // not initialised: nothing to do
  EXPECT_EQ(img_set_source(kReaderPlain, -1), kImgOk);
  EXPECT_EQ(mem_kind(), kMemPlain);
  ASSERT_EQ(img_init(), kImgOk);
  EXPECT_EQ(img_terminate(9), kImgBadReaderKind);
  EXPECT_EQ(img_reset(), kImgOk);  // still running
  EXPECT_EQ(img_terminate(kReaderRemovable), kImgOk);
  EXPECT_EQ(mem_kind(), 0);
  EXPECT_FALSE(pool_state()->ready);
  EXPECT_EQ(img_reset(), kImgNotInitialised);
}

TEST_F(EngineTest, StatusTextsAndPublicStatus) {
  EXPECT_STREQ(img_status_text(0), "Success");
  EXPECT_STREQ(img_status_text(16), "Decoder interrupted");
  EXPECT_STREQ(img_status_text(39), "Unknown error");
  EXPECT_STREQ(img_status_text(40), "Unknown error");
  // clang-format off
  const int cases[][2] = {{0, 0}, {4, 4}, {16, 16}, {17, 17}, {18, 17}, {19, 19}, {20, 17}, {25, 17}, {39, 17}, {40, 17}};
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(img_public_status(c[0]), c[1]) << c[0];
}

// ---- Photo renders ----------------------------------------------------------------------

// A 4000 x 3000 photo for a 960 x 540 window is decoded at 3/8 into the
// first photo slot, equal to djpeg; a turn of the cached photo gives
// ImageMagick's turn of it, and turning back gives the first picture in its
// first buffer. No other slot is touched.
TEST_F(EngineTest, RendersAndTurnsOfACachedPhoto) {
  const std::string target = variant("big.jpg");
  std::memset(window_base(), 0x5A, window_size());
  start();
  Photo p(target);
  ASSERT_EQ(img_get_photo_info(&p.record, &p.details, 0), kImgOk);
  EXPECT_EQ(p.record.width, 4000);
  EXPECT_EQ(p.record.height, 3000);
  EXPECT_EQ(p.record.photo_orientation, 1);
  EXPECT_EQ(p.record.thumb_orientation, 1);

  int32_t outcome = 0;
  ASSERT_EQ(render(1, p, 0, &outcome), kImgOk);
  EXPECT_EQ(outcome, 0);
  const PhotoPool* pool = pool_state();
  EXPECT_EQ(p.view.buffer, pool->nodes[0].buffer);
  EXPECT_EQ(p.view.width, 1500u);
  EXPECT_EQ(p.view.height, 1125u);
  EXPECT_EQ(p.view.stride, 1536u);
  EXPECT_EQ(pool->current, &pool->nodes[0]);
  const Image ref = djpeg(host_path(target), 3, true);
  EXPECT_EQ(count_differences(luma(p.view), ref, 1500, 1125), 0);
  for (uint32_t i = 1; i < pool->photo_count; ++i)
    for (uint32_t b = 0; b < kPoolSlotBytes; b += 4099) ASSERT_EQ(pool->nodes[i].buffer[b], 0x5A) << i;
  for (uint32_t b = 0; b < kPoolSlotBytes; b += 4099) ASSERT_EQ(pool->spare[b], 0x5A);
  uint8_t* first = p.view.buffer;

  ASSERT_EQ(render(1, p, 1, &outcome), kImgOk);
  EXPECT_EQ(outcome, kImgOutcomeTurned);
  EXPECT_EQ(p.record.photo_orientation, 6);
  EXPECT_EQ(p.view.width, 1125u);
  EXPECT_EQ(p.view.height, 1500u);
  EXPECT_EQ(p.view.stride, 1152u);
  EXPECT_EQ(count_differences(luma(p.view), magick(ref, "-rotate 90"), 1125, 1500), 0);

  outcome = 0;
  ASSERT_EQ(render(1, p, 3, &outcome), kImgOk);
  EXPECT_EQ(outcome, kImgOutcomeTurned);
  EXPECT_EQ(p.record.photo_orientation, 1);
  EXPECT_EQ(p.view.buffer, first);
  EXPECT_EQ(count_differences(luma(p.view), ref, 1500, 1125), 0);
}

// A fresh render with a turn decodes in the turned orientation.
TEST_F(EngineTest, AFreshRenderWithATurnDecodesTurned) {
  const std::string target = fixture("testorig.jpg");
  start();
  Photo p(target, 227, 149);
  ASSERT_EQ(img_get_photo_info(&p.record, &p.details, 0), kImgOk);
  ASSERT_EQ(render(4, p, 1), kImgOk);
  EXPECT_EQ(p.record.photo_orientation, 6);
  EXPECT_EQ(p.view.width, 149u);
  EXPECT_EQ(p.view.height, 227u);
  const Image ref = djpeg(host_path(target), 8, true);
  EXPECT_EQ(count_differences(luma(p.view), magick(ref, "-rotate 90"), 149, 227), 0);
}

// The second render of a key shows the cached photo: with the medium pulled
// it still succeeds, and board control is not even asked.
TEST_F(EngineTest, ASecondRenderReadsNoByte) {
  start(kReaderRemovable, kMedium);
  Photo p(fixture("Landscape_1.jpg"));
  ASSERT_EQ(img_get_photo_info(&p.record, &p.details, 0), kImgOk);
  ASSERT_EQ(render(2, p), kImgOk);
  const ImageView shown = p.view;
  media_test_set_present(kMedium, false);
  const int queries = media_test_queries();
  p.window(960, 540);
  ASSERT_EQ(render(2, p), kImgOk);
  EXPECT_EQ(media_test_queries(), queries);
  EXPECT_EQ(std::memcmp(&p.view, &shown, sizeof shown), 0);
  // Another key needs the file, which is gone with its medium.
  Photo other(fixture("Landscape_2.jpg"));
  other.record.width = 1800;
  other.record.height = 1200;
  EXPECT_NE(render(3, other), kImgOk);
  EXPECT_EQ(media_test_queries() > queries, true);
}

// A zoom of the cached photo: outcome 1, the crop in the record's view, the
// node's view unchanged; pan directions from its rooms; equalisation hands
// the node's view back.
TEST_F(EngineTest, ZoomPanAndEqualiseThroughTheRender) {
  start();
  Photo p(variant("big.jpg"));
  ASSERT_EQ(img_get_photo_info(&p.record, &p.details, 0), kImgOk);
  ASSERT_EQ(render(5, p), kImgOk);
  const FullSizeBufferNode* n = pool_find_photo_node(5);
  ASSERT_NE(n, nullptr);
  const ImageView cached = n->view;
  EXPECT_EQ(img_query_pan_directions(5), 0u);
  EXPECT_EQ(img_query_pan_directions(55), kImgNoPanNode);

  p.window(1920, 1080);
  RenderRequest q{};
  q.zoom_num = 1;
  q.zoom_den = 2;
  int32_t outcome = 0;
  ASSERT_EQ(img_render_photo(5, &p.record, &q, &outcome), kImgOk);
  EXPECT_EQ(outcome, kImgOutcomeCrop);
  EXPECT_EQ(p.view.width, 1001u);
  EXPECT_EQ(p.view.height, 563u);
  EXPECT_EQ(std::memcmp(&n->view, &cached, sizeof cached), 0);
  EXPECT_EQ(img_query_pan_directions(5), kPanLeft | kPanRight | kPanUp | kPanDown);
  const Image whole = luma(cached);
  const Image crop = luma(p.view);
  for (int y = 0; y < 563; y += 17)
    for (int x = 0; x < 1001; x += 19) ASSERT_EQ(crop.at(x, y), whole.at(248 + x, 281 + y)) << x << "," << y;

  // Far to the left: the crop stops at the edge and the left bit goes.
  p.window(1920, 1080);
  q.pan_x = -2000;
  ASSERT_EQ(img_render_photo(5, &p.record, &q, &outcome), kImgOk);
  EXPECT_EQ(img_query_pan_directions(5) & kPanLeft, 0u);
  EXPECT_NE(img_query_pan_directions(5) & kPanRight, 0u);

  // A zoom or an equalisation of a key with no node gives 97.
  EXPECT_EQ(img_render_photo(56, &p.record, &q, &outcome), kImgNoSlot);
  RenderRequest eq{};
  eq.equalise = 1;
  EXPECT_EQ(img_render_photo(56, &p.record, &eq, &outcome), kImgNoSlot);
  ASSERT_EQ(img_render_photo(5, &p.record, &eq, &outcome), kImgOk);
  EXPECT_EQ(std::memcmp(&p.view, &n->view, sizeof p.view), 0);
  EXPECT_EQ(img_query_pan_directions(5), 0u);
}

// ---- Thumbnails and pictures --------------------------------------------------------------

class ThumbnailTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    start(kReaderRemovable, kMedium);
    AvsmPictureRecord request{960, 540, kImageAlignKind, 0, nullptr};
    ASSERT_EQ(img_set_grid_surface(&request), kImgOk);
    grid = &pool_state()->grid;
    ASSERT_EQ(request.buffer, pool_state()->spare);
    ASSERT_EQ(grid->buffer, request.buffer);
    ASSERT_TRUE(cell_is(*grid, 0, 0, 960, 540, 0x00, 0x80));
  }
  void paint(uint8_t value) { std::memset(grid->buffer, value, size_t{grid->stride} * grid->height * 2); }
  GridSurface* grid = nullptr;
};

constexpr uint32_t pack(uint32_t hi, uint32_t lo) { return hi << 16 | lo; }

// Key -1 blackens the cell only: h rows of (w + 2) / 2 pixel pairs from the
// pair that holds x; a record without a thumbnail blackens it and gives 110.
TEST_F(ThumbnailTest, KeyMinusOneAndNoThumbnailBlackenTheCell) {
  paint(0x33);
  Photo p(fixture("Landscape_1.jpg"));
  EXPECT_EQ(img_render_thumbnail(-1, &p.record, pack(101, 50), pack(170, 130), 0), kImgOk);
  EXPECT_TRUE(cell_is(*grid, 100, 50, 172, 130, 0x00, 0x80));
  EXPECT_TRUE(cell_is(*grid, 272, 50, 2, 130, 0x33, 0x33));
  EXPECT_TRUE(cell_is(*grid, 100, 180, 172, 1, 0x33, 0x33));
  EXPECT_TRUE(cell_is(*grid, 98, 50, 2, 130, 0x33, 0x33));
  EXPECT_EQ(media_test_queries(), 0);
  paint(0x33);
  p.record.thumb_width = 160;
  p.record.thumb_height = 0;
  EXPECT_EQ(img_render_thumbnail(3, &p.record, pack(0, 0), pack(160, 120), 0), kImgNoThumbnail);
  EXPECT_TRUE(cell_is(*grid, 0, 0, 162, 120, 0x00, 0x80));
  // A cell reaching past the surface is cut at its edges.
  EXPECT_EQ(img_render_thumbnail(-1, &p.record, pack(900, 500), pack(160, 120), 0), kImgOk);
  EXPECT_TRUE(cell_is(*grid, 900, 500, 60, 40, 0x00, 0x80));
}

// The Exif thumbnail (160 x 120) drawn centred into its cell equals djpeg's
// decode of the embedded JPEG; drawn again it comes from its slot; a turn
// decodes it again turned.
TEST_F(ThumbnailTest, TheExifThumbnailIsDrawnCentredAndCached) {
  Photo p(variant("thumb1.jpg"));
  ASSERT_EQ(img_get_photo_info(&p.record, &p.details, 0), kImgOk);
  ASSERT_EQ(p.record.thumb_width, 160);
  ASSERT_EQ(p.record.thumb_height, 120);
  ASSERT_GT(p.record.thumb_offset, 0u);
  const Image ref = djpeg(host_path(variant("thumb.jpg")), 8, true);
  paint(0x33);
  ASSERT_EQ(img_render_thumbnail(8, &p.record, pack(100, 50), pack(170, 130), 0), kImgOk);
  ThumbnailSlot* s = pool_find_thumb_slot(8);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s, &pool_state()->thumbs[1]);  // the ring starts after the first slot
  EXPECT_EQ(s->state, kSlotReady);
  EXPECT_EQ(s->view.width, 160u);
  EXPECT_EQ(s->view.height, 120u);
  EXPECT_EQ(p.record.view, &s->view);
  // Centred: (100 + 5, 50 + 5), rounded up to the pair at 106.
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x)
      ASSERT_EQ(grid->buffer[(size_t(55 + y) * grid->stride + 106 + x) * 2], ref.at(x, y)) << x << "," << y;
  EXPECT_TRUE(cell_is(*grid, 100, 50, 6, 130, 0x00, 0x80));

  const int queries = media_test_queries();
  paint(0x33);
  ASSERT_EQ(img_render_thumbnail(8, &p.record, pack(100, 50), pack(170, 130), 0), kImgOk);
  EXPECT_EQ(media_test_queries(), queries);
  EXPECT_EQ(grid->buffer[(size_t(55) * grid->stride + 106) * 2], ref.at(0, 0));

  ASSERT_EQ(img_render_thumbnail(8, &p.record, pack(100, 50), pack(160, 120), 1), kImgOk);
  EXPECT_GT(media_test_queries(), queries);
  EXPECT_EQ(p.record.thumb_orientation, 6);
  EXPECT_EQ(s->view.width, 90u);
  EXPECT_EQ(s->view.height, 120u);
  // A cell larger than a slot is not decoded into it.
  pool_forget_thumb_slot(8);
  EXPECT_EQ(img_render_thumbnail(8, &p.record, pack(0, 0), pack(200, 200), 0), kImgThumbnailFailed);
}

// After a turn took the spare buffer, a thumbnail neither clears nor draws
// into the surface's memory, which is a photo's slot now, until the surface
// is placed again.
TEST_F(ThumbnailTest, AfterATurnTheSurfaceIsLeftAlone) {
  Photo photo(fixture("testorig.jpg"), 227, 149);
  ASSERT_EQ(img_get_photo_info(&photo.record, &photo.details, 0), kImgOk);
  ASSERT_EQ(render(1, photo), kImgOk);
  uint8_t* surface = grid->buffer;
  ASSERT_EQ(render(1, photo, 1), kImgOk);
  ASSERT_EQ(photo.view.buffer, surface);  // the turned photo lies where the surface was
  EXPECT_NE(grid->state & kGridSpareMoved, 0u);
  const std::vector<uint8_t> before(surface, surface + size_t{photo.view.stride} * photo.view.height * 2);
  Photo p(variant("thumb1.jpg"));
  ASSERT_EQ(img_get_photo_info(&p.record, &p.details, 0), kImgOk);
  EXPECT_EQ(img_render_thumbnail(-1, &p.record, pack(0, 0), pack(160, 120), 0), kImgOk);
  EXPECT_EQ(img_render_thumbnail(9, &p.record, pack(0, 0), pack(160, 120), 0), kImgThumbnailFailed);
  EXPECT_EQ(std::memcmp(before.data(), surface, before.size()), 0);
  AvsmPictureRecord request{960, 540, kImageAlignKind, 0, nullptr};
  ASSERT_EQ(img_set_grid_surface(&request), kImgOk);
  EXPECT_EQ(request.buffer, pool_state()->spare);
  EXPECT_EQ(img_render_thumbnail(9, &p.record, pack(0, 0), pack(160, 120), 0), kImgOk);
}

// An 11 MB window keeps its thumbnails in the heap "Thumbnail cache" and its
// one photo slot serves every photo in turn.
TEST_F(EngineTest, ASmallWindowWithItsHeapCacheAndOneSlot) {
  window_set_size(11 * kMb);
  start();
  const PhotoPool* pool = pool_state();
  ASSERT_TRUE(pool->thumbs_on_heap);
  ASSERT_EQ(pool->photo_count, 1u);
  AvsmPictureRecord request{960, 540, kImageAlignKind, 0, nullptr};
  ASSERT_EQ(img_set_grid_surface(&request), kImgOk);
  Photo t(variant("thumb1.jpg"));
  ASSERT_EQ(img_get_photo_info(&t.record, &t.details, 0), kImgOk);
  ASSERT_EQ(img_render_thumbnail(1, &t.record, pack(0, 0), pack(160, 120), 0), kImgOk);
  const ThumbnailSlot* s = pool_find_thumb_slot(1);
  ASSERT_NE(s, nullptr);
  EXPECT_GE(s->buffer, pool->thumb_area);
  EXPECT_LT(s->buffer, pool->thumb_area + 20 * kPoolThumbBytes);
  const Image ref = djpeg(host_path(variant("thumb.jpg")), 8, true);
  EXPECT_EQ(pool->grid.buffer[0], ref.at(0, 0));
  Photo a(fixture("testorig.jpg"), 227, 149), b(fixture("Landscape_1.jpg"));
  ASSERT_EQ(img_get_photo_info(&a.record, &a.details, 0), kImgOk);
  ASSERT_EQ(img_get_photo_info(&b.record, &b.details, 0), kImgOk);
  ASSERT_EQ(render(1, a), kImgOk);
  ASSERT_EQ(render(2, b), kImgOk);
  EXPECT_EQ(pool_find_photo_node(1), nullptr);
  EXPECT_EQ(pool_find_photo_node(2), &pool->nodes[0]);
  ASSERT_EQ(render(1, a), kImgOk);
  EXPECT_EQ(count_differences(luma(a.view), djpeg(host_path(fixture("testorig.jpg")), 8, true), 227, 149), 0);
}

// The picture of an MP3 file: the JPEG at the record's offset, upright at its
// own size, in the slot of key 9999; a stream that is no JPEG gives 112 and
// frees the slot.
TEST_F(ThumbnailTest, ThePictureOfAnMp3File) {
  Photo probe(variant("thumb1.jpg"));
  ASSERT_EQ(img_get_photo_info(&probe.record, &probe.details, 0), kImgOk);
  Photo p(variant("thumb1.jpg"));
  p.record.thumb_offset = probe.record.thumb_offset;
  p.record.width = 160;
  p.record.height = 120;
  p.record.photo_orientation = 6;
  ASSERT_EQ(img_render_picture(&p.record), kImgOk);
  const FullSizeBufferNode* n = pool_find_photo_node(kImgPictureKey);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->state, kSlotReady);
  EXPECT_EQ(p.record.view, &n->view);
  EXPECT_EQ(p.record.photo_orientation, 1);
  EXPECT_EQ(n->view.width, 160u);
  EXPECT_EQ(n->view.height, 120u);
  EXPECT_EQ(count_differences(luma(n->view), djpeg(host_path(variant("thumb.jpg")), 8, true), 160, 120), 0);
  p.record.thumb_offset = probe.record.thumb_offset + 1;
  EXPECT_EQ(img_render_picture(&p.record), kImgThumbnailFailed);
  EXPECT_EQ(pool_find_photo_node(kImgPictureKey)->state, kSlotFree);
}

// Reset forgets every photo and thumbnail and blackens the surface.
TEST_F(ThumbnailTest, ResetForgetsEverything) {
  Photo p(variant("thumb1.jpg"));
  ASSERT_EQ(img_get_photo_info(&p.record, &p.details, 0), kImgOk);
  ASSERT_EQ(img_render_thumbnail(8, &p.record, pack(0, 0), pack(160, 120), 0), kImgOk);
  Photo photo(fixture("testorig.jpg"), 227, 149);
  ASSERT_EQ(img_get_photo_info(&photo.record, &photo.details, 0), kImgOk);
  ASSERT_EQ(render(1, photo), kImgOk);
  paint(0x33);
  ASSERT_EQ(img_reset(), kImgOk);
  EXPECT_EQ(pool_find_photo_node(1), nullptr);
  EXPECT_EQ(pool_find_thumb_slot(8), nullptr);
  EXPECT_EQ(pool_state()->current, nullptr);
  EXPECT_TRUE(cell_is(*grid, 0, 0, 960, 540, 0x00, 0x80));
  const int queries = media_test_queries();
  ASSERT_EQ(render(1, photo), kImgOk);
  EXPECT_GT(media_test_queries(), queries);
}

// ---- The probe --------------------------------------------------------------------------

// A stream whose first bytes are not FF D8 FF is refused with 98 (status
// 12) before any header is parsed; a short one, a pulled medium and a frame
// too big are reader or probe failures; a file that does not open is 101.
TEST_F(EngineTest, TheProbeRefusesWhatIsNoJpeg) {
  start(kReaderRemovable, kMedium);
  const std::vector<uint8_t> photo = read_file(host_path(fixture("testorig.jpg")));
  struct Case {
    const char* name;
    std::vector<uint8_t> head;  // replaces the photo's first bytes
    bool whole;                 // the photo follows
    int result;
    int status;
  };
  const Case cases[] = {
      {"ff00.jpg", {0xFF, 0x00}, true, kImgNotJpeg, IMG_UNSUPPORTED_FORMAT},
      {"ffd8fe.jpg", {0xFF, 0xD8, 0xFE}, true, kImgNotJpeg, IMG_UNSUPPORTED_FORMAT},
      {"short.jpg", {0xFF, 0xD8, 0xFF, 0xE0}, false, kImgReaderFailed, IMG_FILE_READ_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = c.whole ? photo : std::vector<uint8_t>{};
    if (bytes.size() < c.head.size()) bytes.resize(c.head.size());
    std::copy(c.head.begin(), c.head.end(), bytes.begin());
    write_file(variants_dir() + "/" + c.name, bytes);
    Photo p("/variants/" + std::string(c.name));
    EXPECT_EQ(img_get_photo_info(&p.record, &p.details, 0), c.result);
    EXPECT_EQ(img_last_decode_status(), c.status);
    EXPECT_EQ(p.record.width, 0);
    EXPECT_EQ(p.record.thumb_orientation, 0);
  }
  Photo missing("/variants/missing.jpg");
  EXPECT_EQ(img_get_photo_info(&missing.record, &missing.details, 0), kImgInterrupted);
  // A frame of 16384 x 8 is too big: its size is written, the result is 96.
  CraftedImage wide;
  wide.width = 16384;
  wide.height = 8;
  write_file(variants_dir() + "/wide.jpg", craft_jpeg(wide));
  Photo big("/variants/wide.jpg");
  EXPECT_EQ(img_get_photo_info(&big.record, &big.details, 0), kImgReaderFailed);
  EXPECT_EQ(img_last_decode_status(), IMG_IMAGE_TOO_BIG);
  EXPECT_EQ(big.record.width, 16384);
  // A pulled medium fails the open's seek: a reader failure.
  media_test_set_present(kMedium, false);
  Photo good(fixture("testorig.jpg"));
  EXPECT_EQ(img_get_photo_info(&good.record, &good.details, 0), kImgReaderFailed);
  EXPECT_EQ(good.record.width, 0);
  media_test_set_present(kMedium, true);
  // Plain files: a missing one is reported by the reader, and is 101 too.
  ASSERT_EQ(img_set_source(kReaderPlain, -1), kImgOk);
  testing::internal::CaptureStdout();
  const int plain_missing = img_get_photo_info(&missing.record, &missing.details, 0);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(plain_missing, kImgInterrupted);
  EXPECT_NE(log.find("--EDE FileReader (/variants/missing.jpg)"), std::string::npos) << log;
  // A probe at an offset reads the stream that begins there.
  std::vector<uint8_t> shifted(100, 0x00);
  shifted.insert(shifted.end(), photo.begin(), photo.end());
  write_file(variants_dir() + "/shifted.jpg", shifted);
  Photo at100("/variants/shifted.jpg");
  EXPECT_EQ(img_get_photo_info(&at100.record, &at100.details, 100), kImgOk);
  EXPECT_EQ(at100.record.width, 227);
  EXPECT_EQ(img_get_photo_info(&at100.record, &at100.details, 0), kImgNotJpeg);
}

// ---- Progress, abort and a pulled medium --------------------------------------------------

struct Hooked {
  std::function<void(int count)> on_query;
  static void call(int32_t, int count, void* ctx) { static_cast<Hooked*>(ctx)->on_query(count); }
};

uint16_t rows_done() { return __atomic_load_n(&img_render_context()->rows_done, __ATOMIC_RELAXED); }
uint16_t total_rows() { return __atomic_load_n(&img_render_context()->total_rows, __ATOMIC_RELAXED); }

// Before the render's headers are read the context has no rows: progress is
// 0 (not a division by 0); at the end 100; for another key -1.
TEST_F(EngineTest, ProgressOfTheRender) {
  start(kReaderRemovable, kMedium);
  Photo p(fixture("Landscape_1.jpg"));
  ASSERT_EQ(img_get_photo_info(&p.record, &p.details, 0), kImgOk);
  std::vector<int32_t> before_headers, during;
  Hooked hook{[&](int) {
    int32_t percent = -2;
    img_query_progress(0, &percent);
    const uint32_t state = jpeg_get_state(img_render_context());
    if (state != kJpegStateClosed && (state & kJpegStateOpen) && total_rows() == 0) before_headers.push_back(percent);
    if (total_rows() != 0 && state != kJpegStateClosed) during.push_back(percent);
  }};
  media_test_on_query(&Hooked::call, &hook);
  ASSERT_EQ(render(0, p), kImgOk);
  media_test_on_query(nullptr, nullptr);
  ASSERT_FALSE(before_headers.empty());
  for (int32_t v : before_headers) EXPECT_EQ(v, 0);
  ASSERT_FALSE(during.empty());
  for (size_t i = 1; i < during.size(); ++i) EXPECT_GE(during[i], during[i - 1]);
  int32_t percent = 0;
  EXPECT_EQ(img_query_progress(0, &percent), 0);
  EXPECT_EQ(percent, 100);
  EXPECT_EQ(img_query_progress(1, &percent), 0);
  EXPECT_EQ(percent, -1);
}

// An abort during a row ends the decode with 16 before the next row: 101;
// the slot is free and the next render of the key decodes it whole.
TEST_F(EngineTest, AbortStopsBeforeTheNextRow) {
  start(kReaderRemovable, kMedium);
  Photo p(fixture("Landscape_1.jpg"));
  ASSERT_EQ(img_get_photo_info(&p.record, &p.details, 0), kImgOk);
  int aborted_at = -1;
  Hooked hook{[&](int) {
    if (aborted_at < 0 && rows_done() >= 3 && jpeg_get_state(img_render_context()) != kJpegStateClosed) {
      aborted_at = rows_done();
      img_abort();
    }
  }};
  media_test_on_query(&Hooked::call, &hook);
  EXPECT_EQ(render(11, p), kImgInterrupted);
  media_test_on_query(nullptr, nullptr);
  ASSERT_GE(aborted_at, 3);
  EXPECT_EQ(img_last_decode_status(), IMG_DECODER_INTERRUPTED);
  // The row being read when the abort came is finished, no other.
  EXPECT_EQ(rows_done(), aborted_at + 1);
  EXPECT_LT(rows_done(), total_rows());
  const FullSizeBufferNode* n = pool_find_photo_node(11);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->state, kSlotFree);
  p.window(960, 540);
  ASSERT_EQ(render(11, p), kImgOk);
  EXPECT_EQ(pool_find_photo_node(11), n);
  EXPECT_EQ(rows_done(), total_rows());
}

// A medium pulled in the middle of a render: the next read fails with 4, the
// render gives 99, and the slot is taken again by the next render.
TEST_F(EngineTest, APulledMediumMidRenderFreesTheSlot) {
  start(kReaderRemovable, kMedium);
  Photo p(fixture("Landscape_1.jpg"));
  ASSERT_EQ(img_get_photo_info(&p.record, &p.details, 0), kImgOk);
  Hooked hook{[&](int) {
    if (rows_done() >= 2 && jpeg_get_state(img_render_context()) != kJpegStateClosed)
      media_test_set_present(kMedium, false);
  }};
  media_test_on_query(&Hooked::call, &hook);
  EXPECT_EQ(render(12, p), kImgDecodeFailed);
  media_test_on_query(nullptr, nullptr);
  EXPECT_EQ(img_last_decode_status(), IMG_FILE_READ_FAILED);
  const FullSizeBufferNode* n = pool_find_photo_node(12);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->state, kSlotFree);
  media_test_set_present(kMedium, true);
  p.window(960, 540);
  ASSERT_EQ(render(12, p), kImgOk);
  EXPECT_EQ(pool_find_photo_node(12), n);
  EXPECT_EQ(n->state, kSlotReady);
}

// ---- Memory -------------------------------------------------------------------------------

// Every allocation of a start, a probe, a render, a thumbnail and a picture
// failing in turn: the entry it falls in fails with its result, and leaves
// in use exactly what was in use before it.
TEST_F(EngineTest, EachAllocationFailingLeavesNothingInUse) {
  const std::string thumb = variant("thumb1.jpg");
  const std::string photo = fixture("testorig.jpg");
  uint32_t thumb_offset = 0;
  {
    start();
    Photo t(thumb);
    ASSERT_EQ(img_get_photo_info(&t.record, &t.details, 0), kImgOk);
    thumb_offset = t.record.thumb_offset;
    img_terminate(kReaderPlain);
  }
  bool all_passed = false;
  std::vector<std::string> failed_in;
  for (int32_t fail_at = 1; fail_at < 200 && !all_passed; ++fail_at) {
    SCOPED_TRACE(fail_at);
    img_terminate(kReaderPlain);
    mem_shutdown();
    ASSERT_EQ(mem_init(kMemCounting), 0);
    mem_set_fail_at(fail_at);
    Photo p(photo, 227, 149);
    Photo t(thumb);
    Photo m(thumb);
    m.record.thumb_offset = thumb_offset;
    m.record.width = 160;
    m.record.height = 120;
    AvsmPictureRecord grid{960, 540, kImageAlignKind, 0, nullptr};
    struct Step {
      const char* what;
      std::function<int()> run;
    };
    const Step steps[] = {
        {"source", [] { return img_set_source(kReaderPlain, -1); }},
        {"init", [] { return img_init(); }},
        {"grid", [&] { return img_set_grid_surface(&grid); }},
        {"info", [&] { return img_get_photo_info(&p.record, &p.details, 0); }},
        {"render", [&] { return render(1, p); }},
        {"thumb info", [&] { return img_get_photo_info(&t.record, &t.details, 0); }},
        {"thumbnail", [&] { return img_render_thumbnail(2, &t.record, 0, pack(160, 120), 0); }},
        {"picture", [&] { return img_render_picture(&m.record); }},
    };
    testing::internal::CaptureStdout();
    all_passed = true;
    for (const Step& s : steps) {
      const int32_t in_use = mem_counters().in_use;
      const int result = s.run();
      if (result != kImgOk) {
        all_passed = false;
        EXPECT_EQ(mem_counters().in_use, in_use) << s.what;
        if (failed_in.empty() || failed_in.back() != s.what) failed_in.push_back(s.what);
        break;
      }
    }
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(window_guards_intact());
  }
  EXPECT_TRUE(all_passed);
  // Each entry that allocates met its failures, in order.
  EXPECT_EQ(failed_in, (std::vector<std::string>{"init", "info", "render", "thumb info", "thumbnail", "picture"}));
}

// ---- Terminate and a render in progress ---------------------------------------------------

char thread_state(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// Terminate, called while a render runs on another thread, waits for the
// render to end before it releases the pool and the memory manager: the
// render completes and every file access of it comes before terminate
// returns.
TEST_F(EngineTest, TerminateWaitsForTheRenderInProgress) {
  start(kReaderRemovable, kMedium);
  Photo p(fixture("Landscape_1.jpg"));
  ASSERT_EQ(img_get_photo_info(&p.record, &p.details, 0), kImgOk);
  std::atomic<int> events{0}, last_access{0}, terminated_at{0};
  std::atomic<pid_t> terminator{0};
  std::atomic<bool> held{false};
  Hooked hook{[&](int) {
    if (!held.load() && rows_done() >= 2 && jpeg_get_state(img_render_context()) != kJpegStateClosed) {
      held.store(true);
      // Wait (bounded) until the terminating thread sleeps inside terminate.
      vyrtest::wait_until(
          [&] {
            const pid_t t = terminator.load();
            return t != 0 && thread_state(t) == 'S';
          },
          "the terminating thread asleep inside terminate");
    }
    last_access.store(++events);
  }};
  media_test_on_query(&Hooked::call, &hook);
  int result = -1;
  std::atomic<bool> rendered{false};
  std::thread worker([&] {
    result = render(13, p);
    rendered.store(true);
  });
  std::thread stopper([&] {
    vyrtest::wait_until([&] { return held.load() || rendered.load(); }, "the render held or ended");
    terminator.store(static_cast<pid_t>(syscall(SYS_gettid)));
    EXPECT_EQ(img_terminate(kReaderRemovable), kImgOk);
    terminated_at.store(++events);
  });
  worker.join();
  stopper.join();
  media_test_on_query(nullptr, nullptr);
  EXPECT_TRUE(held.load());  // the render was held while terminate was called
  EXPECT_EQ(result, kImgOk);
  EXPECT_GT(terminated_at.load(), last_access.load());
  EXPECT_FALSE(pool_state()->ready);
  EXPECT_EQ(mem_kind(), 0);
  EXPECT_EQ(img_reset(), kImgNotInitialised);
}

}  // namespace
