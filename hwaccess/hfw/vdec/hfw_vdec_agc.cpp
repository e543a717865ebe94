// The analogue decoder's AGC: the settled register sets of modes 0, 3 and 4,
// and the automatic modes 1 and 2 decided on every timer tick from the
// measured level and the decoder's status words.
#include "hwaccess/hfw/vdec/hfw_vdec.h"

namespace {

using Dev = tag_HKD_DEVICE_INFO;

// Module state, zero at load.
uint32_t g_monitor_enable = 0;
uint32_t g_agc_mode = 0;
uint32_t g_agc_gain = 0;
uint32_t g_hold_flag = 0;  // mode 2: set after a run of status 0x22 ticks
uint32_t g_hold_count = 0;

// The settled set of mode 0, 3 or 4, in register order.
void write_settled(Dev* dev, uint32_t mode) {
  hfw_reg_write(dev, HFW_VDEC_AGC_CONTROL, mode == 0 ? 0x10000000u : 0x30000000u);
  hfw_reg_write(dev, HFW_VDEC_AGC_LOOP, 7);
  hfw_reg_write(dev, HFW_VDEC_AGC_FILTER, 0xF0003000u);
  hfw_reg_write(dev, HFW_VDEC_AGC_BOOST, 0);
  hfw_reg_write(dev, HFW_VDEC_AGC_GAIN, mode == 4 ? g_agc_gain << 16 : 0x82430000u);
}

bool settled_mode(uint32_t mode) { return mode == 0 || mode == 3 || mode == 4; }

// One reading of the indexed readout (the second of two reads is kept).
uint32_t readout(Dev* dev, uint32_t index) {
  hfw_reg_write(dev, HFW_VDEC_READOUT_INDEX, index);
  (void)hfw_reg_read(dev, HFW_VDEC_READOUT);
  return hfw_reg_read(dev, HFW_VDEC_READOUT);
}

// The relative level g: the difference of readouts 8 and 9 against the
// reference register, 768 without a reference.
uint32_t relative_level(Dev* dev) {
  const uint32_t saved = hfw_reg_read(dev, HFW_VDEC_READOUT_INDEX);
  const uint32_t a = readout(dev, 8);
  const uint32_t b = readout(dev, 9);
  hfw_reg_write(dev, HFW_VDEC_READOUT_INDEX, saved);
  const uint32_t reference = hfw_reg_read(dev, HFW_VDEC_AGC_REFERENCE);
  return reference ? ((a - b) * 1024u) / reference : 768u;
}

}  // namespace

uint32_t HfwVdec_MonitorEn(tag_HKD_DEVICE_INFO*, uint32_t enable) {
  g_monitor_enable = enable;
  return 1;
}

uint32_t HfwVdec_SetAgc(tag_HKD_DEVICE_INFO* dev, uint32_t mode, uint32_t gain) {
  g_agc_mode = mode;
  g_agc_gain = gain;
  if (settled_mode(mode)) write_settled(dev, mode);
  return 1;
}

void HfwVdec_MonitorAgc(tag_HKD_DEVICE_INFO* dev) {
  if (g_monitor_enable == 0 || (g_agc_mode != 1 && g_agc_mode != 2)) return;
  const uint32_t mode_status = hfw_reg_read(dev, HFW_VDEC_AGC_MODE_STATUS);
  const uint32_t mode = mode_status == HFW_VDEC_MODE_STATUS_NEUTRAL ? g_agc_mode : (mode_status >> 16) & 7u;
  const uint32_t g = relative_level(dev);
  const uint32_t control = hfw_reg_read(dev, HFW_VDEC_AGC_MODE_STATUS);
  if (!(control & 0x80000000u)) hfw_reg_write(dev, HFW_VDEC_AGC_MODE_STATUS, control | 0x80000000u);

  const uint32_t S = hfw_reg_read(dev, HFW_VDEC_AGC_STATUS);
  const uint32_t L = hfw_reg_read(dev, 0xA108);
  const uint32_t M = hfw_reg_read(dev, 0xA0F0);
  const uint32_t O = hfw_reg_read(dev, 0xA0B4);
  const uint32_t T = hfw_reg_read(dev, 0xAB20);
  const uint32_t U = hfw_reg_read(dev, 0xA858);
  const bool good = (L & 0x8u) && (M & 0x800u) && !(O & 0x80000000u) && !(U & 0x400u);
  const uint32_t s = S & 0x23u;

  if (settled_mode(mode)) {
    write_settled(dev, mode);
  } else if (mode == 1) {
    hfw_reg_write(dev, HFW_VDEC_AGC_CONTROL, 0x10000000u);
    hfw_reg_write(dev, HFW_VDEC_AGC_GAIN, 0x82430000u);
    hfw_reg_write(dev, HFW_VDEC_AGC_BOOST, (S & 3u) == 1 && good && g < HFW_VDEC_BOOST_LIMIT ? HFW_VDEC_BOOST_ON : 0);
    if (s == 0x22 && good && (T & 0x10000u)) {
      hfw_reg_write(dev, HFW_VDEC_AGC_LOOP, 0x1100);
      hfw_reg_write(dev, HFW_VDEC_AGC_FILTER, 0xF0001000u);
    } else if (s == 0x22 && good) {
      hfw_reg_write(dev, HFW_VDEC_AGC_LOOP, 0x1040);
      hfw_reg_write(dev, HFW_VDEC_AGC_FILTER, 0xF0002000u);
    } else {
      hfw_reg_write(dev, HFW_VDEC_AGC_LOOP, 7);
      hfw_reg_write(dev, HFW_VDEC_AGC_FILTER, 0xF0003000u);
    }
  } else if (mode == 2) {
    hfw_reg_write(dev, HFW_VDEC_AGC_GAIN, 0x82430000u);
    hfw_reg_write(dev, HFW_VDEC_AGC_CONTROL, 0x10000000u);
    hfw_reg_write(dev, HFW_VDEC_AGC_BOOST, (S & 3u) == 1 && g < HFW_VDEC_BOOST_LIMIT ? HFW_VDEC_BOOST_ON : 0);
    if (!(S & 0x2u)) {
      hfw_reg_write(dev, HFW_VDEC_AGC_LOOP, 7);
      hfw_reg_write(dev, HFW_VDEC_AGC_FILTER, 0xF0002000u);
      g_hold_flag = 0;
      g_hold_count = 0;
    } else if (s == 0x02) {
      hfw_reg_write(dev, HFW_VDEC_AGC_LOOP, g_hold_flag ? 0x1000u : 7u);
      hfw_reg_write(dev, HFW_VDEC_AGC_FILTER, 0xF0002000u);
    } else if (s == 0x22) {
      hfw_reg_write(dev, HFW_VDEC_AGC_LOOP, 0x1200);
      hfw_reg_write(dev, HFW_VDEC_AGC_FILTER, 0xF0002000u);
      if (!g_hold_flag) {
        if (g_hold_count < 6) ++g_hold_count;
        else g_hold_flag = 1;
      }
    }
  }
  // Modes 5 to 7: nothing further.
}
