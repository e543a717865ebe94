// The imaging engine's file reader and read buffer. A FileReader is a record
// of operations over one open file; files on a removable medium are read only
// while board control still reports the medium as mounted, so that a stick
// pulled during a decode ends the decode with a status. A DataBufMgr is a
// 4096-byte read buffer on top of a reader from which the decoder takes its
// bytes; the file position always stands just after the buffer's last byte.
//
// All operations answer an engine status (img_status.h).
#pragma once

#include <cstdint>
#include <cstdio>

inline constexpr uint32_t kReaderSignature = 0xF11E2EADu;
inline constexpr int32_t kReaderRemovable = 1;  // a file on a removable medium
inline constexpr int32_t kReaderPlain = 2;      // a plain file
inline constexpr uint32_t kReaderBufferSize = 4096;

struct FileReader {
  uint32_t (*buffer_size)(FileReader* reader);
  // Reads up to count bytes; *got = bytes read. Fewer than count is 0 at the
  // end of the file and 4 otherwise.
  int (*read)(FileReader* reader, uint32_t count, void* buffer, uint32_t* got);
  int (*seek_to)(FileReader* reader, int32_t position);
  int (*seek_by)(FileReader* reader, int32_t distance);
  int (*tell)(FileReader* reader, int32_t* position);
  int (*check)(FileReader* reader);
  uint32_t signature;
  int32_t media_type;
  int32_t medium_id;
  FILE* file;
};

int reader_create(int32_t media_type, int32_t medium_id, FileReader** out);
void reader_destroy(FileReader* reader);
// Opens the file at a target path (under the board root) and seeks to offset.
int reader_open(const char* path, FileReader* reader, int32_t offset);
// 0 for none, 1 when no file is open, else the result of closing it.
int reader_close(FileReader* reader);

struct DataBufMgr {
  FileReader* reader;
  uint32_t size;    // buffer size
  uint8_t* buffer;  // "Data Buffer"
  uint8_t* pos;     // next unread byte
  uint32_t left;    // bytes left in the buffer
};

int databuf_create(DataBufMgr** out, FileReader* reader, int32_t offset);
void databuf_destroy(DataBufMgr* manager);
int databuf_refill(DataBufMgr* manager);
// Seeks the reader count bytes on from its position and empties the buffer.
int databuf_skip(DataBufMgr* manager, int32_t count);

// One byte from the buffer, refilling it when empty.
inline int databuf_byte(DataBufMgr* m, uint8_t* byte) {
  if (m->left == 0) {
    int st = databuf_refill(m);
    if (st != 0) return st;
  }
  *byte = *m->pos++;
  m->left -= 1;
  return 0;
}

// Two bytes, big-endian.
inline int databuf_word(DataBufMgr* m, uint16_t* word) {
  uint8_t hi = 0, lo = 0;
  int st = databuf_byte(m, &hi);
  if (st == 0) st = databuf_byte(m, &lo);
  *word = static_cast<uint16_t>(hi << 8 | lo);
  return st;
}

// Skips n bytes of the stream.
inline int databuf_skip_bytes(DataBufMgr* m, uint32_t n) {
  if (n <= m->left) {
    m->pos += n;
    m->left -= n;
    return 0;
  }
  return databuf_skip(m, static_cast<int32_t>(n - m->left));
}

// n bytes of the stream into out.
int databuf_read(DataBufMgr* m, uint8_t* out, uint32_t n);

// Position in the file of the next unread byte.
int databuf_file_position(DataBufMgr* m, int32_t* position);
