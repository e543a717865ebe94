// The media agent's context and its file scan: the record that says which
// medium (or the internal storage) is active and what to scan, the lists it
// creates and deletes for the active medium, and the scan thread that walks
// the medium for photos, music files and directories into the media
// database and reports progress and completion to the GUI (middleware
// events 46 to 50).
//
// Paths are built to the path limit (PATH_MAX); an entry whose path does not
// fit is skipped, and a walk goes at most kDdmScanDepth folders deep, so a
// link that loops on the internal storage ends the walk; it examines at most
// kDdmScanLinkedEntries entries through links, so several loops end it too.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>

#include "tvapp/TMW/ace/ace_mutex.h"
#include "tvapp/chiplib/os/os_thread.h"
#include "tvapp/media/imaging/ddm_photo_record.h"

inline constexpr int32_t kDdmDirectoryBytes = 256;
inline constexpr int32_t kDdmMaxPhotos = 3000;
inline constexpr int32_t kDdmMaxMp3s = 3000;
inline constexpr uint32_t kDdmMaxFileSize = 52428800;  // 50 MiB
inline constexpr uint32_t kDdmMaxNameLength = 255;
inline constexpr int32_t kDdmPathBytes = PATH_MAX;
inline constexpr int32_t kDdmScanDepth = 32;  // folders below the scan path
// Entries a scan examines in folders entered through symbolic links (and
// below them), in all: with several looping links in one folder the depth
// bound alone would not end a walk.
inline constexpr int32_t kDdmScanLinkedEntries = 4096;
inline constexpr const char* kDdmInternalStorage = "/mnt/nvram";

// Scan commands.
enum : int32_t { DDM_SCAN_RUN = 0, DDM_SCAN_END_THREAD = 1, DDM_SCAN_STOP = 2 };
// Media-type bits of a scan.
enum : uint32_t { DDM_SCAN_PHOTOS = 1, DDM_SCAN_MP3S = 2 };
// Results of the walk and the scan beside the database's.
enum : int32_t {
  DDM_SCAN_CLOSE_FAILED = 102,
  DDM_SCAN_OPEN_FAILED = 103,
  DDM_SCAN_NOT_A_DIRECTORY = 105,
  DDM_SCAN_STAT_FAILED = 106,
  DDM_SCAN_STOPPED = 107,
  DDM_SCAN_LISTS_FULL = 112,
};

struct DdmAgentContext {
  int32_t module_word;  // 18, written by the database's start
  VyrCore_TaskId scan_thread;
  ACE_MUTEX mutex;
  int32_t command;  // DDM_SCAN_*
  uint32_t scan_event;
  char directory[kDdmDirectoryBytes];  // relative to the medium's root, begins with "/"
  int32_t selector;                    // -1 the internal storage, else the USB medium below
  uint32_t recursive;
  uint32_t scan_complete;  // 1 once a walk of the current medium ran to its end
  int32_t media_id;
  int32_t media_type;
  char mount_point[80];
  uint32_t media_mask;  // DDM_SCAN_PHOTOS | DDM_SCAN_MP3S
};

// The agent-wide counters and flags of the lists and the scan.
struct DdmScanCounters {
  int32_t files_examined;
  int32_t next_photo_id;
  int32_t photo_count;
  int32_t photo_full;
  int32_t next_mp3_id;
  int32_t mp3_count;
  int32_t mp3_full;
  int32_t slideshow_count;
  int32_t playlist_count;
  int32_t last_slideshow_id;  // 3000 at the start
  int32_t last_playlist_id;
  int32_t next_photo_dir_id;
  int32_t photo_dir_count;
  int32_t next_mp3_dir_id;
  int32_t mp3_dir_count;
  int32_t deferred_deletion;
  uint32_t path;  // the agent's viewing path, given at start
  // Set (under the mutex) when the medium a walk runs on stops being the
  // active one (pulled, or the internal storage left for a stick), before
  // that is posted; cleared when the scan thread takes its next request.
  // The walk then posts nothing more: the GUI hears of no medium after its
  // removal.
  uint32_t walk_abandoned;
};

// The one context and the counters (fields of the context under its mutex).
DdmAgentContext& ddm_agent_context();
DdmScanCounters& ddm_scan_counters();

// 1 once the walk of the current medium has ended (under the mutex).
int32_t ddm_agent_is_scan_complete();

// Waits until the scan thread is not walking a medium (a stop request ends
// its walk at the next file); the lists it appends to may then go. Call it
// without the agent mutex.
void ddm_agent_wait_walk_stopped();

// Source kind 1 the USB medium with its media id, 2 the internal storage (-1).
int32_t ddm_create_media_list(int32_t source_kind, int32_t media_id);
int32_t ddm_delete_media_list(int32_t source_kind);
// The imaging engine's probe of the record's file: 0, 101 the file could
// not be opened, others not a usable picture.
int32_t ddm_probe_photo(DdmPhotoRecord* record);

// The scan thread's body (argument: the context) and its parts: one request
// of the context's command as the thread serves it once woken (the lists
// prepared, then the scan; false for the thread's end), the scan of the
// context's directory on the active medium, and the walk of one folder.
void ScanForFilesThread(void* context);
bool ddm_scan_serve(DdmAgentContext* c);
int32_t ddm_scan_media();
int32_t ddm_scan_directory(uint32_t recursive, const char* directory);

// Host: ends the scan thread (command 1), waits for it and releases the
// agent's mutex and event, so that a test can start the agent again.
void ddm_agent_HostEnd();
