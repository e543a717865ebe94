// Caption user data of the pictures of a digital path, as the video
// decoder reports it, through the caption decoder's user-data path: each
// record queued by its presentation time (adcc_queue_record, what the input
// thread does with a report read in place), the pictures shown releasing
// them (adcc_user_data_notice) into the parser of A/53 cc_data, GA94 type 4
// and SCTE 20 (adcc_parse_user_data), the line-21 decoder and XDS, the DTVCC
// packet assembler, the CEA-708 service rings and their interpreter into the
// window model; then one pass of the decoder thread (adcc_decoder_pass).
//
// Input: {options, records}: the options byte picks the frame rate (bits
// 0-2: 30, 60, 24, 25, 50, none), the digital service selected (bits 3-5:
// 1-6, or 7 the extended numbers) and whether the digital services are in
// use (bit 6); then records, each {length (2 bytes, little-endian), the
// record as the video decoder writes it: 12-byte header, payload in groups
// of four in reverse order}, each in a heap block of exactly its bytes.
// After the records the pictures up to the last one's time are shown.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_quiet.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/steps/step_journal.h"
#include "tvapp/TMW/ADCC/adcc.h"
#include "tvapp/TMW/ADCC/adcc_instance.h"
#include "tvapp/TMW/ADCC/decode/adccDecode.h"
#include "tvapp/TMW/ADCC/decode/adccDecode_state.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr uint32_t kRates[] = {30, 60, 24, 25, 50, 0, 30, 60};

// Never destroyed: the decoder's threads run until the process ends.
vyrtest::TestMachine* g_machine = nullptr;
uint32_t g_handle = 0;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz captions: %s\n", what);
  std::abort();
}

// A digital caption instance, started and rendering.
void open_instance() {
  const ADCC_INSTANCE_CONFIG config{0, 1, 1, 0};
  if (ADCC_Initialize(0, 1, 0, &config, &g_handle) != 0) fail("ADCC_Initialize");
  ADCC_DECODE_CONFIG decode{0x31, 0, 0, 0};
  if (ADCC_SetDecodeConfig(g_handle, &decode) != 0) fail("ADCC_SetDecodeConfig");
  if (adcc_decode_render_on(adcc_instance_of(g_handle)) != 0) fail("adcc_decode_render_on");
}

void boot() {
  if (g_machine) return;
  fuzzquiet::silence();
  fuzzquiet::exit_with_host_up();
  vyrtest::MachineOptions o;
  o.manual_clock = true;
  g_machine = new vyrtest::TestMachine(o);
  if (!g_machine->ok() || g_machine->load_result() != 0) fail("the host machine did not start");
  if (Os_Initialize(1) != 1) fail("the chip library's OS layer did not start");
  VyrCore_HostSetSleeper([](uint32_t) {});
  for (uint32_t i = 0; i < ADCC_PREFERENCES; ++i) ADCC_SetUserPreferences(i, ADCC_AS_BROADCAST);
  ADCC_SetCaptionAspectRatio(3);
  open_instance();
}

uint32_t word_of(const uint8_t* r, uint32_t i) { return adcc_record_word(r, i); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  boot();
  // The replay starts every input from a new instance; a campaign resets
  // the decoder's caption state instead, which is what a new instance has.
  if (std::getenv("VYR_FUZZ_REPLAY")) {
    ADCC_Terminate(g_handle);
    open_instance();
  }
  steps::clear();
  AdccInstance* inst = adcc_instance_of(g_handle);
  AdccDecodeState* d = inst->decode;
  if (!adcc_decode_take(d)) fail("the decodeLock");
  adcc_reset_708(inst);
  d->dtvcc = AdccDtvccAssembler{};
  d->dtvcc.sequence = ADCC_NO_SEQUENCE;
  d->delays_expired = 0;
  d->frame_rate = kRates[data[0] & 7u];
  const uint32_t service = (data[0] >> 3) & 7u;
  inst->selected_708 = service == 0 ? 1 : service == 7 ? 7 + (data[0] >> 7) * 56 : service;
  inst->in_use_708 = (data[0] >> 6) & 1u;
  adcc_decode_give(d);

  std::vector<uint8_t*> blocks;
  uint32_t last_pts = 0;
  size_t at = 1;
  while (at + 2 <= size && blocks.size() < 64) {
    size_t n = data[at] | static_cast<size_t>(data[at + 1]) << 8;
    at += 2;
    if (n > size - at) n = size - at;
    auto* block = static_cast<uint8_t*>(std::malloc(n ? n : 1));
    std::memcpy(block, data + at, n);
    at += n;
    blocks.push_back(block);
    adcc_queue_record(inst, block, static_cast<uint32_t>(n), false);
    if (n >= ADCC_RECORD_HEADER) last_pts = word_of(block, 2);
  }
  // The pictures shown: up to the last record's time, then each record
  // still waiting (further ahead) has its own picture.
  adcc_user_data_notice(inst, 1, last_pts);
  while (d->pending) adcc_user_data_notice(inst, 1, d->pending->pts);
  if (!adcc_decode_take(d)) fail("the decodeLock");
  adcc_decoder_pass(inst);
  // What the input made goes with it: its services with their windows,
  // pens, rows and surfaces, and the step journal's entries. Memory kept
  // from one input to the next would make libFuzzer give up its leak check
  // of each input.
  adcc_reset_708(inst);
  adcc_decode_give(d);
  steps::clear();
  for (uint8_t* b : blocks) std::free(b);
  return 0;
}
