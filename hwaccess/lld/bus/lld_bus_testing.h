// Helpers of the bus tests: bus requests through the device node, forked
// processes that take orders through pipes, and waits that move the manual
// clock until a call in another thread has ended.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <thread>

#include "hwaccess/testing/test_machine.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "platform/clock/clock.h"
#include "platform/devnode/devnode.h"
#include "platform/kernel/hostkernel.h"
#include "platform/shared/shared.h"
#include "platform/testing/child.h"
#include "platform/testing/source_location.h"
#include "platform/testing/wait.h"

namespace bustest {

constexpr const char* kDev = "/dev/hwaccess0";
constexpr uint64_t kMs = 1000000ull;

inline vyrtest::MachineOptions manual_clock() {
  vyrtest::MachineOptions o;
  o.manual_clock = true;
  return o;
}

inline int open_device() { return hd::open(kDev, O_RDWR); }

inline uint32_t word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// A request {op, arguments, result}: the record's result word after the call
// (the result word starts at 0x7EADBEEF, so that a request nobody served
// shows); the ioctl's own answer in *answer.
template <typename Rec>
int32_t request(int fd, uint32_t command, uint32_t op, std::initializer_list<uint32_t> args, int* answer = nullptr) {
  Rec rec{};
  rec.op = op;
  size_t i = 0;
  for (uint32_t a : args) rec.arg[i++] = a;
  rec.result = 0x7EADBEEF;
  int r = vyrtest::kio(fd, command, &rec);
  if (answer) *answer = r;
  return rec.result;
}
inline int32_t req28(int fd, uint32_t command, uint32_t op, std::initializer_list<uint32_t> args,
                     int* answer = nullptr) {
  return request<vyrhw_bus28_req>(fd, command, op, args, answer);
}
inline int32_t req20(int fd, uint32_t command, uint32_t op, std::initializer_list<uint32_t> args,
                     int* answer = nullptr) {
  return request<vyrhw_bus20_req>(fd, command, op, args, answer);
}

// Moves the manual clock on in steps while `busy()` holds, within the wait
// bound of wall time (a test that went wrong ends instead of hanging).
// Answers whether `busy()` ended.
inline bool advance_while(const std::function<bool()>& busy, uint64_t step_ns,
                          vyrtest::source_location where = vyrtest::source_location::current()) {
  vyrtest::WallBound bound("the end of the work the clock waits on", 0, where);
  while (busy()) {
    if (bound.passed()) return false;
    pc::advance(step_ns);
    std::this_thread::yield();
  }
  return true;
}

// Runs `call` in a thread and moves the manual clock on in steps until it
// has ended, however long the thread takes to get going. Answers the
// manual time that went by.
inline uint64_t advance_until_done(const std::function<void()>& call, uint64_t step_ns) {
  std::atomic<bool> done{false};
  uint64_t t0 = pc::now_ns();
  std::thread t([&] {
    call();
    done = true;
  });
  advance_while([&] { return !done; }, step_ns);
  t.join();
  return pc::now_ns() - t0;
}

// A forked process that runs `body` and talks with the parent through two
// pipes of 32-bit words. Reads give up after ten seconds (a test that went
// wrong ends instead of hanging).
class Forked {
 public:
  explicit Forked(const std::function<int(Forked&)>& body) {
    if (pipe(to_child_) != 0 || pipe(to_parent_) != 0) return;
    pid_ = vyrtest::start_child([&] {
      close(to_child_[1]);
      close(to_parent_[0]);
      in_child_ = true;
      return body(*this);
    });
    close(to_child_[0]);
    close(to_parent_[1]);
  }
  ~Forked() {
    if (pid_ > 0 && status_ < -1) wait();
    close(to_child_[1]);
    close(to_parent_[0]);
  }
  Forked(const Forked&) = delete;
  Forked& operator=(const Forked&) = delete;

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }

  // From either side to the other.
  bool send(uint32_t v) { return write(in_child_ ? to_parent_[1] : to_child_[1], &v, sizeof v) == sizeof v; }
  bool receive(uint32_t* v) {
    int fd = in_child_ ? to_child_[0] : to_parent_[0];
    if (!vyrtest::wait_ready(fd, POLLIN, in_child_ ? "the parent's word" : "the child's word")) return false;
    return read(fd, v, sizeof *v) == sizeof *v;
  }
  uint32_t receive_or(uint32_t fallback) {
    uint32_t v;
    return receive(&v) ? v : fallback;
  }

  // The child's exit status (-1 when it did not exit normally).
  int wait() {
    if (status_ >= -1) return status_;
    status_ = vyrtest::wait_child(pid_);
    return status_;
  }
  bool exited() {
    if (status_ >= -1) return true;
    int st = 0;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r != pid_) return false;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return true;
  }

 private:
  int to_child_[2] = {-1, -1};
  int to_parent_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool in_child_ = false;
  int status_ = -2;
};

}  // namespace bustest
