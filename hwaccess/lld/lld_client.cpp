// Clients: one per open file of the device, in registration order, and the
// firmware device information that carries their list. A client's removal,
// which frees what the rooms keep for it, is the module's
// (module/lld_device_stop.cpp).
#include <cstring>

#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_frame_ops.h"
#include "hwaccess/lld/lld_irq.h"
#include "hwaccess/lld/lld_os.h"

namespace {

lld_client* find(tag_HKD_DEVICE_INFO* info, hk_file* file) {
  for (lld_client* c = info->clients; c; c = c->next) {
    if (c->file == file) return c;
  }
  return nullptr;
}

}  // namespace

int lld_client_add(tag_HKD_DEVICE_INFO* info, hk_file* file) {
  LldLockGuard lock(info->lock);
  if (find(info, file)) return 1;
  auto* c = static_cast<lld_client*>(lld_os_malloc(sizeof(lld_client)));
  if (!c) return 0;
  std::memset(c, 0, sizeof *c);
  lld_os_init_lock(&c->lock, 1);
  c->file = file;
  uint32_t state = lld_irq_disable_device_int(info);
  lld_client** tail = &info->clients;
  while (*tail) tail = &(*tail)->next;
  *tail = c;
  lld_irq_restore_device_int(info, state);
  return 1;
}

int lld_client_valid(tag_HKD_DEVICE_INFO* info, hk_file* file) {
  LldLockGuard lock(info->lock);
  return find(info, file) ? 1 : 0;
}

lld_client* lld_client_local_get(tag_HKD_DEVICE_INFO* info, hk_file* file) { return find(info, file); }

lld_client* lld_client_local_get_next(tag_HKD_DEVICE_INFO* info, lld_client* client) {
  return client ? client->next : info->clients;
}

int lld_init_device(tag_HKD_DEVICE_INFO* info, volatile uint8_t* regs, volatile uint8_t* const windows[2],
                    volatile uint8_t* fb, uint32_t chip_id, lld_os_lock* lock) {
  std::memset(info, 0, sizeof *info);
  info->regbase = regs;
  info->window7 = windows ? windows[0] : nullptr;
  info->window8 = windows ? windows[1] : nullptr;
  info->fb_base = fb;
  info->chip_id = chip_id;
  info->ref_freq = lld_get_reffreq(info);
  info->minus_one = -1;
  info->lock = lock;
  info->one = 1;
  return lld_frame_ops()->init_device(info) ? 1 : 0;
}

int lld_init_device_ex(tag_HKD_DEVICE_INFO* info, vyr_device* dev) {
  std::memset(info, 0, sizeof *info);
  info->regbase = dev->regbase;
  info->hbregbase = dev->hbregbase;
  info->window7 = dev->windows[7].addr;
  info->window8 = dev->windows[8].addr;
  info->fb_base = dev->fb_base;
  info->chip_id = dev->chip_id;
  info->ref_freq = lld_get_reffreq(info);
  info->minus_one = -1;
  info->lock = &dev->lock;
  info->one = 1;
  return lld_frame_ops()->init_device(info) ? 1 : 0;
}
