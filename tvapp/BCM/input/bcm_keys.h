// The set's key vocabulary: the key table (name and hostlink word of every
// key code) and the two byte-to-key maps, of the remote control's command
// byte and of the front panel's key byte.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/BCM/bcm.h"

// One row per key code; a code without a key has an empty name and word.
struct bcm_key_entry {
  const char* name;  // the key's constant name, for console lines
  const char* word;  // the hostlink word that names the key
  uint32_t length;   // the word's length (0 for an empty word)
};

extern const std::array<bcm_key_entry, KOVA_KEY_COUNT> bcm_key_table;

// Key code of each IR command byte (0 where none).
extern const std::array<uint32_t, 256> bcm_ir_keymap;
// Key code of each front-panel key byte of the standby link (0 where none).
extern const std::array<uint8_t, 256> bcm_fp_keymap;

// Whether a held key of this IR command repeats (volume, channel, arrows,
// fast winding).
bool bcm_ir_IsRepeatable(uint8_t command);

// The key's name, "" for a code without a key or beyond the table.
const char* bcm_key_Name(uint32_t key);
