// Colorimetry of picture control: 3x3 inversion, the XYZ-to-display matrix
// from the display's primaries and white, and the adaptation of the video
// standards' D65 white to the display white. Single precision unless said
// otherwise; RGB rows and columns in (G, B, R) order.
#include <cmath>

#include "tvapp/chiplib/ic/ic_pc.h"

namespace {

// Near-zero test: 1e-6 in double for values compared in double, its float
// value for values compared in single precision.
constexpr double kTinyDouble = 1e-6;
constexpr float kTinyFloat = 1e-6f;

// D65, (x, y) = (0.3127, 0.3290), in XYZ.
constexpr float kD65[3] = {95.04559f, 100.0f, 108.90578f};

// Bradford cone-response matrix (rows rho, gamma, beta; columns X, Y, Z)
// and its inverse as kept constants.
constexpr float kBradford[3][3] = {
    {0.8951f, 0.2664f, -0.1614f},
    {-0.7502f, 1.7135f, 0.0367f},
    {0.0389f, -0.0685f, 1.0296f},
};
constexpr float kBradfordInverse[3][3] = {
    {0.986993f, -0.147054f, 0.159963f},
    {0.432305f, 0.51836f, 0.049291f},
    {-0.008529f, 0.040043f, 0.968487f},
};

void mul3(const float a[3][3], const float v[3], float out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = a[r][0] * v[0] + a[r][1] * v[1] + a[r][2] * v[2];
}

}  // namespace

int HfwIcpc_Invert3x3(const float in[9], IcMatrix4* out) {
  float a[3][3];
  float inv[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) a[r][c] = in[3 * r + c];
  for (int i = 0; i < 3; ++i) {
    const float p = a[i][i];
    if (std::fabs(static_cast<double>(p)) < kTinyDouble) return HFW_ICPC_BAD_SETTING;
    a[i][i] = 1.0f;
    for (int c = i + 1; c < 3; ++c) a[i][c] /= p;
    for (int c = 0; c < 3; ++c) inv[i][c] /= p;
    for (int j = 0; j < 3; ++j) {
      if (j == i) continue;
      const float f = a[j][i];
      for (int c = 0; c < 3; ++c) {
        a[j][c] = a[j][c] - a[i][c] * f;
        inv[j][c] = inv[j][c] - inv[i][c] * f;
      }
    }
  }
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out->m[r][c] = inv[r][c];
  return HFW_ICPC_OK;
}

int HfwIcpc_XyzToDisplayRgb(const float chromaticity[8], IcMatrix4* out) {
  const float xW = chromaticity[kIcXW], yW = chromaticity[kIcYW];
  const double sum = static_cast<double>(xW + yW);
  if (sum >= -kTinyDouble && sum <= kTinyDouble) return HFW_ICPC_BAD_SETTING;

  // The primaries as columns in (G, B, R) order.
  const float x[3] = {chromaticity[kIcXG], chromaticity[kIcXB], chromaticity[kIcXR]};
  const float y[3] = {chromaticity[kIcYG], chromaticity[kIcYB], chromaticity[kIcYR]};
  float p[9];
  for (int c = 0; c < 3; ++c) {
    p[c] = x[c];
    p[3 + c] = y[c];
    p[6 + c] = 1.0f - x[c] - y[c];
  }
  if (std::fabs(yW) < kTinyFloat) return HFW_ICPC_BAD_SETTING;
  const float w[3] = {xW / yW, 1.0f, (1.0f - xW - yW) / yW};

  // S = P^-1 x W: the weight of each primary in the white.
  IcMatrix4 p_inverse = {};
  if (HfwIcpc_Invert3x3(p, &p_inverse) != HFW_ICPC_OK) return HFW_ICPC_BAD_SETTING;
  float s[3];
  for (int r = 0; r < 3; ++r) s[r] = p_inverse.m[r][0] * w[0] + p_inverse.m[r][1] * w[1] + p_inverse.m[r][2] * w[2];

  // N = P with its columns weighted: the display's RGB-to-XYZ matrix.
  float n[9];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) n[3 * r + c] = p[3 * r + c] * s[c];
  if (HfwIcpc_Invert3x3(n, out) != HFW_ICPC_OK) return HFW_ICPC_BAD_SETTING;
  out->m[3][3] = 1.0f;
  out->m[0][3] = out->m[1][3] = out->m[2][3] = 0.0f;
  return HFW_ICPC_OK;
}

void HfwIcpc_DisplayWhite(float xW, float yW, float white[3]) {
  white[0] = 100.0f * xW / yW;
  white[1] = 100.0f;
  white[2] = 100.0f * (1.0f - xW - yW) / yW;
}

void HfwIcpc_XyzScaling(float xw, float yw, float zw, IcMatrix4* out) {
  *out = IcMatrix4{};
  out->m[0][0] = xw / kD65[0];
  out->m[1][1] = yw / kD65[1];
  out->m[2][2] = zw / kD65[2];
  out->m[3][3] = 1.0f;
}

int HfwIcpc_Bradford(float xw, float yw, float zw, IcMatrix4* out) {
  float source[3];
  mul3(kBradford, kD65, source);
  for (float v : source)
    if (std::fabs(v) < kTinyFloat) return HFW_ICPC_BAD_SETTING;
  const float white[3] = {xw, yw, zw};
  float dest[3];
  mul3(kBradford, white, dest);
  float d[3];
  for (int i = 0; i < 3; ++i) d[i] = dest[i] / source[i];

  // B^-1 x D x B: the inverse with its columns scaled, then times B.
  IcMatrix4 r = {};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      float sum = 0.0f;
      for (int k = 0; k < 3; ++k) sum += kBradfordInverse[row][k] * d[k] * kBradford[k][col];
      r.m[row][col] = sum;
    }
  }
  r.m[3][3] = 1.0f;
  *out = r;
  return HFW_ICPC_OK;
}
