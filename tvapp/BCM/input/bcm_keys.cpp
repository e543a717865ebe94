// The key table and the key maps.
#include "tvapp/BCM/input/bcm_keys.h"

#include <array>
#include <string_view>

namespace {

// Turns hand-written row lists into lookup arrays while compiling, so a key code or a received
// byte is resolved by plain indexing at run time. The rows in kKeys are spread by code through
// make_key_table, and the two byte lists go through make_map, which gives 256 entries for each. A
// byte from the remote control or the front panel is thus first mapped to a key code, and that
// code then finds its name and word in the key table. The arrays are constants with no state to
// set up, so the lookups need no call beforehand and may run on several threads at once.
struct Row {
  // Used directly as the index into the finished table, so rows may stand in any order. Each code
  // must be below KOVA_KEY_COUNT and appear once, since a second row with the same code would
  // replace the first.
  uint32_t code;
  const char* name;
  // Its length is not written here; make_key_table measures it, so a changed word needs no second
  // edit.
  const char* word;
};

// The keys that exist; every other code is an empty row.
constexpr Row kKeys[] = {
    {KOVA_KEY_INVALID, "KOVA_KEY_INVALID", "null"},
    {KOVA_KEY_POWER, "KOVA_KEY_POWER", "power"},
    {KOVA_KEY_TV, "KOVA_KEY_TV", "tv"},
    {KOVA_KEY_PHOTO, "KOVA_KEY_PHOTO", "photo"},
    {KOVA_KEY_MUSIC, "KOVA_KEY_MUSIC", "music"},
    {KOVA_KEY_PICTURE, "KOVA_KEY_PICTURE", "pic"},
    {KOVA_KEY_VIEW, "KOVA_KEY_VIEW", "v"},
    {KOVA_KEY_INPUT, "KOVA_KEY_INPUT", "in"},
    {KOVA_KEY_DIGIT_0, "KOVA_KEY_DIGIT_0", "0"},
    {KOVA_KEY_DIGIT_1, "KOVA_KEY_DIGIT_1", "1"},
    {KOVA_KEY_DIGIT_2, "KOVA_KEY_DIGIT_2", "2"},
    {KOVA_KEY_DIGIT_3, "KOVA_KEY_DIGIT_3", "3"},
    {KOVA_KEY_DIGIT_4, "KOVA_KEY_DIGIT_4", "4"},
    {KOVA_KEY_DIGIT_5, "KOVA_KEY_DIGIT_5", "5"},
    {KOVA_KEY_DIGIT_6, "KOVA_KEY_DIGIT_6", "6"},
    {KOVA_KEY_DIGIT_7, "KOVA_KEY_DIGIT_7", "7"},
    {KOVA_KEY_DIGIT_8, "KOVA_KEY_DIGIT_8", "8"},
    {KOVA_KEY_DIGIT_9, "KOVA_KEY_DIGIT_9", "9"},
    {KOVA_KEY_DOT, "KOVA_KEY_DOT", "."},
    {KOVA_KEY_ENTER, "KOVA_KEY_ENTER", "ok"},
    {KOVA_KEY_GUIDE, "KOVA_KEY_GUIDE", "g"},
    {KOVA_KEY_MENU, "KOVA_KEY_MENU", "m"},
    {KOVA_KEY_INFO, "KOVA_KEY_INFO", "i"},
    {KOVA_KEY_CLEAR, "KOVA_KEY_CLEAR", "c"},
    {KOVA_KEY_FAV_1, "KOVA_KEY_FAV_1", "kf1"},
    {KOVA_KEY_FAV_2, "KOVA_KEY_FAV_2", "kf2"},
    {KOVA_KEY_FAV_3, "KOVA_KEY_FAV_3", "kf3"},
    {KOVA_KEY_LAST, "KOVA_KEY_LAST", "last"},
    {KOVA_KEY_LEFT, "KOVA_KEY_LEFT", "l"},
    {KOVA_KEY_RIGHT, "KOVA_KEY_RIGHT", "r"},
    {KOVA_KEY_UP, "KOVA_KEY_UP", "u"},
    {KOVA_KEY_DOWN, "KOVA_KEY_DOWN", "d"},
    {KOVA_KEY_VOLUME_UP, "KOVA_KEY_VOLUME_UP", "vu"},
    {KOVA_KEY_VOLUME_DOWN, "KOVA_KEY_VOLUME_DOWN", "vd"},
    {KOVA_KEY_MUTE, "KOVA_KEY_MUTE", "mute"},
    {KOVA_KEY_CHANNEL_UP, "KOVA_KEY_CHANNEL_UP", "cu"},
    {KOVA_KEY_CHANNEL_DOWN, "KOVA_KEY_CHANNEL_DOWN", "cd"},
    {KOVA_KEY_FREEZE, "KOVA_KEY_FREEZE", "kf"},
    {KOVA_KEY_AUDIO, "KOVA_KEY_AUDIO", "a"},
    {KOVA_KEY_CAPTION, "KOVA_KEY_CAPTION", "cc"},
    {KOVA_KEY_SLEEP, "KOVA_KEY_SLEEP", "sleep"},
    {KOVA_KEY_PIP, "KOVA_KEY_PIP", "p"},
    {KOVA_KEY_SWAP, "KOVA_KEY_SWAP", "s"},
    {KOVA_KEY_SAT_CAB, "KOVA_KEY_SAT_CAB", "sat"},
    {KOVA_KEY_DVD, "KOVA_KEY_DVD", "dvd"},
    {KOVA_KEY_VCR, "KOVA_KEY_VCR", "vcr"},
    {KOVA_KEY_PIP_AUDIO, "KOVA_KEY_PIP_AUDIO", "pa"},
    {KOVA_KEY_CONNECT, "KOVA_KEY_CONNECT", "cn"},
    {KOVA_KEY_MTS, "KOVA_KEY_MTS", "mts"},
    {KOVA_KEY_AV, "KOVA_KEY_AV", "av"},
    {KOVA_KEY_COMPONENT, "KOVA_KEY_COMPONENT", "component"},
    {KOVA_KEY_HDMI, "KOVA_KEY_HDMI", "hdmi"},
    {KOVA_KEY_ZOOMIN, "KOVA_KEY_ZOOMIN", "zoomin"},
    {KOVA_KEY_ZOOMOUT, "KOVA_KEY_ZOOMOUT", "zoomout"},
    {KOVA_KEY_RGB, "KOVA_KEY_RGB", "rgb"},
    {KOVA_KEY_PIP_INPUT, "KOVA_KEY_PIP_INPUT", "pipinput"},
    {KOVA_KEY_PIP_SIZE, "KOVA_KEY_PIP_SIZE", "pipsize"},
    {KOVA_KEY_PIP_CHUP, "KOVA_KEY_PIP_CHUP", "pipcu"},
    {KOVA_KEY_PIP_CHDN, "KOVA_KEY_PIP_CHDN", "pipcd"},
    {KOVA_KEY_MODE, "KOVA_KEY_MODE", "mode"},
    {KOVA_KEY_HOME, "KOVA_KEY_HOME", "home"},
    {KOVA_KEY_FACTORY, "KOVA_KEY_FACTORY", "kfactory"},
    {KOVA_KEY_AUTO, "KOVA_KEY_AUTO", "auto"},
    {KOVA_KEY_LIGHTING, "KOVA_KEY_LIGHTING", "light"},
    {KOVA_KEY_TIME, "KOVA_KEY_TIME", "time"},
    {KOVA_KEY_SOURCE0, "KOVA_KEY_SOURCE0", "s0"},
    {KOVA_KEY_SOURCE1, "KOVA_KEY_SOURCE1", "s1"},
    {KOVA_KEY_SOURCE2, "KOVA_KEY_SOURCE2", "s2"},
    {KOVA_KEY_SOURCE3, "KOVA_KEY_SOURCE3", "s3"},
    {KOVA_KEY_SOURCE4, "KOVA_KEY_SOURCE4", "s4"},
    {KOVA_KEY_SOURCE5, "KOVA_KEY_SOURCE5", "s5"},
    {KOVA_KEY_SOURCE6, "KOVA_KEY_SOURCE6", "s6"},
    {KOVA_KEY_SOURCE7, "KOVA_KEY_SOURCE7", "s7"},
    {KOVA_KEY_EXIT_RUNNING, "KOVA_KEY_EXIT_RUNNING", "runin"},
    {KOVA_KEY_EXIT_ALL_UI, "KOVA_KEY_EXIT_ALL_UI", "hide"},
    {KOVA_KEY_STOP, "KOVA_KEY_STOP", "stop"},
    {KOVA_KEY_PAUSE, "KOVA_KEY_PAUSE", "pause"},
    {KOVA_KEY_BACKWARD, "KOVA_KEY_BACKWARD", "backward"},
    {KOVA_KEY_FORWARD, "KOVA_KEY_FORWARD", "kforward"},
    {KOVA_KEY_PREV, "KOVA_KEY_PREV", "prev"},
    {KOVA_KEY_NEXT, "KOVA_KEY_NEXT", "next"},
    {KOVA_KEY_FAST_BACKWARD, "KOVA_KEY_FAST_BACKWARD", "kfb"},
    {KOVA_KEY_FAST_FORWARD, "KOVA_KEY_FAST_FORWARD", "kff"},
    {KOVA_KEY_SWITCH_CHANGED, "KOVA_KEY_SWITCH_CHANGED", "out"},
    {KOVA_KEY_QUIT, "KOVA_KEY_QUIT", "q"},
};

// One pair of a byte map. Both fields are 8 bits wide, so a key constant above 255 in a braced row
// is refused by the compiler instead of being cut short.
struct MapRow {
  uint8_t byte;
  uint8_t key;
};

// The remote control's command bytes. 0x0A gives 48, a code without a key.
// clang-format off
constexpr MapRow kIrRows[] = {
    {0x00, KOVA_KEY_INFO},           {0x08, KOVA_KEY_DIGIT_7},        {0x0A, 48},
    {0x10, KOVA_KEY_DIGIT_1},        {0x18, KOVA_KEY_TV},             {0x1A, KOVA_KEY_PICTURE},
    {0x20, KOVA_KEY_PHOTO},          {0x28, KOVA_KEY_LAST},           {0x30, KOVA_KEY_DIGIT_4},
    {0x32, KOVA_KEY_NEXT},           {0x38, KOVA_KEY_INPUT},          {0x40, KOVA_KEY_SWITCH_CHANGED},
    {0x42, KOVA_KEY_DOWN},           {0x48, KOVA_KEY_DIGIT_9},        {0x4A, KOVA_KEY_PAUSE},
    {0x50, KOVA_KEY_DIGIT_3},        {0x52, KOVA_KEY_CAPTION},        {0x58, KOVA_KEY_MENU},
    {0x5A, KOVA_KEY_FAV_2},          {0x60, KOVA_KEY_FREEZE},         {0x62, KOVA_KEY_MUTE},
    {0x68, KOVA_KEY_DOT},            {0x70, KOVA_KEY_DIGIT_6},        {0x72, KOVA_KEY_FAST_FORWARD},
    {0x78, KOVA_KEY_ENTER},          {0x80, KOVA_KEY_VIEW},           {0x82, KOVA_KEY_CLEAR},
    {0x88, KOVA_KEY_DIGIT_8},        {0x8A, KOVA_KEY_FORWARD},        {0x90, KOVA_KEY_DIGIT_2},
    {0x92, KOVA_KEY_CHANNEL_DOWN},   {0x98, KOVA_KEY_UP},             {0x9A, KOVA_KEY_FAV_3},
    {0xA0, KOVA_KEY_MUSIC},          {0xA2, KOVA_KEY_CHANNEL_UP},     {0xA8, KOVA_KEY_DIGIT_0},
    {0xB0, KOVA_KEY_DIGIT_5},        {0xB2, KOVA_KEY_PREV},           {0xB8, KOVA_KEY_LEFT},
    {0xC0, KOVA_KEY_SLEEP},          {0xC2, KOVA_KEY_GUIDE},          {0xCA, KOVA_KEY_STOP},
    {0xD0, KOVA_KEY_POWER},          {0xD2, KOVA_KEY_VOLUME_DOWN},    {0xDA, KOVA_KEY_FAV_1},
    {0xE0, KOVA_KEY_AUDIO},          {0xE2, KOVA_KEY_VOLUME_UP},      {0xF2, KOVA_KEY_FAST_BACKWARD},
    {0xF8, KOVA_KEY_RIGHT},
};
// clang-format on

// The front panel's key bytes. 0x16 gives 70, a code without a key.
// clang-format off
constexpr MapRow kFpRows[] = {
    {0x01, KOVA_KEY_POWER},          {0x02, KOVA_KEY_VOLUME_UP},      {0x03, KOVA_KEY_VOLUME_DOWN},
    {0x04, KOVA_KEY_CHANNEL_UP},     {0x05, KOVA_KEY_CHANNEL_DOWN},   {0x06, KOVA_KEY_MENU},
    {0x07, KOVA_KEY_INPUT},          {0x08, KOVA_KEY_ENTER},          {0x09, KOVA_KEY_LAST},
    {0x0A, KOVA_KEY_MUTE},           {0x0F, KOVA_KEY_FACTORY},        {0x10, KOVA_KEY_POWER},
    {0x11, KOVA_KEY_POWER},          {0x12, KOVA_KEY_POWER},          {0x13, KOVA_KEY_POWER},
    {0x14, KOVA_KEY_POWER},          {0x16, 70},                      {0x19, KOVA_KEY_SWITCH_CHANGED},
};
// clang-format on

constexpr std::array<bcm_key_entry, KOVA_KEY_COUNT> make_key_table() {
  // The array is indexed by key code, so its size is the number of codes and not the number of
  // rows in kKeys.
  std::array<bcm_key_entry, KOVA_KEY_COUNT> t{};
  // Value-initialised entries would hold null pointers. Filling them with empty strings first lets
  // callers print or compare the name and word of a code without a key.
  for (bcm_key_entry& e : t) e = {"", "", 0};
  // Because this runs while compiling, a code outside the table stops the build instead of writing
  // past the array. For example, the row of KOVA_KEY_VOLUME_UP with the word "vu" gets length 2.
  for (const Row& r : kKeys) t[r.code] = {r.name, r.word, static_cast<uint32_t>(std::string_view(r.word).size())};
  return t;
}

// Spreads rows into a map with one entry for every possible byte value, so a lookup with a uint8_t
// index needs no range check. T sets the width of the stored key code, which differs between the
// two maps.
template <typename T>
constexpr std::array<T, 256> make_map(const MapRow* rows, size_t count) {
  // Bytes without a row keep this 0, the value that marks a byte with no key.
  std::array<T, 256> m{};
  // With a duplicate byte the later row wins. The row {0x42, KOVA_KEY_DOWN}, for instance, sets
  // m[0x42] to KOVA_KEY_DOWN.
  for (size_t i = 0; i < count; ++i) m[rows[i].byte] = rows[i].key;
  return m;
}
// These are remote command bytes, not key codes, so they must be kept in step with kIrRows. 0xE2
// and 0xD2 are volume up and down there, 0xA2 and 0x92 channel up and down, and 0xF2 and 0x72 fast
// backward and forward.
constexpr uint8_t kRepeatable[] = {0xE2, 0xD2, 0xA2, 0x92, 0x98, 0x42, 0xB8, 0xF8, 0xF2, 0x72};

}  // namespace

// The extern declaration in the header gives this constant external linkage. Without that include
// it would be private to this source, and other users of the table would fail to link.
constexpr std::array<bcm_key_entry, KOVA_KEY_COUNT> bcm_key_table = make_key_table();
// Code 48 is checked because the remote map can yield it: it must land on an empty row, not on a
// key.
static_assert(bcm_key_table[KOVA_KEY_VOLUME_UP].length == 2 && bcm_key_table[48].length == 0);
static_assert(bcm_key_table[KOVA_KEY_COMPONENT].length == 9);

// The count comes from the array itself, so adding a row needs no other change.
constexpr std::array<uint32_t, 256> bcm_ir_keymap = make_map<uint32_t>(kIrRows, std::size(kIrRows));
constexpr std::array<uint8_t, 256> bcm_fp_keymap = make_map<uint8_t>(kFpRows, std::size(kFpRows));
// Each map is checked at a byte that has a row and at one that has none, here 0xE2 and 0x22.
static_assert(bcm_ir_keymap[0xE2] == KOVA_KEY_VOLUME_UP && bcm_ir_keymap[0x22] == 0);
static_assert(bcm_fp_keymap[0x19] == KOVA_KEY_SWITCH_CHANGED && bcm_fp_keymap[0xFF] == 0);

// Takes the raw command byte, before bcm_ir_keymap is applied. A key code passed here would be
// compared with the wrong set of numbers.
bool bcm_ir_IsRepeatable(uint8_t command) {
  for (uint8_t c : kRepeatable)
    if (c == command) return true;
  return false;
}

// The test keeps any 32-bit value from indexing past the table. Codes beyond the end and codes on
// an empty row, such as 48, both give the empty string, so the result is never null.
const char* bcm_key_Name(uint32_t key) { return key < KOVA_KEY_COUNT ? bcm_key_table[key].name : ""; }
