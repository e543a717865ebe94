// The tuning module "apr" (id 3): the audio post-processing's equaliser,
// tone and volume attenuation, BBE, SRS and normalisation records.
#include <cstdio>
#include <cstring>

#include "tvapp/chiplib/audio/apr.h"
#include "tvapp/tuning/dtt_audio.h"
#include "tvapp/tuning/dtt_console.h"
#include "tvapp/tuning/dtt_modules.h"

namespace {

constexpr uint32_t kOpcodes = 9;
constexpr uint32_t kBbeWords = 4;
constexpr uint32_t kTlvAttenuation = 8;  // the ninth word

DttHandleSlot g_slots[kDttSlotCount];
DttOpcodeFn g_table[kOpcodes];
DttModule g_module = {kDttAprId, "apr", kDttSlotCount, g_slots, DttApr_Handler, DttApr_Open, HwlApr_Close};
const DttOpcodeTable kTable = {
    kDttAprId, " Wrong Command for APR module \n", " Not Supported Opcode for APR module \n", true, kOpcodes, g_table};

// The BBE record of each post-processing instance (names 1 to 3): the
// component has none, so the module keeps it.
int32_t g_bbe[3][kBbeWords];

void console(const char* format, int32_t value) {
  dtt_console(format, static_cast<int>(value));
  std::fflush(stdout);
}

// A record copied word for word between the values and the component.
struct Record {
  int (*set)(HWL_HANDLE, const int32_t*);
  int (*get)(HWL_HANDLE, int32_t*);
  uint32_t words;
  const char* set_text;
  const char* set_call;
  int set_line;
  const char* get_text;
  const char* get_call;
  int get_line;
};

int32_t word_for_word(DttParamRequest* r, const Record& k) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  int32_t record[kAprEqualiserWords] = {};
  if (r->direction == kDttSet) {
    std::memcpy(record, v, 4 * k.words);
    DTT_CallText(k.set_text);
    const int result = k.set(r->handle, record);
    if (result != 0) return DTT_CallFailed(k.set_call, result, k.set_line);
  } else if (r->direction == kDttGet) {
    DTT_CallText(k.get_text);
    const int result = k.get(r->handle, record);
    if (result != 0) return DTT_CallFailed(k.get_call, result, k.get_line);
    std::memcpy(v, record, 4 * k.words);
  }
  return kDttOk;
}

}  // namespace

int32_t DttApr_Equalizer(DttParamRequest* r, int32_t) {
  static const Record k = {HwlApr_SetEqualizer,
                           HwlApr_GetEqualizer,
                           kAprEqualiserWords,
                           "result = HwlApr_SetEqualizer(handle, &audio_peq_conf)",
                           "HwlApr_SetEqualizer()",
                           117,
                           "result = HwlApr_GetEqualizer(handle, &audio_peq_conf)",
                           "HwlApr_GetEqualizer()",
                           127};
  return word_for_word(r, k);
}

int32_t DttApr_Tlv(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  int32_t conf[kAprTlvWords] = {};
  if (r->direction == kDttSet) {
    // Only the attenuation changes: the rest of the record as it is.
    DTT_CallText("result = HwlApr_GetTLV(handle, &conf)");
    int result = HwlApr_GetTLV(r->handle, conf);
    if (result != 0) return DTT_CallFailed("HwlApr_GetTLV()", result, 213);
    conf[kTlvAttenuation] = v[0];
    DTT_DebugPrint("HwlApr_SetTLV() : Attenuation= %d\n", static_cast<int>(v[0]));
    DTT_CallText("result = HwlApr_SetTLV(handle, &conf)");
    result = HwlApr_SetTLV(r->handle, conf);
    if (result != 0) return DTT_CallFailed("HwlApr_SetTLV()", result, 223);
  } else if (r->direction == kDttGet) {
    DTT_CallText("result = HwlApr_GetTLV(handle, &conf)");
    const int result = HwlApr_GetTLV(r->handle, conf);
    if (result != 0) return DTT_CallFailed("HwlApr_GetTLV()", result, 233);
    v[0] = conf[kTlvAttenuation];
  }
  return kDttOk;
}

int32_t DttApr_Bbe(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v || (r->direction != kDttSet && r->direction != kDttGet)) return kDttOk;
  AprView view;
  if (AprGetContexts(r->handle, "DttApr_Bbe: Invalid handle\n", &view) != 0) return HWL_ERROR_INVALID_HANDLE;
  int32_t* record = g_bbe[view.name - 1];
  if (r->direction == kDttSet) {
    record[0] = v[0];
    record[1] = 1;
    record[2] = v[1];
    record[3] = v[2];
  } else {
    v[0] = record[0];
    v[1] = record[2];
    v[2] = record[3];
  }
  return kDttOk;
}

int32_t DttApr_SrsVirtualization(DttParamRequest* r, int32_t) {
  static const Record k = {HwlApr_SetSrsVirtualization,
                           HwlApr_GetSrsVirtualization,
                           kAprVirtualiserWords,
                           "result = HwlApr_SetSrsVirtualization(handle, &srsConf)",
                           "HwlApr_SetSrsVirtualization()",
                           346,
                           "result = HwlApr_GetSrsVirtualization(handle, &srsConf)",
                           "HwlApr_GetSrsVirtualization()",
                           356};
  return word_for_word(r, k);
}

// The values in the tool's order: enable, control, bypass, input and
// output gain; the record's: enable, control, input, output, bypass.
int32_t DttApr_SrsDefinition(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  int32_t conf[kAprDefinitionWords] = {};
  if (r->direction == kDttSet) {
    conf[0] = v[0];
    conf[1] = v[1];
    conf[2] = v[3];
    conf[3] = v[4];
    conf[4] = v[2];
    dtt_console("SRS HD Setting \n");
    console("srsConf.defEnable = %d \n", conf[0]);
    console("srsConf.defControl = %d \n", conf[1]);
    console("srsConf.defInputGain = %d \n", conf[2]);
    console("srsConf.defOutputGain = %d \n", conf[3]);
    console("srsConf.defBypassGain = %d \n\n", conf[4]);
    DTT_CallText("result = HwlApr_SetSrsDefinition(handle, &srsConf)");
    const int result = HwlApr_SetSrsDefinition(r->handle, conf);
    if (result != 0) return DTT_CallFailed("HwlApr_SetSrsDefinition()", result, 416);
  } else if (r->direction == kDttGet) {
    DTT_CallText("result = HwlApr_GetSrsDefinition(handle, &srsConf)");
    const int result = HwlApr_GetSrsDefinition(r->handle, conf);
    if (result != 0) return DTT_CallFailed("HwlApr_GetSrsDefinition()", result, 425);
    v[0] = conf[0];
    v[1] = conf[1];
    v[2] = conf[4];
    v[3] = conf[2];
    v[4] = conf[3];
  }
  return kDttOk;
}

int32_t DttApr_SrsTruVolume(DttParamRequest* r, int32_t opcode) {
  static const Record k = {HwlApr_SetSrsTruVolume,
                           HwlApr_GetSrsTruVolume,
                           kAprTruVolumeWords,
                           "result = HwlApr_SetSrsTruVolume(handle, &srsConf)",
                           "HwlApr_SetSrsTruVolume()",
                           482,
                           "result = HwlApr_GetSrsTruVolume(handle, &srsConf)",
                           "HwlApr_GetSrsTruVolume()",
                           492};
  static const char* const kNames[kAprTruVolumeWords] = {
      "bEnable", "inputGain",   "outputGain", "bypassGain",          "referenceLevel",
      "mode",    "speakerSize", "maxGain",    "bNoiseManagerEnable", "noiseManagerThreshold"};
  (void)opcode;
  if (r->values && r->direction == kDttSet) {
    dtt_console("SRS TruVolume Setting \n");
    for (uint32_t w = 0; w < kAprTruVolumeWords; ++w)
      dtt_console("srsConf.%s = %d \n%s", kNames[w], static_cast<int>(r->values[w]),
                  w + 1 == kAprTruVolumeWords ? "\n" : "");
    std::fflush(stdout);
  }
  return word_for_word(r, k);
}

int32_t DttApr_Normalization(DttParamRequest* r, int32_t) {
  static const Record k = {HwlApr_SetNormalization,
                           HwlApr_GetNormalization,
                           kAprNormalisationWords,
                           "result = HwlApr_SetNormalization(handle, &normConf)",
                           "HwlApr_SetNormalization()",
                           542,
                           "result = HwlApr_GetNormalization(handle, &normConf)",
                           "HwlApr_GetNormalization",
                           552};
  return word_for_word(r, k);
}

int32_t DttApr_Open(HWL_HANDLE* handle, HwlProcessContext* context, int32_t index) {
  uint32_t existed = 0;
  const int result = HwlApr_Open(handle, context, static_cast<uint32_t>(index), 0, &existed);
  if (result != 0) DTT_CallFailed("HwlApr_CmOpen()", result, 44);
  const uint32_t h = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(*handle));
  DTT_DebugPrint("Open APR Handle: 0x%x(%d) \n", h, static_cast<int>(h));
  return result;
}

int32_t DttApr_Handler(DttParamRequest* request) { return DTT_HandleRequest(kTable, request); }

void DttApr_Init() {
  DTT_ResetModule(&g_module, g_table, kOpcodes);
  g_table[1] = DttApr_Equalizer;
  g_table[2] = DttApr_Tlv;
  g_table[3] = DttApr_Bbe;
  g_table[4] = DttApr_SrsVirtualization;
  g_table[5] = DttApr_SrsDefinition;
  g_table[6] = DttApr_SrsTruVolume;
  g_table[7] = DttApr_Normalization;
  g_table[8] = DttApr_Tlv;
  DTT_RegisterModule(kDttAprId, &g_module);
}

void DttApr_HostForget() { std::memset(g_bbe, 0, sizeof g_bbe); }
