// MPEG-1/2 video through libavcodec (see codec.h).
#include <unistd.h>

#include <cstring>

#include "platform/codec/codec.h"
#include "platform/codec/codec_slot.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace codec {
namespace {

// Process-local: each process decodes with decoders of its own.
CodecSlot g_video[kSlots];

// Opens the one decoder that serves both MPEG-1 and MPEG-2. As in open_audio, a failure leaves
// s.ctx null and the next video_decode tries again.
bool open_video(CodecSlot& s, uint32_t epoch) {
  quiet_library();
  const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
  if (!decoder) return false;
  s.ctx = avcodec_alloc_context3(decoder);
  if (!s.ctx) return false;
  s.ctx->thread_count = 1;
  // Every picture comes out as soon as it is decoded, in decode order: the
  // engine stores each picture into the frame buffer the host chose for it.
  s.ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
  s.packet = av_packet_alloc();
  s.frame = av_frame_alloc();
  s.last = av_frame_alloc();
  // One check covers all three allocations; slot_close copes with those that are still null.
  if (!s.packet || !s.frame || !s.last || avcodec_open2(s.ctx, decoder, nullptr) < 0) {
    slot_close(s);
    return false;
  }
  s.pid = getpid();
  s.epoch = epoch;
  return true;
}

// Maps the library's flags to kVideo* bits, of which several may be set at once.
uint32_t errors_of(const AVFrame* f) {
  uint32_t e = 0;
  if (f->decode_error_flags & FF_DECODE_ERROR_INVALID_BITSTREAM) e |= kVideoInvalidData;
  if (f->decode_error_flags & FF_DECODE_ERROR_MISSING_REFERENCE) e |= kVideoMissingReference;
  if (f->decode_error_flags & FF_DECODE_ERROR_CONCEALMENT_ACTIVE) e |= kVideoConcealed;
  if (f->decode_error_flags & FF_DECODE_ERROR_DECODE_SLICES) e |= kVideoSlicesLost;
  // A frame marked corrupt without a more exact reason counts as concealed, so that the damage
  // does not go unreported.
  if ((f->flags & AV_FRAME_FLAG_CORRUPT) && e == 0) e |= kVideoConcealed;
  return e;
}

// The frame's planes into `frame`; false for a format the layer does not give.
bool describe(const AVFrame* f, VideoFrame* frame) {
  // 4:2:0 as it is; 4:2:2 gives every second chroma line.
  uint32_t step = 1;
  // With 4:2:2, doubling the chroma stride skips every other line: a chroma linesize of 360
  // becomes 720, and 480 chroma lines are read as 240. Nothing is copied; the planes point into
  // the decoder's frame.
  if (f->format == AV_PIX_FMT_YUV422P) {
    step = 2;
  } else if (f->format != AV_PIX_FMT_YUV420P) {
    return false;
  }
  frame->width = static_cast<uint32_t>(f->width);
  frame->height = static_cast<uint32_t>(f->height);
  for (int p = 0; p < 3; ++p) {
    frame->plane[p] = f->data[p];
    frame->stride[p] = static_cast<uint32_t>(f->linesize[p]) * (p ? step : 1);
  }
  frame->type = f->pict_type == AV_PICTURE_TYPE_I ? 1 : f->pict_type == AV_PICTURE_TYPE_B ? 3 : 2;
  return true;
}

}  // namespace

int video_decode(int slot, uint32_t epoch, const uint8_t* unit, uint32_t bytes, VideoFrame* frame) {
  if (slot < 0 || slot >= kSlots || !frame) return -1;
  std::memset(frame, 0, sizeof *frame);
  CodecSlot& s = g_video[slot];
  if (s.ctx && (s.pid != getpid() || s.epoch != epoch)) slot_close(s);
  if (!s.ctx && !open_video(s, epoch)) {
    frame->errors = kVideoFailed;
    return -1;
  }
  // An empty unit is no error, but the slot has by now been renewed for this process and epoch.
  if (!unit || bytes == 0) return 0;
  av_frame_unref(s.frame);
  if (av_new_packet(s.packet, static_cast<int>(bytes)) < 0) {
    frame->errors = kVideoFailed;
    return -1;
  }
  std::memcpy(s.packet->data, unit, bytes);
  const int sent = avcodec_send_packet(s.ctx, s.packet);
  av_packet_unref(s.packet);
  const int got = avcodec_receive_frame(s.ctx, s.frame);
  // EAGAIN means the decoder wants more input before it can give a picture, as after a first
  // field. It counts as a failure only when the unit itself was refused.
  if (got == AVERROR(EAGAIN)) {
    if (sent < 0) frame->errors = kVideoFailed;
    return sent < 0 ? -1 : 0;
  }
  if (got < 0) {
    frame->errors = kVideoFailed;
    return -1;
  }
  const AVFrame* f = s.frame;
  if (!describe(f, frame)) {
    frame->errors = kVideoFailed;
    return -1;
  }
  // The library may refuse part of a unit and still give a picture; that picture is returned, with
  // the invalid-data bit added.
  frame->errors = errors_of(f) | (sent < 0 ? kVideoInvalidData : 0u);
  // Takes a second reference to the same picture buffers, so video_last still has them after the
  // next call unreferences s.frame. The old reference is dropped first, since av_frame_ref would
  // overwrite it and leak its buffers. Units that give no picture return earlier and leave `last`
  // as it was.
  av_frame_unref(s.last);
  av_frame_ref(s.last, s.frame);
  return 1;
}

bool video_last(int slot, VideoFrame* frame) {
  if (slot < 0 || slot >= kSlots || !frame) return false;
  std::memset(frame, 0, sizeof *frame);
  CodecSlot& s = g_video[slot];
  // data[0] is null until a first picture has been decoded. A slot inherited through a fork has
  // another pid and gives nothing.
  if (!s.ctx || s.pid != getpid() || !s.last || !s.last->data[0]) return false;
  return describe(s.last, frame);
}

void video_release(int slot) {
  if (slot >= 0 && slot < kSlots) slot_close(g_video[slot]);
}

}  // namespace codec
