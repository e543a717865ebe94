// Intrusive singly linked lists with a tail pointer and a walk cursor.
// None takes a lock: callers hold local interrupts off.
#include "hwaccess/hkd/frame/hkd_frame.h"

void HKI_CreateList(HKI_LIST* list) { list->head = list->tail = list->cursor = nullptr; }

void HKI_AddToTail(HKI_LIST* list, HKI_LIST_ELEMENT* element) {
  element->next = nullptr;
  if (list->tail) {
    list->tail->next = element;
  } else {
    list->head = element;
  }
  list->tail = element;
}

void HKI_PushBacktoHead(HKI_LIST* list, HKI_LIST_ELEMENT* element) {
  element->next = list->head;
  list->head = element;
  if (!list->tail) list->tail = element;
}

HKI_LIST_ELEMENT* HKI_RemoveFromHead(HKI_LIST* list) {
  HKI_LIST_ELEMENT* e = list->head;
  if (!e) return nullptr;
  list->head = e->next;
  if (!list->head) list->tail = nullptr;
  if (list->cursor == e) list->cursor = nullptr;
  e->next = nullptr;
  return e;
}

int HKI_Remove(HKI_LIST* list, HKI_LIST_ELEMENT* element) {
  HKI_LIST_ELEMENT* prev = nullptr;
  for (HKI_LIST_ELEMENT* e = list->head; e; prev = e, e = e->next) {
    if (e != element) continue;
    if (prev) {
      prev->next = e->next;
    } else {
      list->head = e->next;
    }
    if (list->tail == e) list->tail = prev;
    // A walk standing on the removed element goes on from its predecessor.
    if (list->cursor == e) list->cursor = prev;
    e->next = nullptr;
    return 1;
  }
  return 0;
}

HKI_LIST_ELEMENT* HKI_GetHead(HKI_LIST* list) { return list->head; }
HKI_LIST_ELEMENT* HKI_GetTail(HKI_LIST* list) { return list->tail; }

HKI_LIST_ELEMENT* HKI_ReWalk(HKI_LIST* list) {
  list->cursor = list->head;
  return list->cursor;
}

HKI_LIST_ELEMENT* HKI_Walk(HKI_LIST* list) {
  if (!list->cursor) return nullptr;
  list->cursor = list->cursor->next;
  return list->cursor;
}

HKI_LIST_ELEMENT* HKI_NextWalk(HKI_LIST* list) {
  if (!list->cursor) return nullptr;
  return list->cursor->next ? list->cursor->next : list->head;
}
