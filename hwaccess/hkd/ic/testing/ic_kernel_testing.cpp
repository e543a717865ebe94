// What the firmware sends to user space, recorded on its way.
#include "hwaccess/hkd/ic/testing/ic_kernel_testing.h"

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/lld/door/lld_msg.h"
#include "platform/testing/standin.h"

namespace ictest {
std::vector<Sent>& sent() {
  static std::vector<Sent> s;
  return s;
}
}  // namespace ictest

VYR_STANDIN(void, lld_msg_push_from_hkd, (tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* payload)) {
  ictest::Sent s{word, {}};
  if ((word & HKD_MSG_PAYLOAD) && payload) s.payload.assign(payload, payload + (word & 0x1F));
  ictest::sent().push_back(s);
  VYR_REAL(lld_msg_push_from_hkd)(info, word, payload);
}
