// The photo probe stand-in of the media scan's tests and benchmark (see
// ddm_probe_testing.h).
#include "tvapp/TMW/QE/agents/media/ddm_probe_testing.h"

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent_context.h"
#include "tvapp/media/imaging/img_engine.h"
#include "tvapp/media/imaging/img_decode.h"
#include "tvapp/media/imaging/img_reader.h"
#include "tvapp/media/imaging/img_status.h"

namespace ddmtest {

std::atomic<int> g_probes{0};
void (*g_before_probe)(int number) = nullptr;

}  // namespace ddmtest

// The source the scan gives the engine, and its end, recorded as steps for
// the tests to read, then passed on.
VYR_STANDIN(int, img_set_source, (int32_t kind, int32_t medium_id)) {
  steps::step("img_set_source", kind, medium_id);
  return VYR_REAL(img_set_source)(kind, medium_id);
}
VYR_STANDIN(int, img_terminate, (int32_t kind)) {
  steps::step("img_terminate", kind);
  return VYR_REAL(img_terminate)(kind);
}

VYR_STANDIN(int, img_get_photo_info, (DdmPhotoRecord* record, PhotoDetails* details, int32_t offset)) {
  const int number = ++ddmtest::g_probes;
  if (ddmtest::g_before_probe) ddmtest::g_before_probe(number);
  const DdmAgentContext& c = ddm_agent_context();
  FileReader* reader = nullptr;
  if (reader_create(c.selector == -1 ? kReaderPlain : kReaderRemovable, c.media_id, &reader) != IMG_SUCCESS) return 96;
  int32_t result = 0;
  const int opened = reader_open(record->path, reader, offset);
  if (opened == IMG_FILE_OPEN_FAILED) {
    result = 101;  // the file could not be opened: the medium went away
  } else if (opened != IMG_SUCCESS) {
    result = 96;
  } else {
    const int st = probe_header(reader, record, details, offset);
    result = st == IMG_SUCCESS ? 0 : st == IMG_UNSUPPORTED_FORMAT ? 98 : 96;
    if (result == 0) record->thumb_orientation = record->photo_orientation ? record->photo_orientation : 1;
  }
  reader_close(reader);
  reader_destroy(reader);
  return result;
}

// The renderer's side of the lists (its path and the engine's start, a
// stopped render, the engine's forgetting) as recorded steps: the scan's
// tests and benchmark have no media window for the engine's pool. The list
// dump runs as it is, recorded too.
VYR_STANDIN(int32_t, ddm_agent_set_render_path, (int32_t path)) {
  return steps::step("ddm_agent_set_render_path", path);
}
VYR_STANDIN(int32_t, ddm_agent_stop_render_photo, ()) { return steps::step("ddm_agent_stop_render_photo"); }
VYR_STANDIN(int32_t, ddm_agent_reset_imaging, ()) { return steps::step("ddm_agent_reset_imaging"); }
VYR_STANDIN(int32_t, ddm_agent_display_list, ()) {
  steps::step("ddm_agent_display_list");
  return VYR_REAL(ddm_agent_display_list)();
}
