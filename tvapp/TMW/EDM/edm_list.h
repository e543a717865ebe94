// The event database's lists: doubly linked, with a current position and
// one count, for the whole process, of the bytes all lists hold (every
// header, every node, and the data of every list that copies or owns it).
// The guide's memory limit is measured against that count.
//
// Walks are indexed by direction: 1 (forward) starts at the forward end and
// follows each node's forward link, 0 (backward) starts at the backward end
// and follows the backward links; the forward walk's last node is the
// backward end. An empty list has both ends null.
//
// Results: 0, 1000 no memory, 1005 no current node, 1006 bad argument,
// 1008 end of the list. A failure leaves the list and the count as they
// were. The lists have no lock of their own: the database calls them under
// its instance mutexes; the count is atomic, since every instance shares it.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int32_t EDM_LIST_OK = 0;
inline constexpr int32_t EDM_LIST_NO_MEMORY = 1000;
inline constexpr int32_t EDM_LIST_NO_CURRENT = 1005;
inline constexpr int32_t EDM_LIST_BAD_ARGUMENT = 1006;
inline constexpr int32_t EDM_LIST_END = 1008;

// List flags.
inline constexpr uint32_t EDM_LIST_COPIES = 0x1;  // keeps a copy of the data given to it
inline constexpr uint32_t EDM_LIST_OWNS = 0x4;    // frees the data with its node

// Walk kinds of edm_list_get and positions of edm_list_set_current.
inline constexpr int32_t EDM_LIST_FIRST = 10;
inline constexpr int32_t EDM_LIST_NEXT = 11;
inline constexpr int32_t EDM_LIST_CURRENT = 12;
inline constexpr int32_t EDM_LIST_SET_BACKWARD = 20;
inline constexpr int32_t EDM_LIST_SET_FORWARD = 21;
inline constexpr int32_t EDM_LIST_SET_NODE = 22;
inline constexpr int32_t EDM_LIST_SET_NONE = 23;

inline constexpr int32_t EDM_LIST_BACKWARD = 0;
inline constexpr int32_t EDM_LIST_FORWARD = 1;

struct EdmListNode {
  void* data;
  uint32_t size;
  EdmListNode* link[2];  // [0] backward neighbour, [1] forward neighbour
};

struct EdmList {
  uint32_t count;
  uint32_t flags;
  EdmListNode* current;
  EdmListNode* end[2];  // [0] the backward end, [1] the forward end
};

static_assert(sizeof(EdmListNode) == 16 && offsetof(EdmListNode, size) == 4 && offsetof(EdmListNode, link) == 8);
static_assert(sizeof(EdmList) == 20 && offsetof(EdmList, current) == 8 && offsetof(EdmList, end) == 12);

uint32_t edm_list_bytes();

int32_t edm_list_create(EdmList** out, uint32_t flags);
int32_t edm_list_clear(EdmList* list);
int32_t edm_list_destroy(EdmList* list);

// Links a node between `a` (before it in the forward walk) and `b` (after
// it), either may be null, for direction `d` = 1 (0 mirrors the roles). A
// `given` node is linked as it is, keeping its data; otherwise a node is
// made (with a copy of the data when the list copies).
int32_t edm_list_insert(EdmList* list, EdmListNode** out, void* data, uint32_t size, EdmListNode* a, EdmListNode* b,
                        int32_t d, EdmListNode* given);
int32_t edm_list_append(EdmList* list, EdmListNode** out, void* data, uint32_t size);
int32_t edm_list_prepend(EdmList* list, EdmListNode** out, void* data, uint32_t size);
// `node` null: the current node.
int32_t edm_list_insert_before(EdmList* list, EdmListNode* node, EdmListNode** out, void* data, uint32_t size);
int32_t edm_list_insert_after(EdmList* list, EdmListNode* node, EdmListNode** out, void* data, uint32_t size);
int32_t edm_list_reinsert_after(EdmList* list, EdmListNode* node, EdmListNode* given);
int32_t edm_list_reinsert_before(EdmList* list, EdmListNode* node, EdmListNode* given);

// Takes the node out (it is not freed); a current node hands its place to
// its backward neighbour.
int32_t edm_list_unlink(EdmList* list, EdmListNode* node);
// Unlinks and frees the node, and its data when the list copies or owns it.
int32_t edm_list_delete(EdmList* list, EdmListNode* node);

// Kind 10 the end of the direction, 11 the current node's neighbour (the
// end when none is current), 12 the current node. The node found becomes
// current; reaching null clears current and answers 1008.
int32_t edm_list_get(EdmList* list, EdmListNode** node, void** data, int32_t kind, int32_t direction);
int32_t edm_list_get_forward(EdmList* list, EdmListNode** node, void** data, int32_t kind);
int32_t edm_list_get_backward(EdmList* list, EdmListNode** node, void** data, int32_t kind);
// The neighbour of `node` (null: current) in the direction becomes current.
int32_t edm_list_step(EdmList* list, EdmListNode* node, EdmListNode** out, void** data, int32_t direction);
int32_t edm_list_step_forward(EdmList* list, EdmListNode* node, EdmListNode** out, void** data);
int32_t edm_list_step_backward(EdmList* list, EdmListNode* node, EdmListNode** out, void** data);
int32_t edm_list_set_current(EdmList* list, EdmListNode* node, int32_t kind);
// Swaps a node's data and its 16-bit size, leaving the byte count alone.
int32_t edm_list_replace_data(EdmList* list, EdmListNode* node, void* data, uint32_t size, void** old_data,
                              uint32_t* old_size);
