// The GUI's key codes: the code a key event carries (`Core::KeyEvent::Code`)
// for each key of the remote and the front panel, as the key table
// (`kGuiKeyTable`, gui_events.h) turns the board's KOVA_KEY_* codes into
// them. Each is named after its key on the remote (docs/REMOTE_KEYS.md);
// every GUI folder names a key by these and by nothing else.
#pragma once

#include <cstdint>

// clang-format off
inline constexpr uint16_t kKeyEnter         = 1;   // ENTER, the remote's OK
inline constexpr uint16_t kKeyMenu          = 3;
inline constexpr uint16_t kKeyUp            = 4;
inline constexpr uint16_t kKeyDown          = 5;
inline constexpr uint16_t kKeyLeft          = 6;
inline constexpr uint16_t kKeyRight         = 7;
inline constexpr uint16_t kKeyDigit0        = 10;  // the digits 0 to 9 are 10 to 19
inline constexpr uint16_t kKeyDigit1        = 11;
inline constexpr uint16_t kKeyDigit2        = 12;
inline constexpr uint16_t kKeyDigit3        = 13;
inline constexpr uint16_t kKeyDigit4        = 14;
inline constexpr uint16_t kKeyDigit5        = 15;
inline constexpr uint16_t kKeyDigit6        = 16;
inline constexpr uint16_t kKeyDigit7        = 17;
inline constexpr uint16_t kKeyDigit8        = 18;
inline constexpr uint16_t kKeyDigit9        = 19;
inline constexpr uint16_t kKeyFav1          = 20;
inline constexpr uint16_t kKeyFav2          = 21;
inline constexpr uint16_t kKeyFav3          = 22;
inline constexpr uint16_t kKeyChannelUp     = 36;  // CH+, a list's page up
inline constexpr uint16_t kKeyChannelDown   = 37;  // CH-, a list's page down
inline constexpr uint16_t kKeyPicture       = 38;
inline constexpr uint16_t kKeyDot           = 44;  // the channel number's separator
inline constexpr uint16_t kKeyClear         = 45;
inline constexpr uint16_t kKeyVolumeUp      = 46;
inline constexpr uint16_t kKeyVolumeDown    = 47;
inline constexpr uint16_t kKeyPlay          = 50;  // the board's KOVA_KEY_FORWARD
inline constexpr uint16_t kKeyPause         = 51;
inline constexpr uint16_t kKeyStop          = 53;
inline constexpr uint16_t kKeyLast          = 54;  // the remote's back key
inline constexpr uint16_t kKeyFastBackward  = 56;
inline constexpr uint16_t kKeyFastForward   = 57;
inline constexpr uint16_t kKeyPrev          = 58;
inline constexpr uint16_t kKeyNext          = 59;
inline constexpr uint16_t kKeyTv            = 63;
inline constexpr uint16_t kKeyGuide         = 66;
inline constexpr uint16_t kKeyPip           = 69;
inline constexpr uint16_t kKeyAudio         = 70;
inline constexpr uint16_t kKeySurf          = 73;  // the surf guide's key; no key of the remote sends it
inline constexpr uint16_t kKeyMusic         = 74;
inline constexpr uint16_t kKeyCaption       = 76;
inline constexpr uint16_t kKeyView          = 77;
inline constexpr uint16_t kKeyInfo          = 79;
inline constexpr uint16_t kKeyConnect       = 81;
inline constexpr uint16_t kKeyInput         = 83;
inline constexpr uint16_t kKeyMute          = 84;
inline constexpr uint16_t kKeyPipAudio      = 86;
inline constexpr uint16_t kKeySwap          = 87;
inline constexpr uint16_t kKeyPhoto         = 88;
inline constexpr uint16_t kKeyFreeze        = 89;
inline constexpr uint16_t kKeySwitchChanged = 90;
inline constexpr uint16_t kKeySleep         = 97;
// clang-format on

// One past the largest key code: the table gives none from here up.
inline constexpr uint16_t kKeyCodesEnd = 98;

// Whether a code is one of the digits 0 to 9.
constexpr bool gui_key_is_digit(uint16_t code) { return code >= kKeyDigit0 && code <= kKeyDigit9; }
