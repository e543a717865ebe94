// HDMI reception's information reports: the receiver firmware's
// notifications as HDMI_HKI_INFO messages, the answer to HDMI_HKI_INFO_RQST,
// the reception states, the audio side of the unmute policy, gamut packets
// for the capture, the video confirmed by the capture's mode detection and
// the time acquisition took.
#include <cstring>

#include "hwaccess/hfw/hdmi/hfw_hdmi.h"
#include "hwaccess/hfw/md/hfw_md.h"
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/hdmi/hkd_hdmi.h"
#include "hwaccess/hkd/frame/hkd_service_ops.h"
#include "hwaccess/lld/lld_regs.h"
#include "platform/kernel/hostkernel.h"

namespace {

constexpr uint32_t kError = 0x80000001;
constexpr uint32_t kInfo = 0x40000001;
// The longest record, video, fills words 0 to 17. Every buffer here has this size, and the count
// must fit the five low bits of a message word, so it cannot pass 31.
constexpr uint32_t kInfoWords = 18;
// The record type, carried in word 0 of every report and used to pick the branch in HkdHdmi_Info.
enum : uint32_t { kAudio = 0, kVideo = 1, kStatus = 3, kVideoConfirmed = 4, kPacket = 6, kHeartbeat = 7 };

uint32_t now_ms(tag_HKD_DEVICE_INFO* info) {
  // The complement turns a falling counter into a rising one, so a later reading minus an earlier
  // one gives elapsed time.
  const uint32_t ticks = ~lld_rd32(info->regbase, HFW_HDMI_TICK_COUNTER);
  const float ms = static_cast<float>(ticks) / static_cast<float>(hkd_get_ref_freq(info) / 2) * 1000.0f;
  return static_cast<uint32_t>(ms);
}

void send(tag_HKD_DEVICE_INFO* info, uint32_t* words, uint32_t count) {
  // The count sits in bits 0-4, the opcode from bit 5, the instance from bit 19 and component 4
  // from bit 21. An 11-word report thus has 10 << 5 | 11 = 0x14B in its low bits.
  const uint32_t w = HKD_MSG_PAYLOAD | 4u << 21 | g_hkd_hdmi.instance << 19 | HDMI_HKI_INFO << 5 | count;
  hkd_put_lld_message(info, w, words);
}

void acquired(tag_HKD_DEVICE_INFO* info) {
  // A start time of 0 means no measurement is running. Clearing it after printing gives one line
  // per acquisition, until HkdHdmi_Notify sets a new start.
  if (!g_hkd_hdmi.acquireStartMs) return;
  hk_printk("\nHDMIACQUIRE:%ldms\n", static_cast<long>(now_ms(info) - g_hkd_hdmi.acquireStartMs));
  g_hkd_hdmi.acquireStartMs = 0;
}

uint32_t bytes4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return (a & 0xFF) | (b & 0xFF) << 8 | (c & 0xFF) << 16 | (d & 0xFF) << 24;
}

// Words 1-10 of an audio record.
void audio_record(const HFW_HDMI_AUDIO_INFO& a, bool reply, uint32_t* w) {
  // Stored ahead of the validity test, so even an invalid record carries the state. Callers must
  // update audioState first and pass a zeroed buffer, because an invalid record leaves the other
  // words untouched.
  w[9] = g_hkd_hdmi.audioState;
  if (a.valid != 1) return;
  w[1] = a.sampleRate;
  w[2] = a.n;
  w[3] = a.cts;
  w[4] = bytes4(a.category, a.sourceNumber, a.channelNumber, a.clockAccuracy);
  w[5] = a.codingType >= 1 && a.codingType <= 14 ? a.codingType : 0;
  // The second byte depends on the direction: pre-emphasis in a reply, the professional flag in a
  // notification.
  w[6] = bytes4(a.wordLength, reply ? a.preEmphasis : a.professional, a.channelCount, a.sampleSize);
  w[7] = bytes4(a.channelAllocation, a.levelShift, 0, 0);
  w[8] = a.downmixInhibit;
  w[10] = a.audioKind <= 4 ? a.audioKind : 0;
}

uint32_t colorimetry(uint32_t value, bool reply, bool from_detection, const char* who) {
  static constexpr uint32_t kMap[5] = {2, 0, 1, 3, 4};
  // Detection accepts only 0 to 2, the other paths 0 to 4. A value of 3 therefore maps to 3 in a
  // notification, but is logged and returned as 0 after detection.
  if (value <= (from_detection ? 2u : 4u)) return kMap[value];
  if (reply && value == 8) return 5;
  hki_printf(kError, "%s: bad color format value (%d)\n", who, static_cast<int>(value));
  return 0;
}

// Words 1-17 of a video record.
void video_record(const HFW_HDMI_VIDEO_INFO& v, bool reply, bool from_detection, uint32_t* w, const char* who) {
  w[17] = g_hkd_hdmi.videoState;
  // After a mode detection the capture itself vouches for the signal, so the firmware's valid flag
  // is not consulted.
  if (!from_detection && v.valid != 1) return;
  w[1] = v.syncFlags & 1;
  w[2] = (v.syncFlags >> 1) & 1;
  w[3] = (v.syncFlags >> 2) & 1;
  w[4] = colorimetry(v.colorimetry, reply, from_detection, who);
  // Depth, and further down bar, scan and scaling data, stay 0 in a record made from detection.
  if (!from_detection) {
    switch (v.colourDepth) {
      case 10: w[5] = 1; break;
      case 12: w[5] = 2; break;
      case 16: w[5] = 3; break;
      default: w[5] = 0; break;
    }
  }
  // Colour spaces 1 and 2 swap codes on the way out; anything above 2 is logged and leaves word 6
  // at 0.
  static constexpr uint32_t kEncoding[3] = {0, 2, 1};
  if (v.colourSpace <= 2) {
    w[6] = kEncoding[v.colourSpace];
  } else {
    hki_printf(kError, "%s: bad stream value (%d)\n", who, static_cast<int>(v.colourSpace));
  }
  w[7] = v.hTotal;
  w[8] = v.vTotal;
  w[9] = v.activePixels;
  w[10] = v.activeLines;
  w[11] = v.pixelClock;  // the vertical rate value
  w[12] = v.pictureAspect >= 1 && v.pictureAspect <= 3 ? v.pictureAspect : 0;
  // Shifted up by one so that 0 can mean out of range: 0 becomes 1, 4 becomes 5, and 5 becomes 0.
  w[13] = v.activeFormat <= 4 ? v.activeFormat + 1 : 0;
  if (!from_detection) {
    w[14] = v.barInfo <= 3 ? v.barInfo : 0;
    w[15] = v.scanInfo <= 3 ? v.scanInfo : 0;
    w[16] = v.scaling <= 3 ? v.scaling : 0;
  }
}

void status_record(uint32_t s, bool reply, uint32_t* w) {
  auto bit = [s](uint32_t n) { return (s >> n) & 1u; };
  // The two directions rank the bits differently. With status 0x110 (bits 4 and 8) a reply gives
  // 4, while a notification gives 3. With none of the tested bits set, a reply gives 2 and a
  // notification 0.
  if (reply) {
    w[1] = bit(8) ? 4 : bit(4) ? 3 : 2;
  } else {
    w[1] = bit(3) ? 2 : bit(4) ? 3 : bit(8) ? 4 : 0;
  }
  w[2] = bit(5);
  // Bit 1 gates the choice: while it is clear the result is 2 whatever bits 6 and 7 say. Once it
  // is set, bit 6 wins over bit 7.
  w[3] = !bit(1) ? 2 : bit(6) ? 1 : bit(7) ? 0 : 2;
  // Packs bits 5, 0, 1 and 2 into bits 0 to 3, so 0x22 gives 1 | 4 = 5.
  w[4] = bit(5) | bit(0) << 1 | bit(1) << 2 | bit(2) << 3;
}

}  // namespace

void HkdHdmi_Info(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, uint32_t word, const uint32_t* payload) {
  if (hwInst != 0) {
    hki_printf(kError, "%s: hwInst out of range (%d)\n", __func__, static_cast<int>(hwInst));
    return;
  }
  uint32_t w[kInfoWords] = {};
  // A request without payload gets a type that matches no branch, so it is still answered, with
  // all words after the type 0.
  const uint32_t type = payload ? payload[0] : 0xFFFFFFFFu;
  w[0] = type;
  if (type == kAudio) {
    HFW_HDMI_AUDIO_INFO a{};
    // A failed query is treated as an invalid record, so the answer holds just the type and the
    // audio state.
    if (HfwHDMI_GetAudioInfo(info, 0, &a) != HFW_HDMI_OK) a.valid = 0;
    audio_record(a, true, w);
  } else if (type == kVideo || type == kVideoConfirmed) {
    HFW_HDMI_VIDEO_INFO v{};
    const int r = HfwHDMI_GetVideoInfo(info, 0, &v);
    if (r != HFW_HDMI_OK) {
      hk_printk("HfwHDMI_GetVideoInfo returned ERROR! (%ld)\n", static_cast<long>(r));
    } else {
      video_record(v, true, false, w, __func__);
    }
  } else if (type == kStatus) {
    HFW_HDMI_SYSTEM_STATUS s{};
    if (HfwHDMI_GetSystemStatus(info, 0, &s) == HFW_HDMI_OK && s.statusValid) {
      status_record(s.status, true, w);
    } else {
      w[1] = 0;
      w[2] = (s.status >> 5) & 1;
      w[3] = 2;
      w[4] = w[2];
    }
  }
  // The request's own word is reused with its count replaced by 18, so the answer keeps the
  // requester's opcode and instance bits.
  const uint32_t r = hkd_put_lld_message(info, (word & ~0x1Fu) | HKD_MSG_PAYLOAD | kInfoWords, w);
  if (r) hk_printk("%s:%d -- ERROR sending response (%d)\n", __func__, __LINE__, static_cast<int>(r));
}

void HkdHdmi_Notify(tag_HKD_DEVICE_INFO* info, uint32_t, uint32_t code, void* data, uint32_t) {
  HkdHdmiControlBlock& b = g_hkd_hdmi;
  uint32_t w[kInfoWords] = {};
  switch (code) {
    case HFW_HDMI_NOTIFY_AUDIO_MUTED: {
      const uint32_t reason = data ? *static_cast<const uint32_t*>(data) : 0;
      const uint32_t state = reason == 2 ? 2 : 1;
      // Only a worsening state is reported: 0 to 1 or 1 to 2 passes, while a repeat or 2 to 1 is
      // dropped.
      if (state <= b.audioState) return;
      // In manual mode the first loss stops the audio output. audioHeld keeps the command from
      // being repeated and makes the next valid audio info report state 3 instead of 0.
      if (b.unmuteMode == 1 && b.audioHeld == 0) {
        HfwHDMI_Control(info, 0, HFW_HDMI_COMMAND_AUDIO_STOP);
        b.audioHeld = 1;
      }
      b.audioState = state;
      w[0] = kAudio;
      w[9] = state;
      send(info, w, 11);
      return;
    }
    case HFW_HDMI_NOTIFY_VIDEO_MUTED: {
      // Runs before the filter below, so a repeated mute that sends no message can still start the
      // acquisition clock. A mute arriving while video is valid does not start it.
      if (b.videoState && !b.acquireStartMs) b.acquireStartMs = now_ms(info);
      const uint32_t reason = data ? *static_cast<const uint32_t*>(data) : 0;
      const uint32_t state = reason == 2 ? 2 : 1;
      if (state <= b.videoState) return;
      b.videoState = state;
      w[0] = kVideo;
      w[17] = state;
      send(info, w, kInfoWords);
      return;
    }
    case HFW_HDMI_NOTIFY_AUDIO_INFO: {
      const HFW_HDMI_AUDIO_INFO* a = static_cast<const HFW_HDMI_AUDIO_INFO*>(data);
      if (!a || a->valid != 1) {
        b.audioState = 1;
        return;
      }
      // Must be set before audio_record, which copies it into word 9.
      b.audioState = (b.unmuteMode == 1 && b.audioHeld) ? 3 : 0;
      w[0] = kAudio;
      audio_record(*a, false, w);
      send(info, w, 11);
      return;
    }
    case HFW_HDMI_NOTIFY_VIDEO_INFO: {
      b.videoInfoSeen = 1;
      const HFW_HDMI_VIDEO_INFO* v = static_cast<const HFW_HDMI_VIDEO_INFO*>(data);
      // A horizontal total under 10 counts as no usable timing. The state falls back to 1 without
      // a message, and a running acquisition clock keeps going.
      if (!v || v->valid != 1 || v->hTotal < 10) {
        b.videoState = 1;
        return;
      }
      b.videoState = 0;
      w[0] = kVideo;
      video_record(*v, false, false, w, __func__);
      send(info, w, kInfoWords);
      acquired(info);
      return;
    }
    case HFW_HDMI_NOTIFY_DEVICE_INFO: return;
    case HFW_HDMI_NOTIFY_SYSTEM_STATUS: {
      const HFW_HDMI_SYSTEM_STATUS* s = static_cast<const HFW_HDMI_SYSTEM_STATUS*>(data);
      if (!s) return;
      // lastStatus[1] holds the previous bit 5, so this catches its rise and restarts the clock.
      // It has to come before the copy below overwrites the old value.
      if (((s->status >> 5) & 1) && !b.lastStatus[1]) b.acquireStartMs = now_ms(info);
      w[0] = kStatus;
      status_record(s->status, false, w);
      // lastStatus mirrors words 1 to 4 of the last report sent; an identical status produces no
      // message.
      if (std::memcmp(w + 1, b.lastStatus, sizeof b.lastStatus) == 0) return;
      std::memcpy(b.lastStatus, w + 1, sizeof b.lastStatus);
      send(info, w, 5);
      return;
    }
    case HFW_HDMI_NOTIFY_FIFO_ERROR: hki_printf(kError, "%s: Error Opcode!\n", __func__); return;
    case HFW_HDMI_NOTIFY_GAMUT: {
      hki_printf(kInfo, "%s: Gamut Changed\n", __func__);
      if (!data) return;
      // The two packets alternate: from 255 or 0 the next is 1, from 1 it is 0. The packet last
      // handed to the callback stays intact while the new one is filled.
      const uint32_t next = (b.gamutIndex == 0 || b.gamutIndex == 255) ? 1 : 0;
      // Byte 0 is set to 28, the number of bytes that follow; the source's own byte 0 is skipped,
      // so data must hold at least 29 bytes.
      b.gamutPacket[next][0] = 28;
      std::memcpy(&b.gamutPacket[next][1], static_cast<const uint8_t*>(data) + 1, 28);
      b.gamutIndex = next;
      if (b.gamutCallback) b.gamutCallback(info, b.gamutCallbackData, b.gamutPacket[next]);
      return;
    }
    case HFW_HDMI_NOTIFY_AVI:
    case HFW_HDMI_NOTIFY_SPD:
    case HFW_HDMI_NOTIFY_AUDIO_INFOFRAME:
    case HFW_HDMI_NOTIFY_ACP: {
      static constexpr uint32_t kKind[4] = {1, 3, 4, 2};
      if (!data) return;
      w[0] = kPacket;
      // Indexed by distance from the AVI code, so the other three codes must lie within 3 above
      // it.
      w[1] = kKind[code - HFW_HDMI_NOTIFY_AVI];
      std::memcpy(&w[2], data, HFW_HDMI_PACKET_BYTES);
      send(info, w, 10);
      return;
    }
    case HFW_HDMI_NOTIFY_ACP_LOST:
      w[0] = kHeartbeat;
      send(info, w, 1);
      return;
    default: hki_printf(kError, "%s: Unknown Opcode (%d)\n", __func__, static_cast<int>(code)); return;
  }
}

void HkdHdmi_NotifyVcModeDetect(tag_HKD_DEVICE_INFO* info, uint32_t channel) {
  HkdHdmiControlBlock& b = g_hkd_hdmi;
  b.videoInfoSeen = 0;
  HFW_HDMI_VIDEO_INFO v{};
  const int r = HfwHDMI_GetVideoInfo(info, 0, &v);
  if (r != HFW_HDMI_OK) {
    hk_printk("HfwHDMI_GetVideoInfo returned ERROR! (%ld)\n", static_cast<long>(r));
    return;
  }
  const HFW_MODE_INFO* mode = hkd_service_ops()->vc_channel_mode(channel);
  // Without a detected mode nothing is reported and videoState keeps its value.
  if (!mode) return;
  b.vcRateValue = mode->dwRefreshRateMilli;
  b.videoState = 0;
  uint32_t w[kInfoWords] = {};
  w[0] = kVideoConfirmed;
  video_record(v, false, true, w, __func__);
  // Totals and rate measured by the capture replace the firmware's figures, so these writes must
  // follow video_record.
  w[7] = mode->wHTotal;
  w[8] = mode->wVTotal;
  w[11] = b.vcRateValue;
  send(info, w, kInfoWords);
  acquired(info);
}
