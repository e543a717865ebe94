// Benchmark: a page of text in the GUI's book face (Roboto Condensed, the
// board's offisnw_.ttf; 20 lines on a 960 x 540 canvas) drawn through
// GraphicsEngine_DrawText, beside pango-view (pango1.0-tools) laying out and
// rendering the same lines with the same face (Debian's file the board's is
// a copy of) at the same pixel size. A face that does not open, or opens at
// no size, or draws no glyph fails the benchmark. Ours: milliseconds per page over kPages pages after one
// warm-up page (the glyph cache holds the page's glyphs). pango-view's: its
// run with kPages + 1 layout-and-render runs less its run with one, over
// kPages, so that its start, font set-up and PNG file drop out. Both times
// and their ratio are printed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tvapp/chiplib/fw/bench_chip_testing.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/gui/graphics_engine.h"
#include "platform/testing/bench_result.h"

namespace {

constexpr int kPages = 40;
constexpr int kLines = 20;
constexpr const char* kFace = "Roboto Condensed";  // the family of the board's offisnw_.ttf
constexpr const char* kLine = "The quick brown fox jumps over the lazy dog: 0123456789, ABCDEFGHIJ!";

using Clock = std::chrono::steady_clock;

double seconds_of(const std::string& command) {
  const auto t0 = Clock::now();
  if (std::system(command.c_str()) != 0) return -1;
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

int main() {
  chiptest::BenchChip bench;
  vyrtest::TestMachine& machine = bench.machine;
  const auto library = [] {
    return bclInitialize() == 0 && bclCreateContext(&gen_port_context, BCL_RENDERER_VYR_2DM) == 0;
  };
  HwlProcessContext* chip = bench.open("graphics_engine_bench", "the chip or the 2D library did not open", library);
  if (!chip) return 1;
  if (GenFont_InitPort(20000) != 0 || GenFont_RegisterFile("/KOVA/fonts/offisnw_.ttf") != 0) {
    std::fprintf(stderr, "graphics_engine_bench: the font port did not start\n");
    return 1;
  }
  const GenFontFace face{kFace, 24, 0, 0, 1.0f};
  const GenCodeRange range{0x20, 0x7E, 0, 0};
  const uint32_t format = kGenGlyphGrey4;
  const GenFontResource resource{&face, &range, 1, 1, &format};
  GenFontRecord* font = GenFont_Open(&resource);
  GenBitmapRecord* canvas = GenBitmap_Create(960, 540, 0);
  if (!font || !canvas) {
    std::fprintf(stderr, "graphics_engine_bench: no font or canvas\n");
    return 1;
  }
  // The face opened at its size: a face the engine does not know is left
  // without metrics or transform, and draws nothing.
  const int32_t em = font->faceCount && font->faces[0] ? font->faces[0]->transform[3] >> 16 : 0;
  GenGlyph* glyph = em > 0 ? GenFont_GetGlyph(font, 'A') : nullptr;
  if (glyph) GenFont_ReleaseGlyph(glyph);
  if (font->ascent + font->descent <= 0 || em <= 0 || !glyph) {
    std::fprintf(stderr, "graphics_engine_bench: the face '%s' did not open at size %d (em %d px)\n", kFace, face.size,
                 em);
    return 1;
  }
  std::vector<uint16_t> line;
  for (const char* c = kLine; *c; ++c) line.push_back(static_cast<uint8_t>(*c));
  line.push_back(0);
  const int32_t step = font->ascent + font->descent + font->leading;
  auto page = [&] {
    for (int i = 0; i < kLines; ++i) {
      GraphicsEngine_DrawText(canvas, nullptr, 10, font->ascent + i * step, font, line.data(), 0, 0, 0xFFFFFFFF, 1);
    }
  };
  page();
  const auto t0 = Clock::now();
  for (int p = 0; p < kPages; ++p) page();
  const double ours = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / kPages;

  // The same lines for pango-view, at the em size our face got.
  const std::string text_file = machine.root() + "/page.txt", png = machine.root() + "/page.png";
  if (FILE* f = std::fopen(text_file.c_str(), "w")) {
    for (int i = 0; i < kLines; ++i) std::fprintf(f, "%s\n", kLine);
    std::fclose(f);
  }
  const std::string pango = "pango-view -q --backend=cairo --pixels --font='" + std::string(kFace) + " " +
                            std::to_string(em) + "px' --width=960 --hinting=full --antialias=gray -o " + png + " ";
  const double one = seconds_of(pango + "-n 1 " + text_file + " > /dev/null 2>&1");
  const double many = seconds_of(pango + "-n " + std::to_string(kPages + 1) + " " + text_file + " > /dev/null 2>&1");
  if (one < 0 || many < 0) {
    std::fprintf(stderr, "graphics_engine_bench: pango-view (pango1.0-tools) did not run\n");
    return 1;
  }
  const double theirs = (many - one) * 1000.0 / kPages;
  std::printf("a page of %s (%d lines of %zu characters, em %d px), %d pages each\n", kFace, kLines, line.size() - 1,
              em, kPages);
  std::printf("  GraphicsEngine_DrawText %8.3f ms/page   pango-view %8.3f ms/page   ratio %.2f\n", ours, theirs,
              theirs > 0 ? ours / theirs : 0.0);
  vyrbench::result("text_layout_page", ours, theirs, "ms");
  GenBitmap_Destroy(canvas);
  GenFont_Close(font);
  GenFont_DonePort();
  bclDestroyContext(gen_port_context);
  gen_port_context = nullptr;
  bclTerminate();
  HwlClose(chip);
  return 0;
}
