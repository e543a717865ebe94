#include "platform/fs/crash_points.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace bfs {
namespace {

std::atomic<uint64_t> g_ops{0};
std::atomic<uint64_t> g_armed{0};

}  // namespace

void crash_at(uint64_t k) {
  g_ops.store(0);
  g_armed.store(k);
}

uint64_t file_ops() { return g_ops.load(); }

void file_op() {
  uint64_t n = g_ops.fetch_add(1) + 1;
  uint64_t k = g_armed.load();
  if (k != 0 && n == k) {
    for (;;) ::kill(::getpid(), SIGKILL);
  }
}

ssize_t write(int fd, const void* data, size_t size) {
  file_op();
  return ::write(fd, data, size);
}

int fsync(int fd) {
  file_op();
  return ::fsync(fd);
}

int ftruncate(int fd, off_t length) {
  file_op();
  return ::ftruncate(fd, length);
}

int close(int fd) {
  file_op();
  return ::close(fd);
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
  file_op();
  return std::fwrite(data, size, count, stream);
}

int fflush(FILE* stream) {
  file_op();
  return std::fflush(stream);
}

int fclose(FILE* stream) {
  file_op();
  return std::fclose(stream);
}

}  // namespace bfs
