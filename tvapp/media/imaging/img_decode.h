// The photo decode driver: decodes one JPEG stream into an upright 4:2:2
// picture at a scale N/8 chosen for its target (the decoder transforms each
// block straight to N x N samples), and reads a stream's headers and Exif
// data without decoding it. A context lives for one decode or one probe:
// jpeg_open, decode_read_header, jpeg_decode_image, jpeg_close.
//
// All operations answer an engine status (img_status.h).
#pragma once

#include <cstdint>

#include "tvapp/media/imaging/ddm_photo_record.h"
#include "tvapp/media/imaging/img_reader.h"
#include "tvapp/media/imaging/img_types.h"
#include "tvapp/media/jpeg/jpeg_decoder.h"

// A photo slot: the most a decoded photo may take.
inline constexpr uint32_t kPhotoSlotBytes = 5242880;
inline constexpr uint32_t kMaxPictureSide = 2047;

int jpeg_open(JpegDecoder* c, FileReader* reader, int32_t offset);
// Frees everything the context holds; nothing for null.
int jpeg_close(JpegDecoder* c);
// Reads the headers and tables a decode needs.
int decode_read_header(JpegDecoder* c);
// Decodes into r's view: a photo (view kind 0) at the largest scale up to
// 8/8 whose picture fits a photo slot in both orientations (the view's buffer
// is the slot and its width and height the window to fill), or a thumbnail
// (kind 1) at the largest scale up to 16/8 that fits the view. A request
// gives crop margins (photo renders); thumbnails and pictures give none.
int jpeg_decode_image(JpegDecoder* c, const RenderRequest* request, uint32_t key, DdmPhotoRecord* r);
// Reads the frame, scan and Exif headers of the stream at offset into r's
// size, orientation, date and thumbnail fields and into details.
int probe_header(FileReader* reader, DdmPhotoRecord* r, PhotoDetails* details, int32_t offset);
// 15 unless the record's size fits the decoder (width / 8 and height / 8
// below 2048, at most 2,621,440 blocks).
int check_image_size(const DdmPhotoRecord* r);
// Aligns the view's buffer for a picture of w x h and sets its size and
// stride; answers the picture's bytes.
uint32_t place_output_buffer(ImageView* view, uint32_t width, uint32_t height);

uint32_t jpeg_get_state(const JpegDecoder* c);  // 0 for none
// ORs bits into the state word; answers the old word.
uint32_t jpeg_set_state_bits(JpegDecoder* c, uint32_t bits);

// While MP3 playback runs, the decode pauses 100 ms every fifth MCU row.
int img_set_mp3_playing(int flag);
// Host hook: the pause's sleep (a real microsecond sleep unless replaced).
void img_host_set_sleeper(void (*sleeper)(uint32_t microseconds));
