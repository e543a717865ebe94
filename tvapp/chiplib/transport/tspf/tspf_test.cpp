// The transport-stream processor's object store across processes, its
// garbage-collection buffer and interrupt queues, handle checks, and the
// microcode engine's primitives on the chip model.
#include <cstring>

#include "platform/clock/clock.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/transport/tspf/tspf_section.h"
#include "tvapp/chiplib/transport/tspf/tspf_testing.h"
#include "tvapp/chiplib/transport/tspf/tspf_pid.h"
#include "tvapp/chiplib/fw/hwl_process_testing.h"

namespace tspftest {
namespace {

// Both ways of idling the engine, the last close and Tspf_MceIdle, are checked against this one
// value at code address 0.
constexpr uint64_t kIdleFirstInstruction = 0x30000A0000000400ull;

// The image starts with a 4-byte header, then 8 bytes per instruction, most significant byte
// first. Index 1 reads bytes 12 to 19. The image must reach 4 + 8 * (index + 1) bytes, so a partly
// filled last instruction has to be padded first.
uint64_t instruction(const std::vector<uint8_t>& image, uint32_t index) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | image[4 + 8 * index + i];
  return v;
}

using TspfStore = TspfBoard;

// Three opens of the same name are compared: one shared that loads the microcode, one shared that
// only joins, and one exclusive that is refused. The two shared ones then close in turn, so the
// state can be checked after the count goes from 2 to 1 and from 1 to 0.
TEST_F(TspfStore, SharedAcrossProcessesAndTheLastCloseIdlesTheEngine) {
  auto first = std::make_unique<Holder>(1, HWL_MODE_SHARED, true);
  ASSERT_EQ(first->result(), 0);
  EXPECT_EQ(first->exist(), 0u);
  ASSERT_EQ(first->load_result(), 0);
  auto second = std::make_unique<Holder>(1, HWL_MODE_SHARED, false);
  ASSERT_EQ(second->result(), 0);
  EXPECT_EQ(second->exist(), 1u);
  {
    // A refused open still reports that the instance exists. The count of 2 checked after this
    // block shows that the refusal was not counted.
    Holder exclusive(1, HWL_MODE_EXCLUSIVE, false);
    EXPECT_EQ(exclusive.result(), HWL_ERROR_NOT_SHARED);
    EXPECT_EQ(exclusive.exist(), 1u);
  }
  EXPECT_EQ(instance_of(context_)->open_count, 2);
  EXPECT_TRUE(chip::mce::running());
  EXPECT_EQ(chip::mce::data_byte(10), 1u);
  const uint32_t gc_size = word(kTspfGcSize);
  EXPECT_GE(gc_size, 128u);

  // The survivor keeps the engine and the buffer.
  EXPECT_EQ(first->close_all(), 0);
  // Byte 10 of data memory and the buffer size must keep the values read while both holders were
  // open. A close that resets anything before the count reaches 0 would cut off the second holder.
  EXPECT_EQ(instance_of(context_)->open_count, 1);
  EXPECT_TRUE(chip::mce::running());
  EXPECT_EQ(chip::mce::data_byte(10), 1u);
  EXPECT_EQ(word(kTspfGcSize), gc_size);

  EXPECT_EQ(second->close_all(), 0);
  const HwlTspfObjectHeader* tps = instance_of(context_);
  EXPECT_EQ(tps->open_count, 0);
  EXPECT_EQ(tps->in_use, 0u);
  EXPECT_EQ(tps->name, 0u);
  EXPECT_FALSE(chip::mce::running());
  EXPECT_EQ(chip::mce::code_word(0), kIdleFirstInstruction) << "the idle program is loaded";
  EXPECT_EQ(chip::mce::data_byte(10), 0u);
  EXPECT_EQ(word(kTspfGcSize), 0u);
  EXPECT_EQ(word(kTspfGcOffset), 0u);
  EXPECT_EQ(word(kTspfLoadedTypes), HWL_STREAM_TRANSPORT) << "the full reset ends with the chip set-up";
}

// Unlike close_all above, this path is not checked for the idle program, only for a stopped engine
// and a freed instance.
TEST_F(TspfStore, TheLastHoldersDeathHasTheKernelStopTheEngine) {
  Holder holder(1, HWL_MODE_SHARED, true);
  ASSERT_EQ(holder.result(), 0);
  ASSERT_EQ(holder.load_result(), 0);
  ASSERT_TRUE(chip::mce::running());
  EXPECT_EQ(holder.die(), 0);
  EXPECT_FALSE(chip::mce::running());
  // The mask keeps bits 30 and 29. The result 0x20000000 means bit 29, stop, is set and bit 30,
  // start, is clear.
  EXPECT_EQ(chip::reg_peek(0x7A2C) & 0x60000000u, 0x20000000u) << "stop bit set, start bit clear";
  EXPECT_EQ(instance_of(context_)->open_count, 0);
  EXPECT_EQ(instance_of(context_)->in_use, 0u);
  // The instance opens again from this process.
  HWL_HANDLE h = open_instance();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(HwlTspf_Close(h), 0);
}

// Each entry point has its own non-zero result, so a failure in the child tells the parent which
// call gave the wrong answer. 0 means all three refused.
int entries_without_open(HwlProcessContext*, void* handle) {
  const std::vector<uint8_t> file = mcefile::build();
  int32_t major = 0, minor = 0, build = 0;
  if (HwlTspf_LoadMicrocode(handle, file.data(), static_cast<uint32_t>(file.size())) != HWL_TSPF_ERROR_NOT_OPEN) {
    return 1;
  }
  if (HwlTspf_GetMicrocodeVersion(handle, HWL_STREAM_TRANSPORT, &major, &minor, &build) != HWL_TSPF_ERROR_NOT_OPEN) {
    return 2;
  }
  return HwlTspf_Close(handle) == HWL_TSPF_ERROR_NOT_OPEN ? 0 : 3;
}

TEST_F(TspfStore, EntriesCheckTheProcessAndTheHandle) {
  // A process that never opened the instance has no lock to take.
  struct Call {
    // The lambda below captures nothing, so the handle reaches the child through the void pointer.
    // It is the address of a real record, which leaves the missing open as the reason for the
    // refusal.
    void* handle;
  } call{&Tspf_Table(context_)->instance};
  EXPECT_EQ(vyrtest::run_in_child(
                [](void* p) -> int {
                  // The child needs a context of its own. The code 100 keeps a failed chip open
                  // apart from the results 1 to 3 of entries_without_open.
                  HwlProcessContext* context = chiptest::open_chip_as_own_process();
                  if (!context) return 100;
                  return entries_without_open(context, static_cast<Call*>(p)->handle);
                },
                &call),
            0);

  HWL_HANDLE h = nullptr;
  uint32_t exist = 0;
  EXPECT_EQ(HwlTspf_Open(&h, nullptr, 1, HWL_MODE_SHARED, &exist), 26);
  EXPECT_EQ(HwlTspf_Open(&h, context_, 1, HWL_MODE_SHARED, nullptr), HWL_ERROR_NULL_POINTER);
  h = open_instance();
  // A handle is the address of a record in the process's table, which is what the bad addresses
  // below play on.
  ASSERT_EQ(h, &Tspf_Table(context_)->instance);
  auto* table = reinterpret_cast<uint8_t*>(Tspf_Table(context_));
  int32_t major = 0, minor = 0, build = 0;
  // The four bad handles are the first address past the table, the table's own start, an address 4
  // bytes before its end that starts no record, and a real record of another kind. A plain range
  // check would let the last three through.
  for (void* bad :
       {static_cast<void*>(table + sizeof(TspfHandleTable)), static_cast<void*>(table),
        static_cast<void*>(table + sizeof(TspfHandleTable) - 4), static_cast<void*>(&Tspf_Table(context_)->pipe[0])}) {
    EXPECT_EQ(HwlTspf_GetMicrocodeVersion(bad, HWL_STREAM_TRANSPORT, &major, &minor, &build), HWL_ERROR_INVALID_HANDLE);
    EXPECT_EQ(HwlTspf_Close(bad), HWL_ERROR_INVALID_HANDLE);
  }
  EXPECT_EQ(instance_of(context_)->open_count, 1) << "nothing was released";
  EXPECT_EQ(HwlTspf_Close(h), 0);
  // The same handle was good a moment ago. It now gets the answer of a process that never opened
  // the instance, not HWL_ERROR_INVALID_HANDLE.
  EXPECT_EQ(HwlTspf_Close(h), HWL_TSPF_ERROR_NOT_OPEN) << "the lock went with the last object";
}

TEST_F(TspfStore, TheFirstOpenBuildsTheStoreAndTheGarbageCollectionBuffer) {
  HWL_HANDLE h = open_instance();
  EXPECT_EQ(word(kTspfInitialisedFlag), 1u);
  EXPECT_EQ(word(kTspfNoBuffer), 127u);
  EXPECT_EQ(word(kTspfChipId) & 0xFFFFu, VyrCore_GetDeviceId(0) & 0xFFFFu);
  EXPECT_EQ(word(kTspfRegControl), 0x7A2Cu);
  EXPECT_EQ(word(kTspfPipeCount), 1u);
  EXPECT_EQ(word(kTspfPsiCountField), 32u);
  // Entry 31 is the last of the 32 words, 124 bytes in, so a fill that stops short shows here.
  EXPECT_EQ(word(kTspfDescramblePids + 31 * 4), 0xFFFFFFFFu);
  EXPECT_EQ(chip::reg_peek(0x7254) & 0x0F0F0F0Fu, 0x04040404u);
  EXPECT_EQ(chip::reg_peek(0x3508) & 0xFFu, 0xFFu);
  EXPECT_EQ(chip::reg_peek(0x7AE8) & 0x811000u, 0x811000u);
  // The last slot of pipe 0 is checked because a wrong stride adds up over 31 steps. The object
  // also stores its own slot and its offset in the store.
  const HwlTspfObjectHeader* pid = Tspf_Object(store(), Tspf_PidOffset(0, 31));
  EXPECT_EQ(pid->tag, HwlTspfTag("_PID"));
  EXPECT_EQ(pid->slot, 31u);
  EXPECT_EQ(pid->resource_id, Tspf_PidOffset(0, 31));
  // This is the eighth table of the second group, so both the outer and the inner stride have to
  // be right for the tag to match.
  EXPECT_EQ(Tspf_Object(store(), kTspfSubs + kTspfSubsStride + kTspfTablInSubs + 7 * kTspfTablStride)->tag,
            HwlTspfTag("tabl"));
  EXPECT_EQ(word(kTspfAudioWa + kTspfAudioWaStride + kTspfAudioWaAddresses), 233u);
  for (uint32_t p = 0; p < kTspfPipesReserved; ++p) {
    const TspfPidFilter* f = Tspf_PidInPipe(store(), p, 31);
    // A pipe's 32 filter registers take 128 bytes. Pipe 1, slot 31 gives 0x74C4 + 128 + 124 =
    // 0x75C0.
    EXPECT_EQ(f->pid_register, 0x74C4u + 128 * p + 4 * 31) << p;
    EXPECT_EQ(f->PID, -1) << "every PID filter starts reset";
  }
  for (uint32_t slot = 0; slot < kTspfPsiCount; ++slot) {
    const TspfSectionFilter* f = Tspf_Psi(Tspf_Object(store(), kTspfPsis + slot * kTspfPsiStride));
    EXPECT_EQ(f->control, 0x7258u + 4 * slot) << slot;
    EXPECT_EQ(f->data_element, kTspfNoStreamBuffer);
    EXPECT_EQ(Tspf_PsiRamWord(0, slot, 19), 18u) << "every section filter starts reset";
  }

  // The buffer: stream interface 124, one video-memory buffer, connected as
  // the processor's source.
  steps::Entry e;
  // steps keeps the calls made to the stream interface. steps::last copies the latest one of that
  // name, and e.words holds its arguments in order.
  ASSERT_TRUE(steps::last("HwlSi_Open", &e));
  EXPECT_EQ(e.words[2], kTspfGcName);
  EXPECT_EQ(e.words[3], HWL_MODE_SHARED);
  EXPECT_EQ(e.words[5], 2u) << "a write buffer";
  ASSERT_TRUE(steps::last("HwlSi_SetMemoryType", &e));
  EXPECT_EQ(e.words[1], 34u);
  ASSERT_TRUE(steps::last("HwlSi_SetPriority", &e));
  EXPECT_EQ(e.words[1], 2u);
  ASSERT_TRUE(steps::last("Si_SourceConnect", &e));
  EXPECT_EQ(e.words[0], kGcSiHandle);
  EXPECT_EQ(e.words[1], uint32_t{HWL_TSPF});
  EXPECT_EQ(e.words[2], HWL_STREAM_TRANSPORT);
  EXPECT_EQ(steps::count("HwlSi_Start"), 1u);
  EXPECT_EQ(word(kTspfGcSize), 128u);
  // The five words are compared as one 20-byte block, so their order in the store matters as well
  // as their values.
  const uint32_t info[5] = {word(kTspfGcOffset), 128, 1, 1, 0xFFFFFFFFu};
  EXPECT_EQ(std::memcmp(store() + kTspfGcInfo, info, sizeof info), 0);
  EXPECT_NE(Tspf_Table(context_)->gc_mapping, nullptr);

  // A second open in this process shares it.
  HWL_HANDLE again = open_instance();
  // The same record is handed out again and only its count rises to 2. The buffer is therefore
  // started once and must outlive the first of the two closes.
  EXPECT_EQ(again, h);
  EXPECT_EQ(steps::count("HwlSi_Start"), 1u);
  EXPECT_EQ(Tspf_Table(context_)->instance.count, 2u);
  EXPECT_EQ(HwlTspf_Close(again), 0);
  EXPECT_EQ(steps::count("HwlSi_Close"), 0u);
  // 37 counts slots across pipes: 32 + 5 is pipe 1, slot 5, at 0x74C4 + 148 = 0x7558. No filter
  // object was opened for either register, so the last close has to reset filters whether or not
  // the store shows them in use.
  chip::reg_poke(0x74C4 + 4 * 37, 0x80000031u);
  chip::reg_poke(0x7258 + 4 * 3, 0x80050007u);
  EXPECT_EQ(HwlTspf_Close(h), 0);
  EXPECT_EQ(steps::count("HwlSi_Stop"), 1u);
  EXPECT_EQ(steps::count("HwlSi_RemoveBuffer"), 1u);
  EXPECT_EQ(steps::count("HwlSi_Close"), 1u);
  // The last close resets every filter and pipe.
  EXPECT_EQ(chip::reg_peek(0x7258 + 4 * 3), 0x7Fu) << "the running section filter is stopped, on no element";
  EXPECT_EQ(chip::reg_peek(0x74C4 + 4 * 37), 0u) << "the filter running on pipe 1's slot 5 is stopped";
  // Every pipe has its register map again and its framer in reset.
  for (uint32_t p = 0; p < kTspfPipesReserved; ++p) {
    // Clearing these registers first proves that the 0x204 read below was written by the next open
    // and close, not left from the earlier ones.
    chip::reg_poke(0x7A94 + 4 * p, 0);
  }
  ASSERT_EQ(HwlTspf_Close(open_instance()), 0);
  for (uint32_t p = 0; p < kTspfPipesReserved; ++p) {
    const uint32_t cntl3 = word(Tspf_PipeOffset(p) + kHwlTspfPipeRegister);
    // Pipe 0 does not follow the row of the others: it has 0x7088, while pipe 1 has 0x7068 + 4 =
    // 0x706C.
    EXPECT_EQ(cntl3, p == 0 ? 0x7088u : 0x7068u + 4 * p);
    EXPECT_EQ(chip::reg_peek(cntl3) & 0xFFFFFFu, 0x000B00u) << p;
    EXPECT_EQ(chip::reg_peek(0x7048 + 4 * p) & 1u, 1u) << p;
    EXPECT_EQ(chip::reg_peek(0x7A94 + 4 * p), 0x204u) << p;
  }
}

TEST_F(TspfStore, AStreamInterfaceWithABufferAlreadyRefusesTheOpen) {
  const uint32_t taken = 5;
  steps::output("Si_GetStreamBufferIndexFromHandle", 1, &taken, 4);
  HWL_HANDLE h = nullptr;
  uint32_t exist = 0;
  EXPECT_EQ(HwlTspf_Open(&h, context_, 1, HWL_MODE_SHARED, &exist), HWL_ERROR_OUT_OF_RESOURCE);
  EXPECT_EQ(instance_of(context_)->in_use, 0u);
  EXPECT_EQ(instance_of(context_)->open_count, 0);
  EXPECT_EQ(steps::count("HwlSi_Close"), 1u);
  EXPECT_EQ(steps::count("HwlSi_AppendBuffer"), 0u);
  EXPECT_EQ(word(kTspfGcSize), 0u);
}

TEST_F(TspfStore, TwoInterruptQueuesPerProcessAndNoOpenWithoutThem) {
  HWL_HANDLE h = open_instance();
  const TspfHandleTable* t = Tspf_Table(context_);
  EXPECT_NE(t->queue[0], t->queue[1]);
  EXPECT_EQ(t->queue_users[0], 1u);
  EXPECT_EQ(HwlTspf_Close(h), 0);
  // The sum of two unsigned counts is 0 only if both are 0.
  EXPECT_EQ(t->queue_users[0] + t->queue_users[1], 0u);

  // With one queue left of the process's ten, the open fails and gives
  // the one it made back.
  std::vector<uint32_t> taken;
  uint32_t q = 0;
  while (FwIrq_QueueCreate(context_, HWL_TSPF, &q) == 0) taken.push_back(q);
  ASSERT_FALSE(taken.empty());
  // All queues are taken, then one is freed, so exactly one is left. The open needs two: its first
  // creation succeeds and its second fails, which is the case that needs undoing.
  ASSERT_EQ(FwIrq_QueueDestroy(context_, HWL_TSPF, taken.back()), 0);
  taken.pop_back();
  uint32_t exist = 0;
  EXPECT_EQ(HwlTspf_Open(&h, context_, 1, HWL_MODE_SHARED, &exist), HWL_ERROR_OUT_OF_RESOURCE);
  EXPECT_EQ(instance_of(context_)->open_count, 0);
  EXPECT_EQ(word(kTspfGcSize), 0u) << "the buffer was given back";
  // Had the failed open kept its queue, none would be free and this creation would fail. The new
  // queue joins the list so that the loop below destroys it too.
  ASSERT_EQ(FwIrq_QueueCreate(context_, HWL_TSPF, &q), 0) << "the queue made was destroyed";
  taken.push_back(q);
  for (uint32_t id : taken) EXPECT_EQ(FwIrq_QueueDestroy(context_, HWL_TSPF, id), 0);
}

TEST_F(TspfStore, ConnectionsGoToTheUnitOfTheKindAndRecordTheParty) {
  HWL_HANDLE h = open_instance();
  TspfHandleTable* t = Tspf_Table(context_);
  HwlTspfObjectHeader *pid = nullptr, *psi = nullptr, *pvr = nullptr;
  uint32_t exist = 0;
  // The store lock is held while objects are allocated or released directly, and is let go before
  // the HwlTspf_ calls, here and at the end of the test.
  ASSERT_TRUE(tspfLock());
  ASSERT_TRUE(tspfAllocObject(Tspf_Object(store(), Tspf_PidOffset(0, 0)), kTspfPidsPerPipe, kTspfPidStride, 0,
                              HWL_MODE_SHARED, &exist, &pid, &t->pid[0][0].r));
  ASSERT_TRUE(tspfAllocObject(Tspf_Object(store(), kTspfPsis), kTspfPsiCount, kTspfPsiStride, 0, HWL_MODE_SHARED,
                              &exist, &psi, &t->psi[0].r));
  ASSERT_TRUE(tspfAllocObject(Tspf_Object(store(), kTspfPvrs), 1, kTspfPvrStride, 0, HWL_MODE_SHARED, &exist, &pvr,
                              &t->pvr[0].r));
  tspfUnlock();
  // A made-up handle small enough to compare exactly with the 32-bit words kept by steps and in
  // other_handle.
  const auto other = reinterpret_cast<HWL_HANDLE>(0x7700);
  steps::Entry e;

  EXPECT_EQ(HwlTspf_ConnectEx(&t->pid[0][0], HWL_SI, other, 1), 0);
  ASSERT_TRUE(steps::last("Si_SourceConnect", &e));
  EXPECT_EQ((std::vector<uint32_t>(e.words, e.words + 3)), (std::vector<uint32_t>{0x7700, HWL_TSPF, 0x100000}));
  EXPECT_EQ(Tspf_Pid(pid)->si_element, 0u) << "the element the stream interface answered";
  EXPECT_EQ(pid->other_type, uint32_t{HWL_SI});
  EXPECT_EQ(HwlTspf_Disconnect(&t->pid[0][0], HWL_SI, other), 0);
  EXPECT_EQ(steps::count("Si_SourceDisconnect"), 1u);
  // 127 stands for no element. It differs from 0, which is the valid element the connection
  // recorded above.
  EXPECT_EQ(Tspf_Pid(pid)->si_element, 127u);
  EXPECT_EQ(pid->other_type, 0u);
  EXPECT_EQ(HwlTspf_Disconnect(&t->pid[0][0], HWL_SI, other), 0) << "a filter not connected still goes through";
  // The count stays at 1: the second disconnect succeeds without asking the stream interface
  // again.
  EXPECT_EQ(steps::count("Si_SourceDisconnect"), 1u);

  // A refused connection records nothing; a PVR unit's disconnect asks with 3.
  EXPECT_EQ(HwlTspf_ConnectEx(&t->psi[0], HWL_VDC, other, 2), 7);
  EXPECT_EQ(psi->other_type, 0u);
  EXPECT_EQ(HwlTspf_ConnectEx(&t->pvr[0], 19, other, 0), 0);
  EXPECT_EQ(pvr->other_type, 19u);
  EXPECT_EQ(pvr->other_handle, 0x7700u) << "a unit without a feed filter only records the output";
  // This word follows the connection to type 19, going to 1 here and back to 0 on disconnect. The
  // attach test below sets it by hand to reach the same state.
  EXPECT_EQ(Tspf_Word(reinterpret_cast<uint8_t*>(pvr), 96), 1u);
  EXPECT_EQ(HwlTspf_Disconnect(&t->pvr[0], 19, other), 0);
  EXPECT_EQ(pvr->other_handle, 0u) << "disconnected";
  EXPECT_EQ(Tspf_Word(reinterpret_cast<uint8_t*>(pvr), 96), 0u);
  EXPECT_EQ(pvr->other_type, 0u);

  // Outputs of the two filter kinds; the instance, a pipe and a PVR unit have none.
  EXPECT_EQ(HwlTspf_SetFilterOutput(&t->pid[0][0], HWL_STREAM_TRANSPORT), 0);
  EXPECT_EQ(Tspf_Pid(pid)->field[kFieldPidType], kTspfPidTypeTransport);
  EXPECT_EQ(HwlTspf_SetFilterOutput(&t->pid[0][0], HWL_STREAM_PES), 0);
  EXPECT_EQ(Tspf_Pid(pid)->field[kFieldPidType], kTspfPidTypePes);
  // A section filter refuses in two ways: type 3 is a bad parameter, while the transport type gets
  // 25.
  EXPECT_EQ(HwlTspf_SetFilterOutput(&t->psi[0], 3), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlTspf_SetFilterOutput(&t->psi[0], HWL_STREAM_TRANSPORT), 25);
  for (HWL_HANDLE bad : {h, static_cast<HWL_HANDLE>(&t->pipe[0]), static_cast<HWL_HANDLE>(&t->pid[0][1])}) {
    EXPECT_EQ(HwlTspf_ConnectEx(bad, HWL_SI, other, 1), HWL_ERROR_INVALID_HANDLE);
    EXPECT_EQ(HwlTspf_Disconnect(bad, HWL_SI, other), HWL_ERROR_INVALID_HANDLE);
    EXPECT_EQ(HwlTspf_SetFilterOutput(bad, 1), HWL_ERROR_INVALID_HANDLE);
  }
  // A PVR unit takes connections but no filter output, so it is checked apart from the handles
  // that refuse all three calls.
  EXPECT_EQ(HwlTspf_SetFilterOutput(&t->pvr[0], 1), HWL_ERROR_INVALID_HANDLE);

  // The filters' stream-interface link.
  uint32_t index = 0;
  const uint32_t nine = 9;
  steps::output("Si_GetStreamBufferIndexFromHandle", 1, &nine, 4);
  // An answer of 16 from the connect counts as success, and the index is still fetched, here 9.
  steps::answer_once("Si_SourceConnect", 16);
  EXPECT_EQ(Tspf_SiSourceConnect(other, HWL_STREAM_TRANSPORT, &index), 0) << "already connected";
  EXPECT_EQ(index, 9u);
  // A failed disconnect passes its error on and leaves the index at 9. Only the successful one
  // after it sets 127.
  steps::answer_once("Si_SourceDisconnect", 5);
  EXPECT_EQ(Tspf_SiSourceDisconnect(context_, other, &index), 5);
  EXPECT_EQ(index, 9u);
  EXPECT_EQ(Tspf_SiSourceDisconnect(context_, other, &index), 0);
  EXPECT_EQ(index, 127u);

  ASSERT_TRUE(tspfLock());
  EXPECT_TRUE(tspfReleaseObject(pid, HwlTspfTag("_PID"), &t->pid[0][0].r));
  EXPECT_TRUE(tspfReleaseObject(psi, HwlTspfTag("_PSI"), &t->psi[0].r));
  // The refused release leaves the unit as it was, which is why the next call with the right tag
  // still succeeds.
  EXPECT_FALSE(tspfReleaseObject(pvr, HwlTspfTag("_PSI"), &t->pvr[0].r)) << "the tag must match";
  EXPECT_TRUE(tspfReleaseObject(pvr, HwlTspfTag("_PVR"), &t->pvr[0].r));
  tspfUnlock();
  EXPECT_EQ(pid->in_use, 0u) << "the kernel's clean-up freed it";
  EXPECT_EQ(HwlTspf_Close(h), 0);
}

TEST_F(TspfStore, AttachGivesAPvrUnitItsFeedAndCountsItsFilters) {
  HWL_HANDLE h = open_instance();
  TspfHandleTable* t = Tspf_Table(context_);
  // Each row holds what one allocation needs and receives the object it gets. The order matters,
  // because the PVR unit is later taken as made[2].
  struct Made {
    HwlTspfObjectHeader* first;
    uint32_t count, stride;
    TspfRecord* record;
    HwlTspfObjectHeader* object;
  } made[] = {
      {Tspf_Object(store(), Tspf_PidOffset(0, 0)), kTspfPidsPerPipe, kTspfPidStride, &t->pid[0][0].r, nullptr},
      {Tspf_Object(store(), kTspfPsis), kTspfPsiCount, kTspfPsiStride, &t->psi[0].r, nullptr},
      {Tspf_Object(store(), kTspfPvrs), 1, kTspfPvrStride, &t->pvr[0].r, nullptr},
      {Tspf_Object(store(), Tspf_ChkpOffset(0, 0)), kTspfChkpsPerPipe, kTspfChkpStride, &t->chkp[0][0].r, nullptr},
  };
  ASSERT_TRUE(tspfLock());
  for (Made& m : made) {
    uint32_t exist = 0;
    ASSERT_TRUE(tspfAllocObject(m.first, m.count, m.stride, 0, HWL_MODE_SHARED, &exist, &m.object, m.record));
  }
  tspfUnlock();
  HwlTspfObjectHeader* pvr = made[2].object;
  // The objects are allocated directly, so the link that the normal open would record has to be
  // set by hand. Attaching the section filter follows it to the PID filter.
  t->psi[0].parent = &t->pid[0][0];  // the section filter's open records its PID filter
  // The count is read from the store at each call, since every attach and detach can change it.
  auto attached = [&] { return Tspf_Word(reinterpret_cast<uint8_t*>(pvr), kTspfPvrAttachCount); };

  EXPECT_EQ(HwlTspf_Attach(&t->pid[0][0], &t->pvr[0]), 0);
  HwlTspfObjectHeader* feed = Tspf_Object(store(), Tspf_PidOffset(0, 31));
  EXPECT_EQ(feed->in_use, 1u);
  EXPECT_EQ(feed->mode, HWL_MODE_EXCLUSIVE);
  EXPECT_EQ(t->pvr[0].feed, &t->pid[0][31]);
  // Descriptor word 0 of a filter routed to PVR unit 0: PVR index 1 (bits
  // 26-27), PVR enable (bit 18), PUSI_EN (bit 31) off.
  auto route = [](uint32_t slot) { return tspfReadPidContext(0, slot, 0) & (3u << 26 | 1u << 18 | 1u << 31); };
  // The value is 0x04040000. The index field holds the unit number plus one, so unit 0 gives 1.
  // Bit 31 is in the mask but not here, so a comparison also proves it is off.
  constexpr uint32_t kRouted = 1u << 26 | 1u << 18;
  EXPECT_EQ(route(31), kRouted) << "the feed filter";
  EXPECT_EQ(Tspf_Pid(feed)->si_element, kTspfNoStreamBuffer);
  EXPECT_EQ(Tspf_Pid(feed)->field[kFieldPidType], kTspfPidTypeTransport);
  EXPECT_EQ(route(0), kRouted);
  EXPECT_EQ(attached(), 1u);

  // A section filter routes its parent; a PID filter with a secondary
  // filter routes that one; the feed is made once.
  EXPECT_EQ(HwlTspf_Attach(&t->psi[0], &t->pvr[0]), 0);
  EXPECT_EQ(route(0), kRouted);
  // The section filter's parent was already routed, yet the count rises. It counts attachments,
  // not distinct PID filters.
  EXPECT_EQ(attached(), 2u);
  HwlTspfObjectHeader* secondary = Tspf_Object(store(), Tspf_PidOffset(0, 5));
  // Slot 5 is marked in use without an allocation, so the test must clear the mark itself before
  // the objects are released.
  secondary->in_use = 1;
  t->pid[0][0].secondary = secondary;
  // A unit routed to the TS input's output connects it for each filter;
  // a refusal there refuses the attachment.
  Tspf_Word(reinterpret_cast<uint8_t*>(pvr), 96) = 1;
  pvr->other_handle = 0;
  EXPECT_EQ(HwlTspf_Attach(&t->pid[0][0], &t->pvr[0]), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(attached(), 2u) << "a refused attachment is not counted";
  // Routing comes before the connection, so this bit is set even though the attachment was
  // refused. The detach below clears it.
  EXPECT_EQ(tspfReadPidContext(0, 5, 0) & (1u << 6), 1u << 6) << "TS output bit of the secondary filter";
  Tspf_Word(reinterpret_cast<uint8_t*>(pvr), 96) = 0;
  EXPECT_EQ(HwlTspf_Detach(&t->pid[0][0], &t->pvr[0]), 0);
  EXPECT_EQ(tspfReadPidContext(0, 5, 0) & (3u << 26 | 1u << 18 | 1u << 6), 0u) << "the secondary filter taken off";
  EXPECT_EQ(route(0), kRouted) << "the filter itself stays";
  EXPECT_EQ(attached(), 1u);
  secondary->in_use = 0;
  EXPECT_EQ(feed->in_use, 1u) << "the detach keeps the feed";

  // Checkpoints take PID filters only.
  EXPECT_EQ(HwlTspf_Attach(&t->pid[0][0], &t->chkp[0][0]), 0);
  EXPECT_EQ(t->chkp[0][0].pid, &t->pid[0][0]);
  // The top byte 0x80 is bit 31 set with the slot number 0 beneath it. After the detach the whole
  // byte reads 0.
  EXPECT_EQ(chip::reg_peek(0x76D4) >> 24, 0x80u) << "armed on absolute slot 0";
  EXPECT_EQ(HwlTspf_Detach(&t->pid[0][0], &t->chkp[0][0]), 0);
  EXPECT_EQ(t->chkp[0][0].pid, nullptr);
  EXPECT_EQ(chip::reg_peek(0x76D4) >> 24, 0u);
  EXPECT_EQ(HwlTspf_Attach(&t->psi[0], &t->chkp[0][0]), 25);
  EXPECT_EQ(HwlTspf_Attach(&t->pid[0][0], &t->pid[0][31]), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(HwlTspf_Attach(h, &t->pvr[0]), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(HwlTspf_Attach(&t->pid[0][1], &t->pvr[0]), HWL_ERROR_INVALID_HANDLE) << "not in use";

  ASSERT_TRUE(tspfLock());
  for (Made& m : made) EXPECT_TRUE(tspfReleaseObject(m.object, m.object->tag, m.record));
  // The feed filter was allocated by the first attach, not by the loop over made, and no detach
  // frees it. It needs its own release before the instance closes.
  EXPECT_TRUE(tspfReleaseObject(feed, HwlTspfTag("_PID"), &t->pid[0][31].r));
  tspfUnlock();
  EXPECT_EQ(HwlTspf_Close(h), 0);
}

TEST_F(TspfStore, EveryObjectFindsItsHandleRecord) {
  HWL_HANDLE h = open_instance();
  const TspfHandleTable* t = Tspf_Table(context_);
  // Mostly high indexes are used, such as slot 31 or the eighth table, so that a wrong stride in
  // the search would land on another record.
  const uint32_t objects[] = {kTspfInstance,
                              Tspf_PipeOffset(3),
                              Tspf_PidOffset(2, 31),
                              Tspf_ChkpOffset(1, 5),
                              kTspfPsis + 31 * kTspfPsiStride,
                              kTspfPvrs + kTspfPvrStride,
                              kTspfAudioWa + kTspfAudioWaStride,
                              kTspfSubs + kTspfSubsStride,
                              kTspfSubs + kTspfSubsStride + kTspfTablInSubs + 7 * kTspfTablStride};
  for (uint32_t off : objects) {
    const HwlTspfObjectHeader* o = Tspf_Object(store(), off);
    const TspfRecord* r = tspfGetHandle(o);
    // The check is a round trip: from object to record, back through the record's pointer, and
    // again through the handle check.
    ASSERT_NE(r, nullptr) << off;
    EXPECT_EQ(r->object, o) << off;
    EXPECT_EQ(r->table, t);
    EXPECT_EQ(tspfGetObject(r), o) << "the record is a valid handle";
  }
  // An address must be the exact start of an object. Four bytes into one, or a part of the store
  // that holds no object, gives null.
  EXPECT_EQ(tspfGetHandle(Tspf_Object(store(), Tspf_PidOffset(0, 0) + 4)), nullptr);
  EXPECT_EQ(tspfGetHandle(Tspf_Object(store(), kTspfDescramblePids)), nullptr);
  EXPECT_EQ(HwlTspf_Close(h), 0);
}

using TspfEngine = TspfBoard;

TEST_F(TspfEngine, DataMemoryAccessAndClear) {
  Tspf_MceWriteData(0, 0x3FF, 0xA5);
  // 0x407 modulo 1024 is 7, so this store is read back at address 7.
  Tspf_MceWriteData(0, 0x400 + 7, 0x5A);  // addresses wrap at 1024
  EXPECT_EQ(Tspf_MceReadData(0, 0x3FF), 0xA5);
  EXPECT_EQ(Tspf_MceReadData(0, 7), 0x5A);
  const uint8_t bytes[3] = {1, 2, 3};
  Tspf_MceWriteDataString(0, 100, bytes, 3);
  EXPECT_EQ(chip::mce::data_byte(102), 3u);

  // The counter is reset so that the totals below cover the clear alone, not the writes above.
  chip::mce::reset_data_stores();
  Tspf_MceClearData(0);
  // This counts stores, not bytes: the clear makes 2177 of them, more than the 1024 bytes of
  // memory.
  EXPECT_EQ(chip::mce::data_stores(), 2176u + 1u);
  EXPECT_EQ(chip::mce::last_data_store(), 0x80000A00u);
  for (uint32_t a = 0; a < 1024; ++a) ASSERT_EQ(chip::mce::data_byte(a), 0u) << a;
}

TEST_F(TspfEngine, CodeLoadTakesItsAddressFromTheHeaderAndRoundsUp) {
  // 3 whole instructions and 5 bytes of a fourth, at address 0x2A5.
  std::vector<uint8_t> image = {0x00, 0x00, 0xFA, 0xA5};  // bits 3-7 of byte 2 are not address bits
  // 29 bytes are 3 * 8 + 5, and the total with the header is 33. The cast keeps the low byte, so
  // the sixteenth value, 0x110, becomes 0x10.
  for (int i = 0; i < 29; ++i) image.push_back(static_cast<uint8_t>(0x11 * (i + 1)));
  ASSERT_EQ(image.size(), 33u);
  EXPECT_TRUE(Tspf_MceLoadCode(0, image.data(), static_cast<uint32_t>(image.size())));
  EXPECT_EQ(chip::mce::last_load_address(), 0x2A5u);
  EXPECT_EQ(chip::mce::last_load_count(), 4u);
  // Padding to 36 bytes lets instruction() read the fourth instruction. It also states what is
  // expected on the chip: the three bytes that were not supplied are loaded as zeros.
  image.resize(4 + 32, 0);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(chip::mce::code_word(0x2A5 + i), instruction(image, i)) << i;
  EXPECT_EQ(chip::reg_peek(0x7A14) & 0xC0000000u, 0u) << "the load is closed";
}

TEST_F(TspfEngine, StartAndStopAndTheIdleSequence) {
  // This value differs from the 0xFFFFFFF3 expected below in bits 31, 1 and 0, so the check cannot
  // pass on what was already in the register.
  chip::reg_poke(0x3124, 0x7FFFFFF0u);
  Tspf_MceIdle(0);
  EXPECT_FALSE(chip::mce::running());
  EXPECT_EQ(chip::mce::code_word(0), kIdleFirstInstruction);
  // Address 0 holding the idle program only proves the load. This byte proves that the engine also
  // executed it before being stopped.
  EXPECT_EQ(chip::mce::data_byte(12), 0xFFu) << "the idle program ran";
  Tspf_MceStart(0);
  EXPECT_TRUE(chip::mce::running());
  for (uint32_t reg = 0x3124; reg <= 0x3130; reg += 4) EXPECT_EQ(chip::reg_peek(reg), 0xFFFFFFF3u) << reg;
  EXPECT_NE(VyrCore_ReadPllReg(0, 77) & (1u << 28), 0u);
  Tspf_MceStop(0);
  EXPECT_FALSE(chip::mce::running());
}

TEST_F(TspfEngine, AStopEndsWhenTheFifoNeverDrains) {
  Tspf_MceStart(0);
  // The two fields are left unequal, 5 from bit 9 and 9 from bit 18, so the FIFO never looks
  // drained. The stop must give up waiting, say so on the console and still halt the engine.
  chip::reg_poke(0x7A48, 5u << 9 | 9u << 18);
  Tspf_MceStop(0);
  EXPECT_FALSE(chip::mce::running());
  EXPECT_TRUE(console_.contains("MCE FIFO did not drain")) << console_.text();
}

TEST_F(TspfEngine, BusyWaitFollowsTheTimeStampAndEndsWhenItStops) {
  set_stamp(Stamp::kReal);
  // The stamp must be non-zero here, because a wait that reads 0 returns at once, as the last case
  // shows.
  const uint64_t before = FwHkdReadTimestamp(context_);
  ASSERT_NE(before, 0u) << "the board chose a time-stamping timer";
  // Each read after the first moves the manual clock by 1 us (27 ticks).
  set_stamp(Stamp::kAdvance);
  const uint64_t start_ns = pc::now_ns();
  Tspf_BusyWait(context_, 30);
  // The first read sets the start without moving the clock. The next 30 each add 1 us, which makes
  // 31 reads and 30000 ns.
  EXPECT_EQ(pc::now_ns() - start_ns, 30000u);
  EXPECT_EQ(stamp_reads(), 31u);
  set_stamp(Stamp::kReal);
  // 30 us at 27 ticks each is 810 ticks.
  EXPECT_GE(FwHkdReadTimestamp(context_) - before, 810u);

  set_stamp(Stamp::kStuck);
  Tspf_BusyWait(context_, 30);
  // One read sets the start, then this many reads without a change end the wait. Without that
  // limit a stopped timer would hang the caller.
  EXPECT_EQ(stamp_reads(), 1u + kTspfStuckStampReads);
  EXPECT_TRUE(console_.contains("time stamp stopped")) << console_.text();
  // set_stamp also zeroes the read counter, so each case counts from its own start.
  set_stamp(Stamp::kZero);
  Tspf_BusyWait(context_, 30);
  EXPECT_EQ(stamp_reads(), 1u);

  uint32_t s = 0, ms = 0, us = 0;
  // At 27 ticks per microsecond this is 3123456 us, which splits into 3 s, 123 ms and 456 us.
  Tspf_SplitTicks(uint64_t{27} * 3123456, &s, &ms, &us);
  EXPECT_EQ(s, 3u);
  EXPECT_EQ(ms, 123u);
  EXPECT_EQ(us, 456u);
}

}  // namespace
}  // namespace tspftest
