// Dynamic contrast of an image-correction instance: the user side of the
// kernel side's luma-histogram analysis. The entries validate and lock;
// the workers build and exchange the kernel records: the analysis set-up
// (a 164-byte block in video memory exchanged by address), the histogram
// set-up and chroma table, static contrast, the histogram read-back, the
// luma and user curves and the user parameters. Also the two debug
// entries of picture-control register tables and the overlay index of an
// instance.
#include <cstddef>
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/ic/hwl_ic_tuning.h"
#include "tvapp/chiplib/ic/ic_state.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr uint32_t kModule = HWL_IC;
constexpr int32_t kFailure = 3;

// Message numbers passed to IcHki_Send and IcHki_SendReceive. They have to agree with the kernel
// side's numbering. The enable, the two resets and the register-table message use HKI_ constants
// from the headers instead.
enum DcId : uint32_t {
  kIsDcEnabled = 18,
  kDcActiveState = 19,
  kSetAnalysis = 21,
  kGetAnalysis = 22,
  kSetChromaLut = 23,
  kGetChromaLut = 24,
  kSetHistogramSetup = 25,
  kGetHistogramSetup = 26,
  kSetContrast = 27,
  kGetContrast = 28,
  kReadbackHist = 29,
  kReadbackHistAnalysis = 30,
  kWriteCurve = 31,
  kReadCurve = 32,
  kEnableUserCurve = 34,
  kIsUserCurveEnabled = 35,
  kSetUserParams = 36,
  kGetUserParams = 37,
};

// The set-up counted in 32-bit words: 164 / 4 = 41. The last row of kFields, at byte 160, is word
// 40 and so ends exactly at the end of the block.
constexpr uint32_t kAnalysisWords = kIcDcAnalysisBytes / 4;

// ---- The dynamic-contrast record against the analysis set-up --------------------------------------

// One field: its control bit, its word in the record, its byte in the
// analysis set-up, the accepted range (inclusive, unsigned) and its name
// in the refusal (null: any value, not checked).
struct Field {
  // Rows may share a bit, and then they are written together: 0x10000 takes words 36 and 39 to 46
  // of the record in one go.
  uint32_t bit;
  uint32_t word;
  uint32_t byte;
  uint32_t lo, hi;
  const char* name;
};
// Upper bound of the rows without a name. validate_dynamic skips those rows before it compares
// anything.
constexpr uint32_t kAny = 0xFFFFFFFFu;
// Three bits with work beyond a plain copy: chroma gain also sets its enable word, the chroma
// table travels in a message of its own, and the histogram set-up has no row in kFields because
// record words 3 and 4 bypass the analysis block.
constexpr uint32_t kChromaGainBit = 0x1000;
constexpr uint32_t kChromaLutBit = 0x4000;
constexpr uint32_t kHistogramSetupBit = 0x4;

// In the order the set checks them; the unchecked fields follow.
constexpr Field kFields[] = {
    {0x8, 6, 3, 0, 255, "dwHistogramTimeConstant"},
    {0x10, 7, 12, 0, 100, "LowPerc"},
    {0x20, 8, 16, 0, 100, "HighPerc"},
    {0x40, 9, 20, 0, 1023, "LowBinMax"},
    {0x80, 10, 24, 0, 1023, "HighBinMax"},
    {0x100, 11, 28, 0, 255, "PeakBlkLimit"},
    {0x200, 12, 32, 768, 1023, "PeakWhtLimit"},
    {0x400, 13, 36, 0, 450, "BlackCompression"},
    {0x800, 14, 40, 0, 450, "WhiteCompression"},
    {kChromaGainBit, 15, 44, 1024, 4096, "ChromaGain"},
    {0x2000, 16, 52, 0, 2, "HistoFilterMode"},
    {kChromaLutBit, 18, 60, 0, 2, "ChromaLUTMode"},
    {0x80000, 48, 116, 0, 204800, "Custom1"},
    {0x100000, 49, 120, 0, 511, "Custom2"},
    {0x200000, 50, 124, 512, 1023, "Custom3"},
    {0x400000, 51, 128, 0, 100, "Custom4"},
    {0x800000, 52, 132, 0, 100, "Custom5"},
    {0x1000000, 53, 136, 0, 300, "Custom6"},
    {0x2000000, 54, 140, 0, 300, "Custom7"},
    {0x8000000, 55, 144, 0, 1023, "Custom8"},
    {0x10000000, 56, 148, 0, 1023, "Custom9"},
    {0x20000000, 57, 152, 0, 1023, "Custom10"},
    {0x40000000, 58, 156, 0, 1023, "Custom11"},
    {0x1, 1, 0, 0, kAny, nullptr},
    {0x2, 2, 1, 0, kAny, nullptr},
    {0x20000, 17, 56, 0, kAny, nullptr},
    {0x8000, 35, 64, 0, kAny, nullptr},
    {0x10000, 36, 68, 0, kAny, nullptr},
    {0x8000, 37, 72, 0, kAny, nullptr},
    {0x8000, 38, 76, 0, kAny, nullptr},
    {0x10000, 39, 80, 0, kAny, nullptr},
    {0x10000, 40, 84, 0, kAny, nullptr},
    {0x10000, 41, 88, 0, kAny, nullptr},
    {0x10000, 42, 92, 0, kAny, nullptr},
    {0x10000, 43, 96, 0, kAny, nullptr},
    {0x10000, 44, 100, 0, kAny, nullptr},
    {0x10000, 45, 104, 0, kAny, nullptr},
    {0x10000, 46, 108, 0, kAny, nullptr},
    {0x40000, 47, 112, 0, kAny, nullptr},
    {0x4000000, 59, 160, 0, kAny, nullptr},
};

// Options A and B and the time constant sit in single bytes of the first
// word; every other field is a whole word.
bool byte_field(const Field& f) { return f.byte < 4; }

// The record is seen as a flat array of 32-bit words. The word numbers in kFields therefore depend
// on the order and size of its members: a member inserted in the middle shifts the numbers of
// those behind it.
uint32_t* record_words(HWL_IC_DC_DYNAMIC_CONTRAST* r) { return reinterpret_cast<uint32_t*>(r); }
const uint32_t* record_words(const HWL_IC_DC_DYNAMIC_CONTRAST* r) { return reinterpret_cast<const uint32_t*>(r); }

// A byte field keeps the low eight bits of the value and leaves its neighbours alone: a time
// constant of 200 changes byte 3 while bytes 0 to 2 stay as they were read. Whole words go through
// memcpy, so the byte pointer needs no cast.
void put_field(uint8_t* block, const Field& f, uint32_t value) {
  if (byte_field(f)) {
    block[f.byte] = static_cast<uint8_t>(value);
  } else {
    std::memcpy(block + f.byte, &value, 4);
  }
}
// The reverse of put_field. A byte field is widened, so the upper 24 bits of the record's word
// come back as zero.
uint32_t get_field(const uint8_t* block, const Field& f) {
  if (byte_field(f)) return block[f.byte];
  uint32_t v = 0;
  std::memcpy(&v, block + f.byte, 4);
  return v;
}

// ---- Video-memory blocks ----------------------------------------------------------------------------

// A block of video memory for one exchange, freed when it goes.
class VideoBlock {
 public:
  // Without a frame there is no chip or channel to allocate for; the block then stays null and
  // ok() is false, just as after a failed allocation. Users must test ok() before they touch
  // data() or send offset().
  VideoBlock(HwlProcessContext* context, uint32_t bytes, uint32_t alignment, const char* name)
      : chip_(context->frame ? static_cast<int>(context->frame->chip) : 0), bytes_(bytes) {
    if (!context->frame) return;
    // The allocator takes the channel by address, so it gets a local copy and the frame's own
    // value cannot change.
    uint32_t channel = context->frame->channel;
    block_ = static_cast<uint8_t*>(VyrCore_VideoMemAlloc(chip_, &channel, bytes, alignment, &offset_, 1));
    if (block_) {
      if (name) VyrCore_VideoMemSetName(block_, name);
      // The block starts as zeros, so nothing left in that memory by an earlier user reaches the
      // kernel side or the caller.
      std::memset(block_, 0, bytes);
    }
  }
  // Runs on every way out of a worker, so the early returns after a failed message need no
  // clean-up. The name is taken off first, while the block still exists; a block that never had a
  // name goes the same way.
  ~VideoBlock() {
    if (!block_) return;
    VyrCore_VideoMemSetName(block_, nullptr);
    VyrCore_VideoMemFree(chip_, block_);
  }
  // The object owns the allocation; a copy would free the same block a second time.
  VideoBlock(const VideoBlock&) = delete;
  VideoBlock& operator=(const VideoBlock&) = delete;
  bool ok() const { return block_ != nullptr; }
  uint8_t* data() const { return block_; }
  uint32_t offset() const { return offset_; }
  // Needed in both directions: after the CPU has written the block and before its address is sent,
  // and again after the reply and before the CPU reads what the kernel side put there.
  void coherent() const { VyrCore_VideoMemCacheInvalidate(chip_, block_, bytes_); }

 private:
  int chip_;
  uint32_t bytes_;
  uint8_t* block_ = nullptr;
  uint32_t offset_ = 0;
};

// Logs the failed allocation and turns it into the worker's answer, so that a worker can return
// the call directly.
int no_memory(const char* worker, uint32_t bytes) {
  Hwl_DebugPrint(HWL_OVL, kFailure, "%s: Could not allocate memory (%d) for HKD comm.\n", worker,
                 static_cast<int>(bytes));
  return HWL_ERROR_CORE_DRIVER;
}

// Logs the line on failure and hands r back unchanged. Workers that stop on an error return its
// result; the read-backs that go on ignore it and return r themselves at the end.
int message_failed(int r, const char* line) {
  if (r != HWL_OK) Hwl_DebugPrint(kModule, kFailure, "%s", line);
  return r;
}

// The analysis set-up read into a cleared block and copied out.
int read_analysis(HwlProcessContext* context, const IcInstance* in, const VideoBlock& block, const char* worker,
                  uint32_t words[kAnalysisWords]) {
  // The message carries the block's offset in video memory, not the CPU pointer. The set-up itself
  // comes back in the block; the one-word reply is received but not looked at.
  const uint32_t address = block.offset();
  uint32_t reply = 0;
  const int r = IcHki_SendReceive(context, in, kGetAnalysis, 1, &address, 1, &reply);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "%s: Error sending HKI_IC_DC_GET_ANALYSISSETUP message.\n", worker);
    return r;
  }
  // The order matters: the kernel side has filled the block by now, and a copy made before the
  // cache call could still show the zeros of the allocation.
  block.coherent();
  std::memcpy(words, block.data(), kIcDcAnalysisBytes);
  return HWL_OK;
}

int write_analysis(HwlProcessContext* context, const IcInstance* in, const VideoBlock& block, const char* worker,
                   const uint32_t words[kAnalysisWords]) {
  // Copy, then cache call, then message: the kernel side may read the block as soon as it has the
  // address, so the data must have reached memory by then.
  std::memcpy(block.data(), words, kIcDcAnalysisBytes);
  block.coherent();
  const uint32_t address = block.offset();
  const int r = IcHki_Send(context, in, kSetAnalysis, 1, &address);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "%s: Error sending HKI_IC_DC_SET_ANALYSISSETUP message.\n", worker);
  }
  return r;
}

// ---- Worker checks ----------------------------------------------------------------------------------

int check_worker(const char* worker, HwlProcessContext* context, IcInstance* in) {
  if (!context) {
    Hwl_DebugPrint(kModule, kFailure, "%s: Pointer to HWL process context is NULL.\n", worker);
    return HWL_ERROR_NULL_POINTER;
  }
  if (!in) {
    Hwl_DebugPrint(kModule, kFailure, "%s: Pointer to IC Instance is NULL.\n", worker);
    return HWL_ERROR_NULL_POINTER;
  }
  return HWL_OK;
}

// The debug workers also need the firmware part of the process context.
int check_debug_worker(const char* worker, HwlProcessContext* context, IcInstance* in) {
  const int r = check_worker(worker, context, in);
  if (r != HWL_OK) return r;
  // Tested after check_worker, because it reads through the context pointer.
  if (!context->chip_info.firmware) {
    Hwl_DebugPrint(kModule, kFailure, "%s: Pointer to HWL firmware context is NULL.\n", worker);
    return HWL_ERROR_BAD_PARAMETER;
  }
  return HWL_OK;
}

// ---- Workers ------------------------------------------------------------------------------------------

int Ic_DcSetDynamicContrast(HwlProcessContext* context, IcInstance* in, const HWL_IC_DC_DYNAMIC_CONTRAST* dc) {
  constexpr const char* kWorker = "Ic_DcSetDynamicContrast";
  int r = check_worker(kWorker, context, in);
  if (r != HWL_OK) return r;
  const uint32_t control = static_cast<uint32_t>(dc->eDynamicContrastControl);
  const uint32_t* words = record_words(dc);
  // The histogram set-up goes first and by its own message. It stays in force if one of the later
  // steps fails.
  if (control & kHistogramSetupBit) {
    uint32_t setup[2] = {};
    r = IcHki_SendReceive(context, in, kGetHistogramSetup, 0, nullptr, 2, setup);
    if (r != HWL_OK) {
      return message_failed(r, "Ic_DcSetDynamicContrast: Error sending HKI_IC_DC_GET_HISTOGRAMSETUP message.\n");
    }
    setup[0] = words[3];
    setup[1] = words[4];
    r = IcHki_Send(context, in, kSetHistogramSetup, 2, setup);
    if (r != HWL_OK) {
      return message_failed(r, "Ic_DcSetDynamicContrast: Error sending HKI_IC_DC_SET_HISTOGRAMSETUP message.\n");
    }
  }
  // With the histogram bit alone (control 0x4) the work is done here, without allocating a block.
  // Bit 31 is masked off as it selects nothing.
  if ((control & ~kHistogramSetupBit & 0x7FFFFFFFu) == 0) return HWL_OK;
  VideoBlock block(context, kIcDcAnalysisBytes, 4, "DC PARAMETER buffer");
  if (!block.ok()) return no_memory(kWorker, kIcDcAnalysisBytes);
  uint32_t analysis[kAnalysisWords] = {};
  if ((r = read_analysis(context, in, block, kWorker, analysis)) != HWL_OK) return r;
  auto* bytes = reinterpret_cast<uint8_t*>(analysis);
  // Runs over the whole table rather than stopping at a match, because one bit can select several
  // rows. A bit without a row changes nothing here.
  for (const Field& f : kFields) {
    if (control & f.bit) put_field(bytes, f, words[f.word]);
  }
  // Chroma gain switches its enable on; a set of other fields leaves the
  // enable as the kernel side holds it.
  if (control & kChromaGainBit) analysis[kIcDcChromaGainEnableByte / 4] = 1;
  // The chroma table is sent before the analysis block. If this message fails, the patched set-up
  // is not written, and the mode chosen in record word 18 does not take effect either.
  if (control & kChromaLutBit) {
    r = IcHki_Send(context, in, kSetChromaLut, 16, dc->dwChromaLut);
    if (r != HWL_OK) {
      return message_failed(r,
                            "Ic_DcSetDynamicContrast: Error sending HKI_IC_DC_SET_ANALYSISSETUP_CHROMA_LUT message.\n");
    }
  }
  return write_analysis(context, in, block, kWorker, analysis);
}

// Fills the record from three sources in turn: the analysis block, the 16-word chroma table and
// the two-word histogram set-up. A failure part-way returns at once and leaves the earlier parts
// already stored in the caller's record.
int Ic_DcGetDynamicContrast(HwlProcessContext* context, IcInstance* in, HWL_IC_DC_DYNAMIC_CONTRAST* dc) {
  constexpr const char* kWorker = "Ic_DcGetDynamicContrast";
  int r = check_worker(kWorker, context, in);
  if (r != HWL_OK) return r;
  VideoBlock block(context, kIcDcAnalysisBytes, 4, "DC PARAMETER buffer");
  if (!block.ok()) return no_memory(kWorker, kIcDcAnalysisBytes);
  uint32_t analysis[kAnalysisWords] = {};
  if ((r = read_analysis(context, in, block, kWorker, analysis)) != HWL_OK) return r;
  uint32_t* words = record_words(dc);
  // Reads back each row, whatever bits the caller had set. The control word selects nothing in a
  // get.
  for (const Field& f : kFields) words[f.word] = get_field(reinterpret_cast<const uint8_t*>(analysis), f);
  // Marks every bit below the sign bit as present. The value stays positive, so a record that was
  // read passes the control check of the set.
  dc->eDynamicContrastControl = 0x7FFFFFFF;
  r = IcHki_SendReceive(context, in, kGetChromaLut, 0, nullptr, 16, dc->dwChromaLut);
  if (r != HWL_OK) {
    return message_failed(r,
                          "Ic_DcGetDynamicContrast: Error sending HKI_IC_DC_GET_ANALYSISSETUP_CHROMA_LUT message.\n");
  }
  uint32_t setup[2] = {};
  r = IcHki_SendReceive(context, in, kGetHistogramSetup, 0, nullptr, 2, setup);
  if (r != HWL_OK) {
    return message_failed(r, "Ic_DcGetDynamicContrast: Error sending HKI_IC_DC_GET_HISTOGRAMSETUP message.\n");
  }
  // Stored after the table loop, at the places the set takes them from; kFields has no row for
  // words 3 and 4.
  words[3] = setup[0];
  words[4] = setup[1];
  return HWL_OK;
}

int Ic_DcIsEnabled(HwlProcessContext* context, IcInstance* in, uint32_t* enabled) {
  int r = check_worker("Ic_DcIsEnabled", context, in);
  if (r != HWL_OK) return r;
  r = IcHki_SendReceive(context, in, kIsDcEnabled, 0, nullptr, 1, enabled);
  return message_failed(r, "Ic_DcIsEnabled: Error sending HKI_IC_IS_DC_ENABLED message.\n");
}

int Ic_DcActiveState(HwlProcessContext* context, IcInstance* in, uint32_t* state) {
  int r = check_worker("Ic_DcActiveState", context, in);
  if (r != HWL_OK) return r;
  r = IcHki_SendReceive(context, in, kDcActiveState, 0, nullptr, 1, state);
  return message_failed(r, "Ic_DcActiveState: Error sending HKI_IC_DC_ACTIVE_STATE message.\n");
}

// The two requests are independent, and with both zero the call succeeds without sending anything.
// The full reset goes first; if it fails, the histogram reset is not tried.
int Ic_DcApplyDefault(HwlProcessContext* context, IcInstance* in, uint32_t reset, uint32_t reset_histogram) {
  int r = check_worker("Ic_DcApplyDefault", context, in);
  if (r != HWL_OK) return r;
  if (reset) {
    r = IcHki_Send(context, in, HKI_IC_DC_RESET, 0, nullptr);
    if (r != HWL_OK) return message_failed(r, "Ic_DcApplyDefault: Error sending HKI_IC_DC_APPLY_DEFAULT message.\n");
  }
  if (reset_histogram) {
    r = IcHki_Send(context, in, HKI_IC_DC_RESET_HIST, 0, nullptr);
    return message_failed(r, "Ic_DcApplyDefault: Error sending HKI_IC_DC_RESET_HIST message.\n");
  }
  return HWL_OK;
}

// Passes the 31 parameter words on as they are. No range is checked on this path, neither here nor
// in the entry.
int Ic_DcSetUserDynamicContrast(HwlProcessContext* context, IcInstance* in, const HWL_IC_DC_USER_PARAMS* p) {
  int r = check_worker("Ic_DcSetUserDynamicContrast", context, in);
  if (r != HWL_OK) return r;
  r = IcHki_Send(context, in, kSetUserParams, 31, p->dwParam);
  return message_failed(
      r, "Ic_DcSetUserDynamicContrast: Error sending HKI_IC_DC_SET_USER_DYNAMIC_CONTRAST_PARAMS message.\n");
}

int Ic_DcGetUserDynamicContrast(HwlProcessContext* context, IcInstance* in, HWL_IC_DC_USER_PARAMS* p) {
  int r = check_worker("Ic_DcGetUserDynamicContrast", context, in);
  if (r != HWL_OK) return r;
  // The reply goes straight into the caller's array, which must have room for 31 words.
  r = IcHki_SendReceive(context, in, kGetUserParams, 0, nullptr, 31, p->dwParam);
  return message_failed(
      r, "Ic_DcGetUserDynamicContrast: Error sending HKI_IC_DC_GET_USER_DYNAMIC_CONTRAST_PARAMS message.\n");
}

// The contrast message: contrast word, gamma dither, S0 and S1 curve
// gains (signed bytes), contrast dither, contrast offset.
struct ContrastMessage {
  uint32_t contrast;
  uint8_t gamma_dither;
  int8_t s0_gain;
  int8_t s1_gain;
  uint8_t contrast_dither;
  uint32_t offset;
};
// The struct is sent and received as three 32-bit words, so its layout is the message format. The
// four single bytes fill word 1, from gamma dither at byte 4 to contrast dither at byte 7; padding
// or a wider member would break the exchange.
static_assert(sizeof(ContrastMessage) == 12);
static_assert(offsetof(ContrastMessage, contrast_dither) == 7);

// The eight control bits split by destination: 0x10 and 0x20 go to the analysis block, the other
// six to the contrast message. Together they make 0xFF, the highest control value validate_static
// accepts.
constexpr uint32_t kStaticLevelBits = 0x30;
constexpr uint32_t kStaticContrastBits = 0xCF;

// Two separate read-change-write exchanges, each made when one of its bits is set. They are not
// one transaction: if the contrast part fails, new levels from the first part are already in
// force.
int Ic_DcSetDynamicContrastDbg(HwlProcessContext* context, IcInstance* in, const HWL_IC_DC_STATIC_CONTRAST* s) {
  constexpr const char* kWorker = "Ic_DcSetDynamicContrastDbg";
  int r = check_debug_worker(kWorker, context, in);
  if (r != HWL_OK) return r;
  const uint32_t control = s->eStaticContrastControl;
  if (control & kStaticLevelBits) {
    // The block lives in this scope and is freed before the contrast message is exchanged.
    VideoBlock block(context, kIcDcAnalysisBytes, 4, "DC PARAMETER buffer");
    if (!block.ok()) return no_memory(kWorker, kIcDcAnalysisBytes);
    uint32_t analysis[kAnalysisWords] = {};
    if ((r = read_analysis(context, in, block, kWorker, analysis)) != HWL_OK) return r;
    // Words 1 and 2 are bytes 4 and 8 of the set-up. No row of kFields covers them, so the dynamic
    // set writes these levels back as it read them.
    if (control & 0x10) analysis[2] = s->dwDstWhiteLevel;
    if (control & 0x20) analysis[1] = s->dwDstBlackLevel;
    if ((r = write_analysis(context, in, block, kWorker, analysis)) != HWL_OK) return r;
  }
  if (control & kStaticContrastBits) {
    // The present message is read first so that the members without a control bit go back
    // unchanged. With control 0x2, for example, the gamma dither is replaced and the contrast,
    // offset and gains are returned as received.
    ContrastMessage m{};
    r = IcHki_SendReceive(context, in, kGetContrast, 0, nullptr, 3, reinterpret_cast<uint32_t*>(&m));
    if (r != HWL_OK) {
      return message_failed(r, "Ic_DcSetDynamicContrastDbg: Error sending HKI_IC_DC_GET_CONTRAST message.\n");
    }
    if (control & 0x1) m.contrast = s->dwContrast;
    if (control & 0x2) m.gamma_dither = static_cast<uint8_t>(s->eGammaDither);
    if (control & 0x4) m.contrast_dither = static_cast<uint8_t>(s->eContrastDither);
    if (control & 0x8) m.offset = s->dwContrastOffset;
    // The record holds the gains as wider integers and the message as signed bytes.
    // validate_static has limited them to -128 to 127, so the cast keeps the value.
    if (control & 0x40) m.s0_gain = static_cast<int8_t>(s->iS0CurveGain);
    if (control & 0x80) m.s1_gain = static_cast<int8_t>(s->iS1CurveGain);
    r = IcHki_Send(context, in, kSetContrast, 3, reinterpret_cast<const uint32_t*>(&m));
    if (r != HWL_OK) {
      return message_failed(r, "Ic_DcSetDynamicContrastDbg: Error sending HKI_IC_DC_SET_CONTRAST message.\n");
    }
  }
  return HWL_OK;
}

// Reads both halves whatever the control word says, and adds the bits of each half once it is
// stored. After success the low eight bits are all set; after a failed contrast message the level
// bits are set and the contrast members are as the caller had them.
int Ic_DcGetDynamicContrastDbg(HwlProcessContext* context, IcInstance* in, HWL_IC_DC_STATIC_CONTRAST* s) {
  constexpr const char* kWorker = "Ic_DcGetDynamicContrastDbg";
  int r = check_debug_worker(kWorker, context, in);
  if (r != HWL_OK) return r;
  VideoBlock block(context, kIcDcAnalysisBytes, 4, "DC PARAMETER buffer");
  if (!block.ok()) return no_memory(kWorker, kIcDcAnalysisBytes);
  uint32_t analysis[kAnalysisWords] = {};
  if ((r = read_analysis(context, in, block, kWorker, analysis)) != HWL_OK) return r;
  s->dwDstWhiteLevel = analysis[2];
  s->dwDstBlackLevel = analysis[1];
  s->eStaticContrastControl |= kStaticLevelBits;
  ContrastMessage m{};
  r = IcHki_SendReceive(context, in, kGetContrast, 0, nullptr, 3, reinterpret_cast<uint32_t*>(&m));
  if (r != HWL_OK) {
    return message_failed(r, "Ic_DcGetDynamicContrastDbg: Error sending HKI_IC_DC_GET_CONTRAST message.\n");
  }
  s->dwContrast = m.contrast;
  s->eGammaDither = m.gamma_dither;
  s->eContrastDither = m.contrast_dither;
  s->dwContrastOffset = m.offset;
  s->iS0CurveGain = m.s0_gain;
  s->iS1CurveGain = m.s1_gain;
  s->eStaticContrastControl |= kStaticContrastBits;
  return HWL_OK;
}

// One field's set in the read-back block: valid mask, buffer number,
// picture id, peak white, peak black, two values, 32 bins.
void fill_bins(const uint32_t* set, HWL_IC_DC_BINS* out) {
  out->dwValidMask = set[0];
  out->dwPeakWhite = set[3];
  out->dwPeakBlack = set[4];
  out->dwValue[0] = set[5];
  out->dwValue[1] = set[6];
  // Stops once no mask bit is left at or above i, so it copies up to the highest valid bin,
  // including invalid ones below it. A mask of 0x5 copies bins 0, 1 and 2; the caller's entries
  // from bin 3 on are not written. A zero mask copies none.
  for (uint32_t i = 0; i < 32 && (set[0] >> i) != 0; ++i) out->dwBin[i] = set[7 + i];
}

// Uses one block in both directions: its first word carries the bin control to the kernel side,
// and the two sets come back behind that word. A failed message does not end the call; the block
// is still unpacked into top and bottom, so the caller must look at the answer before using them.
int Ic_DcGetHistogramDbg(HwlProcessContext* context, IcInstance* in, uint32_t bin_control, HWL_IC_DC_BINS* top,
                         HWL_IC_DC_BINS* bottom) {
  int r = check_debug_worker("Ic_DcGetHistogramDbg", context, in);
  if (r != HWL_OK) return r;
  VideoBlock block(context, kIcDcHistogramBytes, 8192, nullptr);
  if (!block.ok()) return HWL_ERROR_CORE_DRIVER;
  uint32_t words[kIcDcHistogramBytes / 4] = {};
  words[0] = bin_control;
  // One word is enough, since the rest of the block is already zero from the allocation.
  std::memcpy(block.data(), words, 4);
  block.coherent();
  const uint32_t address = block.offset();
  uint32_t reply = 0;
  r = IcHki_SendReceive(context, in, kReadbackHist, 1, &address, 1, &reply);
  message_failed(r, "Ic_DcGetHistogramDbg: Error sending HKI_IC_DC_READBACK_HIST message.\n");
  // The second cache call is for the reply. The one before the message covered the request and
  // says nothing about data written since.
  block.coherent();
  std::memcpy(words, block.data(), kIcDcHistogramBytes);
  // The top set starts behind the control word, at word 1, and takes 39 words, so the bottom set
  // starts at word 40 and ends with word 78.
  fill_bins(words + 1, top);
  fill_bins(words + 40, bottom);
  return r;
}

int Ic_DcGetHistogramAnalysisDbg(HwlProcessContext* context, IcInstance* in, IcHistogramAnalysis* analysis) {
  int r = check_debug_worker("Ic_DcGetHistogramAnalysisDbg", context, in);
  if (r != HWL_OK) return r;
  // Small enough to come back in the message itself, so no video-memory block is needed. The local
  // words start as zeros and are copied out even when the message fails, with the error as the
  // answer.
  uint32_t words[9] = {};
  r = IcHki_SendReceive(context, in, kReadbackHistAnalysis, 0, nullptr, 9, words);
  message_failed(r, "Ic_DcGetHistogramAnalysisDbg: Error sending HKI_IC_DC_READBACK_HIST_ANALYSIS message.\n");
  std::memcpy(analysis->dwValue, words, sizeof analysis->dwValue);
  return r;
}

// Sends 16 input points followed by 16 output points through a video-memory block. The outputs are
// made non-decreasing on the way, in a local copy, so the caller's curve is not changed.
int Ic_DcSetYCurveDbg(HwlProcessContext* context, IcInstance* in, const HWL_IC_DC_Y_CURVE* curve) {
  int r = check_debug_worker("Ic_DcSetYCurveDbg", context, in);
  if (r != HWL_OK) return r;
  if (!curve) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_DcSetYCurveDbg: Pointer to DC Y curve structure pstYCurve is NULL.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  uint32_t words[32];
  std::memcpy(words, curve->dwInput, sizeof curve->dwInput);
  for (uint32_t i = 0; i < 16; ++i) {
    const uint32_t v = curve->dwOutput[i];
    // Raises an output below its predecessor to the predecessor's value: 10, 30, 20, 40 becomes
    // 10, 30, 30, 40. The comparison is with the value already stored, so a rise carries on
    // through several low points. The test for i > 0 keeps the first output from being compared
    // with words[15], the last input.
    words[16 + i] = i > 0 && words[15 + i] > v ? words[15 + i] : v;
  }
  VideoBlock block(context, kIcDcCurveBytes, 8192, nullptr);
  if (!block.ok()) return HWL_ERROR_CORE_DRIVER;
  std::memcpy(block.data(), words, sizeof words);
  block.coherent();
  const uint32_t address = block.offset();
  r = IcHki_Send(context, in, kWriteCurve, 1, &address);
  return message_failed(r, "Ic_DcSetYCurveDbg: Error sending HKI_IC_DC_WRITE_CURVE message.\n");
}

// The read-back has the same layout as the set, inputs first. The outputs are those the kernel
// side holds, so they can differ from what a caller once set where the set raised them.
int Ic_DcGetYCurveDbg(HwlProcessContext* context, IcInstance* in, HWL_IC_DC_Y_CURVE* curve) {
  int r = check_debug_worker("Ic_DcGetYCurveDbg", context, in);
  if (r != HWL_OK) return r;
  VideoBlock block(context, kIcDcCurveBytes, 8192, nullptr);
  if (!block.ok()) return HWL_ERROR_CORE_DRIVER;
  const uint32_t address = block.offset();
  uint32_t reply = 0;
  r = IcHki_SendReceive(context, in, kReadCurve, 1, &address, 1, &reply);
  // The failure is logged and the copy still takes place; r carries the error to the caller.
  message_failed(r, "Ic_DcGetYCurveDbg: Error sending HKI_IC_DC_READ_CURVE message.\n");
  block.coherent();
  std::memcpy(curve->dwInput, block.data(), sizeof curve->dwInput);
  std::memcpy(curve->dwOutput, block.data() + sizeof curve->dwInput, sizeof curve->dwOutput);
  return r;
}

int Ic_DcEnableUserCurveDbg(HwlProcessContext* context, IcInstance* in, uint32_t enable) {
  int r = check_debug_worker("Ic_DcEnableUserCurveDbg", context, in);
  if (r != HWL_OK) return r;
  // The flag travels in the argument that other messages use for their word count, and there is no
  // payload to go with it.
  r = IcHki_Send(context, in, kEnableUserCurve, enable, nullptr);
  return message_failed(r, "Ic_DcEnableUserCurveDbg: Error sending HKI_IC_DC_ENABLE_USER_CURVE message.\n");
}

int Ic_DcIsUserCurveEnabledDbg(HwlProcessContext* context, IcInstance* in, uint32_t* enabled) {
  int r = check_debug_worker("Ic_DcIsUserCurveEnabledDbg", context, in);
  if (r != HWL_OK) return r;
  if (!enabled) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_DcIsUserCurveEnabledDbg: Pointer to return value is NULL.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  r = IcHki_SendReceive(context, in, kIsUserCurveEnabled, 0, nullptr, 1, enabled);
  return message_failed(r, "Ic_DcIsUserCurveEnabledDbg: Error sending HKI_IC_IS_DC_USER_CURVE_ENABLED message.\n");
}

int Ic_PcRegTableDbg(uint32_t request, const void* reg_table, const HWL_IC_PC_COLOR_VALUES* values) {
  if (!reg_table) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_PcRegTableDbg: Pointer to PC register table is NULL.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (!values) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_PcRegTableDbg: Pointer to PC color value is NULL.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  return request > 6 ? HWL_ERROR_BAD_PARAMETER : 25;
}

// ---- The entries' frame -----------------------------------------------------------------------------

struct Entry {
  HwlProcessContext* context = nullptr;
  IcProcessContext* pc = nullptr;
  IcProcessInstance* rec = nullptr;
  IcInstance* in = nullptr;
};

// Handle, then the DNC3 capability: 0, 3 or 21.
int enter(HWL_HANDLE handle, const char* entry, Entry* e) {
  const int r = Ic_GetContexts(handle, &e->context, &e->pc, &e->rec, nullptr, &e->in, nullptr, nullptr);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "%s: Handle hIcHandle is INVALID.\n", entry);
    return r;
  }
  if (!e->in->dnc3_capable) {
    Hwl_DebugPrint(kModule, kFailure, "%s: This IC instance is not DNC3 capable, request is INVALID.\n", entry);
    return HWL_ERROR_NOT_SUPPORTED;
  }
  return HWL_OK;
}

// Logs a refusal and returns the given answer, so that a check fits in one return statement.
int refuse(const char* line, int answer) {
  Hwl_DebugPrint(kModule, kFailure, "%s", line);
  return answer;
}

// Runs the worker under the context mutex, then the handle's.
template <typename Work>
int run(const Entry& e, const char* failure, Work work) {
  // Every entry that locks does so here, in the same order; taking the two in the opposite order
  // elsewhere could deadlock. The guards release in reverse, and only after the worker has
  // returned, which keeps its several messages together against other callers of these entries.
  VyrCoreMutexGuard ctx_lock(e.pc->mutex);
  VyrCoreMutexGuard handle_lock(e.rec->mutex);
  const int r = work();
  if (r != HWL_OK) Hwl_DebugPrint(kModule, kFailure, "%s", failure);
  return r;
}

// Checks the selected fields in table order and stops at the first that is out of range. Nothing
// has been sent at that point, so a refused record changes nothing.
int validate_dynamic(const HWL_IC_DC_DYNAMIC_CONTRAST& dc) {
  // The control word is signed, so this refuses both an empty selection and any value with bit 31
  // set.
  if (dc.eDynamicContrastControl <= 0) {
    return refuse("HwlIc_DcSetDynamicContrast: eDynamicContrastControl value is INVALID.\n", HWL_ERROR_BAD_PARAMETER);
  }
  const uint32_t control = static_cast<uint32_t>(dc.eDynamicContrastControl);
  const uint32_t* words = record_words(&dc);
  for (const Field& f : kFields) {
    // Fields whose bit is clear are not looked at, so the caller may leave them unset.
    if (!f.name || !(control & f.bit)) continue;
    const uint32_t v = words[f.word];
    // The comparison is unsigned: a negative number stored in the record appears as a very large
    // one and fails the upper bound. With bit 0x200, a PeakWhtLimit of 700 is refused because it
    // is below 768.
    if (v < f.lo || v > f.hi) {
      Hwl_DebugPrint(kModule, kFailure, "HwlIc_DcSetDynamicContrast: %s value is INVALID.\n", f.name);
      return HWL_ERROR_BAD_PARAMETER;
    }
  }
  return HWL_OK;
}

// The same idea for the debug record: a member is checked when its bit is set. The contrast word,
// bit 0x1, is passed on without a range check.
int validate_static(const HWL_IC_DC_STATIC_CONTRAST& s) {
  constexpr const char* kEntry = "DbgIc_DcSetDynamicContrast: ";
  const auto bad = [&](const char* field) {
    Hwl_DebugPrint(kModule, kFailure, "%s%s value is INVALID.\n", kEntry, field);
    return HWL_ERROR_BAD_PARAMETER;
  };
  const uint32_t c = s.eStaticContrastControl;
  if (c < 1 || c > 255) return bad("eStaticContrastControl");
  if ((c & 0x2) && s.eGammaDither > 3) return bad("eGammaDither");
  if ((c & 0x4) && s.eContrastDither > 3) return bad("eContrastDither");
  if ((c & 0x8) && s.dwContrastOffset >= 1024) return bad("dwContrastOffset");
  if ((c & 0x10) && s.dwDstWhiteLevel >= 1024) return bad("dwDstWhiteLevel");
  if ((c & 0x20) && s.dwDstBlackLevel >= 1024) return bad("dwDstBlackLevel");
  // This range is what lets the worker narrow the gain to a signed byte; 128 would turn into -128
  // in the message.
  if ((c & 0x40) && (s.iS0CurveGain < -128 || s.iS0CurveGain > 127)) return bad("iS0CurveGain");
  if ((c & 0x80) && (s.iS1CurveGain < -128 || s.iS1CurveGain > 127)) return bad("iS1CurveGain");
  return HWL_OK;
}

}  // namespace

// Has external linkage, unlike the other workers here, and takes no lock itself. HwlIc_DcEnable
// calls it with both mutexes held; any other caller has to see to that on its own.
int Ic_DcEnable(HwlProcessContext* context, IcInstance* in, uint32_t enable) {
  int r = check_worker("Ic_DcEnable", context, in);
  if (r != HWL_OK) return r;
  // As with the user-curve switch, enable takes the place of the word count and the payload is
  // null.
  r = IcHki_Send(context, in, HKI_IC_DC_ENABLE, enable, nullptr);
  return message_failed(r, "Ic_DcEnable: Error sending HKI_IC_DC_ENABLE message.\n");
}

int HwlIc_DcEnable(HWL_HANDLE handle, uint32_t enable) {
  Entry e;
  const int r = enter(handle, "HwlIc_DcEnable", &e);
  if (r != HWL_OK) return r;
  return run(e, "HwlIc_DcEnable: Dynamic contrast enable FAILURE.\n",
             [&] { return Ic_DcEnable(e.context, e.in, enable); });
}

int HwlIc_DcIsEnabled(HWL_HANDLE handle, uint32_t* enabled) {
  Entry e;
  const int r = enter(handle, "HwlIc_DcIsEnabled", &e);
  if (r != HWL_OK) return r;
  // The pointer is checked here because the worker hands it on as the reply buffer without a test.
  if (!enabled) return refuse("HwlIc_DcIsEnabled: Pointer pbIsDcEnabled is NULL.\n", HWL_ERROR_NULL_POINTER);
  return run(e, "HwlIc_DcIsEnabled: Dynamic contrast read enable FAILURE.\n",
             [&] { return Ic_DcIsEnabled(e.context, e.in, enabled); });
}

int HwlIc_DcActiveState(HWL_HANDLE handle, uint32_t* state) {
  Entry e;
  const int r = enter(handle, "HwlIc_DcActiveState", &e);
  if (r != HWL_OK) return r;
  if (!state) return refuse("HwlIc_DcActiveState: Pointer pbIsDcEnabled is NULL.\n", HWL_ERROR_NULL_POINTER);
  return run(e, "HwlIc_DcActiveState: Dynamic contrast read enable FAILURE.\n",
             [&] { return Ic_DcActiveState(e.context, e.in, state); });
}

int HwlIc_DcApplyDefault(HWL_HANDLE handle, uint32_t reset, uint32_t reset_histogram) {
  Entry e;
  const int r = enter(handle, "HwlIc_DcApplyDefault", &e);
  if (r != HWL_OK) return r;
  return run(e, "HwlIc_DcApplyDefault: Dynamic contrast apply default FAILURE.\n",
             [&] { return Ic_DcApplyDefault(e.context, e.in, reset, reset_histogram); });
}

int HwlIc_DcSetDynamicContrast(HWL_HANDLE handle, const HWL_IC_DC_DYNAMIC_CONTRAST* record) {
  Entry e;
  int r = enter(handle, "HwlIc_DcSetDynamicContrast", &e);
  if (r != HWL_OK) return r;
  // A null record answers HWL_ERROR_INVALID_HANDLE in the four dynamic-contrast and user-parameter
  // entries, while the DbgIc_ entries with a null check answer HWL_ERROR_NULL_POINTER. Callers
  // that tell the codes apart depend on this.
  if (!record) {
    return refuse("HwlIc_DcSetDynamicContrast: Pointer pstDynamicContrast is NULL.\n", HWL_ERROR_INVALID_HANDLE);
  }
  // Done before run(), so a refused record neither waits for the mutexes nor logs the general
  // failure line.
  if ((r = validate_dynamic(*record)) != HWL_OK) return r;
  return run(e, "HwlIc_DcSetDynamicContrast: Dynamic contrast set FAILURE.\n",
             [&] { return Ic_DcSetDynamicContrast(e.context, e.in, record); });
}

int HwlIc_DcGetDynamicContrast(HWL_HANDLE handle, HWL_IC_DC_DYNAMIC_CONTRAST* record) {
  Entry e;
  const int r = enter(handle, "HwlIc_DcGetDynamicContrast", &e);
  if (r != HWL_OK) return r;
  if (!record) {
    return refuse("HwlIc_DcGetDynamicContrast: Pointer pstDynamicContrast is NULL.\n", HWL_ERROR_INVALID_HANDLE);
  }
  // The caller must set a positive control word even for a get. It is not used to choose fields,
  // and the worker replaces it with 0x7FFFFFFF.
  if (record->eDynamicContrastControl <= 0) {
    return refuse("HwlIc_DcGetDynamicContrast: eDynamicContrastControl value is INVALID.\n", HWL_ERROR_BAD_PARAMETER);
  }
  return run(e, "HwlIc_DcGetDynamicContrast: Dynamic contrast get FAILURE.\n",
             [&] { return Ic_DcGetDynamicContrast(e.context, e.in, record); });
}

int HwlIc_DcSetUserDynamicContrast(HWL_HANDLE handle, const HWL_IC_DC_USER_PARAMS* params) {
  Entry e;
  const int r = enter(handle, "HwlIc_DcSetUserDynamicContrast", &e);
  if (r != HWL_OK) return r;
  if (!params) {
    return refuse("HwlIc_DcSetUserDynamicContrast: Pointer pstDynamicContrast is NULL.\n", HWL_ERROR_INVALID_HANDLE);
  }
  return run(e, "HwlIc_DcSetUserDynamicContrast: Dynamic contrast set FAILURE.\n",
             [&] { return Ic_DcSetUserDynamicContrast(e.context, e.in, params); });
}

int HwlIc_DcGetUserDynamicContrast(HWL_HANDLE handle, HWL_IC_DC_USER_PARAMS* params) {
  Entry e;
  const int r = enter(handle, "HwlIc_DcGetUserDynamicContrast", &e);
  if (r != HWL_OK) return r;
  if (!params) {
    return refuse("HwlIc_DcGetUserDynamicContrast: Pointer pstDynamicContrast is NULL.\n", HWL_ERROR_INVALID_HANDLE);
  }
  return run(e, "HwlIc_DcGetUserDynamicContrast: Dynamic contrast get FAILURE.\n",
             [&] { return Ic_DcGetUserDynamicContrast(e.context, e.in, params); });
}

int HwlIc_PcRegTable(HWL_HANDLE handle, uint32_t request, uint32_t source_format, uint32_t destination_format,
                     void* reg_table, HWL_IC_PC_COLOR_VALUES* values) {
  Entry e;
  // Resolves the handle directly instead of through enter(), so an instance without the DNC3
  // capability is not turned away here.
  const int r = Ic_GetContexts(handle, &e.context, &e.pc, &e.rec, nullptr, &e.in, nullptr, nullptr);
  if (r != HWL_OK) return refuse("HwlIc_PcRegTable: Handle hIcHandle is INVALID.\n", r);
  if (request < 1 || request > 7) {
    return refuse("HwlIc_PcRegTable: Debug request eDbgReq is INVALID.\n", HWL_ERROR_BAD_PARAMETER);
  }
  if (source_format > 6)
    return refuse("HwlIc_PcRegTable: Source format eSrcFormat is INVALID.\n", HWL_ERROR_BAD_PARAMETER);
  if (destination_format > 3) {
    return refuse("HwlIc_PcRegTable: Destination format eDstFormat is INVALID.\n", HWL_ERROR_BAD_PARAMETER);
  }
  if (request <= 6 && !reg_table)
    return refuse("HwlIc_PcRegTable: Pointer pstRegTable is NULL.\n", HWL_ERROR_NULL_POINTER);
  if (request == 7 && !values) {
    return refuse("HwlIc_PcRegTable: Pointer pstColorValues is NULL.\n", HWL_ERROR_NULL_POINTER);
  }
  return run(e, "DbgIc_PcRegTable: PC reg table access FAILURE.\n",
             [&] { return Ic_PcRegTableDbg(request, reg_table, values); });
}

int DbgIc_DcSetDynamicContrast(HWL_HANDLE handle, const HWL_IC_DC_STATIC_CONTRAST* record) {
  Entry e;
  int r = enter(handle, "DbgIc_DcSetDynamicContrast", &e);
  if (r != HWL_OK) return r;
  if (!record) {
    return refuse("DbgIc_DcSetDynamicContrast: Pointer pstStaticContrast is NULL.\n", HWL_ERROR_NULL_POINTER);
  }
  // After this the worker can rely on a control word of 1 to 255 and on narrowed members that fit
  // their message bytes.
  if ((r = validate_static(*record)) != HWL_OK) return r;
  return run(e, "DbgIc_DcSetDynamicContrast: Dynamic contrast set FAILURE.\n",
             [&] { return Ic_DcSetDynamicContrastDbg(e.context, e.in, record); });
}

int DbgIc_DcGetDynamicContrast(HWL_HANDLE handle, HWL_IC_DC_STATIC_CONTRAST* record) {
  Entry e;
  const int r = enter(handle, "DbgIc_DcGetDynamicContrast", &e);
  if (r != HWL_OK) return r;
  if (!record) {
    return refuse("DbgIc_DcGetDynamicContrast: Pointer pstStaticContrast is INVALID.\n", HWL_ERROR_NULL_POINTER);
  }
  // The control word is an input here too: it must be 1 to 255 although the worker reads
  // everything, since the worker adds its bits to the value already there.
  if (record->eStaticContrastControl < 1 || record->eStaticContrastControl > 255) {
    return refuse("DbgIc_DcGetDynamicContrast: eStaticContrastControl value is INVALID.\n", HWL_ERROR_BAD_PARAMETER);
  }
  return run(e, "DbgIc_DcGetDynamicContrast: Dynamic contrast get FAILURE.\n",
             [&] { return Ic_DcGetDynamicContrastDbg(e.context, e.in, record); });
}

int DbgIc_DcGetHistogram(HWL_HANDLE handle, uint32_t bin_control, HWL_IC_DC_BINS* top, HWL_IC_DC_BINS* bottom) {
  Entry e;
  const int r = enter(handle, "DbgIc_DcGetHystogram", &e);
  if (r != HWL_OK) return r;
  // Both sets are needed, because the worker unpacks top and bottom in one call.
  if (!top || !bottom) {
    return refuse("DbgIc_DcGetHystogram: Pointer pstLowBins or pstHighBins is NULL.\n", HWL_ERROR_NULL_POINTER);
  }
  // Accepts 0 to 4; the value becomes the first word of the read-back block.
  if (bin_control >= 5) return refuse("DbgIc_DcGetHystogram: eBinControl value is INVALID.\n", HWL_ERROR_BAD_PARAMETER);
  return run(e, "DbgIc_DcGetHystogram: hystogram read FAILURE.\n",
             [&] { return Ic_DcGetHistogramDbg(e.context, e.in, bin_control, top, bottom); });
}

int DbgIc_DcGetHistogramAnalysis(HWL_HANDLE handle, IcHistogramAnalysis* analysis) {
  Entry e;
  const int r = enter(handle, "DbgIc_DcGetHistogramAnalysis", &e);
  if (r != HWL_OK) return r;
  if (!analysis) {
    return refuse("DbgIc_DcGetHistogramAnalysis: Pointer pHistAnalysis is NULL.\n", HWL_ERROR_NULL_POINTER);
  }
  return run(e, "DbgIc_DcGetHistogramAnalysis: hystogram read FAILURE.\n",
             [&] { return Ic_DcGetHistogramAnalysisDbg(e.context, e.in, analysis); });
}

int DbgIc_DcSetYCurve(HWL_HANDLE handle, const HWL_IC_DC_Y_CURVE* curve) {
  Entry e;
  const int r = enter(handle, "DbgIc_DcSetYCurve", &e);
  if (r != HWL_OK) return r;
  if (!curve) return refuse("DbgIc_DcSetYCurve: Pointer pstYCurve is INVALID.\n", HWL_ERROR_NULL_POINTER);
  return run(e, "DbgIc_DcSetYCurve: Y curve set FAILURE.\n", [&] { return Ic_DcSetYCurveDbg(e.context, e.in, curve); });
}

int DbgIc_DcGetYCurve(HWL_HANDLE handle, HWL_IC_DC_Y_CURVE* curve) {
  Entry e;
  const int r = enter(handle, "DbgIc_DcGetYCurve", &e);
  if (r != HWL_OK) return r;
  if (!curve) return refuse("DbgIc_DcGetYCurve: Pointer pstYCurve is INVALID.\n", HWL_ERROR_NULL_POINTER);
  return run(e, "DbgIc_DcGetYCurve: Y curve get FAILURE.\n", [&] { return Ic_DcGetYCurveDbg(e.context, e.in, curve); });
}

int DbgIc_DcEnableUserCurve(HWL_HANDLE handle, uint32_t enable) {
  Entry e;
  const int r = enter(handle, "DbgIc_DcEnableUserCurve", &e);
  if (r != HWL_OK) return r;
  return run(e, "DbgIc_DcEnableUserCurve: Y curve set FAILURE.\n",
             [&] { return Ic_DcEnableUserCurveDbg(e.context, e.in, enable); });
}

int DbgIc_DcIsUserCurveEnabled(HWL_HANDLE handle, uint32_t* enabled) {
  Entry e;
  const int r = enter(handle, "DbgIc_DcIsUserCurveEnabled", &e);
  if (r != HWL_OK) return r;
  if (!enabled) {
    return refuse("DbgIc_DcIsUserCurveEnabled: Pointer pIsEnabled is INVALID.\n", HWL_ERROR_NULL_POINTER);
  }
  return run(e, "DbgIc_DcIsUserCurveEnabled: Y curve get FAILURE.\n",
             [&] { return Ic_DcIsUserCurveEnabledDbg(e.context, e.in, enabled); });
}

// Needs no message worker of its own: the computation gets the chip description from the context
// and writes to the caller's table, under the same two locks as the other entries.
int DbgIc_PcComputeColCon(HWL_HANDLE handle, uint32_t table, uint32_t format, IcPcParams* params, IcColConTable* out) {
  Entry e;
  const int r = enter(handle, "DbgIc_PcComputeColCon", &e);
  if (r != HWL_OK) return r;
  return run(e, "DbgIc_PcComputeColCon: PC converter computation FAILURE.\n",
             [&] { return HfwIcpc_GetColConValuesFixed(&e.context->chip_info, table, format, params, out); });
}

// The array bound in the parameter is not enforced by the language, so the caller must supply four
// readable words; the message sends exactly that many. There is no separate worker, and the send's
// result is the answer.
int DbgIc_PcApplyRegTable(HWL_HANDLE handle, const uint32_t words[4]) {
  Entry e;
  const int r = enter(handle, "DbgIc_PcApplyRegTable", &e);
  if (r != HWL_OK) return r;
  if (!words) return refuse("DbgIc_PcApplyRegTable: Pointer to the table words is NULL.\n", HWL_ERROR_NULL_POINTER);
  return run(e, "DbgIc_PcApplyRegTable: PC reg table apply FAILURE.\n",
             [&] { return IcHki_Send(e.context, e.in, HKI_IC_PC_APPLY_REG_TABLE, 4, words); });
}

// Works from a process context instead of a handle and takes no lock, so the caller answers for
// the context staying valid during the call.
int Ic_GetOvlIndex(HwlProcessContext* context, uint32_t instance, uint32_t* ovl_index) {
  // Instances are 0 and 1 here, while the frame lookup counts from 1: instance 0 asks for 1 and
  // instance 1 for 2. On any refusal *ovl_index is not written.
  if (instance > 1) return refuse("Ic_GetOvlIndex: Argument dwIcInstance is INVALID.\n", HWL_ERROR_BAD_PARAMETER);
  if (!context) return refuse("Ic_GetOvlIndex: Pointer pHwlProcessContext is NULL.\n", HWL_ERROR_NULL_POINTER);
  if (!ovl_index) return refuse("Ic_GetOvlIndex: Pointer pdwOvlIndex is NULL.\n", HWL_ERROR_NULL_POINTER);
  if (!context->frame) return refuse("Ic_GetOvlIndex: Pointer pIcInstance is NULL.\n", HWL_ERROR_NULL_POINTER);
  *ovl_index = Ic_FrameInstance(context->frame, instance + 1)->ovl_index;
  return HWL_OK;
}
