// HDMI receiver control: the outputs' enables, their connections to the
// stream interfaces and the video capture, the debug connection, start and
// stop, the port, the version, the unmute and power modes.
#include <cstring>

#include "tvapp/chiplib/audio/ar_routing.h"
#include "tvapp/chiplib/audio/i2si.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/hdmi/hwl_hdmi.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/audio/fw_audio.h"
#include "tvapp/chiplib/hdmi/hdmi_state.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// Checks the handle and arguments of each call, updates the HDMI state that the instance points
// to, and passes the change to the kernel side as a message. Audio can go to several stream
// interfaces, each in a numbered slot with its own audio fifo, while video has a single capture
// connection. Enables set before the start are only stored; starting applies them, and from then
// on a changed enable takes effect at once. Calls that change enables, connections or the started
// flag hold the system mutex, so that the state and the messages about it keep the same order,
// except for the debug connection.
constexpr int kNotConnected = 15;
constexpr int kStillConnected = 16;
constexpr int kNoSlot = 19;
constexpr uint32_t kPartyStreamInterface = HWL_SI;
constexpr uint32_t kPartyVideoCapture = HWL_VC;

void print(int level, const char* format, const char* name) { Hwl_DebugPrint(kHdmiPrintModule, level, format, name); }

// One slot number selects the fifo, the stream interface's source point and the route's option, so
// the three must stay in step.
uint32_t audio_fifo(uint32_t slot) { return kHdmiFirstAudioFifo + slot; }

// Only slots with a connection have a stream to stop. Callers hold the system mutex, so no slot
// changes during the loop.
void stop_audio_fifos(const HdmiProcessInstance* inst) {
  for (uint32_t slot = 0; slot < kHdmiAudioSlots; ++slot) {
    if (inst->shared->audio_connection[slot]) FwAfo_Fifo_StopStream(inst->context, audio_fifo(slot), 1);
  }
}

// The format must take three strings: the function's name, then the audio and the video word, each
// empty when its bit is clear.
void trace_outputs(const char* format, const char* name, uint32_t bits) {
  Hwl_DebugPrint(kHdmiPrintModule, 5, format, name, (bits & HWL_HDMI_OUTPUT_AUDIO) ? "AUDIO" : "",
                 (bits & HWL_HDMI_OUTPUT_VIDEO) ? "VIDEO" : "");
}

// Whatever is not audio counts as video here, so callers must first have rejected other output
// values.
bool party_fits(uint32_t output, uint32_t party_type) {
  return output == HWL_HDMI_OUTPUT_AUDIO ? party_type == kPartyStreamInterface : party_type == kPartyVideoCapture;
}

// A query's reply of exactly `words` words into `out`; 13 for any failure.
int query(const HdmiProcessInstance* inst, uint32_t command, const uint32_t* payload, uint32_t payload_words,
          uint32_t* out, uint32_t words) {
  // Room for three words, the longest reply asked for here; a caller must not ask for more.
  uint32_t reply[3] = {};
  uint32_t received = 0;
  const int r = Hdmi_SendReceive(inst, command, payload, payload_words, reply, words, kHdmiReplyTimeoutMs, &received);
  // A short reply is a failure too. The caller's words are written only after this check, so they
  // keep their values on any error.
  if (r != HWL_OK || received < words) return HWL_ERROR_CORE_DRIVER;
  for (uint32_t i = 0; i < words; ++i) out[i] = reply[i];
  return HWL_OK;
}

}  // namespace

// ---- Outputs -------------------------------------------------------------------------------------

int HwlHdmi_EnableOutput(HWL_HANDLE handle, uint32_t outputs, uint32_t enable) {
  static const char kName[] = "HwlHdmi_EnableOutput";
  Hwl_DebugPrint(kHdmiPrintModule, 5, "%s: h=0x%08x, outputs=%d, enable=%d\n", kName, Hdmi_HandleWord(handle),
                 static_cast<int>(outputs), static_cast<int>(enable));
  const HdmiProcessInstance* inst = Hdmi_OpenInstance(handle);
  if (!inst) return HWL_ERROR_INVALID_HANDLE;
  // One call may name both outputs, but at least one, and no other bit.
  if (outputs == 0 || (outputs & ~(HWL_HDMI_OUTPUT_AUDIO | HWL_HDMI_OUTPUT_VIDEO)) != 0) return HWL_ERROR_BAD_PARAMETER;
  VyrCoreMutexGuard lock(Hdmi_SystemMutex(inst));
  if (!lock.held()) {
    print(3, "%s: Core Driver error\n", kName);
    return HWL_ERROR_CORE_DRIVER;
  }
  HdmiContext* hc = inst->shared;
  const bool audio = (outputs & HWL_HDMI_OUTPUT_AUDIO) != 0;
  const bool video = (outputs & HWL_HDMI_OUTPUT_VIDEO) != 0;
  // While stopped, the call only stores the enables below; HwlHdmi_Start picks them up later.
  if (hc->started) {
    // Collects just the outputs whose state changes. With audio already on, enabling audio and
    // video sends the video bit alone, and repeating a call sends no message.
    uint32_t bits = 0;
    if (enable == 0) {
      if (audio && hc->audio_enabled) {
        // The fifos stop before the kernel side is told to stop the output, and start before it is
        // told to start.
        stop_audio_fifos(inst);
        bits |= HWL_HDMI_OUTPUT_AUDIO;
      }
      if (video && hc->video_enabled) bits |= HWL_HDMI_OUTPUT_VIDEO;
      if (bits) {
        trace_outputs("%s: Stopping Outputs ( %s %s ) \n", kName, bits);
        Hdmi_Send(inst, HDMI_HKI_STOP, &bits, 1);
      }
    } else {
      if (audio && !hc->audio_enabled) {
        bool connected = false;
        for (uint32_t slot = 0; slot < kHdmiAudioSlots; ++slot) {
          if (!hc->audio_connection[slot]) continue;
          connected = true;
          const int r = FwAfo_Fifo_StartStream(inst->context, 0, 0, audio_fifo(slot));
          if (r != HWL_OK) return r;
        }
        // Audio needs at least one connected slot unless a debug connection carries it. A request
        // for both outputs ends here as well, before video is started or either enable is stored.
        if (!connected && hc->debug_mode == 0) return kNotConnected;
        bits |= HWL_HDMI_OUTPUT_AUDIO;
      }
      if (video && !hc->video_enabled) bits |= HWL_HDMI_OUTPUT_VIDEO;
      if (bits) {
        trace_outputs("%s: Starting Outputs ( %s %s ) \n", kName, bits);
        Hdmi_Send(inst, HDMI_HKI_START, &bits, 1);
      }
    }
  }
  // Stored as given, so HwlHdmi_IsOutputEnabled returns the caller's own nonzero value, not
  // necessarily 1. This comes after the block above, which compares against the old enables.
  if (audio) hc->audio_enabled = enable;
  if (video) hc->video_enabled = enable;
  return HWL_OK;
}

int HwlHdmi_IsOutputEnabled(HWL_HANDLE handle, uint32_t output, uint32_t* value) {
  Hwl_DebugPrint(kHdmiPrintModule, 5, "%s: h=0x%08x, output=%d\n", "HwlHdmi_IsOutputEnabled", Hdmi_HandleWord(handle),
                 static_cast<int>(output));
  const HdmiProcessInstance* inst = Hdmi_OpenInstance(handle);
  if (!inst) return HWL_ERROR_INVALID_HANDLE;
  // Exactly one output, because there is one value to answer with; the two bits together are
  // refused.
  if (output != HWL_HDMI_OUTPUT_AUDIO && output != HWL_HDMI_OUTPUT_VIDEO) return HWL_ERROR_BAD_PARAMETER;
  if (!value) return HWL_ERROR_NULL_POINTER;
  *value = output == HWL_HDMI_OUTPUT_AUDIO ? inst->shared->audio_enabled : inst->shared->video_enabled;
  return HWL_OK;
}

// ---- Connections ------------------------------------------------------------------------------------

int HwlHdmi_ConnectOutput(HWL_HANDLE handle, uint32_t output, uint32_t party_type, HWL_HANDLE party) {
  // The checks run from the handle to the output, the party's type and the party itself, each with
  // its own error code, and all come before the mutex is taken. Audio goes to a stream interface
  // and video to the video capture; a crossed pair is a bad argument.
  static const char kName[] = "HwlHdmi_ConnectOutput";
  Hwl_DebugPrint(kHdmiPrintModule, 5, "%s: h=0x%08x, output=%d, ct= %d, cth=0x%08x\n", kName, Hdmi_HandleWord(handle),
                 static_cast<int>(output), static_cast<int>(party_type), Hdmi_HandleWord(party));
  const HdmiProcessInstance* inst = Hdmi_OpenInstance(handle);
  if (!inst) {
    print(3, "%s: NULL handle\n", kName);
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (output != HWL_HDMI_OUTPUT_AUDIO && output != HWL_HDMI_OUTPUT_VIDEO) {
    print(3, "%s: Invalid Param\n", kName);
    return HWL_ERROR_BAD_PARAMETER;
  }
  if (!party_fits(output, party_type)) {
    print(3, "%s: Invalid Param\n", kName);
    return HWL_ERROR_BAD_ARGUMENT;
  }
  if (!party) {
    print(3, "%s: Invalid Param\n", kName);
    return HWL_ERROR_INVALID_HANDLE;
  }
  VyrCoreMutexGuard lock(Hdmi_SystemMutex(inst));
  if (!lock.held()) {
    print(3, "%s: Mutex Lock Failure\n", kName);
    return HWL_ERROR_CORE_DRIVER;
  }
  HdmiContext* hc = inst->shared;
  if (output == HWL_HDMI_OUTPUT_AUDIO) {
    // The lowest free slot is taken. With slots 0 and 2 in use the new party gets slot 1, and with
    // it the second audio fifo.
    uint32_t slot = 0;
    while (slot < kHdmiAudioSlots && hc->audio_connection[slot]) ++slot;
    if (slot == kHdmiAudioSlots) {
      print(3, "%s: No audio connections available\n", kName);
      return kNoSlot;
    }
    // The index itself is not used; the lookup serves to refuse a party that is no usable stream
    // interface before anything is connected.
    uint32_t index = 0;
    if (Si_GetStreamBufferIndexFromHandle(party, &index) != HWL_OK) {
      print(3, "%s: Audio Still Connected\n", kName);
      return HWL_ERROR_INVALID_HANDLE;
    }
    if (Si_SourceConnect(party, HWL_HDMI, slot, &index) != HWL_OK) {
      print(3, "%s: Invalid handle\n", kName);
      return HWL_ERROR_CORE_DRIVER;
    }
    // The slot number goes along as the route's option, and HwlHdmi_DisconnectOutput passes the
    // same number to take down this route and no other.
    if (Ar_AttachEx(inst->context, HWL_HDMI, handle, kPartyStreamInterface, party, slot) != HWL_OK) {
      // No route: the stream interface does not stay connected to a slot
      // that is left empty.
      Si_SourceDisconnect(party);
      print(3, "%s: Could not connect FwAr \n", kName);
      return HWL_ERROR_CORE_DRIVER;
    }
    // The slot is filled only after both the source link and the route stand, so a failure above
    // leaves it free for the next call.
    hc->audio_connection[slot] = party;
    const uint32_t payload[3] = {HWL_HDMI_OUTPUT_AUDIO, kPartyStreamInterface, slot};
    Hdmi_Send(inst, HDMI_HKI_CONNECT, payload, 3);
    return HWL_OK;
  }
  // Video has one connection: a second connect is refused, even for the same party, until
  // HwlHdmi_DisconnectOutput clears it.
  if (hc->video_connection) return kStillConnected;
  hc->video_connection = party;
  const uint32_t payload[3] = {HWL_HDMI_OUTPUT_VIDEO, kPartyVideoCapture, 0};
  Hdmi_Send(inst, HDMI_HKI_CONNECT, payload, 3);
  return HWL_OK;
}

// Undoes HwlHdmi_ConnectOutput for the same output and party. The party must be the one recorded
// there; any other gets the not-connected answer and nothing changes.
int HwlHdmi_DisconnectOutput(HWL_HANDLE handle, uint32_t output, uint32_t party_type, HWL_HANDLE party) {
  static const char kName[] = "HwlHdmi_DisconnectOutput";
  Hwl_DebugPrint(kHdmiPrintModule, 5, "%s: h=0x%08x, output=%d, df= %d, dfh=0x%08x\n", kName, Hdmi_HandleWord(handle),
                 static_cast<int>(output), static_cast<int>(party_type), Hdmi_HandleWord(party));
  const HdmiProcessInstance* inst = Hdmi_OpenInstance(handle);
  if (!inst) return HWL_ERROR_INVALID_HANDLE;
  if (output != HWL_HDMI_OUTPUT_AUDIO && output != HWL_HDMI_OUTPUT_VIDEO) {
    print(3, "%s: Invalid Param\n", kName);
    return HWL_ERROR_BAD_PARAMETER;
  }
  if (!party_fits(output, party_type)) {
    print(3, "%s: Invalid Param\n", kName);
    return HWL_ERROR_BAD_ARGUMENT;
  }
  VyrCoreMutexGuard lock(Hdmi_SystemMutex(inst));
  if (!lock.held()) {
    print(3, "%s: Mutex Lock Failure\n", kName);
    return HWL_ERROR_CORE_DRIVER;
  }
  // Empty slots hold null, so a null party would match the first free slot in the search below.
  if (!party) return kNotConnected;
  HdmiContext* hc = inst->shared;
  if (output == HWL_HDMI_OUTPUT_AUDIO) {
    uint32_t slot = 0;
    while (slot < kHdmiAudioSlots && hc->audio_connection[slot] != party) ++slot;
    if (slot == kHdmiAudioSlots) {
      Hwl_DebugPrint(kHdmiPrintModule, 3, "%s: Audio not Connected to handle 0x%08x \n", kName, Hdmi_HandleWord(party));
      return kNotConnected;
    }
    // The kernel side is told first, then the route and the source link go in the reverse order of
    // their making. The slot is emptied last, when nothing refers to it any more.
    const uint32_t payload[3] = {HWL_HDMI_OUTPUT_AUDIO, party_type, slot};
    Hdmi_Send(inst, HDMI_HKI_DISCONNECT, payload, 3);
    Ar_DetachEx(inst->context, HWL_HDMI, handle, party_type, party, slot);
    Si_SourceDisconnect(party);
    hc->audio_connection[slot] = nullptr;
    return HWL_OK;
  }
  if (hc->video_connection != party) {
    Hwl_DebugPrint(kHdmiPrintModule, 3, "%s: Video not Connected to handle 0x%08x \n", kName, Hdmi_HandleWord(party));
    return kNotConnected;
  }
  const uint32_t payload[3] = {HWL_HDMI_OUTPUT_VIDEO, party_type, 0};
  Hdmi_Send(inst, HDMI_HKI_DISCONNECT, payload, 3);
  hc->video_connection = nullptr;
  return HWL_OK;
}

// Routes audio straight to S/PDIF (mode 0) or the I2S input (modes 1 to 4) for debugging, without
// using a slot. The record is checked between the two handle checks, so a handle that passes the
// first but not the second still gets the record's errors first.
int HwlHdmi_DbgConnect(HWL_HANDLE handle, const HdmiDbgConnect* record, HWL_HANDLE spdif, HWL_HANDLE i2s_input) {
  const HdmiProcessInstance* inst = Hdmi_Instance(handle);
  if (!inst) return HWL_ERROR_INVALID_HANDLE;
  if (!record) return HWL_ERROR_NULL_POINTER;
  if (record->mode > 4) return HWL_ERROR_BAD_PARAMETER;
  if (!Hdmi_OpenInstance(handle)) return HWL_ERROR_INVALID_HANDLE;
  // A copy, because the unused words must go out as zero and the caller's record is const.
  HdmiDbgConnect message = *record;
  message.unused[0] = message.unused[1] = 0;
  HdmiContext* hc = inst->shared;
  // Enable 1 makes the route and 0 clears the debug mode. Other values change neither, yet the
  // record is still sent.
  if (record->enable == 1) {
    if (record->mode == 0) {
      Ar_Attach(inst->context, HWL_HDMI, handle, HWL_SPDIF, spdif);
      // A nonzero debug mode is what lets HwlHdmi_EnableOutput turn audio on with no slot
      // connected.
      hc->debug_mode = 1;
    } else {
      Ar_Attach(inst->context, HWL_HDMI, handle, HWL_I2SI, i2s_input);
      I2SO_SetConnected(i2s_input, 1);
      hc->debug_mode = 2;
    }
  } else if (record->enable == 0) {
    hc->debug_mode = 0;
  }
  uint32_t payload[sizeof(HdmiDbgConnect) / 4];
  // Ties the record's size to the count of 14 words in the send below; a changed record stops the
  // build here.
  static_assert(sizeof payload == 14 * 4);
  std::memcpy(payload, &message, sizeof payload);
  Hdmi_Send(inst, HDMI_HKI_CONNECT_DBG, payload, 14);
  return HWL_OK;
}

// ---- Start and stop ---------------------------------------------------------------------------------

int HwlHdmi_Start(HWL_HANDLE handle) {
  static const char kName[] = "HwlHdmi_Start";
  Hwl_DebugPrint(kHdmiPrintModule, 5, "%s: h=0x%08x\n", kName, Hdmi_HandleWord(handle));
  const HdmiProcessInstance* inst = Hdmi_OpenInstance(handle);
  if (!inst) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock(Hdmi_SystemMutex(inst));
  if (!lock.held()) {
    print(3, "%s: Mutex Lock Failure\n", kName);
    return HWL_ERROR_CORE_DRIVER;
  }
  HdmiContext* hc = inst->shared;
  // A repeated start succeeds without starting the fifos or sending the message again.
  if (hc->started) return HWL_OK;
  // Set even when no output is enabled. The kernel side then hears nothing yet, and a later
  // HwlHdmi_EnableOutput sees the flag and sends the start itself.
  hc->started = 1;
  if (hc->audio_enabled) {
    for (uint32_t slot = 0; slot < kHdmiAudioSlots; ++slot) {
      if (!hc->audio_connection[slot]) continue;
      print(5, "%s: Calling FwAfo_Fifo_StartStream\n", kName);
      FwAfo_Fifo_StartStream(inst->context, 0, 0, audio_fifo(slot));
    }
  }
  if (!hc->audio_enabled && !hc->video_enabled) return HWL_OK;
  // One message names all enabled outputs; with only video enabled it carries the video bit alone.
  const uint32_t bits =
      (hc->audio_enabled ? HWL_HDMI_OUTPUT_AUDIO : 0u) | (hc->video_enabled ? HWL_HDMI_OUTPUT_VIDEO : 0u);
  trace_outputs("%s: Starting Outputs ( %s %s ) \n", kName, bits);
  Hdmi_Send(inst, HDMI_HKI_START, &bits, 1);
  return HWL_OK;
}

int HwlHdmi_Stop(HWL_HANDLE handle) {
  static const char kName[] = "HwlHdmi_Stop";
  Hwl_DebugPrint(kHdmiPrintModule, 5, "%s: h=0x%08x\n", kName, Hdmi_HandleWord(handle));
  const HdmiProcessInstance* inst = Hdmi_OpenInstance(handle);
  if (!inst) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock(Hdmi_SystemMutex(inst));
  if (!lock.held()) {
    print(3, "%s: Mutex Lock Failure\n", kName);
    return HWL_ERROR_CORE_DRIVER;
  }
  HdmiContext* hc = inst->shared;
  if (!hc->started) return HWL_OK;
  // The enables stay as they are, so the next HwlHdmi_Start brings back the same outputs.
  hc->started = 0;
  if (!hc->audio_enabled && !hc->video_enabled) return HWL_OK;
  uint32_t bits = hc->video_enabled ? HWL_HDMI_OUTPUT_VIDEO : 0u;
  if (hc->audio_enabled) {
    // As when audio is disabled, the fifos stop before the message goes out.
    stop_audio_fifos(inst);
    bits |= HWL_HDMI_OUTPUT_AUDIO;
  }
  trace_outputs("%s: Stopping Outputs ( %s %s ) \n", kName, bits);
  Hdmi_Send(inst, HDMI_HKI_STOP, &bits, 1);
  return HWL_OK;
}

// ---- Port and version -----------------------------------------------------------------------------

int HwlHdmi_SetPort(HWL_HANDLE handle, uint32_t port) {
  Hwl_DebugPrint(kHdmiPrintModule, 5, "%s: h=0x%08x, port=%d\n", "HwlHdmi_SetPort", Hdmi_HandleWord(handle),
                 static_cast<int>(port));
  const HdmiProcessInstance* inst = Hdmi_OpenInstance(handle);
  if (!inst) return HWL_ERROR_INVALID_HANDLE;
  // Ports count from 1, so 0 and 6 are both refused; the number is sent on unchanged.
  if (port < 1 || port > 5) return HWL_ERROR_BAD_PARAMETER;
  Hdmi_Send(inst, HDMI_HKI_SET_PORT, &port, 1);
  return HWL_OK;
}

int HwlHdmi_GetVersion(HWL_HANDLE handle, uint32_t* version0, uint32_t* version1, uint32_t* version2) {
  const HdmiProcessInstance* inst = Hdmi_OpenInstance(handle);
  if (!inst) return HWL_ERROR_INVALID_HANDLE;
  if (!version0 || !version1 || !version2) return HWL_ERROR_NULL_POINTER;
  // The reply lands here first, so the caller gets either all three words or none.
  uint32_t version[3];
  const int r = query(inst, HDMI_HKI_GET_VERSION, nullptr, 0, version, 3);
  if (r != HWL_OK) return r;
  *version0 = version[0];
  *version1 = version[1];
  *version2 = version[2];
  return HWL_OK;
}

// ---- Unmute --------------------------------------------------------------------------------------------

int HwlHdmi_SetUnmuteMode(HWL_HANDLE handle, uint32_t outputs, uint32_t mode) {
  Hwl_DebugPrint(kHdmiPrintModule, 5, "%s: h=0x%08x, outputs=%d, mode=%d\n", "HwlHdmi_SetUnmuteMode",
                 Hdmi_HandleWord(handle), static_cast<int>(outputs), static_cast<int>(mode));
  const HdmiProcessInstance* inst = Hdmi_OpenInstance(handle);
  if (!inst) return HWL_ERROR_INVALID_HANDLE;
  // The mode applies to audio alone: video, or both outputs together, is a bad parameter.
  if (outputs != HWL_HDMI_OUTPUT_AUDIO || mode > 1) return HWL_ERROR_BAD_PARAMETER;
  // The mode can change only while the receiver is stopped; after HwlHdmi_Start the answer is 16
  // until HwlHdmi_Stop.
  if (inst->shared->started) return kStillConnected;
  const uint32_t payload[2] = {outputs, mode};
  Hdmi_Send(inst, HDMI_HKI_SET_UNMUTE_MODE, payload, 2);
  return HWL_OK;
}

int HwlHdmi_GetUnmuteMode(HWL_HANDLE handle, uint32_t output, uint32_t* mode) {
  Hwl_DebugPrint(kHdmiPrintModule, 5, "%s: h=0x%08x, output=%d\n", "HwlHdmi_GetUnmuteMode", Hdmi_HandleWord(handle),
                 static_cast<int>(output));
  const HdmiProcessInstance* inst = Hdmi_OpenInstance(handle);
  if (!inst) return HWL_ERROR_INVALID_HANDLE;
  if (!mode) return HWL_ERROR_NULL_POINTER;
  // The output goes to the kernel side as it came. On any failure the result is the core driver
  // error and the caller's mode is left alone.
  return query(inst, HDMI_HKI_GET_UNMUTE_MODE, &output, 1, mode, 1);
}

int HwlHdmi_Unmute(HWL_HANDLE handle, uint32_t outputs) {
  Hwl_DebugPrint(kHdmiPrintModule, 5, "%s: h=0x%08x, outputs=%d\n", "HwlHdmi_Unmute", Hdmi_HandleWord(handle),
                 static_cast<int>(outputs));
  const HdmiProcessInstance* inst = Hdmi_OpenInstance(handle);
  if (!inst) return HWL_ERROR_INVALID_HANDLE;
  Hdmi_Send(inst, HDMI_HKI_UNMUTE, &outputs, 1);
  return HWL_OK;
}

// ---- Power ---------------------------------------------------------------------------------------------

int HwlHdmi_SetPowerMode(HWL_HANDLE handle, uint32_t mode) {
  static const char kName[] = "HwlHdmi_SetPowerMode";
  Hwl_DebugPrint(kHdmiPrintModule, 5, "%s: h=0x%08x, mode=%d\n", kName, Hdmi_HandleWord(handle),
                 static_cast<int>(mode));
  const HdmiProcessInstance* inst = Hdmi_OpenInstance(handle);
  if (!inst) return HWL_ERROR_INVALID_HANDLE;
  if (mode > 1) return HWL_ERROR_BAD_PARAMETER;
  {
    // The inner block ends the lock before the message below is sent; the mutex covers the test of
    // the power state together with the change to it.
    VyrCoreMutexGuard lock(Hdmi_SystemMutex(inst));
    if (!lock.held()) {
      print(3, "%s: Mutex lock failure\n", kName);
      return HWL_ERROR_CORE_DRIVER;
    }
    if (inst->shared->powered != mode) Hdmi_PowerBlock(inst, mode == 1 ? 0 : 1);
  }
  // The kernel side uses other numbers: mode 1 goes out as 2, and mode 0 stays 0.
  // HwlHdmi_GetPowerMode maps them back.
  const uint32_t power_mode = mode == 1 ? 2 : 0;
  Hdmi_Send(inst, HDMI_HKI_SET_POWER_MODE, &power_mode, 1);
  return HWL_OK;
}

int HwlHdmi_GetPowerMode(HWL_HANDLE handle, uint32_t* mode) {
  const HdmiProcessInstance* inst = Hdmi_OpenInstance(handle);
  if (!inst) return HWL_ERROR_INVALID_HANDLE;
  if (!mode) return HWL_ERROR_NULL_POINTER;
  uint32_t reply = 0;
  if (query(inst, HDMI_HKI_GET_POWER_MODE, nullptr, 0, &reply, 1) != HWL_OK) return HWL_ERROR_CORE_DRIVER;
  // Only the two values that HwlHdmi_SetPowerMode sends have a mode to map to; a reply of 1, for
  // instance, is reported as a core driver error and not passed on.
  if (reply != 0 && reply != 2) return HWL_ERROR_CORE_DRIVER;
  *mode = reply == 2 ? 1 : 0;
  return HWL_OK;
}

// Takes the process context, not a handle, so it needs no open receiver. The message has no
// payload, and the result of the send is the answer.
int HwlHdmi_DebugPin(HwlProcessContext* context) {
  return FwHki_Send(context, HdmiMessageWord(0, HDMI_HKI_DEBUG_PIN, 0), nullptr);
}
