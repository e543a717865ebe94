/*
 * Hands out the bytes of one open file through a record of function pointers, with a read buffer
 * on top. reader_create fills the record, reader_open attaches a file and positions it, and the
 * databuf functions then go through the record's read, seek and tell, so the medium is asked about
 * again on those accesses. The buffer borrows its reader: databuf_destroy leaves the reader alone,
 * and the reader has to outlive the buffer.
 */
#include "tvapp/media/imaging/img_reader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/fs/boardfs.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/media/imaging/img_mem.h"
#include "tvapp/media/imaging/img_status.h"
#include "tvapp/media/media_console.h"

namespace {

bool known_type(const FileReader* r) { return r->media_type == kReaderRemovable || r->media_type == kReaderPlain; }

// A removable medium must still be mounted before the file is touched.
bool medium_present(const FileReader* r) {
  if (r->media_type != kReaderRemovable) return true;
  int32_t present = 0;
  // A failed query counts as absent, as does an answer other than 1.
  return BCM_IsMediaIdPresent(r->medium_id, &present) == 0 && present == 1;
}

uint32_t op_buffer_size(FileReader*) { return kReaderBufferSize; }

int op_read(FileReader* r, uint32_t count, void* buffer, uint32_t* got) {
  if (!r || !buffer || !got) return IMG_UNEXPECTED_NULL;
  if (!known_type(r)) return IMG_UNKNOWN_MEDIA;
  if (!medium_present(r)) return IMG_FILE_READ_FAILED;
  if (!r->file) return IMG_FILE_READ_FAILED;
  size_t n = std::fread(buffer, 1, count, r->file);
  *got = static_cast<uint32_t>(n);
  // A short read succeeds only at the end of the file: for a file of 1000 bytes, count 4096 gives
  // 1000, and the next call gives 0, still with success.
  if (n < count && !std::feof(r->file)) return IMG_FILE_READ_FAILED;
  return IMG_SUCCESS;
}

int seek(FileReader* r, int32_t where, int whence) {
  if (!r) return IMG_UNEXPECTED_NULL;
  if (!known_type(r)) return IMG_UNKNOWN_MEDIA;
  if (!medium_present(r) || !r->file) return IMG_RUNTIME_ERROR;
  return std::fseek(r->file, where, whence) == 0 ? IMG_SUCCESS : IMG_RUNTIME_ERROR;
}

int op_seek_to(FileReader* r, int32_t position) { return seek(r, position, SEEK_SET); }
int op_seek_by(FileReader* r, int32_t distance) { return seek(r, distance, SEEK_CUR); }

int op_tell(FileReader* r, int32_t* position) {
  if (!r) return IMG_UNEXPECTED_NULL;
  if (!known_type(r)) return IMG_UNKNOWN_MEDIA;
  if (!medium_present(r) || !r->file) return IMG_RUNTIME_ERROR;
  long where = std::ftell(r->file);
  if (position) *position = static_cast<int32_t>(where);
  return IMG_SUCCESS;
}

int op_check(FileReader* r) { return r ? IMG_SUCCESS : IMG_UNEXPECTED_NULL; }

}  // namespace

int reader_create(int32_t media_type, int32_t medium_id, FileReader** out) {
  if (!out) return IMG_UNEXPECTED_NULL;
  *out = nullptr;
  auto* r = static_cast<FileReader*>(std::calloc(1, sizeof(FileReader)));
  if (!r) return IMG_OUT_OF_MEMORY;
  if (media_type != kReaderRemovable && media_type != kReaderPlain) {
    // The type is checked after the allocation, so this exit has to free the record; *out is
    // already null.
    std::free(r);
    return IMG_UNKNOWN_MEDIA;
  }
  *r = FileReader{op_buffer_size, op_read,          op_seek_to, op_seek_by, op_tell,
                  op_check,       kReaderSignature, media_type, medium_id,  nullptr};
  *out = r;
  return IMG_SUCCESS;
}

void reader_destroy(FileReader* reader) {
  if (!reader) return;
  if (reader->file) std::fclose(reader->file);
  reader->file = nullptr;
  reader->signature = 0;
  std::free(reader);
}

int reader_open(const char* path, FileReader* reader, int32_t offset) {
  if (!path || !reader) return IMG_UNEXPECTED_NULL;
  if (reader->file) {
    std::fclose(reader->file);
    reader->file = nullptr;
  }
  if (reader->media_type == kReaderRemovable) {
    // fopen need not clear errno when it succeeds, so an ENOENT left by an earlier call would
    // otherwise be taken for a failure of this one.
    errno = 0;
    FILE* f = bfs::fopen(path, "rb");
    if (errno == EIO || errno == ENOENT) {
      errno = 0;
      if (f) std::fclose(f);
      return IMG_FILE_OPEN_FAILED;
    }
    reader->file = f;
  } else if (reader->media_type == kReaderPlain) {
    reader->file = bfs::fopen(path, "rb");
  } else {
    media_console("--EDE FileReader:\n  Sig=%lx, MediaType=%ld, FileID=%lx\n",
                  static_cast<unsigned long>(reader->signature), static_cast<long>(reader->media_type),
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(reader->file)));
    return IMG_UNKNOWN_MEDIA;
  }
  if (!reader->file) {
    media_console("   --EDE FileReader (%s):\n   Sig=%lx, MediaType=%ld, FileID=%lx\n", path,
                  static_cast<unsigned long>(reader->signature), static_cast<long>(reader->media_type), 0ul);
    return IMG_FILE_OPEN_FAILED;
  }
  // When this seek fails the file stays attached, and reader_close or reader_destroy has to
  // release it.
  return reader->seek_to(reader, offset);
}

int reader_close(FileReader* reader) {
  if (!reader) return 0;
  if (!reader->file) return 1;
  // 2 is the answer for an unknown media type; the file is closed in that case too.
  int result = 2;
  if (known_type(reader)) result = std::fclose(reader->file);
  else std::fclose(reader->file);
  reader->file = nullptr;
  return result;
}

int databuf_create(DataBufMgr** out, FileReader* reader, int32_t offset) {
  if (!out || !reader) return IMG_UNEXPECTED_NULL;
  *out = nullptr;
  auto* m = static_cast<DataBufMgr*>(mem_alloc(sizeof(DataBufMgr), "DataBufMgr"));
  if (!m) return IMG_OUT_OF_MEMORY;
  *m = DataBufMgr{reader, 0, nullptr, nullptr, 0};
  int st = reader->seek_to(reader, offset);
  if (st != IMG_SUCCESS) {
    mem_free(m);
    return st;
  }
  m->size = reader->buffer_size(reader);
  m->buffer = static_cast<uint8_t*>(mem_alloc(m->size, "Data Buffer"));
  if (!m->buffer) {
    media_console("   *** MemAlloc FAILED: %ld bytes\n", static_cast<long>(m->size));
    mem_free(m);
    return IMG_OUT_OF_MEMORY;
  }
  m->pos = m->buffer;
  *out = m;
  return IMG_SUCCESS;
}

void databuf_destroy(DataBufMgr* manager) {
  if (!manager) return;
  mem_free(manager->buffer);
  mem_free(manager);
}

// Call it with left at 0: the file position is already past the buffer, so unread bytes would be
// lost. The end of the file, a success with 0 bytes in read, becomes a failure here.
int databuf_refill(DataBufMgr* m) {
  uint32_t got = 0;
  int st = m->reader->read(m->reader, m->size, m->buffer, &got);
  if (st != IMG_SUCCESS) return st;
  if (got == 0) return IMG_FILE_READ_FAILED;
  m->pos = m->buffer;
  m->left = got;
  return IMG_SUCCESS;
}

int databuf_skip(DataBufMgr* m, int32_t count) {
  int st = m->reader->seek_by(m->reader, count);
  m->pos = m->buffer;
  m->left = 0;
  return st;
}

// Refills as often as needed: 5000 bytes from an empty buffer come as 4096 and 904. A failure part
// way leaves the earlier bytes in out and consumed.
int databuf_read(DataBufMgr* m, uint8_t* out, uint32_t n) {
  while (n > 0) {
    if (m->left == 0) {
      int st = databuf_refill(m);
      if (st != IMG_SUCCESS) return st;
    }
    uint32_t take = n < m->left ? n : m->left;
    std::memcpy(out, m->pos, take);
    m->pos += take;
    m->left -= take;
    out += take;
    n -= take;
  }
  return IMG_SUCCESS;
}

// The unread bytes are subtracted from the file position: with tell at 1000 and 989 left, the
// answer is 11. It holds only when the status is 0.
int databuf_file_position(DataBufMgr* m, int32_t* position) {
  int32_t end = 0;
  int st = m->reader->tell(m->reader, &end);
  *position = end - static_cast<int32_t>(m->left);
  return st;
}
