// The media agent's entries as the middleware's tests see them: recorded
// steps (the journal's), as they were before the agent was built, so that
// those tests start no scan thread or render worker and describe the calls
// the middleware makes. Each stand-in records its call, clears the
// out-records it is given and answers (and fills) what a test scripts, else 0.
#include "tvapp/TMW/QE/agents/media/ddm_agent_steps_testing.h"

#include <mutex>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"

using steps::clear_outputs;
using steps::step;

// The macro takes the return type, the name and the parameter list. The list keeps its own
// parentheses so that its commas do not split it into further macro arguments, and an entry
// without parameters still passes an empty pair.
VYR_STANDIN(int32_t, ddm_agent_init, (uint32_t handle)) { return steps::step("ddm_agent_init", handle); }
VYR_STANDIN(int32_t, ddm_agent_terminate, ()) { return steps::step("ddm_agent_terminate"); }
VYR_STANDIN(int32_t, ddm_agent_start_scan, (uint32_t media_types)) { return steps::step("ddm_agent_start_scan", media_types); }
// Nothing links this to ddm_agent_start_scan: starting a scan does not change the answer, which
// stays 0 until a test scripts another.
VYR_STANDIN(int32_t, ddm_agent_is_scan_complete, ()) { return steps::step("ddm_agent_is_scan_complete"); }

// ---- Start and end ----------------------------------------------------------------

VYR_STANDIN(int32_t, ddm_agent_render_init, (uint32_t handle)) {
  return step("ddm_agent_render_init", handle);
}
VYR_STANDIN(int32_t, ddm_agent_render_terminate, ()) { return step("ddm_agent_render_terminate"); }
// The entry is void, so the answer step gives is dropped and scripting one has no effect on the
// caller.
VYR_STANDIN(void, ddm_agent_mark_display_changed, ()) { step("ddm_agent_mark_display_changed"); }
// This does not look at earlier ddm_agent_mark_display_changed calls. A test that wants a change
// reported must script the answer itself.
VYR_STANDIN(int32_t, ddm_agent_take_display_changed, ()) { return step("ddm_agent_take_display_changed"); }

// ---- Media and the key-activity word --------------------------------------------------

VYR_STANDIN(void, ddm_agent_set_key_activity, (uint32_t value)) {
  // Unlike most entries here, this one has a real effect: code that reads ddm_key_activity
  // directly sees the new value. It is stored before the step is recorded, so once the step shows
  // in the journal the word is already set.
  ddm_key_activity.store(value);
  step("ddm_agent_set_key_activity", value);
}

namespace {

// The last media event's record, with the flag and the data guarded by one lock so that a reader
// never sees the flag of one event with the data of another. The flag is separate because an
// all-zero record could also be a real payload.
struct LastMedia {
  std::mutex lock;
  bool given = false;
  BcmMediaStatusInfo record{};
};

// The object is created on first use, which the language makes thread-safe for a local static, and
// is never deleted. A thread still running while the process exits can therefore keep using the
// lock and the record.
LastMedia& last_media() {
  static LastMedia* m = new LastMedia;  // lives as long as the process
  return *m;
}

}  // namespace

// Copies the kept record out under the lock and tells whether there is one. With none kept, the
// caller's record is left untouched, so the result must be checked first; a null pointer just asks
// the question.
bool ddm_agent_steps_last_media_record(BcmMediaStatusInfo* record) {
  LastMedia& m = last_media();
  std::lock_guard<std::mutex> g(m.lock);
  if (m.given && record) *record = m.record;
  return m.given;
}

// Forgets the media record and zeroes the key-activity word, but leaves the journal and its
// scripted answers alone; a test that wants a clean start also calls steps::clear().
void ddm_agent_steps_reset() {
  {
    // The inner block limits the lock to the media record. The key-activity word is stored after
    // its release, so the two resets are not one atomic step, and a test should have no other
    // thread calling entries meanwhile.
    LastMedia& m = last_media();
    std::lock_guard<std::mutex> g(m.lock);
    m.given = false;
    m.record = {};
  }
  ddm_key_activity.store(0);
}

VYR_STANDIN(int32_t, ddm_agent_media_changed, (const BcmMediaStatusInfo* record)) {
  // Starts as zeros, so a null event still records three words, 0, 0, 0. The copy is taken before
  // the lock, and both the kept record and the journal words come from it, so they cannot
  // disagree.
  BcmMediaStatusInfo copy{};
  if (record) copy = *record;
  {
    // The block ends before step is called, so the journal is never entered with this lock held.
    LastMedia& m = last_media();
    std::lock_guard<std::mutex> g(m.lock);
    // A null event clears the flag, so it also discards the record of the event before it.
    m.given = record != nullptr;
    m.record = copy;
  }
  // The three words go to the journal, the mount point stays in the copy.
  return step("ddm_agent_media_changed", copy.mediaType, copy.mediaId, copy.status);
}

VYR_STANDIN(int32_t, ddm_agent_get_active_media_selector, (int32_t* selector)) {
  // Clearing comes before the step, here and in the other getters, because the step may fill the
  // output with what a test scripted; the other way round, the clear would wipe that value. An
  // unscripted call leaves the output at zero, not at the caller's old content.
  clear_outputs(selector);
  // The pointer itself is recorded as a word, so a test can check which variable the caller
  // passed, as the table test does with W(&o.i1).
  return step("ddm_agent_get_active_media_selector", selector);
}
VYR_STANDIN(int32_t, ddm_agent_get_active_media_id, (int32_t* media_id)) {
  clear_outputs(media_id);
  return step("ddm_agent_get_active_media_id", media_id);
}
VYR_STANDIN(int32_t, ddm_agent_is_media_present, (int32_t* count)) {
  clear_outputs(count);
  return step("ddm_agent_is_media_present", count);
}
VYR_STANDIN(int32_t, ddm_agent_is_scanning, ()) { return step("ddm_agent_is_scanning"); }
VYR_STANDIN(int32_t, ddm_agent_display_list, ()) { return step("ddm_agent_display_list"); }

// ---- Scan and directories ------------------------------------------------------------------

VYR_STANDIN(int32_t, ddm_agent_set_photo_directory, (int32_t selector, const char* directory, int32_t recursive)) {
  // The directory goes to the journal as a single word, the one a test compares with W(path).
  // Nothing is remembered for ddm_agent_get_photo_directory, which does not return what was set
  // here.
  return step("ddm_agent_set_photo_directory", selector, directory, recursive);
}
VYR_STANDIN(int32_t, ddm_agent_set_mp3_directory, (int32_t selector, const char* directory, int32_t recursive)) {
  return step("ddm_agent_set_mp3_directory", selector, directory, recursive);
}
// The directory buffer is the caller's; cleared, it holds the empty text.
VYR_STANDIN(int32_t, ddm_agent_get_photo_directory, (int32_t* selector, char* directory, int32_t* recursive)) {
  // One call clears all three outputs, though in different ways: the two integers become 0, while
  // only the first byte of the text buffer is zeroed, since its size is not known here. The rest
  // of the buffer keeps its old bytes.
  clear_outputs(selector, directory, recursive);
  return step("ddm_agent_get_photo_directory", selector, directory, recursive);
}
VYR_STANDIN(int32_t, ddm_agent_get_mp3_directory, (int32_t* selector, char* directory, int32_t* recursive)) {
  clear_outputs(selector, directory, recursive);
  return step("ddm_agent_get_mp3_directory", selector, directory, recursive);
}

VYR_STANDIN(int32_t, ddm_agent_get_num_directories, (uint32_t list, int32_t* count)) {
  clear_outputs(count);
  return step("ddm_agent_get_num_directories", list, count);
}
VYR_STANDIN(int32_t, ddm_agent_get_directory_info, (uint32_t list, int32_t id, DdmDirRecord* record)) {
  // The output is a typed record, so the clear covers its full size, unlike the bare text buffer
  // above.
  clear_outputs(record);
  return step("ddm_agent_get_directory_info", list, id, record);
}
VYR_STANDIN(int32_t, ddm_agent_get_next_directory,
            (uint32_t list, int32_t id, int32_t* next, uint32_t unused1, uint32_t unused2)) {
  clear_outputs(next);
  // The two words named unused are still recorded, so a test can tell what the caller put there;
  // the table test passes 7 and 8 and expects both back.
  return step("ddm_agent_get_next_directory", list, id, next, unused1, unused2);
}
VYR_STANDIN(int32_t, ddm_agent_get_prev_directory,
            (uint32_t list, int32_t id, int32_t* prev, uint32_t unused1, uint32_t unused2)) {
  clear_outputs(prev);
  return step("ddm_agent_get_prev_directory", list, id, prev, unused1, unused2);
}
VYR_STANDIN(int32_t, ddm_agent_set_directory_order, (uint32_t list, uint32_t order)) {
  return step("ddm_agent_set_directory_order", list, order);
}

// ---- Photo and music lists ------------------------------------------------------------------

VYR_STANDIN(int32_t, ddm_agent_get_num_photos, (int32_t* count)) {
  clear_outputs(count);
  return step("ddm_agent_get_num_photos", count);
}
VYR_STANDIN(int32_t, ddm_agent_get_num_mp3s, (int32_t* count)) {
  clear_outputs(count);
  return step("ddm_agent_get_num_mp3s", count);
}
VYR_STANDIN(int32_t, ddm_agent_get_photo_info, (int32_t id, DdmPhotoRecord* record)) {
  clear_outputs(record);
  return step("ddm_agent_get_photo_info", id, record);
}
VYR_STANDIN(int32_t, ddm_agent_get_mp3_info, (int32_t id, DdmMp3Record* record)) {
  clear_outputs(record);
  return step("ddm_agent_get_mp3_info", id, record);
}

VYR_STANDIN(int32_t, ddm_agent_get_next_photo,
            (int32_t id, int32_t* next, uint32_t flags, uint32_t filter, uint32_t mode, uint32_t wrap)) {
  // The id is not interpreted: -1 is recorded like any other value, and no list is walked. To step
  // through items, a test has to script both the answer and the id that lands in next.
  clear_outputs(next);
  return step("ddm_agent_get_next_photo", id, next, flags, filter, mode, wrap);
}
VYR_STANDIN(int32_t, ddm_agent_get_prev_photo,
            (int32_t id, int32_t* prev, uint32_t flags, uint32_t filter, uint32_t mode, uint32_t wrap)) {
  clear_outputs(prev);
  return step("ddm_agent_get_prev_photo", id, prev, flags, filter, mode, wrap);
}
VYR_STANDIN(int32_t, ddm_agent_get_next_mp3,
            (int32_t id, int32_t* next, uint32_t flags, uint32_t filter, uint32_t mode, uint32_t wrap)) {
  clear_outputs(next);
  return step("ddm_agent_get_next_mp3", id, next, flags, filter, mode, wrap);
}
VYR_STANDIN(int32_t, ddm_agent_get_prev_mp3,
            (int32_t id, int32_t* prev, uint32_t flags, uint32_t filter, uint32_t mode, uint32_t wrap)) {
  clear_outputs(prev);
  return step("ddm_agent_get_prev_mp3", id, prev, flags, filter, mode, wrap);
}

// Orders and shuffles are only recorded; they do not influence what the next and previous entries
// give.
VYR_STANDIN(int32_t, ddm_agent_set_photo_order, (uint32_t order)) { return step("ddm_agent_set_photo_order", order); }
VYR_STANDIN(int32_t, ddm_agent_set_mp3_order, (uint32_t order)) { return step("ddm_agent_set_mp3_order", order); }
VYR_STANDIN(int32_t, ddm_agent_shuffle_photos, ()) { return step("ddm_agent_shuffle_photos"); }
VYR_STANDIN(int32_t, ddm_agent_shuffle_mp3s, ()) { return step("ddm_agent_shuffle_mp3s"); }

VYR_STANDIN(int32_t, ddm_agent_set_slideshow_membership, (int32_t id, int32_t member)) {
  // The member value is not stored. After a set of id 7 to 1, an unscripted
  // ddm_agent_get_slideshow_membership for 7 still gives 0, and the mp3 pair below behaves the
  // same way.
  return step("ddm_agent_set_slideshow_membership", id, member);
}
VYR_STANDIN(int32_t, ddm_agent_get_slideshow_membership, (int32_t id, int32_t* member)) {
  clear_outputs(member);
  return step("ddm_agent_get_slideshow_membership", id, member);
}
VYR_STANDIN(int32_t, ddm_agent_set_mp3_membership, (int32_t id, int32_t member)) {
  return step("ddm_agent_set_mp3_membership", id, member);
}
VYR_STANDIN(int32_t, ddm_agent_get_mp3_membership, (int32_t id, int32_t* member)) {
  clear_outputs(member);
  return step("ddm_agent_get_mp3_membership", id, member);
}

VYR_STANDIN(int32_t, ddm_agent_get_zoom_pan_settings, (int32_t id, uint8_t* zoom, int16_t* pan_x, int16_t* pan_y)) {
  // The outputs differ in width, one byte for the zoom and two for each pan value, and the clear
  // follows each pointer's type so that neighbouring memory is left alone.
  clear_outputs(zoom, pan_x, pan_y);
  return step("ddm_agent_get_zoom_pan_settings", id, zoom, pan_x, pan_y);
}
VYR_STANDIN(int32_t, ddm_agent_get_photo_details, (int32_t id, PhotoDetails* details)) {
  clear_outputs(details);
  return step("ddm_agent_get_photo_details", id, details);
}

// ---- Rendering -----------------------------------------------------------------------------

VYR_STANDIN(int32_t, ddm_agent_set_render_path, (int32_t path)) {
  return step("ddm_agent_set_render_path", path);
}
VYR_STANDIN(int32_t, ddm_agent_render_photo, (int32_t path, int32_t id)) { return step("ddm_agent_render_photo", path, id); }
VYR_STANDIN(int32_t, ddm_agent_render_photo_in_window, (int32_t path, int32_t id, uint32_t parameter)) {
  return step("ddm_agent_render_photo_in_window", path, id, parameter);
}
VYR_STANDIN(int32_t, ddm_agent_zoom_photo, (int32_t path, int32_t id, uint32_t zoom, int32_t pan_x, int32_t pan_y)) {
  // The pan offsets are signed and passed on unchanged, with no clamping; the table test records
  // -40 and 25.
  return step("ddm_agent_zoom_photo", path, id, zoom, pan_x, pan_y);
}
VYR_STANDIN(int32_t, ddm_agent_pan_photo, (int32_t path, int32_t id, uint32_t direction)) {
  return step("ddm_agent_pan_photo", path, id, direction);
}
VYR_STANDIN(int32_t, ddm_agent_stop_render_photo, ()) { return step("ddm_agent_stop_render_photo"); }
VYR_STANDIN(int32_t, ddm_agent_query_decode_progress, (int32_t id, uint32_t* percent)) {
  clear_outputs(percent);
  return step("ddm_agent_query_decode_progress", id, percent);
}
VYR_STANDIN(int32_t, ddm_agent_query_pan_directions, (int32_t id, uint8_t* directions)) {
  // Only one byte is cleared here, against the four of the percent above.
  clear_outputs(directions);
  return step("ddm_agent_query_pan_directions", id, directions);
}
VYR_STANDIN(int32_t, ddm_agent_set_photo_transition, (uint32_t effect)) { return step("ddm_agent_set_photo_transition", effect); }
VYR_STANDIN(int32_t, ddm_agent_reset_imaging, ()) { return step("ddm_agent_reset_imaging"); }
VYR_STANDIN(int32_t, ddm_agent_set_mp3_playing, (int32_t playing)) { return step("ddm_agent_set_mp3_playing", playing); }

VYR_STANDIN(
    int32_t, ddm_agent_set_thumbnail_grid,
    (int32_t path, uint32_t rows, uint32_t columns, uint32_t first_left, uint32_t first_top, uint32_t first_right,
     uint32_t first_bottom, uint32_t second_left, uint32_t second_top, uint32_t second_right, uint32_t second_bottom,
     uint32_t width, uint32_t height, uint32_t gap_x, uint32_t gap_y)) {
  // Fifteen words are recorded, the path and fourteen grid values, in parameter order. With so
  // many values of the same type the compiler will not notice two swapped ones; the distinct
  // numbers in the table test catch most such slips.
  return step("ddm_agent_set_thumbnail_grid", path, rows, columns, first_left, first_top, first_right, first_bottom,
              second_left, second_top, second_right, second_bottom, width, height, gap_x, gap_y);
}
VYR_STANDIN(
    int32_t, ddm_agent_get_thumbnail_grid,
    (uint32_t grid, uint32_t* rows, uint32_t* columns, uint32_t* first_left, uint32_t* first_top, uint32_t* first_right,
     uint32_t* first_bottom, uint32_t* second_left, uint32_t* second_top, uint32_t* second_right,
     uint32_t* second_bottom, uint32_t* width, uint32_t* height, uint32_t* gap_x, uint32_t* gap_y)) {
  // All fourteen outputs are cleared, so a grid set earlier through ddm_agent_set_thumbnail_grid
  // does not come back here; a test that needs one scripts it.
  clear_outputs(rows, columns, first_left, first_top, first_right, first_bottom, second_left, second_top, second_right,
                second_bottom, width, height, gap_x, gap_y);
  // The grid number comes first and the pointers follow in the same order as the values of the set
  // entry, so the words of both calls line up by position.
  return step("ddm_agent_get_thumbnail_grid", grid, rows, columns, first_left, first_top, first_right, first_bottom,
              second_left, second_top, second_right, second_bottom, width, height, gap_x, gap_y);
}
VYR_STANDIN(int32_t, ddm_agent_render_thumbnail,
            (uint32_t grid, uint32_t row, uint32_t column, int32_t id, uint32_t turn)) {
  return step("ddm_agent_render_thumbnail", grid, row, column, id, turn);
}
VYR_STANDIN(int32_t, ddm_agent_render_mp3_picture,
            (int32_t id, int32_t top, int32_t left, uint32_t width, uint32_t height)) {
  // Top comes before left: the table test's 100, 200 means 100 down and 200 across, followed by
  // width and height.
  return step("ddm_agent_render_mp3_picture", id, top, left, width, height);
}
