// The deinterlacers' field set-up: the newest field's type and source
// window, the mode flags and capability from the parameters, the five
// field-descriptor eligibility tests, the work-buffer allocator and locks,
// and the field history's resets.
#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/ovl/deint/deint_pass.h"
#include "hwaccess/hkd/ovl/ovl_device.h"

namespace {
// Prepares a DeintOpRecord for a deinterlacing call and shares out video memory among its buffers.
// The eligibility tests set the field type and window through DeintFieldSetup and
// DeintClipSourceWindow, then compare them with the capability that DeintUpdateModeFlags computes,
// so the mode flags must be worked out first. DeintBufLayout turns the flags, field type and field
// sizes into a table of buffers, whose entry numbers the histories, maps and allocator pass
// around. BusyMask and LockedMask, one bit per entry, tie the layout, the locks and the allocator
// together.
constexpr char kFile[] = "hkd/ovl/dintsera";
constexpr uint32_t kTrace = 0x2000;
// The surface record's word whose low byte says the surface is interlaced.
constexpr uint32_t kSurfaceInterlaceWord = 4;

bool bit(uint32_t word, uint32_t n) { return (word >> n & 1u) != 0; }

// The shared part of the eligibility tests: the field set up and clipped,
// the source surface's format among the test's, the window inside the
// capability and the field type allowed.
enum FieldRule { ANY_TYPE, NOT_FRAME, FRAME_ONLY };
// The record's field type and window are overwritten even when the answer is 0. MaxWidth and
// MaxHeight must already be current.
uint32_t fd_compatible(OvlhkiOverlayState* s, const OvlFieldDescriptor* fd, const char* name, const uint32_t* formats,
                       uint32_t n, FieldRule rule) {
  DeintOpRecord* r = &s->Deint;
  DeintFieldSetup(r, &fd->Picture, fd->FieldIndex);
  DeintClipSourceWindow(r);
  const uint32_t format = DeintSourceFormat(s);
  bool ok = false;
  for (uint32_t i = 0; i < n; ++i) ok = ok || formats[i] == format;
  // Heights are compared in frame lines: a 240-line field has WinHeight 480 by now and just fits a
  // MaxHeight of 480, while a width of 800 fails against 768.
  ok = ok && r->WinWidth <= r->MaxWidth && r->WinHeight <= r->MaxHeight;
  if (rule == NOT_FRAME) ok = ok && r->FieldType != 3;
  if (rule == FRAME_ONLY) ok = ok && r->FieldType == 3;
  if (!ok) hki_printf(kTrace, "%s = FALSE.\n", name);
  return ok ? 1 : 0;
}
constexpr uint32_t kFormats3[] = {11, 12, 13};
constexpr uint32_t kFormats4[] = {11, 12, 13, 16};
constexpr uint32_t kFormatsHd[] = {13, 16};
}  // namespace

// Without a source surface the result is 0, which is in none of the format lists, so each
// eligibility test then refuses.
uint32_t DeintSourceFormat(const OvlhkiOverlayState* s) {
  return s->DeintWords.SourceSurface ? s->DeintWords.SourceSurface->words[3] : 0;
}

// Type 3 is a whole frame; other types are single fields. The surface is the picture's own, not
// the DeintWords.SourceSurface that DeintSourceFormat reads. The result is 0 on every path.
uint32_t DeintFieldSetup(DeintOpRecord* record, const tag_PICT_DESC* picture, uint32_t field_index) {
  DeintOpRecord* r = record;
  r->FieldType = static_cast<uint8_t>(DetermineFieldType(picture, field_index));
  r->WinLeft = r->WinTop = 0;
  r->WinWidth = picture->display_width;
  r->WinHeight = picture->display_height;
  const auto* surface = static_cast<const OvlSurfaceRecord*>(picture->surface);
  // A format 13 surface not marked interlaced counts as a frame for the window even when the field
  // type is 1 or 2; FieldType itself is left alone.
  const bool progressive_surface =
      surface && surface->words[3] == 13 && (surface->words[kSurfaceInterlaceWord] & 0xFF) == 0;
  if (r->FieldType == 3 || progressive_surface) {
    r->SrcIsFrame = 1;
  } else {
    // A field's window is kept in frame lines, so 240 field lines become 480. The clip and the
    // capability test rely on this unit.
    r->SrcIsFrame = 0;
    r->WinTop = static_cast<uint16_t>(r->WinTop * 2);
    r->WinHeight = static_cast<uint16_t>(r->WinHeight * 2);
  }
  if (r->TraceMute == 0 && bit(static_cast<uint32_t>(r->NrParam[31]), 1)) {
    static const char* const kLines[4] = {
        "nr cntl %08x %08x %08x %08x %08x %08x %08x %08x \n", "nr cnt2 %08x %08x %08x %08x %08x %08x %08x %08x \n",
        "nr cnt3 %08x %08x %08x %08x %08x %08x %08x %08x \n", "nr cnt4 %08x %08x %08x %08x %08x %08x %08x %08x \n"};
    for (uint32_t l = 0; l < 4; ++l) {
      // Each line prints eight consecutive parameters, so the four lines cover NrParam[0] to
      // NrParam[31].
      const int32_t* w = &r->NrParam[8 * l];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      hki_printf(0xE0002000, kLines[l], w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
#pragma GCC diagnostic pop
    }
  }
  return 0;
}

// Run this once after each DeintFieldSetup: the offsets are added to WinLeft and WinTop, so a
// second run would move the window again. A zero width or height parameter leaves that direction
// as it is.
void DeintClipSourceWindow(DeintOpRecord* record) {
  DeintOpRecord* r = record;
  if (!bit(static_cast<uint32_t>(r->Sera[4]), 1)) return;
  const int32_t w = r->Sera[7], h = r->Sera[8], x = r->Sera[9], y = r->Sera[10];
  if (w != 0) {
    const uint32_t old = r->WinWidth;
    const uint32_t now = old < static_cast<uint32_t>(w) ? old : static_cast<uint32_t>(w);
    r->WinWidth = static_cast<uint16_t>(now);
    // An offset that would push the window past the right edge is pulled back. With a width of 720
    // clipped to 640, x = 40 is used as it stands, but x = 100 gives 740 > 720 and becomes 720 -
    // 640 = 80.
    r->WinLeft = static_cast<uint16_t>(r->WinLeft + (static_cast<uint32_t>(x) + now > old ? old - now : x));
  }
  if (h != 0) {
    const uint32_t old = r->WinHeight;
    const uint32_t now = old < static_cast<uint32_t>(h) ? old : static_cast<uint32_t>(h);
    r->WinHeight = static_cast<uint16_t>(now);
    r->WinTop = static_cast<uint16_t>(r->WinTop + (static_cast<uint32_t>(y) + now > old ? old - now : y));
  }
  // The top goes down and the height up to an even number, so the window holds whole pairs of
  // lines: top 31 becomes 30, height 241 becomes 242.
  r->WinTop = static_cast<uint16_t>(r->WinTop & ~1u);
  r->WinHeight = static_cast<uint16_t>((r->WinHeight + 1u) & ~1u);
}

// Returns 1 when a flag among bits 11 to 17 differs from the previous call. With bit 0 of Sera[0]
// set, the caller's flags, threshold and decay stand as given and the result is 0.
uint32_t DeintUpdateModeFlags(DeintOpRecord* record, uint32_t kind) {
  DeintOpRecord* r = record;
  OvlhkiOverlayState* s = r->State;
  const uint32_t features = s->LoopbackFeatureMask;
  const uint32_t previous = r->DeintFlags;
  const uint32_t p0 = static_cast<uint32_t>(r->Sera[0]);
  r->DeintFlags = p0;
  r->MotionThreshold = static_cast<uint32_t>(r->Sera[1]);
  r->MotionDecay = static_cast<uint32_t>(r->Sera[2]);
  uint32_t changed = 0;
  if (!bit(p0, 0)) {
    const uint32_t base = bit(features, 1) ? 0xCCu : 0xC4u;
    if (!(features & ((1u << 3) | (1u << 6) | (1u << 8) | (1u << 11)))) {
      r->DeintFlags = base;
    } else {
      uint32_t f = p0 | base;
      // The base value brings bit 2 in and these two kinds take it out again: with Sera[0] zero,
      // 0xC4 becomes 0xC0.
      if (kind == DEINT_KIND_SERA3 || kind == DEINT_KIND_NR_HD) f &= ~(1u << 2);
      const uint32_t format = DeintSourceFormat(s);
      // Bit 16 reshapes the chroma side of DeintBufLayout: five chroma history slots instead of
      // four, without a second chroma area in each.
      if (kind == DEINT_KIND_SERA3 && bit(features, 10) && (bit(features, 12) || format == 13 || format == 16))
        f |= 1u << 16;
      if (bit(features, 5)) f |= 0x800;
      if (bit(features, 6)) f |= 0x1000;
      if (bit(features, 8)) f |= 0x2000;
      if (bit(features, 9)) f |= 0x4000;
      if (bit(features, 15)) f |= 0x20000;
      if (bit(features, 11)) f |= 0x8000;
      r->DeintFlags = f;
      // The mask 0x3F800 is bits 11 to 17. Bits 11 to 14, 16 and 17 steer buffer counts and sizes
      // in DeintBufLayout, so a change can move buffers.
      changed = ((f ^ previous) & 0x3F800u) != 0;
    }
    r->MotionThreshold = 0;
    r->MotionDecay = 30;
  }
  // The capability the buffers are sized for.
  uint32_t width, height;
  if (!s->DeintWords.ChosenNRHD && !s->DeintWords.ChosenHdMFD) {
    width = 768;
    height = 480;
    // Flag bit 3 alone does not give 576 lines: a source of 240 or 480 lines keeps the capability
    // at 480.
    if (bit(r->DeintFlags, 3) && s->DeintWords.SourceHeight != 240 && s->DeintWords.SourceHeight != 480) height = 576;
  } else {
    width = s->DeintWords.SourceWidth;
    // SrcIsFrame is written by DeintFieldSetup; a field's height is doubled here to match the
    // frame lines of WinHeight.
    height = s->DeintWords.SourceHeight * (r->SrcIsFrame ? 1u : 2u);
  }
  if (bit(static_cast<uint32_t>(r->Sera[4]), 1)) {
    width = static_cast<uint32_t>(r->Sera[7]);
    height = static_cast<uint32_t>(r->Sera[8]);
  }
  // Rounded up to a multiple of 128: 720 + 127 = 847, masked to 768.
  r->MaxWidth = (width + 127) & ~127u;
  // Parameters 32 to 36 from the minimum window (29).
  if (!bit(static_cast<uint32_t>(r->Sera[32]), 0)) {
    // Bit 0 of Sera[32] keeps values the caller supplied. The computed value never sets that bit,
    // so the five words are worked out again on each call. For m = 16 they include 0x24, 207,
    // 0x202010 and 0x3F3F20.
    const int32_t m = r->Sera[29];
    r->Sera[32] = (m >= 24 ? 2 : 0) | (m >= 8 ? 4 : 0) | (m >= 16 ? 0x20 : 0);
    r->Sera[33] = m == 32 ? 160 : 255 - 3 * m;
    // Above 32 the variable part moves from the low byte to the second byte: m = 40 gives 0x200000
    // + 24 * 256 = 0x201800.
    r->Sera[34] = m <= 32 ? 0x202000 + (32 - m) : 0x200000 + ((64 - m) & 0xFF) * 256;
    r->Sera[35] = 0x202020;
    r->Sera[36] = m <= 32 ? 0x3F3F00 + ((63 - (63 * m / 32)) & 0xFF) : 0x3F0000 + ((95 - m) & 0xFF) * 256;
  }
  // Bit 8 marks the low byte as valid; without it Word37 keeps its earlier value.
  if (bit(static_cast<uint32_t>(r->Sera[37]), 8)) s->DeintWords.Word37 = static_cast<uint32_t>(r->Sera[37]) & 0xFF;
  // DeintBufLayout derives the luma history from this: (4 + 2) & ~1 = 6 slots for fields.
  r->HistoryDistance = 4;
  r->Verbose = bit(static_cast<uint32_t>(r->Sera[4]), 2);
  r->MaxHeight = (height + 3) & ~3u;
  r->TemporalAverage = bit(r->DeintFlags, 1);
  return changed;
}

uint32_t ThreeFieldIsFDCompatible(OvlhkiOverlayState* s, const OvlFieldDescriptor* fd) {
  return fd_compatible(s, fd, "ThreeFieldIsFDCompatible", kFormats3, 3, NOT_FRAME);
}
uint32_t Sera3IsFDCompatible(OvlhkiOverlayState* s, const OvlFieldDescriptor* fd) {
  return fd_compatible(s, fd, "Sera3IsFDCompatible", kFormats4, 4, NOT_FRAME);
}
uint32_t NRProgressiveIsFDCompatible(OvlhkiOverlayState* s, const OvlFieldDescriptor* fd) {
  return fd_compatible(s, fd, "NRProgressiveIsFDCompatible", kFormats4, 4, FRAME_ONLY);
}
uint32_t HDMFDIsFDCompatible(OvlhkiOverlayState* s, const OvlFieldDescriptor* fd) {
  return fd_compatible(s, fd, "HDMFDIsFDCompatible", kFormatsHd, 2, ANY_TYPE);
}
uint32_t NRHDIsFDCompatible(OvlhkiOverlayState* s, const OvlFieldDescriptor* fd) {
  return fd_compatible(s, fd, "NRHDIsFDCompatible", kFormats4, 4, ANY_TYPE);
}

// Finds the lowest run of n adjacent entries that are neither busy nor locked and returns its
// first number. Failure, including n = 0, counts an overrun and returns NumBuffers, which is no
// valid entry, so callers must compare before indexing.
uint32_t DeintBufAlloc(DeintOpRecord* record, uint32_t n) {
  DeintOpRecord* r = record;
  const uint32_t total = r->NumBuffers < DEINT_BUFFERS ? r->NumBuffers : DEINT_BUFFERS;
  // A run lies wholly inside the table: it starts at most at total - n.
  for (uint32_t i = 0; n >= 1 && n <= total && i + n <= total; ++i) {
    // For n = 2 and i = 3 the run is 3 << 3 = 0x18. Shifting a 32-bit value by 32 is undefined,
    // hence the separate case that yields all ones.
    const uint32_t run = ((n >= 32 ? 0u : (1u << n)) - 1u) << i;
    if ((run & (r->BusyMask | r->LockedMask)) == 0) {
      r->BusyMask |= run;
      r->TouchedMask |= run;
      return i;
    }
  }
  ++r->MemoryOverruns;
  return r->NumBuffers;
}

uint32_t DeintBufFree(DeintOpRecord* record, uint32_t buffer) {
  // Only the busy bit goes; a locked entry stays unavailable because DeintBufAlloc tests both
  // masks. Bit 6 of Sera[4] keeps freed buffers busy, so their contents are not reused by later
  // allocations.
  if (!bit(static_cast<uint32_t>(record->Sera[4]), 6) && buffer < DEINT_BUFFERS) record->BusyMask &= ~(1u << buffer);
  return buffer;
}

void BufLock(DeintOpRecord* record, uint32_t buffer) {
  if (buffer >= record->NumBuffers || buffer >= DEINT_BUFFERS) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "Deint3F: BufLock(): invalid buffer number.");
    return;
  }
  // One entry can be locked several times, for instance as both a luma and a chroma history slot;
  // the count records that while the mask bits are simply set again.
  ++record->LockCount[buffer];
  record->TouchedMask |= 1u << buffer;
  record->BusyMask |= 1u << buffer;
  record->LockedMask |= 1u << buffer;
}

// Every history position is pointed at the current newest entry and given the current field type,
// so looking back any number of slots finds the newest field and not one from before the reset.
// FieldType and the indices must be set beforehand.
void DeintResetHistory(DeintOpRecord* record) {
  DeintOpRecord* r = record;
  for (uint32_t i = 0; i < r->NumHistoryBuf && i < DEINT_HISTORY_SLOTS; ++i) {
    r->History_[i] = static_cast<uint8_t>(r->HistoryIndex);
    r->HistoryType[i] = r->FieldType;
    r->HistoryUV_[i] = static_cast<uint8_t>(r->UVHistoryIndex);
    if (r->RawYEnable) r->HistoryRawY_[i] = static_cast<uint8_t>(r->RawYHistoryIndex);
    if (r->RawUVEnable) r->HistoryRawUV_[i] = static_cast<uint8_t>(r->RawUVHistoryIndex);
    r->SlotWord[i][0] = r->SlotWord[i][1] = 0;
  }
  // Clearing this makes the next DeintBufLayout fill the debug map again, if there is one.
  r->NrDebugMapFilled = 0;
  for (uint32_t& w : r->MapWords) w = 0;
  r->MapState = 0;
}

void DeintResetBufferOrder(DeintOpRecord* record) {
  DeintOpRecord* r = record;
  r->HistoryIndex = 0;
  r->UVHistoryIndex = 0;
  for (uint32_t i = 0; i < r->NumHistoryBuf && i < DEINT_HISTORY_SLOTS; ++i) {
    r->HistoryOrder[i] = 0;
    r->UVOrder[i] = 0;
    r->SlotY[i] = r->SlotUV[i] = r->SlotUV2[i] = r->LayoutStart;
  }
}

// Gives a + b while the size of a is at most b, otherwise 0: with b = 5, -3 gives 2 and 6 gives 0.
// The 64-bit magnitude is needed because negating the smallest int32_t would overflow.
int32_t DeintAddWithin(int32_t a, int32_t b) {
  const int64_t magnitude = a < 0 ? -static_cast<int64_t>(a) : a;
  return magnitude > b ? 0 : a + b;
}

int32_t DeintAddCapped(int32_t a, int32_t b, int32_t cap) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  // The sum is formed in 64 bits so that one beyond the int32_t range is capped instead of
  // wrapping.
  return sum < cap ? static_cast<int32_t>(sum) : cap;
}

// Places the buffers one after another with S as the running address. DeintFlags, FieldType,
// HistoryDistance, InPlace and the field sizes must be set first. Returns 0, or -1 when the
// reserved buffers do not fit; the histories are then not yet locked.
int32_t DeintBufLayout(DeintOpRecord* record, tag_HKD_DEVICE_INFO* info, uint32_t kind) {
  DeintOpRecord* r = record;
  OvlhkiOverlayState* s = r->State;
  const uint32_t format = DeintSourceFormat(s);
  const bool nrhd = s->DeintWords.ChosenNRHD != 0, hdmfd = s->DeintWords.ChosenHdMFD != 0;
  const bool progressive = r->FieldType == 3, interlaced = !progressive;
  const uint32_t f = r->DeintFlags;
  // 1. Afresh; the table itself stays (the passes clear it when the field
  // kind or the mode changes), so that the history entries keep the bases a
  // pass pointed at the input pictures.
  std::memset(r->LockCount, 0, sizeof r->LockCount);
  r->TouchedMask = r->BusyMask = r->LockedMask = 0;
  r->MemoryOverruns = 0;
  r->NumBuffers = DEINT_BUFFERS;
  const bool raw = kind == DEINT_KIND_SERA3 ? bit(f, 11) : kind == DEINT_KIND_NR_PROGRESSIVE ? bit(f, 12) : bit(f, 13);
  const bool raw_uv = raw && (kind != DEINT_KIND_NR_HD || bit(f, 17));
  const bool progressive_kind = kind == DEINT_KIND_NR_PROGRESSIVE;
  // 2. Counts.
  r->NumHistoryBuf = progressive ? 3 : (r->HistoryDistance + 2u) & ~1u;
  if (nrhd) r->NumHistoryBuf = 2;
  // The hdmfd counts come last and win when both HD modes are chosen.
  if (hdmfd) r->NumHistoryBuf = format == 13 ? 4 : bit(f, 13) ? 3 : 5;
  r->NumHistoryUVBuf = bit(f, 16) ? 5 : progressive ? 3 : 4;
  if (nrhd) r->NumHistoryUVBuf = 2;
  if (hdmfd) r->NumHistoryUVBuf = format == 13 ? 4 : 3;
  // 3. Start.
  uint32_t S = s->LoopbackBufferOffset + s->LoopbackBufferSize;
  if (S < r->DPitch) S += r->DPitch;
  S = (S + 127) & ~127u;
  r->LayoutStart = S;
  const uint32_t start = S;
  const uint32_t Y = r->FieldYSize, U = r->FieldUVSize;
  // Input used in place needs no history memory of its own unless a raw history is kept; then the
  // filtered history still needs its slots.
  const bool skip = r->InPlace && !raw;
  // Where this is false the second chroma area has zero size: its start and end both equal the end
  // of the first.
  const bool double_uv = interlaced && !nrhd && !hdmfd && !r->InPlace && !bit(f, 16);
  // 4. Chroma history.
  for (uint32_t i = 0; i < r->NumHistoryUVBuf && i < DEINT_HISTORY_SLOTS; ++i) {
    // Entry i serves chroma slot i here and luma slot i below, though their memory lies apart.
    // Only the progressive kind has its bases written here; for others the slot addresses are
    // recorded and the bases left alone.
    DeintBufInfo& e = r->BufInfo[i];
    r->UVOrder[i] = static_cast<uint8_t>(i);
    r->SlotUV[i] = S;
    if (!skip) S += U;
    e.UVEnd = S;
    r->SlotUV2[i] = S;
    if (double_uv) S += U;
    e.UV2End = S;
    if (progressive_kind && !skip) {
      e.UVBase = r->SlotUV[i];
      e.UV2Base = r->SlotUV2[i];
    }
  }
  // 5. Luma history.
  for (uint32_t i = 0; i < r->NumHistoryBuf && i < DEINT_HISTORY_SLOTS; ++i) {
    r->HistoryOrder[i] = static_cast<uint8_t>(i);
    r->SlotY[i] = S;
    if (!skip) {
      S += Y;
      if (progressive_kind) r->BufInfo[i].YBase = r->SlotY[i];
    }
    r->BufInfo[i].YEnd = S;
  }
  // The histories share entries from 0, so the longer one decides the first free entry. Six luma
  // and four chroma slots give c = 6; five raw slots then take entries 6 to 10 and the next free
  // entry is 11.
  const uint32_t c = r->NumHistoryBuf > r->NumHistoryUVBuf ? r->NumHistoryBuf : r->NumHistoryUVBuf;
  // 6. Raw luma history.
  r->NumHistoryRawYBuf = 0;
  if (raw) {
    uint32_t k = progressive ? 3 : 5;
    if (nrhd) k = bit(f, 14) ? 3 : 1;
    if (hdmfd) k = format == 13 ? 3 : 5;
    const uint32_t id = info->chip_id;
    if (kind == DEINT_KIND_NR_HD && interlaced && format == 13 && nrhd && hdmfd &&
        (id == 0x14884 || id == 0x34884 || id == 0x14886 || id == 0x24886))
      k = 0;
    r->NumHistoryRawYBuf = k;
    for (uint32_t j = 0; j < k && c + j < DEINT_BUFFERS; ++j) {
      DeintBufInfo& e = r->BufInfo[c + j];
      r->RawYOrder[j] = static_cast<uint8_t>(c + j);
      // In place, the raw order is still assigned but no memory is taken and the entry's bases
      // stay.
      if (r->InPlace) continue;
      r->SlotRawY[j] = S;
      if (progressive_kind) e.YBase = S;
      S += Y;
      e.YEnd = S;
      e.UVBase = S;
      if (r->Tmpl.ChromaLayout != 2) S += U;
      e.UVEnd = S;
      e.UV2End = e.UV2Base = S;
    }
  }
  r->RawYEnable = r->NumHistoryRawYBuf != 0;
  // 7. Raw chroma history.
  r->NumHistoryRawUVBuf = 0;
  if (raw_uv) {
    const uint32_t k = nrhd ? (bit(f, 14) ? 3u : 1u) : r->NumHistoryUVBuf;
    r->NumHistoryRawUVBuf = k;
    for (uint32_t j = 0; j < k && c + j < DEINT_BUFFERS; ++j) {
      DeintBufInfo& e = r->BufInfo[c + j];
      r->RawUVOrder[j] = static_cast<uint8_t>(c + j);
      if (r->InPlace) continue;
      // Raw luma and raw chroma share an entry, so these chroma addresses replace the ones the raw
      // luma step just wrote; the two steps must keep this order.
      e.UVBase = S;
      e.UVEnd = S + U;
      r->SlotRawUV[j] = S;
      S += U;
      e.UV2Base = S;
      if (double_uv) S += U;
      e.UV2End = S;
    }
  }
  r->RawUVEnable = r->NumHistoryRawUVBuf != 0;
  uint32_t n = c + (r->NumHistoryRawYBuf > r->NumHistoryRawUVBuf ? r->NumHistoryRawYBuf : r->NumHistoryRawUVBuf);
  // 8. The HD buffers.
  auto hd_buffer = [&](uint32_t size) {
    DeintBufInfo& e = r->BufInfo[n];
    e.YBase = S;
    S += size;
    e.YEnd = e.UVBase = e.UVEnd = e.UV2Base = e.UV2End = S;
    return n++;
  };
  // Zero means no such buffer. Entry 0 belongs to the histories, so it cannot be mistaken for one;
  // the map numbers below use zero the same way.
  r->HdmfdBuf = r->NrHdBuf = 0;
  if (hdmfd && format != 13 && r->Hdmfd[10] && n < DEINT_BUFFERS) r->HdmfdBuf = hd_buffer(Y);
  if (nrhd && (!hdmfd || format == 13) && r->NmTuningHD.Tuning[0] && n < DEINT_BUFFERS)
    r->NrHdBuf = hd_buffer(r->NrHdSize);
  // 9. The maps, locked.
  const uint32_t first_map = n;
  uint32_t second_pair_end = first_map;  // chroma areas with bit 16 up to the second pair
  auto map = [&]() {
    // With the table full, b is DEINT_BUFFERS, which BufLock reports and ignores.
    const uint32_t b = n < DEINT_BUFFERS ? n++ : DEINT_BUFFERS;
    BufLock(r, b);
    return b;
  };
  r->MotionMap[0] = r->MotionMap[1] = 0;
  for (uint32_t& m : r->ExtraMap) m = 0;
  r->NrDebugMap = r->ExtraMapOne = 0;
  if (!nrhd && !hdmfd) {
    r->MotionMap[0] = map();
    if (interlaced) r->MotionMap[1] = map();
  }
  const bool hd_maps = hdmfd && format != 13;
  if (kind == DEINT_KIND_SERA3 || kind == DEINT_KIND_NR_PROGRESSIVE || hd_maps) {
    if (interlaced) {
      r->ExtraMap[0] = map();
      r->ExtraMap[1] = map();
    }
    second_pair_end = n;
    if ((kind == DEINT_KIND_SERA3 && bit(f, 11)) || (kind == DEINT_KIND_NR_PROGRESSIVE && bit(f, 12)) || hdmfd) {
      r->ExtraMap[2] = map();
      if (interlaced) r->ExtraMap[3] = map();
    }
  }
  if (r->Hdmfd[16] && hd_maps) r->NrDebugMap = map();
  if (bit(s->LoopbackFeatureMask, 11) && bit(s->LoopbackFeatureMask, 16) && hd_maps) r->ExtraMapOne = map();
  const uint32_t reserved_end = n;
  // 10. The work buffers, the maps among them.
  for (uint32_t b = first_map; b < DEINT_BUFFERS; ++b) {
    DeintBufInfo& e = r->BufInfo[b];
    e.YBase = S;
    S += Y;
    e.UVBase = e.YEnd = S;
    if (r->Tmpl.ChromaLayout != 2 || (bit(f, 16) && b < second_pair_end)) S += U;
    e.UVEnd = e.UV2End = e.UV2Base = S;
  }
  // 11. The window.
  const uint32_t window_end = s->DeintWords.WindowBase + s->DeintWords.WindowSize;
  // Only entries up to the last map have to fit. Work buffers may fall outside the window, in
  // which case the layout succeeds and a later DeintBufAlloc can fail.
  const uint32_t last = reserved_end > 0 ? reserved_end - 1 : 0;
  if (r->BufInfo[last].UVEnd > window_end) {
    hki_printf(kTrace, "Deint3f: Insufficient memory; %ld / %ld.\n", static_cast<long>(window_end - start),
               static_cast<long>(r->BufInfo[last].UVEnd - start));
    return -1;
  }
  // 12, 13. What lies outside is locked away; the histories are locked.
  for (uint32_t b = 0; b < DEINT_BUFFERS; ++b) {
    DeintBufInfo& e = r->BufInfo[b];
    if (e.YEnd > window_end || e.UVEnd > window_end || e.UV2End > window_end) {
      // The lock bit makes DeintBufAlloc pass the entry over, and the all-ones base marks it as
      // having no memory, which the map fill below tests.
      e.YBase = e.UVBase = e.UV2Base = 0xFFFFFFFF;
      r->LockedMask |= 1u << b;
    }
  }
  for (uint32_t i = 0; i < r->NumHistoryBuf && i < DEINT_HISTORY_SLOTS; ++i) BufLock(r, r->HistoryOrder[i]);
  if (r->RawYEnable)
    for (uint32_t j = 0; j < r->NumHistoryRawYBuf && j < DEINT_HISTORY_SLOTS; ++j) BufLock(r, r->RawYOrder[j]);
  if (r->RawUVEnable)
    for (uint32_t j = 0; j < r->NumHistoryRawUVBuf && j < DEINT_HISTORY_SLOTS; ++j) BufLock(r, r->RawUVOrder[j]);
  for (uint32_t i = 0; i < r->NumHistoryUVBuf && i < DEINT_HISTORY_SLOTS; ++i) BufLock(r, r->UVOrder[i]);
  r->LayoutEnd = S;
  // 14. The NR debug map's fill.
  if (r->Hdmfd[16] && s->DeintWords.ChosenHdMFD == 1 && r->NrDebugMap) {
    const uint8_t fill = static_cast<uint8_t>(r->Hdmfd[20]);
    // The fill runs once per fill byte and is skipped on later layouts, until the byte changes or
    // DeintResetHistory clears the flag.
    if (!(r->NrDebugMapFilled && r->NrDebugFillByte == fill)) {
      const DeintBufInfo& e = r->BufInfo[r->NrDebugMap];
      // Only a map wholly inside video memory is filled.
      if (uint8_t* at = e.YBase != 0xFFFFFFFF ? ovlhki_video_memory(info, e.YBase, Y) : nullptr)
        for (uint32_t i = 0; i < Y; ++i) at[i] = fill;
      r->NrDebugMapFilled = 1;
      r->NrDebugFillByte = fill;
    }
  }
  return 0;
}
