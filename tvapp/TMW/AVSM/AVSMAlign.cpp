// The placement of a picture buffer in video memory, as the imaging engine
// asks it for every picture it writes. A file of its own: a program that
// places pictures links nothing else of the module.
#include <cstdint>

#include "tvapp/TMW/AVSM/AVSM.h"

// The video-memory aperture is mapped on a page boundary, so an offset from
// its base is a multiple of 1024 or 2048 exactly when the address is.
int AVSM_AlignVideoBuffer(const AvsmPictureRecord* record, uint8_t** buffer, uint32_t* stride) {
  uintptr_t alignment = record->kind == 6 ? 1024 : 2048;
  uintptr_t address = reinterpret_cast<uintptr_t>(record->buffer);
  address = (address + alignment - 1) & ~(alignment - 1);
  *buffer = reinterpret_cast<uint8_t*>(address);
  *stride = (record->width + 127u) & ~127u;
  return 0;
}
