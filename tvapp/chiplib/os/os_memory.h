// Memory services of the chip library's OS layer: heap blocks (plain and
// aligned), named shared blocks kept by `hwaccess` for all processes,
// System V shared memory named by key files, a pool of physically
// contiguous blocks the hardware can reach, and the user side of the
// video-memory allocator.
//
// Results: 0 success, 2 failure, unless stated otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/uapi/vyr_mem_records.h"

// ---- Heap ----------------------------------------------------------------------

void* VyrCore_MemAlloc(uint32_t size);  // null when no memory
int VyrCore_MemFree(void* block);       // 2 for null

// Aligned blocks: the alignment is raised to at least 4 and must be a
// single power of two up to 4096 (else null). The word just below the
// returned address keeps the allocation's start; free them with
// VyrCore_MemFreeAligned only.
inline constexpr uint32_t kOsMaxAlignment = 4096;
void* VyrCore_MemAllocAligned(uint32_t size, uint32_t alignment);
int VyrCore_MemFreeAligned(void* block);

// ---- Named shared memory of the driver (all processes of the chip) -----------

// The block of that name (created and zeroed by the driver when new), or
// null. *existed is 1 when the block was there before, 0 when this call
// made it. The name has at most 79 characters.
void* VyrCore_MemSharedAlloc(const char* name, uint32_t size, int* existed);
int VyrCore_MemSharedFree(const char* name, void* address);

// ---- System V shared memory ------------------------------------------------------

// The segment named by the key file "/var/tmp/vyrcore/" + name, created
// when missing; attached, or null. *existed is 1 when the segment was there
// and attached by some process. Segments are open to their owner only.
inline constexpr int kOsSharedMemMode = 0600;
void* Os_SharedMemAlloc(const char* name, uint32_t size, int* existed);
int Os_SharedMemDetach(void* address);  // 0, or 2

// ---- Physically contiguous pool ---------------------------------------------------

inline constexpr int kOsPhysPoolEntries = 256;
inline constexpr uint32_t kOsPhysPoolMutexKey = 0x70796D6D;  // "mmyp"

// One pool entry: the 12-byte record of the driver's allocate and free
// commands itself (size 0 marks a free entry).
using OsPhysBlock = vyrhw_mem_req;

// Created and ended with the OS layer: 1 success, 0 failure.
int Os_PhysMemPoolCreate();
int Os_PhysMemPoolDestroy();

// A block of at least `size` bytes mapped into the process: the user
// address, or 0; *physical (may be null) receives the bus address.
uint32_t Os_PhysMemAlloc(uint32_t size, uint32_t* physical);
int Os_PhysMemFree(uint32_t address);
// The physical address behind a user address inside a pool block, else 0.
uint32_t Os_PhysMemToPhys(uint32_t address);

// ---- Video memory ------------------------------------------------------------------

// Starts the allocator of the chip: the CPU base of the video-memory
// aperture in this process, the memory managed (total bytes, number of
// memory channels, the sizes of channels 0 and 1) and the size of the GUI
// window. Answers the kernel's result (0), or 2 when the request fails.
int VyrCore_VideoMemInit(int chip, void* aperture_base, uint32_t total, uint32_t channels, uint32_t channel0_size,
                         uint32_t channel1_size, uint32_t gui_window_size);
// The process leaves the allocator: its blocks go (kept ones stay).
int VyrCore_VideoMemProcessExit(int chip);

// Channels 1, 18 and 33 (all answered from channel 1; *channel becomes 1).
// The CPU address of the block, or null; *offset receives its offset in
// video memory.
void* VyrCore_VideoMemAlloc(int chip, uint32_t* channel, uint32_t size, uint32_t alignment, uint32_t* offset,
                            uint32_t flags);
int VyrCore_VideoMemFree(int chip, void* address);  // 0, or the kernel's error (1, 2 when no request)
// 1 when [offset, offset + size) lies inside one block this process
// allocated and has not freed, else 0.
int VyrCore_VideoMemHeld(int chip, uint32_t offset, uint32_t size);
void* VyrCore_VideoMemShare(int chip, uint32_t offset);
void VyrCore_VideoMemDump(int chip);
// Labels for the dump: not kept (the dump shows "<unknown>").
void VyrCore_VideoMemSetName(void* block, const char* text);

inline constexpr uint32_t kOsVideoMemDumpRows = 4096;  // a 48 KB table
