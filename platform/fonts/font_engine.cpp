#include "platform/fonts/font_engine.h"

#include "platform/fs/boardfs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_STROKER_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace fonts {

// A registered face: where it comes from and the names it answers to.
struct Registered {
  std::string name;   // the name it was registered under ("" for none)
  std::string built;  // family + " Bold" + " Italic"
  std::string path;   // a file, or
  const void* data;   // a caller's buffer
  size_t size;
  long index;  // the face in the file
};

struct FontEngine {
  FT_MemoryRec_ memory;
  FT_Library library;
  uint32_t budget;
  uint32_t used;
  std::vector<Registered> fonts;
  std::vector<FontClient*> clients;
};

namespace {

// Every block carries its size in front, so that a free gives it back to the budget.
constexpr size_t kHeader = 16;

void* budget_alloc(FT_Memory memory, long size) {
  auto* e = static_cast<FontEngine*>(memory->user);
  if (size <= 0 || static_cast<uint64_t>(size) > e->budget - e->used) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(kHeader + static_cast<size_t>(size)));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  e->used += static_cast<uint32_t>(size);
  return block + kHeader;
}

void budget_free(FT_Memory memory, void* p) {
  if (!p) return;
  auto* e = static_cast<FontEngine*>(memory->user);
  unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
  long size = 0;
  std::memcpy(&size, block, sizeof size);
  e->used -= static_cast<uint32_t>(size);
  std::free(block);
}

void* budget_realloc(FT_Memory memory, long cur_size, long new_size, void* p) {
  if (!p) return budget_alloc(memory, new_size);
  auto* e = static_cast<FontEngine*>(memory->user);
  if (new_size > cur_size && static_cast<uint64_t>(new_size - cur_size) > e->budget - e->used) return nullptr;
  unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
  auto* grown = static_cast<unsigned char*>(std::realloc(block, kHeader + static_cast<size_t>(new_size)));
  if (!grown) return nullptr;
  long old = 0;
  std::memcpy(&old, grown, sizeof old);
  e->used = e->used - static_cast<uint32_t>(old) + static_cast<uint32_t>(new_size);
  std::memcpy(grown, &new_size, sizeof new_size);
  return grown + kHeader;
}

void* engine_alloc(FontEngine* e, size_t size) { return budget_alloc(&e->memory, static_cast<long>(size)); }
void engine_free(FontEngine* e, void* p) { budget_free(&e->memory, p); }

int from_freetype(FT_Error error, int otherwise) {
  if (error == FT_Err_Ok) return kFontOk;
  if (error == FT_Err_Out_Of_Memory) return kFontNoMemory;
  return otherwise;
}

std::string built_name(FT_Face face) {
  std::string n = face->family_name ? face->family_name : "";
  if (face->style_flags & FT_STYLE_FLAG_BOLD) n += " Bold";
  if (face->style_flags & FT_STYLE_FLAG_ITALIC) n += " Italic";
  return n;
}

FT_Error open_face(FontEngine* e, const Registered& r, FT_Face* face) {
  if (!r.path.empty()) return FT_New_Face(e->library, r.path.c_str(), r.index, face);
  return FT_New_Memory_Face(e->library, static_cast<const FT_Byte*>(r.data), static_cast<FT_Long>(r.size), r.index,
                            face);
}

bool is_taken(const FontEngine* e, const char* name) {
  for (const Registered& r : e->fonts) {
    if (r.name == name) return true;
  }
  return false;
}

// Opens every face of the source and records it.
int register_faces(FontEngine* e, Registered proto, const char* name) {
  if (name && *name && is_taken(e, name)) return kFontNameTaken;
  FT_Face face = nullptr;
  FT_Error error = open_face(e, proto, &face);
  if (error != FT_Err_Ok) {
    if (error == FT_Err_Out_Of_Memory) return kFontNoMemory;
    return error == FT_Err_Cannot_Open_Resource ? kFontBadFile : kFontBadFormat;
  }
  const long count = face->num_faces;
  std::vector<Registered> found;
  for (long i = 0; i < count; ++i) {
    if (i > 0) {
      proto.index = i;
      error = open_face(e, proto, &face);
      if (error != FT_Err_Ok) return from_freetype(error, kFontBadFormat);
    }
    Registered r = proto;
    r.index = i;
    r.name = i == 0 && name ? name : "";
    r.built = built_name(face);
    FT_Done_Face(face);
    found.push_back(std::move(r));
  }
  e->fonts.insert(e->fonts.end(), found.begin(), found.end());
  return kFontOk;
}

// The transform applied to the client's face.
int apply_transform(FontClient* c) {
  if (!c->face || !c->transformSet) return kFontOk;
  FT_Face face = static_cast<FT_Face>(c->face);
  const int32_t* m = c->transform;
  if (m[0] <= 0 || m[3] <= 0) return kFontBadSize;
  // FreeType scales by the character size in 26.6 points at 72 dpi (so in
  // pixels), then applies the shear that remains of the transform.
  const FT_F26Dot6 w = (m[0] + 512) >> 10, h = (m[3] + 512) >> 10;
  if (w <= 0 || h <= 0) return kFontBadSize;
  FT_Error error = FT_Set_Char_Size(face, w, h, 72, 72);
  if (error != FT_Err_Ok) return from_freetype(error, kFontBadSize);
  FT_Matrix shear{0x10000, FT_DivFix(m[1], m[3]), FT_DivFix(m[2], m[0]), 0x10000};
  FT_Set_Transform(face, m[1] == 0 && m[2] == 0 ? nullptr : &shear, nullptr);
  return kFontOk;
}

FT_Fixed pixels_64(const FontClient* c) { return c->transformSet ? (c->transform[3] >> 10) : 64 * 12; }

// A stroke or embolden width in 26.6 pixels: the strength's fraction of the size, 1/24 when it is 0.
FT_Pos effect_width(const FontClient* c, int32_t strength, int32_t divisor) {
  const FT_Pos size = pixels_64(c);
  const FT_Pos w = strength != 0 ? FT_MulFix(size, strength) / divisor : size / 24;
  return w > 0 ? w : 1;
}

}  // namespace

int font_engine_create(uint32_t heap_bytes, FontEngine** out) {
  if (!out) return kFontBadArgument;
  *out = nullptr;
  auto* e = new FontEngine{};
  e->budget = heap_bytes;
  e->memory.user = e;
  e->memory.alloc = budget_alloc;
  e->memory.free = budget_free;
  e->memory.realloc = budget_realloc;
  FT_Error error = FT_New_Library(&e->memory, &e->library);
  if (error == FT_Err_Ok) {
    FT_Add_Default_Modules(e->library);
    // A module that did not fit leaves the library without it: no partial engine.
    if (!FT_Get_Module(e->library, "truetype") || !FT_Get_Module(e->library, "smooth") ||
        !FT_Get_Module(e->library, "raster1")) {
      error = FT_Err_Out_Of_Memory;
    }
  }
  if (error != FT_Err_Ok) {
    if (e->library) FT_Done_Library(e->library);
    delete e;
    return error == FT_Err_Out_Of_Memory ? kFontNoMemory : kFontEngineFault;
  }
  *out = e;
  return kFontOk;
}

void font_engine_destroy(FontEngine* e) {
  if (!e) return;
  while (!e->clients.empty()) font_client_destroy(e->clients.back());
  FT_Done_Library(e->library);
  delete e;
}

uint32_t font_engine_heap_used(const FontEngine* e) { return e ? e->used : 0; }

int font_register_file(FontEngine* e, const char* path, const char* name) {
  if (!e || !path || !*path) return kFontBadArgument;
  Registered r{};
  // A path of the set lies on the board (beneath its root, from its working
  // folder); without a board it is the host's own.
  const char* root = bfs::root();
  if (root && *root) {
    char host[PATH_MAX];
    if (bfs::resolve(path, host, sizeof host) != 0) return kFontBadFile;
    r.path = host;
  } else {
    r.path = path;
  }
  return register_faces(e, std::move(r), name);
}

int font_register_memory(FontEngine* e, const char* name, const void* data, size_t size) {
  if (!e || !name || !*name || !data || size == 0) return kFontBadArgument;
  Registered r{};
  r.data = data;
  r.size = size;
  return register_faces(e, std::move(r), name);
}

int font_unregister(FontEngine* e, const char* name) {
  if (!e || !name) return kFontBadArgument;
  const size_t before = e->fonts.size();
  std::erase_if(e->fonts, [name](const Registered& r) { return r.name == name; });
  return e->fonts.size() == before ? kFontUnknown : kFontOk;
}

int font_client_create(FontEngine* e, FontClient** out) {
  if (!e || !out) return kFontBadArgument;
  *out = nullptr;
  auto* c = static_cast<FontClient*>(engine_alloc(e, sizeof(FontClient)));
  if (!c) return kFontNoMemory;
  std::memset(c, 0, sizeof *c);
  c->engine = e;
  e->clients.push_back(c);
  *out = c;
  return kFontOk;
}

void font_client_destroy(FontClient* c) {
  if (!c) return;
  FontEngine* e = c->engine;
  if (c->face) FT_Done_Face(static_cast<FT_Face>(c->face));
  std::erase(e->clients, c);
  engine_free(e, c);
}

int font_select(FontClient* c, const char* name) {
  if (!c || !name) return kFontBadArgument;
  FontEngine* e = c->engine;
  const Registered* found = nullptr;
  for (const Registered& r : e->fonts) {
    if (r.name == name) {
      found = &r;
      break;
    }
  }
  for (size_t i = 0; !found && i < e->fonts.size(); ++i) {
    if (e->fonts[i].built == name) found = &e->fonts[i];
  }
  if (!found) return c->error = kFontUnknown;
  FT_Face face = nullptr;
  const FT_Error error = open_face(e, *found, &face);
  if (error != FT_Err_Ok) return c->error = from_freetype(error, kFontBadFile);
  if (c->face) FT_Done_Face(static_cast<FT_Face>(c->face));
  c->face = face;
  const int r = apply_transform(c);
  return r == kFontOk ? kFontOk : (c->error = r);
}

int font_select_charmap(FontClient* c, uint16_t platform, uint16_t encoding) {
  if (!c) return kFontBadArgument;
  if (!c->face) return c->error = kFontNoFont;
  FT_Face face = static_cast<FT_Face>(c->face);
  for (int i = 0; i < face->num_charmaps; ++i) {
    FT_CharMap m = face->charmaps[i];
    if (m->platform_id == platform && m->encoding_id == encoding) {
      return FT_Set_Charmap(face, m) == FT_Err_Ok ? kFontOk : (c->error = kFontNoCharmap);
    }
  }
  return c->error = kFontNoCharmap;
}

int font_set_transform(FontClient* c, const int32_t transform[4]) {
  if (!c || !transform) return kFontBadArgument;
  if (transform[0] <= 0 || transform[3] <= 0) return c->error = kFontBadSize;
  std::memcpy(c->transform, transform, sizeof c->transform);
  c->transformSet = 1;
  const int r = apply_transform(c);
  return r == kFontOk ? kFontOk : (c->error = r);
}

void font_set_flags(FontClient* c, uint32_t value) {
  if (!c) return;
  if (value & 0x80000000u) {
    c->flags &= value;
  } else {
    c->flags |= value;
  }
}

int font_metrics(FontClient* c, FontMetrics* m) {
  if (!c || !m) return kFontBadArgument;
  if (!c->face) return c->error = kFontNoFont;
  FT_Face face = static_cast<FT_Face>(c->face);
  m->unitsPerEm = face->units_per_EM;
  m->ascent = face->ascender;
  m->descent = face->descender;
  m->lineGap = face->height - (face->ascender - face->descender);
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  m->ascent2 = os2 ? os2->usWinAscent : face->ascender;
  m->descent2 = os2 ? -static_cast<int32_t>(os2->usWinDescent) : face->descender;
  return kFontOk;
}

namespace {

// The pixel modes a glyph's bitmap may come in: FreeType's renders (1 and
// 8 bits a pixel) and a font's embedded bitmaps (1, 2, 4 or 8 bits).
uint32_t bits_per_pixel(const FT_Bitmap& b) {
  switch (b.pixel_mode) {
    case FT_PIXEL_MODE_MONO: return 1;
    case FT_PIXEL_MODE_GRAY2: return 2;
    case FT_PIXEL_MODE_GRAY4: return 4;
    case FT_PIXEL_MODE_GRAY: return 8;
    default: return 0;
  }
}

// A bitmap the engine can read: a known mode, rows that hold their pixels
// and, for 8-bit grey, levels to scale.
bool readable(const FT_Bitmap& b) {
  const uint32_t bits = bits_per_pixel(b);
  if (bits == 0) return false;
  if (b.width == 0 || b.rows == 0) return true;
  const uint64_t row_bytes = (static_cast<uint64_t>(b.width) * bits + 7) / 8;
  const uint64_t pitch = b.pitch < 0 ? -static_cast<int64_t>(b.pitch) : b.pitch;
  return b.buffer && pitch >= row_bytes && (bits != 8 || b.num_grays >= 2);
}

// Row y from the top: a negative pitch stores the bottom row first.
const uint8_t* row_of(const FT_Bitmap& b, uint32_t y) {
  const ptrdiff_t pitch = b.pitch;
  return pitch >= 0 ? b.buffer + static_cast<ptrdiff_t>(y) * pitch
                    : b.buffer + static_cast<ptrdiff_t>(b.rows - 1 - y) * -pitch;
}

// The coverage 0-255 of pixel x of a row, whatever its mode.
uint32_t coverage(const FT_Bitmap& b, const uint8_t* row, uint32_t x) {
  switch (b.pixel_mode) {
    case FT_PIXEL_MODE_MONO: return (row[x / 8] >> (7 - (x & 7))) & 1 ? 255 : 0;
    case FT_PIXEL_MODE_GRAY2: return ((row[x / 4] >> (6 - 2 * (x & 3))) & 3) * 85;
    case FT_PIXEL_MODE_GRAY4: return ((row[x / 2] >> (x & 1 ? 0 : 4)) & 15) * 17;
    default: {
      const uint32_t top = b.num_grays - 1u;
      const uint32_t v = row[x] > top ? top : row[x];
      return top == 255 ? v : (v * 255 + top / 2) / top;
    }
  }
}

// A TrueType face without hinting instructions (no glyph programs, no font
// or control value program), such as Debian's unhinted Roboto faces.
bool without_instructions(FT_Face face) {
  if (!FT_IS_SFNT(face)) return false;
  const auto* maxp = static_cast<const TT_MaxProfile*>(FT_Get_Sfnt_Table(face, FT_SFNT_MAXP));
  if (!maxp || maxp->maxSizeOfInstructions != 0) return false;
  FT_ULong fpgm = 0, prep = 0;
  if (FT_Load_Sfnt_Table(face, TTAG_fpgm, 0, nullptr, &fpgm) != FT_Err_Ok) fpgm = 0;
  if (FT_Load_Sfnt_Table(face, TTAG_prep, 0, nullptr, &prep) != FT_Err_Ok) prep = 0;
  return fpgm == 0 && prep == 0;
}

// How a glyph is loaded for its depth. A face with its own instructions is
// hinted by them. One without them would get FreeType's auto-hinter in full,
// which moves stems and dots sideways onto whole pixels: a full stop can
// shrink to one faint pixel and two letters drift a pixel apart. Such a face
// is hinted lightly instead (vertically only, the outline's widths and
// spacing kept) in grey, and left to the auto-hinter in monochrome, where a
// pixel is on or off.
FT_Int32 load_flags(FT_Face face, uint32_t depth) {
  if (depth == 1) return FT_LOAD_TARGET_MONO;
  return without_instructions(face) ? FT_LOAD_TARGET_LIGHT : FT_LOAD_DEFAULT;
}

}  // namespace

int font_glyph(FontClient* c, uint32_t code, uint32_t depth, FontGlyph** out) {
  if (!c || !out || (depth != 1 && depth != 4)) return kFontBadArgument;
  *out = nullptr;
  if (!c->face) return c->error = kFontNoFont;
  if (!c->transformSet) return c->error = kFontBadSize;
  FontEngine* e = c->engine;
  FT_Face face = static_cast<FT_Face>(c->face);
  const FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0) return c->error = kFontNoGlyph;
  FT_Error error = FT_Load_Glyph(face, index, load_flags(face, depth));
  if (error != FT_Err_Ok) return c->error = from_freetype(error, kFontNoGlyph);
  FT_GlyphSlot slot = face->glyph;
  if ((c->flags & kFontEmbolden) && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    const FT_Pos w = effect_width(c, c->strengthA, 4);
    FT_Outline_EmboldenXY(&slot->outline, w, w);
  }
  FT_Glyph glyph = nullptr;
  error = FT_Get_Glyph(slot, &glyph);
  if (error != FT_Err_Ok) return c->error = from_freetype(error, kFontEngineFault);
  if ((c->flags & (kFontOutline | kFontExpand)) && glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_Stroker stroker = nullptr;
    error = FT_Stroker_New(e->library, &stroker);
    if (error == FT_Err_Ok) {
      FT_Stroker_Set(stroker, effect_width(c, c->strengthB, 8), FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
      error = (c->flags & kFontOutline) ? FT_Glyph_Stroke(&glyph, stroker, 1)
                                        : FT_Glyph_StrokeBorder(&glyph, stroker, 0, 1);
      FT_Stroker_Done(stroker);
    }
    if (error != FT_Err_Ok) {
      FT_Done_Glyph(glyph);
      return c->error = from_freetype(error, kFontEngineFault);
    }
  }
  error = FT_Glyph_To_Bitmap(&glyph, depth == 1 ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL, nullptr, 1);
  if (error != FT_Err_Ok) {
    FT_Done_Glyph(glyph);
    return c->error = from_freetype(error, kFontEngineFault);
  }
  const auto* bg = reinterpret_cast<FT_BitmapGlyph>(glyph);
  const FT_Bitmap& b = bg->bitmap;
  if (!readable(b)) {
    FT_Done_Glyph(glyph);
    return c->error = kFontEngineFault;
  }
  const uint32_t width = b.width, height = b.rows;
  const uint32_t pitch = depth == 4 ? (width + 1) / 2 : (width + 7) / 8;
  const size_t bytes = static_cast<size_t>(pitch) * height;
  auto* g = static_cast<FontGlyph*>(engine_alloc(e, sizeof(FontGlyph) + bytes));
  if (!g) {
    FT_Done_Glyph(glyph);
    return c->error = kFontNoMemory;
  }
  std::memset(g, 0, sizeof(FontGlyph) + bytes);
  g->left = bg->left;
  g->top = bg->top;
  g->advanceX = static_cast<int32_t>((slot->advance.x + 32) >> 6);
  g->advanceY = static_cast<int32_t>((slot->advance.y + 32) >> 6);
  g->linearAdvanceX = static_cast<int32_t>(slot->linearHoriAdvance);
  g->linearAdvanceY = static_cast<int32_t>(slot->linearVertAdvance);
  g->width = width;
  g->height = height;
  g->pitch = pitch;
  g->depth = depth;
  g->bits = reinterpret_cast<uint8_t*>(g + 1);
  // A bitmap of no width has rows of no bytes, and FreeType gives it no
  // buffer: there is nothing to copy.
  for (uint32_t y = 0; width != 0 && y < height; ++y) {
    const uint8_t* src = row_of(b, y);
    uint8_t* dst = g->bits + static_cast<size_t>(y) * pitch;
    if (depth == 1 && b.pixel_mode == FT_PIXEL_MODE_MONO) {
      std::memcpy(dst, src, pitch);
    } else if (depth == 1) {
      for (uint32_t x = 0; x < width; ++x) dst[x / 8] |= coverage(b, src, x) >= 128 ? 0x80 >> (x & 7) : 0;
    } else {
      for (uint32_t x = 0; x < width; ++x) {
        const uint8_t v = static_cast<uint8_t>(coverage(b, src, x) >> 4);
        dst[x / 2] |= x & 1 ? v : static_cast<uint8_t>(v << 4);
      }
    }
  }
  FT_Done_Glyph(glyph);
  *out = g;
  return kFontOk;
}

void font_glyph_release(FontClient* c, FontGlyph* g) {
  if (c && g) engine_free(c->engine, g);
}

}  // namespace fonts
