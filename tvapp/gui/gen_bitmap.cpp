// The port's bitmaps on 2D-library surfaces, bitmaps from the kit's
// resources, indexed bitmaps with their palettes, and the port's error
// reporter.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tvapp/graphics/bcl_draw.h"
#include "tvapp/gui/gen_port.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit_resource.h"

// The drawing context shared by every bitmap of the port, null while there is none. Creating or
// destroying a surface bitmap without it is reported and refused, so bitmaps have to be destroyed
// before the context goes.
BclContext* gen_port_context = nullptr;

namespace {

// A code with its message. Codes that are not in the table are printed as a number by
// `Gen_ReportError`.
struct ErrorText {
  int code;
  const char* text;
};
// clang-format off
constexpr ErrorText kErrorTexts[] = {
    {1, "Invalid parameter given to function."}, {2, "Can not allocate memory."},
    {3, "Operation failed."},                    {4, "Module not intiialized."},
    {5, "Functionality not supported."},         {17, "Default character missing."},
    {18, "Glyph currently in use."},             {19, "Resource is corrupted."},
    {20, "Glyph cache is corrupted."},           {32, "Unsupported color format."},
    {33, "Incompatible bitmap format."},
};
// clang-format on

const char* module_of(const char* path) {
  // A slash is looked for first and a backslash only when there is none, so "a/b\c.c" gives
  // "b\c.c". The result points into `path` and lives only as long as it does; a null path gives an
  // empty name.
  if (!path) return "";
  if (const char* slash = std::strrchr(path, '/')) return slash + 1;
  if (const char* back = std::strrchr(path, '\\')) return back + 1;
  return path;
}

}  // namespace

// Looks the code up and prints one of two forms: with its text, or for an unlisted code such as 7
// the number as "0x07". The answer is what the console print returns, so it is no sign of success.
int Gen_ReportError(int code, const char* path, int line) {
  const char* module = module_of(path);
  for (const ErrorText& e : kErrorTexts) {
    if (e.code == code) return gui_console("\nERROR: %s Module %s at line %d\n", e.text, module, line);
  }
  return gui_console("\nERROR: Error code 0x%02X in module %s at line %d\n", static_cast<unsigned>(code), module, line);
}

// Makes a 32-bit colour surface and answers its id, with 0 for every kind of failure. A shareable
// surface takes a slot of the library's shared table, which is small, so ordinary bitmaps pass 0
// here.
uint32_t gen_port_create_surface(uint32_t width, uint32_t height, uint32_t shareable) {
  if (!gen_port_context) return 0;
  // Both attribute lists are pairs of a key and its value, closed by `kBclEnd`. A pair must stay
  // whole, or the library would read a value as the next key.
  const uint32_t format[] = {kBclGroup, kBclKindColour,    kBclFormat, kBclArgb8888, kBclBuffers,
                             1,         kBclDisplayBuffer, 0,          kBclEnd};
  uint32_t count = 0;
  BclConfig** configs = bclChooseFormat(format, &count);
  if (!configs) return 0;
  const uint32_t attributes[] = {kBclWidth,         width, kBclHeight, height, kBclShareable, shareable ? 1u : 0u,
                                 kBclDisplayBuffer, 0,     kBclEnd};
  uint32_t surface = 0;
  // The id is set back to 0 on failure so that callers have a single value to test. The
  // configurations are still needed for this call and are released just after it, whether or not
  // it succeeded.
  if (bclCreateSurface(gen_port_context, configs[0], attributes, &surface) != kBclOk) surface = 0;
  bclDestroyFormat(configs);
  return surface;
}

// Waits until the engine has finished drawing on the surface. The pixel read back is thrown away:
// the read itself is what makes the processor wait, so it must not be dropped as unused. A context
// and a live surface are required.
void gen_port_wait_surface(uint32_t surface) {
  uint32_t pixel = 0;
  bclBindSurface(gen_port_context, surface, kBclBindRead, 0);
  bclReadPixels(gen_port_context, 0, 0, 1, 1, &pixel);
  bclBindSurface(gen_port_context, surface, kBclUnbind, 0);
}

namespace {

// Steps 2 to 5 of a bitmap's creation: the record, a cleared surface.
GenBitmapRecord* new_bitmap(int32_t width, int32_t height, uint32_t shareable = 0) {
  // The zeroed record leaves `format` and the frame fields at 0 until the caller fills them in.
  // Sizes have to be checked before this function, because they are converted to unsigned below.
  auto* b = static_cast<GenBitmapRecord*>(std::calloc(1, sizeof(GenBitmapRecord)));
  if (!b) {
    gen_report(GEN_ERR_NO_MEMORY);
    return nullptr;
  }
  if (!gen_port_context) {
    gen_report(GEN_ERR_NOT_INITIALIZED);
    std::free(b);
    return nullptr;
  }
  b->surface = gen_port_create_surface(static_cast<uint32_t>(width), static_cast<uint32_t>(height), shareable);
  if (!b->surface) {
    gen_report(GEN_ERR_NO_MEMORY);
    std::free(b);
    return nullptr;
  }
  // A new surface may lie over memory that an earlier bitmap used, so it is cleared before anyone
  // can see it.
  bclBindSurface(gen_port_context, b->surface, kBclBindDraw, 0);
  bclClear(gen_port_context, 0);
  bclBindSurface(gen_port_context, b->surface, kBclUnbind, 0);
  uint32_t pitch = 0;
  bclGetSurfaceAttribute(b->surface, kBclPitch, &pitch);
  b->width = width;
  b->height = height;
  // Pitch, width and gap are all counted in pixels. With the pitch rounded up to 16 pixels, a
  // width of 33 gives 48 and a gap of 15.
  b->rowGap = static_cast<int32_t>(pitch) - width;
  return b;
}

}  // namespace

namespace {

// The common part of the two public creators. A canvas is its own single frame, so the frame takes
// the bitmap's size and no delay. The format is stored as given and does not change the surface.
GenBitmapRecord* create(int32_t width, int32_t height, int32_t format, uint32_t shareable) {
  if (width < 1 || height < 1) {
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return nullptr;
  }
  GenBitmapRecord* b = new_bitmap(width, height, shareable);
  if (!b) return nullptr;
  b->format = format;
  b->frameWidth = width;
  b->frameHeight = height;
  b->frameDelay = 0;
  return b;
}

}  // namespace

GenBitmapRecord* GenBitmap_Create(int32_t width, int32_t height, int32_t format) {
  return create(width, height, format, 0);
}
GenBitmapRecord* GenBitmap_CreateShared(int32_t width, int32_t height, int32_t format) {
  return create(width, height, format, 1);
}

GenBitmapRecord* GenBitmap_CreateFromResource(const GenBitmapResource* resource) {
  if (!resource) {
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return nullptr;
  }
  // A missing size or missing data ends the creation. An unknown format just below is only
  // reported, and the bitmap is still made with that format noted in it.
  if (resource->width < 1 || resource->height < 1 || !resource->data) {
    gen_report(GEN_ERR_CORRUPT_RESOURCE);
    return nullptr;
  }
  if (resource->format != 0) gen_report(GEN_ERR_COLOR_FORMAT);
  GenBitmapRecord* b = new_bitmap(resource->width, resource->height);
  if (!b) return nullptr;
  b->format = resource->format;
  b->frameWidth = resource->frameWidth;
  b->frameHeight = resource->frameHeight;
  b->frameDelay = resource->frameDelay;
  // The engine's clear ends before the processor writes the pixels.
  gen_port_wait_surface(b->surface);
  uint32_t address = 0;
  bclGetSurfaceAttribute(b->surface, kBclCpuAddress, &address);
  // The unpacker is given bytes, so the width and the gap are multiplied by the 4 bytes of a
  // pixel: a row 20 pixels wide is 80 bytes.
  if (KitResource_UnpackBitmap(resource->data, reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address)),
                               static_cast<uint32_t>(b->width) * 4, static_cast<uint32_t>(b->rowGap) * 4,
                               static_cast<uint32_t>(b->height)) != 0) {
    // A resource whose data does not unpack to its size stays cleared.
    gen_report(GEN_ERR_CORRUPT_RESOURCE);
  }
  return b;
}

// Without a context neither the surface nor the record is released and the caller's pointer stays
// valid. Otherwise both are gone after the call.
void GenBitmap_Destroy(GenBitmapRecord* bitmap) {
  if (!bitmap) {
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return;
  }
  if (!gen_port_context) {
    gen_report(GEN_ERR_NOT_INITIALIZED);
    return;
  }
  if (bitmap->surface) bclDestroySurface(bitmap->surface);
  std::free(bitmap);
}

// Header, palette of 256 words and one byte per pixel share one zeroed block, so a 3 x 2 bitmap
// takes the header's 1044 bytes and 6 more. It has no surface and therefore needs no context.
GenIndexedBitmap* GenBitmap_CreateIndexed(int32_t width, int32_t height) {
  if (width < 1 || height < 1) {
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return nullptr;
  }
  const size_t size = kGenIndexedHeader + static_cast<size_t>(width) * static_cast<size_t>(height);
  auto* b = static_cast<GenIndexedBitmap*>(std::calloc(1, size));
  if (!b) {
    gen_report(GEN_ERR_NO_MEMORY);
    return nullptr;
  }
  b->width = width;
  b->height = height;
  b->rowGap = 0;
  // Both pointers lead into the block itself. They must not be freed on their own, and a plain
  // copy of the record would still point into the old block.
  b->palette = reinterpret_cast<uint32_t*>(b + 1);
  b->pixels = reinterpret_cast<uint8_t*>(b) + kGenIndexedHeader;
  return b;
}

void GenBitmap_DestroyIndexed(GenIndexedBitmap* bitmap) {
  if (!bitmap) {
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return;
  }
  std::free(bitmap);
}

// The pixels are ordinary memory, so nothing is locked or counted: the pointer stays valid until
// the bitmap is destroyed, and unlocking only checks its argument.
uint8_t* GenBitmap_LockIndexed(GenIndexedBitmap* bitmap) {
  if (!bitmap) {
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return nullptr;
  }
  return bitmap->pixels;
}

void GenBitmap_UnlockIndexed(GenIndexedBitmap* bitmap) {
  if (!bitmap) gen_report(GEN_ERR_INVALID_PARAMETER);
}

void GenBitmap_SetPalette(GenIndexedBitmap* bitmap, const uint32_t* colours, int32_t first, int32_t count) {
  if (!bitmap || !colours) {
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return;
  }
  // A range that starts outside the palette or is empty is ignored without a report, unlike a null
  // pointer.
  if (first < 0 || first > 255 || count <= 0) return;
  // The count is compared with the room left, so `first + count` is never formed and cannot
  // overflow. Ten colours from entry 250 are cut to 6, which keeps the copy off the pixels that
  // follow the palette.
  const int32_t n = count > 256 - first ? 256 - first : count;
  std::memcpy(bitmap->palette + first, colours, static_cast<size_t>(n) * 4);
}

// These entry points do no work in this port. In particular, `GenPort_Init` does not make the
// context that the bitmaps need.
int GenPort_Init() { return 0; }
void GenPort_Done() {}
int GenPort_BeginUpdate() { return 0; }
void GenPort_EndUpdate() {}
void GenPort_Flush() {}
