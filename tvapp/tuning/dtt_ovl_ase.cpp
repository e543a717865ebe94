// The overlay tuning module's ASE, VSNR and wide-filter opcodes (415-450)
// and the scaler filter sets (451-454) on the request's overlay. Each group
// of four opcodes runs through direction and plane as (0, 0), (1, 0),
// (0, 1), (1, 1). A table crosses the values array as the number of values
// that follow, then each entry's values; on its way to the overlay it is
// packed into the component's little-endian record.
#include <cstdint>
#include <cstring>

#include "tvapp/chiplib/overlay/ovl_enh.h"
#include "tvapp/tuning/dtt_ovl.h"

namespace {

struct Group {
  uint32_t direction, plane;
};
Group group_of(int32_t opcode, int32_t first) {
  const uint32_t k = static_cast<uint32_t>(opcode - first) & 3;
  return {k & 1, k >> 1};
}

int32_t failed(const char* call, int32_t code, int line) {
  DTT_ErrorPrint("%s() failed. (code=0x%X  line=%d)\n", call, static_cast<unsigned>(code), line);
  return code;
}

uint32_t u16_at(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
int32_t s16_at(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void put16(uint8_t* p, int32_t v) {
  const uint16_t x = static_cast<uint16_t>(v);
  std::memcpy(p, &x, 2);
}

// The component's table records, each as large as its transfer buffer.
struct Lut {
  uint32_t words[(kOvlVsnrLutBytes + 3) / 4] = {};
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(words); }
};

// The three tables' shapes: where the entries start, their size, the
// values per entry and the most entries the record holds.
struct Shape {
  uint32_t first, size, values, most;
};
constexpr Shape kAse = {2, 8, 4, (kOvlAseLutBytes - 2) / 8};
constexpr Shape kVsnr = {4, 8, 3, (kOvlVsnrLutBytes - 4) / 8};
constexpr Shape kWide = {2, 4, 2, (kOvlWfilterLutBytes - 2) / 4};

// The set's entry count: the low byte of values[0] over the values per entry.
uint32_t entries_of(const int32_t* v, const Shape& s) { return (static_cast<uint32_t>(v[0]) & 0xFF) / s.values; }

void pack(const Shape& s, const int32_t* v, uint32_t count, Lut* t) {
  uint8_t* b = t->bytes();
  b[0] = static_cast<uint8_t>(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* e = b + s.first + s.size * i;
    const int32_t* x = v + 1 + s.values * i;
    if (&s == &kVsnr) {
      std::memcpy(e, x, 4);
      put16(e + 4, x[1]);
      put16(e + 6, x[2]);
    } else {
      e[0] = static_cast<uint8_t>(x[0]);
      for (uint32_t k = 1; k < s.values; ++k) put16(e + 2 * k, x[k]);
    }
  }
}

// The table read back into the values; its entry count, never more than
// the record holds.
uint32_t unpack(const Shape& s, Lut* t, int32_t* v) {
  const uint8_t* b = t->bytes();
  const uint32_t count = b[0] < s.most ? b[0] : s.most;
  v[0] = static_cast<int32_t>(count * s.values);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = b + s.first + s.size * i;
    int32_t* x = v + 1 + s.values * i;
    if (&s == &kVsnr) {
      std::memcpy(&x[0], e, 4);
      x[1] = s16_at(e + 4);
      x[2] = static_cast<int32_t>(u16_at(e + 6));
    } else {
      x[0] = e[0];
      for (uint32_t k = 1; k < s.values; ++k) x[k] = static_cast<int32_t>(u16_at(e + 2 * k));
    }
  }
  return count;
}

void trace_entries(const Shape& s, const int32_t* v, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t* x = v + 1 + s.values * i;
    if (s.values == 4) {
      DTT_DebugPrint("%d  %d  %d  %d\n", static_cast<int>(x[0]), static_cast<int>(x[1]), static_cast<int>(x[2]),
                     static_cast<int>(x[3]));
    } else if (s.values == 3) {
      DTT_DebugPrint("%d  %d  %d\n", static_cast<int>(x[0]), static_cast<int>(x[1]), static_cast<int>(x[2]));
    } else {
      DTT_DebugPrint("%d  %d \n", static_cast<int>(x[0]), static_cast<int>(x[1]));
    }
  }
}

// The enable maps: 0 and 1 as they are, any other value 2 (ASE, VSNR), or
// 1 for any value but 0 (the wide filter).
uint32_t map_of(uint32_t v, bool wide) { return wide ? (v != 0 ? 1 : 0) : v <= 1 ? v : 2; }

struct EnableCalls {
  int (*set)(HWL_HANDLE, uint32_t, uint32_t, uint32_t*);
  int (*get)(HWL_HANDLE, uint32_t, uint32_t, uint32_t*);
  const char *set_name, *get_name, *set_trace, *get_trace, *set_text, *get_text;
  int set_line, get_line;
  bool wide;
};

int32_t enable(DttParamRequest* r, Group g, const EnableCalls& c) {
  if (r->direction == kDttSet) {
    uint32_t map = map_of(static_cast<uint32_t>(r->values[0]), c.wide);
    DTT_DebugPrint(c.set_trace, static_cast<int>(g.direction), static_cast<int>(g.plane), static_cast<int>(map));
    DTT_CallText(c.set_text);
    const int result = c.set(r->handle, g.direction, g.plane, &map);
    return result != 0 ? failed(c.set_name, result, c.set_line) : kDttOk;
  }
  uint32_t map = 0;
  DTT_CallText(c.get_text);
  const int result = c.get(r->handle, g.direction, g.plane, &map);
  if (result != 0) return failed(c.get_name, result, c.get_line);
  map = map_of(map, c.wide);
  DTT_DebugPrint(c.get_trace, static_cast<int>(g.direction), static_cast<int>(g.plane), static_cast<int>(map));
  r->values[0] = static_cast<int32_t>(map);
  return kDttOk;
}

const EnableCalls kAseEnable = {HwlOvl_ASESetEnable,
                                HwlOvl_ASEGetEnable,
                                "HwlOvl_ASESetEnable",
                                "HwlOvl_ASEGetEnable",
                                "ASESetEnable: dir, plane, map = %d  %d   %d\n",
                                "ASEGetEnable: dir, plane, map = %d  %d   %d\n",
                                "result = HwlOvl_ASESetEnable(hHandle, direction, plane, EnableMap)",
                                "result = HwlOvl_ASEGetEnable(hHandle, direction, plane, &EnableMap)",
                                4642,
                                4655,
                                false};
const EnableCalls kVsnrEnable = {HwlOvl_VSNRSetEnable,
                                 HwlOvl_VSNRGetEnable,
                                 "HwlOvl_VSNRSetEnable",
                                 "HwlOvl_VSNRGetEnable",
                                 "VSNRSetEnable: dir, plane, map = %d  %d   %d\n",
                                 "VSNRGetEnable: dir, plane, map = %d  %d   %d\n",
                                 "result = HwlOvl_VSNRSetEnable(hHandle, direction, plane, EnableMap)",
                                 "result = HwlOvl_VSNRGetEnable(hHandle, direction, plane, &EnableMap)",
                                 4916,
                                 4929,
                                 false};
const EnableCalls kWideEnable = {HwlOvl_WFILTERSetEnable,
                                 HwlOvl_WFILTERGetEnable,
                                 "HwlOvl_WFILTERSetEnable",
                                 "HwlOvl_WFILTERGetEnable",
                                 "WFILTERSetEnable: dir, plane, map = %d  %d   %d\n",
                                 "WFILTERGetEnable: dir, plane, map = %d  %d   %d\n",
                                 "result = HwlOvl_WFILTERSetEnable(hHandle, direction, plane, EnableMap)",
                                 "result = HwlOvl_WFILTERGetEnable(hHandle, direction, plane, &EnableMap)",
                                 5119,
                                 5132,
                                 true};

}  // namespace

int32_t Ovl_ASEEnable(DttParamRequest* r, int32_t opcode) { return enable(r, group_of(opcode, 415), kAseEnable); }
int32_t Ovl_VSNREnable(DttParamRequest* r, int32_t opcode) { return enable(r, group_of(opcode, 427), kVsnrEnable); }
int32_t Ovl_WFilterEnable(DttParamRequest* r, int32_t opcode) { return enable(r, group_of(opcode, 443), kWideEnable); }

int32_t Ovl_ASELut(DttParamRequest* r, int32_t opcode) {
  const Group g = group_of(opcode, 419);
  const uint32_t type = opcode <= 422 ? 2 : 1;
  Lut t;
  if (r->direction == kDttSet) {
    const uint32_t count = entries_of(r->values, kAse);
    DTT_DebugPrint("Direction, Plane, Enable = %d  %d  %d\n", static_cast<int>(g.direction), static_cast<int>(g.plane),
                   static_cast<int>(type));
    DTT_DebugPrint("\n========== LUT Table (%d) =============\n", static_cast<int>(count));
    trace_entries(kAse, r->values, count);
    pack(kAse, r->values, count, &t);
    DTT_CallText("result = HwlOvl_ASESetNMNRLUT(hHandle, direction, plane, EnableMap, &AseLUT)");
    const int result = HwlOvl_ASESetNMNRLUT(r->handle, g.direction, g.plane, type, t.bytes());
    return result != 0 ? failed("HwlOvl_ASESetNMNRLUT", result, 4768) : kDttOk;
  }
  DTT_CallText("result = HwlOvl_ASEGetNMNRLUT(hHandle, direction, plane, EnableMap, &AseLUT)");
  const int result = HwlOvl_ASEGetNMNRLUT(r->handle, g.direction, g.plane, type, t.bytes());
  if (result != 0) return failed("HwlOvl_ASEGetNMNRLUT", result, 4781);
  const uint32_t count = unpack(kAse, &t, r->values);
  DTT_DebugPrint("\n========== LUT Table (%d) =============\n", static_cast<int>(count));
  trace_entries(kAse, r->values, count);
  return kDttOk;
}

int32_t Ovl_VSNRLut(DttParamRequest* r, int32_t opcode) {
  const Group g = group_of(opcode, 431);
  const uint32_t type = opcode <= 434 ? 2 : 1;
  Lut t;
  if (r->direction == kDttSet) {
    const uint32_t count = entries_of(r->values, kVsnr);
    DTT_DebugPrint("\n========== vsnr LUT  Table (%d) =============\n", static_cast<int>(count));
    trace_entries(kVsnr, r->values, count);
    pack(kVsnr, r->values, count, &t);
    DTT_CallText("result = HwlOvl_VSNRSetNMAPLLUT(hHandle, direction, plane, EnableMap, &VsnrLUT)");
    const int result = HwlOvl_VSNRSetNMAPLLUT(r->handle, g.direction, g.plane, type, t.bytes());
    return result != 0 ? failed("HwlOvl_VSNRSetNMAPLLUT", result, 5036) : kDttOk;
  }
  DTT_CallText("result = HwlOvl_VSNRGetNMAPLLUT(hHandle, direction, plane, EnableMap, &VsnrLUT)");
  const int result = HwlOvl_VSNRGetNMAPLLUT(r->handle, g.direction, g.plane, type, t.bytes());
  if (result != 0) return result;
  const uint32_t count = unpack(kVsnr, &t, r->values);
  DTT_DebugPrint("\n========== vsnr LUT Table (%d) =============\n", static_cast<int>(count));
  return kDttOk;
}

int32_t Ovl_VSNRPolling(DttParamRequest* r, int32_t opcode) {
  if (r->direction == kDttSet) {
    DTT_DebugPrint("not support operation in vsnr polling\n");
    return kDttOk;
  }
  const Group g = group_of(opcode, 439);
  uint32_t polling[2] = {};
  DTT_CallText("result = HwlOvl_VSNRGetPollingValues(hHandle, direction, plane, &PollingResult)");
  const int result = HwlOvl_VSNRGetPollingValues(r->handle, g.direction, g.plane, polling);
  if (result != 0) return failed("HwlOvl_VSNRGetPollingValues", result, 4854);
  DTT_DebugPrint("VSNRPolling: Gain, Offset = %d  %d\n", static_cast<int>(polling[0]), static_cast<int>(polling[1]));
  r->values[0] = static_cast<int32_t>(polling[0]);
  r->values[1] = static_cast<int32_t>(polling[1]);
  return kDttOk;
}

int32_t Ovl_WFilterLut(DttParamRequest* r, int32_t opcode) {
  const Group g = group_of(opcode, 447);
  Lut t;
  if (r->direction == kDttSet) {
    const uint32_t count = entries_of(r->values, kWide);
    DTT_DebugPrint("\n========== wide filter LUT Table (%d) =============\n", static_cast<int>(count));
    trace_entries(kWide, r->values, count);
    pack(kWide, r->values, count, &t);
    DTT_CallText("result = HwlOvl_WFILTERSetNMLUT(hHandle, direction, plane, &WideFilterLUT)");
    const int result = HwlOvl_WFILTERSetNMLUT(r->handle, g.direction, g.plane, t.bytes());
    return result != 0 ? failed("HwlOvl_WFILTERSetNMLUT", result, 5206) : kDttOk;
  }
  DTT_CallText("result = HwlOvl_WFILTERGetNMLUT(hHandle, direction, plane, &WideFilterLUT)");
  const int result = HwlOvl_WFILTERGetNMLUT(r->handle, g.direction, g.plane, t.bytes());
  if (result != 0) return result;
  const uint32_t count = unpack(kWide, &t, r->values);
  DTT_DebugPrint("\n========== wide filter LUT Table (%d) =============\n", static_cast<int>(count));
  return kDttOk;
}

// values[0] the number of values after it, values[1] the taps, values[2]
// the phase code, then the sets' coefficients one set after another.
int32_t Ovl_FilterSets(DttParamRequest* r, int32_t opcode) {
  if (r->direction != kDttSet) return kDttOk;
  const Group g = group_of(opcode, 451);
  const int16_t b = static_cast<int16_t>(r->values[0]);
  const uint32_t taps = static_cast<uint32_t>(r->values[1]) & 0xFF;
  const uint32_t code = static_cast<uint32_t>(r->values[2]) & 0xFF;
  const uint32_t phases = code / 2 + 1;
  const uint32_t per_set = taps * phases;
  // A request the record cannot hold is refused before anything is sent:
  // no taps, more coefficients in a set than a set holds, a negative count
  // or more sets than the record has, or coefficients past the values.
  if (taps == 0 || per_set > kOvlFilterSetWords - 3) return kDttUnsupportedOperation;
  const int32_t sets = static_cast<int16_t>((b - 2) / static_cast<int16_t>(per_set));
  if (sets < 0 || static_cast<uint32_t>(sets) > kOvlFilterSetMax ||
      3 + static_cast<uint32_t>(sets) * per_set > kDttMaxValues) {
    return kDttUnsupportedOperation;
  }
  DTT_DebugPrint("Direction, Plane tap phase = %d  %d %d %d\n", static_cast<int>(g.direction),
                 static_cast<int>(g.plane), static_cast<int>(taps), static_cast<int>(code));
  DTT_DebugPrint("\n========== Filter Set LUT Table (%d) =============\n", static_cast<int>(sets));
  DttHeapBlock<int16_t> coefficients(sets > 0 ? static_cast<uint32_t>(sets) * per_set : 1);
  DttHeapBlock<OvlFilterSets> record(1);
  if (!coefficients || !record) return HWL_ERROR_OUT_OF_RESOURCE;
  OvlFilterSets* f = record.get();
  std::memset(f, 0, sizeof *f);
  f->count = static_cast<uint8_t>(sets);
  for (int32_t k = 0; k < sets; ++k) {
    int16_t* c = coefficients.get() + static_cast<uint32_t>(k) * per_set;
    for (uint32_t i = 0; i < per_set; ++i) c[i] = static_cast<int16_t>(r->values[3 + k * per_set + i]);
    OvlFilterSet& s = f->set[k];
    s.type = g.direction << 19 | g.plane << 16 | taps << 8 | code;
    s.second = 4096;
    s.coefficients = c;
    s.last = 0;
    DTT_DebugPrint(" No %d filter\n", static_cast<int>(k));
    DTT_DebugPrint("%d  %d  %d  %d\n", static_cast<int>(s.type), 4096, static_cast<int>(c[0]), 0);
    DTT_DebugPrint("=========== Filter Coeff. ==========\n");
    for (uint32_t p = 0; p < phases; ++p) {
      for (uint32_t t = 0; t < taps; ++t) DTT_DebugPrint("%5d", static_cast<int>(c[p * taps + t]));
      DTT_DebugPrint("\n");
    }
    DTT_DebugPrint("\n");
  }
  DTT_CallText("result = HwlOvl_SetFilterSets(hHandle, direction, plane, &FilterLUT)");
  const int result = HwlOvl_SetFilterSets(r->handle, g.direction, g.plane, f);
  return result != 0 ? failed("HwlOvl_SetFilterSets", result, 5327) : kDttOk;
}

void DttOvl_FillAseOpcodes(DttOpcodeFn* t) {
  for (int32_t op = 415; op <= 418; ++op) t[op] = Ovl_ASEEnable;
  for (int32_t op = 419; op <= 426; ++op) t[op] = Ovl_ASELut;
  for (int32_t op = 427; op <= 430; ++op) t[op] = Ovl_VSNREnable;
  for (int32_t op = 431; op <= 438; ++op) t[op] = Ovl_VSNRLut;
  for (int32_t op = 439; op <= 442; ++op) t[op] = Ovl_VSNRPolling;
  for (int32_t op = 443; op <= 446; ++op) t[op] = Ovl_WFilterEnable;
  for (int32_t op = 447; op <= 450; ++op) t[op] = Ovl_WFilterLut;
  for (int32_t op = 451; op <= 454; ++op) t[op] = Ovl_FilterSets;
}
