// What the 2D library's files share among themselves: the process's global,
// the shared table's lock, lists, handle lookup and the destruction of
// surface objects.
#pragma once

#include <cstdint>
#include <mutex>

#include "tvapp/graphics/bcl.h"

namespace bcl {

// This process's global (null before bclInitialize).
BclGlobal* global();
// The shared block of this process's global, or null.
BclSharedGlobal* shared();
// The chip record (chip 0), or null.
BclChip* chip0();

// The descriptor table's lock word, taken by an atomic exchange: two
// processes can never both see it free and take it.
class TableLock {
 public:
  explicit TableLock(BclSharedGlobal* shared);
  ~TableLock();
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;

 private:
  BclSharedGlobal* shared_;
};

// The process's lists of contexts, surfaces and views, held while a thread
// walks or changes them: the GUI's thread makes and destroys its surfaces
// while the composition thread looks its own up in the same lists (a lookup
// also moves what it finds to the front). Recursive: the library's entries
// call each other.
std::recursive_mutex& list_lock();  // held with a std::lock_guard

// The lists a context's surfaces and views hang in: the pseudo-context's
// are kept by each process in its global.
bool is_pseudo(const BclContext* context);
BclSurfaceObject** surface_list(BclContext* context);
BclSurfaceObject** view_list(BclContext* context);
bool unlink(BclSurfaceObject** list, BclSurfaceObject* object);

// A shared descriptor's slot, or -1 for a private one.
int32_t slot_of(const BclSurfaceDescriptor* descriptor);
// The palette record of a descriptor in this process (null when none).
BclPalette* palette_of(const BclSurfaceDescriptor* descriptor);
void set_palette(BclSurfaceDescriptor* descriptor, BclPalette* palette);

// The surface object of a handle in this process (importing a shareable
// surface of another process on first use), or null.
BclSurfaceObject* lookup(uint32_t handle);

// The buffer of a composite that the engine binds: the colour buffer being
// drawn, else the first buffer of its lists (colour first).
BclSurfaceObject* current_buffer(const BclComposite* composite);
// The colour buffer that surface control acts on: the one marked as display
// buffer or shown on an overlay; a single surface itself. Null when none.
BclSurfaceObject* display_buffer(BclSurfaceObject* surface);

// This process's id as the descriptors record it beside their contexts.
uint32_t process_id();
// Another context (or a context of another process) reads / draws it.
bool read_elsewhere(const BclSurfaceDescriptor* d, const BclContext* context);
bool drawn_elsewhere(const BclSurfaceDescriptor* d, const BclContext* context);

// Drops the context from every surface of the process it has bound.
void forget_context(BclContext* context);
// Destroys the object's surface (the whole composite for a buffer of one):
// 0, 3080, -1, or 3085 (nothing destroyed then). With refuse_shown, a
// buffer shown on an overlay answers 3085 too.
int destroy(BclSurfaceObject* object, bool refuse_shown);

// The process leaves the library: every surface object it still holds
// goes, whoever else has it bound (the shared descriptors lose this
// process's use and keep the others').
void release_all();

// The overlay index of a value 4 or 8 (-1 for any other).
int32_t overlay_index(uint32_t value);
// The palette buffer's CPU address in this process.
uint32_t* palette_buffer(uint32_t index);
// Loads the palette into the palette buffer (unless it is the one there).
void load_palette(uint32_t buffer, const BclPalette* palette);

}  // namespace bcl
