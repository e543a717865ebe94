// One decoder of the codec layer: libavcodec's context with its packet and
// frame, and the process and epoch it was opened for.
#pragma once

#include <sys/types.h>

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace codec {

struct CodecSlot {
  pid_t pid;
  uint32_t epoch;
  AVCodecContext* ctx;
  AVPacket* packet;
  AVFrame* frame;
  AVFrame* last;  // video: the picture decoded last
};

// The library prints nothing: the engines report what went wrong through
// their registers.
inline void quiet_library() { av_log_set_level(AV_LOG_QUIET); }

// Frees what the slot holds (a copy inherited through a fork is this
// process's memory too) and empties it.
inline void slot_close(CodecSlot& s) {
  avcodec_free_context(&s.ctx);
  av_packet_free(&s.packet);
  av_frame_free(&s.frame);
  av_frame_free(&s.last);
  s = CodecSlot{};
}

}  // namespace codec
