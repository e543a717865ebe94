// The sound tuning modules over the chip library's audio components, each
// opcode moving one setting between the values array and the component
// (direction 0 sets, 1 reads back, any other does nothing and answers 0):
//
//   "aadc" (2)  1: [0] volume, [1] automatic level flag (the component
//               keeps no flag: a get reads it as 0)
//   "adc"  (5)  1: [0] volume
//   "am"   (6)  1 and 2: [0] the level of the stream pair (mask 12)
//   "apr"  (3)  1: the 22-word equaliser record; 2 and 8: [0] the tone and
//               volume record's attenuation (its ninth word), the rest kept;
//               3: the BBE record {[0], 1, [1], [2]} of the instance, kept
//               by the module; 4: the 7-word SRS virtualisation record;
//               5: SRS definition [0] enable, [1] control, [2] bypass gain,
//               [3] input gain, [4] output gain; 6: the 10-word TruVolume
//               record; 7: the 6-word normalisation record
//
// A failing call prints "<call>() failed. (code=0x%X)\n" and its line and
// answers the component's code; nothing is written back then.
#pragma once

#include <cstdint>

#include "tvapp/tuning/dtt_core.h"

int32_t DttAadc_Handler(DttParamRequest* request);
int32_t DttAadc_Open(HWL_HANDLE* handle, HwlProcessContext* context, int32_t index);
int32_t DttAdc_Handler(DttParamRequest* request);
int32_t DttAdc_Open(HWL_HANDLE* handle, HwlProcessContext* context, int32_t index);
int32_t DttAm_Handler(DttParamRequest* request);
int32_t DttAm_Open(HWL_HANDLE* handle, HwlProcessContext* context, int32_t index);
int32_t DttApr_Handler(DttParamRequest* request);
int32_t DttApr_Open(HWL_HANDLE* handle, HwlProcessContext* context, int32_t index);

// The opcode functions the modules' tables enter (request, opcode): each
// answers kDttOk or the component's code.
int32_t DttAadc_Volume(DttParamRequest* request, int32_t opcode);            // aadc 1
int32_t DttAdc_Volume(DttParamRequest* request, int32_t opcode);             // adc 1
int32_t DttAm_Volume(DttParamRequest* request, int32_t opcode);              // am 1, 2
int32_t DttApr_Equalizer(DttParamRequest* request, int32_t opcode);          // apr 1
int32_t DttApr_Tlv(DttParamRequest* request, int32_t opcode);                // apr 2, 8
int32_t DttApr_Bbe(DttParamRequest* request, int32_t opcode);                // apr 3
int32_t DttApr_SrsVirtualization(DttParamRequest* request, int32_t opcode);  // apr 4
int32_t DttApr_SrsDefinition(DttParamRequest* request, int32_t opcode);      // apr 5
int32_t DttApr_SrsTruVolume(DttParamRequest* request, int32_t opcode);       // apr 6
int32_t DttApr_Normalization(DttParamRequest* request, int32_t opcode);      // apr 7
