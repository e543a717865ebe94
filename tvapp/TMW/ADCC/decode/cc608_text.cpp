// The text services' character pairs, the link recogniser of the second
// text service (URLs in angle brackets, attributes and a checksum in
// square brackets), and the one-line description of a line-21 pair.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "tvapp/TMW/ADCC/decode/cc608.h"

namespace {

// The longest text held while a link part is collected. The buffer needs one more byte, since
// append writes a terminating null at index 31 when the last place fills.
constexpr uint32_t kLinkBuffer = 31;

bool is_hex(uint32_t c) { return std::isxdigit(static_cast<int>(c)) != 0; }
// Call only after is_hex has accepted the character. Setting bit 0x20 folds capitals to small
// letters, so 'B' and 'b' both give 11.
uint32_t hex_value(uint32_t c) { return c <= '9' ? c - '0' : (c | 0x20u) - 'a' + 10; }

// The filter returns 0 for a character it absorbs, such as a digit in the middle of an escape, and
// then no cell is written.
void show(AdccInstance* inst, Cc608Record* r, uint32_t c) {
  const uint16_t code = eia746_display_filter(inst, r, c);
  if (code) cc608_put_cell(inst, r, code);
}

// Replaying through the filter lets a buffered '<' set CC608_IN_LINK before the characters after
// it are shown. The buffer is left as it is, so callers empty it afterwards.
void show_buffer(AdccInstance* inst, Cc608Record* r) {
  for (uint32_t i = 0; i < r->link.length; ++i) show(inst, r, static_cast<uint8_t>(r->link.buffer[i]));
}

void empty(Eia746Link& l) {
  l.length = 0;
  l.buffer[0] = 0;
}

// Appends; a full buffer is shown and recognition of the link ends.
void append(AdccInstance* inst, Cc608Record* r, uint32_t c) {
  Eia746Link& l = r->link;
  if (l.length < kLinkBuffer) {
    l.buffer[l.length++] = static_cast<char>(c);
    l.buffer[l.length] = 0;
  }
  // The test runs after storing, so the character that fills the buffer is shown with the rest. As
  // '<' is stored too, a URL of 29 characters still fits, while a 30th brings the length to 31 and
  // ends the link.
  if (l.length >= kLinkBuffer) {
    show_buffer(inst, r);
    l.state = 4;
    l.url_seen = 0;
    empty(l);
  }
}

// Works on a lower-case copy, because the caller still shows the original spelling. The text
// before the last colon is the key: "Type:P" becomes "type" and "p" and is accepted. Only type
// restricts its value, and text without a colon is refused.
bool valid_attribute(const char* text) {
  char lower[32];
  size_t n = std::strlen(text);
  if (n >= sizeof lower) n = sizeof lower - 1;
  for (size_t i = 0; i < n; ++i) lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  lower[n] = 0;
  char* colon = std::strrchr(lower, ':');
  if (!colon) return false;
  *colon = 0;
  const char* key = lower;
  const char* value = colon + 1;
  auto is = [](const char* a, const char* b) { return std::strcmp(a, b) == 0; };
  if (is(key, "type") || is(key, "t")) {
    for (const char* v : {"program", "p", "network", "n", "station", "s", "sponsor", "a", "operator", "o"}) {
      if (is(value, v)) return true;
    }
    return false;
  }
  return is(key, "script") || is(key, "s") || is(key, "expires") || is(key, "e") || is(key, "name") || is(key, "n");
}

void close_attribute(AdccInstance* inst, Cc608Record* r) {
  Eia746Link& l = r->link;
  bool hex = true;
  // Content made up wholly of hex digits counts as the checksum, and so do empty brackets, because
  // the loop then never clears the flag.
  for (uint32_t i = 0; i < l.length; ++i) hex = hex && is_hex(static_cast<uint8_t>(l.buffer[i]));
  if (hex) {  // the checksum
    // The checksum closes the link without being shown. With url_seen cleared and state 0, a new
    // '<' can start another link.
    l.url_seen = 0;
    l.state = 0;
    empty(l);
    return;
  }
  l.state = 0;
  if (valid_attribute(l.buffer)) {
    // The '[' was never buffered, so both brackets are supplied here. url_seen must still be set
    // at this point, because the filter switches CC608_IN_LINK on and off at brackets only then.
    // It stays set afterwards, so further attributes or the checksum can follow.
    show(inst, r, '[');
    show_buffer(inst, r);
    show(inst, r, ']');
  }
  empty(l);
}

}  // namespace

// Within the recogniser nothing leads out of state 4, so this reset is what lets links be
// recognised again. It also drops a half-read percent escape.
void eia746_reset(Cc608Record* r) {
  r->link = Eia746Link{};
  r->flags &= static_cast<uint8_t>(~CC608_IN_LINK);
}

// Returns the character to show, or 0 when it was buffered, dropped or already shown. State 0
// waits for a bracket, 1 collects a URL, 2 collects an attribute or checksum, and 4 passes text
// through. url_seen tells whether a complete URL came before.
uint16_t eia746_link_char(AdccInstance* inst, Cc608Record* r, uint32_t c) {
  Eia746Link& l = r->link;
  const bool u = l.url_seen != 0;
  switch (c) {
    case '<':
      if (u) {
        l.state = 4;
        return '<';
      }
      if (l.state == 0) {
        l.state = 1;
        l.url_seen = 0;
        empty(l);
        append(inst, r, c);
        return 0;
      }
      if (l.state == 2) {
        append(inst, r, c);
        return 0;
      }
      return '<';
    case '>':
      if (!u && l.state == 1) {
        // The buffer begins with '<', so the URL is shown as link text, and the '>' after it
        // clears CC608_IN_LINK again.
        show_buffer(inst, r);
        show(inst, r, '>');
        l.url_seen = 1;
        empty(l);
        l.state = 0;
        return 0;
      }
      if (!u && l.state == 2) {
        append(inst, r, c);
        return 0;
      }
      l.state = 4;
      return '>';
    case '[':
      if (!u) {
        l.state = 4;
        return '[';
      }
      if (l.state == 0) {
        l.state = 2;
        empty(l);
        return 0;
      }
      if (l.state == 4) return '[';
      append(inst, r, c);
      return 0;
    case ']':
      if (u && l.state == 2) {
        close_attribute(inst, r);
        return 0;
      }
      if (u && l.state == 1) {
        append(inst, r, c);
        return 0;
      }
      l.state = 4;
      return ']';
    case ' ':
    case '\t':
      // Blanks outside a collected part leave the state alone, so spaces between the URL and its
      // attributes do not end the link.
      if (l.state == 1 || l.state == 2) {
        append(inst, r, c);
        return 0;
      }
      return static_cast<uint16_t>(c);
    default:
      if (l.state == 1 || l.state == 2) {
        append(inst, r, c);
        return 0;
      }
      // Any other character outside brackets ends recognition, so a link is found only if nothing
      // but blanks came before it since state 0.
      l.state = 4;
      return static_cast<uint16_t>(c);
  }
}

uint16_t eia746_display_filter(AdccInstance*, Cc608Record* r, uint32_t c) {
  Eia746Link& l = r->link;
  const bool inside = (r->flags & CC608_IN_LINK) != 0;
  // Each hex digit shifts the value by four bits: in "%41" the 4 gives 4 and returns 0, then the 1
  // gives 65 and returns CC608_LITERAL + 65. A character that is not a hex digit abandons the
  // escape and is handled normally below.
  if (l.escape_digits) {
    if (is_hex(c)) {
      l.escape_value = static_cast<uint8_t>(l.escape_value * 16 + hex_value(c));
      if (--l.escape_digits == 0) return static_cast<uint16_t>(CC608_LITERAL + l.escape_value);
      return 0;
    }
    l.escape_digits = 0;
  }
  switch (c) {
    case '%':
      if (inside) {
        l.escape_digits = 2;
        l.escape_value = 0;
      }
      return 0;
    case '<': r->flags |= CC608_IN_LINK; return '<';
    case '>': r->flags &= static_cast<uint8_t>(~CC608_IN_LINK); return '>';
    case '[':
      if (l.url_seen) r->flags |= CC608_IN_LINK;
      return '[';
    case ']':
      if (l.url_seen) r->flags &= static_cast<uint8_t>(~CC608_IN_LINK);
      return ']';
    // In the line-21 character set these codes stand for accented letters and the division sign.
    // Inside a link the ASCII characters are meant, and the CC608_LITERAL offset keeps the two
    // apart.
    case '*':
    case '\\':
    case '^':
    case '_':
    case '`':
    case '{':
    case '|':
    case '}':
    case '~': return static_cast<uint16_t>(inside ? CC608_LITERAL + c : c);
    default: return static_cast<uint16_t>(c);
  }
}

void cc608_text_chars(AdccInstance* inst, Cc608Record* r, uint32_t byte1, uint32_t byte2) {
  if (r->service != 6) {
    cc608_chars(inst, r, byte1, byte2);
    return;
  }
  for (uint32_t c : {byte1, byte2}) {
    // Skips null padding and control codes, so they neither reach the buffer nor change the link
    // state.
    if (c < 0x20) continue;
    const uint16_t shown = eia746_link_char(inst, r, c);
    if (shown) show(inst, r, shown);
  }
}

// The result lies in a static buffer and is overwritten by the next call, so copy it to keep it.
// Bytes are expected without parity: 0x94 would be described as text, not as control code 0x14.
const char* cc608_describe_pair(uint32_t b1, uint32_t b2) {
  static char text[96];
  static const char* const kColour[8] = {"White", "Green", "Blue", "Cyan", "Red", "Yellow", "Magenta", "Black"};
  static const char* const kMisc[16] = {"Resume Caption Loading.",
                                        "Backspace.",
                                        "Reserved.",
                                        "Reserved.",
                                        "Delete to end of row.",
                                        "Roll-Up Caption, 2 rows.",
                                        "Roll-Up Caption, 3 rows.",
                                        "Roll-Up Caption, 4 rows.",
                                        "Flash On.",
                                        "Resume Direct Captioning.",
                                        "Text Restart.",
                                        "Resume Text Display.",
                                        "Erase Displayed Memory.",
                                        "Carriage Return.",
                                        "Erase Non-Displayed Memory.",
                                        "End of Caption (Flip Memories)"};
  // Zero-based first row of the pair of rows that each first byte addresses.
  static const uint8_t kRow[8] = {10, 0, 2, 11, 13, 4, 6, 8};
  b1 &= 0xFF;
  b2 &= 0xFF;
  // Bits 1 to 3 select the colour and bit 0 the underline: 0x2B gives 5, Yellow, with underline.
  const uint32_t colour = (b2 >> 1) & 7u;
  const char* ul = (b2 & 1u) ? ", UL" : "";
  if (b1 >= 0x20) {
    char second[16];
    if (b2 >= 0x20) {
      std::snprintf(second, sizeof second, "%c", static_cast<int>(b2));
    } else if (b2 >= 0x01) {
      std::snprintf(second, sizeof second, "[0x%2X]", b2);
    } else {
      std::snprintf(second, sizeof second, " ");
    }
    std::snprintf(text, sizeof text, "Text: %c%s", static_cast<int>(b1), second);
  } else if (b1 == 0x14 && b2 >= 0x20 && b2 <= 0x2F) {
    std::snprintf(text, sizeof text, "%s", kMisc[b2 - 0x20]);
  } else if (b1 == 0x17 && b2 >= 0x21 && b2 <= 0x23) {
    std::snprintf(text, sizeof text, "Tab Offset Code: offset %d.", static_cast<int>(b2 & 3u));
  } else if (b1 == 0x11 && b2 >= 0x20 && b2 <= 0x2F) {
    std::snprintf(text, sizeof text, "Mid Row Code: %s%s.", colour < 7 ? kColour[colour] : "Italics", ul);
  } else if (b1 >= 0x10 && b1 <= 0x17 && b2 >= 0x40 && b2 <= 0x7F) {
    // First byte 0x10 addresses row 11 alone, so the second-row half of its range is invalid.
    if (b1 == 0x10 && b2 >= 0x60) {
      std::snprintf(text, sizeof text, "Invalid data1/data2");
    } else {
      // For 0x14, 0x70 this is 13 + 1 + 1, row 15.
      const int row = kRow[b1 & 7u] + ((b2 & 0x20u) ? 1 : 0) + 1;
      char what[32];
      if (b2 & 0x10u) {
        // With bit 0x10 set, the colour bits count indents of four columns instead: 0x76 gives 3,
        // so 12.
        std::snprintf(what, sizeof what, "Indent: %d, White", static_cast<int>(4 * colour));
      } else {
        std::snprintf(what, sizeof what, "%s", colour < 7 ? kColour[colour] : "White, Italics");
      }
      std::snprintf(text, sizeof text, "PAC: Row: %d, %s%s.", row, what, ul);
    }
  } else if (b1 == 0x10 && b2 >= 0x20 && b2 <= 0x2F) {
    // Here value 7 really is Black, not italics, and bit 0 means semi-transparent instead of
    // underline.
    std::snprintf(text, sizeof text, "Background Code: %s, %s", kColour[colour],
                  (b2 & 1u) ? "Semi-transparent." : "Opaque.");
  } else if (b1 == 0x17 && b2 >= 0x2D && b2 <= 0x2F) {
    static const char* const kFg[4] = {"", "Foreground Code: Background Transparent.",
                                       "Foreground Code: Foreground Black.", "Foreground Code: Foreground Black UL."};
    // 0x2D to 0x2F give indexes 1 to 3, so the empty first entry only fills the gap.
    std::snprintf(text, sizeof text, "%s", kFg[b2 & 3u]);
  } else if ((b1 == 0x11 && b2 >= 0x30 && b2 <= 0x3F) || ((b1 == 0x12 || b1 == 0x13) && b2 >= 0x20 && b2 <= 0x3F)) {
    std::snprintf(text, sizeof text, "Extended Text: 0x%2X, 0x%2X", b1, b2);
  } else if (b1 == 0x16 && b2 == 0x20) {
    std::snprintf(text, sizeof text, "Article Name Start");
  } else if (b1 == 0x16 && b2 == 0x30) {
    std::snprintf(text, sizeof text, "Article Name End");
  } else if (b1 == 0x16 && b2 == 0x31) {
    std::snprintf(text, sizeof text, "Article Clear");
  } else if (b1 == 0x16 && b2 >= 0x21 && b2 <= 0x2F) {
    // 0x21 is page 2 and 0x2F is page 16.
    std::snprintf(text, sizeof text, "Article Page %d", static_cast<int>((b2 & 0x0F) + 1));
  } else {
    std::snprintf(text, sizeof text, "Invalid data1/data2 pair");
  }
  return text;
}
