// The HDMI receiver firmware's records: the video timing with the AVI
// InfoFrame's fields, the audio clock, channel status and audio InfoFrame,
// the identification and gamut metadata; the packet getters; the debug
// video and audio routes and the console register dump.
#include <cstring>

#include "hwaccess/hfw/hdmi/hfw_hdmi.h"

namespace {

using Dev = tag_HKD_DEVICE_INFO;

// The checks of the record readers that use no stored state: null, range,
// instance 1.
int check_reader(Dev* dev, uint32_t instance, const void* record) {
  if (!dev || !record) return HFW_HDMI_NULL_POINTER;
  if (instance > 1) return HFW_HDMI_BAD_INSTANCE;
  if (instance == 1) return HFW_HDMI_NOT_SERVED;
  return HFW_HDMI_OK;
}

uint32_t rd16(Dev* dev, uint32_t low, uint8_t high_mask = 0xFF) {
  return hfw_hdmi_rd(dev, low) + 256u * (hfw_hdmi_rd(dev, low + 1) & high_mask);
}

uint32_t rd24(Dev* dev, uint32_t low) {
  return hfw_hdmi_rd(dev, low) + 256u * hfw_hdmi_rd(dev, low + 1) + 65536u * hfw_hdmi_rd(dev, low + 2);
}

uint32_t colour_depth(uint8_t vid_stat) {
  switch (vid_stat >> 4) {
    case 5: return 10;
    case 6: return 12;
    case 7: return 16;
    default: return 8;
  }
}

uint32_t sample_rate(uint8_t code) {
  switch (code & 0x0F) {
    case 2: return 48000;
    case 3: return 32000;
    case 4: return 22050;
    case 6: return 24000;
    case 8: return 88200;
    case 9: return 768000;
    case 10: return 96000;
    case 12: return 176400;
    case 14: return 192000;
    default: return 44100;
  }
}

// Every field of the video record that tells one format from another.
bool same_format(const HFW_HDMI_VIDEO_INFO& a, const HFW_HDMI_VIDEO_INFO& b) {
  return a.hTotal == b.hTotal && a.vTotal == b.vTotal && a.activePixels == b.activePixels &&
         a.activeLines == b.activeLines && a.syncFlags == b.syncFlags && a.colourSpace == b.colourSpace &&
         a.colorimetry == b.colorimetry && a.barInfo == b.barInfo && a.scanInfo == b.scanInfo &&
         a.scaling == b.scaling && a.pictureAspect == b.pictureAspect && a.activeFormat == b.activeFormat &&
         a.vic == b.vic && a.pixelRepetition == b.pixelRepetition && a.signalledColorimetry == b.signalledColorimetry &&
         a.yccQuantisation == b.yccQuantisation && a.rgbQuantisation == b.rgbQuantisation &&
         a.itContent == b.itContent && a.contentType == b.contentType;
}

using Packet = uint8_t[HFW_HDMI_PACKET_BYTES];

// The getters of the stored records and packet slots: the argument checks,
// then a copy of the slot's field.
template <typename T>
int copy_stored(Dev* dev, uint32_t instance, T* buffer, T HFW_HDMI_INSTANCE::* field) {
  if (!buffer) return HFW_HDMI_NULL_POINTER;
  if (int r = hfw_hdmi_check(dev, instance)) return r;
  *buffer = g_HFW_HDMI_INSTANCE[instance].*field;
  return HFW_HDMI_OK;
}

int copy_packet(Dev* dev, uint32_t instance, Packet HFW_HDMI_INSTANCE::* slot, uint8_t* buffer, uint32_t* length) {
  if (!buffer || !length) return HFW_HDMI_NULL_POINTER;
  if (int r = hfw_hdmi_check(dev, instance)) return r;
  *length = HFW_HDMI_PACKET_BYTES;
  std::memcpy(buffer, g_HFW_HDMI_INSTANCE[instance].*slot, HFW_HDMI_PACKET_BYTES);
  return HFW_HDMI_OK;
}

// A field of a 32-bit chip register: read, merge, write, read back, log.
void field(Dev* dev, uint32_t offset, uint32_t shift, uint32_t width, uint32_t value) {
  hfw_reg_write_field(dev, offset, shift, width, value);
}

// Bit `n` of a receiver byte register, none past the byte.
uint8_t byte_bit(uint32_t n) { return n < 8 ? static_cast<uint8_t>(1u << n) : 0; }

}  // namespace

// ---- Video ------------------------------------------------------------------------------------

int fwHDMI_GetVideoInfo(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_VIDEO_INFO* v) {
  if (int r = check_reader(dev, instance, v)) return r;
  const uint32_t lines = rd16(dev, VID_VERT_RESO_LOW_BYTE);
  const uint8_t count = hfw_hdmi_rd(dev, VID_PIX_CLK_CNT);
  const uint8_t vid_stat = hfw_hdmi_rd(dev, VID_STAT);
  uint8_t avi[5];
  hfw_hdmi_copy(dev, HFW_HDMI_AVI_BUFFER + 4, avi, 5);

  v->hTotal = rd16(dev, VID_HORI_RESO_LOW_BYTE);
  v->vTotal = lines;
  if (count != 0 && lines >= 201) {
    v->pixelClock = 1731200000u / count;
    v->valid = 1;
  } else {
    v->pixelClock = 0;
    v->valid = 0;
  }
  v->activePixels = rd16(dev, ACTV_VID_PIX_LOW_BYTE, 0x0F);
  v->activeLines = rd16(dev, ACTV_VID_LINE_LOW_BYTE, 0x07);
  v->syncFlags = ((vid_stat >> 1) & 1u) | ((vid_stat & 1u) << 1) | (vid_stat & 4u);
  v->colourSpace = (avi[0] >> 5) & 3u;
  v->colourDepth = colour_depth(vid_stat);
  v->barInfo = (avi[0] >> 2) & 3u;
  v->scanInfo = avi[0] & 3u;
  v->scaling = avi[2] & 3u;
  v->pictureAspect = (avi[1] >> 4) & 3u;
  if (!(avi[0] & 0x10)) {
    v->activeFormat = 5;
  } else {
    const uint32_t code = avi[1] & 0x0Fu;
    v->activeFormat = code >= 8 && code <= 11 ? code - 8 : 4;
  }
  v->vic = static_cast<uint8_t>(avi[3] & 0x7F);
  v->pixelRepetition = static_cast<uint8_t>(avi[4] & 0x0F);
  v->yccQuantisation = (avi[4] >> 6) & 3u;
  v->rgbQuantisation = (avi[2] >> 2) & 3u;
  v->itContent = (avi[2] >> 7) & 1u;
  v->contentType = (avi[4] >> 4) & 3u;

  const uint32_t c = (avi[1] >> 6) & 3u;
  if (c == 1 || c == 2) {
    v->colorimetry = v->signalledColorimetry = c;
  } else if (c == 3) {
    const uint32_t ec = (avi[2] >> 4) & 7u;
    v->colorimetry = v->signalledColorimetry = ec <= 4 ? 3 + ec : 8;
  } else {
    // No colorimetry signalled: standard-definition line lengths are BT.601.
    const uint32_t reps = v->pixelRepetition + 1u;
    v->signalledColorimetry = 8;
    v->colorimetry = v->hTotal == 858 * reps || v->hTotal == 864 * reps ? 1 : 2;
  }

  if (v->syncFlags & 4u) {
    switch (v->activeLines) {
      case 540: v->vTotal = 1125; break;
      case 240: v->vTotal = 525; break;
      case 288: v->vTotal = 625; break;
      default: v->vTotal = 2 * (lines & ~1u) + 1; break;
    }
  }

  const uint8_t replication = v->pixelRepetition == 1 ? 0x50 : v->pixelRepetition == 3 ? 0xA0 : 0x00;
  hfw_hdmi_wr(dev, SYS_CTL1, static_cast<uint8_t>((hfw_hdmi_rd(dev, SYS_CTL1) & 0x0F) | replication));
  return HFW_HDMI_OK;
}

int fwHDMI_CheckVideo(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_INSTANCE* inst) {
  if (!inst) return 0;
  HFW_HDMI_VIDEO_INFO now = {};
  if (fwHDMI_GetVideoInfo(dev, instance, &now) != HFW_HDMI_OK || !now.valid) return 0;
  if (same_format(inst->video, now)) return 1;
  // The new format is kept without its colour depth and confirmation.
  const uint32_t depth = inst->video.colourDepth;
  const uint32_t valid = inst->video.valid;
  inst->video = now;
  inst->video.colourDepth = depth;
  inst->video.valid = valid;
  inst->videoTime = 0;
  return 0;
}

// ---- Audio ------------------------------------------------------------------------------------

int fwHDMI_GetAudioInfo(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_AUDIO_INFO* a) {
  if (int r = check_reader(dev, instance, a)) return r;
  uint8_t cs[5];
  hfw_hdmi_copy(dev, AUD_IN_SPDIF_CHNL_STAT1, cs, 5);
  uint8_t aif[5];
  hfw_hdmi_copy(dev, HFW_HDMI_AUDIO_BUFFER + 4, aif, 5);
  a->sampleRate = sample_rate(hfw_hdmi_rd(dev, ACR_HW_EXTR_FS_VAL));
  a->cts = rd24(dev, ACR_CTS_HW_VAL1);
  a->n = rd24(dev, ACR_N_HW_VAL1);
  a->copyBit = (cs[0] >> 2) & 1u;
  a->category = cs[1];
  a->sourceNumber = cs[2] & 0x0Fu;
  a->channelNumber = cs[2] >> 4;
  a->clockAccuracy = (cs[3] >> 4) & 3u;
  a->wordLength = (cs[4] >> 1) & 7u;
  a->professional = cs[0] & 1u;
  a->preEmphasis = (cs[0] >> 3) & 7u;
  a->codingType = aif[0] >> 4;
  a->channelCount = aif[0] & 7u;
  a->sampleSize = aif[1] & 3u;
  a->channelAllocation = aif[3];
  a->levelShift = (aif[4] >> 3) & 0x0Fu;
  a->downmixInhibit = aif[4] >> 7;
  const uint32_t kind = (hfw_hdmi_rd(dev, HDMI_STAT) >> 4) & 3u;
  a->audioKind = kind == 0 ? (cs[0] >> 1) & 1u : kind + 1;
  a->valid = a->cts != 0 && a->n != 0;
  return HFW_HDMI_OK;
}

int fwHDMI_CheckAudio(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_INSTANCE* inst) {
  if (!inst) return 0;
  HFW_HDMI_AUDIO_INFO now = {};
  if (fwHDMI_GetAudioInfo(dev, instance, &now) != HFW_HDMI_OK || !now.valid) return 0;
  HFW_HDMI_AUDIO_INFO& kept = inst->audio;
  if (kept.sampleRate == now.sampleRate && kept.n == now.n && !(kept.cts > now.cts + 5) && !(kept.cts < now.cts - 5)) {
    return 1;
  }
  kept.sampleRate = now.sampleRate;
  kept.cts = now.cts;
  kept.n = now.n;
  inst->audioTime = 0;
  return 0;
}

// ---- Identification and gamut ---------------------------------------------------------------------

int fwHDMI_GetDeviceInfo(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_DEVICE_INFO* d) {
  if (int r = check_reader(dev, instance, d)) return r;
  d->deviceId = rd16(dev, HFW_HDMI_ID_DEVICE_LOW);
  d->vendorId = rd16(dev, HFW_HDMI_ID_VENDOR_LOW);
  d->revision = hfw_hdmi_rd(dev, HFW_HDMI_ID_REVISION);
  d->valid = 1;
  return HFW_HDMI_OK;
}

int fwHDMI_GetGamutInfo(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_GAMUT_INFO* g, const uint8_t* p) {
  if (!p) return HFW_HDMI_NULL_POINTER;
  if (int r = check_reader(dev, instance, g)) return r;
  std::memcpy(g->packet, p, sizeof g->packet);
  g->valid = 0;
  if ((p[1] >> 4) & 7u) return 1;                       // a profile other than P0
  if (p[2] & 0x80) return 2;                            // no current gamut
  if ((p[2] & 0x30) != 0x30) return 3;                  // not the only packet of its sequence
  if (!(p[1] & 0x80)) return 4;                         // no next field
  if ((p[1] & 0x0F) != ((p[2] + 1u) & 0x0F)) return 5;  // not the sequence after the current one
  g->valid = 1;
  return HFW_HDMI_OK;
}

// ---- Getters ---------------------------------------------------------------------------------------

int HfwHDMI_GetVideoInfo(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_VIDEO_INFO* buffer) {
  if (!buffer) return HFW_HDMI_NULL_POINTER;
  if (int r = hfw_hdmi_check(dev, instance)) return r;
  HFW_HDMI_INSTANCE& inst = g_HFW_HDMI_INSTANCE[instance];
  fwHDMI_GetVideoInfo(dev, instance, &inst.video);
  *buffer = inst.video;
  return HFW_HDMI_OK;
}

int HfwHDMI_GetAudioInfo(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_AUDIO_INFO* buffer) {
  return copy_stored(dev, instance, buffer, &HFW_HDMI_INSTANCE::audio);
}

int HfwHDMI_GetDeviceInfo(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_DEVICE_INFO* buffer) {
  return copy_stored(dev, instance, buffer, &HFW_HDMI_INSTANCE::device);
}

int HfwHDMI_GetGamutInfo(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_GAMUT_INFO* buffer) {
  return copy_stored(dev, instance, buffer, &HFW_HDMI_INSTANCE::gamut);
}

int HfwHDMI_GetSystemStatus(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_SYSTEM_STATUS* buffer) {
  return copy_stored(dev, instance, buffer, &HFW_HDMI_INSTANCE::status);
}

int HfwHDMI_GetAviPkt(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint8_t* buffer, uint32_t* length) {
  return copy_packet(dev, instance, &HFW_HDMI_INSTANCE::aviPacket, buffer, length);
}

int HfwHDMI_GetAudPkt(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint8_t* buffer, uint32_t* length) {
  return copy_packet(dev, instance, &HFW_HDMI_INSTANCE::audioInfoFrame, buffer, length);
}

int HfwHDMI_GetAcpPkt(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint8_t* buffer, uint32_t* length) {
  return copy_packet(dev, instance, &HFW_HDMI_INSTANCE::acpPacket, buffer, length);
}

int HfwHDMI_GetSpdPkt(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint8_t* buffer, uint32_t* length) {
  return copy_packet(dev, instance, &HFW_HDMI_INSTANCE::spdPacket, buffer, length);
}

// ---- Debug routes ------------------------------------------------------------------------------------

int HfwHDMI_DebugVideo(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint32_t on) {
  if (!dev) return HFW_HDMI_NULL_POINTER;
  if (instance != 0) return HFW_HDMI_NOT_SERVED;
  hfw_reg_write(dev, HFW_HDMI_DEBUG_VIDEO_REG, on ? 0x200u : 0u);
  return HFW_HDMI_OK;
}

void fwHDMI_DebugAudio(tag_HKD_DEVICE_INFO* dev) {
  if (!dev) return;
  hfw_hdmi_wr(dev, AUD_OUT_I2S_CTL2, 0xF8);
  hfw_hdmi_wr(dev, AUD_OUT_CTL1, 0x1F);
  hfw_hdmi_wr(dev, AUD_OUT_I2S_CTL1, 0);
  hfw_hdmi_wr(dev, AUD_OUT_I2S_MAP, 0);
  field(dev, 0x276C, 24, 2, 2);
  field(dev, 0x2768, 30, 2, 2);
  field(dev, 0x276C, 31, 1, 1);
  field(dev, 0x2444, 11, 1, 1);
  field(dev, 0x2444, 12, 1, 1);
  field(dev, 0x2444, 13, 1, 1);
  field(dev, 0x2448, 12, 1, 1);
  field(dev, 0x2448, 13, 1, 1);
  field(dev, 0x276C, 4, 1, 1);
  field(dev, 0xACC, 6, 2, 0);
  field(dev, 0x276C, 30, 1, 1);
  field(dev, 0x25D4, 25, 1, 1);
  field(dev, 0x25D4, 22, 1, 1);
  field(dev, 0xACC, 20, 1, 1);
  field(dev, 0x26D4, 9, 1, 0);
}

int HfwHDMI_DebugAudioSpdif(tag_HKD_DEVICE_INFO* dev, uint32_t instance, const HFW_HDMI_SPDIF_DEBUG* settings) {
  if (!dev || !settings) return HFW_HDMI_NULL_POINTER;
  if (int r = hfw_hdmi_check(dev, instance)) return r;
  fwHDMI_DebugAudio(dev);
  g_HFW_HDMI_INSTANCE[instance].spdifDebug = *settings;
  const uint8_t v = hfw_hdmi_rd(dev, AUD_OUT_CTL1);
  hfw_hdmi_wr(dev, AUD_OUT_CTL1,
              static_cast<uint8_t>((v & 0xFC) | (settings->w[1] & 1u) | ((settings->w[0] << 1) & 2u)));
  return HFW_HDMI_OK;
}

int HfwHDMI_DebugAudioI2S(tag_HKD_DEVICE_INFO* dev, uint32_t instance, const HFW_HDMI_I2S_DEBUG* settings) {
  if (!dev || !settings) return HFW_HDMI_NULL_POINTER;
  if (int r = hfw_hdmi_check(dev, instance)) return r;
  fwHDMI_DebugAudio(dev);
  g_HFW_HDMI_INSTANCE[instance].i2sDebug = *settings;
  const uint32_t* w = settings->w;
  const uint32_t line = w[1];
  uint8_t ctl1 = static_cast<uint8_t>(hfw_hdmi_rd(dev, AUD_OUT_I2S_CTL1) & 0x80);
  ctl1 |= static_cast<uint8_t>((w[9] & 1u) | (w[7] & 1u) << 1 | (w[6] & 1u) << 2 | (w[8] & 1u) << 3 | (w[4] & 1u) << 4 |
                               ((w[0] & 0xFFu) == 16 ? 1u : 0u) << 5 | (w[3] & 1u) << 6);
  hfw_hdmi_wr(dev, AUD_OUT_I2S_CTL1, ctl1);
  uint8_t ctl2 = static_cast<uint8_t>(hfw_hdmi_rd(dev, AUD_OUT_I2S_CTL2) & 0x0C);
  ctl2 |= static_cast<uint8_t>((w[11] & 1u) | (w[10] & 1u) << 1);
  if (w[5] & 1u) ctl2 |= byte_bit(4 + line);
  hfw_hdmi_wr(dev, AUD_OUT_I2S_CTL2, ctl2);
  hfw_hdmi_wr(dev, AUD_OUT_I2S_MAP, static_cast<uint8_t>(line < 4 ? w[12] << (2 * line) : 0));
  uint8_t mute = static_cast<uint8_t>(hfw_hdmi_rd(dev, AUD_OUT_CHNL_MUTE) & ~byte_bit(line));
  if (w[13] & 1u) mute |= byte_bit(line);
  hfw_hdmi_wr(dev, AUD_OUT_CHNL_MUTE, mute);
  return HFW_HDMI_OK;
}

// ---- Register dump -------------------------------------------------------------------------------------

namespace {

struct NamedRegister {
  uint32_t index;
  const char* name;
};

#define HFW_HDMI_NAMED(r) {r, #r}
// clang-format off
constexpr NamedRegister kNamedRegisters[] = {
    HFW_HDMI_NAMED(HDMI_PORT_SEL), HFW_HDMI_NAMED(SW_RST), HFW_HDMI_NAMED(SW_RST2), HFW_HDMI_NAMED(SW_AUTO_RST),
    HFW_HDMI_NAMED(SYS_STAT), HFW_HDMI_NAMED(HDMI_STAT), HFW_HDMI_NAMED(HDMI_MUTE_CTL), HFW_HDMI_NAMED(SYS_CTL1),
    HFW_HDMI_NAMED(SYS_PWR_DWN1), HFW_HDMI_NAMED(SYS_PWR_DWN2), HFW_HDMI_NAMED(SYS_PWR_DWN3),
    HFW_HDMI_NAMED(PIO_CTL), HFW_HDMI_NAMED(AUTO_AUD_AND_VID_CTL), HFW_HDMI_NAMED(AUTO_VID_OUTP_FORM_CTL),
    HFW_HDMI_NAMED(AVC_EXP_MASK1), HFW_HDMI_NAMED(AVC_EXP_MASK2), HFW_HDMI_NAMED(AUD_EXP_ENAB0),
    HFW_HDMI_NAMED(AUD_EXP_ENAB1), HFW_HDMI_NAMED(AUD_EXP_ENAB2), HFW_HDMI_NAMED(INTR_STAT),
    HFW_HDMI_NAMED(INTR_STAT1), HFW_HDMI_NAMED(INTR_STAT2), HFW_HDMI_NAMED(INTR_STAT3), HFW_HDMI_NAMED(INTR_STAT4),
    HFW_HDMI_NAMED(INTR_STAT5), HFW_HDMI_NAMED(INTR_STAT6), HFW_HDMI_NAMED(INTR_STAT7), HFW_HDMI_NAMED(ECC_CTL),
    HFW_HDMI_NAMED(PKG_RECV_INTR_CTL), HFW_HDMI_NAMED(INTR_CTL), HFW_HDMI_NAMED(INTR_MASK1),
    HFW_HDMI_NAMED(INTR_MASK2), HFW_HDMI_NAMED(INTR_MASK3), HFW_HDMI_NAMED(INTR_MASK4), HFW_HDMI_NAMED(INTR_MASK5),
    HFW_HDMI_NAMED(INTR_MASK6), HFW_HDMI_NAMED(INTR_MASK7), HFW_HDMI_NAMED(TMDS_PORT0_EQ),
    HFW_HDMI_NAMED(TMDS_PORT1_EQ), HFW_HDMI_NAMED(TMDS_EQ2), HFW_HDMI_NAMED(TMDS_EQ_VCOM),
    HFW_HDMI_NAMED(TMDS_RX_TERM_CTL), HFW_HDMI_NAMED(TMDS_PLL_CTL_1), HFW_HDMI_NAMED(TMDS_PLL_CTL_2),
    HFW_HDMI_NAMED(TMDS_DLL_CTL), HFW_HDMI_NAMED(TMDS_MANU_CTL), HFW_HDMI_NAMED(TMDS_TEST_CTL),
    HFW_HDMI_NAMED(TMDS_DBG), HFW_HDMI_NAMED(TMDS_PLL_RNG_CTL), HFW_HDMI_NAMED(TMDS_PLL_RNG_STAT),
    HFW_HDMI_NAMED(TMDS_PLL_PIX_CLK_STAT), HFW_HDMI_NAMED(TMDS_CLK_TEST), HFW_HDMI_NAMED(TMDS_SWIN_DET),
    HFW_HDMI_NAMED(TIMI_LOOP_CONF_1), HFW_HDMI_NAMED(TIMI_LOOP_CONF_2), HFW_HDMI_NAMED(TMDS_CHNL_0_SYNC_STAT),
    HFW_HDMI_NAMED(TMDS_CHNL_1_SYNC_STAT), HFW_HDMI_NAMED(TMDS_CHNL_2_SYNC_STAT),
    HFW_HDMI_NAMED(TMDS_CHNL_ALN_STAT), HFW_HDMI_NAMED(ECC_ERR_CNT), HFW_HDMI_NAMED(REFE_CLK_MON),
    HFW_HDMI_NAMED(TMDS_PORT2_EQ), HFW_HDMI_NAMED(VID_STAT), HFW_HDMI_NAMED(VID_HORI_RESO_LOW_BYTE),
    HFW_HDMI_NAMED(VID_HORI_RESO_HIGH_BYTE), HFW_HDMI_NAMED(VID_VERT_RESO_LOW_BYTE),
    HFW_HDMI_NAMED(VID_VERT_RESO_HIGH_BYTE), HFW_HDMI_NAMED(ACTV_VID_PIX_LOW_BYTE),
    HFW_HDMI_NAMED(ACTV_VID_PIX_HIGH_BYTE), HFW_HDMI_NAMED(ACTV_VID_LINE_LOW_BYTE),
    HFW_HDMI_NAMED(ACTV_VID_LINE_HIGH_BYTE), HFW_HDMI_NAMED(VSYNC_TO_ACTV_VID_LINE),
    HFW_HDMI_NAMED(ACTV_VID_LINE_TO_VSYNC), HFW_HDMI_NAMED(VID_HORI_FRON_PORC),
    HFW_HDMI_NAMED(HSYNC_ACTV_WIDT_LOW_BYTE), HFW_HDMI_NAMED(HSYNC_ACTV_WIDT_HIGH_BYTE), HFW_HDMI_NAMED(VID_MODE1),
    HFW_HDMI_NAMED(VID_MODE2), HFW_HDMI_NAMED(VID_PROC_CTL1), HFW_HDMI_NAMED(VID_DATA_RNG_CTL),
    HFW_HDMI_NAMED(VID_OUTP_CTL1), HFW_HDMI_NAMED(VID_OUTP_CTL2), HFW_HDMI_NAMED(VID_DDR_OUTP_CTL),
    HFW_HDMI_NAMED(CHNL_1_VID_BLNK_VAL), HFW_HDMI_NAMED(CHNL_2_VID_BLNK_VAL), HFW_HDMI_NAMED(CHNL_3_VID_BLNK_VAL),
    HFW_HDMI_NAMED(VID_CHNL_MAPP), HFW_HDMI_NAMED(VID_PIX_CLK_CNT), HFW_HDMI_NAMED(ACR_CTL1),
    HFW_HDMI_NAMED(ACR_CTL2), HFW_HDMI_NAMED(ACR_AUD_SAMP_CLK_FREQ), HFW_HDMI_NAMED(ACR_N_SW_VAL1),
    HFW_HDMI_NAMED(ACR_N_SW_VAL2), HFW_HDMI_NAMED(ACR_N_SW_VAL3), HFW_HDMI_NAMED(ACR_N_HW_VAL1),
    HFW_HDMI_NAMED(ACR_N_HW_VAL2), HFW_HDMI_NAMED(ACR_N_HW_VAL3), HFW_HDMI_NAMED(ACR_CTS_SW_VAL1),
    HFW_HDMI_NAMED(ACR_CTS_SW_VAL2), HFW_HDMI_NAMED(ACR_CTS_SW_VAL3), HFW_HDMI_NAMED(ACR_CTS_HW_VAL1),
    HFW_HDMI_NAMED(ACR_CTS_HW_VAL2), HFW_HDMI_NAMED(ACR_CTS_HW_VAL3), HFW_HDMI_NAMED(ACR_FRAC_N_INT_PORT),
    HFW_HDMI_NAMED(ACR_FRAC_N_FRAC_PORT1), HFW_HDMI_NAMED(ACR_FRAC_N_FRAC_PORT2),
    HFW_HDMI_NAMED(ACR_FRAC_N_FRAC_PORT3), HFW_HDMI_NAMED(ACR_PLL_DBG1), HFW_HDMI_NAMED(ACR_PLL_DBG2),
    HFW_HDMI_NAMED(ACR_CTL3), HFW_HDMI_NAMED(ACR_HW_EXTR_FS_VAL), HFW_HDMI_NAMED(CTS_ADJ_STEP),
    HFW_HDMI_NAMED(CTS_ADJ_INTE), HFW_HDMI_NAMED(DELT_CTS), HFW_HDMI_NAMED(AUD_SAMP_CNT1),
    HFW_HDMI_NAMED(AUD_SAMP_CNT2), HFW_HDMI_NAMED(CLK_RNG_OFFS), HFW_HDMI_NAMED(CLK_RNG_CTL_REG1),
    HFW_HDMI_NAMED(CLK_RNG_CTL_REGS_2), HFW_HDMI_NAMED(ACR_DBG), HFW_HDMI_NAMED(MCLK_FREQ_CNT_REGS),
    HFW_HDMI_NAMED(DSD_MUTE_PTTN), HFW_HDMI_NAMED(DSDDST_AUD_CTL), HFW_HDMI_NAMED(AUD_OUT_I2S_CTL1),
    HFW_HDMI_NAMED(AUD_OUT_I2S_CTL2), HFW_HDMI_NAMED(AUD_OUT_I2S_MAP), HFW_HDMI_NAMED(AUD_OUT_CTL1),
    HFW_HDMI_NAMED(AUD_IN_SPDIF_CHNL_STAT1), HFW_HDMI_NAMED(AUD_IN_SPDIF_CHNL_STAT2),
    HFW_HDMI_NAMED(AUD_IN_SPDIF_CHNL_STAT3), HFW_HDMI_NAMED(AUD_IN_SPDIF_CHNL_STAT4),
    HFW_HDMI_NAMED(AUD_IN_SPDIF_CHNL_STAT5), HFW_HDMI_NAMED(AUD_SWAP_AND_OVWR), HFW_HDMI_NAMED(AUD_CHST5_OVWR),
    HFW_HDMI_NAMED(AUD_OUT_CHNL_MUTE), HFW_HDMI_NAMED(CEC_CTL), HFW_HDMI_NAMED(CEC_RX_STAT),
    HFW_HDMI_NAMED(CEC_TX_STAT_REGS), HFW_HDMI_NAMED(CEC_FIFO), HFW_HDMI_NAMED(CEC_SPEE_CTL),
    HFW_HDMI_NAMED(TMDS_PRBS_TEST), HFW_HDMI_NAMED(HDMI_CRIT), HFW_HDMI_NAMED(CHIP_CTL), HFW_HDMI_NAMED(HDMI_HW),
    HFW_HDMI_NAMED(AUD_SOFT_CTL), HFW_HDMI_NAMED(AUD_FIFO_CTL), HFW_HDMI_NAMED(AUD_FIFO_CTL2),
    HFW_HDMI_NAMED(PKG_DECO_CTL), HFW_HDMI_NAMED(DEEP_COLO_MODE_STAT), HFW_HDMI_NAMED(DEEP_COLO_CTL),
    HFW_HDMI_NAMED(VID_FIFO_CTL), HFW_HDMI_NAMED(PRBS_ERR_CNT1), HFW_HDMI_NAMED(PRBS_ERR_CNT2),
    HFW_HDMI_NAMED(PRBS_ERR_CNT3), HFW_HDMI_NAMED(PRBS_ERR_CNT4),
};
// clang-format on
#undef HFW_HDMI_NAMED

const char* blanks_after(uint32_t index) {
  switch (index) {
    case HDMI_PORT_SEL:
    case VID_HORI_RESO_HIGH_BYTE:
    case HSYNC_ACTV_WIDT_HIGH_BYTE: return " ";
    case SYS_PWR_DWN1:
    case SYS_PWR_DWN2:
    case SYS_PWR_DWN3:
    case PIO_CTL:
    case VID_CHNL_MAPP: return "   ";
    default: return "  ";
  }
}

}  // namespace

uint32_t hfw_hdmi_named_registers() { return sizeof kNamedRegisters / sizeof kNamedRegisters[0]; }

int HfwHDMI_Register_Dump(tag_HKD_DEVICE_INFO* dev) {
  if (!dev) return HFW_HDMI_NULL_POINTER;
  int result = 0;
  for (const NamedRegister& r : kNamedRegisters) {
    result = hk_printk("%s%s(0x%x) = \t%x\n", r.name, blanks_after(r.index), static_cast<unsigned>(r.index),
                       static_cast<unsigned>(hfw_hdmi_rd(dev, r.index)));
  }
  return result;
}
