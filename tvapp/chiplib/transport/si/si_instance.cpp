// Stream-interface instances: Names, assigned names and stream elements,
// open and close across the processes of a chip, handle validation and the
// simple setters and getters.
#include <algorithm>
#include <cstring>
#include <vector>

#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_shared.h"
#include "tvapp/chiplib/core/vyrcore_stream.h"
#include "tvapp/chiplib/fw/fw_irq.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_wrappers.h"
#include "tvapp/chiplib/transport/si/si_internal.h"

// The process-wide notification mutex (si_notify.cpp).
extern uint32_t g_SiNotificationMutex;

namespace {

constexpr uint32_t kFirstFreeElement = 4;  // elements 0 to 3 are reserved
// This bound is inclusive and name_map is indexed by the Name itself, so the map needs 129
// entries. Assigned names and stream elements run from 0 to 127.
constexpr uint32_t kMaxName = 128;

bool supported_chip(uint32_t device_id) {
  // Only the low 16 bits are compared, so 0x00014884 counts as 0x4884.
  const uint32_t id = device_id & 0xFFFF;
  return id == 0x4884 || id == 0x4872;
}

// A free assigned name from the Name upward (128 counts as 0), or -1.
int32_t find_assigned_name(const SiChipBlock& b, uint32_t name) {
  // Searches upward with wrap-around: for Name 127 with slot 127 in use, the next one tried is
  // slot 0. The 129 probes visit all 128 slots and the first one again, so -1 means that none is
  // free.
  uint32_t slot = name % 128;
  for (uint32_t probe = 0; probe < 129; ++probe, slot = (slot + 1) % 128) {
    if (!b.name_used[slot]) return static_cast<int32_t>(slot);
  }
  return -1;
}

// A free stream element from Name + 3 upward, or -1.
int32_t find_element(const SiChipBlock& b, uint32_t name) {
  // Name 1 starts at element 4, the first one not reserved. Name 127 starts at 130 % 128 = 2 and
  // walks past the reserved entries to 4. A FIFO searches twice from the same start and gets two
  // different elements, because the first is marked used before the second search.
  uint32_t e = (name + 3) % 128;
  for (uint32_t probe = 0; probe < 129; ++probe, e = (e + 1) % 128) {
    if (!b.element_used[e]) return static_cast<int32_t>(e);
  }
  return -1;
}

// Frees every entry of a chain: linear, a ring, or a chain whose count
// differs from its entries (inserted buffers are not counted).
void free_chain(SiBufferEntry*& head, uint32_t) {
  // Entries are collected before any is freed, because following next through a freed entry would
  // read released memory. The search in the list ends the walk when a ring returns to an entry
  // already met. The head is set to null, so a second call finds nothing to free.
  std::vector<SiBufferEntry*> seen;
  for (SiBufferEntry* e = head; e && std::find(seen.begin(), seen.end(), e) == seen.end(); e = e->next)
    seen.push_back(e);
  for (SiBufferEntry* e : seen) VyrCore_MemFree(e);
  head = nullptr;
}

// Gives back the elements an object holds in the chip block.
void give_back_elements(SiChipBlock* b, SiStreamObject* o, uint32_t taken) {
  // The count taken lets a half-finished open return just what it got: a FIFO refused at its
  // second element gives back one. The test for zero keeps the unsigned counter from wrapping. The
  // four reserved elements stay counted, so the total falls back to 4 and not to 0.
  for (uint32_t k = 0; k < taken; ++k) {
    if (o->element[k] < 128) b->element_used[o->element[k]] = 0;
    if (b->elements_in_use) --b->elements_in_use;
  }
}

// Undoes an open that was counted everywhere but whose resource the kernel
// refused, as the close and the kernel's clean-up would together.
void undo_open(const SiRecords& r) {
  // Expects the open to be counted in the object, the chip block, the instance and the process,
  // and the process mutex to be released, since it takes the mutex itself. Shared records are
  // undone under the lock, then those of this process. Each level is torn down when its own count
  // reaches zero, so other openers of the same Name keep their elements.
  SiInstance* in = r.instance;
  SiProcessContext* p = r.process;
  SiChipBlock* b = r.block;
  SiStreamObject* o = r.object;
  VyrCore_MutexLock(p->mutex_id, -1);
  if (o->ref_count) --o->ref_count;
  if (b->open_count) --b->open_count;
  const bool last = o->ref_count == 0;
  if (last) {
    give_back_elements(b, o, SiElementCount(o->buffer_type));
    if (o->name) b->name_map[o->name] = 0;
    b->name_used[o->assigned_name] = 0;
    o->name = o->assigned_name = o->mode = o->buffer_type = 0;
  }
  // Remembered under the lock, because by the time it is used below the mutex may already have
  // been deleted.
  const bool chip_last = b->open_count == 0;
  VyrCore_MutexUnlock(p->mutex_id);
  if (in->ref_count && --in->ref_count == 0) {
    free_chain(in->data_chain, o->data_count);
    in->name = in->assigned_name = in->type_word = 0;
    in->context = nullptr;
    in->descriptor_count = 0;
  }
  if (p->open_count && --p->open_count == 0) {
    FwIrq_QueueDestroy(r.context, HWL_SI, p->irq_queue_id);
    p->irq_queue_id = 0;
    VyrCore_MutexDelete(p->mutex_id);
    p->mutex_id = 0;
    VyrCore_PmSetBlockPower(static_cast<uint32_t>(r.chip), 1, 0, 0);
  }
  if (chip_last) VyrCore_StreamControlShutdown(r.chip);
}

}  // namespace

int Si_GetContexts(HWL_HANDLE si, const char* entry, SiRecords* out) {
  // The null test must come first, and the type word is tested before the context is followed. The
  // last close zeroes both, and instances are entries of the process context and not separate
  // allocations, so a handle kept after that close is refused here. The bound of 128 protects the
  // index into the object array. The records are filled in on success only.
  auto* in = static_cast<SiInstance*>(si);
  if (!in || in->type_word != kSiTypeWord || !in->context || !in->context->frame || in->assigned_name >= 128) {
    SI_PRINT(3, "GetContexts: Invalid process instance, ERROR!\n");
    SI_PRINT(3, "%s: GetContexts() failed, ERROR!\n", entry);
    return HWL_ERROR_INVALID_HANDLE;
  }
  HwlProcessContext* c = in->context;
  SiChipBlock* b = Si_ChipBlock(c->frame);
  *out = {c, in, &c->si, b, &b->object[in->assigned_name], static_cast<int>(c->frame->chip)};
  return HWL_OK;
}

// A FIFO counts as connected when both its sides have a party; READ and WRITE instances need slot
// 0 alone.
bool Si_Connected(const SiStreamObject& o) {
  if (!o.party[0]) return false;
  return o.buffer_type != HWL_SI_BUFFER_FIFO || o.party[1] != 0;
}

// Adds the case that the shared object cannot show: APRs are kept in the process's instance, so
// one of them can stand for the read side of a FIFO. The write side must still have a party in
// slot 0.
bool Si_Connected(const SiRecords& r) {
  if (Si_Connected(*r.object)) return true;
  return r.object->party[0] && r.object->buffer_type == HWL_SI_BUFFER_FIFO &&
         (r.instance->apr[0] || r.instance->apr[1]);
}

// The arguments and the chip are checked before anything is changed. Under the process mutex the
// Name is then turned into an assigned name, which selects both the object shared by the chip and
// this process's instance. The hardware resource is reserved last, after the mutex is released,
// and a refusal there is undone by undo_open. On success, exists tells whether an object already
// open was joined.
int HwlSi_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists,
               uint32_t buffer_type) {
  if (!Hwl_ContextValid(context) || !context->frame) {
    SI_PRINT(3, "HwlSi_Open: Invalid handle, ERROR!\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!handle || !exists) return HWL_ERROR_NULL_POINTER;
  if (mode > HWL_MODE_EXCLUSIVE) {
    SI_PRINT(3, "HwlSi_Open: Invalid mode, ERROR!\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  if (buffer_type < HWL_SI_BUFFER_READ || buffer_type > HWL_SI_BUFFER_FIFO) {
    SI_PRINT(3, "HwlSi_Open: Invalid buffer type, ERROR!\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  HWLFramex* frame = context->frame;
  const int chip = static_cast<int>(frame->chip);
  if (!supported_chip(frame->device_id)) {
    SI_PRINT(3, "HwlSi_Open: No hardware support, ERROR!\n");
    return HWL_ERROR_NOT_SUPPORTED;
  }
  uint32_t chip_info = 0;
  if (VyrCore_StreamGetChipInfo(chip, &chip_info) != 0) return HWL_ERROR_CORE_DRIVER;
  if (name > kMaxName) {
    SI_PRINT(3, "HwlSi_Open: Invalid name, ERROR!\n");
    return HWL_ERROR_INVALID_NAME;
  }
  SiProcessContext* p = &context->si;
  SiChipBlock* b = Si_ChipBlock(frame);

  // The chip block is changed only under the process mutex, which every
  // process of the chip shares.
  if (!p->mutex_id) p->mutex_id = VyrCore_MutexCreate(SiMutexKey(static_cast<uint32_t>(chip)));
  if (!p->mutex_id || VyrCore_MutexLock(p->mutex_id, -1) != 0) return HWL_ERROR_CORE_DRIVER;
  // Every refusal between the lock and the regular unlock has to release the mutex, or the other
  // processes of the chip would be held up. This helper ties the release to the return.
  auto unlock_with = [&](int code) {
    VyrCore_MutexUnlock(p->mutex_id);
    return code;
  };

  // A zero count means that no element has been handed out on this chip yet. Marking the reserved
  // ones as used is what keeps find_element away from them.
  if (b->elements_in_use == 0) {
    b->elements_in_use = kFirstFreeElement;
    for (uint32_t e = 0; e < kFirstFreeElement; ++e) b->element_used[e] = 1;
  }

  // A zero in name_map reads as no binding. Anonymous opens skip the map, so each of them gets an
  // assigned name of its own.
  int32_t assigned = name ? static_cast<int32_t>(b->name_map[name]) : 0;
  const bool bound = name != 0 && assigned != 0;
  if (!bound) {
    assigned = find_assigned_name(*b, name);
    if (assigned < 0) {
      SI_PRINT(3, "HwlSi_Open: Cannot allocate AssignedName, ERROR!\n");
      return unlock_with(HWL_ERROR_NOT_INITIALIZED);
    }
    b->name_used[assigned] = 1;
    if (name) b->name_map[name] = static_cast<uint32_t>(assigned);
  }
  // The stream controller is started by the first open on the chip, whichever process makes it.
  if (b->open_count == 0 && VyrCore_StreamControlInitialize(chip) != 0) return unlock_with(HWL_ERROR_CORE_DRIVER);

  SiStreamObject* o = &b->object[assigned];
  // All three tests are needed: two anonymous opens both have Name 0 but must not share, and a
  // leftover Name without references is not a live object. An opener that joins keeps the first
  // opener's mode and buffer type; its own arguments are not stored.
  const bool shared = o->name == name && o->ref_count > 0 && name != 0;
  if (shared) {
    if (o->mode == HWL_MODE_EXCLUSIVE) {
      SI_PRINT(3, "HwlSi_Open: Instance cannot be shared, ERROR!\n");
      *handle = nullptr;
      return unlock_with(HWL_ERROR_NOT_SHARED);
    }
    ++o->ref_count;
    *exists = 1;
  } else {
    *exists = 0;
    o->assigned_name = static_cast<uint32_t>(assigned);
    o->name = name;
    o->mode = mode;
    o->buffer_type = buffer_type;
    o->ref_count = 1;
    o->chain_changed = 1;
    o->priority = 1;
    o->start_pointer = o->transform = o->data_count = o->active = o->elements_initialised = 0;
    o->requeue_valid_length = o->align_pending = o->split_pending = 0;
    for (uint32_t k = 0; k < SiElementCount(buffer_type); ++k) {
      const char* failure = nullptr;
      int32_t e = -1;
      // The limit includes the four reserved elements, so at most 124 can be held by instances.
      // With 127 in use a READ still fits, while a FIFO gets its first element and is refused the
      // second.
      if (b->elements_in_use + 1 > 128) {
        failure = "HwlSi_Open: Out of stream elements, ERROR!\n";
      } else if ((e = find_element(*b, name)) < 0) {
        failure = "HwlSi_Open: FindNextStreamElementIndex(SI) failed, ERROR!\n";
      }
      if (failure) {
        SI_PRINT(3, "%s", failure);
        // A refused open leaves no half-made object behind.
        give_back_elements(b, o, k);
        o->ref_count = 0;
        o->name = o->assigned_name = o->mode = o->buffer_type = 0;
        // A Name that was bound before this call keeps its binding; only what this call entered is
        // removed.
        if (!bound) {
          b->name_used[assigned] = 0;
          if (name) b->name_map[name] = 0;
        }
        return unlock_with(HWL_ERROR_OUT_OF_RESOURCE);
      }
      ++b->elements_in_use;
      b->element_used[e] = 1;
      o->element[k] = static_cast<uint32_t>(e);
      o->party[k] = o->party_handle[k] = o->connection[k] = 0;
      p->element_map[e] = static_cast<uint32_t>(assigned);
    }
  }

  SiInstance* in = &p->instance[assigned];
  // The instance belongs to the process, so opening the same Name again here gives the same
  // handle, and each open needs its own close. A first open clears the whole record, which also
  // drops any callback and chain pointers left by an earlier user of the slot.
  if (in->ref_count) {
    ++in->ref_count;
  } else {
    std::memset(in, 0, sizeof *in);
    in->ref_count = 1;
    in->assigned_name = static_cast<uint32_t>(assigned);
    in->type_word = kSiTypeWord;
    in->config.state = 2;
    in->config.burst_code = 4;
    in->config.throttle_threshold = 0xFFFFFF;
    in->name = name;
    in->context = context;
  }

  if (p->open_count == 0) {
    if (FwIrq_QueueCreate(context, HWL_SI, &p->irq_queue_id) != 0) {
      SI_PRINT(3, "HwlSi_Open: FwIrq_QueueCreate() IrqQueueId 0x%08X failed, ERROR!\n", p->irq_queue_id);
      // Released before the undo, because undo_open locks the same mutex.
      VyrCore_MutexUnlock(p->mutex_id);
      const SiRecords r{context, in, p, b, o, chip};
      ++p->open_count;  // counted so that the undo takes everything down
      ++b->open_count;
      undo_open(r);
      return HWL_ERROR_CORE_DRIVER;
    }
    // The block is powered by the first open of the process, and the last close makes the matching
    // call with 1.
    VyrCore_PmSetBlockPower(static_cast<uint32_t>(chip), 0, 0, 0);
  }
  ++p->open_count;
  ++b->open_count;
  if (VyrCore_MutexUnlock(p->mutex_id) != 0) return HWL_ERROR_CORE_DRIVER;
  if (buffer_type == HWL_SI_BUFFER_FIFO) {
    SI_PRINT(6, "HwlSi_Open: Name %d AssignedName %d WriteElementIndex %d and ReadElementIndex %d successful!\n",
             static_cast<int>(name), assigned, static_cast<int>(o->element[0]), static_cast<int>(o->element[1]));
  } else {
    SI_PRINT(6, "HwlSi_Open: Name %d AssignedName %d StreamElementIndex %d successful!\n", static_cast<int>(name),
             assigned, static_cast<int>(o->element[0]));
  }
  *handle = in;
  if (VyrCore_HwResourceAlloc(static_cast<uint32_t>(chip), HWL_SI, 0, static_cast<uint32_t>(assigned)) != 0) {
    SI_PRINT(3, "HwlSi_Open: VyrCore_HwResourceAlloc() failed, ERROR!\n");
    // The open is taken back: nothing is left counted that no reservation
    // would ever release.
    undo_open({context, in, p, b, o, chip});
    *handle = nullptr;
    return HWL_ERROR_CORE_DRIVER;
  }
  return HWL_OK;
}

// Stream-interface clean-up of the last reference on the chip: the
// elements' hardware descriptors and the conversion's chain.
static int close_last_reference(const SiRecords& r) {
  // Runs before HwlSi_Close has changed any record, so a failure leaves the instance open and the
  // close can be repeated. The initialised flag is cleared at the very end for the same reason: if
  // the conversion's clean-up fails, the next attempt goes through the elements again.
  SiStreamObject* o = r.object;
  if (o->elements_initialised) {
    for (uint32_t k = 0; k < SiElementCount(o->buffer_type); ++k) {
      SI_PRINT(6, "HwlSi_Close: Closing StreamElementIndex %d\n", static_cast<int>(o->element[k]));
      if (VyrCore_StreamElementCleanup(r.chip, o->element[k]) != 0) {
        SI_PRINT(3, "RemoveSGTable: VyrCore_StreamElementCleanup() failed, ERROR!\n");
        SI_PRINT(3, "Close(SI): RemoveSGTable() failed, ERROR!\n");
        SI_PRINT(3, "HwlSi_Close: Close() failed, ERROR!\n");
        return HWL_ERROR_SI_FAILED;
      }
    }
  }
  if (o->transform == HWL_SI_TRANSFORM_SRC) {
    if (CleanupSRCTransform(r.instance) != 0) {
      SI_PRINT(3, "Close(SI): CleanupSRCTransform() failed, ERROR!\n");
      SI_PRINT(3, "HwlSi_Close: Close() failed, ERROR!\n");
      return HWL_ERROR_SI_FAILED;
    }
    r.instance->src_settings = nullptr;
  }
  o->elements_initialised = 0;
  return HWL_OK;
}

int HwlSi_Close(HWL_HANDLE si) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_Close", &r)) return e;
  SiInstance* in = r.instance;
  SiProcessContext* p = r.process;
  SiChipBlock* b = r.block;
  SiStreamObject* o = r.object;
  // Copied now because the instance is zeroed further down, while the resource release and the
  // final print still need these values.
  const uint32_t name = in->name;
  const uint32_t assigned = in->assigned_name;
  const uint32_t type = o->buffer_type;
  const uint32_t e0 = o->element[0], e1 = o->element[1];

  // The object's and the chip's counts are read here but not lowered, so the last reference shows
  // as 1 in these tests. The instance's and the process's counts are lowered in this function and
  // are compared with 0.
  if (o->ref_count == 1) {
    if (int e = close_last_reference(r)) return e;
  }
  if (VyrCore_MutexLock(p->mutex_id, -1) != 0) return HWL_ERROR_CORE_DRIVER;
  // Refuses to give up one of several references while both sides have a party. The last reference
  // is not stopped by this, and since close_last_reference did not run in this case, nothing has
  // been changed when the call returns.
  if (o->ref_count >= 2 && o->party[0] && o->party[1]) {
    VyrCore_MutexUnlock(p->mutex_id);
    SI_PRINT(3, "HwlSi_Close: Component still connected, ERROR!\n");
    return HWL_ERROR_STILL_CONNECTED;
  }
  if (in->ref_count >= 2 && in->apr[0] && in->apr[1]) {
    VyrCore_MutexUnlock(p->mutex_id);
    SI_PRINT(3, "HwlSi_Close: APR Component still connected, ERROR!\n");
    return HWL_ERROR_STILL_CONNECTED;
  }
  // The Name keeps its assigned name while another open still holds it.
  if (o->ref_count <= 1) {
    // The binding is removed only if it still leads to this assigned name, so one that leads
    // elsewhere is left alone.
    if (name && b->name_map[name] == assigned) b->name_map[name] = 0;
    b->name_used[assigned] = 0;
  }
  if (VyrCore_MutexUnlock(p->mutex_id) != 0) {
    SI_PRINT(3, "HwlSi_Close: VyrCore_MutexUnlock failed, ERROR!\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  if (--in->ref_count == 0) {
    free_chain(in->data_chain, o->data_count);
    free_chain(in->transform_chain, o->transform_count);
    // Clearing the type word makes the handle invalid for Si_GetContexts from here on. Earlier
    // closes by the same process skip this block and leave the handle usable.
    in->name = in->assigned_name = in->type_word = 0;
    in->context = nullptr;
    in->descriptor_count = 0;
  }
  // From this point a failure is remembered and the clean-up goes on, since the instance is
  // already gone and the close cannot be repeated. A failed controller shutdown is printed without
  // changing the result.
  int result = HWL_OK;
  if (--p->open_count == 0) {
    if (FwIrq_QueueDestroy(r.context, HWL_SI, p->irq_queue_id) != 0) {
      SI_PRINT(3, "HwlSi_Close: FwIrq_QueueDestroy(pSiContext->IrqQueueId) failed, ERROR!\n");
      result = HWL_ERROR_CORE_DRIVER;
    }
  }
  if (b->open_count == 1 && VyrCore_StreamControlShutdown(r.chip) != 0) {
    SI_PRINT(3, "HwlSi_Close: VyrCore_StreamControlShutdown() failed, ERROR!\n");
  }
  if (p->open_count == 0) {
    if (VyrCore_MutexDelete(p->mutex_id) != 0) result = HWL_ERROR_CORE_DRIVER;
    // Zero stands for no mutex, so the next open in this process creates a new one. The deletion
    // waits until the last use of the lock above. The notification mutex serves the whole process
    // and goes with its last instance for the same reason.
    p->mutex_id = 0;
    in->callback = nullptr;
    if (g_SiNotificationMutex) {
      if (VyrCore_MutexDelete(g_SiNotificationMutex) != 0) result = HWL_ERROR_CORE_DRIVER;
      g_SiNotificationMutex = 0;
    }
    p->irq_queue_id = 0;
    VyrCore_PmSetBlockPower(static_cast<uint32_t>(r.chip), 1, 0, 0);
  }
  // Uses the saved assigned name, because the field in the instance may have been zeroed above.
  if (VyrCore_HwResourceFree(static_cast<uint32_t>(r.chip), HWL_SI, 0, assigned) != 0) return HWL_ERROR_CORE_DRIVER;
  if (type == HWL_SI_BUFFER_FIFO) {
    SI_PRINT(6,
             "HwlSi_Close: Name %d AssignedName %d WriteStreamElementIndex %d ReadStreamElementIndex %d successful\n",
             static_cast<int>(name), static_cast<int>(assigned), static_cast<int>(e0), static_cast<int>(e1));
  } else {
    SI_PRINT(6, "HwlSi_Close: Name %d AssignedName %d StreamElementIndex %d successful\n", static_cast<int>(name),
             static_cast<int>(assigned), static_cast<int>(e0));
  }
  return result;
}

// ---- Getters and setters ------------------------------------------------------------------

int HwlSi_GetStreamElementIndex(HWL_HANDLE si, uint32_t* first, uint32_t* second) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_GetStreamElementIndex", &r)) return e;
  // The second index has a meaning for a FIFO alone: opening a READ or WRITE instance assigns just
  // the first element and leaves the second entry as it was.
  if (!first || !second) return HWL_ERROR_INTERNAL;
  *first = r.object->element[0];
  *second = r.object->element[1];
  return HWL_OK;
}

namespace {
// Shared body of the plain getters: the handle is checked first, then the output pointer, and the
// output is written only when both pass. The reader is an ordinary function pointer, so the
// lambdas given to it cannot capture anything.
int get_field(HWL_HANDLE si, const char* entry, uint32_t* out, uint32_t (*field)(const SiRecords&)) {
  SiRecords r;
  if (int e = Si_GetContexts(si, entry, &r)) return e;
  if (!out) return HWL_ERROR_NULL_POINTER;
  *out = field(r);
  return HWL_OK;
}
}  // namespace

int HwlSi_GetBufferType(void* si, uint32_t* type) {
  return get_field(si, "HwlSi_GetBufferType", type, [](const SiRecords& r) { return r.object->buffer_type; });
}
int HwlSi_GetMemoryType(HWL_HANDLE si, uint32_t* type) {
  // Does not use get_field because an unset type is reported as an error. The zero is still stored
  // in the output in that case.
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_GetMemoryType", &r)) return e;
  if (!type) return HWL_ERROR_NULL_POINTER;
  *type = r.object->memory_type;
  return r.object->memory_type ? HWL_OK : HWL_SI_ERROR_MEMORY_TYPE;
}
int HwlSi_GetDataTransform(HWL_HANDLE si, uint32_t* transform) {
  return get_field(si, "HwlSi_GetDataTransform", transform, [](const SiRecords& r) { return r.object->transform; });
}
int HwlSi_GetPriority(HWL_HANDLE si, uint32_t* priority) {
  return get_field(si, "HwlSi_GetPriority", priority, [](const SiRecords& r) { return r.object->priority; });
}
int HwlSi_GetBurstSize(HWL_HANDLE si, uint32_t* size) {
  // The burst code is kept in the instance, so each process has its own value, 4 after opening.
  // Priority and transform are in the object and are seen by all processes that share the Name.
  return get_field(si, "HwlSi_GetBurstSize", size, [](const SiRecords& r) { return r.instance->config.burst_code; });
}

int HwlSi_SetMemoryType(HWL_HANDLE si, uint32_t type) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_SetMemoryType", &r)) return e;
  if (type != HWL_SI_MEMORY_PROCESS && type != HWL_SI_MEMORY_TRANSLATED && type != HWL_SI_MEMORY_VIDEO) {
    SI_PRINT(3, "HwlSi_SetMemoryType: Invalid memory type, ERROR!\n");
    return HWL_SI_ERROR_MEMORY_TYPE;
  }
  // The type applies to the whole chain, so it can change only while no data buffer is counted.
  if (r.object->data_count) {
    SI_PRINT(3, "HwlSi_SetMemoryType: Buffers attached already, ERROR!\n");
    return HWL_SI_ERROR_BUFFERS_ATTACHED;
  }
  r.object->memory_type = type;
  return HWL_OK;
}

int HwlSi_SetDataTransform(HWL_HANDLE si, uint32_t transform) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_SetDataTransform", &r)) return e;
  if (transform > HWL_SI_TRANSFORM_SRC) {
    SI_PRINT(3, "HwlSi_SetDataTransform: Invalid transform, ERROR!\n");
    return HWL_SI_ERROR_TRANSFORM;
  }
  if (r.object->active) {
    SI_PRINT(3, "HwlSi_SetDataTransform: Streaming is active, ERROR!\n");
    return HWL_SI_ERROR_ACTIVE;
  }
  // The transform is shared through the object, but the reverse flag is set in the calling
  // process's instance only. The transform is stored before CreateSRCSettings runs, and the last
  // close looks at it to decide whether the conversion has to be cleaned up.
  r.object->transform = transform;
  r.instance->config.reverse = transform == HWL_SI_TRANSFORM_REVERSE ? 1 : 0;
  if (transform == HWL_SI_TRANSFORM_SRC && CreateSRCSettings(si) != 0) return HWL_ERROR_INTERNAL;
  return HWL_OK;
}

int HwlSi_SetPriority(HWL_HANDLE si, uint32_t priority) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_SetPriority", &r)) return e;
  // Priority is fixed while streaming; the refusal is returned without a print.
  if (r.object->active) return HWL_SI_ERROR_ACTIVE;
  r.object->priority = priority;
  return HWL_OK;
}

int HwlSi_SetBurstSize(HWL_HANDLE si, uint32_t size) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_SetBurstSize", &r)) return e;
  if (size == 0 || size % 7 != 0) return HWL_ERROR_BAD_PARAMETER;
  r.instance->config.burst_code = size;
  return HWL_OK;
}

int HwlSi_QueryAlignments(HWL_HANDLE si, uint32_t* address_alignment, uint32_t* size_alignment) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_QueryAlignments", &r)) return e;
  // Both pointers are required even if the caller wants one value. The answers are the same for
  // every instance: with 128, a length of 300 bytes has to be rounded up to 384.
  if (!address_alignment || !size_alignment) return HWL_ERROR_NULL_POINTER;
  *address_alignment = 128;
  *size_alignment = 128;
  return HWL_OK;
}
