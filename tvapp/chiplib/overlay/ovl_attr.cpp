// The overlays' picture attributes: sharpness, the deinterlacing mode, the
// background colour and window, user options and parameters, the
// anamorphic scaling option, scaler coefficients, the notice subscriptions,
// the single-value messages and the Ys and Ym output signals; with the
// public entries of deinterlacing, the anamorphic option, the scaler
// coefficients and the video delay.
// Graphics overlays are programmed through their plane state and the
// register layer, video overlays through messages to the kernel's overlay
// engine; the background colour goes to the blender register directly.
#include <cstdint>
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/base/disp_state.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/overlay/ovl_attr.h"
#include "tvapp/chiplib/overlay/ovl_gr.h"
#include "tvapp/chiplib/overlay/ovl_state.h"

namespace {

constexpr uint32_t kModule = HWL_OVL;
// The debug print level that the failure messages below pass along with kModule.
constexpr int32_t kFailure = 3;
// An exclusive bound: the largest mode accepted is 10, so it also bounds the index into the shared
// deinterlace_table.
constexpr uint32_t kDeinterlaceModes = 11;  // modes 0 to 10
constexpr uint32_t kTransferAlignment = 4;
constexpr uint32_t kTransferFlags = 1;

// The chips whose overlay engine scales anamorphically.
bool anamorphic_chip(uint32_t device_word) {
  // Two chips are matched on the whole device word and two on its low half alone. 0x114865 passes
  // while 0x14865 does not, although both end in 0x4865, so the upper bits must not be masked off
  // before the first two comparisons.
  const uint32_t low = device_word & 0xFFFF;
  return device_word == 0x114865 || device_word == 0x124865 || low == 0x4884 || low == 0x4872;
}

// The seven payload words the engine accepts.
bool anamorphic_payload_ok(const uint32_t* w) {
  // Word 0 has to lie below word 1, and words 3 and 5 may not exceed what words 2 and 4 leave of
  // 100. With word 2 at 80, word 3 may be 0 to 20; with word 4 at 100, word 5 must be 0. The words
  // are unsigned, so word 0 needs no lower bound.
  return w[0] < 50 && w[1] >= 1 && w[1] <= 50 && w[2] >= 51 && w[2] <= 100 && w[0] < w[1] && w[3] <= 100 - w[2] &&
         w[4] >= 51 && w[4] <= 100 && w[5] <= 100 - w[4] && w[6] >= 75 && w[6] <= 300;
}

// The blender's background register of video overlays 3 and 4 (chip 0).
constexpr uint32_t kBackgroundReg[2] = {0x1278, 0x1A78};

}  // namespace

// ---- Workers --------------------------------------------------------------------------------------------

int OvlSetDeinterlace(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t mode) {
  // Modes 1 to 7 are inside the range but answered with their own code, so a caller can tell an
  // unavailable mode from a bad number. Only 0, 8, 9 and 10 reach the table, which turns the mode
  // into the word the engine is sent.
  if (!Ovl_IsVideo(name)) return HWL_ERROR_NOT_SUPPORTED;
  if (mode >= kDeinterlaceModes) return HWL_ERROR_BAD_PARAMETER;
  if (mode >= 1 && mode <= 7) return kOvlModeNotAvailable;
  const uint32_t word = shared->deinterlace_table[mode];
  return OvlHki_Send(handle, name, OVL_HKI_SET_DEINTERLACE, 1, &word);
}

// Writes the colour as three packed bytes into the low 24 bits of the overlay's background
// register on chip 0. With converted set, the three components are taken as they are; otherwise
// they are converted first. Only the two scaled video overlays are accepted, because the register
// table has entries for no others.
int Ovl_SetBackgroundColourReg(HwlProcessContext* context, uint32_t name, const uint16_t* colour, uint32_t converted) {
  if (!context || !colour) return HWL_ERROR_NULL_POINTER;
  if (name != HWL_OVL_V0SCALE && name != HWL_OVL_V1SCALE) return HWL_ERROR_INVALID_NAME;
  // Signed, because the two colour differences can be negative after the conversion.
  int32_t c[3] = {colour[0], colour[1], colour[2]};
  if (!converted) {
    // (G, B, R) to BT.601 Y, Cb, Cr.
    const double g = colour[0], b = colour[1], r = colour[2];
    c[0] = static_cast<int32_t>(0.587 * g + 0.114 * b + 0.299 * r);
    c[1] = static_cast<int32_t>(-0.331264 * g + 0.5 * b - 0.168736 * r);
    c[2] = static_cast<int32_t>(-0.418688 * g - 0.081312 * b + 0.5 * r);
  }
  uint32_t value = 0;
  // Dropping two bits turns 10-bit components into bytes, and the mask keeps a negative difference
  // as a two's complement byte. Input (0, 1000, 0) gives 114, 500 and -81, which become 0x1C, 0x7D
  // and 0xEB, so the packed value is 0xEB7D1C.
  for (uint32_t i = 0; i < 3; ++i) value |= (static_cast<uint32_t>(c[i] >> 2) & 0xFF) << (8 * i);
  const uint32_t reg = kBackgroundReg[name - HWL_OVL_V0SCALE];
  // The top byte holds control bits, among them the enable and blank bits that
  // Ovl_SetPlaneBgEnable handles, so it is read back and carried over with the new colour.
  const uint32_t old = VyrCore_ReadReg32(0, reg);
  value |= old & 0xFF000000u;
  if (name == HWL_OVL_V1SCALE) value |= 0x80000000u;
  VyrCore_WriteReg32(0, reg, value);
  return HWL_OK;
}

// Checks the chip before the payload, so an unsuitable chip is reported as not supported whatever
// the words hold. The payload must have seven readable words; it is not checked for null here.
int OvlSetAnamorphicOption(HWL_HANDLE handle, uint32_t name, const uint32_t* payload, uint32_t device_word) {
  if (!anamorphic_chip(device_word)) return HWL_ERROR_NOT_SUPPORTED;
  if (!anamorphic_payload_ok(payload)) return HWL_ERROR_BAD_PARAMETER;
  return OvlHki_Send(handle, name, OVL_HKI_SET_ANAMORPHIC_OPTION, 7, payload);
}

// The engine fills all seven words, so payload needs room for seven even if the caller wants only
// the first three.
int OvlGetAnamorphicOption(HWL_HANDLE handle, uint32_t name, uint32_t* payload, uint32_t device_word) {
  if (!anamorphic_chip(device_word)) return HWL_ERROR_NOT_SUPPORTED;
  return OvlHki_SendReceive(handle, name, OVL_HKI_GET_ANAMORPHIC_OPTION, 0, nullptr, 7, payload);
}

// Video overlays: the table travels in a transfer buffer in video memory
// that lives only for the call. The size word is the caller's table size in
// bytes: a table shorter than its shape is refused rather than read past.
int OvlSetScalerCoeff(HWL_HANDLE handle, uint32_t name, HwlProcessContext* context, OvlSharedBlock* shared,
                      uint32_t type, uint32_t enable, const int16_t* coefficients, uint32_t size) {
  // Graphics planes hold their tables in the shared plane state, so they leave here before
  // anything is allocated; the rest is for video overlays.
  if (Ovl_IsGraphics(name)) {
    return OvlSetGraphicsScalerCoeff(handle, name, context, shared, type, enable, coefficients, size);
  }
  if (!Ovl_IsVideo(name)) return HWL_ERROR_NOT_SUPPORTED;
  // The type word carries the shape: its low byte halved plus one is the phase count, the next
  // byte the tap count. Type 0xA10 gives 0x10 / 2 + 1 = 9 phases of 10 taps, a table of 90
  // coefficients or 180 bytes.
  const uint32_t phases = (type & 0xFF) / 2 + 1, taps = (type >> 8) & 0xFF;
  const uint32_t max_phases = name == HWL_OVL_V0SCALE ? 32 : 16;
  const bool bit17 = (type >> 17) & 1, bit19 = (type >> 19) & 1;
  // Ten taps is the row width of the buffer below, so more would run into the next phase's row.
  // Bit 17 is accepted for V0SCALE only, and not together with bit 19.
  if (taps > 10 || phases > max_phases || (bit17 && (name != HWL_OVL_V0SCALE || bit19))) {
    return HWL_ERROR_CORE_DRIVER;
  }
  // A null table needs no size: it is sent as a request without coefficients.
  if (coefficients && size < phases * taps * sizeof(int16_t)) return HWL_ERROR_CORE_DRIVER;
  if (!context || !context->frame) return HWL_ERROR_INVALID_HANDLE;
  // A local copy, since the allocator is given its address and the frame's own channel should stay
  // as it is.
  uint32_t channel = context->frame->channel;
  uint32_t offset = 0;
  const int chip = static_cast<int>(context->frame->chip);
  auto* buffer = static_cast<uint32_t*>(
      VyrCore_VideoMemAlloc(chip, &channel, kScalerCoeffBufferBytes, kTransferAlignment, &offset, kTransferFlags));
  if (!buffer) return HWL_ERROR_CORE_DRIVER;
  VyrCore_VideoMemSetName(buffer, "Scaler coeff buffer");
  // Clears the taps that the table does not set, so that a row with fewer than ten taps ends in
  // zeros.
  std::memset(buffer, 0, kScalerCoeffBufferBytes);
  buffer[0] = type;
  buffer[1] = enable;
  if (coefficients) {
    for (uint32_t i = 0; i < phases; ++i) {
      for (uint32_t j = 0; j < taps; ++j) {
        // Rows are ten words apart whatever the tap count, while the caller's table is packed.
        // With 6 taps, phase 1 is read from index 6 and written from word 12. The cast through
        // int32_t widens with the sign, so -1 becomes 0xFFFFFFFF.
        buffer[2 + 10 * i + j] = static_cast<uint32_t>(static_cast<int32_t>(coefficients[taps * i + j]));
      }
    }
  }
  // The caller's size in bytes goes into the last word of the buffer, behind the coefficient rows.
  buffer[kScalerCoeffBufferBytes / 4 - 1] = size;
  VyrCore_VideoMemCacheInvalidate(chip, buffer, kScalerCoeffBufferBytes);
  // The message carries only the buffer's offset in video memory, with a first word that says
  // whether coefficients are present.
  const uint32_t payload[3] = {coefficients ? 1u : 0u, offset, 0};
  uint32_t reply = 0;
  int result = OvlHki_SendReceive(handle, name, OVL_HKI_SET_SCALER_COEFF, 3, payload, 1, &reply);
  // Success needs both a delivered message and a nonzero reply word; a zero reply means the engine
  // did not take the table.
  if (result == HWL_OK && reply == 0) result = HWL_ERROR_OUT_OF_RESOURCE;
  // The buffer is released on this one path for success and failure alike. It must stay after the
  // exchange above, because the message refers to the buffer by its offset.
  VyrCore_VideoMemSetName(buffer, nullptr);
  VyrCore_VideoMemFree(chip, buffer);
  return result;
}

// ---- Video delay ----------------------------------------------------------------------------------------

namespace {

// The subscription word of an overlay notice, as every overlay message's
// word is made, and the mask that compares component and command.
uint32_t notice_word(uint32_t name, uint32_t id) {
  // The id sits in bits 5 to 12, the virtual index in 13 to 16, the physical index in 17 to 19 and
  // the component from bit 21. Id 37 on virtual index 2 and physical index 1 contributes 0x4A0,
  // 0x4000 and 0x20000.
  uint32_t physical = 0, virtual_index = 0;
  OvlHki_GetIndices(name, &physical, &virtual_index);
  return HWL_OVL << 21 | (id & 0xFF) << 5 | (virtual_index & 0xF) << 13 | (physical & 7) << 17;
}
// The low five bits are left out of the comparison, so what a subscription adds there, such as the
// 3 of the video delay notice, does not affect which notices match.
constexpr uint32_t kNoticeMask = 0x1BFFFE0;

// Notice 37 on the collecting thread: the overlay's callback gets the
// notice's payload words 1 and 2.
void video_delay_handler(void* user_data, uint32_t word, uint32_t* payload) {
  auto* record = static_cast<OvlSharedRecord*>(user_data);
  // A notice that arrives with no callback stored, or without data, is dropped silently.
  if (!record || !record->video_delay_callback || !payload) return;
  const auto callback = reinterpret_cast<OvlVideoDelayCallback>(record->video_delay_callback);
  // The callback gets a pointer into the notice's own payload rather than a copy, starting at word
  // 1.
  callback(record->video_delay_cookie, payload + 1, word, record->name);
}

}  // namespace

// Starts the video delay notice with a callback and stops it with a null one. The subscription
// lives in the shared record, so there is one per overlay: a second callback is refused as busy
// until the first is removed, and stopping when nothing is subscribed succeeds without a message.
int OvlCollectVideoDelay(HWL_HANDLE handle, OvlSharedRecord* record, OvlVideoDelayCallback callback, void* cookie,
                         uint32_t period) {
  if (!record) return HWL_ERROR_NULL_POINTER;
  if (record->video_delay_callback && callback) return kOvlBusy;
  if (!record->video_delay_callback && !callback) return HWL_OK;
  // Applies to stopping as well: a call with a null callback still has to bring a nonzero period
  // once a subscription exists.
  if (period == 0) return HWL_ERROR_BAD_PARAMETER;
  OvlCall c;
  const int r = Ovl_GetCall(handle, &c);
  if (r != HWL_OK) return r;
  if (!c.context || !c.instance) return HWL_ERROR_INVALID_HANDLE;
  const uint32_t name = c.instance->name;
  // The cookie is stored ahead of the callback, because the handler takes the callback as the sign
  // that the record is ready and then passes the cookie on.
  record->video_delay_cookie = cookie;
  const uint32_t payload[3] = {callback ? 1u : 0u, period, 0};
  OvlHki_Send(handle, name, OVL_HKI_SET_VIDEO_DELAY, 3, payload);
  record->video_delay_callback = reinterpret_cast<void*>(callback);
  const uint32_t word = notice_word(name, kOvlNoticeVideoDelay);
  if (!callback) return FwHki_CollectDisable(c.context, word | kHkdPayloadFlag | 3);
  // The record is the handler's user data and is read at each notice, so it has to stay in place
  // as long as the subscription does.
  return FwHki_CollectEnable(c.context, word | kHkdPayloadFlag | 3, kNoticeMask, video_delay_handler, record);
}

// ---- Public entries ------------------------------------------------------------------------------------

int HwlOvl_SetDeinterlace(HWL_HANDLE handle, uint32_t mode) {
  // The public entries share this pattern: resolve the handle first, since the name, record and
  // shared block all come from the resolved call, then refuse graphics overlays where only video
  // ones apply.
  OvlCall c;
  const int r = Ovl_ResolveCall(handle, &c);
  if (r != HWL_OK) return r;
  if (Ovl_IsGraphics(c.name()))
    return Ovl_Refuse("HwlOvl_SetDeinterlace: Graphics overlay handle\n", HWL_OVL_ERROR_WRONG_KIND);
  const int s = OvlSetDeinterlace(handle, c.shared, c.name(), mode);
  // The record remembers the mode only once the engine has been sent it, so a refused mode leaves
  // the previous one on record.
  if (s == HWL_OK) c.record->deinterlace_mode = mode;
  return s;
}

int HwlOvl_SetAnamorphicOption(HWL_HANDLE handle, const uint32_t* option) {
  OvlCall c;
  const int r = Ovl_ResolveCall(handle, &c);
  if (r != HWL_OK) return r;
  if (!option) return Ovl_Refuse("HwlOvl_SetAnamorphicOption: Null pointer\n", HWL_ERROR_NULL_POINTER);
  if (Ovl_IsGraphics(c.name())) {
    return Ovl_Refuse("HwlOvl_SetAnamorphicOption: Graphics overlay handle\n", HWL_OVL_ERROR_WRONG_KIND);
  }
  // The caller gives three values; the other four payload words are filled in here so that they
  // pass the worker's check. The options 10, 40 and 80 become {10, 40, 80, 10, 100, 0, 100}, where
  // the fourth word is half of what 80 leaves of 100.
  const uint32_t a = option[0], b = option[1], m = option[2];
  // The limits on the first two values are tighter than the worker's, which would also accept 0
  // for the first and 50 for the second.
  if (a < 1 || a > 49 || b < 1 || b > 49 || m < 51 || m > 100 || a >= b) return HWL_ERROR_BAD_PARAMETER;
  if (c.device_word() == 0x14865 || c.device_word() == 0x24865) return HWL_ERROR_NOT_SUPPORTED;
  const uint32_t payload[7] = {a, b, m, (100 - m) / 2, 100, 0, 100};
  return OvlSetAnamorphicOption(handle, c.name(), payload, c.device_word());
}

int HwlOvl_GetAnamorphicOption(HWL_HANDLE handle, uint32_t* option) {
  OvlCall c;
  const int r = Ovl_ResolveCall(handle, &c);
  if (r != HWL_OK) return r;
  if (!option) return Ovl_Refuse("HwlOvl_GetAnamorphicOption: Null pointer\n", HWL_ERROR_NULL_POINTER);
  if (Ovl_IsGraphics(c.name())) {
    return Ovl_Refuse("HwlOvl_GetAnamorphicOption: Graphics overlay handle\n", HWL_OVL_ERROR_WRONG_KIND);
  }
  if (c.device_word() == 0x14865 || c.device_word() == 0x24865) return HWL_ERROR_NOT_SUPPORTED;
  // A local array takes the full seven-word reply, so the caller's option needs room for three
  // words only and is left untouched when the call fails.
  uint32_t payload[7] = {};
  const int s = OvlGetAnamorphicOption(handle, c.name(), payload, c.device_word());
  if (s == HWL_OK) {
    for (uint32_t i = 0; i < 3; ++i) option[i] = payload[i];
  }
  return s;
}

int HwlOvl_SetScalerCoeff(HWL_HANDLE handle, uint32_t type, uint32_t size, const int16_t* table) {
  OvlCall c;
  const int r = Ovl_ResolveCall(handle, &c);
  if (r != HWL_OK) return r;
  const uint32_t low = type & 0xFF, second = (type >> 8) & 0xFF;
  if (low > 32 || second > 10) return HWL_ERROR_NOT_SUPPORTED;
  // GR0 and V0SCALE take a low byte of up to 32, other overlays up to 16, which is 9 phases by the
  // worker's formula. Being tested here, a larger shape comes back as not supported rather than as
  // the worker's own error.
  if (c.name() != HWL_OVL_GR0 && c.name() != HWL_OVL_V0SCALE && low > 16) return HWL_ERROR_NOT_SUPPORTED;
  // A null table stands for switching custom coefficients off: enable becomes 0, and the workers
  // skip their size check and the copying.
  return OvlSetScalerCoeff(handle, c.name(), c.context, c.shared, type, table ? 1u : 0u, table, size);
}

int HwlOvl_CollectVideoDelay(HWL_HANDLE handle, OvlVideoDelayCallback callback, void* cookie, uint32_t period) {
  OvlCall c;
  const int r = Ovl_ResolveCall(handle, &c);
  if (r != HWL_OK) return r;
  if (Ovl_IsGraphics(c.name())) {
    return Ovl_Refuse("HwlOvl_CollectVideoDelay: Graphics overlay handle\n", HWL_OVL_ERROR_WRONG_KIND);
  }
  return OvlCollectVideoDelay(handle, c.record, callback, cookie, period);
}

// ---- Sharpness ------------------------------------------------------------------------------------------

namespace {

// Full source height over the destination height of a graphics plane; 0
// while no destination is set.
double vertical_ratio(const OvlGrPlane* plane) {
  // The destination rows are inclusive, so top 0 and bottom 1079 make 1080 rows. A source height
  // of 540 then gives 0.5: values below 1 mean scaling up, values above 1 scaling down.
  const uint32_t rows = plane->state.DstBottom - plane->state.DstTop + 1;
  // An inverted window, or a row count that wraps to zero, is treated as unscaled. This also keeps
  // the division below from dividing by zero.
  if (plane->state.DstBottom < plane->state.DstTop || rows == 0) return 1.0;
  return static_cast<double>(plane->src_full_height) / static_cast<double>(rows);
}

// Vertical filter kinds the plane keeps while it scales up strongly.
bool strong_upscale_kind(uint32_t fuzz) { return fuzz == 0 || fuzz == 7 || fuzz == 8 || fuzz == 9; }

// Brings the hardware in line with the plane state. The register fields are calculated from the
// state first and written second, so each change to the state has to be made before this call to
// take effect with it.
void program_plane(HWL_HANDLE handle, OvlGrPlane* plane) {
  // The plane keeps the handle it was last programmed through.
  plane->handle = handle;
  CalcGraphicsRegFields(handle, &plane->state, 0);
  WriteGraphicsRegFields(handle, &plane->state.RegFields, 0);
}

// The level takes the low byte and the fuzz the 24 bits above it: level 50 with fuzz 8 packs to
// 0x832.
uint32_t sharpness_word(uint32_t level, uint32_t fuzz) { return (level & 0xFF) | (fuzz & 0xFFFFFF) << 8; }

// Serves luma and chroma alike: the flag picks which pair of sharpness words is replaced. The
// chroma vertical word lies in the plane itself, while the other three belong to its state.
int set_graphics_sharpness(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, bool chroma, uint32_t h_level,
                           uint32_t h_fuzz, uint32_t v_level, uint32_t v_fuzz) {
  OvlGrPlane* plane = Ovl_GrPlane(shared, name);
  // Below the ratio limit only the vertical kinds 0, 7, 8 and 9 are possible. The test comes ahead
  // of the first assignment, so a refused call leaves both the plane and the hardware as they
  // were. The horizontal kind is not restricted.
  if (vertical_ratio(plane) < kGrStrongVUpscaleRatio && !strong_upscale_kind(v_fuzz)) {
    return HWL_ERROR_NOT_SUPPORTED;
  }
  (chroma ? plane->state.ChromaHSharpness : plane->state.LumaHSharpness) = sharpness_word(h_level, h_fuzz);
  (chroma ? plane->chroma_v_sharpness : plane->state.LumaVSharpness) = sharpness_word(v_level, v_fuzz);
  program_plane(handle, plane);
  return HWL_OK;
}

// Takes a sharpness word apart again: 0x832 gives level 50 and fuzz 8. Either output may be null,
// which is how the getters let callers leave the fuzz values out.
void split(uint32_t word, uint32_t* level, uint32_t* fuzz) {
  if (level) *level = word & 0xFF;
  if (fuzz) *fuzz = (word >> 8) & 0xFF;
}

}  // namespace

int OvlSetSharpness(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t h_level, uint32_t h_fuzz,
                    uint32_t v_level, uint32_t v_fuzz) {
  if (!shared) return HWL_ERROR_NULL_POINTER;
  // The fuzz values exist only for graphics planes. Video overlays take two plain levels, so a
  // nonzero fuzz is refused there rather than dropped.
  if (Ovl_IsGraphics(name))
    return set_graphics_sharpness(handle, shared, name, false, h_level, h_fuzz, v_level, v_fuzz);
  if (!Ovl_IsVideo(name)) return HWL_ERROR_NOT_SUPPORTED;
  if (h_fuzz || v_fuzz) return HWL_ERROR_BAD_PARAMETER;
  const uint32_t payload[2] = {h_level, v_level};
  return OvlHki_Send(handle, name, OVL_HKI_SET_SHARPNESS, 2, payload);
}

int OvlGetSharpness(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t* h_level, uint32_t* h_fuzz,
                    uint32_t* v_level, uint32_t* v_fuzz) {
  // Only the two level outputs are required; the fuzz pointers may be null.
  if (!shared || !h_level || !v_level) return HWL_ERROR_NULL_POINTER;
  if (Ovl_IsGraphics(name)) {
    // Graphics planes answer from the shared state without touching the hardware, so the result is
    // what was last set through it.
    const OvlGrPlane* plane = Ovl_GrPlane(shared, name);
    split(plane->state.LumaHSharpness, h_level, h_fuzz);
    split(plane->state.LumaVSharpness, v_level, v_fuzz);
    return HWL_OK;
  }
  if (!Ovl_IsVideo(name)) return HWL_ERROR_NOT_SUPPORTED;
  // Replies go into a local array first, so the caller's values change only after the engine has
  // answered successfully.
  uint32_t reply[2] = {};
  const int r = OvlHki_SendReceive(handle, name, OVL_HKI_GET_SHARPNESS, 0, nullptr, 2, reply);
  if (r != HWL_OK) return r;
  *h_level = reply[0];
  *v_level = reply[1];
  // Matches the setter, which accepts no fuzz but 0 for video overlays.
  if (h_fuzz) *h_fuzz = 0;
  if (v_fuzz) *v_fuzz = 0;
  return HWL_OK;
}

int OvlSetUVSharpness(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t h_level, uint32_t h_fuzz,
                      uint32_t v_level, uint32_t v_fuzz) {
  if (!shared) return HWL_ERROR_NULL_POINTER;
  // Video overlays get an error of their own here, different from the one for a name that is
  // neither video nor graphics.
  if (Ovl_IsVideo(name)) return HWL_ERROR_NOT_IN_MODE;
  if (!Ovl_IsGraphics(name)) return HWL_ERROR_NOT_SUPPORTED;
  return set_graphics_sharpness(handle, shared, name, true, h_level, h_fuzz, v_level, v_fuzz);
}

int OvlGetUVSharpness(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t* h_level, uint32_t* h_fuzz,
                      uint32_t* v_level, uint32_t* v_fuzz) {
  if (!handle) return HWL_ERROR_INVALID_HANDLE;
  if (!shared || !h_level || !v_level) return HWL_ERROR_NULL_POINTER;
  if (Ovl_IsVideo(name)) return HWL_ERROR_NOT_IN_MODE;
  if (!Ovl_IsGraphics(name)) return HWL_ERROR_NOT_SUPPORTED;
  // Has to read the same two places that the chroma branch of set_graphics_sharpness writes: one
  // word in the state and one in the plane.
  const OvlGrPlane* plane = Ovl_GrPlane(shared, name);
  split(plane->state.ChromaHSharpness, h_level, h_fuzz);
  split(plane->chroma_v_sharpness, v_level, v_fuzz);
  return HWL_OK;
}

int OvlSetSharpnessEx1(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, OvlSharedRecord* record, uint32_t luma,
                       uint32_t chroma, uint32_t vertical) {
  (void)record;
  if (!shared) return HWL_ERROR_NULL_POINTER;
  if (Ovl_IsGraphics(name)) {
    // The result can be dropped: shared is known to be set, and fuzz 0 is among the kinds kept
    // under strong upscaling, so this call has no way left to refuse. The plane is programmed
    // twice, first for luma and then for chroma, with the same vertical level.
    OvlSetSharpness(handle, shared, name, luma, 0, vertical, 0);
    return OvlSetUVSharpness(handle, shared, name, chroma, 0, vertical, 0);
  }
  // A name that is neither graphics nor video counts as success, and nothing is sent.
  if (!Ovl_IsVideo(name)) return HWL_OK;
  // The range of 1 to 99 is enforced for video overlays only; the graphics branch above has
  // already returned without it.
  for (uint32_t level : {luma, chroma, vertical}) {
    if (level < 1 || level > 99) return kOvlValueOutOfRange;
  }
  // Words beyond the first three are zero by initialisation.
  uint32_t payload[kOvlSharpnessEx1Words] = {luma, chroma, vertical};
  return OvlHki_Send(handle, name, OVL_HKI_SET_SHARPNESS_EX1, kOvlSharpnessEx1Words, payload);
}

// ---- Deinterlacing read-back ------------------------------------------------------------------------------

int OvlGetDeinterlace(uint32_t chip, OvlSharedBlock* shared, uint32_t name, uint32_t* mode) {
  if (!shared || !mode) return HWL_ERROR_NULL_POINTER;
  constexpr uint32_t kReg[3] = {0x1260, 0x1A60, 0x1660};
  if (!Ovl_IsVideo(name)) return HWL_ERROR_NOT_SUPPORTED;
  // Video names begin at 3, hence the subtraction; the table covers names 3 to 5.
  const uint32_t v = VyrCore_ReadReg32(chip, kReg[name - 3]);
  // Bit 15 splits the register into two readings: set, three fields together name one of the modes
  // 2 to 7; clear, a two-bit field further down decides.
  if (v & (1u << 15)) {
    // One row pairs the values of the three register fields with the mode they stand for.
    struct Combination {
      uint32_t c, e, d, mode;
    };
    constexpr Combination kModes[] = {{0, 0, 0, 2}, {1, 1, 1, 3}, {2, 1, 1, 4},
                                      {5, 1, 3, 5}, {3, 1, 1, 6}, {4, 1, 2, 7}};
    // The fields lie side by side in bits 16 to 18, 19, and 20 to 22. The values 5, 1 and 3 match
    // the fourth row and give mode 5.
    const uint32_t c = (v >> 16) & 7, e = (v >> 19) & 1, d = (v >> 20) & 7;
    // The rows are distinct, so at most one matches. Without a match the caller's value stays and
    // the call still succeeds.
    for (const Combination& k : kModes) {
      if (k.c == c && k.e == e && k.d == d) *mode = k.mode;
    }
    return HWL_OK;
  }
  // Bits 24 to 26 choose one of five two-bit fields in the low ten bits. The remainder keeps the
  // shift within 0 to 8: a selector of 6 becomes 1, so bits 2 and 3 are read.
  const uint32_t s = (((v >> 24) & 7) % 5) * 2;
  const uint32_t field = ((v & 0x3FF) >> s) & 3;
  if (field == 2 || field == 3) {
    // The register reads the same for modes 0 and 8, so a caller who already holds either keeps
    // it, and any other value becomes 0.
    if (*mode != 0 && *mode != 8) *mode = 0;
  } else {
    *mode = 1;
  }
  return HWL_OK;
}

// ---- Background -------------------------------------------------------------------------------------------

namespace {

// Indexed by name minus 3. The first two entries are the registers that Ovl_SetBackgroundColourReg
// writes, so both functions have to preserve each other's bits.
constexpr uint32_t kPlaneBgReg[3] = {0x1278, 0x1A78, 0x1678};
constexpr uint32_t kBgEnable = 1u << 24;
constexpr uint32_t kBgBlank = 1u << 30;

// The display an overlay shows on and the name the display knows it by
// (the loopback's when the overlay is fed through it).
DispInstance* display_of(HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record, uint32_t* slot_out,
                         uint32_t* connected_out) {
  // The name follows from the record's place in the shared array, the first record being name 1.
  // The record must therefore be an element of that array and not a copy.
  const uint32_t name = static_cast<uint32_t>(record - shared->record) + 1;
  uint32_t connected = record->out_connected;
  uint32_t slot = record->display_slot;
  // With the loopback open, the overlay's own connection fields do not describe the display, so
  // the connection and the slot are both taken from the loopback's words.
  if (record->loopback_open && Ovl_IsVideo(name)) {
    const uint32_t* lb = shared->loopback[name - 3];
    connected = lb[kLbOutConnected];
    slot = lb[7];
  }
  // There are two display slots; a value beyond them falls back to the first, so that the indexing
  // below stays within the array.
  if (slot > 1) slot = 0;
  if (slot_out) *slot_out = slot;
  if (connected_out) *connected_out = connected;
  OvlInstance* in = static_cast<OvlInstance*>(handle);
  // A loopback handle is not an overlay instance. One of its words holds the address of the
  // overlay instance it belongs to, and the context is found through that.
  if (Ovl_IsLoopbackHandle(handle)) {
    in = reinterpret_cast<OvlInstance*>(static_cast<uintptr_t>(Ovl_LoopbackWords(handle)[kLbOverlay]));
  }
  // Null when there is no instance or it has no context. Callers that use the display must test
  // for this before validating it.
  return in && in->context ? &Disp_ProcessData(in->context)->instance[slot] : nullptr;
}

}  // namespace

int Ovl_SetPlaneBgEnable(uint32_t chip, uint32_t name, uint32_t enable, uint32_t blank) {
  if (!Ovl_IsVideo(name)) return HWL_ERROR_NOT_SUPPORTED;
  const uint32_t reg = kPlaneBgReg[name - 3];
  // Both control bits are cleared first so that each argument decides its bit alone; the colour in
  // the low 24 bits is kept.
  uint32_t v = VyrCore_ReadReg32(chip, reg) & ~(kBgEnable | kBgBlank);
  if (enable) v |= kBgEnable;
  if (blank) v |= kBgBlank;
  VyrCore_WriteReg32(chip, reg, v);
  return HWL_OK;
}

int OvlGetBackgroundColour(uint32_t chip, uint32_t name, uint8_t* colour) {
  if (!colour) return HWL_ERROR_NULL_POINTER;
  if (!Ovl_IsVideo(name)) return HWL_ERROR_NOT_SUPPORTED;
  const uint32_t v = VyrCore_ReadReg32(chip, kPlaneBgReg[name - 3]);
  // Byte 0 of the register goes to colour[0], the same order in which the setters pack it. The
  // control bits in the top byte are not returned.
  for (uint32_t i = 0; i < 3; ++i) colour[i] = static_cast<uint8_t>(v >> (8 * i));
  return HWL_OK;
}

int OvlSetBackgroundColour(uint32_t chip, HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record,
                           const uint8_t* colour) {
  // The chip is used only for the plane's own register; the colour itself is set through the
  // display that the overlay shows on.
  if (!shared || !record || !colour) return HWL_ERROR_NULL_POINTER;
  const uint32_t name = static_cast<uint32_t>(record - shared->record) + 1;
  if (!Ovl_IsVideo(name)) return HWL_ERROR_NOT_SUPPORTED;
  DispInstance* display = display_of(handle, shared, record, nullptr, nullptr);
  if (!display || !Disp_ValidateHandle(display)) {
    Hwl_DebugPrint(kModule, kFailure, "OvlSetBackgroundColour: Invalid display handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  // The plane's own background is switched off, along with its blank bit, before the display is
  // given the colour. This happens only after the display has been validated, so a bad handle
  // changes nothing.
  Ovl_SetPlaneBgEnable(chip, name, 0, 0);
  // Packs the first byte lowest: {0x10, 0x80, 0x80} becomes 0x808010.
  const uint32_t word = colour[0] | static_cast<uint32_t>(colour[1]) << 8 | static_cast<uint32_t>(colour[2]) << 16;
  return Disp_SetBackgroundColour(display, word, name, 1);
}

int OvlSetBackgroundWindow(HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record, const HWL_RECT* rect) {
  if (!shared || !record || !rect) return HWL_ERROR_NULL_POINTER;
  uint32_t slot = 0, connected = 0;
  DispInstance* display = display_of(handle, shared, record, &slot, &connected);
  // Tested ahead of the display, so an unconnected overlay is reported as such and not as an
  // invalid handle.
  if (!connected) {
    Hwl_DebugPrint(kModule, kFailure, "OvlSetBackgroundWindow: Must connect first\n");
    return HWL_ERROR_NOT_CONNECTED;
  }
  if (!display || !Disp_ValidateHandle(display)) {
    Hwl_DebugPrint(kModule, kFailure, "OvlSetDstWindow: Invalid display handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  // Without a mode there is no timing to convert the window with.
  if (display->state->mode_index == 0) return HWL_ERROR_NO_MODE;
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  // Turns the caller's logical rectangle into physical coordinates using the timing of the slot
  // the overlay shows on, which display_of has already limited to 0 or 1.
  const int r = ConvertLogToPhys(&x0, &x1, &y0, &y1, &shared->timing[slot], rect);
  if (r != HWL_OK) return r;
  const uint32_t name = static_cast<uint32_t>(record - shared->record) + 1;
  if (!Ovl_IsVideo(name)) return HWL_ERROR_NOT_SUPPORTED;
  // Fractions are cut off, not rounded, and 16 bits are kept.
  auto trunc16 = [](float v) { return static_cast<uint32_t>(v) & 0xFFFF; };
  // The first payload word is nonzero as soon as one field of the rectangle is, so an all-zero
  // rectangle is what switches the window off.
  const uint32_t on = rect->top | rect->left | rect->height | rect->width;
  // Vertical values come before horizontal ones, unlike the argument order of ConvertLogToPhys.
  const uint32_t payload[5] = {on, trunc16(y0), trunc16(x0), trunc16(y1), trunc16(x1)};
  return OvlHki_Send(handle, name, OVL_HKI_SET_BG_WINDOW, 5, payload);
}

int OvlGetBackgroundWindow(HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record, HWL_RECT* rect) {
  if (!shared || !record || !rect) return HWL_ERROR_NULL_POINTER;
  uint32_t slot = 0, connected = 0;
  // Called for the slot and the connection alone; the display is not needed to ask the engine, so
  // the returned pointer is ignored.
  display_of(handle, shared, record, &slot, &connected);
  if (!connected) {
    Hwl_DebugPrint(kModule, kFailure, "OvlGetBackgroundWindow: Must connect first\n");
    return HWL_ERROR_NOT_CONNECTED;
  }
  const uint32_t name = static_cast<uint32_t>(record - shared->record) + 1;
  if (!Ovl_IsVideo(name)) return HWL_ERROR_NOT_SUPPORTED;
  uint32_t reply[5] = {};
  const int r = OvlHki_SendReceive(handle, name, OVL_HKI_GET_BG_WINDOW, 0, nullptr, 5, reply);
  if (r != HWL_OK) return r;
  const double s = shared->timing[slot].encoder_scale;
  // Written as a negated comparison so that a NaN is refused together with zero and negative
  // scales before it is used as a divisor.
  if (!(s > 0)) return HWL_ERROR_NO_MODE;
  rect->top = static_cast<uint16_t>(reply[1]);
  // Only the horizontal values are scaled back. Adding 0.5 before the cut rounds to the nearest:
  // 151 at a scale of 1.5 is 100.67 and returns as 101.
  rect->left = static_cast<uint16_t>(static_cast<uint32_t>(reply[2] / s + 0.5));
  rect->height = static_cast<uint16_t>(reply[3]);
  rect->width = static_cast<uint16_t>(static_cast<uint32_t>(reply[4] / s + 0.5));
  return HWL_OK;
}

// ---- User options and parameters ------------------------------------------------------------------------

int OvlSetUserOptions(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t options) {
  if (!shared) return HWL_ERROR_NULL_POINTER;
  if (Ovl_IsGraphics(name)) {
    OvlGrPlane* plane = Ovl_GrPlane(shared, name);
    // On a graphics plane three option bits have a meaning, 25, 26 and 27, and the rest of the
    // word is ignored. A video overlay is sent the whole word unchanged.
    plane->state.FixedHFilter = (options >> 25) & 1;
    plane->state.NoHInterpolation = (options >> 26) & 1;
    plane->state.NoVInterpolation = (options >> 27) & 1;
    program_plane(handle, plane);
    return HWL_OK;
  }
  if (!Ovl_IsVideo(name)) return HWL_ERROR_NOT_SUPPORTED;
  return OvlHki_Send(handle, name, OVL_HKI_SET_USER_OPTIONS, 1, &options);
}

int OvlGetUserOptions(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t* options) {
  if (!shared || !options) return HWL_ERROR_NULL_POINTER;
  if (Ovl_IsGraphics(name)) {
    const OvlGrPlane* plane = Ovl_GrPlane(shared, name);
    *options = (plane->state.NoHInterpolation ? 1u << 26 : 0) | (plane->state.NoVInterpolation ? 1u << 27 : 0);
    return HWL_OK;
  }
  if (!Ovl_IsVideo(name)) return HWL_ERROR_NOT_SUPPORTED;
  return OvlHki_SendReceive(handle, name, OVL_HKI_GET_USER_OPTIONS, 0, nullptr, 1, options);
}

int OvlSetUserParam(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, const uint32_t* param) {
  if (!shared || !param) return HWL_ERROR_NULL_POINTER;
  if (Ovl_IsGraphics(name)) {
    // Graphics planes take the parameters straight into registers of chip 0. The low bit of
    // param[1] goes to one control bit, whose register and position differ between GR0 and the
    // other plane, and param[2] fills a register whole. param[0] is used by video overlays only.
    const uint32_t control = name == HWL_OVL_GR0 ? 0x1100 : 0x6900;
    const uint32_t bit = name == HWL_OVL_GR0 ? 18 : 8;
    const uint32_t old = VyrCore_ReadReg32(0, control) & ~(1u << bit);
    VyrCore_WriteReg32(0, control, old | (param[1] & 1) << bit);
    VyrCore_WriteReg32(0, name == HWL_OVL_GR0 ? 0x11B0 : 0x695C, param[2]);
    return HWL_OK;
  }
  if (!Ovl_IsVideo(name)) return HWL_ERROR_NOT_SUPPORTED;
  return OvlHki_Send(handle, name, OVL_HKI_SET_USER_PARAM, 3, param);
}

int OvlGetUserParam(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t* param) {
  if (!shared || !param) return HWL_ERROR_NULL_POINTER;
  // Graphics planes have no read-back here, although the setter accepts them.
  if (!Ovl_IsVideo(name)) return HWL_ERROR_NOT_SUPPORTED;
  return OvlHki_SendReceive(handle, name, OVL_HKI_GET_USER_PARAM, 0, nullptr, 3, param);
}

// ---- Scaler coefficients of the graphics planes and the update pair ---------------------------------------

int OvlResetScalerCoeff(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name) {
  if (!shared) return HWL_ERROR_NULL_POINTER;
  if (Ovl_IsGraphics(name)) {
    OvlGrPlane* plane = Ovl_GrPlane(shared, name);
    // Returns the plane to its built-in filtering state: the update pair is zeroed and each custom
    // set is marked invalid. The coefficients themselves stay in memory, and Valid alone decides
    // whether a set counts.
    plane->coeff_update_count = 0;
    plane->coeff_update_value = 0;
    for (CustomCoeffSet& set : plane->state.CustomCoeffSets) {
      set.Valid = 0;
      set.ResetMark = -1;
    }
    program_plane(handle, plane);
    return HWL_OK;
  }
  if (!Ovl_IsVideo(name)) return HWL_ERROR_NOT_SUPPORTED;
  return OvlHki_SendReceive(handle, name, OVL_HKI_RESET_SCALER_COEFF, 0, nullptr, 0, nullptr);
}

int OvlSelectScalerCoeff(HWL_HANDLE handle, uint32_t name, OvlSharedBlock* shared, uint32_t count, uint32_t value) {
  if (!shared) return HWL_ERROR_NULL_POINTER;
  if (Ovl_IsGraphics(name)) {
    OvlGrPlane* plane = Ovl_GrPlane(shared, name);
    // The plane keeps both numbers in full, whereas the video message below reduces them to flags.
    plane->coeff_update_count = count;
    plane->coeff_update_value = value;
    program_plane(handle, plane);
    return HWL_OK;
  }
  if (!Ovl_IsVideo(name)) return HWL_ERROR_NOT_SUPPORTED;
  // Bit 0 tells whether count is nonzero and bit 1 whether value is: count 5 with value 0 sends 1,
  // count 0 with value 3 sends 2.
  const uint32_t word = (count != 0 ? 1u : 0u) + 2 * (value != 0 ? 1u : 0u);
  return OvlHki_Send(handle, name, OVL_HKI_SELECT_SCALER_COEFF, 1, &word);
}

// A table of a graphics plane: the type word names the table and its shape.
// The size word is the caller's table size in bytes; a table shorter than
// its shape is refused rather than read past.
int OvlSetGraphicsScalerCoeff(HWL_HANDLE handle, uint32_t name, HwlProcessContext* context, OvlSharedBlock* shared,
                              uint32_t type, uint32_t enable, const int16_t* coefficients, uint32_t size) {
  (void)context;
  if (!shared) return HWL_ERROR_NULL_POINTER;
  if (!Ovl_IsGraphics(name)) return HWL_ERROR_NOT_SUPPORTED;
  struct Shape {
    uint32_t type, table, phases, taps;
  };
  // The type must match a row exactly, flag bits included; 0xA10 and 0x10A10 have the same shape
  // and differ only in the table they fill. The sizes needed are 180 bytes for the 9 by 10 tables
  // and 384 bytes for the 32 by 6 one.
  constexpr Shape kShapes[] = {{0xA10, 0, 9, 10}, {0x10A10, 2, 9, 10}, {0x80620, 1, 32, 6}};
  const Shape* shape = nullptr;
  for (const Shape& s : kShapes) {
    if (s.type == type) shape = &s;
  }
  OvlGrPlane* plane = Ovl_GrPlane(shared, name);
  int result = HWL_OK;
  if (!shape) {
    // An unknown type does not return at once: the plane is programmed again from its unchanged
    // state, and the error is returned after that.
    Hwl_DebugPrint(kModule, kFailure, "OvlSetScalerCoeff: Invalid scaler type\n");
    result = HWL_ERROR_BAD_PARAMETER;
  } else if (coefficients && size < shape->phases * shape->taps * sizeof(int16_t)) {
    return HWL_ERROR_BAD_PARAMETER;
  } else {
    // The table number picks the custom set, so the three types can be loaded independently of
    // each other.
    CustomCoeffSet& set = plane->state.CustomCoeffSets[shape->table];
    uint32_t taps = shape->taps, first = 0;
    // Table 1 is the only one whose use depends on the current scaling, so what it accepts changes
    // with the destination window and the source height.
    if (shape->table == 1 && vertical_ratio(plane) < kGrStrongVUpscaleRatio && coefficients) {
      // Scaling up strongly the plane runs a two-tap vertical filter: only
      // taps 2 and 3 of each phase may be set, and they become taps 0 and 1.
      for (uint32_t i = 0; i < shape->phases; ++i) {
        for (uint32_t j = 0; j < shape->taps; ++j) {
          // The whole table is checked before anything is copied, so a refusal leaves the previous
          // set intact.
          if (j != 2 && j != 3 && coefficients[shape->taps * i + j] != 0) return HWL_ERROR_NOT_SUPPORTED;
        }
      }
      taps = 2;
      first = 2;
    }
    if (coefficients) {
      // Clears what is left of an earlier table, including the taps beyond those copied below.
      std::memset(set.Coeff, 0, sizeof set.Coeff);
      set.Kind = shape->table;
      set.Valid = enable;
      for (uint32_t i = 0; i < shape->phases; ++i) {
        // A set has ten entries per phase whatever its tap count, while the source is packed by
        // the shape's taps. In the two-tap case phase 1 reads entries 8 and 9 of the caller's
        // table and fills entries 10 and 11 of the set.
        for (uint32_t j = 0; j < taps; ++j) set.Coeff[10 * i + j] = coefficients[shape->taps * i + first + j];
      }
    } else {
      // A null table only switches the set off; its old coefficients remain but no longer count.
      set.Valid = 0;
    }
  }
  program_plane(handle, plane);
  return result;
}

// ---- Notices 75 and 86 -------------------------------------------------------------------------------------

namespace {

// Notice 75 hands on the first two bytes of its data (0 when it came
// without any).
void notice75_handler(void* user_data, uint32_t word, uint32_t* payload) {
  (void)word;
  // The user data is the instance that subscribed, so it must outlive the subscription.
  auto* in = static_cast<OvlInstance*>(user_data);
  if (!in || !in->notice75_callback) return;
  const auto callback = reinterpret_cast<OvlNoticeCallback>(in->notice75_callback);
  // A first data word of 0x0203 reaches the callback as 3 and then 2. The payload pointer is
  // passed on too and may be null.
  const uint32_t data = payload ? payload[0] : 0;
  callback(in->notice75_cookie, data & 0xFF, (data >> 8) & 0xFF, payload);
}

// Unlike notice 75, this one gives the callback the notice word itself, in both value arguments.
void notice86_handler(void* user_data, uint32_t word, uint32_t* payload) {
  auto* in = static_cast<OvlInstance*>(user_data);
  if (!in || !in->notice86_callback) return;
  const auto callback = reinterpret_cast<OvlNoticeCallback>(in->notice86_callback);
  callback(in->notice86_cookie, word, word, payload);
}

// Common to both notices: a callback subscribes and a null one unsubscribes. The slots are passed
// by address, so each notice keeps its own callback and cookie in the instance.
int subscribe(const OvlCall& c, uint32_t id, void** slot, void** cookie_slot, OvlNoticeCallback callback, void* cookie,
              HwlCollectCallback handler) {
  // A callback cannot be exchanged directly; the old one has to be removed with a null callback
  // first.
  if (*slot && callback) return kOvlErrorAlreadySubscribed;
  *slot = reinterpret_cast<void*>(callback);
  *cookie_slot = cookie;
  const uint32_t word = notice_word(c.name(), id);
  // Reached with a null callback even if nothing was subscribed, so the answer then is whatever
  // disabling returns.
  if (!callback) return FwHki_CollectDisable(c.context, word);
  return FwHki_CollectEnable(c.context, word, kNoticeMask, handler, c.instance);
}

}  // namespace

int OvlSetNoticeCallback(HWL_HANDLE handle, OvlNoticeCallback callback, void* cookie) {
  OvlCall c;
  const int r = Ovl_ResolveCall(handle, &c);
  if (r != HWL_OK) return r;
  return subscribe(c, kOvlNotice75, &c.instance->notice75_callback, &c.instance->notice75_cookie, callback, cookie,
                   notice75_handler);
}

int OvlSetReportCallback(HWL_HANDLE handle, OvlNoticeCallback callback, void* cookie) {
  OvlCall c;
  const int r = Ovl_ResolveCall(handle, &c);
  if (r != HWL_OK) return r;
  return subscribe(c, kOvlNotice86, &c.instance->notice86_callback, &c.instance->notice86_cookie, callback, cookie,
                   notice86_handler);
}

// ---- Single-value messages ---------------------------------------------------------------------------------

int OvlSetGameMode(HWL_HANDLE handle, OvlSharedRecord* record, uint32_t value) {
  if (!record) return HWL_ERROR_NULL_POINTER;
  // The record serves only to name the overlay. The kind of overlay is not checked here, nor in
  // the three functions that follow.
  return OvlHki_Send(handle, record->name, OVL_HKI_SET_GAME_MODE, 1, &value);
}

int OvlSetOverlayMode(HWL_HANDLE handle, OvlSharedRecord* record, uint32_t value) {
  if (!record) return HWL_ERROR_NULL_POINTER;
  return OvlHki_Send(handle, record->name, OVL_HKI_SET_OVERLAY_MODE, 1, &value);
}

int OvlSetVertUVFilterCtl(HWL_HANDLE handle, OvlSharedRecord* record, uint32_t value) {
  if (!record) return HWL_ERROR_NULL_POINTER;
  return OvlHki_Send(handle, record->name, OVL_HKI_SET_VERTUVFILTER_CTL, 1, &value);
}

int OvlGetOverlayMode(HWL_HANDLE handle, OvlSharedRecord* record, uint32_t* value) {
  if (!record || !value) return HWL_ERROR_NULL_POINTER;
  return OvlHki_SendReceive(handle, record->name, OVL_HKI_GET_OVERLAY_MODE, 0, nullptr, 1, value);
}

int OvlEnableSymmetry(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, const uint32_t* words) {
  if (!shared || !words) return HWL_ERROR_NULL_POINTER;
  if (!Ovl_IsVideo(name)) return HWL_ERROR_NOT_SUPPORTED;
  return OvlHki_Send(handle, name, OVL_HKI_ENABLE_SYMMETRY, 2, words);
}

// ---- The Ys and Ym output signals of graphics overlay 1 ----------------------------------------------------

namespace {

constexpr int kSignalLocked = 0x09000002;  // the 656 output's signal register is locked
constexpr uint32_t kModeKind656 = 6;
constexpr uint32_t kModeKindDvi = 7;

// The width must stay below 32, because shifting a 32-bit one by 32 is undefined.
uint32_t get_bits(uint32_t v, uint32_t lo, uint32_t width) { return (v >> lo) & ((1u << width) - 1); }
void put_bits(uint32_t chip, uint32_t reg, uint32_t lo, uint32_t width, uint32_t value) {
  // The value is masked after the shift, so a negative level is stored as a two's complement field
  // without spilling into its neighbours: -4 in five bits is 0x1C.
  const uint32_t mask = ((1u << width) - 1) << lo;
  VyrCore_WriteReg32(chip, reg, (VyrCore_ReadReg32(chip, reg) & ~mask) | ((value << lo) & mask));
}
// Undoes that storage. For 0x1C in five bits the sign bit is 0x10: the exclusive or gives 0x0C,
// and subtracting 0x10 gives -4.
int32_t sign_extend(uint32_t v, uint32_t width) {
  const uint32_t sign = 1u << (width - 1);
  return static_cast<int32_t>((v ^ sign) - sign);
}

// Where one signal's fields lie for the three kinds of output.
struct SignalLayout {
  const char* not_connected;
  uint32_t value_lo;        // of register 0x10BC
  bool select_ym;           // sets register 0x1730 bit 1 first
  uint32_t other_level_lo;  // other outputs: level + 6 in register 0x10BC
  uint32_t other_on_bit;
  uint32_t other_mode_lo;
};
// In register 0x10BC the two signals share the word by halves. Ys has its level at bits 16 to 20,
// value at 21 to 28, mode at 29 and 30 and on bit at 31; Ym has the same layout 16 bits lower.
// Setting one therefore never disturbs the other.
constexpr SignalLayout kYs = {"OvlSetYsSignal: Must connect first\n", 21, false, 16, 31, 29};
constexpr SignalLayout kYm = {"OvlSetYmSignal: Must connect first\n", 5, true, 0, 15, 13};

// The connection's display handle (its validity is answered at the end) and
// the mode kind of its display slot.
int signal_connection(OvlSharedBlock* shared, OvlSharedRecord* record, const SignalLayout& s, bool* valid,
                      uint32_t* kind) {
  // The one failure that ends the call early; a stale display handle is only noted in valid.
  if (!record->out_connected) {
    Hwl_DebugPrint(kModule, kFailure, "%s", s.not_connected);
    return HWL_ERROR_NOT_CONNECTED;
  }
  // When the overlay feeds the component HWL_IC, the display handle comes from a separate field,
  // since out_handle then does not name a display.
  HWL_HANDLE display = record->out_component == HWL_IC ? record->ic_display : record->out_handle;
  *valid = display && Disp_ValidateHandle(display);
  // The same fallback to slot 0 as in display_of, here for the index into the timing array.
  const uint32_t slot = record->display_slot > 1 ? 0 : record->display_slot;
  *kind = DispModeKindOf(DispModeWord(shared->timing[slot].mode_index));
  return HWL_OK;
}

// One routine for both signals; the layout says where the fields lie. The kind of output decides
// the level range and the registers, and which of mode and flags is used: neither for the 656
// output, flags for DVI, mode for the rest.
int set_signal(OvlSharedBlock* shared, OvlSharedRecord* record, uint32_t chip, const SignalLayout& s, int32_t level,
               uint32_t mode, uint32_t flags, uint32_t value) {
  if (!shared || !record) return HWL_ERROR_NULL_POINTER;
  if (record->name != HWL_OVL_GR0) return HWL_ERROR_NOT_SUPPORTED;
  bool valid = false;
  uint32_t kind = 0;
  int r = signal_connection(shared, record, s, &valid, &kind);
  if (r != HWL_OK) return r;
  if (kind == kModeKind656) {
    if (s.select_ym) put_bits(chip, 0x1730, 1, 1, 1);
    if (level < -4 || level > 14) return HWL_ERROR_BAD_PARAMETER;
    // Bit 2 of the register is the lock. It is tested before the level is written, so a locked
    // register keeps its level.
    if (get_bits(VyrCore_ReadReg32(chip, 0x1730), 2, 1)) return kSignalLocked;
    put_bits(chip, 0x1734, 16, 5, static_cast<uint32_t>(level));
    put_bits(chip, 0x1734, 15, 1, 1);
    put_bits(chip, 0x10BC, s.value_lo, 8, value);
  } else if (kind == kModeKindDvi) {
    // The range fits the signed four-bit field that takes the level, so get_signal can recover it:
    // -6 is stored as 0xA.
    if (level < -6 || level > 7) return HWL_ERROR_BAD_PARAMETER;
    put_bits(chip, 0x176C, 24, 4, static_cast<uint32_t>(level));
    if (!s.select_ym) put_bits(chip, 0x176C, 23, 1, 1);
    put_bits(chip, 0x176C, 28, 4, flags);
    put_bits(chip, 0x10BC, s.value_lo, 8, value);
  } else {
    // The field is unsigned here: adding 6 maps -6 to 25 onto 0 to 31, exactly what five bits
    // hold.
    if (level < -6 || level > 25) return HWL_ERROR_BAD_PARAMETER;
    if (s.select_ym) {
      put_bits(chip, 0x1730, 1, 1, 1);
      put_bits(chip, 0x10C8, 30, 1, 1);
    }
    put_bits(chip, 0x10BC, s.other_level_lo, 5, static_cast<uint32_t>(level + 6));
    put_bits(chip, 0x10BC, s.other_on_bit, 1, 1);
    put_bits(chip, 0x10BC, s.value_lo, 8, value);
    put_bits(chip, 0x10BC, s.other_mode_lo, 2, mode);
  }
  // An invalid display handle does not stop the register writes above; it only changes the answer.
  return valid ? HWL_OK : HWL_ERROR_INVALID_HANDLE;
}

int get_signal(OvlSharedBlock* shared, OvlSharedRecord* record, uint32_t chip, const SignalLayout& s, int32_t* level,
               uint32_t* mode, uint8_t* flags, uint32_t* value) {
  // Each output pointer is required, even for kinds of output that have no mode or no flags; those
  // come back as 0.
  if (!shared || !record || !level || !mode || !flags || !value) return HWL_ERROR_NULL_POINTER;
  if (record->name != HWL_OVL_GR0) return HWL_ERROR_NOT_SUPPORTED;
  bool valid = false;
  uint32_t kind = 0;
  int r = signal_connection(shared, record, s, &valid, &kind);
  if (r != HWL_OK) return r;
  // The value field lies in this register for each kind of output, so it is read before the kinds
  // part.
  const uint32_t control = VyrCore_ReadReg32(chip, 0x10BC);
  *value = get_bits(control, s.value_lo, 8);
  *mode = 0;
  *flags = 0;
  if (kind == kModeKind656) {
    // The setter's lock applies to reading too. The value has already been stored by then, and
    // mode and flags are 0, but the level is left as the caller had it.
    if (get_bits(VyrCore_ReadReg32(chip, 0x1730), 2, 1)) return kSignalLocked;
    *level = sign_extend(get_bits(VyrCore_ReadReg32(chip, 0x1734), 16, 5), 5);
  } else if (kind == kModeKindDvi) {
    // Read once, so that level and flags come from the same state of the register.
    const uint32_t dvi = VyrCore_ReadReg32(chip, 0x176C);
    *level = sign_extend(get_bits(dvi, 24, 4), 4);
    *flags = static_cast<uint8_t>(get_bits(dvi, 28, 4));
  } else {
    *level = static_cast<int32_t>(get_bits(control, s.other_level_lo, 5)) - 6;
    *mode = get_bits(control, s.other_mode_lo, 2);
  }
  // As in the setter, the outputs are filled in even when the display handle turns out to be
  // invalid.
  return valid ? HWL_OK : HWL_ERROR_INVALID_HANDLE;
}

}  // namespace

int OvlSetYsSignal(OvlSharedBlock* shared, OvlSharedRecord* record, uint32_t device_word, uint32_t chip, int32_t level,
                   uint32_t mode, uint32_t flags, uint32_t value) {
  (void)device_word;
  // The Ys and Ym entries differ only in the layout they pass. The device word plays no part in
  // the choice of registers.
  return set_signal(shared, record, chip, kYs, level, mode, flags, value);
}
int OvlSetYmSignal(OvlSharedBlock* shared, OvlSharedRecord* record, uint32_t device_word, uint32_t chip, int32_t level,
                   uint32_t mode, uint32_t flags, uint32_t value) {
  (void)device_word;
  return set_signal(shared, record, chip, kYm, level, mode, flags, value);
}
int OvlGetYsSignal(OvlSharedBlock* shared, OvlSharedRecord* record, uint32_t device_word, uint32_t chip, int32_t* level,
                   uint32_t* mode, uint8_t* flags, uint32_t* value) {
  (void)device_word;
  return get_signal(shared, record, chip, kYs, level, mode, flags, value);
}
int OvlGetYmSignal(OvlSharedBlock* shared, OvlSharedRecord* record, uint32_t device_word, uint32_t chip, int32_t* level,
                   uint32_t* mode, uint8_t* flags, uint32_t* value) {
  (void)device_word;
  return get_signal(shared, record, chip, kYm, level, mode, flags, value);
}
