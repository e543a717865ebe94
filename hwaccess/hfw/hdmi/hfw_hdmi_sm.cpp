// The HDMI receiver firmware's state machine: the system-status word, the
// receiver's interrupt events, the audio clock PLL's unlock clear and the
// heartbeat that brings an input from no clock to running picture and
// sound and supervises it.
#include "hwaccess/hfw/hdmi/hfw_hdmi.h"

namespace {

using Dev = tag_HKD_DEVICE_INFO;
using Inst = HFW_HDMI_INSTANCE;

// The settle time for the clock, the video and the audio alike. It is compared with sums of the
// elapsed values passed to the heartbeat, so these must be in the same unit.
constexpr uint32_t kSettleMs = 200;
// The limit for searchTime. It has to be exceeded, not just reached, before the search moves to
// another port or a clock without an event is accepted.
constexpr uint32_t kSearchMs = 500;
constexpr uint32_t kAcpLostMs = 600;
// Bounds the polling in HfwHDMI_ClearAcr_pll_unlock_Interrupt, so a status bit that keeps coming
// back cannot hold the caller there forever.
constexpr uint32_t kAcrPolls = 100;
// Indexed by port number and not in bit order: port 0 is 0x40, port 1 is 0x80 and port 2 is 0x20.
// Together they make up the mask 0xE0 that is used below to ask for any cable.
constexpr uint8_t kCableBit[HFW_HDMI_PORTS] = {0x40, 0x80, 0x20};  // SYS_STAT

// True once the audio has left its settle period. Events that disturb the audio send the machine
// back from these two states; in earlier states the settle period still lies ahead.
bool audio_states(const Inst& inst) {
  return inst.state == HFW_HDMI_STATE_AUDIO_UNMUTE || inst.state == HFW_HDMI_STATE_RUNNING;
}

// Restarts the settle period and marks the record as unconfirmed. If the machine stays in the
// running state, the cleared flag alone makes running() check the video again and report it.
void clear_video_progress(Inst& inst) {
  inst.videoTime = 0;
  inst.video.valid = 0;
}

void clear_audio_progress(Inst& inst) {
  inst.audioTime = 0;
  inst.audio.valid = 0;
}

// The receiver of the notification gets the address of a local variable, so that pointer is good
// just for the duration of the call.
void notify_event(Dev* dev, Inst& inst, uint32_t code, uint32_t value) {
  uint32_t data = value;
  hfw_hdmi_notify(dev, &inst, code, &data);
}

void mute_audio(Dev* dev, Inst& inst, uint32_t event) {
  // Audio that is already muted is neither written nor reported again, so several events in a row
  // lead to one notification. Bit 0x02 is the audio mute and bit 0x01, used by mute_video, the
  // video mute.
  if (hfw_hdmi_rd(dev, HDMI_MUTE_CTL) & 0x02) return;
  hfw_hdmi_set(dev, HDMI_MUTE_CTL, 0x02);
  notify_event(dev, inst, HFW_HDMI_NOTIFY_AUDIO_MUTED, event);
}

void mute_video(Dev* dev, Inst& inst, uint32_t event) {
  if (hfw_hdmi_rd(dev, HDMI_MUTE_CTL) & 0x01) return;
  hfw_hdmi_set(dev, HDMI_MUTE_CTL, 0x01);
  notify_event(dev, inst, HFW_HDMI_NOTIFY_VIDEO_MUTED, event);
}

// The audio is muted whatever it was and settles again.
void forced_audio_mute(Dev* dev, Inst& inst, uint32_t event) {
  hfw_hdmi_set(dev, HDMI_MUTE_CTL, 0x02);
  notify_event(dev, inst, HFW_HDMI_NOTIFY_AUDIO_MUTED, event);
  // Going back to the settle state is what brings the sound back later: audio_settle counts the
  // time from zero and audio_unmute then lifts the mute.
  inst.state = HFW_HDMI_STATE_AUDIO_SETTLE;
  clear_audio_progress(inst);
}

void forced_audio_mute_if_playing(Dev* dev, Inst& inst, uint32_t event) {
  if (audio_states(inst) && inst.audioEnabled) forced_audio_mute(dev, inst, event);
}

void report_status(Dev* dev, Inst& inst) {
  // The stored word is updated by the call itself, so a status is reported once for each change.
  // Clearing statusValid alone does not cause a report, because just the word is compared.
  if (fwHDMI_GetSystemStatus(dev, 0, &inst.status) == 1) {
    hfw_hdmi_notify(dev, &inst, HFW_HDMI_NOTIFY_SYSTEM_STATUS, &inst.status);
  }
}

void back_to_video_settle(Inst& inst) {
  // Relies on the numeric order of the state constants from audio settle to running. Earlier
  // states are left alone, since they still have the video settle period before them.
  if (inst.state >= HFW_HDMI_STATE_AUDIO_SETTLE && inst.state <= HFW_HDMI_STATE_RUNNING) {
    inst.state = HFW_HDMI_STATE_VIDEO_SETTLE;
  }
}

void report_video(Dev* dev, Inst& inst) {
  hfw_hdmi_notify(dev, &inst, HFW_HDMI_NOTIFY_VIDEO_INFO, &inst.video);
  // The packet is copied from the receiver right before it is reported, so the AVI notification
  // carries the current buffer and inst.aviPacket keeps it for the getter.
  hfw_hdmi_copy(dev, HFW_HDMI_AVI_BUFFER, inst.aviPacket, HFW_HDMI_AVI_BYTES);
  hfw_hdmi_notify(dev, &inst, HFW_HDMI_NOTIFY_AVI, inst.aviPacket);
}

// Sets bits 7, 6 and 2 of SYS_PWR_DWN3 and deselects the port. Afterwards no port is selected, so
// a caller has to finish with hfw_hdmi_enable_port, as both places in no_clock do.
void power_all_ports_down(Dev* dev) {
  hfw_hdmi_wr(dev, SYS_PWR_DWN3, static_cast<uint8_t>((hfw_hdmi_rd(dev, SYS_PWR_DWN3) & 0xFB) | 0xC4));
  hfw_hdmi_wr(dev, HDMI_PORT_SEL, 0);
}

// ---- Interrupt events ----------------------------------------------------------------------------

void on_sync_change(Dev* dev, Inst& inst) {
  clear_video_progress(inst);
  clear_audio_progress(inst);
  mute_audio(dev, inst, HFW_HDMI_EVENT_SCDT_CHANGE);
  mute_video(dev, inst, HFW_HDMI_EVENT_SCDT_CHANGE);
  const uint8_t s = hfw_hdmi_rd(dev, SYS_STAT);
  // Bit 0x01 is the sync and bit 0x02 the clock. With sync, bit 0x04 decides whether the video can
  // settle at once or the machine first waits in the clock state.
  if (s & 0x01) {
    hfw_hdmi_write_masks(dev, HFW_HDMI_SIGNAL_MASKS);
    if (s & 0x04) {
      fwHDMI_StartEqErrTimer(dev, 0);
      inst.state = HFW_HDMI_STATE_VIDEO_SETTLE;
      hfw_hdmi_clear(dev, INTR_MASK4, 0x80);
    } else {
      // Enables the interrupt whose handler, the VSYN_DETECT case, moves on to video settling and
      // clears this bit again. Without that event clock_found moves on after the settle time.
      hfw_hdmi_set(dev, INTR_MASK4, 0x80);
      inst.state = HFW_HDMI_STATE_CLOCK;
      inst.clockTime = 0;
    }
  } else if (s & 0x02) {
    inst.state = HFW_HDMI_STATE_CLOCK;
    inst.clockTime = 0;
  } else {
    // The search time restarts just when the state is entered. Repeated events without a clock
    // would otherwise keep pushing back the step to the next port.
    if (inst.state != HFW_HDMI_STATE_NO_CLOCK) inst.searchTime = 0;
    inst.state = HFW_HDMI_STATE_NO_CLOCK;
  }
  report_status(dev, inst);
}

void on_clock_change(Dev* dev, Inst& inst) {
  clear_video_progress(inst);
  clear_audio_progress(inst);
  inst.status.statusValid = 0;
  // Stays 0 until an audio event such as GOT_AUDIO or FS_CHANGE sets it again; until then
  // audio_settle and audio_unmute do not wait for sound.
  inst.audioPresent = 0;
  mute_audio(dev, inst, HFW_HDMI_EVENT_CKDT_CHANGE);
  mute_video(dev, inst, HFW_HDMI_EVENT_CKDT_CHANGE);
  // In power mode 2 the outputs are muted, but neither the state nor the power registers are
  // touched.
  if (inst.powerMode == 2) return;
  const uint8_t s = hfw_hdmi_rd(dev, SYS_STAT);
  if (s & 0x02) {
    hfw_hdmi_clear(dev, SYS_PWR_DWN3, 0x01);
    hfw_hdmi_wr(dev, SYS_PWR_DWN1, 0);
    inst.state = HFW_HDMI_STATE_CLOCK;
    inst.clockTime = 0;
    fwHDMI_StartEqLockTimer(dev, 0);
  } else {
    hfw_hdmi_write_masks(dev, HFW_HDMI_NO_SIGNAL_MASKS);
    if (inst.powerMode == 0) {
      // Has to come before the state is overwritten below, since it tests the state from before
      // the event.
      if (inst.state != HFW_HDMI_STATE_NO_CLOCK) inst.searchTime = 0;
      // Without bit 0x08 SYS_PWR_DWN1 is set to 1. With it the receiver is kept powered, so that a
      // returning clock can still be noticed.
      if (!(s & 0x08)) {
        hfw_hdmi_wr(dev, SYS_PWR_DWN1, 1);
      } else {
        hfw_hdmi_clear(dev, SYS_PWR_DWN3, 0x01);
        hfw_hdmi_wr(dev, SYS_PWR_DWN1, 0);
        hfw_hdmi_clear(dev, INTR_MASK1, 0x40);
      }
    }
    inst.state = HFW_HDMI_STATE_NO_CLOCK;
  }
  report_status(dev, inst);
}

// The clock, colour mode or depth changed while the input stayed connected. Both outputs are muted
// and a playing input goes back to video settling, but not to the search for a clock.
void on_format_change(Dev* dev, Inst& inst, uint32_t event) {
  fwHDMI_StartEqLockTimer(dev, 0);
  clear_video_progress(inst);
  clear_audio_progress(inst);
  inst.status.statusValid = 0;
  mute_audio(dev, inst, event);
  mute_video(dev, inst, event);
  hfw_hdmi_set(dev, INTR_MASK4, 0x80);
  back_to_video_settle(inst);
}

void on_packet(Dev* dev, Inst& inst, uint32_t event) {
  switch (event) {
    case HFW_HDMI_EVENT_NEW_ACP:
      // Each ACP packet restarts the loss timer of running(), even when its contents are not
      // reported again.
      inst.acpTime = 0;
      // Just the type in byte 1 is compared, so a repeated packet of the same type is neither
      // copied nor reported. After a loss running() sets the stored type to 0, and a returning
      // non-zero type is then reported again.
      if (hfw_hdmi_rd(dev, HFW_HDMI_ACP_BUFFER + 1) == inst.acpPacket[1]) return;
      hfw_hdmi_copy(dev, HFW_HDMI_ACP_BUFFER, inst.acpPacket, HFW_HDMI_PACKET_BYTES);
      hfw_hdmi_notify(dev, &inst, HFW_HDMI_NOTIFY_ACP, inst.acpPacket);
      return;
    case HFW_HDMI_EVENT_NEW_SPD:
      hfw_hdmi_copy(dev, HFW_HDMI_SPD_BUFFER, inst.spdPacket, HFW_HDMI_PACKET_BYTES);
      hfw_hdmi_notify(dev, &inst, HFW_HDMI_NOTIFY_SPD, inst.spdPacket);
      return;
    case HFW_HDMI_EVENT_NEW_UNRECOGNIZE: {
      uint8_t packet[HFW_HDMI_PACKET_BYTES];
      hfw_hdmi_copy(dev, HFW_HDMI_OTHER_BUFFER, packet, HFW_HDMI_PACKET_BYTES);
      if (packet[0] != 0x0A) return;  // not gamut metadata
      // The gamut record is reported whether or not its header was accepted, so a receiver of the
      // notification has to look at its valid field.
      fwHDMI_GetGamutInfo(dev, 0, &inst.gamut, packet);
      hfw_hdmi_notify(dev, &inst, HFW_HDMI_NOTIFY_GAMUT, &inst.gamut);
      return;
    }
    default: return;
  }
}

void handle_event(Dev* dev, Inst& inst, uint32_t event) {
  switch (event) {
    case HFW_HDMI_EVENT_SET_MUTE:
      clear_video_progress(inst);
      clear_audio_progress(inst);
      inst.status.statusValid = 0;
      mute_audio(dev, inst, event);
      hk_printk("Got AVmute video\n");
      // Written and reported even if the video was muted already, unlike mute_video. Afterwards
      // video_settle holds its time for as long as the source keeps its AV mute.
      hfw_hdmi_set(dev, HDMI_MUTE_CTL, 0x01);
      notify_event(dev, inst, HFW_HDMI_NOTIFY_VIDEO_MUTED, event);
      back_to_video_settle(inst);
      break;
    case HFW_HDMI_EVENT_UNPLUG:
      // Bit 0x08 of CHIP_CTL tells the two values written by no_clock apart: it is set in 0xED,
      // used without a cable, and clear in 0xE5. The power goes down just when the clock is gone
      // too.
      if (!(hfw_hdmi_rd(dev, SYS_STAT) & 0x02) && (hfw_hdmi_rd(dev, CHIP_CTL) & 0x08)) {
        hfw_hdmi_wr(dev, SYS_PWR_DWN1, 1);
        hfw_hdmi_write_masks(dev, HFW_HDMI_NO_SIGNAL_MASKS);
      }
      break;
    case HFW_HDMI_EVENT_PCLK_CHANGE:
    case HFW_HDMI_EVENT_VIDEO_COLORMODE_CHANGE:
    case HFW_HDMI_EVENT_VIDEO_COLORDEPTH_CHANGE: on_format_change(dev, inst, event); break;
    case HFW_HDMI_EVENT_SCDT_CHANGE: on_sync_change(dev, inst); break;
    case HFW_HDMI_EVENT_CKDT_CHANGE: on_clock_change(dev, inst); break;
    case HFW_HDMI_EVENT_HDMI_DVI:
      if (audio_states(inst) && inst.audioEnabled) {
        hfw_hdmi_set(dev, HDMI_MUTE_CTL, 0x02);
        // The audio settles again just if the input is now HDMI. The mute and its notification
        // happen in both cases.
        if (hfw_hdmi_rd(dev, HDMI_STAT) & 0x01) inst.state = HFW_HDMI_STATE_AUDIO_SETTLE;
        notify_event(dev, inst, HFW_HDMI_NOTIFY_AUDIO_MUTED, event);
      }
      clear_audio_progress(inst);
      report_status(dev, inst);
      break;
    case HFW_HDMI_EVENT_FS_CHANGE:
    case HFW_HDMI_EVENT_AUDIOMODE_CHANGE:
    case HFW_HDMI_EVENT_AUDIO_N_CHANGE:
    case HFW_HDMI_EVENT_B_CHANGE:
      clear_audio_progress(inst);
      inst.audioPresent = 1;
      forced_audio_mute_if_playing(dev, inst, event);
      break;
    case HFW_HDMI_EVENT_AAC_DONE:
      // Acts just when the mute bit is already set. The handler then does not mute by itself; it
      // reports the mute and starts the settle period that will end it.
      if (!(hfw_hdmi_rd(dev, HDMI_MUTE_CTL) & 0x02)) break;
      notify_event(dev, inst, HFW_HDMI_NOTIFY_AUDIO_MUTED, event);
      if (audio_states(inst) && (hfw_hdmi_rd(dev, HDMI_STAT) & 0x01)) {
        inst.state = HFW_HDMI_STATE_AUDIO_SETTLE;
        clear_audio_progress(inst);
      }
      break;
    case HFW_HDMI_EVENT_SPDIF_ERROR: hfw_hdmi_clear(dev, INTR_MASK2, 0x08); break;
    case HFW_HDMI_EVENT_AUDIO_PLL_UNLOCK:
      HfwHDMI_ClearAcr_pll_unlock_Interrupt(dev, &inst);
      clear_audio_progress(inst);
      forced_audio_mute_if_playing(dev, inst, event);
      break;
    case HFW_HDMI_EVENT_AUDIO_FIFO_UNDER:
    case HFW_HDMI_EVENT_AUDIO_FIFO_OVER:
      forced_audio_mute_if_playing(dev, inst, event);
      hfw_hdmi_eq_step(dev, 0);
      HfwHDMI_DebugRst(dev, 0, 6);
      // The value tells the FIFO errors apart: 0 and 1 are overflow and underflow of the audio, 2
      // and 3 those of the video further down.
      notify_event(dev, inst, HFW_HDMI_NOTIFY_FIFO_ERROR, event == HFW_HDMI_EVENT_AUDIO_FIFO_UNDER ? 1 : 0);
      hfw_hdmi_clear(dev, INTR_MASK5, 0x04);
      // Replaces the whole mask and not single bits. 0x39 includes bit 0x08, the PLL unlock
      // interrupt that is otherwise enabled again by the heartbeat.
      hfw_hdmi_wr(dev, INTR_MASK3, 0x39);
      break;
    case HFW_HDMI_EVENT_POLARITY_CHANGE:
    // Nothing is muted here. The cleared flag makes running() compare the video once more and
    // report it when the reading matches the stored format.
    case HFW_HDMI_EVENT_NEW_AVI: inst.video.valid = 0; break;
    case HFW_HDMI_EVENT_VSYN_DETECT: {
      const uint8_t s = hfw_hdmi_rd(dev, SYS_STAT);
      // All four low status bits must be set before the clock state is cut short. The interrupt
      // bit below is cleared in either case.
      if (inst.state == HFW_HDMI_STATE_CLOCK && (s & 0x0F) == 0x0F) {
        inst.state = HFW_HDMI_STATE_VIDEO_SETTLE;
        clear_video_progress(inst);
        clear_audio_progress(inst);
        if (s & 0xE0) fwHDMI_StartEqErrTimer(dev, 0);
      }
      hfw_hdmi_clear(dev, INTR_MASK4, 0x80);
      break;
    }
    case HFW_HDMI_EVENT_GOT_AUDIO:
      inst.audioPresent = 1;
      // Gives newly arrived audio a full settle period; audio_unmute also checks this time and
      // sends the machine back if it is too short.
      inst.audioTime = 0;
      hfw_hdmi_clear(dev, INTR_MASK5, 0x01);
      if (audio_states(inst) && inst.audioEnabled) inst.state = HFW_HDMI_STATE_AUDIO_SETTLE;
      break;
    case HFW_HDMI_EVENT_NO_AVI: hfw_hdmi_clear(dev, INTR_MASK5, 0x02); break;
    case HFW_HDMI_EVENT_VFIFO_UNDERFLOW:
    case HFW_HDMI_EVENT_VFIFO_OVERFLOW:
      mute_audio(dev, inst, event);
      mute_video(dev, inst, event);
      // A video FIFO error goes back further than a format change, to the clock state, so the
      // clock, the video and the audio all settle again.
      inst.state = HFW_HDMI_STATE_CLOCK;
      inst.clockTime = 0;
      clear_video_progress(inst);
      clear_audio_progress(inst);
      hfw_hdmi_eq_step(dev, 0);
      notify_event(dev, inst, HFW_HDMI_NOTIFY_FIFO_ERROR, event == HFW_HDMI_EVENT_VFIFO_UNDERFLOW ? 3 : 2);
      break;
    case HFW_HDMI_EVENT_NEW_ACP:
    case HFW_HDMI_EVENT_NEW_SPD:
    case HFW_HDMI_EVENT_NEW_UNRECOGNIZE: on_packet(dev, inst, event); break;
    case HFW_HDMI_EVENT_NEW_AUDIO: inst.audio.valid = 0; break;
    default: break;
  }
}

// ---- Heartbeat ----------------------------------------------------------------------------------------

void clock_check(Dev* dev, Inst& inst, uint8_t s) {
  // Picks up a clock that is present although no event moved the state. Since searchTime must
  // exceed 500, heartbeats of 100 accept it on the sixth.
  if (inst.searchTime > kSearchMs && (s & 0x02)) {
    inst.state = HFW_HDMI_STATE_CLOCK;
    inst.clockTime = 0;
    inst.searchTime = 0;
    hfw_hdmi_wr(dev, SYS_PWR_DWN1, 0);
  }
  report_status(dev, inst);
}

// The port after the selection `sel` in the automatic search.
uint32_t next_port(uint8_t sel) {
  // Bits 0x10 and 0x20 stand for ports 0 and 1, so the search runs 0, 1, 2 and back to 0. No
  // selection at all also starts at port 0.
  if (sel & 0x10) return 1;
  if (sel & 0x20) return 2;
  return 0;
}

void no_clock(Dev* dev, Inst& inst, uint32_t e) {
  hfw_hdmi_wr(dev, TMDS_PLL_CTL_1, 0xE0);
  if (inst.powerMode == 2) return;
  inst.searchTime += e;
  const uint8_t s = hfw_hdmi_rd(dev, SYS_STAT);
  // Read before power_all_ports_down sets the register to 0; read later, next_port would return
  // port 0 each time.
  const uint8_t old_sel = hfw_hdmi_rd(dev, HDMI_PORT_SEL);
  // Also taken before CHIP_CTL is rewritten below, so the interrupt bit set from it follows the
  // cable state found on the previous pass.
  const bool c = hfw_hdmi_rd(dev, CHIP_CTL) & 0x08;
  if (s & 0x08) {
    hfw_hdmi_wr(dev, TMDS_MANU_CTL, 0x0F);
    HFW_HDMI_WAIT(dev, 10);
    hfw_hdmi_wr(dev, TMDS_MANU_CTL, 9);
    HFW_HDMI_WAIT(dev, 5000);
    hfw_hdmi_wr(dev, TMDS_MANU_CTL, 0);
    HFW_HDMI_WAIT(dev, 10000);
  }
  if (c) {
    hfw_hdmi_clear(dev, INTR_MASK1, 0x04);
  } else {
    hfw_hdmi_set(dev, INTR_MASK1, 0x04);
  }

  if (inst.portMode >= 1 && inst.portMode <= 4) {
    // Modes 1 to 3 stand for the fixed ports 0 to 2. Mode 4 has no cable bit, and the range test
    // in front keeps the table from being read past its end.
    const bool cable = inst.portMode <= 3 && (s & kCableBit[inst.portMode - 1]);
    fwHDMI_StopEqLockTimer(dev, 0);
    if (cable) {
      fwHDMI_StartEqLockTimer(dev, 0);
      hfw_hdmi_wr(dev, CHIP_CTL, 0xE5);
    } else {
      hfw_hdmi_wr(dev, CHIP_CTL, 0xED);
    }
    clock_check(dev, inst, s);
    return;
  }

  if (!(s & 0xE0)) {
    hfw_hdmi_wr(dev, CHIP_CTL, 0xED);
    if (!(s & 0x02)) {
      // The current port gets its time first. After that the next port is powered, and the search
      // time starts at zero for it.
      if (inst.searchTime <= kSearchMs) {
        report_status(dev, inst);
        return;
      }
      inst.searchTime = 0;
      power_all_ports_down(dev);
      const uint32_t port = next_port(old_sel);
      // A port with automatic equalizing starts from its saved setting again. This has to precede
      // fwHDMI_SetEqualizer, which is called for the same port next.
      if (inst.eqAuto[port] == 1) inst.eqIndex[port] = inst.eqSaved[port];
      fwHDMI_SetEqualizer(dev, 0, 0, port);
      fwHDMI_StopEqLockTimer(dev, 0);
      hfw_hdmi_enable_port(dev, port);
    }
    clock_check(dev, inst, s);
    return;
  }

  hfw_hdmi_wr(dev, CHIP_CTL, 0xE5);
  hfw_hdmi_wr(dev, SYS_PWR_DWN1, 0);
  // With this bit set the present selection is kept and just the clock is awaited. Otherwise the
  // code below switches to a port that has a cable.
  if (s & 0x08) {
    clock_check(dev, inst, s);
    return;
  }
  power_all_ports_down(dev);
  // Takes the lowest port number with a cable: a status of 0xA0 has no 0x40 but has 0x80, which
  // gives port 1. The search ends within the table because one of the 0xE0 bits is known to be set
  // here.
  uint32_t port = 0;
  while (port < HFW_HDMI_PORTS && !(s & kCableBit[port])) ++port;
  fwHDMI_SetEqualizer(dev, 0, 0, port);
  fwHDMI_StopEqLockTimer(dev, 0);
  fwHDMI_StartEqLockTimer(dev, 0);
  hfw_hdmi_enable_port(dev, port);
  inst.searchTime = 0;
  report_status(dev, inst);
}

void clock_found(Dev* dev, Inst& inst, uint32_t e) {
  inst.clockTime += e;
  const uint8_t s = hfw_hdmi_rd(dev, SYS_STAT);
  // A clock without sync is not enough to stay here. If on_sync_change entered this state with bit
  // 0x02 alone, the next heartbeat returns to the search unless sync has appeared.
  if (!(s & 0x01)) {
    inst.state = HFW_HDMI_STATE_NO_CLOCK;
    inst.clockTime = 0;
    inst.searchTime = 0;
    return;
  }
  // Either the settle time has passed or bit 0x04 shows that there is no need to wait for it.
  if (inst.clockTime >= kSettleMs || (s & 0x04)) {
    fwHDMI_StartEqErrTimer(dev, 0);
    inst.state = HFW_HDMI_STATE_VIDEO_SETTLE;
    inst.clockTime = 0;
    clear_video_progress(inst);
    hfw_hdmi_clear(dev, INTR_MASK4, 0x80);
  }
}

void video_settle(Dev* dev, Inst& inst, uint32_t e) {
  fwHDMI_CheckEqErrCount(dev, 0, e);
  if (hfw_hdmi_rd(dev, HDMI_STAT) & 0x04) return;  // the source's AV mute holds the video
  // Not reached during the source's AV mute, so the time stands still and goes on from the same
  // value afterwards.
  inst.videoTime += e;
  if (inst.videoTime >= kSettleMs) {
    // The picture is released when this reading equals the one taken a heartbeat earlier. A
    // changed format restarts videoTime and with it the whole settle period, while an invalid
    // reading is tried again on the next heartbeat.
    if (fwHDMI_CheckVideo(dev, 0, &inst) != 1) return;
    report_status(dev, inst);
    // With the video disabled the machine stays in this state and the mute remains, so enabling it
    // later takes effect on a following heartbeat.
    if (!inst.videoEnabled) return;
    hfw_hdmi_clear(dev, HDMI_MUTE_CTL, 0x01);
    hfw_hdmi_set(dev, INTR_MASK4, 0x40);
    report_video(dev, inst);
    // 0x040 marks an HDMI input in the status word, which report_status has just refreshed. Other
    // inputs skip the audio settle period and pass through audio_unmute with the sound left muted.
    if ((inst.status.status & 0x040) && inst.audioEnabled) {
      inst.state = HFW_HDMI_STATE_AUDIO_SETTLE;
      clear_audio_progress(inst);
    } else {
      inst.state = HFW_HDMI_STATE_AUDIO_UNMUTE;
    }
  } else if (inst.videoTime + e >= kSettleMs) {
    fwHDMI_GetVideoInfo(dev, 0, &inst.video);
    if (!inst.video.valid) inst.videoTime -= e;  // the check waits for a valid reading
  }
}

void audio_settle(Dev* dev, Inst& inst, uint32_t e) {
  fwHDMI_CheckEqErrCount(dev, 0, e);
  inst.audioTime += e;
  // Without audio or with audio disabled there is nothing to wait for, so the machine moves on at
  // once and audio_unmute leaves the mute in place.
  if (!inst.audioPresent || !inst.audioEnabled || inst.audioTime >= kSettleMs) {
    inst.state = HFW_HDMI_STATE_AUDIO_UNMUTE;
  } else if (inst.audioTime + e >= kSettleMs) {
    fwHDMI_GetAudioInfo(dev, 0, &inst.audio);
  }
}

void audio_unmute(Dev* dev, Inst& inst) {
  if ((inst.status.status & 0x040) && inst.audioPresent && inst.audioEnabled) {
    // The audio may have appeared after audio_settle had given up waiting. Its time is then still
    // short, and the machine goes back to let it settle.
    if (inst.audioTime < kSettleMs) {
      inst.state = HFW_HDMI_STATE_AUDIO_SETTLE;
      return;
    }
    hfw_hdmi_clear(dev, HDMI_MUTE_CTL, 0x02);
    // The mute bit is read back because it may not have let go. The PLL unlock is then cleared and
    // the unmute tried once more, without a further check.
    if (hfw_hdmi_rd(dev, HDMI_MUTE_CTL) & 0x02) {
      HfwHDMI_ClearAcr_pll_unlock_Interrupt(dev, &inst);
      hfw_hdmi_clear(dev, HDMI_MUTE_CTL, 0x02);
    }
    // Makes running() read the audio afresh and report it together with its InfoFrame.
    inst.audio.valid = 0;
  }
  inst.state = HFW_HDMI_STATE_RUNNING;
}

void running(Dev* dev, Inst& inst, uint32_t e) {
  fwHDMI_CheckEqErrCount(dev, 0, e);
  if (inst.videoEnabled && !inst.video.valid && fwHDMI_CheckVideo(dev, 0, &inst) == 1) {
    // A new format is reported after two equal readings one heartbeat apart.
    inst.video.valid = 1;
    report_video(dev, inst);
  }
  // An invalid reading leaves the flag at 0, so this is repeated on each heartbeat until a valid
  // record can be reported.
  if ((inst.status.status & 0x040) && inst.audioPresent && inst.audioEnabled && !inst.audio.valid) {
    fwHDMI_GetAudioInfo(dev, 0, &inst.audio);
    if (inst.audio.valid) {
      hfw_hdmi_notify(dev, &inst, HFW_HDMI_NOTIFY_AUDIO_INFO, &inst.audio);
      hfw_hdmi_copy(dev, HFW_HDMI_AUDIO_BUFFER, inst.audioInfoFrame, HFW_HDMI_AUDIO_INFOFRAME_BYTES);
      hfw_hdmi_notify(dev, &inst, HFW_HDMI_NOTIFY_AUDIO_INFOFRAME, inst.audioInfoFrame);
    }
  }
  inst.acpTime += e;
  // Clearing the stored type makes the loss be reported once, and it also lets on_packet report
  // the same type again when it returns.
  if (inst.acpTime >= kAcpLostMs && inst.acpPacket[1] != 0) {
    inst.acpPacket[1] = 0;
    hfw_hdmi_notify(dev, &inst, HFW_HDMI_NOTIFY_ACP_LOST, nullptr);
  }
}

}  // namespace

// Returns 1 when the word changed and 0 when it did not, next to the error codes, so report_status
// compares with 1 and not with non-zero. The caller's record serves as the old value and is
// overwritten.
int fwHDMI_GetSystemStatus(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_SYSTEM_STATUS* status) {
  if (!dev || !status) return HFW_HDMI_NULL_POINTER;
  if (instance > 1) return HFW_HDMI_BAD_INSTANCE;
  if (instance == 1) return HFW_HDMI_NOT_SERVED;
  const Inst& inst = g_HFW_HDMI_INSTANCE[0];
  if (!inst.initialised) return HFW_HDMI_NOT_INITIALISED;
  const uint8_t s = hfw_hdmi_rd(dev, SYS_STAT);
  const uint8_t sel = hfw_hdmi_rd(dev, HDMI_PORT_SEL);
  const uint8_t hs = hfw_hdmi_rd(dev, HDMI_STAT);
  uint32_t w = s & 0x03u;
  if ((s & 0x04) || inst.state >= HFW_HDMI_STATE_VIDEO_SETTLE) w |= 0x004;
  // With a clock the word names the selected port; without one it names each port that has a
  // cable, so several of these bits can then be set together.
  if (s & 0x02) {
    if (sel & 0x01) {
      w |= 0x008;
    } else if (sel & 0x02) {
      w |= 0x010;
    } else if (sel & 0x04) {
      w |= 0x100;
    }
  } else {
    if (s & 0x40) w |= 0x008;
    if (s & 0x80) w |= 0x010;
    if (s & 0x20) w |= 0x100;
  }
  if (s & 0xE0) w |= 0x020;
  // HDMI (0x040) or DVI (0x080) is decided just with both clock and sync. SYS_STAT 0x47 with port
  // bit 0x01 selected and HDMI gives 0x03 + 0x04 + 0x08 + 0x20 + 0x40 = 0x6F.
  if ((s & 0x03) == 0x03) w |= (hs & 0x01) ? 0x040 : 0x080;
  // A clock without a cable and without video is reported as nothing connected.
  if ((w & 0x002) && !(w & 0x020) && !(w & 0x004)) w = 0;
  const int changed = w != status->status ? 1 : 0;
  status->status = w;
  status->statusValid = 1;
  return changed;
}

int HfwHDMI_ISRHandler(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint32_t event) {
  if (int r = hfw_hdmi_check(dev, instance)) return r;
  Inst& inst = g_HFW_HDMI_INSTANCE[instance];
  if (!(hfw_hdmi_rd(dev, SYS_STAT) & 0x01)) {
    // Keeps just bits 0x47 of the mask while there is no sync. This has to come before the event
    // is handled, because handlers such as on_format_change set bit 0x80 again.
    hfw_hdmi_wr(dev, INTR_MASK4, static_cast<uint8_t>(hfw_hdmi_rd(dev, INTR_MASK4) & 0x47));
  }
  handle_event(dev, inst, event);
  return HFW_HDMI_OK;
}

int HfwHDMI_ClearAcr_pll_unlock_Interrupt(tag_HKD_DEVICE_INFO* dev, HFW_HDMI_INSTANCE* inst) {
  if (!dev || !inst) return 1;
  // The interrupt is switched off before the PLL is reset and stays off until the next heartbeat
  // sees acrUnmaskPending, so the reset cannot raise it again in between.
  hfw_hdmi_clear(dev, INTR_MASK3, 0x08);
  hfw_hdmi_set(dev, ACR_PLL_DBG2, 0x01);
  hfw_hdmi_set(dev, SYS_PWR_DWN3, 0x20);
  HFW_HDMI_WAIT(dev, 1000);
  hfw_hdmi_clear(dev, ACR_PLL_DBG2, 0x01);
  hfw_hdmi_clear(dev, SYS_PWR_DWN3, 0x20);
  uint8_t acr[3];
  hfw_hdmi_copy(dev, ACR_CTS_HW_VAL1, acr, 3);  // read as the core expects; the values are not used
  hfw_hdmi_copy(dev, ACR_N_HW_VAL1, acr, 3);
  inst->acrClearCount = 0;
  do {
    HFW_HDMI_WAIT(dev, 10);
    ++inst->acrClearCount;
    // Writing the bit acknowledges the interrupt. It is then read back, and the loop repeats while
    // it returns, with the number of tries left in acrClearCount.
    hfw_hdmi_wr(dev, INTR_STAT3, 0x08);
  } while ((hfw_hdmi_rd(dev, INTR_STAT3) & 0x08) && inst->acrClearCount < kAcrPolls);
  inst->acrUnmaskPending = 1;
  return 1;
}

int HfwHDMI_HeartBeat(tag_HKD_DEVICE_INFO* dev, uint32_t elapsed) {
  if (!dev) return HFW_HDMI_NULL_POINTER;
  Inst& inst = g_HFW_HDMI_INSTANCE[0];
  if (!inst.initialised) return HFW_HDMI_OK;
  // Done before the state's handler runs. If audio_unmute clears the PLL in this same call, the
  // interrupt therefore comes back one heartbeat later and not at once.
  if (inst.acrUnmaskPending == 1) {
    hfw_hdmi_set(dev, INTR_MASK3, 0x08);
    inst.acrUnmaskPending = 0;
  }
  if (inst.state != 1) fwHDMI_CheckEqLockTimer(dev, 0, elapsed);
  // One handler runs for each call, so a state set inside a handler takes effect with the next
  // heartbeat. This also puts the two video readings of video_settle a heartbeat apart.
  switch (inst.state) {
    case HFW_HDMI_STATE_NO_CLOCK: no_clock(dev, inst, elapsed); break;
    case HFW_HDMI_STATE_CLOCK: clock_found(dev, inst, elapsed); break;
    case HFW_HDMI_STATE_VIDEO_SETTLE: video_settle(dev, inst, elapsed); break;
    case HFW_HDMI_STATE_AUDIO_SETTLE: audio_settle(dev, inst, elapsed); break;
    case HFW_HDMI_STATE_AUDIO_UNMUTE: audio_unmute(dev, inst); break;
    case HFW_HDMI_STATE_RUNNING: running(dev, inst, elapsed); break;
    default: break;
  }
  return HFW_HDMI_OK;
}
