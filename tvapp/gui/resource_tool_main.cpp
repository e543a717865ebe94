// The GUI kit's resource tool, run at build time: PNG pictures, string
// tables and font descriptions turned into the kit's stored resources, a
// C++ source and header of constants (GenBitmapResource, KitStringTable,
// GenFontResource) in the kit's compressed form.
//
//   gui_resource_tool OUT [--bitmap NAME FILE.png [FRAME_W FRAME_H DELAY]]
//                         [--strings NAME FILE] [--font NAME FILE] ...
//
// OUT.h and OUT.cpp are written. A string table is UTF-8 text, one
// "KEY = text" a line ("\n" and "\\" escaped, "#" starts a comment line);
// each key becomes NAME_KEY, the string's index. A font description has
// the lines "format 13|15", "face SIZE BOLD ITALIC SCALE NAME..." (the
// family as the font engine knows it: "DejaVu Sans") and "range FIRST LAST
// OFFSET FACE" (codes in decimal or 0x hexadecimal, sorted, not
// overlapping). Any fault prints its file and line and ends with 1.
#include <png.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tvapp/gui/kit_resource.h"

namespace {

// Every fault in the tool ends here. Since main opens OUT.h and OUT.cpp after the last option is
// done, a fault in an input leaves earlier output files untouched. The [[noreturn]] lets callers
// go on as if the tested condition holds.
[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "gui_resource_tool: %s\n", what.c_str());
  std::exit(1);
}

std::string bytes_array(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ostringstream o;
  o << "const uint8_t " << name << "[] = {";
  // Twenty values go on a line. The comma after the last one is legal in a C++ initialiser.
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 20 == 0) o << "\n   ";
    o << " " << static_cast<unsigned>(bytes[i]) << ",";
  }
  o << "\n};\n";
  return o.str();
}

// Resource names and string keys are pasted into generated C++ identifiers, hence letters, digits
// and underscores with no digit in front. The casts matter: isalpha and isalnum are undefined for
// a negative char.
bool valid_name(const std::string& n) {
  if (n.empty() || !(std::isalpha(static_cast<unsigned char>(n[0])) || n[0] == '_')) return false;
  for (char c : n) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  }
  return true;
}

int32_t number_of(const std::string& text, const std::string& where) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 0);
  // An empty text, trailing characters and overflow are all refused; errno catches values beyond
  // long, the two comparisons those beyond 32 bits where long is wider. The text is tested for
  // emptiness because strtol reports no error for it.
  if (text.empty() || *end != 0 || errno != 0 || v < -2147483647L || v > 2147483647L) {
    fail(where + ": not a number: '" + text + "'");
  }
  return static_cast<int32_t>(v);
}

// Each resource puts its declaration into header and its definition into source. Both stay in
// memory until main writes them out.
struct Output {
  std::ostringstream header, source;
};

void bitmap(Output& out, const std::string& name, const std::string& path, int32_t fw, int32_t fh, int32_t delay) {
  png_image image{};
  // libpng's simplified API requires a zeroed struct with the version set before the read begins.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) fail(path + ": " + image.message);
  // The format has to be set between the two read calls: PNG_IMAGE_SIZE depends on it, at 4 bytes
  // a pixel here, and finish_read converts any PNG to it.
  image.format = PNG_FORMAT_BGRA;  // little-endian words 0xAARRGGBB: the port's pixels
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) fail(path + ": " + image.message);
  const auto w = static_cast<int32_t>(image.width), h = static_cast<int32_t>(image.height);
  // A frame size of 0 means the whole side, so a 64 x 16 picture without frame arguments gets one
  // 64 x 16 frame.
  if (fw == 0) fw = w;
  if (fh == 0) fh = h;
  if (fw < 1 || fh < 1 || fw > w || fh > h) fail(path + ": a frame size outside the picture");
  out.header << "extern const GenBitmapResource " << name << ";  // " << w << " x " << h << "\n";
  // The array is written before the struct that takes its address. The last argument matches the
  // width of an item: 4 for these pixels, 2 for the UTF-16 units in strings().
  out.source << bytes_array(name + "_data", KitResource_Pack(pixels.data(), static_cast<uint32_t>(pixels.size()), 4));
  out.source << "const GenBitmapResource " << name << " = {" << w << ", " << h << ", " << name << "_data, 0, " << fw
             << ", " << fh << ", " << delay << "};\n\n";
}

// UTF-8 to UTF-16 (characters of the basic plane).
std::vector<uint16_t> utf16(const std::string& text, const std::string& where) {
  std::vector<uint16_t> out;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<uint8_t>(text[i]);
    uint32_t code = 0, more = 0;
    // The lead byte gives the top bits and the number of bytes to follow. For C3 A9, C3 leaves 3
    // with one more byte, and 3 << 6 | 0x29 is 0xE9. Four-byte forms and stray continuation bytes
    // reach the fail branch.
    if (c < 0x80) {
      code = c;
    } else if ((c & 0xE0) == 0xC0) {
      code = c & 0x1F, more = 1;
    } else if ((c & 0xF0) == 0xE0) {
      code = c & 0x0F, more = 2;
    } else {
      fail(where + ": a character outside the basic plane or bad UTF-8");
    }
    // The whole sequence must lie inside the text before the loop below indexes it; a lone C3 at
    // the end gives i + 1 == size and fails.
    if (more > 0 && i + more >= text.size()) fail(where + ": cut UTF-8");
    for (uint32_t k = 1; k <= more; ++k) {
      const auto d = static_cast<uint8_t>(text[i + k]);
      if ((d & 0xC0) != 0x80) fail(where + ": bad UTF-8");
      code = code << 6 | (d & 0x3F);
    }
    // Zero ends each string in the packed block, so one inside a text would cut it short.
    if (code == 0) fail(where + ": a zero character");
    out.push_back(static_cast<uint16_t>(code));
    i += 1 + more;
  }
  return out;
}

std::string trim(const std::string& s) {
  // If nothing but blanks is found both positions are npos, and testing the first is enough.
  // Stripping '\r' lets blank lines and keys from CRLF files pass.
  const size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

void strings(Output& out, const std::string& name, const std::string& path) {
  std::ifstream in(path);
  if (!in) fail(path + ": cannot be read");
  std::vector<uint16_t> block;
  std::vector<uint32_t> offsets;
  std::vector<std::string> keys;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    const std::string where = path + ":" + std::to_string(n);
    if (trim(line).empty() || trim(line)[0] == '#') continue;
    // The first '=' splits the line, so the text itself may hold more of them.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) fail(where + ": no '='");
    const std::string key = trim(line.substr(0, eq));
    if (!valid_name(key)) fail(where + ": a bad key");
    for (const std::string& k : keys) {
      if (k == key) fail(where + ": key " + key + " given twice");
    }
    std::string text = line.substr(eq + 1);
    // One space after the '=' belongs to the syntax. Further ones are part of the text: two spaces
    // before a word leave one.
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\\') {
        plain += text[i];
        continue;
      }
      if (i + 1 >= text.size()) fail(where + ": a '\\' at the end");
      // Stepping over the escaped character here keeps it from being read again: two backslashes
      // and an n give a backslash and an n, not a line break.
      const char e = text[++i];
      if (e == 'n') {
        plain += '\n';
      } else if (e == '\\') {
        plain += '\\';
      } else {
        fail(where + ": an unknown escape");
      }
    }
    keys.push_back(key);
    // The offset is taken before the text is added and counts 16-bit units, not bytes. With "OK"
    // and then "No", the offsets are 0 and 3, the terminator included.
    offsets.push_back(static_cast<uint32_t>(block.size()));
    const std::vector<uint16_t> chars = utf16(plain, where);
    block.insert(block.end(), chars.begin(), chars.end());
    block.push_back(0);
  }
  if (keys.empty()) fail(path + ": no strings");
  out.header << "extern const KitStringTable " << name << ";\n";
  for (size_t i = 0; i < keys.size(); ++i) {
    // The index is the key's place in the file, so inserting a line renumbers the keys after it,
    // and code using the constants must be rebuilt.
    out.header << "inline constexpr uint32_t " << name << "_" << keys[i] << " = " << i << ";\n";
  }
  out.source << bytes_array(name + "_data", KitResource_Pack(block.data(), static_cast<uint32_t>(block.size() * 2), 2));
  out.source << "const uint32_t " << name << "_offsets[] = {";
  for (const uint32_t o : offsets) out.source << o << ", ";
  out.source << "};\nconst KitStringTable " << name << " = {" << keys.size() << ", " << name << "_offsets, " << name
             << "_data};\n\n";
}

// Makes a C++ string literal; quotes and backslashes in a family name would otherwise end or alter
// it.
std::string quoted(const std::string& s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

void font(Output& out, const std::string& name, const std::string& path) {
  std::ifstream in(path);
  if (!in) fail(path + ": cannot be read");
  int32_t format = 0;
  std::ostringstream faces, ranges;
  // last holds the final code of the previous range. Starting at -1, it lets the first range begin
  // at any permitted code.
  int32_t face_count = 0, range_count = 0, last = -1;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    const std::string where = path + ":" + std::to_string(n);
    std::istringstream words(line);
    std::string kind;
    if (!(words >> kind) || kind[0] == '#') continue;
    if (kind == "format") {
      std::string v;
      words >> v;
      format = number_of(v, where);
      if (format != 13 && format != 15) fail(where + ": the glyph format is 13 or 15");
    } else if (kind == "face") {
      std::string size, bold, italic, scale;
      if (!(words >> size >> bold >> italic >> scale)) fail(where + ": face SIZE BOLD ITALIC SCALE NAME");
      std::string family;
      // The rest of the line is the family, so names with spaces need no quotes.
      std::getline(words, family);
      family = trim(family);
      if (family.empty()) fail(where + ": a face without a name");
      const int32_t px = number_of(size, where);
      if (px < 1) fail(where + ": a size below 1");
      char* end = nullptr;
      const float f = std::strtof(scale.c_str(), &end);
      // Written as !(f > 0) so that NaN is refused along with zero and negatives.
      if (*end != 0 || !(f > 0.0f)) fail(where + ": a bad width scale");
      // The scale is copied as text and made a float literal: "1" becomes 1.0f and "0.9" becomes
      // 0.9f. Bold and italic become 1 for any non-zero number.
      faces << "    {" << quoted(family) << ", " << px << ", " << (number_of(bold, where) ? 1 : 0) << ", "
            << (number_of(italic, where) ? 1 : 0) << ", " << scale
            << (scale.find('.') == std::string::npos ? ".0f" : "f") << "},\n";
      ++face_count;
    } else if (kind == "range") {
      std::string a, b, offset, face;
      if (!(words >> a >> b >> offset >> face)) fail(where + ": range FIRST LAST OFFSET FACE");
      const int32_t first = number_of(a, where), lastc = number_of(b, where), fi = number_of(face, where);
      if (first < 1 || lastc > 0xFFFF || first > lastc) fail(where + ": a bad range");
      // After a range 32 to 126 the next one must start at 127 or later.
      if (first <= last) fail(where + ": ranges are sorted and do not overlap");
      // Faces count from 0 in file order, and a range can name just those already read.
      if (fi < 0 || fi >= face_count) fail(where + ": a face index before its face line");
      ranges << "    {" << first << ", " << lastc << ", " << number_of(offset, where) << ", " << fi << "},\n";
      last = lastc;
      ++range_count;
    } else {
      fail(where + ": unknown line '" + kind + "'");
    }
  }
  if (format == 0) fail(path + ": no glyph format");
  if (face_count == 0) fail(path + ": no face");
  out.header << "extern const GenFontResource " << name << ";\n";
  out.source << "const GenFontFace " << name << "_faces[] = {\n" << faces.str() << "};\n";
  out.source << "const GenCodeRange " << name << "_ranges[] = {\n" << ranges.str();
  // The filler row keeps the array from being empty, while the count written below stays 0.
  if (range_count == 0) out.source << "    {1, 0, 0, 0},\n";  // never matched: every code from face 0
  // The format gets a constant of its own because the resource stores a pointer to it.
  out.source << "};\nconst uint32_t " << name << "_format = " << format << ";\n";
  out.source << "const GenFontResource " << name << " = {" << name << "_faces, " << name << "_ranges, " << face_count
             << ", " << range_count << ", &" << name << "_format};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2)
    fail("usage: gui_resource_tool OUT [--bitmap NAME FILE [FW FH DELAY]] [--strings NAME FILE] [--font NAME FILE]");
  const std::string base = argv[1];
  Output out;
  for (int i = 2; i < argc;) {
    const std::string what = argv[i];
    if (i + 2 >= argc) fail(what + ": NAME FILE missing");
    const std::string name = argv[i + 1], file = argv[i + 2];
    if (!valid_name(name)) fail("a bad resource name: " + name);
    i += 3;
    if (what == "--bitmap") {
      int32_t frame[3] = {0, 0, 0};
      // The three frame numbers come together or not at all. They are taken if three arguments
      // remain and the first does not start with '-', which would mark the next option.
      if (i + 2 < argc && argv[i][0] != '-') {
        for (int32_t& v : frame) v = number_of(argv[i++], name);
      }
      bitmap(out, name, file, frame[0], frame[1], frame[2]);
    } else if (what == "--strings") {
      strings(out, name, file);
    } else if (what == "--font") {
      font(out, name, file);
    } else {
      fail("unknown option " + what);
    }
  }
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  // "out/gui/kit" gives "kit", right for an include from the same directory.
  const std::string stem = base.substr(base.find_last_of('/') + 1);
  std::ofstream h(base + ".h"), c(base + ".cpp");
  h << "// Written by gui_resource_tool: the kit's stored resources.\n#pragma once\n\n#include <cstdint>\n\n"
    << "#include \"tvapp/gui/gen_port.h\"\n#include \"tvapp/gui/kit_resource.h\"\n\n"
    << out.header.str();
  // The source must include its header: a const object has internal linkage unless an extern
  // declaration comes first, and other files could not link to the resources.
  c << "// Written by gui_resource_tool: the kit's stored resources.\n#include \"" << stem << ".h\"\n\n"
    << out.source.str();
  if (!h || !c) fail(base + ": cannot be written");
  return 0;
}
