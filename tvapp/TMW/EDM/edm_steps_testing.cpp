// The event database's stores as the PSIP service's tests see them:
// link-time stand-ins (wrapped on the test binaries that link this file),
// each recording its call in the journal of empty steps with the record's
// channel, start, source and key words, and freeing the record it owns.
// The database itself is tested in edm_store_test.cpp.
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/chiplib/os/os_memory.h"

VYR_STANDIN(int32_t, EDM_StoreEventInfo, (uint32_t handle, uint32_t size, EDM_EVENT* event)) {
  if (!event) return steps::step("EDM_StoreEventInfo", handle, size, 0);
  const int32_t r = steps::step("EDM_StoreEventInfo", handle, size, event->major, event->minor, event->start_time,
                                event->duration, event->source_id, event->event_key, event->flags);
  VyrCore_MemFree(event);
  return r;
}

VYR_STANDIN(int32_t, EDM_StoreExtendedInfo, (uint32_t handle, uint32_t size, EDM_EXTENDED_TEXT* text)) {
  if (!text) return steps::step("EDM_StoreExtendedInfo", handle, size, 0);
  const int32_t r = steps::step("EDM_StoreExtendedInfo", handle, size, text->major, text->minor, text->source_id,
                                text->event_key, text->channel_text);
  VyrCore_MemFree(text);
  return r;
}

VYR_STANDIN(int32_t, EDM_UpdateCcServices, (uint32_t handle, EDM_CC_SERVICES* services, uint32_t size)) {
  const int32_t r = services ? steps::step("EDM_UpdateCcServices", handle, size, services->transaction, services->major,
                                           services->minor, services->count)
                             : steps::step("EDM_UpdateCcServices", handle, size);
  if (services) VyrCore_MemFree(services);
  return r;
}

VYR_STANDIN(int32_t, EDM_UpdateCurrentEventRatings, (uint32_t handle, EDM_RATINGS* ratings, uint32_t size)) {
  const int32_t r = ratings ? steps::step("EDM_UpdateCurrentEventRatings", handle, size, ratings->transaction,
                                          ratings->major, ratings->minor, ratings->count)
                            : steps::step("EDM_UpdateCurrentEventRatings", handle, size);
  if (ratings) VyrCore_MemFree(ratings);
  return r;
}

VYR_STANDIN(int32_t, EDM_ClearDatabase_SingleInstance, (uint32_t handle)) {
  return steps::step("EDM_ClearDatabase_SingleInstance", handle);
}
