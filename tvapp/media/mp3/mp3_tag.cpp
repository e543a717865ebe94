// The tag reader. It reads a music file through its own decoder instance
// (the tag context): the tags through the context's word input and ring,
// then the first frames through its frame parser. Its state lives in
// process-wide variables: calls come from the media manager's scan thread,
// one at a time.
#include "tvapp/media/mp3/mp3_tag.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/fs/boardfs.h"
#include "tvapp/media/mp3/mp3_input.h"
#include "tvapp/media/mp3/mpa_internal.h"
#include "tvapp/media/mp3/mpa_math.h"

Mp3ReplayGain g_mp3_replay_gain;

namespace {

constexpr uint32_t kTagRingWrap = 2048;  // words: 8192 bytes for the tag scan
constexpr int kTextChars = 127;
constexpr uint32_t kFrameLoopWords = 3456;
constexpr int kFrameLoopFrames = 3;
constexpr uint32_t kVbrWalkFrames = 32;
constexpr uint32_t kApeItemHeader = 47;
constexpr uint32_t kApeValueWindow = 2048;
constexpr int kApeKeyChars = 43;
constexpr int kAnswerTooLarge = 18;  // a frame larger than the rest of the file

enum class TagKind { kNone, kId3v2, kApe, kId3v1 };

struct TagState {
  TagKind kind;
  bool at_start;        // the tag found begins the file
  uint8_t id3_version;  // ID3v2 major version (2: three-character ids)
  uint8_t id3_flags;
  uint32_t tag_size;  // ID3v2: the header's size; APE: the header's tag size
  char title[kMp3TextBytes], album[kMp3TextBytes], artist[kMp3TextBytes];
  char year[kMp3TextBytes], track[kMp3TextBytes], length[kMp3TextBytes];
  bool has_title, has_album, has_artist;
  uint32_t picture_offset;
  uint8_t id3v1_track;
};

TagState g_tag;
MpegAudioContext g_tag_ctx;

struct ReplayGainTable {
  uint32_t v[1023];
  constexpr ReplayGainTable() : v() {
    for (int s = -511; s <= 511; ++s)
      v[s + 511] = static_cast<uint32_t>(mpa_math::round(8388608.0L * mpa_math::exp2(mpa_math::kLog2Of10 * s / 200)));
  }
};
constexpr ReplayGainTable kReplayGain{};

// Bytes of the file through the tag context's word input and ring. The
// cursor is the context's search position; file offsets follow from the
// offset at which the ring was last emptied.
class TagInput {
 public:
  TagInput(MpegAudioContext* c, long file_size) : c_(c), file_size_(static_cast<uint32_t>(file_size)) {}

  uint32_t offset() const { return origin_file_ + (c_->search_pos - origin_stream_); }
  uint32_t left_in_file() const { return offset() < file_size_ ? file_size_ - offset() : 0; }
  uint32_t buffered() const { return c_->ring_write - c_->search_pos; }

  // The word input reads whole words only: the read starts up to 3 bytes
  // early, so that the words end with the file and its last bytes arrive.
  void seek(uint32_t file_offset) {
    uint32_t early = file_offset < file_size_ ? (4 - (file_size_ - file_offset) % 4) % 4 : 0;
    if (early > file_offset) early = 0;
    uint32_t start = file_offset - early;
    std::fseek(c_->file, static_cast<long>(start), SEEK_SET);
    mpa_DropInput(c_);
    origin_file_ = start;
    origin_stream_ = c_->search_pos;
    if (early && need(early)) c_->search_pos += early;
  }

  // Buffers at least n bytes (at most the ring); false when the file ends first.
  bool need(uint32_t n) {
    while (buffered() < n) {
      if (c_->input_short) return false;
      uint32_t occupied = (c_->ring_write - (c_->search_pos & ~3u)) / 4;
      c_->words_to_read = c_->ring_wrap - occupied;
      if (c_->words_to_read == 0) return false;
      mp3_ReadInput(c_);
      mpa_CopyInput(c_);
    }
    return true;
  }

  uint8_t byte() {
    if (!need(1)) return 0;
    return static_cast<uint8_t>(mpa_RingByte(c_, c_->search_pos++));
  }
  void bytes(uint8_t* out, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) out[i] = byte();
  }
  uint32_t be32() {
    uint8_t b[4];
    bytes(b, 4);
    return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
           (static_cast<uint32_t>(b[2]) << 8) | b[3];
  }
  uint32_t le32() {
    uint8_t b[4];
    bytes(b, 4);
    return (static_cast<uint32_t>(b[3]) << 24) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[1]) << 8) | b[0];
  }
  void skip(uint32_t n) {
    if (n <= buffered()) {
      c_->search_pos += n;
    } else {
      seek(offset() + n);
    }
  }

 private:
  MpegAudioContext* c_;
  uint32_t file_size_;
  uint32_t origin_file_ = 0;
  uint32_t origin_stream_ = 0;
};

uint32_t syncsafe(uint32_t v) {
  return ((v >> 24) & 0x7F) << 21 | ((v >> 16) & 0x7F) << 14 | ((v >> 8) & 0x7F) << 7 | (v & 0x7F);
}

// Decimal value of a text (leading digits, after blanks and a sign).
int32_t decimal(const char* s) { return static_cast<int32_t>(std::strtol(s, nullptr, 10)); }

// UTF-8 text beginning with a multi-byte character is repacked in place as
// big-endian code units, every character taken with the length of the first.
void repack_utf8(char* text) {
  auto* t = reinterpret_cast<uint8_t*>(text);
  int len = 0;
  if ((t[0] & 0xE0) == 0xC0) len = 2;
  else if ((t[0] & 0xF0) == 0xE0) len = 3;
  else if ((t[0] & 0xF8) == 0xF0) len = 4;
  if (!len) return;
  size_t n = std::strlen(text), out = 0;
  for (size_t i = 0; i + static_cast<size_t>(len) <= n; i += static_cast<size_t>(len)) {
    uint32_t cp;
    if (len == 2) cp = (t[i] & 0x1Fu) << 6 | (t[i + 1] & 0x3Fu);
    else if (len == 3) cp = (t[i] & 0x0Fu) << 12 | (t[i + 1] & 0x3Fu) << 6 | (t[i + 2] & 0x3Fu);
    else cp = (t[i] & 0x07u) << 18 | (t[i + 1] & 0x3Fu) << 12 | (t[i + 2] & 0x3Fu) << 6 | (t[i + 3] & 0x3Fu);
    if (len == 4) t[out++] = static_cast<uint8_t>(cp >> 16);
    t[out++] = static_cast<uint8_t>(cp >> 8);
    t[out++] = static_cast<uint8_t>(cp);
  }
  t[out] = 0;
}

// A text frame of `size` bytes into a 127-character buffer; the rest of the
// frame is consumed.
void read_text(TagInput& in, uint32_t size, char* out) {
  std::memset(out, 0, kMp3TextBytes);
  if (size == 0) return;
  uint8_t encoding = in.byte();
  uint32_t left = size - 1;
  int n = 0;
  bool utf16 = encoding == 1 || encoding == 2;
  bool little = false;
  if (encoding == 1 && left >= 2) {
    uint8_t a = in.byte(), b = in.byte();
    left -= 2;
    if (a == 0xFF && b == 0xFE) little = true;
    else if (!(a == 0xFE && b == 0xFF)) utf16 = false;  // no mark: single bytes
  }
  if (utf16) {
    while (left >= 2 && n < kTextChars) {
      uint8_t a = in.byte(), b = in.byte();
      left -= 2;
      out[n++] = static_cast<char>(little ? a : b);
    }
  } else {
    while (left > 0 && n < kTextChars) {
      out[n++] = static_cast<char>(in.byte());
      --left;
    }
  }
  out[n] = 0;
  in.skip(left);
  if (encoding == 3) repack_utf8(out);
}

bool text_equals(const uint8_t* a, uint32_t n, const char* b) {
  return std::strlen(b) == n && std::memcmp(a, b, n) == 0;
}

// APIC and PIC: the offset of a JPEG picture's data.
void read_picture(TagInput& in, uint32_t size, bool three_char_ids) {
  uint32_t left = size;
  auto take = [&]() -> uint8_t {
    if (left == 0) return 0;
    --left;
    return in.byte();
  };
  uint8_t encoding = take();
  uint8_t type[64];
  uint32_t type_len = 0;
  if (three_char_ids) {
    for (int i = 0; i < 3; ++i) type[type_len++] = take();
  } else {
    while (left > 0) {
      uint8_t b = take();
      if (b == 0) break;
      if (type_len < sizeof type) type[type_len++] = b;
    }
  }
  bool jpeg = text_equals(type, type_len, "image/jpeg") || text_equals(type, type_len, "image/jpg") ||
              text_equals(type, type_len, "jpg") || text_equals(type, type_len, "jpeg");
  if (jpeg) {
    take();  // picture type
    if (encoding == 1 || encoding == 2) {
      while (left >= 2) {
        uint8_t a = take(), b = take();
        if (a == 0 && b == 0) break;
      }
    } else {
      while (left > 0 && take() != 0) {
      }
    }
    g_tag.picture_offset = in.offset();
  }
  in.skip(left);
}

void read_replay_gain(TagInput& in, uint32_t size) {
  uint32_t left = size;
  if (left >= 8) {
    Mp3ReplayGain& g = g_mp3_replay_gain;
    g.peak = in.be32();
    uint8_t b[4];
    in.bytes(b, 4);
    g.radio = static_cast<uint16_t>(b[0] << 8 | b[1]);
    g.audiophile = static_cast<uint16_t>(b[2] << 8 | b[3]);
    int adjustment = g.radio & 0x1FF;
    if (g.radio & 0x200) adjustment = -adjustment;
    g.factor = mp3_ReplayGainFactor(adjustment);
    g.present = 1;
    g.apply = 1;
    left -= 8;
  }
  in.skip(left);
}

enum class FrameUse { kSkip, kTitle, kAlbum, kArtist, kYear, kTrack, kLength, kPicture, kReplayGain };

struct FrameId {
  const char* id;
  FrameUse use;
};
// The frames the reader takes; every other frame is passed over by its size.
// clang-format off
constexpr FrameId kFrames[] = {
    {"RGAD", FrameUse::kReplayGain}, {"TALB", FrameUse::kAlbum},  {"TAL", FrameUse::kAlbum},
    {"TIT2", FrameUse::kTitle},      {"TT2", FrameUse::kTitle},   {"TYER", FrameUse::kYear},
    {"TYE", FrameUse::kYear},        {"TPE1", FrameUse::kArtist}, {"TP1", FrameUse::kArtist},
    {"TRCK", FrameUse::kTrack},      {"TRK", FrameUse::kTrack},   {"TLEN", FrameUse::kLength},
    {"TLE", FrameUse::kLength},      {"APIC", FrameUse::kPicture}, {"PIC", FrameUse::kPicture},
};
// clang-format on

FrameUse frame_use(const uint8_t* id, int len) {
  for (const FrameId& f : kFrames)
    if (static_cast<int>(std::strlen(f.id)) == len && std::memcmp(f.id, id, static_cast<size_t>(len)) == 0)
      return f.use;
  return FrameUse::kSkip;
}

// Parses an ID3v2 tag whose header starts at the cursor. 0, or 18 when a
// frame is larger than the rest of the file.
int parse_id3v2(TagInput& in) {
  uint32_t start = in.offset();
  uint8_t head[10];
  in.bytes(head, 10);
  g_tag.id3_version = head[3];
  g_tag.id3_flags = head[5];
  g_tag.tag_size = syncsafe(static_cast<uint32_t>(head[6]) << 24 | head[7] << 16 | head[8] << 8 | head[9]);
  uint32_t end = start + 10 + g_tag.tag_size;
  bool short_ids = g_tag.id3_version == 2;
  if (!short_ids && (g_tag.id3_flags & 0x40)) {
    if (g_tag.id3_version == 3) {
      // ID3v2.3: a 32-bit size that excludes itself, then flags, padding
      // size and an optional CRC, all passed over.
      in.skip(in.be32());
    } else {
      in.skip(4);  // its size (not used)
      uint8_t flag_bytes = in.byte();
      uint8_t flags = flag_bytes ? in.byte() : 0;
      if (flag_bytes > 1) in.skip(flag_bytes - 1u);
      if (flags & 0x40) in.skip(in.byte());  // tag is an update
      if (flags & 0x20) in.skip(in.byte());  // CRC
      if (flags & 0x10) in.skip(in.byte());  // restrictions
    }
  }
  int id_len = short_ids ? 3 : 4;
  uint32_t header_len = short_ids ? 6 : 10;
  while (in.offset() + header_len <= end) {
    uint8_t h[10];
    in.bytes(h, header_len);
    uint32_t size;
    if (short_ids) size = static_cast<uint32_t>(h[3]) << 16 | h[4] << 8 | h[5];
    else if (g_tag.id3_version == 4) size = syncsafe(static_cast<uint32_t>(h[4]) << 24 | h[5] << 16 | h[6] << 8 | h[7]);
    else size = static_cast<uint32_t>(h[4]) << 24 | h[5] << 16 | h[6] << 8 | h[7];
    FrameUse use = frame_use(h, id_len);
    bool padding = h[0] == 0 && (h[1] == 0 || h[1] == 0xFF) && (h[2] == 0 || h[2] == 0xFB) && (short_ids || h[3] == 0);
    if (use == FrameUse::kSkip && padding) break;
    if (size > in.left_in_file()) return kAnswerTooLarge;
    switch (use) {
      case FrameUse::kTitle:
        read_text(in, size, g_tag.title);
        g_tag.has_title = true;
        break;
      case FrameUse::kAlbum:
        read_text(in, size, g_tag.album);
        g_tag.has_album = true;
        break;
      case FrameUse::kArtist:
        read_text(in, size, g_tag.artist);
        g_tag.has_artist = true;
        break;
      case FrameUse::kYear: read_text(in, size, g_tag.year); break;
      case FrameUse::kTrack: read_text(in, size, g_tag.track); break;
      case FrameUse::kLength: read_text(in, size, g_tag.length); break;
      case FrameUse::kPicture: read_picture(in, size, short_ids); break;
      case FrameUse::kReplayGain: read_replay_gain(in, size); break;
      case FrameUse::kSkip: in.skip(size); break;
    }
  }
  g_tag.kind = TagKind::kId3v2;
  return 0;
}

void store_value(TagInput& in, uint32_t size, char* out) {
  uint32_t n = size < static_cast<uint32_t>(kTextChars) ? size : static_cast<uint32_t>(kTextChars);
  std::memset(out, 0, kMp3TextBytes);
  in.bytes(reinterpret_cast<uint8_t*>(out), n);
  in.skip(size - n);
}

// Parses an APE tag whose 32-byte header starts at the cursor.
void parse_ape(TagInput& in) {
  uint32_t start = in.offset();
  uint8_t id[8];
  in.bytes(id, 8);
  in.le32();  // version
  g_tag.tag_size = in.le32();
  uint32_t items = in.le32();
  in.le32();  // flags
  in.skip(8);
  uint64_t end = static_cast<uint64_t>(start) + 32 + g_tag.tag_size;
  g_tag.kind = TagKind::kApe;
  for (uint32_t i = 0; i < items; ++i) {
    in.need(kApeItemHeader);
    if (in.offset() + 9 > end || in.left_in_file() < 9) break;
    uint32_t size = in.le32();
    in.le32();  // item flags
    char key[256];
    int len = 0;
    for (;;) {
      uint8_t b = in.byte();
      if (b == 0 || in.left_in_file() == 0) break;
      if (len < 255) key[len++] = static_cast<char>(b);
    }
    key[len] = 0;
    if (size > in.left_in_file()) break;
    char* out = nullptr;
    if (len <= kApeKeyChars && size <= kApeValueWindow) {
      if (!std::strcmp(key, "Title")) {
        out = g_tag.title;
        g_tag.has_title = true;
      } else if (!std::strcmp(key, "Artist")) {
        out = g_tag.artist;
        g_tag.has_artist = true;
      } else if (!std::strcmp(key, "Album")) {
        out = g_tag.album;
        g_tag.has_album = true;
      } else if (!std::strcmp(key, "Track")) {
        out = g_tag.track;
      } else if (!std::strcmp(key, "Year")) {
        out = g_tag.year;
      }
    }
    if (out) store_value(in, size, out);
    else in.skip(size);
  }
}

// ID3v1 from the cursor (the 128 bytes before the end).
uint32_t be32_of(const uint8_t* b) {
  return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 |
         b[3];
}

}  // namespace

int mp3_ReadReplayGain(FILE* file, Mp3ReplayGain* gain) {
  if (!gain) return 0;
  *gain = {};
  if (!file || std::fseek(file, 0, SEEK_SET) != 0) return 0;
  uint8_t h[10];
  if (std::fread(h, 1, 10, file) != 10 || std::memcmp(h, "ID3", 3) != 0) return 0;
  const uint8_t version = h[3];
  if (version != 3 && version != 4) return 0;  // version 2 has no RGAD frame
  const uint64_t end = 10 + uint64_t{syncsafe(be32_of(h + 6))};
  uint64_t pos = 10;
  if (h[5] & 0x40) {  // an extended header
    uint8_t x[4];
    if (std::fread(x, 1, 4, file) != 4) return 0;
    pos += version == 3 ? 4 + uint64_t{be32_of(x)} : uint64_t{syncsafe(be32_of(x))};
  }
  while (pos + 10 <= end) {
    if (std::fseek(file, static_cast<long>(pos), SEEK_SET) != 0 || std::fread(h, 1, 10, file) != 10) return 0;
    if (h[0] == 0) return 0;  // padding
    const uint64_t size = version == 4 ? syncsafe(be32_of(h + 4)) : be32_of(h + 4);
    if (size > end - pos - 10) return 0;
    if (!std::memcmp(h, "RGAD", 4) && size >= 8) {
      uint8_t b[8];
      if (std::fread(b, 1, 8, file) != 8) return 0;
      gain->peak = be32_of(b);
      gain->radio = static_cast<uint16_t>(b[4] << 8 | b[5]);
      gain->audiophile = static_cast<uint16_t>(b[6] << 8 | b[7]);
      int adjustment = gain->radio & 0x1FF;
      if (gain->radio & 0x200) adjustment = -adjustment;
      gain->factor = mp3_ReplayGainFactor(adjustment);
      gain->present = 1;
      gain->apply = 1;
      return 1;
    }
    pos += 10 + size;
  }
  return 0;
}

namespace {

void parse_id3v1(TagInput& in) {
  uint8_t t[128];
  in.bytes(t, 128);
  std::memset(g_tag.title, 0, kMp3TextBytes);
  std::memset(g_tag.artist, 0, kMp3TextBytes);
  std::memset(g_tag.album, 0, kMp3TextBytes);
  std::memcpy(g_tag.title, t + 3, 30);
  std::memcpy(g_tag.artist, t + 33, 30);
  std::memcpy(g_tag.album, t + 63, 30);
  std::memset(g_tag.year, 0, kMp3TextBytes);
  std::memcpy(g_tag.year, t + 93, 4);
  g_tag.id3v1_track = t[126];
  g_tag.has_title = g_tag.has_artist = g_tag.has_album = true;
  g_tag.kind = TagKind::kId3v1;
}

void reset_tag_state() {
  std::memset(&g_tag, 0, sizeof g_tag);
  g_tag.kind = TagKind::kNone;
  g_mp3_replay_gain.present = 0;
}

// The end-of-file probes: ID3v1, an ID3v2 footer, an APE footer.
void probe_end(TagInput& in, uint32_t file_size) {
  uint8_t b[10];
  if (file_size >= 128) {
    in.seek(file_size - 128);
    in.bytes(b, 3);
    if (!std::memcmp(b, "TAG", 3)) {
      in.seek(file_size - 128);
      parse_id3v1(in);
      return;
    }
  }
  if (file_size >= 20) {
    // ID3v2.4 footer: "3DI", version, revision, flags and the tag's size
    // (syncsafe); the tag's header lies size + 20 bytes before the end.
    in.seek(file_size - 10);
    in.bytes(b, 10);
    if (!std::memcmp(b, "3DI", 3)) {
      uint32_t size = syncsafe(static_cast<uint32_t>(b[6]) << 24 | b[7] << 16 | b[8] << 8 | b[9]);
      if (size + 20 <= file_size) {
        uint32_t header = file_size - 20 - size;
        in.seek(header);
        uint8_t h[3];
        in.bytes(h, 3);
        if (!std::memcmp(h, "ID3", 3)) {
          in.seek(header);
          if (parse_id3v2(in) == 0) return;
          reset_tag_state();
        }
      }
    }
  }
  if (file_size >= 32) {
    in.seek(file_size - 32);
    uint8_t id[8];
    in.bytes(id, 8);
    if (!std::memcmp(id, "APETAGEX", 8)) {
      in.le32();  // version
      uint32_t size = in.le32();
      if (static_cast<uint64_t>(size) + 32 <= file_size) {
        uint32_t header = file_size - size - 32;
        in.seek(header);
        in.bytes(id, 8);
        if (!std::memcmp(id, "APETAGEX", 8)) {
          in.seek(header);
          parse_ape(in);
        }
      }
    }
  }
}

void read_tags(TagInput& in, uint32_t file_size) {
  uint8_t first[8] = {};
  in.seek(0);
  in.bytes(first, file_size < 8 ? file_size : 8);
  if (!std::memcmp(first, "ID3", 3)) {
    in.seek(0);
    if (parse_id3v2(in) == 0) {
      g_tag.at_start = true;
      return;
    }
    reset_tag_state();
  } else if (!std::memcmp(first, "APETAGEX", 8)) {
    in.seek(0);
    parse_ape(in);
    g_tag.at_start = true;
    return;
  }
  probe_end(in, file_size);
}

void fill_record(Mp3TrackInfo* info) {
  switch (g_tag.kind) {
    case TagKind::kNone: return;
    case TagKind::kId3v1:
      std::memcpy(info->title, g_tag.title, 31);
      std::memcpy(info->artist, g_tag.artist, 31);
      std::memcpy(info->album, g_tag.album, 31);
      info->title[30] = info->artist[30] = info->album[30] = 0;
      info->year = decimal(g_tag.year);
      info->track = g_tag.id3v1_track;
      break;
    case TagKind::kId3v2:
    case TagKind::kApe:
      if (g_tag.has_title) std::memcpy(info->title, g_tag.title, kMp3TextBytes);
      if (g_tag.has_album) std::memcpy(info->album, g_tag.album, kMp3TextBytes);
      if (g_tag.has_artist) std::memcpy(info->artist, g_tag.artist, kMp3TextBytes);
      info->year = decimal(g_tag.year);
      info->track = decimal(g_tag.track);
      if (g_tag.kind == TagKind::kId3v2) {
        info->length_ms = static_cast<uint32_t>(decimal(g_tag.length));
        info->picture_offset = g_tag.picture_offset;
      }
      break;
  }
}

void title_from_path(Mp3TrackInfo* info) {
  const char* name = std::strrchr(info->path, '/');
  name = name ? name + 1 : info->path;
  const char* cut = std::strstr(name, ".mp3");
  size_t n = cut ? static_cast<size_t>(cut - name) : std::strlen(name);
  if (n > static_cast<size_t>(kTextChars)) n = kTextChars;
  std::memcpy(info->title, name, n);
  info->title[n] = 0;
}

// The frame count of a Xing header in the window after the audio start.
bool find_xing(FILE* f, uint32_t audio_start, uint32_t file_size, uint32_t* frames) {
  uint8_t buf[3000 + 12];
  std::fseek(f, static_cast<long>(audio_start), SEEK_SET);
  size_t got = std::fread(buf, 1, 3, f);
  int32_t window = mp3_XingSearchWindow(got == 3 && !std::memcmp(buf, "ID3", 3), file_size, audio_start);
  if (window <= 0) return false;
  std::fseek(f, static_cast<long>(audio_start), SEEK_SET);
  size_t n = std::fread(buf, 1, static_cast<size_t>(window) + 11, f);
  for (size_t i = 0; i + 4 <= static_cast<size_t>(window) && i + 12 <= n; ++i) {
    if (!std::memcmp(buf + i, "Xing", 4)) {
      const uint8_t* p = buf + i + 8;
      *frames = static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
      return true;
    }
  }
  return false;
}

// The frames a walk of the stream met: their bytes and count, and whether
// their bit-rate indices differ.
struct FrameWalk {
  uint64_t bytes = 0;
  uint32_t frames = 0;
  uint8_t first_index = 0;
  bool varies = false;
};

// Walks up to `count` more frames from where the context stands (at most
// the words such frames and a search take).
void walk_frames(MpegAudioContext* c, uint32_t count, FrameWalk* w) {
  const uint32_t budget = count * (kMpaMaxFrameBytes / 4) + kFrameLoopWords;
  uint32_t words = 0, got = 0;
  while (c->end_code == kMpaEndNone && got < count && words <= budget) {
    const int n = mp3_ReadInput(c);
    words += static_cast<uint32_t>(n > 0 ? n : 0);
    if (mpa_ParseFrame(c) != 0 || c->end_code != kMpaEndNone) continue;
    if (w->frames == 0) w->first_index = c->header.bitrate_index;
    if (c->header.bitrate_index != w->first_index) w->varies = true;
    w->bytes += c->header.frame_bytes;
    ++w->frames;
    ++got;
  }
}

// A stream without a Xing header: when the bit rates of the frames walked
// vary (kVbrWalkFrames after the audio start and as many at a quarter,
// half and three quarters of the audio: a stream that starts quietly keeps
// its lowest rate for its first frames), their mean length gives the count
// of frames, and so the duration; 0 when every frame walked has one bit
// rate (or the frames give no rate).
uint32_t vbr_duration(MpegAudioContext* c, uint32_t audio_start, uint32_t size) {
  if (size <= audio_start) return 0;
  FrameWalk w;
  uint32_t rate = 0, samples = 0;
  const uint32_t audio = size - audio_start;
  for (uint32_t quarter = 0; quarter <= 3; ++quarter) {
    std::fseek(c->file, static_cast<long>(audio_start + static_cast<uint64_t>(audio) * quarter / 4), SEEK_SET);
    mpa_Reset(c);
    walk_frames(c, kVbrWalkFrames, &w);
    if (quarter == 0 && w.frames == 0) return 0;
    if (quarter == 0) {
      rate = c->header.sample_rate;
      samples = mpa_SamplesPerFrame(c->header.layer, c->header.version);
    }
  }
  if (!w.varies || rate == 0 || w.bytes == 0) return 0;
  const uint64_t frames = static_cast<uint64_t>(audio) * w.frames / w.bytes;
  const uint64_t seconds = frames * samples / rate;
  return seconds > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(seconds);
}

}  // namespace

int32_t mp3_XingSearchWindow(bool id3_identifier, uint32_t file_size, uint32_t audio_start) {
  int64_t window = id3_identifier ? 3000 : 100;
  int64_t room = static_cast<int64_t>(file_size) - audio_start - 1;  // signed: -1 when the file ends there
  return static_cast<int32_t>(window < room ? window : room);
}

uint32_t mp3_ReplayGainFactor(int adjustment) {
  if (adjustment < -511) adjustment = -511;
  if (adjustment > 511) adjustment = 511;
  return kReplayGain.v[adjustment + 511];
}

MpegAudioContext* mp3_TagContext() { return &g_tag_ctx; }

int mp3_SeekAudioStart(MpegAudioContext* ctx) {
  if (!ctx || !ctx->file) return 14;
  uint64_t pos = 0;
  if (g_tag.at_start && g_tag.kind == TagKind::kId3v2) pos = uint64_t{g_tag.tag_size} + 10;
  else if (g_tag.at_start && g_tag.kind == TagKind::kApe) pos = uint64_t{g_tag.tag_size} + 32;
  // An APE tag's size is any 32-bit number: one that reaches past what a
  // file position holds leaves no audio, and the position goes to the end.
  if (pos > static_cast<uint64_t>(LONG_MAX)) {
    std::fseek(ctx->file, 0, SEEK_END);
  } else {
    std::fseek(ctx->file, static_cast<long>(pos), SEEK_SET);
  }
  return 0;
}

int mp3_GetTag(Mp3TrackInfo* info, uint16_t* sample_rate) {
  MpegAudioContext* c = &g_tag_ctx;
  reset_tag_state();
  if (sample_rate) *sample_rate = 0;
  c->file = nullptr;
  mpa_Reset(c);
  if (!info || !info->path) {
    c->end_code = kMpaEndNotOpened;
    return 0;
  }
  c->file = bfs::fopen(info->path, "rb");
  if (!c->file) {
    c->end_code = kMpaEndNotOpened;
    return 0;
  }
  std::fseek(c->file, 0, SEEK_END);
  long real_size = std::ftell(c->file);
  if (real_size < 0) real_size = 0;
  c->ring_wrap = kTagRingWrap;

  TagInput in(c, real_size);
  read_tags(in, static_cast<uint32_t>(real_size));
  fill_record(info);
  if (info->title[0] == 0) title_from_path(info);

  mp3_SeekAudioStart(c);
  long start = std::ftell(c->file);
  info->audio_start = start > 0 ? static_cast<uint32_t>(start) : 0;
  mpa_Reset(c);

  int frames = 0;
  MpaHeader first{}, last{};
  while (c->end_code == kMpaEndNone && frames < kFrameLoopFrames && c->words_since_search < kFrameLoopWords) {
    mp3_ReadInput(c);
    if (mpa_ParseFrame(c) == 0 && c->end_code == kMpaEndNone) {
      if (frames == 0) first = c->header;
      last = c->header;
      ++frames;
    }
  }

  // Duration and bit rate from the first frame's header (none: nothing
  // to go by), then from a Xing header's frame count.
  uint32_t rate = frames ? last.sample_rate : 0;
  uint64_t audio_bytes = info->size > info->audio_start ? info->size - info->audio_start : 0;
  if (frames) {
    uint32_t kbps = first.bitrate ? first.bitrate : 128;
    info->duration = static_cast<uint32_t>(audio_bytes * 8 / (static_cast<uint64_t>(kbps) * 1000));
    info->bitrate = first.bitrate * 1024;
  }
  uint32_t xing_frames = 0;
  const bool xing = find_xing(c->file, info->audio_start, info->size, &xing_frames);
  if (xing && rate != 0) {
    uint64_t samples = static_cast<uint64_t>(xing_frames) * mpa_SamplesPerFrame(last.layer, last.version);
    float seconds = static_cast<float>(samples) / static_cast<float>(rate);
    info->duration = seconds >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(seconds);
    if (info->duration > 0) {
      uint64_t bps = audio_bytes * 8 / info->duration;
      info->bitrate = static_cast<uint32_t>(bps * 1024 / 1000);
    }
  } else if (frames >= 2 && first.bitrate != 0) {
    // Without a Xing header the first frame's bit rate stands for the whole
    // file, which holds only while the bit rate is constant: a file whose
    // frames' bit rates vary (anywhere the walk looks) takes its length from
    // their mean length.
    // The bit-rate field then follows the new length, as after a Xing header.
    if (const uint32_t seconds = vbr_duration(c, info->audio_start, info->size)) {
      info->duration = seconds;
      info->bitrate = static_cast<uint32_t>(audio_bytes * 8 / seconds * 1024 / 1000);
    }
  }
  if (info->length_ms != 0) info->duration = info->length_ms / 1000;

  std::fclose(c->file);
  c->file = nullptr;
  if (sample_rate) *sample_rate = static_cast<uint16_t>(rate);
  return frames >= 2 ? 1 : 0;
}
