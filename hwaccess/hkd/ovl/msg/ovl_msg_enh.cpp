// The overlay parser's enhancement requests: HEE (50-58, 78), the HBE and
// DR standard commands and tuning proxies (59-62), the ASE and VSNR
// standard commands (76, 77), and the tap adjustment the overlay set-up
// calls. Each maps its payload words onto one library routine and sends
// the routine's status back; only the HEE requests turn statuses into
// parser results.
#include <cstring>
#include <initializer_list>

#include "hwaccess/hfw/enh/hfw_ase.h"
#include "hwaccess/hfw/enh/hfw_dr.h"
#include "hwaccess/hfw/enh/hfw_hbe.h"
#include "hwaccess/hfw/enh/hfw_hee.h"
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/ovl/msg/ovl_enh.h"
#include "hwaccess/hkd/ovl/msg/ovl_msg.h"

// Turns each enhancement request into a library call and an answer. ovlhki_enhancement_request
// traces the opcode and hands HEE requests to hee_request, whose outcome becomes the parser
// result. The HBE, DR, ASE and VSNR handlers instead put the library status in word 0 of a reply
// message. The globals below remember what the application asked for, because AdjustVeeEnable and
// AdjustDrEnable may switch an enable off for lack of taps and must later restore it. ovl_enh_init
// resets this state, and HeeInitDone stays 0 until the first successful ovl_fw_hee_enable.
uint32_t HeeInitDone;
// The enables last requested for the vertical HBE. They keep the request even while
// AdjustVeeEnable holds the hardware enable off, so it can be put back. Word 0 follows p1 and word
// 1 follows p23.
uint32_t AppHasEnabledVee[2];
// 1 while the path has enough taps, which is also the starting value. adjust_taps is the one place
// that sets it to 0, and a new enable command puts it back to 1.
uint32_t EnoughTapsForVee[2];
// Kept in the word order of HfwDR_SetEnables. AdjustDrEnable looks at words 1 and 3 only; words 0
// and 2 are recorded but never adjusted.
uint32_t AppHasEnabledDR[4];
uint32_t EnoughTapsForDR[4];
// Indexed by block, then direction. A mode is stored only after HfwASE_SetEnable returned HFW_OK,
// so a refused request leaves the old mode here.
uint32_t gAse_map_mode[2][2];
uint32_t gVsnr_map_mode[2][2];
// Holds the message's value as it came. ASE commands 9 and 10 write and read it without calling
// the library.
uint32_t AseAutoFilter[2][2];
// A private copy of the map, so its later use does not depend on what the sender does with the
// video memory it came from.
uint8_t AseFilterMap[2][2][OVL_ASE_FILTER_MAP_BYTES];

namespace {

// These numbers are the message opcodes themselves. The dispatcher relies on the HEE requests
// being 50 to 58 without a gap, with 78 as the single exception.
constexpr uint32_t kHeeEnable = 50, kHeeDisable = 51, kHeeSetGain = 52, kHeeGetGain = 53;
constexpr uint32_t kHeeSetDebugMap = 54, kHeeGetDebugMap = 55, kSetHardEdge = 56, kGetHardEdge = 57;
constexpr uint32_t kHeeTune = 58, kHbeStd = 59, kHbeProxy = 60, kDrStd = 61, kDrProxy = 62;
constexpr uint32_t kAseStd = 76, kVsnrStd = 77, kHeeGetEnable = 78;
// Fixed reply lengths in words for ASE and VSNR. The getter length is also the largest reply built
// here, one status and eight outputs, and sizes the buffers in reply() and Outputs.
constexpr uint32_t kSetterReply = 5, kGetterReply = 9;

// Only these chips have the HBE, DR, ASE and VSNR blocks.
bool enhancement_chip(const tag_HKD_DEVICE_INFO* info) {
  // Only the low 16 bits name the device, so a chip_id of 0x12344884 still matches 0x4884.
  const uint32_t device = info->chip_id & 0xFFFF;
  return device == 0x4884 || device == 0x4872;
}

// The engine comes from the message word for the HBE, DR, ASE and VSNR requests. HEE calls that
// take an engine pass HFW_VE_0 instead.
HFW_VE_NAME engine_of(uint32_t word) { return static_cast<HFW_VE_NAME>(ovl_msg_physical(word)); }

// The strings are trace output that the tests count word for word, so a changed letter changes
// what they see. An unknown opcode gives null and the caller then prints nothing.
const char* name_of(uint32_t op) {
  switch (op) {
    case kHeeEnable: return "OVL_HKI_HEE_ENABLE";
    case kHeeDisable: return "OVL_HKI_HEE_DISABLE";
    case kHeeSetGain: return "OVL_HKI_HEE_SETGAIN";
    case kHeeGetGain: return "OVL_HKI_GETGAIN";
    case kHeeSetDebugMap: return "OVL_HKI_HEE_SETDEBUGMAP";
    case kHeeGetDebugMap: return "OVL_HKI_HEE_SETDEBUGMAP ";  // the line this request has always printed
    case kSetHardEdge: return "HKI_OVL_SET_EE_HARD_EDGE";
    case kGetHardEdge: return "HKI_OVL_GET_EE_HARD_EDGE";
    case kHeeTune: return "OVL_HKI_HEE_TUNE";
    case kHbeStd: return "OVL_HKI_HBE_STD_CMD";
    case kHbeProxy: return "OVL_HKI_HBE_PROXY";
    case kDrStd: return "OVL_HKI_DR_STD_CMD";
    case kDrProxy: return "OVL_HKI_DR_PROXY";
    case kAseStd: return "OVL_HKI_ASE_STD_CMD";
    case kVsnrStd: return "OVL_HKI_VSNR_STD_CMD";
    case kHeeGetEnable: return "OVL_HKI_HEE_GET_ENABLE";
    default: return nullptr;
  }
}

// The reply: the status, then the outputs; words not given are 0.
uint32_t reply(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t n, uint32_t status, const uint32_t* out = nullptr,
               uint32_t outs = 0) {
  // The initialiser also zeroes the words after the status, so a reply longer than its outputs is
  // padded with 0 rather than stack contents.
  uint32_t r[kGetterReply] = {status};
  // The copy stops at eight words, the room left after the status, and is skipped when there are
  // no outputs.
  if (out) std::memcpy(r + 1, out, 4 * (outs < kGetterReply - 1 ? outs : kGetterReply - 1));
  // The length n is independent of outs. An ASE getter with one output and n = 9 sends the status,
  // the mode and seven zeros.
  return ovlhki_reply(info, word, r, n);
}

uint32_t status_of(int s) { return static_cast<uint32_t>(s); }

// 16-bit values of a payload from a byte offset.
int16_t s16(const uint32_t* w, uint32_t byte) {
  int16_t v;
  // memcpy avoids reading a 32-bit word through a 16-bit pointer. On a little-endian machine byte
  // 12 is the low half of w[3] and byte 14 its high half, so 0x00210005 yields 5 and 33.
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(w) + byte, 2);
  return v;
}
uint16_t u16(const uint32_t* w, uint32_t byte) { return static_cast<uint16_t>(s16(w, byte)); }
// The sign is extended to the full word: -7 becomes 0xFFFFFFF9, where a plain unsigned conversion
// of the 16 bits would give 0x0000FFF9.
uint32_t widened(int16_t v) { return static_cast<uint32_t>(static_cast<int32_t>(v)); }

// ---- HEE ------------------------------------------------------------------------------------

// The tuning request (type w0, index w1, data from byte 8): the proxy
// status, getters' results written into the payload.
uint32_t hee_tune(tag_HKD_DEVICE_INFO* info, uint32_t* w) {
  const uint32_t type = w[0], plane = w[1];
  if (type > 19) return 2;
  // These two numbers have no routine. The separate code 3 lets hee_request answer OVL_ENH_UNKNOWN
  // instead of OVL_BAD.
  if (type == 12 || type == 18) return 3;
  // This points into the caller's payload, so writes through it become the reply. The payload must
  // have six words: two for type and plane, and 16 bytes of data.
  uint8_t* data = reinterpret_cast<uint8_t*>(w + 2);
  int16_t v[8];
  // Eight 16-bit values fill w[2] to w[5] exactly, which is why the largest copy back below is 16
  // bytes.
  std::memcpy(v, data, sizeof v);
  int s = HFW_OK;
  switch (type) {
    case 0: s = HFW_HEE_DEBUG_2101(info, HFW_VE_0, plane, w[2]); break;
    case 1: {
      // The routine stores 16 bits, so a local takes them and the assignment then fills the whole
      // word, clearing the upper half.
      uint16_t clip = 0;
      s = HFW_HEE_DEBUG_2102(info, HFW_VE_0, plane, &clip);
      w[2] = clip;
      break;
    }
    case 2:
      s = HFW_HEE_DEBUG_2103(info, HFW_VE_0, plane, widened(v[0]), widened(v[1]), widened(v[2]), widened(v[3]),
                             static_cast<uint16_t>(v[4]));
      break;
    case 3: {
      // The fifth value is unsigned while the first four are signed, so it goes through its own
      // variable before rejoining the array. Ten bytes are copied back and the rest of the payload
      // keeps the request's contents.
      uint16_t h4 = 0;
      s = HFW_HEE_DEBUG_2104(info, HFW_VE_0, plane, &v[0], &v[1], &v[2], &v[3], &h4);
      v[4] = static_cast<int16_t>(h4);
      std::memcpy(data, v, 10);
      break;
    }
    // Here each value has a word of its own, the slope in the low half of w[2] and the offset in
    // the low half of w[3], unlike types 2 and 3, which pack two values per word.
    case 4: s = HfwHEE_SetHFAmplValues(info, HFW_VE_0, plane, s16(w, 8), u16(w, 12)); break;
    case 5: {
      int16_t slope = 0;
      uint16_t offset = 0;
      s = HfwHEE_GetHFAmplValues(info, HFW_VE_0, plane, &slope, &offset);
      w[2] = widened(slope);
      w[3] = offset;
      break;
    }
    case 6: s = HFW_HEE_DEBUG_2107(info, HFW_VE_0, w[2]); break;
    case 7: {
      uint16_t value = 0;
      s = HFW_HEE_DEBUG_2108(info, HFW_VE_0, &value);
      w[2] = value;
      break;
    }
    case 8: s = HFW_HEE_DEBUG_2109(info, HFW_VE_0, plane, v); break;
    case 9: s = HFW_HEE_DEBUG_2110(info, HFW_VE_0, plane, v); break;
    case 10: s = HFW_HEE_DEBUG_2111(info, HFW_VE_0, plane, v); break;
    case 11: {
      uint16_t shape[4];
      std::memcpy(shape, data, sizeof shape);
      s = HFW_HEE_DEBUG_2112(info, HFW_VE_0, plane, shape);
      break;
    }
    case 13: s = HFW_HEE_DEBUG_2122(info, HFW_VE_0, plane, v); break;
    case 14:
      // The array still holds the request's data when the routine gets it. Four values go back
      // into w[2] and w[3].
      s = HFW_HEE_DEBUG_2123(info, HFW_VE_0, plane, v);
      std::memcpy(data, v, 8);
      break;
    case 15:
    case 16:
      s = type == 15 ? HFW_HEE_DEBUG_2113(info, HFW_VE_0, plane, v) : HFW_HEE_DEBUG_2114(info, HFW_VE_0, plane, v);
      std::memcpy(data, v, 16);
      break;
    case 17:
      s = HFW_HEE_DEBUG_2115(info, HFW_VE_0, plane, v);
      // Three values are six bytes, so the upper half of w[3] goes back as the request sent it.
      std::memcpy(data, v, 6);
      break;
    case 19: s = HFW_HEE_DEBUG_1102(w[2]); break;
    default: break;
  }
  // The result is 0 for success, 1 for a library that is not initialised and 2 for any other
  // status. hee_request turns 1 into OVL_ENH_UNKNOWN and 2 into OVL_BAD.
  return s == HFW_OK ? 0 : s == HFW_NOT_INITIALISED ? 1 : 2;
}

uint32_t hee_request(tag_HKD_DEVICE_INFO* info, uint32_t op, uint32_t word, const uint32_t* w) {
  // Enable and disable carry no payload: the plane sits in the low five bits of the message word.
  // Values above 1 pass this mask but select no plane in the two functions.
  const uint32_t immediate = word & 0x1F;
  switch (op) {
    case kHeeEnable: return ovl_fw_hee_enable(info, immediate) ? OVL_BAD : 0;
    case kHeeDisable: ovl_fw_hee_disable(info, immediate); return 0;
    case kHeeSetGain: {
      // The gain exists only once a first enable has initialised HEE, so earlier requests are
      // answered OVL_ENH_UNKNOWN without a library call.
      if (!HeeInitDone) return OVL_ENH_UNKNOWN;
      const int s = HfwHEE_SetGain(info, HFW_VE_0, w[0], static_cast<uint8_t>(w[1]));
      return s == HFW_OK ? 0 : s == HFW_NOT_INITIALISED ? OVL_ENH_UNKNOWN : OVL_BAD;
    }
    case kHeeGetGain: {
      if (!HeeInitDone) return OVL_ENH_UNKNOWN;
      uint8_t gain = 0;
      const int s = HfwHEE_GetGain(info, HFW_VE_0, w[0], &gain);
      // A failed read sends no reply message at all; the sender learns of it from the parser
      // result alone.
      if (s != HFW_OK) return s == HFW_NOT_INITIALISED ? OVL_ENH_UNKNOWN : OVL_BAD;
      const uint32_t r[2] = {w[0], gain};
      return ovlhki_reply(info, word, r, 2);
    }
    case kHeeSetDebugMap: {
      const int s = HfwHEE_SetDebugMap(info, HFW_VE_0, w[0]);
      return s == HFW_OK ? 0 : s == HFW_NULL_POINTER ? OVL_ENH_UNKNOWN : OVL_BAD;
    }
    case kHeeGetDebugMap: {
      // Starting at 0 keeps the replied word defined whatever the routine leaves in it.
      uint32_t map = 0;
      HfwHEE_GetDebugMap(info, HFW_VE_0, &map);
      return ovlhki_reply(info, word, &map, 1);
    }
    case kSetHardEdge: {
      // The payload is grouped by kind, both slopes first and then both offsets. Both planes are
      // written before the result is judged, so plane 1 is still set when plane 0 fails.
      const int a = HfwHEE_SetHFAmplValues(info, HFW_VE_0, 0, static_cast<int16_t>(w[0]), static_cast<uint16_t>(w[2]));
      const int b = HfwHEE_SetHFAmplValues(info, HFW_VE_0, 1, static_cast<int16_t>(w[1]), static_cast<uint16_t>(w[3]));
      return a == HFW_OK && b == HFW_OK ? 0 : OVL_BAD;
    }
    case kGetHardEdge: {
      int16_t slope[2] = {};
      uint16_t offset[2] = {};
      HfwHEE_GetHFAmplValues(info, HFW_VE_0, 0, &slope[0], &offset[0]);
      HfwHEE_GetHFAmplValues(info, HFW_VE_0, 1, &slope[1], &offset[1]);
      // The order matches the set request, so this reply can be sent back unchanged as its
      // payload. Slopes keep their sign through widened().
      const uint32_t r[4] = {widened(slope[0]), widened(slope[1]), offset[0], offset[1]};
      return ovlhki_reply(info, word, r, 4);
    }
    case kHeeTune: {
      uint32_t t[6];
      // hee_tune writes results into its payload and the message is const, so it works on a copy.
      // The reply therefore repeats type and plane ahead of the data.
      std::memcpy(t, w, sizeof t);
      const uint32_t s = hee_tune(info, t);
      if (s == 1 || s == 3) return OVL_ENH_UNKNOWN;
      if (s == 2) return OVL_BAD;
      return ovlhki_reply(info, word, t, 6);
    }
    case kHeeGetEnable: {
      uint32_t enables[2] = {};
      // The plane is checked first because it indexes enables below; a bad one also skips the
      // library call.
      if (w[0] > 1 || HfwHEE_GetEnables(info, HFW_VE_0, enables) != HFW_OK) return OVL_BAD;
      const uint32_t r[2] = {w[0], enables[w[0]]};
      return ovlhki_reply(info, word, r, 2);
    }
    // The dispatcher sends every opcode up to 58 here, so one below 50 ends in this branch with no
    // action and no reply.
    default: return 0;
  }
}

// ---- HBE and DR -------------------------------------------------------------------------------

uint32_t hbe_standard(tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* w, uint32_t cmd) {
  const HFW_VE_NAME e = engine_of(word);
  switch (cmd) {
    case 0: {
      const int s = HfwHBE_Init(info, e, w[0], w[1]);
      // Tap bookkeeping exists for the vertical HBE alone, which w[0] = 1 names. The horizontal
      // one must leave these words as they are.
      if (w[0] == 1) {
        AppHasEnabledVee[0] = AppHasEnabledVee[1] = 0;
        EnoughTapsForVee[0] = EnoughTapsForVee[1] = 1;
      }
      return reply(info, word, 1, status_of(s));
    }
    case 1: {
      const uint32_t enables[2] = {w[3], w[4]};
      const int s = HfwHBE_SetEnables(info, e, w[0], enables);
      if (w[0] == 1) {
        // The taps are taken as sufficient again after a new request. If the path is still
        // pre-downscaled, the next AdjustVeeEnable finds taps at 1 and switches the enable off
        // once more.
        AppHasEnabledVee[0] = w[3];
        AppHasEnabledVee[1] = w[4];
        EnoughTapsForVee[0] = EnoughTapsForVee[1] = 1;
      }
      return reply(info, word, 1, status_of(s));
    }
    case 2: {
      uint32_t enables[2] = {};
      const int s = HfwHBE_GetEnables(info, e, w[0], enables);
      return reply(info, word, 3, status_of(s), enables, 2);
    }
    // The value is w[3] because w[2] carries the command.
    case 3: return reply(info, word, 1, status_of(HfwHBE_SetGain(info, e, w[0], w[1], static_cast<uint16_t>(w[3]))));
    case 4: {
      uint16_t gain = 0;
      const int s = HfwHBE_GetGain(info, e, w[0], w[1], &gain);
      const uint32_t out = gain;
      return reply(info, word, 2, status_of(s), &out, 1);
    }
    default: return reply(info, word, 1, OVL_ENH_UNKNOWN);
  }
}

uint32_t dr_standard(tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* w, uint32_t cmd) {
  const HFW_VE_NAME e = engine_of(word);
  switch (cmd) {
    case 0: return reply(info, word, 1, status_of(HfwEE_Init(info, e)));
    case 1: {
      const int s = HfwDR_Init(info, e, w[0]);
      // A restarted block has nothing enabled, so the remembered request is dropped too. Otherwise
      // AdjustDrEnable could bring back an enable from before the start.
      for (uint32_t i = 0; i < 4; ++i) {
        AppHasEnabledDR[i] = 0;
        EnoughTapsForDR[i] = 1;
      }
      return reply(info, word, 1, status_of(s));
    }
    case 2: {
      const uint32_t enables[4] = {w[3], w[4], w[5], w[6]};
      const int s = HfwDR_SetEnables(info, e, enables);
      for (uint32_t i = 0; i < 4; ++i) {
        AppHasEnabledDR[i] = enables[i];
        EnoughTapsForDR[i] = 1;
      }
      return reply(info, word, 1, status_of(s));
    }
    case 3: {
      uint32_t enables[4] = {};
      const int s = HfwDR_GetEnables(info, e, enables);
      return reply(info, word, 5, status_of(s), enables, 4);
    }
    // The library takes w[1] before w[0], the reverse of the HBE gain call, and the gain is signed
    // here. The get command below must keep the same swap to read the same cell.
    case 4: return reply(info, word, 1, status_of(HfwDR_SetGain(info, e, w[1], w[0], static_cast<int16_t>(w[3]))));
    case 5: {
      int16_t gain = 0;
      const int s = HfwDR_GetGain(info, e, w[1], w[0], &gain);
      // The gain goes out without sign extension: -3 is sent as 0x0000FFFD, so the reader has to
      // take the low 16 bits as a signed value.
      const uint32_t out = static_cast<uint16_t>(gain);
      return reply(info, word, 2, status_of(s), &out, 1);
    }
    default: return reply(info, word, 1, OVL_ENH_UNKNOWN);
  }
}

// A getter's reply: the status and `words` output words.
struct Outputs {
  // Zeroed so that a getter storing a single byte still yields a complete word: on a little-endian
  // machine a byte of 1 is replied as the word 1.
  uint32_t words[kGetterReply - 1] = {};
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(words); }
};

uint32_t hbe_proxy(tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* w, uint32_t cmd) {
  const HFW_VE_NAME e = engine_of(word);
  const uint32_t a = w[0], b = w[1], value = w[3];
  const uint8_t byte = static_cast<uint8_t>(value);
  uint32_t record[kGetterReply - 1];  // the data words as a record
  // Eight words are copied from w[3] on for every command, so w must point at a buffer of at least
  // 11 readable words even when the message is shorter.
  std::memcpy(record, w + 3, sizeof record);
  uint16_t thresholds[4];
  std::memcpy(thresholds, record, sizeof thresholds);
  Outputs o;
  int s = HFW_OK;
  // Setters leave this at 0 and so reply with the status alone.
  uint32_t outs = 0;  // output words of a getter
  switch (cmd) {
    case 1: s = HFW_HBE_DEBUG_2101(info, e, a, b, reinterpret_cast<const uint8_t*>(record)); break;
    case 2:
      s = HFW_HBE_DEBUG_2102(info, e, a, b, o.bytes());
      // Five words are 20 of the 32 bytes Outputs holds.
      outs = 5;
      break;
    case 3: s = HFW_HBE_DEBUG_2103(info, e, a, b, thresholds); break;
    case 4:
      s = HFW_HBE_DEBUG_2104(info, e, a, b, thresholds);
      // The same array serves as input for the setters and as output here. Four 16-bit values
      // travel as two words, two to a word.
      std::memcpy(o.words, thresholds, sizeof thresholds);
      outs = 2;
      break;
    case 5: s = HFW_HBE_DEBUG_2105(info, e, a, b, thresholds); break;
    case 6: s = HFW_HBE_DEBUG_2107(info, e, a, b, byte); break;
    case 7:
      s = HFW_HBE_DEBUG_2108(info, e, a, b, o.bytes());
      outs = 1;
      break;
    // The routines differ in the selectors they take. Commands 8 and 9 use b only, 25 and 26 use a
    // only, and 12 and 13 use neither.
    case 8: s = HFW_HBE_DEBUG_2109(info, e, b, byte); break;
    case 9:
      s = HFW_HBE_DEBUG_2110(info, e, b, o.bytes());
      outs = 1;
      break;
    case 10: s = HFW_HBE_DEBUG_2111(info, e, a, b, value); break;
    case 11:
      s = HFW_HBE_DEBUG_2112(info, e, a, b, o.words);
      outs = 1;
      break;
    case 12: s = HFW_HBE_DEBUG_2113(info, e, value); break;
    case 13:
      s = HFW_HBE_DEBUG_2114(info, e, o.words);
      outs = 1;
      break;
    case 14: s = HFW_HBE_DEBUG_2115(info, e, b, value); break;
    case 15:
      s = HFW_HBE_DEBUG_2116(info, e, b, o.words);
      outs = 1;
      break;
    case 16: s = HFW_HBE_DEBUG_2117(info, e, a, b, byte); break;
    case 17:
      s = HFW_HBE_DEBUG_2118(info, e, a, b, o.bytes());
      outs = 1;
      break;
    case 18: s = HFW_HBE_DEBUG_2119(info, e, a, b, value); break;
    case 19:
      s = HFW_HBE_DEBUG_2120(info, e, a, b, o.words);
      outs = 1;
      break;
    case 20:
      s = HFW_HBE_DEBUG_2121(info, e, a, b, reinterpret_cast<int32_t*>(o.words));
      outs = 2;
      break;
    case 21: s = HFW_HBE_DEBUG_2122(info, e, value); break;
    case 22:
      s = HFW_HBE_DEBUG_2123(info, e, o.words);
      outs = 1;
      break;
    case 23: s = HFW_HBE_DEBUG_2124(info, e, b, value); break;
    case 24:
      s = HFW_HBE_DEBUG_2125(info, e, b, o.words);
      outs = 1;
      break;
    case 25: s = HFW_HBE_DEBUG_2126(info, e, a, byte); break;
    case 26:
      s = HFW_HBE_DEBUG_2127(info, e, a, o.bytes());
      outs = 1;
      break;
    case 27: s = HFW_HBE_DEBUG_2128(info, e, a, b, reinterpret_cast<const int32_t*>(record)); break;
    case 28: s = HFW_HBE_DEBUG_2129(info, e, b, byte); break;
    case 29:
      s = HFW_HBE_DEBUG_2130(info, e, b, o.bytes());
      outs = 1;
      break;
    case 30: s = HFW_HBE_DEBUG_1101(info, e, record); break;
    case 31: s = HFW_HBE_DEBUG_1102(value); break;
    case 32: s = HFW_HBE_DEBUG_1103(info, e, value); break;
    default: return reply(info, word, 1, OVL_ENH_UNKNOWN);
  }
  // The length follows the command, not the outcome: command 19 answers two words, such as {0, 1}
  // for status 0 and value 1, and a failing getter also sends its output word.
  return reply(info, word, 1 + outs, status_of(s), o.words, outs);
}

uint32_t dr_proxy(tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* w, uint32_t cmd) {
  const HFW_VE_NAME e = engine_of(word);
  // The payload gives the direction first, but the library calls that take both want the plane
  // first.
  const uint32_t direction = w[0], plane = w[1], value = w[3];
  uint16_t record[6];
  std::memcpy(record, w + 3, sizeof record);
  Outputs o;
  int s = HFW_OK;
  uint32_t outs = 0;
  auto pair_out = [&](int16_t first, uint16_t second) {
    // The first value is made unsigned before the OR, because a sign-extended one would overwrite
    // the upper half. For -7 and 33 the word is 0x0021FFF9.
    o.words[0] = static_cast<uint16_t>(first) | static_cast<uint32_t>(second) << 16;
    outs = 1;
  };
  switch (cmd) {
    case 1: s = HFW_DERING_DEBUG_2101(info, e, plane, direction, record); break;
    case 2: {
      uint16_t values[3] = {};
      s = HFW_DERING_DEBUG_2102(info, e, plane, direction, values);
      std::memcpy(o.words, values, sizeof values);
      outs = 2;
      break;
    }
    // The two halves of w[3] have the layout pair_out produces, so the word command 4 replies can
    // be sent back as the value of command 3.
    case 3: s = HFW_DERING_DEBUG_2103(info, e, plane, direction, widened(s16(w, 12)), u16(w, 14)); break;
    case 4:
    case 8:
    case 10: {
      int16_t first = 0;
      uint16_t second = 0;
      if (cmd == 4) {
        s = HFW_DERING_DEBUG_2104(info, e, plane, direction, &first, &second);
      } else if (cmd == 8) {
        s = HFW_DERING_DEBUG_2108(info, e, plane, direction, &first, &second);
      } else {
        uint16_t high = 0;
        s = HFW_DERING_DEBUG_2110(info, e, plane, direction, &high, &second);
        // This routine's first value is unsigned. Passing it through a signed variable keeps its
        // bits, and pair_out converts it back.
        first = static_cast<int16_t>(high);
      }
      pair_out(first, second);
      break;
    }
    case 5: s = HFW_DERING_DEBUG_2105(info, e, plane, value); break;
    case 6: s = HFW_DERING_DEBUG_2106(info, e, plane, value, w[4]); break;
    case 7: s = HFW_DERING_DEBUG_2107(info, e, plane, direction, widened(s16(w, 12)), u16(w, 14)); break;
    case 9: s = HFW_DERING_DEBUG_2109(info, e, plane, direction, u16(w, 12), u16(w, 14)); break;
    case 11: s = HFW_DERING_DEBUG_1101(info, e, w + 3); break;
    case 12: s = HFW_DERING_DEBUG_1102(info, e, value); break;
    case 13: s = HFW_DERING_DEBUG_1103(info, e, value); break;
    default: return reply(info, word, 1, OVL_ENH_UNKNOWN);
  }
  return reply(info, word, 1 + outs, status_of(s), o.words, outs);
}

// ---- ASE and VSNR --------------------------------------------------------------------------------

// The cells are indexed by the message's block and direction: one outside 0
// and 1 is refused before anything is read or written.
bool cell_ok(const uint32_t* w) { return w[1] <= 1 && w[2] <= 1; }

uint32_t ase_standard(tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* w, uint32_t cmd) {
  const HFW_VE_NAME e = engine_of(word);
  const uint32_t block = w[1], direction = w[2], value = w[3];
  // Only the commands that index the arrays of this module need the check; the others pass block
  // and direction to the library or ignore them.
  if ((cmd == 2 || (cmd >= 9 && cmd <= 12)) && !cell_ok(w)) {
    hki_printf(OVL_TRACE, "OVL HKI: ASE block %ld direction %ld refused\n", static_cast<long>(block),
               static_cast<long>(direction));
    // A refusal keeps the length of the command it answers: 10 and 12 are getters and get nine
    // words, the rest five.
    return reply(info, word, cmd == 10 || cmd == 12 ? kGetterReply : kSetterReply, HFW_OUT_OF_RANGE);
  }
  // For commands 4 to 7 the value is an offset in video memory. Elsewhere it is a plain number or
  // an offset to a block of another size, and this pointer goes unused.
  uint8_t* table = ovlhki_video_memory(info, value, HFW_ASE_LUT_BYTES);
  switch (cmd) {
    case 1:
      // All four cells are cleared although the start names one block and direction. Starting a
      // second cell therefore also forgets the mode recorded for the first.
      std::memset(gAse_map_mode, 0, sizeof gAse_map_mode);
      return reply(info, word, kSetterReply, status_of(HfwASE_Init(info, e, block, direction)));
    case 2: {
      const int s = HfwASE_SetEnable(info, e, block, direction, value);
      if (s == HFW_OK) gAse_map_mode[block][direction] = value;
      return reply(info, word, kSetterReply, status_of(s));
    }
    case 3: {
      uint32_t mode = 0;
      const int s = HfwASE_GetEnable(info, e, block, direction, &mode);
      return reply(info, word, kGetterReply, status_of(s), &mode, 1);
    }
    case 4: return reply(info, word, kSetterReply, status_of(HfwASE_SetNMLUT(info, e, block, direction, table)));
    // The table is written straight to video memory, so the reply carries the status and eight
    // zero words.
    case 5: return reply(info, word, kGetterReply, status_of(HfwASE_GetNMLUT(info, e, block, direction, table)));
    case 6: return reply(info, word, kSetterReply, status_of(HfwASE_SetNRLUT(info, e, block, direction, table)));
    case 7: return reply(info, word, kGetterReply, status_of(HfwASE_GetNRLUT(info, e, block, direction, table)));
    // Only bit 0 counts: 3 switches printing on and 2 switches it off.
    case 8: return reply(info, word, kSetterReply, status_of(HfwASE_DbgSetPrintEnable(value & 1)));
    case 9: AseAutoFilter[block][direction] = value; return reply(info, word, kSetterReply, 0);
    case 10: return reply(info, word, kGetterReply, 0, &AseAutoFilter[block][direction], 1);
    case 11: {
      // There is one map per cell, not one per engine, and it belongs to HFW_VE_0. Other engines
      // get status 0 although nothing is copied.
      if (e != HFW_VE_0) return reply(info, word, kSetterReply, 0);
      const uint8_t* map = ovlhki_video_memory(info, value, OVL_ASE_FILTER_MAP_BYTES);
      if (!map) return reply(info, word, kSetterReply, HFW_OUT_OF_RANGE);
      std::memcpy(AseFilterMap[block][direction], map, OVL_ASE_FILTER_MAP_BYTES);
      return reply(info, word, kSetterReply, 0);
    }
    case 12: {
      uint8_t* map = ovlhki_video_memory(info, value, OVL_ASE_FILTER_MAP_BYTES);
      if (!map) return reply(info, word, kGetterReply, HFW_OUT_OF_RANGE);
      std::memcpy(map, AseFilterMap[block][direction], OVL_ASE_FILTER_MAP_BYTES);
      return reply(info, word, kGetterReply, 0);
    }
    default: return reply(info, word, kSetterReply, OVL_ENH_UNKNOWN);
  }
}

uint32_t vsnr_standard(tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* w, uint32_t cmd) {
  const HFW_VE_NAME e = engine_of(word);
  const uint32_t block = w[1], direction = w[2], value = w[3];
  // Both commands write gVsnr_map_mode themselves, so here the start needs the check as well. Both
  // are setters, hence the five-word refusal.
  if ((cmd == 1 || cmd == 2) && !cell_ok(w)) {
    hki_printf(OVL_TRACE, "OVL HKI: VSNR block %ld direction %ld refused\n", static_cast<long>(block),
               static_cast<long>(direction));
    return reply(info, word, kSetterReply, HFW_OUT_OF_RANGE);
  }
  uint8_t* table = ovlhki_video_memory(info, value, HFW_VSNR_LUT_BYTES);
  switch (cmd) {
    case 1:
      // Unlike the ASE start, this clears only the named cell.
      gVsnr_map_mode[block][direction] = 0;
      return reply(info, word, kSetterReply, status_of(HfwVSNR_Init(info, e, block, direction)));
    case 2: {
      const int s = HfwVSNR_SetEnable(info, e, block, direction, value);
      if (s == HFW_OK) gVsnr_map_mode[block][direction] = value;
      return reply(info, word, kSetterReply, status_of(s));
    }
    case 3: {
      uint32_t mode = 0;
      const int s = HfwVSNR_GetEnable(info, e, block, direction, &mode);
      return reply(info, word, kGetterReply, status_of(s), &mode, 1);
    }
    case 4: return reply(info, word, kSetterReply, status_of(HfwVSNR_SetNMLUT(info, e, block, direction, table)));
    case 5: return reply(info, word, kGetterReply, status_of(HfwVSNR_GetNMLUT(info, e, block, direction, table)));
    case 6: return reply(info, word, kSetterReply, status_of(HfwVSNR_SetAPLLUT(info, e, block, direction, table)));
    case 7: return reply(info, word, kGetterReply, status_of(HfwVSNR_GetAPLLUT(info, e, block, direction, table)));
    case 8: return reply(info, word, kSetterReply, status_of(HfwASE_DbgSetPrintEnable(value & 1)));
    default: return reply(info, word, kSetterReply, OVL_ENH_UNKNOWN);
  }
}

// One tap state: an enable the application asked for is off while the path
// is pre-downscaled (too few taps) and on again once it is not.
bool adjust_taps(uint32_t app, uint32_t predownscaled, uint32_t& taps) {
  // Without a request the tap state is left alone, so it can be out of date until the application
  // enables the function and resets it.
  if (!app) return false;
  // The result reports a change, not a state. With app and predownscaled at 1 the first call turns
  // taps from 1 to 0 and returns true; a repeat returns false.
  if (predownscaled && taps) {
    taps = 0;
    return true;
  }
  if (!predownscaled && !taps) {
    taps = 1;
    return true;
  }
  return false;
}

}  // namespace

void ovl_enh_init(tag_HKD_DEVICE_INFO* info) {
  // HEE is not started here. Its first enable does that, and clearing the flag makes it happen
  // again.
  HeeInitDone = 0;
  AppHasEnabledVee[0] = AppHasEnabledVee[1] = 0;
  EnoughTapsForVee[0] = EnoughTapsForVee[1] = 1;
  for (uint32_t i = 0; i < 4; ++i) {
    AppHasEnabledDR[i] = 0;
    EnoughTapsForDR[i] = 1;
  }
  std::memset(gAse_map_mode, 0, sizeof gAse_map_mode);
  std::memset(gVsnr_map_mode, 0, sizeof gVsnr_map_mode);
  std::memset(AseAutoFilter, 0, sizeof AseAutoFilter);
  std::memset(AseFilterMap, 0, sizeof AseFilterMap);
  // The state above is reset first, so it is defined for a null device and for chips without the
  // blocks too.
  if (!info || !enhancement_chip(info)) return;
  HfwEE_Init(info, HFW_VE_0);
  HfwDR_Init(info, HFW_VE_0, 0);
  HfwHBE_Init(info, HFW_VE_0, HFW_DIR_HORIZONTAL, 0);
  HfwHBE_Init(info, HFW_VE_0, HFW_DIR_VERTICAL, 0);
}

uint32_t ovl_fw_hee_enable(tag_HKD_DEVICE_INFO* info, uint32_t plane) {
  if (!HeeInitDone) {
    // A failed start leaves HeeInitDone at 0, so the next enable tries again.
    if (HfwHEE_Init(info, HFW_VE_0) != HFW_OK) return 1;
    HeeInitDone = 1;
  }
  uint32_t enables[2] = {};
  HfwHEE_GetEnables(info, HFW_VE_0, enables);
  if (enables[0] && enables[1]) return 0;
  // The other plane's word is written back as read, so enabling plane 1 from {0, 0} gives {0, 1}.
  // A plane above 1 changes neither word.
  if (plane <= 1) enables[plane] = 1;
  HfwHEE_SetEnables(info, HFW_VE_0, enables);
  return 0;
}

uint32_t ovl_fw_hee_disable(tag_HKD_DEVICE_INFO* info, uint32_t plane) {
  uint32_t enables[2] = {};
  HfwHEE_GetEnables(info, HFW_VE_0, enables);
  // With both planes off there is nothing to write. HeeInitDone stays set after a disable, so gain
  // requests go on working.
  if (!enables[0] && !enables[1]) return 0;
  if (plane <= 1) enables[plane] = 0;
  HfwHEE_SetEnables(info, HFW_VE_0, enables);
  return 0;
}

uint32_t ovlhki_enhancement_request(tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* w) {
  const uint32_t op = ovl_msg_opcode(word);
  if (const char* name = name_of(op)) hki_printf(OVL_TRACE, "%s called \n", name);
  // HEE returns before the chip test, so these requests are not limited to the chips
  // enhancement_chip accepts.
  if (op <= kHeeTune || op == kHeeGetEnable) return hee_request(info, op, word, w);
  // HBE and DR carry their command in w[2], ASE and VSNR in w[0]. On a chip without the blocks it
  // becomes 0, which the proxies and the ASE and VSNR handlers answer with OVL_ENH_UNKNOWN.
  const uint32_t cmd = enhancement_chip(info) ? w[2] : 0;
  switch (op) {
    case kHbeStd: return hbe_standard(info, word, w, cmd);
    case kHbeProxy: return hbe_proxy(info, word, w, cmd);
    case kDrStd: return dr_standard(info, word, w, cmd);
    case kDrProxy: return dr_proxy(info, word, w, cmd);
    case kAseStd: return ase_standard(info, word, w, enhancement_chip(info) ? w[0] : 0);
    case kVsnrStd: return vsnr_standard(info, word, w, enhancement_chip(info) ? w[0] : 0);
    default: return 0;
  }
}

void AdjustVeeEnable(tag_HKD_DEVICE_INFO* info, uint32_t p1, uint32_t p23) {
  bool changed = adjust_taps(AppHasEnabledVee[0], p1, EnoughTapsForVee[0]);
  // The call stands to the left of the || on purpose: the other way round, a change in word 0
  // would skip the update of word 1.
  changed = adjust_taps(AppHasEnabledVee[1], p23, EnoughTapsForVee[1]) || changed;
  if (!changed) return;
  // The request may be any nonzero value, so it is reduced to 1 or 0 here.
  const uint32_t enables[2] = {AppHasEnabledVee[0] && EnoughTapsForVee[0] ? 1u : 0u,
                               AppHasEnabledVee[1] && EnoughTapsForVee[1] ? 1u : 0u};
  HfwHBE_SetEnables(info, HFW_VE_0, HFW_DIR_VERTICAL, enables);
}

void AdjustDrEnable(tag_HKD_DEVICE_INFO* info, uint32_t p1, uint32_t p23) {
  uint32_t enables[4] = {};
  // The library takes all four enables at once, so the current ones are read first and words 0 and
  // 2 go back unchanged.
  HfwDR_GetEnables(info, HFW_VE_0, enables);
  bool changed = false;
  for (const uint32_t k : {1u, 3u}) {
    if (adjust_taps(AppHasEnabledDR[k], k == 1 ? p1 : p23, EnoughTapsForDR[k])) {
      // adjust_taps returns true only for a requested enable, so the new tap state is itself the
      // enable to write.
      enables[k] = EnoughTapsForDR[k];
      changed = true;
    }
  }
  if (changed) HfwDR_SetEnables(info, HFW_VE_0, enables);
}
