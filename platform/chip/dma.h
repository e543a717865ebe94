// How the chip's DMA masters (the bus-master engine, the SPI DMA) reach
// memory: by bus address.
//
// DRAM answers at its physical address. On the set a process's locked pages
// are DRAM too, so the driver hands their physical addresses to the engine.
// On the host a process's memory is its own and can sit anywhere in its
// address space; the process window stands in for those pages: a page of a
// process is given a bus address in the window (one 4 KiB slot per page,
// named by the process and its address), and a DMA access of the window
// reaches that process's memory wherever the access runs.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace chip {

inline constexpr uint32_t kProcessWindowBus = 0x40000000;
inline constexpr uint32_t kProcessWindowPages = 4096;

// The bus address of `addr` in process `pid`, giving its page a slot of the
// window (a page mapped twice shares its slot and counts both). 0 when the
// window is full.
uint32_t dma_map_process(pid_t pid, uintptr_t addr);
// Drops one mapping of the page behind a bus address of the window.
void dma_unmap_process(uint32_t bus);
// Slots of the window in use (for tests).
uint32_t dma_process_pages_mapped();

// Copies between a bus address range and a buffer of the caller. Ranges may
// cross pages of the window. False when part of the range is neither DRAM
// nor a mapped page of a live process (that part is then not copied; a read
// leaves zeroes there).
bool dma_read(uint32_t bus, void* out, uint32_t len);
bool dma_write(uint32_t bus, const void* in, uint32_t len);

// Called when the chip is created: empties the window.
void dma_reset();

}  // namespace chip
