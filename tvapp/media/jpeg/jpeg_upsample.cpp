// In-block chroma upsampling: a chroma block of an enlarged picture (scale
// N/8, N = 9..16) is transformed at N x N and doubled in place by a triangle
// filter. The filters see one block only; its edges are treated as picture
// edges.
#include <cstring>

#include "tvapp/media/jpeg/jpeg_decoder.h"

namespace {

constexpr int kMaxN = 16;

// One line of n samples (step apart) doubled to 2n.
void double_line(int n, uint8_t* line, int step) {
  int s[kMaxN];
  for (int t = 0; t < n; ++t) s[t] = line[t * step];
  line[0] = static_cast<uint8_t>(s[0]);
  line[(2 * n - 1) * step] = static_cast<uint8_t>(s[n - 1]);
  for (int t = 0; t + 1 < n; ++t) line[(2 * t + 1) * step] = static_cast<uint8_t>((3 * s[t] + s[t + 1] + 2) >> 2);
  for (int t = 1; t < n; ++t) line[2 * t * step] = static_cast<uint8_t>((s[t - 1] + 3 * s[t] + 1) >> 2);
}

}  // namespace

void upsample_h2(int n, uint8_t* block, int stride) {
  for (int row = 0; row < n; ++row) double_line(n, block + row * stride, 1);
}

void upsample_v2(int n, uint8_t* block, int stride) {
  for (int col = 0; col < n; ++col) double_line(n, block + col, stride);
}

void upsample_h2v2(int n, uint8_t* block, int stride) {
  // The input rows, with the first repeated above and the last below.
  uint8_t rows[kMaxN + 2][kMaxN];
  for (int j = 0; j < n; ++j) std::memcpy(rows[j + 1], block + j * stride, n);
  std::memcpy(rows[0], rows[1], n);
  std::memcpy(rows[n + 1], rows[n], n);
  for (int j = 0; j < n; ++j) {
    for (int half = 0; half < 2; ++half) {
      const uint8_t* near = rows[j + 1];
      const uint8_t* far = rows[half == 0 ? j : j + 2];
      int c[kMaxN];
      for (int t = 0; t < n; ++t) c[t] = 3 * near[t] + far[t];
      uint8_t* o = block + (2 * j + half) * stride;
      o[0] = static_cast<uint8_t>((4 * c[0] + 8) >> 4);
      o[1] = static_cast<uint8_t>((3 * c[0] + c[1] + 7) >> 4);
      for (int t = 1; t + 1 < n; ++t) {
        o[2 * t] = static_cast<uint8_t>((3 * c[t] + c[t - 1] + 8) >> 4);
        o[2 * t + 1] = static_cast<uint8_t>((3 * c[t] + c[t + 1] + 7) >> 4);
      }
      o[2 * n - 2] = static_cast<uint8_t>((3 * c[n - 1] + c[n - 2] + 8) >> 4);
      o[2 * n - 1] = static_cast<uint8_t>((4 * c[n - 1] + 7) >> 4);
    }
  }
}
