// Stream-interface buffers and streaming: the buffer chains and the
// descriptor table, element initialisation, start, stop, pause and resume,
// requeueing, and the FIFO pointers, lag, depth, drain, fill and flush.
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_stream.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/si/si_internal.h"

namespace {

// Keeps a software chain of buffers for a stream, mirrors it into a descriptor table, and drives
// the stream elements that move the data. Each public call first resolves its handle into records:
// the instance holds the chains, table and element configuration, while the stream object holds
// counts, state and element numbers. Appending or removing buffers sets chain_changed, and the
// next start then programs the elements from the table and clears the flag. Once running, requeued
// buffers go straight to the core driver; before that they are marked on the chain and picked up
// by the start.
constexpr uint32_t kClientResetReg = 0x3510;

bool memory_type_valid(uint32_t t) {
  return t == HWL_SI_MEMORY_PROCESS || t == HWL_SI_MEMORY_TRANSLATED || t == HWL_SI_MEMORY_VIDEO;
}
// Whatever is neither translated nor process memory comes out as 2, so an unknown type has to be
// ruled out first, as HwlSi_AppendBuffer does with memory_type_valid.
uint32_t memory_kind(uint32_t t) { return t == HWL_SI_MEMORY_TRANSLATED ? 0 : t == HWL_SI_MEMORY_PROCESS ? 1 : 2; }
bool is_src(const SiStreamObject& o) { return o.transform == HWL_SI_TRANSFORM_SRC; }

// Tests the count and pointer, then the object's memory type, then the buffers in order, so the
// first fault found decides the return code. Nothing is modified, which lets callers run it before
// they touch the chain.
int validate(const SiRecords& r, const char* entry, uint32_t count, const HWL_SI_BUFFER_INFO* b, bool requeue) {
  if (count == 0 || !b) {
    SI_PRINT(3, "Si_ValidateSiBufferInfo: Invalid number of buffers, ERROR!\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  const uint32_t type = r.object->memory_type;
  if (!memory_type_valid(type)) {
    SI_PRINT(3, "ValidateSiBufferInfo: Invalid memory type, ERROR!\n");
    return HWL_SI_ERROR_MEMORY_TYPE;
  }
  for (uint32_t i = 0; i < count; ++i) {
    // Address 0 is legal for video memory because there it is an offset from the aperture base, as
    // set_data_buffers_content shows. For the other types it means the buffer was not filled in.
    if ((b[i].address == 0 && type != HWL_SI_MEMORY_VIDEO) || b[i].length == 0) {
      SI_PRINT(3, "ValidateSiBufferInfo: Buffer info not initialized, ERROR!\n");
      return HWL_SI_ERROR_BUFFER_INFO;
    }
    // A negative notify position skips the range test. Otherwise it must lie inside the buffer:
    // with a length of 4096, 4095 passes and 4096 is refused.
    if (b[i].notify_position >= 0 && static_cast<uint32_t>(b[i].notify_position) >= b[i].length) {
      SI_PRINT(3, "ValidateSiBufferInfo: Buffer Position not valid, ERROR!\n");
      return HWL_SI_ERROR_BUFFER_INFO;
    }
    if (requeue && b[i].continuous) {
      SI_PRINT(3, "ValidateSiBufferInfo: Buffer still being used, ERROR!\n");
      return HWL_ERROR_BAD_PARAMETER;
    }
  }
  (void)entry;
  return HWL_OK;
}

// The entry at position i of a chain (walks stop after `count`).
SiBufferEntry* entry_at(SiBufferEntry* head, uint32_t count, uint32_t i) {
  SiBufferEntry* e = head;
  for (uint32_t k = 0; e && k < i && k < count; ++k) e = e->next;
  // The bound is tested again after the walk, so a position at or past count gives null even if
  // the chain is a ring and the walk landed on an entry.
  return i < count ? e : nullptr;
}
// Returns the position in the chain, or -1, and hands out the entry if asked. A null length
// matches on the address alone. The first match wins, and count ends the walk when the chain is a
// ring.
int32_t find_entry(SiBufferEntry* head, uint32_t count, uint32_t address, const uint32_t* length, SiBufferEntry** out) {
  SiBufferEntry* e = head;
  for (uint32_t i = 0; e && i < count; ++i, e = e->next) {
    if (e->info.address == address && (!length || e->info.length == *length)) {
      if (out) *out = e;
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

// The last entry of this process's chain (the count is the chip's).
SiBufferEntry* tail(SiBufferEntry* head, uint32_t count) {
  SiBufferEntry* e = head;
  // Stops at a null link, at a link back to the head, or after count entries, whichever comes
  // first. An empty chain gives null, which tells HwlSi_AppendBuffer to set the head instead of a
  // next link.
  for (uint32_t i = 1; e && e->next && e->next != head && i < count; ++i) e = e->next;
  return e;
}

// Adds up the buffer lengths in bytes, which gives HwlSi_SetPointer its upper limit. The count
// keeps a ring from being summed more than once.
uint32_t chain_length(const SiInstance* in, uint32_t count) {
  uint32_t total = 0;
  SiBufferEntry* e = in->data_chain;
  for (uint32_t i = 0; e && i < count; ++i, e = e->next) total += e->info.length;
  return total;
}

// Bounds the loops over o->element. In a FIFO, slot 0 is the write element and slot 1 the read
// element; the other buffer types work through slot 0.
uint32_t elements(const SiRecords& r) { return SiElementCount(r.object->buffer_type); }

// The elements the stream controller sees, with the descriptor table.
int initialize_elements(const SiRecords& r) {
  SiInstance* in = r.instance;
  SiStreamObject* o = r.object;
  const bool src = is_src(*o);
  SiBufferEntry* head = src ? in->transform_chain : in->data_chain;
  const uint32_t count = src ? o->transform_count : o->data_count;
  SiBufferEntry* e = head;
  // Refreshes the interrupt offset and channel of the rows just before they are programmed. The
  // walk ends at the shortest of the chain, its count and the table, so it cannot write past the
  // used rows.
  for (uint32_t i = 0; e && i < count && i < in->descriptor_count; ++i, e = e->next) {
    // Clearing the top bit turns -1 into 0x7FFFFFFF, the same value HwlSi_AppendBuffer gives a new
    // row, while a position such as 256 stays 256.
    in->descriptor[i].int_offset = static_cast<uint32_t>(e->info.notify_position) & 0x7FFFFFFFu;
    in->descriptor[i].channel = r.context->frame->channel;
  }
  // Index -1 goes into the row after the last used one, so the table needs room for one row more
  // than descriptor_count.
  in->descriptor[in->descriptor_count].index = -1;
  // The head's flag alone decides this for the whole chain, and an empty chain counts as not
  // continuous.
  in->config.not_continuous = head && head->info.continuous ? 0 : 1;
  const bool fifo = o->buffer_type == HWL_SI_BUFFER_FIFO;
  in->config.fifo = fifo ? 1 : 0;
  for (uint32_t k = 0; k < elements(r); ++k) {
    // Works on a copy for each element, because the two halves of a FIFO need different values and
    // the shared configuration must keep the lag and reverse settings for the next pass and the
    // next start.
    SiElementConfig c = in->config;
    if (fifo) {
      const bool write = k == 0;
      c.direction = write ? 1 : 0;
      // The two halves point at each other: slot 0 gets element[1] as partner and slot 1 gets
      // element[0].
      c.partner = o->element[write ? 1 : 0];
      c.paired = 1;
      // The lag belongs to the read element, the same one that HwlSi_SetFifoLag updates on a
      // running stream; the write element is given 0.
      c.fifo_lag = write ? 0 : in->config.fifo_lag;
      c.write_element = write ? 1 : 0;
      c.element_reverse = write ? 0 : in->config.reverse;
    } else {
      const bool write = o->buffer_type == HWL_SI_BUFFER_WRITE;
      c.direction = write ? 1 : 0;
      c.partner = 0xFFFF;
      c.paired = 0;
      c.write_element = 0;
      c.element_reverse = write ? 0 : in->config.reverse;
    }
    c.zero16 = 0;
    const uint32_t element = o->element[k];
    // This function runs again after each chain change, so the element may still carry the set-up
    // of an earlier start and is cleaned up before it is initialised.
    if (VyrCore_StreamElementCleanup(r.chip, element) != 0) {
      SI_PRINT(3, "InitializeElement(SI): VyrCore_StreamElementCleanup() ElementIndex %d failed, ERROR!\n",
               static_cast<int>(element));
      return HWL_ERROR_INTERNAL;
    }
    VyrSiElementConfig kc;
    // Copies raw bytes between two separately declared structures. Their layouts must agree over
    // sizeof kc bytes, so a field added or moved in one has to be matched in the other.
    std::memcpy(&kc, &c, sizeof kc);
    const int result = VyrCore_StreamControlElementInitialize(r.chip, element, &kc, in->descriptor);
    if (result != 0) {
      SI_PRINT(3, "InitializeElement(SI): VyrCore_StreamControlElementInitialize() failed %d, 0x%x, ERROR!\n",
               static_cast<int>(element), static_cast<unsigned>(result));
      return HWL_ERROR_INTERNAL;
    }
    // Interrupt points are set per element and per row, after the element has been initialised
    // with the table. Both halves of a FIFO receive the same offsets.
    for (uint32_t i = 0; i < in->descriptor_count; ++i) {
      if (VyrCore_StreamControlElementSetInterruptPoint(r.chip, element, i, in->descriptor[i].int_offset) != 0) {
        SI_PRINT(3, "InitializeElement(SI): VyrCore_StreamControlElementSetInterruptPoint() failed, ERROR!\n");
        return HWL_ERROR_INTERNAL;
      }
    }
  }
  return HWL_OK;
}

int set_position(const SiRecords& r, uint32_t element, uint32_t pointer) {
  return VyrCore_StreamSetPosition(r.chip, element, pointer);
}

}  // namespace

// Lets other modules run the same checks as the calls here. A non-zero requeue also refuses
// buffers marked continuous.
int Si_ValidateSiBufferInfo(HWL_HANDLE si, uint32_t count, const HWL_SI_BUFFER_INFO* buffers, uint32_t requeue) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "Si_ValidateSiBufferInfo", &r)) return e;
  return validate(r, "Si_ValidateSiBufferInfo", count, buffers, requeue != 0);
}

// Adds buffers at the end of the chain and, unless the stream feeds the sample rate converter, one
// descriptor row for each. The whole array is validated before the first entry is allocated, so a
// bad buffer leaves the chain untouched.
int HwlSi_AppendBuffer(HWL_HANDLE si, uint32_t count, const HWL_SI_BUFFER_INFO* buffers) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_AppendBuffer", &r)) return e;
  SiInstance* in = r.instance;
  SiStreamObject* o = r.object;
  if (o->active) {
    SI_PRINT(3, "HwlSi_AppendBuffer: Data transfer in progress, ERROR!\n");
    return HWL_ERROR_SI_FAILED;
  }
  if (int e = validate(r, "HwlSi_AppendBuffer", count, buffers, false)) return e;
  // The request is taken or refused as a whole: with room for two more buffers, a request for
  // three adds none.
  if (o->data_count + count > kSiMaxBuffers) {
    SI_PRINT(3, "HwlSi_AppendBuffer: Cannot append %d buffers, over the max of %d, ERROR!\n",
             static_cast<int>(o->data_count + 1), static_cast<int>(kSiMaxBuffers));
    return HWL_ERROR_BAD_PARAMETER;
  }
  // With a SRC transform the elements run on the transform chain, as initialize_elements and
  // HwlSi_Start show. The data chain is then kept in software and gets no descriptor rows here.
  const bool software_only = is_src(*o);
  const uint32_t kind_type = software_only ? o->transform_memory_type : o->memory_type;
  for (uint32_t i = 0; i < count; ++i) {
    auto* e = static_cast<SiBufferEntry*>(VyrCore_MemAlloc(sizeof(SiBufferEntry)));
    if (!e) {
      SI_PRINT(3, "AppendBuffer(SI): VyrCore_MemAlloc() failed, ERROR!\n");
      SI_PRINT(3, "HwlSi_AppendBuffer: AppendBuffer() failed, ERROR!\n");
      return HWL_ERROR_INTERNAL;
    }
    *e = {nullptr, buffers[i].valid, buffers[i], 0, 0};
    // data_count grows with each pass, so the tail found here is the entry linked by the pass
    // before, and the buffers keep the caller's order.
    SiBufferEntry* last = tail(in->data_chain, o->data_count);
    if (!last) {
      in->data_chain = e;
    } else {
      // If HwlSi_LinkBuffer had closed the chain into a ring, this replaces the closing link, and
      // the new entry ends the chain with null.
      last->next = e;
    }
    if (!software_only) {
      if (!memory_type_valid(kind_type)) {
        SI_PRINT(3, "InitDescListElement(SI): Invalid memory type, ERROR!\n");
        VyrCore_MemFree(e);
        // The entry was linked before the type check, so the link to it must be cleared along with
        // freeing it, or the chain would end in freed memory.
        if (last) last->next = nullptr;
        else in->data_chain = nullptr;
        return HWL_ERROR_INTERNAL;
      }
      // The row number is stored as the row's own index, so the third row gets index 2.
      // HwlSi_ModifyBuffer and requeue use a chain position as a row number and depend on both
      // having the same order. The interrupt offset is a placeholder until initialize_elements
      // fills it in.
      SiElementDescriptor& d = in->descriptor[in->descriptor_count];
      d = {buffers[i].address,
           buffers[i].length,
           static_cast<int32_t>(in->descriptor_count),
           memory_kind(kind_type),
           o->buffer_type == HWL_SI_BUFFER_WRITE ? 1u : 0u,
           0x7FFFFFFF,
           0};
      ++in->descriptor_count;
    }
    ++o->data_count;
    // Makes the next start program the elements again, and until then makes requeue mark entries
    // on the chain instead of calling the driver.
    o->chain_changed = 1;
  }
  return HWL_OK;
}

int HwlSi_InsertBuffer(HWL_HANDLE si, const HWL_SI_BUFFER_INFO* after, uint32_t count,
                       const HWL_SI_BUFFER_INFO* buffers) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_InsertBuffer", &r)) return e;
  if (count == 0) return HWL_ERROR_BAD_PARAMETER;
  if (int e = validate(r, "HwlSi_InsertBuffer", count, buffers, false)) return e;
  SiInstance* in = r.instance;
  const uint32_t n = r.object->data_count;
  SiBufferEntry* prev = nullptr;
  // A null after skips the search and leaves prev null, which means insertion at the head.
  // Otherwise address and length must both match an entry.
  if (after && find_entry(in->data_chain, n, after->address, &after->length, &prev) < 0) {
    SI_PRINT(3, "InsertToLinkedList(SI): Cannot find insertion buffer, ERROR!\n");
    return HWL_ERROR_INTERNAL;
  }
  SiBufferEntry* last = n ? entry_at(in->data_chain, n, n - 1) : nullptr;
  // Has to be worked out before the first splice, because inserting at the head changes data_chain
  // and the comparison would then fail for a real ring.
  const bool ring = last && last->next == in->data_chain;
  for (uint32_t i = 0; i < count; ++i) {
    auto* e = static_cast<SiBufferEntry*>(VyrCore_MemAlloc(sizeof(SiBufferEntry)));
    if (!e) return HWL_ERROR_INTERNAL;
    *e = {nullptr, buffers[i].valid, buffers[i], 0, 0};
    if (prev) {
      e->next = prev->next;
      prev->next = e;
    } else {
      e->next = in->data_chain;
      in->data_chain = e;
      // The last entry of a ring points at the head, so its link must follow when the head moves.
      // This branch runs for the first new buffer at most, since prev is set from then on.
      if (ring) last->next = e;
    }
    // Moving prev along keeps the caller's order: inserting X and Y after A gives A, X, Y rather
    // than A, Y, X.
    prev = e;
  }
  return HWL_OK;
}

// Unlinks and frees a run of entries starting at the buffer named by first. A null first removes
// the whole chain whatever the count, though a count of 0 is still refused.
int HwlSi_RemoveBuffer(HWL_HANDLE si, uint32_t count, const HWL_SI_BUFFER_INFO* first) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_RemoveBuffer", &r)) return e;
  if (count == 0) {
    SI_PRINT(3, "HwlSi_RemoveBuffer: Invalid number of buffers, ERROR!\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  SiInstance* in = r.instance;
  SiStreamObject* o = r.object;
  const uint32_t n = o->data_count;
  int32_t p = 0;
  if (first) {
    // The address alone identifies the buffer here; its length is not compared, unlike in
    // HwlSi_InsertBuffer.
    p = find_entry(in->data_chain, n, first->address, nullptr, nullptr);
    if (p < 0) SI_PRINT(3, "RemoveElementFromLinkedList(SI): Cannot find element, ERROR!\n");
  } else {
    count = n;
  }
  // The test for a failed search comes first, so the conversion to unsigned sees a valid position.
  // With 4 buffers and a start at position 2, a count of 2 passes and 3 is refused, so a removal
  // cannot wrap past the end.
  if (p < 0 || count > n - static_cast<uint32_t>(p)) {
    if (p >= 0) SI_PRINT(3, "RemoveElementFromLinkedList(SI): Invalid parameter, ERROR!\n");
    SI_PRINT(3, "HwlSi_RemoveBuffer: RemoveBuffer() failed, ERROR!\n");
    return HWL_ERROR_INTERNAL;
  }
  // Keeps the entry in front of the removed run, which is needed to join the chain again
  // afterwards. It is null when the run starts at the head.
  SiBufferEntry* before = p ? entry_at(in->data_chain, n, static_cast<uint32_t>(p) - 1) : nullptr;
  SiBufferEntry* e = before ? before->next : in->data_chain;
  const bool whole = static_cast<uint32_t>(p) == 0 && count == n;
  for (uint32_t k = 0; k < count && e; ++k) {
    // The link must be read before the entry is freed.
    SiBufferEntry* next = e->next;
    in->descriptor[static_cast<uint32_t>(p) + k].index = -1;
    if (in->descriptor_count) --in->descriptor_count;
    VyrCore_MemFree(e);
    e = next;
  }
  // In a ring the walk ends back at the first entry, which has been freed by then, so the head is
  // cleared outright instead of being taken from e.
  if (whole) {
    in->data_chain = nullptr;
    in->descriptor_count = 0;
  } else if (before) {
    before->next = e;
  } else {
    in->data_chain = e;
  }
  o->data_count -= count;
  o->chain_changed = 1;
  return HWL_OK;
}

namespace {
// A shorter form of validate for a single buffer, used for linking and modifying. It does not
// check the notify position or the continuous flag, and it tests the memory type before the
// pointer.
int check_link_buffer(const SiRecords& r, const char* entry, const HWL_SI_BUFFER_INFO* b) {
  const uint32_t type = r.object->memory_type;
  if (!memory_type_valid(type)) return HWL_SI_ERROR_MEMORY_TYPE;
  if (!b) return HWL_ERROR_NULL_POINTER;
  if (b->address == 0 && type != HWL_SI_MEMORY_VIDEO) {
    SI_PRINT(3, "%s: Invalid address, ERROR!\n", entry);
    return HWL_SI_ERROR_BUFFER_INFO;
  }
  if (b->length == 0) {
    SI_PRINT(3, "%s: Invalid length, ERROR!\n", entry);
    return HWL_SI_ERROR_BUFFER_INFO;
  }
  return HWL_OK;
}
}  // namespace

// Joins two buffers already in the chain, both found by address alone. The descriptor table and
// the chip are left as they are.
int HwlSi_LinkBuffer(HWL_HANDLE si, const HWL_SI_BUFFER_INFO* from, const HWL_SI_BUFFER_INFO* to) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_LinkBuffer", &r)) return e;
  if (int e = check_link_buffer(r, "HwlSi_LinkBuffer", from)) return e;
  if (int e = check_link_buffer(r, "HwlSi_LinkBuffer", to)) return e;
  SiBufferEntry *a = nullptr, *b = nullptr;
  const uint32_t n = r.object->data_count;
  if (find_entry(r.instance->data_chain, n, from->address, nullptr, &a) < 0 ||
      find_entry(r.instance->data_chain, n, to->address, nullptr, &b) < 0) {
    SI_PRINT(3, "HwlSi_LinkBuffer: No such data buffer in the chain, ERROR!\n");
    return HWL_SI_ERROR_BUFFER_INFO;
  }
  // Linking the tail to the head closes the chain into a ring. Walks over the chain must then be
  // bounded by data_count, because no null link ends them.
  a->next = b;
  return HWL_OK;
}

// Finds the entry by address and takes over the valid and continuous flags and the notify
// position. A different length in the argument is not copied. There is no test for an active
// stream, so interrupt points can be moved while it runs.
int HwlSi_ModifyBuffer(HWL_HANDLE si, const HWL_SI_BUFFER_INFO* buffer) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_ModifyBuffer", &r)) return e;
  if (int e = check_link_buffer(r, "HwlSi_ModifyBuffer", buffer)) return e;
  SiBufferEntry* e = nullptr;
  const int32_t i = find_entry(r.instance->data_chain, r.object->data_count, buffer->address, nullptr, &e);
  if (i < 0) {
    SI_PRINT(3, "HwlSi_ModifyBuffer: ModifyBuffer() failed, ERROR!\n");
    return HWL_SI_ERROR_BUFFER_INFO;
  }
  e->info.valid = buffer->valid;
  e->info.continuous = buffer->continuous;
  // The driver is called just when the position differs, so changing the flags alone leaves the
  // elements untouched.
  if (e->info.notify_position != buffer->notify_position) {
    e->info.notify_position = buffer->notify_position;
    // Masked the same way as in initialize_elements, so the table and the elements hold the same
    // offset whether it was set here or at a start.
    const uint32_t point = static_cast<uint32_t>(buffer->notify_position) & 0x7FFFFFFFu;
    r.instance->descriptor[i].int_offset = point;
    if (VyrCore_StreamControlElementResetInterruptPoint(r.chip, r.object->element[0], static_cast<uint32_t>(i),
                                                        point) != 0) {
      SI_PRINT(3, "ModifyBuffer(SI): VyrCore_StreamControlElementResetInterrupt() failed, ERROR!\n");
      SI_PRINT(3, "HwlSi_ModifyBuffer: ModifyBuffer() failed, ERROR!\n");
      return HWL_SI_ERROR_BUFFER_INFO;
    }
    // The read element of a FIFO has its own copy of the interrupt points, set in
    // initialize_elements, and must be kept in step with the write element.
    if (r.object->buffer_type == HWL_SI_BUFFER_FIFO &&
        VyrCore_StreamControlElementResetInterruptPoint(r.chip, r.object->element[1], static_cast<uint32_t>(i),
                                                        point) != 0) {
      SI_PRINT(3, "ModifyBuffer(SI): VyrCore_StreamControlElementResetInterrupt() FIFO read failed, ERROR!\n");
      SI_PRINT(3, "HwlSi_ModifyBuffer: ModifyBuffer() failed, ERROR!\n");
      return HWL_SI_ERROR_BUFFER_INFO;
    }
  }
  return HWL_OK;
}

// Meant to be called twice: a null buffers returns the number of entries, then count gives the
// room in the array. With room for 2 and a chain of 5, the first 2 are copied and count stays as
// passed in.
int HwlSi_GetBufferChain(void* si, uint32_t* count, HWL_SI_BUFFER_INFO* buffers) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_GetBufferChain", &r)) return e;
  if (!count) return HWL_ERROR_NULL_POINTER;
  const uint32_t n = r.object->data_count;
  if (!buffers) {
    *count = n;
    return HWL_OK;
  }
  const uint32_t copy = *count < n ? *count : n;
  SiBufferEntry* e = r.instance->data_chain;
  for (uint32_t i = 0; e && i < copy; ++i, e = e->next) buffers[i] = e->info;
  return HWL_OK;
}

// A null buffer asks for the head of the chain. Otherwise the result is the entry that follows the
// given one, which for the last entry of a ring is the head. At the end of an open chain linked
// becomes 0 and next is not written.
int HwlSi_GetLinkedBuffer(HWL_HANDLE si, const HWL_SI_BUFFER_INFO* buffer, uint32_t* linked, HWL_SI_BUFFER_INFO* next) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_GetLinkedBuffer", &r)) return e;
  if (!linked || !next) return HWL_ERROR_NULL_POINTER;
  SiInstance* in = r.instance;
  if (!in->data_chain || r.object->data_count == 0) {
    SI_PRINT(3, "HwlSi_GetLinkedBuffer: Empty buffer list, ERROR!\n");
    return HWL_SI_ERROR_NO_BUFFERS;
  }
  if (!buffer) {
    *next = in->data_chain->info;
    *linked = 1;
    return HWL_OK;
  }
  if (int e = validate(r, "HwlSi_GetLinkedBuffer", 1, buffer, false)) return e;
  SiBufferEntry* e = nullptr;
  if (find_entry(in->data_chain, r.object->data_count, buffer->address, &buffer->length, &e) < 0) {
    SI_PRINT(3, "GetLinkedBuffer(SI): Cannot find specified buffer, ERROR!\n");
    return HWL_ERROR_INTERNAL;
  }
  if (e->next) {
    *next = e->next->info;
    *linked = 1;
  } else {
    *linked = 0;
  }
  return HWL_OK;
}

// ---- Requeueing ---------------------------------------------------------------------------------

static int requeue(const SiRecords& r, uint32_t count, const HWL_SI_BUFFER_INFO* b, bool transform_chain,
                   uint32_t valid_length) {
  // Gives buffers back for streaming, starting at the entry that matches b in address and length.
  // There are three ways on: a mark for the coming start, a mark for the converter, or calls to
  // the core driver.
  SiInstance* in = r.instance;
  SiStreamObject* o = r.object;
  SiBufferEntry* head = transform_chain ? in->transform_chain : in->data_chain;
  const uint32_t n = transform_chain ? o->transform_count : o->data_count;
  SiBufferEntry* e = nullptr;
  const int32_t found = find_entry(head, n, b->address, &b->length, &e);
  if (found < 0) {
    SI_PRINT(3, "RequeueBuffer(SI): Cannot find buffer to be re-queued, ERROR!\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  const uint32_t i = static_cast<uint32_t>(found);
  // The elements have not been programmed with the changed chain yet, so there is nothing to
  // validate on the chip. The wish is kept in validate_pending and carried out by HwlSi_Start.
  if (!o->active && o->chain_changed && !is_src(*o)) {
    e->validate_pending = b->valid;
    return HWL_OK;
  }
  const uint32_t element = o->element[0];
  for (uint32_t j = 0; j < count; ++j) {
    // Data buffers of a converter stream are not known to the elements, so they are flagged as
    // ready for conversion and the driver calls below are skipped.
    if (is_src(*o) && !transform_chain) {
      if (e->conversion_running) SI_PRINT(4, "RequeueBuffer(SI): SRC already in process, WARNING!\n");
      e->ready_for_conversion = 1;
      e = e->next;
      // Reaching the end is an error just when more buffers remain to be marked. A count of 2
      // starting at the last entry of an open chain marks that entry and then fails.
      if (!e && j + 1 < count) {
        SI_PRINT(3, "RequeueBuffer(SI): Unexpected end of internal linked list, ERROR!\n");
        return HWL_ERROR_INTERNAL;
      }
      continue;
    }
    if (o->buffer_type != HWL_SI_BUFFER_FIFO) {
      // Reached with a length from HwlSi_RequeueBufferEx, since the 0xFFFFFFFF passed by the other
      // callers is not below a buffer length. With 1000 valid bytes in a 4096-byte buffer, 1000 is
      // remembered, the block is aligned, and the buffer is still validated below.
      if (valid_length < e->info.length) {
        o->requeue_valid_length = valid_length;
        o->align_pending = 1;
        if (VyrCore_StreamAlignDataBlock(r.chip, element, i, valid_length) != 0) {
          SI_PRINT(3, "RequeueBuffer(SI): VyrCore_StreamAlignDataBlock(%d) failed, ERROR!\n", static_cast<int>(i));
          return HWL_ERROR_CORE_DRIVER;
        }
      } else if (o->align_pending) {
        // This is the first full buffer after a short one. It is validated here and then split at
        // the remembered length, so the return keeps it from being validated a second time below.
        // split_pending leaves the undoing to the next requeue.
        if (VyrCore_StreamBufferValidate(r.chip, element, i) != 0) {
          SI_PRINT(3, "RequeueBuffer(SI): VyrCore_StreamBufferValidate(%d) failed, ERROR!\n", static_cast<int>(i));
          return HWL_ERROR_CORE_DRIVER;
        }
        if (VyrCore_StreamSplitBuffer(r.chip, element, o->requeue_valid_length, i, 1) != 0) {
          SI_PRINT(3, "RequeueBuffer(SI): VyrCore_StreamSplitBuffer(TRUE) failed, ERROR!\n");
          return HWL_ERROR_CORE_DRIVER;
        }
        o->align_pending = 0;
        o->split_pending = 1;
        return HWL_OK;
      }
      // One requeue after the split was made, it is taken back with the same remembered length,
      // and the buffer then goes through the normal validation.
      if (o->split_pending) {
        if (VyrCore_StreamSplitBuffer(r.chip, element, o->requeue_valid_length, i, 0) != 0) {
          SI_PRINT(3, "RequeueBuffer(SI): VyrCore_StreamSplitBuffer(FALSE) failed, ERROR!\n");
          return HWL_ERROR_CORE_DRIVER;
        }
        o->split_pending = 0;
      }
    }
    // Wraps at the end of the chain: with 4 buffers, starting at 3 with a count of 2 validates 3
    // and then 0. n cannot be 0 here because find_entry has succeeded.
    const uint32_t index = (i + j) % n;
    if (VyrCore_StreamBufferValidate(r.chip, element, index) != 0) {
      SI_PRINT(3, "RequeueBuffer(SI): VyrCore_StreamBufferValidate(%d) failed, ERROR!\n", static_cast<int>(index));
      return HWL_ERROR_CORE_DRIVER;
    }
    SI_PRINT(6, "RequeueBuffer(SI): VyrCore_StreamBufferValidate(%d) successful!\n", static_cast<int>(index));
  }
  return HWL_OK;
}

// The argument names just the first buffer, so one is validated whatever the count; the following
// ones are taken from the chain. The length 0xFFFFFFFF stands for a completely filled buffer.
int HwlSi_RequeueBuffer(HWL_HANDLE si, uint32_t count, const HWL_SI_BUFFER_INFO* buffer) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_RequeueBuffer", &r)) return e;
  if (int e = validate(r, "HwlSi_RequeueBuffer", 1, buffer, true)) return e;
  return requeue(r, count, buffer, false, 0xFFFFFFFFu);
}

// Works on the transform chain, which a SRC stream's elements run on, so this ends in driver calls
// rather than in a conversion mark. The buffer must not be null, since requeue reads its address
// at once.
int Si_RequeueTransformBuffer(HWL_HANDLE si, const HWL_SI_BUFFER_INFO* buffer) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "RequeueBuffer(SI)", &r)) return e;
  return requeue(r, 1, buffer, true, 0xFFFFFFFFu);
}

// For a buffer that is only partly filled. A valid length equal to the buffer length takes the
// same path as HwlSi_RequeueBuffer, and a larger one is refused.
int HwlSi_RequeueBufferEx(HWL_HANDLE si, const HWL_SI_BUFFER_INFO* buffer, uint32_t valid_data_length) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_RequeueBufferEx", &r)) return e;
  if (int e = validate(r, "HwlSi_RequeueBufferEx", 1, buffer, true)) return e;
  if (valid_data_length > buffer->length) {
    SI_PRINT(3, "HwlSi_RequeueBufferEx: Invalid ValidDataLength, ERROR!\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  return requeue(r, 1, buffer, false, valid_data_length);
}

// ---- Start, stop, pause and resume ------------------------------------------------------------------

int HwlSi_Start(HWL_HANDLE si) {
  // The order matters: the converter thread is brought up first, a changed chain is programmed
  // into the elements, and then each element gets its pending buffers, its position and its client
  // before it is started.
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_Start", &r)) return e;
  SiInstance* in = r.instance;
  SiStreamObject* o = r.object;
  if (!Si_Connected(r)) {
    SI_PRINT(3, "HwlSi_Start: Component is not connected, ERROR!\r\n");
    return HWL_ERROR_NOT_CONNECTED;
  }
  if (o->active) {
    SI_PRINT(3, "HwlSi_Start: Streaming object is already active, ERROR!\n");
    return HWL_SI_ERROR_ACTIVE;
  }
  const bool src = is_src(*o);
  if ((src ? o->transform_count : o->data_count) == 0) {
    SI_PRINT(3, "HwlSi_Start: There is no data buffers attached, ERROR!\n");
    return HWL_SI_ERROR_NO_BUFFERS;
  }
  if (src) {
    // The completion notification is registered before the thread starts, so it is in place for
    // the first conversion.
    if (Si_NotifyElement(si, SRCCompletionNotification,
                         static_cast<uint32_t>(reinterpret_cast<uintptr_t>(r.process))) != 0) {
      SI_PRINT(3, "HwlSi_Start: Notify() failed, ERROR!\n");
      return HWL_ERROR_INTERNAL;
    }
    if (StartSRCProcessingThread(si) != 0) {
      Si_NotifyElement(si, nullptr, 0);  // a refused start leaves no notification behind
      SI_PRINT(3, "HwlSi_Start: StartSRCProcessingThread() failed, ERROR!\n");
      return HWL_ERROR_INTERNAL;
    }
  }
  // After a stop with an unchanged chain this is skipped, and the elements are started with the
  // set-up they already have.
  if (o->chain_changed && initialize_elements(r) != 0) {
    SI_PRINT(3, "Start(SI): InitializeElement() failed, ERROR!\n");
    return HWL_ERROR_INTERNAL;
  }
  o->active = 1;
  auto failed = [] {
    SI_PRINT(3, "HwlSi_Start: Start(SI) failed, ERROR!\r\n");
    return HWL_ERROR_INTERNAL;
  };
  const bool fifo = o->buffer_type == HWL_SI_BUFFER_FIFO;
  SiBufferEntry* head = src ? in->transform_chain : in->data_chain;
  const uint32_t n = src ? o->transform_count : o->data_count;
  // A FIFO starts its read element first.
  for (uint32_t pass = 0; pass < elements(r); ++pass) {
    // For a FIFO, pass 0 handles slot 1 and pass 1 handles slot 0. Other types make their pass on
    // slot 0.
    const uint32_t slot = fifo ? 1 - pass : 0;
    const uint32_t element = o->element[slot];
    const bool last_pass = pass + 1 == elements(r);
    SiBufferEntry* e = head;
    for (uint32_t i = 0; e && i < n; ++i, e = e->next) {
      // Entries are pending if they were appended as valid or requeued before the start; the
      // others wait for a later requeue.
      if (!e->validate_pending) continue;
      if (VyrCore_StreamBufferValidate(r.chip, element, i) != 0) {
        SI_PRINT(3, "Start(SI): VyrCore_StreamBufferValidate(%d) failed, ERROR!\n", static_cast<int>(i));
        return failed();
      }
      SI_PRINT(6, "Start(SI): VyrCore_streamBufferValidate(%d) successful!\n", static_cast<int>(i));
      // Both halves of a FIFO need the same buffers validated, so the marks must survive the first
      // pass and are cleared in the last.
      if (last_pass) e->validate_pending = 0;
    }
    // A start pointer of 0 leaves the position alone. The value comes from HwlSi_SetPointer, which
    // refuses FIFOs, and it is kept after the start, so a later start uses it again.
    if (o->start_pointer && set_position(r, o->element[0], o->start_pointer) != 0) {
      SI_PRINT(3, "Start(SI): SetPointer() failed, ERROR!\n");
      return failed();
    }
    const bool write_side = fifo ? slot == 0 : o->buffer_type == HWL_SI_BUFFER_WRITE;
    const int32_t client = Si_ClientId(r, write_side);
    o->client[slot] = static_cast<uint32_t>(client);
    // Client -1 has no bit in the register and must not reach the shift. For client 7 the mask
    // clears 0x80 and leaves the bits of other clients as they were.
    if (client != -1) {
      const uint32_t v = VyrCore_ReadReg32(r.chip, kClientResetReg);
      VyrCore_WriteReg32(r.chip, kClientResetReg, v & ~(1u << client));
    }
    if (VyrCore_StreamStart(r.chip, element) != 0) {
      SI_PRINT(3, "Start(SI): Name %d ElementIndex %d failed, ERROR!\r\n", static_cast<int>(o->name),
               static_cast<int>(element));
      return failed();
    }
    SI_PRINT(6, "Start(SI): Name %d ElementIndex %d successful\r\n", static_cast<int>(o->name),
             static_cast<int>(element));
  }
  o->elements_initialised = 1;
  // From here on requeue calls the driver directly and HwlSi_SetFifoLag writes to the element,
  // because the chip now holds the current chain.
  o->chain_changed = 0;
  SI_PRINT(6, "HwlSi_Start: Start(SI) successful\r\n");
  return HWL_OK;
}

// Stopping a stopped stream succeeds, and this is tested before the connection, so it works after
// a disconnect too. The elements are stopped before the converter thread.
int HwlSi_Stop(HWL_HANDLE si) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_Stop", &r)) return e;
  SiStreamObject* o = r.object;
  if (!o->active) {
    SI_PRINT(6, "HwlSi_Stop: Stop() Name is already stopped\r\n");
    return HWL_OK;
  }
  if (!Si_Connected(r)) return HWL_ERROR_NOT_CONNECTED;
  if (o->data_count == 0) {
    SI_PRINT(3, "HwlSi_Stop: There are no buffers attached, ERROR!\n");
    return HWL_SI_ERROR_NO_BUFFERS;
  }
  uint32_t flush_client = 0;
  bool keep_client = false;
  const uint32_t point = o->connection[0];
  // Chooses the client passed on when the write side of a FIFO is stopped; it has no effect for
  // other buffer types. The connection point matters: HDMI uses 7 at point 0 and 11 elsewhere, ADC
  // the reverse.
  switch (o->party[0]) {
    case HWL_HDMI: flush_client = point == 0 ? 7 : 11; break;
    case HWL_ADC: flush_client = point == 0 ? 11 : 7; break;
    case HWL_AP: flush_client = 11; break;
    case HWL_I2SI: flush_client = point == 2 ? 11 : 7; break;
    case HWL_TSPF: keep_client = true; break;
    default: break;
  }
  const bool fifo = o->buffer_type == HWL_SI_BUFFER_FIFO;
  if (fifo && o->party[0] == HWL_I2SI) {
    // Compares bits 24 to 30 of two registers, and a bit set in both keeps the client from being
    // reset. For example 0x05000000 and 0x04000000 give 5 and 4, which share bit 2.
    const uint32_t a = (VyrCore_ReadReg32(r.chip, 0x3420) >> 24) & 0x7F;
    const uint32_t b = (VyrCore_ReadReg32(r.chip, 0x3504) >> 24) & 0x7F;
    if (a & b) keep_client = true;
  }
  const uint32_t reset = keep_client ? 0 : 1;
  bool ok = true;
  if (fifo) {
    const int32_t read_client = Si_ClientId(r, false);
    // The read side is stopped first, and the write side just if that worked. A failure therefore
    // leaves the write element running.
    if (VyrCore_StreamStopUniBuffer(r.chip, o->element[1], read_client, 0, reset) != 0) {
      SI_PRINT(3, "Stop(SI): StreamElementIndex 0x%02X  VyrCore_StreamStopUniBuffer() failed, ERROR!\n",
               static_cast<unsigned>(o->element[1]));
      ok = false;
    } else if (VyrCore_StreamStopFifoWriteClient(r.chip, o->element[0], Si_ClientId(r, true), flush_client, reset) !=
               0) {
      SI_PRINT(3, "Stop(SI): StreamElementIndex 0x%02X  VyrCore_StreamStopFifoWriteClient() failed, ERROR!\n",
               static_cast<unsigned>(o->element[0]));
      ok = false;
    }
  } else {
    const bool write = o->buffer_type == HWL_SI_BUFFER_WRITE;
    if (VyrCore_StreamStopUniBuffer(r.chip, o->element[0], Si_ClientId(r, write), write ? 1 : 0, reset) != 0) {
      SI_PRINT(3, "Stop(SI): StreamElementIndex 0x%02X  VyrCore_StreamStopUniBuffer() failed, ERROR!\n",
               static_cast<unsigned>(o->element[0]));
      ok = false;
    }
  }
  if (!ok) {
    SI_PRINT(3, "HwlSi_Stop: Stop(SI) failed, ERROR!\r\n");
    return HWL_ERROR_INTERNAL;
  }
  // Cleared after the elements have stopped. On a failure above the stream still counts as active,
  // so the stop can be tried again.
  o->active = 0;
  if (is_src(*o)) {
    // The thread is stopped before its notification is removed, the reverse of the order in
    // HwlSi_Start.
    if (StopSRCProcessingThread(si) != 0) {
      SI_PRINT(3, "HwlSi_Start: StopSRCProcessingThread() failed, ERROR!\n");
      return HWL_ERROR_INTERNAL;
    }
    if (Si_NotifyElement(si, nullptr, 0) != 0) {
      SI_PRINT(3, "HwlSi_Stop: Notify(NULL) failed, ERROR!\n");
      return HWL_ERROR_INTERNAL;
    }
  }
  SI_PRINT(6, "HwlSi_Stop: Stop(SI) successful\r\n");
  return HWL_OK;
}

int HwlSi_Pause(HWL_HANDLE si) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_Pause", &r)) return e;
  // Halts the elements in slot order and gives up at the first failure. The active flag is not
  // changed, so a paused stream still counts as active and HwlSi_Resume accepts it.
  for (uint32_t k = 0; k < elements(r); ++k) {
    if (VyrCore_HaltStreaming(r.chip, r.object->element[k]) != 0) {
      SI_PRINT(3, "Pause(SI): VyrCore_HaltStreaming(%d) failed, ERROR!\n", static_cast<int>(r.object->element[k]));
      SI_PRINT(3, "HwlSi_Pause: StreamPause() failed, ERROR!\n");
      return HWL_ERROR_INTERNAL;
    }
  }
  return HWL_OK;
}

int HwlSi_Resume(HWL_HANDLE si) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_Resume", &r)) return e;
  if (!r.object->active) {
    SI_PRINT(3, "HwlSi_Resume: Data streaming has not started, ERROR!\n");
    return HWL_SI_ERROR_ACTIVE;
  }
  for (uint32_t k = 0; k < elements(r); ++k) {
    if (VyrCore_ResumeStreaming(r.chip, r.object->element[k]) != 0) {
      SI_PRINT(3, "Resume(SI): VyrCore_ResumeStreaming(%d) failed, ERROR!\n", static_cast<int>(r.object->element[k]));
      SI_PRINT(3, "HwlSi_Resume: StreamPause() failed, ERROR!\n");
      return HWL_ERROR_INTERNAL;
    }
  }
  return HWL_OK;
}

// An empty chain is reported as an error rather than as inactive, so callers have to tell the two
// apart by the return code.
int HwlSi_IsActive(void* si, uint32_t* active) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_IsActive", &r)) return e;
  if (!active) return HWL_ERROR_NULL_POINTER;
  if (r.object->data_count == 0) {
    SI_PRINT(3, "HwlSi_IsActive: No streaming buffers attached, ERROR!\n");
    return HWL_SI_ERROR_NO_BUFFERS;
  }
  *active = r.object->active;
  return HWL_OK;
}

int HwlSi_GetStreamingStatus(HWL_HANDLE si, uint32_t* index, int32_t* count) {
  // Reports how many buffers are done and the position of the last of them in stream order. If
  // there are none, count is 0 and index is not written.
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_GetStreamingStatus", &r)) return e;
  SiStreamObject* o = r.object;
  if (!o->active) {
    SI_PRINT(3, "HwlSi_GetStreamingStatus: Streaming has not started, ERROR!\n");
    return HWL_SI_ERROR_NOT_ACTIVE;
  }
  if (!index || !count) return HWL_ERROR_NULL_POINTER;
  const uint32_t n = o->data_count;
  if (is_src(*o)) {
    int32_t c = 0;
    SiBufferEntry* e = r.instance->data_chain;
    for (uint32_t i = 0; e && i < n; ++i, e = e->next) {
      // For a converter stream the ready flag stands in for the chip's status: an entry no longer
      // waiting for conversion is counted.
      if (!e->ready_for_conversion) {
        ++c;
        *index = i;
      }
    }
    *count = c;
    return HWL_OK;
  }
  uint32_t current = 0;
  // Static storage keeps the status table off the stack, and one copy per thread stops concurrent
  // calls from overwriting each other's results.
  static thread_local uint32_t status[VYR_SI_STATUS_BYTES / 4];
  if (VyrCore_StreamGetBufferStatus(r.chip, o->element[0], &current, status) != 0) {
    SI_PRINT(3, "GetStreamingStatus(SI): Cannot get buffer status, ERROR!\n");
    return HWL_ERROR_INTERNAL;
  }
  // A read stream counts buffers with status 0, while write streams and FIFOs count those with
  // status 1.
  const uint32_t wanted = o->buffer_type == HWL_SI_BUFFER_READ ? 0 : 1;
  int32_t c = 0;
  // Starts at the current buffer so that index ends on the last match in stream order. With 4
  // buffers and current 2 the order is 2, 3, 0, 1; if 3 and 0 match, count is 2 and index is 0. A
  // chain larger than the status table is not scanned.
  for (uint32_t k = 0; k < n && n <= VYR_SI_STATUS_BYTES / 4; ++k) {
    const uint32_t d = (current + k) % n;
    if (status[d] == wanted) {
      ++c;
      *index = d;
    }
  }
  // A continuous chain reports -1 in place of the count, though index may still have been set by
  // the scan.
  SiBufferEntry* head = r.instance->data_chain;
  *count = head && head->info.continuous ? -1 : c;
  return HWL_OK;
}

// ---- Pointers, lag and depth ------------------------------------------------------------------------

int HwlSi_SetPointer(HWL_HANDLE si, uint32_t pointer) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_SetPointer", &r)) return e;
  SiStreamObject* o = r.object;
  if (o->buffer_type == HWL_SI_BUFFER_FIFO) return HWL_SI_ERROR_BUFFER_TYPE;
  if (o->data_count == 0) {
    SI_PRINT(3, "HwlSi_SetPointer: No buffers attached, ERROR!\n");
    return HWL_SI_ERROR_NO_BUFFERS;
  }
  // The end itself is allowed: with two buffers of 4096 bytes, 8192 is accepted and 8196 is not,
  // while 8190 fails the alignment test below.
  if (pointer > chain_length(r.instance, o->data_count)) {
    SI_PRINT(3, "HwlSi_SetPointer: Pointer exceeds the buffer length, ERROR!\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  if (pointer % 4) {
    SI_PRINT(3, "HwlSi_SetPointer: Pointer not dword aligned, ERROR!\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  if (o->active) {
    SI_PRINT(3, "HwlSi_SetPointer: Streaming object is still active, ERROR!\n");
    return HWL_SI_ERROR_ACTIVE;
  }
  // Just remembered here; HwlSi_Start passes it to the element, so the stream has to be stopped
  // when it is set.
  o->start_pointer = pointer;
  return HWL_OK;
}

int HwlSi_GetPointer(HWL_HANDLE si, uint32_t* pointer) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_GetPointer", &r)) return e;
  if (!r.object->active) {
    SI_PRINT(3, "HwlSi_GetPointer: Stream not active, ERROR!\n");
    return HWL_SI_ERROR_NOT_ACTIVE;
  }
  if (r.object->buffer_type == HWL_SI_BUFFER_FIFO) return HWL_SI_ERROR_BUFFER_TYPE;
  if (!pointer) return HWL_ERROR_NULL_POINTER;
  *pointer = VyrCore_StreamGetPosition(r.chip, r.object->element[0]);
  return HWL_OK;
}

// The two positions are read one after the other, so on a running stream they are not from the
// same instant.
int HwlSi_GetFifoPointers(HWL_HANDLE si, uint32_t* read_pointer, uint32_t* write_pointer) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_GetFifoPointers", &r)) return e;
  if (!r.object->active) return HWL_SI_ERROR_NOT_ACTIVE;
  if (!read_pointer || !write_pointer) return HWL_ERROR_NULL_POINTER;
  if (r.object->buffer_type != HWL_SI_BUFFER_FIFO) return HWL_SI_ERROR_BUFFER_TYPE;
  *read_pointer = VyrCore_StreamGetPosition(r.chip, r.object->element[1]);
  *write_pointer = VyrCore_StreamGetPosition(r.chip, r.object->element[0]);
  return HWL_OK;
}

int HwlSi_SetFifoPointers(HWL_HANDLE si, uint32_t read_pointer, uint32_t write_pointer) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_SetFifoPointers", &r)) return e;
  if (r.object->buffer_type != HWL_SI_BUFFER_FIFO) return HWL_SI_ERROR_BUFFER_TYPE;
  if (read_pointer % 4 || write_pointer % 4) {
    SI_PRINT(3, "HwlSi_SetFifoPointers: Invalid parameter, ERROR!\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  if (r.object->active) {
    SI_PRINT(3, "HwlSi_SetFifoPointers: Stream is still active, ERROR!\n");
    return HWL_SI_ERROR_ACTIVE;
  }
  // Unlike HwlSi_SetPointer, this moves the elements at once. The write side goes first, so if
  // setting the read side fails the write position has already changed.
  if (set_position(r, r.object->element[0], write_pointer) != 0) {
    SI_PRINT(3, "SetPointer(SI): VyrCore_StreamGetPosition() failed, ERROR!\n");
    SI_PRINT(3, "HwlSi_SetFifoPointers: Cannot set write pointer, ERROR!\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  if (set_position(r, r.object->element[1], read_pointer) != 0) {
    SI_PRINT(3, "SetPointer(SI): VyrCore_StreamGetPosition() failed, ERROR!\n");
    SI_PRINT(3, "HwlSi_SetFifoPointers: Cannot set read pointer, ERROR!\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  return HWL_OK;
}

int HwlSi_SetFifoLag(HWL_HANDLE si, uint32_t bytes) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_SetFifoLag", &r)) return e;
  if (r.object->buffer_type != HWL_SI_BUFFER_FIFO) return HWL_SI_ERROR_BUFFER_TYPE;
  // Stored even when the driver is not called or fails, so the next initialisation uses it. While
  // chain_changed is set the element is left alone, since the coming start will load the value
  // anyway.
  r.instance->config.fifo_lag = bytes;
  if (!r.object->chain_changed && VyrCore_StreamControlElementResetFifoLag(r.chip, r.object->element[1], bytes) != 0) {
    SI_PRINT(3, "SetFIFOLag(SI): VyrCore_StreamControlElementResetFifoLag() failed, ERROR!\n");
    SI_PRINT(3, "HwlSi_SetFifoLag: SetFIFOLag() failed, ERROR!\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  return HWL_OK;
}

namespace {
// Word 9 of an element's active configuration (24 bits).
int depth_or_lag(const SiRecords& r, uint32_t slot, uint32_t* out) {
  // The same field means different things for the two halves of a FIFO: for slot 0 callers take it
  // as the depth, for slot 1 as the lag.
  VyrSiElementConfig c{};
  if (VyrCore_StreamGetActiveDescriptor(r.chip, r.object->element[slot], &c) != 0) {
    SI_PRINT(3, "GetFifoDepthLagSize(SI): VyrCore_StreamGetActiveDescriptor failed, ERROR!\n");
    return 1;
  }
  *out = c.fifo_lag & 0xFFFFFF;
  return 0;
}
}  // namespace

int HwlSi_GetFifoLag(HWL_HANDLE si, uint32_t* bytes) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_GetFifoLag", &r)) return e;
  if (!bytes) return HWL_ERROR_NULL_POINTER;
  if (r.object->buffer_type != HWL_SI_BUFFER_FIFO) return HWL_SI_ERROR_BUFFER_TYPE;
  return depth_or_lag(r, 1, bytes) ? HWL_ERROR_INTERNAL : HWL_OK;
}

int HwlSi_GetFifoDepth(void* si, uint32_t* bytes) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_GetFifoDepth", &r)) return e;
  if (!bytes) return HWL_ERROR_NULL_POINTER;
  if (r.object->buffer_type != HWL_SI_BUFFER_FIFO) return HWL_SI_ERROR_BUFFER_TYPE;
  return depth_or_lag(r, 0, bytes) ? HWL_ERROR_FIFO_DEPTH : HWL_OK;
}

// Polls the depth until it is no more than the configured lag, without sleeping between reads. The
// timeout is tested after the depth, so a timeout of 0 still allows one check.
int HwlSi_DrainFifo(HWL_HANDLE si, uint32_t timeout_cs) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_DrainFifo", &r)) return e;
  if (!r.object->active) {
    SI_PRINT(3, "HwlSi_DrainFifo: Streaming is not active, ERROR!\n");
    return HWL_SI_ERROR_NOT_ACTIVE;
  }
  if (r.object->buffer_type != HWL_SI_BUFFER_FIFO) return HWL_SI_ERROR_BUFFER_TYPE;
  const uint64_t start = VyrCore_GetTimeCs();
  for (;;) {
    uint32_t depth = 0;
    // A failed read ends the wait at once, with the same return code as a timeout.
    if (depth_or_lag(r, 0, &depth) != 0) break;
    if (depth <= r.instance->config.fifo_lag) {
      SI_PRINT(6, "DrainFifo(SI): FIFO draining successful!\n");
      return HWL_OK;
    }
    if (VyrCore_GetTimeCs() - start >= timeout_cs) {
      SI_PRINT(4, "DrainFifo(SI): FIFO draining timed out, Warning!\n");
      break;
    }
  }
  SI_PRINT(3, "HwlSi_DrainFifo: DrainFifo() failed, ERROR!\n");
  return HWL_ERROR_SI_FAILED;
}

// ---- Fill and flush ---------------------------------------------------------------------------------

namespace {
int set_data_buffers_content(const SiRecords& r, uint32_t value) {
  SiStreamObject* o = r.object;
  if (o->data_count == 0) {
    SI_PRINT(3, "SetDataBuffersContent(SI): No data buffers appended, ERROR!\n");
    return 1;
  }
  SiBufferEntry* e = r.instance->data_chain;
  if (!e) {
    SI_PRINT(3, "SetDataBuffersContent(SI): NULL linked list head, ERROR!\n");
    return 1;
  }
  // Video buffers are addressed as offsets from this base. A null base matters just for them,
  // since the other memory types do not use it.
  auto* video = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(r.chip, 1));
  for (uint32_t i = 0; e && i < o->data_count; ++i, e = e->next) {
    SI_PRINT(6, "SetDataBuffersContent(SI): setting data content for buffer(%d)...\n", static_cast<int>(i));
    // Outside video memory the 32-bit address is used directly as a pointer, so it must be mapped
    // in the calling process.
    uint8_t* at = o->memory_type == HWL_SI_MEMORY_VIDEO
                      ? (video ? video + e->info.address : nullptr)
                      : reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(e->info.address));
    if (!at) return 1;
    // Writes whole 32-bit words: a length of 10 fills bytes 0 to 7 and leaves the last two
    // unchanged.
    for (uint32_t w = 0; w + 4 <= e->info.length; w += 4) std::memcpy(at + w, &value, 4);
  }
  return 0;
}
}  // namespace

// Moves the elements back to position 0 and then overwrites the buffers with one repeated word,
// all under the process mutex. An empty chain returns success without taking the lock.
int HwlSi_FillData(HWL_HANDLE si, uint32_t value) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_FillData", &r)) return e;
  if (r.object->data_count == 0) {
    SI_PRINT(6, "HwlSi_FillData: No internal data buffering , no action performed!\n");
    return HWL_OK;
  }
  if (VyrCore_MutexLock(r.process->mutex_id, -1) != 0) return HWL_ERROR_CORE_DRIVER;
  int result = HWL_OK;
  // Failures are kept in result instead of returning, so the mutex is released on every path after
  // the lock.
  for (uint32_t k = 0; k < elements(r) && result == HWL_OK; ++k) {
    if (set_position(r, r.object->element[k], 0) != 0) {
      SI_PRINT(3, "FillBuffers(SI): VyrCore_StreamSetPosition() failed, ERROR!\n");
      result = HWL_ERROR_INTERNAL;
    }
  }
  if (result == HWL_OK && set_data_buffers_content(r, value) != 0) {
    SI_PRINT(3, "FillBuffers(SI): SetDataBuffersContent() failed, ERROR!\n");
    result = HWL_ERROR_INTERNAL;
  }
  if (VyrCore_MutexUnlock(r.process->mutex_id) != 0) return HWL_ERROR_CORE_DRIVER;
  return result;
}

int HwlSi_Flush(HWL_HANDLE si, uint32_t mode) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_Flush", &r)) return e;
  if (r.object->data_count == 0) {
    SI_PRINT(6, "HwlSi_Flush: No internal data buffering, no action performed!\n");
    return HWL_OK;
  }
  if (VyrCore_MutexLock(r.process->mutex_id, -1) != 0) return HWL_ERROR_CORE_DRIVER;
  // With no component on the sink side the data has nowhere to go, so the mode asked for is
  // replaced by the discarding one.
  if (!r.object->party[0]) {
    SI_PRINT(6, "HwlSi_Flush: No sink component connected, internal data is killed\n");
    mode = 1;
  }
  int result = HWL_OK;
  for (uint32_t k = 0; k < elements(r) && result == HWL_OK; ++k) {
    const uint32_t element = r.object->element[k];
    // Mode 1 puts the element back to 0 and so drops what is queued. Other modes read the current
    // position and set it again.
    const uint32_t position = mode == 1 ? 0 : VyrCore_StreamGetPosition(r.chip, element);
    if (set_position(r, element, position) != 0) result = HWL_ERROR_INTERNAL;
  }
  if (VyrCore_MutexUnlock(r.process->mutex_id) != 0) return HWL_ERROR_CORE_DRIVER;
  return result;
}
