// The application main and the GUI thread: the start-up in its fixed order
// (queues, subscription, the middleware, the 2D context, the font port, the
// root, the composition surface), the loop and its passes, the flush onto
// the composition manager's surface, the captions kept off while the GUI
// covers the picture, and the shut-down after KOVA_KEY_QUIT.
#include "tvapp/gui/program/gui_thread.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#ifdef VYR_LAYOUT_REPORT
#include <set>
#include <string>

#include "tvapp/gui/kit/kit_layout.h"
#endif

#include "platform/fs/workdir.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_caption.h"
#include "tvapp/TMW/QE/api/tmw_api_epg.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"
#include "tvapp/graphics/bcl.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/app/gui_dispatch.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/gen_port.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_loop.h"
#include "tvapp/gui/kit/kit_timer.h"

uint32_t gui_caption_state = 2;
uint32_t gui_done_event = 0;
PmcmSurface gui_surface{};
PmcmDirtyRect gui_dirty_rect{};
void (*gui_started_notice)() = nullptr;

namespace {

constexpr uint32_t kStartBit = 1;
constexpr int32_t kTimerBudgetMs = 50;
constexpr int32_t kAnimationWaitTicks = 1;  // 1 ms: the OS layer's shortest wait, one tick
constexpr uint32_t kRefreshPollMs = 60;
constexpr size_t kWorkdirBytes = 80;
constexpr size_t kFontPathBytes = 100;

void say(const char* line) {
  if (gui_debug_mask & kStartBit) gui_console("%s", line);
}

void register_fonts() {
  char* dir = static_cast<char*>(std::calloc(1, kWorkdirBytes));
  char* bold = static_cast<char*>(std::calloc(1, kFontPathBytes));
  char* book = static_cast<char*>(std::calloc(1, kFontPathBytes));
  if (dir && bold && book) {
    if (!bfs::getcwd(dir, kWorkdirBytes)) dir[0] = 0;
    std::snprintf(bold, kFontPathBytes, "%s/fonts/offisnb_.ttf", dir);
    std::snprintf(book, kFontPathBytes, "%s/fonts/offisnw_.ttf", dir);
    GenFont_RegisterFile(bold);
    GenFont_RegisterFile(book);
  }
  std::free(dir);
  std::free(bold);
  std::free(book);
}

void make_root() {
  gui_root = MainApp::Root::Create();
  if (!gui_root) return;
  kit_add_root(gui_root);
  kit_root_setup(gui_root, kGuiWidth, kGuiHeight);
}

void fill_surface() {
  gui_surface = PmcmSurface{};
  gui_surface.width = kGuiWidth;
  gui_surface.height = kGuiHeight;
  gui_surface.surface = gui_root && gui_root->canvas ? gui_root->canvas->surface : 0;
  gui_surface.dirtyRects = &gui_dirty_rect;
  gui_surface.copyMode = 1;
  gui_dirty_rect.next = nullptr;
}

#ifdef VYR_LAYOUT_REPORT
// Test builds: with VYR_LAYOUT_REPORT naming a host file, each redraw's
// layout issues ("layout: " lines, kit_layout.h) and the texts it shows
// ("text: " lines: face, size and boldness, the room, whether multi-line,
// the text) are added to it, each line once: what the walks through the
// set's screens and the fonts' measurement read. The file with ".shown"
// added holds the texts of the screen as the last redraw left it, one a
// line, rewritten after every redraw: the part of the canvas its letters
// take ("x1 y1 x2 y2", within its bounds), whether it is multi-line (0 or
// 1), whether it belongs to a disabled control (0 or 1), a tab and the
// text as drawn (shortened where its view shortens it).
void report_layout() {
  static const char* const file = std::getenv("VYR_LAYOUT_REPORT");
  static std::set<std::string> written;
  if (!file || !*file) return;
  std::string out, shown;
  const auto add = [&](const std::string& line) {
    if (written.insert(line).second) out += line + "\n";
  };
  for (const KitLayoutIssue& i : kit_layout_check()) add("layout: " + kit_layout_describe(i));
  for (const KitShownText& t : kit_layout_texts()) {
    const GenFontFace* face = t.font && t.font->faceCount ? &t.font->faces[0] : nullptr;
    char head[128];
    std::snprintf(head, sizeof head, "text: %s|%d|%d\t%d\t%d\t", face && face->name ? face->name : "",
                  face ? static_cast<int>(face->size) : 0, face ? static_cast<int>(face->bold) : 0,
                  static_cast<int>(t.room), static_cast<int>(t.multiline));
    add(head + t.string);
    std::string one = t.drawn;
    for (char& c : one) c = c == '\n' ? ' ' : c;
    const KitRect ink = kit_rect_intersect(kit_text_extent(t.text, t.where), t.where);
    char place[80];
    std::snprintf(place, sizeof place, "%d %d %d %d %d %d\t", static_cast<int>(ink.x1), static_cast<int>(ink.y1),
                  static_cast<int>(ink.x2), static_cast<int>(ink.y2), static_cast<int>(t.multiline),
                  static_cast<int>(t.inactive));
    shown += place + one + "\n";
  }
  if (!out.empty()) {
    if (FILE* f = std::fopen(file, "a")) {
      std::fputs(out.c_str(), f);
      std::fclose(f);
    }
  }
  // Written aside and renamed, so that a reader never meets half a list.
  const std::string now = std::string(file) + ".shown", next = now + ".next";
  if (FILE* f = std::fopen(next.c_str(), "w")) {
    std::fputs(shown.c_str(), f);
    std::fclose(f);
    std::rename(next.c_str(), now.c_str());
  }
}
#endif

// The GUI thread's life, as gui_stop sees it from other threads.
struct GuiLife {
  std::mutex lock;
  std::condition_variable changed;
  bool started = false;      // the application main created the thread
  bool stop_asked = false;   // gui_stop was called
  bool over = false;         // the thread's shut-down is done
  std::thread::id thread{};  // the GUI thread, once it runs
};
// Never destroyed: an end of the process may ask for the stop while the
// program's objects are being destroyed.
GuiLife& g_life = *new GuiLife;

bool stop_asked() {
  std::lock_guard<std::mutex> hold(g_life.lock);
  return g_life.stop_asked;
}

void suspend_captions() {
  TMW_SuspendCaptions(0);
  gui_caption_state = 1;
}

}  // namespace

int app_main() {
  say("(APP:main(): Starting)\n");
  const long ms = VyrCore_PrintBootStage(0, 31);
  gui_console("\n APP  BOOTSTAGE%02d:%ldms\n", 31, ms);
  std::fflush(stdout);
  gui_done_event = VyrCore_EventCreate(0, 0);
  {
    std::lock_guard<std::mutex> hold(g_life.lock);
    if (g_life.stop_asked) {
      say("(APP:main(): Stopped)\n");
      return 0;
    }
    g_life.started = true;
  }
  VyrCore_TaskCreate(ew_task, nullptr, VYRCORE_PRIO_40);
  VyrCore_EventWait(gui_done_event, 1, -1);
  say("(APP:main(): Stopped)\n");
  return 0;
}

void ew_update_caption_state() {
  if (MainApp::Root::IsGuiShown()) {
    if (gui_caption_state == 0 || gui_caption_state == 2) suspend_captions();
  } else if (gui_caption_state == 1) {
    gui_caption_state = 0;
    TMW_SuspendCaptions(1);
  }
}

void ew_flush_screen(Core::Root* root) {
  const uint32_t refresh = PMCM_GetRefreshEvent();
  while (refresh != 0 && VyrCore_EventWait(refresh, 0, 0) == 0) VyrCore_Sleep(kRefreshPollMs);
  TMW_LockSurface(0, &gui_surface, 1);
  const KitRect changed = root == kit_root() ? kit_root_update() : KitRect{0, 0, 0, 0};
  if (!kit_rect_empty(changed)) {
    gui_surface.visible = 1;
    // The composition thread takes the refresh before it takes the surface
    // lock: a rectangle it has not emptied yet is still to be shown, and the
    // one handed over covers it too.
    const int32_t px = static_cast<int32_t>(gui_dirty_rect.x), py = static_cast<int32_t>(gui_dirty_rect.y);
    const KitRect waiting{px, py, px + static_cast<int32_t>(gui_dirty_rect.width),
                          py + static_cast<int32_t>(gui_dirty_rect.height)};
    const KitRect shown = kit_rect_union(changed, waiting);
    gui_dirty_rect = {static_cast<uint32_t>(shown.x2 - shown.x1), static_cast<uint32_t>(shown.y2 - shown.y1),
                      static_cast<uint32_t>(shown.x1), static_cast<uint32_t>(shown.y1), nullptr};
    gui_surface.dirty = 1;
#ifdef VYR_LAYOUT_REPORT
    report_layout();
#endif
  }
  TMW_LockSurface(0, &gui_surface, 0);
}

void ew_loop_pass() {
  GuiMessage* m = nullptr;
  if (MainApp::Root::IsAnimating()) {
    if (gui_caption_state == 0 || gui_caption_state == 2) suspend_captions();
    gui_take_message(&m, kAnimationWaitTicks);
  } else {
    ew_update_caption_state();
    ew_wait_message(&m, kit_timers_enabled() ? kTimerBudgetMs : -1);
  }
  if (m) {
    ew_tmwEventCallback(m->cookie, m->event, m->size, m->params);
    gui_message_free(m);
    m = nullptr;
  }
  kit_run_timers();
  kit_deliver_signals();
  ew_flush_screen(gui_root);
  kit_collect();
}

void ew_task(void*) {
  {
    std::lock_guard<std::mutex> hold(g_life.lock);
    g_life.thread = std::this_thread::get_id();
  }
  say("(APP:ew_task: Started)\n");
  gui_queues_create();
  tmw_events_Subscribe(tmwEventCallback, nullptr);
  TMW_Init();
  bclCreateContext(&gen_port_context, BCL_RENDERER_VYR_2DM);
  GenFont_InitPort(kGuiGlyphCacheBytes);
  register_fonts();
  make_root();
  fill_surface();
  TMW_RegisterSurface(0, &gui_surface);
  TMW_StartComposition(0);
  gui_running = 1;
  if (gui_started_notice) gui_started_notice();
  while (gui_running == 1 && !stop_asked()) ew_loop_pass();
  kit_remove_root(gui_root);
  kit_collect();
  GenFont_DonePort();
  say("(APP:ew_task: Stopped)\n");
  std::fflush(stdout);
  {
    std::lock_guard<std::mutex> hold(g_life.lock);
    g_life.over = true;
    g_life.changed.notify_all();
  }
  VyrCore_EventSet(gui_done_event);
}

int32_t gui_stop(int32_t timeout_ms) {
  std::unique_lock<std::mutex> hold(g_life.lock);
  g_life.stop_asked = true;
  if (!g_life.started || g_life.over || g_life.thread == std::this_thread::get_id()) return 0;
  hold.unlock();
  // A loop waiting for a message without a timer to run wakes by one the
  // dispatcher leaves alone.
  tmwEventCallback(nullptr, 0, nullptr, 0);
  hold.lock();
  const bool over = g_life.changed.wait_for(hold, std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms),
                                            [] { return g_life.over; });
  return over ? 0 : -1;
}

void gui_HostForgetStop() {
  std::lock_guard<std::mutex> hold(g_life.lock);
  g_life.started = g_life.stop_asked = g_life.over = false;
  g_life.thread = std::thread::id{};
}
