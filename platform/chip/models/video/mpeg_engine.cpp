// The MPEG decoder model's decoding engine (see mpeg_model.h and
// mpeg_engine.h): the PES layer, the start-code parser with its header
// registers, user-data FIFO and interrupt bits, and the decode of each
// ordered picture into its frame buffer.
#include "platform/chip/models/video/mpeg_engine.h"

#include <wmmintrin.h>

#include <cstring>

#include "hwaccess/uapi/vyr_strmif.h"
#include "hwaccess/uapi/vyr_vdc.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/transport/pes_scan.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/clock/clock.h"
#include "platform/codec/codec.h"

namespace chip {
namespace mpeg_engine {
namespace {

// CRC-32 (IEEE, reflected) by tables, eight bytes a step.
struct CrcTables {
  uint32_t t[8][256];
  constexpr CrcTables() : t() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1u ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i) {
      for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFFu];
    }
  }
};
constexpr CrcTables kCrc;
static_assert(kCrc.t[0][1] == 0x77073096u);

uint32_t crc32_by_table(const uint8_t* p, uint32_t n, uint32_t crc) {
  const auto& t = kCrc.t;
  for (; n >= 8; n -= 8, p += 8) {
    const uint32_t a = crc ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
    crc = t[7][a & 0xFFu] ^ t[6][(a >> 8) & 0xFFu] ^ t[5][(a >> 16) & 0xFFu] ^ t[4][a >> 24] ^ t[3][p[4]] ^ t[2][p[5]] ^
          t[1][p[6]] ^ t[0][p[7]];
  }
  for (; n > 0; --n, ++p) crc = t[0][(crc ^ *p) & 0xFFu] ^ (crc >> 8);
  return crc;
}

// The same CRC by carry-less multiplication (PCLMULQDQ), 64 bytes a step:
// four 128-bit lanes are folded forward over the input, then into one, to
// 64 and 32 bits, and reduced by Barrett's method. The constants are x^k
// mod P for the fold distances (bit-reflected, shifted left by one), and
// P and floor(x^64 / P) for the reduction. At least 64 bytes.
__attribute__((target("pclmul,sse2"))) __m128i fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

__attribute__((target("pclmul,sse2"))) uint32_t crc32_by_clmul(const uint8_t* p, uint32_t n, uint32_t crc) {
  const __m128i k1k2 = _mm_set_epi64x(0x1C6E41596ll, 0x154442BD4ll);  // x^(4*128+32), x^(4*128-32)
  const __m128i k3k4 = _mm_set_epi64x(0x0CCAA009Ell, 0x1751997D0ll);  // x^(128+32), x^(128-32)
  const __m128i k5 = _mm_set_epi64x(0, 0x163CD6124ll);                // x^64
  const __m128i poly = _mm_set_epi64x(0x1F7011641ll, 0x1DB710641ll);  // floor(x^64 / P), P
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
  const auto load = [](const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
  __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
  for (p += 64, n -= 64; n >= 64; p += 64, n -= 64) {
    x1 = fold(x1, k1k2, load(p));
    x2 = fold(x2, k1k2, load(p + 16));
    x3 = fold(x3, k1k2, load(p + 32));
    x4 = fold(x4, k1k2, load(p + 48));
  }
  x1 = fold(fold(fold(x1, k3k4, x2), k3k4, x3), k3k4, x4);
  for (; n >= 16; p += 16, n -= 16) x1 = fold(x1, k3k4, load(p));
  // 128 bits to 64 (with 32 zero bits appended), then to 32.
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(k3k4, x1, 0x01));
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00));
  __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10), low32);
  x1 = _mm_xor_si128(x1, _mm_clmulepi64_si128(t, poly, 0x00));
  crc = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
  return crc32_by_table(p, n, crc);
}

bool have_clmul() {
  static const bool have = __builtin_cpu_supports("pclmul");
  return have;
}

}  // namespace

uint32_t crc32(const uint8_t* p, uint32_t n, uint32_t crc) {
  return n >= 64 && have_clmul() ? crc32_by_clmul(p, n, crc) : crc32_by_table(p, n, crc);
}

uint32_t crc32_tables(const uint8_t* p, uint32_t n, uint32_t crc) { return crc32_by_table(p, n, crc); }

namespace {

using namespace vyrvdc;

constexpr uint32_t kStreamRoute = 0x3428;
constexpr uint32_t kEmergencyConnection = 1;
constexpr uint32_t kReadChunk = 256;  // element bytes read at a time: the parser never runs far past its prefetch
constexpr uint32_t kControlPesOff = 1u << 19;
constexpr uint32_t kOrderDrop = 1u << 3;

// Error bits the engine leaves in +0x54.
constexpr uint32_t kErrSliceData = 1u << 1;    // slice data that does not parse
constexpr uint32_t kErrConcealed = 1u << 2;    // macroblocks concealed, slices lost
constexpr uint32_t kErrSequence = 1u << 3;     // a sequence header the engine cannot take
constexpr uint32_t kErrOverflow = 1u << 4;     // a picture larger than the engine's buffer
constexpr uint32_t kErrNotDecoded = 1u << 12;  // nothing of the picture could be decoded: the last one is repeated
constexpr uint32_t kErrReference = 1u << 14;   // predicted from a picture the engine never had

// ---- Small helpers ----

struct Bits {
  const uint8_t* p;
  uint32_t size;  // bytes
  uint32_t bit = 0;
  uint32_t get(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++bit) {
      const uint32_t byte = bit / 8;
      v = v << 1 | (byte < size ? (p[byte] >> (7 - bit % 8)) & 1u : 0u);
    }
    return v;
  }
  bool has(uint32_t bits) const { return bit + bits <= 8 * size; }
};

bool is_slice(uint32_t code) { return code >= 0x01 && code <= 0xAF; }

uint32_t reg(const Decoder& d, uint32_t offset) { return peek(phys(d, offset)); }
void set_reg(const Decoder& d, uint32_t offset, uint32_t v) { poke(phys(d, offset), v); }

uint32_t connection(const Decoder& d) {
  const uint32_t shift = d.block == block(1) ? 8 : 0;
  return (reg_peek(kStreamRoute) >> shift) & 0x7Fu;
}

// A bit the host has not acknowledged yet is not raised again: the work
// that would raise it waits.
bool pending(const Decoder& d, uint32_t bit) { return (reg(d, kRegIntStatus) & bit) != 0; }

bool held(const Decoder& d) { return (reg_peek(kHoldRegister) & hold_bit(static_cast<uint32_t>(d.index))) != 0; }

// ---- The unit and its marks ----

void reset_picture(Engine& e) {
  e.picture_seen = 0;
  e.picture_word = 0;
  e.picture_type = 0;
  e.temporal_reference = 0;
  e.structure = 3;
  e.centre_count = 0;
  std::memset(e.centre, 0, sizeof e.centre);
  e.header_ready = 0;
  e.ordered = 0;
  e.order = 0;
  e.end_found = 0;
  e.picture_end = 0;
  e.slices_missing = 0;
}

void clear_unit(Engine& e) {
  e.unit_len = 0;
  e.scan = 0;
  e.mark_count = 0;
  e.open_at = -1;
  e.open_code = 0;
  reset_picture(e);
}

// The element byte count of unit byte u.
uint64_t raw_of(const Engine& e, uint32_t u) {
  for (uint32_t k = e.mark_count; k-- > 0;) {
    if (e.marks[k].at <= u) return e.marks[k].raw + (u - e.marks[k].at);
  }
  return e.raw_taken;
}

// Removes the unit's first `n` bytes; the marks follow.
void cut(Engine& e, uint32_t n) {
  if (n > e.unit_len) n = e.unit_len;
  if (n == 0) return;
  std::memmove(e.unit, e.unit + n, e.unit_len - n);
  e.unit_len -= n;
  e.scan = e.scan > n ? e.scan - n : 0;
  e.open_at = e.open_at >= static_cast<int32_t>(n) ? e.open_at - static_cast<int32_t>(n) : -1;
  uint32_t first = 0;
  for (uint32_t k = 0; k < e.mark_count; ++k) {
    if (e.marks[k].at <= n) first = k;
  }
  uint32_t out = 0;
  for (uint32_t k = first; k < e.mark_count; ++k) {
    Mark m = e.marks[k];
    if (m.at < n) {
      // The stretch goes on past the cut: what is left of it continues it.
      m.raw += n - m.at;
      m.at = 0;
      m.header = 0;
      m.latched = 1;
    } else {
      m.at -= n;
    }
    e.marks[out++] = m;
  }
  e.mark_count = out;
}

void add_mark(Engine& e, const Mark& m) {
  if (e.mark_count == kMarks) {
    // Full: the newest stretch replaces the last one (its raw count may be
    // off for the bytes in between, never its PES header's PTS).
    e.marks[kMarks - 1] = m;
    return;
  }
  e.marks[e.mark_count++] = m;
}

// Appends elementary-stream bytes that came from element byte `raw`.
bool append(Engine& e, const uint8_t* p, uint32_t n, uint64_t raw) {
  if (n == 0) return true;
  if (e.unit_len + n > kUnitBytes) return false;
  const bool contiguous = e.mark_count && raw_of(e, e.unit_len) == raw;
  if (!contiguous) {
    Mark m{};
    m.at = e.unit_len;
    m.raw = raw;
    m.latched = 1;
    add_mark(e, m);
  }
  std::memcpy(e.unit + e.unit_len, p, n);
  e.unit_len += n;
  return true;
}

// ---- The PES layer ----

// Reads up to `want` element bytes into the input; answers the bytes read.
uint32_t read_input(Decoder& d, uint32_t want) {
  Engine& e = d.engine;
  const uint32_t room = kInputBytes - e.in_len;
  if (want > room) want = room;
  const uint32_t element = connection(d);
  if (want == 0 || element == 0 || element == kEmergencyConnection) return 0;
  // Nothing to read: the engine waits for its input, which tells the model when it may have come.
  const uint32_t got =
      chip::strmif::read_client_or_watch(element, e.in + e.in_len, want, e.si_raise, input_may_come, &d);
  e.in_len += got;
  e.raw_read += got;
  return got;
}

// The length of an MPEG-1 packet header from byte 6 on; 0 while more bytes
// are needed, -1 for a header that is none.
int mpeg1_header(const uint8_t* p, uint32_t avail, bool* pts, uint64_t* value) {
  uint32_t k = 6;
  while (k < avail && p[k] == 0xFF && k < 6 + 16) ++k;
  if (k >= avail) return 0;
  if (p[k] == 0xFF) return -1;
  if ((p[k] & 0xC0u) == 0x40u) k += 2;
  if (k >= avail) return 0;
  const uint32_t kind = p[k] >> 4;
  uint32_t n = kind == 2 ? 5 : kind == 3 ? 10 : p[k] == 0x0F ? 1 : 0;
  if (n == 0) return -1;
  if (k + n > avail) return 0;
  *pts = kind == 2 || kind == 3;
  if (*pts) *value = pes_time_stamp(p + k);
  return static_cast<int>(k + n);
}

// Takes input bytes through the PES layer into the unit, up to `want`
// elementary-stream bytes; answers whether anything moved.
bool pes_take(Decoder& d, uint32_t want) {
  Engine& e = d.engine;
  const bool raw_es = (reg(d, kRegControl) & kControlPesOff) != 0;
  uint32_t pos = 0, added = 0;
  bool moved = false;
  while (added < want && pos < e.in_len && !e.overflow) {
    const uint8_t* p = e.in + pos;
    const uint32_t avail = e.in_len - pos;
    const uint64_t raw = e.raw_taken + pos;
    if (raw_es) {
      uint32_t n = avail < want - added ? avail : want - added;
      if (!append(e, p, n, raw)) {
        e.overflow = 1;
        break;
      }
      pos += n;
      added += n;
      continue;
    }
    if (e.pes_state == kPesSync) {
      // The next packet or system start code.
      const uint32_t i = pes_start_code_at(p, avail);
      pos += i;
      if (i + 3 >= avail) break;
      e.pes_state = kPesHeader;
      e.pes_need = 6;
      continue;
    }
    if (e.pes_state == kPesHeader) {
      if (avail < 6) break;
      const uint32_t id = p[3];
      const uint32_t length = uint32_t{p[4]} << 8 | p[5];
      if (id < 0xE0 || id > 0xEF) {
        // Not the video stream: packs and system headers, padding and the
        // other streams are passed over.
        if (id == 0xBA) {
          const uint32_t n = avail >= 14 && (p[4] & 0xC0u) == 0x40u ? 14u + (p[13] & 7u) : 12u;
          if (avail < n) break;
          pos += n;
          e.pes_state = kPesSync;
        } else if (id == 0xB9 || length == 0) {
          pos += 4;
          e.pes_state = kPesSync;
        } else {
          pos += 6;
          e.pes_left = length;
          e.pes_state = kPesSkip;
        }
        moved = true;
        continue;
      }
      bool has_pts = false, trick = false;
      uint8_t trick_byte = 0;
      uint64_t pts = 0;
      uint32_t header = 0;
      if (avail < 7) break;
      if ((p[6] & 0xC0u) == 0x80u) {
        if (avail < 9) break;
        header = 9u + p[8];
        if (avail < header) break;
        const uint32_t flags = p[7];
        uint32_t k = 9;
        if ((flags & 0x80u) && p[8] >= 5) {
          has_pts = true;
          pts = pes_time_stamp(p + 9);
        }
        if ((flags & 0xC0u) == 0x80u) k += 5;
        if ((flags & 0xC0u) == 0xC0u) k += 10;
        if (flags & 0x20u) k += 6;
        if (flags & 0x10u) k += 3;
        if ((flags & 0x08u) && k < header) {
          trick = true;
          trick_byte = p[k];
        }
      } else {
        const int n = mpeg1_header(p, avail, &has_pts, &pts);
        if (n == 0) break;
        if (n < 0) {
          pos += 4;  // no header after all: look for the next one
          e.pes_state = kPesSync;
          continue;
        }
        header = static_cast<uint32_t>(n);
      }
      if (length != 0 && length + 6 < header) {
        pos += 4;
        e.pes_state = kPesSync;
        continue;
      }
      Mark m{};
      m.at = e.unit_len;
      m.raw = raw + header;
      m.header = 1;
      m.has_pts = has_pts ? 1 : 0;
      m.trick = trick ? 1 : 0;
      m.trick_byte = trick_byte;
      m.pts = pts;
      add_mark(e, m);
      pos += header;
      e.pes_unbounded = length == 0;
      e.pes_left = length ? length + 6 - header : 0;
      e.pes_state = e.pes_unbounded || e.pes_left ? kPesPayload : kPesSync;
      moved = true;
      continue;
    }
    if (e.pes_state == kPesSkip) {
      const uint32_t n = avail < e.pes_left ? avail : e.pes_left;
      pos += n;
      e.pes_left -= n;
      if (e.pes_left == 0) e.pes_state = kPesSync;
      moved = true;
      continue;
    }
    // The payload.
    uint32_t n;
    bool ends = false;
    if (!e.pes_unbounded) {
      n = avail < e.pes_left ? avail : e.pes_left;
    } else {
      // Up to the next system start code, which the sync then takes.
      n = pes_start_code_at(p, avail);
      ends = n + 3 < avail;
    }
    if (n > want - added) {
      n = want - added;
      ends = false;
    }
    if (n == 0 && !ends) break;
    if (!append(e, p, n, raw)) {
      e.overflow = 1;
      break;
    }
    pos += n;
    added += n;
    if (!e.pes_unbounded) {
      e.pes_left -= n;
      if (e.pes_left == 0) e.pes_state = kPesSync;
    } else if (ends) {
      e.pes_state = kPesSync;
    }
  }
  if (pos) {
    std::memmove(e.in, e.in + pos, e.in_len - pos);
    e.in_len -= pos;
    e.raw_taken += pos;
    e.progress_bytes += pos;
    moved = true;
  }
  return moved || added;
}

// The parser passed the PES headers in front of unit byte `upto`: their PTS
// is latched.
void latch_marks(Decoder& d, uint32_t upto) {
  Engine& e = d.engine;
  for (uint32_t k = 0; k < e.mark_count; ++k) {
    Mark& m = e.marks[k];
    if (m.latched || m.at >= upto) continue;
    m.latched = 1;
    if (!m.header) continue;
    uint32_t flags = reg(d, kRegPtsFlags);
    uint32_t extra = reg(d, kRegPtsExtra);
    if (m.has_pts) {
      flags |= 0x80u;
      set_reg(d, kRegPts, static_cast<uint32_t>(m.pts >> 1));
      extra = (extra & ~(1u << 29)) | static_cast<uint32_t>(m.pts & 1u) << 29;
    }
    if (m.trick) {
      flags |= 1u << 10;
      extra = (extra & ~0xFFu) | m.trick_byte;
    } else {
      flags &= ~(1u << 10);
    }
    set_reg(d, kRegPtsFlags, flags);
    set_reg(d, kRegPtsExtra, extra);
  }
}

// The next start code at or after the scan position, pulling the stream in
// as needed; -1 while the input has none yet.
int32_t find_start(Decoder& d) {
  Engine& e = d.engine;
  for (;;) {
    const uint8_t* u = e.unit;
    for (uint32_t i = e.scan; i + 3 < e.unit_len;) {
      const void* one = std::memchr(u + i + 2, 1, e.unit_len - 1 - (i + 2));
      if (!one) break;
      const uint32_t at = static_cast<uint32_t>(static_cast<const uint8_t*>(one) - u) - 2;
      if (at + 3 >= e.unit_len) break;
      if (u[at] == 0 && u[at + 1] == 0) return static_cast<int32_t>(at);
      i = at + 1;
    }
    if (e.unit_len > 3 && e.scan < e.unit_len - 3) e.scan = e.unit_len - 3;
    if (e.phase == kSeekSequence && e.scan > 0) {
      // Nothing before a sequence header is kept; its PES headers still pass.
      latch_marks(d, e.scan);
      cut(e, e.scan);
    }
    if (e.overflow) return -1;
    if (pes_take(d, 64 * 1024)) continue;
    if (read_input(d, kReadChunk) == 0) return -1;
  }
}

// ---- Headers ----

void push_user_data(Decoder& d, uint32_t kind, const uint8_t* p, uint32_t n) {
  while (n > 0) {
    const uint32_t part = n > 0x7FFu ? 0x7FFu : n;
    if (!fifo_push(d, kind, p, part)) return;
    p += part;
    n -= part;
  }
}

void sequence_header(Engine& e, Bits b) {
  StreamHeaders& s = e.seq;
  s.width = b.get(12);
  s.height = b.get(12);
  s.aspect = b.get(4);
  s.rate_code = b.get(4);
  s.bit_rate = b.get(18);
  b.get(1);
  s.vbv = b.get(10);
  s.size_ext = 0;
  s.extension_seen = 0;
  s.sequence_seen = 1;
  s.profile = 0;
  s.progressive_sequence = 0;
  s.chroma = 1;
  e.pending_status |= kIntSequenceHeader;
  e.user_level = 0;
  if (s.width == 0 || s.height == 0 || s.rate_code == 0 || s.rate_code > 8 || s.aspect == 0)
    e.header_errors |= kErrSequence;
}

void extension(Decoder& d, const uint8_t* p, uint32_t n) {
  Engine& e = d.engine;
  if (n == 0) return;
  Bits b{p, n};
  const uint32_t id = b.get(4);
  StreamHeaders& s = e.seq;
  if (id == 1) {
    s.profile = b.get(8);
    s.progressive_sequence = b.get(1);
    s.chroma = b.get(2);
    const uint32_t h_ext = b.get(2), v_ext = b.get(2);
    s.width = (s.width & 0xFFFu) | h_ext << 12;
    s.height = (s.height & 0xFFFu) | v_ext << 12;
    s.size_ext = h_ext | v_ext << 2;
    s.bit_rate = (s.bit_rate & 0x3FFFFu) | b.get(12) << 18;
    b.get(1);
    s.vbv = (s.vbv & 0x3FFu) | b.get(8) << 10;
    s.extension_seen = 1;
  } else if (id == 2) {
    s.video_format = b.get(3);
    if (b.get(1)) b.get(24);
    const uint32_t w = b.get(14);
    b.get(1);
    const uint32_t h = b.get(14);
    s.display_size = w | h << 16;
    e.pending_status |= kIntSequenceDisplayExt;
  } else if (id == 8 && e.picture_seen) {
    b.get(16);  // f codes
    b.get(2);   // intra DC precision
    e.structure = b.get(2);
    const uint32_t tff = b.get(1);
    b.get(5);
    const uint32_t rff = b.get(1);
    b.get(1);
    const uint32_t pf = b.get(1);
    e.picture_word |= e.structure << 7 | tff << 9 | rff << 12 | pf << 13;
  } else if (id == 7 && e.picture_seen) {
    // As many frame-centre offsets as the picture's fields and repeats.
    const uint32_t rff = (e.picture_word >> 12) & 1u, tff = (e.picture_word >> 9) & 1u;
    uint32_t count;
    if (s.progressive_sequence) {
      count = rff ? (tff ? 3 : 2) : 1;
    } else {
      count = e.structure != 3 ? 1 : rff ? 3 : 2;
    }
    uint32_t k = 0;
    for (; k < count && b.has(34); ++k) {
      const uint32_t h = b.get(16);
      b.get(1);
      const uint32_t v = b.get(16);
      b.get(1);
      e.centre[k] = h | v << 16;
    }
    e.centre_count = k;
    e.picture_word = (e.picture_word & ~(3u << 26)) | k << 26;
    e.pending_status |= kIntPictureDisplayExt;
  }
  // Extension data the host selected (+0x74: a byte 0x80 | id per selector).
  const uint32_t selectors = reg(d, kRegExtensionSelect);
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t sel = (selectors >> (8 * k)) & 0xFFu;
    if ((sel & 0x80u) && (sel & 0xFu) == id) {
      push_user_data(d, k, p, n);
      break;
    }
  }
}

void picture_header(Engine& e, Bits b) {
  reset_picture(e);
  e.picture_seen = 1;
  e.temporal_reference = b.get(10);
  e.picture_type = b.get(3);
  e.structure = 3;
  e.picture_word = e.picture_type << 2 | e.temporal_reference << 16;
  e.user_level = 2;
}

// The header of the start code at `open_at` is complete: it runs to `end`.
void close_header(Decoder& d, uint32_t end) {
  Engine& e = d.engine;
  if (e.open_at < 0) return;
  const uint32_t from = static_cast<uint32_t>(e.open_at) + 4;
  const uint8_t* p = e.unit + from;
  const uint32_t n = end > from ? end - from : 0;
  const uint32_t code = e.open_code;
  e.open_at = -1;
  switch (code) {
    case 0xB3: sequence_header(e, Bits{p, n}); break;
    case 0xB5: extension(d, p, n); break;
    case 0xB8: {
      Bits b{p, n};
      const uint32_t time_code = b.get(25), closed = b.get(1), broken = b.get(1);
      e.seq.gop = time_code << 7 | broken << 1 | closed;
      e.pending_status |= kIntGop;
      e.user_level = 1;
      break;
    }
    case 0xB2: {
      // User data of the level it follows, when the host collects that level.
      const uint32_t mask = reg(d, kRegControl) & 0x1Fu;
      if (mask & (1u << e.user_level)) push_user_data(d, 5 + e.user_level, p, n);
      break;
    }
    case 0x00: picture_header(e, Bits{p, n}); break;
    case 0xB7: e.pending_status |= kIntSequenceEnd; break;
    default: break;
  }
}

uint32_t sequence_word(const StreamHeaders& s) {
  if (!s.extension_seen) {
    // MPEG-1: read as main profile at main level, 4:2:0, progressive.
    return s.aspect | s.rate_code << 4 | 0x48u << 16 | 1u << 24 | 1u << 26;
  }
  return s.aspect | s.rate_code << 4 | (s.size_ext & 0x7Fu) << 8 | (s.profile & 0xFFu) << 16 | (s.chroma & 3u) << 24 |
         (s.progressive_sequence & 1u) << 26;
}

// The picture's headers are out: registers, the log and its interrupt.
bool raise_header(Decoder& d) {
  Engine& e = d.engine;
  if (pending(d, kIntPictureHeader)) return false;
  // The element's read position stands kPrefetch bytes past the parser.
  const uint64_t target = e.ready_raw + kPrefetch;
  while (e.raw_read < target) {
    const uint64_t want = target - e.raw_read;
    if (read_input(d, want < kInputBytes ? static_cast<uint32_t>(want) : kInputBytes) == 0) return false;
  }
  e.header_ready = 0;
  const StreamHeaders& s = e.seq;
  mpeg::MpegHeaders h{};
  h.sequence = sequence_word(s);
  h.sequence_ext = s.video_format << 24;
  h.picture = e.picture_word;
  h.picture98 = 0;
  h.coded_size = (s.width & 0x3FFFu) | (s.height & 0x3FFFu) << 16;
  h.display_size = s.display_size;
  h.sequence_a4 = s.bit_rate;
  h.sequence_a8 = s.vbv;
  h.gop = s.gop;
  for (uint32_t k = 0; k < 3; ++k) h.centre[k] = e.centre[k];
  const uint32_t words[] = {h.sequence,    h.sequence_ext, h.picture, h.picture98, h.coded_size, h.display_size,
                            h.sequence_a4, h.sequence_a8,  h.gop,     h.centre[0], h.centre[1],  h.centre[2]};
  for (uint32_t k = 0; k < sizeof words / sizeof words[0]; ++k) set_reg(d, kRegSequence + 4 * k, words[k]);
  const uint32_t status = reg(d, kRegStatus);
  const bool mpeg1 = s.sequence_seen && !s.extension_seen;
  set_reg(d, kRegStatus, mpeg1 ? status | kStatusMpeg1 : status & ~kStatusMpeg1);
  uint32_t bits = e.pending_status | kIntPictureHeader;
  if (e.header_errors) {
    set_reg(d, kRegDecodeErrors, reg(d, kRegDecodeErrors) | e.header_errors);
    e.header_errors = 0;
    bits |= kIntDecodeError;
  }
  set_reg(d, kRegMacroblocks, 0);
  e.pending_status = 0;
  if (d.log_count < kLogEntries) {
    PictureLogEntry& l = d.log[d.log_count];
    l = PictureLogEntry{};
    l.status = bits;
    l.picture_word = h.picture;
    l.pts_latched = (reg(d, kRegPtsFlags) >> 7) & 1u;
    l.pts = uint64_t{reg(d, kRegPts)} << 1 | ((reg(d, kRegPtsExtra) >> 29) & 1u);
    l.raw_position = static_cast<uint32_t>(e.ready_raw);
    l.regs = h;
  }
  ++d.log_count;
  ++d.stats.pictures;
  e.phase = kWaitOrder;
  e.ordered = 0;
  e.raise_bits |= bits;
  return true;
}

// The picture is ordered and complete: decode, store, report, and go on
// with the unit that follows it at `end`.
void finish_picture(Decoder& d, uint32_t end) {
  Engine& e = d.engine;
  const uint32_t order = e.order;
  const bool dropped = (order & kOrderDrop) != 0;
  uint32_t errors = 0;
  bool stored = false;
  if (!(dropped && e.picture_type == 3)) {
    // Anchors are decoded even when dropped: later pictures predict from them.
    codec::VideoFrame f;
    int r = codec::video_decode(d.index, e.epoch, e.unit, end, &f);
    if (f.errors & codec::kVideoInvalidData) errors |= kErrSliceData;
    if (f.errors & (codec::kVideoConcealed | codec::kVideoSlicesLost)) errors |= kErrConcealed;
    if (f.errors & codec::kVideoMissingReference) errors |= kErrReference;
    if (r < 0) errors |= kErrNotDecoded;
    if (r <= 0 && e.structure == 3) {
      // A frame that gave no picture (its slices lost, nothing decodable):
      // concealed by the picture decoded last.
      errors |= kErrNotDecoded | kErrConcealed;
      if (codec::video_last(d.index, &f)) r = 1;
    }
    if (r == 1) {
      ++d.stats.decoded;
      if (!dropped) {
        const mpeg::MpegPicture pic{f.width, f.height, f.plane[0], f.plane[1], f.plane[2]};
        uint32_t crc = 0;
        stored = store_picture(d, order, pic, f.stride[0], f.stride[1], &crc);
        if (stored) {
          ++d.stats.stored;
          if (d.log_count > 0 && d.log_count <= kLogEntries) {
            d.log[d.log_count - 1].stored = 1;
            notify_stored(d, d.log_count - 1);
          }
        }
        set_reg(d, kRegCrc, crc);
      }
      const uint32_t mbs = ((f.width + 15) / 16) * ((f.height + 15) / 16);
      set_reg(d, kRegMacroblocks, (mbs & 0x7FFFu) << 8);
    }
  }
  set_reg(d, kRegDecodeErrors, reg(d, kRegDecodeErrors) | errors);
  if (errors) ++e.progress_errors;
  if (d.log_count > 0 && d.log_count <= kLogEntries) {
    PictureLogEntry& l = d.log[d.log_count - 1];
    l.order = order;
    l.errors = errors;
    l.stored = stored ? 1 : 0;
  }
  const uint32_t decode_bits = kIntPictureDecoded | (errors ? kIntDecodeError : 0u);
  if (d.log_count > 0 && d.log_count <= kLogEntries) d.log[d.log_count - 1].decode_status = decode_bits;
  e.raise_bits |= decode_bits;
  cut(e, end);
  reset_picture(e);
  e.phase = kHeaders;
}

// The ordered picture ends at unit byte `at`: its decode takes the engine's
// time for its macroblocks.
void picture_ends(Engine& e, uint32_t at) {
  e.end_found = 1;
  e.picture_end = at;
  const uint64_t mbs = uint64_t{(e.seq.width + 15) / 16} * ((e.seq.height + 15) / 16);
  const uint64_t from = e.start_ns > pc::now_ns() ? e.start_ns : pc::now_ns();
  e.due_ns = from + mbs * kNsPerMacroblock;
}

// One step of the engine; false when it must wait.
bool step(Decoder& d) {
  Engine& e = d.engine;
  switch (e.phase) {
    case kIdle: return false;
    case kWaitOrder:
      if (!e.ordered || held(d) || pending(d, kIntPictureDecoded)) return false;
      e.phase = kPicture;
      e.end_found = 0;
      if (e.start_ns < pc::now_ns()) e.start_ns = pc::now_ns();
      if (e.slices_missing) picture_ends(e, e.picture_end);
      return true;
    case kPicture:
      if (!e.end_found) break;
      // The decode takes its time on the board clock.
      if (pc::now_ns() < e.due_ns) return false;
      finish_picture(d, e.picture_end);
      return true;
    case kHeaders:
      if (e.header_ready) return raise_header(d);
      break;
    default: break;
  }
  const int32_t found = find_start(d);
  if (found < 0) {
    if (e.overflow) {
      // A picture larger than the buffer: dropped, and the engine looks for
      // the next sequence header.
      e.overflow = 0;
      clear_unit(e);
      e.header_errors |= kErrOverflow;
      ++e.progress_errors;
      e.phase = kSeekSequence;
      ++e.epoch;
      return true;
    }
    return false;
  }
  const uint32_t at = static_cast<uint32_t>(found);
  const uint32_t code = e.unit[at + 3];
  latch_marks(d, at + 4);
  if (e.phase == kSeekSequence) {
    if (code != 0xB3) {
      if (code == 0x00) ++e.progress_errors;  // a picture lost to the search
      cut(e, at + 1);
      return true;
    }
    cut(e, at);
    reset_picture(e);
    e.phase = kHeaders;
    e.open_at = 0;
    e.open_code = 0xB3;
    e.scan = 4;
    return true;
  }
  if (e.phase == kHeaders) {
    close_header(d, at);
    e.scan = at + 4;
    if (is_slice(code)) {
      if (!e.picture_seen) return true;  // slices without a picture: passed over
      e.open_at = static_cast<int32_t>(at);
      e.open_code = code;
      e.header_ready = 1;
      e.ready_raw = raw_of(e, at + 4);
      raise_header(d);  // or, without its prefetch yet, at a later run
      return true;
    }
    e.open_at = static_cast<int32_t>(at);
    e.open_code = code;
    if (e.picture_seen && code != 0xB5 && code != 0xB2) {
      // A picture whose slices never came (lost, or zeros in their place):
      // its header is out all the same, and the picture ends here.
      e.slices_missing = 1;
      e.picture_end = at;
      e.header_ready = 1;
      e.ready_raw = raw_of(e, at + 4);
      raise_header(d);
    }
    return true;
  }
  // Ordered: the picture runs to the next start code that is no slice; its
  // decode then takes the engine's time for its macroblocks.
  if (is_slice(code)) {
    e.scan = at + 4;
    return true;
  }
  picture_ends(e, at);
  return true;
}

}  // namespace

uint32_t phys(const Decoder& d, uint32_t offset) { return kRegWindowPhys + d.block + offset; }

void engine_reset(Decoder& d) {
  Engine& e = d.engine;
  const uint32_t epoch = e.epoch + 1;
  std::memset(&e, 0, sizeof e);
  e.epoch = epoch;
  e.phase = kIdle;
  clear_unit(e);
}

void engine_start(Decoder& d) {
  Engine& e = d.engine;
  if (e.phase != kIdle) return;
  e.phase = kSeekSequence;
  ++e.epoch;
  e.wake = 1;
}

void engine_search_sequence(Decoder& d) {
  Engine& e = d.engine;
  if (e.phase == kIdle) return;
  clear_unit(e);
  e.pending_status = 0;
  e.phase = kSeekSequence;
  ++e.epoch;
  e.wake = 1;
}

void engine_flush_input(Decoder& d) {
  Engine& e = d.engine;
  e.raw_taken += e.in_len;
  e.in_len = 0;
  e.pes_state = kPesSync;
  e.pes_left = 0;
  clear_unit(e);
  e.pending_status = 0;
  if (e.phase != kIdle) {
    e.phase = kSeekSequence;
    ++e.epoch;
  }
}

void engine_order(Decoder& d, uint32_t buffer_control) {
  Engine& e = d.engine;
  if (e.phase != kWaitOrder || !(buffer_control & kBufferDecode)) return;
  e.ordered = 1;
  e.order = buffer_control;
  if (d.log_count > 0 && d.log_count <= kLogEntries) d.log[d.log_count - 1].order = buffer_control;
  e.start_ns = pc::now_ns();
  e.wake = 1;
}

uint64_t engine_next_event(const Decoder& d) {
  const Engine& e = d.engine;
  if (e.phase == kIdle || !engine_reads_stream(d)) return UINT64_MAX;
  if (e.wake) return pc::now_ns();
  if (e.phase == kPicture && e.end_found) return e.due_ns;
  return UINT64_MAX;
}

bool engine_reads_stream(const Decoder& d) {
  const uint32_t c = connection(d);
  return (reg(d, kRegControl) & kControlEnable) && !(reg(d, kRegControl) & kControlReset) && c != 0 &&
         c != kEmergencyConnection;
}

uint32_t engine_run(Decoder& d) {
  Engine& e = d.engine;
  e.wake = 0;
  e.more = 0;
  if (engine_reads_stream(d)) {
    for (int steps = 0; step(d);) {
      if (++steps == 100000) {
        e.more = 1;  // a bound on one run: the rest waits for the next
        break;
      }
    }
  }
  // Progress: element bytes in units of 8, and damaged pictures.
  if (e.progress_bytes >= 8 || e.progress_errors) {
    const uint32_t v = reg(d, kRegProgress);
    uint32_t units = (v & 0xFFFFu) + e.progress_bytes / 8;
    uint32_t errs = ((v >> 16) & 0x7FFFu) + e.progress_errors;
    e.progress_bytes %= 8;
    e.progress_errors = 0;
    set_reg(d, kRegProgress, (units > 0xFFFFu ? 0xFFFFu : units) | (errs > 0x7FFFu ? 0x7FFFu : errs) << 16);
  }
  const uint32_t bits = e.raise_bits;
  e.raise_bits = 0;
  return bits;
}

}  // namespace mpeg_engine
}  // namespace chip
