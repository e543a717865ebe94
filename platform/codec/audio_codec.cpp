// AC-3 and MPEG audio through libavcodec, as 16-bit stereo (see codec.h).
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "platform/codec/codec.h"
#include "platform/codec/codec_slot.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

namespace codec {
namespace {

// A decoder slot with the PCM it gave last. AudioFrame::pcm points into this buffer, which is why
// a result lasts only until the slot's next decode.
struct AudioSlot {
  CodecSlot codec;
  AudioKind kind;
  // 2 * 4 * 1536 = 12288 values, or 6144 stereo pairs; audio_decode refuses a longer frame.
  int16_t pcm[2 * 4 * kMaxAudioSamples];  // room for a frame of any of the decoders
};

// Process-local: each process decodes with decoders of its own.
AudioSlot g_audio[kSlots];

AVCodecID codec_of(AudioKind kind) {
  switch (kind) {
    case AudioKind::kAc3: return AV_CODEC_ID_AC3;
    case AudioKind::kMpegLayer1: return AV_CODEC_ID_MP1;
    case AudioKind::kMpegLayer2: return AV_CODEC_ID_MP2;
    case AudioKind::kMpegLayer3: return AV_CODEC_ID_MP3;
  }
  // Reached only by a value outside the enum; no decoder is found for it, so open_audio fails.
  return AV_CODEC_ID_NONE;
}

// Opens a decoder in a slot that holds none. Each failure leaves s.ctx null, so the next
// audio_decode tries again; pid, epoch and kind are recorded only on success, for that call to
// compare.
bool open_audio(AudioSlot& a, AudioKind kind, uint32_t epoch) {
  quiet_library();
  CodecSlot& s = a.codec;
  const AVCodec* decoder = avcodec_find_decoder(codec_of(kind));
  if (!decoder) return false;
  s.ctx = avcodec_alloc_context3(decoder);
  if (!s.ctx) return false;
  s.ctx->thread_count = 1;
  AVDictionary* options = nullptr;
  // AC-3 with more than two channels: the decoder's own downmix.
  if (kind == AudioKind::kAc3) av_dict_set(&options, "downmix", "stereo", 0);
  s.packet = av_packet_alloc();
  s.frame = av_frame_alloc();
  const int opened = s.packet && s.frame ? avcodec_open2(s.ctx, decoder, &options) : -1;
  // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed whether or
  // not the open succeeded.
  av_dict_free(&options);
  if (opened < 0) {
    slot_close(s);
    return false;
  }
  s.pid = getpid();
  s.epoch = epoch;
  a.kind = kind;
  return true;
}

// Full scale is 32768: 0.5 gives 16384 and -1.0 gives -32768, but 1.0 would give 32768, one more
// than 16 bits hold, and is clipped to 32767.
int16_t from_float(float v) {
  const long r = lrintf(v * 32768.0f);
  return static_cast<int16_t>(r > 32767 ? 32767 : r < -32768 ? -32768 : r);
}

// The frame's samples of channel c, as 16 bits, every `step`-th of `out`: its format is looked at once a frame.
void channel(const AVFrame* f, int c, uint32_t n, int16_t* out, uint32_t step) {
  const int channels = f->ch_layout.nb_channels;
  const auto fmt = static_cast<AVSampleFormat>(f->format);
  const bool planar = av_sample_fmt_is_planar(fmt);
  // Planar formats keep an array for each channel; packed ones interleave them all in the first
  // array. For channel 1 of packed stereo, first is 1 and stride 2, so samples 1, 3, 5 and so on
  // are read.
  const uint8_t* base = planar ? f->extended_data[c] : f->extended_data[0];
  const uint32_t stride = planar ? 1u : static_cast<uint32_t>(channels);
  const uint32_t first = planar ? 0u : static_cast<uint32_t>(c);
  // The packed equivalent folds the planar variants in, so one case serves both layouts; base,
  // first and stride already carry the difference.
  switch (av_get_packed_sample_fmt(fmt)) {
    case AV_SAMPLE_FMT_FLT:
      for (uint32_t i = 0; i < n; ++i)
        out[i * step] = from_float(reinterpret_cast<const float*>(base)[first + i * stride]);
      break;
    case AV_SAMPLE_FMT_DBL:
      for (uint32_t i = 0; i < n; ++i)
        out[i * step] = from_float(static_cast<float>(reinterpret_cast<const double*>(base)[first + i * stride]));
      break;
    case AV_SAMPLE_FMT_S16:
      for (uint32_t i = 0; i < n; ++i) out[i * step] = reinterpret_cast<const int16_t*>(base)[first + i * stride];
      break;
    case AV_SAMPLE_FMT_S32:
      for (uint32_t i = 0; i < n; ++i)
        out[i * step] = static_cast<int16_t>(reinterpret_cast<const int32_t*>(base)[first + i * stride] >> 16);
      break;
    // A sample format not handled above gives silence, not an error.
    default:
      for (uint32_t i = 0; i < n; ++i) out[i * step] = 0;
  }
}

}  // namespace

int audio_decode(int slot, uint32_t epoch, AudioKind kind, const uint8_t* frame, uint32_t bytes, AudioFrame* out) {
  if (slot < 0 || slot >= kSlots || !out) return -1;
  std::memset(out, 0, sizeof *out);
  AudioSlot& a = g_audio[slot];
  CodecSlot& s = a.codec;
  // A decoder opened by another process, for an earlier epoch or for another kind of audio is
  // dropped here, and the next line opens a fresh one. This comes before the check for input, so
  // even a call without a frame renews the slot, though it answers -1.
  if (s.ctx && (s.pid != getpid() || s.epoch != epoch || a.kind != kind)) slot_close(s);
  if (!s.ctx && !open_audio(a, kind, epoch)) return -1;
  if (!frame || bytes == 0) return -1;
  av_frame_unref(s.frame);
  // The packet gets a buffer of its own because libavcodec may read some padding bytes past the
  // data, which av_new_packet provides and the caller's buffer need not have.
  if (av_new_packet(s.packet, static_cast<int>(bytes)) < 0) return -1;
  std::memcpy(s.packet->data, frame, bytes);
  const int sent = avcodec_send_packet(s.ctx, s.packet);
  av_packet_unref(s.packet);
  if (sent < 0 && sent != AVERROR(EAGAIN)) return -1;
  if (avcodec_receive_frame(s.ctx, s.frame) < 0) return -1;
  const AVFrame* f = s.frame;
  const int channels = f->ch_layout.nb_channels;
  const uint32_t n = static_cast<uint32_t>(f->nb_samples);
  if (channels < 1 || n == 0 || n > sizeof a.pcm / sizeof a.pcm[0] / 2) return -1;
  // Left goes to the even places of pcm and right to the odd ones; a mono frame has its left
  // samples copied to the right below.
  channel(f, 0, n, a.pcm, 2);
  if (channels > 1) {
    channel(f, 1, n, a.pcm + 1, 2);
  } else {
    for (uint32_t i = 0; i < n; ++i) a.pcm[2 * i + 1] = a.pcm[2 * i];
  }
  out->rate = static_cast<uint32_t>(f->sample_rate);
  out->samples = n;
  out->pcm = a.pcm;
  out->channels = static_cast<uint32_t>(channels);
  return 1;
}

// A slot number out of range is ignored, and closing an empty slot does nothing, since
// libavcodec's free functions accept null.
void audio_release(int slot) {
  if (slot >= 0 && slot < kSlots) slot_close(g_audio[slot].codec);
}

}  // namespace codec
