// The "_IMG" picture loader. The file's header is 32 bytes of little-endian,
// unaligned fields; the pixel data behind it are packed lines of
// width x bytes_per_pixel bytes. Each block continues where the last one
// stopped: a partial line waits in the destination (or, for a chroma line,
// in the one-line buffer) until the next block completes it.
//
// The loader checks the header before it writes: width, height and
// bytes_per_pixel must be positive, the chroma planes of format 17 must lie
// inside the pixel data, and the whole picture must fit in the destination;
// every write stays inside [destination start, destination end).
#include "tvapp/chiplib/overlay/ovl_img.h"

#include <cstdio>
#include <cstring>

#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/overlay/ovl_gr.h"
#include "tvapp/chiplib/overlay/ovl_state.h"

// Copies a picture arriving in blocks of any size into a surface whose lines may be longer than
// the file's. OvlImgLoadState, kept in the overlay's shared record, carries the position from call
// to call. HwlOvl_ReadIMGHeader reports the memory needed, HwlOvl_LoadIMGStart resets the state
// and takes the first block, and HwlOvl_LoadIMGNext takes each later one. Both loading calls end
// in Ovl_loadImgBlock, which sends ordinary lines through put() and format 17's chroma lines
// through chroma_step(). HwlOvl_LoadIMGEnd then sends the set-index message.
static_assert(sizeof(void*) == 4, "the load state keeps addresses in 32-bit words");
// state_of() views the record's image_load area as this struct, so the two must be the same size.
static_assert(sizeof(OvlImgLoadState) == sizeof(OvlSharedRecord::image_load));

namespace {

constexpr uint32_t kModule = HWL_OVL;
constexpr int32_t kTrace = 3;

struct ImgHeader {
  int32_t format_id;
  int32_t bytes_per_pixel;
  int32_t width;
  int32_t height;
  uint32_t u_offset;
  uint32_t v_offset;
};

// The result is signed, so bytes FF FF read as -1 and are caught by the checks for positive
// dimensions.
int16_t le16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
// Each byte is widened to unsigned before the shift, because a top byte of 0x80 or more would not
// fit a signed int.
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Bytes 0-4 hold "_IMG" and its terminating zero. The four 16-bit fields start at 5 and the two
// 32-bit offsets at 13, all at odd positions, hence the reading byte by byte.
ImgHeader parse(const uint8_t* h) {
  return {le16(h + 5), le16(h + 7), le16(h + 9), le16(h + 11), le32(h + 13), le32(h + 17)};
}

// Between 2 and 17 the ids 5, 10, 13 and 16 are refused. Only HwlOvl_LoadIMGStart asks;
// HwlOvl_ReadIMGHeader does not.
bool accepted_format(int32_t id) {
  switch (id) {
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
    case 8:
    case 9:
    case 11:
    case 12:
    case 14:
    case 15:
    case 17: return true;
    default: return false;
  }
}

// Ids without a case of their own, unknown ones included, become 0 on a graphics overlay and 6 on
// the others.
uint32_t source_format(int32_t id, uint32_t name) {
  switch (id) {
    case 3: return 3;
    case 4: return 4;
    case 11: return 11;
    case 12: return 12;
    case 15: return 2;
    case 17: return 13;
    default: return Ovl_IsGraphics(name) ? 0 : 6;
  }
}

uint32_t round_up(uint32_t x, uint32_t n) { return (x + n - 1) / n * n; }

// The planar format adds half the height for its two chroma planes, so 480 picture lines become
// 720 lines of data.
uint32_t line_count(const ImgHeader& h) {
  const uint32_t height = static_cast<uint32_t>(h.height);
  return h.format_id == static_cast<int32_t>(kImgPlanar420) ? height + height / 2 : height;
}

// The destination pitch in pixels and the surface's alignment.
int pitch_of(uint32_t chip, uint32_t name, uint32_t width, uint32_t bytes_per_pixel, uint32_t* pitch,
             uint32_t* alignment, uint32_t format) {
  // On a graphics overlay the plane's current source format sets the pixel size, not the picture's
  // own bytes_per_pixel. Other overlays round the width itself up to 128 pixels, so 720 becomes
  // 768.
  if (Ovl_IsGraphics(name)) {
    uint32_t code = 0;
    const int r = OvlGetSrcFormat(chip, name, &code);
    // Codes 0 and 1 count four bytes a pixel: width 720 is 2880 bytes, rounded to 2944, a pitch of
    // 736. Other codes count two: 1440 bytes become 1536, a pitch of 768.
    if (code <= 1) {
      *pitch = round_up(4 * width, 128) / 4;
      *alignment = 32;
    } else {
      *pitch = round_up(2 * width, 128) / 2;
      *alignment = 64;
    }
    return r;
  }
  *pitch = round_up(width, 128);
  *alignment = bytes_per_pixel * (format == 6 ? 1024 : 2048);
  return HWL_OK;
}

// On success both instance and record are non-null, so callers use them without checking.
int resolve(HWL_HANDLE handle, OvlCall* c) {
  const int r = Ovl_GetCall(handle, c);
  if (r == HWL_OK && (!c->instance || !c->record)) return HWL_ERROR_INVALID_HANDLE;
  return r;
}

OvlImgLoadState* state_of(OvlSharedRecord* record) { return reinterpret_cast<OvlImgLoadState*>(record->image_load); }

uint8_t* at(uint32_t address) { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address)); }
uint32_t address_of(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Copies n bytes to the destination address when they lie wholly inside it.
void put(const OvlImgLoadState* s, uint64_t address, const uint8_t* from, uint32_t n) {
  // The address is 64 bits wide, so adding n cannot wrap past the end test. A write that only
  // partly fits is dropped whole, not shortened.
  if (address < s->dst_start || address + n > s->dst_end) return;
  std::memcpy(at(static_cast<uint32_t>(address)), from, n);
}

// Lines count from 0, so with a height of 480 the chroma lines are 480 to 719.
bool chroma_line(const OvlImgLoadState* s) {
  const ImgHeader h = parse(s->header);
  return h.format_id == static_cast<int32_t>(kImgPlanar420) && s->dst_current_line >= static_cast<uint32_t>(h.height);
}

// Spreads one U or V source line over two destination lines, every other sample.
void chroma_step(const OvlImgLoadState* s, const uint8_t* line) {
  const ImgHeader h = parse(s->header);
  const uint64_t src = s->src_bytes_per_line, dst = s->dst_bytes_per_line;
  const uint64_t current = s->dst_current_line_address;
  const uint32_t H = static_cast<uint32_t>(h.height), W = static_cast<uint32_t>(h.width);
  const uint32_t b = static_cast<uint32_t>(h.bytes_per_pixel), L = s->src_current_line;
  uint32_t k = 0, lane = 0;
  if (s->dst_start + h.v_offset * dst / src <= current) {
    k = L - H - H / 4;
    lane = b;
  } else if (s->dst_start + h.u_offset * dst / src <= current) {
    k = L - H;
  } else {
    return;
  }
  // Each source chroma line packs two rows of half width. With H = 480 and k = 1 its halves go to
  // rows 482 and 483.
  for (uint32_t half = 0; half < 2; ++half) {
    const uint64_t row = s->dst_start + static_cast<uint64_t>(H + half + 2 * k) * dst;
    for (uint32_t j = 0; j < W / 2; ++j) {
      // With one byte per sample, U fills bytes 0, 2, 4 and so on, and V, shifted by lane, fills
      // bytes 1, 3, 5, so the two planes interleave in the same rows.
      put(s, row + 2ull * j * b + lane, line + half * s->src_bytes_per_line / 2 + j * b, b);
    }
  }
}

// The line counters and the destination address must advance together. A position of 0 means that
// no partial line is waiting.
void next_line(OvlImgLoadState* s) {
  ++s->src_current_line;
  ++s->dst_current_line;
  s->dst_current_line_address += s->dst_bytes_per_line;
  s->src_bytes_remaining_on_line = 0;
  s->dst_position_on_line = 0;
}

bool picture_complete(const OvlImgLoadState* s) { return s->src_current_line >= line_count(parse(s->header)); }

}  // namespace

int HwlOvl_ReadIMGHeader(HWL_HANDLE handle, const uint8_t* header, uint32_t* memory_size, uint32_t* alignment,
                         uint32_t* format) {
  OvlCall c;
  const int r = resolve(handle, &c);
  if (r != HWL_OK) return r;
  if (!header || !memory_size || !alignment || !format) return HWL_ERROR_NULL_POINTER;
  const ImgHeader h = parse(header);
  const uint32_t name = c.instance->name;
  *format = source_format(h.format_id, name);
  // Dimensions that are zero or negative count as 0, so the reported memory size becomes 0.
  const uint32_t lines = h.height > 0 ? line_count(h) : 0;
  const uint32_t bpp = h.bytes_per_pixel > 0 ? static_cast<uint32_t>(h.bytes_per_pixel) : 0;
  const uint32_t width = h.width > 0 ? static_cast<uint32_t>(h.width) : 0;
  // Graphics overlays take only source formats below 4. On this return the format and a zero size
  // are set, but the alignment is not.
  if (Ovl_IsGraphics(name) && *format >= 4) {
    *memory_size = 0;
    return HWL_OVL_ERROR_IMG_FORMAT;
  }
  uint32_t pitch = 0;
  // A 720x480 planar picture of one byte per pixel on a non-graphics overlay gets a pitch of 768
  // and 720 lines, so 552960 bytes.
  const int s = pitch_of(c.chip, name, width, bpp, &pitch, alignment, *format);
  *memory_size = bpp * pitch * lines;
  return s;
}

int HwlOvl_LoadIMGStart(HWL_HANDLE handle, const uint8_t* block, uint32_t size, uint8_t* destination,
                        uint32_t destination_size) {
  OvlCall c;
  const int r = resolve(handle, &c);
  if (r != HWL_OK) return r;
  OvlImgLoadState* s = state_of(c.record);
  // The buffer of an earlier load is freed here, and this must come before the memset, which wipes
  // its address.
  if (s->line_buffer) VyrCore_VideoMemFree(static_cast<int>(c.chip), at(s->line_buffer));
  // A zeroed state also marks a refused load: after any early return below, Ovl_loadImgBlock finds
  // no line size and ignores further blocks.
  std::memset(s, 0, sizeof *s);
  // The first block must contain the whole header, since a header split over two blocks is not put
  // back together.
  if (!block || size < kImgHeaderBytes || !destination) return HWL_ERROR_BAD_PARAMETER;
  std::memcpy(s->header, block, kImgHeaderBytes);
  // The comparison needs the zero after "_IMG" and ends at byte 4 at the latest, so it stays
  // inside the copied header.
  if (std::strcmp(reinterpret_cast<const char*>(s->header), "_IMG") != 0) return HWL_ERROR_BAD_PARAMETER;
  const ImgHeader h = parse(s->header);
  if (!accepted_format(h.format_id)) {
    Hwl_DebugPrint(kModule, kTrace, "unknown format_id=%ld\n", static_cast<long>(h.format_id));
    return HWL_ERROR_BAD_PARAMETER;
  }
  // A picture the header cannot describe, or one that does not fit, is
  // refused before anything is written.
  if (h.width <= 0 || h.height <= 0 || h.bytes_per_pixel <= 0) return HWL_ERROR_BAD_PARAMETER;
  const uint32_t bpp = static_cast<uint32_t>(h.bytes_per_pixel), width = static_cast<uint32_t>(h.width);
  // Computed in 64 bits: width and bytes_per_pixel may each be 32767, and their product times the
  // line count would overflow 32 bits.
  const uint64_t src_line = static_cast<uint64_t>(bpp) * width;
  const uint64_t pixel_bytes = src_line * line_count(h);
  if (h.format_id == static_cast<int32_t>(kImgPlanar420) && (h.u_offset >= pixel_bytes || h.v_offset >= pixel_bytes)) {
    return HWL_ERROR_BAD_PARAMETER;
  }
  uint32_t pitch = 0, alignment = 0;
  pitch_of(c.chip, c.instance->name, width, bpp, &pitch, &alignment, source_format(h.format_id, c.instance->name));
  const uint64_t dst_line = static_cast<uint64_t>(bpp) * pitch;
  // Measured with the padded destination pitch, not the packed file size, because that is the
  // space the lines will take up.
  if (dst_line * line_count(h) > destination_size) return HWL_ERROR_BAD_PARAMETER;
  s->src_bytes_per_line = static_cast<uint32_t>(src_line);
  s->dst_bytes_per_line = static_cast<uint32_t>(dst_line);
  s->dst_start = s->dst_current_line_address = address_of(destination);
  s->dst_end = s->dst_start + destination_size;
  uint32_t channel = c.context && c.context->frame ? c.context->frame->channel : 0;
  uint32_t bus = 0;
  // A destination line is never shorter than a source line, so a partial chroma line of any length
  // fits in this buffer.
  void* line_buffer = VyrCore_VideoMemAlloc(static_cast<int>(c.chip), &channel, s->dst_bytes_per_line, 4, &bus, 1);
  // The line size is already stored at this point, which is why Ovl_loadImgBlock tests the line
  // buffer too.
  if (!line_buffer) return HWL_ERROR_CORE_DRIVER;
  s->line_buffer = address_of(line_buffer);
  s->line_buffer_bus = bus;
  Hwl_DebugPrint(kModule, kTrace, "src_bytes_per_line=%ld\n", static_cast<long>(s->src_bytes_per_line));
  Hwl_DebugPrint(kModule, kTrace, "dst_bytes_per_line=%ld\n", static_cast<long>(s->dst_bytes_per_line));
  return Ovl_loadImgBlock(s, size - kImgHeaderBytes, block + kImgHeaderBytes);
}

int HwlOvl_LoadIMGNext(HWL_HANDLE handle, const uint8_t* block, uint32_t size) {
  OvlCall c;
  const int r = resolve(handle, &c);
  if (r != HWL_OK) return r;
  if (!block) return HWL_ERROR_NULL_POINTER;
  return Ovl_loadImgBlock(state_of(c.record), size, block);
}

// Sends the set-index message with component, index and source flag all 0. The load state and line
// buffer are left alone; the buffer is freed when the next load starts.
int HwlOvl_LoadIMGEnd(HWL_HANDLE handle) {
  OvlCall c;
  const int r = resolve(handle, &c);
  if (r != HWL_OK) return r;
  uint32_t payload = 0;
  const int p = OvlHki_GetSETINDEXPayload(c.instance->name, 0, 0, 0, &payload);
  if (p != HWL_OK) return p;
  return OvlHki_Send(handle, c.instance->name, OVL_HKI_SET_INDEX, 1, &payload);
}

// Works in three steps: finish a waiting line, copy whole lines, store the rest. With 720-byte
// lines and 1000-byte blocks, the first block gives one line and leaves 280 bytes; the second adds
// 440 to finish line two and leaves 560.
int Ovl_loadImgBlock(OvlImgLoadState* s, uint32_t size, const uint8_t* block) {
  Hwl_DebugPrint(kModule, kTrace, "Ovl_loadImgBlock(src_block_size=%d, src_block=%p)dst_position_on_line=%ld \n",
                 static_cast<int>(size), static_cast<const void*>(block), static_cast<long>(s->dst_position_on_line));
  // A load that was refused (no line size) or is complete takes nothing more.
  if (s->src_bytes_per_line == 0 || !s->line_buffer) return HWL_OK;
  uint8_t* line_buffer = at(s->line_buffer);
  if (s->dst_position_on_line > 0 && !picture_complete(s)) {
    const uint32_t n = s->src_bytes_per_line - s->dst_position_on_line;
    Hwl_DebugPrint(kModule, kTrace, "Img completing last line.  last_line_bytes=%ld, \n", static_cast<long>(n));
    const uint32_t take = size < n ? size : n;
    if (chroma_line(s)) {
      std::memcpy(line_buffer + s->dst_position_on_line, block, take);
    } else {
      put(s, static_cast<uint64_t>(s->dst_current_line_address) + s->dst_position_on_line, block, take);
    }
    // The block ran out before the line did. With 280 of 720 bytes waiting, a 100-byte block moves
    // the position to 380, and the line stays open.
    if (take < n) {
      s->dst_position_on_line += take;
      s->src_bytes_remaining_on_line -= take;
      return HWL_OK;
    }
    // A chroma line can be spread only once it is complete, because its second half belongs to a
    // different row.
    if (chroma_line(s)) chroma_step(s, line_buffer);
    next_line(s);
    block += n;
    size -= n;
  }
  while (size >= s->src_bytes_per_line && !picture_complete(s)) {
    if (chroma_line(s)) {
      // A whole chroma line is read straight from the block and does not pass through the line
      // buffer.
      chroma_step(s, block);
    } else {
      put(s, s->dst_current_line_address, block, s->src_bytes_per_line);
    }
    next_line(s);
    block += s->src_bytes_per_line;
    size -= s->src_bytes_per_line;
  }
  if (size == 0 || picture_complete(s)) return HWL_OK;  // bytes behind the picture are dropped
  Hwl_DebugPrint(kModule, kTrace, "Remaining:src_block_size=%ld dst_current_line=%ld\n", static_cast<long>(size),
                 static_cast<long>(s->dst_current_line));
  if (chroma_line(s)) {
    // The loop above ended with less than one source line left, so this copy fits in the line
    // buffer.
    std::memcpy(line_buffer, block, size);
  } else {
    put(s, s->dst_current_line_address, block, size);
  }
  // A nonzero position is what makes the next call take the completing branch first.
  s->dst_position_on_line = size;
  s->src_bytes_remaining_on_line = s->src_bytes_per_line - size;
  return HWL_OK;
}

void Ovl_PrintImgHeader(const uint8_t* header) {
  const ImgHeader h = parse(header);
  std::printf("IMG_FILE_HEADER:");
  std::printf("format_id = %d\n", static_cast<int>(h.format_id));
  std::printf("bytes_per_pixel = %d\n", static_cast<int>(h.bytes_per_pixel));
  std::printf("width = %d\n", static_cast<int>(h.width));
  std::printf("height = %d\n", static_cast<int>(h.height));
  std::printf("u_offset = %ld\n", static_cast<long>(h.u_offset));
  std::printf("v_offset = %ld\n", static_cast<long>(h.v_offset));
}

// Prints the header from the copy inside the state, so the caller's first block need not exist any
// more.
void Ovl_PrintImgState(const OvlImgLoadState* s) {
  std::printf("src_bytes_per_line = %ld\n", static_cast<long>(s->src_bytes_per_line));
  std::printf("src_bytes_remaining_on_line = %ld\n", static_cast<long>(s->src_bytes_remaining_on_line));
  std::printf("src_current_line = %ld\n", static_cast<long>(s->src_current_line));
  std::printf("dst_bytes_per_line = %ld\n", static_cast<long>(s->dst_bytes_per_line));
  std::printf("dst_position_on_line = %ld\n", static_cast<long>(s->dst_position_on_line));
  std::printf("dst_current_line = %ld\n", static_cast<long>(s->dst_current_line));
  Ovl_PrintImgHeader(s->header);
}
