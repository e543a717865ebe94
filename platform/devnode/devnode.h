// The device node as the user side sees it: open, close, ioctl and mmap of
// "/dev/<name><minor>" reach the character device that a loaded module
// registered under <name>, with the POSIX results (-1 and errno on failure).
// Descriptors are the process's own; a forked child inherits them.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace hd {

int open(const char* path, int flags);
int close(int fd);
int ioctl(int fd, unsigned long request, unsigned long arg);
inline int ioctl(int fd, unsigned long request, const void* arg) {
  return ioctl(fd, request, reinterpret_cast<unsigned long>(arg));
}
// The offset is the physical address to map; the result is MAP_FAILED on failure.
void* mmap(void* addr, size_t len, int prot, int flags, int fd, off_t offset);
int munmap(void* addr, size_t len);

}  // namespace hd
