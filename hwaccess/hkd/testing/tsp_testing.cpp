/*
 * Drives the transport path's message and interrupt entry points from a test and keeps a copy of
 * each message sent to user space. The copy is taken in a wrapper that then calls the real
 * routine, so delivery still happens. The list is static and outlives a test, which is why set-up
 * empties it after the board is up.
 */
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/hkd/stc/clkpull.h"
#include "hwaccess/hkd/testing/tsp_testing.h"
#include "hwaccess/lld/lld_device.h"

#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "platform/testing/standin.h"

namespace {

std::vector<tsptest::Sent>& record() {
  static std::vector<tsptest::Sent> r;
  return r;
}

}  // namespace

VYR_STANDIN(void, lld_msg_push_from_hkd, (tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* payload)) {
  tsptest::Sent m{word, {}};
  if ((word & 0x80000000u) && payload) m.payload.assign(payload, payload + (word & 0x1F));
  record().push_back(m);
  VYR_REAL(lld_msg_push_from_hkd)(info, word, payload);
}

namespace tsptest {

void Harness::SetUp() {
  KernelBoard::SetUp();
  forget();
}

int32_t Harness::put(uint32_t word, std::vector<uint32_t> payload) {
  return hkd_put_message(info(), word, payload.empty() ? nullptr : payload.data());
}

std::vector<Sent> Harness::sent(uint32_t component) {
  std::vector<Sent> out;
  for (const Sent& m : record()) {
    if (component_of(m.word) == component) out.push_back(m);
  }
  return out;
}

void Harness::forget() { record().clear(); }

uint32_t Harness::tps_interrupt(int input) {
  static constexpr uint32_t kStatus[4] = {0x7984, 0x7988, 0x798C, 0x7990};
  static constexpr HkdIsrRoutine kRoutine[4] = {MpIntIsr_TD1, MpIntIsr_TD2, MpIntIsr_TD3, MpIntIsr_TD4};
  const uint32_t status = lld_rd32(info()->regbase, kStatus[input]);
  // Interrupts stay off from the acknowledge until the routine returns.
  IntsOff off;
  lld_wr32(info()->regbase, kStatus[input], status & ~(1u << 14));  // the STC event's the routine's
  // The routine gets the status as read before the acknowledge, bit 14 included.
  kRoutine[input](info(), kStatus[input], status);
  return status;
}

}  // namespace tsptest
