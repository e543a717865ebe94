// The chip library's door to the kernel module `hwaccess`: the device node,
// opened once per process and kept; every request of the OS layer and of the
// core services is one ioctl on it (see hwaccess/uapi/hwaccess_ioctl.h).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr const char kOsDeviceNode[] = "/dev/hwaccess%d";
inline constexpr const char kOsKeyFolder[] = "/var/tmp/vyrcore/";
inline constexpr const char kOsDebugLog[] = "/var/log/vyr_core_debug.log";
inline constexpr const char kOsLibMemName[] = "CoreOslibMem";
inline constexpr uint32_t kOsLibMemSize = 1028;

// The process's descriptor of the device, opened on first use and checked
// to be a supported chip; -1 when it cannot be opened. The chip argument is
// not used (there is one node, minor 0).
int Os_OpenDevice(int chip);
// The matching release: the descriptor stays open for the process; 0.
int Os_CloseDevice(int fd);

// Host: a process forked from one that had the device open drops the
// inherited descriptor (which still names its parent's client) without
// closing it, so that its first request opens the device as its own client.
void Os_HostForgetDevice();

// Host: an observer that sees every record request of Os_Ioctl (command word
// and record, as sent) before it reaches the device; null for none.
void Os_HostSetIoctlObserver(void (*observer)(uint32_t command, const void* record));

// Issues one ioctl with a record address (or, for the commands that take a
// value, the value itself). Answers the ioctl's result: 0 or a positive
// value, the kernel's negative error, or -1 when the device is not there.
int Os_Ioctl(uint32_t command, void* record);
int Os_IoctlValue(uint32_t command, uint32_t value);

// Starts (non-zero) or stops (0) the OS layer of the process: 1 or 0.
int Os_Initialize(int start);

// A System V key named by the key file "/var/tmp/vyrcore/" + name (made
// when missing), or -1. The name is one file name (no folders).
int Os_MakeKey(const char* name, int project_id);

// Prints every semaphore and event still in the kernel and the video-memory
// allocation table.
void Os_ListKernelObjects();

// Appends the text to the OS layer's debug log (the first write of the
// process starts it afresh).
int Os_DebugLog(const char* text);

// ---- PCI configuration space --------------------------------------------------

// Selects a PCI function of the chip: the selector (0) and the device id.
struct OsPciDevice {
  uint32_t selector;
  uint32_t device_id;
};

// The standard 64-byte configuration header.
struct OsPciHeader {
  uint16_t vendor_id;
  uint16_t device_id;
  uint16_t command;
  uint16_t status;
  uint8_t revision;
  uint8_t class_code[3];  // programming interface, subclass, base class
  uint8_t cache_line_size;
  uint8_t latency_timer;
  uint8_t header_type;
  uint8_t bist;
  uint32_t bar[6];
  uint32_t cardbus_cis;
  uint16_t subsystem_vendor_id;
  uint16_t subsystem_id;
  uint32_t expansion_rom;
  uint8_t capabilities;
  uint8_t reserved[7];
  uint8_t interrupt_line;
  uint8_t interrupt_pin;
  uint8_t min_grant;
  uint8_t max_latency;
};
static_assert(sizeof(OsPciHeader) == 64, "the configuration header is 64 bytes");
static_assert(offsetof(OsPciHeader, bar) == 0x10 && offsetof(OsPciHeader, subsystem_vendor_id) == 0x2C);
static_assert(offsetof(OsPciHeader, expansion_rom) == 0x30 && offsetof(OsPciHeader, interrupt_line) == 0x3C);

inline constexpr uint32_t kOsPciConfigBytes = 256;

// Range access, split into naturally aligned accesses: 1, or 0 when the
// device cannot be opened or the range leaves the 256-byte space.
int Os_PciConfigWrite(const OsPciDevice* dev, uint32_t offset, const void* data, uint32_t length);
int Os_PciConfigRead(const OsPciDevice* dev, uint32_t offset, void* data, uint32_t length);
int Os_PciReadHeader(const OsPciDevice* dev, OsPciHeader* header);
// Looks for the function (vendor id, device id): fills the record (selector
// = count, device id) and answers 1 when it answers with that identity.
int Os_PciFindDevice(uint16_t vendor_id, uint16_t device_id, OsPciDevice* dev, uint32_t count);

// ---- Mapping physical memory through the device --------------------------------

void* Os_MapPhysical(uint32_t physical, uint32_t size);  // null on failure
int Os_UnmapPhysical(void* address, uint32_t size);      // 0, or 2
