// The event database's lists (see edm_list.h).
#include "tvapp/TMW/EDM/edm_list.h"

#include <atomic>
#include <cstring>

#include "tvapp/chiplib/os/os_memory.h"

namespace {

// Relaxed ordering is enough for this total: it guards no other memory, so each add and subtract
// must be atomic but need not be ordered against other work.
std::atomic<uint32_t> g_bytes{0};

void count_up(uint32_t n) { g_bytes.fetch_add(n, std::memory_order_relaxed); }
void count_down(uint32_t n) { g_bytes.fetch_sub(n, std::memory_order_relaxed); }

// Settles both whether a node's data is freed and whether its size was counted, so the two stay in
// step. A list with neither flag merely points at data that belongs to someone else.
bool counts_data(const EdmList* list) { return (list->flags & (EDM_LIST_COPIES | EDM_LIST_OWNS)) != 0; }

// Reverses what edm_list_insert counted: the data's size when the list copies or owns it, then the
// node itself. No link is repaired here, so the node must already be unlinked or the whole list
// must be on its way out.
void free_node(EdmList* list, EdmListNode* node) {
  if (counts_data(list)) {
    VyrCore_MemFree(node->data);
    count_down(node->size);
  }
  VyrCore_MemFree(node);
  count_down(sizeof(EdmListNode));
}

bool valid_direction(int32_t d) { return d == EDM_LIST_BACKWARD || d == EDM_LIST_FORWARD; }

}  // namespace

uint32_t edm_list_bytes() { return g_bytes.load(std::memory_order_relaxed); }

int32_t edm_list_create(EdmList** out, uint32_t flags) {
  if (!out) return EDM_LIST_BAD_ARGUMENT;
  auto* list = static_cast<EdmList*>(VyrCore_MemAlloc(sizeof(EdmList)));
  if (!list) return EDM_LIST_NO_MEMORY;
  // Zeroing makes the list empty: count 0, no current node, both ends null. The caller's pointer
  // is written on success only, so a failed create leaves it with its earlier value.
  std::memset(list, 0, sizeof *list);
  list->flags = flags;
  count_up(sizeof(EdmList));
  *out = list;
  return EDM_LIST_OK;
}

int32_t edm_list_clear(EdmList* list) {
  if (!list) return EDM_LIST_BAD_ARGUMENT;
  EdmListNode* node = list->end[EDM_LIST_FORWARD];
  while (node) {
    // The link is read before the node is freed, since the node's memory is gone afterwards.
    EdmListNode* next = node->link[EDM_LIST_FORWARD];
    free_node(list, node);
    node = next;
  }
  // The nodes were freed without being unlinked, so count, current and ends still describe them
  // and must be reset together. The header stays allocated and counted, and the list can be filled
  // again.
  list->count = 0;
  list->current = nullptr;
  list->end[0] = list->end[1] = nullptr;
  return EDM_LIST_OK;
}

int32_t edm_list_destroy(EdmList* list) {
  if (!list) return EDM_LIST_BAD_ARGUMENT;
  // The nodes go first because free_node reads the list's flags to decide about their data.
  edm_list_clear(list);
  VyrCore_MemFree(list);
  count_down(sizeof(EdmList));
  return EDM_LIST_OK;
}

// Makes or takes a node, then links it in two independent halves, one per direction. `a` and `b`
// must be neighbours in the list, or null at an end, because nothing here checks that they belong
// together. On failure an owning list has not taken the data, so the caller still has to free it.
int32_t edm_list_insert(EdmList* list, EdmListNode** out, void* data, uint32_t size, EdmListNode* a, EdmListNode* b,
                        int32_t d, EdmListNode* given) {
  if (!list || !valid_direction(d)) return EDM_LIST_BAD_ARGUMENT;
  EdmListNode* node = given;
  if (!node) {
    void* kept = data;
    uint32_t counted = 0;
    if (list->flags & EDM_LIST_COPIES) {
      // A copying list needs a size above zero; an owning or plain list takes any size, as it
      // allocates nothing for the data.
      if (size == 0) return EDM_LIST_BAD_ARGUMENT;
      kept = VyrCore_MemAlloc(size);
      if (!kept) return EDM_LIST_NO_MEMORY;
      // Null data with a size reserves a block of that size whose contents are left unset.
      if (data) std::memcpy(kept, data, size);
      counted = size;
    } else if (list->flags & EDM_LIST_OWNS) {
      counted = size;
    }
    node = static_cast<EdmListNode*>(VyrCore_MemAlloc(sizeof(EdmListNode)));
    if (!node) {
      // The copy made above has no node to hold it, so it is released here. Data of an owning list
      // is left to the caller.
      if (list->flags & EDM_LIST_COPIES) VyrCore_MemFree(kept);
      return EDM_LIST_NO_MEMORY;
    }
    // Counting waits until both allocations have succeeded, so that an early return leaves the
    // total as it was. A given node skips this, since unlinking it never took its bytes off.
    count_up(counted + sizeof(EdmListNode));
    node->data = kept;
    node->size = size;
  }
  // The opposite direction. With d = 1 the first half below sets forward links and the second
  // half, with e = 0, backward links.
  const int32_t e = 1 - d;
  if (a) {
    node->link[d] = a->link[d];
    a->link[d] = node;
  } else {
    // Without `a` the node becomes the start of the walk in direction d, and the old start, or
    // null in an empty list, follows it.
    node->link[d] = list->end[d];
    list->end[d] = node;
  }
  if (b) {
    node->link[e] = b->link[e];
    b->link[e] = node;
  } else {
    // The same for the other walk. Appending 3 to 1, 2 has `a` = 2 and no `b`: 2 links forward to
    // 3, 3 links back to 2, and 3 becomes the backward end.
    node->link[e] = list->end[e];
    list->end[e] = node;
  }
  list->current = node;
  ++list->count;
  if (out) *out = node;
  return EDM_LIST_OK;
}

int32_t edm_list_append(EdmList* list, EdmListNode** out, void* data, uint32_t size) {
  if (!list) return EDM_LIST_BAD_ARGUMENT;
  // The backward end is the last node of the forward walk, so the new node goes after it. In an
  // empty list it is null and both ends are set to the new node.
  return edm_list_insert(list, out, data, size, list->end[EDM_LIST_BACKWARD], nullptr, EDM_LIST_FORWARD, nullptr);
}

int32_t edm_list_prepend(EdmList* list, EdmListNode** out, void* data, uint32_t size) {
  if (!list) return EDM_LIST_BAD_ARGUMENT;
  return edm_list_insert(list, out, data, size, nullptr, list->end[EDM_LIST_FORWARD], EDM_LIST_FORWARD, nullptr);
}

int32_t edm_list_insert_before(EdmList* list, EdmListNode* node, EdmListNode** out, void* data, uint32_t size) {
  if (!list) return EDM_LIST_BAD_ARGUMENT;
  if (!node) node = list->current;
  if (!node) return EDM_LIST_BAD_ARGUMENT;
  return edm_list_insert(list, out, data, size, node->link[EDM_LIST_BACKWARD], node, EDM_LIST_FORWARD, nullptr);
}

int32_t edm_list_insert_after(EdmList* list, EdmListNode* node, EdmListNode** out, void* data, uint32_t size) {
  if (!list) return EDM_LIST_BAD_ARGUMENT;
  if (!node) node = list->current;
  if (!node) return EDM_LIST_BAD_ARGUMENT;
  return edm_list_insert(list, out, data, size, node, node->link[EDM_LIST_FORWARD], EDM_LIST_FORWARD, nullptr);
}

int32_t edm_list_reinsert_after(EdmList* list, EdmListNode* node, EdmListNode* given) {
  if (!list || !given) return EDM_LIST_BAD_ARGUMENT;
  if (!node) node = list->current;
  if (!node) return EDM_LIST_BAD_ARGUMENT;
  // The data and size arguments have no effect here, because a given node keeps its own. The node
  // must have been unlinked first, or its old neighbours would still point at it.
  return edm_list_insert(list, nullptr, given->data, given->size, node, node->link[EDM_LIST_FORWARD], EDM_LIST_FORWARD,
                         given);
}

int32_t edm_list_reinsert_before(EdmList* list, EdmListNode* node, EdmListNode* given) {
  if (!list || !given) return EDM_LIST_BAD_ARGUMENT;
  if (!node) node = list->current;
  if (!node) return EDM_LIST_BAD_ARGUMENT;
  return edm_list_insert(list, nullptr, given->data, given->size, node->link[EDM_LIST_BACKWARD], node, EDM_LIST_FORWARD,
                         given);
}

// Closes the gap from both sides; a missing neighbour means the node was an end, so that end moves
// instead. The byte count does not change, as the node still exists and may be put back with a
// reinsert.
int32_t edm_list_unlink(EdmList* list, EdmListNode* node) {
  if (!list || !node || list->count == 0) return EDM_LIST_BAD_ARGUMENT;
  EdmListNode* back = node->link[EDM_LIST_BACKWARD];
  EdmListNode* fwd = node->link[EDM_LIST_FORWARD];
  if (back) {
    back->link[EDM_LIST_FORWARD] = fwd;
  } else {
    list->end[EDM_LIST_FORWARD] = fwd;
  }
  if (fwd) {
    fwd->link[EDM_LIST_BACKWARD] = back;
  } else {
    list->end[EDM_LIST_BACKWARD] = back;
  }
  // Stepping back lets a forward walk go on after a deletion: the next forward neighbour is then
  // the one that followed the removed node. If the first node is removed, current becomes null and
  // EDM_LIST_NEXT starts at the new first node.
  if (list->current == node) list->current = back;
  node->link[0] = node->link[1] = nullptr;
  --list->count;
  return EDM_LIST_OK;
}

int32_t edm_list_delete(EdmList* list, EdmListNode* node) {
  const int32_t r = edm_list_unlink(list, node);
  if (r != EDM_LIST_OK) return r;
  // Reached only after a successful unlink, so a refused node is not freed.
  free_node(list, node);
  return EDM_LIST_OK;
}

int32_t edm_list_get(EdmList* list, EdmListNode** node, void** data, int32_t kind, int32_t direction) {
  if (!list || !valid_direction(direction)) return EDM_LIST_BAD_ARGUMENT;
  EdmListNode* found;
  switch (kind) {
    case EDM_LIST_FIRST: found = list->end[direction]; break;
    // A null current restarts the walk, so asking for the next node again after EDM_LIST_END
    // begins at the end of that direction once more.
    case EDM_LIST_NEXT: found = list->current ? list->current->link[direction] : list->end[direction]; break;
    case EDM_LIST_CURRENT:
      if (!list->current) return EDM_LIST_NO_CURRENT;
      found = list->current;
      break;
    default: return EDM_LIST_BAD_ARGUMENT;
  }
  list->current = found;
  // At the end the out parameters keep their earlier values, so a caller must test the result
  // before using them.
  if (!found) return EDM_LIST_END;
  if (node) *node = found;
  if (data) *data = found->data;
  return EDM_LIST_OK;
}

int32_t edm_list_get_forward(EdmList* list, EdmListNode** node, void** data, int32_t kind) {
  return edm_list_get(list, node, data, kind, EDM_LIST_FORWARD);
}

int32_t edm_list_get_backward(EdmList* list, EdmListNode** node, void** data, int32_t kind) {
  return edm_list_get(list, node, data, kind, EDM_LIST_BACKWARD);
}

int32_t edm_list_step(EdmList* list, EdmListNode* node, EdmListNode** out, void** data, int32_t direction) {
  if (!list || !valid_direction(direction)) return EDM_LIST_BAD_ARGUMENT;
  if (!node) node = list->current;
  // Unlike EDM_LIST_NEXT, a step without a node and without a current node is refused and does not
  // start a new walk.
  if (!node) return EDM_LIST_BAD_ARGUMENT;
  EdmListNode* found = node->link[direction];
  list->current = found;
  if (!found) return EDM_LIST_END;
  if (out) *out = found;
  if (data) *data = found->data;
  return EDM_LIST_OK;
}

int32_t edm_list_step_forward(EdmList* list, EdmListNode* node, EdmListNode** out, void** data) {
  return edm_list_step(list, node, out, data, EDM_LIST_FORWARD);
}

int32_t edm_list_step_backward(EdmList* list, EdmListNode* node, EdmListNode** out, void** data) {
  return edm_list_step(list, node, out, data, EDM_LIST_BACKWARD);
}

int32_t edm_list_set_current(EdmList* list, EdmListNode* node, int32_t kind) {
  if (!list) return EDM_LIST_BAD_ARGUMENT;
  switch (kind) {
    case EDM_LIST_SET_BACKWARD:
      if (!node) return EDM_LIST_BAD_ARGUMENT;
      list->current = node->link[EDM_LIST_BACKWARD];
      return EDM_LIST_OK;
    case EDM_LIST_SET_FORWARD:
      if (!node) return EDM_LIST_BAD_ARGUMENT;
      list->current = node->link[EDM_LIST_FORWARD];
      return EDM_LIST_OK;
    // Null is accepted here and has the effect of EDM_LIST_SET_NONE; the two neighbour kinds
    // refuse it because they read the node's links.
    case EDM_LIST_SET_NODE: list->current = node; return EDM_LIST_OK;
    case EDM_LIST_SET_NONE: list->current = nullptr; return EDM_LIST_OK;
    default: return EDM_LIST_BAD_ARGUMENT;
  }
}

int32_t edm_list_replace_data(EdmList* list, EdmListNode* node, void* data, uint32_t size, void** old_data,
                              uint32_t* old_size) {
  if (!list || !node) return EDM_LIST_BAD_ARGUMENT;
  // The old data is handed back and not freed. It must be read before the node is overwritten
  // below.
  if (old_data) *old_data = node->data;
  if (old_size) *old_size = node->size & 0xFFFF;
  node->data = data;
  node->size = size & 0xFFFF;
  return EDM_LIST_OK;
}
