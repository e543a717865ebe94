// The MP3 player: one process-wide player on a private audio graph of the
// chip library. The host decodes the file into 16-bit stereo PCM and writes
// it into a ring of four buffers at the start of the stream manager's media
// window; stream interface 80 plays the ring to the primary processor, from
// which the post-processing, the two mixers, the I2S outputs and S/PDIF take
// it. The feeder thread refills each buffer the stream interface completes;
// the completion notification counts the time played and posts the end of
// the track.
//
// One recursive lock guards the player's globals. It is never held across
// the 50 ms sleeps of pause and stop, nor while the feeder thread is deleted.
#include "tvapp/media/mp3/mp3_player.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/fs/boardfs.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/chiplib/audio/am.h"
#include "tvapp/chiplib/audio/ap.h"
#include "tvapp/chiplib/audio/apr.h"
#include "tvapp/chiplib/audio/i2so.h"
#include "tvapp/chiplib/audio/spdif.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/audio/fw_audio.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/media/mp3/mp3_clock.h"
#include "tvapp/media/mp3/mp3_input.h"
#include "tvapp/media/mp3/mp3_tag.h"
#include "tvapp/media/mp3/mpeg_audio.h"

namespace {

// The middleware's host (mp3_SetHost), read by the player's threads.
std::atomic<const Mp3PlayerHost*> g_host{nullptr};

void host_post_event(uint32_t event, uint32_t length, const void* payload) {
  const Mp3PlayerHost* host = g_host.load();
  if (host && host->post_event) host->post_event(0, event, length, payload);
}
void host_restore_levels() {
  const Mp3PlayerHost* host = g_host.load();
  if (host && host->restore_levels) host->restore_levels();
}
uint32_t host_muted() {
  const Mp3PlayerHost* host = g_host.load();
  return host && host->muted ? host->muted() : 0;
}

constexpr uint32_t kStreamTypeHostPcm = 1024;
constexpr uint32_t kFeederPriority = 0x400000;  // priority 40
constexpr uint32_t kRoutingReg = 0x276c;
constexpr uint32_t kRoutingBits = 7u << 26;  // bits 26-28
constexpr uint32_t kLoopOffset1 = MP3_RING_BYTES;
constexpr uint32_t kLoopOffset2 = MP3_RING_BYTES + MP3_RING_BUFFER_BYTES;
constexpr uint32_t kSettleMs = 50;
constexpr int kSiBusy = HWL_ERROR_SI_FAILED;  // a transfer is in progress: asked again
// The largest unit as the ring takes it: 2304 stereo frames, a Layer I or
// II frame of 1152 samples at twice an MPEG-2 rate, or a Layer III granule
// of 576 at four times an MPEG-2.5 rate.
constexpr uint32_t kMaxUnitFrames = 2304;
constexpr uint32_t kUnitBytes = 4 * kMaxUnitFrames;

// The player's graph: the twelve components in the order the graph names
// them, the audio clock container, the chip handle and the playback state.
struct Mp3PlayerGraph {
  HWL_HANDLE si_ring;  // stream interface 80
  HWL_HANDLE ap2;
  HWL_HANDLE si_loop1;  // 81
  HWL_HANDLE apr1;
  HWL_HANDLE si_loop2;  // 82
  HWL_HANDLE ap1;
  HWL_HANDLE am1;
  HWL_HANDLE ap3;
  HWL_HANDLE am2;
  HWL_HANDLE spdif1;
  HWL_HANDLE i2so1;
  HWL_HANDLE i2so2;
  HWL_HANDLE container;
  HwlProcessContext* chip;
  uint32_t state;       // MP3_STATE_*
  uint32_t ring_index;  // the next buffer the feeder refills
  int32_t end_index;    // the buffer holding the track's last samples, -1 when none
};

// A buffer as the stream interface describes it: start in aperture 1, size,
// valid, chain word, index of the last byte (its notification point).
using Mp3BufferDescriptor = HWL_SI_BUFFER_INFO;

struct Player {
  std::recursive_mutex lock;
  int initialised = 0;
  int graph_open = 0;
  int buffers_prepared = 0;
  Mp3PlayerGraph graph{};
  Mp3BufferDescriptor ring[MP3_RING_BUFFERS]{};
  Mp3BufferDescriptor loop1{}, loop2{};
  uint8_t* window = nullptr;  // the media window's user address
  uint32_t window_bytes = 0;
  // Fill state of the buffer being written.
  uint32_t fill_offset = 0;
  int buffer_full = 0;
  int16_t units_pending = 0;
  // What did not fit into the last buffer filled: written first into the next.
  uint8_t carry[kUnitBytes]{};
  uint32_t carry_bytes = 0;
  // The output rate: that of the samples written last (0 before the track's
  // first frame), of each ring buffer's samples, and of a change on its way:
  // the buffer whose completion brings it (-1 none), a silent buffer still to
  // write before it, and the silence to write before the new part begins.
  uint32_t out_rate = 0;
  uint32_t buffer_rate[MP3_RING_BUFFERS]{};
  // The track's bytes in each ring buffer (the silence written around them
  // counts for nothing), which the elapsed clock counts as played.
  uint32_t buffer_bytes[MP3_RING_BUFFERS]{};
  // The file has ended: the feeder refills every buffer played with
  // silence, and the end event waits for the first silent buffer after the
  // end buffer (the speakers hear the ring a buffer later, through the loop
  // buffer after the post-processing; -1 while the end buffer still plays).
  int track_ended = 0;
  int32_t silence_index = -1;
  int32_t switch_index = -1;
  uint32_t switch_rate = 0;
  int silent_buffer_pending = 0;
  uint32_t lead_bytes = 0;
  // The last frame written of a stream played above its rate: where the
  // steps towards the next sample start.
  int16_t last_frame[2]{};
  // Time.
  uint32_t elapsed = 0;        // seconds, as the notification counted them
  uint32_t last_reported = 0;  // the elapsed seconds mp3_GetStatus reported last
  uint32_t duration = 0;
  int32_t saved_id = -1;
  uint32_t saved_elapsed = 0, saved_duration = 0;
  // Decoding.
  int decoding = 0;
  int decoding_second = 0;
  int format_pending = 0;
  int32_t track_id = -1;
  Mp3TrackInfo track{};
  // The feeder.
  VyrCore_TaskId feeder = nullptr;
  int feeder_run = 0;
  uint32_t feeder_event = 0;
  // The post-processing's subwoofer before the player turned it off.
  int32_t subwoofer[4]{};
  int subwoofer_saved = 0;
  // The playback decoder and the replay gain of the track it plays.
  MpegAudioContext decoder{};
  Mp3ReplayGain gain{};
};

// Every setting of the audio clock's rate, taken after the player's lock
// where both are held: the notification sets a change of rate within a
// track outside the player's lock (the clocks' set-up waits for the PLLs),
// and a track started meanwhile must keep its own rate. Each track's first
// frame counts a new rate epoch; the notification's change is made only
// while its epoch is still the current one.
std::mutex g_rate_lock;
std::atomic<uint32_t> g_rate_epoch{0};

void set_rate(HWL_HANDLE container, uint32_t rate) {
  std::lock_guard<std::mutex> hold(g_rate_lock);
  Hwl_AudioContainerSetFs(container, rate, 64);
}

Player& player() {
  static Player* p = new Player;  // lives as long as the process (the feeder may outlive main)
  return *p;
}

using Guard = std::lock_guard<std::recursive_mutex>;

bool file_open(const Player& p) { return p.decoder.file != nullptr; }

void close_file(Player& p) {
  if (p.decoder.file) std::fclose(p.decoder.file);
  p.decoder.file = nullptr;
}

uint8_t* ring_bytes(Player& p, uint32_t k) { return p.window + k * MP3_RING_BUFFER_BYTES; }

// Hands buffer k to the stream interface, again while it answers "busy".
void requeue(Player& p, uint32_t k) {
  while (HwlSi_RequeueBufferEx(p.graph.si_ring, &p.ring[k], MP3_RING_BUFFER_BYTES) == kSiBusy) {
  }
}

void mp3_ResetPlayback(Player& p) {
  mpa_Reset(&p.decoder);
  p.decoder.replay_gain = &p.gain;
  p.format_pending = 1;
  p.units_pending = 0;
  p.carry_bytes = 0;
  p.out_rate = 0;
  for (uint32_t& r : p.buffer_rate) r = 0;
  for (uint32_t& b : p.buffer_bytes) b = 0;
  p.track_ended = 0;
  p.silence_index = -1;
  p.switch_index = -1;
  p.silent_buffer_pending = 0;
  p.lead_bytes = 0;
  p.last_frame[0] = p.last_frame[1] = 0;
  mp3_elapsed_clock = {};
  p.elapsed = 0;
  p.last_reported = 0;
}

// The rate the samples of buffer k were written at (the output's rate for
// the elapsed clock).
uint16_t rate_of_buffer(const Player& p, uint32_t k) {
  const uint32_t r = p.buffer_rate[k % MP3_RING_BUFFERS] ? p.buffer_rate[k % MP3_RING_BUFFERS] : p.out_rate;
  return static_cast<uint16_t>(r);
}

// Appends bytes at the fill offset of buffer k; what does not fit stays for
// the next buffer. A full buffer sets the full flag and the offset returns
// to 0.
void mp3_CopyToBuffer(Player& p, uint32_t k, const uint8_t* bytes, uint32_t n) {
  p.buffer_rate[k] = p.out_rate;
  const uint32_t room = MP3_RING_BUFFER_BYTES - p.fill_offset;
  const uint32_t now = n < room ? n : room;
  std::memcpy(ring_bytes(p, k) + p.fill_offset, bytes, now);
  p.buffer_bytes[k] += now;
  p.fill_offset += now;
  if (p.fill_offset >= MP3_RING_BUFFER_BYTES) {
    p.fill_offset = 0;
    p.buffer_full = 1;
  }
  if (now < n) {
    std::memcpy(p.carry, bytes + now, n - now);
    p.carry_bytes = n - now;
  }
}

// A unit of n stereo frames at `factor` times its rate: before each frame
// the factor - 1 steps from the frame before (rounded), then the frame
// itself, so that every factor-th frame out is a decoded one.
uint32_t raise_rate(Player& p, const int16_t* in, uint32_t n, uint32_t factor, int16_t* out) {
  const int shift = factor == 4 ? 2 : 1;
  uint32_t w = 0;
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t j = 1; j < factor; ++j) {
      for (int c = 0; c < 2; ++c) {
        const int32_t a = p.last_frame[c], b = in[2 * i + static_cast<uint32_t>(c)];
        const int32_t sum = a * static_cast<int32_t>(factor - j) + b * static_cast<int32_t>(j);
        out[w + static_cast<uint32_t>(c)] = static_cast<int16_t>((sum + static_cast<int32_t>(factor / 2)) >> shift);
      }
      w += 2;
    }
    p.last_frame[0] = out[w] = in[2 * i];
    p.last_frame[1] = out[w + 1] = in[2 * i + 1];
    w += 2;
  }
  return w / 2;
}

// Decodes one unit of the parsed frame into buffer k; false when the frame
// had none left.
bool mp3_DecodeUnit(Player& p, uint32_t k) {
  const int n = mpa_DecodeUnit(&p.decoder);
  if (p.units_pending > 0) --p.units_pending;
  if (n <= 0) return p.decoder.frame_ready != 0;
  const uint32_t rate = p.decoder.header.sample_rate;
  const uint32_t factor = rate ? p.out_rate / rate : 1;
  if ((factor != 2 && factor != 4) || static_cast<uint32_t>(n) * factor > kMaxUnitFrames) {
    mp3_CopyToBuffer(p, k, reinterpret_cast<const uint8_t*>(p.decoder.output), 4 * static_cast<uint32_t>(n));
    return true;
  }
  int16_t raised[2 * kMaxUnitFrames];
  const uint32_t frames = raise_rate(p, p.decoder.output, static_cast<uint32_t>(n), factor, raised);
  mp3_CopyToBuffer(p, k, reinterpret_cast<const uint8_t*>(raised), 4 * frames);
  return true;
}

void mp3_ZeroBufferTail(Player& p, uint32_t k) {
  std::memset(ring_bytes(p, k) + p.fill_offset, 0, MP3_RING_BUFFER_BYTES - p.fill_offset);
}

// Buffer k all silence, at the rate of the samples before it.
void silent_buffer(Player& p, uint32_t k) {
  std::memset(ring_bytes(p, k), 0, MP3_RING_BUFFER_BYTES);
  p.buffer_bytes[k] = 0;
  p.buffer_rate[k] = p.out_rate;
}

// The first frame of a track gives the audio clock its rate.
void give_format(Player& p) {
  p.duration = p.track.duration;
  Hwl_AudioContainerBind(p.graph.container, 0, 0x1000);
  p.out_rate = mp3_OutputRate(p.decoder.header.sample_rate);
  g_rate_epoch.fetch_add(1);
  set_rate(p.graph.container, p.out_rate);
  p.format_pending = 0;
}

// A frame whose output rate differs from that of the samples before it,
// met while filling buffer k: the buffer ends in silence and a silent
// buffer follows, whose completion changes the output's rate; the frame
// waits, with its units, for the buffer after that.
void begin_rate_change(Player& p, uint32_t k, uint32_t rate) {
  p.buffer_rate[k] = p.out_rate;
  mp3_ZeroBufferTail(p, k);
  p.fill_offset = 0;
  p.buffer_full = 1;
  p.out_rate = rate;
  p.switch_rate = rate;
  p.silent_buffer_pending = 1;
  p.lead_bytes = MP3_RATE_LEAD_BYTES;
  p.last_frame[0] = p.last_frame[1] = 0;
}

// Writes what a rate change leaves to buffer k: the silent buffer (true:
// the buffer is full) or the silence the new part begins with.
bool write_rate_change(Player& p, uint32_t k) {
  if (p.silent_buffer_pending) {
    silent_buffer(p, k);
    p.buffer_rate[k] = p.buffer_rate[(k + MP3_RING_BUFFERS - 1) % MP3_RING_BUFFERS];
    p.silent_buffer_pending = 0;
    p.switch_index = static_cast<int32_t>(k);
    p.buffer_full = 1;
    return true;
  }
  if (p.lead_bytes && p.fill_offset == 0) {
    std::memset(ring_bytes(p, k), 0, p.lead_bytes);
    p.buffer_rate[k] = p.out_rate;
    p.fill_offset = p.lead_bytes;
    p.lead_bytes = 0;
  }
  return false;
}

// Fills ring buffer k: 1 while the buffer is not yet full and the track goes
// on, else 0.
int mp3_FillBuffer(Player& p, uint32_t k) {
  if (p.fill_offset == 0) p.buffer_bytes[k] = 0;
  if (p.carry_bytes) {
    const uint32_t n = p.carry_bytes;
    p.carry_bytes = 0;
    uint8_t held[kUnitBytes];
    std::memcpy(held, p.carry, n);
    mp3_CopyToBuffer(p, k, held, n);
  }
  if (write_rate_change(p, k)) {
    p.buffer_full = 0;
    return 0;
  }
  while (!p.buffer_full && p.decoder.frame_ready && mp3_DecodeUnit(p, k)) {
  }
  // A file that is at its end and gives no frame any more ends too (the
  // parser may not have set its end code for a trailing fragment).
  int idle_reads = 0;
  while (!p.buffer_full && p.decoder.end_code == kMpaEndNone) {
    const int words = mp3_ReadInput(&p.decoder);
    if (mpa_ParseFrame(&p.decoder) == 0) {
      idle_reads = 0;
      p.units_pending = p.decoder.header.units;
      if (p.format_pending) {
        give_format(p);
      } else if (const uint32_t rate = mp3_OutputRate(p.decoder.header.sample_rate); rate != p.out_rate) {
        begin_rate_change(p, k, rate);
        break;
      }
      while (!p.buffer_full && p.decoder.frame_ready && mp3_DecodeUnit(p, k)) {
      }
    } else if (words == 0 && (!p.decoder.file || std::feof(p.decoder.file)) && ++idle_reads > 4) {
      p.decoder.end_code = kMpaEndOfFileSearching;
    }
    if (p.decoder.end_code == kMpaEndBadLayer) break;  // the feeder reads on
  }
  const int result = p.buffer_full ? 0 : 1;
  p.buffer_full = 0;
  const int8_t end = p.decoder.end_code;
  if (end == kMpaEndOfFileSearching || end == kMpaEndOfFileInFrame) {
    p.graph.end_index = static_cast<int32_t>(k);
    p.track_ended = 1;
    p.silence_index = -1;
    close_file(p);
    p.decoding = 0;
    // A buffer that was just filled to its end ends the track as it is.
    if (result == 1) mp3_ZeroBufferTail(p, k);
    p.decoder.end_code = kMpaEndNone;
    return 0;
  }
  if (end == kMpaEndBadLayer) p.decoder.end_code = kMpaEndNone;
  return result;
}

void mp3_ApplyMute(int32_t mute) {
  Player& p = player();
  const uint32_t m = mute ? 1 : 0;
  {
    Guard g(p.lock);
    const Mp3PlayerGraph& c = p.graph;
    HwlI2SO_MuteAudioDac(c.i2so2, m);
    HwlAm_VolumeMute(c.am2, HWL_AM_STREAM_CHANNEL, m);
    HwlI2SO_MuteAudioDac(c.i2so1, m);
    HwlAm_VolumeMute(c.am1, HWL_AM_STREAM_CHANNEL, m);
    HwlAm_VolumeMute(c.am1, 3, m);
    HwlSPDIF_Mute(c.spdif1, m);
  }
  if (m) {
    BCM_MuteDestination(0, BCM_DEST_AUDIO_I2S_0);
    BCM_MuteDestination(0, BCM_DEST_AUDIO_I2S_1);
    return;
  }
  host_restore_levels();
  if (!host_muted()) BCM_UnmuteDestination(0, BCM_DEST_AUDIO_I2S_0);
  BCM_UnmuteDestination(0, BCM_DEST_AUDIO_I2S_1);
}

void open_graph(Player& p) {
  Mp3PlayerGraph& c = p.graph;
  uint32_t existed = 0;
  Hwl_Open(0, &c.chip);
  AVSM_GetAudioContainer(&c.container);
  HwlSi_Open(&c.si_ring, c.chip, MP3_SI_RING, HWL_MODE_SHARED, &existed, HWL_SI_BUFFER_READ);
  HwlAp_Open(&c.ap2, c.chip, 2, HWL_MODE_SHARED, &existed);
  HwlSPDIF_Open(&c.spdif1, c.chip, 1, HWL_MODE_SHARED, &existed);
  HwlSi_Open(&c.si_loop1, c.chip, MP3_SI_LOOP_1, HWL_MODE_SHARED, &existed, HWL_SI_BUFFER_FIFO);
  HwlApr_Open(&c.apr1, c.chip, 1, HWL_MODE_SHARED, &existed);
  HwlSi_Open(&c.si_loop2, c.chip, MP3_SI_LOOP_2, HWL_MODE_SHARED, &existed, HWL_SI_BUFFER_READ);
  HwlAp_Open(&c.ap1, c.chip, 1, HWL_MODE_SHARED, &existed);
  HwlAp_Open(&c.ap3, c.chip, 3, HWL_MODE_SHARED, &existed);
  HwlAm_Open(&c.am2, c.chip, 2, HWL_MODE_SHARED, &existed);
  HwlI2SO_Open(&c.i2so2, c.chip, 2, HWL_MODE_SHARED, &existed);
  HwlAm_Open(&c.am1, c.chip, 1, HWL_MODE_SHARED, &existed);
  HwlI2SO_Open(&c.i2so1, c.chip, 1, HWL_MODE_SHARED, &existed);
  p.graph_open = 1;
}

void connect_graph(const Mp3PlayerGraph& c) {
  HwlSi_Connect(c.si_ring, HWL_AP, c.ap2, HWL_AP_PRIMARY);
  HwlAp_Connect(c.ap2, HWL_SPDIF, c.spdif1);
  HwlAp_Connect(c.ap2, HWL_SI, c.si_loop1);
  HwlSi_Connect(c.si_loop1, HWL_APR, c.apr1, 0);
  HwlApr_Connect(c.apr1, HWL_SI, c.si_loop2);
  HwlSi_Connect(c.si_loop2, HWL_AP, c.ap1, HWL_AP_SPDIF);
  HwlAp_Connect(c.ap1, HWL_AM, c.am1);
  HwlAm_Connect(c.am1, HWL_I2SO, c.i2so1);
  HwlSi_Connect(c.si_loop1, HWL_AP, c.ap3, HWL_AP_SECONDARY);
  HwlAp_Connect(c.ap3, HWL_AM, c.am2);
  HwlAm_Connect(c.am2, HWL_I2SO, c.i2so2);
}

void start_graph(Mp3PlayerGraph& c) {
  HwlI2SO_StartStream(c.i2so1);
  HwlAm_Start(c.am1);
  HwlAp_Start(c.ap1);
  HwlSi_Start(c.si_loop2);
  HwlApr_Start(c.apr1);
  HwlSi_Start(c.si_loop1);
  HwlI2SO_StartStream(c.i2so2);
  HwlAm_Start(c.am2);
  HwlAp_Start(c.ap3);
  HwlSPDIF_StartStream(c.spdif1);
  HwlAp_Start(c.ap2);
  HwlSi_Notify(c.si_ring, mp3_StreamNotify, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&c)));
  HwlSi_Start(c.si_ring);
}

// The values a paused or stopped player reports: those of the track that
// played, as the notification last counted them.
void save_position(Player& p) {
  p.saved_id = p.track_id;
  p.saved_elapsed = p.elapsed;
  p.saved_duration = p.duration;
}

// Stops and disconnects the graph of a paused or playing track (the lock
// held); the caller sleeps afterwards.
void stop_graph(Player& p) {
  Mp3PlayerGraph& c = p.graph;
  if (c.state == MP3_STATE_PLAYING) save_position(p);
  c.state = MP3_STATE_STOPPED;
  p.decoding = 0;
  HwlAm_VolumeMute(c.am1, 3, 1);
  HwlAm_VolumeMute(c.am2, HWL_AM_STREAM_CHANNEL, 1);
  HwlSPDIF_Mute(c.spdif1, 0);
  HwlSi_Notify(c.si_ring, nullptr, 0);
  HwlSi_Stop(c.si_ring);
  HwlSi_Flush(c.si_ring, 1);
  HwlAp_Stop(c.ap2);
  HwlSPDIF_StopStream(c.spdif1);
  HwlSi_Stop(c.si_loop1);
  HwlApr_Stop(c.apr1);
  HwlSi_Stop(c.si_loop2);
  HwlAp_Stop(c.ap1);
  HwlAp_Stop(c.ap3);
  HwlAm_Stop(c.am2, 1);
  HwlI2SO_StopStream(c.i2so2);
  HwlAm_Stop(c.am1, 1);
  HwlI2SO_StopStream(c.i2so1);
  HwlAm_Disconnect(c.am2, HWL_I2SO, c.i2so2);
  HwlAp_Disconnect(c.ap3, HWL_AM, c.am2);
  HwlSi_Disconnect(c.si_loop1, HWL_AP, c.ap3);
  HwlAm_Disconnect(c.am1, HWL_I2SO, c.i2so1);
  HwlAp_Disconnect(c.ap1, HWL_AM, c.am1);
  HwlSi_Disconnect(c.si_loop2, HWL_AP, c.ap1);
  HwlApr_Disconnect(c.apr1, HWL_SI, c.si_loop2);
  HwlSi_Disconnect(c.si_loop1, HWL_APR, c.apr1);
  HwlAp_Disconnect(c.ap2, HWL_SI, c.si_loop1);
  HwlAp_Disconnect(c.ap2, HWL_SPDIF, c.spdif1);
  HwlSi_Disconnect(c.si_ring, HWL_AP, c.ap2);
  close_file(p);
  c.state = MP3_STATE_STOPPED;
  p.decoding = 0;
}

void mp3_feeder_thread(void* arg) {
  Player& p = player();
  auto* graph = static_cast<Mp3PlayerGraph*>(arg);
  for (;;) {
    uint32_t event = 0;
    {
      Guard g(p.lock);
      if (!p.feeder_run) return;
      event = p.feeder_event;
    }
    VyrCore_EventWait(event, 1, -1);
    Guard g(p.lock);
    if (!p.feeder_run) return;
    uint32_t index = 0;
    int32_t completed = 0;
    HwlSi_GetStreamingStatus(graph->si_ring, &index, &completed);
    if (completed <= 0 || (!p.decoding && !p.track_ended)) continue;
    for (int32_t i = 0; i < completed && i < static_cast<int32_t>(MP3_RING_BUFFERS); ++i) {
      const uint32_t k = graph->ring_index;
      if (p.track_ended) {
        // After the end the ring plays silence, so that every output plays
        // the track's last samples and then silence (the loop buffers would
        // otherwise play what they last held again).
        silent_buffer(p, k);
        requeue(p, k);
        graph->ring_index = (k + 1) % MP3_RING_BUFFERS;
        continue;
      }
      while (file_open(p) && mp3_FillBuffer(p, k) == 1) {
      }
      requeue(p, k);
      graph->ring_index = (k + 1) % MP3_RING_BUFFERS;
      if (!p.decoding) {
        p.decoding_second = 0;
        break;
      }
    }
  }
}

}  // namespace

// ---- Notification -------------------------------------------------------------------------

void mp3_StreamNotify(void* si, uint32_t side, uint32_t count, uint32_t user) {
  (void)si;
  (void)side;
  (void)count;
  Player& p = player();
  auto* graph = reinterpret_cast<Mp3PlayerGraph*>(static_cast<uintptr_t>(user));
  int32_t done_id = -1;
  bool post = false;
  uint32_t switch_to = 0, epoch = 0;
  HWL_HANDLE container = nullptr;
  {
    Guard g(p.lock);
    if (!graph || graph != &p.graph) return;
    container = graph->container;
    if (!file_open(p)) p.decoding = 0;
    if (graph->state == MP3_STATE_STOPPED) return;
    uint32_t index = 0;
    int32_t completed = 0;
    HwlSi_GetStreamingStatus(graph->si_ring, &index, &completed);
    const uint16_t rate = rate_of_buffer(p, index);
    // Each buffer counts the track's bytes it held (the last its filled
    // part, a silent one none).
    if (completed > 0) {
      p.elapsed = static_cast<uint32_t>(
          mp3_elapsed_advance(&mp3_elapsed_clock, p.buffer_bytes[index % MP3_RING_BUFFERS], rate));
      p.buffer_bytes[index % MP3_RING_BUFFERS] = 0;
    }
    // The buffers completed and not yet refilled end at `index`.
    auto played = [&](int32_t k) {
      return k >= 0 && completed > 0 &&
             (index + MP3_RING_BUFFERS - static_cast<uint32_t>(k)) % MP3_RING_BUFFERS <
                 static_cast<uint32_t>(completed);
    };
    if (graph->end_index >= 0 && played(graph->end_index)) {
      // The track's last samples have left the ring: the end comes when the
      // silent buffer after them has left it too, once every output has
      // played them.
      p.silence_index = (graph->end_index + 1) % static_cast<int32_t>(MP3_RING_BUFFERS);
      graph->end_index = -1;
    } else if (p.silence_index >= 0 && played(p.silence_index)) {
      p.silence_index = -1;
      if (p.track_id != -1) {
        post = true;
        done_id = p.track_id;
      }
    }
    if (p.elapsed > p.last_reported + 1) {
      --p.elapsed;
      --mp3_elapsed_clock.seconds;
      mp3_elapsed_clock.frames += rate;
    }
    // The silence before a change of rate has played (it is among the
    // buffers completed and not yet refilled, which end at `index`): the
    // output takes the new part's rate before its first sample.
    if (p.switch_index >= 0 && completed > 0) {
      const uint32_t back = (index + MP3_RING_BUFFERS - static_cast<uint32_t>(p.switch_index)) % MP3_RING_BUFFERS;
      if (back < static_cast<uint32_t>(completed)) {
        p.switch_index = -1;
        switch_to = p.switch_rate;
        epoch = g_rate_epoch.load();
      }
    }
    if (p.feeder_event && !switch_to) VyrCore_EventSet(p.feeder_event);
  }
  // The clocks are set up outside the player's lock (their set-up waits for
  // the PLLs); the feeder is woken once they run at the new rate. A track
  // that began meanwhile has set its own rate: the change is not made.
  if (switch_to) {
    {
      std::lock_guard<std::mutex> hold(g_rate_lock);
      if (epoch == g_rate_epoch.load()) Hwl_AudioContainerSetFs(container, switch_to, 64);
    }
    Guard g(p.lock);
    if (p.feeder_event) VyrCore_EventSet(p.feeder_event);
  }
  if (post) host_post_event(MP3_PLAYBACK_DONE, sizeof done_id, &done_id);
}

// ---- Entries ----------------------------------------------------------------------------------

uint32_t mp3_OutputRate(uint32_t stream_rate) {
  if (stream_rate == 0) return 44100;
  uint32_t rate = stream_rate;
  while (rate < 32000) rate *= 2;
  return rate;
}

void mp3_SetHost(const Mp3PlayerHost* host) { g_host.store(host); }

int32_t mp3_Init() {
  Player& p = player();
  Guard g(p.lock);
  if (p.initialised) return 0;
  p.initialised = 1;
  g_mp3_replay_gain.apply = 1;
  g_mp3_replay_gain.apply_second = 0;
  p.graph.state = MP3_STATE_STOPPED;
  p.graph.end_index = -1;
  return 0;
}

void mp3_PrepareBuffers() {
  Player& p = player();
  Guard g(p.lock);
  if (!p.graph_open || p.buffers_prepared) return;
  void* window = nullptr;
  uint32_t bytes = 0;
  AVSM_GetVideoMemory(&window, &bytes);
  auto* base = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1));
  // No window, or one too small for the six buffers: nothing to play from.
  if (!window || !base || bytes < MP3_RING_BYTES + 2 * MP3_RING_BUFFER_BYTES) return;
  p.window = static_cast<uint8_t*>(window);
  p.window_bytes = bytes;
  const auto start = static_cast<uint32_t>(p.window - base);
  Mp3PlayerGraph& c = p.graph;
  HwlSi_SetMemoryType(c.si_ring, HWL_SI_MEMORY_VIDEO);
  for (uint32_t k = 0; k < MP3_RING_BUFFERS; ++k) {
    p.ring[k] = {start + k * MP3_RING_BUFFER_BYTES, MP3_RING_BUFFER_BYTES, 1, 0,
                 static_cast<int32_t>(MP3_RING_BUFFER_BYTES - 1)};
    HwlSi_AppendBuffer(c.si_ring, 1, &p.ring[k]);
  }
  HwlSi_LinkBuffer(c.si_ring, &p.ring[MP3_RING_BUFFERS - 1], &p.ring[0]);
  HwlSi_SetDataTransform(c.si_ring, HWL_SI_TRANSFORM_NONE);
  struct Loop {
    HWL_HANDLE si;
    Mp3BufferDescriptor* d;
    uint32_t offset;
  };
  for (const Loop& l : {Loop{c.si_loop1, &p.loop1, kLoopOffset1}, Loop{c.si_loop2, &p.loop2, kLoopOffset2}}) {
    HwlSi_SetMemoryType(l.si, HWL_SI_MEMORY_VIDEO);
    *l.d = {start + l.offset, MP3_RING_BUFFER_BYTES, 1, 1, static_cast<int32_t>(MP3_RING_BUFFER_BYTES - 1)};
    HwlSi_AppendBuffer(l.si, 1, l.d);
    HwlSi_LinkBuffer(l.si, l.d, l.d);
    HwlSi_SetDataTransform(l.si, HWL_SI_TRANSFORM_NONE);
  }
  HwlAm_SetHostPcmRes(c.am1, 0);
  HwlAm_SetVolumeConfig(c.am1, 1000, 50, 1, 15);
  HwlAm_SetVolumeConfig(c.am2, 1000, 50, 1, HWL_AM_STREAM_CHANNEL);
  HwlAm_SetVolume(c.am2, HWL_AM_STREAM_CHANNEL, 1000);
  HwlApr_GetSubwoofer(c.apr1, p.subwoofer);
  p.subwoofer_saved = 1;
  if (p.subwoofer[0]) {
    int32_t off[4] = {0, p.subwoofer[1], p.subwoofer[2], p.subwoofer[3]};
    HwlApr_SetSubwoofer(c.apr1, off);
  }
  const HwlI2SODeviceMode mode{kStreamTypeHostPcm, 1, 0};
  HwlI2SO_SetMode(c.i2so1, &mode);
  const HwlI2SODeviceConfig config{};
  HwlI2SO_SetConfig(c.i2so1, &config);
  for (HWL_HANDLE ap : {c.ap1, c.ap2}) {
    HwlAp_SetStreamType(ap, kStreamTypeHostPcm, kStreamTypeHostPcm);
    HwlAp_SetSyncControl(ap, 0);
    HwlAp_SetPcmRes(ap, 0);
  }
  HwlAp_SetStreamType(c.ap3, kStreamTypeHostPcm, kStreamTypeHostPcm);
  HwlAp_SetPcmRes(c.ap3, 0);
  const HwlSPDIFDeviceMode spdif_mode{};
  HwlSPDIF_SetMode(c.spdif1, &spdif_mode);
  const uint32_t spdif_config = 0;
  HwlSPDIF_SetConfig(c.spdif1, &spdif_config);
  uint8_t status[kSpdifStatusBytes] = {};
  status[3] = 2;
  HwlSPDIF_SetChannelStatus(c.spdif1, 2, status);
  p.buffers_prepared = 1;
  c.end_index = -1;
}

int32_t mp3_ReleaseBuffers() {
  Player& p = player();
  Guard g(p.lock);
  if (!p.initialised) return 5;
  Mp3PlayerGraph& c = p.graph;
  if (p.buffers_prepared) {
    HwlSi_RemoveBuffer(c.si_ring, MP3_RING_BUFFERS, &p.ring[0]);
    for (HWL_HANDLE si : {c.si_loop1, c.si_loop2}) {
      uint32_t n = 0;
      HwlSi_GetBufferChain(si, &n, nullptr);
      if (n == 0) continue;
      Mp3BufferDescriptor chain[8]{};
      if (n > 8) n = 8;
      HwlSi_GetBufferChain(si, &n, chain);
      HwlSi_RemoveBuffer(si, n, chain);
    }
    p.buffers_prepared = 0;
  }
  if (p.subwoofer_saved && p.subwoofer[0]) HwlApr_SetSubwoofer(c.apr1, p.subwoofer);
  return 0;
}

int32_t mp3_Play(int32_t id, const Mp3TrackInfo* track, uint32_t start) {
  Player& p = player();
  std::unique_lock<std::recursive_mutex> g(p.lock);
  if (!p.initialised) return 5;
  Mp3PlayerGraph& c = p.graph;
  if (!p.graph_open) open_graph(p);
  if (c.state != MP3_STATE_STOPPED) {
    g.unlock();
    mp3_Stop();
    g.lock();
  }
  if (c.state == MP3_STATE_STOPPED && p.initialised) {
    if (!p.buffers_prepared) mp3_PrepareBuffers();
    if (!p.buffers_prepared) return 0;  // no window to play from
    connect_graph(c);
    p.track_id = id;
    if (track) {
      p.track = *track;
    } else {
      p.track = {};
    }
    close_file(p);
    p.decoder.file = p.track.path ? bfs::fopen(p.track.path, "rb") : nullptr;
    mp3_ResetPlayback(p);
    c.end_index = -1;
    // The gain of this track's own RGAD frame, never another file's.
    mp3_ReadReplayGain(p.decoder.file, &p.gain);
    p.gain.apply = g_mp3_replay_gain.apply;
    p.gain.apply_second = g_mp3_replay_gain.apply_second;
    if (file_open(p)) {
      p.duration = p.track.duration;
      const uint64_t audio = p.track.audio_start;
      const uint64_t size = p.track.size;
      uint64_t at = 0;
      if (p.duration != 0) at = audio + uint64_t{start} * (size > audio ? size - audio : 0) / p.duration;
      if (at > UINT32_MAX || at > size) {
        close_file(p);
        g.unlock();
        mp3_Stop();
        return 0;
      }
      std::fseek(p.decoder.file, static_cast<long>(at), SEEK_SET);
      const uint32_t from = p.duration != 0 ? start : 0;
      mp3_elapsed_clock.seconds = static_cast<int32_t>(from);
      p.elapsed = p.last_reported = from;
      p.decoding = p.decoding_second = 1;
    } else {
      // A file that cannot be opened plays as an empty track: one silent
      // buffer, whose completion ends it.
      p.duration = p.track.duration;
      p.track_ended = 1;
      p.silence_index = 0;
      p.decoding = p.decoding_second = 0;
    }
    HwlI2SO_StopStream(c.i2so1);
    HwlI2SO_StopStream(c.i2so2);
    p.fill_offset = 0;
    // The ring, and the loop buffers after it: what the inner stream
    // interfaces still hold of the track before is not played again.
    std::memset(p.window, 0, MP3_RING_BYTES + 2 * MP3_RING_BUFFER_BYTES);
    c.ring_index = 0;
    // The ring filled from the file, and after a track that ends in it with
    // silence (an empty track is one silent buffer, then silence).
    for (uint32_t k = 0; k < MP3_RING_BUFFERS; ++k) {
      if (file_open(p)) {
        while (file_open(p) && mp3_FillBuffer(p, k) == 1) {
        }
      } else {
        silent_buffer(p, k);
      }
      requeue(p, k);
    }
    c.ring_index = 0;
    if (!p.feeder) {
      p.feeder_run = 1;
      p.feeder_event = VyrCore_EventCreate(0, 0);
      p.feeder = VyrCore_TaskCreate(mp3_feeder_thread, &c, kFeederPriority);
    }
    VyrCore_WriteReg32(0, kRoutingReg, VyrCore_ReadReg32(0, kRoutingReg) & ~kRoutingBits);
    start_graph(c);
    c.state = MP3_STATE_PLAYING;
  }
  g.unlock();
  mp3_ApplyMute(static_cast<int32_t>(host_muted()));
  return 0;
}

int32_t mp3_Pause() {
  Player& p = player();
  {
    Guard g(p.lock);
    if (!p.initialised) return 5;
    if (p.graph.state != MP3_STATE_PLAYING) return 0;
    HwlSi_Pause(p.graph.si_ring);
    save_position(p);
    p.graph.state = MP3_STATE_PAUSED;
    p.decoding = 0;
    if (p.feeder_event) VyrCore_EventSet(p.feeder_event);
  }
  VyrCore_Sleep(kSettleMs);
  return 0;
}

int32_t mp3_Resume() {
  Player& p = player();
  Guard g(p.lock);
  if (!p.initialised) return 5;
  if (p.graph.state != MP3_STATE_PAUSED) return 0;
  HwlSi_Resume(p.graph.si_ring);
  p.graph.state = MP3_STATE_PLAYING;
  p.decoding = p.decoding_second = 1;
  return 0;
}

int32_t mp3_Stop() {
  mp3_ApplyMute(1);
  Player& p = player();
  {
    Guard g(p.lock);
    if (!p.initialised) return 5;
    if (p.graph.state == MP3_STATE_STOPPED) return 0;
    stop_graph(p);
  }
  VyrCore_Sleep(kSettleMs);
  return 0;
}

int32_t mp3_StopAll() { return mp3_Stop(); }

int32_t mp3_IsDecoding() {
  Player& p = player();
  Guard g(p.lock);
  return file_open(p) ? 1 : 0;
}

int32_t mp3_IsPlaying() {
  Player& p = player();
  Guard g(p.lock);
  if (!p.initialised) return 5;
  return p.graph.state == MP3_STATE_PLAYING ? 1 : 0;
}

int32_t mp3_SetMute(int32_t mute) {
  {
    Player& p = player();
    Guard g(p.lock);
    if (!p.initialised) return 5;
  }
  mp3_ApplyMute(mute);
  return 0;
}

int32_t mp3_GetStatus(Mp3PlaybackStatus* status) {
  Player& p = player();
  Guard g(p.lock);
  if (!p.initialised) return 5;
  if (!status) return 14;
  switch (p.graph.state) {
    case MP3_STATE_PLAYING:
      save_position(p);
      *status = {MP3_STATE_PLAYING, p.track_id, p.elapsed, p.duration};
      break;
    case MP3_STATE_PAUSED: *status = {MP3_STATE_PAUSED, p.saved_id, p.saved_elapsed, p.saved_duration}; break;
    default: *status = {MP3_STATE_STOPPED, p.saved_id, 0, p.saved_duration}; break;
  }
  p.last_reported = status->elapsed;
  return 0;
}

int32_t mp3_Close() {
  Player& p = player();
  VyrCore_TaskId feeder = nullptr;
  uint32_t event = 0;
  {
    Guard g(p.lock);
    if (!p.initialised) return 5;
    mp3_ReleaseBuffers();
    p.initialised = 0;
    p.feeder_run = 0;
    p.decoding = p.decoding_second = 0;
    p.graph.end_index = -1;
    feeder = p.feeder;
    event = p.feeder_event;
    p.feeder = nullptr;
  }
  if (feeder) {
    VyrCore_EventSet(event);
    VyrCore_TaskDelete(feeder);
    VyrCore_EventDelete(event);
  }
  Guard g(p.lock);
  p.feeder_event = 0;
  if (p.graph_open) {
    Mp3PlayerGraph& c = p.graph;
    HwlI2SO_Close(c.i2so1);
    HwlAm_Close(c.am1);
    HwlI2SO_Close(c.i2so2);
    HwlSPDIF_Close(c.spdif1);
    HwlAm_Close(c.am2);
    HwlAp_Close(c.ap3);
    HwlSi_Close(c.si_loop2);
    HwlAp_Close(c.ap1);
    HwlSi_Close(c.si_loop1);
    HwlAp_Close(c.ap2);
    HwlSi_Close(c.si_ring);
    HwlClose(c.chip);
    const uint32_t state = c.state;
    c = {};
    c.state = state;
    c.end_index = -1;
    p.graph_open = 0;
  }
  close_file(p);
  return 0;
}
