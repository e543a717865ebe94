// The I2S audio output: instances across processes, the shared port A,
// mode and configuration, loopback into the I2S input, power, streaming,
// the underflow notification and the CRC units.
#include "tvapp/chiplib/audio/i2so.h"

#include "tvapp/chiplib/audio/ar_routing.h"
#include "tvapp/chiplib/audio/i2si.h"
#include "tvapp/chiplib/audio/i2so_internal.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/os/os_wrappers.h"

namespace i2so {

// The gate of the handle-taking entries: names 1 to 3 are accepted, and on success the view holds
// the context, chip, name, process area, handle and shared record. After false, the view must not
// be used.
bool view_of(HWL_HANDLE h, View* out) {
  return HwlAudioHeadView(h, HWL_I2SO, 1, 3, I2so_ProcessArea, I2so_SharedRecord, out);
}

}  // namespace i2so

using namespace i2so;

namespace {

// The port control register of an instance.
uint32_t port_reg(uint32_t name) { return name == HWL_I2SO_SECONDARY ? kI2soPortBReg : kI2soPortAReg; }

// The partner's record, or null for SECONDARY.
I2soSharedRecord* partner_of(HWLFramex* frame, uint32_t name) {
  const uint32_t partner = I2soPartner(name);
  return partner ? I2so_SharedRecord(frame, partner) : nullptr;
}
bool partner_open(const I2soSharedRecord* partner, uint32_t partner_name) {
  // A closed instance has name 0 in its record, so comparing the name tells an open partner from a
  // leftover record.
  return partner && partner->name == partner_name;
}
// The partner of a port-A instance is open and streaming.
bool partner_streaming(HWLFramex* frame, uint32_t name) {
  const I2soSharedRecord* p = partner_of(frame, name);
  // For SECONDARY the partner is null; partner_open answers false first, and the record is not
  // read.
  return partner_open(p, I2soPartner(name)) && p->streaming;
}

// Port initialisation: enable bit cleared, bits 15 and 30 set; for port A
// also 0x2400 bit 5 (serial burst) cleared.
void init_port(uint32_t chip, uint32_t name) {
  const uint32_t reg = port_reg(name);
  // set_bits takes the mask to clear and then the bits to set.
  set_bits(chip, reg, 1u << 0, 1u << 15 | 1u << 30);
  if (name != HWL_I2SO_SECONDARY) set_bit(chip, kI2soRoutingReg, 5, false);
}

// The port and pin groups at the last close of an instance.
void release_port(uint32_t chip, uint32_t name, uint32_t pins, bool partner_idle) {
  // Value 2 of pins covers both output pin groups, bits 22 and 23; 1 is the second group alone and
  // 0 the first, which SECONDARY does not give up because it is not its own.
  if (pins == 2) {
    set_bit(chip, kI2soPinPowerReg, 22, false);
    set_bit(chip, kI2soPinPowerReg, 23, false);
  } else if (pins == 1) {
    set_bit(chip, kI2soPinPowerReg, 23, false);
  } else if (pins == 0 && name != HWL_I2SO_SECONDARY) {
    set_bit(chip, kI2soPinPowerReg, 22, false);
  }
  if (name == HWL_I2SO_SECONDARY) {
    set_bits(chip, kI2soPortBReg, 1u << 0, 1u << 30);
  } else if (partner_idle) {
    set_bits(chip, kI2soPortAReg, 1u << 0, 1u << 30);
  }
}

// The own power bit of a port: PRIMARY 0x2444 bit 13, TERTIARY 0x276C bit
// 4, SECONDARY 0x2448 bit 13.
void set_own_bit(uint32_t chip, uint32_t port, bool on) {
  // The two outputs on port A have separate bits in separate registers, so one can go off while
  // the other plays on.
  if (port == HWL_I2SO_TERTIARY) {
    set_bit(chip, kI2soDacCommonReg, 4, on);
  } else {
    set_bit(chip, port_reg(port), 13, on);
  }
}

// State 1 takes the port down; any other value brings it up. partner_down says that the port-A
// partner is open and in standby, the one case in which the bits shared on port A may go too. The
// enable bit 0 is never set here; program_start does that.
void program_power_state(uint32_t chip, uint32_t name, uint32_t state, uint32_t burst, bool partner_down) {
  if (name == HWL_I2SO_SECONDARY) {
    if (state == 1) {
      // The enable bit goes first, then bits 11, 13 and 12, each in its own write.
      for (uint32_t bit : {0u, 11u, 13u, 12u}) set_bit(chip, kI2soPortBReg, bit, false);
      set_bit(chip, kI2soPinPowerReg, 23, false);
    } else {
      set_bit(chip, kI2soPortBReg, 11, true);
      set_bit(chip, kI2soPortBReg, 13, true);
      // With serial burst, bit 12 is left as it stands rather than cleared; enable_port writes it
      // both ways.
      if (!burst) set_bit(chip, kI2soPortBReg, 12, true);
      set_bit(chip, kI2soPinPowerReg, 23, true);
    }
    return;
  }
  if (state == 1) {
    // The partner may still need port A, so just this output's own bit is cleared. This path is
    // also taken when the partner is not open.
    if (!partner_down) {
      set_own_bit(chip, name, false);
      return;
    }
    set_bit(chip, kI2soPortAReg, 0, false);
    set_bit(chip, kI2soPortAReg, 11, false);
    set_own_bit(chip, name, false);
    set_bit(chip, kI2soPortAReg, 12, false);
    set_bit(chip, kI2soPinPowerReg, 22, false);
  } else {
    set_bit(chip, kI2soPortAReg, 11, true);
    set_own_bit(chip, name, true);
    if (!burst) set_bit(chip, kI2soPortAReg, 12, true);
    set_bit(chip, kI2soPinPowerReg, 22, true);
  }
}

// One serializer port on or off: port 1 or 3 is port A, 2 port B.
void enable_port(uint32_t chip, uint32_t port, uint32_t burst, uint32_t output_mode, bool on) {
  const uint32_t reg = port_reg(port);
  // In DAC mode the work is done at the DAC's output stage, bits 7 to 10 (0xF << 7 = 0x780), and
  // the serializer's own bits are not touched.
  if (output_mode == HWL_I2SO_USE_DAC) {
    const uint32_t stage = (port == HWL_I2SO_SECONDARY ? kI2soDacBReg : kI2soDacAReg) + 0x14;
    set_bits(chip, stage, 0xFu << 7, on ? 0xFu << 7 : 0);
    return;
  }
  // Switching off clears the own bit alone; bits 11 and 12 stay, so a partner on port A keeps its
  // settings.
  if (!on) {
    set_own_bit(chip, port, false);
    return;
  }
  set_bit(chip, reg, 11, true);
  if (port == HWL_I2SO_SECONDARY) {
    set_bit(chip, reg, 13, true);
    set_bit(chip, reg, 12, !burst);
  } else {
    // Bit 12 is the opposite of the burst flag: burst 0 sets it, burst 1 clears it.
    set_bit(chip, reg, 12, !burst);
    set_own_bit(chip, port, true);
  }
}

// The ports to switch on follow from the pin setting, not from the name: 0 is the instance's own
// port, 1 is port B, 2 is both. SECONDARY with pins 0 switches on no port, yet its enable bit is
// still set below.
void program_start(uint32_t chip, uint32_t name, uint32_t pins, uint32_t burst, uint32_t output_mode,
                   bool partner_busy) {
  if (pins == 0) {
    if (name != HWL_I2SO_SECONDARY) enable_port(chip, name, burst, output_mode, true);
  } else if (pins == 1) {
    enable_port(chip, HWL_I2SO_SECONDARY, burst, output_mode, true);
  } else if (pins == 2) {
    enable_port(chip, HWL_I2SO_PRIMARY, burst, output_mode, true);
    enable_port(chip, HWL_I2SO_SECONDARY, burst, output_mode, true);
  }
  const uint32_t reg = port_reg(name);
  // The partner has already enabled port A, and rewriting its control bits would disturb a running
  // stream.
  if (name != HWL_I2SO_SECONDARY && partner_busy) return;
  uint32_t v = read(chip, reg) | 1u;
  // Without burst, bit 30 from init_port is cleared in the same write that sets the enable bit:
  // 0x40008000 becomes 0x00008001. With burst, bits 3 and 4 are cleared instead, of which
  // I2SO_ProgramMode had set bit 3.
  v = burst ? v & ~(3u << 3) : v & ~(1u << 30);
  write(chip, reg, v);
}

// The mirror of program_start: the ports chosen by the pins go off first, then the enable bit,
// which on port A has to wait until the partner is idle too.
void program_stop(uint32_t chip, uint32_t name, uint32_t pins, uint32_t burst, uint32_t output_mode,
                  bool partner_idle) {
  if (pins == 1 || pins == 2) {
    if (pins == 2) enable_port(chip, HWL_I2SO_PRIMARY, burst, output_mode, false);
    enable_port(chip, HWL_I2SO_SECONDARY, burst, output_mode, false);
  } else if (pins == 0 && name != HWL_I2SO_SECONDARY) {
    enable_port(chip, name, burst, output_mode, false);
  }
  if (name == HWL_I2SO_SECONDARY) {
    set_bit(chip, kI2soPortBReg, 0, false);
  } else if (partner_idle) {
    set_bit(chip, kI2soPortAReg, 0, false);
  }
}

// Written to the record and the port when an instance is finally closed.
constexpr HwlI2SODeviceMode kDefaultMode{HWL_STREAM_AUDIO_PCM, 1, 0};

}  // namespace

// ---- Steps ---------------------------------------------------------------------------------------------

void I2SO_WriteField(uint32_t chip, uint32_t reg, uint32_t value, uint32_t mask, uint32_t shift) {
  // The mask is in register position, so a value too wide for its field is cut and cannot spill
  // into its neighbours: value 5 with shift 1 and mask 0x6 gives 0xA & 0x6 = 0x2.
  set_bits(chip, reg, mask, (value << shift) & mask);
}

// Replaces bits 1 to 4 and bit 20 in one write: the format goes to bits 1-2, bits 3 and 20 are set
// and bit 4 ends clear. Format 1 gives 0x0010000A, format 3 gives 0x0010000E; a format of 5 would
// be cut to 1.
void I2SO_ProgramMode(uint32_t chip, uint32_t name, const HwlI2SODeviceMode* mode) {
  const uint32_t reg = port_reg(name);
  // The data format keeps to its two bits.
  write(chip, reg, (read(chip, reg) & 0xFFEFFFE1u) | (mode->dataFormat & 3u) << 1 | 0x00100008u);
}

// Works from the stored configuration, so the caller must have put it in the record first. The
// pins, the routing and the burst bits come first, then the port register in a single write.
void I2SO_ProgramConfig(const I2soSharedRecord* record, uint32_t chip) {
  const uint32_t name = record->name;
  const HwlI2SODeviceConfig& c = record->config;
  const bool burst = c.serialBurst == 1;
  // TERTIARY has no choice of pins and no burst; it needs the first pin group powered and the
  // burst bit of port A off.
  if (name == HWL_I2SO_TERTIARY) {
    set_bit(chip, kI2soPinPowerReg, 22, true);
    set_bit(chip, kI2soBurstReg, 16, false);
  } else {
    const bool primary = name == HWL_I2SO_PRIMARY;
    // Read once, changed in a local through the branches below and written back once at the end,
    // so no intermediate routing reaches the hardware.
    uint32_t routing = read(chip, kI2soRoutingReg);
    const uint32_t b7_9 = 1u << 7 | 1u << 9, b8_10 = 1u << 8 | 1u << 10;
    if (c.pins == 0 || c.pins == 2) set_bit(chip, kI2soPinPowerReg, 22, true);
    if (c.pins == 1 || c.pins == 2) set_bit(chip, kI2soPinPowerReg, 23, true);
    // Pins 0 gives bit 16, 1 gives bit 17, 2 gives both (0x30000); any other value gives 0 and
    // leaves the register alone.
    const uint32_t dac_bits = c.pins == 0 ? 1u << 16 : c.pins == 1 ? 1u << 17 : c.pins == 2 ? 3u << 16 : 0;
    // PRIMARY sets the bits of the pins that it takes and SECONDARY clears them.
    if (dac_bits) set_bits(chip, kI2soDacCommonReg, dac_bits, primary ? dac_bits : 0);
    if (primary) {
      if (c.pins == 0) routing &= ~b7_9;
      if (c.pins == 1) routing |= b7_9;
      // Both pin groups: bits 7 and 9 (0x280) go off and bits 8 and 10 (0x500) come on. SECONDARY
      // does the exact opposite below.
      if (c.pins == 2) routing = (routing & ~b7_9) | b8_10;
    } else {
      if (c.pins == 0) routing |= b7_9;
      if (c.pins == 1) routing &= ~b8_10;
      if (c.pins == 2) routing = (routing | b7_9) & ~b8_10;
    }
    const uint32_t burst_bit = primary ? 16 : 17;
    if (burst) {
      // Each output has its own pair of bits: 16 and 0 for PRIMARY, 17 and 1 for the other.
      set_bit(chip, kI2soBurstReg, burst_bit, true);
      set_bit(chip, kI2soBurstClearReg, primary ? 0 : 1, false);
      if (primary) routing |= 1u << 5;
    } else {
      set_bit(chip, kI2soBurstReg, burst_bit, false);
    }
    write(chip, kI2soRoutingReg, routing);
  }
  const uint32_t reg = port_reg(name);
  uint32_t p = read(chip, reg);
  const uint32_t ff = c.frameFormat;
  // Frame format 1 gives 0x20000, format 2 gives 0x30000 and any other gives 0. Formats 1 and 2
  // also set bit 10.
  p = (p & ~(3u << 16)) | (ff == 1 ? 2u << 16 : ff == 2 ? 3u << 16 : 0);
  p = (p & ~(1u << 10)) | (ff == 1 || ff == 2 ? 1u << 10 : 0);
  p = (p & ~(1u << 9)) | (c.polarity ? 1u << 9 : 0);
  if (burst && name != HWL_I2SO_TERTIARY) {
    // These masks keep bits 9, 10, 16 and 17, so the settings made just above survive. Burst sets
    // bits 18, 21 and 23; the other two cases set bits 7, 8 and 22.
    p = (p & 0xC01BFE7Fu) | 0x00A40000u;
  } else if (name == HWL_I2SO_SECONDARY) {
    // For SECONDARY the mask also drops bits 0, 2 and 4 and keeps bit 21.
    p = (p & 0xC03BFE6Au) | 0x00400180u;
  } else {
    p = (p & 0xC01BFE7Fu) | 0x00400180u;
  }
  // A frame format other than 0 turns the polarity round: format 1 with polarity 1 ends with bit 9
  // clear, with polarity 0 it ends with bit 9 set.
  if (ff != 0) p ^= 1u << 9;
  write(chip, reg, p);
}

// Mute 1 becomes action 2, and any other value becomes action 1. The answer is non-zero on
// success, the reverse of the result codes elsewhere.
int I2SO_ExternalMute(uint32_t chip, uint32_t name, uint32_t pins, uint32_t mute) {
  const int action = mute == 1 ? 2 : 1;
  const int c = static_cast<int>(chip);
  if (pins == 1) return VyrCore_ExternalAudioControl(c, 1, action);
  if (pins == 2) {
    const int r = VyrCore_ExternalAudioControl(c, 0, action);
    // The second line is switched just after the first one succeeded, so the answer 0 means that
    // at least one of the two failed.
    return r ? VyrCore_ExternalAudioControl(c, 1, action) : r;
  }
  // pins 0 (and any other value): the output's own line.
  return VyrCore_ExternalAudioControl(c, name == HWL_I2SO_PRIMARY ? 0 : 2, action);
}

// ---- Open and close ----------------------------------------------------------------------------------

int HwlI2SO_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t sharing, uint32_t* existed) {
  if (!context) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_Open: Invalid process context\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (name < HWL_I2SO_PRIMARY || name > HWL_I2SO_TERTIARY) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_Open: Invalid name\r\n");
    return HWL_ERROR_INVALID_NAME;
  }
  if (!Hwl_ContextValid(context)) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_Open: process context not initialized \r\n");
    return HWL_ERROR_NOT_INITIALIZED;
  }
  if (!context->frame) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_Open: I2SO context not initialized \r\n");
    return HWL_ERROR_NOT_INITIALIZED;
  }
  // The out pointer is checked last and without a message.
  if (!handle) return HWL_ERROR_INVALID_PARAMETER;
  const uint32_t chip = context->frame->chip;
  const HwlAudioOpen open{
      handle, context, name, sharing, existed, HWL_I2SO, I2soMutexKey(chip), "HwlI2SO_Open: not shared \r\n"};
  // A free name: the record set up, the port, the DACs and the output pins.
  auto first_open = [&](I2soSharedRecord* rec) {
    // The record is reused by later opens, so every state word is set again here and nothing
    // carries over from the last user.
    rec->mode_set = rec->configured = rec->connected = rec->streaming = 0;
    rec->irq_count = 0;
    rec->notify_enabled = 0;
    rec->dac_muted = 0;
    rec->output_mode = HWL_I2SO_USE_DAC;
    rec->power_state = 2;
    // No FIFO is assigned yet; the underflow callback compares against this word to find out whose
    // FIFO ran empty.
    rec->fifo_index = kI2soNoFifo;
    rec->fs_code = kI2soFs48000;
    rec->pll_mode = 2;
    // A default for the pins alone: configured stays 0, so a start is refused until
    // HwlI2SO_SetConfig has been called.
    rec->config.pins = name == HWL_I2SO_SECONDARY ? 1 : 0;
    // The block gets its power before the port and DAC registers below are written.
    VyrCore_PmSetBlockPower(chip, 0, power_mask(name), 0);
    const I2soSharedRecord* partner = partner_of(context->frame, name);
    // With the partner open, port A is already in use, and initialising it would clear its enable
    // bit. The test for SECONDARY must come first, because its partner is null.
    if (name == HWL_I2SO_SECONDARY || partner->open_count == 0) init_port(chip, name);
    uint32_t* ready = I2so_DacsReady(context);
    // The flag outlasts a single instance, so a second output that opens does not initialise the
    // DACs again under the first one.
    if (!*ready) {
      I2SO_InitDacs(chip);
      *ready = 1;
    }
    rec->pad_value = name == HWL_I2SO_TERTIARY ? 0x3FF : 0x47;
    I2SO_SelectOutputPins(rec, chip, name == HWL_I2SO_TERTIARY ? HWL_I2SO_USE_I2SO : HWL_I2SO_USE_DAC);
    // Cleared at the end of the set-up; while it is set, HwlI2SO_StartStream refuses to run.
    rec->standby = 0;
  };
  return HwlAudioOpenInstance(open, I2so_ProcessArea(context), I2so_SharedRecord(context->frame, name), first_open,
                              [](I2soHandle* h) { h->underflow_callback = nullptr; });
}

int HwlI2SO_Close(HWL_HANDLE handle) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  // Refused before anything is changed, so the handle stays usable and the caller can stop the
  // stream and close again.
  if (s.record->streaming) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_Close: still streaming \r\n");
    return HWL_ERROR_STILL_STREAMING;
  }
  // The kernel's clean-up of the reservation lowers the shared count of
  // PRIMARY and SECONDARY; it leaves TERTIARY's alone, which its close
  // lowers itself, so that its last close frees the port and the record.
  struct Steps : HwlAudioCloseSteps {
    const View& s;
    void before_free() {
      s.record->mode = kDefaultMode;
      I2SO_ProgramMode(s.chip, s.name, &s.record->mode);
    }
    void after_free() {
      // The test for a count above 0 keeps the unsigned value from wrapping round to 0xFFFFFFFF.
      if (s.name == HWL_I2SO_TERTIARY && s.record->open_count > 0) --s.record->open_count;
    }
    void release() {
      I2soSharedRecord* rec = s.record;
      // Done while the record still holds the pins and the instance still has its name. Port A
      // survives if the partner is streaming.
      release_port(s.chip, s.name, rec->config.pins, !partner_streaming(s.context->frame, s.name));
      rec->standby = 1;
      // Name 0 is what marks the record as free, and partner_open reads it to see that this output
      // is gone.
      rec->name = 0;
      rec->mode_set = rec->configured = rec->connected = rec->streaming = 0;
      rec->power_state = 2;
      rec->fifo_index = kI2soNoFifo;
      rec->sharing = 0;
    }
    // The counterpart of the power-up at the first open: 1 in the second argument switches the
    // block off, 0 switches it on.
    void released() { VyrCore_PmSetBlockPower(s.chip, 1, power_mask(s.name), 0); }
  } steps{{}, s};
  const int r = HwlAudioCloseInstance(s.chip, HWL_I2SO, s.name, I2soMutexKey(s.chip), s.area, s.record, steps);
  // On a failed close the handle keeps its callbacks and its input, since the clean-up below is
  // not reached.
  if (r != HWL_OK) return r;
  // At the handle's last close in the process its callbacks go with it: a
  // DAC-mute callback must not be called for a handle that was closed.
  HwlAudioHandleClose(s.handle, true, [](I2soHandle* h) {
    h->input = nullptr;
    h->underflow_callback = nullptr;
    h->dac_mute_callback = nullptr;
    h->dac_mute_user_data = nullptr;
  });
  return HWL_OK;
}

// ---- Loopback into the I2S input -----------------------------------------------------------------------

int HwlI2SO_Connect(HWL_HANDLE handle, uint32_t type, HWL_HANDLE input) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (type != HWL_I2SI) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_Connect: invalid connect type\r\n");
    return HWL_ERROR_INVALID_TYPE;
  }
  // A repeated connect succeeds without looking at the input handle, so it does not move the
  // loopback to another input.
  if (s.record->connected) return HWL_OK;
  {
    // The component mutex covers the shared record and is created on first use in this process.
    // Its block ends before the handle mutex is taken, so the two are never held together here.
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, I2soMutexKey(s.chip)));
    if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
    Ar_Attach(s.context, HWL_I2SO, handle, HWL_I2SI, input);
    // Marks the input as fed from here; its start and stop then leave its own route to the pins
    // alone.
    I2SO_SetConnected(input, 1);
    s.record->connected = 1;
  }
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.handle->head.mutex, 0));
  // Remembered in this process's handle record, because HwlI2SO_Disconnect accepts no other
  // handle.
  s.handle->input = input;
  return HWL_OK;
}

int HwlI2SO_Disconnect(HWL_HANDLE handle, uint32_t type, HWL_HANDLE input) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (type != HWL_I2SI) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_Disconnect: invalid disconnect type\r\n");
    return HWL_ERROR_INVALID_TYPE;
  }
  // On an output that was never connected a null input passes this test, and the next one answers
  // HWL_OK.
  if (input != s.handle->input) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_Disconnect: invalid disconnect handle\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!s.record->connected) return HWL_OK;
  {
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, I2soMutexKey(s.chip)));
    if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
    Ar_Detach(s.context, HWL_I2SO, handle, HWL_I2SI, input);
    // With the mark gone, the input attaches its own route again at its next start.
    I2SO_SetConnected(input, 0);
    s.record->connected = 0;
  }
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.handle->head.mutex, 0));
  s.handle->input = nullptr;
  return HWL_OK;
}

// ---- Mode and configuration ----------------------------------------------------------------------------

int HwlI2SO_SetMode(HWL_HANDLE handle, const HwlI2SODeviceMode* deviceMode) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (!deviceMode) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_SetMode: invalid parameter\r\n");
    return HWL_ERROR_INVALID_PARAMETER;
  }
  const HwlI2SODeviceMode& m = *deviceMode;
  const I2soSharedRecord* rec = s.record;
  // Refuses a format that clashes with the stored configuration: burst with an ES stream and a
  // data format other than 0, or frame format 2 with data format 3 on PRIMARY. Before the first
  // configuration there is nothing to compare, and HwlI2SO_SetConfig makes the second check from
  // its side.
  if (rec->configured && ((rec->config.serialBurst == 1 && m.streamType == HWL_STREAM_ES && m.dataFormat != 0) ||
                          (rec->config.frameFormat == 2 && m.dataFormat == 3 && s.name == HWL_I2SO_PRIMARY))) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_SetMode: invalid mode\r\n");
    return HWL_I2SO_ERROR_INVALID_MODE;
  }
  if (s.name == HWL_I2SO_TERTIARY && m.streamType != HWL_STREAM_AUDIO_PCM) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_SetMode: Incompatible mode for Tertiary\n");
    return HWL_ERROR_NOT_SUPPORTED;
  }
  // TERTIARY is playing PCM through the same port, so PRIMARY cannot switch that port to another
  // stream type.
  if (s.name == HWL_I2SO_PRIMARY && partner_streaming(s.context->frame, s.name) &&
      m.streamType != HWL_STREAM_AUDIO_PCM) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_SetMode: Incompatible Serial Burst with Tx1b streaming\n");
    return HWL_ERROR_NOT_SUPPORTED;
  }
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, I2soMutexKey(s.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  s.record->mode = m;
  s.record->mode_set = 1;
  I2soSharedRecord* partner = partner_of(s.context->frame, s.name);
  // A partner that has not set a mode is left alone, so its HwlI2SO_GetMode still reports that
  // none was set.
  if (partner && partner->mode_set) partner->mode = m;  // both share port A
  I2SO_ProgramMode(s.chip, s.name, &m);
  return HWL_OK;
}

int HwlI2SO_GetMode(HWL_HANDLE handle, HwlI2SODeviceMode* deviceMode) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (!deviceMode) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_GetMode: invalid parameter\r\n");
    return HWL_ERROR_INVALID_PARAMETER;
  }
  if (!s.record->mode_set) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_GetMode: mode not set\r\n");
    return HWL_I2SO_ERROR_MODE_NOT_SET;
  }
  *deviceMode = s.record->mode;
  return HWL_OK;
}

int HwlI2SO_SetConfig(HWL_HANDLE handle, const HwlI2SODeviceConfig* deviceConfig) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (!deviceConfig) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_SetConfig: invalid parameter\r\n");
    return HWL_ERROR_INVALID_PARAMETER;
  }
  const HwlI2SODeviceConfig& c = *deviceConfig;
  if (s.name == HWL_I2SO_TERTIARY && c.serialBurst == 1) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_SetConfig: Incompatible Serial Burst setting\n");
    return HWL_ERROR_NOT_SUPPORTED;
  }
  if (s.name == HWL_I2SO_TERTIARY && c.pins != 0) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_SetConfig: Incompatible Pins config for Tertiary\n");
    return HWL_ERROR_NOT_SUPPORTED;
  }
  // Burst is a setting of the whole port A, and TERTIARY cannot play through it.
  if (s.name == HWL_I2SO_PRIMARY && c.serialBurst == 1 && partner_streaming(s.context->frame, s.name)) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_SetConfig: Incompatible Serial Burst with Tx1b streaming\n");
    return HWL_ERROR_NOT_SUPPORTED;
  }
  if (s.name == HWL_I2SO_SECONDARY && c.serialBurst == 1) return HWL_ERROR_NOT_SUPPORTED;
  // The counterpart of the check in HwlI2SO_SetMode, so the pair of frame format 2 and data format
  // 3 is caught whichever call comes second.
  if (s.name != HWL_I2SO_SECONDARY && s.record->mode_set && c.frameFormat == 2 && s.record->mode.dataFormat == 3) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_SetConfig: invalid config\r\n");
    return HWL_ERROR_INVALID_PARAMETER;
  }
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, I2soMutexKey(s.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  s.record->config = c;
  s.record->configured = 1;
  I2soSharedRecord* partner = partner_of(s.context->frame, s.name);
  // Polarity, frame format and burst live in the shared port A register, so the partner's record
  // must agree with it. The pins are not copied, as they belong to each output alone.
  if (partner && partner->configured) {
    partner->config.polarity = c.polarity;
    partner->config.frameFormat = c.frameFormat;
    partner->config.serialBurst = c.serialBurst;
  }
  // Must follow the store above, because both steps read the record and not the argument.
  I2SO_ProgramConfig(s.record, s.chip);
  I2SO_ProgramDacClocks(s.record, s.chip);
  return HWL_OK;
}

int HwlI2SO_GetConfig(HWL_HANDLE handle, HwlI2SODeviceConfig* deviceConfig) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (!deviceConfig) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_GetConfig: invalid parameter\r\n");
    return HWL_ERROR_INVALID_PARAMETER;
  }
  if (!s.record->configured) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_GetConfig: not configured\r\n");
    return HWL_I2SO_ERROR_NOT_CONFIGURED;
  }
  *deviceConfig = s.record->config;
  return HWL_OK;
}

// ---- Power -------------------------------------------------------------------------------------------

int HwlI2SO_SetPowerState(HWL_HANDLE handle, uint32_t state) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (state != 1 && state != 2) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_SetPowerState: invalid parameter\r\n");
    return HWL_ERROR_INVALID_PARAMETER;
  }
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, I2soMutexKey(s.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  // Checked under the mutex, so a start, which sets the flag under the same mutex, cannot slip in
  // between this test and the power change. The lock is given back before the message is printed.
  if (s.record->streaming && state == 1) {
    lock.release();
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_SetPowerState: still streaming\r\n");
    return HWL_ERROR_STILL_STREAMING;
  }
  const I2soSharedRecord* partner = partner_of(s.context->frame, s.name);
  // Always false for state 2 and for SECONDARY, which has no partner.
  const bool partner_down = state == 1 && partner_open(partner, I2soPartner(s.name)) && partner->standby == 1;
  // Before the first configuration, burst counts as off, and a power-up then also sets bit 12.
  const uint32_t burst = s.record->configured ? s.record->config.serialBurst : 0;
  s.record->power_state = state;
  program_power_state(s.chip, s.name, state, burst, partner_down);
  return HWL_OK;
}

int HwlI2SO_GetPowerState(HWL_HANDLE handle, uint32_t* state) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (!state) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_GetPowerState: invalid parameter\r\n");
    return HWL_ERROR_INVALID_PARAMETER;
  }
  *state = s.record->power_state;
  return HWL_OK;
}

int I2SO_PmHandler(HWL_HANDLE handle, uint32_t event) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  const uint32_t mask = power_mask(s.name);
  if (event == 1) {
    // The flag lets a repeated suspend pass without a second power call, and a resume without a
    // suspend likewise does nothing.
    if (!s.record->standby) {
      s.record->standby = 1;
      VyrCore_PmSetBlockPower(s.chip, 1, mask, 0);
    }
  } else if (event == 2) {
    if (s.record->standby) {
      s.record->standby = 0;
      VyrCore_PmSetBlockPower(s.chip, 0, mask, 0);
    }
  } else {
    // Any other event powers the block on but leaves the standby flag as it is, so a start after a
    // suspend still needs event 2.
    VyrCore_PmSetBlockPower(s.chip, 0, mask, 0);
  }
  return HWL_OK;
}

// ---- Streaming -----------------------------------------------------------------------------------------

int HwlI2SO_StartStream(HWL_HANDLE handle) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (s.record->streaming) return HWL_OK;
  if (s.record->standby) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_StartStream: power in standby mode\r\n");
    return HWL_ERROR_POWER_STANDBY;
  }
  // Checked again although HwlI2SO_SetConfig refuses it for TERTIARY: PRIMARY's calls copy their
  // burst flag and mode into this record, so it can change without a call on this handle.
  if (s.name == HWL_I2SO_TERTIARY && s.record->config.serialBurst == 1) {
    Hwl_DebugPrint(kModule, 3, "start failure: Incompatible Serial Burst setting\n");
    return HWL_ERROR_NOT_SUPPORTED;
  }
  if (s.name == HWL_I2SO_TERTIARY && s.record->mode.streamType != HWL_STREAM_AUDIO_PCM) {
    Hwl_DebugPrint(kModule, 3, "start failure: Incompatible streamType or mode\n");
    return HWL_ERROR_NOT_SUPPORTED;
  }
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, I2soMutexKey(s.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  // Read under the mutex, since the partner and other processes write the same records.
  if (!s.record->mode_set) {
    lock.release();
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_StartStream: mode not set\r\n");
    return HWL_I2SO_ERROR_MODE_NOT_SET;
  }
  if (!s.record->configured) {
    lock.release();
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_StartStream: not configured\r\n");
    return HWL_I2SO_ERROR_NOT_CONFIGURED;
  }
  const bool partner_busy = partner_streaming(s.context->frame, s.name);
  if (s.name == HWL_I2SO_PRIMARY && partner_busy && s.record->mode.streamType != HWL_STREAM_AUDIO_PCM) {
    lock.release();
    Hwl_DebugPrint(kModule, 3, "start failure: Incompatible streamType or mode\n");
    return HWL_ERROR_NOT_SUPPORTED;
  }
  // The interrupt is arranged before the port runs, so that an underflow right at the start is
  // reported. Without a callback the same call withdraws it.
  I2SO_EnableUnderflowInt(handle, s.handle->underflow_callback ? 1 : 0);
  const I2soSharedRecord& r = *s.record;
  program_start(s.chip, s.name, r.config.pins, r.config.serialBurst, r.output_mode, partner_busy);
  // Unmuted after the port has been started. The answer 0 is the failure, and the streaming flag
  // is then not set.
  if (!I2SO_ExternalMute(s.chip, s.name, r.config.pins, 0)) {
    lock.release();
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_StartStream: VyrCore_ExternalAudioControl failed\r\n");
    return HWL_ERROR_NOT_SUPPORTED;
  }
  s.record->streaming = 1;
  return HWL_OK;
}

int HwlI2SO_StopStream(HWL_HANDLE handle) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (!s.record->streaming) return HWL_OK;
  // Muted first, while the port still runs. A failure is reported at level 4 and does not keep the
  // stream from stopping.
  if (!I2SO_ExternalMute(s.chip, s.name, s.record->config.pins, 1)) {
    Hwl_DebugPrint(kModule, 4, "HwlI2SO_StopStream: VyrCore_ExternalAudioControl failed\r\n");
  }
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, I2soMutexKey(s.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  I2SO_EnableUnderflowInt(handle, 0);
  s.record->streaming = 0;
  const I2soSharedRecord& r = *s.record;
  // Port A keeps its enable bit if the partner still streams; this output then loses its own bits
  // alone.
  program_stop(s.chip, s.name, r.config.pins, r.config.serialBurst, r.output_mode,
               !partner_streaming(s.context->frame, s.name));
  return HWL_OK;
}

// ---- Underflow notification ----------------------------------------------------------------------------

int HwlI2SO_UnderflowNotify(HWL_HANDLE handle, HwlI2SOUnderflowCallback callback, uint32_t userValue) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  // The member pointers tell the common subscribe code where this handle record keeps its callback
  // and user value; the entry for the interrupt and the error for a second process are handed over
  // with them.
  return HwlAudioNotifySubscribe(
      s, &I2soHandle::underflow_callback, &I2soHandle::underflow_user_value, callback, userValue, I2soMutexKey(s.chip),
      I2SO_EnableUnderflowInt,
      {kModule, "HwlI2SO_UnderflowNotify: multiple processes not supported\r\n", HWL_I2SO_ERROR_MULTIPLE_PROCESSES});
}

int HwlI2SO_ResetIRQCounter(HWL_HANDLE handle) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  return HwlAudioResetCount(&s.area->mutex, I2soMutexKey(s.chip), &s.record->irq_count);
}

int I2SO_EnableUnderflowInt(HWL_HANDLE handle, uint32_t enable) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  // The FIFO index and the enable flag are passed by address, so the common code works on the
  // shared words themselves and not on copies.
  const HwlAudioUnderflowInt irq{s.context,
                                 s.chip,
                                 HWL_I2SO,
                                 s.name,
                                 &s.record->fifo_index,
                                 &s.record->notify_enabled,
                                 I2SO_UnderflowCallback,
                                 "I2SO_EnableUnderflowInt: Acquire/Release FifoInt failed\n"};
  return HwlAudioEnableUnderflowInt(irq, handle, enable);
}

void I2SO_UnderflowCallback(void* handle, uint32_t block, uint32_t status_reg, uint32_t status, uint32_t count) {
  // The queue also carries other status registers and blocks, which are dropped before the handle
  // is looked at.
  if (block != 0 || status_reg != kI2soFifoStatusReg) return;
  uint32_t index;
  if (!HwlAudioUnderflowFifo(status, &index)) return;
  View s;
  // The handle is checked anew, since it may have been closed since the subscription. A FIFO other
  // than this output's own is another instance's underflow.
  if (!view_of(handle, &s) || index != s.record->fifo_index) return;
  // The count comes with the notification and replaces the stored one, so nothing is added up
  // here.
  s.record->irq_count = count;
  // Copied once, so the pointer that is tested is also the one that is called.
  HwlI2SOUnderflowCallback callback = s.handle->underflow_callback;
  if (callback) callback(handle, count, s.handle->underflow_user_value, status, count);
}

// ---- CRC units -----------------------------------------------------------------------------------------

int HwlI2SO_CRCCollectionEnable(HWL_HANDLE handle, uint32_t enable) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  // TERTIARY has no unit of its own here, so the call succeeds without touching a register.
  if (s.name == HWL_I2SO_TERTIARY) return HWL_OK;
  const uint32_t control = s.name == HWL_I2SO_PRIMARY ? kI2soCrcAReg : kI2soCrcBReg;
  const uint32_t c = s.chip;
  // Bits 2 and 3 go off in both cases: for a disable that is all, for an enable it stops the unit
  // before its registers are cleared.
  set_bits(c, control, 3u << 2, 0);
  if (!enable) return HWL_OK;
  const uint32_t first = control + 8;
  // Each half of the word is cleared by its own read and write. PRIMARY has a second such
  // register, 4 bytes further on.
  set_bits(c, first, 0xFFFFu, 0);
  set_bits(c, first, 0xFFFFu << 16, 0);
  if (s.name == HWL_I2SO_PRIMARY) {
    set_bits(c, control + 0xC, 0xFFFFu, 0);
    set_bits(c, control + 0xC, 0xFFFFu << 16, 0);
  }
  set_bit(c, control, 0, false);
  set_bit(c, control, 1, false);
  // Bits 2 and 3 come last, after the cleared registers and bits 0 and 1, so that collection
  // begins from zero.
  set_bit(c, control, 2, true);
  set_bit(c, control, 3, true);
  return HWL_OK;
}

int HwlI2SO_CRCCollectionSetBitCount(HWL_HANDLE handle, uint32_t count) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (count == 0) {
    Hwl_DebugPrint(HWL_SPDIF, 3, "HwlI2SO_CRCCollectionSetBitCount: Invalid parameter\r\n");
    return HWL_ERROR_INVALID_PARAMETER;
  }
  // The bit count lies 4 bytes after the control register of each unit. For TERTIARY neither line
  // applies, and the call still answers HWL_OK.
  if (s.name == HWL_I2SO_PRIMARY) write(s.chip, kI2soCrcAReg + 4, count);
  if (s.name == HWL_I2SO_SECONDARY) write(s.chip, kI2soCrcBReg + 4, count);
  return HWL_OK;
}

// ---- What other components call ------------------------------------------------------------------------

int I2SO_GetInstanceName(HWL_HANDLE handle, uint32_t* name) {
  // The out pointer is checked before the handle, so a null name gives the parameter error even
  // with a bad handle.
  if (!name) {
    Hwl_DebugPrint(kModule, 3, "I2SO_GetInstanceName: invalid parameter\r\n");
    return HWL_ERROR_INVALID_PARAMETER;
  }
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  *name = s.name;
  return HWL_OK;
}

int I2SO_GetContexts(HWL_HANDLE handle, HwlProcessContext** context, I2soProcessArea** area, I2soHandle** record,
                     I2soSharedRecord** records, I2soSharedRecord** shared, uint32_t* chip) {
  View s;
  if (!view_of(handle, &s)) {
    Hwl_DebugPrint(kModule, 3, "I2SO_GetContexts: Invalid handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  // Every out pointer may be null, so a caller asks just for what it needs. With an invalid handle
  // none of them is written.
  if (context) *context = s.context;
  if (area) *area = s.area;
  if (record) *record = s.handle;
  // The record of name 1, the start of the array of instances, while shared below is the record of
  // this handle's own instance.
  if (records) *records = I2so_SharedRecord(s.context->frame, 1);
  if (shared) *shared = s.record;
  if (chip) *chip = s.chip;
  return HWL_OK;
}
