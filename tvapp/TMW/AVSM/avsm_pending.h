// The stream manager's services that other layers call before the stream
// manager is built: empty steps kept together in avsm_pending.cpp, each
// moving to its own file when its part of the stream manager lands. The
// entries that the middleware calls are declared in AVSM.h; those not
// built yet are empty steps in avsm_pending.cpp too. The picture placement
// of the media players (AVSM_AlignVideoBuffer) is built and declared in
// AVSM.h.
#pragma once

#include "tvapp/TMW/AVSM/AVSM.h"
