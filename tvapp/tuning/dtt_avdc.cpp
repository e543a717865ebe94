// The tuning module "avdc" (id 8): the analogue video decoder's configuration
// options, the YPrPb decimators, the alignment filter, the Cr/Cb gains and
// offsets and the decoder engine's numbered parameters, which travel to the
// engine as VAL16 and UTP messages (dtt_avdc.h).
#include "tvapp/tuning/dtt_avdc.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "tvapp/chiplib/avdc/hwl_avdc.h"
#include "tvapp/tuning/dtt_console.h"
#include "tvapp/tuning/dtt_modules.h"

namespace {

DttHandleSlot g_slots[kDttSlotCount];
// Indexed directly by opcode, so the last usable entry is 225. DttAvdc_Init fills it, and kTable
// hands it to the core for dispatch.
DttOpcodeFn g_table[kDttAvdcOpcodes];
DttModule g_module = {kDttAvdcId, "avdc", kDttSlotCount, g_slots, DttAvdc_Handler, DttAvdc_Open, DttAvdc_Close};
const DttOpcodeTable kTable = {
    kDttAvdcId, " Wrong Command for AVDC module ", " Not Supported Opcode for AVDC module ", true, kDttAvdcOpcodes,
    g_table};

// Writes byte by byte, so the result is little-endian on any host and the address needs no
// alignment. That matters in a UTP message, whose 10-byte fields put 32-bit words at offsets such
// as 18. Bits above 15 are dropped.
void put16(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* at, uint32_t v) {
  put16(at, v & 0xFFFF);
  put16(at + 2, v >> 16);
}
uint32_t get16(const uint8_t* at) { return static_cast<uint32_t>(at[0] | at[1] << 8); }
uint32_t get32(const uint8_t* at) { return get16(at) | get16(at + 2) << 16; }

// Prints the half-open range from..to, so neighbouring sections of a message can share a boundary,
// as 0..8 and 8..12 do.
void dump(const char* title, const uint8_t* bytes, uint32_t from, uint32_t to) {
  DTT_DebugPrint("%s", title);
  for (uint32_t i = from; i < to; ++i) DTT_DebugPrint("%02X ", bytes[i]);
  DTT_DebugPrint("\n");
}

// The head both engine messages share: length, 0, operation, tag 0x20, 0.
void message_head(uint8_t* m, uint32_t length, bool get, uint32_t id_word) {
  // Bytes 2, 3 and 7 are not written here. They are zero only because both builders clear the
  // message before calling this.
  put16(m, length);
  put16(m + 4, get ? kDttAvdcTuneGet : kDttAvdcTuneSet);
  m[6] = 0x20;
  put32(m + 8, id_word);
}

// ---- Configuration options -------------------------------------------------------------------

struct ConfigRow {
  int32_t opcode;
  uint32_t option;
  // Example: opcode 15 with value 1 sends 0x10001 to option 16, while opcode 17 sends 0x30001 to
  // the same option. Rows 2 and 9 leave it 0 because config() builds their values separately.
  uint32_t selector;  // OR-ed into the set's value
  // Used by the get only. It need not match the selector's position: opcode 7 has selector 0 but
  // reads bit 24.
  int32_t bit;        // the get's flag bit; -1 the whole value
};
// clang-format off
constexpr ConfigRow kConfig[] = {{1, 4, 0, -1},        {2, 13, 0, -1},        {3, 1, 0, 0},
                                 {4, 1, 0x10000, 1},   {7, 16, 0, 24},        {8, 6, 0, -1},
                                 {9, 5, 0, -1},        {15, 16, 0x10000, 16}, {16, 16, 0x20000, 8},
                                 {17, 16, 0x30000, 0}};
// clang-format on

int32_t config(DttParamRequest* r, int32_t opcode) {
  int32_t* v = r->values;
  const ConfigRow* row = nullptr;
  for (const ConfigRow& c : kConfig) {
    if (c.opcode == opcode) row = &c;
  }
  // A request without values, or an opcode without a row, succeeds without reaching the decoder.
  // An opcode routed here by DttAvdc_Init therefore needs a row in kConfig, or its sets and gets
  // would silently do nothing.
  if (!v || !row) return kDttOk;
  DTT_DebugPrint("HwlAvdc Set/Get Config option = %d\n", static_cast<int>(row->option));
  if (r->direction == kDttSet) {
    uint32_t value = static_cast<uint32_t>(v[0]) | row->selector;
    // The tool counts in hundreds: 3 is sent as 300. The get divides with truncation, so a decoder
    // value of 299 reads back as 2.
    if (opcode == 2) value = static_cast<uint32_t>(v[0]) * 100;
    if (opcode == 9) {
      // Three values go into one word, a byte apart: 1, 2, 3 becomes 0x030201. They are not masked
      // here, so a value above 255 would spill into its neighbour.
      value = static_cast<uint32_t>(v[0]) | static_cast<uint32_t>(v[1]) << 8 | static_cast<uint32_t>(v[2]) << 16;
    }
    DTT_DebugPrint("AVDC set config vlaue = %d (0x%X)\n", static_cast<int>(value), value);
    DTT_CallText("ret = HwlAvdc_SetConfig(handle, option, value)");
    const int result = HwlAvdc_SetConfig(r->handle, row->option, value);
    if (result != 0) return DTT_CallFailed("HwlAvdc_SetConfig()", result, __LINE__);
  } else if (r->direction == kDttGet) {
    // Must start at 0, because the decoder may OR flags into the word instead of assigning it, as
    // option 1 does.
    uint32_t value = 0;
    DTT_CallText("ret = HwlAvdc_GetConfig(handle, option, &value)");
    const int result = HwlAvdc_GetConfig(r->handle, row->option, &value);
    if (result != 0) return DTT_CallFailed("HwlAvdc_GetConfig()", result, __LINE__);
    DTT_DebugPrint("AVDC get config vlaue = %d (0x%X)\n", static_cast<int>(value), value);
    if (opcode == 2) {
      v[0] = static_cast<int32_t>(value / 100);
    } else if (opcode == 9) {
      v[0] = static_cast<int32_t>(value & 0xFF);
      v[1] = static_cast<int32_t>(value >> 8 & 0xFF);
      v[2] = static_cast<int32_t>(value >> 16 & 0xFF);
    } else if (row->bit >= 0) {
      // The shift binds before the mask: for opcode 15 a word of 0x10000 is shifted by 16 and
      // gives 1. Flags belonging to the other opcodes of the same option are masked away.
      v[0] = static_cast<int32_t>(value >> row->bit & 1);
    } else {
      v[0] = static_cast<int32_t>(value);
    }
  }
  return kDttOk;
}

// Options passed as they are: 11 -> 14, 18 -> 17, 19 -> 18 (the active
// width). The last two answer a failed set with 0.
int32_t option(DttParamRequest* r, int32_t opcode) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  // Opcode 19 is the fall-through case, so another opcode routed to this method would also address
  // the active width unless it is added here.
  const uint32_t which = opcode == 11 ? 14 : opcode == 18 ? 17 : HWL_AVDC_CONFIG_OPTION_HACTIVE;
  DTT_DebugPrint("HwlAvdc Set/Get Config option = %d\n", static_cast<int>(which));
  if (r->direction == kDttSet) {
    if (opcode == 19) dtt_console("H_Active = %lu\n", static_cast<unsigned long>(static_cast<uint32_t>(v[0])));
    const uint32_t value = static_cast<uint32_t>(v[0]);
    DTT_DebugPrint("AVDC set config vlaue = %d (0x%X)\n", static_cast<int>(value), value);
    DTT_CallText("ret = HwlAvdc_SetConfig(handle, option, value)");
    const int result = HwlAvdc_SetConfig(r->handle, which, value);
    if (result != 0) {
      DTT_CallFailed("HwlAvdc_SetConfig()", result, __LINE__);
      // Opcode 11 returns the decoder's own code, not the value DTT_CallFailed gives back, which
      // config() returns for its failures.
      return opcode == 11 ? result : kDttOk;
    }
  } else if (r->direction == kDttGet) {
    uint32_t value = 0;
    DTT_CallText("ret = HwlAvdc_GetConfig(handle, option, &value)");
    const int result = HwlAvdc_GetConfig(r->handle, which, &value);
    if (result != 0) return DTT_CallFailed("HwlAvdc_GetConfig()", result, __LINE__);
    DTT_DebugPrint("AVDC get config vlaue = %d (0x%X)\n", static_cast<int>(value), value);
    v[0] = static_cast<int32_t>(value);
  }
  return kDttOk;
}

// The offsets' mapping between the tool's 0..4095 around 2048 and the
// decoder's 12-bit two's complement; it is its own inverse.
uint32_t offset_unsigned(uint32_t value) { return value < 2048 ? value + 2048 : value - 2048; }
// Signed so that a get accepts a negative offset in either form: -100 gives 1948, and so does its
// 12-bit pattern 0xF9C (3996). With unsigned arithmetic -100 would count as a huge value and take
// the other branch.
int32_t offset_signed(int32_t value) { return value < 2048 ? value + 2048 : value - 2048; }

int32_t offset_option(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  DTT_DebugPrint("HwlAvdc Set/Get Config option = %d\n", 15);
  if (r->direction == kDttSet) {
    const uint32_t value = offset_unsigned(static_cast<uint32_t>(v[0]));
    DTT_DebugPrint("AVDC set config vlaue = %d (0x%X)\n", static_cast<int>(value), value);
    DTT_CallText("ret = HwlAvdc_SetConfig(handle, option, value)");
    const int result = HwlAvdc_SetConfig(r->handle, 15, value);
    if (result != 0) return DTT_CallFailed("HwlAvdc_SetConfig()", result, __LINE__);
  } else if (r->direction == kDttGet) {
    uint32_t value = 0;
    DTT_CallText("ret = HwlAvdc_GetConfig(handle, option, &value)");
    const int result = HwlAvdc_GetConfig(r->handle, 15, &value);
    if (result != 0) return DTT_CallFailed("HwlAvdc_GetConfig()", result, __LINE__);
    DTT_DebugPrint("AVDC get config vlaue = %d (0x%X)\n", static_cast<int>(value), value);
    // The same conversion serves both directions, so a tool value of 100 is stored as 2148 and
    // reads back as 100.
    v[0] = static_cast<int32_t>(offset_unsigned(value));
  }
  return kDttOk;
}

int32_t decimator(DttParamRequest* r, int32_t opcode) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  // Opcode 5 addresses decimator 0 and opcode 6 decimator 1.
  const uint32_t which = opcode == 5 ? 0 : 1;
  if (r->direction == kDttSet) {
    DTT_CallText("DbgAvdc_YPrPbDecimatorEnable(handle, dec, value )");
    DbgAvdc_YPrPbDecimatorEnable(r->handle, which, static_cast<uint32_t>(v[0]));
  } else if (r->direction == kDttGet) {
    uint32_t value = 0;
    DTT_CallText("ret = DbgAvdc_GetYPrPbDecimatorEnable(handle, dec, &value)");
    const int result = DbgAvdc_GetYPrPbDecimatorEnable(r->handle, which, &value);
    // Only an exact 1 reads as on. The value is stored before the result is returned, so v[0] is
    // overwritten even when the call reports a failure.
    v[0] = value == 1 ? 1 : 0;
    return result;
  }
  return kDttOk;
}

// v[0] is the filter type and the coefficients follow from v[1]. The type alone decides how many
// are read, so the caller must supply 1291 words for types 0 and 1, 9 for types 2 and 3, and 15
// for the rest.
int32_t align_coef(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  if (r->direction == kDttGet) {
    // A get is answered with success and leaves the values untouched; the printed line is the only
    // sign that nothing was read.
    DTT_ErrorPrint("Doesn't Supprt Get <Coeff>  \n");
    return kDttOk;
  }
  if (r->direction != kDttSet) return kDttOk;
  uint32_t type = static_cast<uint32_t>(v[0]);
  uint32_t count = 14;
  if (type <= 1) {
    count = 1290;
  } else if (type <= 3) {
    count = 8;
  } else if (type > 5) {
    // Types above 5 all collapse to 6 and keep the default 14 coefficients; 4 and 5 use the same
    // count under their own number.
    type = 6;
  }
  // Affects the trace only: 1290 coefficients print as 129 lines of 10, a shorter set as a single
  // line.
  const uint32_t per_line = count == 1290 ? 10 : count;
  std::vector<uint16_t> coefficients(count);
  for (uint32_t i = 0; i < count; ++i) {
    // The low 16 bits are kept, so a negative coefficient travels as its two's complement pattern;
    // the trace casts it back to show the sign.
    coefficients[i] = static_cast<uint16_t>(v[1 + i]);
    DTT_DebugPrint(" %d ", static_cast<int>(static_cast<int16_t>(coefficients[i])));
    if ((i + 1) % per_line == 0) DTT_DebugPrint(" ln%d\n", static_cast<int>((i + 1) / per_line));
  }
  DTT_DebugPrint("\n\n\n");
  DTT_CallText("DbgAvdc_SetAlignCoef(handle, filtertype, size, coeff)");
  DbgAvdc_SetAlignCoef(r->handle, type, count, coefficients.data());
  return kDttOk;
}

// The pair crosses unconverted, Cr in v[0] and Cb in v[1], unlike the offsets below.
int32_t crcb_gains(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  if (r->direction == kDttSet) {
    DTT_CallText("HwlAvdc_SetCrCbGains(handle, cr, cb)");
    HwlAvdc_SetCrCbGains(r->handle, v[0], v[1]);
  } else if (r->direction == kDttGet) {
    int32_t cr = 0, cb = 0;
    DTT_CallText("HwlAvdc_GetCrCbGains(handle, &cr, &cb)");
    HwlAvdc_GetCrCbGains(r->handle, &cr, &cb);
    v[0] = cr;
    v[1] = cb;
  }
  return kDttOk;
}

int32_t crcb_offsets(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  if (r->direction == kDttSet) {
    DTT_CallText("HwlAvdc_SetCrCbOffsets(handle, cr, cb)");
    // Example: 2148 is sent as 100, and 1948 as 3996 (0xF9C), which is -100 in 12 bits.
    HwlAvdc_SetCrCbOffsets(r->handle, offset_signed(v[0]), offset_signed(v[1]));
  } else if (r->direction == kDttGet) {
    int32_t cr = 0, cb = 0;
    DTT_CallText("HwlAvdc_GetCrCbOffsets(handle, &cr, &cb)");
    HwlAvdc_GetCrCbOffsets(r->handle, &cr, &cb);
    v[0] = offset_signed(cr);
    v[1] = offset_signed(cb);
  }
  return kDttOk;
}

// ---- Engine parameters ------------------------------------------------------------------------

int32_t val16(DttParamRequest* r, int32_t opcode) {
  int32_t* v = r->values;
  // Looked up before the null check, so an opcode without a code, such as 22, is refused even when
  // the request carries no values.
  const int32_t code = DttAvdc_VdecCode(opcode);
  if (code < 0) {
    DTT_ErrorPrint(" Not Supported Opcode (%d) for VDEC \n", static_cast<int>(opcode));
    return kDttNotSupported;
  }
  if (!v) return kDttOk;
  // Any direction other than set polls the engine here and in utp(), whereas the option methods
  // ignore an unknown direction.
  const bool get = r->direction != kDttSet;
  // Opcode 20 has code 214 and so parameter id 69. DttAvdc_VdecCode returns no code between 0 and
  // 144, so the subtraction cannot go negative.
  const uint32_t id = static_cast<uint32_t>(code - 145) & 0x3FF;
  const uint32_t value = get ? 0 : static_cast<uint32_t>(v[0]) & 0xFFFF;
  DTT_DebugPrint("\n\n=====================================\n");
  DTT_DebugPrint(get ? "dtt Avdc_VAL16_Data Polling\n" : "dtt Avdc_VAL16_Data \n");
  DTT_DebugPrint("parameter id = %d \n", static_cast<int>(id));
  DTT_DebugPrint("value = %d \n", static_cast<int>(value));
  std::vector<uint8_t> request(kDttAvdcVal16Bytes), reply(kDttAvdcVal16Bytes);
  DttAvdc_BuildVal16(request.data(), get, id, value);
  dump("header :\n", request.data(), 0, 8);
  dump("parameter id:\n", request.data(), 8, 12);
  dump("real data :\n", request.data(), 12, 14);
  HwlAvdc_tune(r->handle, request.data(), reply.data());
  if (get) {
    // The reply has the request's layout, with its value at offset 12. It is read unsigned, so
    // 0xFFFF comes back as 65535 and not -1.
    v[0] = static_cast<int32_t>(get16(reply.data() + 12));
    DTT_DebugPrint("\nPolling result: %02x\n", static_cast<unsigned>(v[0]));
  }
  return kDttOk;
}

// On entry v[0] is the number of field words, v[1] the VDEC code, v[2] the case index, and the
// fields follow from v[3] as id, first, second. The array must hold 3 + 3n words. For example, 6,
// 200, 7 announces two fields for parameter 55, case 7.
int32_t utp(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  const bool get = r->direction != kDttSet;
  // An incomplete field is dropped: 7 words still make 2 fields. With fewer than 3 words n is 0
  // and a bare 16-byte head is sent.
  const uint32_t n = (static_cast<uint32_t>(v[0]) / 3) & 0xFFFF;
  const uint32_t id = (static_cast<uint32_t>(v[1] & 0xFFFF) - 145) & 0x3FF;
  DTT_DebugPrint("\n\n=====================================\n");
  DTT_DebugPrint(get ? "dtt Avdc_UTP_Data polling routine\n" : "dtt Avdc_UTP_Data \n");
  DTT_DebugPrint("parameter id = %d \n", static_cast<int>(id));
  const uint32_t bytes = DttAvdc_UtpBytes(n);
  std::vector<uint8_t> request(bytes), reply(bytes);
  // The fields are copied out of v and travel in a get's request too, unlike val16(), which polls
  // with a zero value.
  std::vector<DttAvdcUtpField> fields(n);
  for (uint32_t i = 0; i < n; ++i) {
    fields[i] = {static_cast<uint16_t>(v[3 + 3 * i]), static_cast<uint32_t>(v[4 + 3 * i]),
                 static_cast<uint32_t>(v[5 + 3 * i])};
    DTT_DebugPrint("0x%04X     0x%04X     %d(0x%08X)\n", fields[i].id, fields[i].first,
                   static_cast<int>(fields[i].second), fields[i].second);
  }
  DttAvdc_BuildUtp(request.data(), get, id, static_cast<uint16_t>(v[2]), fields.data(), n);
  dump("header :\n", request.data(), 0, 8);
  dump("parameter id/case index/number of fields :\n", request.data(), 8, 16);
  if (!get) {
    DTT_DebugPrint("real data :\n");
    for (uint32_t i = 0; i < n; ++i) dump("", request.data(), 16 + 10 * i, 26 + 10 * i);
  }
  HwlAvdc_tune(r->handle, request.data(), reply.data());
  if (get) {
    DTT_DebugPrint("\nPolling result: \n");
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* f = reply.data() + 16 + 10 * i;
      const uint32_t fid = get16(f), first = get32(f + 2), second = get32(f + 6);
      DTT_DebugPrint("0x%04X     0x%04X     %d(0x%08X)\n", fid, first, static_cast<int>(second), second);
      // Results start at v[0], over the request's own count, code and case index, so a caller must
      // refill those before polling again. The loop is unaffected because n was taken earlier. The
      // last three words of the request, v[3n] to v[3n+2], stay as they were.
      v[3 * i] = static_cast<int32_t>(fid);
      v[3 * i + 1] = static_cast<int32_t>(first);
      v[3 * i + 2] = static_cast<int32_t>(second);
    }
  }
  return kDttOk;
}

}  // namespace

int32_t DttAvdc_VdecCode(int32_t opcode) {
  // clang-format off
  static constexpr int16_t kCodes[][2] = {
      {20, 214}, {21, 174}, {23, 176}, {24, 177}, {25, 178}, {27, 179}, {28, 180}, {29, 181}, {30, 182},
      {31, 183}, {34, 184}, {35, 185}, {38, 186}, {39, 187}, {62, 188}, {63, 215}, {64, 216}, {67, 189},
      {68, 192}, {69, 191}, {70, 190}, {71, 194}, {72, 193}, {73, 195}, {74, 196}, {77, 223}, {78, 197}};
  // clang-format on
  for (const auto& c : kCodes) {
    if (c[0] == opcode) return c[1];
  }
  // These opcodes are their own code. The list must match the one DttAvdc_Init routes to val16():
  // an opcode missing here is refused, one missing there never arrives.
  if (opcode == 145 || (opcode >= 205 && opcode <= 213) || opcode == 217 || opcode == 219 || opcode == 221 ||
      opcode == 224 || opcode == 225) {
    return opcode;
  }
  return -1;
}

// The buffer must hold kDttAvdcVal16Bytes. Oversized arguments are cut, not refused: id 0x7FF
// becomes 0x3FF.
void DttAvdc_BuildVal16(uint8_t* message, bool get, uint32_t id, uint32_t value) {
  std::memset(message, 0, kDttAvdcVal16Bytes);
  message_head(message, kDttAvdcVal16Bytes, get, id & 0x3FF);
  put16(message + 12, value & 0xFFFF);
}

// A 16-byte head plus 10 bytes per field, so two fields take 36. utp() sizes its buffers with
// this, and DttAvdc_BuildUtp clears and fills exactly that many bytes.
uint32_t DttAvdc_UtpBytes(uint32_t n) { return 16 + 10 * n; }

void DttAvdc_BuildUtp(uint8_t* message, bool get, uint32_t id, uint16_t case_index, const DttAvdcUtpField* fields,
                      uint32_t n) {
  const uint32_t bytes = DttAvdc_UtpBytes(n);
  std::memset(message, 0, bytes);
  // The id is masked before the 0x1000 mark is added, so stray high bits cannot alter the mark:
  // 0x1C01 becomes 0x1001.
  message_head(message, bytes, get, (id & 0x3FF) | 0x1000);
  put16(message + 12, case_index);
  put16(message + 14, n);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t* f = message + 16 + 10 * i;
    // Members are written one at a time because DttAvdcUtpField normally has padding after its
    // 16-bit id, while the message packs each field into 10 bytes.
    put16(f, fields[i].id);
    put32(f + 2, fields[i].first);
    put32(f + 6, fields[i].second);
  }
}

int32_t DttAvdc_Open(HWL_HANDLE* handle, HwlProcessContext* context, int32_t index) {
  uint32_t existed = 0;
  const int result = HwlAvdc_Open(handle, context, static_cast<uint32_t>(index), 0, &existed, nullptr);
  // The handle is narrowed to 32 bits for the printed line only; the caller keeps the full one.
  const uint32_t h = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(*handle));
  DTT_DebugPrint("Open Avdc Handle: 0x%x(%d) \n", h, static_cast<int>(h));
  return result;
}

int32_t DttAvdc_Close(HWL_HANDLE handle) { return HwlAvdc_Close(handle); }

// A request bearing another module's id is answered with kDttWrongModule.
int32_t DttAvdc_Handler(DttParamRequest* request) { return DTT_HandleRequest(kTable, request); }

void DttAvdc_Init() {
  DTT_ResetModule(&g_module, g_table, kDttAvdcOpcodes);
  for (int32_t op : {1, 2, 3, 4, 7, 8, 9, 15, 16, 17}) g_table[op] = config;
  g_table[5] = g_table[6] = decimator;
  g_table[10] = align_coef;
  g_table[11] = g_table[18] = g_table[19] = option;
  g_table[12] = crcb_gains;
  g_table[13] = offset_option;
  g_table[14] = crcb_offsets;
  // The range is routed whole, including opcodes without a code such as 22 and 26; val16() refuses
  // those with its own VDEC message.
  for (int32_t op = 20; op <= 89; ++op) g_table[op] = val16;
  for (int32_t op : {145, 205, 206, 207, 208, 209, 210, 211, 212, 213, 217, 219, 221, 224, 225}) g_table[op] = val16;
  g_table[144] = utp;
  // Registered last, once the table is filled, so the core does not receive a module whose opcodes
  // are still unassigned.
  DTT_RegisterModule(kDttAvdcId, &g_module);
}
