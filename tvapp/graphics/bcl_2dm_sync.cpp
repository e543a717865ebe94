// Fences: the engine writes a value into a sync slot of the packet memory
// once every entry queued before it has run, and the processor waits for it.
#include "tvapp/graphics/bcl_2dm.h"
#include "tvapp/graphics/bcl.h"
#include "tvapp/graphics/bcl_process.h"

namespace {

constexpr uint32_t kFinishValue = 0xDEADBEEF;
constexpr uint32_t kSyncAllValue = 0xDEADBEEA;

// Answers null for an empty list, which bcl2dmSyncFence takes as a reason to get a buffer.
PacketNode* newest(PacketNode* list) {
  while (list && list->next) list = list->next;
  return list;
}

}  // namespace

int bcl2dmSyncAlloc(Bcl2dmState* s, uint32_t* slot) {
  if (!s) return kBcl2dmNullState;
  if (!slot) return kBcl2dmNullArgument;
  return PacketServer_AllocSync(s->server, slot);
}

int bcl2dmSyncFence(Bcl2dmState* s, uint32_t slot, uint32_t value) {
  if (!s) return kBcl2dmNullState;
  PacketNode* node = newest(s->packets);
  // A fence needs up to 30 free words: a count of 992 still fits in the 1022, while 993 makes the
  // state take another buffer.
  if (!node || node->buffer[0] + 30 > kPacketPayloadWords) {
    if (PacketServer_GetBuffer(s->server, &s->packets) != 0) return kBcl2dmNoBuffer;
    node = newest(s->packets);
  }
  const int r = PacketServer_AppendFence(s->server, s->packets, slot, value);
  // The fence is written by the packet server and not through the state's cursor, so the count
  // word is read back. Without this the next primitive would write over the fence.
  s->used = node->buffer[0];
  s->capacity = kPacketPayloadWords;
  s->cursor = node->buffer + 2 + s->used;
  return r;
}

int bcl2dmSyncWait(Bcl2dmState* s, uint32_t slot, uint32_t value, uint32_t kind) {
  if (!s) return kBcl2dmNullState;
  return PacketServer_WaitSync(s->server, slot, value, kind);
}

int bcl2dmSyncFree(Bcl2dmState* s, uint32_t slot) {
  if (!s) return kBcl2dmNullState;
  return PacketServer_FreeSync(s->server, slot);
}

// Waits until everything the state has queued has run, with a slot borrowed for this one call.
int bcl2dmFinish(Bcl2dmState* s) {
  if (!s) return kBcl2dmNullState;
  uint32_t slot = 0;
  if (bcl2dmSyncAlloc(s, &slot) != 0) return kBcl2dmNoBuffer;
  const int fenced = bcl2dmSyncFence(s, slot, kFinishValue);
  // The flush happens even when the fence failed, so the queued primitives are still submitted.
  // The fence's error then takes precedence in the result.
  const int submitted = bcl2dmFlush(s);
  int r = fenced != 0 ? fenced : submitted;
  // Without both a fence and a submission nothing would write the value, so the wait is skipped.
  if (fenced == 0 && submitted == 0) r = bcl2dmSyncWait(s, slot, kFinishValue, kSyncEqual);
  bcl2dmSyncFree(s, slot);
  return r;
}

int bcl2dmSyncAll() {
  // The library-wide finish's own data, in the library's state of the process.
  BclProcessData* p = bclProcess();
  // While the counter is above zero, a call only uses up one count and answers success without
  // touching the engine.
  if (p->syncAllQuietCalls > 0) {
    --p->syncAllQuietCalls;
    return kBcl2dmOk;
  }
  // The server is opened on first need and kept for later calls. A failed open leaves the pointer
  // null, so the next call tries again.
  if (!p->syncAllServer && PacketServer_Open(&p->syncAllServer) != 0) {
    p->syncAllServer = nullptr;
    return kBcl2dmNoBuffer;
  }
  PacketServer* server = p->syncAllServer;
  uint32_t slot = 0;
  if (PacketServer_AllocSync(server, &slot) != 0) return kBcl2dmNoBuffer;
  PacketNode* list = nullptr;
  int r = kBcl2dmOk;
  if (PacketServer_GetBuffer(server, &list) != 0) {
    r = kBcl2dmNoBuffer;
  } else {
    r = PacketServer_AppendFence(server, list, slot, kSyncAllValue);
    // An answer of 1 gets one more try with another buffer added to the list.
    if (r == 1 && PacketServer_GetBuffer(server, &list) == 0)
      r = PacketServer_AppendFence(server, list, slot, kSyncAllValue);
  }
  const int submitted = PacketServer_Submit(server, &list);
  // An earlier error is kept over the result of the submission, and only a fence that was both
  // written and submitted is waited for.
  if (r == 0) r = submitted == 0 ? PacketServer_WaitSync(server, slot, kSyncAllValue, kSyncEqual) : submitted;
  PacketServer_FreeSync(server, slot);
  return r;
}

void bcl2dmHostForget() { bclHostForget(); }
