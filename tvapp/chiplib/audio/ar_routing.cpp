// Audio routing: the multiplexer catalogue and its arbitration, the route
// table with its refusals and undo, and the paths' clock-source selects.
#include "tvapp/chiplib/audio/ar_routing.h"

#include <cstddef>
#include <initializer_list>

#include "tvapp/chiplib/audio/aadc.h"
#include "tvapp/chiplib/audio/adc.h"
#include "tvapp/chiplib/audio/am.h"
#include "tvapp/chiplib/audio/i2si.h"
#include "tvapp/chiplib/audio/i2so.h"
#include "tvapp/chiplib/audio/spdif.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/hdmi/hwl_hdmi.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/audio/ap.h"
#include "tvapp/chiplib/os/os_wrappers.h"

namespace {

// The module number given with all debug prints here; refusals go out at level 3 and the notes
// about a programmed multiplexer at level 5.
constexpr uint32_t kArModule = 0;

// ---- The multiplexer catalogue --------------------------------------------------------------

enum class Sharing : uint8_t { kExclusive, kCounted, kSecondUserOnZero };

// One row for each multiplexer: where its field lies and who may hold it together. An exclusive
// one has a single holder, a counted one any number that agree on the value, and kSecondUserOnZero
// admits one more holder while the value is 0.
struct MuxInfo {
  // Serves both as the name callers pass and as the mask tested in claimedMuxes, so each row needs
  // bits of its own.
  uint32_t code;
  uint32_t reg;
  uint8_t shift;
  uint8_t width;
  Sharing sharing;
  // Applied before the claim is judged. With a mask of 0x1, a request for 3 becomes 1.
  uint8_t value_mask;  // the bits of the value a claim uses
  const char* taken;   // the refused claim's message (null: none)
  const char* free;    // the release of a free multiplexer
  const char* note;    // printed at level 5 when a first claim programs it (null: none)
};

// Fills two members at once, taken and then free, so a row that uses it goes straight on to note.
// Rows whose two texts do not share one name spell them out.
#define AR_MSG(name) "Ar_SetMuxes: " name " taken\n", "Ar_SetMuxes: " name " already free\n"

// clang-format off
constexpr MuxInfo kMuxes[] = {
    {PRIMARY_SPDIF_IN, 0x2400, 0, 2, Sharing::kExclusive, 0xFF, AR_MSG("PRIMARY_SPDIF_IN"), nullptr},
    {AR_MIXER_INPUT_SEL, 0x2404, 24, 2, Sharing::kCounted, 0xFF, AR_MSG("AR_MIXER_INPUT_SEL"), nullptr},
    {AR_MIXER_OUTPUT_SEL, 0x2404, 22, 2, Sharing::kCounted, 0xFF, AR_MSG("AR_MIXER_OUTPUT_SEL"), nullptr},
    {SEC_MIXER_INPUT_SEL, 0x25EC, 4, 1, Sharing::kExclusive, 0xFF, AR_MSG("SEC_MIXER_INPUT_SEL"), nullptr},
    {SEC_MIXER_OUTPUT_SEL, 0x25EC, 6, 2, Sharing::kSecondUserOnZero, 0xFF, AR_MSG("SEC_MIXER_OUTPUT_SEL"), nullptr},
    {SEC_I2STX_IN_SEL, 0x265C, 18, 1, Sharing::kExclusive, 0xFF, AR_MSG("SEC_I2STX_IN_SEL"), nullptr},
    {SEC_SPDIF_IN_SEL, 0x265C, 17, 1, Sharing::kExclusive, 0xFF, AR_MSG("SEC_SPDIF_IN_SEL"), nullptr},
    {PRIMARY_PAR_TO_MIXER, 0x26D4, 25, 1, Sharing::kCounted, 0xFF, AR_MSG("PRIMARY_PAR_TO_MIXER"), nullptr},
    {SEC_MIXER_INPUT_SEL_A, 0x26D4, 27, 1, Sharing::kExclusive, 0xFF, AR_MSG("SEC_MIXER_INPUT_SEL_A"), nullptr},
    {AR_J1_PRIM_LOOPBACK_SEL, 0x276C, 13, 1, Sharing::kExclusive, 0xFF, AR_MSG("AR_J1_PRIM_LOOPBACK_SEL"), nullptr},
    {AR_AUDIO_IN_FIFO2_DATA_SEL, 0x276C, 14, 1, Sharing::kExclusive, 0xFF, AR_MSG("AR_AUDIO_IN_FIFO2_DATA_SEL"),
     nullptr},
    {AR_AUDIO_IN_FIFO1_DATA_SEL, 0x276C, 5, 1, Sharing::kExclusive, 0x1, nullptr,
     "Ar_SetMuxes: AR_AUDIO_IN_FIFO1_DATA_SEL already free\n", nullptr},
    {AR_HDMI_SPDIF_BYPASS_EN, 0x276C, 30, 1, Sharing::kExclusive, 0x1, "Ar_SetMuxes: HDMI_SPDIF_BYPASS_EN taken\n",
     "Ar_SetMuxes: AR_HDMI_SPDIF_BYPASS_EN already free\n", nullptr},
    {AR_MISC_FIFO1_LOOPBACK_SEL, 0x276C, 28, 1, Sharing::kExclusive, 0x1, AR_MSG("AR_MISC_FIFO1_LOOPBACK_SEL"),
     nullptr},
    {AR_MISC_FIFO2_LOOPBACK_SEL, 0x276C, 27, 1, Sharing::kExclusive, 0x1, AR_MSG("AR_MISC_FIFO2_LOOPBACK_SEL"),
     nullptr},
    {AR_MISC_RX_SEL, 0x276C, 24, 2, Sharing::kExclusive, 0x3, AR_MSG("AR_MISC_RX_SEL"), nullptr},
    {AR_MISC_TX1_SEL, 0x2768, 30, 2, Sharing::kExclusive, 0xFF, AR_MSG("AR_MISC_TX1_SEL"), nullptr},
    {AR_MUXED_I2SRX_BYPASS_EN, 0x276C, 31, 1, Sharing::kExclusive, 0xFF, AR_MSG("AR_MUXED_I2SRX_BYPASS_EN"),
     "Ar_SetMuxes: AR_MUXED_I2SRX_BYPASS_EN set\n"},
    {AR_I2STX1_LOOPBACK_SEL, 0x2444, 14, 1, Sharing::kExclusive, 0xFF, AR_MSG("AR_I2STX1_LOOPBACK_SEL"),
     "Ar_SetMuxes: AR_I2STX1_LOOPBACK_SEL set\n"},
    {AR_I2STX2_LOOPBACK_SEL, 0x2448, 14, 1, Sharing::kExclusive, 0xFF, AR_MSG("AR_I2STX2_LOOPBACK_SEL"),
     "Ar_SetMuxes: AR_I2STX2_LOOPBACK_SEL set\n"},
    {AR_J1_PRIM_LOOPBACK_FIFO1_SEL, 0x276C, 29, 1, Sharing::kExclusive, 0xFF,
     AR_MSG("AR_J1_PRIM_LOOPBACK_FIFO1_SEL"), nullptr},
};
// clang-format on
#undef AR_MSG
// Fails the build when a row is added or lost without this count being changed too.
static_assert(sizeof kMuxes / sizeof kMuxes[0] == 21);

// Matches the whole code, so two codes combined with OR find nothing. The null result for an
// unknown code is what Ar_SetMuxes turns into its refusal.
const MuxInfo* find_mux(uint32_t code) {
  for (const MuxInfo& m : kMuxes) {
    if (m.code == code) return &m;
  }
  return nullptr;
}

// For shift 24 and width 2 this gives 3 << 24 = 0x03000000.
uint32_t field_mask(const MuxInfo& m) { return ((1u << m.width) - 1u) << m.shift; }

// The result is shifted down to bit 0, so it can be compared directly with the value of a claim.
uint32_t read_field(uint32_t chip, const MuxInfo& m) {
  return (VyrCore_ReadReg32(static_cast<int>(chip), m.reg) & field_mask(m)) >> m.shift;
}

// The field's read-modify-write. The value is confined to the field, so
// that a value wider than its field never changes a neighbouring one.
void program_field(uint32_t chip, const MuxInfo& m, uint32_t value) {
  // The old contents must be read first because multiplexers share registers: the mixer's input
  // and output selects both lie in 0x2404, and writing one alone would reroute the other.
  const uint32_t old = VyrCore_ReadReg32(static_cast<int>(chip), m.reg);
  VyrCore_WriteReg32(static_cast<int>(chip), m.reg, (old & ~field_mask(m)) | ((value << m.shift) & field_mask(m)));
}

// Meaningful for counted multiplexers alone. The default stands for PRIMARY_PAR_TO_MIXER, the
// third of them, so a further counted row needs a case and a counter here or it would share that
// count.
uint32_t* user_count(ArRouteState* st, uint32_t code) {
  switch (code) {
    case AR_MIXER_INPUT_SEL: return &st->mixerInputUsers;
    case AR_MIXER_OUTPUT_SEL: return &st->mixerOutputUsers;
    default: return &st->parToMixerUsers;
  }
}

// A null message is allowed and prints nothing, as when AR_AUDIO_IN_FIFO1_DATA_SEL is already
// taken.
void refuse(const char* message) {
  if (message) Hwl_DebugPrint(kArModule, 3, "%s", message);
}

// Decides on a claim before touching anything: each refusal returns with the claimed bits, the
// user counts and the register unchanged. Ar_SetMuxes relies on this when it returns a refusal
// without restoring state.
int claim_mux(uint32_t chip, ArRouteState* st, const MuxInfo& m, uint32_t value) {
  const bool held = (st->claimedMuxes & m.code) != 0;
  switch (m.sharing) {
    case Sharing::kExclusive:
      if (held) {
        refuse(m.taken);
        return HWL_ERROR_ALREADY_CONNECTED;
      }
      st->claimedMuxes |= m.code;
      program_field(chip, m, value);
      if (m.note) Hwl_DebugPrint(kArModule, 5, "%s", m.note);
      return HWL_OK;
    case Sharing::kCounted:
      // The first user fixes the value and later ones must ask for the same. Two routes that both
      // want AR_MIXER_INPUT_SEL at 2 give one register write and a count of 2; a third asking for
      // 1 is refused.
      if (!held) {
        st->claimedMuxes |= m.code;
        program_field(chip, m, value);
      } else if (read_field(chip, m) != value) {
        refuse(m.taken);
        return HWL_ERROR_ALREADY_CONNECTED;
      }
      ++*user_count(st, m.code);
      return HWL_OK;
    case Sharing::kSecondUserOnZero:
      if (!held) {
        st->claimedMuxes |= m.code;
        program_field(chip, m, value);
        return HWL_OK;
      }
      // Lets the second mixer feed the I2S and the SPDIF output together, as both routes need
      // SEC_MIXER_OUTPUT_SEL at 0. A third claim finds the second-user bit set and is refused, and
      // so is a second claim while the field or the request is non-zero.
      if (read_field(chip, m) == 0 && value == 0 && !(st->claimedMuxes & kArSecMixerOutputSecondUser)) {
        st->claimedMuxes |= kArSecMixerOutputSecondUser;
        return HWL_OK;
      }
      refuse(m.taken);
      return HWL_ERROR_ALREADY_CONNECTED;
  }
  return HWL_ERROR_INVALID_PARAMETER;
}

// Changes the bookkeeping alone. The register keeps its last value, and the next first claim
// programs the field again.
int release_mux(ArRouteState* st, const MuxInfo& m) {
  if (!(st->claimedMuxes & m.code)) {
    refuse(m.free);
    return HWL_ERROR_NOT_CONNECTED;
  }
  switch (m.sharing) {
    case Sharing::kCounted: {
      uint32_t* users = user_count(st, m.code);
      // The test keeps the unsigned count from wrapping below zero. The claimed bit goes with the
      // last user, so with two users the first release leaves the multiplexer held.
      if (*users > 0) --*users;
      if (*users == 0) st->claimedMuxes &= ~m.code;
      break;
    }
    case Sharing::kSecondUserOnZero:
      // The two users are not told apart: whichever releases first removes the second-user bit,
      // and the multiplexer stays claimed for the one that remains.
      if (st->claimedMuxes & kArSecMixerOutputSecondUser) {
        st->claimedMuxes &= ~kArSecMixerOutputSecondUser;
      } else {
        st->claimedMuxes &= ~m.code;
      }
      break;
    case Sharing::kExclusive: st->claimedMuxes &= ~m.code; break;
  }
  return HWL_OK;
}

// ---- The route table ---------------------------------------------------------------------------------

struct Step {
  uint32_t mux;
  uint32_t value;
};

// Marks a route that accepts whatever option the caller gives; the processor's capture route uses
// it.
constexpr int8_t kAnyOption = -1;

// One permitted connection with the multiplexer settings it needs, claimed in the order listed.
// Ar_Connect takes the first row that fits, and a connection without a row is refused.
struct Route {
  uint32_t source;
  uint32_t source_name;
  uint32_t destination;
  // N(1) | N(3), for instance, is 2 + 8 = 10 and admits names 1 and 3 but not 2.
  uint32_t destination_names;  // bit n: name n; 0: any (no name check)
  int8_t option;               // routes into the stream interface: the capture FIFO's option
  bool link;                   // the stream-interface link comes first
  // How many of the three steps are in use. The rest are zero-filled and must not be run, since 0
  // is no multiplexer code.
  uint8_t count;
  Step steps[3];
};

// Needs a name below 32, as a wider shift is undefined; names_match tests for that before it calls
// this.
constexpr uint32_t N(uint32_t a) { return 1u << a; }

// clang-format off
constexpr Route kRoutes[] = {
    {HWL_AADC, 1, HWL_I2SI, 0, 0, false, 1, {{AR_MISC_RX_SEL, 1}}},
    {HWL_AADC, 1, HWL_I2SO, N(1), 0, false, 2, {{AR_MISC_TX1_SEL, 1}, {AR_MUXED_I2SRX_BYPASS_EN, 0}}},
    {HWL_AADC, 2, HWL_I2SI, 0, 0, false, 3,
     {{AR_MISC_RX_SEL, 0}, {AR_I2STX1_LOOPBACK_SEL, 0}, {AR_I2STX2_LOOPBACK_SEL, 0}}},
    {HWL_AADC, 2, HWL_I2SO, N(1), 0, false, 2, {{AR_MISC_TX1_SEL, 0}, {AR_MUXED_I2SRX_BYPASS_EN, 1}}},
    {HWL_HDMI, 0, HWL_I2SI, 0, 0, false, 1, {{AR_MISC_RX_SEL, 2}}},
    {HWL_HDMI, 0, HWL_I2SO, N(1), 0, false, 2, {{AR_MUXED_I2SRX_BYPASS_EN, 0}, {AR_MISC_TX1_SEL, 2}}},
    {HWL_HDMI, 0, HWL_I2SO, N(2) | N(3), 0, false, 1, {{AR_MISC_TX1_SEL, 2}}},
    {HWL_HDMI, 0, HWL_SI, 0, 0, false, 2, {{AR_MISC_FIFO1_LOOPBACK_SEL, 1}, {AR_AUDIO_IN_FIFO1_DATA_SEL, 0}}},
    {HWL_HDMI, 0, HWL_SI, 0, 1, false, 2, {{AR_MISC_FIFO2_LOOPBACK_SEL, 1}, {AR_AUDIO_IN_FIFO2_DATA_SEL, 0}}},
    {HWL_HDMI, 0, HWL_SPDIF, 0, 0, false, 1, {{AR_HDMI_SPDIF_BYPASS_EN, 1}}},
    {HWL_ADC, 1, HWL_AM, N(1), 0, false, 1, {{AR_MIXER_INPUT_SEL, 0}}},
    {HWL_ADC, 1, HWL_AM, N(2), 0, false, 1, {{SEC_MIXER_INPUT_SEL, 0}}},
    {HWL_ADC, 1, HWL_I2SO, N(1), 0, false, 2, {{AR_MIXER_INPUT_SEL, 0}, {AR_MIXER_OUTPUT_SEL, 1}}},
    {HWL_ADC, 1, HWL_I2SO, N(2), 0, false, 3,
     {{SEC_MIXER_INPUT_SEL, 0}, {SEC_MIXER_OUTPUT_SEL, 1}, {SEC_I2STX_IN_SEL, 0}}},
    {HWL_ADC, 1, HWL_SI, 0, 0, false, 3,
     {{AR_J1_PRIM_LOOPBACK_SEL, 0}, {AR_AUDIO_IN_FIFO2_DATA_SEL, 0}, {AR_MISC_FIFO2_LOOPBACK_SEL, 0}}},
    {HWL_ADC, 1, HWL_SI, 0, 1, false, 3,
     {{AR_J1_PRIM_LOOPBACK_FIFO1_SEL, 0}, {AR_AUDIO_IN_FIFO1_DATA_SEL, 0}, {AR_MISC_FIFO1_LOOPBACK_SEL, 0}}},
    {HWL_ADC, 1, HWL_SPDIF, N(1), 0, false, 1, {{PRIMARY_SPDIF_IN, 2}}},
    {HWL_ADC, 2, HWL_AM, N(2), 0, false, 1, {{SEC_MIXER_INPUT_SEL, 0}}},
    {HWL_ADC, 2, HWL_I2SO, N(2), 0, false, 3,
     {{SEC_MIXER_INPUT_SEL, 0}, {SEC_MIXER_OUTPUT_SEL, 1}, {SEC_I2STX_IN_SEL, 0}}},
    {HWL_ADC, 2, HWL_SPDIF, N(2), 0, false, 3,
     {{SEC_MIXER_INPUT_SEL, 0}, {SEC_MIXER_OUTPUT_SEL, 1}, {SEC_SPDIF_IN_SEL, 0}}},
    {HWL_AM, 1, HWL_I2SO, N(1) | N(3), 0, false, 1, {{AR_MIXER_OUTPUT_SEL, 0}}},
    {HWL_AM, 1, HWL_SPDIF, N(1), 0, false, 1, {{PRIMARY_SPDIF_IN, 0}}},
    {HWL_AM, 2, HWL_I2SO, N(2), 0, false, 2, {{SEC_MIXER_OUTPUT_SEL, 0}, {SEC_I2STX_IN_SEL, 0}}},
    {HWL_AM, 2, HWL_SPDIF, N(2), 0, false, 2, {{SEC_MIXER_OUTPUT_SEL, 0}, {SEC_SPDIF_IN_SEL, 0}}},
    {HWL_AP, 1, HWL_AM, N(1), 0, false, 1, {{AR_MIXER_INPUT_SEL, 2}}},
    {HWL_AP, 1, HWL_I2SO, N(1), 0, false, 2, {{AR_MIXER_INPUT_SEL, 2}, {AR_MIXER_OUTPUT_SEL, 1}}},
    {HWL_AP, 1, HWL_SPDIF, N(1), 0, false, 1, {{PRIMARY_SPDIF_IN, 1}}},
    {HWL_AP, 2, HWL_AM, N(1), 0, false, 2, {{AR_MIXER_INPUT_SEL, 1}, {PRIMARY_PAR_TO_MIXER, 1}}},
    {HWL_AP, 2, HWL_AM, N(2), 0, false, 2, {{SEC_MIXER_INPUT_SEL, 1}, {SEC_MIXER_INPUT_SEL_A, 1}}},
    {HWL_AP, 2, HWL_I2SO, N(1) | N(3), 0, false, 1, {{AR_MIXER_OUTPUT_SEL, 2}}},
    {HWL_AP, 2, HWL_I2SO, N(2), 0, false, 3,
     {{SEC_MIXER_INPUT_SEL, 1}, {SEC_MIXER_INPUT_SEL_A, 1}, {SEC_MIXER_OUTPUT_SEL, 1}}},
    {HWL_AP, 2, HWL_SI, 0, kAnyOption, true, 2, {{AR_J1_PRIM_LOOPBACK_SEL, 1}, {AR_AUDIO_IN_FIFO2_DATA_SEL, 0}}},
    {HWL_AP, 2, HWL_SPDIF, N(1), 0, false, 2, {{PRIMARY_PAR_TO_MIXER, 1}, {PRIMARY_SPDIF_IN, 3}}},
    {HWL_AP, 3, HWL_AM, N(1), 0, false, 2, {{AR_MIXER_INPUT_SEL, 1}, {PRIMARY_PAR_TO_MIXER, 0}}},
    {HWL_AP, 3, HWL_AM, N(2), 0, false, 2, {{SEC_MIXER_INPUT_SEL, 1}, {SEC_MIXER_INPUT_SEL_A, 0}}},
    {HWL_AP, 3, HWL_I2SO, N(1), 0, false, 3,
     {{AR_MIXER_INPUT_SEL, 1}, {PRIMARY_PAR_TO_MIXER, 0}, {AR_MIXER_OUTPUT_SEL, 1}}},
    {HWL_AP, 3, HWL_I2SO, N(2), 0, false, 1, {{SEC_I2STX_IN_SEL, 1}}},
    {HWL_AP, 3, HWL_SPDIF, N(1), 0, false, 2, {{PRIMARY_PAR_TO_MIXER, 0}, {PRIMARY_SPDIF_IN, 3}}},
    {HWL_AP, 3, HWL_SPDIF, N(2), 0, false, 1, {{SEC_SPDIF_IN_SEL, 1}}},
    {HWL_I2SI, 1, HWL_I2SI, 0, 0, false, 3,
     {{AR_MISC_RX_SEL, 0}, {AR_I2STX1_LOOPBACK_SEL, 0}, {AR_I2STX2_LOOPBACK_SEL, 0}}},
    {HWL_I2SI, 1, HWL_SI, 0, 0, false, 1, {{AR_AUDIO_IN_FIFO1_DATA_SEL, 1}}},
    {HWL_I2SI, 1, HWL_SI, 0, 1, false, 1, {{AR_AUDIO_IN_FIFO2_DATA_SEL, 1}}},
    {HWL_I2SO, 1, HWL_I2SI, 0, 0, false, 2, {{AR_MISC_RX_SEL, 0}, {AR_I2STX1_LOOPBACK_SEL, 1}}},
    {HWL_I2SO, 2, HWL_I2SI, 0, 0, false, 2, {{AR_MISC_RX_SEL, 0}, {AR_I2STX2_LOOPBACK_SEL, 1}}},
    {HWL_I2SO, 3, HWL_I2SI, 0, 0, false, 1, {{AR_MISC_RX_SEL, 3}}},
};
// clang-format on

constexpr uint32_t kUnreadable = 0xFFFFFFFFu;  // a name that could not be read

using NameQuery = int (*)(HWL_HANDLE, uint32_t*);

// Gives null for types whose instances have no name to ask for here, among them HWL_SI; read_name
// then reports the name as unreadable.
NameQuery name_query(uint32_t type) {
  switch (type) {
    case HWL_AADC: return Aadc_GetInstanceName;
    case HWL_HDMI: return Hdmi_GetInstanceName;
    case HWL_ADC: return Adc_GetInstanceName;
    case HWL_AM: return Am_GetInstanceName;
    case HWL_AP: return Ap_GetInstanceName;
    case HWL_I2SI: return I2SI_GetInstanceName;
    case HWL_I2SO: return I2SO_GetInstanceName;
    case HWL_SPDIF: return HwlSPDIF_GetInstanceName;
    default: return nullptr;
  }
}

// A type without a query and a query that fails both end as kUnreadable. No source check accepts
// that value, so a bad source handle comes out of Ar_Connect as a name or type refusal.
uint32_t read_name(uint32_t type, HWL_HANDLE handle) {
  NameQuery query = name_query(type);
  uint32_t name = kUnreadable;
  if (!query || query(handle, &name) != HWL_OK) return kUnreadable;
  return name;
}

// The limit of 32 keeps the shift defined and also rejects kUnreadable, so a destination whose
// name could not be read fits no row that lists names.
bool names_match(uint32_t names, uint32_t name) { return names == 0 || (name < 32 && (names & N(name)) != 0); }

// The source's name check: 0, or the refusal (printed).
int check_source(uint32_t type, uint32_t name) {
  // The refusal's status depends on the type: a wrong name gives HWL_ERROR_INVALID_NAME for most
  // sources, but HWL_ERROR_INVALID_TYPE for the two I2S ones, and the I2S output prints nothing.
  switch (type) {
    case HWL_AADC:
      if (name == 1 || name == 2) return HWL_OK;
      Hwl_DebugPrint(kArModule, 3, "Ar_Connect: Invalid AADC name\n");
      return HWL_ERROR_INVALID_NAME;
    case HWL_HDMI:
      if (name == HWL_HDMI_NAME_0) return HWL_OK;
      Hwl_DebugPrint(kArModule, 3, "Ar_Connect: Invalid HDMI name (%d)\n", static_cast<int>(name));
      return HWL_ERROR_INVALID_NAME;
    case HWL_ADC:
      if (name == 1 || name == 2) return HWL_OK;
      Hwl_DebugPrint(kArModule, 3, "Ar_Connect: Invalid ADC name\n");
      return HWL_ERROR_INVALID_NAME;
    case HWL_AM:
      if (name == 1 || name == 2) return HWL_OK;
      Hwl_DebugPrint(kArModule, 3, "Ar_Connect: Invalid AM name\n");
      return HWL_ERROR_INVALID_NAME;
    case HWL_AP:
      if (name >= 1 && name <= 3) return HWL_OK;
      Hwl_DebugPrint(kArModule, 3, "Ar_Connect: Invalid AP name\n");
      return HWL_ERROR_INVALID_NAME;
    case HWL_I2SI:
      if (name == 1) return HWL_OK;
      Hwl_DebugPrint(kArModule, 3, "Ar_Connect: Invalid I2SI Name\n");
      return HWL_ERROR_INVALID_TYPE;
    default:  // HWL_I2SO
      return name >= 1 && name <= 3 ? HWL_OK : HWL_ERROR_INVALID_TYPE;
  }
}

// A destination the table has no route to from this source (printed).
int refuse_destination(uint32_t source, uint32_t source_name, uint32_t destination) {
  // Called when no row fits both source and destination. For the first four types that always
  // counts as a wrong type. For the others an AM, I2SO or SPDIF destination counts as a wrong
  // name: decoder 2 to mixer 1 gives HWL_ERROR_INVALID_NAME.
  switch (source) {
    case HWL_AADC:
      Hwl_DebugPrint(kArModule, 3, "Ar_Connect: HWL_AADC -->Invalid Destination component\n");
      return HWL_ERROR_INVALID_TYPE;
    case HWL_HDMI:
      Hwl_DebugPrint(kArModule, 3, "Ar_Connect: HWL_HDMI --> Invalid Destination component\n");
      return HWL_ERROR_INVALID_TYPE;
    case HWL_I2SI:
      Hwl_DebugPrint(kArModule, 3, "Ar_Connect: HWL_I2SI --> Invalid destination component %d\n",
                     static_cast<int>(destination));
      return HWL_ERROR_INVALID_TYPE;
    case HWL_I2SO:
      if (source_name == 2) {
        Hwl_DebugPrint(kArModule, 3, "Ar_Connect: HWL_I2SO secondary --> Invalid destination component %d\n",
                       static_cast<int>(destination));
      } else if (source_name == 3) {
        Hwl_DebugPrint(kArModule, 3, "Ar_Connect: HWL_I2SO primary b -->Invalid destination component\n");
      }
      return HWL_ERROR_INVALID_TYPE;
    default:  // the decoder, the mixer and the audio processor
      switch (destination) {
        case HWL_AM: Hwl_DebugPrint(kArModule, 3, "Ar_Connect: Invalid AM name\n"); return HWL_ERROR_INVALID_NAME;
        case HWL_I2SO: Hwl_DebugPrint(kArModule, 3, "Ar_Connect: Invalid I2SO name\n"); return HWL_ERROR_INVALID_NAME;
        case HWL_SPDIF: Hwl_DebugPrint(kArModule, 3, "Ar_Connect: Invalid SPDIF name\n"); return HWL_ERROR_INVALID_NAME;
        default:
          Hwl_DebugPrint(kArModule, 3, "Ar_Connect: Invalid destination component\n");
          return HWL_ERROR_INVALID_TYPE;
      }
  }
}

// The stream-interface link of the audio processor's capture route: made
// (link non-zero) or removed.
int si_link(HWL_HANDLE si, bool link) {
  // Si_SourceConnect needs a place for the element it reports, but the route has no use for the
  // value.
  uint32_t element = 0;
  return link ? Si_SourceConnect(si, HWL_AP, 2, &element) : Si_SourceDisconnect(si);
}

// Carries out a route completely or not at all. Connecting and disconnecting walk the same steps
// in the same order, and differ in whether each one is claimed or released.
int run_route(HwlProcessContext* context, const Route& route, HWL_HANDLE destination, bool connect) {
  // With the link done first, a refused link can return at once: no multiplexer has been touched
  // yet.
  if (route.link) {
    const int r = si_link(destination, connect);
    if (r != HWL_OK) return r;
  }
  for (uint32_t i = 0; i < route.count; ++i) {
    const int r = Ar_SetMuxes(context, route.steps[i].mux, route.steps[i].value, connect ? 1 : 0);
    // The step that failed needs no undoing, because Ar_SetMuxes keeps its state on failure. If
    // step 2 is refused, the loop below reverses step 1 and then step 0.
    if (r == HWL_OK) continue;
    // Undo what this route did, the link too, so that a refused route
    // leaves everything as it was.
    for (uint32_t j = i; j-- > 0;) Ar_SetMuxes(context, route.steps[j].mux, route.steps[j].value, connect ? 0 : 1);
    if (route.link) si_link(destination, !connect);
    return r;
  }
  return HWL_OK;
}

// ---- The paths' clock selects -------------------------------------------------------------------------

constexpr uint32_t path_shift(uint32_t path) { return path == 0 ? 7 : 10; }
// Path 0 has three bits at 7, mask 0x380, and path 1 has two at 10, mask 0xC00. They are
// neighbours in one register, so each write has to keep the other's bits.
constexpr uint32_t path_mask(uint32_t path) { return (path == 0 ? 0x7u : 0x3u) << path_shift(path); }
// The value a path falls back to when no source drives it or when its clock is fixed.
constexpr uint32_t idle_value(uint32_t path) { return path == 0 ? 4 : 2; }

// The decoder's value is read from the chip at the moment of selection: path 0 gives 2 with bit 19
// set and 4 otherwise, path 1 gives 1 with bit 11 set and 2 otherwise. A later change of those
// bits takes effect when the path is next selected.
uint32_t source_value(uint32_t chip, uint32_t path, uint32_t bit) {
  const int c = static_cast<int>(chip);
  if (bit == kArSourceDecoder) {
    if (path == 0) return (VyrCore_ReadReg32(c, kArDecoderFormatReg) & (1u << 19)) ? 2 : 4;
    return (VyrCore_ReadReg32(c, kArPath1DecoderReg) & (1u << 11)) ? 1 : 2;
  }
  switch (bit) {
    // Processors 1 and 3 can share the value 0 because Ar_Start admits them on different paths,
    // and each path has its own field.
    case kArSourceAp1: return 0;
    case kArSourceAp2: return 1;
    case kArSourceAp3: return 0;
    default: return idle_value(path);
  }
}

// Confines the value to the path's own bits, so that starting or stopping one path cannot move the
// clock of the other.
void write_path_field(uint32_t chip, uint32_t path, uint32_t value) {
  const int c = static_cast<int>(chip);
  const uint32_t old = VyrCore_ReadReg32(c, kArPathClockReg);
  VyrCore_WriteReg32(c, kArPathClockReg, (old & ~path_mask(path)) | ((value << path_shift(path)) & path_mask(path)));
}

// Needed before anything else, since the chip number and all routing state are reached through the
// frame.
bool context_usable(const HwlProcessContext* context) { return context && context->frame; }

}  // namespace

// ---- Multiplexers ----------------------------------------------------------------------------------------

int Ar_SetMuxes(HwlProcessContext* context, uint32_t mux, uint32_t value, uint32_t claim) {
  if (!context_usable(context)) return HWL_ERROR_INVALID_PARAMETER;
  const MuxInfo* m = find_mux(mux);
  if (!m) {
    Hwl_DebugPrint(kArModule, 3, "Ar_SetMuxes: Invalid mux\n");
    return HWL_ERROR_INVALID_PARAMETER;
  }
  HWLFramex* frame = context->frame;
  ArRouteState* st = Ar_State(frame);
  // A multiplexer with a second user occupies two bits of claimedMuxes. Both have to be saved,
  // because a claim or a release may change either one.
  const uint32_t bits = m->code | (m->sharing == Sharing::kSecondUserOnZero ? kArSecMixerOutputSecondUser : 0);
  const uint32_t claimed_before = st->claimedMuxes & bits;
  // Saved before the change for the case that the kernel refuses. The other kinds keep no count,
  // and calling user_count for them would read a count that belongs to another multiplexer.
  const uint32_t users_before = m->sharing == Sharing::kCounted ? *user_count(st, m->code) : 0;
  const int status = claim ? claim_mux(frame->chip, st, *m, value & 0xFF & m->value_mask) : release_mux(st, *m);
  // Only what was accepted goes to the kernel: a refused claim reserves
  // nothing, and a release of a free multiplexer frees nobody's.
  if (status != HWL_OK) return status;
  // Asked once for every accepted claim, also for the second and later users of a shared
  // multiplexer, so reservations and frees balance one to one.
  const int kernel = claim ? VyrCore_HwResourceAlloc(frame->chip, kArResourceKind, kArResourceComponent, mux)
                           : VyrCore_HwResourceFree(frame->chip, kArResourceKind, kArResourceComponent, mux);
  if (kernel != 0) {
    // The kernel did not follow: the claim or release did not happen.
    st->claimedMuxes = (st->claimedMuxes & ~bits) | claimed_before;
    if (m->sharing == Sharing::kCounted) *user_count(st, m->code) = users_before;
    return HWL_ERROR_CORE_DRIVER;
  }
  return HWL_OK;
}

// ---- Routes ----------------------------------------------------------------------------------------------

int Ar_Connect(HwlProcessContext* context, uint32_t source_type, HWL_HANDLE source, uint32_t destination_type,
               HWL_HANDLE destination, uint32_t connect, uint32_t option) {
  if (!context_usable(context)) return HWL_ERROR_INVALID_PARAMETER;
  // Sorts out unsupported source types first. HWL_SPDIF, for one, has a readable name but is no
  // source, and check_source would otherwise treat it as an I2S output.
  switch (source_type) {
    case HWL_AADC:
    case HWL_HDMI:
    case HWL_ADC:
    case HWL_AM:
    case HWL_AP:
    case HWL_I2SI:
    case HWL_I2SO: break;
    default: Hwl_DebugPrint(kArModule, 3, "Ar_Connect: Invalid source component\n"); return HWL_ERROR_INVALID_TYPE;
  }
  const uint32_t source_name = read_name(source_type, source);
  int r = check_source(source_type, source_name);
  if (r != HWL_OK) return r;

  // Mixer and I2S and SPDIF outputs are told apart by name, so their handle is asked for it. HDMI
  // to SPDIF is the exception: its row accepts any name, and the destination handle is not
  // queried.
  const bool named_destination =
      (destination_type == HWL_AM || destination_type == HWL_I2SO || destination_type == HWL_SPDIF) &&
      !(source_type == HWL_HDMI && destination_type == HWL_SPDIF);
  const uint32_t destination_name = named_destination ? read_name(destination_type, destination) : kUnreadable;

  // The two results separate two errors. I2S input to the stream interface with option 2 has rows
  // but no match, hence HWL_ERROR_INVALID_PARAMETER; the AADC to the stream interface has no row
  // at all and goes to refuse_destination.
  const Route* match = nullptr;
  bool any_route = false;
  for (const Route& route : kRoutes) {
    if (route.source != source_type || route.source_name != source_name || route.destination != destination_type) {
      continue;
    }
    if (named_destination && !names_match(route.destination_names, destination_name)) continue;
    any_route = true;
    // The option counts for the stream interface alone, where it picks the capture FIFO. With any
    // other destination the first row that fits by name is taken, whatever option was passed.
    if (destination_type != HWL_SI || route.option == kAnyOption || static_cast<uint32_t>(route.option) == option) {
      match = &route;
      break;
    }
  }
  if (!any_route) return refuse_destination(source_type, source_name, destination_type);
  if (!match) return HWL_ERROR_INVALID_PARAMETER;  // a capture FIFO the route does not have
  return run_route(context, *match, destination, connect != 0);
}

int Ar_Attach(HwlProcessContext* context, uint32_t source_type, HWL_HANDLE source, uint32_t destination_type,
              HWL_HANDLE destination) {
  // Attaches with option 0, which for a stream-interface destination means the row for FIFO option
  // 0.
  return Ar_Connect(context, source_type, source, destination_type, destination, 1, 0);
}

int Ar_AttachEx(HwlProcessContext* context, uint32_t source_type, HWL_HANDLE source, uint32_t destination_type,
                HWL_HANDLE destination, uint32_t option) {
  return Ar_Connect(context, source_type, source, destination_type, destination, 1, option);
}

int Ar_Detach(HwlProcessContext* context, uint32_t source_type, HWL_HANDLE source, uint32_t destination_type,
              HWL_HANDLE destination) {
  // Looks up the route again with option 0. A stream-interface route attached with option 1 has to
  // go through Ar_DetachEx with that same option, or the steps of a different row would be
  // released.
  return Ar_Connect(context, source_type, source, destination_type, destination, 0, 0);
}

int Ar_DetachEx(HwlProcessContext* context, uint32_t source_type, HWL_HANDLE source, uint32_t destination_type,
                HWL_HANDLE destination, uint32_t option) {
  return Ar_Connect(context, source_type, source, destination_type, destination, 0, option);
}

// ---- Paths -----------------------------------------------------------------------------------------------

int Ar_Start(HwlProcessContext* context, uint32_t source_type, HWL_HANDLE source, uint32_t path, uint32_t start) {
  if (!context_usable(context)) return HWL_ERROR_INVALID_PARAMETER;
  uint32_t bit = 0;
  if (source_type == HWL_ADC) {
    if (path > 1) {
      Hwl_DebugPrint(kArModule, 3, "Ar_Start: Invalid audio path\n");
      return HWL_ERROR_INVALID_PARAMETER;
    }
    bit = kArSourceDecoder;
  } else if (source_type == HWL_AP) {
    // A handle whose name cannot be read falls to the default case below and is refused as an
    // invalid name.
    const uint32_t name = read_name(HWL_AP, source);
    uint32_t wanted_path = 0;
    switch (name) {
      case HWL_AP_SPDIF: bit = kArSourceAp1; break;
      case HWL_AP_PRIMARY: bit = kArSourceAp2; break;
      case HWL_AP_SECONDARY:
        bit = kArSourceAp3;
        wanted_path = 1;
        break;
      default: Hwl_DebugPrint(kArModule, 3, "Ar_Start: Invalid AP name\n"); return HWL_ERROR_INVALID_NAME;
    }
    if (path != wanted_path) {
      Hwl_DebugPrint(kArModule, 3, "Ar_Start: Invalid audio path\n");
      return HWL_ERROR_INVALID_PARAMETER;
    }
  } else {
    Hwl_DebugPrint(kArModule, 3, "Ar_Start: Invalid source component\n");
    return HWL_ERROR_INVALID_TYPE;
  }
  return Ar_SelectPathSource(context, path, bit, start);
}

int Ar_StartPath(HwlProcessContext* context, uint32_t source_type, HWL_HANDLE source, uint32_t path) {
  return Ar_Start(context, source_type, source, path, 1);
}

int Ar_StopPath(HwlProcessContext* context, uint32_t source_type, HWL_HANDLE source, uint32_t path) {
  return Ar_Start(context, source_type, source, path, 0);
}

// Keeps two facts for each path: which sources run, and which one of them sets the clock. The
// first to start is selected, and when it stops another running one takes over. A missing context
// or a path above 1 is ignored with HWL_OK.
int Ar_SelectPathSource(HwlProcessContext* context, uint32_t path, uint32_t bit, uint32_t start) {
  if (!context_usable(context) || path > 1) return HWL_OK;
  const uint32_t chip = context->frame->chip;
  ArPathState& p = Ar_State(context->frame)->paths[path];
  if (start) {
    // Recorded even if the source is not selected now, because the stop branch looks here for a
    // successor.
    p.runningSources |= bit;
    // A running path keeps its clock: if the decoder started first, starting the primary processor
    // changes no register. A fixed clock likewise blocks any selection.
    if (p.selectedSource != 0 || p.fixedClock) return HWL_OK;
    p.selectedSource = bit;
    write_path_field(chip, path, source_value(chip, path, bit));
    return HWL_OK;
  }
  p.runningSources &= ~bit;
  // Stopping a source that does not set the clock needs nothing beyond clearing its running bit.
  if (p.selectedSource != bit) return HWL_OK;
  p.selectedSource = 0;
  if (!p.fixedClock) {
    // The list order is the order of preference. If the decoder stops while both the SPDIF and the
    // primary processor run, the SPDIF one takes over and 0 is written for path 0.
    for (uint32_t b : {kArSourceDecoder, kArSourceAp1, kArSourceAp2, kArSourceAp3}) {
      if (p.runningSources & b) {
        p.selectedSource = b;
        break;
      }
    }
  }
  // With no successor, or with a fixed clock for which none was looked up, the path goes to its
  // idle value.
  write_path_field(chip, path, p.selectedSource ? source_value(chip, path, p.selectedSource) : idle_value(path));
  return HWL_OK;
}

// Fixing the clock writes the idle value at once, whatever source is selected. Clearing the flag
// writes nothing, so the field stays idle until a later start or stop writes it. Unlike
// Ar_SelectPathSource, a bad context or path is refused here.
int Ar_SetAudioPllSource(HwlProcessContext* context, uint32_t path, uint32_t fixed) {
  if (!context_usable(context) || path > 1) return HWL_ERROR_INVALID_PARAMETER;
  Ar_State(context->frame)->paths[path].fixedClock = fixed;
  if (fixed) write_path_field(context->frame->chip, path, idle_value(path));
  return HWL_OK;
}
