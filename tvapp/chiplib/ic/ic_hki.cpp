// Image correction's kernel messages: the command field of an instance
// (message id, scaler index, instance name) and the two senders, each
// checking the id against the forms the kernel side takes it in.
#include <array>

#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/ic/ic_state.h"

namespace {

constexpr uint32_t kModule = HWL_IC;
constexpr int32_t kFailure = 3;
constexpr int32_t kReplyTimeoutMs = 5000;

enum Form : uint8_t {
  kNone = 0,
  kBare = 1,      // sent without payload whatever the count says
  kArgument = 2,  // the count's low five bits in the word, never a payload
  kPayload = 3,   // a payload when the count is not 0
};

constexpr uint32_t kIds = 39;

constexpr std::array<uint8_t, kIds> make_send_forms() {
  std::array<uint8_t, kIds> f{};
  for (uint32_t id : {0, 1, 11, 16, 20}) f[id] = kBare;
  for (uint32_t id : {12, 17, 34}) f[id] = kArgument;
  for (uint32_t id : {4, 15, 21, 23, 25, 27, 31, 33, 36}) f[id] = kPayload;
  return f;
}
constexpr std::array<uint8_t, kIds> make_ask_forms() {
  std::array<uint8_t, kIds> f{};
  for (uint32_t id : {14, 18, 19, 24, 26, 28, 30, 35}) f[id] = kBare;
  for (uint32_t id : {7, 8, 9, 10, 13, 22, 29, 32, 37, 38}) f[id] = kPayload;
  return f;
}
constexpr std::array<uint8_t, kIds> kSendForms = make_send_forms();
constexpr std::array<uint8_t, kIds> kAskForms = make_ask_forms();
static_assert(kSendForms[6] == kNone && kAskForms[6] == kNone, "the vital sign is refused by both");

uint32_t message_word(const IcInstance* in, uint32_t id, uint8_t form, uint32_t words) {
  const uint32_t command = IcHki_Command(in->name, in->ovl_index, id);
  switch (form) {
    case kArgument: return HkdMessageWord(false, HWL_IC, command, words & 0x1F);
    case kPayload: return HkdMessageWord(words != 0, HWL_IC, command, words & 0x1F);
    default: return HkdMessageWord(false, HWL_IC, command, 0);
  }
}

}  // namespace

int IcHki_Send(HwlProcessContext* context, const IcInstance* instance, uint32_t id, uint32_t words,
               const uint32_t* payload) {
  const uint8_t form = id < kIds ? kSendForms[id] : uint8_t{kNone};
  if (form == kNone || !instance) {
    Hwl_DebugPrint(kModule, kFailure, "IcHki_Send: Invalid message ID\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  const uint32_t word = message_word(instance, id, form, words);
  return FwHki_Send(context, word, (word & kHkdPayloadFlag) ? payload : nullptr);
}

int IcHki_SendReceive(HwlProcessContext* context, const IcInstance* instance, uint32_t id, uint32_t words,
                      const uint32_t* payload, uint32_t reply_words, uint32_t* reply) {
  const uint8_t form = id < kIds ? kAskForms[id] : uint8_t{kNone};
  if (form == kNone || !instance) {
    Hwl_DebugPrint(kModule, kFailure, "IcHki_SendReceive: Invalid message ID\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  const uint32_t word = message_word(instance, id, form, words);
  const uint32_t command = IcHki_Command(instance->name, instance->ovl_index, id);
  uint32_t reply_word = HkdMessageWord((reply_words & 0x1F) != 0, HWL_IC, command, reply_words & 0x1F);
  return FwHki_SendReceive(context, word, (word & kHkdPayloadFlag) ? payload : nullptr, &reply_word, reply,
                           kReplyTimeoutMs);
}
