// The layout check over the shown views (kit_layout.h).
#include "tvapp/gui/kit/kit_layout.h"

#include <algorithm>
#include <cstdio>

#include "tvapp/graphics/bcl.h"
#include "tvapp/gui/kit/kit_forms.h"
#include "tvapp/gui/kit/kit_gfx.h"

namespace {

// Finds texts that do not fit or are covered, and lists the texts shown. A walk down the view tree
// flattens the drawn views into a list, owners before their children, each with its canvas bounds
// and its owners' clip. The check measures each text against both, then asks of the later entries
// whether one puts pixels over it, so the order of the list decides what counts as on top. The
// text list reads the same walk, and the describing function turns one issue into a line of UTF-8.
std::string utf8(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) {
    const uint16_t c = kit_string_at(s, i);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // Two bytes carry 5 and 6 bits: 0xE9 becomes 0xC3 0xA9.
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes 0xE2 0x82 0xAC.
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// One view as the redraw draws it: its bounds and what of them is drawn, on
// the canvas, and the root's child it hangs in.
struct Drawn {
  const Core::View* view;
  KitRect on;    // the bounds
  KitRect clip;  // the owners' cut of the canvas
  // Null for the starting view when the walk begins below the root; each of its children then
  // counts as a window of its own.
  const Core::View* window;
};

// A hidden view, or one wholly outside its owners' clip, ends the walk for everything beneath it.
// Bounds are relative to the owner: (5, 5)-(25, 15) in an owner placed at (100, 40) becomes (105,
// 45)-(125, 55).
void walk(const Core::View* v, const KitRect& clip, int32_t ox, int32_t oy, const Core::View* window,
          std::vector<Drawn>& out) {
  if (!v->visible) return;
  const KitRect on = kit_rect_move(v->bounds, ox, oy);
  if (kit_rect_empty(kit_rect_intersect(clip, on))) return;
  out.push_back({v, on, clip, window});
  if (!kit_is(v, &Core::GroupClass)) return;
  const auto* g = static_cast<const Core::Group*>(v);
  // The group itself is already listed, but at opacity 0 its children are left out.
  if (g->Opacity == 0) return;
  const KitRect inner = kit_rect_intersect(clip, on);
  for (const Core::View* c = g->first; c; c = c->next) walk(c, inner, on.x1, on.y1, window ? window : c, out);
}

std::vector<Drawn> drawn(const Core::View* top) {
  std::vector<Drawn> out;
  if (!top) top = kit_root();
  if (!top || !top->visible) return out;
  if (top == kit_root()) {
    const KitRect all = top->bounds;
    // The root is not listed; its bounds serve as the clip of its children, each of which is its
    // own window.
    for (const Core::View* c = static_cast<const Core::Group*>(top)->first; c; c = c->next) walk(c, all, 0, 0, c, out);
  } else {
    // The clip reaches 1048576 each way, in effect no clip, so owners above this view do not cut
    // it. Positions are then in its owner's coordinates.
    walk(top, {-(1 << 20), -(1 << 20), 1 << 20, 1 << 20}, 0, 0, nullptr, out);
  }
  return out;
}

bool has_text(const Core::View* v) {
  if (!kit_is(v, &Views::TextClass)) return false;
  const auto* t = static_cast<const Views::Text*>(v);
  // Asking for the font opens it if this is its first use; a text whose font cannot be opened is
  // left out of both results.
  return kit_font(t->Font) && kit_string_length(t->String) > 0;
}

bool inside(const KitRect& r, const KitRect& in) {
  return r.x1 >= in.x1 && r.y1 >= in.y1 && r.x2 <= in.x2 && r.y2 <= in.y2;
}

bool meets(const KitRect& a, const KitRect& b) { return !kit_rect_empty(kit_rect_intersect(a, b)); }

// Whether a bitmap drawn with its top-left corner at (x, y) has a pixel
// that is not wholly transparent within `area` (the port's words: alpha in
// bits 24-31); every pixel counts when its surface's memory is not known.
bool bitmap_paints(const GenBitmapRecord* b, int32_t x, int32_t y, const KitRect& area) {
  // Cutting to the bitmap's own rectangle keeps the pixel index below within the picture.
  const KitRect over = kit_rect_intersect({x, y, x + b->width, y + b->height}, area);
  if (kit_rect_empty(over)) return false;
  uint32_t address = 0;
  if (bclGetSurfaceAttribute(b->surface, kBclCpuAddress, &address) != kBclOk || address == 0) return true;
  const auto* px = reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(address));
  // The distance between rows is counted in pixels, not bytes, because px steps over 32-bit words.
  const size_t pitch = static_cast<size_t>(b->width + b->rowGap);
  for (int32_t py = over.y1; py < over.y2; ++py) {
    for (int32_t qx = over.x1; qx < over.x2; ++qx) {
      if (px[static_cast<size_t>(py - y) * pitch + static_cast<size_t>(qx - x)] >> 24 != 0) return true;
    }
  }
  return false;
}

// Whether a nine-part frame of `b` laid over `on` (its centre `centre` not drawn) has a pixel that is not wholly
// transparent within `area`: the corners at the bitmap's size, the sides and the middle stretched. A thin ring
// (a focus frame) leaves the text inside it uncovered. Every pixel counts when the surface's memory is not known.
bool frame_paints(const GenBitmapRecord* b, const KitRect& on, const KitRect& centre, const KitRect& area) {
  uint32_t address = 0;
  if (bclGetSurfaceAttribute(b->surface, kBclCpuAddress, &address) != kBclOk || address == 0) return true;
  const auto* px = reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(address));
  const size_t pitch = static_cast<size_t>(b->width + b->rowGap);
  const int32_t w = on.x2 - on.x1, h = on.y2 - on.y1;
  // The corner size is read back from the centre rectangle, so the caller's centre must be inset
  // equally on opposite sides.
  const int32_t cw = centre.x1 - on.x1, ch = centre.y1 - on.y1;
  // One destination offset to its source offset along one side of the frame.
  const auto source = [](int32_t at, int32_t length, int32_t corner, int32_t bitmap) {
    if (at < corner) return at;
    if (at >= length - corner) return bitmap - (length - at);
    const int32_t middle = std::max(1, length - 2 * corner);
    // With length 100, corner 10 and bitmap 32, offset 5 maps to 5, offset 95 to 27, and offset 55
    // to 10 + 45 * 12 / 80 = 16.
    return corner + (at - corner) * std::max(0, bitmap - 2 * corner) / middle;
  };
  for (int32_t y = area.y1; y < area.y2; ++y) {
    for (int32_t x = area.x1; x < area.x2; ++x) {
      if (x >= centre.x1 && x < centre.x2 && y >= centre.y1 && y < centre.y2) continue;
      const int32_t sx = source(x - on.x1, w, cw, b->width), sy = source(y - on.y1, h, ch, b->height);
      if (sx < 0 || sy < 0 || sx >= b->width || sy >= b->height) continue;
      if (px[static_cast<size_t>(sy) * pitch + static_cast<size_t>(sx)] >> 24 != 0) return true;
    }
  }
  return false;
}

// Whether the view, drawn over `area` of the canvas, puts pixels there.
bool paints_over(const Drawn& d, const KitRect& area) {
  const KitRect shown = kit_rect_intersect(d.on, d.clip);
  if (!meets(shown, area)) return false;
  const Core::View* v = d.view;
  // The colour's alpha alone decides: 0x00FFFFFF covers nothing, 0x01000000 already counts.
  if (kit_is(v, &Views::RectangleClass)) return (static_cast<const Views::Rectangle*>(v)->Colour >> 24) != 0;
  if (kit_is(v, &Views::ImageClass)) {
    const auto* i = static_cast<const Views::Image*>(v);
    if (!i->Opacity || (!i->Bitmap && !i->Canvas)) return false;
    // A stored bitmap is examined pixel by pixel, so its transparent parts do not count; an image
    // with just a canvas counts wherever it is shown.
    if (i->Bitmap) return bitmap_paints(i->Bitmap, d.on.x1, d.on.y1, kit_rect_intersect(shown, area));
    return true;
  }
  if (kit_is(v, &Views::ImageListClass)) {
    const auto* l = static_cast<const Views::ImageList*>(v);
    if (!l->Opacity || !l->Bitmap || l->Frame < 0 || l->Frame >= kit_image_list_frames(l)) return false;
    int32_t y = d.on.y1;
    // The picture is centred vertically: bounds 60 high and a frame 20 high move it down by 20.
    if (l->VAlign == 1) y += (d.on.y2 - d.on.y1 - l->FrameHeight) / 2;
    const KitRect picture{d.on.x1, y, d.on.x1 + l->FrameWidth, y + l->FrameHeight};
    // The picture's whole rectangle counts here, without a look at its pixels.
    return meets(kit_rect_intersect(picture, shown), area);
  }
  if (kit_is(v, &Views::FrameClass)) {
    const auto* f = static_cast<const Views::Frame*>(v);
    if (!f->Bitmap || !f->Opacity) return false;
    if (f->DrawCentre) return true;
    // Only the border: the corners' thirds of the bitmap (half the frame when it is smaller than two corners).
    const int32_t w = d.on.x2 - d.on.x1, h = d.on.y2 - d.on.y1;
    const int32_t cw = std::min(f->Bitmap->width / 3, w / 2), ch = std::min(f->Bitmap->height / 3, h / 2);
    const KitRect centre{d.on.x1 + cw, d.on.y1 + ch, d.on.x2 - cw, d.on.y2 - ch};
    const KitRect over = kit_rect_intersect(area, shown);
    // An area wholly inside the undrawn centre is settled here, before a bitmap has to be made or
    // read.
    if (inside(over, centre)) return false;
    const GenBitmapRecord* record = kit_bitmap(f->Bitmap);
    // If the bitmap cannot be made, the frame is taken to cover the area.
    return !record || frame_paints(record, d.on, centre, over);
  }
  if (kit_is(v, &Views::BorderClass) || kit_is(v, &Views::BevelClass)) {
    const bool bevel = kit_is(v, &Views::BevelClass);
    if (bevel && static_cast<const Views::Bevel*>(v)->Style == Views::kBevelScreen) return true;
    const int32_t width =
        bevel ? static_cast<const Views::Bevel*>(v)->Width : static_cast<const Views::Border*>(v)->Width;
    const KitRect centre{d.on.x1 + width, d.on.y1 + width, d.on.x2 - width, d.on.y2 - width};
    // Just the ring of the given width is painted, so an area that stays within the centre is
    // uncovered.
    return !inside(kit_rect_intersect(area, shown), centre);
  }
  // Other classes count as painting nothing, so a plain text lying over another is not reported.
  return false;
}

// Also true when v is the owner itself. The check uses it to keep a text's own descendants from
// counting as its cover.
bool owns(const Core::View* owner, const Core::View* v) {
  for (; v; v = v->parent) {
    if (v == owner) return true;
  }
  return false;
}

}  // namespace

std::vector<KitLayoutIssue> kit_layout_check(const Core::View* top) {
  std::vector<KitLayoutIssue> issues;
  const std::vector<Drawn> views = drawn(top);
  for (size_t i = 0; i < views.size(); ++i) {
    const Drawn& d = views[i];
    if (!has_text(d.view)) continue;
    const auto* t = static_cast<const Views::Text*>(d.view);
    const KitRect ext = kit_text_extent(t, d.on);
    const int32_t need_w = ext.x2 - ext.x1, need_h = ext.y2 - ext.y1;
    const int32_t room_w = d.on.x2 - d.on.x1, room_h = d.on.y2 - d.on.y1;
    // Edges are compared rather than sizes, so a text that sticks out on one side is found
    // whatever its alignment.
    if (ext.x1 < d.on.x1 || ext.x2 > d.on.x2) issues.push_back({kLayoutTooWide, t, nullptr, d.on, need_w, room_w});
    if (ext.y1 < d.on.y1 || ext.y2 > d.on.y2) issues.push_back({kLayoutTooTall, t, nullptr, d.on, need_h, room_h});
    // What lies outside the text's own bounds has been reported above, so the owners' clip is
    // tested against the rest.
    const KitRect drawn_part = kit_rect_intersect(ext, d.on);
    if (!inside(drawn_part, d.clip)) {
      // One issue is made even when the clip cuts both ways; the width is then the one reported.
      const bool across = drawn_part.x1 < d.clip.x1 || drawn_part.x2 > d.clip.x2;
      issues.push_back({kLayoutCutByOwner, t, nullptr, d.on, across ? need_w : need_h,
                        across ? d.clip.x2 - d.clip.x1 : d.clip.y2 - d.clip.y1});
    }
    const KitRect seen = kit_rect_intersect(drawn_part, d.clip);
    if (kit_rect_empty(seen)) continue;
    // Starting after the text leaves out whatever is drawn before it.
    for (size_t j = i + 1; j < views.size(); ++j) {
      const Drawn& c = views[j];
      if (c.window != d.window || owns(c.view, t) || !paints_over(c, seen)) continue;
      issues.push_back({kLayoutCovered, t, c.view, d.on, 0, 0});
      // One cover per text is enough: the first found in drawing order.
      break;
    }
  }
  return issues;
}

std::vector<KitShownText> kit_layout_texts(const Core::View* top) {
  std::vector<KitShownText> out;
  for (const Drawn& d : drawn(top)) {
    if (!has_text(d.view)) continue;
    const auto* t = static_cast<const Views::Text*>(d.view);
    const bool multiline = kit_is(t, &Views::MultilineTextClass);
    int32_t room = d.on.x2 - d.on.x1;
    if (t->AutoSize && !multiline) {
      // Sized to its text: the room is what the owners leave on the side it grows to.
      const int32_t left = d.on.x1 - d.clip.x1, right = d.clip.x2 - d.on.x2;
      // With bounds from 40 to 60 in a clip from 0 to 200, a centred text has 20 + 2 * 40 = 100,
      // as it grows equally both ways. Align 2 keeps the right edge and has 60; otherwise the left
      // edge stays and the room is 160.
      room = t->Align == 1   ? room + 2 * std::min(left, right)
             : t->Align == 2 ? d.on.x2 - d.clip.x1
                             : d.clip.x2 - d.on.x1;
    }
    const std::string whole = utf8(t->String);
    // Shortening uses the present width of the bounds, not the room worked out above.
    const std::string drawn = t->Shorten && !multiline ? utf8(kit_text_shortened(t, d.on.x2 - d.on.x1)) : whole;
    int32_t inactive = 0;
    // The search starts at the text and climbs through its owners; a single disabled control among
    // them marks it inactive.
    for (const Core::View* v = t; v; v = v->parent) {
      if (kit_is(v, &Forms::CtrlClass) && !static_cast<const Forms::Ctrl*>(v)->Enabled) inactive = 1;
    }
    out.push_back({t, whole, drawn, t->Font, d.on, room, multiline ? 1 : 0, inactive});
  }
  return out;
}

// The issue holds pointers to its views, which must still exist when it is described.
std::string kit_layout_describe(const KitLayoutIssue& issue) {
  static constexpr const char* kKinds[] = {"", "too wide", "too tall", "cut by its owner", "covered"};
  // The names are indexed by kind, so their order must match the kLayout values; a kind outside 1
  // to 4 gets an empty name.
  std::string line = kKinds[issue.kind >= 1 && issue.kind <= 4 ? issue.kind : 0];
  line += ": \"" + utf8(issue.text->String) + "\"";
  char sizes[160];
  // A covered issue carries 0 for need and room, so the covering view's class is named instead.
  if (issue.kind == kLayoutCovered) {
    std::snprintf(sizes, sizeof sizes, " by %s", issue.cover->header.cls->name);
    line += sizes;
  } else {
    std::snprintf(sizes, sizeof sizes, " %d > %d", static_cast<int>(issue.need), static_cast<int>(issue.room));
    line += sizes;
  }
  std::snprintf(sizes, sizeof sizes, " at (%d, %d)-(%d, %d) in ", static_cast<int>(issue.where.x1),
                static_cast<int>(issue.where.y1), static_cast<int>(issue.where.x2), static_cast<int>(issue.where.y2));
  line += sizes;
  const char* sep = "";
  // Owners are named from the nearest outwards, stopping before the root.
  for (const Core::View* v = issue.text->parent; v && v != kit_root(); v = v->parent) {
    line = line + sep + v->header.cls->name;
    sep = " < ";
  }
  return line;
}
