// The stream manager's digital start as far as the first picture, for the
// channel change's end-to-end test while the stream manager is recorded
// steps: the first AVSM_SetChannel (link-time wrapped; the recorded step
// runs first) with PIDs sends the channel's video PID through the
// demultiplexer's pipe into a stream-interface FIFO that video decoder 0
// reads and starts the decoder; each later one stops it, sets the PID and
// starts it again. The chip model's decoder plays the stream from there,
// and the decoder host's first frame report after the call of a picture
// the model decoded after it posts the stream manager's PICTURE_READY
// (engine event 6) with the call's transaction id to the path's queue.
// The display's vertical blank comes at 59.94 Hz on the board clock (the
// display raster's stand-in) so that play control runs. The kernel's
// overlay engine is not built: overlay 0 on display 0 is routed to the
// decoder in the kernel directly, and the start and stop messages go to
// the decoder host without the chip library's overlay check.
#pragma once

#include <cstdint>
#include <vector>

#include "tvapp/chiplib/fw/hwl_context.h"

namespace dstest {

struct Post {
  uint32_t transaction;
  uint32_t pictures_decoded;  // the model's pictures stored into frame buffers when it was posted
  int32_t result;             // the post's
};

// Arms the stand-in for the process's chip context (after the engine
// started); remove() takes the path down again.
void install(HwlProcessContext* context);
void remove();
// The PICTURE_READY posts so far.
std::vector<Post> posts();

}  // namespace dstest
