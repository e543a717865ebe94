// The host's media codecs: Debian's libavcodec behind a layer of our own.
// The chip model's decoding engines hand it the pictures and audio frames
// they have parsed out of the streams; it gives back planar 4:2:0 pictures
// and interleaved 16-bit stereo PCM.
//
// A decoder slot keeps what decoding needs from one unit to the next (the
// reference pictures). That state belongs to the process that decodes: a
// process that decodes on a slot another process (its parent before a fork,
// or a sibling) used last starts the slot afresh, as does a new epoch (the
// engine's reset). Decoders run single-threaded.
#pragma once

#include <cstdint>

namespace codec {

inline constexpr int kSlots = 4;

// ---- Video: MPEG-1 and MPEG-2 -------------------------------------------------

// What went wrong in a picture.
inline constexpr uint32_t kVideoInvalidData = 1u << 0;       // slice data that does not parse
inline constexpr uint32_t kVideoMissingReference = 1u << 1;  // predicted from a picture it never had
inline constexpr uint32_t kVideoConcealed = 1u << 2;         // macroblocks filled in by concealment
inline constexpr uint32_t kVideoSlicesLost = 1u << 3;        // slices that never came
inline constexpr uint32_t kVideoFailed = 1u << 4;            // the unit gave no picture at all

struct VideoFrame {
  uint32_t width;
  uint32_t height;
  // Luma, Cb, Cr; the chroma planes are ceil(width / 2) x ceil(height / 2).
  const uint8_t* plane[3];
  uint32_t stride[3];
  uint32_t errors;  // kVideo* bits
  uint8_t type;     // 1 I, 2 P, 3 B
};

// Decodes one picture unit of an elementary stream: the headers that came
// since the previous picture's slices, the picture header and its slices.
// Answers 1 with *frame filled (valid until the slot's next call), 0 when
// the unit completes no frame (a first field; a unit without a picture),
// -1 when the unit could not be decoded (frame->errors says why).
int video_decode(int slot, uint32_t epoch, const uint8_t* unit, uint32_t bytes, VideoFrame* frame);
// The picture the slot decoded last (valid until its next call): what a
// decoder repeats in place of a picture it could not decode. False when it
// has none.
bool video_last(int slot, VideoFrame* frame);
// Forgets the slot's state in this process.
void video_release(int slot);

// ---- Audio: AC-3 and MPEG audio -------------------------------------------------

enum class AudioKind : uint32_t { kAc3 = 0, kMpegLayer1, kMpegLayer2, kMpegLayer3 };

inline constexpr uint32_t kMaxAudioSamples = 1536;  // per channel in one frame (AC-3; MPEG audio 1152)

struct AudioFrame {
  uint32_t rate;       // Hz
  uint32_t samples;    // stereo frames in pcm
  const int16_t* pcm;  // left, right, left, ...
  uint32_t channels;   // the channels the decoder gave (after its downmix)
};

// Decodes one audio frame into stereo PCM: AC-3 downmixed by the decoder,
// MPEG audio mono doubled. Float output is rounded to 16 bits as lrintf
// (x * 32768), clipped. Answers 1 with *out filled (valid until the slot's
// next call), -1 when the frame does not decode.
int audio_decode(int slot, uint32_t epoch, AudioKind kind, const uint8_t* frame, uint32_t bytes, AudioFrame* out);
void audio_release(int slot);

}  // namespace codec
