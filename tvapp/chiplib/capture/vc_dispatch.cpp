// The capture component's receivers: the trampolines that turn the kernel
// side's notifications into calls of the callers' functions, the two
// interrupt dispatchers, the mode-detection handler and the link by which
// an analogue video decoder marks the instance it feeds.
#include <cstring>

#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/capture/vc_hki.h"
#include "tvapp/chiplib/capture/vc_regs.h"

namespace {

// Bits 5-18 of a word against an id.
constexpr bool is_id(uint32_t word, uint32_t id) { return (word & 0x7FFE0u) == id << 5; }

uint16_t half(const uint32_t* payload, uint32_t byte) {
  uint16_t v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(payload) + byte, sizeof v);
  return v;
}

uint32_t word_at(const uint32_t* payload, uint32_t byte) {
  uint32_t v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(payload) + byte, sizeof v);
  return v;
}

uint32_t address_word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The data notifications: (cookie, payload word 0, payload), the closed
// caption and XDS ones with bits 16-23 of the word marked 0x80.
template <uint32_t Id, VcDataCallback VcInstance::* Callback, void* VcInstance::* Cookie, bool Marked = false>
void data_trampoline(void* instance, uint32_t word, uint32_t* payload) {
  auto* in = static_cast<VcInstance*>(instance);
  if (!is_id(word, Id) || !payload || !in || !(in->*Callback)) return;
  const uint32_t value = Marked ? (payload[0] & ~0xFF0000u) | 0x800000u : payload[0];
  (in->*Callback)(in->*Cookie, value, payload);
}

}  // namespace

// ---- Notification trampolines -------------------------------------------------------------

void Vc_VidTrampoline(void* i, uint32_t w, uint32_t* p) {
  data_trampoline<VC_HKI_VIDEO_BUFFER_READY, &VcInstance::VidCallback, &VcInstance::VidCookie>(i, w, p);
}
void Vc_VbiTrampoline(void* i, uint32_t w, uint32_t* p) {
  data_trampoline<VC_HKI_VBI_BUFFER_READY, &VcInstance::VbiCallback, &VcInstance::VbiCookie>(i, w, p);
}
void Vc_CcTrampoline(void* i, uint32_t w, uint32_t* p) {
  data_trampoline<VC_HKI_CC_DATA, &VcInstance::CcCallback, &VcInstance::CcCookie, true>(i, w, p);
}
void Vc_XdsTrampoline(void* i, uint32_t w, uint32_t* p) {
  data_trampoline<VC_HKI_XDS_DATA, &VcInstance::XdsCallback, &VcInstance::XdsCookie, true>(i, w, p);
}
void Vc_GemTrampoline(void* i, uint32_t w, uint32_t* p) {
  data_trampoline<VC_HKI_GEM_DATA, &VcInstance::GemCallback, &VcInstance::GemCookie>(i, w, p);
}
void Vc_TeletextTrampoline(void* i, uint32_t w, uint32_t* p) {
  data_trampoline<VC_HKI_TELETEXT_DATA, &VcInstance::TeletextCallback, &VcInstance::TeletextCookie>(i, w, p);
}
void Vc_VpsTrampoline(void* i, uint32_t w, uint32_t* p) {
  data_trampoline<VC_HKI_VPS_DATA, &VcInstance::VpsCallback, &VcInstance::VpsCookie>(i, w, p);
}
void Vc_WssTrampoline(void* i, uint32_t w, uint32_t* p) {
  data_trampoline<VC_HKI_WSS_DATA, &VcInstance::WssCallback, &VcInstance::WssCookie>(i, w, p);
}

void Vc_FormatChangeTrampoline(void* instance, uint32_t word, uint32_t* payload) {
  auto* in = static_cast<VcInstance*>(instance);
  if (!is_id(word, VC_HKI_FORMAT_CHANGE) || !payload || !in || !in->FormatChangeCallback) return;
  in->FormatChangeCallback(half(payload, 0), half(payload, 2), in->FormatChangeCookie);
}

void Vc_HvDelayTrampoline(void* instance, uint32_t word, uint32_t* payload) {
  auto* in = static_cast<VcInstance*>(instance);
  if (!is_id(word, VC_HKI_HV_DELAY_DATA) || !payload || !in || !in->HvDelayCallback) return;
  in->HvDelayCallback(in, in->HvDelayCookie, half(payload, 0), half(payload, 2), half(payload, 4));
}

// ---- Interrupt dispatch -----------------------------------------------------------------------

namespace {

void dispatch(uint32_t unit, void* cookie, uint32_t block, uint32_t status_reg, uint32_t bits) {
  auto* context = static_cast<HwlProcessContext*>(cookie);
  if (!context || !context->frame) return;
  VcInstance* in = &Vc_ProcessData(context)->Instance[unit];
  uint32_t type = 0;
  const bool typed = VcGetCaptureType(context->frame->chip, unit, in->CaptureTypeExt, &type) == HWL_OK;
  const char* name = unit == 0 ? "Hwl_CallBackFunc0" : "Hwl_CallBackFunc1";
  if (block != 0) {
    Hwl_DebugPrint(HWL_VC, 3, "%s: Invalid SubDeviceId\r\n", name);
    return;
  }
  if (status_reg != kVcIntStatusReg) {
    Hwl_DebugPrint(HWL_VC, 3, "%s: Invalid StatusReg\r\n", name);
    return;
  }
  const uint32_t shift = unit == 0 ? 0 : 16;
  const auto call = [&](uint32_t bit, uint32_t slot) {
    if ((bits >> shift & 1u << bit) && in->InterruptCallbacks[slot]) {
      in->InterruptCallbacks[slot](in->InterruptCookies[slot]);
    }
  };
  if (typed && (type == 1 || type == 2 || type == 4)) {
    call(0, 0);
    call(2, 1);
  } else if (typed && (type == 3 || type == 5)) {
    for (uint32_t b = 0; b < 4; ++b) call(b, b);
  }
  call(6, 4);
  call(4, 5);
  call(5, 6);
  call(7, 7);
  call(8, 8);
}

}  // namespace

void Hwl_CallBackFunc0(void* context, uint32_t block, uint32_t status_reg, uint32_t bits, uint32_t /*flag*/) {
  dispatch(0, context, block, status_reg, bits);
}

void Hwl_CallBackFunc1(void* context, uint32_t block, uint32_t status_reg, uint32_t bits, uint32_t /*flag*/) {
  dispatch(1, context, block, status_reg, bits);
}

// ---- Mode detection ----------------------------------------------------------------------------

// The payload of a detected mode: 16-bit mode number, hTotal and vTotal at
// bytes 0, 2 and 4, four 16-bit timing values at 6 to 13, a 16-bit value at
// 14, refreshRate at 16, two words at 20 and 24, videoinfo at 28 and two
// bytes at 32 and 33.
void Vc_modeDetectCallback(void* instance, uint32_t word, uint32_t* payload) {
  auto* in = static_cast<VcInstance*>(instance);
  if (!payload || !in) return;
  if (!in->ModeDetectCallback || !in->ModeDetectArmed) {
    Hwl_DebugPrint(HWL_VC, 3, "Vc_modeDetectCallback: Callback not initialized or ModeDetect not Enabled\n");
    return;
  }
  uint32_t* report = in->ModeReport;
  auto* bytes = reinterpret_cast<uint8_t*>(report);
  const auto put16 = [&](uint32_t at, uint16_t v) { std::memcpy(bytes + at, &v, sizeof v); };
  const uint32_t status_before = report[0];
  const uint32_t mode_before = report[1];
  switch ((word >> 5) & 0x3FFFu) {
    case VC_HKI_MODE_UNMATCHED:
      std::memcpy(&report[1], payload, 6 * sizeof(uint32_t));
      report[0] = 0;
      in->ModeDetectCallback(in->ModeDetectCookie, report, payload[4], payload[5]);
      return;
    case VC_HKI_MODE_DETECTED: {
      report[0] = 0x400;
      report[1] = half(payload, 0);
      put16(8, half(payload, 2));
      put16(10, half(payload, 4));
      for (uint32_t k = 0; k < 4; ++k) put16(12 + 2 * k, half(payload, 6 + 2 * k));
      report[5] = word_at(payload, 16);
      report[6] = word_at(payload, 20);
      report[7] = half(payload, 14);
      report[8] = word_at(payload, 24);
      report[9] = word_at(payload, 28);
      report[10] = reinterpret_cast<const uint8_t*>(payload)[32];
      report[11] = reinterpret_cast<const uint8_t*>(payload)[33];
      if (in->LinkedDecoderKind == 8 || report[1] == mode_before) return;
      in->ModeDetectCallback(in->ModeDetectCookie, report, address_word(payload), mode_before);
      return;
    }
    case VC_HKI_MODE_LOST:
      report[0] = 0x401;
      if (status_before == 0x400 || status_before == 0) {
        in->ModeDetectCallback(in->ModeDetectCookie, report, address_word(payload), report[1]);
      }
      return;
    default: Hwl_DebugPrint(HWL_VC, 3, "Vc_modeDetectCallback: Unrecognized Opcode from FW_HKI_MESSAGE\n"); return;
  }
}

// ---- The analogue decoder's link -----------------------------------------------------------------

int Vc_LinkDecoder(HWL_HANDLE decoder, HWL_HANDLE capture) {
  VcInstance* in = Vc_Instance(capture);
  if (!decoder || !in) return HWL_ERROR_INVALID_HANDLE;
  in->LinkedDecoderKind = 8;
  in->LinkedDecoder = decoder;
  return HWL_OK;
}

int Vc_UnlinkDecoder(HWL_HANDLE capture) {
  VcInstance* in = Vc_Instance(capture);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  in->LinkedDecoderKind = 0;
  in->LinkedDecoder = nullptr;
  return HWL_OK;
}
