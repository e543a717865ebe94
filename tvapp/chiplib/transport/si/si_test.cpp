// The stream interface on the host board: instances shared by forked
// processes under their Names, with their stream elements; buffers and
// streaming on the chip model's stream controller; notifications from the
// model's writer; throttling; and the routing of the party components.
#include "tvapp/chiplib/fw/chip_board_testing.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/transport/si/si_src.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>
#include <thread>
#include <cmath>

#include "hwaccess/lld/strmif/lld_strmif.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/audio/fw_audio.h"
#include "platform/kernel/hostkernel.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_stream.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_testing.h"
#include "tvapp/chiplib/os/os_thread.h"
#include "tvapp/chiplib/os/os_wrappers.h"
#include "tvapp/chiplib/fw/hwl_process_testing.h"
#include "platform/testing/child.h"

// Which audio FIFO serves a party is the arbiter's (its own tests hold
// that): here the journal answers it, index 4 (none) unless scripted.
VYR_STANDIN(int, FwAfo_GetFifoIndex, (HwlProcessContext* context, FwAfoPair path, uint32_t* index)) {
  // The default goes in before the journal step, so an output scripted with steps::output
  // overwrites it. The path is recorded as two words, kind and sub, which makes index argument 3
  // counting from 0; a test that scripts the answer must name that position.
  if (index) *index = 4;
  return steps::step("FwAfo_GetFifoIndex", context, path.kind, path.sub, index);
}
// The mixer's source link: recorded, so that these tests' stand-in mixer
// handles stay apart from the mixer's own checks.
// The audio decoder's link, likewise: the FIFO input it names (4 when
// none) comes from the journal.
VYR_STANDIN(int, AdcSetConnect,
            (HWL_HANDLE adc, HWL_HANDLE si, uint32_t component, uint32_t connect, uint32_t* fifo_index)) {
  // As above, the default comes first and a scripted answer replaces it. Here fifo_index is
  // argument 4, counting from 0 at adc.
  if (fifo_index) *fifo_index = 4;
  return steps::step("AdcSetConnect", adc, si, component, connect, fifo_index);
}
VYR_STANDIN(int, AmSetConnect, (HWL_HANDLE am, uint32_t component, HWL_HANDLE party, uint32_t connect)) {
  return steps::step("AmSetConnect", am, component, party, connect);
}

// The audio processor's and the post-processing's links, as the party
// handles these tests hand the stream interface are stand-ins.
VYR_STANDIN(int, ApSetConnect, (HWL_HANDLE ap, uint32_t component, uint32_t connect)) {
  return steps::step("ApSetConnect", ap, component, connect);
}
VYR_STANDIN(int, Apr_Connect, (HWL_HANDLE apr, HWL_HANDLE si, uint32_t component, uint32_t connect)) {
  // Connects and disconnects both come through this one call, told apart by the connect word, so a
  // test that counts the steps sees two for a sink that was connected and then released.
  return steps::step("Apr_Connect", apr, si, component, connect);
}
// The video decoder's connect steps, for the tests' stand-in decoder
// handles: recorded in the journal (the decoder's own tests hold the real
// ones).
VYR_STANDIN(int, Vdc_Connect, (HWL_HANDLE vdc, uint32_t element_index)) {
  return steps::step("Vdc_Connect", vdc, element_index);
}
VYR_STANDIN(int, Vdc_Disconnect, (HWL_HANDLE vdc)) { return steps::step("Vdc_Disconnect", vdc); }
// The cipher engine's record of its input buffer, for the stand-in engine
// handles (the engine's own tests hold the real one).
VYR_STANDIN(int, IccCe_SetConnect, (HWL_HANDLE ce, HWL_HANDLE si, uint32_t component)) {
  return steps::step("IccCe_SetConnect", ce, si, component);
}

namespace {

uint32_t reg(uint32_t offset) { return VyrCore_ReadReg32(0, offset); }
// Routing fields are seven bits wide, enough for element indexes 0 to 127. With 33u << 8 written
// to 0x342C, field(0x342C, 8) gives 33 whatever the neighbouring fields hold.
uint32_t field(uint32_t offset, uint32_t shift) { return (reg(offset) >> shift) & 0x7F; }

// Fixture with one started board per test. The tests act through the handle functions and then
// look straight into the shared block, the process context and the registers, so a change to those
// records' layout or bookkeeping shows here even when the calls still return 0.
class SiBoard : public chiptest::ChipBoard {
 protected:
  void SetUp() override {
    // The journal is cleared here and again at the end of the set-up, so that steps recorded while
    // the board starts are not counted by a test's steps::count.
    steps::clear();
    // The board's own clock: the stream controller's stop handshake polls
    // it in milliseconds.
    ASSERT_NO_FATAL_FAILURE(start_board(vyrtest::MachineOptions()));
    // This is the block the processes share: an open made in a forked child changes the counts
    // seen through this pointer. What belongs to this process alone is under context_->si instead.
    block_ = Si_ChipBlock(context_->frame);
    Hwl_SetDebugLevel(context_, HWL_SI, 3, 0);
    chip::strmif::set_stop_handshake_delay(0);  // a write client stops at once
    steps::clear();
    console_.clear();
  }
  void TearDown() override {
    // Closing an instance does not give back the memory its buffers describe, so the fixture keeps
    // the pointers from video_buffer and frees them here, while the board is still up.
    for (void* b : video_) VyrCore_VideoMemFree(0, b);
    end_board();
  }
  HWL_HANDLE open(uint32_t name, uint32_t type, uint32_t mode = HWL_MODE_SHARED, uint32_t* existed = nullptr) {
    HWL_HANDLE h = nullptr;
    // Starts at 7, which is neither of the answers 0 and 1, so an open that leaves the word
    // unwritten cannot pass for a real answer. The check below is an EXPECT because gtest's ASSERT
    // macros cannot be used in a function that returns a value.
    uint32_t e = 7;
    EXPECT_EQ(HwlSi_Open(&h, context_, name, mode, &e, type), 0) << name;
    if (existed) *existed = e;
    return h;
  }
  static uint32_t element(HWL_HANDLE h, uint32_t k = 0) {
    // Both pointers are passed even when one index is wanted, as the call refuses a null one. 999
    // lies outside the range of elements, so an unwritten result stands out. On a FIFO the first
    // index is the write element and the second the read element.
    uint32_t a = 999, b = 999;
    EXPECT_EQ(HwlSi_GetStreamElementIndex(h, &a, &b), 0);
    return k ? b : a;
  }
  // A video-memory buffer: its description and CPU address.
  HWL_SI_BUFFER_INFO video_buffer(uint32_t bytes, int32_t notify, uint32_t continuous, uint8_t** cpu = nullptr) {
    uint32_t channel = 1, offset = 0;
    void* p = VyrCore_VideoMemAlloc(0, &channel, bytes, 128, &offset, 3);
    EXPECT_NE(p, nullptr);
    video_.push_back(p);
    if (cpu) *cpu = static_cast<uint8_t*>(p);
    // The description carries the video-memory offset, not the CPU address. The fields are
    // address, length, valid, continuous and notify position, where -1 means no position. Buffers
    // come out marked valid; a test that wants them filled or requeued first has to clear the mark
    // itself.
    return {offset, bytes, 1, continuous, notify};
  }

  ostest::ConsoleCapture console_;
  SiChipBlock* block_ = nullptr;
  std::vector<void*> video_;
};

// ---- A process of its own, driven through pipes --------------------------------------

void put(int fd, uint32_t v) { ASSERT_EQ(write(fd, &v, 4), 4); }
// A short read gives 0xDEAD, also at end of file when the other process has ended. A child that
// failed early therefore turns up as a wrong value in the parent's expectation and not as a wait
// without end.
uint32_t get(int fd) {
  uint32_t v = 0xDEAD;
  return read(fd, &v, 4) == 4 ? v : 0xDEAD;
}

// Runs body(context, commands in, answers out) in a forked child that has
// opened the chip as a process of its own.
class Process {
 public:
  using Body = int (*)(HwlProcessContext*, int in, int out);
  // Two pipes, one for each direction. Should either fail to open, pid_ stays -1 and both
  // descriptors stay -1, so the destructor has no child to wait for.
  explicit Process(Body body) {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) return;
    pid_ = vyrtest::start_child([&]() -> int {
      close(down[1]);
      close(up[0]);
      HwlProcessContext* c = chiptest::open_chip_as_own_process();
      // 100 is kept for a chip that did not open; a body reports its own failures with smaller
      // codes, and for those the chip is still closed in the ordinary way.
      int r = c ? body(c, down[0], up[1]) : 100;
      if (c && r < 100) HwlClose(c);
      // _exit ends the child without running the exit handlers and static destructors it inherited
      // from the test program through the fork.
      _exit(r);
    });
    // The parent drops its copies of the child's ends. While it held up[1] open, hear() could
    // never see end of file after the child's death and would block.
    close(down[0]);
    close(up[1]);
    in_ = up[0];
    out_ = down[1];
  }
  ~Process() {
    // A child still running is waited for first, and finish() has then already closed out_ and set
    // it to -1, so the descriptor is not closed a second time below.
    if (pid_ > 0) finish();
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
  }
  void tell(uint32_t v) { put(out_, v); }
  uint32_t hear() { return get(in_); }
  int finish() {
    // Closing the command pipe before the wait lets a child blocked in get() read end of file and
    // go on to its end; with the pipe still open, parent and child would wait for each other.
    if (out_ >= 0) close(out_), out_ = -1;
    const int s = vyrtest::wait_child(pid_);
    pid_ = -1;
    return s;
  }
  void kill_now() {
    // SIGKILL cannot be caught, so the child reaches neither its HwlSi_Close calls nor HwlClose,
    // and its opens are left standing in the shared block.
    kill(pid_, SIGKILL);
    finish();
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
};

// ---- Instances -------------------------------------------------------------------------

TEST_F(SiBoard, NamesGetTheirElementsAndAreSharedAcrossProcessesUntilTheLastClose) {
  uint32_t existed = 7;
  HWL_HANDLE tspf = open(124, HWL_SI_BUFFER_READ, HWL_MODE_SHARED, &existed);
  EXPECT_EQ(existed, 0u);
  EXPECT_EQ(element(tspf), 127u) << "the transport-stream processor relies on it";
  HWL_HANDLE fifo = open(1, HWL_SI_BUFFER_FIFO);
  // In these tests a Name's first element is the Name plus 3 when that one is free: Name 1 gives
  // 4, Name 124 gives 127. A FIFO takes the following element as well, here 5, for its read side.
  EXPECT_EQ(element(fifo, 0), 4u);
  EXPECT_EQ(element(fifo, 1), 5u);
  // Four elements count as in use on a board with no instance open. The READ instance adds one and
  // the FIFO two, hence 4 + 3.
  EXPECT_EQ(block_->elements_in_use, 4u + 3u);

  // A second process shares Name 124 and keeps element 127 when the first
  // process closes its instance.
  Process other([](HwlProcessContext* c, int in, int out) {
    HWL_HANDLE h = nullptr;
    uint32_t e = 7, a = 0, b = 0;
    if (HwlSi_Open(&h, c, 124, HWL_MODE_SHARED, &e, HWL_SI_BUFFER_READ) != 0) return 1;
    // The child sends what it found and then waits, so the parent's looks at the shared block fall
    // between known steps. The values the parent tells it are not examined; their arrival is the
    // signal.
    put(out, e);
    get(in);  // the first process has closed
    if (HwlSi_GetStreamElementIndex(h, &a, &b) != 0) return 2;
    put(out, a);
    get(in);  // the first process has looked
    return HwlSi_Close(h) == 0 ? 0 : 3;
  });
  EXPECT_EQ(other.hear(), 1u) << "bExist";
  // name_map leads from the public Name to the assigned name, which is the index of the object.
  // The count of 2 is one open in each process.
  EXPECT_EQ(block_->object[block_->name_map[124]].ref_count, 2u);
  EXPECT_EQ(HwlSi_Close(tspf), 0);
  // The object lives on in the other process, yet this process has given up its own reference, so
  // its handle is refused from here on.
  uint32_t bad = 0;
  EXPECT_EQ(HwlSi_GetBufferType(tspf, &bad), HWL_ERROR_INVALID_HANDLE) << "the handle no longer validates";
  other.tell(1);
  EXPECT_EQ(other.hear(), 127u);
  EXPECT_EQ(block_->element_used[127], 1u) << "the element stays with the open that holds it";
  EXPECT_EQ(block_->name_map[124], 124u) << "and the Name keeps its assigned name";
  other.tell(2);
  EXPECT_EQ(other.finish(), 0);
  EXPECT_EQ(block_->element_used[127], 0u);
  EXPECT_EQ(block_->name_map[124], 0u);
  // The child's close was the last one for Name 124 and returned one element; the two of the FIFO
  // are still held until its close below.
  EXPECT_EQ(block_->elements_in_use, 4u + 2u);
  EXPECT_EQ(HwlSi_Close(fifo), 0);
  EXPECT_EQ(block_->open_count, 0u);
}

// Shared opens of one Name in one process give back the same handle and count references, so every
// open needs its own close and the handle stays good until the last of them.
TEST_F(SiBoard, OpensInOneProcessShareTheHandleAndExclusiveOpensRefuseSharing) {
  uint32_t existed = 7;
  HWL_HANDLE a = open(9, HWL_SI_BUFFER_READ, HWL_MODE_SHARED, &existed);
  HWL_HANDLE b = open(9, HWL_SI_BUFFER_READ, HWL_MODE_SHARED, &existed);
  EXPECT_EQ(a, b);
  EXPECT_EQ(existed, 1u);
  EXPECT_EQ(HwlSi_Close(a), 0);
  uint32_t type = 0;
  EXPECT_EQ(HwlSi_GetBufferType(b, &type), 0) << "one reference is left";
  EXPECT_EQ(HwlSi_Close(b), 0);
  EXPECT_EQ(HwlSi_GetBufferType(b, &type), HWL_ERROR_INVALID_HANDLE);

  HWL_HANDLE x = open(3, HWL_SI_BUFFER_WRITE, HWL_MODE_EXCLUSIVE);
  // A non-null start value shows that a refused open writes null into the handle and does not just
  // leave it alone.
  HWL_HANDLE h = reinterpret_cast<HWL_HANDLE>(1);
  EXPECT_EQ(HwlSi_Open(&h, context_, 3, HWL_MODE_SHARED, &existed, HWL_SI_BUFFER_WRITE), HWL_ERROR_NOT_SHARED);
  EXPECT_EQ(h, nullptr);
  // Three argument checks follow: Name 129, mode 2 and buffer type 4. The Name has an error code
  // of its own, while a bad mode and a bad type share the general one.
  EXPECT_EQ(HwlSi_Open(&h, context_, 129, HWL_MODE_SHARED, &existed, 1), HWL_ERROR_INVALID_NAME);
  EXPECT_EQ(HwlSi_Open(&h, context_, 4, 2, &existed, 1), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlSi_Open(&h, context_, 4, 0, &existed, 4), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlSi_Close(x), 0);
}

TEST_F(SiBoard, AKilledProcessHasItsInstancesReleased) {
  Process doomed([](HwlProcessContext* c, int, int out) {
    HWL_HANDLE a = nullptr, b = nullptr;
    uint32_t e = 0;
    if (HwlSi_Open(&a, c, 20, HWL_MODE_EXCLUSIVE, &e, HWL_SI_BUFFER_FIFO) != 0) return 1;
    if (HwlSi_Open(&b, c, 21, HWL_MODE_SHARED, &e, HWL_SI_BUFFER_WRITE) != 0) return 2;
    put(out, 1);
    // Keeps both instances open until the parent's signal; the return after it is not reached in a
    // passing run.
    pause();
    return 3;
  });
  ASSERT_EQ(doomed.hear(), 1u);
  EXPECT_EQ(block_->open_count, 2u);
  // Name 20 as a FIFO holds two elements and Name 21 one. Name 21 cannot have the element at its
  // Name plus 3, since 24 is already the FIFO's read element.
  EXPECT_EQ(block_->elements_in_use, 4u + 3u);
  doomed.kill_now();
  // The counts are looked at after this call, which finds the killed process and releases what it
  // held. The exclusive open of Name 20 below would be refused if that open were still recorded.
  hk_reap_dead_processes();
  EXPECT_EQ(block_->open_count, 0u);
  EXPECT_EQ(block_->elements_in_use, 4u);
  EXPECT_EQ(block_->element_used[23], 0u);
  // The exclusive Name opens again.
  HWL_HANDLE again = open(20, HWL_SI_BUFFER_FIFO, HWL_MODE_EXCLUSIVE);
  EXPECT_EQ(element(again, 0), 23u);
  EXPECT_EQ(HwlSi_Close(again), 0);
}

// Opens under Name 0 are not shared with each other, even in shared mode: every one gets an
// assigned name and an element of its own. With 4 of the 128 elements in use from the start, 124
// opens fill the table.
TEST_F(SiBoard, The125thSingleElementOpenRunsOutOfElementsAndChangesNothing) {
  std::vector<HWL_HANDLE> open_ones;
  for (int i = 0; i < 124; ++i) open_ones.push_back(open(0, HWL_SI_BUFFER_READ));
  EXPECT_EQ(block_->elements_in_use, 128u);
  HWL_HANDLE h = nullptr;
  uint32_t existed = 0;
  EXPECT_EQ(HwlSi_Open(&h, context_, 0, HWL_MODE_SHARED, &existed, HWL_SI_BUFFER_READ), HWL_ERROR_OUT_OF_RESOURCE);
  EXPECT_EQ(block_->elements_in_use, 128u);
  EXPECT_EQ(block_->open_count, 124u);
  // The refused open kept no assigned name.
  uint32_t names = 0;
  for (uint32_t n : block_->name_used) names += n;
  EXPECT_EQ(names, 124u);
  for (HWL_HANDLE o : open_ones) EXPECT_EQ(HwlSi_Close(o), 0);
  EXPECT_EQ(block_->elements_in_use, 4u);
}

TEST_F(SiBoard, ARefusedReservationUndoesTheOpen) {
  // Every client slot of the stream interface's resources is taken.
  for (uint32_t id = 0; id < 128; ++id) ASSERT_EQ(VyrCore_HwResourceAlloc(0, HWL_SI, 0, 1000 + id), 0);
  HWL_HANDLE h = nullptr;
  uint32_t existed = 0;
  EXPECT_EQ(HwlSi_Open(&h, context_, 7, HWL_MODE_SHARED, &existed, HWL_SI_BUFFER_FIFO), HWL_ERROR_CORE_DRIVER);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(block_->open_count, 0u) << "the open is not counted";
  EXPECT_EQ(block_->elements_in_use, 4u);
  EXPECT_EQ(block_->name_map[7], 0u);
  EXPECT_EQ(block_->object[7].ref_count, 0u);
  EXPECT_EQ(context_->si.open_count, 0u);
  // One freed slot is enough for the same open to succeed, on the element it would have had at
  // first: 7 + 3 = 10. The clean-up at the end starts from id 1 because id 0's slot is given back
  // here.
  ASSERT_EQ(VyrCore_HwResourceFree(0, HWL_SI, 0, 1000), 0);
  h = open(7, HWL_SI_BUFFER_FIFO);
  EXPECT_EQ(element(h, 0), 10u);
  EXPECT_EQ(HwlSi_Close(h), 0);
  for (uint32_t id = 1; id < 128; ++id) VyrCore_HwResourceFree(0, HWL_SI, 0, 1000 + id);
}

TEST_F(SiBoard, TransformsPriorityAndAlignmentsAreKeptPerInstance) {
  HWL_HANDLE si = open(12, HWL_SI_BUFFER_READ);
  uint32_t v = 9;
  EXPECT_EQ(HwlSi_SetDataTransform(si, 3), HWL_SI_ERROR_TRANSFORM);
  ASSERT_EQ(HwlSi_SetDataTransform(si, HWL_SI_TRANSFORM_REVERSE), 0);
  EXPECT_EQ(context_->si.instance[12].config.reverse, 1u);
  ASSERT_EQ(HwlSi_GetDataTransform(si, &v), 0);
  EXPECT_EQ(v, HWL_SI_TRANSFORM_REVERSE);
  // The conversion's settings do not exist until the transform is chosen. They then belong to the
  // instance until its last close, so a pointer taken from src_settings must not be used after
  // that.
  EXPECT_EQ(context_->si.instance[12].src_settings, nullptr);
  ASSERT_EQ(HwlSi_SetDataTransform(si, HWL_SI_TRANSFORM_SRC), 0);
  EXPECT_EQ(context_->si.instance[12].config.reverse, 0u);
  const auto* src = static_cast<const SiSrcSettings*>(context_->si.instance[12].src_settings);
  ASSERT_NE(src, nullptr) << "the conversion's settings are made";
  EXPECT_EQ(src->channels, 2u);
  EXPECT_EQ(src->interpolate, 1u);
  EXPECT_EQ(src->filter, 1u);
  EXPECT_EQ(src->ibuffsize, 8192u);
  EXPECT_EQ(src->input_width, 16u);
  // The factor stays 0 until options with two rates are given; a start in this state is refused,
  // which the conversion tests hold.
  EXPECT_EQ(src->factor, 0.0);
  EXPECT_EQ(HwlSi_GetPriority(si, &v), 0);
  EXPECT_EQ(v, 1u) << "after open";
  EXPECT_EQ(HwlSi_SetPriority(si, 5), 0);
  EXPECT_EQ(HwlSi_GetPriority(si, &v), 0);
  EXPECT_EQ(v, 5u);
  uint32_t a = 0, b = 0;
  EXPECT_EQ(HwlSi_QueryAlignments(si, &a, &b), 0);
  EXPECT_EQ(a, 128u);
  EXPECT_EQ(b, 128u);
  EXPECT_EQ(HwlSi_QueryAlignments(si, &a, nullptr), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(HwlSi_GetBufferType(si, nullptr), HWL_ERROR_NULL_POINTER);
  // The null check of this call answers with a different code from the two above it, and callers
  // may tell them apart.
  EXPECT_EQ(HwlSi_GetStreamElementIndex(si, &a, nullptr), HWL_ERROR_INTERNAL);
  EXPECT_EQ(HwlSi_Close(si), 0);
  EXPECT_EQ(context_->si.instance[12].src_settings, nullptr) << "the last close drops the conversion";
  // This has to be looked at before the next call, which passes the closed handle on purpose and
  // so prints a lookup error of its own.
  EXPECT_FALSE(console_.contains("GetContexts: Invalid process instance, ERROR!\n"));
  EXPECT_EQ(HwlSi_SetPriority(si, 1), HWL_ERROR_INVALID_HANDLE);
  EXPECT_TRUE(console_.contains("HwlSi_SetPriority: GetContexts() failed, ERROR!\n")) << console_.text();
}

// ---- Streaming and notifications ---------------------------------------------------------

// Callbacks as the retrieval thread delivers them.
struct Calls {
  // Callbacks arrive on another thread than the test's, so additions to seen and the looks at its
  // size go through this lock.
  std::mutex lock;
  std::vector<std::pair<uint32_t, uint32_t>> seen;  // (side, count)
  size_t size() {
    std::lock_guard<std::mutex> g(lock);
    return seen.size();
  }
  // Returns as soon as at least n calls are there, so a test that means exactly n must check the
  // size afterwards. The lock is taken inside size(); holding it here as well would deadlock, as
  // std::mutex is not recursive. The default argument is evaluated at the call, which makes a
  // failure report name the test's line.
  bool wait_for(size_t n, std::source_location where = std::source_location::current()) {
    return vyrtest::wait_until([&] { return size() >= n; }, "the retrieval thread's callbacks",
                               [&] { return std::to_string(size()) + " calls of " + std::to_string(n); }, 0, where);
  }
};
// The callback's user value is a 32-bit word and has no room for a pointer, so the record is
// reached through this global. on_notify uses it without a check: set it before HwlSi_Notify, and
// set it to null after the instance is closed.
Calls* g_calls = nullptr;
void on_notify(void*, uint32_t side, uint32_t count, uint32_t user) {
  // A call with another user word is not recorded, so the tests' expected counts also prove that
  // the word given to HwlSi_Notify comes back unchanged.
  if (user != 0x5A) return;
  std::lock_guard<std::mutex> g(g_calls->lock);
  g_calls->seen.emplace_back(side, count);
}

class SiStreaming : public SiBoard {
 protected:
  // A ring of three 256-byte video-memory buffers with their interrupt
  // points half way (or none), on a WRITE instance fed by the
  // transport-stream processor.
  HWL_HANDLE ring(const int32_t (&points)[3]) {
    HWL_HANDLE si = open(2, HWL_SI_BUFFER_WRITE);
    // The order matters. The memory type must be known before buffers are appended, the buffers
    // must be in the chain before the last can be linked to the first, and a start is refused
    // until a source is connected.
    EXPECT_EQ(HwlSi_SetMemoryType(si, HWL_SI_MEMORY_VIDEO), 0);
    for (int i = 0; i < 3; ++i) buffers_[i] = video_buffer(256, points[i], 1, &cpu_[i]);
    EXPECT_EQ(HwlSi_AppendBuffer(si, 3, buffers_), 0);
    EXPECT_EQ(HwlSi_LinkBuffer(si, &buffers_[2], &buffers_[0]), 0);
    uint32_t e = 0;
    EXPECT_EQ(Si_SourceConnect(si, HWL_TSPF, HWL_TSPF_SI_POINT, &e), 0);
    EXPECT_EQ(e, element(si));
    return si;
  }
  // The model's writer puts 256 bytes of `fill` where the element stands.
  void write(uint32_t e, uint8_t fill) {
    std::vector<uint8_t> data(256, fill);
    // The write client only notes in raise4 which elements passed an interrupt point;
    // raise_interrupt_points then delivers them. Without the second call the data would land in
    // the buffer and no callback would follow. At 256 bytes a call, one write fills one buffer and
    // passes its point at 128 once.
    uint32_t raise4[4] = {};
    ASSERT_EQ(chip::strmif::write_client(e, data.data(), 256, raise4), 256u);
    chip::strmif::raise_interrupt_points(raise4);
  }
  HWL_SI_BUFFER_INFO buffers_[3];
  uint8_t* cpu_[3] = {};
  Calls calls_;
};

TEST_F(SiStreaming, ARingWrittenByTheModelCallsBackOncePerBufferInRingOrder) {
  g_calls = &calls_;
  HWL_HANDLE si = ring({128, 128, 128});
  EXPECT_EQ(HwlSi_Notify(si, on_notify, 0x5A), 0);
  ASSERT_EQ(HwlSi_Start(si), 0);
  const uint32_t e = element(si);
  for (int i = 0; i < 4; ++i) {
    write(e, static_cast<uint8_t>(0x10 + i));
    // Waiting after every block ties callback i + 1 to the block just written. The exact count is
    // checked after the loop, as wait_for would also accept more calls than asked for.
    ASSERT_TRUE(calls_.wait_for(static_cast<size_t>(i + 1))) << "callback " << i + 1;
  }
  ASSERT_EQ(calls_.seen.size(), 4u);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(calls_.seen[i].first, HWL_SI_BUFFER_WRITE);
    EXPECT_EQ(calls_.seen[i].second, i + 1) << "count i + 1 is buffer i mod 3";
  }
  // The writer went round the ring: buffer 0 holds the fourth block.
  EXPECT_EQ(cpu_[0][0], 0x13);
  EXPECT_EQ(cpu_[1][255], 0x11);
  EXPECT_EQ(cpu_[2][0], 0x12);
  // While the ring streams, a second start and a power-management step are both refused; a stop
  // makes the latter possible, and a repeated stop or a repeated disabling of the notification is
  // accepted.
  EXPECT_EQ(HwlSi_Start(si), HWL_SI_ERROR_ACTIVE);
  EXPECT_EQ(Si_PMControl(si), HWL_ERROR_STILL_STREAMING);
  EXPECT_EQ(HwlSi_Stop(si), 0);
  EXPECT_EQ(HwlSi_Stop(si), 0) << "already stopped";
  EXPECT_EQ(Si_PMControl(si), 0);
  EXPECT_EQ(HwlSi_Notify(si, nullptr, 0), 0);
  EXPECT_EQ(HwlSi_Notify(si, nullptr, 0), 0) << "disabled twice";
  EXPECT_EQ(HwlSi_Close(si), 0);
  g_calls = nullptr;
}

TEST_F(SiStreaming, AFifoThatAPostProcessorReadsStartsAndStops) {
  // The audio decoder's output FIFO: the decoder writes, a post-processor reads.
  HWL_HANDLE si = open(41, HWL_SI_BUFFER_FIFO);
  EXPECT_EQ(HwlSi_SetMemoryType(si, HWL_SI_MEMORY_VIDEO), 0);
  HWL_SI_BUFFER_INFO b = video_buffer(256, -1, 1);
  EXPECT_EQ(HwlSi_AppendBuffer(si, 1, &b), 0);
  uint32_t e = 0;
  ASSERT_EQ(Si_SourceConnect(si, HWL_TSPF, HWL_TSPF_SI_POINT, &e), 0);
  // A FIFO needs a party on both sides. The source alone is not enough, and taking the reader away
  // again later brings back the same refusal although the source is still connected.
  EXPECT_EQ(HwlSi_Start(si), HWL_ERROR_NOT_CONNECTED) << "nobody reads";
  // A party handle made by hand: the party's type goes in the top byte of a word whose place
  // depends on the party, word 0 here, word 4 for HWL_AP and word 5 for HWL_ADC. The second word
  // tells one post-processor from another.
  uint32_t apr[2] = {HWL_APR << 24, 0};
  ASSERT_EQ(HwlSi_Connect(si, HWL_APR, apr, 0), 0);
  EXPECT_EQ(HwlSi_Start(si), 0);
  EXPECT_EQ(HwlSi_Stop(si), 0);
  ASSERT_EQ(HwlSi_Disconnect(si, HWL_APR, apr), 0);
  EXPECT_EQ(HwlSi_Start(si), HWL_ERROR_NOT_CONNECTED);
  Si_SourceDisconnect(si);
  EXPECT_EQ(HwlSi_Close(si), 0);
}

TEST_F(SiStreaming, ABufferWithoutAPositionDoesNotStallTheOthers) {
  g_calls = &calls_;
  HWL_HANDLE si = ring({128, -1, 128});
  EXPECT_EQ(HwlSi_Notify(si, on_notify, 0x5A), 0);
  ASSERT_EQ(HwlSi_Start(si), 0);
  const uint32_t e = element(si);
  // Six blocks go twice round three buffers. The middle buffer has no interrupt point, so four of
  // the six raise a callback.
  for (int i = 0; i < 6; ++i) write(e, static_cast<uint8_t>(i));
  ASSERT_TRUE(calls_.wait_for(4));
  ASSERT_EQ(calls_.seen.size(), 4u) << "buffers 0 and 2, twice round";
  // The count still names the buffer: count - 1 modulo 3.
  const uint32_t buffers[4] = {0, 2, 0, 2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ((calls_.seen[i].second - 1) % 3, buffers[i]) << i;
  EXPECT_EQ(HwlSi_Stop(si), 0);
  EXPECT_EQ(HwlSi_Close(si), 0);
  g_calls = nullptr;
}

TEST_F(SiStreaming, BufferDescriptionsAreValidatedAndTheChainIsBounded) {
  HWL_HANDLE si = open(5, HWL_SI_BUFFER_READ);
  // The position 0x13FFFF is the last byte of a buffer of 0x140000 bytes and is accepted; the
  // length itself, tried further down, is one too far.
  HWL_SI_BUFFER_INFO b = {0, 0x140000, 1, 0, 0x13FFFF};
  EXPECT_EQ(HwlSi_AppendBuffer(si, 1, &b), HWL_SI_ERROR_MEMORY_TYPE) << "no memory type yet";
  uint32_t t = 0;
  EXPECT_EQ(HwlSi_GetMemoryType(si, &t), HWL_SI_ERROR_MEMORY_TYPE);
  ASSERT_EQ(HwlSi_SetMemoryType(si, HWL_SI_MEMORY_VIDEO), 0);
  EXPECT_EQ(HwlSi_AppendBuffer(si, 1, &b), 0) << "address 0 is a video-memory offset";
  // The type is fixed while buffers are in the chain, since their addresses were checked under the
  // rules of that type.
  EXPECT_EQ(HwlSi_SetMemoryType(si, HWL_SI_MEMORY_PROCESS), HWL_SI_ERROR_BUFFERS_ATTACHED);
  b.notify_position = 0x140000;
  EXPECT_EQ(HwlSi_AppendBuffer(si, 1, &b), HWL_SI_ERROR_BUFFER_INFO) << "a position at the length";
  b.notify_position = -1;
  b.address = 0x1000;
  // With the one buffer already there, 99 more fill the chain to its limit of 100. The
  // descriptions are all alike, so equal buffers are not refused. One more would make 101, the
  // number in the message.
  std::vector<HWL_SI_BUFFER_INFO> many(99, b);
  EXPECT_EQ(HwlSi_AppendBuffer(si, 99, many.data()), 0);
  EXPECT_EQ(HwlSi_AppendBuffer(si, 1, &b), HWL_ERROR_BAD_PARAMETER);
  EXPECT_TRUE(console_.contains("HwlSi_AppendBuffer: Cannot append 101 buffers, over the max of 100, ERROR!\n"))
      << console_.text();
  uint32_t count = 0;
  // A null description pointer asks for the count alone.
  EXPECT_EQ(HwlSi_GetBufferChain(si, &count, nullptr), 0);
  EXPECT_EQ(count, 100u);
  EXPECT_EQ(HwlSi_RemoveBuffer(si, 1, nullptr), 0) << "null removes all";
  EXPECT_EQ(HwlSi_GetBufferChain(si, &count, nullptr), 0);
  EXPECT_EQ(count, 0u);
  // A one-buffer ring.
  HWL_SI_BUFFER_INFO one = {0x2000, 512, 1, 1, -1};
  ASSERT_EQ(HwlSi_AppendBuffer(si, 1, &one), 0);
  ASSERT_EQ(HwlSi_LinkBuffer(si, &one, &one), 0);
  uint32_t linked = 0;
  HWL_SI_BUFFER_INFO next{};
  EXPECT_EQ(HwlSi_GetLinkedBuffer(si, &one, &linked, &next), 0);
  EXPECT_EQ(linked, 1u);
  EXPECT_EQ(next.address, 0x2000u);
  HWL_HANDLE sys = open(6, HWL_SI_BUFFER_READ);
  ASSERT_EQ(HwlSi_SetMemoryType(sys, HWL_SI_MEMORY_TRANSLATED), 0);
  // Address 0 is refused for translated memory, whereas in video memory, above, it is an ordinary
  // offset.
  HWL_SI_BUFFER_INFO zero = {0, 64, 1, 0, -1};
  EXPECT_EQ(HwlSi_AppendBuffer(sys, 1, &zero), HWL_SI_ERROR_BUFFER_INFO);
  EXPECT_EQ(HwlSi_Close(sys), 0);
  EXPECT_EQ(HwlSi_Close(si), 0);
}

TEST_F(SiStreaming, AFifoStartsItsWriteAndReadElementsWithLagAndThrottling) {
  HWL_HANDLE si = open(1, HWL_SI_BUFFER_FIFO);
  ASSERT_EQ(HwlSi_SetMemoryType(si, HWL_SI_MEMORY_VIDEO), 0);
  HWL_SI_BUFFER_INFO b[2] = {video_buffer(1024, -1, 1), video_buffer(1024, -1, 1)};
  ASSERT_EQ(HwlSi_AppendBuffer(si, 2, b), 0);
  ASSERT_EQ(HwlSi_SetFifoLag(si, 256), 0);
  // Given before the start, throttling is only stored in the instance's config; the start carries
  // it into the descriptors.
  ASSERT_EQ(Si_EnableThrottling(si, 3, 900, 0), 0);
  EXPECT_EQ(context_->si.instance[1].config.throttle_on, 1u) << "stored for the start";
  EXPECT_EQ(context_->si.instance[1].config.throttle_pipe, 3u);
  EXPECT_EQ(context_->si.instance[1].config.throttle_threshold, 900u);
  EXPECT_EQ(Si_EnableThrottling(si, 128, 900, 0), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(Si_EnableThrottling(si, 3, 0, 0), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlSi_Start(si), HWL_ERROR_NOT_CONNECTED);
  uint32_t e = 0;
  ASSERT_EQ(Si_SourceConnect(si, HWL_I2SI, 0, &e), 0);
  EXPECT_EQ(e, 4u);
  EXPECT_EQ(field(0x3420, 24), 4u);
  // On a FIFO the notification belongs to the read side, so it is refused while only the source is
  // connected.
  EXPECT_EQ(HwlSi_Notify(si, on_notify, 0), HWL_ERROR_NOT_CONNECTED) << "the read side has no party";
  uint32_t ap[8] = {0, 0, 0, 0, HWL_AP << 24, 0, 0, 0};
  ASSERT_EQ(HwlSi_Connect(si, HWL_AP, ap, HWL_AP_PRIMARY), 0);
  EXPECT_EQ(field(0x342C, 8), 5u);
  // All bits are set first, so that the two bits the start clears can be seen to change.
  VyrCore_WriteReg32(0, 0x3510, 0xFFFFFFFF);
  ASSERT_EQ(HwlSi_Start(si), 0);
  EXPECT_EQ(reg(0x3510) & (1u << 7 | 1u << 19), 0u) << "the I2S input's and the primary parser's clients";
  VyrSiElementConfig w{}, r{};
  // The start ties the two elements together: each active descriptor names the other element, 4
  // and 5.
  ASSERT_EQ(VyrCore_StreamGetActiveDescriptor(0, 4, &w), 0);
  ASSERT_EQ(VyrCore_StreamGetActiveDescriptor(0, 5, &r), 0);
  EXPECT_EQ(w.linked, 5u);
  EXPECT_EQ(r.linked, 4u);
  EXPECT_EQ(r.fifo_lag, 256u) << "the read element at the stored lag";
  uint32_t lag = 0;
  EXPECT_EQ(HwlSi_GetFifoLag(si, &lag), 0);
  EXPECT_EQ(lag, 256u);
  // The live descriptors' pull-mode word: threshold 0-23, pipe 24-26, enable 27.
  auto pull_word = [](uint32_t element) {
    uint32_t d[8] = {};
    EXPECT_EQ(VyrCore_StreamReadLiveDescriptor(0, element, d), 0);
    return d[7];
  };
  // The three parts do not overlap: 1u << 27 is the enable, 3u << 24 the pipe and 900, or 0x384,
  // the threshold, together 0x0B000384.
  EXPECT_EQ(pull_word(4), 1u << 27 | 3u << 24 | 900u) << "the throttling stored before the start";
  EXPECT_EQ(pull_word(5), 1u << 27 | 3u << 24 | 900u);
  // After the start throttling goes to both elements' descriptors at once.
  auto table_pull_word = [](uint32_t element, uint32_t d) {
    // This reads the descriptor in the element's table, not the live copy, and the mask keeps bits
    // 0 to 27, the pull-mode part of the word. 0xDEAD stands for a missing element or table and
    // matches none of the expected values.
    const SiElement* el = lld_strmif_element(element);
    return el && el->table ? reinterpret_cast<const uint32_t*>(el->table + d * VYR_SI_DESC_SLOT)[7] & 0x0FFFFFFFu
                           : 0xDEADu;
  };
  ASSERT_EQ(Si_EnableThrottling(si, 6, 1000, 0), 0);
  // Both descriptors of both elements must change. One left behind would bring back the old
  // setting when the element moves on to that buffer.
  for (uint32_t d = 0; d < 2; ++d) {
    EXPECT_EQ(table_pull_word(4, d), 1u << 27 | 6u << 24 | 1000u) << d;
    EXPECT_EQ(table_pull_word(5, d), 1u << 27 | 6u << 24 | 1000u) << d;
  }
  ASSERT_EQ(Si_DisableThrottling(si), 0);
  // Disabling clears the enable and the pipe and leaves the threshold field at its largest value,
  // 0xFFFFFF.
  EXPECT_EQ(table_pull_word(4, 1), 0xFFFFFFu);
  EXPECT_EQ(table_pull_word(5, 0), 0xFFFFFFu);
  // What the write element's client puts into the buffers, the read
  // element's client reads back from them.
  std::vector<uint8_t> in(1536), out(1536, 0);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 7 + 1);
  uint32_t raise4[4] = {};
  ASSERT_EQ(chip::strmif::write_client(4, in.data(), 1536, raise4), 1536u) << "round the two buffers";
  ASSERT_EQ(chip::strmif::read_client(5, out.data(), 1024, raise4), 1024u);
  EXPECT_TRUE(std::equal(in.begin() + 1024, in.end(), out.begin()))
      << "the ring's first buffer holds the wrapped bytes";
  EXPECT_TRUE(std::equal(in.begin() + 512, in.begin() + 1024, out.begin() + 512));
  EXPECT_EQ(HwlSi_Start(si), HWL_SI_ERROR_ACTIVE);
  uint32_t depth = 99;
  EXPECT_EQ(HwlSi_GetFifoDepth(si, &depth), 0);
  EXPECT_EQ(HwlSi_SetPointer(si, 0), HWL_SI_ERROR_BUFFER_TYPE);
  EXPECT_EQ(HwlSi_Stop(si), 0);
  // The sink is released with the handle it was connected with, and its routing field goes back to
  // 0; the source's field follows below.
  EXPECT_EQ(HwlSi_Disconnect(si, HWL_AP, ap), 0);
  EXPECT_EQ(field(0x342C, 8), 0u);
  EXPECT_EQ(Si_SourceDisconnect(si), 0);
  EXPECT_EQ(field(0x3420, 24), 0u);
  EXPECT_EQ(HwlSi_Close(si), 0);

  // A WRITE instance takes a start pointer up to its chain's length.
  HWL_HANDLE wr = open(2, HWL_SI_BUFFER_WRITE);
  ASSERT_EQ(HwlSi_SetMemoryType(wr, HWL_SI_MEMORY_VIDEO), 0);
  HWL_SI_BUFFER_INFO c[2] = {video_buffer(512, -1, 0), video_buffer(512, -1, 0)};
  ASSERT_EQ(HwlSi_AppendBuffer(wr, 2, c), 0);
  // The chain is 2 x 512 = 1024 bytes long and its end is still a valid pointer. Of the refused
  // values, 1028 is aligned and fails by the length alone, and 6 is within the chain and fails by
  // the alignment alone.
  EXPECT_EQ(HwlSi_SetPointer(wr, 1024), 0);
  EXPECT_EQ(HwlSi_SetPointer(wr, 1025), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlSi_SetPointer(wr, 1028), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlSi_SetPointer(wr, 6), HWL_ERROR_BAD_PARAMETER) << "not dword aligned";
  EXPECT_EQ(HwlSi_Close(wr), 0);
}

TEST_F(SiStreaming, RequeuesValidateBuffersAtOnceOnlyAfterTheFirstStart) {
  HWL_HANDLE si = open(3, HWL_SI_BUFFER_READ);
  ASSERT_EQ(HwlSi_SetMemoryType(si, HWL_SI_MEMORY_VIDEO), 0);
  uint8_t* cpu[3];
  HWL_SI_BUFFER_INFO b[3] = {video_buffer(256, 16, 0, &cpu[0]), video_buffer(256, -1, 0, &cpu[1]),
                             video_buffer(256, -1, 0, &cpu[2])};
  // Buffer 0 keeps the valid mark from video_buffer; the other two start without it and wait for a
  // requeue.
  b[1].valid = b[2].valid = 0;
  ASSERT_EQ(HwlSi_AppendBuffer(si, 3, b), 0);
  uint32_t linked = 9;
  HWL_SI_BUFFER_INFO next{};
  EXPECT_EQ(HwlSi_GetLinkedBuffer(si, &b[2], &linked, &next), 0);
  EXPECT_EQ(linked, 0u) << "a linear chain ends";
  uint32_t vdc[16] = {};
  vdc[1] = 1;
  vdc[15] = (1u << 24) + 0x30636456u;
  ASSERT_EQ(HwlSi_Connect(si, HWL_VDC, vdc, 0), 0);
  steps::Entry call{};
  ASSERT_TRUE(steps::last("Vdc_Connect", &call));
  EXPECT_EQ(call.words[1], element(si)) << "the decoder reads the instance's element";
  const uint32_t e = element(si);
  HWL_SI_BUFFER_INFO one = b[1];
  one.valid = 1;
  // Before the first start a requeue sets the mark in the chain and leaves the element alone. The
  // start then validates from buffer 0 as far as the marks reach, which takes last_validated from
  // -1 to 1.
  ASSERT_EQ(HwlSi_RequeueBuffer(si, 1, &one), 0);
  EXPECT_EQ(lld_strmif_element(e)->last_validated, -1) << "before the first start only the mark changes";
  ASSERT_EQ(HwlSi_Start(si), 0);
  EXPECT_EQ(lld_strmif_element(e)->last_validated, 1) << "the start validated buffers 0 and 1";
  HWL_SI_BUFFER_INFO continuous = b[2];
  continuous.continuous = 1;
  EXPECT_EQ(HwlSi_RequeueBuffer(si, 1, &continuous), HWL_ERROR_BAD_PARAMETER) << "a ring buffer is never requeued";
  // The description handed over still says valid = 0. The requeue itself is what makes the buffer
  // valid, so a caller need not set the field.
  ASSERT_EQ(HwlSi_RequeueBuffer(si, 1, &b[2]), 0);
  EXPECT_EQ(lld_strmif_element(e)->last_validated, 2) << "after the start at once";
  // No buffer in the chain has this address, so the requeue finds nothing to validate and refuses.
  HWL_SI_BUFFER_INFO unknown = {0x7000, 256, 1, 0, -1};
  EXPECT_EQ(HwlSi_RequeueBuffer(si, 1, &unknown), HWL_ERROR_BAD_PARAMETER);
  uint32_t pointer = 1;
  EXPECT_EQ(HwlSi_GetPointer(si, &pointer), 0);
  EXPECT_EQ(pointer, 0u) << "nothing has been read";
  EXPECT_EQ(HwlSi_CheckNotificationPoint(si, b[0], &pointer), 0);
  EXPECT_EQ(pointer, 0u) << "the first element has raised nothing";
  EXPECT_EQ(HwlSi_Pause(si), 0);
  EXPECT_EQ(HwlSi_Resume(si), 0);
  EXPECT_EQ(HwlSi_AppendBuffer(si, 1, &unknown), HWL_ERROR_SI_FAILED) << "while streaming";
  EXPECT_EQ(HwlSi_Stop(si), 0);
  EXPECT_EQ(HwlSi_Resume(si), HWL_SI_ERROR_ACTIVE) << "not streaming";
  EXPECT_EQ(HwlSi_GetPointer(si, &pointer), HWL_SI_ERROR_NOT_ACTIVE);
  // The fill comes after the stop. With four equal bytes in the word, the checks on the first and
  // the last byte do not depend on byte order.
  ASSERT_EQ(HwlSi_FillData(si, 0xA5A5A5A5u), 0);
  EXPECT_EQ(cpu[0][0], 0xA5);
  EXPECT_EQ(cpu[2][255], 0xA5);
  EXPECT_EQ(HwlSi_Flush(si, 0), 0);
  EXPECT_EQ(HwlSi_Disconnect(si, HWL_VDC, vdc), 0);
  EXPECT_EQ(steps::count("Vdc_Disconnect"), 1u);
  EXPECT_EQ(HwlSi_Start(si), HWL_ERROR_NOT_CONNECTED);
  EXPECT_EQ(HwlSi_Close(si), 0);
}

// A READ instance feeding the video decoder from memory: the buffers marked
// valid stream from the start, and the decoder's reader (the model's read
// client) reads back what was written into them. A ring of continuous
// buffers goes round and streams again after a stop; a linear chain ends.
TEST_F(SiStreaming, AReadChainStreamsFromItsStartToTheDecodersReader) {
  // The two cases use different Names, so the second starts on an instance with no history, and
  // the Name also shifts the test pattern.
  struct Case {
    uint32_t continuous;
    uint32_t name;
  };
  for (const Case k : {Case{1, 7}, Case{0, 8}}) {
    SCOPED_TRACE(k.continuous ? "continuous ring" : "linear chain");
    HWL_HANDLE si = open(k.name, HWL_SI_BUFFER_READ);
    ASSERT_EQ(HwlSi_SetMemoryType(si, HWL_SI_MEMORY_VIDEO), 0);
    uint8_t* cpu[2] = {};
    HWL_SI_BUFFER_INFO b[2] = {video_buffer(512, -1, k.continuous, &cpu[0]),
                               video_buffer(512, -1, k.continuous, &cpu[1])};
    std::vector<uint8_t> written(1024);
    for (size_t i = 0; i < written.size(); ++i) written[i] = static_cast<uint8_t>(i * 13 + k.name);
    std::memcpy(cpu[0], written.data(), 512);
    std::memcpy(cpu[1], written.data() + 512, 512);
    ASSERT_EQ(HwlSi_AppendBuffer(si, 2, b), 0);
    if (k.continuous) {
      ASSERT_EQ(HwlSi_LinkBuffer(si, &b[1], &b[0]), 0);
    }
    uint32_t vdc[16] = {};
    vdc[1] = 1;
    vdc[15] = (1u << 24) + 0x30636456u;
    ASSERT_EQ(HwlSi_Connect(si, HWL_VDC, vdc, 0), 0);
    ASSERT_EQ(HwlSi_Start(si), 0);
    const uint32_t e = element(si);
    // The result is cut down to what the client delivered, so an element that is stopped or at the
    // end of its chain shows as an empty vector.
    auto read = [e](uint32_t bytes) {
      std::vector<uint8_t> out(bytes, 0);
      uint32_t raise4[4] = {};
      out.resize(chip::strmif::read_client(e, out.data(), bytes, raise4));
      chip::strmif::raise_interrupt_points(raise4);
      return out;
    };
    EXPECT_EQ(read(1024), written) << "both buffers, in chain order";
    if (k.continuous) {
      const std::vector<uint8_t> first(written.begin(), written.begin() + 700);
      EXPECT_EQ(read(700), first) << "round the ring";
      uint32_t pointer = 0;
      EXPECT_EQ(HwlSi_GetPointer(si, &pointer), 0);
      // The pointer is a position in the ring and not a running total: 1024 + 700 bytes have been
      // read, and 1024 of them made up a full round.
      EXPECT_EQ(pointer, 700u);
      ASSERT_EQ(HwlSi_Stop(si), 0);
      EXPECT_TRUE(read(16).empty()) << "stopped";
      // The restart goes back to position 0. Going on from 700 would give different bytes at the
      // front of the next read.
      ASSERT_EQ(HwlSi_Start(si), 0);
      EXPECT_EQ(read(1024), written) << "a ring is never requeued: it streams again from its start";
    } else {
      EXPECT_TRUE(read(16).empty()) << "the chain ends after its last buffer";
    }
    EXPECT_EQ(HwlSi_Stop(si), 0);
    EXPECT_EQ(HwlSi_Disconnect(si, HWL_VDC, vdc), 0);
    EXPECT_EQ(HwlSi_Close(si), 0);
  }
}

TEST_F(SiStreaming, FifoPointersDepthAndDrainFollowTheElements) {
  HWL_HANDLE si = open(1, HWL_SI_BUFFER_FIFO);
  ASSERT_EQ(HwlSi_SetMemoryType(si, HWL_SI_MEMORY_VIDEO), 0);
  HWL_SI_BUFFER_INFO b[2] = {video_buffer(1024, 64, 1), video_buffer(1024, -1, 1)};
  ASSERT_EQ(HwlSi_AppendBuffer(si, 2, b), 0);
  // A buffer given after the first is placed but neither counted nor described.
  HWL_SI_BUFFER_INFO extra = {0x40000, 128, 1, 0, -1};
  ASSERT_EQ(HwlSi_InsertBuffer(si, &b[0], 1, &extra), 0);
  uint32_t count = 0;
  ASSERT_EQ(HwlSi_GetBufferChain(si, &count, nullptr), 0);
  EXPECT_EQ(count, 2u);
  // The count stayed at 2, so two descriptions are enough room. The walk finds the inserted buffer
  // in second place and ends before it gets to b[1].
  HWL_SI_BUFFER_INFO got[2] = {};
  ASSERT_EQ(HwlSi_GetBufferChain(si, &count, got), 0);
  EXPECT_EQ(got[1].address, extra.address) << "the chain runs through the inserted buffer";
  EXPECT_EQ(HwlSi_InsertBuffer(si, &b[1], 0, &extra), HWL_ERROR_BAD_PARAMETER);
  HWL_SI_BUFFER_INFO absent = {0x50000, 64, 1, 0, -1};
  EXPECT_EQ(HwlSi_InsertBuffer(si, &absent, 1, &extra), HWL_ERROR_INTERNAL);
  EXPECT_EQ(HwlSi_RemoveBuffer(si, 1, &extra), 0);
  // Asking for more buffers than are counted is refused as a whole; with two counted, three cannot
  // be removed.
  EXPECT_EQ(HwlSi_RemoveBuffer(si, 3, &b[0]), HWL_ERROR_INTERNAL) << "more than the chain holds";
  uint32_t rd = 0, wr = 0;
  EXPECT_EQ(HwlSi_GetFifoPointers(si, &rd, &wr), HWL_SI_ERROR_NOT_ACTIVE);
  EXPECT_EQ(HwlSi_SetFifoPointers(si, 2, 0), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlSi_DrainFifo(si, 1), HWL_SI_ERROR_NOT_ACTIVE);
  uint32_t e = 0;
  ASSERT_EQ(Si_SourceConnect(si, HWL_TSPF, HWL_TSPF_SI_POINT, &e), 0);
  uint32_t tspi[8] = {0, 0, 0, 0, HWL_TSPI << 24, 0, 0, 0};
  ASSERT_EQ(HwlSi_Connect(si, HWL_TSPI, tspi, HWL_TSPI_BM0), 0);
  ASSERT_EQ(HwlSi_Start(si), 0);
  EXPECT_EQ(HwlSi_SetFifoPointers(si, 0, 0), HWL_SI_ERROR_ACTIVE);
  std::vector<uint8_t> data(600, 0x3C);
  uint32_t raise4[4] = {};
  // Name 1 holds elements 4 and 5, written and read here directly. The pointers that follow are
  // byte positions: 600 for the writer and 200 for the reader.
  ASSERT_EQ(chip::strmif::write_client(4, data.data(), 600, raise4), 600u);
  ASSERT_EQ(chip::strmif::read_client(5, data.data(), 200, raise4), 200u);
  ASSERT_EQ(HwlSi_GetFifoPointers(si, &rd, &wr), 0);
  EXPECT_EQ(wr, 600u);
  EXPECT_EQ(rd, 200u);
  EXPECT_EQ(HwlSi_DrainFifo(si, 10), 0) << "the write element's depth field is not above the lag";
  EXPECT_EQ(HwlSi_Stop(si), 0);
  // The positions are where the elements start next.
  ASSERT_EQ(HwlSi_SetFifoPointers(si, 128, 256), 0);
  EXPECT_EQ(lld_strmif_element(4)->config.start_position, 256u);
  EXPECT_EQ(lld_strmif_element(5)->config.start_position, 128u);
  EXPECT_EQ(HwlSi_Disconnect(si, HWL_TSPI, tspi), 0);
  EXPECT_EQ(Si_SourceDisconnect(si), 0);
  EXPECT_EQ(HwlSi_Close(si), 0);
}

TEST_F(SiBoard, ACloseWhileBothSlotsOfASharedFifoAreConnectedIsRefused) {
  HWL_HANDLE si = open(11, HWL_SI_BUFFER_FIFO);
  HWL_HANDLE again = open(11, HWL_SI_BUFFER_FIFO);
  uint32_t e = 0;
  ASSERT_EQ(Si_SourceConnect(si, HWL_TSPF, HWL_TSPF_SI_POINT, &e), 0);
  uint32_t tspi[8] = {0, 0, 0, 0, HWL_TSPI << 24, 0, 0, 0};
  ASSERT_EQ(HwlSi_Connect(si, HWL_TSPI, tspi, HWL_TSPI_BM0), 0);
  // The refusal does not wait for the last reference: two opens are held here, and giving up one
  // is refused as long as source and sink are both connected. With the sink gone the closes go
  // through, though the source is still there.
  EXPECT_EQ(HwlSi_Close(again), HWL_ERROR_STILL_CONNECTED);
  EXPECT_EQ(HwlSi_Disconnect(si, HWL_TSPI, tspi), 0);
  EXPECT_EQ(HwlSi_Close(again), 0);
  EXPECT_EQ(HwlSi_Close(si), 0);
}

// ---- Connections ---------------------------------------------------------------------------

TEST_F(SiBoard, PartiesAreRoutedOntoTheirStreamElements) {
  // A transport-stream input's bus-master FIFO 0 reads a READ instance.
  HWL_HANDLE ts = open(30, HWL_SI_BUFFER_READ);
  const uint32_t e = element(ts);
  uint32_t tspi[8] = {0, 0, 0, 0, HWL_TSPI << 24, 0, 0, 0};
  // Both low bits are set beforehand, so that their clearing is visible: the connect clears bit 0,
  // and after the disconnect neither is set.
  VyrCore_WriteReg32(0, 0x7010, 0x3);
  EXPECT_EQ(HwlSi_SetBurstSize(ts, 8), HWL_ERROR_BAD_PARAMETER);
  // The code 7 is accepted and then lost, because the connect below puts the value back to 4. A
  // caller who wants another burst size has to set it after connecting.
  EXPECT_EQ(HwlSi_SetBurstSize(ts, 7), 0);
  ASSERT_EQ(HwlSi_Connect(ts, HWL_TSPI, tspi, HWL_TSPI_BM0), 0);
  EXPECT_EQ(field(0x3424, 16), e);
  EXPECT_EQ(reg(0x7010) & 1u, 0u);
  uint32_t burst = 0;
  EXPECT_EQ(HwlSi_GetBurstSize(ts, &burst), 0);
  EXPECT_EQ(burst, 4u) << "every connect sets the burst code back";
  EXPECT_EQ(HwlSi_Connect(ts, HWL_TSPI, tspi, HWL_TSPI_BM0), HWL_ERROR_STILL_CONNECTED);
  uint32_t wrong[8] = {};
  EXPECT_EQ(HwlSi_Connect(ts, HWL_AP, wrong, 2), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(HwlSi_Connect(ts, HWL_HDMI, tspi, 0), HWL_ERROR_INVALID_NAME);
  EXPECT_EQ(HwlSi_Disconnect(ts, HWL_VDC, tspi), 0) << "not connected: nothing changes";
  EXPECT_EQ(HwlSi_Disconnect(ts, HWL_TSPI, tspi), 0);
  EXPECT_EQ(reg(0x7010) & 3u, 0u);
  EXPECT_EQ(block_->object[block_->name_map[30]].party[0], 0u) << "the slot is empty again";

  // The audio processor's primary parser moves the element it held to the
  // FIFO field the audio FIFO choice gives.
  HWL_HANDLE pcm = open(40, HWL_SI_BUFFER_READ);
  const uint32_t p = element(pcm);
  // Element 33 is planted in the primary parser's field as if another instance were being played.
  // The connect may not drop it: it has to turn up in the field at bit 16, which the scripted
  // index 2 selects.
  VyrCore_WriteReg32(0, 0x342C, 33u << 8);
  uint32_t index = 2;
  steps::output("FwAfo_GetFifoIndex", 3, &index, sizeof index);
  uint32_t ap[8] = {0, 0, 0, 0, HWL_AP << 24, 0, 0, 0};
  ASSERT_EQ(HwlSi_Connect(pcm, HWL_AP, ap, HWL_AP_PRIMARY), 0);
  EXPECT_EQ(field(0x342C, 8), p);
  EXPECT_EQ(field(0x342C, 16), 33u);
  steps::Entry call{};
  ASSERT_TRUE(steps::last("FwAfo_GetFifoIndex", &call));
  // Words 1 and 2 are the kind and sub of the path that was asked for, as the context is word 0.
  EXPECT_EQ(call.words[1], 5u);
  EXPECT_EQ(call.words[2], 1u);
  ASSERT_TRUE(steps::last("ApSetConnect", &call));
  EXPECT_EQ(call.words[1], HWL_SI);
  EXPECT_EQ(call.words[2], 1u);

  // The transport-stream processor's source needs no register.
  HWL_HANDLE gc = open(124, HWL_SI_BUFFER_WRITE);
  // The six routing registers are read before and after, so a write to any of them by mistake
  // would show, not just a missing one.
  uint32_t before[6];
  const uint32_t routing[6] = {0x3420, 0x3424, 0x342C, 0x3430, 0x3504, 0x3518};
  for (int i = 0; i < 6; ++i) before[i] = reg(routing[i]);
  uint32_t got = 0;
  ASSERT_EQ(Si_SourceConnect(gc, HWL_TSPF, HWL_TSPF_SI_POINT, &got), 0);
  EXPECT_EQ(got, 127u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(reg(routing[i]), before[i]) << std::hex << routing[i];
  // A WRITE instance has no read side to give a sink, which is an error of the buffer type; a
  // decoder named as a source, below, is an error of the party's name.
  EXPECT_EQ(HwlSi_Connect(gc, HWL_AP, ap, HWL_AP_PRIMARY), HWL_SI_ERROR_BUFFER_TYPE);
  EXPECT_EQ(Si_SourceConnect(gc, HWL_VDC, 0, &got), HWL_ERROR_INVALID_NAME);

  // Two post-processing sinks at most.
  HWL_HANDLE pp = open(41, HWL_SI_BUFFER_FIFO);
  uint32_t apr[3][2] = {{HWL_APR << 24, 0}, {HWL_APR << 24, 1}, {HWL_APR << 24, 2}};
  EXPECT_EQ(HwlSi_Connect(pp, HWL_APR, apr[0], 0), 0);
  EXPECT_EQ(HwlSi_Connect(pp, HWL_APR, apr[0], 0), HWL_ERROR_STILL_CONNECTED);
  EXPECT_EQ(HwlSi_Connect(pp, HWL_APR, apr[1], 0), 0);
  EXPECT_EQ(HwlSi_Connect(pp, HWL_APR, apr[2], 0), HWL_ERROR_CONNECTION_POINT);
  // Four connects were tried and two recorded, so the refused ones, a sink already there and a
  // third one, did not get as far as the party's own step.
  EXPECT_EQ(steps::count("Apr_Connect"), 2u);
  EXPECT_EQ(HwlSi_Disconnect(pp, HWL_APR, apr[0]), 0);
  EXPECT_EQ(HwlSi_Disconnect(pp, HWL_APR, apr[1]), 0);
  EXPECT_EQ(steps::count("Apr_Connect"), 4u);
  // pcm still has its sink and gc its source. One connected slot does not hold up a close, unlike
  // the two of a shared FIFO.
  for (HWL_HANDLE h : {ts, pcm, gc, pp}) EXPECT_EQ(HwlSi_Close(h), 0);
}

TEST_F(SiBoard, SourcesAndSinksTakeTheirRoutingFieldsAndGiveThemBack) {
  // Several sources share a field: four rows lead to 0x3504 at bit 24 and two to 0x3420 at bit 24.
  // That is why the loop disconnects each source and sees the field at 0 before it takes the next
  // row.
  const struct {
    uint32_t type, point, reg, shift;
  } sources[] = {{HWL_HDMI, 0, 0x3420, 24},
                 {HWL_HDMI, 1, 0x3504, 24},
                 {HWL_ADC, 0, 0x3504, 24},
                 {HWL_ADC, 1, 0x3420, 24},
                 {HWL_I2SI, 2, 0x3504, 24},
                 {HWL_CE, 0, 0x3518, 0},
                 {HWL_AP, HWL_AP_PRIMARY, 0x3504, 24}};
  HWL_HANDLE si = open(50, HWL_SI_BUFFER_WRITE);
  const uint32_t e = element(si);
  for (const auto& c : sources) {
    uint32_t got = 0;
    ASSERT_EQ(Si_SourceConnect(si, c.type, c.point, &got), 0) << c.type << "/" << c.point;
    EXPECT_EQ(got, e);
    EXPECT_EQ(field(c.reg, c.shift), e) << c.type << "/" << c.point;
    EXPECT_EQ(Si_SourceDisconnect(si), 0);
    EXPECT_EQ(field(c.reg, c.shift), 0u) << c.type << "/" << c.point;
  }
  uint32_t got = 0;
  EXPECT_EQ(Si_SourceConnect(si, HWL_SMC, 1, &got), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(Si_SourceConnect(si, HWL_HDMI, 2, &got), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlSi_Close(si), 0);

  HWL_HANDLE sink = open(51, HWL_SI_BUFFER_FIFO);
  const uint32_t r = element(sink, 1);
  // The audio decoder names the FIFO input it took.
  uint32_t adc[8] = {0, 0, 0, 0, 0, HWL_ADC << 24, 0, 0};
  const uint32_t input = 2;
  // Argument 4 is fifo_index, so the decoder is made to answer input 2. The read element then goes
  // to 0x342C at bit 16, the same field the index 2 gives for the audio processor.
  steps::output("AdcSetConnect", 4, &input, sizeof input);
  ASSERT_EQ(HwlSi_Connect(sink, HWL_ADC, adc, 0), 0);
  EXPECT_EQ(field(0x342C, 16), r) << "the read element feeds the decoder's input 2";
  EXPECT_EQ(HwlSi_Disconnect(sink, HWL_ADC, adc), 0);
  EXPECT_EQ(field(0x342C, 16), 0u);
  uint32_t am[8] = {0, 0, 0, 0, HWL_AM << 24, 0, 0, 0};
  ASSERT_EQ(HwlSi_Connect(sink, HWL_AM, am, 1), 0);
  EXPECT_EQ(field(0x342C, 24), r);
  EXPECT_EQ(HwlSi_Disconnect(sink, HWL_AM, am), 0);
  EXPECT_EQ(field(0x342C, 24), 0u);
  // A refused party step keeps the slot's record.
  EXPECT_EQ(HwlSi_Connect(sink, HWL_AM, am, HWL_AM_SECONDARY), HWL_ERROR_CONNECTION_POINT);
  EXPECT_EQ(HwlSi_Connect(sink, HWL_AM, am, 1), HWL_ERROR_STILL_CONNECTED);
  EXPECT_EQ(HwlSi_Close(sink), 0);
  sink = open(52, HWL_SI_BUFFER_FIFO);
  const uint32_t r2 = element(sink, 1);
  uint32_t ce[4] = {0, 0, HWL_CE << 24, 0};
  ASSERT_EQ(HwlSi_Connect(sink, HWL_CE, ce, 0), 0);
  // As a sink the engine has the field at bit 8 of 0x3518; as a source, in the table above, it has
  // the one at bit 0.
  EXPECT_EQ(field(0x3518, 8), r2);
  steps::Entry call{};
  ASSERT_TRUE(steps::last("IccCe_SetConnect", &call));
  EXPECT_EQ(call.words[2], HWL_SI);
  EXPECT_EQ(HwlSi_Disconnect(sink, HWL_CE, ce), 0);
  EXPECT_EQ(field(0x3518, 8), 0u);
  EXPECT_EQ(HwlSi_Close(sink), 0);
}

// ---- Sample-rate conversion --------------------------------------------------------------

class SiConversion : public SiBoard {
 protected:
  // A READ instance with the conversion, played by the primary parser.
  HWL_HANDLE converter(uint32_t name) {
    HWL_HANDLE si = open(name, HWL_SI_BUFFER_READ);
    EXPECT_EQ(HwlSi_SetMemoryType(si, HWL_SI_MEMORY_VIDEO), 0);
    // Choosing the conversion creates the settings that the option calls need; on an instance
    // without it they return HWL_SI_ERROR_TRANSFORM.
    EXPECT_EQ(HwlSi_SetDataTransform(si, HWL_SI_TRANSFORM_SRC), 0);
    EXPECT_EQ(HwlSi_Connect(si, HWL_AP, ap_, HWL_AP_PRIMARY), 0);
    return si;
  }
  void release(HWL_HANDLE si) {
    EXPECT_EQ(HwlSi_Disconnect(si, HWL_AP, ap_), 0);
    EXPECT_EQ(HwlSi_Close(si), 0);
  }
  uint32_t ap_[8] = {0, 0, 0, 0, HWL_AP << 24, 0, 0, 0};
};

TEST_F(SiConversion, OptionsAreKeptPerFilterTypeAndAStartWithoutThemIsRefused) {
  HWL_HANDLE si = converter(20);
  // The fields are input rate, output rate, input width, output width and channels.
  const HwlSiTransformOptions o48{48000, 44100, 16, 16, 2};
  HwlSiTransformOptions got{};
  uint32_t bits = 0;
  EXPECT_EQ(HwlSi_SetInitTransformOptions(si, 3, &o48), HWL_ERROR_INTERNAL);
  EXPECT_TRUE(console_.contains("SetInitTransformOptions(SI): Invalid transform filter type, ERROR!\n"));
  // The large filter is turned down with a message while the call still returns 0, so the return
  // value alone does not tell a caller whether it took effect.
  EXPECT_EQ(HwlSi_SetInitTransformOptions(si, HWL_SI_SRC_LARGE, &o48), 0);
  EXPECT_TRUE(console_.contains("SetInitTransformOptions(SI): Not support Large Filtering for now, ERROR!\n"));
  EXPECT_EQ(HwlSi_SetInitTransformOptions(si, HWL_SI_SRC_LINEAR, &o48), 0);
  ASSERT_EQ(HwlSi_GetInitTransformOptions(si, &bits, &got), 0);
  // Choosing the conversion had already set the interpolate and filter bits. The call adds the
  // linear bit to them and clears nothing.
  EXPECT_EQ(bits, HWL_SI_SRC_INTERPOLATE | HWL_SI_SRC_LINEAR | HWL_SI_SRC_FILTER) << "set bits are kept";
  EXPECT_EQ(got.input_rate, 48000u);
  EXPECT_EQ(got.output_rate, 44100u);
  const auto* s = static_cast<const SiSrcSettings*>(context_->si.instance[20].src_settings);
  // The factor is output rate over input rate, here 0.91875; the change to 32000 and 48000 below
  // makes it 1.5.
  EXPECT_DOUBLE_EQ(s->factor, 44100.0 / 48000.0);
  const HwlSiTransformOptions o32{32000, 48000, 24, 16, 1};
  // A change updates the numbers at once and raises options_changed for the conversion thread. The
  // new options ask for one channel, but the channels given first stay in force.
  EXPECT_EQ(HwlSi_ModifyTransformOptions(si, &o32), 0);
  EXPECT_EQ(s->options_changed, 1u);
  EXPECT_DOUBLE_EQ(s->factor, 1.5);
  EXPECT_EQ(s->input_width, 24u);
  EXPECT_EQ(s->channels, 2u) << "a change keeps the channels";
  HWL_HANDLE plain = open(21, HWL_SI_BUFFER_READ);
  EXPECT_EQ(HwlSi_SetInitTransformOptions(plain, HWL_SI_SRC_FILTER, &o48), HWL_SI_ERROR_TRANSFORM);
  EXPECT_EQ(HwlSi_ModifyTransformOptions(plain, &o48), HWL_SI_ERROR_TRANSFORM);
  EXPECT_EQ(HwlSi_SetTransformBuffers(si, HWL_SI_MEMORY_VIDEO, 0, nullptr), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlSi_Close(plain), 0);
  release(si);

  // Options never set: the start is refused before anything divides.
  si = converter(22);
  HWL_SI_BUFFER_INFO data = video_buffer(1024, 0, 0);
  HWL_SI_BUFFER_INFO ring[3] = {video_buffer(512, 0, 0), video_buffer(512, 0, 0), video_buffer(512, 0, 0)};
  ASSERT_EQ(HwlSi_AppendBuffer(si, 1, &data), 0);
  ASSERT_EQ(HwlSi_SetTransformBuffers(si, HWL_SI_MEMORY_VIDEO, 3, ring), 0);
  console_.clear();
  // The start fails with the conversion already partly set up, so it has to undo its steps: no
  // thread may be left, no callback on the ring, and the instance must not count as active.
  EXPECT_EQ(HwlSi_Start(si), HWL_ERROR_INTERNAL);
  EXPECT_TRUE(console_.contains("HwlSi_Start: StartSRCProcessingThread() failed, ERROR!\n")) << console_.text();
  EXPECT_EQ(context_->si.conversion_thread, nullptr);
  EXPECT_EQ(context_->si.instance[22].callback, nullptr) << "the ring's notification is off again";
  uint32_t active = 9;
  EXPECT_EQ(HwlSi_IsActive(si, &active), 0);
  EXPECT_EQ(active, 0u);
  release(si);
}

TEST_F(SiConversion, AToneIsConvertedIntoTheRingTheReaderDrainsAndSilenceEndsABuffer) {
  HWL_HANDLE si = converter(23);
  const HwlSiTransformOptions o{48000, 44100, 16, 16, 2};
  ASSERT_EQ(HwlSi_SetInitTransformOptions(si, HWL_SI_SRC_FILTER | HWL_SI_SRC_INTERPOLATE, &o), 0);
  // Two data buffers of 1024 frames of a 1 kHz tone; a third stands for silence.
  uint8_t* cpu[2] = {};
  // 4096 bytes are 1024 frames of two 16-bit samples. The third buffer differs from the first two
  // in its position of -1.
  HWL_SI_BUFFER_INFO data[3] = {video_buffer(4096, 0, 0, &cpu[0]), video_buffer(4096, 0, 0, &cpu[1]),
                                video_buffer(4096, -1, 0)};
  for (int b = 0; b < 2; ++b) {
    auto* p = reinterpret_cast<int16_t*>(cpu[b]);
    // The phase runs on from the first buffer into the second through b * 1024 + i, so the join
    // adds no jump that would disturb the measured frequency. Both channels carry the same sample.
    for (int i = 0; i < 1024; ++i)
      p[2 * i] = p[2 * i + 1] =
          static_cast<int16_t>(std::lround(16000 * std::sin(2 * M_PI * 1000 * (b * 1024 + i) / 48000.0)));
  }
  ASSERT_EQ(HwlSi_AppendBuffer(si, 3, data), 0);
  uint8_t* out[3] = {};
  HWL_SI_BUFFER_INFO ring[3] = {video_buffer(1024, 1020, 0, &out[0]), video_buffer(1024, 1020, 0, &out[1]),
                                video_buffer(1024, 1020, 0, &out[2])};
  for (auto& r : ring) r.valid = 0;  // the conversion fills them first
  ASSERT_EQ(HwlSi_SetTransformBuffers(si, HWL_SI_MEMORY_VIDEO, 3, ring), 0);
  // The pattern makes sure that zeros found later were written by the conversion and were not just
  // lying in fresh memory.
  for (int b = 0; b < 3; ++b) std::memset(out[b], 0x55, 1024);
  ASSERT_EQ(HwlSi_Start(si), 0);
  for (int b = 0; b < 3; ++b) ASSERT_EQ(HwlSi_RequeueBuffer(si, 1, &data[b]), 0);
  // The reader drains what the conversion requeues: 2048 input frames come
  // out as about 1881 frames (17 of them the history's delay), then silence
  // to the end of that transform buffer.
  const uint32_t e = element(si);
  std::vector<int16_t> heard;
  vyrtest::WallBound bound("two rounds of the ring");
  // 2048 output frames are eight transform buffers of 256 frames. The tone's 1881 or so fill seven
  // of them (1792 frames) and about 89 frames of the eighth, and the silence makes up the rest.
  // The ring holds just 768 frames, so its buffers must be drained and refilled during the loop.
  while (heard.size() < 2 * 2048 && !bound.passed()) {
    std::vector<int16_t> chunk(512);
    uint32_t raise4[4] = {};
    const uint32_t got = chip::strmif::read_client(e, chunk.data(), 1024, raise4);
    chip::strmif::raise_interrupt_points(raise4);
    // The client counts bytes, so half of got is the number of 16-bit samples to keep.
    heard.insert(heard.end(), chunk.begin(), chunk.begin() + got / 2);
    if (!got) std::this_thread::yield();
  }
  ASSERT_GE(heard.size(), 2u * 2048) << "two rounds of the ring";
  EXPECT_EQ(HwlSi_Stop(si), 0);
  EXPECT_EQ(context_->si.conversion_thread, nullptr) << "the stop ends the thread";
  // The tone: 1 kHz at 44.1 kHz, at the filter's gain (0.845).
  int crossings = 0;
  size_t first = 0, last = 0;
  double power = 0;
  // The window of 1700 frames leaves out the start-up at the front and ends before the tone does,
  // so neither edge enters the measurement.
  for (size_t i = 100; i < 1800; ++i) {
    power += double(heard[2 * i]) * heard[2 * i];
    if (heard[2 * (i - 1)] < 0 && heard[2 * i] >= 0) {
      if (!crossings) first = i;
      last = i;
      ++crossings;
    }
  }
  // Between the first and the last rising crossing lie crossings - 1 whole periods. At 1 kHz and
  // 44.1 kHz a period is 44.1 frames, so the window holds about 38 of them.
  EXPECT_NEAR((crossings - 1) * 44100.0 / double(last - first), 1000.0, 5.0);
  // The root mean square over the window is compared with that of a full sine of amplitude 16000,
  // which is 16000 / sqrt(2).
  EXPECT_NEAR(std::sqrt(power / 1700) / (16000 / std::sqrt(2.0)), 0.845, 0.03);
  // After the tone, the silent buffer zeroes the rest of its transform buffer.
  size_t end = 1900;
  while (end > 0 && heard[2 * end] == 0 && heard[2 * end + 1] == 0) --end;
  // The scan goes back from frame 1900 over frames that are zero in both channels and stops at the
  // last sounding one, expected near 1881. Were the rest not zeroed, the pattern 0x55 would hold
  // it at 1900 and fail the second check.
  EXPECT_GT(end, 1850u);
  EXPECT_LT(end, 1900u);
  release(si);
}

// A process that closes the chip with a converting instance started: the
// close ends the conversion thread, which would go on converting through
// the freed process context. It runs as a process of its own, which takes
// the instance's records in its heap with it when it ends.
int close_the_chip_while_converting(void*) {
  // The return codes say how far the child got: 100 for a chip that did not open, 1 for the
  // set-up, 2 for the buffers and the start, 3 for a missing thread, 4 for the close and 5 for a
  // thread that outlived it.
  HwlProcessContext* c = chiptest::open_chip_as_own_process();
  if (!c) return 100;
  HWL_HANDLE si = nullptr;
  uint32_t existed = 0;
  uint32_t ap[8] = {0, 0, 0, 0, HWL_AP << 24, 0, 0, 0};
  const HwlSiTransformOptions o{48000, 44100, 16, 16, 2};
  if (HwlSi_Open(&si, c, 25, HWL_MODE_SHARED, &existed, HWL_SI_BUFFER_READ) != 0 ||
      HwlSi_SetMemoryType(si, HWL_SI_MEMORY_VIDEO) != 0 || HwlSi_SetDataTransform(si, HWL_SI_TRANSFORM_SRC) != 0 ||
      HwlSi_Connect(si, HWL_AP, ap, HWL_AP_PRIMARY) != 0 ||
      HwlSi_SetInitTransformOptions(si, HWL_SI_SRC_FILTER, &o) != 0)
    return 1;
  bool allocated = true;
  // Data buffers valid at the start; the ring's the conversion fills first.
  auto buffer = [&](uint32_t bytes, int32_t notify, uint32_t valid) {
    uint32_t channel = 1, offset = 0;
    // The flag gathers the results: after one failure the && skips further allocations, and the
    // single test below covers all five buffers.
    allocated = allocated && VyrCore_VideoMemAlloc(0, &channel, bytes, 128, &offset, 3);
    return HWL_SI_BUFFER_INFO{offset, bytes, valid, 0, notify};
  };
  HWL_SI_BUFFER_INFO data[2] = {buffer(4096, 0, 1), buffer(4096, 0, 1)};
  HWL_SI_BUFFER_INFO ring[3] = {buffer(1024, 1020, 0), buffer(1024, 1020, 0), buffer(1024, 1020, 0)};
  if (!allocated || HwlSi_AppendBuffer(si, 2, data) != 0 ||
      HwlSi_SetTransformBuffers(si, HWL_SI_MEMORY_VIDEO, 3, ring) != 0 || HwlSi_Start(si) != 0 ||
      HwlSi_RequeueBuffer(si, 1, &data[0]) != 0)
    return 2;
  // The entry is fetched before the close, because the thread's record hangs on the process
  // context, which is gone afterwards. Tasks can still be counted by their entry function then.
  const VyrCore_TaskEntry conversion = VyrCore_HostTaskEntry(c->si.conversion_thread);
  if (!conversion || VyrCore_HostTaskCount(conversion) != 1) return 3;
  if (HwlClose(c) != 0 || HwlProcessContextTable[0]) return 4;
  return VyrCore_HostTaskCount(conversion) == 0 ? 0 : 5;
}

TEST_F(SiConversion, TheChipsLastCloseEndsTheConversionOfAStartedInstance) {
  EXPECT_EQ(vyrtest::run_in_child(close_the_chip_while_converting, nullptr, vyrtest::wait_bound_seconds()), 0);
}

// Atomic because the callback that counts runs on a different thread from the test's loop that
// reads it.
std::atomic<int> g_converted{0};
void on_converted(void*, uint32_t side, uint32_t count, uint32_t user) {
  // Calls with another side, count or user word are left out, so the waits below time out if a
  // converted buffer is reported in any other form.
  if (side == 1 && count == 1 && user == 0x77) ++g_converted;
}

TEST_F(SiConversion, OptionsChangedWhileRunningApplyAtTheNextBlock) {
  HWL_HANDLE si = converter(24);
  const HwlSiTransformOptions same{48000, 48000, 16, 16, 2};
  ASSERT_EQ(HwlSi_SetInitTransformOptions(si, HWL_SI_SRC_FILTER, &same), 0);
  HWL_SI_BUFFER_INFO data[2] = {video_buffer(4096, 0, 0), video_buffer(4096, 0, 0)};
  ASSERT_EQ(HwlSi_AppendBuffer(si, 2, data), 0);
  HWL_SI_BUFFER_INFO ring[3] = {video_buffer(1024, 1020, 0), video_buffer(1024, 1020, 0), video_buffer(1024, 1020, 0)};
  for (auto& r : ring) r.valid = 0;
  ASSERT_EQ(HwlSi_SetTransformBuffers(si, HWL_SI_MEMORY_VIDEO, 3, ring), 0);
  g_converted = 0;
  ASSERT_EQ(HwlSi_Notify(si, on_converted, 0x77), 0);
  ASSERT_EQ(HwlSi_Start(si), 0);
  const uint32_t e = element(si);
  // The test has to play the reader here. At factor 1 a data buffer gives 1024 frames and the ring
  // holds 3 x 256 = 768, so the conversion could not finish even one buffer undrained. The result
  // is false when the time bound passed first.
  auto drain_until = [&](int converted) {
    vyrtest::WallBound bound("the converted buffers");
    while (g_converted < converted && !bound.passed()) {
      std::vector<uint8_t> chunk(1024);
      uint32_t raise4[4] = {};
      if (!chip::strmif::read_client(e, chunk.data(), 1024, raise4)) std::this_thread::yield();
      chip::strmif::raise_interrupt_points(raise4);
    }
    return g_converted >= converted;
  };
  const auto* s = static_cast<const SiSrcSettings*>(context_->si.instance[24].src_settings);
  ASSERT_EQ(HwlSi_RequeueBuffer(si, 1, &data[0]), 0);
  ASSERT_TRUE(drain_until(1)) << "the producer hears of the converted buffer";
  // The room is the block's frames times the factor, plus 2: 1024 x 1 + 2 at equal rates, and 1024
  // x 0.5 + 2 = 514 after the change to half the rate.
  EXPECT_EQ(s->output_room, 1024u + 2);
  EXPECT_EQ(s->first_block, 0u);
  const HwlSiTransformOptions half{48000, 24000, 16, 16, 2};
  ASSERT_EQ(HwlSi_ModifyTransformOptions(si, &half), 0);
  // The thread looks at the change at the top of its round, also without
  // data; a block queued after it took the change runs at the new factor.
  vyrtest::wait_until([&] { return __atomic_load_n(&s->options_changed, __ATOMIC_ACQUIRE) == 0; },
                      "the thread's take of the change");
  // wait_until's result is not used above, so this check is what fails the test when the thread
  // never takes the change.
  EXPECT_EQ(__atomic_load_n(&s->options_changed, __ATOMIC_ACQUIRE), 0u) << "the thread took the change";
  ASSERT_EQ(HwlSi_RequeueBuffer(si, 1, &data[1]), 0);
  ASSERT_TRUE(drain_until(2));
  EXPECT_EQ(s->output_room, 512u + 2) << "the next block ran at the new factor";
  // Both data buffers are converted by now, so the stop meets a thread that is waiting for work;
  // it must wake and end it, not wait for another buffer.
  EXPECT_EQ(HwlSi_Stop(si), 0);
  EXPECT_EQ(context_->si.conversion_thread, nullptr) << "a stop while the thread waits ends it";
  release(si);
}

}  // namespace
