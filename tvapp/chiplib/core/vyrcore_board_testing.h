// Test board for the core services: the default host board with `hwaccess`
// loaded, an optional NVM configuration file, and the core services started
// in this process.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/fs/boardfs.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/core/vyrcore_nvm.h"
#include "tvapp/chiplib/os/os_aperture.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_testing.h"

namespace coretest {

// Board versions by the strap field of register 0x48 (bits 20..22).
inline constexpr uint32_t kStrapsBoard1 = 0;
inline constexpr uint32_t kStrapsBoard2 = 4u << 20;

inline void no_sleep(uint32_t) {}

struct BoardOptions {
  uint32_t straps = kStrapsBoard1;
  bool manual_clock = false;
  uint32_t ref_freq_hz = 54000000;  // the board's reference crystal
  const char* nvm_file = nullptr;   // contents of /etc/m410_nvm.conf; null: no file
};

class CoreBoard : public ::testing::Test {
 protected:
  void start(const BoardOptions& b = BoardOptions()) {
    vyrtest::MachineOptions o;
    o.chip.straps_48 = b.straps;
    o.manual_clock = b.manual_clock;
    o.chip.ref_freq_hz = b.ref_freq_hz;
    m_ = std::make_unique<vyrtest::TestMachine>(o);
    ASSERT_TRUE(m_->ok());
    ASSERT_EQ(m_->load_result(), 0);
    if (b.nvm_file) write_nvm(b.nvm_file);
    VyrCore_HostSetSleeper(no_sleep);
    ostest::ConsoleCapture console;
    ASSERT_EQ(VyrCore_Initialize(), 0) << console.text();
    ASSERT_EQ(VyrCore_IsInitialized(), 1);
  }
  void TearDown() override {
    if (m_) {
      VyrCore_Terminate();
      VyrCore_HostForgetCore();
    }
    VyrCore_HostSetSleeper(nullptr);
    m_.reset();
  }
  static void write_nvm(const char* text, const char* path = kNvmConfigFile) {
    ASSERT_EQ(bfs::write_file(path, text, std::strlen(text)), 0);
  }
  static std::string read_file(const char* path) {
    char buf[65536];
    long n = bfs::read_file(path, buf, sizeof buf);
    return n < 0 ? std::string("<missing>") : std::string(buf, static_cast<size_t>(n));
  }
  VyrProcessAperture& aperture(int a) { return VyrCore_ProcessApertures(0)[a]; }
  std::unique_ptr<vyrtest::TestMachine> m_;
};

}  // namespace coretest
