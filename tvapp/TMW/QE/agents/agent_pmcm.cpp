// The composition agent: each viewing path's composition instance.
#include "tvapp/TMW/QE/agents/agent_pmcm.h"

#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/ace/ace_os.h"

namespace {

constexpr const char* kFile = "agent_pmcm";
constexpr int32_t kBadPath = 32;  // a path outside the two

// One entry per viewing path, with the path number as index. pmcm_agent_init fills it and
// pmcm_agent_terminate sets the handle back to 0.
struct PmcmModule {
  uint32_t handle;   // the composition manager's
  uint32_t running;  // 1 after PMCM_Start, 0 after PMCM_Stop
};

PmcmModule p_module[APP_PATHS];
// Used by init and terminate; the calls made for one path report with that path's own application
// handle.
uint32_t g_main_handle;  // the main path's application handle, for reports

// Guards the index into p_module. It tests against the size of the table, not against the number
// of paths the profile gives.
bool valid_path(int32_t path) { return path >= 0 && path < APP_PATHS; }

// Caps the profile's count at the table size, so the loops over it stay inside p_module: with two
// entries, a profile of 3 gives 2 and a profile of 1 gives 1.
uint32_t number_of_paths() {
  const uint32_t paths = profile_agent_get_num_paths();
  return paths < APP_PATHS ? paths : APP_PATHS;
}

uint32_t path_handle(int32_t path) { return qe_app_handle(path); }

}  // namespace

// Creates a stopped instance for each path the profile has, then refreshes once. The first failing
// step is reported and its result returned, without going on to the remaining paths. The streaming
// agent must already know its windows, since both rectangles are asked of it here.
int32_t pmcm_agent_init(const uint32_t* handles) {
  g_main_handle = handles[APP_MAIN];
  for (uint32_t i = 0; i < number_of_paths(); ++i) {
    HWL_RECT primary{};
    HWL_RECT pip{};
    // Both rectangles go to every instance, so path 0 learns the picture-in-picture window as well
    // as the main one.
    int32_t r = streaming_agent_get_window_rect(0, 0, &primary);
    if (r != 0) {
      qe_report_error(r, g_main_handle, kFile, __LINE__,
                      "streaming_agent_get_window_rect( 0, 0, &primaryDisplayRect )");
      return r;
    }
    r = streaming_agent_get_window_rect(1, 1, &pip);
    if (r != 0) {
      qe_report_error(r, g_main_handle, kFile, __LINE__, "streaming_agent_get_window_rect( 1, 1, &pipDisplayRect )");
      return r;
    }
    // Instances are numbered from PMCM_INSTANCE_1: path 0 gets that one, path 1 the next.
    r = PMCM_Initialize(PMCM_INSTANCE_1 + i, &p_module[i].handle, primary, pip);
    if (r != 0) {
      qe_report_error(r, g_main_handle, kFile, __LINE__,
                      "PMCM_Initialize( ( PMCM_INSTANCE_1 + i ) , & p_module[ i ].handle, primaryDisplayRect, "
                      "pipDisplayRect)");
      return r;
    }
    // A new instance is stopped explicitly, so that running = 0 below is true; composition begins
    // only with pmcm_agent_start.
    r = PMCM_Stop(p_module[i].handle);
    if (r != 0) {
      qe_report_error(r, g_main_handle, kFile, __LINE__, "PMCM_Stop( p_module[ i ].handle )");
      return r;
    }
    p_module[i].running = 0;
    Ace_NullHook(1, p_module[i].handle);
  }
  // Once, after the loop, when all instances exist; its result is the result of the whole
  // start-up.
  const int32_t r = PMCM_Refresh();
  if (r != 0) qe_report_error(r, g_main_handle, kFile, __LINE__, "PMCM_Refresh()");
  return r;
}

// Stops each instance before ending it. A failed stop has been reported by pmcm_agent_stop
// already, so it is only passed on.
int32_t pmcm_agent_terminate() {
  for (int32_t i = 0; i < static_cast<int32_t>(number_of_paths()); ++i) {
    int32_t r = pmcm_agent_stop(i);
    if (r != 0) return r;
    r = PMCM_Terminate(p_module[i].handle);
    if (r != 0) {
      qe_report_error(r, g_main_handle, kFile, __LINE__, "PMCM_Terminate( p_module[ i ].handle )");
      return r;
    }
    // Cleared only after a successful end, so pmcm_agent_get_handle then answers 0 for the path.
    p_module[i].handle = 0;
  }
  return 0;
}

// Acts only on entering standby. Leaving it answers 0 and restarts nothing: a path composes again
// after its next pmcm_agent_start.
int32_t pmcm_agent_standby(int32_t enable) {
  if (!enable) return 0;
  for (int32_t i = 0; i < static_cast<int32_t>(number_of_paths()); ++i) {
    const int32_t r = pmcm_agent_stop(i);
    if (r != 0) return r;
  }
  return 0;
}

int32_t pmcm_agent_stop(int32_t path) {
  if (!valid_path(path)) return kBadPath;
  const int32_t r = PMCM_Stop(p_module[path].handle);
  if (r != 0) {
    qe_report_error(r, path_handle(path), kFile, __LINE__, "PMCM_Stop( p_module[ path ].handle )");
    return r;
  }
  // Changed only after PMCM_Stop has succeeded; after a failure the old value stays.
  p_module[path].running = 0;
  return 0;
}

int32_t pmcm_agent_start(int32_t path) {
  if (!valid_path(path)) return kBadPath;
  int32_t r = PMCM_Start(p_module[path].handle);
  if (r != 0) {
    qe_report_error(r, path_handle(path), kFile, __LINE__, "PMCM_Start( p_module[ path ].handle )");
    return r;
  }
  // Set before the refresh: if only the refresh fails, the caller gets its error although the
  // instance has been started.
  p_module[path].running = 1;
  r = PMCM_Refresh();
  if (r != 0) qe_report_error(r, path_handle(path), kFile, __LINE__, "PMCM_Refresh()");
  return r;
}

int32_t pmcm_agent_register_surface(int32_t path, PmcmSurface* surface) {
  if (!valid_path(path)) return kBadPath;
  const int32_t r = PMCM_SetRendSurface(p_module[path].handle, surface, 0);
  if (r != 0)
    qe_report_error(r, path_handle(path), kFile, __LINE__,
                    "PMCM_SetRendSurface( p_module[ path ].handle , pSurface , 0 )");
  return r;
}

int32_t pmcm_agent_lock_comp_env(int32_t path, int32_t lock) {
  if (!valid_path(path)) return kBadPath;
  const int32_t r = PMCM_LockCompEnv(p_module[path].handle, static_cast<uint32_t>(lock));
  if (r != 0)
    qe_report_error(r, path_handle(path), kFile, __LINE__, "PMCM_LockCompEnv( p_module[ path ].handle , Lock )");
  return r;
}

// A pair of calls around drawing. Locking with 1 records the surface's visibility and then locks.
// The later call with another value compares that record with the surface, unlocks, and starts
// composition if something changed.
int32_t pmcm_agent_lock_surface(int32_t path, PmcmSurface* surface, int32_t lock) {
  if (!valid_path(path)) return kBadPath;
  if (!surface) return ACE_ERROR_NULL_POINTER;
  const uint32_t handle = p_module[path].handle;
  int32_t r = 0;
  if (lock == 1) {
    // Recorded before the lock is taken, so a change that the caller makes to surface->visible
    // while holding it can be told at the unlock.
    r = PMCM_SetSurfaceVisibleState(handle, surface->index, surface->visible);
    if (r != 0) {
      qe_report_error(r, path_handle(path), kFile, __LINE__,
                      "PMCM_SetSurfaceVisibleState(p_module[ path ].handle,pSurface->index,pSurface->visible)");
      return r;
    }
    r = PMCM_LockRendSurface(handle, surface, 1);
    if (r != 0)
      qe_report_error(r, path_handle(path), kFile, __LINE__,
                      "PMCM_LockRendSurface( p_module[ path ].handle , pSurface , Lock )");
    return r;
  }
  uint32_t held = 0;
  // Only 1 locks; any other value of lock comes here and is passed on as it is.
  r = PMCM_GetSurfaceVisibleState(handle, surface->index, &held);
  if (r != 0) {
    qe_report_error(r, path_handle(path), kFile, __LINE__,
                    "PMCM_GetSurfaceVisibleState(p_module[ path ].handle,pSurface->index,&SurfaceVisibleFlag)");
    return r;
  }
  r = PMCM_LockRendSurface(handle, surface, static_cast<uint32_t>(lock));
  if (r != 0) {
    qe_report_error(r, path_handle(path), kFile, __LINE__,
                    "PMCM_LockRendSurface( p_module[ path ].handle , pSurface , Lock )");
    return r;
  }
  // Starting also refreshes the output, so it is done only when needed. Recorded 0 and now visible
  // 1 starts the path; recorded 1, still 1 and not dirty returns 0 and leaves the screen alone.
  if (surface->visible != held || surface->dirty) return pmcm_agent_start(path);
  return 0;
}

int32_t pmcm_agent_scroll_text(int32_t path, uint32_t mode, const char* text) {
  if (!valid_path(path)) return kBadPath;
  const int32_t r = PMCM_Scroll(p_module[path].handle, mode, text);
  if (r != 0)
    qe_report_error(r, path_handle(path), kFile, __LINE__, "PMCM_Scroll( p_module[ path ].handle, scroll, text )");
  return r;
}

int32_t pmcm_agent_reset(int32_t path, uint32_t aspect_ratio) {
  if (!valid_path(path)) return kBadPath;
  const int32_t r = PMCM_Reset(p_module[path].handle, aspect_ratio);
  if (r != 0)
    qe_report_error(r, path_handle(path), kFile, __LINE__,
                    "PMCM_Reset( p_module[ path ].handle, videoOutputAspectRatio )");
  return r;
}

int32_t pmcm_agent_set_pip_position(int32_t path, uint32_t position) {
  if (!valid_path(path)) return kBadPath;
  HWL_RECT pip{};
  // Asked anew on each call, so the instance gets the current destination window and not the
  // rectangle it was created with.
  int32_t r = streaming_agent_get_destination_window(1, 1, &pip);
  if (r != 0) {
    qe_report_error(r, path_handle(path), kFile, __LINE__,
                    "streaming_agent_get_destination_window( 1, 1, &pipDisplayRect )");
    return r;
  }
  r = PMCM_SetPIPposition(p_module[path].handle, position, pip);
  if (r != 0) {
    qe_report_error(r, path_handle(path), kFile, __LINE__,
                    "PMCM_SetPIPposition( p_module[ path ].handle, PipPosition, pipDisplayRect )");
  }
  return r;
}

// The position is set first, with position 0, both when showing and when hiding. That call also
// checks the path: for path 5 it answers 32, and the return below keeps p_module from being
// indexed with it.
int32_t pmcm_agent_set_pip(int32_t path, int32_t shown) {
  int32_t r = pmcm_agent_set_pip_position(path, 0);
  if (r != 0) return r;
  r = PMCM_SetPIP(p_module[path].handle, static_cast<uint32_t>(shown));
  if (r != 0)
    qe_report_error(r, path_handle(path), kFile, __LINE__,
                    "PMCM_SetPIP( p_module[ path ].handle, isSecondaryWindowSet )");
  return r;
}

// Searches the whole table, whatever the profile's number of paths. The caller may pass a null
// path just to ask whether the handle is known; on failure *path is left as it was.
int32_t pmcm_agent_handle_to_path(uint32_t handle, int32_t* path) {
  for (int32_t i = 0; i < APP_PATHS; ++i) {
    if (p_module[i].handle == handle) {
      if (path) *path = i;
      return 0;
    }
  }
  return ACE_ERROR_BAD_HANDLE;
}

// An invalid path answers 0 here, not kBadPath, because the result is itself a handle.
uint32_t pmcm_agent_get_handle(int32_t path) { return valid_path(path) ? p_module[path].handle : 0; }
