// A client's removal, with what the rooms keep for it (its interrupt
// subscriptions, bus-master channels and contiguous blocks), and the
// device's stop, which removes every client first.
#include <cstring>

#include "hwaccess/lld/bus/lld_bm.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_frame_ops.h"
#include "hwaccess/lld/lld_irq.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/mem/lld_osmem.h"
#include "hwaccess/lld/module/lld_module.h"

int lld_client_remove(tag_HKD_DEVICE_INFO* info, hk_file* file) {
  LldLockGuard lock(info->lock);
  lld_client* c = lld_client_local_get(info, file);
  if (!c) return 0;
  lld_irq_local_remove_client(info, file);
  lld_bm_local_close_all(info, file);
  lld_osmem_free_all_contiguous(info, file);
  uint32_t state = lld_irq_disable_device_int(info);
  lld_client** link = &info->clients;
  while (*link != c) link = &(*link)->next;
  *link = c->next;
  lld_irq_restore_device_int(info, state);
  lld_os_free(c);
  return 1;
}

int lld_free_device(tag_HKD_DEVICE_INFO* info) {
  while (info->clients) lld_client_remove(info, info->clients->file);
  if (!lld_frame_ops()->deinit_device(info)) return 0;
  std::memset(info, 0, sizeof *info);
  return 1;
}
