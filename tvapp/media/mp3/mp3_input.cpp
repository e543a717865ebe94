// The player's word input for a decoder instance.
#include "tvapp/media/mp3/mp3_input.h"

#include <cstdint>

namespace {
constexpr uint32_t kMaxWordsPerRead = 16383;
}

int mp3_ReadInput(MpegAudioContext* ctx) {
  uint32_t want = ctx->words_to_read;
  if (want > static_cast<uint32_t>(kMpaInputWords)) want = kMpaInputWords;
  if (want > kMaxWordsPerRead) want = kMaxWordsPerRead;
  size_t got = 0;
  if (ctx->file && want > 0 && !std::feof(ctx->file)) got = std::fread(ctx->input, 1, 4 * size_t{want}, ctx->file);
  // A file that ends inside a word: its last bytes come as a word padded
  // with zeros, of which only they count.
  const size_t n = (got + 3) / 4;
  auto* bytes = reinterpret_cast<uint8_t*>(ctx->input);
  for (size_t i = got; i < 4 * n; ++i) bytes[i] = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&ctx->input[i]);
    ctx->input[i] = (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
                    (static_cast<uint32_t>(b[2]) << 8) | b[3];
  }
  ctx->words_read = static_cast<uint32_t>(n);
  ctx->words_pending = static_cast<uint32_t>(n);
  ctx->last_word_bytes = static_cast<uint8_t>(got % 4 ? got % 4 : 4);
  if (got < 4 * size_t{want} || !ctx->file) ctx->input_short = 1;
  return static_cast<int>(n);
}
