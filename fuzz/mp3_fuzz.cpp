// An MP3 file as the music player meets it on a USB medium: the tag reader
// (ID3v2, ID3v1 and APE tags, the Xing header and the first frames:
// mp3_GetTag) on the file under the board root, then the player's call
// cycle of the MPEG audio decoder from the audio start past the tag
// (mpa_Reset, mp3_SeekAudioStart, mp3_ReadInput, mpa_ParseFrame,
// mpa_DecodeUnit) to 16-bit PCM, up to 2 units of the file.
//
// Input: the file. It is written to the medium's music folder of a scratch
// board root for the tag reader (over one descriptor kept open, the file cut
// to the input's size); the decoder reads it from memory.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/board/board_keeper.h"
#include "platform/fs/boardfs.h"
#include "tvapp/media/mp3/mp3_input.h"
#include "tvapp/media/mp3/mp3_tag.h"
#include "tvapp/media/mp3/mpeg_audio.h"

namespace {

constexpr const char* kTarget = "/mnt/usb/music/fuzz.mp3";
// Units decoded per input: every frame kind and the reservoir across
// frames are reached within them, and a long file does not make an input
// take seconds.
constexpr int kMostUnits = 2;

std::string g_host;  // the file's host path
int g_fd = -1;       // the file, open for writing
// Never destroyed: its keeper removes the folder when the process ends.
board::ScratchRoot* g_root = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_root = new board::ScratchRoot("vyr-fuzz-mp3");
  if (!g_root->ok() || bfs::set_root(g_root->path().c_str()) != 0) std::abort();
  g_host = g_root->path() + kTarget;
  const std::string folder = g_host.substr(0, g_host.rfind('/'));
  if (std::system(("mkdir -p '" + folder + "'").c_str()) != 0) std::abort();
  g_fd = ::open(g_host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (g_fd < 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size && ::pwrite(g_fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
  if (::ftruncate(g_fd, static_cast<off_t>(size)) != 0) std::abort();

  Mp3TrackInfo info{};
  info.path = strdup(kTarget);
  info.size = static_cast<uint32_t>(size);
  info.linked_id = -1;
  uint16_t rate = 0;
  mp3_GetTag(&info, &rate);
  std::free(info.path);
  if (size == 0) return 0;

  // The player's decoder over the file's bytes (libFuzzer's block of
  // exactly them, only read).
  static MpegAudioContext* ctx = new MpegAudioContext{};
  ctx->file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!ctx->file) std::abort();
  mpa_Reset(ctx);
  mp3_SeekAudioStart(ctx);
  int units = 0;
  // Every call decodes, reads or ends; the bound on calls only guards the loop.
  for (long calls = 0; ctx->end_code == kMpaEndNone && units < kMostUnits && calls < 100000; ++calls) {
    mp3_ReadInput(ctx);
    if (mpa_ParseFrame(ctx) != 0) continue;
    while (ctx->frame_ready && units < kMostUnits) {
      if (mpa_DecodeUnit(ctx) == 0) break;
      ++units;
    }
  }
  std::fclose(ctx->file);
  ctx->file = nullptr;
  return 0;
}
