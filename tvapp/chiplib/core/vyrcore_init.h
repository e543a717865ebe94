// Start and stop of the core services of a process, the shared core block
// and the chip's identity and versions.
//
// The first process that starts the core services creates `CoreSharedData`,
// loads the NVM store, finds the chip on the PCI bus, maps the apertures as
// their first user, partitions the memory and applies the register
// overrides of the NVM store; later processes attach the block, map the
// apertures and set up their view of the memory controller and the
// video-memory allocator. The whole start runs under the cross-process
// core mutex ("4444").
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/core/vyrcore_shared.h"

inline constexpr uint32_t kCoreMutexKey = 0x34343434;  // "4444"
inline constexpr int32_t kCoreMutexTimeout = 50000;
inline constexpr uint32_t kCoreVersion = 0x36FF0003;

// 0 when started (also when already started in this process), 1 on failure.
int VyrCore_Initialize();
// Always stops the core services of the process: 0.
int VyrCore_Terminate();
// The workers: start 1 success, 0 failure; stop always 1.
int VyrCore_InitServices();
int VyrCore_TerminateServices();

// Memory-controller set-up of a chip (1 counts as chip 0): 0, or 1.
int VyrCore_InitChips(int chip);
// MIPS-window base word of the shared block (the argument is ignored).
uint32_t VyrCore_GetSharedInfoWord(int any);

uint32_t VyrCore_GetCoreVersion();
uint32_t VyrCore_GetLldVersion();    // 0 when the request fails
uint32_t VyrCore_GetHkdVersion();    // 0 when the request fails
uint32_t VyrCore_GetDriverWord();    // 0 when not started
int VyrCore_Heartbeat(uint32_t on);  // 0, or 2
int VyrCore_NoOperation();           // 1

// "36.ff.0.3": four bytes, most significant first, lower-case hex.
void VyrCore_FormatVersion(uint32_t version, char* out, size_t size);
// The board's name as the start-up prints it ("Vyr HWL (P702)\n", ...).
const char* VyrCore_BoardName(int version);

// Chips the core can drive (PCI device ids, in scan order, ended by 0),
// and the aperture layout (board index of the device list) of each.
inline constexpr int kCoreAcceptedIdCount = 12;
extern const uint16_t kCoreAcceptedIds[kCoreAcceptedIdCount + 1];
int VyrCore_LayoutIndexOf(uint16_t device_id);

// ---- Debug ring ----------------------------------------------------------------

inline constexpr const char kCoreDebugRingName[] = "VyrCoreDebug";
inline constexpr uint32_t kCoreDebugSharedBytes = 0x20000;
inline constexpr uint32_t kCoreDebugLocalBytes = 0x8000;
inline constexpr uint32_t kCoreDebugMutexKey = 0x64626D78;  // "xmbd"

struct VyrCoreDebugRing {
  uint32_t port;
  uint32_t capacity;  // bytes of text after the header
  uint32_t fill;
  // the text follows
};
static_assert(sizeof(VyrCoreDebugRing) == 12);

int VyrCore_DebugRingCreate(int create);
int VyrCore_DebugRingAppend(VyrCoreDebugRing* ring, const char* text);
// Selects the local (non-zero) or shared ring; answers its fill and, in
// *text, its text (null when the ring does not exist).
uint32_t VyrCore_DebugRingRead(int use_local, int print, int reset, char** text);
VyrCoreDebugRing* VyrCore_DebugRingOf(int use_local);
int VyrCore_DebugSelectPort(uint32_t port);

// Host: a process forked from one whose core services are started forgets
// the inherited state (without stopping anything), so that it can start
// its own.
void VyrCore_HostForgetCore();
