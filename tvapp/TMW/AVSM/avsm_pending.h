// The stream manager's services that other layers call before the stream
// manager is built: empty steps kept together in avsm_pending.cpp, each
// moving to its own file when its part of the stream manager lands. The
// entries that the middleware calls are declared in AVSM.h; those not
// built yet are empty steps in avsm_pending.cpp too.
#pragma once

#include <cstddef>
#include <cstdint>

// The picture record the stream manager aligns in video memory.
struct AvsmPictureRecord {
  uint32_t width;   // pixels
  uint32_t height;  // pixels
  uint32_t kind;    // data format: 6 aligns to 1024 bytes, any other to 2048
  uint32_t unused;
  uint8_t* buffer;
};
static_assert(sizeof(AvsmPictureRecord) == 20);
static_assert(offsetof(AvsmPictureRecord, buffer) == 16);

// *buffer = the record's buffer moved up to the next multiple of 1024 bytes
// (kind 6) or 2048 bytes (other kinds) from the base of video memory;
// *stride = the width rounded up to a multiple of 128. Answers 0.
int AVSM_AlignVideoBuffer(const AvsmPictureRecord* record, uint8_t** buffer, uint32_t* stride);
