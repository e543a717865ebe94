// The board API's entries of board events and factory replies.
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/input/bcm_event.h"
#include "tvapp/BCM/console/bcm_factory.h"

// Passes event subscriptions to the board's event table and factory replies to the factory
// console, handing each callee's result back unchanged; the two subscription entries also leave an
// entry trace.
int32_t BCM_SubscribeEvent(uint32_t id, BcmEventCallback callback, void* cookie) {
  BCM_ENTRY_TRACE();
  return bcm_event_Subscribe(id, callback, cookie);
}

int32_t BCM_UnsubscribeEvent(uint32_t id, BcmEventCallback callback) {
  BCM_ENTRY_TRACE();
  return bcm_event_Unsubscribe(id, callback);
}

int32_t BCM_FactoryReply(uint32_t origin, const BcmFactoryCommand* record, uint32_t success, uint32_t other) {
  return bcm_factory_Reply(origin, record, success, other);
}
