// Transfers to the kernel overlay engine through a video-memory buffer:
// allocate, fill, make coherent, send the buffer's offset, wait, copy back,
// free, all in one call. The ASE, VSNR and WFILTER command proxies, the
// scaler filter sets, the polling values and the motion detector's
// deinterlacing table.
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/overlay/ovl_enh.h"

namespace {

constexpr uint32_t kModule = HWL_OVL;
constexpr int32_t kFailure = 3;
constexpr uint32_t kAlignment = 4;
constexpr uint32_t kFlags = 1;

// A transfer buffer that is named while it lives and freed on every path.
class Transfer {
 public:
  Transfer(HwlProcessContext* context, uint32_t bytes, const char* name) : bytes_(bytes) {
    if (!context || !context->frame) return;
    chip_ = static_cast<int>(context->frame->chip);
    uint32_t channel = context->frame->channel;
    block_ = static_cast<uint8_t*>(VyrCore_VideoMemAlloc(chip_, &channel, bytes, kAlignment, &offset_, kFlags));
    if (block_) {
      VyrCore_VideoMemSetName(block_, name);
      std::memset(block_, 0, bytes);
    }
  }
  ~Transfer() {
    if (!block_) return;
    VyrCore_VideoMemSetName(block_, nullptr);
    VyrCore_VideoMemFree(chip_, block_);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  bool ok() const { return block_ != nullptr; }
  uint8_t* bytes() { return block_; }
  uint32_t* words() { return reinterpret_cast<uint32_t*>(block_); }
  uint32_t offset() const { return offset_; }
  void coherent() { VyrCore_VideoMemCacheInvalidate(chip_, block_, bytes_); }

 private:
  uint8_t* block_ = nullptr;
  uint32_t offset_ = 0;
  uint32_t bytes_;
  int chip_ = 0;
};

struct Target {
  HwlProcessContext* context = nullptr;
  uint32_t name = 0;
};

int resolve(HWL_HANDLE handle, Target* t) {
  OvlInstance* in = nullptr;
  const int r = Ovl_GetContexts(handle, &t->context, &in, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (r != HWL_OK) return r;
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  t->name = in->name;
  return HWL_OK;
}

int kernel_status(uint32_t s) {
  if (s == 0) return HWL_OK;
  return s >= 11 ? kOvlKernelStatusMax : kOvlKernelStatusBase + static_cast<int>(s);
}

// The trace switches of the ASE and VSNR proxies (bit 1 of command 8's data).
bool g_trace[2] = {};

enum class Block { kAse, kVsnr, kWfilter };

struct ProxyKind {
  const char* worker;
  const char* tag;  // trace prefix
  const char* buffer_name;
  uint32_t lut_bytes;
  uint32_t message;
};

constexpr ProxyKind kKinds[3] = {
    {"Ovl_ASEProxy", "HWL-ASE", "ASE LUT buffer", kOvlAseLutBytes, OVL_HKI_ASE_STD_CMD},
    {"Ovl_VSNRProxy", "HWL-VSNR", "VSNR LUT buffer", kOvlVsnrLutBytes, OVL_HKI_VSNR_STD_CMD},
    {"Ovl_WFILTERProxy", "", "WFILTER LUT buffer", kOvlWfilterLutBytes, OVL_HKI_ASE_STD_CMD},
};

// What a command does: 0 plain, 1 set a value, 2 read a value, 3 send the
// table, 4 read the table; -1 unknown.
int action_of(Block block, uint32_t command) {
  if (block == Block::kWfilter) {
    switch (command) {
      case 9: return 1;
      case 10: return 2;
      case 11: return 3;
      case 12: return 4;
      default: return -1;
    }
  }
  switch (command) {
    case 1: return 0;
    case 2:
    case 8: return 1;
    case 3: return 2;
    case 4:
    case 6: return 3;
    case 5:
    case 7: return 4;
    default: return -1;
  }
}

void trace(bool on, const char* format, const char* tag, long value = 0) {
  if (on) Hwl_DebugPrint(kModule, kFailure, format, tag, value);
}

int proxy(Block block, HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t command, uint32_t* data) {
  const ProxyKind& kind = kKinds[static_cast<int>(block)];
  Target t;
  int r = resolve(handle, &t);
  if (r != HWL_OK) return r;
  const bool traced = block != Block::kWfilter;
  const uint32_t which = block == Block::kVsnr ? 1 : 0;
  if (traced) {
    if (t.name != HWL_OVL_V0SCALE) return HWL_ERROR_NOT_SUPPORTED;
    if (!data && command != 1) return HWL_ERROR_NULL_POINTER;
  }
  const int action = action_of(block, command);
  if (action < 0) return HWL_ERROR_BAD_PARAMETER;
  if (command == 8) g_trace[which] = (data[0] >> 1) & 1;
  const bool on = traced && g_trace[which];
  trace(on, "%s CMDId=%ld\n", kind.tag, command);

  const bool table = action == 3 || action == 4;
  Transfer buffer(table ? t.context : nullptr, kind.lut_bytes, kind.buffer_name);
  if (table && !buffer.ok()) {
    Hwl_DebugPrint(kModule, kFailure, "%s: Could not allocate memory (%d) for HKD comm.\n", kind.worker,
                   static_cast<int>(kind.lut_bytes));
    return HWL_ERROR_CORE_DRIVER;
  }
  uint32_t payload[16] = {command, value, value2};
  uint32_t count = 12;
  if (table) {
    if (action == 3) {
      std::memcpy(buffer.bytes(), data, kind.lut_bytes);
      if (on && (command == 4 || command == 6)) {
        Hwl_DebugPrint(kModule, kFailure, "%s About to send  OVL_HKI_%s_SET_NMLUT\n", kind.tag,
                       block == Block::kAse ? "ASE" : "VSNR");
      }
      if (on) {
        const uint32_t* w = buffer.words();
        for (uint32_t i = 0; i < 200 && 2 * i < kind.lut_bytes / 4; ++i) {
          Hwl_DebugPrint(kModule, kFailure, "%08lx-", static_cast<unsigned long>(w[2 * i]));
          if (i % 8 == 0) Hwl_DebugPrint(kModule, kFailure, "\n%s ", kind.tag);
        }
      }
    }
    buffer.coherent();
    payload[3] = buffer.offset();
    count = 16;
  } else if (action == 1) {
    payload[3] = data[0];
    count = 16;
  }
  if (on) {
    VyrCore_Sleep(100);
    Hwl_DebugPrint(kModule, kFailure, "HWL-send->HKD");
  }
  uint32_t reply[2] = {};
  r = OvlHki_SendReceive(handle, t.name, kind.message, count, payload, 2, reply);
  if (r == HWL_OK) r = kernel_status(reply[0]);
  if (action == 4) {
    buffer.coherent();
    std::memcpy(data, buffer.bytes(), kind.lut_bytes);
  }
  if (action == 2 && r == HWL_OK) {
    data[0] = reply[1];
    if (on) {
      Hwl_DebugPrint(kModule, kFailure, "%s Returning %ld, bytes of ", kind.tag, 4L);
      for (uint32_t i = 0; i < 4; ++i) Hwl_DebugPrint(kModule, kFailure, "%02x ", (reply[1] >> (8 * i)) & 0xFF);
      Hwl_DebugPrint(kModule, kFailure, "\n");
      VyrCore_Sleep(500);
    }
  }
  if (on) Hwl_DebugPrint(kModule, kFailure, "leaving %s...\n", kind.worker);
  return r;
}

// A filter set's phases and taps from its type word.
uint32_t phases_of(uint32_t type) { return (type & 0xFF) / 2 + 1; }
uint32_t taps_of(uint32_t type) { return (type >> 8) & 0xFF; }

// The coefficient word of phase p, tap t inside a set, or -1 outside the
// set's 320 coefficient words.
int32_t coefficient_word(uint32_t p, uint32_t t) {
  return p < 32 && t < 10 ? static_cast<int32_t>(2 + 10 * p + t) : -1;
}

int polling(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t message, const char* worker,
            const char* buffer_name, uint32_t* out) {
  Target t;
  const int r = resolve(handle, &t);
  if (r != HWL_OK) return r;
  if (t.name != HWL_OVL_V0SCALE) return HWL_ERROR_NOT_SUPPORTED;
  if (!out) return HWL_ERROR_NULL_POINTER;
  Transfer buffer(t.context, kOvlPollingBytes, buffer_name);
  if (!buffer.ok()) {
    Hwl_DebugPrint(kModule, kFailure, "%s: Could not allocate memory for HKD comm.\n", worker);
    return HWL_ERROR_CORE_DRIVER;
  }
  buffer.coherent();
  const uint32_t payload[3] = {buffer.offset(), value, value2};
  uint32_t reply = 0;
  const int s = OvlHki_SendReceive(handle, t.name, message, 3, payload, 1, &reply);
  buffer.coherent();
  if (s == HWL_OK && reply == 0) return HWL_ERROR_FW_BAD_REPLY;
  std::memcpy(out, buffer.bytes(), kOvlPollingBytes);
  return s;
}

}  // namespace

int Ovl_ASEProxy(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t command, uint32_t* data) {
  return proxy(Block::kAse, handle, value, value2, command, data);
}
int Ovl_VSNRProxy(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t command, uint32_t* data) {
  return proxy(Block::kVsnr, handle, value, value2, command, data);
}
int Ovl_WFILTERProxy(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t command, uint32_t* data) {
  // The entries pass a data word for every WFILTER command.
  if (!data) return HWL_ERROR_NULL_POINTER;
  return proxy(Block::kWfilter, handle, value, value2, command, data);
}

int Ovl_SetFilterSets(HWL_HANDLE handle, HwlProcessContext* context, uint32_t value, uint32_t value2,
                      const OvlFilterSets* sets) {
  Target t;
  const int r = resolve(handle, &t);
  if (r != HWL_OK) return r;
  if (t.name != HWL_OVL_V0SCALE) return HWL_ERROR_NOT_SUPPORTED;
  if (!sets) return HWL_ERROR_NULL_POINTER;
  // The buffer holds 16 sets: a larger count is refused before anything is written.
  if (sets->count > kOvlFilterSetMax) return HWL_ERROR_BAD_PARAMETER;
  Transfer buffer(context ? context : t.context, kOvlFilterSetsBytes, "Filter sets buffer");
  if (!buffer.ok()) return HWL_ERROR_CORE_DRIVER;
  uint32_t* w = buffer.words();
  buffer.bytes()[0] = sets->count;
  for (uint32_t i = 0; i < sets->count; ++i) {
    const OvlFilterSet& s = sets->set[i];
    uint32_t* set = w + 1 + kOvlFilterSetWords * i;
    set[0] = s.type;
    set[1] = s.second;
    const uint32_t phases = phases_of(s.type), taps = taps_of(s.type);
    if (s.coefficients) {
      for (uint32_t p = 0; p < phases; ++p) {
        for (uint32_t k = 0; k < taps; ++k) {
          const int32_t at = coefficient_word(p, k);
          if (at >= 0) set[at] = static_cast<uint32_t>(static_cast<int32_t>(s.coefficients[taps * p + k]));
        }
      }
    }
    set[kOvlFilterSetWords - 1] = s.last;
  }
  buffer.coherent();
  const uint32_t payload[3] = {buffer.offset(), value, value2};
  uint32_t reply = 0;
  const int s = OvlHki_SendReceive(handle, t.name, OVL_HKI_SET_FILTER_SETS, 3, payload, 1, &reply);
  if (s != HWL_OK) return s;
  return reply == 0 ? HWL_ERROR_OUT_OF_RESOURCE : HWL_OK;
}

int Ovl_GetFilterSets(HWL_HANDLE handle, HwlProcessContext* context, uint32_t value, uint32_t value2,
                      OvlFilterSets* sets) {
  Target t;
  const int r = resolve(handle, &t);
  if (r != HWL_OK) return r;
  if (t.name != HWL_OVL_V0SCALE) return HWL_ERROR_NOT_SUPPORTED;
  if (!sets) return HWL_ERROR_NULL_POINTER;
  Transfer buffer(context ? context : t.context, kOvlFilterSetsBytes, "Filter sets buffer");
  if (!buffer.ok()) {
    Hwl_DebugPrint(kModule, kFailure, "%s: Could not allocate memory for HKD comm.\n", "Ovl_GetFilterSets");
    return HWL_ERROR_CORE_DRIVER;
  }
  buffer.coherent();
  const uint32_t payload[3] = {buffer.offset(), value, value2};
  uint32_t reply = 0;
  const int s = OvlHki_SendReceive(handle, t.name, OVL_HKI_GET_FILTER_SETS, 3, payload, 1, &reply);
  buffer.coherent();
  if (s == HWL_OK && reply == 0) return HWL_ERROR_FW_BAD_REPLY;
  const uint32_t* w = buffer.words();
  // The engine writes at most the 16 sets the buffer holds.
  const uint32_t count = buffer.bytes()[0] < kOvlFilterSetMax ? buffer.bytes()[0] : kOvlFilterSetMax;
  sets->count = static_cast<uint8_t>(count);
  for (uint32_t i = 0; i < count; ++i) {
    OvlFilterSet& out = sets->set[i];
    const uint32_t* set = w + 1 + kOvlFilterSetWords * i;
    out.type = set[0];
    out.second = set[1];
    const uint32_t phases = phases_of(set[0]), taps = taps_of(set[0]);
    if (out.coefficients) {
      for (uint32_t p = 0; p < phases; ++p) {
        for (uint32_t k = 0; k < taps; ++k) {
          const int32_t at = coefficient_word(p, k);
          if (at >= 0) out.coefficients[taps * p + k] = static_cast<int16_t>(set[at]);
        }
      }
    }
    out.last = set[kOvlFilterSetWords - 1];
  }
  return s;
}

int Ovl_GetVsnrPollingvalues(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t* words) {
  return polling(handle, value, value2, OVL_HKI_GET_VSNR_POLLING, "Ovl_GetVsnrPollingvalues", "vsnr polling buffer",
                 words);
}

int Ovl_GetAsePollingvalues(HWL_HANDLE handle, uint32_t value, uint32_t value2, int32_t* values) {
  uint32_t raw[2] = {};
  const int r = polling(handle, value, value2, OVL_HKI_GET_ASE_POLLING, "Ovl_GetAsePollingvalues", "ase polling buffer",
                        values ? raw : nullptr);
  if (r == HWL_ERROR_FW_BAD_REPLY || !values) return r;
  // The first three signed 16-bit values, widened.
  int16_t v[4];
  std::memcpy(v, raw, sizeof v);
  for (uint32_t i = 0; i < 3; ++i) values[i] = v[i];
  return r;
}

int Ovl_SetMotionDetectorDeiLut(HWL_HANDLE handle, HwlProcessContext* context, const uint8_t* table) {
  Target t;
  if (resolve(handle, &t) != HWL_OK || t.name != HWL_OVL_V0SCALE || !table) return HWL_ERROR_START_FAILED;
  Transfer buffer(context ? context : t.context, kOvlDeiLutBytes, "Motion Detector DEI LUT buffer");
  if (!buffer.ok()) {
    Hwl_DebugPrint(kModule, kFailure, "%s: Could not allocate memory (%d) for HKD comm.\n",
                   "Ovl_SetMotionDetectorDeiLut", static_cast<int>(kOvlDeiLutBytes));
    return HWL_ERROR_START_FAILED;
  }
  std::memcpy(buffer.bytes(), table, kOvlDeiLutBytes);
  buffer.coherent();
  const uint32_t offset = buffer.offset();
  return OvlHki_Send(handle, t.name, OVL_HKI_SET_DEI_LUT, 1, &offset) == HWL_OK ? HWL_OK : HWL_ERROR_START_FAILED;
}
