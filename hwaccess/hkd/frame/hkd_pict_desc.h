// The picture descriptor (PictureDescriptor): what a producer of pictures
// (the decoder host, the capture buffer manager, the overlay engine) hands
// to the display-list manager, one record for the whole system. The
// decoder host fills the stream fields; the display-list manager keeps its
// own fields (list count, in-use word, VBI record, continuity count,
// pictures between drops); video capture fills its surface, plane, phase
// and gamut fields; the overlay engine reads the flush, display-time, rate
// and loopback fields besides. Shared meanings: nTimesShown,
// nFieldSequenceLength and nFieldSequence are every producer's; the four
// sizes are the capture's width and height twice; the frame-centre offsets
// are the capture's per-field offsets; field_repeat is the overlay
// engine's frame repeat count; the dynamic-contrast area and the picture
// counter are the capture's too.
#pragma once

#include <cstddef>
#include <cstdint>

struct tag_VBI_RECORD;

struct tag_PICT_DESC {
  uint8_t list_count;  // display places that hold the picture (display-list manager)
  uint8_t reserved0;
  uint16_t temporal_reference;
  uint32_t pts_valid;
  uint8_t pts_bit0;
  uint8_t reserved1[3];
  uint32_t pts;  // PTS bits 1-32
  uint8_t physical_decoder;
  uint8_t virtual_decoder;
  uint16_t reserved2;
  uint32_t field_picture;  // 1: a single field
  uint8_t buffer_kind;     // 2: the last buffer of an odd number, else 1
  uint8_t reserved3;
  int16_t centre_h[3];  // frame-centre offsets
  int16_t centre_v[3];
  uint16_t coded_width;
  uint16_t coded_height;
  uint16_t display_width;
  uint16_t display_height;
  uint8_t field_repeat;
  uint8_t nTimesShown;           // refreshes on screen
  uint8_t nFieldSequenceLength;  // fields
  uint8_t aspect_ratio;
  uint8_t display_format;
  uint8_t nFieldSequence;  // two bits per field: 1 top, 2 bottom, 3 frame
  uint16_t reserved4;
  uint32_t reg98;
  uint32_t reserved5;
  uint8_t buffer_index;
  uint8_t reserved6[3];
  uint32_t progressive_frame;
  uint32_t mpeg1;
  uint32_t muted;
  uint32_t submitted;
  uint32_t reference_valid;
  uint8_t back_door_request;  // 1 closes the overlay's back door, 2 forces it open
  uint8_t reserved7[3];
  uint32_t four_buffer_mode;
  uint32_t four_buffer_field;
  uint32_t decode_errors[2];
  const uint32_t* frame_layout;  // the frame-store layout in effect for the decode
  uint8_t fields_not_shown_before;
  uint8_t fields_not_shown_since;
  uint8_t reserved8[2];
  uint8_t dc_readback[484];
  uint32_t decoded_picture_counter;
  // The display-list manager's own fields.
  uint32_t in_use;  // 1 while the manager holds the picture
  tag_VBI_RECORD* vbi;
  uint8_t continuity_count;
  uint8_t reserved9[3];
  uint32_t pictures_between_drops;
  // Video capture's fields.
  uint32_t capture_chosen;   // cleared when the capture picks the buffer
  uint8_t channel_bytes[2];  // two per-channel bytes given at the capture's start
  uint8_t sequence_number;   // the capture's picture count (8-bit wrap)
  uint8_t polarity;          // 2 when the sequence is top, 1 when bottom
  uint32_t capture_word;     // a word the capture clears
  void* surface;             // pSurface: the surface record (4th word the format code)
  void* vbi_field;           // the VBI field record of the picture
  uint32_t subphase_valid;
  uint32_t subphase;
  uint32_t plane1;  // the reported plane addresses
  uint32_t plane2;
  uint32_t gamut_valid;
  uint8_t gamut[100];
  // What the overlay engine reads besides.
  uint32_t flush;  // the flush word
  uint32_t display_time;
  uint32_t rate;  // above 30: the high-rate configurations
  uint8_t loopback_field_sequence;
  uint8_t reserved10;
  uint16_t loopback_width;  // the loopback surface size
  uint16_t loopback_height;
  uint16_t reserved11;
  tag_VBI_RECORD* loopback_vbi;
  uint32_t subcarrier_phase;
};
using PictureDescriptor = tag_PICT_DESC;
static_assert(offsetof(tag_PICT_DESC, temporal_reference) == 2);
static_assert(offsetof(tag_PICT_DESC, centre_h) == 26 && offsetof(tag_PICT_DESC, coded_width) == 38);
static_assert(offsetof(tag_PICT_DESC, nTimesShown) == 47 && offsetof(tag_PICT_DESC, nFieldSequence) == 51);
static_assert(offsetof(tag_PICT_DESC, buffer_index) == 64 && offsetof(tag_PICT_DESC, frame_layout) == 108);
static_assert(offsetof(tag_PICT_DESC, dc_readback) == 116 && offsetof(tag_PICT_DESC, in_use) == 604);
static_assert(offsetof(tag_PICT_DESC, capture_chosen) == 620 && offsetof(tag_PICT_DESC, surface) == 632);
static_assert(offsetof(tag_PICT_DESC, gamut) == 660 && offsetof(tag_PICT_DESC, flush) == 760);
static_assert(offsetof(tag_PICT_DESC, loopback_vbi) == 780 && offsetof(tag_PICT_DESC, subcarrier_phase) == 784);
static_assert(sizeof(tag_PICT_DESC) == 788, "ILP32 layout");

// A single-field picture: the pattern holds one top or one bottom field.
constexpr bool pict_single_field(const tag_PICT_DESC* p) { return p->nFieldSequence == 1 || p->nFieldSequence == 2; }
