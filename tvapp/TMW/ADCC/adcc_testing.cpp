// The fixture of the caption module's tests (see adcc_testing.h).
#include "tvapp/TMW/ADCC/adcc_testing.h"

#include <memory>

#include "hwaccess/testing/test_machine.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/ADCC/decode/adccDecode.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// Runs the caption module on one simulated machine shared by the whole test binary, with the
// renderer and the composition manager replaced by small record-keeping versions. Creating a
// surface hangs it on its window, handing over a list marks its nodes as listed, and compose()
// plays a frame by clearing dirty flags and setting events. The list head, surface count, slept
// time and sleep hook are file-wide state, which the Captions fixture resets or checks around each
// test. The machine must be up before the OS layer starts and must outlive it.
class MachineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    vyrtest::MachineOptions o;
    // Time stands still unless something advances it, which is what test_sleep does for the
    // module's sleeps.
    o.manual_clock = true;
#ifdef VYR_TSPF_MICROCODE
    o.tspf_microcode = VYR_TSPF_MICROCODE;
#endif
    machine_ = std::make_unique<vyrtest::TestMachine>(o);
    ASSERT_TRUE(machine_->ok());
    ASSERT_EQ(machine_->load_result(), 0);
    // Success is 1 here, while load_result above reports success as 0.
    ASSERT_EQ(Os_Initialize(1), 1);
  }
  void TearDown() override {
    // Reverse order of SetUp: the OS layer goes down while the machine still exists.
    Os_Initialize(0);
    machine_.reset();
  }

 private:
  std::unique_ptr<vyrtest::TestMachine> machine_;
};
::testing::Environment* const g_machine = ::testing::AddGlobalTestEnvironment(new MachineEnvironment);

// Head of the list handed over last. The nodes are borrowed: they sit inside window surfaces, so a
// surface must leave the list before it is deleted.
PmcmEnvNode* g_list = nullptr;
uint32_t g_live = 0;
// Kept in microseconds so that short sleeps add up: two of 600 give 1 ms in slept_ms, where
// rounding each one would give 0.
uint64_t g_slept_us = 0;
void (*g_hook)() = nullptr;

// The clock moves before the hook runs, so the hook sees the time after the sleep. The cast keeps
// the product in 64 bits; in 32 bits it would wrap for sleeps beyond about 4.29 seconds.
void test_sleep(uint32_t microseconds) {
  g_slept_us += microseconds;
  pc::advance(static_cast<uint64_t>(microseconds) * 1000u);
  if (g_hook) g_hook();
}

// Old nodes are unmarked before new ones are marked, so a node in both lists ends up as listed.
// The old list is walked once more here, so its nodes must still be alive.
void set_list(PmcmEnvNode* first) {
  for (PmcmEnvNode* n = g_list; n; n = n->next) n->inEnvironment = 0;
  g_list = first;
  for (PmcmEnvNode* n = g_list; n; n = n->next) n->inEnvironment = 1;
}

// Windows without a surface are passed over, which lets callers hand in empty window slots. The
// dirty flag stays set until compose() draws the node.
void update(AdccWindow* w) {
  if (w && w->surface) {
    w->surface->node.enabled = w->definition.visible;
    w->surface->node.dirty = 1;
  }
}

}  // namespace

// ---- The neighbours, played ------------------------------------------------------------------

namespace {
const void* rec(const void* p) { return p; }
}  // namespace

// The renderer: each entry records its call as the empty step it was
// before the renderer was built; the surfaces, updates, the thread's stop
// and hiding do to the records what the module's tests need.
VYR_STANDIN(int32_t, adccRender_Init, (AdccInstance* inst)) {
  return steps::step("adccRender_Init", rec(inst));
}
VYR_STANDIN(int32_t, adccRender_Term, (AdccInstance* inst)) { return steps::step("adccRender_Term", rec(inst)); }
VYR_STANDIN(int32_t, adccRender_SelectLayout, (AdccInstance* inst)) { return steps::step("adccRender_SelectLayout", rec(inst)); }
VYR_STANDIN(int32_t, adccRender_PlaceWindow, (AdccInstance* inst, AdccRenderContext* context, AdccWindow* w)) {
  return steps::step("adccRender_PlaceWindow", rec(inst), rec(context), rec(w));
}
VYR_STANDIN(int32_t, adccRender_ShowService, (AdccInstance* inst)) { return steps::step("adccRender_ShowService", rec(inst)); }
VYR_STANDIN(int32_t, adccRender_DrawRow, (AdccInstance* inst, AdccWindow* w, uint32_t row)) {
  return steps::step("adccRender_DrawRow", rec(inst), rec(w), row);
}
VYR_STANDIN(int32_t, adccRender_RedrawRows, (AdccInstance* inst, AdccTextGrid* grid)) {
  return steps::step("adccRender_RedrawRows", rec(inst), rec(grid));
}
VYR_STANDIN(int32_t, adccRender_StartScroll, (AdccInstance* inst, AdccService* service, AdccWindow* w)) {
  return steps::step("adccRender_StartScroll", rec(inst), rec(service), rec(w));
}
VYR_STANDIN(int32_t, adccRender_FinishScroll, (AdccInstance* inst, AdccWindow* w)) {
  return steps::step("adccRender_FinishScroll", rec(inst), rec(w));
}
VYR_STANDIN(int32_t, adccRender_SampleLayout, (AdccInstance* inst, uint32_t on)) {
  return steps::step("adccRender_SampleLayout", rec(inst), on);
}
VYR_STANDIN(int32_t, adccRender_ShowSample, (AdccInstance* inst, uint32_t on)) {
  return steps::step("adccRender_ShowSample", rec(inst), on);
}
VYR_STANDIN(int32_t, adccRender_ResetSample, (AdccInstance* inst)) { return steps::step("adccRender_ResetSample", rec(inst)); }

// The answer does not come from the step: it is 1 for a null window, else 0. The window's grid
// must already exist, since the size is taken from it.
VYR_STANDIN(int32_t, adccRender_CreateSurface, (AdccInstance* inst, AdccWindow* w)) {
  steps::step("adccRender_CreateSurface", rec(inst), rec(w));
  if (!w) return 1;
  auto* s = new AdccWindowSurface{};
  s->width = w->grid->columns * adcctest::kCellWidth;
  s->height = w->grid->row_buffers * adcctest::kRowHeight;
  // One row buffer is a spare that is not shown. With 32 columns and 5 row buffers the surface is
  // 512 by 100, but the visible area is 512 by 80.
  s->size.area = {s->width, (w->grid->row_buffers - 1u) * adcctest::kRowHeight, 0, 0};
  // The node points into its own surface, so a surface must not be copied or moved: the copy's
  // node would still refer to the first one's area.
  s->node.area = &s->size.area;
  s->node.enabled = w->definition.visible;
  w->surface = s;
  ++g_live;
  return 0;
}

// Releasing a window that has no surface is only recorded, so a repeated release does not upset
// the count. A scripted error is returned, but the surface is freed all the same.
VYR_STANDIN(int32_t, adccRender_ReleaseSurface, (AdccInstance* inst, AdccWindow* w)) {
  const int32_t r = steps::step("adccRender_ReleaseSurface", rec(inst), rec(w));
  if (!w || !w->surface) return r;
  // The composition must not be left holding a released surface.
  EXPECT_EQ(w->surface->node.inEnvironment, 0u) << "a surface released while the composition lists it";
  delete w->surface;
  w->surface = nullptr;
  --g_live;
  return r;
}

VYR_STANDIN(int32_t, adccRender_UpdateWindow, (AdccInstance* inst, AdccService* service, AdccWindow* w)) {
  update(w);
  return steps::step("adccRender_UpdateWindow", rec(inst), rec(service), rec(w));
}
VYR_STANDIN(int32_t, adccRender_UpdateWindows, (AdccInstance* inst, AdccService* service)) {
  if (service) {
    for (AdccWindow* w : service->windows) update(w);
  }
  return steps::step("adccRender_UpdateWindows", rec(inst), rec(service));
}

// Emptying the list clears the nodes' listed marks, so the surfaces can be released afterwards
// without failing the check in adccRender_ReleaseSurface.
VYR_STANDIN(int32_t, adccRender_StopThread, (AdccInstance* inst)) {
  set_list(nullptr);
  return steps::step("adccRender_StopThread", rec(inst));
}
VYR_STANDIN(int32_t, adccRender_HideAll, (AdccInstance* inst)) {
  set_list(nullptr);
  return steps::step("adccRender_HideAll", rec(inst));
}

// Takes over the new list before recording the call; a null first node empties it.
VYR_STANDIN(int32_t, PMCM_SetCompEnv, (uint32_t handle, PmcmEnvNode* first)) {
  set_list(first);
  return steps::step("PMCM_SetCompEnv", handle, static_cast<const PmcmEnvNode*>(first));
}

namespace adcctest {

void compose() {
  for (PmcmEnvNode* n = g_list; n; n = n->next) {
    // Skipped nodes stay dirty and their events stay unset, so code waiting on a hidden window is
    // not woken. A window with a single row buffer has a visible height of 0 and is skipped too.
    if (!n->enabled || !n->area || n->area->width == 0 || n->area->height == 0) continue;
    n->dirty = 0;
    if (n->drawnEvent != 0) VyrCore_EventSet(n->drawnEvent);
  }
}

// The pointers are valid only until their surfaces are released.
std::vector<PmcmEnvNode*> composition_list() {
  std::vector<PmcmEnvNode*> nodes;
  for (PmcmEnvNode* n = g_list; n; n = n->next) nodes.push_back(n);
  return nodes;
}

uint32_t live_surfaces() { return g_live; }
uint64_t slept_ms() { return g_slept_us / 1000u; }
void on_sleep(void (*hook)()) { g_hook = hook; }

std::vector<std::string> rows_of(const AdccWindow* w) {
  std::vector<std::string> rows;
  const AdccTextGrid* g = w->grid;
  // Leaves out the spare last row buffer. Adding 1 on the left avoids the unsigned wrap that
  // row_buffers - 1 would give for 0.
  for (uint32_t r = 0; r + 1 < g->row_buffers; ++r) {
    std::string text;
    for (uint32_t c = 0; c < g->columns; ++c) {
      const uint32_t code = g->rows[r]->cells[c].code;
      // Trailing dots are then trimmed, so cells 0, 'H', 'I', 0 read as ".HI". A written full stop
      // at the end of a row is trimmed as well; code_at tells the two apart.
      text += code == 0 ? '.' : code < 0x80 ? static_cast<char>(code) : '#';
    }
    while (!text.empty() && text.back() == '.') text.pop_back();
    rows.push_back(text);
  }
  return rows;
}

// Row and column are not checked against the grid, so the caller keeps them in range.
uint32_t code_at(const AdccWindow* w, uint32_t row, uint32_t column) { return w->grid->rows[row]->cells[column].code; }
const AdccPen* pen_at(const AdccWindow* w, uint32_t row, uint32_t column) {
  return w->grid->rows[row]->cells[column].pen;
}

// The record is filled by position, and its order differs from the parameters': priority and
// anchor point come before the counts. A columns_field of 31 means 32 columns.
AdccWindowDefinition definition(uint8_t id, uint8_t columns_field, uint8_t rows_field, uint8_t priority,
                                uint8_t anchor_point, uint8_t window_style, uint8_t pen_style) {
  return AdccWindowDefinition{id, priority, anchor_point, 0,        0, 0, columns_field, rows_field, 0,
                              0,  1,        window_style, pen_style};
}

void Captions::SetUp() {
  // Preferences and aspect ratio belong to no instance, so values set by one test would carry over
  // to the next.
  for (uint32_t i = 0; i < ADCC_PREFERENCES; ++i) ADCC_SetUserPreferences(i, ADCC_AS_BROADCAST);
  ADCC_SetCaptionAspectRatio(3);
  VyrCore_HostSetSleeper(test_sleep);
  g_slept_us = 0;
  g_hook = nullptr;
  // Comes last, so that the journal starts empty for the test body.
  steps::clear();
}

// Terminates whatever instances the test left open, with the sleeper still installed so that
// sleeps on the way move the manual clock. The list is emptied only afterwards, so a surface the
// module releases while it is still listed fails the test.
void Captions::TearDown() {
  for (uint32_t n = 0; n < ADCC_INSTANCES; ++n) {
    if (AdccInstance* inst = adcc_instance_at(n)) {
      EXPECT_EQ(ADCC_Terminate(inst->handle), 0);
    }
  }
  set_list(nullptr);
  EXPECT_EQ(g_live, 0u) << "every surface was released";
  VyrCore_HostSetSleeper(nullptr);
  g_hook = nullptr;
  steps::clear();
}

// A failed initialisation is a non-fatal test failure, so the test carries on with the handle as
// it was left.
uint32_t Captions::open(uint32_t n, uint32_t source_kind, uint32_t captions) {
  const ADCC_INSTANCE_CONFIG config{n, captions, 1, source_kind};
  uint32_t handle = 0;
  EXPECT_EQ(ADCC_Initialize(0, 1, 0, &config, &handle), 0);
  return handle;
}

int32_t Captions::start(uint32_t handle, uint32_t analog) {
  ADCC_DECODE_CONFIG config{0x31, analog, 0, 0};
  return ADCC_SetDecodeConfig(handle, &config);
}

AdccInstance* Captions::instance(uint32_t handle) const { return adcc_instance_of(handle); }

// Selects directly in the caption state, without starting the decoder.
void Captions::show_selected(uint32_t handle) { adccState_SelectService(instance(handle)); }

// The words are copied out of the local entry. A call recorded without arguments gives an empty
// vector too, so emptiness alone does not prove that the step was not called.
std::vector<uint32_t> Captions::last_words(const char* name) {
  steps::Entry e{};
  if (!steps::last(name, &e)) return {};
  return std::vector<uint32_t>(e.words, e.words + e.count);
}

}  // namespace adcctest
