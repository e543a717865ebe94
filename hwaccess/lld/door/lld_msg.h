// Notification queues: per-client byte rings of length-prefixed messages
// through which firmware replies, unsolicited firmware messages and
// interrupt notifications reach user space.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"

inline constexpr int LLD_MSG_QUEUES_PER_CLIENT = 16;
inline constexpr int LLD_MSG_QUEUE_IDS = 4096;
inline constexpr uint32_t LLD_MSG_RING_BYTES = 3600;
inline constexpr int LLD_MSG_SUBSCRIPTIONS = 60;
// The largest queued message: class, count and 132 bytes (the post record).
inline constexpr uint32_t LLD_MSG_MAX_BYTES = 140;

// Status registers that key the external-bus interrupt claims.
inline constexpr uint32_t LLD_EXT_INT_STATUS = 0x2BF8;
inline constexpr uint32_t LLD_PCU_INT_ENABLE = 0xA34;

struct lld_msg_subscription {
  uint32_t block;
  int32_t status_reg;  // -1: free, ends the table
  uint32_t bits;
};
static_assert(sizeof(lld_msg_subscription) == 12);

struct lld_msg_queue {
  uint32_t msg_class;  // 0: takes nothing
  uint32_t read_index;
  uint32_t write_index;
  lld_msg_subscription subs[LLD_MSG_SUBSCRIPTIONS];
  uint32_t claimed_bits;
  uint8_t ring[LLD_MSG_RING_BYTES];
};
static_assert(sizeof(lld_msg_queue) == 16 + 60 * 12 + LLD_MSG_RING_BYTES);

// The per-client area behind lld_client::msg_queues.
struct lld_msg_area {
  lld_msg_queue* queue[LLD_MSG_QUEUES_PER_CLIENT];
  lld_wait_q wait[LLD_MSG_QUEUES_PER_CLIENT];
};

// A class-1 record as pushed: class 1, count 24 and the notification.
struct lld_irq_record {
  uint32_t msg_class;
  uint32_t count;
  uint32_t block;
  uint32_t status_reg;
  uint32_t status_bits;
  uint32_t flag;
  uint32_t time_low;
  uint32_t time_high;
};
static_assert(sizeof(lld_irq_record) == 32);

void lld_init_message_queues();
int lld_create_msg_queue(tag_HKD_DEVICE_INFO* info, hk_file* client, uint32_t msg_class);
int lld_delete_msg_queue(tag_HKD_DEVICE_INFO* info, hk_file* client, int id);
void lld_clear_msg_queue(tag_HKD_DEVICE_INFO* info, hk_file* client);
int lld_msg_queue_valid(tag_HKD_DEVICE_INFO* info, hk_file* client, int id);
lld_wait_q* lld_msg_qwait_get(tag_HKD_DEVICE_INFO* info, hk_file* client, int id);
int lld_msg_queue_flush(tag_HKD_DEVICE_INFO* info, hk_file* client, int id);
uint32_t lld_query_msg_ready(tag_HKD_DEVICE_INFO* info, hk_file* client, int id);
// Copies the oldest message (class, count, bytes; at most LLD_MSG_MAX_BYTES) to dest.
int lld_msg_pop(tag_HKD_DEVICE_INFO* info, hk_file* client, int id, void* dest);
int lld_activate_msg(tag_HKD_DEVICE_INFO* info, hk_file* client, int id, uint32_t msg_class);
int lld_deactivate_msg(tag_HKD_DEVICE_INFO* info, hk_file* client, int id);
int lld_activate_msg_irq(tag_HKD_DEVICE_INFO* info, hk_file* client, int id, uint32_t activate,
                         const uint32_t record[3]);
int lld_deactivate_msg_irq(tag_HKD_DEVICE_INFO* info, hk_file* client, int id, const uint32_t record[3]);
// `record`: {class, count n, n bytes}.
void lld_msg_push_to_all(tag_HKD_DEVICE_INFO* info, const void* record);
void lld_irq_push(tag_HKD_DEVICE_INFO* info, const lld_irq_record* record);
void lld_msg_push_from_hkd(tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* payload);
// `post`: the 140-byte post record.
int lld_process_msg_from_client(tag_HKD_DEVICE_INFO* info, const void* post);
uint32_t lld_get_hkd_version();

// Ring arithmetic, exposed for tests.
inline uint32_t lld_msg_free_space(const lld_msg_queue* q) {
  return (q->read_index + LLD_MSG_RING_BYTES - q->write_index - 1) % LLD_MSG_RING_BYTES;
}
inline uint32_t lld_msg_bytes_waiting(const lld_msg_queue* q) { return LLD_MSG_RING_BYTES - 1 - lld_msg_free_space(q); }
