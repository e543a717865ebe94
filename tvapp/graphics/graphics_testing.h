// Test support of the 2D graphics layer: the overlay's board (the chip open
// in this process with display and overlay components, their kernel sides
// scripted, see chiplib/overlay/overlay_testing.h) with the chip model's 2D
// engine and screen behind the registers; engine states and 32-bit surfaces
// in video memory that the fixture gives back at the end; the tests'
// screenshot (the set's one, tvapp/host_screen.h) and ImageMagick as its
// oracle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tvapp/chiplib/overlay/overlay_testing.h"
#include "tvapp/graphics/bcl.h"
#include "tvapp/graphics/bcl_2dm.h"

namespace graphicstest {

// A surface of 32-bit ARGB pixels in video memory (engine format 6).
struct Surface {
  uint32_t* pixels = nullptr;  // CPU address of pixel (0, 0)
  uint32_t address = 0;        // engine address
  uint32_t pitch = 0;          // pixels per row
  uint32_t width = 0, height = 0;
  uint32_t& at(uint32_t x, uint32_t y) const { return pixels[y * pitch + x]; }
  Bcl2dmSurfaceDesc desc() const { return {address, pitch, width, 6}; }
};

// A pipe between a test and its forked child, one byte per step.
struct Pipe {
  int fd[2] = {-1, -1};
  Pipe();
  ~Pipe();
  void say() const;
  bool hear() const;
};

class GraphicsBoard : public ovltest::OverlayBoard {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A state the fixture destroys at the end (unless the test did).
  Bcl2dmState* new_state();
  void forget_state(Bcl2dmState* state);
  // A surface, its pitch rounded up to 16 pixels, filled with `fill`.
  Surface new_surface(uint32_t width, uint32_t height, uint32_t fill = 0);
  // A host path in the board's scratch folder.
  std::string file(const std::string& name) const;

  // The 2D library: initialised once for the test (the fixture terminates
  // it at the end), a context of a renderer, a surface of the first
  // configuration a format list gives (0 when none was made).
  void library();
  BclContext* new_context(uint32_t renderer = BCL_RENDERER_VYR_2DM);
  uint32_t new_bcl_surface(BclContext* context, const std::vector<uint32_t>& format,
                           const std::vector<uint32_t>& attributes, int* result = nullptr);

  std::vector<Bcl2dmState*> states_;
  std::vector<void*> blocks_;
};

// In a forked child: the parent's library state forgotten, the chip opened
// as the child's own process and the library initialised there; null when
// any of it fails.
HwlProcessContext* become_library_process();

// The library's format lists and surface attributes of the tests.
std::vector<uint32_t> colour_format(uint32_t format, uint32_t buffers = 1);  // {0x304, 0, colour group}
std::vector<uint32_t> mixed_colour(uint32_t format, uint32_t buffers);       // {0x304, 1, colour group}
std::vector<uint32_t> size_attributes(uint32_t width, uint32_t height, uint32_t shareable,
                                      const std::vector<uint32_t>& more = {});
// A 32-bit surface's pixel (x, y) by the processor (the caller has
// finished the engine).
uint32_t pixel(uint32_t surface, uint32_t x, uint32_t y);
// The processor fills a 32-bit surface with f(x, y).
void fill(uint32_t surface, uint32_t (*f)(uint32_t x, uint32_t y, uint32_t seed), uint32_t seed);

// The packet words of a state's newest buffer: its count and its entries.
std::vector<uint32_t> packet_words(const Bcl2dmState* state);
// The registers of the newest buffer's pairs, in order.
std::vector<uint32_t> packet_registers(const Bcl2dmState* state);
// The value of the last pair for `reg` in the newest buffer (0 if none).
uint32_t packet_value(const Bcl2dmState* state, uint32_t reg);

// The tests' screenshot: the set's, into the host file `path`.
int screenshot(const std::string& path);

// ImageMagick's own convert (not a wrapper of the same name).
std::string convert();
// Runs a command; its standard output into *out. True when it succeeded.
bool run(const std::string& command, std::string* out = nullptr);
// A picture as 0x00RRGGBB pixels, as ImageMagick reads it; empty on failure.
std::vector<uint32_t> read_picture(const std::string& path, uint32_t* width, uint32_t* height);
// ARGB pixels (pitch in pixels) written as a PNG by ImageMagick.
bool write_picture(const std::string& path, const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch);
// The set's screenshot into `shot` against ImageMagick's sampling of the
// pixels to the panel's size (written beside it as `shot`.expect.png): ""
// when every pixel agrees, else what differs.
std::string screen_differs(const std::string& shot, const uint32_t* pixels, uint32_t width, uint32_t height,
                           uint32_t pitch);

}  // namespace graphicstest
