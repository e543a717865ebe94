// The imaging engine's entries that the media agent calls: the source the
// engine reads from, its end, and the photo probe of the scan. They belong
// to the imaging engine's interface and move into its header with it; until
// the engine is built they are empty steps (media_pending.cpp).
#pragma once

#include <cstdint>

#include "tvapp/media/ddm/ddm_photo_record.h"
#include "tvapp/media/imaging/img_types.h"

// Kind 1 a USB medium with its media id, 2 the internal storage (-1); 95 for another kind.
int32_t img_set_source(int32_t kind, int32_t medium_id);
// Releases the photo buffer pool and the memory manager of the kind's source; 0 when not initialised.
int32_t img_terminate(int32_t kind);
// Reads the headers of the JPEG stream at `offset` of the record's file into
// its width, height, orientations, date and thumbnail fields and into
// `details` (80 bytes): 0, 96 probe failed, 98 not a supported JPEG, 100 not
// initialised, 101 the file could not be opened.
int32_t img_get_photo_info(DdmPhotoRecord* record, PhotoDetails* details, int32_t offset);
