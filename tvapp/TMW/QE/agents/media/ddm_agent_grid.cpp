// The thumbnail grid: its layout on the grid surface (the GUI's lengths
// scaled to cells 160 pixels wide), the empty surface put on the path's
// window, a photo's thumbnail drawn (and turned) into a cell, and the
// picture of a music file drawn into a cell or shown in a box of the GUI
// plane.
#include <cstdlib>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"
#include "tvapp/TMW/DDM/ddm_api.h"
#include "tvapp/TMW/QE/agents/media/ddm_render_context.h"
#include "tvapp/media/imaging/img_engine.h"
#include "tvapp/media/imaging/img_pool.h"

namespace {

// Turns the GUI's grid layout into a table of rectangles on the grid surface and hands those
// rectangles to the imaging engine when a thumbnail is drawn. A grid has to be stored before a
// thumbnail call, because a cell is looked up in the table and a missing one ends the call with
// 108. The table, its size and the GUI lengths live in the render context and are used under its
// mutex. The thumbnail calls copy the cell and the record out under that mutex and draw after
// releasing it. The larger picture of a music file bypasses the grid and goes to the streaming
// agent as three rectangles.
constexpr int32_t kResultSameGrid = 109;
constexpr int32_t kResultBadGrid = 108;
constexpr int32_t kResultNoPicture = 64;
constexpr uint32_t kGuiWidth = 960;
constexpr uint32_t kGuiHeight = 540;
constexpr int32_t kPathPicture = 4;

// The cell of (row, column); null outside the stored grid.
const DdmGridCell* cell_at(uint32_t row, uint32_t column) {
  // The pointer leads into the stored table and dies with the next ddm_grid_free_cells, so callers
  // hold the render mutex and copy the cell before letting go.
  const DdmRenderContext& c = ddm_render_context();
  if (!c.cells || row >= c.rows || column >= c.columns) return nullptr;
  return &c.cells[row][column];
}

// Truncation after adding a half rounds to the nearest whole number: 10.4 gives 10, 10.5 gives 11.
uint32_t rounded(float v) { return static_cast<uint32_t>(v + 0.5f); }

// Orientation bytes after a turned thumbnail, for the photo and its linked entry.
void orient_thumbnail(int32_t id, const DdmPhotoRecord& record) {
  pool_forget_photo_node(id);
  // The thumbnail's orientation is passed for both bytes, so the full photo takes the same turn as
  // its thumbnail.
  ddm_agent_set_photo_orientation(id, record.thumb_orientation, record.thumb_orientation);
  // A ticked photo and its slide-show copy link to each other; -1 means the other side does not
  // exist.
  if (record.slideshow == 1 && record.linked_id != -1) {
    pool_forget_photo_node(record.linked_id);
    ddm_agent_set_photo_orientation(record.linked_id, record.thumb_orientation, record.thumb_orientation);
  }
}

}  // namespace

// Takes no lock itself: the caller holds the render mutex. c.rows must still describe the table
// when this runs, since it bounds the loop. Zeroing both sizes makes cell_at refuse every cell
// until a new table is stored; the geometry values are left as they were.
void ddm_grid_free_cells() {
  DdmRenderContext& c = ddm_render_context();
  if (c.cells) {
    for (uint32_t i = 0; i < c.rows; ++i) std::free(c.cells[i]);
    std::free(c.cells);
  }
  c.cells = nullptr;
  c.rows = c.columns = 0;
}

int32_t ddm_agent_set_thumbnail_grid(int32_t path, uint32_t rows, uint32_t columns, uint32_t first_left,
                                     uint32_t first_top, uint32_t first_right, uint32_t first_bottom,
                                     uint32_t second_left, uint32_t second_top, uint32_t second_right,
                                     uint32_t second_bottom, uint32_t width, uint32_t height, uint32_t gap_x,
                                     uint32_t gap_y) {
  // The order of these twelve values is the order of the out array in
  // ddm_agent_get_thumbnail_grid, which hands them back by index. Change both together.
  const uint32_t values[DDM_GRID_VALUES] = {first_left,  first_top,  first_right,  first_bottom,
                                            second_left, second_top, second_right, second_bottom,
                                            width,       height,     gap_x,        gap_y};
  DdmRenderContext& c = ddm_render_context();
  AceMutexGuard g(&ddm_render_context().mutex);
  // More than 40 cells, or a cell width of 0 (no scale), is no grid.
  if (static_cast<uint64_t>(rows) * columns > kDdmMaxGridCells || width == 0) return kResultBadGrid;
  // Four margins, the cells and the gaps between them, scaled so that a cell becomes
  // kDdmGridCellPixels wide. The product is formed before the division to keep precision: margins
  // of 60 in all, 5 columns of 120 and gaps of 10 give 700, and 700 * 160 / 120 is 933. Without
  // the test for 0 columns, columns - 1 would wrap.
  const uint32_t surface_width = (first_left + first_right + second_left + second_right + columns * width +
                                  (columns > 0 ? columns - 1 : 0) * gap_x) *
                                 kDdmGridCellPixels / width;
  // The height follows the GUI's 960 to 540 shape and not the number of rows: a width of 933 gives
  // 524.
  const uint32_t surface_height = surface_width * kGuiHeight / kGuiWidth;
  int32_t result = 0;
  // An unchanged layout keeps its table and returns 109, but the surface is still set up again
  // below.
  if (rows == c.rows && columns == c.columns && std::memcmp(values, c.geometry, sizeof values) == 0) {
    result = kResultSameGrid;
  } else {
    // The old table goes before the new one is allocated, so running out of memory leaves no grid
    // at all and not the previous one.
    ddm_grid_free_cells();
    // calloc of 0 elements may return null, which would be taken for a lack of memory; hence at
    // least one element here and for each row.
    auto** table = static_cast<DdmGridCell**>(std::calloc(rows ? rows : 1, sizeof(DdmGridCell*)));
    if (!table) return DDM_ERR_NO_MEMORY;
    const float f = static_cast<float>(kDdmGridCellPixels) / static_cast<float>(width);
    const uint32_t cell_width = static_cast<uint32_t>(static_cast<float>(width) * f);
    const uint32_t cell_height = static_cast<uint32_t>(static_cast<float>(height) * f);
    for (uint32_t i = 0; i < rows; ++i) {
      table[i] = static_cast<DdmGridCell*>(std::calloc(columns ? columns : 1, sizeof(DdmGridCell)));
      if (!table[i]) {
        // The new table is not in the context yet, so the rows made so far are released here.
        for (uint32_t k = 0; k < i; ++k) std::free(table[k]);
        std::free(table);
        return DDM_ERR_NO_MEMORY;
      }
      for (uint32_t j = 0; j < columns; ++j) {
        // Both left margins add up before the first column. With margins of 30, width 120 and gap
        // 10, column 2 starts at 30 + 2 * 130 = 290, which the factor 160 / 120 turns into 386.
        const uint32_t x = first_left + second_left + j * (width + gap_x);
        const uint32_t y = first_top + second_top + i * (height + gap_y);
        // The values are positional, with the height ahead of the width.
        table[i][j] = {static_cast<uint32_t>(static_cast<float>(x) * f),
                       static_cast<uint32_t>(static_cast<float>(y) * f), cell_height, cell_width};
      }
    }
    // Stored only when every row is filled, so the context never holds a partly built table.
    c.cells = table;
    c.rows = rows;
    c.columns = columns;
    std::memcpy(c.geometry, values, sizeof values);
  }
  const uint32_t selector = ddm_window_selector(path);
  // Muted before the surface is exchanged; the unmute below comes after the path has been given
  // the new surface.
  streaming_agent_mute_picture(path, selector, 1);
  ddm_last_shown_id = -1;
  ddm_show_allowed = 0;
  // The buffer starts as null and is read back from this record after the engine's call, as are
  // the width and height.
  AvsmPictureRecord surface{surface_width, surface_height, kImageAlignKind, 1, nullptr};
  if (img_set_grid_surface(&surface) == kImgOk) {
    AvsmPictureConfig picture{static_cast<uint16_t>(surface.width), static_cast<uint16_t>(surface.height),
                              kImageAlignKind, 1, surface.buffer};
    streaming_agent_reconfigure_path(path, profile_agent_get_media_source(),
                                     reinterpret_cast<const InputConfig*>(&picture), selector, kPathPicture);
    streaming_agent_mute_picture(path, selector, 0);
  }
  return result;
}

// Returns the lengths as the GUI gave them, not the scaled ones. Any pointer may be null and is
// then skipped. The grid argument is not used.
int32_t ddm_agent_get_thumbnail_grid(uint32_t /*grid*/, uint32_t* rows, uint32_t* columns, uint32_t* first_left,
                                     uint32_t* first_top, uint32_t* first_right, uint32_t* first_bottom,
                                     uint32_t* second_left, uint32_t* second_top, uint32_t* second_right,
                                     uint32_t* second_bottom, uint32_t* width, uint32_t* height, uint32_t* gap_x,
                                     uint32_t* gap_y) {
  uint32_t* out[DDM_GRID_VALUES] = {first_left,   first_top,     first_right, first_bottom, second_left, second_top,
                                    second_right, second_bottom, width,       height,       gap_x,       gap_y};
  const DdmRenderContext& c = ddm_render_context();
  AceMutexGuard g(&ddm_render_context().mutex);
  if (rows) *rows = c.rows;
  if (columns) *columns = c.columns;
  for (int i = 0; i < DDM_GRID_VALUES; ++i) {
    if (out[i]) *out[i] = c.geometry[i];
  }
  return 0;
}

int32_t ddm_agent_render_thumbnail(uint32_t /*grid*/, uint32_t row, uint32_t column, int32_t id, uint32_t turn) {
  DdmPhotoRecord record{};
  DdmGridCell cell{};
  {
    AceMutexGuard g(&ddm_render_context().mutex);
    // A cell outside the stored grid is refused.
    const DdmGridCell* at = cell_at(row, column);
    if (!at) return kResultBadGrid;
    cell = *at;
    // For id -1 no record is looked up and the engine receives the zeroed one.
    if (id != -1) ddm_agent_get_photo_info(id, &record);
  }
  // Position and size each travel as one word, the first value in the upper 16 bits: x 386 and y
  // 40 become 0x01820028. The mask keeps y from spilling into x.
  const int r = img_render_thumbnail(id, &record, cell.x << 16 | (cell.y & 0xFFFF),
                                     cell.width << 16 | (cell.height & 0xFFFF), static_cast<int32_t>(turn));
  if (r != kImgOk) return r;
  // The new orientation is saved only after the engine has drawn the turn, so a failed draw leaves
  // the stored bytes alone.
  if (turn != 0 && id != -1) orient_thumbnail(id, record);
  return 0;
}

int32_t ddm_agent_render_mp3_thumbnail(uint32_t row, uint32_t column, int32_t id) {
  DdmPhotoRecord photo{};
  DdmMp3Record song{};
  DdmGridCell cell{};
  {
    AceMutexGuard g(&ddm_render_context().mutex);
    const DdmGridCell* at = cell_at(row, column);
    if (!at) return kResultBadGrid;
    cell = *at;
    // The engine is given the music file as if it were a photo file, with the offset at which the
    // picture lies inside it.
    if (id != -1 && ddm_agent_get_mp3_info(id, &song) == DDM_OK) {
      photo.path = song.path;
      photo.thumb_offset = song.picture_offset;
      PhotoDetails details{};
      img_get_photo_info(&photo, &details, static_cast<int32_t>(song.picture_offset));
      // Set again because the call above receives the record by pointer, and the drawing depends
      // on this offset.
      photo.thumb_offset = song.picture_offset;
    }
  }
  return img_render_thumbnail(id * 65536, &photo, cell.x << 16 | (cell.y & 0xFFFF),
                              cell.width << 16 | (cell.height & 0xFFFF), 0);
}

int32_t ddm_agent_render_mp3_picture(int32_t id, int32_t top, int32_t left, uint32_t width, uint32_t height) {
  DdmMp3Record song{};
  {
    AceMutexGuard g(&ddm_render_context().mutex);
    // An offset of 0 stands for a music file without a picture.
    if (ddm_agent_get_mp3_info(id, &song) != DDM_OK || song.picture_offset == 0) return kResultNoPicture;
  }
  DdmPhotoRecord photo{};
  photo.path = song.path;
  photo.thumb_offset = song.picture_offset;
  PhotoDetails details{};
  img_get_photo_info(&photo, &details, static_cast<int32_t>(song.picture_offset));
  photo.thumb_offset = song.picture_offset;
  streaming_agent_mute_picture(0, 2, 1);
  streaming_agent_mute_picture(0, 1, 1);
  ImageView view{kImageViewPhoto, 1, nullptr, 0, 0, 0};
  photo.view = &view;
  if (img_render_picture(&photo) != kImgOk || !photo.view) return kResultNoPicture;
  // The engine points the record at the picture's slot.
  const ImageView shown = *photo.view;
  const AvsmPictureConfig picture{static_cast<uint16_t>(shown.width), static_cast<uint16_t>(shown.height),
                                  kImageAlignKind, 1, shown.buffer};
  HWL_RECT dst{};
  float ratio_w = 0, ratio_h = 0;
  BCM_GetDstWindow(1, &dst, &ratio_w, &ratio_h);
  const float sy = static_cast<float>(dst.height) / static_cast<float>(kGuiHeight);
  const float sx = static_cast<float>(dst.width) / static_cast<float>(kGuiWidth);
  // Scales the GUI box to the window and then adds the window's origin. In a window 720 high, sy
  // is 1.333, so a top of 135 becomes 180 plus dst.top.
  const HWL_RECT box{static_cast<uint16_t>(rounded(static_cast<float>(top) * sy) + dst.top),
                     static_cast<uint16_t>(rounded(static_cast<float>(left) * sx) + dst.left),
                     static_cast<uint16_t>(rounded(static_cast<float>(height) * sy)),
                     static_cast<uint16_t>(rounded(static_cast<float>(width) * sx))};
  // Takes the larger of box and picture for each side separately: a box 300 high and 400 wide with
  // a picture 240 high and 500 wide gives 300 by 500.
  const HWL_RECT first{box.top, box.left, box.height > picture.ImageHeight ? box.height : picture.ImageHeight,
                       box.width > picture.ImageWidth ? box.width : picture.ImageWidth};
  // The streaming agent takes each rectangle as two 32-bit words; memcpy repacks the four 16-bit
  // fields without an aliasing cast.
  uint32_t w1[2], w2[2], w3[2];
  std::memcpy(w1, &first, sizeof w1);
  std::memcpy(w2, &box, sizeof w2);
  std::memcpy(w3, &dst, sizeof w3);
  {
    AceMutexGuard g(&ddm_render_context().mutex);
    // The mutex was free while the picture was being rendered and is taken again here, because the
    // flag and the last shown id are shared with the grid set-up.
    ddm_show_allowed = 0;
    ddm_last_shown_id = -1;
    streaming_agent_show_photo(0, static_cast<uint32_t>(profile_agent_get_media_source()), 1, &picture, w1[0], w1[1],
                               w2[0], w2[1], w3[0], w3[1], 0, &ddm_show_allowed);
  }
  streaming_agent_mute_picture(0, 2, 0);
  streaming_agent_mute_picture(0, 1, 0);
  return 0;
}
