// Test harness of the tuning-data parts (picture, sound, SRS, calibration,
// patterns): the tuning server's parameter calls and the chip-library
// calls these parts make are replaced at link time (the stand-ins of
// bcm_tuning_testing.cpp) by recorders that keep
// every call with the values it carried, in order. The input class, panel
// type, headphone, the analogue-decoder and measurement answers, the
// capture's buffers and the filter and comb files are scripted here.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tvapp/BCM/picture/bcm_calibration.h"
#include "tvapp/BCM/nvm/bcm_nvmdata.h"
#include "tvapp/BCM/picture/bcm_patterns.h"
#include "tvapp/BCM/picture/bcm_picture.h"
#include "tvapp/BCM/settings/bcm_property.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/BCM/settings/bcm_props_testing.h"
#include "tvapp/BCM/audio/bcm_sound.h"

namespace tuningtest {

// One recorded call: its name, the handle word and its words (for the
// parameter call: module, index, opcode, then the values).
struct Call {
  std::string name;
  uint32_t handle;
  std::vector<int32_t> words;
};

std::vector<Call> calls();
void clear_calls();
// The parameter calls (set direction) of a module and opcode, each as its values.
std::vector<std::vector<int32_t>> sets(uint32_t module, uint32_t opcode);
// Every call of a name, each as its words.
std::vector<std::vector<int32_t>> of(const std::string& name);

// A get-direction parameter call: the test fills `values`; answers the result.
using GetHandler =
    std::function<int(uint32_t module, uint32_t index, uint32_t opcode, uint32_t count, uint32_t* values)>;
// A set-direction call seen by the test before it is recorded.
using SetHandler =
    std::function<void(uint32_t module, uint32_t index, uint32_t opcode, uint32_t count, const uint32_t* values)>;

struct Script {
  int32_t input_class = 0;
  uint32_t panel = 0;
  uint32_t headphone = 0;
  int32_t backlight_calls = 0;
  GetHandler get;
  SetHandler set;
  // Scaler filter files: RetrieveFilter answers 0 (and writes the key into
  // the data area's first word) unless the file is listed here.
  std::vector<uint32_t> missing_filters;
  // Comb blocks: parameter id and entry count of every block loaded.
  uint16_t comb_id = 0x55;
  uint16_t comb_entries = 2;
  // Capture: buffer offsets in aperture 1, stride, capture window height,
  // and the signal's size.
  std::vector<uint32_t> buffer_offsets;
  uint32_t stride = 0;
  uint32_t window_height = 0;
  uint32_t signal_width = 0, signal_height = 0;
  uint8_t* aperture = nullptr;
  uint32_t sleeps_ms = 0;
  // Virtualisation and TruVolume records the post-processor holds.
  int32_t virtualization[7] = {};
  int32_t truvolume[10] = {};
};
Script& script();
void reset_script();

// Writes word n of the tuning data.
inline void set_word(uint32_t n, int32_t v) { std::memcpy(bcm_NVRAM_GetImage(BCM_NVM_ID_DTT_AV) + 4 * n, &v, 4); }
inline void set_words(uint32_t n, std::initializer_list<int32_t> v) {
  for (int32_t x : v) set_word(n++, x);
}

// A board with the NVM partitions, the built-in tuning data, the
// destinations, sources and store, and the recorders cleared.
class TuningBoard : public bcmtest::PropsBoard {
 protected:
  void SetUp() override {
    PropsBoard::SetUp();
    if (HasFatalFailure()) return;
    reset_script();
    clear_calls();
    bcm_picture_HostForget();
    bcm_sound_HostForget();
    bcm_patterns_HostForget();
    std::memset(bcm_NVRAM_GetImage(BCM_NVM_ID_FACTORY), 0, BCM_NVRAM_FACTORY_LENGTH);
  }
  void TearDown() override {
    bcm_patterns_HostForget();
    reset_script();
    PropsBoard::TearDown();
  }
};

}  // namespace tuningtest
