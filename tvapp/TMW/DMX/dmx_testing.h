// Test support of the demultiplexer: a host board on the manual clock with
// the project's microcode, the demultiplexer's instance 0 open on it with
// port B routed into its pipe, packets of the test data's streams pushed
// into port B, and subscribers that keep what they were handed.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <thread>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "hwaccess/lld/door/lld_kobj.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/transport/section_model.h"
#include "platform/chip/models/transport/tsp_packet_model.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/source_location.h"
#include "platform/testing/wait.h"
#include "platform/testing/golden_files.h"
#include "tvapp/TMW/DMX/dmx.h"
#include "tvapp/TMW/DMX/dmx_internal.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_testing.h"
#include "tvapp/chiplib/transport/tspf/tspf_internal.h"
#include "tvapp/chiplib/transport/tspf/tspf_testing.h"

namespace dmxtest {

inline std::string ts_path(const std::string& name) { return std::string(VYR_DATA_DIR) + "/ts/" + name; }

inline std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline uint32_t pid_of(const uint8_t* packet) { return (packet[1] & 0x1Fu) << 8 | packet[2]; }

struct Golden {
  uint32_t length;
  std::string sha;
};
// The crc_ok lines of a file's sections list for one PID and table id.
inline std::vector<Golden> golden(const std::string& name, uint32_t pid, uint32_t table) {
  std::vector<Golden> out;
  for (const goldens::SectionLine& l : goldens::section_lines(ts_path(name + ".sections.tsv"))) {
    if (l.pid == pid && l.table_id == table && l.crc_ok) out.push_back({l.bytes, l.sha256});
  }
  return out;
}
inline size_t golden_count(const std::string& name, uint32_t pid, uint32_t table) {
  return golden(name, pid, table).size();
}

// What one subscriber was handed, in order.
struct Received {
  uint32_t handle;
  uint32_t cookie;
  uint32_t generation;
  uint32_t kind;
  std::vector<uint8_t> bytes;
};

// The subscribers of a test: a callback that copies each message and may
// hold the delivery thread until the test lets it go.
class Subscribers {
 public:
  static Subscribers& get() {
    static Subscribers s;
    return s;
  }
  void reset() {
    std::lock_guard<std::mutex> g(mx_);
    got_.clear();
    hold_cookie_ = ~0u;
    holding_ = false;
    on_section_ = nullptr;
  }
  static void callback(uint32_t handle, DmxTidFilter* filter, DmxSectionMessage* m) {
    Subscribers& s = get();
    std::function<void(uint32_t, DmxTidFilter*, DmxSectionMessage*)> hook;
    {
      std::unique_lock<std::mutex> g(s.mx_);
      s.got_[m->cookie].push_back({handle, m->cookie, m->generation, m->kind, {m->data, m->data + m->length}});
      hook = s.on_section_;
      if (m->cookie == s.hold_cookie_) {
        s.holding_ = true;
        s.cv_.notify_all();
        s.cv_.wait(g, [&] { return s.hold_cookie_ != m->cookie; });
        s.holding_ = false;
      }
      s.cv_.notify_all();
    }
    if (hook) hook(handle, filter, m);
  }
  std::vector<Received> of(uint32_t cookie) {
    std::lock_guard<std::mutex> g(mx_);
    return got_[cookie];
  }
  // The next section for `cookie` holds the delivery thread in the callback.
  void hold(uint32_t cookie) {
    std::lock_guard<std::mutex> g(mx_);
    hold_cookie_ = cookie;
  }
  bool wait_holding(vyrtest::source_location where = vyrtest::source_location::current()) {
    return vyrtest::wait_until(
        [&] {
          std::lock_guard<std::mutex> g(mx_);
          return holding_;
        },
        "the delivery thread held in the callback", 0, where);
  }
  void release() {
    std::lock_guard<std::mutex> g(mx_);
    hold_cookie_ = ~0u;
    cv_.notify_all();
  }
  void on_section(std::function<void(uint32_t, DmxTidFilter*, DmxSectionMessage*)> f) {
    std::lock_guard<std::mutex> g(mx_);
    on_section_ = std::move(f);
  }

 private:
  std::mutex mx_;
  std::condition_variable cv_;
  std::map<uint32_t, std::vector<Received>> got_;
  uint32_t hold_cookie_ = ~0u;
  bool holding_ = false;
  std::function<void(uint32_t, DmxTidFilter*, DmxSectionMessage*)> on_section_;
};

// The demultiplexer's console goes into the captured console text of the
// OS layer's test helpers.
using ostest::console_lock;
using ostest::console_sink;
using ostest::console_text;

// Closes every instance still open, once per user, until the context is
// gone or nothing is left open.
inline void close_every_instance() {
  while (gpDMX) {
    bool closed = false;
    for (uint32_t i = 0; i < DMX_INSTANCES && gpDMX; ++i) {
      if (gpDMX->instanceContext[i].state == 1) {
        DMX_Close(ACE_MAKE_HANDLE(ACE_MODULE_DMX, i));
        closed = true;
      }
    }
    if (!closed) break;
  }
}

class DmxBoard : public ::testing::Test {
 protected:
  void SetUp() override { boot(true); }
  void boot(bool microcode) {
    steps::clear();
    Tspf_Process() = {};
    tspftest::set_stamp(tspftest::Stamp::kAdvance);
    VyrCore_HostSetSleeper(no_sleep);
    {
      std::lock_guard<std::mutex> g(console_lock());
      console_text().clear();
    }
    DMX_HostSetConsoleSink(console_sink);
    Subscribers::get().reset();
    vyrtest::MachineOptions o;
    o.manual_clock = true;
    if (microcode) o.tspf_microcode = VYR_TSPF_MICROCODE;
    m_ = std::make_unique<vyrtest::TestMachine>(o);
    ASSERT_TRUE(m_->ok());
    ASSERT_EQ(m_->load_result(), 0);
  }
  void TearDown() override {
    Subscribers::get().release();
    close_every_instance();
    DMX_HostSetConsoleSink(nullptr);
    if (!m_) return;
    chip::tsp_packet::stop();
    tspftest::end_tspf_board(m_);
  }
  static void no_sleep(uint32_t) {}

  // Instance 0 opened shared, its input on port B (key 8) into the pipe.
  uint32_t open_zero() {
    uint32_t h = 0;
    EXPECT_EQ(DMX_Open(0, &h, 1, 2, 1), 0);
    chip::reg_poke(0x7AD4, 1);  // the processor's interrupts reach the driver
    const uint32_t settings[DMX_SETTINGS_WORDS] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 8};
    EXPECT_EQ(DMX_SetInputSettings(h, settings), 0);
    written_at_start_ = chip::section::sections_written();
    return h;
  }
  static std::string console() {
    std::lock_guard<std::mutex> g(console_lock());
    return console_text();
  }
  static bool console_has(const std::string& s) { return console().find(s) != std::string::npos; }

  // A started table filter with its filter bytes, delivering to `cookie`.
  DmxTidFilter* subscribe(uint32_t h, uint32_t pid, uint32_t table, uint32_t cookie, std::vector<uint8_t> mask = {},
                          std::vector<uint8_t> match = {}, std::vector<uint8_t> not_match = {}) {
    DmxTidFilter* f = nullptr;
    EXPECT_EQ(DMX_AllocateSectionFilter(h, 0, pid, table, &f), 0);
    if (!f) return nullptr;
    EXPECT_EQ(DMX_SetSectionFilterCallback(h, f, Subscribers::callback, cookie), 0);
    mask.resize(7);
    match.resize(7);
    not_match.resize(7);
    EXPECT_EQ(DMX_SetSectionFilter(h, f, mask.data(), match.data(), not_match.data()), 0);
    EXPECT_EQ(DMX_StartSectionFilter(h, f), 0);
    return f;
  }

  // Frees every table filter and closes every PID filter of the instance,
  // as its users do before the last close.
  static void release_all(uint32_t h) {
    DmxPipe& pipe = gpDMX->instanceContext[ACE_HANDLE_INSTANCE(h)].graph.pipe;
    for (DmxTidFilter& t : pipe.tidFilter) {
      if (t.allocated) {
        EXPECT_EQ(DMX_FreeSectionFilter(h, &t), 0);
      }
    }
    for (DmxPidFilter& f : pipe.pidFilter) {
      if (f.pidFilterHandle) {
        EXPECT_EQ(DMX_ClosePidFilters(h, f.pidFilterHandle), 0);
      }
    }
  }

  static DmxSectionCounts counts() {
    DmxSectionCounts c = {};
    DMX_GetSectionCounts(&c);
    return c;
  }
  // Every section the processor wrote has been reported, and every one
  // queued has left the delivery thread. The stream's time goes on while
  // the set waits: the manual clock moves by a packet's time per pause.
  void settle() {
    vyrtest::WallBound bound("every section reported and delivered");
    for (;;) {
      const DmxSectionCounts c = counts();
      const uint32_t written = chip::section::sections_written() - written_at_start_;
      const uint32_t left = c.badCookie + c.stale + c.unmatched + c.delivered;
      const uint32_t handled =
          c.queued + c.otherInstance + c.otherKind + c.noBlock + c.readFailed + c.noMessage + c.postFailed;
      // Each section reported is counted again once the callback is done with it.
      if (c.reported >= written && handled == c.reported && left >= c.queued) return;
      if (bound.passed()) {
        ADD_FAILURE() << "reported " << c.reported << " of " << written << ", " << left << " of " << c.queued
                      << " queued left the delivery thread";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the set's time to report
      pc::advance(600000);
    }
  }
  // Pushes packets into port B, waiting for the sections each completes.
  void feed(const std::vector<uint8_t>& ts, const std::function<bool(const uint8_t*)>& take = nullptr) {
    for (size_t at = 0; at + 188 <= ts.size(); at += 188) {
      if (take && !take(&ts[at])) continue;
      const uint32_t before = chip::section::sections_written();
      ASSERT_EQ(chip::tsp_packet::push(chip::tsp_packet::kPortB, &ts[at], 188), 1u);
      if (chip::section::sections_written() != before) settle();
      if (HasFailure()) return;
    }
    settle();
  }

  std::unique_ptr<vyrtest::TestMachine> m_;
  uint32_t written_at_start_ = 0;
};

}  // namespace dmxtest
