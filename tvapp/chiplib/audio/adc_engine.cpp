// The decoding engine's parameter memory (register 0x24A0), its three-phase
// command handshake (register 0x25DC) and the busy delay both use.
#include <mutex>

#include "tvapp/chiplib/audio/adc.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"

namespace {

constexpr uint32_t kChips = 4;
constexpr uint32_t kRequest = 1u << 26;
constexpr uint32_t kAck = 1u << 27;
constexpr uint32_t kKept = 0xC8000000u;  // bits 31, 30 and 27
constexpr uint32_t kCommandAck = 1u << 5;
constexpr uint32_t kCommandField = 7u << 2;

// The API threads, the frame-lock monitor and the notification callbacks
// of a process all reach the engine; their register sequences must not
// interleave, so each chip's accesses are serialised.
std::recursive_mutex g_engine[kChips];

uint32_t read(uint32_t chip, uint32_t reg) { return VyrCore_ReadReg32(static_cast<int>(chip), reg); }
void write(uint32_t chip, uint32_t reg, uint32_t value) { VyrCore_WriteReg32(static_cast<int>(chip), reg, value); }

// Polls the parameter register until its acknowledge bit reads `want`: at
// most 10 delays of 10.
bool wait_param_ack(uint32_t chip, bool want) {
  uint32_t v = read(chip, kAdcParamReg);
  for (uint32_t tries = 0; ((v & kAck) != 0) != want; ++tries) {
    if (tries == 10) return false;
    Adc_Delay(chip, 10);
    v = read(chip, kAdcParamReg);
  }
  return true;
}

// Clears the request bit and waits for the engine to drop its acknowledge.
bool param_idle(uint32_t chip) {
  write(chip, kAdcParamReg, read(chip, kAdcParamReg) & ~kRequest);
  return wait_param_ack(chip, false);
}

// Waits for the command acknowledge to read stable (two equal reads) in
// state `want`, at most `tries` tries with a delay of 1000 after each miss.
bool wait_command_ack(uint32_t chip, bool want, uint32_t tries) {
  for (uint32_t n = 0; n < tries; ++n) {
    const uint32_t a = read(chip, kAdcCommandReg) & kCommandAck;
    const uint32_t b = read(chip, kAdcCommandReg) & kCommandAck;
    if (a == b && (a != 0) == want) return true;
    Adc_Delay(chip, 1000);
  }
  return false;
}

void write_command(uint32_t chip, uint32_t command) {
  write(chip, kAdcCommandReg, (read(chip, kAdcCommandReg) & ~kCommandField) | (command & 7u) << 2);
}

}  // namespace

std::recursive_mutex& Adc_EngineMutex(uint32_t chip) { return g_engine[chip % kChips]; }

void Adc_Delay(uint32_t chip, uint32_t count) {
  const uint32_t reads = count / 50 == 0 ? 1 : count / 50;
  for (uint32_t n = 0; n < reads; ++n) read(chip, kAdcParamReg);
}

int Adc_WriteParam(uint32_t chip, uint32_t value, uint32_t parameter, uint32_t byte_mask) {
  if (parameter >= kAdcParamCount || value >= 0x10000u || byte_mask >= 4) return 0;
  std::lock_guard<std::recursive_mutex> lock(Adc_EngineMutex(chip));
  if (!param_idle(chip)) return 0;
  const uint32_t word = (read(chip, kAdcParamReg) & kKept) | byte_mask << 28 | parameter << 16 | value;
  write(chip, kAdcParamReg, word);
  Adc_Delay(chip, 2);
  write(chip, kAdcParamReg, word | kRequest);
  if (!wait_param_ack(chip, true)) return 0;
  write(chip, kAdcParamReg, read(chip, kAdcParamReg) & kKept);
  return 1;
}

int Adc_ReadParam(uint32_t chip, uint32_t parameter, uint32_t* value) {
  if (parameter >= kAdcParamCount || !value) return 0;
  std::lock_guard<std::recursive_mutex> lock(Adc_EngineMutex(chip));
  if (!param_idle(chip)) return 0;
  const uint32_t word = (read(chip, kAdcParamReg) & 0xC800FFFFu) | parameter << 16;
  write(chip, kAdcParamReg, word);
  Adc_Delay(chip, 2);
  write(chip, kAdcParamReg, word | kRequest);
  if (!wait_param_ack(chip, true)) return 0;
  const uint32_t first = read(chip, kAdcParamReg);
  const uint32_t second = read(chip, kAdcParamReg);
  *value = second & 0xFFFFu;
  write(chip, kAdcParamReg, first & 0xF800FFFFu);
  return 1;
}

int Adc_EngineCommand(uint32_t chip, uint32_t command) {
  if (command < 3 || command > 7) return 0;
  std::lock_guard<std::recursive_mutex> lock(Adc_EngineMutex(chip));
  write_command(chip, 0);
  if (!wait_command_ack(chip, false, 50)) return 0;
  write_command(chip, command);
  if (!wait_command_ack(chip, true, 2000)) return 0;
  write_command(chip, 0);
  return wait_command_ack(chip, false, 50) ? 1 : 0;
}

int Adc_SetAudioModeParam(uint32_t chip, uint32_t stream_type, uint32_t mode, uint32_t) {
  std::lock_guard<std::recursive_mutex> lock(Adc_EngineMutex(chip));
  uint32_t value = 0;
  if (!Adc_ReadParam(chip, kAdcParamMode, &value)) return 0;
  const uint32_t next = stream_type == 256 ? (mode << 8 | (value & 0xFCFFu)) : (mode | (value & 0xFFFCu));
  return Adc_WriteParam(chip, next & 0xFFFFu, kAdcParamMode, 3);
}
