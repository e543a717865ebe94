// The tuning module "avdc" (id 8) over the analogue video decoder
// (tvapp/chiplib/avdc): board control's start-up applies the stored decoder
// tuning through it (opcodes 1, 3-9 and 11-17 on index 0, the engine's
// parameters on index 2) and the tool reads and sets the same values.
//
// Opcodes: 1-4, 7-9, 15-17 configuration options (some packing several
// flags into one option word); 5, 6 the YPrPb decimators; 10 the alignment
// filter (set only); 11, 18, 19 options 14, 17, 18 as they are; 12 and 14
// the Cr/Cb gains and offsets; 13 option 15; 20-89, 145, 205-213, 217, 219,
// 221, 224, 225 one engine parameter (a VAL16 message); 144 a multi-field
// engine parameter (a UTP message). Offsets (13, 14) cross as 0..4095 with
// their zero at 2048; the decoder keeps 12-bit two's complement.
#pragma once

#include <cstdint>

#include "tvapp/tuning/dtt_core.h"

inline constexpr uint32_t kDttAvdcOpcodes = 226;

// The engine's parameter messages, little-endian: a VAL16 message is
// {u16 length 14, u16 0, u16 operation, u8 0x20, u8 0, u32 id, u16 value};
// a UTP message {u16 length 16 + 10n, u16 0, u16 operation, u8 0x20, u8 0,
// u32 id | 0x1000, u16 case index, u16 n} and n fields {u16 id, u32 first,
// u32 second} without gaps.
inline constexpr uint32_t kDttAvdcVal16Bytes = 14;
inline constexpr uint32_t kDttAvdcTuneSet = 0x4000;
inline constexpr uint32_t kDttAvdcTuneGet = 0x4100;
struct DttAvdcUtpField {
  uint16_t id;
  uint32_t first;
  uint32_t second;
};

// The VDEC code of an engine-parameter opcode (the parameter id is the code
// minus 145), -1 for the opcodes of the range that have none.
int32_t DttAvdc_VdecCode(int32_t opcode);
void DttAvdc_BuildVal16(uint8_t* message, bool get, uint32_t id, uint32_t value);
uint32_t DttAvdc_UtpBytes(uint32_t n);
void DttAvdc_BuildUtp(uint8_t* message, bool get, uint32_t id, uint16_t case_index, const DttAvdcUtpField* fields,
                      uint32_t n);

int32_t DttAvdc_Open(HWL_HANDLE* handle, HwlProcessContext* context, int32_t index);
int32_t DttAvdc_Close(HWL_HANDLE handle);
int32_t DttAvdc_Handler(DttParamRequest* request);
