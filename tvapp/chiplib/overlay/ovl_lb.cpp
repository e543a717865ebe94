// The loopback line buffer of the video overlays: open and close of the
// loopback handle, the buffer size of a configuration, the buffer record
// and the options exchanged with the kernel overlay engine, the loopback's
// run bit, and the switch of one overlay plane.
#include "tvapp/chiplib/overlay/ovl_lb.h"

#include <cstring>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_console.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_wrappers.h"
#include "tvapp/chiplib/overlay/ovl_gr.h"

namespace {

constexpr uint32_t kModule = HWL_OVL;
constexpr int32_t kFailure = 3;
constexpr int32_t kTrace = 5;
// Serves as the rounding unit of the buffer areas, the alignment of a buffer address and the
// smallest block checked.
constexpr uint32_t kPage = 4096;
// Both limits count register reads with a VyrCore_Sleep(1) after each unsuccessful one, so they
// bound the wait for hardware that does not stop.
constexpr uint32_t kStopPolls = 101;
constexpr uint32_t kDisablePolls = 100;

// Keeps the low 32 bits of an address, because the loopback records are arrays of 32-bit words.
uint32_t word_of(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Works for any nonzero n, not just powers of two: round_up(722, 64) is 785 / 64 * 64 = 768. A
// multiple of n, 0 included, is unchanged.
uint32_t round_up(uint32_t x, uint32_t n) { return (x + n - 1) / n * n; }
uint32_t even(uint32_t x) { return x + (x & 1); }

// A loopback handle resolved: its overlay, the shared loopback record and
// the overlay's shared state.
struct Lb {
  // Filled by resolve(). name() and device_word() follow these pointers, so they may be used only
  // after it returned HWL_OK.
  OvlInstance* instance = nullptr;
  OvlSharedBlock* shared = nullptr;
  OvlSharedRecord* record = nullptr;
  HwlProcessContext* context = nullptr;
  HWL_HANDLE handle = nullptr;
  uint32_t* words = nullptr;  // the shared loopback record
  uint32_t chip = 0;
  uint32_t name() const { return instance->name; }
  uint32_t device_word() const { return context->frame->device_id; }
};

// Every loopback call starts here. It takes only a loopback handle of a video overlay whose
// instance still links to a shared record. HwlOvl_LBClose clears that link on the final close, so
// a closed handle is refused from then on. handle and words are set only on success.
int resolve(HWL_HANDLE handle, Lb* lb) {
  if (!Ovl_IsLoopbackHandle(handle)) return HWL_ERROR_INVALID_HANDLE;
  HWL_HANDLE loopback = nullptr;
  const int r =
      Ovl_GetContexts(handle, &lb->context, &lb->instance, nullptr, &lb->shared, &lb->record, &loopback, &lb->chip);
  if (r != HWL_OK) return r;
  if (!Ovl_IsVideo(lb->instance->name) || !lb->instance->shared_loopback) return HWL_ERROR_INVALID_HANDLE;
  lb->handle = handle;
  lb->words = lb->instance->shared_loopback;
  return HWL_OK;
}

// The largest buffer this process has sized for each video overlay's
// loopback: a buffer handed in must lie in a block that holds it.
uint32_t g_sized[3] = {};

// Only the low half of the device word is compared, so the upper bits do not matter. These devices
// get 32768 more bytes of buffer and are refused global adaptive deinterlacing.
bool pci_device_extends(uint32_t device_word) {
  const uint32_t low = device_word & 0xFFFF;
  return low == 0x4884 || low == 0x4872;
}

// The bound partner of the loopback's overlay, or null.
int partner_of(const Lb& lb, HWL_HANDLE* partner) {
  *partner = nullptr;
  // A null partner with HWL_OK means unbound, which is a normal state and not an error.
  return Ovl_IsBinded(lb.instance, partner);
}

// Options message field by field to and from the caller's record.
void options_in(OvlLBOptionsMsg* m, const OvlLBOptions& o) {
  // Leaves mode2, the address and the debug fields of the message alone, so the message must
  // already hold the engine's current values. option_b[7] is also the field HwlOvl_LBSetBuffer
  // fills from its option.
  m->mode1 = o.mode1;
  m->enable = o.enable;
  std::memcpy(m->option_a, o.option_a, 3);
  m->word_a = o.word_a;
  m->word_b = o.word_b;
  std::memcpy(m->option_b, o.option_b, 8);
  m->word_c = o.word_c;
  m->features = o.features;
}
void options_out(OvlLBOptions* o, const OvlLBOptionsMsg& m) {
  // The caller's debug fields are not touched; debug_out fills those from a separate query.
  o->mode1 = m.mode1;
  o->enable = m.enable;
  std::memcpy(o->option_a, m.option_a, 3);
  o->word_a = m.word_a;
  o->word_b = m.word_b;
  std::memcpy(o->option_b, m.option_b, 8);
  o->word_c = m.word_c;
  o->features = m.features;
}
void debug_in(OvlLBOptionsMsg* m, const OvlLBOptions& o) {
  std::memcpy(m->debug, o.debug, sizeof m->debug);
  // Each value is cut to its low 8 bits, so 0x1FF is sent as 0xFF.
  for (uint32_t i = 0; i < 4; ++i) m->debug_bytes[i] = static_cast<uint8_t>(o.debug_bytes[i]);
  m->debug22 = o.debug22;
  m->debug23 = o.debug23;
}
void debug_out(OvlLBOptions* o, const OvlLBOptionsMsg& m) {
  std::memcpy(o->debug, m.debug, sizeof o->debug);
  for (uint32_t i = 0; i < 4; ++i) o->debug_bytes[i] = m.debug_bytes[i];
  o->debug22 = m.debug22;
  o->debug23 = m.debug23;
}

// Fetches the engine's current state, which the setters change in part and send back. The message
// travels as 30 words, so the count here and in set_options must follow any change of its layout.
int get_options(const Lb& lb, uint32_t id, OvlLBOptionsMsg* m) {
  std::memset(m, 0, sizeof *m);
  return OvlHki_SendReceive(lb.handle, lb.name(), id, 0, nullptr, 30, reinterpret_cast<uint32_t*>(m));
}

// Writes the options; 0 only when the engine took them (a reply word of 0
// counts as refused: 21).
int set_options(const Lb& lb, const OvlLBOptionsMsg& m) {
  // Starts at 0, so a call that succeeds without writing a reply also counts as refused.
  uint32_t reply = 0;
  const int r = OvlHki_SendReceive(lb.handle, lb.name(), OVL_HKI_SET_LB_OPTIONS, 30,
                                   reinterpret_cast<const uint32_t*>(&m), 1, &reply);
  if (r != HWL_OK) return r;
  return reply == 0 ? HWL_ERROR_NOT_SUPPORTED : HWL_OK;
}

// The noise-reduction defaults the overlay initialisation loaded: control
// mode, bypass, automatic level, strength, difference mode, time constant,
// then the ten curve parameters in the order they are set.
enum DefaultWord : uint32_t { kDefMode = 0, kDefBypass, kDefLevel, kDefStrength, kDefDiff, kDefTime, kDefCurve };
// Entry i names the parameter that takes default word kDefCurve + i: HWL_OVL_NR_Y_DECAY gets word
// 6 and the last entry word 15. Reordering one side without the other would hand values to the
// wrong parameters.
constexpr uint32_t kCurveOrder[10] = {HWL_OVL_NR_Y_DECAY,
                                      11,  // unnamed curve settings
                                      HWL_OVL_NR_CURVE_STEP,
                                      10,
                                      HWL_OVL_NR_CURVE_MIN,
                                      HWL_OVL_NR_CURVE_MAX,
                                      HWL_OVL_NR_CURVE_Y_LOW_BREAK,
                                      HWL_OVL_NR_CURVE_Y_HIGH_BREAK,
                                      HWL_OVL_NR_CURVE_UV_LOW_BREAK,
                                      HWL_OVL_NR_CURVE_UV_HIGH_BREAK};

// Sets the mode, time constant and bypass first, then what the mode needs. The returned result
// comes from the time constant or, if that worked, from the final strength or level call; the
// other calls' results are not looked at.
int apply_nr_defaults(const Lb& lb) {
  const uint32_t* d = lb.shared->lb_defaults;
  HWL_HANDLE h = lb.handle;
  HwlOvl_LBNRSetControlMode(h, static_cast<HWL_OVL_NR_CONTROL_MODE>(d[kDefMode]));
  int r = HwlOvl_LBNRNMSetTimeConstant(h, d[kDefTime]);
  HwlOvl_LBNRBypass(h, d[kDefBypass]);
  if (r == HWL_OK) {
    // Mode 1, for example, takes the default branch and sets only the automatic level. Mode 2
    // needs the difference mode and strength, mode 3 the ten curve parameters and strength.
    switch (d[kDefMode]) {
      case 2:
        HwlOvl_LBNRSetDiffMode(h, d[kDefDiff]);
        r = HwlOvl_LBNRSetStrength(h, d[kDefStrength]);
        break;
      case 3:
        for (uint32_t i = 0; i < 10; ++i) HwlOvl_LBNRSetParameter(h, kCurveOrder[i], d[kDefCurve + i]);
        r = HwlOvl_LBNRSetStrength(h, d[kDefStrength]);
        break;
      default: r = HwlOvl_LBNRSetAutoLevel(h, d[kDefLevel]); break;
    }
  }
  if (r != HWL_OK)
    VyrCore_DebugPrint("HwlOvl_LBSetBuffer: Setting default options failed ret=%08lx.\n",
                       static_cast<unsigned long>(r));
  return r;
}

}  // namespace

// ---- Open and close ------------------------------------------------------------------------------------

int HwlOvl_LBOpen(HWL_HANDLE handle, HWL_HANDLE* loopback) {
  // The loopback record lives in shared memory and is counted there, while each instance gets its
  // own copy, whose address is the handle. Opening twice through one instance therefore gives the
  // same handle and a count of 2.
  OvlInstance* in = nullptr;
  OvlProcessData* pd = nullptr;
  OvlSharedBlock* shared = nullptr;
  OvlSharedRecord* rec = nullptr;
  HWL_HANDLE lb = nullptr;
  if (Ovl_IsLoopbackHandle(handle) ||
      Ovl_GetContexts(handle, nullptr, &in, &pd, &shared, &rec, &lb, nullptr) != HWL_OK) {
    return Ovl_Refuse("HwlOvl_LBOpen: Invalid handle\n", HWL_ERROR_INVALID_HANDLE);
  }
  if (!Ovl_IsVideo(rec->name)) return Ovl_Refuse("HwlOvl_OpenLB: Invalid scaler\n", HWL_ERROR_INVALID_HANDLE);
  if (!loopback) return Ovl_Refuse("HwlOvl_LBOpen: Null pointer\n", HWL_ERROR_NULL_POINTER);
  // The overlay's output must be disconnected before its loopback can be opened.
  if (rec->out_connected) return HWL_ERROR_STILL_CONNECTED;
  uint32_t* words = shared->loopback[rec->name - HWL_OVL_V0SCALE];
  {
    // The count is tested and raised under one lock, so two openers cannot both take themselves
    // for the first and clear the record.
    VyrCoreMutexGuard process(pd->mutex);
    if (!process.held()) return HWL_ERROR_CORE_DRIVER;
    // Word 2 is the open count. Only the open that finds it at 0 sets up the record; later ones
    // must not wipe state in use.
    if (words[2] == 0) {
      words[0] = kOvlLoopbackMarker;
      words[1] = rec->name;
      for (uint32_t i = 4; i <= 8; ++i) words[i] = 0;
      words[9] = HWL_OVL;
      words[10] = word_of(in);
      words[11] = 1;
      for (uint32_t i = 12; i <= 16; ++i) words[i] = 0;
      words[17] = word_of(in);
      words[18] = 0;
      rec->loopback_open = 1;
      g_sized[rec->name - HWL_OVL_V0SCALE] = 0;
    }
    ++words[2];
  }
  {
    // The copy starts from the shared words, then gets this instance's own address in place of the
    // first opener's and, in word 18, a link back to the shared record. Setting shared_loopback is
    // what makes resolve() accept the handle.
    VyrCoreMutexGuard own(in->mutex);
    std::memcpy(in->loopback, words, sizeof in->loopback);
    in->loopback[10] = word_of(in);
    in->loopback[kLbOverlay] = word_of(in);
    in->loopback[18] = word_of(words);
    in->shared_loopback = words;
  }
  *loopback = in->loopback;
  return HWL_OK;
}

// All but the last close merely lower the shared count and leave the instance's link in place. The
// last one stops the engine, clears the record and then drops the link.
int HwlOvl_LBClose(HWL_HANDLE loopback) {
  Lb lb;
  if (resolve(loopback, &lb) != HWL_OK) return Ovl_Refuse("HwlOvl_CloseLB: Invalid handle, ERROR!\n", 3);
  uint32_t* words = lb.words;
  OvlProcessData* pd = Ovl_ProcessData(lb.context);
  {
    // The lock is released at the end of this block, so it is not held while the stop record is
    // sent to the engine.
    VyrCoreMutexGuard process(pd->mutex);
    if (words[2] >= 2) {
      --words[2];
      return HWL_OK;
    }
  }
  const uint32_t* own = Ovl_LoopbackWords(loopback);
  // Both the shared words and this instance's copy can carry the mark. The refusal comes before
  // the count is lowered, so the caller can disconnect and close again.
  if (words[kLbOutConnected] == 1 || own[kLbOutConnected] == 1) {
    return Ovl_Refuse("HwlOvl_CloseLB: Still connected\n", HWL_ERROR_STILL_CONNECTED);
  }
  // With enable, address and features all 0, this record skips the memory check and the
  // noise-reduction defaults. It must go out while shared_loopback is still set, because
  // HwlOvl_LBSetBuffer resolves the handle again. Its result does not hold up the close.
  OvlLBBuffer stop{};
  stop.mode1 = 1;
  stop.mode2 = 1;
  HwlOvl_LBSetBuffer(loopback, &stop);
  {
    VyrCoreMutexGuard process(pd->mutex);
    words[0] = 0;
    words[1] = 0;
    for (uint32_t i = 4; i <= 17; ++i) words[i] = 0;
    if (words[2] > 0) --words[2];
    lb.record->loopback_open = 0;
  }
  {
    VyrCoreMutexGuard own_lock(lb.instance->mutex);
    lb.instance->shared_loopback = nullptr;
  }
  return HWL_OK;
}

// Takes the overlay's handle, not the loopback's, and hands out the shared record itself. No count
// is raised, so the pointer gives the caller no share in the open.
int HwlOvl_LBGetHandle(HWL_HANDLE handle, uint32_t** record) {
  OvlSharedBlock* shared = nullptr;
  OvlSharedRecord* rec = nullptr;
  if (Ovl_IsLoopbackHandle(handle) ||
      Ovl_GetContexts(handle, nullptr, nullptr, nullptr, &shared, &rec, nullptr, nullptr) != HWL_OK ||
      !Ovl_IsVideo(rec->name)) {
    return Ovl_Refuse("HwlOvl_LBGetHandle: Invalid handle\n", HWL_ERROR_INVALID_HANDLE);
  }
  if (!record) return HWL_ERROR_NULL_POINTER;
  *record = shared->loopback[rec->name - HWL_OVL_V0SCALE];
  return HWL_OK;
}

// Reports a constant. The size for a given configuration comes from HwlOvl_LBCalcBufSize.
int HwlOvl_LBGetBufSize(HWL_HANDLE loopback, uint32_t* size) {
  Lb lb;
  if (resolve(loopback, &lb) != HWL_OK) return Ovl_Refuse("HwlOvl_LBGetBufSize: Null pointer.\n", 3);
  if (!size) return HWL_ERROR_NULL_POINTER;
  *size = kOvlLbBufSize;
  return HWL_OK;
}

// ---- Buffer size -----------------------------------------------------------------------------------------

int HwlOvl_LBCalcBufSize(HWL_HANDLE loopback, OvlLBBufRequest* q) {
  // Traced before the checks, hence the test for a null q.
  Hwl_DebugPrint(kModule, kTrace, "HwlOvl_LBCalcBufSize, FeatureMask=0x%x\n", q ? q->features : 0u);
  Lb lb;
  if (resolve(loopback, &lb) != HWL_OK || !q) return Ovl_Refuse("HwlOvl_LBCalcBufSize: Null pointer.\n", 3);
  HWL_HANDLE partner = nullptr;
  int r = partner_of(lb, &partner);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "HwlOvl_LBCalcBufSize: Ovl_IsBinded() fails 0x%x\n", r);
    return r;
  }
  const uint32_t m = q->features;
  // With a partner the output size in the request is replaced: by the bound size if both its sides
  // are nonzero, else by 720x480 or 720x576 interlaced. The caller sees these values in its record
  // afterwards.
  const bool bound = partner != nullptr;
  if (bound) {
    r = Ovl_GetContexts(partner, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (r != HWL_OK) {
      Hwl_DebugPrint(kModule, kFailure, "HwlOvl_LBCalcBufSize: Ovl_GetContexts() fails 0x%x\n", r);
      return r;
    }
    if (q->bound_width != 0 && q->bound_height != 0) {
      q->out_width = q->bound_width;
      q->out_height = q->bound_height;
    } else {
      q->out_width = 720;
      q->out_height = (m & HWL_OVL_LB_FEATURE_576_LINES) ? 576 : 480;
      q->progressive = 0;
    }
  }
  const uint32_t w = q->src_width, v = q->src_height;
  const uint32_t ow = static_cast<uint32_t>(q->out_width), oh = static_cast<uint32_t>(q->out_height);
  const uint32_t name = lb.name();
  // Output line width.
  uint32_t x = w < 2 * ow ? w : 2 * ow;
  // The steps run downwards, so the first that fits is the largest. A 1920 wide source with a 720
  // wide output starts at min(1920, 1440) = 1440 and becomes 1280; the line width below is then
  // 1282 rounded up to 1344.
  for (uint32_t step : {1920u, 1280u, 720u, 640u}) {
    if (step <= x) {
      x = step;
      break;
    }
  }
  if (x < 640) x = 640;
  const uint32_t lw = round_up(x + 2, 64);
  // An interlaced output needs half the lines, made even: 480 gives 240, and 270 gives 135 and
  // then 136.
  const uint32_t h = even(q->progressive ? oh : oh / 2);
  // Output buffers.
  uint32_t n;
  if (bound || (m & HWL_OVL_LB_FEATURE_DEINT_SERA)) {
    n = (m & 0x2000) ? 4 : 2;
  } else {
    n = (q->four_buffer && q->layout == 21) ? 4 : 3;
  }
  q->buffers = static_cast<uint8_t>(n);
  // With bit 0x4000 a bound pair splits the areas: HWL_OVL_V0SCALE drops the output and input
  // buffers here, and HWL_OVL_V1SCALE drops the history area further down.
  const bool no_io = bound && (m & 0x4000) && name == HWL_OVL_V0SCALE;
  // Each buffer is rounded to pages by itself before multiplying. A line width of 1344 and 240
  // lines give 645120 bytes, rounded to 647168, so three take 1941504.
  const uint32_t out = no_io ? 0 : n * round_up(2 * lw * h, kPage);
  // Input areas.
  uint32_t luma = 0, chroma = 0;
  // Sources from 1280 wide use a fixed 1282. Narrower ones keep their width unless half of it
  // still covers the output: 720 to 720 gives 722, while 1000 to 400 gives 502.
  uint32_t p = w >= 1280 ? 1282 : (w / 2 < ow ? w + 2 : w / 2 + 2);
  p = even(p);
  const bool two_planes = q->layout == 21 || q->planar;
  // Layout 20 without the planar flag is one packed area; layout 21 or any planar source is split
  // into luma and chroma. Other layouts are refused, at which point q->buffers is already written
  // but q->size is not.
  if (q->layout == 20 && !q->planar) {
    p = round_up(p, 64);
  } else if (two_planes) {
    p = round_up(p, 128);
  } else {
    return Ovl_Refuse("HwlOvl_LBCalcBufSize: Invalid source.\n", HWL_ERROR_BAD_PARAMETER);
  }
  // Picks the input lines from the source height. With h = 240, a 1080 line source gives 540, a
  // 720 line source 480 and a 480 line source 240.
  uint32_t l = 2 * h < v / 2 ? v / 2 : (2 * h < v ? 2 * h : h);
  l = even(l);
  if (!no_io) {
    if (two_planes) {
      // A planar source keeps as many chroma lines as luma lines, the other split layout half.
      // With p = 768 and l = 240, luma takes 184320 bytes and the half-height chroma 92160,
      // rounded to 94208.
      const uint32_t lc = q->planar ? l : even(l / 2);
      luma = round_up(p * l, kPage);
      chroma = round_up(p * lc, kPage);
    } else {
      luma = round_up(2 * p * l, kPage);
    }
  }
  // History area.
  uint32_t history = 0;
  const bool no_history = bound && (m & 0x4000) && name == HWL_OVL_V1SCALE;
  // Any one of these four bits calls for a history area. Its size is the largest of the enabled
  // layouts, tracked as s bytes times k fields, not their sum.
  if (!no_history && (m & (0x1 | 0x40 | 0x100 | 0x800))) {
    const uint32_t b = (m & 0x20000) ? 1088 : 544;
    uint32_t a = (m & 0x20000) ? ((m & 0x8000) ? 3 : 2) : 5;
    if ((m & HWL_OVL_LB_FEATURE_DEINT_HD_MFD_BLEND) && !(m & HWL_OVL_LB_FEATURE_DEINT_HD_MFD)) {
      return Ovl_Refuse("HwlOvl_LBCalcBufSize: HD_MFD_BLEND requires HD_MFD.\n", HWL_ERROR_BAD_PARAMETER);
    }
    const uint32_t cm = (m & HWL_OVL_LB_FEATURE_DEINT_HD_MFD_BLEND) ? 10 : 9;
    const uint32_t e_w = w < 1920 ? w : 1920;
    const uint32_t d = (m & 0x2) ? 576 : 480;
    uint32_t e = (m & 0x2) ? 288 : 240;
    if (m & 0x200) a += (m & 0x8000) ? 3 : 2;
    uint32_t f = 16;
    if ((m & 0x8) && (m & 0x20)) {
      f = (m & 0x1000) ? 33 : 27;
    } else if ((m & 0x8) && (m & 0x400)) {
      f = 21;
    }
    // Switches to 13 fields of full height when that is larger: 240 * 16 = 3840 is below 13 * 480
    // = 6240, so it does; with f = 27 the product is 6480 and nothing changes.
    if ((m & 0x40) && e * f < 13 * d) {
      e = d;
      f = 13;
    }
    uint32_t g = 768, s = 768 * e, k = f, j = 0;
    // For a 1920 wide source with b = 544 and a = 5, this layout needs 5222400 bytes against 768 *
    // 240 * 16 = 2949120, so it wins. j is added whichever wins, here 480 * 136 = 65280 bytes.
    if (m & 0x100) {
      if (768 * e * f < e_w * b * a) {
        g = e_w;
        s = e_w * b;
        k = a;
      }
      j = round_up((e_w / 4) * (b / 4), 128);
    }
    // j counts on the current side of the comparison and stays in the sum below even if this
    // layout wins. At 1920 wide with cm = 9 it needs 9400320 bytes, more than 5222400 + 65280.
    if ((m & 0x800) && s * k + j < e_w * 544 * cm) {
      g = e_w;
      s = e_w * 544;
      k = cm;
    }
    // Comes last because it overrides the field count of whichever layout was chosen above.
    if (m & 0x4) k = 36;
    history = round_up(s * k + round_up(2 * g, 128) + j, kPage);
  }
  uint32_t total = out + luma + chroma + history + kPage;
  if (pci_device_extends(lb.device_word())) total += 32768;
  q->size = total;
  q->reserved = 0;
  // A later, smaller request does not lower the mark, so HwlOvl_LBSetBuffer keeps demanding room
  // for the largest configuration sized since the entry was cleared.
  uint32_t& sized = g_sized[name - HWL_OVL_V0SCALE];
  if (total > sized) sized = total;
  return HWL_OK;
}

// ---- Buffer record ---------------------------------------------------------------------------------------

int HwlOvl_LBSetBuffer(HWL_HANDLE loopback, const OvlLBBuffer* buffer) {
  Lb lb;
  if (resolve(loopback, &lb) != HWL_OK) return Ovl_Refuse("HwlOvl_LBSetBuffer: Invalid handle, ERROR!\n", 3);
  if (!buffer) return Ovl_Refuse("HwlOvl_LBSetBuffer: NULL pointer, ERROR!\n", HWL_ERROR_NULL_POINTER);
  // Address 0 passes this test, which lets a stop record through.
  if (buffer->address % kPage != 0) {
    return Ovl_Refuse("HwlOvl_LBSetBuffer: Invalid memory pointer passed - not 4K alligned!\n",
                      HWL_ERROR_BAD_PARAMETER);
  }
  // A running loopback writes its whole buffer: it must be memory this
  // process holds (a stop record may name none).
  if (buffer->enable || buffer->address) {
    // Without a sized configuration there is no larger figure to check, so one held page is
    // enough.
    const uint32_t sized = g_sized[lb.name() - HWL_OVL_V0SCALE];
    const uint32_t need = sized ? sized : kPage;
    if (!VyrCore_VideoMemHeld(static_cast<int>(lb.chip), buffer->address, need)) {
      return Ovl_Refuse("HwlOvl_LBSetBuffer: Buffer is not in video memory held by the process, ERROR!\n",
                        HWL_ERROR_BAD_PARAMETER);
    }
  }
  HWL_HANDLE partner = nullptr;
  int r = partner_of(lb, &partner);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "HwlOvl_LBSetBuffer(): Ovl_IsBinded() fails 0x%lx\r\n",
                   static_cast<unsigned long>(r));
    return r;
  }
  const uint32_t m = buffer->features;
  const uint32_t name = lb.name();
  // These modes need the bound partner on HWL_OVL_V0SCALE; the checks of the request run before
  // the engine is asked for anything.
  if ((m & (HWL_OVL_LB_FEATURE_DEINT_SERA | HWL_OVL_LB_FEATURE_DEINT_HD_MFD)) && name == HWL_OVL_V0SCALE && !partner) {
    return Ovl_Refuse("HwlOvl_LBSetBuffer(): no hardware support for SERA/HDMFD on OV0 without binding to OV1\r\n",
                      HWL_ERROR_NOT_SUPPORTED);
  }
  if ((m & HWL_OVL_LB_FEATURE_DEINT_GLOBAL_ADAPTIVE) && !(m & HWL_OVL_LB_FEATURE_DEINT_SERA)) {
    return Ovl_Refuse("HwlOvl_LBSetBuffer: GLOBAL_ADAPTIVE feature requires a SERA configuration.\n",
                      HWL_ERROR_BAD_PARAMETER);
  }
  if (m & HWL_OVL_LB_FEATURE_DEINT) {
    const uint32_t id = lb.device_word();
    // The whole device word is compared here, since 0x14865 and 0x24865 differ only above the low
    // half.
    if (id == 0x14865 && name == HWL_OVL_V1SCALE) {
      return Ovl_Refuse("HwlOvl_LBSetBuffer: No hardware support for multi-field deinterlacing.\n",
                        HWL_ERROR_NOT_SUPPORTED);
    }
    if ((m & HWL_OVL_LB_FEATURE_DEINT_SERA) && (id == 0x14865 || id == 0x24865)) {
      return Ovl_Refuse("HwlOvl_LBSetBuffer: No hardware support for SERA.\n", HWL_ERROR_NOT_SUPPORTED);
    }
    // Needs all three together: a device not in the list, HWL_OVL_V0SCALE and a bound partner. The
    // SERA bit was already required above.
    if (m & HWL_OVL_LB_FEATURE_DEINT_GLOBAL_ADAPTIVE) {
      if (id == 0x14865 || id == 0x24865 || id == 0x114865 || pci_device_extends(id)) {
        return Ovl_Refuse("HwlOvl_LBSetBuffer: No hardware support for GLOBAL_ADAPTIVE deinterlacing.\n",
                          HWL_ERROR_NOT_SUPPORTED);
      }
      if (name != HWL_OVL_V0SCALE) {
        return Ovl_Refuse("HwlOvl_LBSetBuffer: GLOBAL_ADAPTIVE is only supported on OV0.\n", 14);
      }
      if (!partner) return Ovl_Refuse("HwlOvl_LBSetBuffer: GLOBAL_ADAPTIVE requires a bound overlay.\n", 14);
    }
  }
  // Starts from the engine's current options and replaces six fields. The whole message is sent,
  // so building it from zeros would reset the remaining options.
  OvlLBOptionsMsg msg;
  r = get_options(lb, OVL_HKI_GET_LB_OPTIONS, &msg);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "HwlOvl_LBSetBuffer: Getting options failed.\n");
    return r;
  }
  msg.enable = buffer->enable;
  msg.mode1 = buffer->mode1;
  msg.mode2 = buffer->mode2;
  msg.address = buffer->address;
  msg.features = buffer->features;
  msg.option_b[7] = buffer->option;
  VyrCore_DebugPrint("Location of LB Buffers: %08lx\n", static_cast<unsigned long>(buffer->address));
  const int sent = set_options(lb, msg);
  if (sent != HWL_OK) Hwl_DebugPrint(kModule, kFailure, "HwlOvl_LBSetBuffer: Sending buffer offset failed.\n");
  // A record without noise-reduction bits ends here. Otherwise the defaults are applied even after
  // a refused send, and the send's error is the one returned.
  if (!(m & kOvlLbNoiseReductionBits)) return sent;
  const int defaults = apply_nr_defaults(lb);
  return sent != HWL_OK ? sent : defaults;
}

int HwlOvl_LBGetBuffer(HWL_HANDLE loopback, OvlLBBuffer* buffer) {
  Lb lb;
  if (resolve(loopback, &lb) != HWL_OK) return Ovl_Refuse("HwlOvl_LBGetBuffer: Invalid handle, ERROR!\n", 3);
  if (!buffer) return Ovl_Refuse("HwlOvl_LBGetBuffer: NULL pointer, ERROR!\n", HWL_ERROR_NULL_POINTER);
  OvlLBOptionsMsg msg;
  const int r = get_options(lb, OVL_HKI_GET_LB_OPTIONS, &msg);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "HwlOvl_LBGetBuffer: Getting options failed.\n");
    return r;
  }
  // Cleared only after the engine has answered, so on an error the caller's record is unchanged.
  std::memset(buffer, 0, sizeof *buffer);
  buffer->mode1 = msg.mode1;
  buffer->enable = msg.enable;
  buffer->mode2 = msg.mode2;
  buffer->address = msg.address;
  buffer->features = msg.features;
  buffer->option = msg.option_b[7];
  return HWL_OK;
}

// ---- Options ---------------------------------------------------------------------------------------------

int HwlOvl_LBGetOptions(HWL_HANDLE loopback, OvlLBOptions* options) {
  Lb lb;
  if (resolve(loopback, &lb) != HWL_OK) return Ovl_Refuse("HwlOvl_LBGetOptions: Invalid handle, ERROR!\n", 3);
  if (!options) return HWL_ERROR_NULL_POINTER;
  OvlLBOptionsMsg msg;
  // Whatever error the query gave, the caller gets HWL_ERROR_START_FAILED.
  if (get_options(lb, OVL_HKI_GET_LB_OPTIONS, &msg) != HWL_OK) {
    return Ovl_Refuse("HwlOvl_LBGetOptions: Send/receive failed.\n", HWL_ERROR_START_FAILED);
  }
  options_out(options, msg);
  return HWL_OK;
}

int HwlOvl_SetLBOptions(HWL_HANDLE loopback, const OvlLBOptions* options) {
  Lb lb;
  if (resolve(loopback, &lb) != HWL_OK) return HWL_ERROR_INVALID_HANDLE;
  if (!options) return HWL_ERROR_NULL_POINTER;
  OvlLBOptionsMsg msg;
  if (get_options(lb, OVL_HKI_GET_LB_OPTIONS, &msg) != HWL_OK) {
    return Ovl_Refuse("Ovl_LBSetOptions: Getting options failed.\n", HWL_ERROR_START_FAILED);
  }
  // The address and mode2 stay as the engine reported them, so changing options does not move the
  // buffer.
  options_in(&msg, *options);
  bool ok = set_options(lb, msg) == HWL_OK;
  if (ok && options->enable == 0) {
    // The loopback stops at the engine's next field: wait for its run bit.
    ok = false;
    // Success now needs a read with the run bit clear. A failed read ends the wait at once, and if
    // the bit is still set after 101 reads the call fails, although the engine has taken the
    // options.
    for (uint32_t poll = 0; poll < kStopPolls; ++poll) {
      uint32_t running = 1;
      if (OvlLB_IsEnabled(lb.chip, lb.name(), loopback, &running) != HWL_OK) break;
      VyrCore_Sleep(1);
      if (running == 0) {
        ok = true;
        break;
      }
    }
  }
  if (!ok) return Ovl_Refuse("HwlOvl_SetLBOptions: Sending loopback options failed.\n", HWL_ERROR_START_FAILED);
  Hwl_DebugPrint(kModule, kFailure, "HwlOvl_SetLBOptions: Sending loopback options succeeded.\n");
  return HWL_OK;
}

// Fills only the debug fields; the ordinary options in the caller's record stay as they were.
int HwlOvl_LBDbgGetOptions(HWL_HANDLE loopback, OvlLBOptions* options) {
  Lb lb;
  if (resolve(loopback, &lb) != HWL_OK) return Ovl_Refuse("HwlOvl_LBGetDbgOptions: Invalid handle, ERROR!\n", 3);
  if (!options) return HWL_ERROR_NULL_POINTER;
  OvlLBOptionsMsg msg;
  if (get_options(lb, OVL_HKI_GET_DBG_OPTIONS, &msg) != HWL_OK) {
    return Ovl_Refuse("HwlOvl_LBDbgGetOptions: Send/receive failed.\n", HWL_ERROR_START_FAILED);
  }
  debug_out(options, msg);
  return HWL_OK;
}

int HwlOvl_LBSetDbgOptions(HWL_HANDLE loopback, const OvlLBOptions* options) {
  Lb lb;
  if (resolve(loopback, &lb) != HWL_OK) return HWL_ERROR_INVALID_HANDLE;
  if (!options) return HWL_ERROR_NULL_POINTER;
  OvlLBOptionsMsg msg;
  // Here the message starts from zeros and not from the engine's state, so all fields outside the
  // debug group go out as 0. HWL_OK says the arguments were accepted; the result of the send is
  // not passed on.
  std::memset(&msg, 0, sizeof msg);
  debug_in(&msg, *options);
  OvlHki_Send(loopback, lb.name(), OVL_HKI_SET_DBG_OPTIONS, 30, reinterpret_cast<const uint32_t*>(&msg));
  return HWL_OK;
}

// ---- Run and enable bits -----------------------------------------------------------------------------------

int OvlLB_IsEnabled(uint32_t chip, uint32_t name, HWL_HANDLE loopback, uint32_t* enabled) {
  if (!enabled) return HWL_ERROR_NULL_POINTER;
  HWL_HANDLE partner = nullptr;
  OvlInstance* in = nullptr;
  // The handle serves only to find a bound partner. If it is null or does not resolve, the overlay
  // is treated as unbound.
  if (loopback && Ovl_GetContexts(loopback, nullptr, &in, nullptr, nullptr, nullptr, nullptr, nullptr) == HWL_OK) {
    const int r = Ovl_IsBinded(in, &partner);
    if (r != HWL_OK) {
      Hwl_DebugPrint(kModule, kFailure, "OvlLB_IsEnabled(): Ovl_IsBinded() fails 0x%lx\r\n",
                     static_cast<unsigned long>(r));
      return r;
    }
  }
  uint32_t reg;
  switch (name) {
    // When bound, HWL_OVL_V0SCALE is answered from the register that otherwise belongs to
    // HWL_OVL_V1SCALE. The run bit is bit 1, so a value of 2 gives 1 and a value of 1 gives 0.
    case HWL_OVL_V0SCALE: reg = partner ? 0x1B00 : 0x1300; break;
    case HWL_OVL_V1SCALE: reg = 0x1B00; break;
    case HWL_OVL_V2SCALE: reg = 0x1F00; break;
    default: return HWL_ERROR_NOT_SUPPORTED;
  }
  *enabled = (VyrCore_ReadReg32(static_cast<int>(chip), reg) >> 1) & 1;
  return HWL_OK;
}

int Ovl_IsOverlayEnabled(uint32_t chip, uint32_t name, uint32_t* enabled) {
  if (!enabled) return HWL_ERROR_NULL_POINTER;
  const int c = static_cast<int>(chip);
  switch (name) {
    case HWL_OVL_GR0: *enabled = VyrCore_ReadReg32(c, 0x1100) & 1; return HWL_OK;
    case HWL_OVL_GR1: *enabled = VyrCore_ReadReg32(c, 0x6900) & 1; return HWL_OK;
    default: break;
  }
  if (!Ovl_IsVideo(name)) return HWL_ERROR_NOT_SUPPORTED;
  // Both tables are in name order from HWL_OVL_V0SCALE. A video overlay counts as enabled while
  // either bit 12 of its first register or bit 0 of its second is set, so both must clear before a
  // wait for it ends.
  static constexpr uint32_t kFirst[3] = {0x1220, 0x1A20, 0x1620};
  static constexpr uint32_t kSecond[3] = {0x1300, 0x1B00, 0x1F00};
  const uint32_t i = name - HWL_OVL_V0SCALE;
  *enabled = ((VyrCore_ReadReg32(c, kFirst[i]) >> 12) & 1) | (VyrCore_ReadReg32(c, kSecond[i]) & 1);
  return HWL_OK;
}

// Graphics planes are switched here through registers, video overlays by a message to the engine.
// Only disabling a video overlay waits for the hardware.
int Ovl_EnableOverlay(uint32_t chip, HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t enable) {
  if (name == 0 || name > kOvlNames) return HWL_ERROR_NOT_SUPPORTED;
  if (Ovl_IsGraphics(name)) {
    if (!shared) return HWL_ERROR_NULL_POINTER;
    OvlGrPlane* plane = Ovl_GrPlane(shared, name);
    const uint32_t want = enable ? 1 : 0;
    // Nothing is written if the shared state already agrees; in that case the stored handle is not
    // replaced either.
    if (plane->state.Enabled == want) return HWL_OK;
    plane->state.Enabled = want;
    plane->handle = handle;
    // The register fields are worked out from the state, so Enabled must be set before this call,
    // and the write comes last because it sends the finished fields.
    CalcGraphicsRegFields(handle, &plane->state, 0);
    CalcCLUTLoadRegFields(&plane->state, plane->clut_load[0].word);
    WriteGraphicsRegFields(handle, &plane->state.RegFields, 0);
    if (!want) return HWL_OK;
    uint32_t on = 0;
    const int r = Ovl_IsOverlayEnabled(chip, name, &on);
    // HWL_OVL_GR1 uses kind 2. HWL_OVL_GR0 uses its clut_mode, with 0 taken as 1.
    const uint32_t kind = name == HWL_OVL_GR1 ? 2 : (plane->clut_mode ? plane->clut_mode : 1);
    if (r == HWL_OK && on) DisableCLUT(handle, plane, kind, 0);
    return r;
  }
  uint32_t reply = 0;
  // The outcome of this message is not examined; the status query after it decides whether the
  // call fails.
  OvlHki_SendReceive(handle, name, OVL_HKI_ENABLE, enable, nullptr, 1, &reply);
  uint32_t status[3] = {};
  const int r = OvlHki_SendReceive(handle, name, OVL_HKI_GET_BOUND_STATUS, 0, nullptr, 3, status);
  if (r != HWL_OK) return r;
  if (enable) return HWL_OK;
  // In this bound state the call returns without polling, so the plane's enable bits may still be
  // set.
  if (status[0] && (status[1] || status[2])) {
    Hwl_DebugPrint(kModule, kTrace, "PIP off on bound mode\n");
    return HWL_OK;
  }
  // Ends as soon as the plane reads as off or a read fails. HWL_OK is also returned when the polls
  // run out, so it does not prove that the bits have cleared.
  for (uint32_t poll = 0; poll < kDisablePolls; ++poll) {
    uint32_t on = 1;
    const int p = Ovl_IsOverlayEnabled(chip, name, &on);
    if (p != HWL_OK) return p;
    if (!on) return HWL_OK;
    VyrCore_Sleep(1);
  }
  return HWL_OK;
}
