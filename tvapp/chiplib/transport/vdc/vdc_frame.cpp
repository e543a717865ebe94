// Video frame lock and frame-store readout: the host locks the picture on
// show, and the picture is copied out of the tiled frame store as planar
// 4:2:0 or packed 4:2:2.
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/transport/vdc/vdc_internal.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr uint32_t kTilingReg = 0x2060;
constexpr int32_t kLockTimeoutMs = 1000;
constexpr int32_t kAsyncLockTimeoutMs = 100;
// The pitch is carried in the upper 16 bits of the format word, and this limit fits there.
constexpr uint32_t kMaxPitch = 8192;

uint32_t bit(uint32_t v, uint32_t n) { return (v >> n) & 1u; }

// One tile line of 32 bytes at (x, y) of a plane.
void read_tile_line(const uint8_t* aperture, uint32_t base, uint32_t x, uint32_t y, uint32_t pitch, uint32_t plane,
                    uint8_t out[32]) {
  // Callers pass x as a multiple of 32. Address bits 0-4 are not rearranged, so the 32 bytes of a
  // tile line are contiguous.
  std::memcpy(out, aperture + VdcTileAddress(base, x, y, pitch, plane), 32);
}

}  // namespace

uint32_t VdcTileAddress(uint32_t base, uint32_t x, uint32_t y, uint32_t pitch, uint32_t plane) {
  // Tiles are 32 by 32 bytes, stored whole one after another along a row. With base 0, pitch 768,
  // x 40 and y 33 this is 24576 + 1024 + 32 + 8 = 25640.
  const uint32_t l = base + (y & ~31u) * pitch + (x & ~31u) * 32 + (y & 31u) * 32 + (x & 31u);
  // Set on odd tile rows when bit 6 of the pitch is clear; it flips one address bit below.
  const uint32_t g = bit(y, 5) & (bit(pitch, 6) ^ 1u);
  const uint32_t s = plane ? 1u : 0u;
  uint32_t a;
  // Bit 31 of the register selects how the middle address bits are rearranged. The 25640 (0x6428)
  // above, on plane 0, becomes 0x60E8 in the first form and 0x6048 in the second.
  if (VyrCore_ReadReg32(0, kTilingReg) & 0x80000000u) {
    a = (l & 0x07FFF01Fu) | bit(l, 10) << 5 | (bit(l, 11) ^ g) << 6 | ((l >> 5) & 0xF) << 7 | bit(l, 9) << 11;
  } else {
    a = (l & 0x07FFF81Fu) | (bit(l, 10) ^ g ^ s) << 5 | bit(l, 5) << 6 | ((l >> 6) & 0xF) << 7;
  }
  return a & 0x07FFFFFFu;
}

int HwlVdc_LockFrame(HWL_HANDLE handle, HwlVdcFrameInfo* out) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  {
    VyrCoreMutexGuard lock;
    if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
    if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
    r.instance->frame = kVdcNoFrame;
  }
  uint32_t reply[2] = {0, 0};
  const int s = Vdc_SendReceive(r, VDC_LOCK_FRAME, 0, reply, 2, kLockTimeoutMs);
  if (s == HWL_ERROR_FW_TIMEOUT) {
    // The firmware may still carry out the lock after the host has given up waiting, so an unlock
    // is sent to avoid leaving a picture held.
    Vdc_Send(r, VDC_UNLOCK_FRAME);
    return s;
  }
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
  if (s == 0) r.instance->frame = VdcDecodeFrameInfo(reply[0], reply[1]);
  if (out) *out = r.instance->frame;
  return s;
}

// The stored picture record is left as it is; a later lock, step, pause or resume clears it.
int HwlVdc_UnlockFrame(HWL_HANDLE handle) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
  return Vdc_Send(r, VDC_UNLOCK_FRAME);
}

int HwlVdc_ReadFrame(HWL_HANDLE handle, uint32_t format, void* out, uint32_t length) {
  if (!out) return HWL_ERROR_NULL_POINTER;
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
  HwlVdcFrameInfo f;
  HwlVdcInstance in;
  {
    // Picture and instance are copied together under the lock, so the long readout can run without
    // it on values that match.
    VyrCoreMutexGuard lock;
    if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
    f = r.instance->frame;
    in = *r.instance;
  }
  const uint32_t n = in.buffer_count, i = f.buffer_index, w = f.width, h = f.height;
  if (!w || !h || i > 16) return HWL_VDC_ERROR_NO_FRAME;
  const uint32_t kind = format & 0xFFFF, pitch_value = format >> 16;
  const uint32_t half_w = (w + 1) / 2, half_h = (h + 1) / 2;
  uint32_t pitch = 0;
  if (kind == 0) {
    if (length < w * h + 2 * half_w * half_h) return HWL_ERROR_BAD_PARAMETER;
  } else if (kind == 1 || kind == 2) {
    // The pitch value counts pixels of two bytes, and zero means tightly packed rows. An odd width
    // needs an explicit pitch: 719 gives 1438, which is not a multiple of 4.
    pitch = pitch_value ? 2 * pitch_value : 2 * w;
    if (pitch < 2 * w || pitch % 4) return HWL_ERROR_BAD_PARAMETER;
    // The last row needs only its pixels, not a full pitch.
    if (length < (h - 1) * pitch + 4 * half_w) return HWL_ERROR_BAD_PARAMETER;
  } else {
    return HWL_ERROR_BAD_PARAMETER;
  }
  const bool full = w <= in.full_width && h <= in.full_height;
  const uint32_t p = full ? in.full_width : in.decimated_width;
  const uint32_t hl = full ? in.full_height : in.decimated_height;
  const uint32_t luma_start = i * hl, chroma_start = (i >> 1) * hl;
  // With 5 buffers, picture 4 has no partner, so its chroma lines are consecutive.
  const bool last_odd = (i | 1) == n;
  const auto* aperture = static_cast<const uint8_t*>(VyrCore_GetAperVirtBaseAddr(static_cast<int>(in.chip), 1));
  if (!aperture) return HWL_ERROR_CORE_DRIVER;
  auto* o = static_cast<uint8_t*>(out);
  uint8_t line[32];
  if (kind == 0) {
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; x += 32) {
        read_tile_line(aperture, in.luma_base, x, luma_start + y, p, 0, line);
        std::memcpy(o + y * w + x, line, w - x < 32 ? w - x : 32);
      }
    }
    // The chroma lines of the picture: consecutive for the last picture of
    // an odd count, else every other line of the block it shares.
    const uint32_t pairs = w / 2;
    uint8_t* first = o + w * h;
    // The second plane follows the first directly: for 720 by 480 they start at bytes 345600 and
    // 432000.
    uint8_t* second = first + pairs * (h / 2);
    for (uint32_t j = 0; j < h / 2; ++j) {
      const uint32_t cy = last_odd ? chroma_start + j : chroma_start + 2 * j + (i & 1);
      for (uint32_t x = 0; x < 2 * pairs; x += 32) {
        read_tile_line(aperture, in.chroma_base, x, cy, p, 1, line);
        for (uint32_t pair = x / 2; pair < x / 2 + 16 && pair < pairs; ++pair) {
          first[j * pairs + pair] = line[2 * pair - x + 1];
          second[j * pairs + pair] = line[2 * pair - x];
        }
      }
    }
    return HWL_OK;
  }
  for (uint32_t y = 0; y < h; ++y) {
    const uint32_t ly = luma_start + y;
    const uint32_t cy = last_odd ? chroma_start + (y >> 1) : chroma_start + (y & ~1u) + (i & 1);
    uint8_t* row = o + y * pitch;
    uint8_t luma[32], chroma[32];
    // Pixels are written in pairs, so an odd width still writes a full last group of four bytes,
    // as the length check allows.
    for (uint32_t x = 0; x < w; x += 2) {
      if (x % 32 == 0) {
        read_tile_line(aperture, in.luma_base, x, ly, p, 0, luma);
        read_tile_line(aperture, in.chroma_base, x, cy, p, 1, chroma);
      }
      const uint32_t b = x % 32;
      const uint8_t y0 = luma[b], y1 = luma[b + 1], c0 = chroma[b], c1 = chroma[b + 1];
      uint8_t* q = row + 2 * x;
      if (kind == 1) {
        q[0] = y0, q[1] = c1, q[2] = y1, q[3] = c0;
      } else {
        q[0] = c1, q[1] = y0, q[2] = c0, q[3] = y1;
      }
    }
  }
  return HWL_OK;
}

// The length check passes for any picture here, so the caller must provide room for the whole of
// it.
int HwlVdc_ReadFrameUnbounded(HWL_HANDLE handle, uint32_t format, void* out) {
  return HwlVdc_ReadFrame(handle, format, out, 0xFFFFFFFFu);
}

int HwlVdc_ReadFrameWithPitch(HWL_HANDLE handle, uint32_t format, void* out, uint32_t pitch) {
  if (pitch < 1 || pitch > kMaxPitch) return HWL_ERROR_BAD_PARAMETER;
  return HwlVdc_ReadFrame(handle, (format & 0xFFFF) | pitch << 16, out, 0xFFFFFFFFu);
}

int HwlVdc_LockFrameAsyncEx(HWL_HANDLE handle, HwlVdcCallback callback, void* cookie) {
  if (!callback) return HWL_ERROR_NULL_POINTER;
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
  if (const int s = Vdc_Collect(r, VDC_LOCK_FRAME_REPLY); s != 0) return s;
  uint32_t status = 0;
  // Argument 1 asks for a one-word status instead of the picture words that HwlVdc_LockFrame waits
  // for. The callback is stored only when the status is 0.
  if (const int s = Vdc_SendReceive(r, VDC_LOCK_FRAME, 1, &status, 1, kAsyncLockTimeoutMs); s != 0) return s;
  if (status == 1) return HWL_ERROR_VDC_LOCKED;
  if (status == 2) return HWL_VDC_ERROR_NOT_CONFIGURED;
  if (status != 0) return HWL_OK;
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
  Vdc_StoreCallback(r, VDC_LOCK_FRAME_REPLY, callback, cookie);
  return HWL_OK;
}

// The callback receives the decoder handle as its cookie.
int HwlVdc_LockFrameAsync(HWL_HANDLE handle, HwlVdcCallback callback) {
  return HwlVdc_LockFrameAsyncEx(handle, callback, handle);
}
