// The microcode file mpeg2.mce: validation against the chip, loading of
// the transport-stream and program-stream code into the engine, the
// versions and parser entries it brings, and the 44.1 kHz audio framing
// tables of the engine's data memory.
#include <cstdio>
#include <cstring>

#include "hwaccess/uapi/vyr_chip_ids.h"
#include "tvapp/chiplib/os/os_console.h"
#include "tvapp/chiplib/transport/tspf/tspf_internal.h"
#include "tvapp/chiplib/transport/tspf/tspf_trace.h"

namespace {

constexpr uint32_t kMagic = 0x636D7074;  // "tpmc"
constexpr uint32_t kTsp = 0x7073745F;    // "_tsp"
constexpr uint32_t kFormat10 = 0x10000, kFormat116 = 0x10010, kFormat20 = 0x20000, kFormat30 = 0x30000,
                   kFormat40 = 0x40000;
constexpr uint32_t kHeaderBytes = 20;
constexpr uint32_t kWords20 = 13, kWords30 = 31;
constexpr uint32_t kEngineeringBuild = 99;

// The descriptor as the loader works on it.
struct Descriptor {
  uint32_t magic, tsp, format;
  uint32_t code_offset, code_length, checksum;
  uint32_t parsers;
  uint32_t pes, sec;
  uint32_t major, minor, build;
  uint32_t mpeg1_fix;
  uint32_t get_byte_context, skip_pes;
  const uint8_t* ts_code;
  const uint8_t* ps_code;
  uint32_t ts_type, ps_type;
  uint32_t words[kWords30];  // format 3.0 and later
  char tag[5];
};

uint32_t word_at(const uint8_t* file, uint64_t offset) {
  uint32_t w;
  std::memcpy(&w, file + offset, 4);
  return w;
}

uint32_t sum_of(const uint8_t* code, uint32_t length) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < length; ++i) sum += code[i];
  return sum;
}

// A part of the file: inside it, and for a code image at least its header.
bool inside(uint64_t offset, uint64_t length, uint32_t size) { return offset <= size && length <= size - offset; }

bool is_format3(const Descriptor& d) { return d.format == kFormat30 || d.format == kFormat40; }

const char* refuse(const char* message) {
  if (message) Hwl_DebugPrint(HWL_TSPF, 3, "%s", message);
  return nullptr;
}

// Checks the file against the chip and the asked stream type; the (TS)
// code image, or null when the file is refused. Nothing outside the file's
// `size` bytes is read.
const uint8_t* validate(const uint8_t* file, uint32_t size, uint32_t chip_id, uint32_t stream_type, Descriptor* d) {
  std::memset(d, 0, sizeof *d);
  if (size < kHeaderBytes) return reinterpret_cast<const uint8_t*>(refuse("TSPF: microcode file too short\n"));
  d->magic = word_at(file, 0);
  d->tsp = word_at(file, 4);
  d->format = word_at(file, 8);
  const bool known = d->format == kFormat10 || d->format == kFormat116 || d->format == kFormat20 ||
                     d->format == kFormat30 || d->format == kFormat40;
  if (d->magic != kMagic || !known || d->tsp != kTsp) return nullptr;
  Hwl_DebugPrint(HWL_TSPF, 3, "TSPF: MCE file version = %lx.%lx\n", static_cast<unsigned long>(d->format >> 16),
                 static_cast<unsigned long>(d->format & 0xFFFFu));
  if (d->format < kFormat20) {
    return reinterpret_cast<const uint8_t*>(refuse("TSPF: !!! Attempt to load M415 microcode on M416 or M430 !!!\n"));
  }
  const uint16_t variant = static_cast<uint16_t>(chip_id);
  if (variant != vyr::kDeviceM433 && variant != vyr::kDeviceM423) {
    return reinterpret_cast<const uint8_t*>(refuse("TSPF: unsupported chip.\n"));
  }
  Hwl_DebugPrint(HWL_TSPF, 3, "TSPF: using microcode for m430\n");

  const uint32_t block = word_at(file, 16);
  const uint32_t words = is_format3(*d) ? kWords30 : kWords20;
  if (!inside(block, uint64_t{words} * 4, size)) {
    return reinterpret_cast<const uint8_t*>(refuse("TSPF: microcode descriptor outside the file\n"));
  }
  uint32_t w[kWords30] = {};
  for (uint32_t i = 0; i < words; ++i) w[i] = word_at(file, uint64_t{block} + 4 * i);
  std::memcpy(d->tag, &w[0], 4);
  d->tag[4] = 0;
  bool ps_present = false;
  if (is_format3(*d)) {
    std::memcpy(d->words, w, sizeof w);
    d->parsers = w[1];
    d->code_offset = w[2];
    d->code_length = w[3];
    d->checksum = w[4];
    d->pes = w[5];
    d->sec = w[6];
    d->major = w[7];
    d->minor = w[8];
    d->build = w[9];
    d->mpeg1_fix = w[22];
    d->get_byte_context = w[23];
    d->skip_pes = w[24];
    ps_present = w[17] != 0xFFFFFFFFu;
  } else {
    d->code_offset = w[1];
    d->code_length = w[2];
    d->checksum = w[3];
    d->parsers = w[4];
    d->pes = w[5];
    d->sec = w[6];
    d->major = w[7];
    d->minor = w[8];
    d->build = w[9];
    d->mpeg1_fix = w[10];
    d->get_byte_context = w[11];
    d->skip_pes = w[12];
  }
  d->ts_type = HWL_STREAM_TRANSPORT;
  d->ps_type = HWL_STREAM_PROGRAM;
  // Both images lie inside the file and hold at least their header.
  if (!inside(d->code_offset, d->code_length, size) || d->code_length < 4 ||
      (ps_present && (!inside(w[10], w[11], size) || w[11] < 4))) {
    return reinterpret_cast<const uint8_t*>(refuse("TSPF: microcode image outside the file\n"));
  }
  d->ts_code = file + d->code_offset;
  d->ps_code = ps_present ? file + w[10] : nullptr;
  if (stream_type == HWL_STREAM_PROGRAM && (d->get_byte_context == 0xFFFFFFFFu || d->skip_pes == 0xFFFFFFFFu)) {
    Hwl_DebugPrint(HWL_TSPF, 3, "TSPF: !!! Loading PS only microcode with not enough (%d) parsers in it\n",
                   static_cast<int>(d->parsers));
    return nullptr;
  }
  bool sums = sum_of(d->ts_code, d->code_length) == d->checksum;
  if (is_format3(*d) && d->ps_code) sums = sums && sum_of(d->ps_code, w[11]) == w[12];
  if (!sums) {
    d->ts_code = d->ps_code = nullptr;
    return reinterpret_cast<const uint8_t*>(refuse("TSPF: microcode failed checksum\n"));
  }
  if (d->build == kEngineeringBuild) {
    VyrCore_DebugPrint("TSPF: ********** WARNING - unsupported engineering version of ucode being used! **********\n");
  }
  Hwl_DebugPrint(HWL_TSPF, 3, "TSPF: validated %s TS microcode version %ld.%ld.%ld\n", d->tag,
                 static_cast<long>(d->major), static_cast<long>(d->minor), static_cast<long>(d->build));
  if (is_format3(*d)) {
    Hwl_DebugPrint(HWL_TSPF, 3, "TSPF: validated %s PS microcode version %ld.%ld.%ld\n", d->tag,
                   static_cast<long>(w[19]), static_cast<long>(w[20]), static_cast<long>(w[21]));
  }
  if (d->mpeg1_fix == 1) Hwl_DebugPrint(HWL_TSPF, 3, "TSPF: microcode has MPEG1 playback fix\n");
  return d->ts_code;
}

void set_version(uint8_t* store, uint32_t at, uint32_t major, uint32_t minor, uint32_t build) {
  Tspf_Word(store, at) = major;
  Tspf_Word(store, at + 4) = minor;
  Tspf_Word(store, at + 8) = build;
}

uint32_t& parser(uint8_t* store, uint32_t which) { return Tspf_Word(store, kTspfParsers + 4 * which); }

void apply_mce_info(uint8_t* store, const Descriptor& d) {
  parser(store, kParserPes) = d.pes;
  parser(store, kParserSec) = d.sec;
  parser(store, kParserGetByteCntxt) = d.get_byte_context;
  parser(store, kParserSkipPes) = d.skip_pes;
  parser(store, kParserMpeg1Fix) = d.mpeg1_fix;
  parser(store, kParserTsStart) = 0;
  parser(store, kParserTsGoto) = 0;
  if (is_format3(d)) {
    for (uint32_t i = 0; i < 4; ++i) parser(store, kParserPipe1 + i) = d.words[13 + i];
    parser(store, kParserPsStart) = d.words[17] != 0xFFFFFFFFu ? d.words[17] : d.words[28];
    parser(store, kParserPsGoto) = d.words[18];
    parser(store, kParserPsPes) = d.words[25];
    parser(store, kParserPsSec) = d.words[26];
    parser(store, kParserAudioWa) = d.words[29];
    parser(store, kParserAux) = d.words[30];
  } else {
    static constexpr uint32_t kNone[] = {kParserPsPes,     kParserPsSec,     kParserPipe1,   kParserPipe1 + 1,
                                         kParserPipe1 + 2, kParserPipe1 + 3, kParserPsStart, kParserPsGoto};
    for (uint32_t which : kNone) {
      parser(store, which) = 0xFFFFFFFFu;
    }
  }
  static constexpr struct {
    const char* name;
    uint32_t which;
  } kNames[] = {
      {"PES_PARSER", kParserPes},
      {"SEC_PARSER", kParserSec},
      {"AUX_PARSER", kParserAux},
      {"TSTRM_START_ADDR", kParserTsStart},
      {"GOTO_OPCODE", kParserTsGoto},
      {"GET_BYTE_CNTXT", kParserGetByteCntxt},
      {"SKIP_PES_PARSER", kParserSkipPes},
      {"MPEG1 FIX", kParserMpeg1Fix},
      {"PIPE1_PARSER_ADDR", kParserPipe1},
      {"PIPE2_PARSER_ADDR", kParserPipe1 + 1},
      {"PIPE3_PARSER_ADDR", kParserPipe1 + 2},
      {"PIPE4_PARSER_ADDR", kParserPipe1 + 3},
      {"PSTRM_START_ADDR", kParserPsStart},
      {"PS GOTO_OPCODE", kParserPsGoto},
      {"PS PES_PARSER", kParserPsPes},
      {"PS SEC_PARSER", kParserPsSec},
      {"AUDIO WA_PARSER", kParserAudioWa},
  };
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: MCE Info:\n");
  for (const auto& n : kNames) {
    Hwl_DebugPrint(HWL_TSPF, 7, "TSPF:    %-17s=%08lX\n", n.name, static_cast<unsigned long>(parser(store, n.which)));
  }
}

void print_descriptor(const Descriptor& d) {
  auto line = [](const char* name, unsigned long v, bool decimal) {
    if (decimal) {
      VyrCore_DebugPrint("TSPF: %-20s=%lu\n", name, v);
    } else {
      VyrCore_DebugPrint("TSPF: %-20s=%08lX\n", name, v);
    }
  };
  auto ptr = [](const uint8_t* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); };
  const uint32_t* w = d.words;
  line("TScodePtr", ptr(d.ts_code), false);
  line("TSmicrocodeLength", w[3], true);
  line("TSStreamType", d.ts_type, false);
  line("TSPESParserIP", w[5], false);
  line("TSSECParserIP", w[6], false);
  VyrCore_DebugPrint("\n");
  line("PScodePtr", ptr(d.ps_code), false);
  line("PSmicrocodeLength", w[11], true);
  line("PSStreamType", d.ps_type, false);
  for (int i = 0; i < 4; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "PSPipeParserAddr[%d]", i);
    line(name, w[13 + i], false);
  }
  line("PSLoadAddr", w[17], false);
  line("PSGotoAddr", w[18], false);
  line("PSPESParserIP", w[25], false);
  line("PSSECParserIP", w[26], false);
  line("GetByteCntxtIP", w[23], false);
  line("SkipPESParserIP", w[24], false);
  line("bAudioWAECO65", w[27], false);
  line("PSPipeParser", w[28], false);
  VyrCore_DebugPrint("\n");
}

// The load itself, under the lock, for a validated file.
void load(uint8_t* store, const Descriptor& d, uint32_t stream_type) {
  const uint32_t chip = Tspf_Chip(store);
  set_version(store, kTspfTsVersion, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
  set_version(store, kTspfPsVersion, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
  Tspf_MceIdle(chip);
  if (!is_format3(d)) {
    const bool ok = Tspf_MceLoadCode(chip, d.ts_code, d.code_length);
    if (ok) {
      Tspf_Word(store, kTspfLoadedTypes) = stream_type;
      set_version(store, stream_type == HWL_STREAM_PROGRAM ? kTspfPsVersion : kTspfTsVersion, d.major, d.minor,
                  d.build);
    }
    Tspf_Word(store, kTspfOptionWord) = d.major > 1 || d.minor > 6 ? 8 : 0;
    if (ok) apply_mce_info(store, d);
  } else {
    print_descriptor(d);
    if (Tspf_MceLoadCode(chip, d.ts_code, d.code_length)) {
      Tspf_Word(store, kTspfLoadedTypes) = HWL_STREAM_TRANSPORT;
      set_version(store, kTspfTsVersion, d.words[7], d.words[8], d.words[9]);
      if (!d.ps_code) {
        set_version(store, kTspfPsVersion, d.words[7], d.words[8], d.words[9]);
        Tspf_Word(store, kTspfLoadedTypes) |= HWL_STREAM_PROGRAM;
        Tspf_Word(store, kTspfOptionWord) = 8;
        apply_mce_info(store, d);
      } else {
        const bool ok = Tspf_MceLoadCode(chip, d.ps_code, d.words[11]);
        Tspf_Word(store, kTspfOptionWord) = 8;
        if (ok) {
          set_version(store, kTspfPsVersion, d.words[19], d.words[20], d.words[21]);
          Tspf_Word(store, kTspfLoadedTypes) |= HWL_STREAM_PROGRAM;
          apply_mce_info(store, d);
        }
      }
    }
  }
  const uint32_t major = d.major, minor = d.minor, build = d.build;
  Tspf_Word(store, kTspfFeatureFlag) = major > 1 || minor > 27 ? 1 : 0;
  Tspf_Word(store, kTspfSevenOrFive) = major > 1 || minor >= 30 || (minor == 29 && build != 0) ? 7 : 5;
  const bool late = major > 1 || minor > 1 || build > 9;
  Tspf_Word(store, kTspfTimestampArea) = late ? 0x3F : 0x39;
  Tspf_Word(store, kTspfInsertionArea) = late ? 0x3D : 0x37;
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF:  MCE DRAM packet insertion base is %02lX\n",
                 static_cast<unsigned long>(Tspf_Word(store, kTspfInsertionArea)));
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF:  MCE DRAM timestamp base is %02lX\n",
                 static_cast<unsigned long>(Tspf_Word(store, kTspfTimestampArea)));
  Tspf_MceStart(chip);
}

using tspftrace::trace_out;

// The instance behind a handle, under the lock; 27 or 3 in *result.
uint8_t* locked_instance(HWL_HANDLE instance, int* result) {
  if (!tspfLock()) {
    *result = HWL_TSPF_ERROR_NOT_OPEN;
    return nullptr;
  }
  if (!Tspf_ObjectOf(instance, HwlTspfTag("_TPS"))) {
    *result = HWL_ERROR_INVALID_HANDLE;
    return nullptr;
  }
  *result = 0;
  return static_cast<TspfRecord*>(instance)->store;
}

// The 44.1 kHz framing tables: AC-3 frame sizes in bytes by frame size
// code, and MPEG-1 Layer II frame lengths less 2 by bitrate index.
constexpr uint16_t kAc3FrameBytes[38] = {138,  140,  174,  176,  208,  210,  242,  244,  278,  280,  348,  350,  416,
                                         418,  486,  488,  556,  558,  696,  698,  834,  836,  974,  976,  1114, 1116,
                                         1392, 1394, 1670, 1672, 1950, 1952, 2228, 2230, 2506, 2508, 2786, 2788};
constexpr uint16_t kLayer2Lengths[16] = {0, 102, 154, 180, 206, 259, 311, 363, 415, 520, 624, 729, 833, 1042, 1251, 0};
constexpr uint8_t kLayer2High[16] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 3, 4, 4};

}  // namespace

int HwlTspf_LoadMicrocode(HWL_HANDLE instance, const void* image, uint32_t size) {
  static constexpr const char* kName = "HwlTspf_LoadMicrocode";
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: +%s\n", kName);
  int result = 0;
  const bool ok = locked_instance(instance, &result) != nullptr;
  tspfUnlock();
  if (ok) result = HwlTspf_LoadMicrocodeEx(instance, image, size, HWL_STREAM_TRANSPORT);
  return trace_out(kName, result);
}

int HwlTspf_LoadMicrocodeEx(HWL_HANDLE instance, const void* image, uint32_t size, uint32_t stream_type) {
  static constexpr const char* kName = "HwlTspf_LoadMicrocodeEx";
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: +%s\n", kName);
  int result = 0;
  uint8_t* store = locked_instance(instance, &result);
  if (store && !image) result = HWL_ERROR_NULL_POINTER;
  if (store && image) {
    Descriptor d;
    if (!validate(static_cast<const uint8_t*>(image), size, Tspf_Word(store, kTspfChipId), stream_type, &d)) {
      result = HWL_TSPF_ERROR_BAD_MICROCODE;
    } else {
      load(store, d, stream_type);
    }
  }
  tspfUnlock();
  return trace_out(kName, result);
}

int HwlTspf_GetMicrocodeVersion(HWL_HANDLE instance, uint32_t stream_type, int32_t* major, int32_t* minor,
                                int32_t* build) {
  static constexpr const char* kName = "HwlTspf_GetMicrocodeVersion";
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: +%s\n", kName);
  int result = 0;
  uint8_t* store = locked_instance(instance, &result);
  if (store && (!major || !minor || !build)) result = HWL_ERROR_NULL_POINTER;
  if (store && result == 0) {
    const uint32_t m = stream_type & Tspf_Word(store, kTspfLoadedTypes);
    const uint32_t at = m == HWL_STREAM_TRANSPORT ? uint32_t{kTspfTsVersion}
                        : m == HWL_STREAM_PROGRAM ? uint32_t{kTspfPsVersion}
                                                  : 0u;
    if (at == 0) {
      *major = *minor = *build = -1;
      result = HWL_TSPF_ERROR_NO_MICROCODE;
    } else {
      *major = static_cast<int32_t>(Tspf_Word(store, at));
      *minor = static_cast<int32_t>(Tspf_Word(store, at + 4));
      *build = static_cast<int32_t>(Tspf_Word(store, at + 8));
    }
  }
  tspfUnlock();
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: -%s\n", kName);
  return result;
}

int HwlTspf_LoadAudioFrameTables(HWL_HANDLE instance) {
  static constexpr const char* kName = "HwlTspf_LoadAudioFrameTables";
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: +%s\n", kName);
  int result = 0;
  uint8_t* store = locked_instance(instance, &result);
  if (store) {
    const uint32_t chip = Tspf_Chip(store);
    for (uint32_t i = 0; i < 38; ++i) {
      Tspf_MceWriteData(chip, 416 + i, static_cast<uint8_t>(kAc3FrameBytes[i]));
      Tspf_MceWriteData(chip, 464 + i, static_cast<uint8_t>(kAc3FrameBytes[i] >> 8));
    }
    for (uint32_t i = 0; i < 16; ++i) {
      Tspf_MceWriteData(chip, 400 + i, static_cast<uint8_t>(kLayer2Lengths[i]));
      Tspf_MceWriteData(chip, 384 + i, kLayer2High[i]);
    }
  }
  tspfUnlock();
  return trace_out(kName, result);
}
