// One decoder of the codec layer: libavcodec's context with its packet and
// frame, and the process and epoch it was opened for.
#pragma once

#include <sys/types.h>

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace codec {

struct CodecSlot {
  pid_t pid;
  uint32_t epoch;
  AVCodecContext* ctx;
  AVPacket* packet;
  AVFrame* frame;
};

// Frees what the slot holds (a copy inherited through a fork is this
// process's memory too) and empties it.
inline void slot_close(CodecSlot& s) {
  avcodec_free_context(&s.ctx);
  av_packet_free(&s.packet);
  av_frame_free(&s.frame);
  s = CodecSlot{};
}

}  // namespace codec
