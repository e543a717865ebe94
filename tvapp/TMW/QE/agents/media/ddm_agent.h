// The media agent: the USB medium the media manager works on, its file
// scan, the photo, music and directory lists with their order, shuffle and
// membership, the photo render worker and the thumbnail grid. These are the
// entries the middleware calls, under the middleware API mutex.
//
// Ids: photos below 3000, slide-show copies 3000 to 3999; music files below
// 3000, play-list copies 3000 to 3999; -1 means "from the start" in walks.
// Results: 0, 6 a list that does not exist, 64 no picture in a music file,
// 94 a record not found, 112 a full slide show or play list, 123 no further
// entry (or an id outside every range), 126 a directory-list type other than
// 1 (photos) and 2 (music).
#pragma once

#include <atomic>
#include <cstdint>

#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/DDM/ddm_dir_record.h"
#include "tvapp/media/imaging/ddm_photo_record.h"
#include "tvapp/media/mp3/mp3_track_info.h"

// ---- Start and end ----------------------------------------------------------------

// Starts the media agent (its scan thread and media database) and its
// photo renderer; `handle` is the middleware's main application handle,
// kept. 0, or the renderer's mutex creation's result.
int32_t ddm_agent_init(uint32_t handle);
int32_t ddm_agent_render_init(uint32_t handle);
int32_t ddm_agent_terminate();
int32_t ddm_agent_render_terminate();
// The display mode changed: a shown photo is rendered again.
void ddm_agent_mark_display_changed();
// The display-changed flag (raised by the mark), cleared as it is read.
int32_t ddm_agent_take_display_changed();

// ---- Media and the key-activity word --------------------------------------------------

// The key-activity word: the middleware's event dispatch sets it to 1 for
// every key event it delivers; the media scan reads and clears it and backs
// off between directory entries while keys come.
extern std::atomic<uint32_t> ddm_key_activity;
void ddm_agent_set_key_activity(uint32_t value);

// Board control's media status record (the media board event): a mounted
// medium becomes the active one (a second one at the same time is reported
// as multiple media), a removed one is released, an unsupported one is
// reported; the media events go to the GUI.
int32_t ddm_agent_media_changed(const BcmMediaStatusInfo* record);

// The active medium's selector (-1 the internal storage), media id and
// media type, read under the agent's mutex. 0.
int32_t ddm_agent_get_active_media_selector(int32_t* selector);
int32_t ddm_agent_get_active_media_id(int32_t* media_id);
int32_t ddm_agent_get_active_media_type(int32_t* type);
// *count := the number of media in the table (93 when there is none).
int32_t ddm_agent_is_media_present(int32_t* count);
// The standby agent's "acquired": the scan-complete flag (1 once the walk of
// the current medium has ended).
int32_t ddm_agent_is_scanning();
// 1 once the walk of the current medium has run to its end (the scan's own file).
int32_t ddm_agent_is_scan_complete();
// Prints the current photo and music lists. 0.
int32_t ddm_agent_display_list();

// ---- Scan and directories ------------------------------------------------------------------

// Media-type bits of a scan: 1 photos, 2 music.
int32_t ddm_agent_start_scan(uint32_t media_types);

// The directory a scan starts from, its selector (-1 the internal storage)
// and its recursive flag. The getters copy the directory into the caller's
// buffer. 0.
int32_t ddm_agent_set_photo_directory(int32_t selector, const char* directory, int32_t recursive);
int32_t ddm_agent_set_mp3_directory(int32_t selector, const char* directory, int32_t recursive);
int32_t ddm_agent_get_photo_directory(int32_t* selector, char* directory, int32_t* recursive);
int32_t ddm_agent_get_mp3_directory(int32_t* selector, char* directory, int32_t* recursive);
// The imaging engine's file reader: kind 1 a removable medium (value its id), 2 plain files.
int32_t ddm_agent_select_reader(int32_t kind, int32_t value);

// Directory lists: type 1 photos, 2 music.
int32_t ddm_agent_get_num_directories(uint32_t list, int32_t* count);
int32_t ddm_agent_get_directory_info(uint32_t list, int32_t id, DdmDirRecord* record);
int32_t ddm_agent_get_next_directory(uint32_t list, int32_t id, int32_t* next, uint32_t unused1, uint32_t unused2);
int32_t ddm_agent_get_prev_directory(uint32_t list, int32_t id, int32_t* prev, uint32_t unused1, uint32_t unused2);
int32_t ddm_agent_set_directory_order(uint32_t list, uint32_t order);

// ---- Photo and music lists ------------------------------------------------------------------

int32_t ddm_agent_get_num_photos(int32_t* count);
int32_t ddm_agent_get_num_mp3s(int32_t* count);
int32_t ddm_agent_get_num_slideshow_photos(int32_t* count);
int32_t ddm_agent_get_num_playlist_mp3s(int32_t* count);
int32_t ddm_agent_get_photo_info(int32_t id, DdmPhotoRecord* record);
int32_t ddm_agent_get_mp3_info(int32_t id, DdmMp3Record* record);

// Walks: mode 0 sorted order, 1 shuffled; wrap non-zero wraps around.
int32_t ddm_agent_get_next_photo(int32_t id, int32_t* next, uint32_t flags, uint32_t filter, uint32_t mode,
                                 uint32_t wrap);
int32_t ddm_agent_get_prev_photo(int32_t id, int32_t* prev, uint32_t flags, uint32_t filter, uint32_t mode,
                                 uint32_t wrap);
int32_t ddm_agent_get_next_mp3(int32_t id, int32_t* next, uint32_t flags, uint32_t filter, uint32_t mode,
                               uint32_t wrap);
int32_t ddm_agent_get_prev_mp3(int32_t id, int32_t* prev, uint32_t flags, uint32_t filter, uint32_t mode,
                               uint32_t wrap);

// One step of a photo walk: mode 0 index order, 1 shuffled; direction 1 next, 0 previous.
int32_t ddm_agent_pick_next_ordered_photo(int32_t list, int32_t id, int32_t* next, int32_t direction, uint32_t mode,
                                          uint32_t wrap);

int32_t ddm_agent_set_photo_order(uint32_t order);
int32_t ddm_agent_set_mp3_order(uint32_t order);
int32_t ddm_agent_shuffle_photos();
int32_t ddm_agent_shuffle_mp3s();

int32_t ddm_agent_set_slideshow_membership(int32_t id, int32_t member);
int32_t ddm_agent_get_slideshow_membership(int32_t id, int32_t* member);
int32_t ddm_agent_set_mp3_membership(int32_t id, int32_t member);
int32_t ddm_agent_get_mp3_membership(int32_t id, int32_t* member);
// Both orientation bytes, and the viewer's zoom level and pan steps, of a
// photo (below 3000) or a slide-show copy (3000 to 3999); other ids: 0.
int32_t ddm_agent_set_photo_orientation(int32_t id, uint8_t photo_orientation, uint8_t thumb_orientation);
int32_t ddm_agent_set_photo_zoom_pan(int32_t id, uint8_t zoom, int16_t pan_x, int16_t pan_y);

// The photo's viewer fields.
int32_t ddm_agent_get_zoom_pan_settings(int32_t id, uint8_t* zoom, int16_t* pan_x, int16_t* pan_y);
// The photo's five 16-byte detail records. 0.
int32_t ddm_agent_get_photo_details(int32_t id, PhotoDetails* details);

// ---- Rendering -----------------------------------------------------------------------------

// Display path of photo rendering; the imaging engine is initialised again.
int32_t ddm_agent_set_render_path(int32_t path);
// Render requests for the render worker (the outcome is posted as the
// photo-rendered or photo-not-rendered event). 0.
int32_t ddm_agent_render_photo(int32_t path, int32_t id);
int32_t ddm_agent_render_photo_in_window(int32_t path, int32_t id, uint32_t parameter);
int32_t ddm_agent_zoom_photo(int32_t path, int32_t id, uint32_t zoom, int32_t pan_x, int32_t pan_y);
// A pan moves the photo's stored pan one step (direction bits of img_ops.h:
// right and up +1, left and down -1) at its stored zoom.
int32_t ddm_agent_pan_photo(int32_t path, int32_t id, uint32_t direction);
int32_t ddm_agent_render_photo_turned(int32_t path, int32_t id, int32_t turn);
int32_t ddm_agent_set_photo_equalise(int32_t path, int32_t id, int32_t equalise);
// The photo id of the next render, without a render.
int32_t ddm_agent_set_render_id(int32_t id);
int32_t ddm_agent_stop_render_photo();
int32_t ddm_agent_query_decode_progress(int32_t id, uint32_t* percent);
// The directions in which the zoomed photo can still move. 0.
int32_t ddm_agent_query_pan_directions(int32_t id, uint8_t* directions);
// Slide-show transition 0..4 (3 for other values).
int32_t ddm_agent_set_photo_transition(uint32_t effect);
// Releases the imaging engine's working buffers.
int32_t ddm_agent_reset_imaging();
// Tells the imaging engine whether music plays.
int32_t ddm_agent_set_mp3_playing(int32_t playing);

// The thumbnail grid 0: rows, columns, the margins of the first and of the
// second cell (left, top, right, bottom), cell width and height and the
// gaps. 0, 109 the same grid again (the surface is cleared and shown
// again), 108 more than 40 cells or a cell width of 0, 97 no memory.
int32_t ddm_agent_set_thumbnail_grid(int32_t path, uint32_t rows, uint32_t columns, uint32_t first_left,
                                     uint32_t first_top, uint32_t first_right, uint32_t first_bottom,
                                     uint32_t second_left, uint32_t second_top, uint32_t second_right,
                                     uint32_t second_bottom, uint32_t width, uint32_t height, uint32_t gap_x,
                                     uint32_t gap_y);
int32_t ddm_agent_get_thumbnail_grid(uint32_t grid, uint32_t* rows, uint32_t* columns, uint32_t* first_left,
                                     uint32_t* first_top, uint32_t* first_right, uint32_t* first_bottom,
                                     uint32_t* second_left, uint32_t* second_top, uint32_t* second_right,
                                     uint32_t* second_bottom, uint32_t* width, uint32_t* height, uint32_t* gap_x,
                                     uint32_t* gap_y);
// Draws the photo's thumbnail into the cell, turned a quarter clockwise (1)
// or counter-clockwise (3) first. The imaging engine's result; 108 for a
// cell outside the stored grid.
int32_t ddm_agent_render_thumbnail(uint32_t grid, uint32_t row, uint32_t column, int32_t id, uint32_t turn);
// The picture of a music file drawn into a cell (key id x 65536).
int32_t ddm_agent_render_mp3_thumbnail(uint32_t row, uint32_t column, int32_t id);
// Shows the picture stored in a music file's tag in a box of the GUI plane;
// 64 when there is none.
int32_t ddm_agent_render_mp3_picture(int32_t id, int32_t top, int32_t left, uint32_t width, uint32_t height);

// ---- The same operations under the names the middleware API uses ----------------------

inline int32_t ddm_agent_get_active_media_status(int32_t* selector) {
  return ddm_agent_get_active_media_selector(selector);
}
inline int32_t ddm_agent_get_mp3_tag(int32_t id, int32_t top, int32_t left, uint32_t width, uint32_t height) {
  return ddm_agent_render_mp3_picture(id, top, left, width, height);
}
