// The decoding engine's entry points: host commands, the periodic service
// and the component/VGA module's alignment coefficients, routed by the
// context's module.
#include "tvapp/chiplib/avdc/vdec/vdec_engine.h"

namespace vdec {

// The null test must come first, since the switch reads the context's module. Only the VDEC path
// receives caller_data; the component/VGA dispatcher has no parameter for it.
uint32_t HfwEngine_HostCommand(HfwVdecContext* context, HfwVdecHostCmd* frame, void* caller_data) {
  if (!context || !frame) return HFW_VDEC_ERR_NULL;
  switch (context->module) {
    case kHfwEngineModuleVdec: return HfwVdec_HostCommand(context, frame, caller_data);
    case kHfwEngineModuleYprpb: return HfwYprpb_HostCommand(context, frame);
    default: return HFW_VDEC_ERR_NOT_APPLICABLE;
  }
}

// The third argument is unnamed and dropped: the VDEC service gets a literal 0 in its place. The
// component/VGA service receives neither that word nor extra.
uint32_t HfwEngine_ProcessService(HfwVdecContext* context, uint32_t time_ms, uint32_t, uint32_t extra) {
  if (!context) return HFW_VDEC_ERR_NULL;
  switch (context->module) {
    case kHfwEngineModuleVdec: return HfwVdec_ProcessService(context, time_ms, 0, extra);
    case kHfwEngineModuleYprpb: return HfwYprpb_ProcessService(context, time_ms);
    default: return 0;  // nothing to report
  }
}

// A null pointer is reported before a wrong module, so null values with module 0 answer
// HFW_VDEC_ERR_NULL. The set and count go on unchecked.
uint32_t HfwEngine_SetAlignCoef(HfwVdecContext* context, uint32_t set, uint16_t* values, uint32_t count) {
  if (!context || !values) return HFW_VDEC_ERR_NULL;
  if (context->module != kHfwEngineModuleYprpb) return HFW_VDEC_ERR_NOT_APPLICABLE;
  return HfwYprpb_SetAlignCoef(context, set, values, count);
}

// Same order of tests as the setter.
uint32_t HfwEngine_GetAlignCoef(HfwVdecContext* context, uint32_t set, uint16_t* values, uint32_t count) {
  if (!context || !values) return HFW_VDEC_ERR_NULL;
  if (context->module != kHfwEngineModuleYprpb) return HFW_VDEC_ERR_NOT_APPLICABLE;
  return HfwYprpb_GetAlignCoef(context, set, values, count);
}

}  // namespace vdec
