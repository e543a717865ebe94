// Marker parsing and header validation of the JPEG decoder.
#include <cstring>

#include "tvapp/media/imaging/img_exif.h"
#include "tvapp/media/imaging/img_mem.h"
#include "tvapp/media/imaging/img_status.h"
#include "tvapp/media/jpeg/jpeg_decoder.h"

namespace {

constexpr uint8_t kSoi = 0xD8;
constexpr uint8_t kEoi = 0xD9;
constexpr uint8_t kSos = 0xDA;
constexpr uint8_t kSof0 = 0xC0;

// Returns the failing status from the enclosing function, so it fits only functions that return an
// int status. The do/while shape makes it one statement, which lets it stand as the body of an
// unbraced for.
#define JPEG_TRY(expr)        \
  do {                        \
    int st_ = (expr);         \
    if (st_ != 0) return st_; \
  } while (0)

// Reads one or more tables from a segment. Each takes 17 + n bytes (id, 16 counts, n symbols), and
// the loop ends only when they fill the segment exactly: 12 symbols use 29 bytes.
int read_huffman_tables(JpegDecoder* c) {
  DataBufMgr* src = c->src;
  uint16_t length = 0;
  JPEG_TRY(databuf_word(src, &length));
  if (length < 2) return IMG_CORRUPT_IMAGE;
  uint32_t remaining = length - 2u;
  while (remaining != 0) {
    uint8_t class_id = 0;
    JPEG_TRY(databuf_byte(src, &class_id));
    int id = class_id & 0x0F;
    if (id > 3) return IMG_CORRUPT_IMAGE;
    // A zero high nibble picks a DC table, any other an AC table: 0x13 goes to ac_table[3].
    HuffmanTable** slot = (class_id >> 4) == 0 ? &c->dc_table[id] : &c->ac_table[id];
    uint8_t counts[16];
    uint32_t n = 0;
    for (uint8_t& count : counts) {
      JPEG_TRY(databuf_byte(src, &count));
      n += count;
    }
    // Must come before the symbols are read, since n bounds the writes into values[256].
    if (n >= 256) return IMG_CORRUPT_IMAGE;
    uint8_t values[256];
    for (uint32_t i = 0; i < n; ++i) JPEG_TRY(databuf_byte(src, &values[i]));
    // Tested before the subtraction below, because remaining is unsigned and would wrap to a huge
    // count.
    if (remaining < n + 17) return IMG_CORRUPT_IMAGE;
    // The record is touched only once the whole table has been read and fits, so a failed
    // redefinition leaves the earlier table as it was.
    if (!*slot) {
      *slot = static_cast<HuffmanTable*>(mem_alloc(sizeof(HuffmanTable), "Huffman Table"));
      if (!*slot) return IMG_OUT_OF_MEMORY;
    }
    HuffmanTable* t = *slot;
    // Clears symbols left by an earlier, longer table, since only n of them are copied below.
    std::memset(t, 0, sizeof *t);
    t->class_id = class_id;
    std::memcpy(t->counts, counts, sizeof counts);
    std::memcpy(t->values, values, n);
    remaining -= n + 17;
  }
  return IMG_SUCCESS;
}

int read_quant_tables(JpegDecoder* c) {
  DataBufMgr* src = c->src;
  uint16_t length = 0;
  JPEG_TRY(databuf_word(src, &length));
  if (length < 2) return IMG_CORRUPT_IMAGE;
  uint32_t remaining = length - 2u;
  while (remaining != 0) {
    uint8_t pq_tq = 0;
    JPEG_TRY(databuf_byte(src, &pq_tq));
    int tq = pq_tq & 0x0F;
    uint32_t pq = pq_tq >> 4;
    if (tq > 3) return IMG_CORRUPT_IMAGE;
    QuantTable& q = c->quant[tq];
    q.precision = pq == 0 ? 8 : 16;
    // The array is allocated on first use and then reused when the same table id is defined again.
    if (!q.values) {
      q.values = static_cast<int16_t*>(mem_alloc(64 * sizeof(int16_t), "Q-Table"));
      if (!q.values) return IMG_OUT_OF_MEMORY;
    }
    for (int i = 0; i < 64; ++i) {
      if (pq == 0) {
        uint8_t v = 0;
        JPEG_TRY(databuf_byte(src, &v));
        q.values[i] = v;
      } else {
        uint16_t v = 0;
        JPEG_TRY(databuf_word(src, &v));
        q.values[i] = static_cast<int16_t>(v);
      }
    }
    // One id byte plus 64 entries: 65 bytes for 8-bit entries (pq 0), 129 for 16-bit ones (pq 1).
    uint32_t used = 64 * pq + 65;
    if (remaining < used) return IMG_CORRUPT_IMAGE;
    remaining -= used;
  }
  return IMG_SUCCESS;
}

int read_restart_interval(JpegDecoder* c) {
  uint16_t length = 0;
  JPEG_TRY(databuf_word(c->src, &length));
  // The length counts its own two bytes plus the two of the interval.
  if (length != 4) return IMG_CORRUPT_IMAGE;
  return databuf_word(c->src, &c->restart_interval);
}

int read_frame_header(JpegDecoder* c) {
  DataBufMgr* src = c->src;
  uint16_t length = 0;
  JPEG_TRY(databuf_word(src, &length));
  if (length < 2) return IMG_CORRUPT_IMAGE;
  JPEG_TRY(databuf_byte(src, &c->precision));
  JPEG_TRY(databuf_word(src, &c->height));
  JPEG_TRY(databuf_word(src, &c->width));
  JPEG_TRY(databuf_byte(src, &c->nf));
  // The limit on nf guards the writes to comp[] below. The length must match exactly: three
  // components need 8 + 9 = 17.
  if (c->height == 0 || c->width == 0 || c->nf > 4 || length != 8 + 3 * c->nf) return IMG_CORRUPT_IMAGE;
  for (int i = 0; i < c->nf; ++i) {
    JpegComponent& k = c->comp[i];
    JPEG_TRY(databuf_byte(src, &k.id));
    JPEG_TRY(databuf_byte(src, &k.sampling));
    JPEG_TRY(databuf_byte(src, &k.tq));
  }
  return IMG_SUCCESS;
}

// Accepts one or two blocks each way for the first component, so 0x22 and 0x12 pass and 0x31
// fails. In a colour frame the second and third components must be 0x11.
bool sampling_supported(const JpegDecoder* c) {
  int h = c->comp[0].sampling >> 4, v = c->comp[0].sampling & 0x0F;
  if (h < 1 || h > 2 || v < 1 || v > 2) return false;
  if (c->nf > 1 && (c->comp[1].sampling != 0x11 || c->comp[2].sampling != 0x11)) return false;
  return true;
}

// Needs the frame header first, because scan components are looked up by id among comp[0..nf-1].
int read_scan_header(JpegDecoder* c) {
  DataBufMgr* src = c->src;
  uint16_t length = 0;
  JPEG_TRY(databuf_word(src, &length));
  JPEG_TRY(databuf_byte(src, &c->ns));
  if (c->ns == 0 || c->ns > 4 || length != 6 + 2 * c->ns) return IMG_CORRUPT_IMAGE;
  for (int i = 0; i < c->ns; ++i) {
    uint8_t cs = 0, selectors = 0;
    JPEG_TRY(databuf_byte(src, &cs));
    JPEG_TRY(databuf_byte(src, &selectors));
    int index = -1;
    for (int k = 0; k < c->nf && index < 0; ++k)
      if (c->comp[k].id == cs) index = k;
    if (index < 0) return IMG_CORRUPT_IMAGE;
    // A component named twice would lay out more blocks per MCU than the
    // frame has.
    for (int k = 0; k < i; ++k)
      if (c->scan_comp[k] == index) return IMG_CORRUPT_IMAGE;
    // Stores the index into comp[], not the id: with frame ids 1, 2, 3, a scan naming 3, 1, 2
    // stores 2, 0, 1.
    c->scan_comp[i] = static_cast<uint8_t>(index);
    c->comp[index].selectors = selectors;
  }
  JPEG_TRY(databuf_byte(src, &c->ss));
  JPEG_TRY(databuf_byte(src, &c->se));
  return databuf_byte(src, &c->ahal);
}

}  // namespace

// Searches forward for a marker and leaves the source just after its code. Stray bytes are
// dropped, repeated 0xFF counts as fill, and FF 00 is no marker, so 12 FF 00 FF FF FE yields FE.
int jpeg_next_marker(DataBufMgr* src, uint8_t* code) {
  uint8_t b = 0;
  for (;;) {
    JPEG_TRY(databuf_byte(src, &b));
    if (b != 0xFF) continue;
    do {
      JPEG_TRY(databuf_byte(src, &b));
    } while (b == 0xFF);
    if (b != 0x00) {
      *code = b;
      return IMG_SUCCESS;
    }
  }
}

int jpeg_skip_segment(DataBufMgr* src) {
  uint16_t length = 0;
  JPEG_TRY(databuf_word(src, &length));
  // The length includes its own two bytes, so a smaller value would wrap in the subtraction below.
  if (length < 2) return IMG_CORRUPT_IMAGE;
  return databuf_skip_bytes(src, length - 2u);
}

// Consumes table, application and comment segments until a frame, scan, SOI or EOI marker, whose
// code is handed back with its segment still unread.
int jpeg_read_markers(JpegDecoder* c, uint8_t* code) {
  for (;;) {
    uint8_t m = 0;
    JPEG_TRY(jpeg_next_marker(c->src, &m));
    // Abort is noticed once per marker, after its code is read and before its segment is.
    if (jpeg_abort_requested(c)) return IMG_DECODER_INTERRUPTED;
    int st = IMG_SUCCESS;
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) return IMG_CORRUPT_IMAGE;
    if ((m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) || m == kSoi || m == kEoi || m == kSos) {
      *code = m;
      return IMG_SUCCESS;
    }
    if (m == 0xC8 || m == 0xCC || (m >= 0xF0 && m <= 0xFD)) return IMG_UNSUPPORTED_FORMAT;
    if (m == 0xC4) {
      st = (c->parse_mask & kParseHuffman) ? read_huffman_tables(c) : jpeg_skip_segment(c->src);
    } else if (m == 0xDB) {
      st = (c->parse_mask & kParseQuant) ? read_quant_tables(c) : jpeg_skip_segment(c->src);
    } else if (m == 0xDD) {
      // Read whatever the parse mask says, unlike the table segments.
      st = read_restart_interval(c);
    } else if (m == 0xE1) {
      st = (c->parse_mask & kParseExif) ? exif_read_app1(c) : jpeg_skip_segment(c->src);
    } else if ((m >= 0xE0 && m <= 0xEF) || m == 0xFE) {
      st = jpeg_skip_segment(c->src);
    }
    // Any other code (0x02..0xBF, DNL, DHP, EXP) is passed over.
    if (st != IMG_SUCCESS) return st;
  }
}

int jpeg_read_header(JpegDecoder* c) {
  // An atomic OR keeps the other state bits, such as an abort request already set.
  __atomic_fetch_or(&c->state, kJpegStateHeader, __ATOMIC_RELAXED);
  uint8_t b0 = 0, b1 = 0;
  JPEG_TRY(databuf_byte(c->src, &b0));
  JPEG_TRY(databuf_byte(c->src, &b1));
  if (b0 != 0xFF || b1 != kSoi) return IMG_CORRUPT_IMAGE;

  uint8_t m = 0;
  JPEG_TRY(jpeg_read_markers(c, &m));
  if (m < 0xC0 || m > 0xCF) return IMG_CORRUPT_IMAGE;
  if (m == 0xC1 || m == 0xC2 || m == 0xC3 || (m >= 0xC9 && m <= 0xCB) || m >= 0xCD) return IMG_UNSUPPORTED_FORMAT;
  // DHT, JPG and DAC codes never come back from jpeg_read_markers, so only C0 and C5 to C7 get
  // this far.
  if (m != kSof0) return IMG_CORRUPT_IMAGE;  // SOF5..SOF7
  c->frame_marker = m;

  JPEG_TRY((c->parse_mask & kParseFrame) ? read_frame_header(c) : jpeg_skip_segment(c->src));
  if (!sampling_supported(c)) return IMG_UNSUPPORTED_FORMAT;

  // Tables may also stand between frame and scan; a second frame marker here is an error.
  JPEG_TRY(jpeg_read_markers(c, &m));
  if (m != kSos) return IMG_CORRUPT_IMAGE;
  return (c->parse_mask & kParseScan) ? read_scan_header(c) : jpeg_skip_segment(c->src);
}

// Segments before the end marker are still processed, so tables met here are stored too.
int jpeg_expect_eoi(JpegDecoder* c) {
  uint8_t m = 0;
  JPEG_TRY(jpeg_read_markers(c, &m));
  return m == kEoi ? IMG_SUCCESS : IMG_CORRUPT_IMAGE;
}
