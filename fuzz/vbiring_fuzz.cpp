// The VBI slicers' rings in video memory as the chip library's capture
// component reads them (HwlVc_GetCCData, HwlVc_GetXDSData,
// HwlVc_GetTeletextData, HwlVc_GetVpsData, HwlVc_GetWssData): the ring's
// header (write index, read index, flags) and its entries are what the
// kernel side's slicers wrote, here the input. The ring is switched on as
// a client does (its slicer enable with the ring's address and length),
// its bytes written, then read a few times into a heap block of exactly
// the records asked for; the slicer is switched off again and the ring
// freed, so that every input has a ring of its own.
//
// A caption or XDS ring then goes where the set takes it: its bytes are
// written again and the kernel side's notice of a sliced word is handed to
// the capture component's receiver (Vc_CcTrampoline, Vc_XdsTrampoline) as
// many times as there are reads, on the capture instance of an analogue
// caption instance that runs with captions and XDS on. Its callbacks read
// the ring as they read the decoder's own (into the decoder's buffer of
// 256 records) and queue the pairs; the queue is drained by the input
// thread's body (adcc_input_drain) into the line-21 decoder and XDS, and
// one pass of the decoder thread follows. The instance's input thread is
// stopped at the start, so that the pairs are decoded in the fuzzer's
// thread, in order; its own rings are switched off then, each input's ring
// taking their place. What an input decoded is reset at its end.
//
// Input: {kind, length (2 bytes, little-endian), count (2 bytes), reads,
// the ring's bytes}: bits 0-2 of the kind pick captions, XDS, teletext,
// VPS or WSS (their value modulo 5); the length is the ring's bytes (at
// least the smallest ring the slicer takes, at most 16 KiB); the count the
// records each read asks for; reads 1 to 4 (bits 0-1, plus 1). A read
// must answer 0, 6 or the data-lost code, copy no more records than asked
// nor than the ring holds (one entry less than its size), and leave the
// read index inside the ring; so must the caption decoder's reads.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_quiet.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/steps/step_journal.h"
#include "tvapp/TMW/ADCC/adcc.h"
#include "tvapp/TMW/ADCC/adcc_instance.h"
#include "tvapp/TMW/ADCC/decode/adccDecode.h"
#include "tvapp/TMW/ADCC/decode/adccDecode_state.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/capture/vc_hki.h"
#include "tvapp/chiplib/capture/vc_state.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr uint32_t kHeader = 16;
constexpr uint32_t kLargest = 16384;

struct Kind {
  int (*enable)(HWL_HANDLE, uint32_t, uint32_t, uint32_t);
  int (*read)(HWL_HANDLE, void*, uint32_t, uint16_t*);
  uint32_t entry_bytes;  // in the ring
  uint32_t record_bytes;
  uint32_t smallest;
  bool caption;
  void (*receiver)(void*, uint32_t, uint32_t*);  // the caption decoder's, through the capture component
  uint32_t notice;                               // the kernel side's notice of a sliced word
};

template <typename T, int (*F)(HWL_HANDLE, T*, uint32_t, uint16_t*)>
int reader(HWL_HANDLE h, void* records, uint32_t count, uint16_t* read) {
  return F(h, static_cast<T*>(records), count, read);
}

const Kind kKinds[] = {
    {HwlVc_ccSlicerEn, reader<VcCcData, HwlVc_GetCCData>, 4, sizeof(VcCcData), 20, true, Vc_CcTrampoline,
     VcPayloadWord(0, VC_HKI_CC_DATA, 1)},
    {HwlVc_xdsSlicerEn, reader<VcCcData, HwlVc_GetXDSData>, 4, sizeof(VcCcData), 20, true, Vc_XdsTrampoline,
     VcPayloadWord(0, VC_HKI_XDS_DATA, 1)},
    {HwlVc_TeletextSlicerEn, reader<VcTeletextData, HwlVc_GetTeletextData>, sizeof(VcTeletextData),
     sizeof(VcTeletextData), 112, false, nullptr, 0},
    {HwlVc_VpsSlicerEn, reader<VcVpsData, HwlVc_GetVpsData>, sizeof(VcVpsData), sizeof(VcVpsData), 52, false, nullptr,
     0},
    {HwlVc_WssSlicerEn, reader<VcWssData, HwlVc_GetWssData>, sizeof(VcWssData), sizeof(VcWssData), 26, false, nullptr,
     0},
};

// Never destroyed: the board's keeper removes its root when the process ends.
vyrtest::TestMachine* g_machine = nullptr;
HwlProcessContext* g_context = nullptr;
HWL_HANDLE g_vbi = nullptr;
AdccInstance* g_captions = nullptr;

[[noreturn]] void fail(const char* what, int result = 0) {
  std::fprintf(stderr, "vbi ring fuzz: %s (%d)\n", what, result);
  std::abort();
}

uint32_t word_at(const uint8_t* ring, uint32_t at) {
  uint32_t w;
  std::memcpy(&w, ring + at, 4);
  return w;
}

void boot() {
  if (g_machine) return;
  fuzzquiet::silence();
  fuzzquiet::exit_with_host_up();
  VyrCore_HostSetSleeper([](uint32_t) {});
  vyrtest::MachineOptions o;
  o.manual_clock = true;
  g_machine = new vyrtest::TestMachine(o);
  if (!g_machine->ok() || g_machine->load_result() != 0) fail("the host machine did not start");
  if (Hwl_Open(0, &g_context) != 0) fail("Hwl_Open");
  uint32_t existed = 0;
  const int r = HwlVc_Open(&g_vbi, g_context, HWL_VC_NAME_0 | HWL_VC_VBI, HWL_MODE_SHARED, &existed);
  if (r != 0) fail("HwlVc_Open", r);

  // The analogue caption instance on the first capture port, its
  // captions rendered.
  if (Os_Initialize(1) != 1) fail("the chip library's OS layer did not start");
  for (uint32_t i = 0; i < ADCC_PREFERENCES; ++i) ADCC_SetUserPreferences(i, ADCC_AS_BROADCAST);
  const ADCC_INSTANCE_CONFIG config{0, 1, 1, 0};
  uint32_t handle = 0;
  if (ADCC_Initialize(0, 1, 0, &config, &handle) != 0) fail("ADCC_Initialize");
  ADCC_DECODE_CONFIG decode{0x31, 1, 0, 0};
  if (ADCC_SetDecodeConfig(handle, &decode) != 0) fail("ADCC_SetDecodeConfig");
  g_captions = adcc_instance_of(handle);
  if (!g_captions || !g_captions->decode || !g_captions->decode->capture) fail("no analogue caption decoder");
  if (adcc_decode_render_on(g_captions) != 0) fail("adcc_decode_render_on");
  adcc_input_thread_stop(g_captions->decode);
  for (int kind = 0; kind < 2; ++kind) {
    const int off = kKinds[kind].enable(g_vbi, 0, 0, 0);
    if (off != 0) fail("the caption decoder's ring was not let go", off);
  }
}

// The caption decoder's state as a new instance has it, and nothing that
// the last input made.
void reset_captions() {
  AdccDecodeState* d = g_captions->decode;
  adcc_queue_flush(d);
  if (!adcc_decode_take(d)) fail("the decodeLock");
  adcc_reset_708(g_captions);
  adcc_decode_give(d);
  steps::clear();
}

// The ring's words handed to the caption decoder as the set hands them:
// a notice per read, each reading the ring, then the pairs decoded.
void to_captions(const Kind& k, uint8_t* ring, uint32_t length, const uint8_t* bytes, size_t n, uint32_t entries,
                 uint32_t reads) {
  AdccDecodeState* d = g_captions->decode;
  reset_captions();
  std::memset(ring, 0xEE, length);
  std::memcpy(ring, bytes, n);
  for (uint32_t i = 0; i < reads; ++i) {
    uint32_t payload[1] = {word_at(ring, 16 + 4 * (i % entries))};
    const uint32_t before = word_at(ring, 4);
    k.receiver(d->capture, k.notice, payload);
    const uint32_t after = word_at(ring, 4);
    if (after != before && after >= entries) {
      fail("the caption decoder's read left the read index past the ring", static_cast<int>(after));
    }
  }
  adcc_input_drain(g_captions);
  if (!adcc_decode_take(d)) fail("the decodeLock");
  adcc_decoder_pass(g_captions);
  adcc_decode_give(d);
  reset_captions();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  boot();
  const Kind& k = kKinds[(data[0] & 7u) % 5];
  uint32_t length = data[1] | static_cast<uint32_t>(data[2]) << 8;
  if (length < k.smallest) length = k.smallest;
  if (length > kLargest) length = kLargest;
  const uint32_t count = data[3] | static_cast<uint32_t>(data[4]) << 8;
  const uint32_t reads = (data[5] & 3u) + 1;

  uint32_t channel = 1, offset = 0;
  void* block = VyrCore_VideoMemAlloc(0, &channel, length, 4, &offset, 1);
  if (!block) fail("no video memory for the ring");
  auto* ring = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1)) + offset;
  std::memset(ring, 0xEE, length);
  const int enabled = k.enable(g_vbi, 1, offset, length);
  if (enabled != 0) fail("the slicer did not take the ring", enabled);
  // What the kernel side's slicer wrote.
  const size_t n = size - 6 < length ? size - 6 : length;
  std::memcpy(ring, data + 6, n);
  const uint32_t entries = k.caption ? length / 4 - 4 : (length - kHeader) / k.entry_bytes;

  auto* records = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(count) * k.record_bytes));
  for (uint32_t i = 0; i < reads; ++i) {
    uint16_t got = 0xFFFF;
    const int r = k.read(g_vbi, records, count, &got);
    if (r != 0 && r != 6 && r != HWL_VC_ERROR_DATA_LOST) fail("a read answered another code", r);
    if (r == 6) break;
    if (got > count) fail("more records than asked", got);
    if (got >= entries) fail("more records than the ring holds", got);
    if (got && word_at(ring, 4) >= entries) fail("a read index past the ring", static_cast<int>(word_at(ring, 4)));
  }
  std::free(records);
  if (k.receiver) to_captions(k, ring, length, data + 6, n, entries, reads);
  const int disabled = k.enable(g_vbi, 0, 0, 0);
  if (disabled != 0) fail("the slicer did not let the ring go", disabled);
  VyrCore_VideoMemFree(0, block);
  return 0;
}
