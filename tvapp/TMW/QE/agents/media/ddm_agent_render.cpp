// The photo render worker: the requests the middleware API queues (render,
// render turned, zoom and pan, equalise), the worker thread that renders the
// photo through the imaging engine and hands the picture to the streaming
// agent with its transition, the events it posts (42, 43, 52), and the small
// wrappers through which the API reaches the imaging engine.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/board/board_clock.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"
#include "tvapp/TMW/DDM/ddm_api.h"
#include "tvapp/TMW/QE/agents/media/ddm_render_context.h"
#include "tvapp/media/imaging/img_engine.h"
#include "tvapp/media/imaging/img_ops.h"
#include "tvapp/media/imaging/img_pool.h"

// Requests fill one shared context under its mutex and set an event; the worker wakes, copies the
// order out and renders the photo with the stored or requested zoom, pan and turn. A successful
// render writes its settings back to the photo's record before the picture goes to the window, so
// later requests can build on them. The show flag joins the two sides: a request raises it, a stop
// or a completed hand-over lowers it, and a picture that finds it lowered is dropped. Init must
// run before the first request, because it creates the mutex, the event and the worker.
volatile int32_t ddm_show_allowed = 0;
int32_t ddm_transition_style = 0;
// -1 means that no photo has been shown since start or HostEnd; the fade-out is then skipped, as
// there is no earlier photo to fade.
int32_t ddm_last_shown_id = -1;

namespace {

// A single slot, not a list: a request queued before the worker has read the previous one replaces
// it.
DdmRenderContext g_render{};
// Set by the worker as its last act and polled by ddm_agent_render_HostEnd.
std::atomic<bool> g_worker_ended{false};
std::atomic<uint32_t> g_renders_done{0};

constexpr uint32_t kScalingParamProperty = 38;  // the main path's scaling parameters
constexpr int32_t kReasonInterrupted = 24;
constexpr int32_t kReasonFailed = 23;

// Zoom steps 1 to 4: the crop's numerator (of 100) and the pan unit.
struct ZoomStep {
  int32_t numerator;
  int32_t pan_unit;
};
// Indexed by the zoom level itself, so entry 0 only fills the place of "no zoom". Both columns
// shrink by about 0.71 a step: level 2 crops to 50/100 and moves 707 for each pan step, level 4
// crops to 25/100 and moves 354.
constexpr ZoomStep kZoomSteps[5] = {{0, 0}, {71, 1000}, {50, 707}, {35, 500}, {25, 354}};
constexpr int32_t kZoomDenominator = 100;

int32_t window_index(int32_t path) { return path == 0 ? 0 : 1; }
uint32_t output_window(int32_t path) { return path == 1 ? AVSM_VIDEOOUTPUT_PIP : AVSM_VIDEOOUTPUT_PRIMARY; }

bool shows_media(int32_t path) {
  const int32_t info = source_agent_get_path_source_info(path);
  return info == TMW_SOURCE_TYPE_MEDIA || info == TMW_SOURCE_TYPE_AUX_MEDIA;
}

// The low word is masked so that it cannot spill into the high one: 1920 by 1080 packs to
// 0x04380780.
uint32_t pack(uint32_t low, uint32_t high) { return (low & 0xFFFF) | (high << 16); }
// A rectangle {top, left, height, width} as the two words the overlay reads back into one.
void words_of(const HWL_RECT& r, uint32_t* first, uint32_t* second) {
  uint32_t w[2];
  // Copies the rectangle's first eight bytes as they lie in memory, so the field order of HWL_RECT
  // is part of what the receiver relies on.
  std::memcpy(w, &r, sizeof w);
  *first = w[0];
  *second = w[1];
}

// Fills the context for one request and wakes the worker.
int32_t queue(int32_t path, int32_t id, uint8_t zoom, int32_t turn, int32_t equalise, int16_t pan_x, int16_t pan_y,
              int32_t transition) {
  {
    AceMutexGuard g(&ddm_render_context().mutex);
    g_render.path = path;
    g_render.photo_id = id;
    g_render.zoom = zoom;
    g_render.turn = turn;
    g_render.equalise = equalise;
    g_render.pan_x = pan_x;
    g_render.pan_y = pan_y;
    g_render.transition = transition;
    g_render.command = DDM_RENDER_PHOTO;
    ddm_show_allowed = 1;
  }
  // Set after the mutex is released, so the woken worker does not run straight into a lock still
  // held here.
  VyrCore_EventSet(g_render.event);
  return 0;
}

void post_not_rendered(int32_t path, int32_t id, int32_t result) {
  // An interrupted render is told apart from the other failures, which share one reason.
  const int32_t words[3] = {window_index(path), id, result == kImgInterrupted ? kReasonInterrupted : kReasonFailed};
  tmw_post_event(static_cast<uint32_t>(window_index(path)), TMW_EVENT_PHOTO_NOT_RENDERED, sizeof words, words);
}

// The photo's twin by path: a photo-list entry's copy in the slide show, a copy's entry in the photo list.
int32_t twin_of(int32_t id, const DdmPhotoRecord& record, DdmPhotoRecord* twin) {
  // Ids from kDdmCopyIdBase upwards belong to slide show copies, lower ones to the photo list; the
  // search goes to the opposite list. No match and an unreadable record both give -1.
  const int32_t list = id < kDdmCopyIdBase ? DDM_LIST_SLIDESHOW : DDM_LIST_PHOTO;
  int32_t twin_id = -1;
  if (DDM_FindPhotoByPath(list, &record, &twin_id) != 1) return -1;
  if (DDM_GetPhotoInfo(list, twin_id, twin) != DDM_OK) return -1;
  return twin_id;
}

// Shows the rendered picture on the path's window with the transition style.
void hand_over(int32_t path, int32_t id, const AvsmPictureConfig& picture, int32_t transition_flag) {
  HWL_RECT window{};
  streaming_agent_get_window_rect(path, output_window(path), &window);
  HWL_RECT source{}, destination{};
  streaming_agent_photo_scaling(pack(picture.ImageWidth, picture.ImageHeight), pack(window.width, window.height),
                                &source, &destination);
  // The scaled rectangle lies in the window.
  destination.top = static_cast<uint16_t>(destination.top + window.top);
  destination.left = static_cast<uint16_t>(destination.left + window.left);
  // Only the plain render requests pass 1. Turning, zooming, panning and equalising redraw a photo
  // with style 0, whatever transition is set.
  int32_t style = transition_flag == 1 ? ddm_transition_style : 0;
  if (style == 4) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    style = std::rand() % 5;
  }
  // A stop during the render has lowered the flag: the picture is dropped and no rendered event
  // follows, but the scaling property is still applied, as on the normal way out.
  if (ddm_show_allowed != 1) {
    BCM_ApplyPathProperty(0, kScalingParamProperty);
    return;
  }
  uint32_t sp, ss, dp, ds, wp, ws;
  words_of(source, &sp, &ss);
  words_of(destination, &dp, &ds);
  words_of(window, &wp, &ws);
  const uint32_t selector = ddm_window_selector(path);
  const uint32_t media_source = static_cast<uint32_t>(profile_agent_get_media_source());
  {
    AceMutexGuard g(&ddm_render_context().mutex);
    // Style 1 takes two calls: the fade-out first, then the new picture with the style itself.
    if (style == 1 && ddm_last_shown_id != -1) {
      streaming_agent_show_photo(path, media_source, selector, &picture, sp, ss, dp, ds, wp, ws,
                                 STREAMING_PHOTO_FADE_OUT, &ddm_show_allowed);
    }
    streaming_agent_show_photo(path, media_source, selector, &picture, sp, ss, dp, ds, wp, ws, style,
                               &ddm_show_allowed);
    // Read again because ddm_agent_stop_render_photo clears the flag without taking the mutex,
    // possibly during the calls above; the id is then not recorded as shown.
    if (ddm_show_allowed == 1) ddm_last_shown_id = id;
    ddm_show_allowed = 0;
    streaming_agent_mute_picture(path, selector, 0);
  }
  const int32_t words[2] = {window_index(path), id};
  tmw_post_event(static_cast<uint32_t>(window_index(path)), TMW_EVENT_PHOTO_RENDERED, sizeof words, words);
  BCM_ApplyPathProperty(0, kScalingParamProperty);
}

}  // namespace

DdmRenderContext& ddm_render_context() { return g_render; }
uint32_t ddm_agent_renders_done() { return g_renders_done.load(); }

// ---- Requests -----------------------------------------------------------------------------------

int32_t ddm_agent_render_photo(int32_t path, int32_t id) { return queue(path, id, kDdmZoomFromRecord, 0, 0, 0, 0, 1); }

int32_t ddm_agent_render_photo_in_window(int32_t path, int32_t id, uint32_t /*parameter*/) {
  return queue(path, id, kDdmZoomFromRecord, 0, 0, 0, 0, 1);
}

int32_t ddm_agent_render_photo_turned(int32_t path, int32_t id, int32_t turn) {
  return queue(path, id, kDdmZoomFromRecord, turn, 0, 0, 0, 0);
}

int32_t ddm_agent_zoom_photo(int32_t path, int32_t id, uint32_t zoom, int32_t pan_x, int32_t pan_y) {
  return queue(path, id, static_cast<uint8_t>(zoom), 0, 0, static_cast<int16_t>(pan_x), static_cast<int16_t>(pan_y), 0);
}

int32_t ddm_agent_pan_photo(int32_t path, int32_t id, uint32_t direction) {
  DdmPhotoRecord record{};
  const int32_t r = ddm_agent_get_photo_info(id, &record);
  if (r != DDM_OK) return queue(path, id, kDdmZoomFromRecord, 0, 0, 0, 0, 0);  // the worker reports the failure
  // Starts from the steps saved by the last successful render: saved (1, 0) with right and up
  // gives (2, 1). Opposite directions cancel out.
  int32_t x = record.pan_x_step, y = record.pan_y_step;
  if (direction & kPanRight) ++x;
  if (direction & kPanLeft) --x;
  if (direction & kPanUp) ++y;
  if (direction & kPanDown) --y;
  // The level is passed explicitly. With kDdmZoomFromRecord the render would reload the saved
  // steps and the move would be lost.
  return queue(path, id, record.zoom_level, 0, 0, static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
}

int32_t ddm_agent_set_photo_equalise(int32_t path, int32_t id, int32_t equalise) {
  return queue(path, id, kDdmZoomFromRecord, 0, equalise, 0, 0, 0);
}

// ---- Life cycle and engine wrappers ----------------------------------------------------------------

int32_t ddm_agent_render_init(uint32_t path) {
  g_render.path = static_cast<int32_t>(path);
  g_render.zoom = 0;
  g_render.pan_x = g_render.pan_y = 0;
  g_render.command = DDM_RENDER_IDLE;
  // The mutex and the event must exist before the task is created, since the worker uses both at
  // once. The return value reports the mutex alone.
  const int32_t made = Ace_CreateMutex(&g_render.mutex);
  g_render.event = VyrCore_EventCreate(0, 0);
  g_worker_ended.store(false);
  // Without its event nothing could wake the worker: it is not started.
  if (g_render.event != 0) g_render.thread = VyrCore_TaskCreate(ddm_photo_render_thread, &g_render, VYRCORE_PRIO_40);
  return made;
}

int32_t ddm_agent_render_terminate() { return img_terminate(1); }

int32_t ddm_agent_set_render_path(int32_t path) {
  g_render.path = path;
  return img_init();
}

int32_t ddm_agent_set_render_id(int32_t id) {
  g_render.photo_id = id;
  return 0;
}

int32_t ddm_agent_stop_render_photo() {
  // Lowered before the abort, so a render that finishes between the two lines is still not shown.
  ddm_show_allowed = 0;
  return img_abort();
}

int32_t ddm_agent_query_decode_progress(int32_t id, uint32_t* percent) {
  int32_t p = 0;
  const int r = img_query_progress(id, &p);
  if (percent) *percent = static_cast<uint32_t>(p);
  return r;
}

int32_t ddm_agent_query_pan_directions(int32_t id, uint8_t* directions) {
  if (directions) *directions = static_cast<uint8_t>(img_query_pan_directions(id));
  return 0;
}

int32_t ddm_agent_reset_imaging() { return img_reset(); }
int32_t ddm_agent_set_mp3_playing(int32_t playing) { return img_set_mp3_playing(playing); }

int32_t ddm_agent_set_photo_transition(uint32_t style) {
  // Styles 0 to 4 are accepted; 4 asks for a random pick at each hand-over. A refused value leaves
  // the current style in place.
  if (style > 4) return 3;
  ddm_transition_style = static_cast<int32_t>(style);
  return 0;
}

int32_t ddm_agent_get_photo_details(int32_t id, PhotoDetails* details) {
  DdmPhotoRecord record{};
  int32_t r;
  {
    AceMutexGuard g(&ddm_render_context().mutex);
    r = ddm_agent_get_photo_info(id, &record);
  }
  // The caller's structure is written only when the record holds details. The result is 0 either
  // way, so the caller has to preset it to notice the difference.
  if (r == DDM_OK && details && record.details.flags != 0) *details = record.details;
  return 0;
}

// ---- The render -------------------------------------------------------------------------------------

int32_t ddm_render_current_photo(int32_t id, AvsmPictureConfig* picture) {
  DdmPhotoRecord record{};
  int32_t r = ddm_agent_get_photo_info(id, &record);
  if (r != DDM_OK) return r;
  uint8_t zoom;
  int32_t turn, equalise, path;
  int16_t pan_x, pan_y;
  {
    AceMutexGuard g(&ddm_render_context().mutex);
    if (g_render.zoom == kDdmZoomNone) g_render.pan_x = g_render.pan_y = 0;
    zoom = g_render.zoom;
    turn = g_render.turn;
    equalise = g_render.equalise;
    pan_x = g_render.pan_x;
    pan_y = g_render.pan_y;
    path = g_render.path;
  }
  HWL_RECT window{};
  streaming_agent_get_window_rect(path, output_window(path), &window);
  // Starts with the window's size and serves both renders below; its size and buffer are read back
  // at the end. It lives on this stack frame, so the record pointing to it must not outlive the
  // call.
  ImageView view{kImageViewPhoto, 1, nullptr, window.width, window.height, 0};
  record.view = &view;
  int32_t outcome = 0;
  const RenderRequest plain{};
  // A pass with a default request comes first; if it fails, the function returns before any
  // setting is applied or saved.
  r = img_render_photo(id, &record, &plain, &outcome);
  if (r != kImgOk) return r;

  RenderRequest request{};
  // Values outside 1 to 3 mean no turn.
  request.turn = turn >= 1 && turn <= 3 ? turn : 0;
  request.equalise = equalise == 1 ? 1 : 0;
  const uint8_t level = zoom == kDdmZoomFromRecord ? record.zoom_level : zoom;
  // The saved level and the saved steps are taken together; an explicit level keeps the steps that
  // came with the request.
  if (zoom == kDdmZoomFromRecord) {
    pan_x = record.pan_x_step;
    pan_y = record.pan_y_step;
  }
  if (level == kDdmZoomNone) pan_x = pan_y = 0;
  if (level >= 1 && level <= 4) {
    request.zoom_num = kZoomSteps[level].numerator;
    request.zoom_den = kZoomDenominator;
    request.pan_x = pan_x * kZoomSteps[level].pan_unit;
    // Steps count upwards as positive while the request takes the opposite sign. Level 2 with
    // steps (3, 1) gives a crop of 50/100, pan_x 2121 and pan_y -707.
    request.pan_y = -pan_y * kZoomSteps[level].pan_unit;
  }
  outcome = 0;
  r = img_render_photo(id, &record, &request, &outcome);
  if (r != kImgOk) return r;

  // Posted from inside the render, so this update precedes the rendered event of the same photo.
  if (outcome == kImgOutcomeCrop) {
    const int32_t words[4] = {window_index(path), id, kImgOutcomeCrop,
                              static_cast<int32_t>(img_query_pan_directions(id))};
    tmw_post_event(static_cast<uint32_t>(window_index(path)), TMW_EVENT_PHOTO_UPDATE, sizeof words, words);
  }
  if (outcome == kImgOutcomeTurned) {
    // The cached thumbnail has the old orientation, so it is dropped before the new one is stored.
    pool_forget_thumb_slot(id);
    ddm_agent_set_photo_orientation(id, record.photo_orientation, record.photo_orientation);
    DdmPhotoRecord twin{};
    const int32_t twin_id = twin_of(id, record, &twin);
    // The same file may stand in the other list under its own id. A twin marked for the slide show
    // gets the same orientation and also loses its cached photo node, so both entries turn
    // together.
    if (twin_id >= 0 && twin.slideshow == 1) {
      pool_forget_thumb_slot(twin_id);
      pool_forget_photo_node(twin_id);
      ddm_agent_set_photo_orientation(twin_id, record.photo_orientation, record.photo_orientation);
    }
  }
  // Saved only after both renders succeeded. A later request with kDdmZoomFromRecord, such as
  // equalise, then repeats this crop.
  ddm_agent_set_photo_zoom_pan(id, level, pan_x, pan_y);
  if (picture) {
    picture->ImageWidth = static_cast<uint16_t>(view.width);
    picture->ImageHeight = static_cast<uint16_t>(view.height);
    picture->DataFormat = kImageAlignKind;
    picture->scalingSelector = 2;
    // The picture borrows the engine's buffer; no pixels are copied here.
    picture->address = view.buffer;
  }
  return DDM_OK;
}

void ddm_photo_render_thread(void* context) {
  auto* c = static_cast<DdmRenderContext*>(context);
  for (;;) {
    // A wait that fails (the event is gone) ends the worker rather than spin.
    if (VyrCore_EventWait(c->event, 1, -1) == 2) break;
    int32_t command, id, path, transition;
    {
      AceMutexGuard g(&ddm_render_context().mutex);
      // Copied out so that the mutex is free during the render and the API can queue or end
      // meanwhile.
      command = c->command;
      id = c->photo_id;
      path = c->path;
      transition = c->transition;
    }
    if (command == DDM_RENDER_END_THREAD) break;
    if (command != DDM_RENDER_PHOTO) continue;
    AvsmPictureConfig picture{};
    const int32_t r = ddm_render_current_photo(id, &picture);
    // The viewer has been left: nothing is shown or posted.
    if (!shows_media(path)) {
      // The count rises for abandoned, failed and shown renders alike, so it tells how many orders
      // were finished, not how many pictures appeared.
      g_renders_done.fetch_add(1);
      continue;
    }
    if (r != DDM_OK) {
      post_not_rendered(path, id, r);
    } else {
      hand_over(path, id, picture, transition);
    }
    g_renders_done.fetch_add(1);
  }
  g_worker_ended.store(true);
}

void ddm_agent_render_HostEnd() {
  if (g_render.thread) {
    for (int i = 0; i < 2000 && !g_worker_ended.load(); ++i) {
      {
        AceMutexGuard g(&ddm_render_context().mutex);
        // Written again in each round, because a request arriving meanwhile would overwrite the
        // end command in the single slot.
        g_render.command = DDM_RENDER_END_THREAD;
      }
      VyrCore_EventSet(g_render.event);
      // One millisecond, so 2000 rounds wait about two seconds for the worker; after that the task
      // is deleted whether it has ended or not.
      struct timespec pause{0, 1000000};
      ::nanosleep(&pause, nullptr);
    }
    VyrCore_TaskDelete(g_render.thread);
  }
  // The event and the mutex go only after the task, which waits on one and locks the other.
  if (g_render.event) VyrCore_EventDelete(g_render.event);
  ddm_grid_free_cells();
  Ace_DeleteMutex(&g_render.mutex);
  // Back to the initial state, with null handles, so that a second HostEnd skips the task and the
  // event.
  g_render = DdmRenderContext{};
  ddm_show_allowed = 0;
  ddm_transition_style = 0;
  ddm_last_shown_id = -1;
  g_renders_done.store(0);
}
