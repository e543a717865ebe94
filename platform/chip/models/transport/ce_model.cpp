// The cipher engine: banked entry registers, the engine control with its
// busy bit, and AES-128 CTR runs between two stream elements.
#include "platform/chip/models/transport/ce_model.h"

#include <cstring>

#include "platform/chip/chip.h"
#include "platform/chip/models/system/pll_model.h"
#include "platform/chip/models/system/strmif_model.h"

namespace chip::ce {
namespace {

constexpr uint32_t kEntries = 4;
constexpr uint32_t kStart = 1u << 31;
constexpr uint32_t kReset = 1u << 30;
constexpr uint32_t kStopRequest = 1u << 31;
constexpr uint32_t kCountMask = 0x0FFFFFFF;
// Upper bound of one read from the input, and so the size of the buffer that holds ciphered bytes
// until the output takes them.
constexpr uint32_t kPiece = 4096;

// ---- AES-128 (FIPS-197) ----

struct Tables {
  uint8_t sbox[256];
};

// Multiplies by x in GF(2^8). A set top bit would overflow the byte, so the field polynomial is
// folded back in: 0x80 becomes 0x1B, while 0x40 simply becomes 0x80.
uint8_t xtime(uint8_t a) { return static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0)); }

uint8_t gmul(uint8_t a, uint8_t b) {
  uint8_t p = 0;
  for (; b; b >>= 1, a = xtime(a)) {
    if (b & 1) p ^= a;
  }
  return p;
}

uint8_t rotl8(uint8_t x, int n) { return static_cast<uint8_t>((x << n) | (x >> (8 - n))); }

// The S-box from its definition: the multiplicative inverse in GF(2^8)
// followed by the affine transformation.
Tables make_tables() {
  Tables t{};
  for (int x = 0; x < 256; ++x) {
    uint8_t inv = 0;
    // Zero has no inverse, so the test on x skips the search and inv stays 0, which makes sbox[0]
    // equal to 0x63.
    for (int y = 1; y < 256 && x; ++y) {
      if (gmul(static_cast<uint8_t>(x), static_cast<uint8_t>(y)) == 1) {
        inv = static_cast<uint8_t>(y);
        break;
      }
    }
    t.sbox[x] = static_cast<uint8_t>(inv ^ rotl8(inv, 1) ^ rotl8(inv, 2) ^ rotl8(inv, 3) ^ rotl8(inv, 4) ^ 0x63);
  }
  return t;
}

const Tables& tables() {
  static const Tables t = make_tables();
  return t;
}

void expand_key(const uint8_t key[16], uint8_t rk[176]) {
  const uint8_t* s = tables().sbox;
  std::memcpy(rk, key, 16);
  uint8_t rcon = 1;
  for (int i = 16; i < 176; i += 4) {
    uint8_t t[4] = {rk[i - 4], rk[i - 3], rk[i - 2], rk[i - 1]};
    // Each fourth word gets the rotated, substituted word and the round constant; rcon doubles in
    // the field, so after 0x80 it goes on with 0x1B.
    if (i % 16 == 0) {
      const uint8_t first = t[0];
      t[0] = static_cast<uint8_t>(s[t[1]] ^ rcon);
      t[1] = s[t[2]];
      t[2] = s[t[3]];
      t[3] = s[first];
      rcon = xtime(rcon);
    }
    for (int k = 0; k < 4; ++k) rk[i + k] = static_cast<uint8_t>(rk[i - 16 + k] ^ t[k]);
  }
}

void encrypt_block(const uint8_t rk[176], const uint8_t in[16], uint8_t out[16]) {
  const uint8_t* s = tables().sbox;
  uint8_t st[16];
  for (int i = 0; i < 16; ++i) st[i] = static_cast<uint8_t>(in[i] ^ rk[i]);
  for (int round = 1; round <= 10; ++round) {
    // SubBytes and ShiftRows: row r (bytes r, r + 4, ...) turns left by r.
    uint8_t t[16];
    for (int c = 0; c < 4; ++c) {
      // The state is stored by columns, so the source column is (c + r) % 4: row 1 of column 3
      // comes from column 0, which is st[1].
      for (int r = 0; r < 4; ++r) t[r + 4 * c] = s[st[r + 4 * ((c + r) % 4)]];
    }
    // The last round has no MixColumns step; running it there would give a different cipher text.
    if (round < 10) {
      for (int c = 0; c < 4; ++c) {
        uint8_t* a = t + 4 * c;
        const uint8_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
        a[0] = static_cast<uint8_t>(xtime(a0) ^ xtime(a1) ^ a1 ^ a2 ^ a3);
        a[1] = static_cast<uint8_t>(a0 ^ xtime(a1) ^ xtime(a2) ^ a2 ^ a3);
        a[2] = static_cast<uint8_t>(a0 ^ a1 ^ xtime(a2) ^ xtime(a3) ^ a3);
        a[3] = static_cast<uint8_t>(xtime(a0) ^ a0 ^ a1 ^ a2 ^ xtime(a3));
      }
    }
    for (int i = 0; i < 16; ++i) st[i] = static_cast<uint8_t>(t[i] ^ rk[16 * round + i]);
  }
  std::memcpy(out, st, 16);
}

// ---- Engine state (kernel-shared, changed only in register behaviours,
// which run under the chip's lock) ----

struct Run {
  uint32_t active;
  uint32_t in_element, out_element;
  uint32_t to_read;  // bytes still to take from the input
  uint8_t round_keys[176];
  uint8_t counter[16];
  uint8_t stream[16];  // key stream of the current counter block
  uint32_t stream_used;
  uint8_t pending[kPiece];  // ciphered bytes the output has not taken yet
  uint32_t pending_at, pending_len;
};

uint32_t g_routing[kEntries];
uint32_t g_cipher[kEntries];
Run g_run;
uint32_t g_moved;

uint32_t reg(uint32_t off) { return chip::kRegWindowPhys + off; }
// The mask keeps the entry number within 0 to 3 whatever else the select register holds.
uint32_t selected() { return chip::reg_peek(kLutIndex) & (kEntries - 1); }

void load_block(uint32_t base, uint8_t out[16]) {
  for (uint32_t j = 0; j < 4; ++j) {
    const uint32_t w = chip::reg_peek(base + 4 * j);
    for (uint32_t b = 0; b < 4; ++b) out[4 * j + b] = static_cast<uint8_t>(w >> (24 - 8 * b));
  }
}

// Adds one from the last byte upwards and stops at the first byte that does not wrap to 0. A
// counter ending in 00000000 FFFFFFFF becomes 00000001 00000000; all ones wrap to all zeros.
void next_counter(Run& r) {
  for (int i = 15; i >= 0; --i) {
    if (++r.counter[i] != 0) break;
  }
}

// The position in the key stream lives in the run, so pieces of any length join up. After a piece
// of 20 bytes stream_used is 4, and the next piece goes on with byte 4 of the same block. The
// counter advances only when a further byte is needed after a full block.
void cipher(Run& r, uint8_t* bytes, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    if (r.stream_used == 16) {
      next_counter(r);
      r.stream_used = 0;
    }
    if (r.stream_used == 0) encrypt_block(r.round_keys, r.counter, r.stream);
    bytes[i] ^= r.stream[r.stream_used++];
  }
}

// Moves what the elements allow; the run ends when every byte is out.
void pump() {
  // Ciphered bytes left from an earlier call go out before anything new is read, because the next
  // read overwrites the pending buffer from its start.
  Run& r = g_run;
  if (!r.active) return;
  uint32_t raise[4] = {};
  for (;;) {
    if (r.pending_len) {
      const uint32_t took = chip::strmif::write_client(r.out_element, r.pending + r.pending_at, r.pending_len, raise);
      r.pending_at += took;
      r.pending_len -= took;
      __atomic_store_n(&g_moved, g_moved + took, __ATOMIC_RELEASE);
      // The output is full: the rest stays pending and the run stays active until a later register
      // read pumps again.
      if (r.pending_len) break;
    }
    // Reached only with nothing pending, so the engine goes idle after the last byte is written,
    // not when it has been read.
    if (!r.to_read) {
      r.active = 0;
      break;
    }
    const uint32_t want = r.to_read < kPiece ? r.to_read : kPiece;
    const uint32_t got = chip::strmif::read_client(r.in_element, r.pending, want, raise);
    if (!got) break;
    r.to_read -= got;
    cipher(r, r.pending, got);
    r.pending_at = 0;
    r.pending_len = got;
  }
  // Both clients add to the same array during the loop, and it is handed over once, also when the
  // run stalls.
  chip::strmif::raise_interrupt_points(raise);
}

void start() {
  Run& r = g_run;
  // Cleared before the checks, so a start that is refused also ends a run in progress and leaves
  // zero bytes moved.
  r.active = 0;
  __atomic_store_n(&g_moved, 0u, __ATOMIC_RELEASE);
  const uint32_t e = selected();
  const uint32_t count = chip::reg_peek(kByteCount) & kCountMask;
  const bool aes_ctr = (g_cipher[e] & 7) == 5 && ((g_cipher[e] >> 4) & 7) == 5;
  if (!(chip::pll::peek(kEnginePllRegister) & kEnginePllBit) || !count || !aes_ctr) return;
  uint8_t key[16];
  // The expanded key and the counter are copied into the run, so later writes to the key and IV
  // registers affect the next start, not this one.
  load_block(kKeyBase + 16 * e, key);
  expand_key(key, r.round_keys);
  load_block(kIvBase + 16 * e, r.counter);
  // A routing word of 0x0900000A reads from element 9 and writes to element 10.
  r.in_element = (g_routing[e] >> 24) & 0x7F;
  r.out_element = g_routing[e] & 0x7F;
  r.to_read = count;
  r.stream_used = 0;
  r.pending_at = r.pending_len = 0;
  r.active = 1;
  pump();
}

uint32_t control_value(uint32_t stored) { return (stored & ~kBusy) | (g_run.active ? kBusy : 0); }

// ---- Behaviours ----

uint32_t banked_read(void* ctx, uint32_t, uint32_t*) {
  uint32_t* bank = static_cast<uint32_t*>(ctx);
  return bank[selected()];
}

void banked_write(void* ctx, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  uint32_t* bank = static_cast<uint32_t*>(ctx);
  uint32_t& w = bank[selected()];
  // Merges with the selected entry's word rather than the stored register value, which may come
  // from another entry; a partial write would otherwise mix the two.
  w = chip::merge(w, value, mask);
  *stored = w;
}

uint32_t count_read(void*, uint32_t, uint32_t* stored) {
  // Polling the count also drives the run; there is no thread that moves the bytes.
  pump();
  return *stored;
}

void count_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = chip::merge(*stored, value, mask);
  // Tests the written bits, not the merged value, so a stop bit left in the register by an earlier
  // write does not end a new run when another part is written.
  if (value & mask & kStopRequest) g_run.active = 0;
}

uint32_t control_read(void*, uint32_t, uint32_t* stored) {
  pump();
  *stored = control_value(*stored);
  return *stored;
}

void control_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  const uint32_t v = chip::merge(*stored, value, mask);
  // Reset is handled before start, so a write with both bits drops the old run and begins a new
  // one. The start bit is not stored, so a later partial write cannot merge it back in and start
  // again.
  if (v & kReset) g_run.active = 0;
  if (v & kStart) start();
  *stored = control_value(v & ~kStart);
}

}  // namespace

void install() {
  std::memset(g_routing, 0, sizeof g_routing);
  std::memset(g_cipher, 0, sizeof g_cipher);
  std::memset(&g_run, 0, sizeof g_run);
  g_moved = 0;
  // Builds the S-box now, so the first run does not have to.
  tables();
  chip::set_behaviour(reg(kRouting), banked_read, banked_write, g_routing);
  chip::set_behaviour(reg(kCipherTable), banked_read, banked_write, g_cipher);
  chip::set_behaviour(reg(kByteCount), count_read, count_write, nullptr);
  chip::set_behaviour(reg(kControl), control_read, control_write, nullptr);
}

void aes128_encrypt(const uint8_t key[16], const uint8_t in[16], uint8_t out[16]) {
  uint8_t rk[176];
  expand_key(key, rk);
  encrypt_block(rk, in, out);
}

uint32_t bytes_moved() { return __atomic_load_n(&g_moved, __ATOMIC_ACQUIRE); }

}  // namespace chip::ce
