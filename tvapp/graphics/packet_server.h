// The 2D engine's packet server: one packet memory in video memory that
// every drawing process of the chip shares, its packet buffers, their
// execution on the engine's registers, and the sync slots (fences) that
// tell a caller the engine has got past a point.
//
// The packet memory (64 KiB) is 16 buffers of 4096 bytes. Buffer 0 holds
// the management words: word n (1 to 15) the in-use flag of buffer n, word
// 16 + n the in-use flag of sync slot n (1 to 255), word 272 + n the value
// of sync slot n (all ones marks a flag in use). Buffers 1 to 15 hold
// packets: word 0 the payload word count (at most 1022), word 1 zero, then
// from word 2 the entries: a pair {register offset below 0x10000, value} or
// a burst {offset | count << 16, count + 1 values} over consecutive
// registers.
//
// Each process has one server (PacketServer_Open counts its users); the
// processes find the packet memory through the named shared block
// "PacketServer_Process" and serialise everything but the fence wait with
// the kernel mutex 0x1939714. Every operation checks that the server it is
// given is the process's open one and answers 2 otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kPacketServerMutexKey = 0x1939714;
inline constexpr char kPacketServerBlockName[] = "PacketServer_Process";
inline constexpr uint32_t kPacketServerBlockBytes = 128;
inline constexpr uint32_t kPacketMemoryBytes = 0x10000;
inline constexpr uint32_t kPacketMemoryAlignment = 4096;
inline constexpr uint32_t kPacketBufferWords = 1024;
inline constexpr uint32_t kPacketBuffers = 15;  // buffers 1 to 15
inline constexpr uint32_t kPacketPayloadWords = 1022;
inline constexpr uint32_t kPacketSyncSlots = 255;      // slots 1 to 255
inline constexpr uint32_t kPacketSyncFlagWord = 16;    // + slot
inline constexpr uint32_t kPacketSyncValueWord = 272;  // + slot
inline constexpr uint32_t kPacketFlagInUse = 0xFFFFFFFF;
// The destination pitch/offset word's pitch of the packet memory: 1024 pixels.
inline constexpr uint32_t kPacketMemoryPitch = 0x20000000;
// The engine's power bit in the first block-power register.
inline constexpr uint32_t kPacketServerPowerMask = 0x800;

// Engine registers the server itself touches.
inline constexpr uint32_t kEngineWindowReg = 0x850;
inline constexpr uint32_t kEngineStatusReg = 0x738;  // bit 0 busy
inline constexpr uint32_t kEngineKickReg = 0x890;

// Fence waits: polls per batch, batches, and the sleep after each batch.
inline constexpr uint32_t kSyncPollsPerBatch = 10000;
inline constexpr uint32_t kSyncBatches = 1000;
inline constexpr uint32_t kSyncBatchSleepMs = 11;

// Kinds of a fence wait: the slot's value below, equal to, above the value.
inline constexpr uint32_t kSyncBelow = 0;
inline constexpr uint32_t kSyncEqual = 1;
inline constexpr uint32_t kSyncAbove = 2;

// The shared block: word 0 the processes attached, word 1 the engine
// address of the packet memory.
struct PacketServerProcess {
  uint32_t attached;
  uint32_t packetMemory;
  uint32_t reserved[30];
};
static_assert(sizeof(PacketServerProcess) == kPacketServerBlockBytes);

// One packet buffer of a list.
struct PacketNode {
  uint32_t* buffer;  // its CPU address
  uint32_t index;    // 1 to 15
  uint32_t reserved;
  PacketNode* next;
};
static_assert(sizeof(PacketNode) == 16);

struct PacketServer {
  uint32_t mutex;
  PacketServerProcess* shared;
  uint32_t* memory;        // CPU address of the packet memory
  uint32_t memoryAddress;  // its engine address
  uint32_t pitchOffset;    // the destination pitch/offset word that addresses it
  uint32_t* bufferFlags;   // word n: buffer n
  uint32_t* syncFlags;     // word n: sync slot n
  uint32_t* syncValues;    // word n: sync slot n
  uint32_t openCount;
  uint32_t directExecution;  // packets are executed by register writes
  uint32_t windowCheck;      // the window register is written only when it changes
};
static_assert(sizeof(PacketServer) == 11 * 4);
static_assert(offsetof(PacketServer, openCount) == 8 * 4);

// The process's server: opens it the first time (0), or counts one more
// user; 1 when the shared block, the mutex or the packet memory cannot be
// had (the process then has no server).
int PacketServer_Open(PacketServer** server);
// One user fewer; the last closes the server (the packet memory goes with
// the last process).
int PacketServer_Close(PacketServer* server);

// A free buffer appended to the list (words 0 and 1 zeroed): 0; 2 when none
// is free, 1 when its node cannot be allocated.
int PacketServer_GetBuffer(PacketServer* server, PacketNode** list);
// The list's newest buffer unmarked and unlinked, without being executed.
int PacketServer_ReleaseLastBuffer(PacketServer* server, PacketNode** list);
// Word 0 (the payload word count) of a buffer.
int PacketServer_SetCount(PacketServer* server, PacketNode* node, uint32_t words);
// Executes the list's buffers in order on the calling thread, frees them
// and empties the list: 0.
int PacketServer_Submit(PacketServer* server, PacketNode** list);

// The lowest free sync slot, marked: 0; 1 when none is free.
int PacketServer_AllocSync(PacketServer* server, uint32_t* slot);
// Appends to the list's newest buffer the fill that writes `value` into the
// slot's word once every earlier entry has run: 0; 1 when the list has no
// buffer or its newest lacks 30 words; 2 for a slot above 255.
int PacketServer_AppendFence(PacketServer* server, PacketNode* list, uint32_t slot, uint32_t value);
// Waits, without the mutex, until the slot's word is below, equal to or
// above `value` (kind 0, 1, 2): 0; 1 after 1000 batches of 10,000 polls
// with an 11 ms sleep after each (the slot stays allocated).
int PacketServer_WaitSync(PacketServer* server, uint32_t slot, uint32_t value, uint32_t kind);
// Frees the slot and clears its value.
int PacketServer_FreeSync(PacketServer* server, uint32_t slot);

// The server mutex, held by the processor's own pixel work (software
// compositing) so that no submission runs meanwhile.
int PacketServer_Lock(PacketServer* server);
int PacketServer_Unlock(PacketServer* server);

// Support operations, run with the mutex held by their callers.
int PacketServer_Kick(PacketServer* server);                       // writes 1 to 0x890
int PacketServer_SetWindow(PacketServer* server, uint32_t value);  // 0x850, idle engine first
int PacketServer_MarkBuffer(PacketServer* server, uint32_t index, uint32_t used);
int PacketServer_MarkSync(PacketServer* server, uint32_t slot, uint32_t used);
int PacketServer_FindBuffer(PacketServer* server, uint32_t* index);  // 0, or 2 when none is free
int PacketServer_FindSync(PacketServer* server, uint32_t* slot);     // 0, or 1 when none is free

// Host: a child forked from a process with a server forgets it (nothing is
// closed), before it opens the chip as a process of its own.
void PacketServer_HostForget();
