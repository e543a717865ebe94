// The enhancement entries of the video overlays: thin, checked wrappers
// around the enhancement messages of the kernel overlay engine (edge
// enhancement, HEE, the boost enhancer, de-ringing, the two-tap phase
// gain, the frame-buffer probe) and the transfer workers (ASE, VSNR,
// WFILTER, filter sets, the motion detector's table), and the forced
// active colour of the first two video overlays.
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_console.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/overlay/ovl_enh.h"

namespace {

constexpr uint32_t kModule = HWL_OVL;
constexpr int32_t kFailure = 3;

struct Target {
  // The pointers in a target are borrowed from the library's own blocks; nothing here frees them.
  HwlProcessContext* context = nullptr;
  OvlSharedBlock* shared = nullptr;
  uint32_t name = 0;
  uint32_t chip = 0;
};

// Turns a handle into the fields of a Target. An entry that declares its own Target calls this
// before it looks at its other arguments, so a bad handle is reported ahead of a null pointer or a
// value out of range. When it fails, the target may be partly filled and must not be used.
int resolve(HWL_HANDLE handle, Target* t) {
  OvlInstance* in = nullptr;
  const int r = Ovl_GetContexts(handle, &t->context, &in, nullptr, &t->shared, nullptr, nullptr, &t->chip);
  if (r != HWL_OK) return r;
  // A missing instance or shared block counts as a bad handle. Without this test the name read
  // below, and later the shared defaults in HwlOvl_HEEProperties, would go through a null pointer.
  if (!in || !t->shared) return HWL_ERROR_INVALID_HANDLE;
  t->name = in->name;
  return HWL_OK;
}

// ---- Standard commands and tuning proxies of HBE and DR ----

// Data words sent (k) and reply data bytes (r) of a command.
struct Shape {
  // Counts 32-bit words and leaves out the three header words, which exchange adds itself.
  uint8_t k;
  // Counts bytes, unlike k, because some replies end inside a word: 2, 6 and 17 bytes occur in the
  // tables below.
  uint8_t r;
};
// Marks a command that is not in a table. exchange recognises it by k alone, so no real command
// may send 0xFF words.
constexpr Shape kNone{0xFF, 0};

// The command number is the index. Command 1 sends the two enables and command 2 brings them back
// as 8 bytes; 3 sends a gain and 4 returns it in 2 bytes. Numbers from 5 up give kNone.
Shape hbe_standard(uint32_t c) {
  constexpr Shape s[5] = {{0, 0}, {2, 0}, {0, 8}, {1, 0}, {0, 2}};
  return c < 5 ? s[c] : kNone;
}
// Numbered one higher than the HBE table after the first entry, because two commands carry no
// data: 0 is used by HwlOvl_EEInit and 1 by HwlOvl_DRInit. There are four enables here, so command
// 2 sends four words and command 3 returns 16 bytes.
Shape dr_standard(uint32_t c) {
  constexpr Shape s[6] = {{0, 0}, {0, 0}, {4, 0}, {0, 16}, {1, 0}, {0, 2}};
  return c < 6 ? s[c] : kNone;
}
// Shapes for HwlOvl_HBEProxy, where the caller puts the command in word 2 of the record. A command
// either sends words or returns bytes, not both. The largest are 5 words out (command 1) and 17
// bytes back (command 2); the buffers in exchange are sized for exactly these, so a larger entry
// needs larger buffers there.
Shape hbe_tuning(uint32_t c) {
  switch (c) {
    case 1: return {5, 0};
    case 2: return {0, 17};
    case 3:
    case 5:
    case 27: return {2, 0};
    case 4:
    case 20: return {0, 8};
    case 7:
    case 9:
    case 17:
    case 26:
    case 29: return {0, 1};
    case 11:
    case 13:
    case 15:
    case 19:
    case 22:
    case 24: return {0, 4};
    case 6:
    case 8:
    case 10:
    case 12:
    case 14:
    case 16:
    case 18:
    case 21:
    case 23:
    case 25:
    case 28:
    case 30:
    case 31:
    case 32: return {1, 0};
    default: return kNone;
  }
}
// The same kind of table for HwlOvl_DRProxy. Command 2 returns 6 bytes, which take two reply
// words.
Shape dr_tuning(uint32_t c) {
  switch (c) {
    case 1:
    case 5:
    case 6: return {2, 0};
    case 2: return {0, 6};
    case 4:
    case 8:
    case 10: return {0, 4};
    case 3:
    case 7:
    case 9:
    case 11:
    case 12:
    case 13: return {1, 0};
    default: return kNone;
  }
}

// Maps the first reply word to a library status. Zero is success; other values are moved up by the
// kernel status base, and a sum beyond the maximum is reported as the maximum.
int command_status(uint32_t s) {
  if (s == 0) return HWL_OK;
  // Unsigned arithmetic keeps a wrapping sum well defined, and the next test depends on that: an
  // engine status that is the exact negative of the base wraps to 0.
  const uint32_t sum = static_cast<uint32_t>(kOvlKernelStatusBase) + s;
  if (sum == 0) return HWL_OK;  // the engine's own success code
  return sum > static_cast<uint32_t>(kOvlKernelStatusMax) ? kOvlKernelStatusMax : static_cast<int>(sum);
}

// Sends the record {selector, selector 2, command, data...} and copies the
// reply's data bytes back over the data words on success.
int exchange(HWL_HANDLE handle, uint32_t message, Shape shape, uint32_t* record) {
  Target t;
  int r = resolve(handle, &t);
  if (r != HWL_OK) return r;
  // Tested before the shape, because the proxies pass kNone for a null record and the caller
  // should then get the null pointer error, not 10.
  if (!record) return HWL_ERROR_NULL_POINTER;
  // Must come before the copy: a k of 0xFF would copy 258 words into a payload of eight.
  if (shape.k == kNone.k) return 10;
  // Three header words plus the largest k, 5.
  uint32_t payload[8] = {};
  // Reads 3 + k words, so the caller's record must be at least that long for its command.
  std::memcpy(payload, record, (3u + shape.k) * 4);
  // One status word plus five data words, enough for the 17-byte reply.
  uint32_t reply[1 + 5] = {};
  // Rounds the reply bytes up to whole words: 2 bytes give 1, 6 give 2, 17 give 5.
  const uint32_t words = (shape.r + 3u) / 4;
  r = OvlHki_SendReceive(handle, t.name, message, 3u + shape.k, payload, 1 + words, reply);
  if (r != HWL_OK) return r;
  r = command_status(reply[0]);
  // Copies the exact byte count, not the rounded one, so bytes of the record beyond the reply keep
  // their old contents. After a failed command the record is unchanged.
  if (r == HWL_OK && shape.r) std::memcpy(record + 3, reply + 1, shape.r);
  return r;
}

// Builds the record for a standard command, runs it through exchange and hands reply data back
// through the same pointer. data_words covers the outgoing direction alone: getters pass 0, yet
// their buffer must hold the r bytes of the command, for example 16 for DR command 3.
int standard(HWL_HANDLE handle, bool dr, uint32_t selector, uint32_t selector2, uint32_t command, uint32_t* data,
             uint32_t data_words) {
  uint32_t record[3 + 5] = {selector, selector2, command};
  const Shape shape = dr ? dr_standard(command) : hbe_standard(command);
  // Done before exchange validates the command, so data_words must not exceed the five data words
  // of the record.
  if (data && data_words) std::memcpy(record + 3, data, data_words * 4);
  const int r = exchange(handle, dr ? OVL_HKI_DR_STD_CMD : OVL_HKI_HBE_STD_CMD, shape, record);
  if (r == HWL_OK && data && shape.r) std::memcpy(data, record + 3, shape.r);
  return r;
}

bool selector_ok(uint32_t s) { return s <= 1; }

// The forced-colour register of the first two video overlays.
int force_colour_register(HWL_HANDLE handle, const char* entry, Target* t, uint32_t* reg) {
  const int r = resolve(handle, t);
  if (r != HWL_OK) return r;
  // The register is known for these two names; another overlay is refused before a register
  // address is chosen, and the log line carries the name of the calling entry.
  if (t->name != HWL_OVL_V0SCALE && t->name != HWL_OVL_V1SCALE) {
    Hwl_DebugPrint(kModule, kFailure, "%s: Invalid OVL Name!", entry);
    return HWL_ERROR_INVALID_NAME;
  }
  *reg = t->name == HWL_OVL_V0SCALE ? 0x1208 : 0x1A08;
  return HWL_OK;
}

}  // namespace

// ---- Edge enhancement and HEE ----------------------------------------------------------------------------

int HwlOvl_HEEProperties(HWL_HANDLE handle, uint32_t plane, OvlHeeProperties* p) {
  Target t;
  int r = resolve(handle, &t);
  if (r != HWL_OK) return r;
  // Planes 0 and 1 are accepted. The bound also protects the indexing of the shared defaults
  // below.
  if (plane > 1) return HWL_ERROR_BAD_PARAMETER;
  if (!p) return HWL_ERROR_NULL_POINTER;
  // HEE tuning record: plane, kind, four values.
  auto hee_values = [&](uint32_t kind, uint32_t* values) {
    // Each 32-bit value travels as two 16-bit halves, low half first: 0x00340012 becomes 0x12 and
    // 0x34.
    uint32_t record[6] = {kind, plane, values[0] & 0xFFFF, values[0] >> 16, values[1] & 0xFFFF, values[1] >> 16};
    const int s = HwlOvl_HEEProxy(handle, record);
    // Kind 14 is the reading direction, so the halves the proxy left in the record are joined
    // again. For kind 13 the caller's values stay as they are.
    if (s == HWL_OK && kind == 14) {
      values[0] = (record[2] & 0xFFFF) | record[3] << 16;
      values[1] = (record[4] & 0xFFFF) | record[5] << 16;
    }
    return s;
  };
  switch (p->type) {
    case 0: {
      r = OvlHki_Send(handle, t.name, OVL_HKI_HEE_ENABLE, plane, nullptr);
      uint32_t* d = t.shared->lb_defaults;
      // One flag per plane, kept in the shared block so that it outlives this call. The words used
      // are 17 to 21 for the defaults of plane 0, 22 to 26 for those of plane 1, and 27 and 28 for
      // the two flags.
      uint32_t& applied = d[27 + plane];
      // The defaults are sent after the first successful enable of a plane. Later enables skip
      // this, so values a caller has set since then are not overwritten.
      if (r == HWL_OK && !applied) {
        applied = 1;
        const uint32_t* v = d + 17 + 5 * plane;
        // Packs four default words into the two values hee_values expects, the exact reverse of
        // its split.
        uint32_t values[2] = {(v[0] & 0xFFFF) | v[1] << 16, (v[2] & 0xFFFF) | v[3] << 16};
        hee_values(13, values);
        OvlHeeProperties gain{4, {}, v[4], 0};
        // Calls this function again with type 4, which sends the gain and returns, so the nesting
        // is one level deep. Its status becomes the result of the enable.
        r = HwlOvl_HEEProperties(handle, plane, &gain);
      }
      return r;
    }
    case 1: return OvlHki_Send(handle, t.name, OVL_HKI_HEE_DISABLE, plane, nullptr);
    case 2: return hee_values(13, p->values);
    case 3: return hee_values(14, p->values);
    case 4: {
      // The gain is cut to its low 16 bits without an error: 0x10005 is sent as 5.
      const uint32_t payload[2] = {plane, p->value & 0xFFFF};
      return OvlHki_Send(handle, t.name, OVL_HKI_HEE_SETGAIN, 2, payload);
    }
    case 5:
    case 6: {
      uint32_t reply[2] = {};
      r = OvlHki_SendReceive(handle, t.name, p->type == 5 ? OVL_HKI_GETGAIN : OVL_HKI_HEE_GET_ENABLE, 1, &plane, 2,
                             reply);
      // The answer is the second reply word, stored in value for type 5 and in enable for type 6.
      // The caller's structure is left alone when the exchange fails.
      if (r == HWL_OK) (p->type == 5 ? p->value : p->enable) = reply[1];
      return r;
    }
    default: return kOvlKernelStatusBase;
  }
}

int HwlOvl_SetEEDebugMap(HWL_HANDLE handle, uint32_t value) {
  Target t;
  const int r = resolve(handle, &t);
  if (r != HWL_OK) return r;
  if (t.name != HWL_OVL_V0SCALE) return HWL_ERROR_NOT_SUPPORTED;
  return OvlHki_Send(handle, t.name, OVL_HKI_HEE_SETDEBUGMAP, 1, &value);
}

int HwlOvl_GetEEDebugMap(HWL_HANDLE handle, uint32_t* value) {
  Target t;
  const int r = resolve(handle, &t);
  if (r != HWL_OK) return r;
  if (t.name != HWL_OVL_V0SCALE) return HWL_ERROR_NOT_SUPPORTED;
  if (!value) return HWL_ERROR_NULL_POINTER;
  return OvlHki_SendReceive(handle, t.name, OVL_HKI_HEE_GETDEBUGMAP, 0, nullptr, 1, value);
}

int HwlOvl_SetEEHardEdge(HWL_HANDLE handle, const OvlHardEdge* edge) {
  Target t;
  const int r = resolve(handle, &t);
  if (r != HWL_OK) return r;
  // A null edge is accepted as nothing to do, and this is decided before the overlay name is
  // looked at. HwlOvl_GetEEHardEdge tests the name first, so there a null edge on another overlay
  // gives not supported.
  if (!edge) return HWL_OK;
  if (t.name != HWL_OVL_V0SCALE) return HWL_ERROR_NOT_SUPPORTED;
  // The low values are signed and must fit in 14 bits; -8192 and 8191 are the last ones accepted.
  for (int32_t v : edge->low) {
    if (v < -8192 || v > 8191) return 10;
  }
  // The high values are unsigned and must fit in 8 bits. All four are checked before anything is
  // sent, so a bad one leaves the engine's settings as they were.
  for (uint32_t v : edge->high) {
    if (v >= 256) return 10;
  }
  // The signed values are sent as their two's complement words, and the getter casts them back: -1
  // travels as 0xFFFFFFFF and returns as -1. Low values come first, in both directions.
  const uint32_t payload[4] = {static_cast<uint32_t>(edge->low[0]), static_cast<uint32_t>(edge->low[1]), edge->high[0],
                               edge->high[1]};
  return OvlHki_Send(handle, t.name, HKI_OVL_SET_EE_HARD_EDGE, 4, payload);
}

int HwlOvl_GetEEHardEdge(HWL_HANDLE handle, OvlHardEdge* edge) {
  Target t;
  const int r = resolve(handle, &t);
  if (r != HWL_OK) return r;
  if (t.name != HWL_OVL_V0SCALE) return HWL_ERROR_NOT_SUPPORTED;
  if (!edge) return HWL_OK;
  uint32_t reply[4] = {};
  const int s = OvlHki_SendReceive(handle, t.name, HKI_OVL_GET_EE_HARD_EDGE, 0, nullptr, 4, reply);
  if (s == HWL_OK) {
    edge->low[0] = static_cast<int32_t>(reply[0]);
    edge->low[1] = static_cast<int32_t>(reply[1]);
    edge->high[0] = reply[2];
    edge->high[1] = reply[3];
  }
  return s;
}

// Edge enhancement has no message of its own for this: it is command 0 of the DR standard message,
// next to command 1 of HwlOvl_DRInit.
int HwlOvl_EEInit(HWL_HANDLE handle) { return standard(handle, true, 0, 0, 0, nullptr, 0); }

// ---- HBE ----------------------------------------------------------------------------------------------------

int HwlOvl_HBEInit(HWL_HANDLE handle, uint32_t selector) {
  if (!selector_ok(selector)) return HWL_ERROR_BAD_PARAMETER;
  return standard(handle, false, selector, 0, 0, nullptr, 0);
}
int HwlOvl_HBESetEnables(HWL_HANDLE handle, uint32_t selector, const uint32_t* enables) {
  if (!selector_ok(selector)) return HWL_ERROR_BAD_PARAMETER;
  if (!enables) return HWL_ERROR_NULL_POINTER;
  // A local copy is needed because standard takes a writable pointer, which the getters use for
  // their replies, while the caller's enables are const.
  uint32_t data[2] = {enables[0], enables[1]};
  return standard(handle, false, selector, 0, 1, data, 2);
}
int HwlOvl_HBEGetEnables(HWL_HANDLE handle, uint32_t selector, uint32_t* enables) {
  if (!selector_ok(selector)) return HWL_ERROR_BAD_PARAMETER;
  if (!enables) return HWL_ERROR_NULL_POINTER;
  // standard writes 8 bytes here on success, so enables must have room for two words.
  return standard(handle, false, selector, 0, 2, enables, 0);
}
int HwlOvl_HBESetGain(HWL_HANDLE handle, uint32_t selector, uint32_t selector2, uint32_t gain) {
  if (!selector_ok(selector)) return HWL_ERROR_BAD_PARAMETER;
  return standard(handle, false, selector, selector2, 3, &gain, 1);
}
int HwlOvl_HBEGetGain(HWL_HANDLE handle, uint32_t selector, uint32_t selector2, uint16_t* gain) {
  if (!selector_ok(selector)) return HWL_ERROR_BAD_PARAMETER;
  if (!gain) return HWL_ERROR_NULL_POINTER;
  // The reply fills 2 bytes of this word. Starting from zero keeps the other bytes defined, and
  // the caller's gain is written only on success.
  uint32_t data = 0;
  const int r = standard(handle, false, selector, selector2, 4, &data, 0);
  if (r == HWL_OK) *gain = static_cast<uint16_t>(data & 0xFFFF);
  return r;
}
int HwlOvl_HBEProxy(HWL_HANDLE handle, uint32_t* record) {
  // The record is both input and output: header in words 0 to 2, data from word 3, where the reply
  // is also placed. It must have room for whichever is longer for its command; HBE command 2 needs
  // eight words for its 17 bytes.
  return exchange(handle, OVL_HKI_HBE_PROXY, record ? hbe_tuning(record[2]) : kNone, record);
}

// ---- DR -----------------------------------------------------------------------------------------------------

int HwlOvl_DRInit(HWL_HANDLE handle, uint32_t selector) {
  if (!selector_ok(selector)) return HWL_ERROR_BAD_PARAMETER;
  return standard(handle, true, selector, 0, 1, nullptr, 0);
}
int HwlOvl_DRSetEnables(HWL_HANDLE handle, const uint32_t* enables) {
  if (!enables) return HWL_ERROR_NULL_POINTER;
  uint32_t data[4] = {enables[0], enables[1], enables[2], enables[3]};
  return standard(handle, true, 0, 0, 2, data, 4);
}
int HwlOvl_DRGetEnables(HWL_HANDLE handle, uint32_t* enables) {
  if (!enables) return HWL_ERROR_NULL_POINTER;
  // Needs room for four words, twice as many as the HBE getter.
  return standard(handle, true, 0, 0, 3, enables, 0);
}
// selector2 comes before selector in this signature, the reverse of HwlOvl_HBESetGain, while
// standard still receives selector first. Both are limited to 0 and 1 here; the HBE entry checks
// just the first.
int HwlOvl_DRSetGain(HWL_HANDLE handle, uint32_t selector2, uint32_t selector, uint32_t gain) {
  if (!selector_ok(selector) || !selector_ok(selector2)) return HWL_ERROR_BAD_PARAMETER;
  return standard(handle, true, selector, selector2, 4, &gain, 1);
}
int HwlOvl_DRGetGain(HWL_HANDLE handle, uint32_t selector2, uint32_t selector, uint16_t* gain) {
  if (!selector_ok(selector) || !selector_ok(selector2)) return HWL_ERROR_BAD_PARAMETER;
  if (!gain) return HWL_ERROR_NULL_POINTER;
  uint32_t data = 0;
  const int r = standard(handle, true, selector, selector2, 5, &data, 0);
  if (r == HWL_OK) *gain = static_cast<uint16_t>(data & 0xFFFF);
  return r;
}
int HwlOvl_DRProxy(HWL_HANDLE handle, uint32_t* record) {
  return exchange(handle, OVL_HKI_DR_PROXY, record ? dr_tuning(record[2]) : kNone, record);
}

// ---- Two-tap phase gain -----------------------------------------------------------------------------------

int HwlOvl_SetTwoTapPhaseGain(HWL_HANDLE handle, uint32_t selector, uint32_t gain) {
  Target t;
  const int r = resolve(handle, &t);
  if (r != HWL_OK) return r;
  // Gains 0 to 63 are accepted. A value out of range gives 10 here, not the bad parameter code
  // used by the HBE and DR entries.
  if (!selector_ok(selector) || gain >= 64) return 10;
  const uint32_t payload[2] = {selector, gain};
  return OvlHki_Send(handle, t.name, OVL_HKI_SET_TWOTAP_PHASE_GAIN, 2, payload);
}

int HwlOvl_GetTwoTapPhaseGain(HWL_HANDLE handle, uint32_t selector, uint32_t* gain) {
  Target t;
  const int r = resolve(handle, &t);
  if (r != HWL_OK) return r;
  if (!gain) return HWL_ERROR_NULL_POINTER;
  if (!selector_ok(selector)) return 10;
  uint32_t reply[2] = {};
  const int s = OvlHki_SendReceive(handle, t.name, OVL_HKI_GET_TWOTAP_PHASE_GAIN, 1, &selector, 2, reply);
  // The gain is in the second reply word; the caller's variable keeps its value if the exchange
  // fails.
  if (s == HWL_OK) *gain = reply[1];
  return s;
}

// ---- ASE, VSNR and WFILTER ------------------------------------------------------------------------------

int HwlOvl_ASEBasicCmd(HWL_HANDLE handle, uint32_t value, uint32_t value2) {
  // The entries of this group differ in the command number they give the worker. ASE and VSNR use
  // the same numbers: 1 basic, 2 set enable, 3 get enable, 4 to 7 tables, 8 debug. WFILTER goes on
  // with 9 to 12.
  return Ovl_ASEProxy(handle, value, value2, 1, nullptr);
}
int HwlOvl_VSNRBasicCmd(HWL_HANDLE handle, uint32_t value, uint32_t value2) {
  return Ovl_VSNRProxy(handle, value, value2, 1, nullptr);
}
int HwlOvl_ASESetEnable(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t* data) {
  return Ovl_ASEProxy(handle, value, value2, 2, data);
}
int HwlOvl_VSNRSetEnable(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t* data) {
  return Ovl_VSNRProxy(handle, value, value2, 2, data);
}
int HwlOvl_ASEGetEnable(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t* data) {
  return Ovl_ASEProxy(handle, value, value2, 3, data);
}
int HwlOvl_VSNRGetEnable(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t* data) {
  return Ovl_VSNRProxy(handle, value, value2, 3, data);
}
int HwlOvl_ASESetNMNRLUT(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t table, uint8_t* lut) {
  if (table != 1 && table != 2) return HWL_ERROR_BAD_PARAMETER;
  // Tables 1 and 2 are set with commands 4 and 6 and read with the odd number after each, 5 and 7.
  // The check above matters because any other table number would otherwise be taken for table 2.
  return Ovl_ASEProxy(handle, value, value2, table == 1 ? 4 : 6, reinterpret_cast<uint32_t*>(lut));
}
int HwlOvl_ASEGetNMNRLUT(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t table, uint8_t* lut) {
  if (table != 1 && table != 2) return HWL_ERROR_BAD_PARAMETER;
  return Ovl_ASEProxy(handle, value, value2, table == 1 ? 5 : 7, reinterpret_cast<uint32_t*>(lut));
}
int HwlOvl_VSNRSetNMAPLLUT(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t table, uint8_t* lut) {
  if (table != 1 && table != 2) return HWL_ERROR_BAD_PARAMETER;
  return Ovl_VSNRProxy(handle, value, value2, table == 1 ? 4 : 6, reinterpret_cast<uint32_t*>(lut));
}
int HwlOvl_VSNRGetNMAPLLUT(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t table, uint8_t* lut) {
  if (table != 1 && table != 2) return HWL_ERROR_BAD_PARAMETER;
  return Ovl_VSNRProxy(handle, value, value2, table == 1 ? 5 : 7, reinterpret_cast<uint32_t*>(lut));
}
int HwlOvl_ASESetDebug(HWL_HANDLE handle, uint32_t word) { return Ovl_ASEProxy(handle, 0, 0, 8, &word); }
int HwlOvl_VSNRSetDebug(HWL_HANDLE handle, uint32_t word) { return Ovl_VSNRProxy(handle, 0, 0, 8, &word); }

// Turns WFILTER on or off only while ASE reports an enable value of exactly 1, which is queried
// first with ASE command 3. Any other value, or a failed query, gives the bad parameter code, so
// the query's own error does not reach the caller.
int HwlOvl_WFILTERSetEnable(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t* data) {
  uint32_t ase = 0;
  const int r = Ovl_ASEProxy(handle, value, value2, 3, &ase);
  if (r != HWL_OK || ase != 1) {
    VyrCore_DebugPrint("enable ase in NM mode");
    return HWL_ERROR_BAD_PARAMETER;
  }
  return Ovl_WFILTERProxy(handle, value, value2, 9, data);
}
int HwlOvl_WFILTERGetEnable(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t* data) {
  return Ovl_WFILTERProxy(handle, value, value2, 10, data);
}
int HwlOvl_WFILTERSetNMLUT(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint8_t* lut) {
  return Ovl_WFILTERProxy(handle, value, value2, 11, reinterpret_cast<uint32_t*>(lut));
}
int HwlOvl_WFILTERGetNMLUT(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint8_t* lut) {
  return Ovl_WFILTERProxy(handle, value, value2, 12, reinterpret_cast<uint32_t*>(lut));
}

// Reads the enable state first and refuses to poll while it is zero. Any nonzero state will do,
// unlike the exact 1 that HwlOvl_WFILTERSetEnable asks for, and a failed query is returned
// unchanged.
int HwlOvl_VSNRGetPollingValues(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t* words) {
  uint32_t enabled = 0;
  const int r = Ovl_VSNRProxy(handle, value, value2, 3, &enabled);
  if (r != HWL_OK) return r;
  if (!enabled) return HWL_ERROR_BAD_PARAMETER;
  return Ovl_GetVsnrPollingvalues(handle, value, value2, words);
}
int HwlOvl_ASEGetPollingValues(HWL_HANDLE handle, uint32_t value, uint32_t value2, int32_t* values) {
  uint32_t enabled = 0;
  const int r = Ovl_ASEProxy(handle, value, value2, 3, &enabled);
  if (r != HWL_OK) return r;
  if (!enabled) return HWL_ERROR_BAD_PARAMETER;
  return Ovl_GetAsePollingvalues(handle, value, value2, values);
}

// ---- Filter sets and the motion detector's table ------------------------------------------------------------

int HwlOvl_SetFilterSets(HWL_HANDLE handle, uint32_t value, uint32_t value2, const OvlFilterSets* sets) {
  Target t;
  const int r = resolve(handle, &t);
  if (r != HWL_OK) return r;
  if (!sets) return HWL_ERROR_NULL_POINTER;
  // Bounds the loop below, which indexes the set array by this count.
  if (sets->count > kOvlFilterSetMax) return HWL_ERROR_BAD_PARAMETER;
  for (uint32_t i = 0; i < sets->count; ++i) {
    const uint32_t type = sets->set[i].type;
    // The type packs two numbers, taps in bits 8 to 15 and the phase word in bits 0 to 7: 0x0A20
    // means 10 and 32.
    const uint32_t taps = (type >> 8) & 0xFF, phase_word = type & 0xFF;
    // The phase word may reach 32 on the first video overlay and 16 on the others, so 0x0A20
    // passes only there while 0x0A10 passes on all. One unsupported set rejects the whole list
    // before the worker is called.
    if (taps > 10 || phase_word > 32 || (t.name != HWL_OVL_V0SCALE && phase_word > 16)) {
      return HWL_ERROR_NOT_SUPPORTED;
    }
  }
  return Ovl_SetFilterSets(handle, t.context, value, value2, sets);
}

int HwlOvl_GetFilterSets(HWL_HANDLE handle, uint32_t value, uint32_t value2, OvlFilterSets* sets) {
  Target t;
  const int r = resolve(handle, &t);
  if (r != HWL_OK) return r;
  return Ovl_GetFilterSets(handle, t.context, value, value2, sets);
}

int HwlOvl_SetLBMotionDetectorDeiLut(HWL_HANDLE handle, const uint8_t* table) {
  Target t;
  const int r = resolve(handle, &t);
  if (r != HWL_OK) return r;
  return Ovl_SetMotionDetectorDeiLut(handle, t.context, table);
}

// ---- FB probe -----------------------------------------------------------------------------------------------

int HwlOvl_FBProxy(HWL_HANDLE handle, OvlFbProbe* probe) {
  static constexpr const char* kEntry = "HwlOvl_FBProxy";
  Target t;
  int r = resolve(handle, &t);
  if (r != HWL_OK) return r;
  if (!probe) return HWL_ERROR_NULL_POINTER;
  // Works on a zeroed local copy, so the caller's probe is untouched on every error path.
  OvlFbProbe m{};
  m.command = probe->command;
  std::memcpy(m.params, probe->params, sizeof m.params);
  m.aperture =
      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(VyrCore_GetAperVirtBaseAddr(static_cast<int>(t.chip), 1)));
  // Repeats the message until the engine reports that it is done. At most kOvlFbPolls messages are
  // sent, with a sleep after each unfinished one.
  for (uint32_t sent = 1;; ++sent) {
    uint32_t* words = reinterpret_cast<uint32_t*>(&m);
    // The same 11 words are request and reply, so whatever the engine writes into the structure
    // goes back to it in the next round. The structure must therefore stay at least 11 words long.
    r = OvlHki_SendReceive(handle, t.name, OVL_HKI_FB_TUNE, 11, words, 11, words);
    if (r != HWL_OK) return r;
    // Both error states are tested before done, so a reply that carries an error and the done mark
    // still fails.
    if (m.status == 1) {
      Hwl_DebugPrint(kModule, kFailure, "%s: Invalid surface format! Use 8 bit YUV 422 Planar!\n", kEntry);
      return HWL_ERROR_BAD_PARAMETER;
    }
    if (m.status == 2) {
      Hwl_DebugPrint(kModule, kFailure, "%s: Proxy function returned an error!\n", kEntry);
      return HWL_ERROR_START_FAILED;
    }
    if (m.done) break;
    VyrCore_Sleep(kOvlFbPollMs);
    if (sent >= kOvlFbPolls) {
      Hwl_DebugPrint(kModule, kFailure, "%s: Got stuck getting PDs, please try again.\n", kEntry);
      return HWL_ERROR_START_FAILED;
    }
  }
  // Copies everything after the first word, so the fields behind the parameters reach the caller
  // too. This relies on command being one word at the start with params directly after it.
  std::memcpy(probe->params, m.params, sizeof(OvlFbProbe) - sizeof(uint32_t));
  return HWL_OK;
}

// ---- Forced active colour -----------------------------------------------------------------------------------

int HwlOvl_EnableForceActiveColor(HWL_HANDLE handle, uint32_t enable) {
  Target t;
  uint32_t reg = 0;
  const int r = force_colour_register(handle, "HwlOvl_EnableForceActiveColor", &t, &reg);
  if (r != HWL_OK) return r;
  const int chip = static_cast<int>(t.chip);
  // Changes bit 0 and writes the other bits back as read, so the colour set by
  // HwlOvl_SetForceActiveColor survives switching on and off. Only the lowest bit of enable
  // counts: 2 switches off.
  VyrCore_WriteReg32(chip, reg, (VyrCore_ReadReg32(chip, reg) & ~1u) | (enable & 1));
  return HWL_OK;
}

int HwlOvl_SetForceActiveColor(HWL_HANDLE handle, uint32_t c0, uint32_t c1, uint32_t c2) {
  Target t;
  uint32_t reg = 0;
  const int r = force_colour_register(handle, "HwlOvl_SetForceActiveColor", &t, &reg);
  if (r != HWL_OK) return r;
  const int chip = static_cast<int>(t.chip);
  // Keeps bit 0, the enable, and bit 31, which lies outside the three colour fields.
  const uint32_t keep = VyrCore_ReadReg32(chip, reg) & 0x80000001u;
  // Three 10-bit components fill bits 1 to 30. Components 1, 2 and 3 give 0x2, 0x1000 and
  // 0x600000, together 0x601002. The masks stop an oversized component from spilling into its
  // neighbour; its upper bits are dropped without an error.
  VyrCore_WriteReg32(chip, reg, keep | (c0 & 0x3FF) << 1 | (c1 & 0x3FF) << 11 | (c2 & 0x3FF) << 21);
  return HWL_OK;
}

int HwlOvl_GetForceActiveColor(HWL_HANDLE handle, uint32_t* c0, uint32_t* c1, uint32_t* c2) {
  static constexpr const char* kEntry = "HwlOvl_GetForceActiveColor";
  Target t;
  uint32_t reg = 0;
  const int r = force_colour_register(handle, kEntry, &t, &reg);
  if (r != HWL_OK) return r;
  // All three pointers are required, and the test precedes the register read, so no component is
  // stored when one is missing.
  if (!c0 || !c1 || !c2) {
    Hwl_DebugPrint(kModule, kFailure, "%s: Null Color Component!", kEntry);
    return HWL_ERROR_NULL_POINTER;
  }
  // A single read supplies all three components, so they belong to the same register value.
  const uint32_t v = VyrCore_ReadReg32(static_cast<int>(t.chip), reg);
  *c0 = (v >> 1) & 0x3FF;
  *c1 = (v >> 11) & 0x3FF;
  *c2 = (v >> 21) & 0x3FF;
  return HWL_OK;
}

// Sets a flag in the block shared by the frame and sends no message itself. Nothing here clears
// the flag again, and setting it twice has no further effect.
int Ovl_SetPixelDoubling(HwlProcessContext* context) {
  if (!context || !context->frame) return HWL_ERROR_INVALID_HANDLE;
  Ovl_FrameShared(context->frame)->pixel_doubling = 1;
  return HWL_OK;
}
