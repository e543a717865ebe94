// The VBI slicers: rings in video memory filled by a stand-in for the
// kernel side's slicers, the readers, the 625-line services' checks, the
// GEM line table and the data callbacks on the collecting thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tvapp/chiplib/capture/capture_testing.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

using vctest::messages_of;

// The kernel side's half of a ring: it appends entries at the write index.
struct KernelRing {
  // A 16-byte header comes first: the write index at byte 0, the read index at 4 and the flags at
  // 8. Entry i sits at 16 + i * entry_bytes. The indices wrap at `entries`, which for a 1024-byte
  // caption ring is (1024 - 16) / 4 = 252. Equal indices mean an empty ring.
  uint8_t* at;
  uint32_t entries;
  uint32_t entry_bytes;
  uint32_t& write() { return *reinterpret_cast<uint32_t*>(at); }
  uint32_t read() { return *reinterpret_cast<uint32_t*>(at + 4); }
  uint32_t& flags() { return *reinterpret_cast<uint32_t*>(at + 8); }
  // The entry is copied before the index moves past it. The read index is not looked at, so the
  // caller must keep one entry free: filling the last makes the indices equal, and the ring reads
  // as empty.
  void put(const void* entry) {
    std::memcpy(at + 16 + write() * entry_bytes, entry, entry_bytes);
    write() = (write() + 1) % entries;
  }
};

class VcVbi : public vctest::CaptureBoard {
 protected:
  void TearDown() override {
    for (void* b : blocks_) VyrCore_VideoMemFree(0, b);
    vctest::CaptureBoard::TearDown();
  }
  // A block of video memory: its offset, filled with 0xEE.
  uint32_t ring(uint32_t bytes) {
    uint32_t channel = 1, offset = 0;
    void* b = VyrCore_VideoMemAlloc(0, &channel, bytes, 4, &offset, 1);
    EXPECT_NE(b, nullptr);
    // The 0xEE fill tells untouched bytes from zeroed ones, which the header check after an enable
    // relies on.
    std::memset(b, 0xEE, bytes);
    blocks_.push_back(b);
    return offset;
  }
  static uint8_t* mem(uint32_t offset) { return static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1)) + offset; }
  std::vector<void*> blocks_;
};

// cc_entry(0x4100, 21, 3) gives 0x03154100. The line is not masked, so a value above 255 would run
// into the frame bits.
uint32_t cc_entry(uint32_t pair, uint32_t line, uint32_t frame) { return frame << 24 | line << 16 | (pair & 0xFFFF); }

TEST_F(VcVbi, ACaptionRingHands300PairsBackInOrderAcrossTheWrapAndReportsADropOnce) {
  HWL_HANDLE h = open(HWL_VC_NAME_0 | HWL_VC_VIDEO);
  const uint32_t at = ring(1024);
  ASSERT_EQ(HwlVc_ccSlicerEn(h, 1, at, 1024), 0);
  // Capacity is 1024 / 4 = 256, counted over the whole block, while the indices wrap at the 252
  // entries left after the header.
  EXPECT_EQ(unit_share(0)->CcRing.Capacity, 256u);
  EXPECT_EQ(unit_share(0)->CcRing.Offset, at);
  const auto m = messages_of(VC_HKI_CC_SLICER_EN);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ((std::vector<uint32_t>(m[0].payload, m[0].payload + 3)), (std::vector<uint32_t>{1, at, 1024}));
  for (uint32_t b = 0; b < 16; b += 4) EXPECT_EQ(*reinterpret_cast<uint32_t*>(mem(at) + b), 0u) << "header cleared";

  KernelRing k{mem(at), 252, 4};
  std::vector<VcCcData> got;
  VcCcData records[256];
  uint16_t n = 0;
  uint32_t sent = 0;
  for (uint32_t chunk : {200u, 100u}) {  // the second chunk wraps past entry 251
    // After the first 200 entries both indices stand at 200. The next 100 fill 200 to 251 and then
    // 0 to 47, which leaves them at 300 % 252 = 48; the reader has to join the two stretches in
    // order.
    for (uint32_t i = 0; i < chunk; ++i, ++sent) {
      const uint32_t e = cc_entry(0x4100 + sent, 21 + sent % 2, sent % 128);
      k.put(&e);
    }
    ASSERT_EQ(HwlVc_GetCCData(h, records, 256, &n), 0);
    ASSERT_EQ(n, chunk);
    got.insert(got.end(), records, records + n);
    EXPECT_EQ(k.read(), k.write());
  }
  ASSERT_EQ(got.size(), 300u);
  for (uint32_t i = 0; i < 300; ++i) {
    ASSERT_EQ(got[i].Data, static_cast<uint16_t>(0x4100 + i)) << i;
    EXPECT_EQ(got[i].Line, 21 + i % 2);
    EXPECT_EQ(got[i].FrameCount, i % 128);
    EXPECT_EQ(got[i].Valid, 1);
    EXPECT_EQ(got[i].Reserved, 0);
  }
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(mem(at) + 16 + 47 * 4), 0u) << "an entry read is cleared";

  // A drop: the next read that finds entries answers it once, with them.
  k.flags() = 1;
  ASSERT_EQ(HwlVc_GetCCData(h, records, 256, &n), 0) << "an empty ring does not look at the flags";
  EXPECT_EQ(n, 0);
  for (uint32_t i = 0; i < 5; ++i) {
    const uint32_t e = cc_entry(0x7000 + i, 21, 0);
    k.put(&e);
  }
  // The error still comes with data: three of the five records are filled in and the read index
  // moves past them, so a caller must use n here too. The flag is cleared at the same time.
  EXPECT_EQ(HwlVc_GetCCData(h, records, 3, &n), HWL_VC_ERROR_DATA_LOST);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(records[2].Data, 0x7002);
  EXPECT_EQ(k.flags(), 0u);
  EXPECT_EQ(HwlVc_GetCCData(h, records, 3, &n), 0);
  EXPECT_EQ(n, 2) << "two were left for the next read";
  EXPECT_EQ(records[1].Data, 0x7004);

  // A second enable leaves the running ring alone; after a disable a short
  // ring is refused, a zero one too, and a reader of an off slicer gets 6.
  EXPECT_EQ(HwlVc_ccSlicerEn(h, 1, ring(1024), 1024), 27);
  EXPECT_EQ(unit_share(0)->CcRing.Offset, at);
  ASSERT_EQ(HwlVc_ccSlicerEn(h, 0, 0, 0), 0);
  EXPECT_EQ(unit_share(0)->CcRing.Capacity, 0u);
  EXPECT_EQ(HwlVc_GetCCData(h, records, 1, &n), 6);
  // The header and one 4-byte entry take 20 bytes, so 19 is one short. A refused enable must not
  // leave a Capacity behind.
  for (uint32_t length : {0u, 10u, 19u}) {
    EXPECT_EQ(HwlVc_ccSlicerEn(h, 1, at, length), HWL_ERROR_BAD_PARAMETER) << length;
    EXPECT_EQ(HwlVc_xdsSlicerEn(h, 1, at, length), HWL_ERROR_BAD_PARAMETER) << length;
  }
  EXPECT_TRUE(console_.contains("HwlVc_ccSlicerEn: Invalid parameter\n"));
  EXPECT_EQ(unit_share(0)->CcRing.Capacity, 0u);
  EXPECT_EQ(HwlVc_xdsSlicerEn(h, 1, 0, 1024), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(HwlVc_ccSlicerEn(nullptr, 1, at, 1024), HWL_ERROR_INVALID_HANDLE);
}

// Odd-parity caption bytes from libzvbi: "par" gives the bytes of a text,
// "unpar" the text of parity bytes (hex words in, hex words out).
std::string zvbi(const std::string& mode, const std::string& input) {
  // Bit 5 of a table entry is set for odd parity. Shifted left by two it lands on bit 7, so par
  // adds 0x80 just to characters with an even number of bits. For bad parity unpar gives -1, chr()
  // raises and the output stays empty. The input sits between single quotes in a shell command and
  // must not contain one.
  const std::string cmd =
      "python3 -c \"import ctypes,sys\n"
      "t=(ctypes.c_uint8*256).in_dll(ctypes.CDLL('libzvbi.so.0'),'_vbi_hamm24_inv_par')\n"
      "par=lambda c:c^(128&~(t[c]<<2))\n"
      "unpar=lambda c:(c&127) if t[c]&32 else -1\n"
      "m,s=sys.argv[1],sys.argv[2]\n"
      "print(' '.join('%02x'%par(ord(ch)) for ch in s) if m=='par' else "
      "''.join(chr(unpar(int(x,16))) for x in s.split()))\" " +
      mode + " '" + input + "'";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST_F(VcVbi, CaptionPairsWithOddParityComeBackAsTheSentText) {
  const std::string text = "CAPTIONS ON VYR TV";
  const std::string hex = zvbi("par", text);
  std::vector<uint32_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 3) bytes.push_back(std::stoul(hex.substr(i, 2), nullptr, 16));
  ASSERT_EQ(bytes.size(), text.size()) << "libzvbi's parity helper is needed (libzvbi-dev)";
  EXPECT_EQ(bytes[0], 0x43u) << "'C' has an odd number of bits already";
  EXPECT_EQ(bytes[1], 0xC1u) << "'A' gets bit 7";

  HWL_HANDLE h = open(HWL_VC_NAME_1 | HWL_VC_VIDEO);
  const uint32_t at = ring(1024);
  ASSERT_EQ(HwlVc_xdsSlicerEn(h, 1, at, 1024), 0);
  KernelRing k{mem(at), 252, 4};
  // Two characters share an entry, the first in the low byte: 'C' and 'A' give 0xC143. The text
  // must have an even length, here 18, for bytes[i + 1] to exist.
  for (size_t i = 0; i < bytes.size(); i += 2) {
    const uint32_t e = cc_entry(bytes[i] | bytes[i + 1] << 8, 21, 3);
    k.put(&e);
  }
  VcCcData records[256];
  uint16_t n = 0;
  ASSERT_EQ(HwlVc_GetXDSData(h, records, 256, &n), 0);
  ASSERT_EQ(n, bytes.size() / 2);
  std::string back;
  for (uint16_t i = 0; i < n; ++i) {
    char pair[8];
    std::snprintf(pair, sizeof pair, "%02x %02x ", records[i].Data & 0xFF, records[i].Data >> 8);
    back += pair;
  }
  EXPECT_EQ(zvbi("unpar", back), text);
}

TEST_F(VcVbi, TheCaptionCallbackGetsTheMarkedWordOnTheCollectingThread) {
  HWL_HANDLE h = open(HWL_VC_NAME_0 | HWL_VC_VIDEO);
  // The callback writes these from another thread. It stores value before it raises count, so a
  // test that sees a count of 1 finds the value there too. The object is on this stack, so the
  // callback must be disabled before the test returns.
  struct Seen {
    std::atomic<uint32_t> count{0};
    std::atomic<uint32_t> value{0};
  } seen;
  const auto on_cc = [](void* cookie, uint32_t value, uint32_t*) {
    auto* s = static_cast<Seen*>(cookie);
    s->value = value;
    ++s->count;
  };
  ASSERT_EQ(HwlVc_ccCallbackEnable(h, on_cc, &seen), 0);
  EXPECT_EQ(HwlVc_ccCallbackEnable(h, on_cc, &seen), HWL_VC_ERROR_ALREADY_REGISTERED);
  EXPECT_EQ(messages_of(VC_HKI_CC_CALLBACK_ENABLE).size(), 1u);
  vctest::notify(0, VC_HKI_CC_DATA, {0x00123456});
  ASSERT_TRUE(vctest::eventually([&] { return seen.count == 1; }));
  // The low 16 bits come through as 0x3456; the byte above them, 0x12, is replaced by 0x80.
  EXPECT_EQ(seen.value, 0x00803456u);
  vctest::script_reply(VC_HKI_CC_CALLBACK_DISABLE, VcMessageWord(0, VC_HKI_CC_CALLBACK_DISABLE), {});
  ASSERT_EQ(HwlVc_ccCallbackDisable(h), 0);
  EXPECT_EQ(static_cast<VcInstance*>(h)->CcCallback, nullptr);
  EXPECT_EQ(HwlVc_ccCallbackDisable(h), 0) << "none registered";
  EXPECT_EQ(messages_of(VC_HKI_CC_CALLBACK_DISABLE).size(), 1u);
}

// A write index past the ring's end (the VBI ring fuzz target's input) is
// taken modulo the ring's size, as the read index is: a read hands back the
// entries between them, never the whole count asked for round and round
// the ring.
TEST_F(VcVbi, AWriteIndexPastTheRingIsTakenModuloItsSize) {
  HWL_HANDLE h = open(HWL_VC_NAME_0 | HWL_VC_VIDEO);
  const uint32_t at = ring(1024);
  ASSERT_EQ(HwlVc_ccSlicerEn(h, 1, at, 1024), 0);
  KernelRing k{mem(at), 252, 4};
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t e = cc_entry(0x4100 + i, 21, i);
    k.put(&e);
  }
  struct Case {
    uint32_t write, read;
    uint16_t records;
  };
  // Modulo 252, write 255 becomes 3; write 1263 is also 3 and read 252 is 0; write 252 is 0, which
  // equals the read index and means empty, not full.
  for (const Case& c : {Case{3 + 252, 0, 3}, Case{3 + 5 * 252, 252, 3}, Case{252, 0, 0}}) {
    SCOPED_TRACE(c.write);
    // Reading clears entries, so each case lays them down again. They are copied straight to slots
    // 0 to 2 because put() would follow and advance the write index.
    for (uint32_t i = 0; i < 3; ++i) {
      const uint32_t e = cc_entry(0x4100 + i, 21, i);
      std::memcpy(mem(at) + 16 + 4 * i, &e, 4);
    }
    k.write() = c.write;
    *reinterpret_cast<uint32_t*>(mem(at) + 4) = c.read;
    VcCcData records[256];
    uint16_t n = 0;
    ASSERT_EQ(HwlVc_GetCCData(h, records, 256, &n), 0);
    EXPECT_EQ(n, c.records);
    for (uint16_t i = 0; i < n; ++i) EXPECT_EQ(records[i].Data, 0x4100 + i);
    // In the second case the read index goes from 252 to 3, not to 255, so it is back in range. An
    // empty read leaves it as it was.
    EXPECT_EQ(k.read(), c.records ? 3u : c.read) << "the read index follows the entries read";
  }
}

TEST_F(VcVbi, TheTeletextServicesCheckTheirRingAndTypes) {
  HWL_HANDLE video = open(HWL_VC_NAME_0 | HWL_VC_VIDEO);
  const uint32_t at = ring(256);
  EXPECT_EQ(HwlVc_TeletextSlicerEn(video, 1, at, 112), HWL_VC_ERROR_INVALID_OPEN_MODE);
  HWL_HANDLE h = open(HWL_VC_NAME_0 | HWL_VC_VBI);
  EXPECT_EQ(HwlVc_TeletextSlicerEn(h, 1, at, 111), HWL_ERROR_BAD_PARAMETER);
  EXPECT_TRUE(console_.contains("HwlVc_TeletextSlicerEn: Buffer is too small\n"));
  // The header and two 48-byte packets make 112, so 111 is one byte short. The third payload word
  // is the number of entries, 2, where the caption slicer sends the length in bytes.
  ASSERT_EQ(HwlVc_TeletextSlicerEn(h, 1, at, 112), 0);
  EXPECT_EQ(unit_share(0)->TeletextRing.Capacity, 2u);
  EXPECT_EQ(messages_of(VC_HKI_TELETEXT_SLICER_EN).back().payload[2], 2u);

  // Two packets go round a ring of two entries.
  KernelRing k{mem(at), 2, 48};
  VcTeletextData pkt{}, got[2];
  uint16_t n = 0;
  // One packet at a time is outstanding, the most a ring of two can hold before its indices meet.
  // The write index goes 1, 0, 1, so the third packet reuses slot 0.
  for (uint8_t i = 0; i < 3; ++i) {
    pkt.FrameCount = i;
    pkt.Line = 7;
    std::memset(pkt.Packet, 0x20 + i, sizeof pkt.Packet);
    k.put(&pkt);
    ASSERT_EQ(HwlVc_GetTeletextData(h, got, 2, &n), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(std::memcmp(&got[0], &pkt, sizeof pkt), 0);
  }

  uint32_t value = 0;
  EXPECT_EQ(HwlVc_TeletextGetParam(h, 4, &value), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlVc_VpsSetParam(h, 4, 1), HWL_ERROR_BAD_PARAMETER);
  vctest::script_reply(VC_HKI_TELETEXT_GET_PARAM, kHkdPayloadFlag | VcMessageWord(0, VC_HKI_TELETEXT_GET_PARAM) | 2,
                       {6, 0x00F0});
  uint32_t mask = 0;
  ASSERT_EQ(HwlVc_TeletextGetParam(h, 6, &mask), 0);
  EXPECT_EQ(mask, 0xF0u);
  EXPECT_EQ(messages_of(VC_HKI_TELETEXT_GET_PARAM).back().payload[0], 6u);

  // WSS without a ring: the callback alone gets the words.
  ASSERT_EQ(HwlVc_WssSlicerEn(h, 1, 0, 0), 0);
  VcWssData wss[1];
  // Offset and length 0 are accepted as no ring, but a read then answers 6, as for a slicer that
  // is off. A length without an offset is still an error.
  EXPECT_EQ(HwlVc_GetWssData(h, wss, 1, &n), 6);
  EXPECT_EQ(HwlVc_WssSlicerEn(h, 1, 0, 26), HWL_ERROR_NULL_POINTER);
}

TEST_F(VcVbi, GemLinesAreCountedPerFieldAndTheBufferCountIsChecked) {
  HWL_HANDLE h = open(HWL_VC_NAME_0 | HWL_VC_VBI);
  ASSERT_EQ(HwlVc_SetGemLine(h, 284, 1, 1), 0) << "the second field's line 21 through the caption slicer";
  EXPECT_EQ(unit_share(0)->GemLineCount[1], 1);
  const HwlVcGemLine& e = unit_share(0)->GemLines[16 + 11];
  EXPECT_EQ((std::vector<uint32_t>{e.Line, e.Type, e.Enabled}), (std::vector<uint32_t>{21, 1, 1}));
  const auto m = messages_of(VC_HKI_SET_GEM_LINE);
  ASSERT_EQ(m.size(), 2u) << "a removal for the new type, then the line";
  EXPECT_EQ((std::vector<uint32_t>(m[1].payload, m[1].payload + 4)), (std::vector<uint32_t>{21, 1, 1, 1}));
  VcGemLine q{284, 0, 0};
  ASSERT_EQ(HwlVc_GetGemLine(h, &q), 0);
  EXPECT_EQ((std::vector<uint32_t>{q.Type, q.Enabled}), (std::vector<uint32_t>{1, 1}));

  EXPECT_EQ(HwlVc_SetGemLine(h, 22, 1, 1), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlVc_SetGemLine(h, 9, 2, 1), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlVc_SetGemLine(h, 12, 2, 0), HWL_ERROR_BAD_PARAMETER) << "nothing to disable in the first field";
  for (uint32_t line = 10; line < 15; ++line) ASSERT_EQ(HwlVc_SetGemLine(h, line, 2, 1), 0);
  EXPECT_EQ(HwlVc_SetGemLine(h, 15, 2, 1), HWL_ERROR_OUT_OF_RESOURCE);
  EXPECT_EQ(unit_share(0)->GemLineCount[0], 5);
  ASSERT_EQ(HwlVc_ClearGemLine(h), 0);
  EXPECT_EQ(unit_share(0)->GemLineCount[0], 0);

  const uint32_t nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_EQ(HwlVc_SetGemBuffers(h, nine, 2), 0);
  // The list read back afterwards is still {1, 2}, so the refused call changed nothing.
  EXPECT_EQ(HwlVc_SetGemBuffers(h, nine + 2, 9), 27);
  uint32_t back[8] = {}, count = 0;
  ASSERT_EQ(HwlVc_GetGemBuffers(h, back, &count), 0);
  EXPECT_EQ((std::vector<uint32_t>{count, back[0], back[1]}), (std::vector<uint32_t>{2, 1, 2}));
}

}  // namespace
