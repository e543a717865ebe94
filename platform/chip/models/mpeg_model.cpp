/*
 * Plays the register side of the two MPEG decoder blocks: hooks on their registers count down
 * resets and flushes, raise interrupt bits and hand out progress and user data. Each hook gets its
 * Decoder as context, and mpeg_model_install must run first because it sets the block offsets the
 * other functions build addresses from. With the emergency stream routed to it, a decoder reacts
 * to its registers on its own; with another stream, a test supplies headers, time stamps, events
 * and pictures through the mpeg_model functions. Those ignore a decoder number other than 0 and 1.
 */
#include "platform/chip/models/mpeg_model.h"

#include <cstring>

#include "hwaccess/uapi/vyr_vdc.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/intc_model.h"

namespace chip {
namespace {

constexpr uint32_t kFifoPackets = 64;
constexpr uint32_t kFifoBytes = 4096;
constexpr uint32_t kEmergencyConnection = 1;
// Holds the connection of decoder 0 in bits 0-6 and that of decoder 1 in bits 8-14.
constexpr uint32_t kStreamRoute = 0x3428;

// reset_reads and settle_reads are the configured lengths; reset_left and busy_left are the
// running countdowns, loaded from them at a reset and at a flush.
struct Decoder {
  uint32_t block;
  uint32_t reset_reads;
  uint32_t settle_reads;
  bool writes_picture;
  uint32_t reset_left;  // reads of +0x40 still to see the reset bit
  uint32_t busy_left;   // reads of +0x44 still to see the engine busy
  MpegModelStats stats;
  // The user-data FIFO.
  uint32_t packets[kFifoPackets];
  // packets[0] is the oldest packet word. The bytes of all packets lie in one run without borders,
  // so only the packet words tell where one ends.
  uint32_t packet_count;
  uint8_t bytes[kFifoBytes];
  uint32_t byte_count;
  uint32_t byte_read;  // bytes read out of `bytes`
};

// Model state (kernel-shared, like every global of the chip model); the
// hooks run under the chip's lock.
Decoder g_dec[2];

uint32_t phys(const Decoder& d, uint32_t offset) { return kRegWindowPhys + d.block + offset; }

Decoder* decoder(int n) { return n == 0 || n == 1 ? &g_dec[n] : nullptr; }

// Answers 1 and counts the read while reads are left, then 0: a countdown of 3 gives 1, 1, 1, 0.
// kMpegNever is not decremented, so it does not run out.
uint32_t countdown_read(uint32_t* left, uint32_t* stat) {
  if (*left == 0) return 0;
  ++*stat;
  if (*left != kMpegNever) --*left;
  return 1;
}

uint32_t control_read(void* ctx, uint32_t, uint32_t* stored) {
  Decoder& d = *static_cast<Decoder*>(ctx);
  if (*stored & vyrvdc::kControlReset) {
    // Reset reads have no statistic, hence the throwaway counter. When the countdown is over the
    // whole word goes to 0, the enable bit included, so the engine has to be enabled again after a
    // reset.
    uint32_t unused = 0;
    if (!countdown_read(&d.reset_left, &unused)) *stored = 0;  // out of reset
  }
  return *stored;
}

// Whether the stream controller routes the emergency stream to the decoder.
bool reads_emergency(const Decoder& d) {
  const uint32_t route = peek(kRegWindowPhys + kStreamRoute);
  const uint32_t shift = d.block == vyrvdc::block(1) ? 8 : 0;
  return ((route >> shift) & 0x7Fu) == kEmergencyConnection;
}

void control_write(void* ctx, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  Decoder& d = *static_cast<Decoder*>(ctx);
  uint32_t before = *stored;
  *stored = merge(before, value, mask);
  if (*stored & vyrvdc::kControlReset) {
    ++d.stats.resets;
    d.reset_left = d.reset_reads;
    if (d.reset_left == 0) *stored = 0;
    // Returns before the start check: an enable bit written together with the reset starts
    // nothing.
    return;
  }
  // Only the change from 0 to 1 is a start; rewriting the register of a running engine is not.
  if (!(before & vyrvdc::kControlEnable) && (*stored & vyrvdc::kControlEnable)) {
    ++d.stats.starts;
    if (reads_emergency(d)) intc_set_status(d.block + vyrvdc::kRegIntStatus, vyrvdc::kIntStarted);
  }
}

uint32_t status_read(void* ctx, uint32_t, uint32_t* stored) {
  Decoder& d = *static_cast<Decoder*>(ctx);
  return countdown_read(&d.busy_left, &d.stats.busy_reads) ? *stored | vyrvdc::kStatusBusy
                                                           : *stored & ~vyrvdc::kStatusBusy;
}

void fifo_write(void* ctx, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  Decoder& d = *static_cast<Decoder*>(ctx);
  *stored = merge(*stored, value, mask);
  // Looks at the bits being written, not at the merged word, so a flush bit left over in the
  // register does not restart the countdown.
  if (value & mask & 0x100u) d.busy_left = d.settle_reads;
}

// The emergency picture's luma, 32 x 16, at its tiled places.
void write_test_picture(const Decoder& d, uint32_t buffer) {
  const uint32_t config = peek(phys(d, vyrvdc::kRegConfig));
  const uint32_t luma = peek(phys(d, vyrvdc::kRegLumaBase));
  if (luma == 0) return;  // no frame store programmed
  // The frame stores lie one after another: with 0x4000 luma bytes each, buffer 1 begins 0x4000
  // above the luma base.
  const uint32_t base = luma + buffer * vyrvdc::config_luma_bytes(config);
  const uint32_t pitch = vyrvdc::config_pitch(config);
  const bool kind_a = (config & vyrvdc::kConfigTilingA) != 0;
  for (uint32_t y = 0; y < 16; ++y) {
    const uint32_t word = y < 8 ? vyrvdc::kTestPictureTop : vyrvdc::kTestPictureBottom;
    for (uint32_t x = 0; x < 32; x += 4) {
      // A store outside the chip's memory takes nothing.
      if (uint8_t* at = kernel_view(vyrvdc::tile_address(base, x, y, pitch, 0, kind_a), 4)) std::memcpy(at, &word, 4);
    }
  }
}

void buffer_control_write(void* ctx, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  Decoder& d = *static_cast<Decoder*>(ctx);
  *stored = merge(*stored, value, mask);
  // The merged word is tested, and an order given while the engine is stopped is not remembered
  // for its later start.
  if (!(*stored & vyrvdc::kBufferDecode) || !(peek(phys(d, vyrvdc::kRegControl)) & vyrvdc::kControlEnable)) return;
  if (!reads_emergency(d)) return;  // the test's stream: the test tells what it decodes
  ++d.stats.test_decodes;
  // The decode is counted and its done bit raised even when the picture is not written. An order
  // of 0x1104 names buffer 1.
  if (d.writes_picture) write_test_picture(d, (*stored >> 8) & 0xFu);
  intc_set_status(d.block + vyrvdc::kRegIntStatus, vyrvdc::kIntTestDone);
}

// One line of a tiled plane: its bytes go in runs that stay inside a tile
// line of 32 bytes (the tiling keeps bits 0-4 of an address).
void store_line(uint32_t base, uint32_t line, uint32_t pitch, uint32_t swap, bool kind_a, const uint8_t* bytes,
                uint32_t count) {
  for (uint32_t x = 0; x < count; x += 32) {
    // A line of 40 bytes goes as a run of 32 and one of 8, each with its own tiled address.
    const uint32_t run = count - x < 32 ? count - x : 32;
    if (uint8_t* at = kernel_view(vyrvdc::tile_address(base, x, line, pitch, swap, kind_a), run))
      std::memcpy(at, bytes + x, run);
  }
}

// Reading takes the counts away, so a caller has to add up what it reads.
uint32_t progress_read(void*, uint32_t, uint32_t* stored) {
  uint32_t v = *stored;
  *stored = 0;
  return v;
}

void ignore(void*, uint32_t, uint32_t*, uint32_t, uint32_t) {}

uint32_t packet_read(void* ctx, uint32_t, uint32_t*) {
  Decoder& d = *static_cast<Decoder*>(ctx);
  // 0 can stand for an empty FIFO because a push refuses a count of 0, which keeps every queued
  // word nonzero.
  if (d.packet_count == 0) return 0;
  const uint32_t word = d.packets[0];
  std::memmove(d.packets, d.packets + 1, (d.packet_count - 1) * sizeof d.packets[0]);
  --d.packet_count;
  return word;
}

// Rounds up to whole words: 13 unread bytes are 4 words.
uint32_t data_words(const Decoder& d) { return (d.byte_count - d.byte_read + 3) / 4; }

uint32_t data_read(void* ctx, uint32_t, uint32_t*) {
  Decoder& d = *static_cast<Decoder*>(ctx);
  uint32_t word = 0;
  // The first byte goes to bits 0-7. A word may span two packets, and missing bytes at the end of
  // the data read as 0.
  for (uint32_t k = 0; k < 4 && d.byte_read < d.byte_count; ++k) word |= uint32_t{d.bytes[d.byte_read++]} << (8 * k);
  // Space of bytes already read comes back only here, when the last one is taken, or at a flush.
  if (d.byte_read == d.byte_count) d.byte_read = d.byte_count = 0;
  return word;
}

// Packet words and bytes go together, since a packet word without its bytes would misplace the
// packets after it.
void empty_fifo(Decoder& d) { d.packet_count = d.byte_count = d.byte_read = 0; }

uint32_t level_read(void* ctx, uint32_t, uint32_t*) { return data_words(*static_cast<Decoder*>(ctx)); }

void level_write(void* ctx, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = merge(*stored, value, mask);
  if (value & mask & 0x10000u) empty_fifo(*static_cast<Decoder*>(ctx));
}

}  // namespace

void mpeg_model_install() {
  for (int n = 0; n < 2; ++n) {
    Decoder& d = g_dec[n];
    d = {};
    // Must precede the set_behaviour calls, as phys adds this offset.
    d.block = vyrvdc::block(static_cast<uint32_t>(n));
    d.reset_reads = 2;
    d.settle_reads = 3;
    d.writes_picture = true;
    set_behaviour(phys(d, vyrvdc::kRegControl), control_read, control_write, &d);
    set_behaviour(phys(d, vyrvdc::kRegStatus), status_read, nullptr, &d);
    set_behaviour(phys(d, vyrvdc::kRegFifo), nullptr, fifo_write, &d);
    set_behaviour(phys(d, vyrvdc::kRegBufferControl), nullptr, buffer_control_write, &d);
    set_behaviour(phys(d, vyrvdc::kRegProgress), progress_read, ignore, &d);
    set_behaviour(phys(d, vyrvdc::kRegUserDataPacket), packet_read, ignore, &d);
    set_behaviour(phys(d, vyrvdc::kRegUserData), data_read, ignore, &d);
    set_behaviour(phys(d, vyrvdc::kRegUserDataLevel), level_read, level_write, &d);
  }
}

// Takes effect at the next reset; a countdown already running keeps its length. The settle reads
// below work the same way with the next flush.
void mpeg_model_set_reset_reads(int n, uint32_t reads) {
  if (Decoder* d = decoder(n)) d->reset_reads = reads;
}

void mpeg_model_set_settle_reads(int n, uint32_t reads) {
  if (Decoder* d = decoder(n)) d->settle_reads = reads;
}

void mpeg_model_set_test_picture(int n, bool writes) {
  if (Decoder* d = decoder(n)) d->writes_picture = writes;
}

void mpeg_model_add_progress(int n, uint32_t units, uint32_t errors) {
  Decoder* d = decoder(n);
  if (!d) return;
  uint32_t v = peek(phys(*d, vyrvdc::kRegProgress));
  uint32_t u = (v & 0xFFFFu) + units;
  uint32_t e = ((v >> 16) & 0x7FFFu) + errors;
  // Each sum is held at its field's maximum so that it cannot spill into the neighbouring field:
  // 100 + 0xFFF0 units is 0x10054 and is stored as 0xFFFF. The write hook ignores writes, hence
  // the poke.
  poke(phys(*d, vyrvdc::kRegProgress), (u > 0xFFFFu ? 0xFFFFu : u) | (e > 0x7FFFu ? 0x7FFFu : e) << 16);
}

MpegModelStats mpeg_model_stats(int n) {
  Decoder* d = decoder(n);
  return d ? d->stats : MpegModelStats{};
}

void mpeg_model_set_headers(int n, const MpegHeaders& h) {
  Decoder* d = decoder(n);
  if (!d) return;
  // The order here is the register order: word k goes to kRegSequence + 4 * k, so an entry
  // inserted in the middle moves all that follow.
  const uint32_t words[] = {h.sequence,     h.sequence_ext, h.picture,     h.picture98, h.coded_size, h.display_size,
                            h.sequence_a4, h.sequence_a8,  h.gop,         h.centre[0], h.centre[1], h.centre[2]};
  for (uint32_t k = 0; k < sizeof words / sizeof words[0]; ++k) poke(phys(*d, vyrvdc::kRegSequence + 4 * k), words[k]);
}

void mpeg_model_set_pts(int n, bool latched, uint64_t pts) {
  Decoder* d = decoder(n);
  if (!d) return;
  const uint32_t flags = peek(phys(*d, vyrvdc::kRegPtsFlags));
  poke(phys(*d, vyrvdc::kRegPtsFlags), latched ? flags | 0x80u : flags & ~0x80u);
  // A PTS has 33 bits: bits 1-32 go here and bit 0 to bit 29 of the extra register. 0x123456789
  // gives 0x91A2B3C4 and 1.
  poke(phys(*d, vyrvdc::kRegPts), static_cast<uint32_t>(pts >> 1));
  const uint32_t extra = peek(phys(*d, vyrvdc::kRegPtsExtra)) & ~(1u << 29);
  poke(phys(*d, vyrvdc::kRegPtsExtra), extra | static_cast<uint32_t>(pts & 1u) << 29);
}

void mpeg_model_set_errors(int n, uint32_t errors) {
  if (Decoder* d = decoder(n)) poke(phys(*d, vyrvdc::kRegDecodeErrors), errors);
}

void mpeg_model_set_crc(int n, uint32_t crc) {
  if (Decoder* d = decoder(n)) poke(phys(*d, vyrvdc::kRegCrc), crc);
}

void mpeg_model_set_mpeg1(int n, bool mpeg1) {
  Decoder* d = decoder(n);
  if (!d) return;
  const uint32_t v = peek(phys(*d, vyrvdc::kRegStatus));
  poke(phys(*d, vyrvdc::kRegStatus), mpeg1 ? v | vyrvdc::kStatusMpeg1 : v & ~vyrvdc::kStatusMpeg1);
}

// Everything is checked before anything changes, so a refused packet leaves the FIFO as it was.
// The count must fit 11 bits.
bool mpeg_model_push_user_data(int n, uint32_t kind, const uint8_t* bytes, uint32_t count) {
  Decoder* d = decoder(n);
  if (!d || count == 0 || count > 0x7FFu || d->packet_count >= kFifoPackets || d->byte_count + count > kFifoBytes)
    return false;
  // 10 bytes of kind 6 make 0x30000A.
  d->packets[d->packet_count++] = count | (kind & 0xFu) << 19;
  std::memcpy(d->bytes + d->byte_count, bytes, count);
  d->byte_count += count;
  return true;
}

uint32_t mpeg_model_user_packets(int n) {
  Decoder* d = decoder(n);
  return d ? d->packet_count : 0;
}

uint32_t mpeg_model_user_bytes(int n) {
  Decoder* d = decoder(n);
  return d ? d->byte_count - d->byte_read : 0;
}

void mpeg_model_raise(int n, uint32_t bits) {
  if (Decoder* d = decoder(n)) intc_set_status(d->block + vyrvdc::kRegIntStatus, bits);
}

bool mpeg_model_decode(int n, const MpegPicture& picture) {
  Decoder* d = decoder(n);
  if (!d) return false;
  const uint32_t order = peek(phys(*d, vyrvdc::kRegBufferControl));
  if (!(order & vyrvdc::kBufferDecode)) return false;
  // Raised ahead of the checks below, so a dropped or oversized picture ends its decode too; false
  // then means only that it was not stored in full.
  intc_set_status(d->block + vyrvdc::kRegIntStatus, vyrvdc::kIntPictureDecoded);
  const uint32_t config = peek(phys(*d, vyrvdc::kRegConfig));
  const uint32_t luma = peek(phys(*d, vyrvdc::kRegLumaBase));
  const uint32_t chroma = peek(phys(*d, vyrvdc::kRegChromaBase));
  const uint32_t pitch = vyrvdc::config_pitch(config);
  // The low seven bits of the config count rows of 16 lines: 6 means 96 lines.
  const uint32_t lines = (config & 0x7Fu) * 16u;
  const uint32_t w = picture.width, h = picture.height;
  // Bit 3 of the order drops the picture. The size limits keep a stored picture from running into
  // the next buffer.
  if ((order & 8u) || luma == 0 || w == 0 || h == 0 || w > pitch || h > lines) return false;
  const bool kind_a = (config & vyrvdc::kConfigTilingA) != 0;
  const uint32_t buffer = (order >> 8) & 0xFu;
  const bool half = (order & (3u << 24)) == 0;
  for (uint32_t r = 0; r < h; ++r) store_line(luma, buffer * lines + r, pitch, 0, kind_a, picture.y + r * w, w);
  // Odd sizes round up, so the last column and line still have chroma.
  const uint32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
  uint8_t pairs[2 * 2048];
  if (2 * cw > sizeof pairs) return false;
  for (uint32_t r = 0; r < ch; ++r) {
    for (uint32_t k = 0; k < cw; ++k) {
      pairs[2 * k] = picture.cr[r * cw + k];
      pairs[2 * k + 1] = picture.cb[r * cw + k];
    }
    // Full buffers share a chroma area in pairs, the even one on even lines and the odd one on odd
    // lines; a half buffer uses consecutive lines. With 96 lines, buffer 1 gets 1, 3, 5 and half
    // buffer 2 gets 96, 97, 98.
    const uint32_t line = (buffer >> 1) * lines + (half ? r : 2 * r + (buffer & 1u));
    store_line(chroma, line, pitch, 1, kind_a, pairs, 2 * cw);
  }
  return true;
}

}  // namespace chip
