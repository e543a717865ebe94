// One-dimensional scaled inverse DCT kernels of the JPEG decoder.
//
// Kernel N turns the first min(N, 8) coefficients x[0..] of one row or column
// of an 8x8 block into N samples of the same signal, taken at N points
// instead of 8: sample n is x0 + sqrt(2) * sum over k of x[k] * cos((2n+1) k
// pi / 2N). Every product uses a constant with 13 fraction bits, so a result
// is the sample times 2^13; the DC term enters shifted left by 13. The
// factorisations are the accurate integer ones in common use for JPEG (the
// 8-point one after Loeffler, Ligtenberg and Moschytz), so that the decoder's
// samples equal those of other accurate-integer decoders bit for bit.
//
// The arithmetic is modulo 2^32 (unsigned): crafted coefficients can
// overflow a 32-bit sum, and a wrapped sum is a wrong sample, never undefined
// behaviour. Callers turn a result back into a signed value before they
// shift it down.
#pragma once

#include <cstdint>

namespace jpeg_kernels {

using u32 = uint32_t;

// A constant with 13 fraction bits, rounded to nearest.
constexpr u32 fix(double v) { return static_cast<u32>(static_cast<int32_t>(v * 8192.0 + 0.5)); }

// fix() scales by 8192, which is 2^13, so this shift and that factor must change together.
// Otherwise the shifted DC and the products would have different scales and could not be added.
constexpr int kConstBits = 13;

// Kernels take their lanes as u32 (one row or column) or as any type with
// the same modulo-2^32 +, -, * by a constant and << (several at once).
template <class V>
inline V shl(V v, int n) {
  // Modulo 2^32 this is a multiplication by 2^n, so a negative coefficient held as u32 keeps its
  // meaning: -3 shifted by 13 is the bit pattern of -24576.
  return v << n;
}

// The two-point kernel needs no constant: x0 + x1 and x0 - x1.
template <class V>
inline void idct1d_2(const V* x, V* o) {
  // sqrt(2) * cos(pi / 4) is exactly 1 and sqrt(2) * cos(3 pi / 4) is -1, so both terms are plain
  // shifts with no rounding.
  V a = shl(x[0], kConstBits), b = shl(x[1], kConstBits);
  o[0] = a + b;
  o[1] = a - b;
}

// One sample carries only the DC, yet it is still shifted, so that its scale matches the other
// kernels: x0 = 5 gives 40960, which is 5 * 8192.
template <class V>
inline void idct1d_1(const V* x, V* o) {
  o[0] = shl(x[0], kConstBits);
}

// Example: x = {10, 4, 2} gives dc = 81920, e = 2 * 5793 = 11586 and d = 4 * 10033 = 40132, hence
// outputs 133638, 58748 and 53374, or about 16.31, 7.17 and 6.52 after division by 8192.
template <class V>
inline void idct1d_3(const V* x, V* o) {
  V dc = shl(x[0], kConstBits);
  V e = x[2] * fix(0.707106781);
  V e0 = dc + e;
  // The middle sample needs -sqrt(2) * x2, taken as e twice. That is a factor of 2 * 5793 = 11586,
  // while fix(1.414213562) is 11585, so merging the two subtractions into one product would change
  // the result bits.
  V e1 = dc - e - e;
  V d = x[1] * fix(1.224744871);
  // Mirrored samples share their work: at sample N-1-n the even coefficients have the same cosines
  // as at n and the odd ones the opposite sign. So each kernel builds an even part e and an odd
  // part d, and writes e + d and e - d to the two ends. With an odd N the middle sample has no odd
  // part.
  o[0] = e0 + d;
  o[2] = e0 - d;
  o[1] = e1;
}

template <class V>
inline void idct1d_4(const V* x, V* o) {
  V e0 = shl(x[0] + x[2], kConstBits);
  V e1 = shl(x[0] - x[2], kConstBits);
  // This is a rotation with three products instead of four. The shared z makes d0 = 1.306563 * x1
  // + 0.541196 * x3 and d1 = 0.541196 * x1 - 1.306563 * x3, as 0.541196 + 0.765367 = 1.306563 and
  // 0.541196 - 1.847759 = -1.306563.
  V z = (x[1] + x[3]) * fix(0.541196100);
  V d0 = z + x[1] * fix(0.765366865);
  V d1 = z - x[3] * fix(1.847759065);
  o[0] = e0 + d0;
  o[3] = e0 - d0;
  o[1] = e1 + d1;
  o[2] = e1 - d1;
}

template <class V>
inline void idct1d_5(const V* x, V* o) {
  V dc = shl(x[0], kConstBits);
  // The sum and difference of two products give all four outer factors: 0.790569 + 0.353553 =
  // 1.144123 for x2 in e0, and 0.790569 - 0.353553 = 0.437016 for x4. Sample 1 uses the same pair
  // with s subtracted.
  V s = (x[2] + x[4]) * fix(0.790569415);
  V d = (x[2] - x[4]) * fix(0.353553391);
  V m = dc + d;
  V e0 = m + s;
  V e1 = m - s;
  // Four times 0.353553 is sqrt(2), so the middle sample reuses d with a shift: dc - sqrt(2) * (x2
  // - x4).
  V e2 = dc - shl(d, 2);
  V z = (x[1] + x[3]) * fix(0.831253876);
  V d0 = z + x[1] * fix(0.513743148);
  V d1 = z - x[3] * fix(2.176250899);
  o[0] = e0 + d0;
  o[4] = e0 - d0;
  o[1] = e1 + d1;
  o[3] = e1 - d1;
  o[2] = e2;
}

template <class V>
inline void idct1d_6(const V* x, V* o) {
  V dc = shl(x[0], kConstBits);
  V h = x[4] * fix(0.707106781);
  V m = dc + h;
  V e1 = dc - h - h;
  V c = x[2] * fix(1.224744871);
  V e0 = m + c;
  V e2 = m - c;
  // The factor of x1 in d0 and of x5 in d2 is 1.366025, split into 0.366025 here and 1 from the
  // shifts below. At samples 1 and 4 the odd factors are exactly 1 or -1, so d1 needs no product.
  V z = (x[1] + x[5]) * fix(0.366025404);
  V d0 = z + shl(x[1] + x[3], kConstBits);
  V d2 = z + shl(x[5] - x[3], kConstBits);
  V d1 = shl(x[1] - x[3] - x[5], kConstBits);
  o[0] = e0 + d0;
  o[5] = e0 - d0;
  o[1] = e1 + d1;
  o[4] = e1 - d1;
  o[2] = e2 + d2;
  o[3] = e2 - d2;
}

template <class V>
inline void idct1d_7(const V* x, V* o) {
  V dc = shl(x[0], kConstBits);
  V a = x[2], b = x[4], c = x[6];
  V e0 = (b - c) * fix(0.881747734);
  V e2 = (a - b) * fix(0.314692123);
  // e0 and e2 hold only their shared products here, and b is still plain x4. This line has to come
  // before the updates below, which change all three.
  V e1 = e0 + e2 + dc - b * fix(1.841218003);
  V s = a + c;
  // b becomes x4 - x2 - x6, the combination the middle sample e3 scales by sqrt(2). It must be
  // taken while s is still the unscaled x2 + x6.
  b -= s;
  s = s * fix(1.274162392) + dc;
  e0 += s - c * fix(0.077722536);
  e2 += s - a * fix(2.470602249);
  V e3 = dc + b * fix(1.414213562);

  a = x[1];
  b = x[3];
  c = x[5];
  V d1 = (a + b) * fix(0.935414347);
  V d2 = (a - b) * fix(0.170262339);
  V d0 = d1 - d2;
  d1 += d2;
  // fix() rounds by adding 0.5 and truncating, which is right only for values that are not
  // negative. A negative factor is therefore written 0u - fix(c), which multiplies as -c modulo
  // 2^32.
  d2 = (b + c) * (0u - fix(1.378756276));
  d1 += d2;
  V z = (a + c) * fix(0.613604268);
  d0 += z;
  d2 += z + c * fix(1.870828693);

  o[0] = e0 + d0;
  o[6] = e0 - d0;
  o[1] = e1 + d1;
  o[5] = e1 - d1;
  o[2] = e2 + d2;
  o[4] = e2 - d2;
  o[3] = e3;
}

template <class V>
inline void idct1d_8(const V* x, V* o) {
  // The even half is the 4-point transform of x0, x2, x4 and x6, with the same rotation constants.
  V z1 = (x[2] + x[6]) * fix(0.541196100);
  V e2 = z1 - x[6] * fix(1.847759065);
  V e3 = z1 + x[2] * fix(0.765366865);
  V a = shl(x[0] + x[4], kConstBits);
  V b = shl(x[0] - x[4], kConstBits);
  V t10 = a + e3, t13 = a - e3, t11 = b + e2, t12 = b - e2;

  // The odd inputs are loaded in reverse, p0 = x7 up to p3 = x1, so p3 ends as the odd part of
  // sample 0 and p0 as that of sample 3. The sums q1 to q4 need the unscaled values and must
  // precede the products.
  V p0 = x[7], p1 = x[5], p2 = x[3], p3 = x[1];
  V q1 = p0 + p3, q2 = p1 + p2, q3 = p0 + p2, q4 = p1 + p3;
  V q5 = (q3 + q4) * fix(1.175875602);
  p0 *= fix(0.298631336);
  p1 *= fix(2.053119869);
  p2 *= fix(3.072711026);
  p3 *= fix(1.501321110);
  q1 *= 0u - fix(0.899976223);
  q2 *= 0u - fix(2.562915447);
  q3 *= 0u - fix(1.961570560);
  q4 *= 0u - fix(0.390180644);
  // q5 must be in q3 and q4 before the p sums use them. For x1 alone, p3 gets 1.501321 - 0.899976
  // - 0.390181 + 1.175876 = 1.387040, which is sqrt(2) * cos(pi / 16).
  q3 += q5;
  q4 += q5;
  p0 += q1 + q3;
  p1 += q2 + q4;
  p2 += q2 + q3;
  p3 += q1 + q4;

  o[0] = t10 + p3;
  o[7] = t10 - p3;
  o[1] = t11 + p2;
  o[6] = t11 - p2;
  o[2] = t12 + p1;
  o[5] = t12 - p1;
  o[3] = t13 + p0;
  o[4] = t13 - p0;
}

template <class V>
inline void idct1d_9(const V* x, V* o) {
  V dc = shl(x[0], kConstBits);
  V a = x[2], b = x[4], c = x[6];
  V h = c * fix(0.707106781);
  V m1 = dc + h;
  V m2 = dc - h - h;
  V k = (a - b) * fix(0.707106781);
  V e1 = m2 + k;
  V e4 = m2 - k - k;
  V s = (a + b) * fix(1.328926049);
  V pa = a * fix(1.083350441);
  V pb = b * fix(0.245575608);
  V e0 = m1 + s - pb;
  V e2 = m1 - s + pa;
  V e3 = m1 - pa + pb;

  V z1 = x[1], z2 = x[3], z3 = x[5], z4 = x[7];
  // z2 now holds -1.224745 * x3, so d0 subtracts it while d2 and d3 add it. x3 is absent from d1
  // because its cosine at sample 1 is cos(pi / 2) = 0.
  z2 *= 0u - fix(1.224744871);
  V d2 = (z1 + z3) * fix(0.909038955);
  V d3 = (z1 + z4) * fix(0.483689525);
  V d0 = d2 + d3 - z2;
  V r = (z3 - z4) * fix(1.392728481);
  d2 += z2 - r;
  d3 += z2 + r;
  V d1 = (z1 - z3 - z4) * fix(1.224744871);

  o[0] = e0 + d0;
  o[8] = e0 - d0;
  o[1] = e1 + d1;
  o[7] = e1 - d1;
  o[2] = e2 + d2;
  o[6] = e2 - d2;
  o[3] = e3 + d3;
  o[5] = e3 - d3;
  o[4] = e4;
}

template <class V>
inline void idct1d_10(const V* x, V* o) {
  V dc = shl(x[0], kConstBits);
  V p = x[4] * fix(1.144122806);
  V q = x[4] * fix(0.437016024);
  V m0 = dc + p;
  V m1 = dc - q;
  // p - q is x4 times 0.707107, so doubling it gives the sqrt(2) * x4 that the middle even part
  // subtracts.
  V e2 = dc - shl(p - q, 1);
  V z = (x[2] + x[6]) * fix(0.831253876);
  V f0 = z + x[2] * fix(0.513743148);
  V f1 = z - x[6] * fix(2.176250899);
  V e0 = m0 + f0, e4 = m0 - f0, e1 = m1 + f1, e3 = m1 - f1;

  V z1 = x[1], z2 = x[3], z3 = x[5], z4 = x[7];
  V s = z2 + z4;
  V d = z2 - z4;
  V dq = d * fix(0.309016994);
  V z5 = shl(z3, kConstBits);
  V sp = s * fix(0.951056516);
  V w = z5 + dq;
  V d0 = z1 * fix(1.396802247) + sp + w;
  V d4 = z1 * fix(0.221231742) - sp + w;
  sp = s * fix(0.587785252);
  // Shifting d by one bit less than kConstBits is a product with 0.5, so w holds x5 - (0.309017 +
  // 0.5) * d, that is x5 - 0.809017 * d.
  w = z5 - dq - shl(d, kConstBits - 1);
  V d2 = shl(z1 - d - z3, kConstBits);
  V d1 = z1 * fix(1.260073511) - sp - w;
  V d3 = z1 * fix(0.642039522) - sp + w;

  o[0] = e0 + d0;
  o[9] = e0 - d0;
  o[1] = e1 + d1;
  o[8] = e1 - d1;
  o[2] = e2 + d2;
  o[7] = e2 - d2;
  o[3] = e3 + d3;
  o[6] = e3 - d3;
  o[4] = e4 + d4;
  o[5] = e4 - d4;
}

template <class V>
inline void idct1d_11(const V* x, V* o) {
  V dc = shl(x[0], kConstBits);
  V z1 = x[2], z2 = x[4], z3 = x[6];
  V e0 = (z2 - z3) * fix(2.546640132);
  V e3 = (z2 - z1) * fix(0.430815045);
  V z4 = z1 + z3;
  V e4 = z4 * (0u - fix(1.155664402));
  // From here z4 is x2 + x6 - x4; e4 above needed the plain sum. e5 first serves as a base shared
  // by e0 to e4, and only at the end of the even half becomes the middle sample.
  z4 -= z2;
  V e5 = dc + z4 * fix(1.356927976);
  V e1 = e0 + e3 + e5 - z2 * fix(1.821790775);
  e0 += e5 + z3 * fix(2.115825087);
  e3 += e5 - z1 * fix(1.513598477);
  e4 += e5;
  V e2 = e4 - z3 * fix(0.788749120);
  e4 += z2 * fix(1.944413522) - z1 * fix(1.390975730);
  e5 = dc - z4 * fix(1.414213562);

  z1 = x[1];
  z2 = x[3];
  z3 = x[5];
  z4 = x[7];
  V d1 = z1 + z2;
  V d4 = (d1 + z3 + z4) * fix(0.398430003);
  // d1 is scaled only now because d4 above adds the plain x1 + x3.
  d1 *= fix(0.887983902);
  V d2 = (z1 + z3) * fix(0.670361295);
  V d3 = d4 + (z1 + z4) * fix(0.366151574);
  // The shared products give x1 too much weight in d0 and the last term corrects it: 0.887984 +
  // 0.670361 + 0.398430 + 0.366152 - 0.923108 = 1.399819, which is sqrt(2) * cos(pi / 22).
  V d0 = d1 + d2 + d3 - z1 * fix(0.923107866);
  V t = d4 - (z2 + z3) * fix(1.163011579);
  d1 += t + z2 * fix(2.073276588);
  d2 += t - z3 * fix(1.192193623);
  t = (z2 + z4) * (0u - fix(1.798248910));
  d1 += t;
  d3 += t + z4 * fix(2.102458632);
  d4 += z2 * (0u - fix(1.467221301)) + z3 * fix(1.001388905) - z4 * fix(1.684843907);

  o[0] = e0 + d0;
  o[10] = e0 - d0;
  o[1] = e1 + d1;
  o[9] = e1 - d1;
  o[2] = e2 + d2;
  o[8] = e2 - d2;
  o[3] = e3 + d3;
  o[7] = e3 - d3;
  o[4] = e4 + d4;
  o[6] = e4 - d4;
  o[5] = e5;
}

template <class V>
inline void idct1d_12(const V* x, V* o) {
  V dc = shl(x[0], kConstBits);
  V c4 = x[4] * fix(1.224744871);
  V m0 = dc + c4;
  V m1 = dc - c4;
  V c2 = x[2] * fix(1.366025404);
  V a = shl(x[2], kConstBits);
  V b = shl(x[6], kConstBits);
  V t = a - b;
  V e1 = dc + t;
  V e4 = dc - t;
  t = c2 + b;
  V e0 = m0 + t;
  V e5 = m0 - t;
  // The factor of x2 here is 1.366025 - 1 = 0.366025, obtained without another product by
  // subtracting the shifted x2.
  t = c2 - a - b;
  V e2 = m1 + t;
  V e3 = m1 - t;

  V z1 = x[1], z2 = x[3], z3 = x[5], z4 = x[7];
  V d1 = z2 * fix(1.306562965);
  V d4 = z2 * (0u - fix(0.541196100));
  V s = z1 + z3;
  V d5 = (s + z4) * fix(0.860918669);
  V d2 = d5 + s * fix(0.261052384);
  V d0 = d2 + d1 + z1 * fix(0.280143716);
  V d3 = (z3 + z4) * (0u - fix(1.045510580));
  d2 += d3 + d4 - z3 * fix(1.478575242);
  d3 += d5 - d1 + z4 * fix(1.586706681);
  d5 += d4 - z1 * fix(0.676326758) - z4 * fix(1.982889723);
  // Samples 1 and 4 depend only on x1 - x7 and x3 - x5, so the 4-point rotation serves them. d1
  // and d4 held partial products until now and may be overwritten only because d0, d2, d3 and d5
  // have already used them.
  z1 -= z4;
  z2 -= z3;
  z3 = (z1 + z2) * fix(0.541196100);
  d1 = z3 + z1 * fix(0.765366865);
  d4 = z3 - z2 * fix(1.847759065);

  o[0] = e0 + d0;
  o[11] = e0 - d0;
  o[1] = e1 + d1;
  o[10] = e1 - d1;
  o[2] = e2 + d2;
  o[9] = e2 - d2;
  o[3] = e3 + d3;
  o[8] = e3 - d3;
  o[4] = e4 + d4;
  o[7] = e4 - d4;
  o[5] = e5 + d5;
  o[6] = e5 - d5;
}

template <class V>
inline void idct1d_13(const V* x, V* o) {
  V dc = shl(x[0], kConstBits);
  V z2 = x[2], z3 = x[4], z4 = x[6];
  V s = z3 + z4;
  V d = z3 - z4;
  V p = s * fix(1.155388986);
  V q = d * fix(0.096834934) + dc;
  V e0 = z2 * fix(1.373119086) + p + q;
  V e2 = z2 * fix(0.501487041) - p + q;
  p = s * fix(0.316450131);
  q = d * fix(0.486914739) + dc;
  V e1 = z2 * fix(1.058554052) - p + q;
  V e5 = z2 * (0u - fix(1.252223920)) + p + q;
  p = s * fix(0.435816023);
  // q carries -dc here, and both lines below subtract q, so the DC still enters e3 and e4 with a
  // plus sign.
  q = d * fix(0.937303064) - dc;
  V e3 = z2 * (0u - fix(0.170464608)) - p - q;
  V e4 = z2 * (0u - fix(0.803364869)) + p - q;
  V e6 = (d - z2) * fix(1.414213562) + dc;

  V z1 = x[1];
  z2 = x[3];
  z3 = x[5];
  z4 = x[7];
  V d1 = (z1 + z2) * fix(1.322312651);
  V d2 = (z1 + z3) * fix(1.163874945);
  V w = z1 + z4;
  V d3 = w * fix(0.937797057);
  V d0 = d1 + d2 + d3 - z1 * fix(2.020082300);
  // d4 is a scratch value for three products shared between d1, d2 and d3. Its own odd part starts
  // only at the assignment after d5.
  V d4 = (z2 + z3) * (0u - fix(0.338443458));
  d1 += d4 + z2 * fix(0.837223564);
  d2 += d4 - z3 * fix(1.572116027);
  d4 = (z2 + z4) * (0u - fix(1.163874945));
  d1 += d4;
  d3 += d4 + z4 * fix(2.205608352);
  d4 = (z3 + z4) * (0u - fix(0.657217813));
  d2 += d4;
  d3 += d4;
  V d5 = w * fix(0.338443458);
  d4 = d5 + z1 * fix(0.318774355) - z2 * fix(0.466105296);
  V t = (z3 - z2) * fix(0.937797057);
  d4 += t;
  d5 += t + z3 * fix(0.384515595) - z4 * fix(1.742345811);

  o[0] = e0 + d0;
  o[12] = e0 - d0;
  o[1] = e1 + d1;
  o[11] = e1 - d1;
  o[2] = e2 + d2;
  o[10] = e2 - d2;
  o[3] = e3 + d3;
  o[9] = e3 - d3;
  o[4] = e4 + d4;
  o[8] = e4 - d4;
  o[5] = e5 + d5;
  o[7] = e5 - d5;
  o[6] = e6;
}

template <class V>
inline void idct1d_14(const V* x, V* o) {
  V dc = shl(x[0], kConstBits);
  V a = x[4] * fix(1.274162392);
  V b = x[4] * fix(0.314692123);
  V c = x[4] * fix(0.881747734);
  V m0 = dc + a;
  V m1 = dc + b;
  V m2 = dc - c;
  // a + b - c is x4 times 0.707107, so this is dc - sqrt(2) * x4. x2 and x6 do not appear because
  // their cosines at sample 3 are zero.
  V e3 = dc - shl(a + b - c, 1);
  V z1 = x[2], z2 = x[6];
  V z3 = (z1 + z2) * fix(1.105676686);
  V f0 = z3 + z1 * fix(0.273079590);
  V f1 = z3 - z2 * fix(1.719280954);
  V f2 = z1 * fix(0.613604268) - z2 * fix(1.378756276);
  V e0 = m0 + f0, e6 = m0 - f0;
  V e1 = m1 + f1, e5 = m1 - f1;
  V e2 = m2 + f2, e4 = m2 - f2;

  z1 = x[1];
  z2 = x[3];
  z3 = x[5];
  V z4 = x[7];
  // The factor of x7 is 1 or -1 at every sample of this size, so a shift replaces its product. d3
  // only holds that value until d4 has used it, then receives the odd part of sample 3.
  V d3 = shl(z4, kConstBits);
  V s = z1 + z3;
  V d1 = (z1 + z2) * fix(1.334852607);
  V d2 = s * fix(1.197448846);
  V d0 = d1 + d2 + d3 - z1 * fix(1.126980169);
  V d4 = s * fix(0.752406978);
  V d6 = d4 - z1 * fix(1.061150426);
  z1 -= z2;
  V d5 = z1 * fix(0.467085129) - d3;
  d6 += d5;
  // z1 goes from x1 - x3 to x1 - x3 + x7. The order matters on both sides: d5 above needs the
  // difference without x7, and the next line overwrites z4.
  z1 += z4;
  z4 = (z2 + z3) * (0u - fix(0.158341681)) - d3;
  d1 += z4 - z2 * fix(0.424103948);
  d2 += z4 - z3 * fix(2.373959773);
  z4 = (z3 - z2) * fix(1.405321284);
  d4 += z4 + d3 - z3 * fix(1.6906431334);
  d5 += z4 + z2 * fix(0.674957567);
  d3 = shl(z1 - z3, kConstBits);

  o[0] = e0 + d0;
  o[13] = e0 - d0;
  o[1] = e1 + d1;
  o[12] = e1 - d1;
  o[2] = e2 + d2;
  o[11] = e2 - d2;
  o[3] = e3 + d3;
  o[10] = e3 - d3;
  o[4] = e4 + d4;
  o[9] = e4 - d4;
  o[5] = e5 + d5;
  o[8] = e5 - d5;
  o[6] = e6 + d6;
  o[7] = e6 - d6;
}

template <class V>
inline void idct1d_15(const V* x, V* o) {
  V z1 = shl(x[0], kConstBits);
  V z2 = x[2], z3 = x[4], z4 = x[6];
  V p = z4 * fix(0.437016024);
  V q = z4 * fix(1.144122806);
  V m2 = z1 - p;
  V m3 = z1 + q;
  // z1 changes from the DC term to dc - sqrt(2) * x6, the base of e2 and e7, so m2 and m3 have to
  // be formed first.
  z1 -= shl(q - p, 1);
  z4 = z2 - z3;
  z3 += z2;
  p = z3 * fix(1.337628990);
  q = z4 * fix(0.045680613);
  z2 = z2 * fix(1.439773946);
  V e0 = m3 + p + q;
  V e3 = m2 - p + q + z2;
  p = z3 * fix(0.547059574);
  q = z4 * fix(0.399234004);
  V e5 = m3 - p - q;
  V e6 = m2 + p - q - z2;
  p = z3 * fix(0.790569415);
  q = z4 * fix(0.353553391);
  V e1 = m2 + p + q;
  V e4 = m3 - p + q;
  // Doubling q turns 0.353553 into 0.707107 for e2, and subtracting it twice gives the sqrt(2)
  // that the middle sample e7 needs.
  q += q;
  V e2 = z1 + q;
  V e7 = z1 - q - q;

  z1 = x[1];
  z2 = x[3];
  z4 = x[5];
  // x5 enters only through this product, as its factor at every sample of this size is 0 or plus
  // or minus 1.224745. It is zero at samples 1 and 4, so d1 and d4 leave it out.
  z3 = z4 * fix(1.224744871);
  z4 = x[7];
  V t = z2 - z4;
  V d5 = (z1 + t) * fix(0.831253876);
  V d1 = d5 + z1 * fix(0.513743148);
  V d4 = d5 - t * fix(2.176250899);
  V d3 = z2 * (0u - fix(0.831253876));
  d5 = z2 * (0u - fix(1.344997024));
  z2 = z1 - z4;
  V d2 = z3 + z2 * fix(1.406466353);
  V d0 = d2 + z4 * fix(2.457431844) - d5;
  V d6 = d2 - z1 * fix(1.112434820) + d3;
  // d2 was a base shared by d0 and d6; its final value replaces it only after both have read it.
  d2 = z2 * fix(1.224744871) - z3;
  z2 = (z1 + z4) * fix(0.575212477);
  d3 += z2 + z1 * fix(0.475753014) - z3;
  d5 += z2 - z4 * fix(0.869244010) + z3;

  o[0] = e0 + d0;
  o[14] = e0 - d0;
  o[1] = e1 + d1;
  o[13] = e1 - d1;
  o[2] = e2 + d2;
  o[12] = e2 - d2;
  o[3] = e3 + d3;
  o[11] = e3 - d3;
  o[4] = e4 + d4;
  o[10] = e4 - d4;
  o[5] = e5 + d5;
  o[9] = e5 - d5;
  o[6] = e6 + d6;
  o[8] = e6 - d6;
  o[7] = e7;
}

template <class V>
inline void idct1d_16(const V* x, V* o) {
  V dc = shl(x[0], kConstBits);
  V a = x[4] * fix(1.306562965);
  V b = x[4] * fix(0.541196100);
  // The four factors of x4 are 1.306563, 0.541196, -0.541196 and -1.306563 for samples 0 to 3,
  // which is why e1 builds on m12, e2 on m13 and e3 on m11.
  V m10 = dc + a, m11 = dc - a, m12 = dc + b, m13 = dc - b;
  V z1 = x[2], z2 = x[6];
  V z3 = z1 - z2;
  V z4 = z3 * fix(0.275899379);
  z3 = z3 * fix(1.387039845);
  V f0 = z3 + z2 * fix(2.562915447);
  V f1 = z4 + z1 * fix(0.899976223);
  V f2 = z3 - z1 * fix(0.601344887);
  V f3 = z4 - z2 * fix(0.509795579);
  V e0 = m10 + f0, e7 = m10 - f0;
  V e1 = m12 + f1, e6 = m12 - f1;
  V e2 = m13 + f2, e5 = m13 - f2;
  V e3 = m11 + f3, e4 = m11 - f3;

  z1 = x[1];
  z2 = x[3];
  z3 = x[5];
  z4 = x[7];
  V s = z1 + z3;
  V d1 = (z1 + z2) * fix(1.353318001);
  V d2 = s * fix(1.247225013);
  V d3 = (z1 + z4) * fix(1.093201867);
  V d4 = (z1 - z4) * fix(0.897167586);
  V d5 = s * fix(0.666655658);
  V d6 = (z1 - z2) * fix(0.410524528);
  V d0 = d1 + d2 + d3 - z1 * fix(2.286341144);
  // Correction by one product, as in d0: x1 gets 0.897168 + 0.666656 + 0.410525 - 1.835731 =
  // 0.138618, close to sqrt(2) * cos(15 pi / 32).
  V d7 = d4 + d5 + d6 - z1 * fix(1.835730603);
  V t = (z2 + z3) * fix(0.138617169);
  d1 += t + z2 * fix(0.071888074);
  d2 += t - z3 * fix(1.125726048);
  t = (z3 - z2) * fix(1.407403738);
  d5 += t - z3 * fix(0.766367282);
  d6 += t + z2 * fix(1.971951411);
  // z2 becomes x3 + x7 and afterwards just a scratch register, so every term that needs x3 alone
  // has to be added above this line.
  z2 += z4;
  t = z2 * (0u - fix(0.666655658));
  d1 += t;
  d3 += t + z4 * fix(1.065388962);
  z2 = z2 * (0u - fix(1.247225013));
  d4 += z2 + z4 * fix(3.141271809);
  d6 += z2;
  z2 = (z3 + z4) * (0u - fix(1.353318001));
  d2 += z2;
  d3 += z2;
  z2 = (z4 - z3) * fix(0.410524528);
  d4 += z2;
  d5 += z2;

  o[0] = e0 + d0;
  o[15] = e0 - d0;
  o[1] = e1 + d1;
  o[14] = e1 - d1;
  o[2] = e2 + d2;
  o[13] = e2 - d2;
  o[3] = e3 + d3;
  o[12] = e3 - d3;
  o[4] = e4 + d4;
  o[11] = e4 - d4;
  o[5] = e5 + d5;
  o[10] = e5 - d5;
  o[6] = e6 + d6;
  o[9] = e6 - d6;
  o[7] = e7 + d7;
  o[8] = e7 - d7;
}

// Kernel n (1..16) by number.
using Kernel = void (*)(const u32* x, u32* o);
// n must lie in 1..16: it indexes the table directly without a check, and entry 0 is null only to
// keep index and size equal. The chosen kernel reads min(n, 8) values from x and writes n to o.
// Each kernel reads its inputs before its first store, so the two may start at the same address, a
// property that edits to a kernel should keep.
inline Kernel kernel(int n) {
  static constexpr Kernel kKernels[17] = {
      nullptr,        idct1d_1<u32>,  idct1d_2<u32>,  idct1d_3<u32>,  idct1d_4<u32>,  idct1d_5<u32>,
      idct1d_6<u32>,  idct1d_7<u32>,  idct1d_8<u32>,  idct1d_9<u32>,  idct1d_10<u32>, idct1d_11<u32>,
      idct1d_12<u32>, idct1d_13<u32>, idct1d_14<u32>, idct1d_15<u32>, idct1d_16<u32>};
  return kKernels[n];
}

}  // namespace jpeg_kernels
