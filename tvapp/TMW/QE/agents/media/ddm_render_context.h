// The photo renderer's context: the request the render worker takes, the
// thumbnail grid's geometry and cells, and the globals the worker, the grid
// and the music picture share (show-allowed flag, transition style, the id
// of the photo last shown). The render mutex guards the context; the
// show-allowed flag is shared with the imaging engine's abort without it.
#pragma once

#include <cstdint>

#include "tvapp/TMW/ace/ace_mutex.h"
#include "tvapp/chiplib/os/os_thread.h"

// Render commands.
enum : int32_t { DDM_RENDER_PHOTO = 0, DDM_RENDER_IDLE = 1, DDM_RENDER_END_THREAD = 2 };

// Zoom field values beside the levels 1 to 4.
inline constexpr uint8_t kDdmZoomNone = 0;
inline constexpr uint8_t kDdmZoomFromRecord = 6;

// At most 40 cells in the thumbnail grid; the grid surface's cell is 160 pixels wide.
inline constexpr uint32_t kDdmMaxGridCells = 40;
inline constexpr uint32_t kDdmGridCellPixels = 160;

// One cell of the grid surface: its top-left corner and size in surface pixels.
struct DdmGridCell {
  uint32_t x;
  uint32_t y;
  uint32_t height;
  uint32_t width;
};
static_assert(sizeof(DdmGridCell) == 16);

// The twelve geometry values in the order the GUI gives them.
enum : int {
  DDM_GRID_FIRST_LEFT = 0,
  DDM_GRID_FIRST_TOP,
  DDM_GRID_FIRST_RIGHT,
  DDM_GRID_FIRST_BOTTOM,
  DDM_GRID_SECOND_LEFT,
  DDM_GRID_SECOND_TOP,
  DDM_GRID_SECOND_RIGHT,
  DDM_GRID_SECOND_BOTTOM,
  DDM_GRID_WIDTH,
  DDM_GRID_HEIGHT,
  DDM_GRID_GAP_X,
  DDM_GRID_GAP_Y,
  DDM_GRID_VALUES
};

struct DdmRenderContext {
  VyrCore_TaskId thread;
  ACE_MUTEX mutex;
  int32_t command;  // DDM_RENDER_*
  uint32_t event;
  int32_t photo_id;
  int32_t turn;  // 1, 2 or 3 turn the render; other values none
  uint32_t rows;
  uint32_t columns;
  uint32_t geometry[DDM_GRID_VALUES];
  int32_t equalise;
  uint8_t zoom;  // 0 none, 1..4 zoom steps, 6 from the photo's record
  int16_t pan_x;
  int16_t pan_y;
  DdmGridCell** cells;  // rows tables of columns cells
  int32_t path;         // 0 main, 1 picture-in-picture
  int32_t transition;   // 1: the slide show's transition style applies
};

DdmRenderContext& ddm_render_context();

// The renderer's globals.
extern volatile int32_t ddm_show_allowed;
extern int32_t ddm_transition_style;  // 0..4
extern int32_t ddm_last_shown_id;     // -1: the grid or a music picture took the screen

// Window selector of a path's photo window: 2 for the picture-in-picture path, else 1.
inline uint32_t ddm_window_selector(int32_t path) { return path == 1 ? 2u : 1u; }

// The render of the worker's photo into a picture descriptor (width,
// height, 11, 2, buffer in the stream manager's picture record); the
// record query's or the imaging engine's result.
struct AvsmPictureConfig;
int32_t ddm_render_current_photo(int32_t id, AvsmPictureConfig* picture);

// Frees the cell table; rows and columns become 0 (under the render mutex).
void ddm_grid_free_cells();

// The worker's body (argument: the context).
void ddm_photo_render_thread(void* context);

// Host: ends the worker, waits for it and releases the render mutex and
// event, so that a test can start the renderer again; renders the worker
// has finished (each wake-up that took a render command), for tests.
void ddm_agent_render_HostEnd();
uint32_t ddm_agent_renders_done();
