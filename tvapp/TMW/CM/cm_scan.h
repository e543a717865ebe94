// The channel scan engine that the channel-map thread runs for its scan
// jobs: the scan of a whole medium or RF band (thread state 4), of one
// physical channel (5) and the auto-detection of the medium (9). Each
// runs on the thread with the instance's scan parameters and ends early
// when the instance's abort flag is set.
#pragma once

#include <cstdint>

struct CM_INSTANCE;

// The scan of the instance's scan medium code: 0, or 14 for a code the
// scan does not know (nothing posted).
int32_t CMCS_ChannelScan(CM_INSTANCE* inst);
// The scan of the physical channel in the low 16 bits of the scan medium
// code word, on the map's medium. 0.
int32_t CMCS_ChannelDiscovery(CM_INSTANCE* inst);
// The map cannot tell the medium by itself: posts event 18 at once. 0.
int32_t CMCS_AutoDetect(CM_INSTANCE* inst);

// One physical channel on which a probe found a signal: an analogue
// channel enters the map, a digital multiplex is read by the PSIP service
// and its doubtful channels are previewed.
void CMCSSM_ProcessModulation(CM_INSTANCE* inst, uint32_t psip, int32_t modulation, int32_t kind, uint32_t channel,
                              uint32_t frequency);

// What a probe found on a physical channel.
struct CmProbeResult {
  int32_t modulation;  // 0 nothing found
  uint32_t strength;
  uint32_t frequency;  // the tuned (fine-tuned) frequency, kHz
  int32_t plan_code;
  uint32_t plan_frequency;
};
// Probes one channel of a medium: 0, 13 the front end refused, 92 aborted,
// or another tune error.
int32_t cmcs_probe_channel(CM_INSTANCE* inst, int32_t medium, int32_t kind, uint32_t channel, int32_t full_scan,
                           int32_t pass, CmProbeResult* out);

// The stream manager's callback at the end of a preview: `preview` is the
// context the scan gave the play (its preview's ticket). An answer for a
// preview whose wait has ended, or for another channel, is ignored.
void cmcs_preview_done(uint32_t audio_present, uint32_t video_present, void* preview, int32_t major, int32_t minor);

// How long a preview waits for the stream manager's callback.
inline constexpr uint32_t CM_PREVIEW_TIMEOUT_MS = 5000;
