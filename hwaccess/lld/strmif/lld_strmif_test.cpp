// The stream-interface engine through the device node (ioctl 0x26), on the
// chip model's stream controller and the manual clock.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hwaccess/lld/strmif/lld_strmif.h"
#include "hwaccess/testing/device_testing.h"
#include "hwaccess/testing/test_machine.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "hwaccess/uapi/vyr_mem_records.h"
#include "hwaccess/uapi/vyr_strmif.h"
#include "platform/board/board.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/clock/clock.h"
#include "platform/devnode/devnode.h"
#include "platform/kernel/hostkernel.h"
#include "platform/shared/shared.h"
#include "platform/testing/wait.h"

namespace {

using vyrtest::kio;

constexpr const char* kDev = "/dev/hwaccess0";
constexpr uint64_t kMs = 1000000ull;
constexpr uint32_t kBuf = 1024;  // bytes per buffer of the test rings

using Entries = std::vector<VyrSiBufferEntry>;

VyrSiElementConfig config(uint32_t burst_code = 4) {
  VyrSiElementConfig c{};
  c.linked = VYR_SI_NO_LINK;
  c.burst_code = burst_code;
  return c;
}

// A write element (C2S) starts at once.
VyrSiElementConfig writer() {
  VyrSiElementConfig c = config();
  c.direction = 1;
  return c;
}

// A list of buffers at bus addresses, with its end entry.
Entries bus_list(const std::vector<uint32_t>& addresses, uint32_t length = kBuf) {
  Entries l;
  for (uint32_t a : addresses) {
    l.push_back({a, length, static_cast<int32_t>(l.size()), VYR_SI_MEM_BUS, 0, VYR_SI_NO_INT_POINT, 1});
  }
  l.push_back({0, 0, -1, 0, 0, 0, 1});
  return l;
}

class Strmif : public vyrtest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::boot_with_video_memory(manual_clock());
    if (HasFatalFailure()) return;
    ASSERT_EQ(request(VYR_SI_CONTROL_INITIALIZE).result, 0u);
    hk_log_clear();
  }
  void TearDown() override {
    if (fd_ >= 0) {
      for (uint32_t e = 0; e < VYR_SI_ELEMENTS; ++e) request(VYR_SI_ELEMENT_CLEANUP, e);
    }
    DeviceTest::TearDown();
  }

  // One request; `fill` sets its fields.
  template <class F>
  VyrSiRequest request(uint32_t sub, uint32_t element, F fill, int* ioctl_answer = nullptr) {
    VyrSiRequest r{};
    r.sub_command = sub;
    r.element = element;
    fill(r);
    int a = kio(fd_, VYRHWIOC_STRMIF, &r);
    if (ioctl_answer) *ioctl_answer = a;
    return r;
  }
  VyrSiRequest request(uint32_t sub, uint32_t element = 0) {
    return request(sub, element, [](VyrSiRequest&) {});
  }
  uint32_t args(uint32_t sub, uint32_t element, uint32_t a8, uint32_t a12 = 0, uint32_t a16 = 0, uint32_t a20 = 0) {
    return request(sub, element,
                   [&](VyrSiRequest& r) {
                     r.arg8 = a8;
                     r.arg12 = a12;
                     r.arg16 = a16;
                     r.arg20 = a20;
                   })
        .result;
  }
  VyrSiRequest setup(uint32_t e, VyrSiElementConfig c, Entries& list, uint32_t length = 0) {
    return request(VYR_SI_ELEMENT_INITIALIZE, e, [&](VyrSiRequest& r) {
      r.config = c;
      r.user_pointer = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(list.data()));
      r.user_length = length ? length : static_cast<uint32_t>(list.size() * sizeof(VyrSiBufferEntry));
    });
  }
  // A block of video memory: its offset, which is its bus address.
  uint32_t vidmem(uint32_t size) {
    vyrhw_vidmem_op op{};
    op.op = VYRHW_VIDMEM_ALLOC;
    op.a = 1;
    op.b = size;
    op.c = 128;
    op.e = 3;
    EXPECT_EQ(kio(fd_, VYRHWIOC_VIDMEM, &op), 0);
    EXPECT_NE(op.result, 0u);
    return op.d;
  }
  // A ring of `n` video-memory buffers of kBuf bytes.
  Entries ring(uint32_t n) {
    std::vector<uint32_t> a;
    for (uint32_t i = 0; i < n; ++i) a.push_back(vidmem(kBuf));
    return bus_list(a);
  }
  static const uint32_t* table(uint32_t e, uint32_t j) {
    const SiElement* el = lld_strmif_element(e);
    return reinterpret_cast<const uint32_t*>(el->table + j * VYR_SI_DESC_SLOT);
  }
  static std::vector<uint32_t> live(uint32_t e) {
    std::vector<uint32_t> d(8);
    chip::strmif::live(e, d.data());
    return d;
  }
  static bool enabled(uint32_t e) { return (chip::reg_peek(VyrSiEnableReg(e)) & VyrSiElementBit(e)) != 0; }
  static uint32_t state(uint32_t e) { return lld_strmif_element(e)->config.state; }
  static std::string log() {
    std::vector<char> buf(1 << 16);
    size_t n = hk_log_read(buf.data(), buf.size());
    return std::string(buf.data(), n);
  }
};

// ---- Refusals -----------------------------------------------------------------------

TEST_F(Strmif, BadElementsListsAndIndexesAnswerTwo) {
  Entries good = ring(3);
  ASSERT_EQ(setup(5, config(), good).result, 0u);
  // Element numbers above 127, for every element-bound sub-command.
  for (uint32_t sub : {3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 16u, 17u, 19u, 20u, 21u, 22u}) {
    Entries l = ring(1);
    VyrSiRequest r = request(sub, 128, [&](VyrSiRequest& q) {
      q.config = config();
      q.user_pointer = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(l.data()));
      q.user_length = 56;
    });
    EXPECT_EQ(r.result, 2u) << "sub-command " << sub;
  }
  // Burst code 8; an entry 3 indexed 4; a kind-2 address off 16 bytes.
  Entries four = ring(4);
  EXPECT_EQ(setup(6, config(8), four).result, 2u);
  four[3].index = 4;
  EXPECT_EQ(setup(6, config(), four).result, 2u);
  four[3].index = 3;
  four[1].address += 8;
  EXPECT_EQ(setup(6, config(), four).result, 2u);
  // 512 entries without an end entry come as 28 x 513 bytes, past the staging area.
  Entries long_list(513);
  for (uint32_t i = 0; i < 513; ++i) long_list[i] = {0x100000u + 1024 * i, 1024, static_cast<int32_t>(i), 2, 0, 0, 1};
  EXPECT_EQ(setup(6, config(), long_list, 28 * 513).result, 2u);
  // A list that does not end inside its length, and lists too short to end.
  EXPECT_EQ(setup(6, config(), long_list, 28 * 512).result, 2u);
  EXPECT_EQ(setup(6, config(), good, 27).result, 2u);
  EXPECT_EQ(lld_strmif_element(6)->table, nullptr) << "nothing was set up";
  // Status arrays beyond 2048 bytes.
  std::vector<uint32_t> status(600);
  EXPECT_EQ(request(VYR_SI_GET_BUFFER_STATUS, 5,
                    [&](VyrSiRequest& r) {
                      r.user_pointer = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(status.data()));
                      r.user_length = 2049;
                    })
                .result,
            2u);
  // Buffer indexes and lengths outside the element.
  EXPECT_EQ(args(VYR_SI_BUFFER_VALIDATE, 5, 3), 2u);
  EXPECT_EQ(args(VYR_SI_SET_INTERRUPT_POINT, 5, 3, 0), 2u);
  EXPECT_EQ(args(VYR_SI_RESET_INTERRUPT_POINT, 5, 0, 3, 0), 2u);
  EXPECT_EQ(args(VYR_SI_ALIGN_DATA_BLOCK, 5, 3, 16, 0), 2u);
  EXPECT_EQ(args(VYR_SI_ALIGN_DATA_BLOCK, 5, 0, kBuf + 1, 0), 2u);
  EXPECT_EQ(request(VYR_SI_BUFFER_SPLIT, 5,
                    [](VyrSiRequest& r) {
                      r.arg20 = 3;
                      r.arg24 = 1;
                    })
                .result,
            2u);
  EXPECT_EQ(request(VYR_SI_BUFFER_SPLIT, 5,
                    [](VyrSiRequest& r) {
                      r.arg20 = 1;
                      r.arg24 = 0;
                    })
                .result,
            2u)
      << "no split to undo";
  // An unknown sub-command: the ioctl answers 2.
  int answer = 0;
  request(23, 0, [](VyrSiRequest&) {}, &answer);
  EXPECT_EQ(answer, 2);
  EXPECT_NE(log().find(" - lld_strmif :: INVALID operation code 23! -\n"), std::string::npos);
}

TEST_F(Strmif, SettingUpAgainGivesBackWhatTheElementHeld) {
  const size_t arena = hs::arena_bytes_in_use();
  Entries a = ring(3);
  ASSERT_EQ(setup(7, config(), a).result, 0u);
  const size_t one = hs::arena_bytes_in_use();
  EXPECT_GT(one, arena);
  Entries b = ring(2);
  ASSERT_EQ(setup(7, config(), b).result, 0u);
  EXPECT_LT(hs::arena_bytes_in_use(), one) << "the three-entry copy went";
  EXPECT_EQ(lld_strmif_element(7)->count, 2u);
  EXPECT_EQ(request(VYR_SI_ELEMENT_CLEANUP, 7).result, 0u);
  EXPECT_EQ(hs::arena_bytes_in_use(), arena);
}

// ---- Descriptors ----------------------------------------------------------------------

TEST_F(Strmif, SetUpBuildsARingOfDescriptors) {
  Entries l = ring(3);
  l[1].int_offset = 0x40;
  VyrSiElementConfig c = config(1);
  c.direction = 1;
  c.fifo_lag = 0x123456;
  c.linked = 9;
  c.pipe = 0xF;
  c.threshold = 0x1ABCDEF;
  c.pull_mode = 1;
  c.start_position = 77;
  VyrSiRequest r = setup(10, c, l);
  ASSERT_EQ(r.result, 0u);
  EXPECT_EQ(r.config.state, VYR_SI_STATE_SET_UP);
  EXPECT_EQ(lld_strmif_element(10)->config.start_position, 0u);
  const uint32_t base = lld_strmif_element(10)->table_bus;
  for (uint32_t j = 0; j < 3; ++j) {
    const uint32_t* d = table(10, j);
    EXPECT_EQ(d[0], l[j].address);
    EXPECT_EQ(vyrsi::burst_size(d), 512u) << "code 1 bursts 512 bytes like code 0";
    EXPECT_TRUE(d[1] & vyrsi::kC2S);
    EXPECT_TRUE(d[1] & vyrsi::kStatus);
    EXPECT_EQ(d[2], 0x123456u | vyrsi::kLinkEnable | 9u << 25);
    EXPECT_EQ(vyrsi::start_addr(d), l[j].address);
    EXPECT_EQ(vyrsi::end_addr(d), l[j].address + kBuf);
    EXPECT_TRUE(d[4] & vyrsi::kNextTable);
    EXPECT_EQ(d[6], j < 2 ? base + 64 * (j + 1) : base) << "a ring";
    EXPECT_EQ(d[7], 0xABCDEFu | 7u << 24 | 1u << 27);
  }
  EXPECT_FALSE(table(10, 0)[4] & vyrsi::kLimitAddr);
  EXPECT_TRUE(table(10, 1)[4] & vyrsi::kLimitAddr);
  EXPECT_EQ(table(10, 1)[5], l[1].address + 0x40);

  // A looping element with one buffer: Loop set, NEXTTABLE clear; status and
  // validation do nothing.
  Entries one = ring(1);
  c = config();
  c.looping = 1;
  ASSERT_EQ(setup(11, c, one).result, 0u);
  EXPECT_TRUE(table(11, 0)[4] & vyrsi::kLoop);
  EXPECT_FALSE(table(11, 0)[4] & vyrsi::kNextTable);
  std::vector<uint32_t> status(4, 0xAAAAAAAA);
  VyrSiRequest s = request(VYR_SI_GET_BUFFER_STATUS, 11, [&](VyrSiRequest& q) {
    q.user_pointer = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(status.data()));
    q.user_length = 16;
  });
  EXPECT_EQ(s.result, 0u);
  EXPECT_EQ(status[0], 0xAAAAAAAAu) << "nothing is built";

  // Throttling and lag fields in every table descriptor.
  EXPECT_EQ(args(VYR_SI_RESET_THROTTLING, 10, 0, 0, 5, 0x1000), 0u);
  EXPECT_EQ(table(10, 2)[7], 5u << 24 | 0x1000u);
  EXPECT_EQ(args(VYR_SI_RESET_FIFO_LAG, 10, 0, 0x2345678), 0u);
  EXPECT_EQ(vyrsi::lag(table(10, 0)), 0x345678u);
}

// ---- Start, validation, status -----------------------------------------------------------

TEST_F(Strmif, AStartWithNothingValidatedWaitsForTheBufferAtTheStartPosition) {
  Entries l = ring(3);
  VyrSiElementConfig c = config();
  c.chain_on_validation = 1;
  ASSERT_EQ(setup(20, c, l).result, 0u);
  ASSERT_EQ(args(VYR_SI_SET_POSITION, 20, 0, 2 * kBuf + 256), 0u);
  ASSERT_EQ(request(VYR_SI_START, 20).result, 0u);
  EXPECT_EQ(state(20), VYR_SI_STATE_START_PENDING);
  EXPECT_FALSE(enabled(20));
  EXPECT_TRUE(chip::strmif::client_resets_seen() == 0 && chip::reg_peek(VYR_SI_CONTROL) & 2u);
  ASSERT_EQ(args(VYR_SI_BUFFER_VALIDATE, 20, 0), 0u);
  ASSERT_EQ(args(VYR_SI_BUFFER_VALIDATE, 20, 1), 0u);
  EXPECT_EQ(state(20), VYR_SI_STATE_START_PENDING) << "the start position lies in buffer 2";
  EXPECT_FALSE(enabled(20));
  ASSERT_EQ(args(VYR_SI_BUFFER_VALIDATE, 20, 2), 0u);
  EXPECT_EQ(state(20), VYR_SI_STATE_STREAMING);
  EXPECT_TRUE(enabled(20));
  std::vector<uint32_t> d = live(20);
  EXPECT_EQ(d[0], l[2].address + 256);
  EXPECT_EQ(d[6], lld_strmif_element(20)->table_bus) << "descriptor 2 links back to 0";
  EXPECT_EQ(lld_StreamGetActiveIndex(&vyr_dev.info, 20), 2);

  // While streaming, the next buffer to validate is 0; anything else answers 2.
  EXPECT_EQ(args(VYR_SI_BUFFER_VALIDATE, 20, 1), 2u);
  std::vector<uint32_t> status(3);
  VyrSiRequest s = request(VYR_SI_GET_BUFFER_STATUS, 20, [&](VyrSiRequest& q) {
    q.user_pointer = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(status.data()));
    q.user_length = 12;
  });
  EXPECT_EQ(s.result, 0u);
  EXPECT_EQ(s.arg12, 0u) << "next to validate";
  // d = v = 2 with the pointer inside buffer 2: 1, 1, 0, each lowered by one
  // on a read element.
  EXPECT_EQ(status, (std::vector<uint32_t>{0, 0, 0xFFFFFFFFu}));
  EXPECT_EQ(args(VYR_SI_BUFFER_VALIDATE, 20, 0), 0u);
}

// A reading ring that does not chain on validation keeps no index of what
// was validated: one validation before the start lets it start at once
// (also again after a stop), while a start with nothing validated waits for
// a validation.
TEST_F(Strmif, AnUnchainedReadingRingValidatedBeforeItsStartStreamsAtOnce) {
  Entries l = ring(3);
  ASSERT_EQ(setup(22, config(), l).result, 0u);
  ASSERT_EQ(args(VYR_SI_BUFFER_VALIDATE, 22, 0), 0u);
  EXPECT_EQ(state(22), VYR_SI_STATE_SET_UP);
  EXPECT_FALSE(enabled(22)) << "a validation while set up moves nothing";
  EXPECT_EQ(lld_strmif_element(22)->last_validated, -1);
  ASSERT_EQ(request(VYR_SI_START, 22).result, 0u);
  EXPECT_EQ(state(22), VYR_SI_STATE_STREAMING);
  EXPECT_TRUE(enabled(22));
  EXPECT_EQ(live(22)[0], l[0].address);
  // The consumer runs round the whole ring.
  chip::strmif::set_rate(22, 1000000);
  pc::advance(3500 * 1000);
  EXPECT_EQ(request(VYR_SI_GET_POSITION, 22).arg12, 3500u - 3 * kBuf);
  chip::strmif::set_rate(22, 0);
  ASSERT_EQ(args(VYR_SI_STOP_UNI_BUFFER, 22, 0, static_cast<uint32_t>(-1), 0, 0), 0u);
  EXPECT_FALSE(enabled(22));
  ASSERT_EQ(request(VYR_SI_START, 22).result, 0u);
  EXPECT_EQ(state(22), VYR_SI_STATE_STREAMING) << "the ring stays validated through the stop";
  EXPECT_TRUE(enabled(22));

  // Stopped and set up again, it waits for its first validation.
  ASSERT_EQ(args(VYR_SI_STOP_UNI_BUFFER, 22, 0, static_cast<uint32_t>(-1), 0, 0), 0u);
  ASSERT_EQ(setup(22, config(), l).result, 0u);
  ASSERT_EQ(request(VYR_SI_START, 22).result, 0u);
  EXPECT_EQ(state(22), VYR_SI_STATE_START_PENDING);
  EXPECT_FALSE(enabled(22));
  ASSERT_EQ(args(VYR_SI_BUFFER_VALIDATE, 22, 0), 0u);
  EXPECT_EQ(state(22), VYR_SI_STATE_STREAMING);
  EXPECT_TRUE(enabled(22));
}

TEST_F(Strmif, TheConsumersProgressReadsBackAsPosition) {
  Entries l = ring(3);
  ASSERT_EQ(setup(30, writer(), l).result, 0u);
  ASSERT_EQ(request(VYR_SI_START, 30).result, 0u);
  ASSERT_EQ(state(30), VYR_SI_STATE_STREAMING);
  chip::strmif::set_rate(30, 1000000);  // a byte per microsecond
  struct Step {
    uint64_t us;
    uint32_t position;
    int32_t active;
  };
  for (Step s : {Step{100, 100, 0}, Step{1000, 1100, 1}, Step{1900, 3000 % 3072, 2}, Step{100, 28, 0}}) {
    pc::advance(s.us * 1000);
    VyrSiRequest r = request(VYR_SI_GET_POSITION, 30);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.arg12, s.position);
    EXPECT_EQ(lld_StreamGetActiveIndex(&vyr_dev.info, 30), s.active);
  }
  uint32_t start = 0, end = 0;
  EXPECT_EQ(lld_StreamGetNextStartEnd(&vyr_dev.info, 30, l[2].address >> 7, &start, &end), 1);
  EXPECT_EQ(start, l[0].address >> 7) << "after the last comes the first";
  EXPECT_EQ(end, (l[0].address + kBuf) >> 7);
  EXPECT_EQ(lld_StreamGetStartEnd(&vyr_dev.info, 30, l[1].address + 5, &start, &end), 1);
  EXPECT_EQ(start, l[1].address >> 7);
  // Halt stops the consumer, resume goes on.
  EXPECT_EQ(request(VYR_SI_HALT, 30).result, 0u);
  pc::advance(500 * 1000);
  EXPECT_EQ(request(VYR_SI_GET_POSITION, 30).arg12, 28u);
  EXPECT_EQ(request(VYR_SI_RESUME, 30).result, 0u);
  pc::advance(2 * 1000);
  EXPECT_EQ(request(VYR_SI_GET_POSITION, 30).arg12, 30u);
}

TEST_F(Strmif, PositionsAtTheEndAreRefusedOneLessIsWhereStartBegins) {
  Entries l = ring(3);
  ASSERT_EQ(setup(31, writer(), l).result, 0u);
  EXPECT_EQ(args(VYR_SI_SET_POSITION, 31, 0, 3 * kBuf), 3u);
  EXPECT_EQ(args(VYR_SI_SET_POSITION, 31, 0, 3 * kBuf - 1), 0u);
  EXPECT_EQ(args(VYR_SI_SET_POSITION, 32, 0, 0), 3u) << "no buffer list";
  ASSERT_EQ(request(VYR_SI_START, 31).result, 0u);
  EXPECT_EQ(live(31)[0], l[2].address + kBuf - 1);
  EXPECT_EQ(request(VYR_SI_GET_POSITION, 31).arg12, 3 * kBuf - 1);
}

TEST_F(Strmif, TheActiveDescriptorReadsBackAsAConfiguration) {
  Entries l = ring(2);
  VyrSiElementConfig c = config();
  c.flush = 1;
  c.end_src = 1;
  ASSERT_EQ(setup(40, c, l).result, 0u);
  EXPECT_EQ(request(VYR_SI_GET_ACTIVE_DESCRIPTOR, 41).result, 3u) << "no buffer list";
  uint32_t d[8];
  std::memcpy(d, table(40, 0), sizeof d);
  d[1] = vyrsi::with(d[1], 4, 12, 100);  // a burst size no code gives
  d[2] = vyrsi::kLinkEnable | 17u << 25 | 0x3F;
  chip::strmif::set_live(40, d);
  VyrSiRequest r = request(VYR_SI_GET_ACTIVE_DESCRIPTOR, 40);
  EXPECT_EQ(r.result, 0u);
  EXPECT_EQ(r.config.burst_code, 4u);
  EXPECT_EQ(r.config.linked, 17u);
  EXPECT_EQ(r.config.fifo_lag, 0x3Fu);
  EXPECT_EQ(r.config.flush, 1u);
  EXPECT_EQ(r.config.end_src, 1u);
  EXPECT_EQ(r.config.direction, 0u);
}

TEST_F(Strmif, ResumeAndLagLoadsWithoutAnActiveDescriptorDoNothing) {
  Entries l = ring(2);
  ASSERT_EQ(setup(50, writer(), l).result, 0u);
  ASSERT_EQ(request(VYR_SI_START, 50).result, 0u);
  ASSERT_EQ(request(VYR_SI_HALT, 50).result, 0u);
  uint32_t garbage[8] = {0x1234, 0, 0x55, 0, 0, 0, 0x40000004, 0};  // NextTable into no table
  chip::strmif::set_live(50, garbage);
  EXPECT_EQ(lld_StreamGetActiveIndex(&vyr_dev.info, 50), -1);
  EXPECT_EQ(request(VYR_SI_RESUME, 50).result, 0u);
  EXPECT_FALSE(enabled(50));
  EXPECT_EQ(live(50), std::vector<uint32_t>(garbage, garbage + 8));
  // The lag load of a streaming element whose active descriptor is lost.
  ASSERT_EQ(state(50), VYR_SI_STATE_STREAMING);
  EXPECT_EQ(args(VYR_SI_RESET_FIFO_LAG, 50, 0, 0x777), 0u);
  EXPECT_EQ(live(50), std::vector<uint32_t>(garbage, garbage + 8));
  EXPECT_EQ(vyrsi::lag(table(50, 1)), 0x777u) << "the table still takes the lag";
}

TEST_F(Strmif, TheSanityCheckRefusesAStartOverCorruptDescriptors) {
  Entries l = ring(2);
  VyrSiElementConfig c = writer();
  c.burst_code = 0;  // 512-byte bursts
  ASSERT_EQ(setup(60, c, l).result, 0u);
  EXPECT_EQ(request(VYR_SI_START, 60).result, 2u);
  std::string t = log();
  EXPECT_NE(t.find("\nSGSanityCheck: ElementIndex 60 Burst_Size 0x0200 is corrupted\n"), std::string::npos);
  EXPECT_NE(t.find("\nSGSanityCheck: ActiveElementIndex 60\n"), std::string::npos);
  EXPECT_NE(t.find("lld_StreamStart: SGSanityCheck failed, ERROR!\n"), std::string::npos);
  EXPECT_EQ(request(VYR_SI_STOP_UNI_BUFFER, 61).result, 2u) << "every element is checked";
  ASSERT_EQ(request(VYR_SI_ELEMENT_CLEANUP, 60).result, 0u);
  EXPECT_EQ(request(VYR_SI_STOP_UNI_BUFFER, 61).result, 0u);
}

TEST_F(Strmif, TheSanityCheckReadsEveryDescriptorOfTheTableTheFirstAndTheLast) {
  Entries l = ring(3);
  ASSERT_EQ(setup(62, writer(), l).result, 0u);
  for (uint32_t j : {0u, 2u}) {
    SCOPED_TRACE(j);
    auto* d = const_cast<uint32_t*>(table(62, j));
    const uint32_t kept = d[0];
    d[0] = vyrsi::end_addr(d) + 4;  // past the descriptor's own buffer
    hk_log_clear();
    EXPECT_EQ(request(VYR_SI_START, 62).result, 2u);
    char line[96];
    std::snprintf(line, sizeof line, "\nSGSanityCheck: ElementIndex 62 PtrAddr 0x%08X is corrupted\n", d[0]);
    EXPECT_NE(log().find(line), std::string::npos) << log();
    d[0] = kept;
  }
  EXPECT_EQ(request(VYR_SI_START, 62).result, 0u) << "a whole table starts";
}

// ---- Stops --------------------------------------------------------------------------------

struct StopRun {
  uint32_t result;
  uint32_t polls;
  uint64_t elapsed_ns;
};

TEST_F(Strmif, AWriteClientStopWaitsTenPollsOfOneMillisecond) {
  Entries l = ring(2);
  ASSERT_EQ(setup(70, config(), l).result, 0u);
  // Runs a FIFO write-client stop with the wait flag on another thread and
  // moves the board clock 1 ms after each of `polls` polls.
  auto run = [&](uint64_t handshake_delay_ns, uint32_t polls) {
    chip::strmif::set_stop_handshake_delay(handshake_delay_ns);
    const uint32_t requests = chip::strmif::stop_requests();
    std::atomic<uint32_t> result{99};
    std::atomic<bool> done{false};
    std::thread stopper([&] {
      result = args(VYR_SI_STOP_FIFO_WRITE_CLIENT, 70, 0, 5, 1, 3);
      done = true;
    });
    EXPECT_TRUE(vyrtest::wait_until([&] { return chip::strmif::stop_requests() != requests; }, "the stop request"));
    const uint64_t t0 = pc::now_ns();
    for (uint32_t poll = 1; poll <= polls; ++poll) {
      pc::advance(kMs);
      EXPECT_TRUE(vyrtest::wait_until([&] { return done || chip::strmif::stop_polls() >= poll; }, "the next poll",
                                      [&] { return std::to_string(chip::strmif::stop_polls()) + " polls"; }));
    }
    stopper.join();
    return StopRun{result, chip::strmif::stop_polls(), pc::now_ns() - t0};
  };
  StopRun never = run(chip::strmif::kNever, 10);
  EXPECT_EQ(never.result, 2u);
  EXPECT_EQ(never.polls, 10u);
  EXPECT_EQ(never.elapsed_ns, 10 * kMs);
  EXPECT_NE(log().find("lld_StreamStopFifoWriteClient: TIMEOUT_1, ERROR!\n"), std::string::npos);
  EXPECT_EQ(chip::reg_peek(VYR_SI_STOP_HANDSHAKE) & ~3u, 3u * 4) << "client 3";
  EXPECT_TRUE(chip::strmif::client_resets_seen() & (1u << 5));

  StopRun quick = run(2500000, 3);  // rises 2.5 ms after the request
  EXPECT_EQ(quick.result, 0u);
  EXPECT_EQ(quick.polls, 3u);
  EXPECT_EQ(state(70), VYR_SI_STATE_STOPPED);
}

TEST_F(Strmif, ASingleBufferStopResetsTheClientInItsOrder) {
  Entries l = ring(2);
  ASSERT_EQ(setup(71, writer(), l).result, 0u);
  ASSERT_EQ(request(VYR_SI_START, 71).result, 0u);
  ASSERT_TRUE(enabled(71));
  EXPECT_EQ(args(VYR_SI_STOP_UNI_BUFFER, 71, 0, 36, 1, 1), 0u);
  EXPECT_FALSE(enabled(71));
  EXPECT_EQ(chip::reg_peek(VYR_SI_CLIENT_RESET_REG), 1u << 4) << "bit 36 mod 32";
  EXPECT_EQ(state(71), VYR_SI_STATE_STOPPED);
  EXPECT_EQ(args(VYR_SI_CLIENT_RESET, 0, 0, static_cast<uint32_t>(-1)), 0u);
  EXPECT_EQ(chip::reg_peek(VYR_SI_CLIENT_RESET_REG), 1u << 4) << "-1 resets nobody";
}

// ---- User virtual memory -------------------------------------------------------------------

// Kilobytes of this process's memory the kernel keeps locked, or -1 where
// locking cannot be seen (the address sanitizer makes mlock do nothing).
// GCC names the sanitizer __SANITIZE_ADDRESS__, clang a feature.
#if defined(__SANITIZE_ADDRESS__)
#define VYR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VYR_ADDRESS_SANITIZER 1
#endif
#endif
long locked_kb() {
#if defined(VYR_ADDRESS_SANITIZER)
  return -1;
#endif
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, f)) {
    if (std::sscanf(line, "VmLck: %ld kB", &kb) == 1) break;
  }
  std::fclose(f);
  return kb;
}

alignas(4096) uint8_t g_user_memory[8 * 4096];

TEST_F(Strmif, UserBlocksAreLockedPerPageAndUnlockedAtCleanUp) {
  // Two user blocks: 3 pages starting 64 bytes into a page (4 pieces) and
  // one page-aligned page.
  uint8_t* memory = g_user_memory;
  const uint32_t a = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(memory + 64));
  const uint32_t b = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(memory + 6 * 4096));
  // clang-format off
  Entries l = {{a, 3 * 4096, 0, VYR_SI_MEM_USER, 7, 0, 1},
               {b, 4096, 1, VYR_SI_MEM_USER, 0, 0, 1},
               {0, 0, -1, 0, 0, 0, 1}};
  // clang-format on
  const long before = locked_kb();
  const size_t arena = hs::arena_bytes_in_use();
  ASSERT_EQ(setup(80, config(), l).result, 0u);
  if (before >= 0) {
    EXPECT_EQ(locked_kb() - before, 5 * 4) << "four pages of the first block, one of the second";
  }
  const SiElement* el = lld_strmif_element(80);
  ASSERT_EQ(el->count, 5u);
  ASSERT_EQ(el->blocks->blocks, 2u);
  const SiUserLock* locks = si_user_locks(el->blocks);
  EXPECT_EQ(locks[0].pages, 4u);
  EXPECT_EQ(locks[1].pages, 1u);
  EXPECT_EQ(locks[1].first_entry, 4u);
  EXPECT_TRUE(locks[0].list && locks[1].list);
  EXPECT_EQ(table(80, 0)[0], a);
  EXPECT_EQ(vyrsi::end_addr(table(80, 0)), a + 4096 - 64) << "the first piece ends at its page";
  EXPECT_EQ(table(80, 4)[0], b);
  EXPECT_EQ(el->blocks->entry[1].flag, 7u) << "pieces keep their block's flag";

  // Validation and status by block; an interrupt point by (block, offset).
  EXPECT_EQ(args(VYR_SI_BUFFER_VALIDATE, 80, 2), 2u) << "there are two blocks";
  EXPECT_EQ(args(VYR_SI_SET_INTERRUPT_POINT, 80, 0, 3 * 4096), 2u) << "past the block";
  EXPECT_EQ(args(VYR_SI_SET_INTERRUPT_POINT, 80, 0, 4096 + 100), 0u);
  EXPECT_TRUE(table(80, 1)[4] & vyrsi::kLimitAddr) << "piece 1 holds block offset 4196";
  EXPECT_EQ(table(80, 1)[5], vyrsi::start_addr(table(80, 1)) + 4096 + 100 - (4096 - 64));
  std::vector<uint32_t> status(2, 9);
  VyrSiRequest s = request(VYR_SI_GET_BUFFER_STATUS, 80, [&](VyrSiRequest& q) {
    q.user_pointer = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(status.data()));
    q.user_length = 8;
  });
  EXPECT_EQ(s.result, 0u);
  EXPECT_EQ(status, (std::vector<uint32_t>{0, 0})) << "nothing validated: 1 each, lowered on a read element";

  ASSERT_EQ(request(VYR_SI_ELEMENT_CLEANUP, 80).result, 0u);
  EXPECT_EQ(locked_kb(), before);
  EXPECT_EQ(hs::arena_bytes_in_use(), arena) << "page lists and the block record went back";
}

// ---- Contiguous blocks -------------------------------------------------------------------

// A list of a contiguous block of the caller (kind 0: neither user memory nor a
// bus address) and a buffer at a bus address, the second indexed `second`.
Entries block_list(const vyrhw_mem_req& block, int32_t second = 1) {
  return Entries{{block.address, kBuf, 0, 0, 0, VYR_SI_NO_INT_POINT, 1},
                 {0x100000, kBuf, second, VYR_SI_MEM_BUS, 0, VYR_SI_NO_INT_POINT, 1},
                 {0, 0, -1, 0, 0, 0, 1}};
}

// Another client allocates a contiguous block, sets element `e` up over it
// and closes its device file, leaving the element behind.
void leave_element_over_a_block(uint32_t e) {
  const int other = hd::open(kDev, O_RDWR);
  ASSERT_GE(other, 0);
  vyrhw_mem_req theirs = {2 * kBuf, 0, 0};
  ASSERT_NE(kio(other, VYRHWIOC_MEM_ALLOC, &theirs), -1);
  Entries t = block_list(theirs);
  VyrSiRequest r{};
  r.sub_command = VYR_SI_ELEMENT_INITIALIZE;
  r.element = e;
  r.config = writer();
  r.user_pointer = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(t.data()));
  r.user_length = static_cast<uint32_t>(t.size() * sizeof(VyrSiBufferEntry));
  ASSERT_EQ(kio(other, VYRHWIOC_STRMIF, &r), 0);
  ASSERT_EQ(r.result, 0u);
  hd::close(other);
}

// An entry that names a contiguous block of its process makes the block the
// engine's until the element gives its buffers back: its owner's free is
// refused as busy, and an owner that goes first takes only its mapping with
// it; the pages come back at the clean-up.
TEST_F(Strmif, AContiguousBlockStaysWhileAnElementRunsThroughIt) {
  const uint32_t free_pages = hk_nr_free_pages();
  vyrhw_mem_req block = {2 * kBuf, 0, 0};
  ASSERT_NE(kio(fd_, VYRHWIOC_MEM_ALLOC, &block), -1);
  vyrhw_mem_req freeing = {0, block.address, 0};

  // A set-up refused after the block's entry keeps no hold on it.
  Entries bad = block_list(block, 2);
  ASSERT_EQ(setup(20, writer(), bad).result, 2u);
  ASSERT_EQ(kio(fd_, VYRHWIOC_MEM_FREE, &freeing), static_cast<int>(block.address));
  ASSERT_NE(kio(fd_, VYRHWIOC_MEM_ALLOC, &block), -1);
  freeing.address = block.address;

  Entries l = block_list(block);
  ASSERT_EQ(setup(20, writer(), l).result, 0u);
  EXPECT_EQ(table(20, 0)[0], block.bus_address);
  ASSERT_EQ(request(VYR_SI_START, 20).result, 0u);
  EXPECT_EQ(kio(fd_, VYRHWIOC_MEM_FREE, &freeing), VYRHW_EBUSY);
  EXPECT_EQ(hk_nr_free_pages(), free_pages - 1);
  ASSERT_EQ(request(VYR_SI_ELEMENT_CLEANUP, 20).result, 0u);
  EXPECT_EQ(kio(fd_, VYRHWIOC_MEM_FREE, &freeing), static_cast<int>(block.address));
  EXPECT_EQ(hk_nr_free_pages(), free_pages);

  ASSERT_NO_FATAL_FAILURE(leave_element_over_a_block(21));
  EXPECT_EQ(hk_nr_free_pages(), free_pages - 1) << "the element still runs through the block";
  ASSERT_EQ(request(VYR_SI_ELEMENT_CLEANUP, 21).result, 0u);
  EXPECT_EQ(hk_nr_free_pages(), free_pages) << "the last hold freed it";
}

// The module's unload switches off what elements are left and frees the
// blocks they held for clients already gone.
TEST_F(Strmif, TheUnloadGivesBackTheBlocksElementsHold) {
  const uint32_t free_pages = hk_nr_free_pages();
  ASSERT_NO_FATAL_FAILURE(leave_element_over_a_block(22));
  ASSERT_EQ(request(VYR_SI_START, 22).result, 0u);
  ASSERT_TRUE(enabled(22));
  EXPECT_EQ(hk_nr_free_pages(), free_pages - 1);
  hd::close(fd_);
  fd_ = -1;
  ASSERT_EQ(board::delete_module("hwaccess"), 0);
  EXPECT_FALSE(enabled(22));
  EXPECT_EQ(hk_nr_free_pages(), free_pages);
}

TEST_F(Strmif, UserBlocksWhosePagesDoNotFitAreRefused) {
  // 511 pieces fit beside the end entry; the last block asks for one more.
  std::vector<uint8_t> memory(520 * 4096 + 4096);
  uint32_t base = (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(memory.data())) + 4095) & ~4095u;
  const long before = locked_kb();
  const size_t arena = hs::arena_bytes_in_use();
  Entries l = {{base, 500 * 4096, 0, VYR_SI_MEM_USER, 0, 0, 1},
               {base + 500 * 4096, 12 * 4096, 1, VYR_SI_MEM_USER, 0, 0, 1},
               {0, 0, -1, 0, 0, 0, 1}};
  EXPECT_EQ(setup(81, config(), l).result, 2u);
  EXPECT_EQ(locked_kb(), before) << "the locked pages went back";
  EXPECT_EQ(hs::arena_bytes_in_use(), arena);
  l[1].length = 11 * 4096;
  EXPECT_EQ(setup(81, config(), l).result, 0u);
  EXPECT_EQ(lld_strmif_element(81)->count, 511u);
}

TEST_F(Strmif, AUserBlockPastTheListIsRefusedWithNoPageOfItTouched) {
  // 1024 pages of memory never touched, in one block: more pieces than the list holds. The lock would pin and touch
  // every page of it (a block's length may reach across most of the caller's address space); the refusal comes first.
  constexpr size_t kPages = 1024;
  void* p = mmap(nullptr, kPages * 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(p, MAP_FAILED);
  const uint32_t base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
  const long before = locked_kb();
  const size_t arena = hs::arena_bytes_in_use();
  Entries l = {{base, kPages * 4096, 0, VYR_SI_MEM_USER, 0, 0, 1}, {0, 0, -1, 0, 0, 0, 1}};
  EXPECT_EQ(setup(82, config(), l).result, 2u);
  std::vector<unsigned char> present(kPages);
  ASSERT_EQ(mincore(p, kPages * 4096, present.data()), 0);
  EXPECT_EQ(std::count_if(present.begin(), present.end(), [](unsigned char c) { return (c & 1) != 0; }), 0)
      << "pages of the refused block made present";
  EXPECT_EQ(locked_kb(), before);
  EXPECT_EQ(hs::arena_bytes_in_use(), arena);
  munmap(p, kPages * 4096);
}

// ---- Dumps -----------------------------------------------------------------------------------

TEST_F(Strmif, TheActiveDumpMapsTheDescriptorsAndPrintsTheLiveOne) {
  Entries l = ring(3);
  l[2].flag = 1;
  ASSERT_EQ(setup(90, writer(), l).result, 0u);
  ASSERT_EQ(request(VYR_SI_START, 90).result, 0u);
  hk_log_clear();
  lld_StreamDumpActive(&vyr_dev.info, 90);
  std::string t = log();
  char ptr[128];
  std::snprintf(ptr, sizeof ptr, "\nPtrAddr   %8.8lx  SG_Location VID   BurstSize 00000080  Location  VID     \n",
                static_cast<unsigned long>(l[0].address));
  EXPECT_EQ(t.rfind("*NR\n", 0), 0u) << t;
  EXPECT_NE(t.find(ptr), std::string::npos) << t;
  EXPECT_NE(t.find("Status    00000001  BlkLftSta 00000000  BlockLeft 00000000  Lag       00000000  \n"),
            std::string::npos);
  EXPECT_NE(t.find("Link DIS  0000007f  "), std::string::npos) << "no link: the 7 bits of 0xFFFF";
  EXPECT_NE(t.find("limitaddr "), std::string::npos);
  EXPECT_NE(t.find("NEXTTABLE "), std::string::npos);
  EXPECT_NE(t.find("BufEmpty F, BufFull F, C2S T, Flush F, EndDes F, EndSrc F, Loop F\n"), std::string::npos);
  EXPECT_NE(t.find("Pull_Mode_en F TPS_Pipe_Sel 0 Pull_Mode_Threshold_Dep 0x0\n"), std::string::npos);
}

}  // namespace
