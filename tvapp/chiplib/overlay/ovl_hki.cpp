// The overlay's message layer: an overlay name becomes the engine's
// physical and virtual index, a message id is checked against the forms the
// kernel overlay engine knows it in, and the component message word goes to
// the firmware messaging of chip 0.
#include <array>

#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/overlay/ovl_state.h"

namespace {

constexpr uint32_t kModule = HWL_OVL;
constexpr int32_t kFailure = 3;
constexpr int32_t kReplyTimeoutMs = 5000;

// The forms a message id is accepted in.
enum Form : uint8_t {
  kSendPayload = 1,  // payload words, no reply
  kSendValue = 2,    // a 5-bit value in the word, no reply
  kWaitPayload = 4,  // payload out and payload back
  kWaitValue = 8,    // a value in the request, waits
  kWaitEmpty = 16,   // nothing out, waits
};

constexpr uint32_t kIds = 88;

constexpr std::array<uint8_t, kIds> make_forms() {
  std::array<uint8_t, kIds> f{};
  for (uint32_t id : {1,  3,  4,  6,  8,  10, 12, 13, 14, 15, 17, 18, 20, 22, 26, 29, 31,
                      32, 36, 38, 40, 41, 43, 45, 52, 54, 56, 63, 65, 69, 74, 79, 85}) {
    f[id] |= kSendPayload;
  }
  for (uint32_t id : {0, 2, 50, 51, 66, 67, 68}) f[id] |= kSendValue;
  for (uint32_t id :
       {24, 30, 33, 34, 44, 46, 47, 48, 49, 53, 58, 59, 60, 61, 62, 69, 70, 71, 72, 73, 76, 77, 78, 82, 83, 84, 87}) {
    f[id] |= kWaitPayload;
  }
  f[5] |= kWaitValue;
  for (uint32_t id : {7, 9, 11, 16, 19, 21, 23, 25, 27, 28, 35, 39, 42, 55, 57, 64, 80, 81}) f[id] |= kWaitEmpty;
  return f;
}
constexpr std::array<uint8_t, kIds> kForms = make_forms();
static_assert(kForms[37] == 0 && kForms[75] == 0 && kForms[86] == 0, "known in neither form");
static_assert(kForms[69] == (kSendPayload | kWaitPayload), "both forms");

uint8_t form_of(uint32_t id) { return id < kIds ? kForms[id] : 0; }

// Bits 5-20 of the word: loopback flag, physical and virtual index, id.
uint32_t command_field(bool loopback, uint32_t physical, uint32_t virtual_index, uint32_t id) {
  return (loopback ? 1u : 0u) << 15 | (physical & 7) << 12 | (virtual_index & 0xF) << 8 | (id & 0xFF);
}

uint32_t base_word(uint32_t command) { return command << 5 | HWL_OVL << 21; }

}  // namespace

int OvlHki_GetIndices(uint32_t name, uint32_t* physical, uint32_t* virtual_index) {
  if (!physical || !virtual_index) {
    Hwl_DebugPrint(kModule, kFailure, "OvlHki_GetIndices: Null pointer\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (name < 1 || name > kOvlNames) {
    Hwl_DebugPrint(kModule, kFailure, "OvlHki_GetIndices: Invalid OVL name\n");
    return HWL_ERROR_INVALID_NAME;
  }
  *physical = Ovl_IsGraphics(name) ? (name - 1) | 4 : name - 3;
  *virtual_index = 0;
  return HWL_OK;
}

int OvlHki_Send(HWL_HANDLE handle, uint32_t name, uint32_t id, uint32_t count, const uint32_t* payload) {
  const bool loopback = Ovl_IsLoopbackHandle(handle);
  uint32_t physical = 0, virtual_index = 0;
  const int r = OvlHki_GetIndices(name, &physical, &virtual_index);
  if (r != HWL_OK) return r;
  const uint8_t form = form_of(id);
  if (id >= 86 || !(form & (kSendPayload | kSendValue))) {
    Hwl_DebugPrint(kModule, kFailure, "OvlHki_Send: Invalid message ID\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  uint32_t word = base_word(command_field(loopback, physical, virtual_index, id));
  if (form & kSendValue) {
    word |= count & 0x1F;
  } else if ((count & 0xFF) != 0) {
    word |= kHkdPayloadFlag | (count & 0x1F);
  }
  return FwHki_Send(HwlProcessContextTable[0], word, payload);
}

int OvlHki_SendReceive(HWL_HANDLE handle, uint32_t name, uint32_t id, uint32_t count, const uint32_t* payload,
                       uint32_t reply_count, uint32_t* reply) {
  // Every loopback handle's messages carry the loopback flag, waited for or not.
  const bool loopback = Ovl_IsLoopbackHandle(handle);
  uint32_t physical = 0, virtual_index = 0;
  const int r = OvlHki_GetIndices(name, &physical, &virtual_index);
  if (r != HWL_OK) return r;
  const uint8_t form = form_of(id);
  if (id < 5 || id > 87 || !(form & (kWaitPayload | kWaitValue | kWaitEmpty))) {
    Hwl_DebugPrint(kModule, kFailure, "OvlHki_SendReceive: Invalid message ID\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  const uint32_t base = base_word(command_field(loopback, physical, virtual_index, id));
  uint32_t word = base;
  if (form & kWaitPayload) {
    if ((count & 0xFF) != 0) word |= kHkdPayloadFlag | (count & 0x1F);
  } else if ((form & kWaitValue) || id == 9) {
    word |= count & 0x1F;
  }
  uint32_t reply_word = base;
  if ((reply_count & 0xFF) != 0) reply_word |= kHkdPayloadFlag | (reply_count & 0x1F);
  return FwHki_SendReceive(HwlProcessContextTable[0], word, payload, &reply_word, reply, kReplyTimeoutMs);
}

int OvlHki_GetSETINDEXPayload(uint32_t name, uint32_t component, uint32_t index, uint32_t bound_source,
                              uint32_t* payload) {
  uint32_t physical = 0, virtual_index = 0;
  const int r = OvlHki_GetIndices(name, &physical, &virtual_index);
  if (r != HWL_OK) return r;
  if (!payload) {
    Hwl_DebugPrint(kModule, kFailure, "OvlHki_GetSETINDEXPayload: Null pointer\n");
    return HWL_ERROR_NULL_POINTER;
  }
  *payload = (bound_source ? 1u : 0u) << 31 | (physical & 0x7F) << 24 | (virtual_index & 0xFF) << 16 |
             (component & 0xFF) << 8 | (index & 0xFF);
  return HWL_OK;
}
