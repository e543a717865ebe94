/*
 * Support code for the graphics tests: it sets up and tears down the board, hands out engine
 * states, contexts and surfaces, decodes command packets and compares the screen with an expected
 * picture. States and memory blocks are recorded as they are made, and TearDown releases them
 * after the library's own contexts. The picture helpers run ImageMagick through the shell, and
 * screen_differs chains them: screenshot, read back, write the expected picture, scale it and
 * compare.
 */
#include "tvapp/graphics/graphics_testing.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/chip/models/video/engine2d_model.h"
#include "platform/chip/models/video/screen_model.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/host_screen.h"

namespace graphicstest {

// The engine model's counters and stuck flag are reached through free functions, not through the
// board object, so they are reset here to keep one test's values out of the next.
void GraphicsBoard::SetUp() {
  OverlayBoard::SetUp();
  chip::engine2d::reset_stats();
  chip::engine2d::set_stuck(false);
}

Pipe::Pipe() { EXPECT_EQ(pipe(fd), 0); }
Pipe::~Pipe() {
  close(fd[0]);
  close(fd[1]);
}
void Pipe::say() const { EXPECT_EQ(write(fd[1], "x", 1), 1); }
// Blocks until a byte arrives, which lets one process wait for another's say. This object keeps
// its own write end open, so the other side's exit does not end the wait.
bool Pipe::hear() const {
  char c = 0;
  return read(fd[0], &c, 1) == 1;
}

void GraphicsBoard::TearDown() {
  // What a test left of the library goes before the board does.
  if (BclGlobal* g = bclGetGlobal()) {
    while (BclContext* c = g->contexts) bclDestroyContext(c);
    while (bclGetGlobal()) bclTerminate();
  }
  // States go before the surface memory, since a state may still have one of these blocks as its
  // destination.
  for (Bcl2dmState* s : states_) bcl2dmDestroyState(s);
  states_.clear();
  for (void* b : blocks_) VyrCore_VideoMemFree(0, b);
  blocks_.clear();
  chip::engine2d::set_stuck(false);
  OverlayBoard::TearDown();
  // Whatever a test left open went with the machine.
  bcl2dmHostForget();
}

Bcl2dmState* GraphicsBoard::new_state() {
  Bcl2dmState* s = nullptr;
  EXPECT_EQ(bcl2dmCreateState(&s), 0) << console_.text();
  if (s) states_.push_back(s);
  return s;
}

// For a test that destroys a state itself: without this, TearDown would destroy it a second time.
void GraphicsBoard::forget_state(Bcl2dmState* s) {
  states_.erase(std::remove(states_.begin(), states_.end(), s), states_.end());
}

Surface GraphicsBoard::new_surface(uint32_t width, uint32_t height, uint32_t fill) {
  Surface s;
  s.width = width;
  s.height = height;
  // Rounds the row up to a multiple of 16 pixels: a width of 20 gives a pitch of 32. The fill
  // below covers the padding too.
  s.pitch = (width + 15) / 16 * 16;
  uint32_t channel = 33, offset = 0;
  void* p = VyrCore_VideoMemAlloc(0, &channel, s.pitch * height * 4, 4096, &offset, 1);
  EXPECT_NE(p, nullptr) << console_.text();
  // On failure the surface comes back with its size but without a block, and nothing is recorded
  // for TearDown.
  if (!p) return s;
  blocks_.push_back(p);
  s.pixels = static_cast<uint32_t*>(p);
  s.address = offset;
  std::fill(s.pixels, s.pixels + s.pitch * height, fill);
  return s;
}

std::string GraphicsBoard::file(const std::string& name) const { return m_->root() + "/" + name; }

void GraphicsBoard::library() {
  if (!bclGetGlobal()) {
    // A failed ASSERT leaves only this function, so a caller such as new_context still runs on to
    // its own check.
    ASSERT_EQ(bclInitialize(), 0) << console_.text();
  }
}

BclContext* GraphicsBoard::new_context(uint32_t renderer) {
  library();
  BclContext* c = nullptr;
  EXPECT_EQ(bclCreateContext(&c, renderer), 0) << console_.text();
  return c;
}

uint32_t GraphicsBoard::new_bcl_surface(BclContext* context, const std::vector<uint32_t>& format,
                                        const std::vector<uint32_t>& attributes, int* result) {
  library();
  uint32_t n = 0;
  BclConfig** configs = bclChooseFormat(format.data(), &n);
  EXPECT_NE(configs, nullptr);
  if (!configs) return 0;
  uint32_t handle = 0;
  const int r = bclCreateSurface(context, configs[0], attributes.data(), &handle);
  // A caller that passes result judges the outcome itself, which lets a test provoke a failure.
  // Otherwise anything but 0 fails the test here.
  if (result) {
    *result = r;
  } else {
    EXPECT_EQ(r, 0) << console_.text();
  }
  EXPECT_EQ(bclDestroyFormat(configs), 0);
  return handle;
}

// Initialises the library only once the chip has been opened, and returns null if either step
// fails.
HwlProcessContext* become_library_process() {
  bclHostForget();
  HwlProcessContext* context = chiptest::open_chip_as_own_process();
  return context && bclInitialize() == 0 ? context : nullptr;
}

std::vector<uint32_t> colour_format(uint32_t format, uint32_t buffers) {
  return {kBclSearch, 0, kBclGroup, kBclKindColour, kBclFormat, format, kBclBuffers, buffers, kBclEnd};
}

std::vector<uint32_t> mixed_colour(uint32_t format, uint32_t buffers) {
  return {kBclSearch, 1, kBclGroup, kBclKindColour, kBclFormat, format, kBclBuffers, buffers, kBclEnd};
}

// The list is name and value pairs closed by kBclEnd, so the extra pairs have to go in before the
// end mark.
std::vector<uint32_t> size_attributes(uint32_t width, uint32_t height, uint32_t shareable,
                                      const std::vector<uint32_t>& more) {
  std::vector<uint32_t> a{kBclHeight, height, kBclWidth, width, kBclShareable, shareable};
  a.insert(a.end(), more.begin(), more.end());
  a.push_back(kBclEnd);
  return a;
}

// The pitch counts pixels, as it indexes 32-bit words. A surface without a pointer yields 0xBADBAD
// instead of a crash.
uint32_t pixel(uint32_t surface, uint32_t x, uint32_t y) {
  uint32_t pitch = 0;
  EXPECT_EQ(bclGetSurfaceAttribute(surface, kBclPitch, &pitch), 0);
  const auto* p = static_cast<const uint32_t*>(bclGetSurfacePointer(surface));
  return p ? p[y * pitch + x] : 0xBADBADu;
}

void fill(uint32_t surface, uint32_t (*f)(uint32_t x, uint32_t y, uint32_t seed), uint32_t seed) {
  uint32_t pitch = 0, width = 0, height = 0;
  EXPECT_EQ(bclGetSurfaceAttribute(surface, kBclPitch, &pitch), 0);
  EXPECT_EQ(bclGetSurfaceAttribute(surface, kBclWidth, &width), 0);
  EXPECT_EQ(bclGetSurfaceAttribute(surface, kBclHeight, &height), 0);
  auto* p = static_cast<uint32_t*>(bclGetSurfacePointer(surface));
  ASSERT_NE(p, nullptr);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) p[y * pitch + x] = f(x, y, seed);
  }
}

namespace {

// Nodes are linked oldest first, so the walk runs to the tail; an empty list gives null.
const PacketNode* newest(const Bcl2dmState* s) {
  const PacketNode* n = s->packets;
  while (n && n->next) n = n->next;
  return n;
}

}  // namespace

std::vector<uint32_t> packet_words(const Bcl2dmState* s) {
  const PacketNode* n = newest(s);
  if (!n) return {};
  // The first word holds the payload count, which is capped so that a bad count cannot read past
  // the payload. Two leading words come before it: a count of 4 returns 6 words.
  const uint32_t count = std::min(n->buffer[0], kPacketPayloadWords);
  return std::vector<uint32_t>(n->buffer, n->buffer + 2 + count);
}

std::vector<uint32_t> packet_registers(const Bcl2dmState* s) {
  const std::vector<uint32_t> w = packet_words(s);
  std::vector<uint32_t> regs;
  // From word 2 on, the payload is register and value pairs; an odd word at the end is dropped.
  for (size_t i = 2; i + 1 < w.size(); i += 2) regs.push_back(w[i]);
  return regs;
}

uint32_t packet_value(const Bcl2dmState* s, uint32_t reg) {
  const std::vector<uint32_t> w = packet_words(s);
  uint32_t v = 0;
  for (size_t i = 2; i + 1 < w.size(); i += 2) {
    // No early exit, so the last write to a register wins. A result of 0 can mean either a written
    // zero or a register that is absent.
    if (w[i] == reg) v = w[i + 1];
  }
  return v;
}

int screenshot(const std::string& path) { return host_screenshot(path.c_str()); }

std::string convert() {
  for (const char* p : {"/usr/bin/convert-im6.q16", "/usr/bin/convert"}) {
    if (access(p, X_OK) == 0) return p;
  }
  return "convert";
}

bool run(const std::string& command, std::string* out) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return false;
  std::string text;
  char buffer[65536];
  // The output is drained to its end before pclose, since closing early could break off a command
  // that is still writing. It reaches the caller even when the command fails.
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
  const int status = pclose(p);
  if (out) *out = std::move(text);
  return status == 0;
}

std::vector<uint32_t> read_picture(const std::string& path, uint32_t* width, uint32_t* height) {
  std::string size, rgb;
  if (!run("/usr/bin/identify -format '%w %h' " + path, &size)) return {};
  unsigned w = 0, h = 0;
  if (std::sscanf(size.c_str(), "%u %u", &w, &h) != 2) return {};
  if (!run(convert() + " " + path + " -depth 8 rgb:-", &rgb) || rgb.size() != static_cast<size_t>(w) * h * 3) return {};
  std::vector<uint32_t> out(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < out.size(); ++i) {
    // The bytes go through uint8_t because char may be signed, and a value such as FF would
    // otherwise spread its sign over the other channels. The result is 0xRRGGBB with a zero top
    // byte.
    out[i] = static_cast<uint8_t>(rgb[3 * i]) << 16 | static_cast<uint8_t>(rgb[3 * i + 1]) << 8 |
             static_cast<uint8_t>(rgb[3 * i + 2]);
  }
  if (width) *width = w;
  if (height) *height = h;
  return out;
}

bool write_picture(const std::string& path, const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch) {
  const std::string raw = path + ".bgra";
  FILE* f = std::fopen(raw.c_str(), "wb");
  if (!f) return false;
  bool ok = true;
  // Writes only the visible part of each row, so the raw file has no padding. It has no header
  // either, which is why the command below states the size.
  for (uint32_t y = 0; y < height && ok; ++y) ok = std::fwrite(pixels + y * pitch, 4, width, f) == width;
  // fclose stands first so that the file is closed even after a failed write.
  ok = std::fclose(f) == 0 && ok;
  ok = ok && run(convert() + " -size " + std::to_string(width) + "x" + std::to_string(height) +
                 " -depth 8 bgra:" + raw + " " + path);
  std::remove(raw.c_str());
  return ok;
}

std::string screen_differs(const std::string& shot, const uint32_t* pixels, uint32_t width, uint32_t height,
                           uint32_t pitch) {
  const std::string picture = shot + ".picture.png", expect = shot + ".expect.png";
  if (screenshot(shot) != 0) return "no screenshot";
  uint32_t sw = 0, sh = 0;
  const std::vector<uint32_t> got = read_picture(shot, &sw, &sh);
  if (got.empty()) return "the screenshot cannot be read";
  if (!write_picture(picture, pixels, width, height, pitch)) return "the picture cannot be written";
  // The exclamation mark makes ImageMagick take this exact size whatever the aspect ratio.
  // Sampling picks existing pixels rather than averaging, so scaling brings in no new colours.
  const std::string size = std::to_string(sw) + "x" + std::to_string(sh) + "!";
  if (!run(convert() + " " + picture + " -sample " + size + " " + expect)) return "no sampled picture";
  uint32_t ew = 0, eh = 0;
  const std::vector<uint32_t> want = read_picture(expect, &ew, &eh);
  if (ew != sw || eh != sh || want.size() != got.size()) return "the sizes differ";
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    // The count goes up only on a mismatch, so first keeps the earliest index. With a 1920-wide
    // shot, index 1930 is reported as 10,1.
    if (got[i] != want[i] && differing++ == 0) first = i;
  }
  if (differing == 0) return "";
  char text[160];
  std::snprintf(text, sizeof text, "%zu pixels differ, the first at %zu,%zu: %06x for %06x", differing, first % sw,
                first / sw, got[first], want[first]);
  return text;
}

}  // namespace graphicstest
