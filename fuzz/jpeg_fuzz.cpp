// A JPEG file as the photo browser meets it on a USB medium: the imaging
// engine's probe (frame and scan headers, Exif with its thumbnail and
// orientation: probe_header), then the photo decode driver's decodes
// (jpeg_open, decode_read_header, jpeg_decode_image) of a thumbnail for the
// browser's grid, of the embedded Exif thumbnail when the probe found one,
// and of the photo for the screen, each upright by the probed orientation.
// A file the probe refuses is decoded all the same (the decoder reads its
// headers itself); a picture of more than 64 x 64 pixels is only probed.
//
// Input: the file. The reader reads it from memory (the reader's file is
// a memory stream); pictures go into heap blocks of exactly the view's
// bytes (the photo into a photo slot).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tvapp/media/imaging/ddm_photo_record.h"
#include "tvapp/media/imaging/img_decode.h"
#include "tvapp/media/imaging/img_mem.h"
#include "tvapp/media/imaging/img_reader.h"

namespace {

// The browser's thumbnail cell and the screen.
constexpr uint32_t kThumbWidth = 96, kThumbHeight = 72;
// Pictures of more pixels are probed, not decoded: each block takes the
// same code whatever the size, and a decode of millions of pixels would
// keep the campaign to a few inputs a second.
constexpr uint32_t kMostPixels = 64 * 64;
constexpr uint32_t kScreenWidth = 960, kScreenHeight = 540;

FileReader* open_reader(const uint8_t* bytes, size_t size) {
  FileReader* reader = nullptr;
  if (reader_create(kReaderPlain, -1, &reader) != 0) return nullptr;
  reader->file = fmemopen(const_cast<uint8_t*>(bytes), size, "rb");
  if (!reader->file) {
    reader_destroy(reader);
    return nullptr;
  }
  return reader;
}

void decode(const uint8_t* bytes, size_t size, int32_t offset, uint32_t kind, uint32_t width, uint32_t height,
            uint8_t* buffer, const DdmPhotoRecord& probed) {
  FileReader* reader = open_reader(bytes, size);
  if (!reader) return;
  if (reader->seek_to(reader, offset) != 0) {
    reader_destroy(reader);
    return;
  }
  JpegDecoder c;
  if (jpeg_open(&c, reader, offset) == 0 && decode_read_header(&c) == 0 &&
      uint32_t{c.width} * c.height <= kMostPixels) {
    ImageView view{kind, 1, buffer, width, height, kind == kImageViewPhoto ? 0u : width};
    DdmPhotoRecord record = probed;
    record.view = &view;
    jpeg_decode_image(&c, nullptr, 1, &record);
  }
  jpeg_close(&c);
  reader_destroy(reader);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The engine's memory manager as the media agent starts it.
  return mem_init(kMemPlain);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The file in a block of exactly its bytes.
  uint8_t* file = static_cast<uint8_t*>(std::malloc(size));
  std::memcpy(file, data, size);
  DdmPhotoRecord record{};
  PhotoDetails details{};
  if (FileReader* reader = open_reader(file, size)) {
    const int probed = probe_header(reader, &record, &details, 0);
    reader_destroy(reader);
    if (probed != 0) record = DdmPhotoRecord{};
  }
  if (record.photo_orientation < 1 || record.photo_orientation > 8) record.photo_orientation = 1;
  if (record.thumb_orientation < 1 || record.thumb_orientation > 8) record.thumb_orientation = 1;

  uint8_t* thumb = static_cast<uint8_t*>(std::malloc(kThumbWidth * kThumbHeight * 2));
  decode(file, size, 0, kImageViewThumbnail, kThumbWidth, kThumbHeight, thumb, record);
  if (record.thumb_offset != 0 && record.thumb_length != 0 && record.thumb_offset < size) {
    decode(file, size, static_cast<int32_t>(record.thumb_offset), kImageViewThumbnail, kThumbWidth, kThumbHeight, thumb,
           record);
  }
  std::free(thumb);
  static uint8_t* slot = static_cast<uint8_t*>(std::malloc(kPhotoSlotBytes));
  decode(file, size, 0, kImageViewPhoto, kScreenWidth, kScreenHeight, slot, record);
  std::free(file);
  return 0;
}
