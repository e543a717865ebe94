// The program PID record: what the PSIP service knows of the program on
// air from its program map (video, PCR and audio PIDs, the audio programmes
// with their languages and descriptions). It is one heap block whose inner
// pointers point inside it, except the copy of the raw section, which is a
// block of its own; the receiver frees both with VyrCore_MemFree.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t SI_PID_NONE = 0x1FFF;

// Audio kinds (stream types 0x03, 0x04, 0x81).
inline constexpr uint32_t SI_AUDIO_MPEG1 = 1;
inline constexpr uint32_t SI_AUDIO_MPEG2 = 2;
inline constexpr uint32_t SI_AUDIO_AC3 = 3;

inline constexpr uint32_t SI_AUDIO_FLAG_AC3_DESCRIPTOR = 1u << 0;
inline constexpr uint32_t SI_AUDIO_FLAG_NAME = 1u << 4;  // a component name is present

inline constexpr size_t SI_AUDIO_NAME_BYTES = 512;

// One audio elementary stream of the program, in program-map order.
struct SiAudioEntry {
  uint32_t flags;  // SI_AUDIO_FLAG_*
  uint32_t pid;
  char language[4];  // three ISO 639 letters and a zero; empty when none
  uint32_t kind;     // SI_AUDIO_*
  // The AC-3 audio descriptor's fields.
  uint8_t sample_rate_code;
  uint8_t bsid;
  uint8_t bit_rate_code;
  uint8_t surround_mode;
  uint8_t bsmod;
  uint8_t num_channels;
  uint32_t full_svc;
  const uint8_t* name;                     // the component name below, or null
  uint8_t name_text[SI_AUDIO_NAME_BYTES];  // a multiple-string text record
};
static_assert(offsetof(SiAudioEntry, language) == 8);
static_assert(offsetof(SiAudioEntry, kind) == 12);
static_assert(offsetof(SiAudioEntry, sample_rate_code) == 16);
static_assert(offsetof(SiAudioEntry, full_svc) == 24);
static_assert(offsetof(SiAudioEntry, name) == 28);
static_assert(offsetof(SiAudioEntry, name_text) == 32);
static_assert(sizeof(SiAudioEntry) == 544);

// The program record, followed in the same block by its audio entries.
struct SiProgramRecord {
  uint32_t transaction_id;  // the tune it was acquired under
  uint32_t program_number;  // 16 bits in a word
  uint32_t video_pid;       // SI_PID_NONE when none
  uint32_t pcr_pid;
  uint32_t video_kind;  // always 2
  uint32_t audio_count;
  SiAudioEntry* audio;  // audio_count entries, or null
  uint32_t ca_flag;     // a CA descriptor appeared
  uint32_t pmt_pid;
  uint32_t pmt_size;  // bytes of the raw section
  uint8_t* pmt;       // copy of the raw section (a block of its own), or null
};
static_assert(offsetof(SiProgramRecord, audio) == 24);
static_assert(offsetof(SiProgramRecord, pmt) == 40);
static_assert(sizeof(SiProgramRecord) == 44);
