// Helpers of the kernel memory tests: a client (an open file of the device)
// and a scope that runs kernel routines on its behalf, as an ioctl would.
#pragma once

#include "hwaccess/lld/lld_device.h"
#include "platform/kernel/hostkernel.h"

namespace memtest {

class Client {
 public:
  Client() {
    if (hk_vfs_open("hwaccess", 0, 0, &file_) != 0) file_ = nullptr;
  }
  ~Client() { close(); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  void close() {
    if (file_) hk_vfs_release(file_);
    file_ = nullptr;
  }
  hk_file* file() const { return file_; }

 private:
  hk_file* file_ = nullptr;
};

// Holds the CPU with current_filp naming the client.
class Serving {
 public:
  explicit Serving(hk_file* f) : saved_(current_filp) {
    current_filp = f;
    vyr_dev.info.current_client = f;
  }
  ~Serving() {
    current_filp = saved_;
    vyr_dev.info.current_client = saved_;
  }
  Serving(const Serving&) = delete;
  Serving& operator=(const Serving&) = delete;

 private:
  HkCpu cpu_;
  hk_file* saved_;
};

}  // namespace memtest
