#include "hwaccess/hkd/testing/hkd_testing.h"

#include <cstring>

#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "platform/clock/clock.h"
#include "platform/testing/standin.h"

namespace hkdtest {

Record& rec() {
  static Record r;
  return r;
}

namespace {

vyrtest::MachineOptions manual_options() {
  vyrtest::MachineOptions o;
  o.manual_clock = true;
  return o;
}

}  // namespace

Fixture::Fixture() {
  rec() = Record();
  machine_ = new vyrtest::TestMachine(manual_options());
  cpu_ = new HkCpu;
}

Fixture::~Fixture() {
  // Reverse of construction: the CPU is let go while the machine still exists.
  delete cpu_;
  delete machine_;
}

tag_HKD_DEVICE_INFO* Fixture::info() { return &vyr_dev.info; }

uint8_t* Fixture::fb() { return const_cast<uint8_t*>(vyr_dev.fb_base); }

int32_t Fixture::put(uint32_t word, std::vector<uint32_t> payload) {
  return hkd_put_message(info(), word, payload.empty() ? nullptr : payload.data());
}

void Fixture::enable_trace(uint32_t size, uint32_t block, bool prints) {
  put(frame_word(FRAMEHKD_CONFIG_SET, 4), {HKD_CFG_TRACE_BUFFER, kTraceOffset, size, block});
  if (prints) {
    put(frame_word(FRAMEHKD_CONFIG_SET, 1), {HKD_CFG_PRINT_TO_TRACE});
    put(frame_word(FRAMEHKD_DEBUG_LEVEL, 1), {0x0000FFFF});
  }
  // Drops what the set-up messages themselves caused to be sent, so a test starts from an empty
  // list.
  rec().sent.clear();
}

std::string Fixture::trace_text(uint32_t offset, uint32_t size) {
  return std::string(reinterpret_cast<const char*>(fb() + offset), size);
}

std::vector<std::pair<uint32_t, uint32_t>> Fixture::take_trace_reports() {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  for (const SentMessage& m : rec().sent) {
    if (m.word == 0x80086502 && m.payload.size() == 2) out.push_back({m.payload[0], m.payload[1]});
  }
  // Clears every recorded message, not just the trace reports returned.
  rec().sent.clear();
  return out;
}

}  // namespace hkdtest

using hkdtest::rec;

// ---- Stand-ins, linked in place of the real routines (platform/testing/standin.h) ----

// lld_msg_push_from_hkd: the message road into the client queues.
VYR_STANDIN(void, lld_msg_push_from_hkd, (tag_HKD_DEVICE_INFO*, uint32_t word, const uint32_t* payload)) {
  hkdtest::SentMessage m{word, {}};
  // The low five bits of the word give the payload length in words; the words are copied, so the
  // caller may reuse its buffer.
  if ((word & 0x80000000u) && payload) m.payload.assign(payload, payload + (word & 0x1F));
  rec().sent.push_back(m);
  // Sticky: one message sent with interrupts on leaves this false until the next reset.
  if (hk_status_read() & HK_ST_IE) rec().sent_with_ints_off = false;
}

VYR_STANDIN(uint32_t, HKI_ParseVDCCommand, (tag_HKD_DEVICE_INFO*, uint32_t word, uint32_t* p)) {
  rec().vdc_calls.push_back({word, p ? p[0] : 0, (hk_status_read() & HK_ST_IE) == 0});
  return 5;  // the status of this parser is not looked at
}
VYR_STANDIN(uint32_t, HkiDispParseMsg, (tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* p)) {
  rec().disp_calls.push_back({word, p ? p[0] : 0, (hk_status_read() & HK_ST_IE) == 0});
  // A reply of the display component.
  uint32_t value = 0x5A5A;
  hkd_put_lld_message(info, 0x81200021u | (word & 0x78000000u), &value);
  return rec().disp_status;
}
VYR_STANDIN(uint32_t, HkiPVRIsrInit, (tag_HKD_DEVICE_INFO*)) { return rec().pvr_init_result; }
VYR_STANDIN(uint32_t, fehki_init, (tag_HKD_DEVICE_INFO*)) {
  ++rec().fe_init_calls;
  return 0;
}
VYR_STANDIN(void, DLMHKI_Init, (tag_HKD_DEVICE_INFO*)) { ++rec().dlm_init_calls; }
