// The cipher engine on the host board: instances shared by the chip's
// processes, the output and input buffers bound from both sides,
// configuration with its read-back checks, start, stop and status on the
// chip model's engine, and the SP 800-38A CTR vectors run through two
// video-memory stream-interface buffers against Debian's openssl.
#include "tvapp/chiplib/fw/chip_board_testing.h"
#include "tvapp/chiplib/transport/ce/hwl_ce.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_testing.h"
#include "tvapp/chiplib/os/os_wrappers.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/fw/hwl_process_testing.h"
#include "platform/testing/child.h"

namespace {

// Tests the cipher engine on a simulated board, from handle and entry sharing up to data ciphered
// between two memory buffers. CeBoard starts the board and offers helpers to open instances;
// CeChain adds an engine of name 3 with a reading and a writing stream interface, which the tests
// connect themselves. Calls go through the Hwl interface, while results are checked in three
// places: the shared entry, the raw registers and the captured console text. A chain is connected
// on both sides, configured, given keys and only then started.
uint32_t reg(uint32_t offset) { return VyrCore_ReadReg32(0, offset); }

// Entry `entry`'s routing and cipher words, as the engine holds them.
uint32_t entry_reg(uint32_t entry, uint32_t offset) {
  // Moves the engine's index as a side effect; the argument is the slot, so name 3 is read with 2.
  VyrCore_WriteReg32(0, CE_SYSTEM_LUT_INDEX, entry);
  return reg(offset);
}

std::vector<uint8_t> unhex(const std::string& text) {
  std::vector<uint8_t> v;
  // Takes whole pairs only, so an odd last digit is dropped.
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    v.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  return v;
}

// Four 32-bit words of 16 bytes in the engine's order: byte 4j in bits 24-31
// of word j.
void words_of(const std::vector<uint8_t>& b, uint32_t w[4]) {
  for (int j = 0; j < 4; ++j)
    w[j] = uint32_t(b[4 * j]) << 24 | uint32_t(b[4 * j + 1]) << 16 | uint32_t(b[4 * j + 2]) << 8 | b[4 * j + 3];
}

// Base fixture: one started board, with console capture and a list of video-memory blocks to free.
// Tests reach the shared entry through entry() to see what a call left there.
class CeBoard : public chiptest::ChipBoard {
 protected:
  void SetUp() override {
    // A fatal failure in a helper does not stop its caller by itself; this wrapper ends SetUp if
    // the board did not start.
    ASSERT_NO_FATAL_FAILURE(start_board(vyrtest::MachineOptions()));
    // The engine's debug level is raised because the tests look for its messages, including those
    // printed at level 4.
    Hwl_SetDebugLevel(context_, HWL_CE, 6, 0);
    Hwl_SetDebugLevel(context_, HWL_SI, 3, 0);
    // Drops the start-up output, so later matches come from the test itself.
    console_.clear();
  }
  void TearDown() override {
    // The blocks are freed while the board is still up; end_board comes last.
    for (void* b : video_) VyrCore_VideoMemFree(0, b);
    end_board();
  }
  HWL_HANDLE open(uint32_t name, uint32_t mode = HWL_MODE_SHARED, uint32_t* exist = nullptr) {
    HWL_HANDLE h = nullptr;
    // Starts at 7, a value the tests never expect, so an open that fails to fill it in shows up in
    // the caller's check.
    uint32_t e = 7;
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(HwlCe_Open(&h, context_, name, mode, &e), 0) << name;
    if (exist) *exist = e;
    return h;
  }
  // A stream-interface instance over one video-memory buffer of `bytes`.
  HWL_HANDLE si(uint32_t name, uint32_t type, uint32_t bytes, uint8_t** cpu) {
    HWL_HANDLE h = nullptr;
    uint32_t e = 0;
    EXPECT_EQ(HwlSi_Open(&h, context_, name, HWL_MODE_SHARED, &e, type), 0);
    EXPECT_EQ(HwlSi_SetMemoryType(h, HWL_SI_MEMORY_VIDEO), 0);
    uint32_t channel = 1, offset = 0;
    void* p = VyrCore_VideoMemAlloc(0, &channel, bytes, 128, &offset, 3);
    EXPECT_NE(p, nullptr);
    // Recorded for TearDown, which frees it after the derived fixture has closed the stream
    // interfaces that use it.
    video_.push_back(p);
    *cpu = static_cast<uint8_t*>(p);
    // The buffer is described by its video-memory offset, while the test reads and writes the same
    // bytes through the CPU pointer.
    const HWL_SI_BUFFER_INFO b{offset, bytes, 1, 0, -1};
    EXPECT_EQ(HwlSi_AppendBuffer(h, 1, &b), 0);
    return h;
  }
  CeSystemEntry* entry(uint32_t name) { return Ce_SystemEntry(context_->frame, name); }

  ostest::ConsoleCapture console_;
  std::vector<void*> video_;
};

// ---- Instances --------------------------------------------------------------------------------

TEST_F(CeBoard, OpensShareAnEntryAndEveryOpenReinitialisesTheEngine) {
  uint32_t exist = 7;
  HWL_HANDLE a = open(2, HWL_MODE_SHARED, &exist);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(exist, 0u);
  EXPECT_EQ(entry(2)->name, 2u);
  EXPECT_EQ(entry(2)->ref_count, 1u);
  EXPECT_NE(VyrCore_ReadPllReg(0, kCeEnginePllRegister) & (1u << 29), 0u) << "the engine is switched on";
  // A second shared open (in any mode) shares the entry and clears what
  // the engine holds.
  VyrCore_WriteReg32(0, CE_SYSTEM_LUT_INDEX, 3);
  // Slot 3 belongs to name 4, not to the name being opened, so finding it zero afterwards shows
  // that an open clears the whole engine.
  VyrCore_WriteReg32(0, CE_SYSTEM_BUF_CMP, 0x0A000B00);
  VyrCore_WriteReg32(0, CE_SECOND_COUNT, 77);
  HWL_HANDLE b = open(2, HWL_MODE_EXCLUSIVE, &exist);
  EXPECT_EQ(b, a) << "one handle record per name and process";
  EXPECT_EQ(exist, 1u);
  EXPECT_EQ(entry(2)->ref_count, 2u);
  // The mode asked for by the second open does not replace that of the first.
  EXPECT_EQ(entry(2)->mode, HWL_MODE_SHARED);
  EXPECT_EQ(entry_reg(3, CE_SYSTEM_BUF_CMP), 0u);
  EXPECT_EQ(reg(CE_SECOND_COUNT), 0u);
  // An exclusive entry refuses every further open.
  HWL_HANDLE x = open(4, HWL_MODE_EXCLUSIVE);
  // Non-null to begin with, so the null check below proves that the refused open cleared it.
  HWL_HANDLE h = &exist;
  EXPECT_EQ(HwlCe_Open(&h, context_, 4, HWL_MODE_SHARED, &exist), HWL_ERROR_NOT_SHARED);
  EXPECT_EQ(h, nullptr);
  EXPECT_TRUE(console_.contains("HwlCe_Open: Cannot open as shared\n"));
  // Names outside the four entries are refused before anything is touched.
  for (uint32_t name : {0u, 5u, 0xFFFFFFFFu}) {
    EXPECT_EQ(HwlCe_Open(&h, context_, name, HWL_MODE_SHARED, &exist), HWL_ERROR_INVALID_NAME) << name;
  }
  EXPECT_EQ(HwlCe_Open(&h, nullptr, 1, HWL_MODE_SHARED, &exist), HWL_ERROR_INVALID_HANDLE);

  EXPECT_EQ(HwlCe_Close(x), 0);
  EXPECT_EQ(entry(4)->name, 0u);
  // a and b are the same handle with a count of 2, so it stays valid after this close and only the
  // next one frees the entry.
  EXPECT_EQ(HwlCe_Close(a), 0);
  EXPECT_EQ(entry(2)->ref_count, 1u);
  EXPECT_EQ(HwlCe_Close(b), 0);
  EXPECT_EQ(entry(2)->name, 0u);
  // Three opens succeeded, x, a and b, and three closes bring the count back to zero; the refused
  // opens must not have counted.
  EXPECT_EQ(Ce_ProcessContext(context_)->open_count, 0u);
  EXPECT_EQ(Ce_ProcessContext(context_)->mutex_id, 0u) << "the process's last close lets go of the chip's mutex";
  EXPECT_TRUE(console_.contains("HwlCe_Close: VyrCore_MutexDelete(pCeProcessInstance->MutexId) successful\n"));
  // The closed handle is refused by every entry.
  CeConfig config{};
  CeStartParams start{};
  CeStatus status{};
  uint32_t busy = 0;
  // A handle that was valid once, a null one and one that never existed: each call has to reject
  // all three before using its other arguments.
  for (HWL_HANDLE bad : {a, static_cast<HWL_HANDLE>(nullptr), reinterpret_cast<HWL_HANDLE>(0xFFFFFFFFu)}) {
    EXPECT_EQ(HwlCe_Close(bad), HWL_ERROR_INVALID_HANDLE);
    EXPECT_EQ(HwlCe_Config(bad, &config), HWL_ERROR_INVALID_HANDLE);
    EXPECT_EQ(HwlCe_Start(bad, &start), HWL_ERROR_INVALID_HANDLE);
    EXPECT_EQ(HwlCe_Stop(bad), HWL_ERROR_INVALID_HANDLE);
    EXPECT_EQ(HwlCe_IsCipherBusy(bad, &status, &busy), HWL_ERROR_INVALID_HANDLE);
    EXPECT_EQ(HwlCe_Reset(bad), HWL_ERROR_INVALID_HANDLE);
    EXPECT_EQ(IccCe_SetConnect(bad, a, HWL_SI), HWL_ERROR_INVALID_HANDLE);
  }
}

// Makes the open fail at a late step, after the entry has been taken, and checks that each earlier
// step is rolled back.
TEST_F(CeBoard, ARefusedReservationUndoesTheOpen) {
  // The kernel keeps four reservations of the engine: take them all.
  for (uint32_t id = 1; id <= 4; ++id) ASSERT_EQ(VyrCore_HwResourceAlloc(0, HWL_CE, 0, 100 + id), 0);
  HWL_HANDLE h = &h;
  uint32_t exist = 7;
  EXPECT_EQ(HwlCe_Open(&h, context_, 2, HWL_MODE_EXCLUSIVE, &exist), HWL_ERROR_CORE_DRIVER);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(entry(2)->name, 0u) << "the entry is free again";
  EXPECT_EQ(entry(2)->ref_count, 0u);
  EXPECT_EQ(Ce_ProcessContext(context_)->open_count, 0u);
  // Instance records count from 0, so name 2 is instance[1].
  EXPECT_EQ(Ce_ProcessContext(context_)->instance[1].type_word, 0u);
  for (uint32_t id = 1; id <= 4; ++id) ASSERT_EQ(VyrCore_HwResourceFree(0, HWL_CE, 0, 100 + id), 0);
  // Nothing of the refused open remains: the exclusive name opens anew.
  HWL_HANDLE a = open(2, HWL_MODE_EXCLUSIVE, &exist);
  EXPECT_EQ(exist, 0u);
  EXPECT_EQ(entry(2)->ref_count, 1u);
  EXPECT_EQ(HwlCe_Close(a), 0);
}

// Two pipes keep the processes in step: the child reports its refused open on up, waits on down
// until the parent has closed, then opens again and reports the result.
TEST_F(CeBoard, AnEntryIsSharedWithAnotherProcess) {
  HWL_HANDLE a = open(1, HWL_MODE_EXCLUSIVE);
  int down[2], up[2];
  ASSERT_EQ(pipe(down), 0);
  ASSERT_EQ(pipe(up), 0);
  const pid_t pid = vyrtest::start_child([&]() -> int {
    HwlProcessContext* c = chiptest::open_chip_as_own_process();
    // Codes 100 to 103 tell which step of the child failed; otherwise it exits with the result of
    // HwlCe_Close, so 0 means success. _exit skips the exit handlers and stream flushing inherited
    // from the parent.
    if (!c) _exit(100);
    HWL_HANDLE h = nullptr;
    uint32_t exist = 7, results[2] = {};
    results[0] = static_cast<uint32_t>(HwlCe_Open(&h, c, 1, HWL_MODE_SHARED, &exist));
    if (write(up[1], &results[0], 4) != 4) _exit(101);
    // Blocks until the parent has closed its exclusive handle; without the wait the second open
    // could race that close. The value received is overwritten on the next line.
    if (read(down[0], &results[1], 4) != 4) _exit(102);  // the parent has closed
    results[1] = static_cast<uint32_t>(HwlCe_Open(&h, c, 1, HWL_MODE_SHARED, &exist));
    if (write(up[1], &results[1], 4) != 4 || write(up[1], &exist, 4) != 4) _exit(103);
    const int closed = HwlCe_Close(h);
    HwlClose(c);
    _exit(closed);
  });
  uint32_t first = 0, second = 0, exist = 7;
  ASSERT_EQ(read(up[0], &first, 4), 4);
  EXPECT_EQ(first, static_cast<uint32_t>(HWL_ERROR_NOT_SHARED)) << "the entry is the chip's";
  EXPECT_EQ(HwlCe_Close(a), 0);
  // Only the arrival of these four bytes matters to the child, not their value.
  ASSERT_EQ(write(down[1], &first, 4), 4);
  ASSERT_EQ(read(up[0], &second, 4), 4);
  ASSERT_EQ(read(up[0], &exist, 4), 4);
  EXPECT_EQ(second, 0u);
  // The child's second open found no existing entry, so the parent's close had freed it across
  // processes.
  EXPECT_EQ(exist, 0u);
  // Waits for the child's own close before looking at the shared entry, which must then be free.
  EXPECT_EQ(vyrtest::wait_child(pid), 0);
  EXPECT_EQ(entry(1)->name, 0u);
  for (int fd : {down[0], down[1], up[0], up[1]}) close(fd);
}

// ---- Buffers, configuration, start and stop ------------------------------------------------

class CeChain : public CeBoard {
 protected:
  void SetUp() override {
    CeBoard::SetUp();
    ce_ = open(3);
    in_ = si(40, HWL_SI_BUFFER_READ, 128, &in_cpu_);
    out_ = si(41, HWL_SI_BUFFER_WRITE, 128, &out_cpu_);
  }
  void TearDown() override {
    if (context_) {
      // Results of the stops and disconnects are ignored because a test may have ended before
      // starting or connecting. They come before the closes, since HwlCe_Close refuses an engine
      // that is still connected.
      HwlSi_Stop(in_);
      HwlSi_Stop(out_);
      HwlSi_Disconnect(in_, HWL_CE, ce_);
      HwlCe_Disconnect(ce_, HWL_SI, out_);
      EXPECT_EQ(HwlCe_Close(ce_), 0);
      EXPECT_EQ(HwlSi_Close(in_), 0);
      EXPECT_EQ(HwlSi_Close(out_), 0);
    }
    // Last, because it frees the video memory the two stream interfaces were using.
    CeBoard::TearDown();
  }
  // The element number that the engine's routing should hold for this stream interface; the second
  // index is fetched but not needed.
  static uint32_t element(HWL_HANDLE si) {
    uint32_t a = 0, b = 0;
    EXPECT_EQ(HwlSi_GetStreamElementIndex(si, &a, &b), 0);
    return a;
  }
  HWL_HANDLE ce_ = nullptr, in_ = nullptr, out_ = nullptr;
  uint8_t *in_cpu_ = nullptr, *out_cpu_ = nullptr;
};

// Walks one engine through its connection states in order: none, output only, both, then
// disconnected. Each step relies on the state left by the one before, so the blocks cannot be
// reordered.
TEST_F(CeChain, ConfigNeedsBothBuffersAndWritesTheEntrysRouting) {
  // Key field 2 and flag 1 are non-zero so that their bits can be seen in the cipher word checked
  // further down.
  CeConfig config{HWL_CE_CIPHER_AES128, HWL_CE_MODE_CTR, 2, {}, HWL_CE_DESCRAMBLE, 1};
  // With no output connected the answer is NOT_CONNECTED; once only the input is absent it changes
  // to BAD_ARGUMENT.
  EXPECT_EQ(HwlCe_Config(ce_, &config), HWL_ERROR_NOT_CONNECTED);
  EXPECT_TRUE(console_.contains("HwlCe_Config: Not connected\n"));
  EXPECT_EQ(HwlCe_Connect(ce_, HWL_SI + 1, out_), HWL_ERROR_BAD_ARGUMENT);
  ASSERT_EQ(HwlCe_Connect(ce_, HWL_SI, out_), 0);
  EXPECT_EQ(entry(3)->output_connected, 1u);
  EXPECT_EQ(entry(3)->output_element, element(out_));
  EXPECT_EQ(HwlCe_Config(ce_, &config), HWL_ERROR_BAD_ARGUMENT) << "the reader is not connected yet";
  EXPECT_TRUE(console_.contains("HwlCe_Config: Invalid component\n"));
  // A refused close leaves the handle usable, as the rest of the test depends on it.
  EXPECT_EQ(HwlCe_Close(ce_), HWL_ERROR_STILL_CONNECTED);
  EXPECT_TRUE(console_.contains("HwlCe_Close: Still connected, ERROR!\n"));
  // The stream interface connects the engine as the input's reader.
  ASSERT_EQ(HwlSi_Connect(in_, HWL_CE, ce_, 0), 0);
  EXPECT_EQ(entry(3)->input_component, static_cast<uint32_t>(HWL_SI));
  // The entry keeps only the low 32 bits of the handle, hence the narrowing before the comparison.
  EXPECT_EQ(entry(3)->input_si, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(in_)));

  // An unsupported cipher: the routing is written all the same.
  CeConfig des = config;
  des.cipher_type = 4;
  des.operation = HWL_CE_SCRAMBLE;
  EXPECT_EQ(HwlCe_Config(ce_, &des), HWL_CE_ERROR_CIPHER_TYPE);
  EXPECT_TRUE(console_.contains("Ce_Config: Illegal cipher type. Only 'AES-128' is supported"));
  // Slot 2 is name 3. Bit 8 is the scramble operation from des, so this word can only come from
  // the refused call.
  EXPECT_EQ(entry_reg(2, CE_SYSTEM_BUF_CMP), element(in_) << 24 | 1u << 8 | element(out_));
  // Ce_Config returns on the cipher type before it reaches the cipher word, so this is still the
  // zero written when the engine was opened.
  EXPECT_EQ(entry_reg(2, M434_CE_CIPHER_TABLE), 0u);

  // CTR descrambles by scrambling: the caller's record says so.
  console_.clear();
  EXPECT_EQ(HwlCe_Config(ce_, &config), 0);
  EXPECT_TRUE(console_.contains("HwlCe_Config: CTR mode: substituting Descramble operation by Scramble\n"));
  EXPECT_EQ(config.operation, HWL_CE_SCRAMBLE);
  // Flag in bit 31, key field 2 in bits 8-9, mode 5 in bits 4-6, type 5 in bits 0-2: 0x80000255 in
  // all.
  EXPECT_EQ(entry_reg(2, M434_CE_CIPHER_TABLE), 1u << 31 | 2u << 8 | 5u << 4 | 5u);
  EXPECT_EQ(entry_reg(2, CE_SYSTEM_BUF_CMP), element(in_) << 24 | 1u << 8 | element(out_));

  // A register that does not keep what was written fails the check.
  chip::make_read_only(chip::kRegWindowPhys + M434_CE_CIPHER_TABLE, 0);
  console_.clear();
  EXPECT_EQ(HwlCe_Config(ce_, &config), HWL_ERROR_CORE_DRIVER);
  EXPECT_TRUE(console_.contains("Ce_Config: M434_CE_CIPHER_TABLE (offset 0x5c0c) write failure\n"));
  EXPECT_TRUE(console_.contains("write_val=0x80000255, read_val=0x0\n"));

  // Disconnected, the output is free again. A second disconnect answers
  // what the stream interface answers (it has no source to let go); with
  // the engine routed there behind the entry's back, the entry answers.
  EXPECT_EQ(HwlCe_Disconnect(ce_, HWL_SI, out_), 0);
  EXPECT_EQ(entry(3)->output_connected, 0u);
  EXPECT_EQ(HwlCe_Disconnect(ce_, HWL_SI, out_), HWL_ERROR_BAD_ARGUMENT);
  uint32_t e = 0;
  // Connects the engine's name 3 on the stream interface alone, so that its disconnect succeeds
  // and the entry's own check is the one that answers.
  ASSERT_EQ(Si_SourceConnect(out_, HWL_CE, 3, &e), 0);
  EXPECT_EQ(HwlCe_Disconnect(ce_, HWL_SI, out_), HWL_ERROR_NOT_CONNECTED);
  EXPECT_TRUE(console_.contains("HwlCe_Disconnect: Not connected, ERROR!\n"));
}

// Follows one engine through an uncounted start, a refused start, a counted start and a stop, then
// uses the register state left behind to check saving and restoring.
TEST_F(CeChain, StartClampsItsCountsAndStopWaitsForTheCountMode) {
  ASSERT_EQ(HwlCe_Connect(ce_, HWL_SI, out_), 0);
  ASSERT_EQ(HwlSi_Connect(in_, HWL_CE, ce_, 0), 0);
  CeConfig config{HWL_CE_CIPHER_AES128, HWL_CE_MODE_CTR, 0, {}, HWL_CE_SCRAMBLE, 0};
  ASSERT_EQ(HwlCe_Config(ce_, &config), 0);
  // Counts above 28 bits are clamped, in the registers and the caller's
  // record.
  CeStartParams p{0x10000000, 0x10000000, 0};
  ASSERT_EQ(HwlCe_Start(ce_, &p), 0);
  EXPECT_EQ(p.byte_count, 0x0FFFFFF0u);
  EXPECT_EQ(p.second_count, 0x0FFFFFF0u);
  // The whole word is compared, so bit 28 must be clear as well: count_mode was 0.
  EXPECT_EQ(reg(CE_BYTE_COUNT), 0x0FFFFFF0u);
  EXPECT_EQ(reg(CE_SECOND_COUNT), 0x0FFFFFF0u);
  EXPECT_EQ(reg(CE_START_STROBE_A), 1u);
  EXPECT_EQ(reg(CE_START_STROBE_B), 1u);
  // Ce_Start sets bit 25 and clears bit 26; testing both together catches either one going wrong.
  EXPECT_EQ(reg(CE_CONTROL) & (1u << 25 | 1u << 26), 1u << 25);
  // A byte count below the second count writes nothing.
  CeStartParams low{16, 32, 1};
  EXPECT_EQ(HwlCe_Start(ce_, &low), HWL_ERROR_BAD_PARAMETER);
  // The upper layer reports the register layer's result, here 0x7 for HWL_ERROR_BAD_PARAMETER.
  EXPECT_TRUE(console_.contains("HwlCe_Start: Ce_Start failed, retval=0x7\n"));
  // Still the value of the previous start, which shows that the refused one returned before its
  // first write.
  EXPECT_EQ(reg(CE_BYTE_COUNT), 0x0FFFFFF0u);
  // Without the count mode the engine cannot be stopped.
  EXPECT_EQ(HwlCe_Stop(ce_), HWL_CE_ERROR_CANNOT_STOP);
  EXPECT_TRUE(console_.contains("Ce_Stop: Cannot stop before byte count is processed\n"));
  // The refused stop must not leave a stop request in the register either.
  EXPECT_EQ(reg(CE_BYTE_COUNT) & (1u << 31), 0u);

  // In the count mode it can: the status follows, and the run ends.
  CeStartParams counted{4096, 16, 1};
  ASSERT_EQ(HwlCe_Start(ce_, &counted), 0);
  CeStatus status{};
  uint32_t busy = 7;
  ASSERT_EQ(HwlCe_IsCipherBusy(ce_, &status, &busy), 0);
  EXPECT_EQ(status.byte_count, 4096u);
  EXPECT_EQ(status.second_count, 16u);
  EXPECT_EQ(status.count_mode, 1u);
  EXPECT_EQ(busy, 1u) << "the input element has not started: nothing to read";
  // Accepted because bit 28 is set now; the request goes into bit 31 of the same register.
  EXPECT_EQ(HwlCe_Stop(ce_), 0);
  EXPECT_NE(reg(CE_BYTE_COUNT) & (1u << 31), 0u);
  ASSERT_EQ(HwlCe_IsCipherBusy(ce_, &status, &busy), 0);
  EXPECT_EQ(busy, 0u);
  // Reset pulses bit 30.
  EXPECT_EQ(HwlCe_Reset(ce_), 0);
  EXPECT_EQ(reg(CE_CONTROL) & (1u << 30), 0u);

  // Keys: a null key is refused; the register image keeps everything.
  EXPECT_EQ(Ce_SetSWKeys(3, 0, nullptr, nullptr), HWL_ERROR_BAD_PARAMETER);
  const uint32_t key[4] = {1, 2, 3, 4}, iv[4] = {5, 6, 7, 8};
  // Called on the register layer directly with the name, not the slot, and with eight different
  // values so that swapped words or a mixed-up key and IV would show.
  ASSERT_EQ(Ce_SetSWKeys(3, 0, key, iv), 0);
  uint32_t k[4] = {}, v[4] = {};
  ASSERT_EQ(Ce_GetSWKeys(3, 0, k, v), 0);
  EXPECT_EQ(std::memcmp(k, key, sizeof k), 0);
  EXPECT_EQ(std::memcmp(v, iv, sizeof v), 0);
  EXPECT_EQ(reg(0x5C30), 1u) << "the key of name 3";
  EXPECT_EQ(reg(0x5C70), 5u) << "the IV of name 3";
  CeRegisterImage image{};
  ASSERT_EQ(Ce_SaveRegisters(0, &image), 0);
  // The image is indexed by word and then by slot, so [0][2] is the first key word of name 3 and
  // iv[3][2] its last IV word.
  EXPECT_EQ(image.key[0][2], 1u);
  EXPECT_EQ(image.iv[3][2], 8u);
  EXPECT_EQ(image.second_count, 16u);
  // Wipes the counts and table words between saving and restoring; otherwise the final comparison
  // could pass with a restore that did nothing.
  ASSERT_EQ(Ce_Init(0), 0);
  EXPECT_EQ(reg(CE_SECOND_COUNT), 0u);
  ASSERT_EQ(Ce_RestoreRegisters(0, image), 0);
  CeRegisterImage again{};
  ASSERT_EQ(Ce_SaveRegisters(0, &again), 0);
  // Compares everything the image holds, for all entries, and not just those of name 3.
  EXPECT_EQ(std::memcmp(&image, &again, sizeof image), 0);
}

// ---- The published vectors through the chain ---------------------------------------------

// SP 800-38A F.5.1, CTR-AES128.Encrypt.
const char kKey[] = "2b7e151628aed2a6abf7158809cf4f3c";
// The first counter block, used as IV. Adding 1 for the second block carries out of the low byte:
// the end goes from fdfeff to fdff00, so the vectors also test the carry.
const char kCounter[] = "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";
const char kPlain[] =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const char kCipher[] =
    "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
    "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee";

#ifdef VYR_OPENSSL
// Runs the command-line tool on a temporary file and returns what it wrote. Failures give an empty
// vector, which the caller catches by checking the size.
std::vector<uint8_t> openssl_ctr(const std::vector<uint8_t>& in) {
  // A writable array, since mkdtemp replaces the X characters in place with the name it picked.
  char dir[] = "/tmp/ce_ctr_XXXXXX";
  if (!mkdtemp(dir)) return {};
  const std::string in_path = std::string(dir) + "/in.bin", out_path = std::string(dir) + "/out.bin";
  FILE* f = fopen(in_path.c_str(), "wb");
  if (!f) return {};
  fwrite(in.data(), 1, in.size(), f);
  fclose(f);
  const std::string cmd = std::string(VYR_OPENSSL) + " enc -aes-128-ctr -K " + kKey + " -iv " + kCounter + " -in " +
                          in_path + " -out " + out_path;
  std::vector<uint8_t> out;
  // The output is opened only if the command reported success, so a failed run leaves the result
  // empty.
  if (std::system(cmd.c_str()) == 0 && (f = fopen(out_path.c_str(), "rb"))) {
    uint8_t buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    fclose(f);
  }
  unlink(in_path.c_str());
  unlink(out_path.c_str());
  // rmdir removes only an empty directory, so both files have to go first.
  rmdir(dir);
  return out;
}
#endif

// End-to-end check: memory through the reader, the engine and the writer back to memory, compared
// with openssl for all 128 bytes and with the published ciphertext for the first 64.
TEST_F(CeChain, PublishedCtrVectorsComeOutAsOpensslCiphersThem) {
#ifndef VYR_OPENSSL
  GTEST_SKIP() << "needs openssl";
#else
  // The 64 bytes of the vectors, then the first 64 of their ciphertext (the
  // buffers are whole 128-byte units).
  std::vector<uint8_t> plain = unhex(kPlain);
  const std::vector<uint8_t> published = unhex(kCipher);
  // The published ciphertext serves here as 64 more bytes of plaintext; their expected result
  // comes from openssl alone.
  plain.insert(plain.end(), published.begin(), published.end());
  ASSERT_EQ(plain.size(), 128u);
  const std::vector<uint8_t> oracle = openssl_ctr(plain);
  ASSERT_EQ(oracle.size(), 128u);
  // Confirms that key, counter and mode were passed to the tool correctly before it is used to
  // judge the engine.
  ASSERT_EQ(std::memcmp(oracle.data(), published.data(), 64), 0) << "openssl agrees with the publication";

  std::memcpy(in_cpu_, plain.data(), 128);
  // Clears the output so that a match cannot come from old memory contents.
  std::memset(out_cpu_, 0, 128);
  ASSERT_EQ(HwlCe_Connect(ce_, HWL_SI, out_), 0);
  ASSERT_EQ(HwlSi_Connect(in_, HWL_CE, ce_, 0), 0);
  CeConfig config{HWL_CE_CIPHER_AES128, HWL_CE_MODE_CTR, 0, {}, HWL_CE_SCRAMBLE, 0};
  ASSERT_EQ(HwlCe_Config(ce_, &config), 0);
  uint32_t key[4], counter[4];
  // The engine takes its key and counter as words with the first byte on top, so the byte strings
  // are converted first.
  words_of(unhex(kKey), key);
  words_of(unhex(kCounter), counter);
  ASSERT_EQ(Ce_SetSWKeys(3, 0, key, counter), 0);
  // The writer is started before the reader and the engine last, so the output side is ready
  // before data can flow.
  ASSERT_EQ(HwlSi_Start(out_), 0);
  ASSERT_EQ(HwlSi_Start(in_), 0);
  // 128 bytes are eight AES blocks. Count mode is 0, so the run has to end by itself; Ce_Stop
  // would refuse it.
  CeStartParams p{128, 0, 0};
  ASSERT_EQ(HwlCe_Start(ce_, &p), 0);
  CeStatus status{};
  uint32_t busy = 1;
  // At most 100 polls: an engine that never finishes fails the check on busy instead of hanging
  // the test.
  for (int polls = 0; polls < 100 && busy; ++polls) ASSERT_EQ(HwlCe_IsCipherBusy(ce_, &status, &busy), 0);
  EXPECT_EQ(busy, 0u);
  EXPECT_EQ(std::memcmp(out_cpu_, oracle.data(), 128), 0);
  EXPECT_EQ(std::memcmp(out_cpu_, published.data(), 64), 0);
#endif
}

}  // namespace
