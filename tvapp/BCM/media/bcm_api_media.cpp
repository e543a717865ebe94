// The board API's media entries: USB mass storage by media id.
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/BCM/media/bcm_usb_msd.h"

// Passes media calls to the USB mass-storage module and returns its result unchanged; only the
// type probe answers by itself, without looking at a disk.
int32_t BCM_Mount(uint32_t media_id) {
  BCM_ENTRY_TRACE();
  return usb_msd_Mount(media_id);
}

int32_t BCM_Unmount(uint32_t media_id) {
  BCM_ENTRY_TRACE();
  return usb_msd_Unmount(media_id);
}

// The space is counted in blocks: 1000 available with a block size of 4096 means 4096000 bytes.
// Both pointers are required, else 3.
int32_t BCM_GetMediaInfo(uint32_t media_id, uint64_t* available, uint64_t* block_size) {
  return usb_msd_GetSpace(media_id, available, block_size);
}

// Cleared first because the lookup leaves the status untouched for an unknown id.
int32_t BCM_GetMediaStatus(uint32_t media_id, uint32_t* status) {
  BCM_ENTRY_TRACE();
  if (status) *status = 0;
  return usb_msd_GetMediaState(media_id, status);
}

int32_t BCM_ProbeMedia(uint32_t media_type) {
  BCM_ENTRY_TRACE();
  return media_type == static_cast<uint32_t>(BCM_MEDIA_TYPE_USB) ? BCM_SUCCESS : BCM_ERR_INVALID;
}

// With nothing mounted the result is 3, not success with a zero.
int32_t BCM_IsMediaPresent(uint32_t media_type, uint32_t* present) {
  BCM_ENTRY_TRACE();
  if (present) *present = 0;
  if (media_type != static_cast<uint32_t>(BCM_MEDIA_TYPE_USB)) return BCM_ERR_INVALID;
  return usb_msd_IsAnyMounted(present);
}

// Present means mounted: a known but unmounted id also gives 0 and returns 3.
int32_t BCM_IsMediaIdPresent(int32_t media_id, int32_t* present) {
  BCM_ENTRY_TRACE();
  if (present) *present = 0;
  uint32_t mounted = 0;
  int32_t r = usb_msd_IsMediaIdMounted(static_cast<uint32_t>(media_id), &mounted);
  if (present) *present = static_cast<int32_t>(mounted);
  return r;
}

// The buffer must hold BCM_MEDIA_MOUNT_POINT_BYTES; on failure it is left unwritten.
int32_t BCM_GetMediaMountPoint(uint32_t media_id, char* text) {
  BCM_ENTRY_TRACE();
  return usb_msd_GetMountPoint(media_id, text);
}
