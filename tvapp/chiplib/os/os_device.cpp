// The device node of the chip library: open and chip check, ioctls, the OS
// layer's start and stop, key files, the kernel-object listing, the debug
// log, PCI configuration space and physical mappings.
#include "tvapp/chiplib/os/os_device.h"

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "hwaccess/uapi/vyr_chip_ids.h"
#include "platform/devnode/devnode.h"
#include "platform/fs/boardfs.h"
#include "tvapp/chiplib/os/os_pending.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

// The process's descriptor: written under the open lock, then only read.
volatile int g_fd = -1;
std::mutex g_open_lock;

// The chips this library supports (main functions).
constexpr uint16_t kSupportedChips[] = {vyr::kDeviceM433, vyr::kDeviceM423};

bool supported_chip(uint32_t chip_word) {
  for (uint16_t id : kSupportedChips) {
    if (vyr::DeviceIdOf(chip_word) == id) return true;
  }
  return false;
}

// Result of a device ioctl as the kernel gave it. The system call answers -1
// and errno for an error; any other value, negative ones included (a user
// address above 2 GiB), is the kernel's answer.
int device_ioctl(int fd, uint32_t command, unsigned long arg) {
  Os_TaskEnterDriver();
  errno = 0;
  int r = hd::ioctl(fd, command, arg);
  int err = errno;
  Os_TaskLeaveDriver();
  if (r == -1 && err > 0) return -err;
  return r;
}

void close_cached_device() {
  if (g_fd >= 0) hd::close(g_fd);
  g_fd = -1;
}

// ---- OS layer start and stop ----

// How far the start got, so that a failed start undoes just that much.
enum StartLevel { kNothing, kDeviceOpen, kLibMem, kPhysPool, kQueues, kTimers };
uint32_t* g_oslib_mem = nullptr;

int stop_from(int level) {
  bool ok = true;
  if (level >= kTimers) ok = Os_TimersEnd() != 0;
  if (ok && level >= kQueues) ok = Os_QueueServiceEnd() != 0;
  if (ok && level >= kPhysPool) ok = Os_PhysMemPoolDestroy() != 0;
  if (ok && level >= kLibMem && g_oslib_mem) {
    __atomic_sub_fetch(&g_oslib_mem[0], 1u, __ATOMIC_ACQ_REL);
    ok = VyrCore_MemSharedFree(kOsLibMemName, g_oslib_mem) == 0;
    if (ok) g_oslib_mem = nullptr;
  }
  std::lock_guard<std::mutex> guard(g_open_lock);
  close_cached_device();
  return ok ? 1 : 0;
}

// ---- PCI configuration space ----

int pci_write(const OsPciDevice* dev, uint32_t offset, uint32_t value, uint32_t width) {
  vyrhw_pci_req req = {offset, value, width, dev->selector, dev->device_id};
  return Os_Ioctl(VYRHWIOC_PCI_WRITE, &req) < 0 ? 0 : 1;
}

// Reads one configuration word; a function that is not there, or a refused
// read, reads as all ones.
int pci_read_word(const OsPciDevice* dev, uint32_t offset, uint32_t* value) {
  vyrhw_pci_req req = {offset, 0xFFFFFFFFu, 4, dev->selector, dev->device_id};
  if (Os_Ioctl(VYRHWIOC_PCI_READ, &req) < 0) return 0;
  *value = req.value;
  return 1;
}

bool config_range_ok(const OsPciDevice* dev, uint32_t offset, const void* data, uint32_t length) {
  return dev && data && offset <= kOsPciConfigBytes && length <= kOsPciConfigBytes - offset;
}

bool config_device_open() {
  if (Os_OpenDevice(0) >= 0) return true;
  VyrCore_DebugPrint("\n\rOS: Unable to open configuration space");
  return false;
}

}  // namespace

int Os_OpenDevice(int) {
  int fd = g_fd;
  if (fd != -1) return fd;
  std::lock_guard<std::mutex> guard(g_open_lock);
  if (g_fd != -1) return g_fd;
  char node[32];
  std::snprintf(node, sizeof node, kOsDeviceNode, 0);
  fd = hd::open(node, O_RDWR);
  if (fd < 0) {
    std::perror(node);
    VyrCore_DebugPrint("\nCan not open module handle for device %s ", node);
    return -1;
  }
  uint32_t chip_word = 0;
  int r = device_ioctl(fd, VYRHWIOC_GET_CHIP_ID, reinterpret_cast<unsigned long>(&chip_word));
  if (r >= 0 && supported_chip(chip_word)) {
    g_fd = fd;
    return fd;
  }
  if (r >= 0) VyrCore_DebugPrint("\nBad module device ID %08x", chip_word);
  VyrCore_DebugPrint("\nOS: Closing module\n");
  hd::close(fd);
  g_fd = -1;
  return -1;
}

int Os_CloseDevice(int) { return 0; }

void Os_HostForgetDevice() { g_fd = -1; }

namespace {
std::atomic<void (*)(uint32_t, const void*)> g_ioctl_observer{nullptr};
}  // namespace

void Os_HostSetIoctlObserver(void (*observer)(uint32_t command, const void* record)) {
  g_ioctl_observer.store(observer);
}

int Os_Ioctl(uint32_t command, void* record) {
  int fd = Os_OpenDevice(0);
  if (fd < 0) return -1;
  if (void (*observer)(uint32_t, const void*) = g_ioctl_observer.load()) observer(command, record);
  return device_ioctl(fd, command, reinterpret_cast<unsigned long>(record));
}

int Os_IoctlValue(uint32_t command, uint32_t value) {
  int fd = Os_OpenDevice(0);
  if (fd < 0) return -1;
  return device_ioctl(fd, command, value);
}

int Os_Initialize(int start) {
  if (!start) {
    if (g_fd == -1) return 0;
    return stop_from(kTimers);
  }
  if (Os_OpenDevice(0) < 0) return 0;
  int existed = 0;
  g_oslib_mem = static_cast<uint32_t*>(VyrCore_MemSharedAlloc(kOsLibMemName, kOsLibMemSize, &existed));
  if (!g_oslib_mem) {
    stop_from(kDeviceOpen);
    return 0;
  }
  if (!existed) std::memset(g_oslib_mem, 0, kOsLibMemSize);
  __atomic_add_fetch(&g_oslib_mem[0], 1u, __ATOMIC_ACQ_REL);
  if (!Os_PhysMemPoolCreate()) {
    stop_from(kLibMem);
    return 0;
  }
  if (!Os_QueueServiceInit()) {
    stop_from(kPhysPool);
    return 0;
  }
  if (!Os_TimersInit()) {
    stop_from(kQueues);
    return 0;
  }
  return 1;
}

int Os_MakeKey(const char* name, int project_id) {
  // One file name inside the key folder: a name with a folder in it would
  // let the caller's text pick another file of the system.
  if (!bfs::is_entry_name(name)) return -1;
  char path[256];
  int n = std::snprintf(path, sizeof path, "%s%s", kOsKeyFolder, name);
  if (n < 0 || n >= static_cast<int>(sizeof path)) return -1;
  int fd = bfs::open(path, O_RDONLY | O_NOFOLLOW);
  if (fd < 0) {
    bfs::mkdirs(kOsKeyFolder);
    fd = bfs::open(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0644);
  }
  if (fd < 0) return -1;
  ::close(fd);
  char host_path[1024];
  if (bfs::resolve(path, host_path, sizeof host_path) != 0) return -1;
  return static_cast<int>(ftok(host_path, project_id));
}

void Os_ListKernelObjects() {
  VyrCore_DebugPrint("\nList of semaphores still in the system:");
  for (uint32_t id = 1; id <= VYRHW_KOBJ_ENTRIES; ++id) {
    vyrhw_sem_entry entry;
    std::memset(&entry, 0xFF, sizeof entry);
    vyrhw_kobj_req req = {VYRHW_KOBJ_LIST, id, static_cast<int32_t>(reinterpret_cast<uintptr_t>(&entry)), -1};
    if (Os_Ioctl(VYRHWIOC_SEM, &req) < 0 || req.result != VYRHW_KOBJ_OK || entry.kind == -1) continue;
    VyrCore_DebugPrint("\nName       = %08x", entry.key);
    VyrCore_DebugPrint("\nOwner Pids = ");
    for (int32_t user : entry.users) {
      if (user != -1) VyrCore_DebugPrint("%08x ", static_cast<uint32_t>(user));
    }
  }
  VyrCore_DebugPrint("\n\nList of evenst still in the system:");
  for (uint32_t id = 1; id <= VYRHW_KOBJ_ENTRIES; ++id) {
    vyrhw_event_entry entry;
    std::memset(&entry, 0xFF, sizeof entry);
    vyrhw_kobj_req req = {VYRHW_KOBJ_LIST, id, static_cast<int32_t>(reinterpret_cast<uintptr_t>(&entry)), -1};
    if (Os_Ioctl(VYRHWIOC_EVENT, &req) < 0 || req.result != VYRHW_KOBJ_OK || entry.state == -1) continue;
    VyrCore_DebugPrint("\nName       = %08x", entry.key);
    VyrCore_DebugPrint("\nOwner Pids = ");
    for (int32_t user : entry.users) {
      if (user != -1) VyrCore_DebugPrint("%08x ", static_cast<uint32_t>(user));
    }
  }
  VyrCore_DebugPrint("\n\nVideo memory allocation:\n");
  VyrCore_VideoMemDump(0);
}

int Os_DebugLog(const char* text) {
  static std::atomic<bool> written{false};
  if (!text) return 2;
  bool first = !written.exchange(true);
  FILE* f = bfs::fopen(kOsDebugLog, first ? "w" : "a");
  if (!f) return 2;
  std::fputs(text, f);
  std::fclose(f);
  return 0;
}

int Os_PciConfigWrite(const OsPciDevice* dev, uint32_t offset, const void* data, uint32_t length) {
  if (!config_device_open()) return 0;
  if (!config_range_ok(dev, offset, data, length)) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  auto step = [&](uint32_t width) {
    uint32_t value = 0;
    std::memcpy(&value, p, width);
    int ok = pci_write(dev, offset, value, width);
    offset += width;
    p += width;
    length -= width;
    return ok;
  };
  while (length > 0 && (offset & 1)) {
    if (!step(1)) return 0;
  }
  if (length >= 2 && (offset & 2)) {
    if (!step(2)) return 0;
  }
  while (length >= 4) {
    if (!step(4)) return 0;
  }
  if (length >= 2 && !step(2)) return 0;
  if (length >= 1 && !step(1)) return 0;
  return 1;
}

int Os_PciConfigRead(const OsPciDevice* dev, uint32_t offset, void* data, uint32_t length) {
  if (!config_device_open()) return 0;
  if (!config_range_ok(dev, offset, data, length)) return 0;
  uint8_t buffer[kOsPciConfigBytes];
  uint32_t first = offset & ~3u;
  uint32_t end = (offset + length + 3u) & ~3u;
  for (uint32_t at = first; at < end; at += 4) {
    uint32_t word = 0;
    if (!pci_read_word(dev, at, &word)) return 0;
    std::memcpy(buffer + at, &word, 4);
  }
  std::memcpy(data, buffer + offset, length);
  return 1;
}

int Os_PciReadHeader(const OsPciDevice* dev, OsPciHeader* header) {
  return header ? Os_PciConfigRead(dev, 0, header, sizeof *header) : 0;
}

int Os_PciFindDevice(uint16_t vendor_id, uint16_t device_id, OsPciDevice* dev, uint32_t count) {
  if (!dev) return 0;
  dev->selector = count;
  dev->device_id = device_id;
  const uint32_t wanted = static_cast<uint32_t>(device_id) << 16 | vendor_id;
  constexpr int kReadsPerSeries = 22;
  uint32_t matches = 0;
  for (int series = 0; series < 2; ++series) {
    for (int i = 0; i < kReadsPerSeries; ++i) {
      uint32_t word = 0xFFFFFFFFu;
      if (!Os_PciConfigRead(dev, 0, &word, 4)) return 0;
      if (word == wanted && ++matches == count + 1) return 1;
    }
  }
  return 0;
}

void* Os_MapPhysical(uint32_t physical, uint32_t size) {
  int fd = Os_OpenDevice(0);
  if (fd < 0 || size == 0) return nullptr;
  void* p = hd::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(physical));
  return p == MAP_FAILED ? nullptr : p;
}

int Os_UnmapPhysical(void* address, uint32_t size) {
  if (!address) return 2;
  return hd::munmap(address, size) == 0 ? 0 : 2;
}
