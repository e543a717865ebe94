// Notification queues. Every change of a queue runs with local interrupts
// off, which is the only lock between the ioctl callers, the interrupt
// handlers and the tasklets that push messages.
#include "hwaccess/lld/door/lld_msg.h"

#include <cstring>

#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_frame_ops.h"
#include "hwaccess/lld/lld_irq.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"

namespace {

struct QueueId {
  int32_t slot;  // -1: free
  hk_file* owner;
};
QueueId g_ids[LLD_MSG_QUEUE_IDS];

lld_msg_area* area_of(lld_client* c) { return c ? static_cast<lld_msg_area*>(c->msg_queues) : nullptr; }

lld_msg_area* area_of(tag_HKD_DEVICE_INFO* info, hk_file* client) {
  return info ? area_of(lld_client_local_get(info, client)) : nullptr;
}

// The slot of a queue id owned by the client, or -1.
int resolve(hk_file* client, int id) {
  if (id < 0 || id >= LLD_MSG_QUEUE_IDS) {
    lld_print(3, "LLD_ERROR: invalid message queue id %d!!!\n", id);
    return -1;
  }
  if (g_ids[id].slot < 0 || g_ids[id].owner != client) return -1;
  int slot = g_ids[id].slot;
  return slot < LLD_MSG_QUEUES_PER_CLIENT ? slot : -1;
}

lld_msg_queue* queue_of(tag_HKD_DEVICE_INFO* info, hk_file* client, int id, int* slot_out = nullptr) {
  int slot = resolve(client, id);
  if (slot < 0) return nullptr;
  lld_msg_area* a = area_of(info, client);
  if (!a) return nullptr;
  if (slot_out) *slot_out = slot;
  return a->queue[slot];
}

void wake_all(lld_wait_q* q) {
  for (uint32_t n = q->sleepers; n > 0; --n) lld_wakeup_wait_q(q);
}

void ring_put(lld_msg_queue* q, uint8_t byte) {
  q->ring[q->write_index] = byte;
  q->write_index = q->write_index + 1 >= LLD_MSG_RING_BYTES ? 0 : q->write_index + 1;
}

uint8_t ring_get(lld_msg_queue* q) {
  uint8_t b = q->ring[q->read_index];
  q->read_index = q->read_index + 1 >= LLD_MSG_RING_BYTES ? 0 : q->read_index + 1;
  return b;
}

// Drops the oldest queued message.
void drop_oldest(lld_msg_queue* q) {
  uint32_t len = ring_get(q);
  q->read_index = (q->read_index + len) % LLD_MSG_RING_BYTES;
}

void print_overflow(unsigned long long now, int slot, const uint32_t* rec) {
  uint32_t cls = rec[0];
  if (cls == 2) {
    uint32_t w = rec[2];
    lld_print(3,
              "[0x%Lx] LLD ERROR: message buffer OVERFLOW!!!\n        index %ld type %ld\n        PAYLOAD %ld TAG %lx "
              "COMP %lx COMMAND %lx LENGTH %ld\n",
              now, static_cast<long>(slot), static_cast<long>(cls), static_cast<long>(w >> 31),
              static_cast<unsigned long>((w >> 27) & 0xF), static_cast<unsigned long>((w >> 21) & 0x3F),
              static_cast<unsigned long>((w >> 5) & 0xFFFF), static_cast<long>(w & 0x1F));
  } else if (cls == 1) {
    lld_print(3,
              "[0x%Lx] LLD ERROR: message buffer OVERFLOW!!!\n        index %ld type %ld\n        APP %ld STATUS %lx "
              "BITS %lx\n",
              now, static_cast<long>(slot), static_cast<long>(cls), static_cast<long>(rec[2]),
              static_cast<unsigned long>(rec[3]), static_cast<unsigned long>(rec[4]));
  }
}

// Pushes one record {class, n, n bytes} to slot s of a client's area.
void push_one(tag_HKD_DEVICE_INFO* info, lld_msg_area* a, int slot, const void* record) {
  uint32_t head[2];
  std::memcpy(head, record, sizeof head);
  uint32_t total = head[1] + 8;
  // A record longer than a message cannot be stored (its length byte would
  // wrap and the reader would lose its place in the ring).
  if (head[1] > LLD_MSG_MAX_BYTES - 8) {
    lld_print(3, "LLD_ERROR: message of %lu bytes refused!!!\n", static_cast<unsigned long>(head[1]));
    return;
  }
  unsigned long long now = info && info->regbase ? lld_read_timer(info) : 0;
  bool woke = false;
  {
    IntsOff off;
    lld_msg_queue* q = a->queue[slot];
    if (!q) return;
    if (q->msg_class != head[0]) {
      lld_print(3, "[0x%Lx] LLD_ERROR: queue NOT ENABLED!!!\n        index %ld type %ld\n", now,
                static_cast<long>(slot), static_cast<long>(head[0]));
      return;
    }
    uint32_t len = total & 0xFF;
    if (lld_msg_free_space(q) < ((len + 1) & 0xFF)) {
      // Full: make room by giving up the oldest messages, so that the new
      // one is stored and as many pending ones as fit are kept.
      uint32_t words[5] = {};
      std::memcpy(words, record, total < sizeof words ? total : sizeof words);
      print_overflow(now, slot, words);
      while (lld_msg_bytes_waiting(q) > 0 && lld_msg_free_space(q) < len + 1) drop_oldest(q);
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(record);
    ring_put(q, static_cast<uint8_t>(len));
    for (uint32_t i = 0; i < len; ++i) ring_put(q, bytes[i]);
    woke = lld_check_wait_q(&a->wait[slot]) != 0;
    // Nobody asleep for it: the reader is still at a message before (or
    // has not come yet), and takes this one when it comes back.
    if (!woke) lld_os_work_handed(q);
  }
  if (woke) lld_wakeup_wait_q(&a->wait[slot]);
}

void delete_slot(lld_msg_area* a, int slot) {
  lld_msg_queue* q;
  {
    IntsOff off;
    q = a->queue[slot];
    a->queue[slot] = nullptr;
    lld_os_work_taken(q);  // nobody takes its messages any more
  }
  if (q) lld_os_free(q);
  if (lld_check_wait_q(&a->wait[slot])) wake_all(&a->wait[slot]);
}

bool claims_external_bits(uint32_t block, uint32_t status_reg) {
  return block <= 1 && status_reg == LLD_EXT_INT_STATUS;
}

}  // namespace

void lld_init_message_queues() {
  for (QueueId& id : g_ids) id = {-1, nullptr};
}

int lld_create_msg_queue(tag_HKD_DEVICE_INFO* info, hk_file* client, uint32_t msg_class) {
  lld_client* c = info ? lld_client_local_get(info, client) : nullptr;
  if (!c) return -1;
  lld_msg_area* a = area_of(c);
  if (!a) {
    a = static_cast<lld_msg_area*>(lld_os_malloc(sizeof(lld_msg_area)));
    if (!a) return -1;
    std::memset(a, 0, sizeof *a);
    for (lld_wait_q& w : a->wait) lld_init_wait_q(&w);
    c->msg_queues = a;
  }
  int slot = -1;
  for (int s = 0; s < LLD_MSG_QUEUES_PER_CLIENT; ++s) {
    if (!a->queue[s]) {
      slot = s;
      break;
    }
  }
  if (slot < 0) return -1;
  int id = -1;
  for (int i = 0; i < LLD_MSG_QUEUE_IDS; ++i) {
    if (g_ids[i].slot < 0) {
      id = i;
      break;
    }
  }
  if (id < 0) {
    lld_print(3, "LLD_ERROR: out of globally unique message queue ids for queue %d!!!\n", slot);
    return -1;
  }
  auto* q = static_cast<lld_msg_queue*>(lld_os_malloc(sizeof(lld_msg_queue)));
  if (!q) return -1;
  std::memset(q, 0, sizeof *q);
  std::memset(q->subs, 0xFF, sizeof q->subs);
  q->msg_class = msg_class;
  g_ids[id] = {slot, client};
  IntsOff off;
  a->queue[slot] = q;
  lld_init_wait_q(&a->wait[slot]);
  return id;
}

int lld_delete_msg_queue(tag_HKD_DEVICE_INFO* info, hk_file* client, int id) {
  int slot = resolve(client, id);
  if (slot < 0) return 0;
  g_ids[id] = {-1, nullptr};
  lld_msg_area* a = area_of(info, client);
  if (!a) return 0;
  delete_slot(a, slot);
  return 1;
}

void lld_clear_msg_queue(tag_HKD_DEVICE_INFO* info, hk_file* client) {
  for (QueueId& id : g_ids) {
    if (id.slot >= 0 && id.owner == client) id = {-1, nullptr};
  }
  lld_client* c = info ? lld_client_local_get(info, client) : nullptr;
  lld_msg_area* a = area_of(c);
  if (!a) return;
  for (int s = 0; s < LLD_MSG_QUEUES_PER_CLIENT; ++s) delete_slot(a, s);
  c->msg_queues = nullptr;
  lld_os_free(a);
}

int lld_msg_queue_valid(tag_HKD_DEVICE_INFO* info, hk_file* client, int id) {
  return queue_of(info, client, id) ? 1 : 0;
}

lld_wait_q* lld_msg_qwait_get(tag_HKD_DEVICE_INFO* info, hk_file* client, int id) {
  int slot = resolve(client, id);
  lld_msg_area* a = slot < 0 ? nullptr : area_of(info, client);
  return a ? &a->wait[slot] : nullptr;
}

int lld_msg_queue_flush(tag_HKD_DEVICE_INFO* info, hk_file* client, int id) {
  IntsOff off;
  lld_msg_queue* q = queue_of(info, client, id);
  if (!q) return 0;
  q->read_index = q->write_index = 0;
  lld_os_work_taken(q);
  return 1;
}

uint32_t lld_query_msg_ready(tag_HKD_DEVICE_INFO* info, hk_file* client, int id) {
  IntsOff off;
  lld_msg_queue* q = queue_of(info, client, id);
  if (!q) return 0;
  if (q->claimed_bits && info->regbase) {
    uint32_t enable = lld_rd32(info->regbase, LLD_PCU_INT_ENABLE);
    uint32_t missing = q->claimed_bits & ~enable;
    if (missing) lld_wr32(info->regbase, LLD_PCU_INT_ENABLE, enable | missing);
  }
  return lld_msg_bytes_waiting(q);
}

int lld_msg_pop(tag_HKD_DEVICE_INFO* info, hk_file* client, int id, void* dest) {
  IntsOff off;
  lld_msg_queue* q = queue_of(info, client, id);
  if (!q || lld_msg_bytes_waiting(q) == 0) return 0;
  uint32_t len = ring_get(q);
  uint8_t* out = static_cast<uint8_t*>(dest);
  for (uint32_t i = 0; i < len; ++i) {
    uint8_t b = ring_get(q);
    if (i < LLD_MSG_MAX_BYTES) out[i] = b;
  }
  // The reader is back for a message: it is through with the one before, and
  // with the last one left it has taken every one.
  if (lld_msg_bytes_waiting(q) == 0) lld_os_work_taken(q);
  return 1;
}

int lld_activate_msg(tag_HKD_DEVICE_INFO* info, hk_file* client, int id, uint32_t msg_class) {
  IntsOff off;
  lld_msg_queue* q = queue_of(info, client, id);
  if (!q) return 0;
  q->msg_class = msg_class;
  return 1;
}

int lld_deactivate_msg(tag_HKD_DEVICE_INFO* info, hk_file* client, int id) {
  IntsOff off;
  lld_msg_queue* q = queue_of(info, client, id);
  if (!q) return 0;
  q->msg_class = 0;
  return 1;
}

int lld_activate_msg_irq(tag_HKD_DEVICE_INFO* info, hk_file* client, int id, uint32_t activate,
                         const uint32_t record[3]) {
  if (activate != 1) return 0;
  int slot = -1;
  lld_msg_queue* q = queue_of(info, client, id, &slot);
  if (!q) return 0;
  uint32_t block = record[0];
  int32_t status_reg = static_cast<int32_t>(record[1]);
  uint32_t bits = record[2];
  {
    IntsOff off;
    q->msg_class = 1;
    lld_msg_subscription* hit = nullptr;
    lld_msg_subscription* free_entry = nullptr;
    for (lld_msg_subscription& s : q->subs) {
      if (s.status_reg == -1) {
        free_entry = &s;
        break;
      }
      if (s.block == block && s.status_reg == status_reg) {
        hit = &s;
        break;
      }
    }
    if (hit) {
      hit->bits |= bits;
      if (claims_external_bits(block, static_cast<uint32_t>(status_reg))) {
        q->claimed_bits |= bits & ~q->claimed_bits;
        lld_os_request_flexbus_irq();
      }
    } else if (free_entry) {
      *free_entry = {block, status_reg, bits};
      if (claims_external_bits(block, static_cast<uint32_t>(status_reg)) && bits) {
        q->claimed_bits = bits;
        lld_os_request_flexbus_irq();
      }
    } else {
      lld_print(3, "LLD ERROR: message buffer %ldhas no more space for IRQ (%x, %x)!!!\n", static_cast<long>(slot),
                static_cast<unsigned>(status_reg), bits);
      return 0;
    }
    lld_irq_enable_message(info, client, static_cast<uint32_t>(status_reg), bits, block);
  }
  return 1;
}

int lld_deactivate_msg_irq(tag_HKD_DEVICE_INFO* info, hk_file* client, int id, const uint32_t record[3]) {
  lld_msg_queue* q = queue_of(info, client, id);
  if (!q) return 0;
  uint32_t block = record[0];
  uint32_t status_reg = record[1];
  uint32_t bits = record[2];
  IntsOff off;
  lld_irq_disable_message(info, client, status_reg, bits, block);
  if (claims_external_bits(block, status_reg) && (q->claimed_bits & bits)) {
    q->claimed_bits &= ~bits;
    lld_os_free_flexbus_irq();
  }
  return 1;
}

void lld_msg_push_to_all(tag_HKD_DEVICE_INFO* info, const void* record) {
  if (!info) return;
  uint32_t cls;
  std::memcpy(&cls, record, sizeof cls);
  for (lld_client* c = lld_client_local_get_next(info, nullptr); c; c = lld_client_local_get_next(info, c)) {
    lld_msg_area* a = area_of(c);
    if (!a) continue;
    for (int s = 0; s < LLD_MSG_QUEUES_PER_CLIENT; ++s) {
      if (a->queue[s] && a->queue[s]->msg_class == cls) push_one(info, a, s, record);
    }
  }
}

void lld_irq_push(tag_HKD_DEVICE_INFO* info, const lld_irq_record* record) {
  if (!info || record->msg_class != 1) return;
  for (lld_client* c = lld_client_local_get_next(info, nullptr); c; c = lld_client_local_get_next(info, c)) {
    lld_msg_area* a = area_of(c);
    if (!a) continue;
    uint32_t b = record->status_bits;
    for (int s = 0; s < LLD_MSG_QUEUES_PER_CLIENT; ++s) {
      lld_msg_queue* q = a->queue[s];
      if (!q || q->msg_class != 1) continue;
      const lld_msg_subscription* match = nullptr;
      for (const lld_msg_subscription& sub : q->subs) {
        if (sub.status_reg == -1) break;
        if (sub.block == record->block && static_cast<uint32_t>(sub.status_reg) == record->status_reg) {
          match = &sub;
          break;
        }
      }
      if (!match) continue;
      lld_irq_record r = *record;
      if (claims_external_bits(record->block, record->status_reg)) {
        // External-bus bits go only to the queues that claimed them, each
        // bit to the first such queue of the client.
        uint32_t claimed = q->claimed_bits & b;
        if (!claimed) continue;
        r.status_bits = claimed;
        push_one(info, a, s, &r);
        b &= ~claimed;
        if (!b) break;
      } else {
        r.status_bits = b;
        push_one(info, a, s, &r);
      }
    }
  }
}

void lld_msg_push_from_hkd(tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* payload) {
  uint32_t component = (word >> 21) & 0x3F;
  uint32_t command = (word >> 5) & 0xFFFF;
  bool has_payload = (word >> 31) != 0 && payload;
  uint32_t length = word & 0x1F;
  if (component == 0 && command == 1) {
    if (!has_payload || length < 5) return;
    lld_irq_record r = {1, 24, payload[2], payload[0], payload[1], 1, payload[3], payload[4]};
    lld_irq_push(info, &r);
    return;
  }
  if (component == 0 && command == 4) {
    lld_print(6, "LLD INFO:  clear IRQ per client %lx!!!\n           status 0x%lx bits 0x%lx\n",
              static_cast<unsigned long>(reinterpret_cast<uintptr_t>(info ? info->current_client : nullptr)),
              static_cast<unsigned long>(has_payload ? payload[0] : 0),
              static_cast<unsigned long>(has_payload && length > 1 ? payload[1] : 0));
    return;
  }
  uint32_t rec[35] = {};
  rec[0] = ((word >> 27) & 0xF) ? 2u : 4u;
  rec[1] = has_payload ? 4 + 4 * length : 4;
  rec[2] = word;
  if (has_payload) std::memcpy(&rec[3], payload, 4 * length);
  lld_msg_push_to_all(info, rec);
}

int lld_process_msg_from_client(tag_HKD_DEVICE_INFO* info, const void* post) {
  uint32_t rec[35];
  std::memcpy(rec, post, LLD_MSG_MAX_BYTES);
  uint32_t word = rec[2];
  return lld_frame_ops()->put_message(info, word, (word >> 31) ? &rec[3] : nullptr);
}

uint32_t lld_get_hkd_version() { return LLD_VERSION; }
