// The overlay planes' register writers: an OverlayRegFields record onto
// the registers of overlay plane 0 (0x1200-0x12FC, 0x1380-0x1390, the
// vertical coefficient table through 0x13B4-0x13BC) or plane 1 (0x800
// higher), each register written only when one of its value words differs
// from what was last written there (or the record's force word is set),
// field by field in read-modify-write; and the loopback register field
// helpers. Every register write is logged (hkd_log_RegWriteEvent).
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/lld/lld_device.h"

void WriteOverlayFields_OV0(tag_HKD_DEVICE_INFO* info, OverlayRegFields* fields);
void WriteOverlayFields_OV1(tag_HKD_DEVICE_INFO* info, OverlayRegFields* fields);
// The same as WriteOverlayFields_OV0.
void WriteOverlayFields(tag_HKD_DEVICE_INFO* info, OverlayRegFields* fields);
// Nothing: OV2 and OV3 have no writer of their own.
void WriteOverlayFields_OV2(tag_HKD_DEVICE_INFO* info, OverlayRegFields* fields);
void WriteOverlayFields_OV3(tag_HKD_DEVICE_INFO* info, OverlayRegFields* fields);

// One field of a loopback register word replaced: (word & ~mask) |
// ((value << shift) & mask); a value with bits outside mask >> shift is
// reported and traced. Answers the new word.
uint32_t WC_MODIFYVLBFLD_Function(uint32_t* word, uint32_t reg, const char* reg_name, uint32_t mask, uint32_t shift,
                                  const char* field_name, uint32_t value);

// A target's memory: its base address and size in bytes.
struct MemTarget {
  volatile uint8_t* base;
  uint32_t size;
};
// count / 4 words to base + offset, one 32-bit store each (the rest of a
// count not divisible by 4 is not written); count bytes from base + offset,
// one byte at a time. A range outside the target is refused: nothing moves.
void MemWr(const MemTarget* target, const uint32_t* words, uint32_t offset, uint32_t count);
void MemRd(const MemTarget* target, uint8_t* bytes, uint32_t offset, uint32_t count);

// One 32-word loopback command into its 128-byte slot at a video-memory
// address: the slot zeroed, then words 0-2, 4-30, 3 and 31 last (the words
// that start the command). A slot outside video memory is not written.
void LoadVLBWCommand(tag_HKD_DEVICE_INFO* info, uint32_t address, const uint32_t* image);

// One instruction word stored: value AND mask at the byte offset of the
// 32-word image; answers the stored word (0, nothing stored, for an offset
// outside the image).
uint32_t WC_SETVLBW_Function(uint32_t* image, uint32_t offset, uint32_t mask, const char* name, const uint32_t* value);
// The instruction-fields record packed into the 32 words of a loopback
// command, each word the OR of its fields (member << lowest bit, masked to
// the field) stored through its word mask; words 29 and 30 cleared first.
// A non-zero unit (units 1 and 2: 12-bit columns) reports a first or last
// column above 4095 and packs on.
void WriteLBInstructionFields(tag_HKD_DEVICE_INFO* info, VLBW_INSTRUCTION_FIELDS* fields, uint32_t* image,
                              uint32_t unit);

// The buffer word of an instruction for a field-buffer address.
constexpr uint32_t lb_buffer_word(uint32_t a) { return (a >> 11) | (((a & 0x7FFu) >> 6) << 24); }
