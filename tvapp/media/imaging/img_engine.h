// The imaging engine's call interface, used by the media agent: it probes
// photos, renders them into video memory (and keeps the last ones decoded,
// so that the viewer turns, zooms, pans and equalises them without decoding
// again), draws Exif thumbnails into the cells of the thumbnail grid and
// decodes the picture embedded in an MP3 file. There is one engine per
// process and no thread of its own: every entry runs on its caller's thread.
//
// The entries answer the results below (not the engine statuses of
// img_status.h, which img_status_text gives text to).
#pragma once

#include <cstdint>

#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/media/imaging/ddm_photo_record.h"
#include "tvapp/media/imaging/img_decode.h"
#include "tvapp/media/imaging/img_status.h"
#include "tvapp/media/imaging/img_types.h"

// Results of the entries.
inline constexpr int kImgOk = 0;
inline constexpr int kImgBadReaderKind = 95;
inline constexpr int kImgReaderFailed = 96;  // reader, open or probe failure
inline constexpr int kImgNoSlot = 97;        // no photo slot or no pool
inline constexpr int kImgNotJpeg = 98;       // not a supported JPEG
inline constexpr int kImgDecodeFailed = 99;
inline constexpr int kImgNotInitialised = 100;
inline constexpr int kImgInterrupted = 101;  // img_get_photo_info: the file could not be opened
inline constexpr int kImgNoThumbnail = 110;
inline constexpr int kImgThumbnailFailed = 112;  // thumbnail or picture decode failed, or its slot not ready
inline constexpr uint32_t kImgNoPanNode = 240;

// Outcomes of a photo render.
inline constexpr int32_t kImgOutcomeCrop = 1;    // a zoom / pan crop was produced
inline constexpr int32_t kImgOutcomeTurned = 2;  // a cached photo was turned

// The slot of pictures of MP3 files.
inline constexpr int32_t kImgPictureKey = 9999;

// Reader kind 1 (files of a removable medium, checked before every access)
// or 2 (plain files) and the medium's id; starts the memory manager.
int img_set_source(int32_t kind, int32_t medium_id);
// Builds the photo buffer pool on the stream manager's media window.
int img_init();
// Waits for every render in progress to end, then releases the pool and
// the memory manager.
int img_terminate(int32_t kind);
// Renders photo `key`: a cached photo is shown again (turned by the
// request's turn, zoomed or equalised), any other is decoded into a photo
// slot at the scale that fits the record's view (the window on entry).
int img_render_photo(int32_t key, DdmPhotoRecord* record, const RenderRequest* request, int32_t* outcome);
// Draws the Exif thumbnail of photo `key` centred into the grid cell at
// position (x << 16 | y) of size (w << 16 | h); turn 1 or 3 a quarter turn.
// Key -1 only blackens the cell.
int img_render_thumbnail(int32_t key, DdmPhotoRecord* record, uint32_t position, uint32_t size, int32_t turn);
// Decodes the picture of an MP3 file (the JPEG at the record's thumbnail
// offset) upright into the slot of key 9999.
int img_render_picture(DdmPhotoRecord* record);
// Reads the photo's size, orientations, date, thumbnail and camera data
// from the headers of the stream at offset.
int img_get_photo_info(DdmPhotoRecord* record, PhotoDetails* details, int32_t offset);
// Percent of the MCU rows of the photo render of `key` done; -1 for another
// key or when not initialised, 0 before the render's headers are read.
int img_query_progress(int32_t key, int32_t* percent);
int img_abort();
// Pan direction bits of the cached photo (img_ops.h); 240 when none holds the key.
uint32_t img_query_pan_directions(int32_t key);
// Forgets every cached photo and thumbnail and blackens the grid surface.
int img_reset();
// Places the thumbnail grid's surface in the spare buffer (the aligned
// buffer is written back into the request) and blackens it; 2 when the
// pool is not ready or the surface cannot be placed.
int img_set_grid_surface(AvsmPictureRecord* request);
// 17 for 18 and every code from 20 up; the others as they are.
int img_public_status(int code);

// For diagnosis and tests: the render context, and the engine status of the
// last photo render's decode (0 before any).
const JpegDecoder* img_render_context();
int img_last_decode_status();
