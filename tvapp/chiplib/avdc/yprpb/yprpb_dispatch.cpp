// The component/VGA module's host-command dispatcher, its init, the simple
// register commands, the periodic service and the tuning notification.
#include <cstring>

#include "tvapp/chiplib/avdc/yprpb/yprpb.h"
#include "tvapp/chiplib/avdc/yprpb/yprpb_internal.h"

using namespace vdec;

namespace yprpb {

// Takes host commands as frames of a code and up to four parameters, copies the parameters into
// the module state, and then either writes chip registers directly or passes the state to a
// handler that reads its inputs from there. Init has to come first: it clears the state and sets
// opened, and until then the other served codes are refused. Get commands answer in the same
// frame. While the engine runs, the service tests the lock between commands and reports a change
// once. This variable paces that service; it lies outside the module state, so Init does not reset
// it.
uint32_t lastServiceMs = 0;

namespace {

constexpr uint32_t kServicePeriodMs = 20;
constexpr uint32_t kDefaultSampleRate = 108200000;
constexpr uint32_t kHdSampleRate = 162300000;  // standards 42-44
constexpr uint32_t kInitBlueColour = 0x1B2F806B;
constexpr uint16_t kInitAlignSet6[14] = {37, 38, 38, 38, 38, 38, 38, 38, 38, 38, 38, 38, 38, 38};

// Both running states count here, for the status command and the service. Auto detection and the
// line-total codes are stricter and accept kYprpbRunning alone.
bool Running(const HfwYprpbState* s) {
  return s->engineState == kYprpbRunning || s->engineState == kYprpbRunningNoStandard;
}

// Must stay in step with the switch in Dispatch: a code missing here is answered as unknown even
// if Dispatch has a case for it. The list is checked before the open guard, so an unknown code
// gets the same answer before and after init.
bool Served(uint32_t code) {
  switch (code) {
    case HFW_VDEC_CMD_INIT:
    case HFW_VDEC_CMD_CLOSE:
    case HFW_VDEC_CMD_SET_CONNECTOR:
    case HFW_VDEC_CMD_GET_CONNECTOR:
    case HFW_VDEC_CMD_SET_STANDARD:
    case HFW_VDEC_CMD_GET_STANDARD:
    case HFW_VDEC_CMD_START:
    case HFW_VDEC_CMD_STOP:
    case HFW_VDEC_CMD_SET_BRIGHTNESS:
    case HFW_VDEC_CMD_GET_BRIGHTNESS:
    case HFW_VDEC_CMD_SET_CONTRAST:
    case HFW_VDEC_CMD_GET_CONTRAST:
    case HFW_VDEC_CMD_SET_CRCB_GAINS:
    case HFW_VDEC_CMD_GET_CRCB_GAINS:
    case HFW_VDEC_CMD_SET_CRCB_OFFSETS:
    case HFW_VDEC_CMD_GET_CRCB_OFFSETS:
    case HFW_VDEC_CMD_SET_CONTRAST_REG:
    case HFW_VDEC_CMD_GET_CONTRAST_REG:
    case HFW_VDEC_CMD_SET_BRIGHTNESS_REG:
    case HFW_VDEC_CMD_GET_BRIGHTNESS_REG:
    case HFW_VDEC_CMD_GET_SIGNAL_STATUS:
    case HFW_VDEC_CMD_SET_REG_8914:
    case HFW_VDEC_CMD_GET_REG_8914:
    case HFW_VDEC_CMD_SET_H_POSITION:
    case HFW_VDEC_CMD_GET_H_POSITION:
    case HFW_VDEC_CMD_SET_OUTPUT_WIDTH:
    case HFW_VDEC_CMD_GET_OUTPUT_WIDTH:
    case HFW_VDEC_CMD_SET_BLUE_SWITCH_MODE:
    case HFW_VDEC_CMD_GET_BLUE_SWITCH_MODE:
    case HFW_VDEC_CMD_SET_ADC_SAMPLE_RATE:
    case HFW_VDEC_CMD_GET_ADC_SAMPLE_RATE:
    case HFW_VDEC_CMD_SET_REGISTER:
    case HFW_VDEC_CMD_GET_REGISTER:
    case HFW_VDEC_CMD_AUTO_DETECTION:
    case HFW_VDEC_CMD_SET_REG_8B1C:
    case HFW_VDEC_CMD_GET_REG_8B1C:
    case HFW_VDEC_CMD_SET_REG_8A08_8A1C:
    case HFW_VDEC_CMD_GET_REG_8A08_8A1C:
    case HFW_VDEC_CMD_SET_STANDARD_HTOTAL:
    case HFW_VDEC_CMD_GET_STANDARD_HTOTAL:
    case HFW_VDEC_CMD_SET_STANDARD_USER:
    case HFW_VDEC_CMD_SAVE_STANDARD_TABLE: return true;
    default: return false;
  }
}

// Needs no open module and may be repeated; each run discards everything the host had set. The
// answer is that of the coefficient load at the end, by which time opened is already set.
uint32_t Init(HfwVdecContext* context, HfwYprpbState* s) {
  std::memset(s, 0, sizeof *s);
  WriteField(kRegControl, 16, 16, 1);
  s->connector = kYprpbConnectorNone;
  // Channel numbers split as group c / 5 and input c % 5, so 5, 10 and 15 are input 0 of groups 1,
  // 2 and 3.
  s->adcInput[0] = 5;
  s->adcInput[1] = 10;
  s->adcInput[2] = 15;
  s->blueColour = kInitBlueColour;
  s->relockEnable = 1;
  // Slots are indexed from the first component standard, 27: standard 41 lands in slot 14 with the
  // default rate, and 42 in slot 15 with the higher one.
  for (uint32_t n = kYprpbFirstComponent; n <= kYprpbLastSlotStandard; ++n) {
    s->standardSampleRate[n - kYprpbFirstComponent] = n >= 42 ? kHdSampleRate : kDefaultSampleRate;
  }
  uint32_t count = 0;
  const RegPair* pairs = ResetPairs(&count);
  // Written in table order and before the picture defaults and the colour fill, so where they
  // touch the same register the later values stand.
  for (uint32_t i = 0; i < count; ++i) Write(pairs[i].reg, pairs[i].value);
  ApplyPictureDefaults(s);
  ApplyColourFill(s);
  s->opened = 1;
  uint16_t set6[14];
  // The call gets a local copy, so the constant table stays intact whatever happens to the buffer.
  std::memcpy(set6, kInitAlignSet6, sizeof set6);
  return HfwYprpb_SetAlignCoef(context, 6, set6, 14);
}

// Leaves the reset register at 1, unlike PulseReset, which returns it to 0. Clearing reportedLock
// makes a lock found after the next start count as a change again. opened is kept, so a start
// after a close needs no new init.
uint32_t Stop(HfwYprpbState* s) {
  Write(kRegReset, 1);
  s->engineState = kYprpbStopped;
  s->reportedLock = 0;
  return HFW_YPRPB_OK;
}

// Codes 99 and 100 need the graphics standard running.
bool HtotalAllowed(const HfwYprpbState* s) { return s->engineState == kYprpbRunning && s->standard == kYprpbGraphics; }

// Setters mostly store their parameters before the handler checks them, so a refused command can
// still leave the state changed. Getters overwrite only the parameters they answer in.
uint32_t Dispatch(HfwVdecContext* context, HfwYprpbState* s, HfwVdecHostCmd* f) {
  switch (f->cmd) {
    case HFW_VDEC_CMD_CLOSE:
    case HFW_VDEC_CMD_STOP: return Stop(s);
    case HFW_VDEC_CMD_SET_CONNECTOR:
      s->connector = f->param1;
      s->adcInput[0] = f->param2;
      s->adcInput[1] = f->param3;
      s->adcInput[2] = f->param4;
      return HfwYprpb_SetConnector(context, s);
    case HFW_VDEC_CMD_GET_CONNECTOR:
      f->param1 = s->connector;
      f->param2 = s->adcInput[0];
      f->param3 = s->adcInput[1];
      f->param4 = s->adcInput[2];
      return HFW_YPRPB_OK;
    case HFW_VDEC_CMD_SET_STANDARD:
      // Only a change of standard resets the picture; sending the same standard again keeps the
      // host's brightness, contrast and gains.
      if (f->param1 != s->standard) {
        s->standard = f->param1;
        ApplyPictureDefaults(s);
      }
      // Comes after the new standard and its picture defaults are in place, so a refusal keeps
      // those, while graphicsMode and the programmed timing stay as they were.
      if (s->standard == kYprpbGraphics && f->param2 == 0) return HFW_YPRPB_ERR_REFUSED;
      s->graphicsMode = f->param2;
      return HfwYprpb_SetStandard(context, s);
    case HFW_VDEC_CMD_GET_STANDARD:
      // Answers the active standard, which differs from the requested one after a refused set.
      f->param1 = s->activeStandard;
      f->param2 = s->graphicsMode;
      return HFW_YPRPB_OK;
    case HFW_VDEC_CMD_START: return HfwYprpb_Start(context, s);
    case HFW_VDEC_CMD_SET_BRIGHTNESS:
      s->brightness = f->param1;
      ApplyBrightness(s);
      return HFW_YPRPB_OK;
    case HFW_VDEC_CMD_GET_BRIGHTNESS: f->param1 = ReadBrightness(s); return HFW_YPRPB_OK;
    case HFW_VDEC_CMD_SET_CONTRAST:
      s->contrast = f->param1;
      ApplyContrast(s);
      return HFW_YPRPB_OK;
    // Worked back from the register, so rounding shows: a graphics contrast of 128 reads back as
    // 127.
    case HFW_VDEC_CMD_GET_CONTRAST: f->param1 = ReadContrast(s); return HFW_YPRPB_OK;
    case HFW_VDEC_CMD_SET_CRCB_GAINS:
      s->crGain = f->param1;
      s->cbGain = f->param2;
      ApplyCrCbGains(s->crGain, s->cbGain);
      return HFW_YPRPB_OK;
    case HFW_VDEC_CMD_GET_CRCB_GAINS: {
      // Cr sits in the upper field and Cb in the lower: 0x02AB0155 answers 0x2AB and 0x155.
      // Setting the contrast rewrites this register, so the answer need not match the gains last
      // sent.
      const uint32_t v = Read(0x8A8C);
      f->param1 = Field(v, 16, 25);
      f->param2 = Field(v, 0, 9);
      return HFW_YPRPB_OK;
    }
    case HFW_VDEC_CMD_SET_CRCB_OFFSETS:
      s->crOffset = f->param1;
      s->cbOffset = f->param2;
      // Only twelve bits are replaced, because bits 28-29 of both registers belong to the mode
      // fields set by SET_REG_8A08_8A1C.
      WriteField(0x8A18, 0, 11, s->crOffset);
      WriteField(0x8A1C, 0, 11, s->cbOffset);
      return HFW_YPRPB_OK;
    case HFW_VDEC_CMD_GET_CRCB_OFFSETS:
      f->param1 = ReadField(0x8A18, 0, 11);
      f->param2 = ReadField(0x8A1C, 0, 11);
      return HFW_YPRPB_OK;
    case HFW_VDEC_CMD_SET_CONTRAST_REG:
    case HFW_VDEC_CMD_SET_BRIGHTNESS_REG: {
      // The two codes differ only in register and state field. The low twelve bits go into both
      // halves: 0x9876 becomes 0x876 in bits 0-11 and again in 16-27, with the bits between kept.
      // The scaled contrast and brightness in the state are not updated.
      const bool contrast = f->cmd == HFW_VDEC_CMD_SET_CONTRAST_REG;
      (contrast ? s->contrastRaw : s->brightnessRaw) = f->param1;
      uint32_t v = Read(contrast ? 0x8A0C : 0x8A08);
      v = WithField(v, 0, 11, f->param1);
      v = WithField(v, 16, 27, f->param1);
      Write(contrast ? 0x8A0C : 0x8A08, v);
      return HFW_YPRPB_OK;
    }
    case HFW_VDEC_CMD_GET_CONTRAST_REG: f->param1 = ReadField(0x8A0C, 0, 11); return HFW_YPRPB_OK;
    case HFW_VDEC_CMD_GET_BRIGHTNESS_REG: f->param1 = ReadField(0x8A08, 0, 11); return HFW_YPRPB_OK;
    case HFW_VDEC_CMD_GET_SIGNAL_STATUS:
      if (!Running(s)) {
        // Without a running engine the lock test is skipped and param2 keeps what the caller put
        // there.
        f->param1 = 0;
        return HFW_YPRPB_OK;
      }
      // Refreshes locked but not reportedLock, so a change first seen here is still reported by
      // the service.
      GetLock(s);
      f->param1 = s->locked;
      f->param2 = static_cast<uint32_t>(s->engineState);
      return HFW_YPRPB_OK;
    case HFW_VDEC_CMD_SET_REG_8914: {
      s->filterA = f->param1;
      s->filterB = f->param2;
      uint32_t v = Read(0x8914);
      // The switches are inverted in the register: on clears three bits, off sets them. With A on
      // and B off, a zero register becomes 0x5400, which is bits 10, 12 and 14.
      const uint32_t a_bits = Bit(9) | Bit(11) | Bit(13);
      const uint32_t b_bits = Bit(10) | Bit(12) | Bit(14);
      v = s->filterA ? v & ~a_bits : v | a_bits;
      v = s->filterB ? v & ~b_bits : v | b_bits;
      Write(0x8914, v);
      return HFW_YPRPB_OK;
    }
    case HFW_VDEC_CMD_GET_REG_8914: {
      const uint32_t v = Read(0x8914);
      // One bit answers for its group of three, since the setter changes them together.
      f->param1 = (v & Bit(9)) ? 0 : 1;
      f->param2 = (v & Bit(10)) ? 0 : 1;
      return HFW_YPRPB_OK;
    }
    case HFW_VDEC_CMD_SET_H_POSITION:
      s->hPosition = f->param1;
      // The connector picks the register, so set it first. In 0x8B1C the bits from 12 up belong to
      // SET_REG_8B1C and must survive this write.
      WriteField(s->connector == kYprpbConnectorComponent ? 0x8B14 : 0x8B1C, 0, 11, s->hPosition);
      return HFW_YPRPB_OK;
    case HFW_VDEC_CMD_GET_H_POSITION:
      f->param1 = ReadField(s->connector == kYprpbConnectorComponent ? 0x8B14 : 0x8B1C, 0, 11);
      return HFW_YPRPB_OK;
    case HFW_VDEC_CMD_SET_OUTPUT_WIDTH: s->outputWidth = f->param1; return HfwYprpb_SetOutputWidth(context, s);
    case HFW_VDEC_CMD_GET_OUTPUT_WIDTH: {
      const uint32_t r = HfwYprpb_GetOutputWidth(context, s);
      if (r == HFW_YPRPB_OK) f->param1 = s->outputWidth;
      return r;
    }
    case HFW_VDEC_CMD_SET_BLUE_SWITCH_MODE:
      // Mode and colour are stored before ApplyColourFill judges them, so a refused mode still
      // shows in the state.
      s->blueSwitchMode = f->param1;
      s->blueColour = f->param4;
      return ApplyColourFill(s);
    case HFW_VDEC_CMD_GET_BLUE_SWITCH_MODE:
      // Replaces the stored mode and colour with what the registers hold, and the colour comes
      // back with the low two bits of each ten-bit part cleared.
      ReadColourFill(s);
      f->param1 = s->blueSwitchMode;
      f->param4 = s->blueColour;
      return HFW_YPRPB_OK;
    case HFW_VDEC_CMD_SET_ADC_SAMPLE_RATE:
      s->sampleRate = f->param1;
      s->decimator0 = static_cast<uint8_t>(f->param2);
      s->decimator1 = static_cast<uint8_t>(f->param3);
      return HfwYprpb_SetSampleRate(context, s);
    case HFW_VDEC_CMD_GET_ADC_SAMPLE_RATE: {
      if (!IsComponent(s->standard)) return HFW_YPRPB_ERR_REFUSED;
      const uint32_t v = Read(0x8914);
      // The decimators are read from the chip, where a clear bit means on; the rate itself is the
      // stored one.
      s->decimator0 = (v & Bit(1)) ? 0 : 1;
      s->decimator1 = (v & Bit(2)) ? 0 : 1;
      f->param1 = s->sampleRate;
      f->param2 = s->decimator0;
      f->param3 = s->decimator1;
      return HFW_YPRPB_OK;
    }
    case HFW_VDEC_CMD_SET_REGISTER:
      s->regAddress = f->param1;
      s->regValue = f->param2;
      Write(s->regAddress, s->regValue);
      return HFW_YPRPB_OK;
    case HFW_VDEC_CMD_GET_REGISTER:
      s->regAddress = f->param1;
      s->regValue = Read(s->regAddress);
      f->param2 = s->regValue;
      return HFW_YPRPB_OK;
    case HFW_VDEC_CMD_AUTO_DETECTION:
      if (s->engineState != kYprpbRunning) return HFW_YPRPB_ERR_NOT_RUNNING;
      return HfwYprpb_Relock(context, s);
    case HFW_VDEC_CMD_SET_REG_8B1C:
      s->reg8B1CHigh = f->param1;
      // Keeps bits 0-11, which hold the horizontal position for connectors other than component.
      WriteField(0x8B1C, 12, 31, s->reg8B1CHigh);
      return HFW_YPRPB_OK;
    case HFW_VDEC_CMD_GET_REG_8B1C: f->param1 = Read(0x8B1C) >> 12; return HFW_YPRPB_OK;
    case HFW_VDEC_CMD_SET_REG_8A08_8A1C:
      s->mode8A08 = static_cast<uint8_t>(f->param1 & 3);
      s->mode8A18 = static_cast<uint8_t>(f->param2 & 3);
      s->mode8A1C = static_cast<uint8_t>(f->param3 & 3);
      WriteField(0x8A08, 14, 15, s->mode8A08);
      WriteField(0x8A18, 28, 29, s->mode8A18);
      WriteField(0x8A1C, 28, 29, s->mode8A1C);
      return HFW_YPRPB_OK;
    case HFW_VDEC_CMD_GET_REG_8A08_8A1C:
      f->param1 = ReadField(0x8A08, 14, 15);
      f->param2 = ReadField(0x8A18, 28, 29);
      f->param3 = ReadField(0x8A1C, 28, 29);
      return HFW_YPRPB_OK;
    case HFW_VDEC_CMD_SET_STANDARD_HTOTAL:
      if (!HtotalAllowed(s)) return HFW_YPRPB_ERR_NOT_RUNNING;
      s->hTotal = static_cast<uint16_t>(f->param1);
      return HfwYprpb_SetHtotal(context, s);
    case HFW_VDEC_CMD_GET_STANDARD_HTOTAL: {
      if (!HtotalAllowed(s)) {
        f->param1 = 0;
        return HFW_YPRPB_ERR_NOT_RUNNING;
      }
      const uint32_t r = HfwYprpb_GetHtotal(context, s);
      if (r == HFW_YPRPB_OK) f->param1 = s->hTotal;
      return r;
    }
    case HFW_VDEC_CMD_SET_STANDARD_USER:
      if (s->standard != kYprpbGraphics) {
        s->standard = kYprpbGraphics;
        ApplyPictureDefaults(s);
      }
      // For the graphics standard, mode 0 reaches HfwYprpb_SetStandard from this command alone, as
      // SET_STANDARD refuses it. Here the timing comes from the frame's totals, sync width and
      // back porch.
      s->graphicsMode = 0;
      s->hTotal = static_cast<uint16_t>(f->param1);
      s->vTotal = static_cast<uint16_t>(f->param2);
      s->hSyncWidth = static_cast<uint16_t>(f->param3);
      s->backPorch = f->param4;
      return HfwYprpb_SetStandard(context, s);
    case HFW_VDEC_CMD_SAVE_STANDARD_TABLE: return HfwYprpb_SaveStandardTable(context, s);
    default: return HFW_YPRPB_ERR_UNKNOWN_COMMAND;
  }
}

// A null context and a context without state both give null, so callers need a single test.
HfwYprpbState* StateOf(HfwVdecContext* context) {
  return context ? static_cast<HfwYprpbState*>(context->state) : nullptr;
}

}  // namespace

}  // namespace yprpb

using namespace yprpb;

uint32_t HfwYprpb_HostCommand(HfwVdecContext* context, HfwVdecHostCmd* frame) {
  HfwYprpbState* s = StateOf(context);
  if (!s || !frame) return HFW_YPRPB_ERR_NULL;
  // Runs ahead of the open guard, because Init is what sets opened.
  if (frame->cmd == HFW_VDEC_CMD_INIT) return Init(context, s);
  if (!Served(frame->cmd)) return HFW_YPRPB_ERR_UNKNOWN_COMMAND;
  if (!s->opened) return HFW_YPRPB_ERR_NOT_OPEN;
  return Dispatch(context, s, frame);
}

uint32_t HfwYprpb_ProcessService(HfwVdecContext* context, uint32_t time_ms) {
  HfwYprpbState* s = StateOf(context);
  if (!s) return HFW_YPRPB_ERR_NULL;
  if (!Running(s)) return HFW_YPRPB_OK;
  // The first call, or a time earlier than the last step, only restarts the clock; the lock is not
  // tested until a later call.
  if (lastServiceMs == 0 || lastServiceMs > time_ms) {
    lastServiceMs = time_ms;
    return HFW_YPRPB_OK;
  }
  // The comparison is strict: after a step at 1000, a call at 1020 does nothing and one at 1021
  // runs.
  if (time_ms <= lastServiceMs + kServicePeriodMs) return HFW_YPRPB_OK;
  lastServiceMs = time_ms;
  GetLock(s);
  HfwYprpb_TrackLineRate(context, s);
  // Comparing with the last reported value gives one report per change, however many steps follow.
  if (s->locked != s->reportedLock) {
    s->reportedLock = s->locked;
    return HFW_YPRPB_LOCK_CHANGED;
  }
  return HFW_YPRPB_OK;
}

// Only stores the pair. A zero value2 gets the same answer as a null context, and that test comes
// before the open guard.
uint32_t HfwYprpb_TuneNotify(HfwVdecContext* context, uint32_t value1, uint32_t value2) {
  HfwYprpbState* s = StateOf(context);
  if (!s || value2 == 0) return HFW_YPRPB_ERR_NULL;
  if (!s->opened) return HFW_YPRPB_ERR_NOT_OPEN;
  s->tuneValue1 = value1;
  s->tuneValue2 = value2;
  return HFW_YPRPB_OK;
}
