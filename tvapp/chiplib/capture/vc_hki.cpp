// The capture component's two send routines.
#include "tvapp/chiplib/capture/vc_hki.h"

namespace {

// How VcHki_Send forms the word of each id it takes.
enum class WordForm { kPayload, kLengthOnly, kBare };

bool word_form(uint32_t id, WordForm* form) {
  switch (id) {
    case VC_HKI_ONE_SHOT:
    case VC_HKI_SET_MULTI_BUFFER_MODE:
    case VC_HKI_MODE_DETECT_SET_THRESHOLD:
    case VC_HKI_MODE_DETECT_ENABLE:
    case VC_HKI_VGA_PHASE_DETECT_SETMODE:
    case VC_HKI_VGA_PHASE_DETECTION: *form = WordForm::kPayload; return true;
    case VC_HKI_RELEASE_HELD_BUFFER:
    case VC_HKI_VGA_PHASE_DETECT_RESTART: *form = WordForm::kLengthOnly; return true;
    case VC_HKI_HOLD_NEXT_BUFFER:
    case VC_HKI_VGA_CALLBACK_ENABLE:
    case VC_HKI_VGA_CALLBACK_DISABLE:
    case VC_HKI_MODE_DETECT_CALLBACK_ENABLE:
    case VC_HKI_MODE_DETECT_CALLBACK_DISABLE: *form = WordForm::kBare; return true;
    default: return false;
  }
}

}  // namespace

int VcHki_Send(HwlProcessContext* context, uint32_t unit, uint32_t id, uint8_t length, const uint32_t* payload) {
  WordForm form;
  if (!word_form(id, &form)) {
    Hwl_DebugPrint(HWL_VC, 3, "VcHki_Send: Invalid message ID\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  const uint32_t count = length & 0x1Fu;
  switch (form) {
    case WordForm::kPayload: return FwHki_Send(context, VcPayloadWord(unit, id, count), payload);
    case WordForm::kLengthOnly: return FwHki_Send(context, VcMessageWord(unit, id) | count, nullptr);
    case WordForm::kBare: break;
  }
  return FwHki_Send(context, VcMessageWord(unit, id), nullptr);
}

int VcHki_SendReceive(HwlProcessContext* context, uint32_t unit, uint32_t id, uint32_t* reply_length, void* reply) {
  if (!reply_length) return HWL_ERROR_NULL_POINTER;
  const uint32_t word = VcMessageWord(unit, id);
  const uint32_t expected = *reply_length & 0x1Fu;
  // The frame copies as many reply words as the expected word announces
  // with its payload flag.
  uint32_t reply_word = word | expected | (expected ? kHkdPayloadFlag : 0u);
  const int r = FwHki_SendReceive(context, word, nullptr, &reply_word, reply, kVcReplyTimeoutMs);
  if (r == HWL_OK) *reply_length = HkdMsgLength(reply_word);
  return r;
}
