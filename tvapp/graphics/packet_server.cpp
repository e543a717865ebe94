/*
 * Hands out packet buffers from a block of video memory that the chip's processes share, and runs
 * their contents as register writes on the calling thread. A caller opens the process's server,
 * collects buffers in a linked list, fills and counts them, may append a fence, and submits the
 * list, which frees the buffers again. Which buffers and sync slots are taken is kept in flags
 * inside the packet memory itself, so a claim by one process is seen by the others. The find and
 * mark helpers take no lock; the operations that call them hold the keyed mutex.
 */
#include "tvapp/graphics/packet_server.h"

#include <cstring>

#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/graphics/bcl_process.h"

namespace {

constexpr int kChip = 0;
constexpr uint32_t kVideoMemFormat = 33;
constexpr uint32_t kVideoMemHint = 1;

// The process's server, kept with the library's state of the process.
PacketServer*& process_server() { return bclProcess()->packetServer; }

// Only the pointer is compared, so a handle kept after the last close, or a copy of the record, is
// refused without being read.
bool mine(const PacketServer* server) { return server && server == process_server(); }

// Pairs and each single value of a burst pass here, so a window change inside a burst also goes
// through the idle wait of PacketServer_SetWindow.
void write_register(PacketServer* server, uint32_t reg, uint32_t value) {
  if (reg == kEngineWindowReg && server->windowCheck) {
    PacketServer_SetWindow(server, value);
    return;
  }
  VyrCore_WriteReg32(kChip, reg, value);
}

// The entries of one buffer's payload.
void execute(PacketServer* server, const uint32_t* entries, uint32_t count) {
  uint32_t i = 0;
  while (i < count) {
    const uint32_t word = entries[i];
    const uint32_t reg = word & 0xFFFF;
    if ((word >> 16) == 0) {
      if (i + 1 >= count) return;
      write_register(server, reg, entries[i + 1]);
      i += 2;
      continue;
    }
    // The upper half holds one less than the number of values: 0x20704 gives 2 + 1 = 3 values for
    // 0x704, 0x708 and 0x70C, and i moves on by 4 words.
    const uint32_t values = (word >> 16) + 1;
    // A burst that claims more than the payload holds is cut to what is left. With count 3, i 0
    // and 4 values claimed, 2 are written, and i then passes count and ends the loop.
    const uint32_t available = count - i - 1;
    const uint32_t n = values < available ? values : available;
    for (uint32_t k = 0; k < n; ++k) write_register(server, reg + 4 * k, entries[i + 1 + k]);
    i += 1 + values;
  }
}

void free_node(PacketNode* node) { VyrCore_MemFree(node); }

}  // namespace

int PacketServer_Open(PacketServer** out) {
  if (!out) return 1;
  *out = nullptr;
  if (PacketServer* s = process_server()) {
    VyrCoreMutexGuard held(s->mutex);
    ++s->openCount;
    *out = s;
    return 0;
  }
  const uint32_t mutex = VyrCore_MutexCreate(kPacketServerMutexKey);
  if (!mutex) return 1;
  // Held over the whole first open: otherwise two processes could both find attached at 0 and each
  // allocate a packet memory.
  if (VyrCore_MutexLock(mutex, -1) != 0) {
    VyrCore_MutexDelete(mutex);
    return 1;
  }
  // Undoes the record and the mutex only; a caller that already has the shared block must free it
  // first.
  auto fail = [mutex](PacketServer* record) {
    if (record) VyrCore_MemFree(record);
    VyrCore_MutexUnlock(mutex);
    VyrCore_MutexDelete(mutex);
    return 1;
  };
  auto* s = static_cast<PacketServer*>(VyrCore_MemAlloc(sizeof(PacketServer)));
  if (!s) return fail(nullptr);
  std::memset(s, 0, sizeof *s);
  s->mutex = mutex;
  int existed = 0;
  s->shared = static_cast<PacketServerProcess*>(
      VyrCore_MemSharedAlloc(kPacketServerBlockName, kPacketServerBlockBytes, &existed));
  if (!s->shared) return fail(s);
  if (!existed || s->shared->attached == 0) {
    // The first process of the chip: the packet memory, zeroed.
    uint32_t channel = kVideoMemFormat;
    uint32_t address = 0;
    s->memory = static_cast<uint32_t*>(
        VyrCore_VideoMemAlloc(kChip, &channel, kPacketMemoryBytes, kPacketMemoryAlignment, &address, kVideoMemHint));
    if (!s->memory) {
      VyrCore_MemSharedFree(kPacketServerBlockName, s->shared);
      return fail(s);
    }
    VyrCore_VideoMemSetName(s->memory, "2D packet memory");
    // Zero words mean free, since only all ones marks a flag in use; this one clear frees the 15
    // buffers and 255 slots.
    std::memset(s->memory, 0, kPacketMemoryBytes);
    s->memoryAddress = address;
    s->shared->packetMemory = address;
    s->shared->attached = 1;
  } else {
    // A later process takes its own share of the first one's packet
    // memory, so that the memory stays while any process is attached.
    PacketServer_Kick(s);
    s->memoryAddress = s->shared->packetMemory;
    s->memory = static_cast<uint32_t*>(VyrCore_VideoMemShare(kChip, s->memoryAddress));
    if (!s->memory) {
      VyrCore_MemSharedFree(kPacketServerBlockName, s->shared);
      return fail(s);
    }
    ++s->shared->attached;
  }
  // The address goes in as units of 8 bytes below the pitch bits: 0x230000 / 8 = 0x46000, which
  // gives 0x20046000.
  s->pitchOffset = s->memoryAddress / 8 | kPacketMemoryPitch;
  s->bufferFlags = s->memory;
  s->syncFlags = s->memory + kPacketSyncFlagWord;
  s->syncValues = s->memory + kPacketSyncValueWord;
  s->openCount = 1;
  VyrCore_PmSetBlockPower(kChip, 0, kPacketServerPowerMask, 0);
  s->directExecution = 1;
  s->windowCheck = 1;
  process_server() = s;
  VyrCore_MutexUnlock(mutex);
  *out = s;
  return 0;
}

int PacketServer_Close(PacketServer* server) {
  if (!mine(server)) return 2;
  // Copied out because the record is freed before the mutex is released and deleted.
  const uint32_t mutex = server->mutex;
  if (VyrCore_MutexLock(mutex, -1) != 0) return 2;
  if (--server->openCount > 0) {
    VyrCore_MutexUnlock(mutex);
    return 0;
  }
  if (server->shared->attached > 0) --server->shared->attached;
  // The process's own reference to the packet memory: the memory goes with
  // the last one.
  VyrCore_VideoMemFree(kChip, server->memory);
  VyrCore_MemSharedFree(kPacketServerBlockName, server->shared);
  VyrCore_MemFree(server);
  process_server() = nullptr;
  VyrCore_PmSetBlockPower(kChip, 1, kPacketServerPowerMask, 0);
  VyrCore_MutexUnlock(mutex);
  VyrCore_MutexDelete(mutex);
  return 0;
}

int PacketServer_GetBuffer(PacketServer* server, PacketNode** list) {
  if (!mine(server) || !list) return 2;
  VyrCoreMutexGuard held(server->mutex);
  PacketServer_Kick(server);
  uint32_t index = 0;
  if (PacketServer_FindBuffer(server, &index) != 0) return 2;
  auto* node = static_cast<PacketNode*>(VyrCore_MemAlloc(sizeof(PacketNode)));
  if (!node) return 1;
  // Marked only once the node exists, so a failed node allocation does not leave a buffer taken
  // with no list to give it back.
  PacketServer_MarkBuffer(server, index, 1);
  node->buffer = server->memory + index * kPacketBufferWords;
  // A count of 0 makes Submit skip the payload, so leftover entries of an earlier use cannot run
  // before a new count is set.
  node->buffer[0] = 0;
  node->buffer[1] = 0;
  node->index = index;
  node->reserved = 0;
  node->next = nullptr;
  PacketNode** end = list;
  while (*end) end = &(*end)->next;
  *end = node;
  return 0;
}

int PacketServer_ReleaseLastBuffer(PacketServer* server, PacketNode** list) {
  if (!mine(server) || !list) return 2;
  VyrCoreMutexGuard held(server->mutex);
  if (!*list) return 0;
  PacketNode** last = list;
  while ((*last)->next) last = &(*last)->next;
  PacketServer_MarkBuffer(server, (*last)->index, 0);
  free_node(*last);
  *last = nullptr;
  return 0;
}

int PacketServer_SetCount(PacketServer* server, PacketNode* node, uint32_t words) {
  if (!mine(server) || !node) return 2;
  VyrCoreMutexGuard held(server->mutex);
  node->buffer[0] = words;
  return 0;
}

// Runs the list under the mutex, so the register writes of two processes' submissions do not mix.
// A buffer whose count is 0 or above 1022 is not run, yet it is unmarked and freed like the
// others.
int PacketServer_Submit(PacketServer* server, PacketNode** list) {
  if (!mine(server) || !list) return 2;
  VyrCoreMutexGuard held(server->mutex);
  PacketNode* node = *list;
  *list = nullptr;
  while (node) {
    const uint32_t count = node->buffer[0];
    if (count >= 1 && count <= kPacketPayloadWords) execute(server, node->buffer + 2, count);
    PacketServer_MarkBuffer(server, node->index, 0);
    PacketNode* next = node->next;
    free_node(node);
    node = next;
  }
  return 0;
}

int PacketServer_AllocSync(PacketServer* server, uint32_t* slot) {
  if (!mine(server) || !slot) return 2;
  VyrCoreMutexGuard held(server->mutex);
  PacketServer_Kick(server);
  if (PacketServer_FindSync(server, slot) != 0) return 1;
  PacketServer_MarkSync(server, *slot, 1);
  return 0;
}

int PacketServer_AppendFence(PacketServer* server, PacketNode* list, uint32_t slot, uint32_t value) {
  if (!mine(server) || slot > kPacketSyncSlots) return 2;
  VyrCoreMutexGuard held(server->mutex);
  PacketServer_Kick(server);
  // Address bits 20 to 27 move to bits 8 to 15: 0x12340000 gives 0x23, then 0x2300. The same value
  // leads the pairs below, because earlier entries may have moved the window by the time the fence
  // runs.
  const uint32_t window = ((server->memoryAddress >> 20) & 0xFF) << 8;
  PacketServer_SetWindow(server, window);
  if (!list) return 1;
  PacketNode* last = list;
  while (last->next) last = last->next;
  const uint32_t used = last->buffer[0];
  // The 15 pairs take 30 words: 992 used words end exactly at 1022, while 993 are refused and the
  // buffer stays unchanged.
  if (used + 30 > kPacketPayloadWords) return 1;
  // clang-format off
  const uint32_t pairs[15][2] = {
      {0x850, window},       {0x6FC, 0},       {0x5FC, 0},         {0x6A8, 0x4000000},
      {0x6B4, 0x10000},      {0x6C8, ~0u},     {0x6D0, 6},         {0x6C4, value},
      {0x708, 0},            {0x6D4, 0x70000}, {0x6D8, 0x100},     {0x530, 3},
      {0x500, server->pitchOffset}, {0x6E8, kPacketSyncValueWord + slot}, {0x518, 0x10001},
  };
  // clang-format on
  std::memcpy(last->buffer + 2 + used, pairs, sizeof pairs);
  last->buffer[0] = used + 30;
  return 0;
}

int PacketServer_WaitSync(PacketServer* server, uint32_t slot, uint32_t value, uint32_t kind) {
  if (!mine(server) || slot > kPacketSyncSlots) return 2;
  volatile const uint32_t* word = server->syncValues + slot;
  for (uint32_t batch = 0; batch < kSyncBatches; ++batch) {
    PacketServer_Kick(server);
    for (uint32_t poll = 0; poll < kSyncPollsPerBatch; ++poll) {
      const uint32_t v = *word;
      if ((kind == kSyncEqual && v == value) || (kind == kSyncAbove && v > value) ||
          (kind == kSyncBelow && v < value)) {
        return 0;
      }
    }
    // The last batch sleeps too, so a timeout takes at least 1000 * 11 ms = 11 s. A kind other
    // than the three never matches and waits that long before answering 1.
    VyrCore_Sleep(kSyncBatchSleepMs);
  }
  return 1;
}

int PacketServer_FreeSync(PacketServer* server, uint32_t slot) {
  if (!mine(server) || slot == 0 || slot > kPacketSyncSlots) return 2;
  VyrCoreMutexGuard held(server->mutex);
  PacketServer_MarkSync(server, slot, 0);
  // Cleared before the mutex is released, so the slot's next owner cannot take an old fence value
  // for its own.
  server->syncValues[slot] = 0;
  return 0;
}

int PacketServer_Lock(PacketServer* server) {
  if (!mine(server)) return 2;
  return VyrCore_MutexLock(server->mutex, -1);
}

int PacketServer_Unlock(PacketServer* server) {
  if (!mine(server)) return 2;
  return VyrCore_MutexUnlock(server->mutex);
}

int PacketServer_Kick(PacketServer* server) {
  if (!server) return 2;
  VyrCore_WriteReg32(kChip, kEngineKickReg, 1);
  return 0;
}

int PacketServer_SetWindow(PacketServer* server, uint32_t value) {
  if (!server) return 2;
  if (VyrCore_ReadReg32(kChip, kEngineWindowReg) == value) return 0;
  while (VyrCore_ReadReg32(kChip, kEngineStatusReg) & 1) {
  }
  VyrCore_WriteReg32(kChip, kEngineWindowReg, value);
  return 0;
}

int PacketServer_MarkBuffer(PacketServer* server, uint32_t index, uint32_t used) {
  // Index 16 and up would reach the sync flags that follow the buffer flags: word 17 is the flag
  // of slot 1.
  if (!server || index == 0 || index > kPacketBuffers) return 2;
  server->bufferFlags[index] = used ? kPacketFlagInUse : 0;
  return 0;
}

int PacketServer_MarkSync(PacketServer* server, uint32_t slot, uint32_t used) {
  if (!server || slot == 0 || slot > kPacketSyncSlots) return 2;
  server->syncFlags[slot] = used ? kPacketFlagInUse : 0;
  return 0;
}

int PacketServer_FindBuffer(PacketServer* server, uint32_t* index) {
  if (!server || !index) return 2;
  for (uint32_t i = 1; i <= kPacketBuffers; ++i) {
    if (server->bufferFlags[i] != kPacketFlagInUse) {
      *index = i;
      return 0;
    }
  }
  return 2;
}

int PacketServer_FindSync(PacketServer* server, uint32_t* slot) {
  if (!server || !slot) return 2;
  for (uint32_t i = 1; i <= kPacketSyncSlots; ++i) {
    if (server->syncFlags[i] != kPacketFlagInUse) {
      *slot = i;
      return 0;
    }
  }
  return 1;
}

void PacketServer_HostForget() { process_server() = nullptr; }
