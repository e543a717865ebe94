// The fixed-point resampler of the stream interface's sample-rate
// conversion (bandlimited interpolation after J. O. Smith's public method:
// a windowed-sinc filter table read at 256 entries per zero crossing, or
// linear interpolation), with the unpacking of the input bit stream and the
// packing of output frames.
#include <array>
#include <cmath>
#include <cstring>

#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/transport/si/si_src.h"

namespace {

// Positions and phases carry 15 fraction bits. The upper 8 of them pick one of the 256 table
// entries between two zero crossings and the lower 7 interpolate between neighbouring entries, so
// phase 16384, half a sample, gives entry 128 with remainder 0.
constexpr int kPhaseBits = 15;
constexpr int32_t kPhaseMask = 0x7FFF;
constexpr int kInterpBits = 7;
constexpr int32_t kInterpMask = 0x7F;
constexpr int kPerCrossing = 256;
// A coefficient has 15 fraction bits, so a product shifted by 14 keeps one fraction bit of the
// sample. The later shift by 2 removes that bit and halves the sum, which leaves headroom for the
// scale factor.
constexpr int kProductShift = 14;
constexpr int kSumShift = 2;
constexpr int32_t kUnityScale = 12471;  // 13128 x 0.95, 13 fraction bits
constexpr uint32_t kInputSlack = 144;

// The zeroth-order modified Bessel function of the first kind.
double bessel_i0(double x) {
  // Each term is the previous one times (x / 2k) squared; the loop ends once a term no longer
  // changes the sum at double precision.
  double sum = 1, term = 1;
  for (int k = 1; k < 60; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
    if (term < sum * 1e-16) break;
  }
  return sum;
}

struct Tables {
  std::array<int16_t, kSrcTableLength> coefficient{};
  std::array<int16_t, kSrcTableLength> difference{};
  Tables() {
    // Low-pass at 0.90 of the band, Kaiser window with beta 9 over 6 zero
    // crossings; entry 0 is unity (32767).
    constexpr double roll = 0.90, beta = 9.0;
    const double i0b = bessel_i0(beta);
    for (uint32_t i = 0; i < kSrcTableLength; ++i) {
      const double x = M_PI * roll * i / kPerCrossing;
      // The limit value is given directly for entry 0, where sin(x) / x would be 0 / 0.
      const double sinc = i == 0 ? 1.0 : std::sin(x) / x;
      const double r = static_cast<double>(i) / (kSrcTableLength - 1);
      const double w = bessel_i0(beta * std::sqrt(1.0 - r * r)) / i0b;
      coefficient[i] = static_cast<int16_t>(32767.0 * sinc * w);  // towards zero
    }
    for (uint32_t i = 0; i + 1 < kSrcTableLength; ++i)
      difference[i] = static_cast<int16_t>(coefficient[i + 1] - coefficient[i]);
    // The last entry has no successor, so its difference leads to zero and interpolation past it
    // fades out.
    difference[kSrcTableLength - 1] = static_cast<int16_t>(-coefficient[kSrcTableLength - 1]);
  }
};
const Tables& tables() {
  // Built once, on the first call from any thread, and only read after that.
  static const Tables t;
  return t;
}

int32_t round_product(int32_t t) {
  // Adding half a unit only when the half bit is set is the same as rounding half up: 8192 becomes
  // 1 and 8191 becomes 0.
  if (t & (1 << (kProductShift - 1))) t += 1 << (kProductShift - 1);
  return t >> kProductShift;
}

// One wing of the up-sampling filter.
int32_t wing_up(bool interp, const int16_t* x, int32_t phase, int inc) {
  const int16_t* c = tables().coefficient.data();
  const int16_t* dc = tables().difference.data();
  int32_t hp = phase >> kInterpBits;
  const int32_t a = phase & kInterpMask;
  int32_t end = kSrcTableLength;
  if (inc == 1) {
    // The right wing stops one entry early. Its neighbour x[i + 1] lies a full sample away when
    // the phase is 0, so it then starts one crossing in; otherwise entry 0 would be applied to
    // both x[i] and x[i + 1].
    --end;
    if (phase == 0) hp += kPerCrossing;
  }
  int32_t v = 0;
  for (; hp < end; hp += kPerCrossing, x += inc) {
    int32_t t = c[hp];
    if (interp) t += (dc[hp] * a) >> kInterpBits;
    v += round_product(t * *x);
  }
  return v;
}

// One wing of the down-sampling filter, stretched by the step e.
int32_t wing_down(bool interp, const int16_t* x, int32_t phase, int inc, uint32_t e) {
  const int16_t* c = tables().coefficient.data();
  const int16_t* dc = tables().difference.data();
  // The table position is kept in 1/128 entry. For 48000 to 44100, e is 30106, so each input
  // sample advances about 235 entries instead of 256 and the wing covers more samples. The product
  // stays below 2^31 because neither factor exceeds 32768.
  uint32_t ho = (static_cast<uint32_t>(phase) * e) >> kPhaseBits;
  int32_t end = kSrcTableLength;
  if (inc == 1) {
    --end;
    if (phase == 0) ho += e;
  }
  int32_t v = 0;
  for (; static_cast<int32_t>(ho >> kInterpBits) < end; ho += e, x += inc) {
    const uint32_t i = ho >> kInterpBits;
    int32_t t = c[i];
    if (interp) t += (dc[i] * static_cast<int32_t>(ho & kInterpMask)) >> kInterpBits;
    v += round_product(t * *x);
  }
  return v;
}

uint32_t output_limit(const SiSrcSettings& s) {
  const int h = SiSrc_HistoryOffset(s);
  // Upper bound on the frames of one block, used both to size the output arrays and to stop the
  // loops, so the two must stay the same. With N = 4096, h = 17 and a factor of 0.91875 it is
  // 3796.
  return static_cast<uint32_t>((s.block_length + 2.0 * h) * s.factor + 2.0);
}

}  // namespace

const int16_t* SiSrc_Coefficients() { return tables().coefficient.data(); }
const int16_t* SiSrc_Differences() { return tables().difference.data(); }

int SiSrc_HistoryOffset(const SiSrcSettings& s) {
  if (s.linear) return 10;
  if (s.factor >= 1) return 17;
  // The stretched filter reaches about 6 / factor samples to each side, so the history grows as
  // the factor falls: 0.5 gives 24.
  return static_cast<int>(7 / s.factor + 10);
}

void SiSrc_Release(SiSrcSettings* s) {
  // Both channels are visited whatever the current channel count, since the arrays may date from a
  // stereo setting. Clearing the pointers makes a repeated call harmless.
  for (int c = 0; c < 2; ++c) {
    if (s->output[c]) VyrCore_MemFree(s->output[c]);
    if (s->input[c]) VyrCore_MemFree(s->input[c]);
    s->output[c] = nullptr;
    s->input[c] = nullptr;
  }
}

int SiSrc_Prepare(SiSrcSettings* s, uint32_t data_bytes, uint32_t transform_bytes) {
  const uint32_t channels = s->channels == 1 ? 1 : 2;
  // 1024 bytes of 16-bit stereo give 8192 / 32 = 256 frames.
  s->ibuffsize = data_bytes * 8 / (channels * s->input_width);
  s->block_length = s->ibuffsize;
  s->output_per_transform = transform_bytes * 8 / s->output_width;
  s->output_room = static_cast<uint32_t>(s->ibuffsize * s->factor + 2.0);
  s->first_block = 1;
  s->last_block = 0;
  s->output_filled = 0;
  s->input_bit = 0;
  s->output_bit = 0;
  // The array pointers must be null or come from an earlier call here, because they are freed
  // before new ones are stored.
  SiSrc_Release(s);
  // The output arrays hold what a block can produce at most, plus the two
  // copies of the last output; the input arrays the history, a block and
  // the slack a creeping read position needs.
  const int h = SiSrc_HistoryOffset(*s);
  const uint32_t out_words = output_limit(*s) + 2;
  const uint32_t in_samples = s->ibuffsize + 2 * static_cast<uint32_t>(h) + kInputSlack;
  for (uint32_t c = 0; c < channels; ++c) {
    s->output[c] = static_cast<int32_t*>(VyrCore_MemAlloc(out_words * 4));
    s->input[c] = static_cast<int16_t*>(VyrCore_MemAlloc(in_samples * 2));
    if (!s->output[c] || !s->input[c]) {
      // Frees whatever was obtained so far, including the first channel's arrays when the second
      // channel fails.
      SiSrc_Release(s);
      return HWL_ERROR_CORE_DRIVER;
    }
    std::memset(s->input[c], 0, in_samples * 2);
    std::memset(s->output[c], 0, out_words * 4);
  }
  return HWL_OK;
}

int SiSrc_Resample(SiSrcSettings* s, const uint32_t* data) {
  const uint32_t channels = s->channels == 1 ? 1 : 2;
  const int h = SiSrc_HistoryOffset(*s);
  const uint32_t n = s->block_length;
  if (s->first_block) {
    // The stream starts behind 2h frames of silence with the position at h, so the left wing has
    // samples to read and the output runs h frames late.
    for (uint32_t c = 0; c < channels; ++c) std::memset(s->input[c], 0, 2 * h * sizeof(int16_t));
    s->read_offset = 2 * h;
    s->time = h << kPhaseBits;
    s->first_block = 0;
  }
  // Unpack N frames from the bit stream.
  const uint32_t width = s->input_width;
  uint32_t bit = s->input_bit;
  const uint32_t* w = data;
  for (uint32_t f = 0; f < n; ++f) {
    for (uint32_t c = 0; c < channels; ++c) {
      uint64_t raw = *w >> bit;
      uint32_t got = 32 - bit;
      // A sample may straddle two words: at bit 24 a 24-bit sample takes 8 bits here and 16 from
      // the next word. The next word is read only in that case.
      if (got < width) raw |= static_cast<uint64_t>(w[1]) << got;
      bit += width;
      while (bit >= 32) bit -= 32, ++w;
      // Sign-extend the sample of `width` bits.
      const uint32_t up = 32 - width;
      const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(raw) << up) >> up;
      // Narrow samples are scaled up and wide ones lose their low bits, rounding down: 8-bit 0x12
      // becomes 0x1200, 24-bit 0x123456 becomes 0x1234.
      const int32_t sample =
          width <= 16 ? static_cast<int32_t>(static_cast<uint32_t>(v) << (16 - width)) : v >> (width - 16);
      s->input[c][s->read_offset + f] = static_cast<int16_t>(sample);
    }
  }
  s->input_bit = bit;

  // Output stops h frames before the newest input so that the right wing stays within the data. At
  // equal rates this gives exactly N frames per block.
  const int32_t end = static_cast<int32_t>(s->read_offset + n - h) << kPhaseBits;
  const uint32_t limit = output_limit(*s);
  uint32_t produced = 0;
  bool overflow = false;
  for (uint32_t c = 0; c < channels; ++c) {
    const int16_t* x = s->input[c];
    int32_t* y = s->output[c];
    int32_t t = s->time;
    uint32_t k = 0;
    if (s->linear) {
      const int32_t d = static_cast<int32_t>(32768 / s->factor + 0.5);
      for (; t < end && k < limit; t += d, ++k) {
        const int32_t i = t >> kPhaseBits, f = t & kPhaseMask;
        // The weights add up to 32768, so the result has 15 fraction bits: halfway between 100 and
        // 200 it is 150 << 15.
        y[k] = x[i] * (32768 - f) + x[i + 1] * f;
      }
      overflow = overflow || t < end;
    } else if (s->factor >= 1) {
      const int32_t d = static_cast<int32_t>(32768 / s->factor + 0.5);
      for (; t < end && k < limit; t += d, ++k) {
        const int32_t i = t >> kPhaseBits;
        int32_t v = wing_up(s->interpolate, &x[i], t & kPhaseMask, -1);
        v += wing_up(s->interpolate, &x[i + 1], (-t) & kPhaseMask, 1);
        y[k] = kUnityScale * (v >> kSumShift);
      }
      overflow = overflow || t < end;
    } else {
      const int32_t d = static_cast<int32_t>(32768 / s->factor + 0.5);
      const uint32_t e = static_cast<uint32_t>(std::min(256.0, 256.0 * s->factor) * 128 + 0.5);
      // A stretched filter sums more products, so the scale shrinks with the factor to keep the
      // level: 11458 at 0.91875.
      const int32_t g = static_cast<int32_t>(kUnityScale * s->factor + 0.5);
      for (; t < end && k < limit; t += d, ++k) {
        const int32_t i = t >> kPhaseBits;
        int32_t v = wing_down(s->interpolate, &x[i], t & kPhaseMask, -1, e);
        v += wing_down(s->interpolate, &x[i + 1], (-t) & kPhaseMask, 1, e);
        y[k] = g * (v >> kSumShift);
      }
      overflow = overflow || t < end;
    }
    // Two copies of the last output follow it.
    if (k > 0) y[k] = y[k + 1] = y[k - 1];
    produced = k;
    // Every channel must start from the same position, so the advanced time is stored only after
    // the last one.
    if (c + 1 == channels) s->time = t;
  }
  // The frames before the next block's history start leave the arrays.
  const int32_t drop = (s->time >> kPhaseBits) - h;
  const uint32_t valid = s->read_offset + n;
  const uint32_t keep = valid - static_cast<uint32_t>(drop);
  for (uint32_t c = 0; c < channels; ++c) std::memmove(s->input[c], s->input[c] + drop, keep * sizeof(int16_t));
  s->read_offset = keep;
  s->time -= drop << kPhaseBits;
  if (overflow) {
    Hwl_DebugPrint(HWL_SI, 3, "resample: %s \n\n", "Output array overflow");
    return -1;
  }
  return static_cast<int>(produced);
}

uint32_t SiSrc_Pack(SiSrcSettings* s, uint32_t from, uint32_t frames, uint32_t* out) {
  const uint32_t channels = s->channels == 1 ? 1 : 2;
  // Must match the fraction bits SiSrc_Resample leaves in each mode.
  const int shift = s->linear ? 15 : 13;
  // The mask keeps the sign bits of a negative sample out of the neighbouring half word: -5
  // becomes 0xFFFB.
  auto round16 = [shift](int32_t v) { return static_cast<uint32_t>((v + (1 << (shift - 1))) >> shift) & 0xFFFFu; };
  uint32_t words = 0;
  if (s->output_width == 16 && channels == 2) {
    for (uint32_t f = 0; f < frames; ++f)
      out[words++] = round16(s->output[0][from + f]) | round16(s->output[1][from + f]) << 16;
    return words;
  }
  if (s->output_width == 16) {
    uint32_t bit = s->output_bit;
    for (uint32_t f = 0; f < frames; ++f) {
      // A fresh word is cleared first, while a half-filled one keeps its lower sample. To continue
      // a run that ended mid-word, the caller passes that same word as `out` again.
      if (bit == 0) out[words] = 0;
      out[words] = (out[words] & ~(0xFFFFu << bit)) | round16(s->output[0][from + f]) << bit;
      bit += 16;
      if (bit == 32) bit = 0, ++words;
    }
    s->output_bit = bit;
    return words + (bit ? 1 : 0);
  }
  // Half a step at the rounding width: with shift 13 and width 16 it is 1 << 12.
  const uint32_t bias = 1u << (shift + 15 - static_cast<int>(s->rounding_width));
  for (uint32_t f = 0; f < frames; ++f)
    for (uint32_t c = 0; c < channels; ++c) out[words++] = (static_cast<uint32_t>(s->output[c][from + f]) + bias) << 3;
  return words;
}
