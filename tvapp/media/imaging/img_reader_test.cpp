// The imaging file reader and its read buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/media/imaging/img_media_testing.h"
#include "tvapp/media/imaging/img_reader.h"
#include "tvapp/media/imaging/img_status.h"
#include "tvapp/media/imaging/img_testing.h"

namespace {

using namespace imgtest;

// Byte i holds i modulo 256, so a value read back tells where it came from: offset 998 reads as
// 230. The file is written straight into the variants folder, so variant() finds it there and
// needs no recipe.
std::string thousand_bytes() {
  std::vector<uint8_t> bytes(1000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  write_file(variants_dir() + "/thousand.bin", bytes);
  return variant("thousand.bin");
}

TEST(ImagingReader, Create) {
  // Starts as a non-null value to show that a failing create overwrites it with null.
  FileReader* r = reinterpret_cast<FileReader*>(1);
  EXPECT_EQ(reader_create(3, 0, &r), IMG_UNKNOWN_MEDIA);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(reader_create(kReaderPlain, 0, nullptr), IMG_UNEXPECTED_NULL);
  ASSERT_EQ(reader_create(kReaderRemovable, 5, &r), 0);
  EXPECT_EQ(r->signature, kReaderSignature);
  EXPECT_EQ(r->medium_id, 5);
  EXPECT_EQ(r->file, nullptr);
  EXPECT_EQ(r->buffer_size(r), 4096u);
  EXPECT_EQ(r->check(r), 0);
  EXPECT_EQ(r->check(nullptr), IMG_UNEXPECTED_NULL);
  EXPECT_EQ(reader_close(r), 1);
  EXPECT_EQ(reader_close(nullptr), 0);
  reader_destroy(r);
  reader_destroy(nullptr);
}

// Both types answer the same status, but only the plain one prints: the removable branch returns
// on ENOENT before it reaches the console line.
TEST(ImagingReader, OpeningAMissingFile) {
  for (int32_t type : {kReaderRemovable, kReaderPlain}) {
    FileReader* r = nullptr;
    ASSERT_EQ(reader_create(type, 1, &r), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(reader_open("/data/no-such-file.jpg", r, 0), IMG_FILE_OPEN_FAILED);
    std::string printed = testing::internal::GetCapturedStdout();
    if (type == kReaderRemovable) {
      EXPECT_EQ(printed, "");
    } else {
      EXPECT_EQ(printed, "   --EDE FileReader (/data/no-such-file.jpg):\n   Sig=f11e2ead, MediaType=2, FileID=0\n");
    }
    EXPECT_EQ(reader_open(nullptr, r, 0), IMG_UNEXPECTED_NULL);
    reader_destroy(r);
  }
}

TEST(ImagingReader, ReadsToTheEndOfTheFile) {
  std::string path = thousand_bytes();
  FileReader* r = nullptr;
  ASSERT_EQ(reader_create(kReaderPlain, -1, &r), 0);
  ASSERT_EQ(reader_open(path.c_str(), r, 0), 0);
  std::vector<uint8_t> buf(4096);
  uint32_t got = 0;
  EXPECT_EQ(r->read(r, 4096, buf.data(), &got), 0);
  EXPECT_EQ(got, 1000u);
  // At this level the end of the file is a success with 0 bytes; the buffer further down turns the
  // same case into a read failure.
  EXPECT_EQ(r->read(r, 4096, buf.data(), &got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(r->read(r, 4, nullptr, &got), IMG_UNEXPECTED_NULL);
  int32_t where = 0;
  EXPECT_EQ(r->tell(r, &where), 0);
  EXPECT_EQ(where, 1000);
  EXPECT_EQ(r->seek_to(r, -5), IMG_RUNTIME_ERROR);

  // Opening again on the same reader closes the first file, so no reader_close is needed in
  // between.
  ASSERT_EQ(reader_open(path.c_str(), r, 998), 0);
  DataBufMgr* m = nullptr;
  ASSERT_EQ(databuf_create(&m, r, 998), 0);
  uint8_t b = 0;
  EXPECT_EQ(databuf_byte(m, &b), 0);
  EXPECT_EQ(b, 998 & 0xFF);
  EXPECT_EQ(databuf_byte(m, &b), 0);
  EXPECT_EQ(b, 999 & 0xFF);
  // Bytes 998 and 999 were the last two, so the third request refills, gets 0 bytes and fails.
  // left stays 0, and the direct refill fails in the same way.
  EXPECT_EQ(databuf_byte(m, &b), IMG_FILE_READ_FAILED);
  EXPECT_EQ(databuf_refill(m), IMG_FILE_READ_FAILED);
  databuf_destroy(m);
  EXPECT_EQ(reader_close(r), 0);
  EXPECT_EQ(r->file, nullptr);
  reader_destroy(r);
}

TEST(ImagingReader, BufferSkipsAndPositions) {
  std::string path = thousand_bytes();
  FileReader* r = nullptr;
  ASSERT_EQ(reader_create(kReaderPlain, -1, &r), 0);
  ASSERT_EQ(reader_open(path.c_str(), r, 0), 0);
  DataBufMgr* m = nullptr;
  ASSERT_EQ(databuf_create(&m, r, 10), 0);
  EXPECT_EQ(m->size, 4096u);
  EXPECT_EQ(m->left, 0u);
  uint8_t b = 0;
  ASSERT_EQ(databuf_byte(m, &b), 0);
  EXPECT_EQ(b, 10);
  int32_t at = 0;
  ASSERT_EQ(databuf_file_position(m, &at), 0);
  // The first byte made the buffer read the 990 bytes from offset 10 to the end. The file stands
  // at 1000 with 989 bytes left, which gives 11.
  EXPECT_EQ(at, 11);
  ASSERT_EQ(databuf_skip_bytes(m, 100), 0);  // inside the buffer
  ASSERT_EQ(databuf_byte(m, &b), 0);
  // The next unread byte was 11, and 100 further on is 111. The block then takes 112 to 116.
  EXPECT_EQ(b, 111);
  uint8_t block[5];
  ASSERT_EQ(databuf_read(m, block, 5), 0);
  EXPECT_EQ(block[4], 116);
  databuf_destroy(m);

  ASSERT_EQ(databuf_create(&m, r, 0), 0);
  // With left at 0 the whole 900 goes to the seek, counted from the offset 0 that databuf_create
  // has just set.
  ASSERT_EQ(databuf_skip_bytes(m, 900), 0);  // beyond the (empty) buffer
  EXPECT_EQ(m->left, 0u);
  ASSERT_EQ(databuf_byte(m, &b), 0);
  EXPECT_EQ(b, 900 & 0xFF);
  databuf_destroy(m);
  // m still holds the address of the destroyed manager here, so the null below shows that the
  // failing create cleared it.
  EXPECT_EQ(databuf_create(&m, r, -1), IMG_RUNTIME_ERROR);
  EXPECT_EQ(m, nullptr);
  databuf_destroy(nullptr);
  reader_destroy(r);
}

// A removable medium that board control no longer reports as mounted fails
// every access before the file is touched.
TEST(ImagingReader, RemovedMedium) {
  std::string path = thousand_bytes();
  FileReader* r = nullptr;
  ASSERT_EQ(reader_create(kReaderRemovable, 3, &r), 0);
  ASSERT_EQ(reader_open(path.c_str(), r, 0), 0);
  media_test_set_present(3, false);
  uint8_t buf[8];
  uint32_t got = 77;
  int32_t where = 0;
  EXPECT_EQ(r->read(r, sizeof buf, buf, &got), IMG_FILE_READ_FAILED);
  // The medium is checked before got is written, so the old value survives.
  EXPECT_EQ(got, 77u);
  EXPECT_EQ(r->seek_to(r, 4), IMG_RUNTIME_ERROR);
  EXPECT_EQ(r->seek_by(r, 4), IMG_RUNTIME_ERROR);
  EXPECT_EQ(r->tell(r, &where), IMG_RUNTIME_ERROR);
  media_test_set_present(4, false);
  media_test_set_present(3, true);
  EXPECT_EQ(r->read(r, sizeof buf, buf, &got), 0);  // another medium's removal does not matter
  EXPECT_EQ(got, sizeof buf);
  media_test_reset_present();
  // A plain file does not ask.
  FileReader* plain = nullptr;
  ASSERT_EQ(reader_create(kReaderPlain, 3, &plain), 0);
  ASSERT_EQ(reader_open(path.c_str(), plain, 0), 0);
  media_test_set_present(3, false);
  EXPECT_EQ(plain->read(plain, sizeof buf, buf, &got), 0);
  media_test_reset_present();
  reader_destroy(plain);
  // A reader whose type was spoiled refuses everything.
  r->media_type = 9;
  // The type is checked before the medium and the file, so an open file does not help.
  EXPECT_EQ(r->read(r, sizeof buf, buf, &got), IMG_UNKNOWN_MEDIA);
  EXPECT_EQ(r->seek_to(r, 0), IMG_UNKNOWN_MEDIA);
  testing::internal::CaptureStdout();
  EXPECT_EQ(reader_open(path.c_str(), r, 0), IMG_UNKNOWN_MEDIA);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("--EDE FileReader:\n  Sig=f11e2ead, MediaType=9"),
            std::string::npos);
  // reader_open closed the old file before it looked at the type, so the reader is left without
  // one and reader_close answers 1.
  EXPECT_EQ(reader_close(r), 1);
  reader_destroy(r);
}

}  // namespace
