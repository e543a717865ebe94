// The component/VGA decoding module's entries. The host-command, service
// and alignment-coefficient entries are reached through the decoding
// engine's entry points with the context's module 1 (vdec_engine.h, where
// they are declared); the tuning entries are called by the analogue
// decoder's tuning calls for a component/VGA instance.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/avdc/vdec/vdec_engine.h"
#include "tvapp/chiplib/avdc/yprpb/yprpb_types.h"

// A tuning message (the layout is in yprpb_tune.cpp): writes items
// (operation 0) or reads one item into the reply (operation 1). The reply
// buffer holds kYprpbTuneMaxBytes. Answers 0; 3 for a null argument; 1 when
// the module is not opened; 6 for a malformed message or a refused item
// (items before it stay applied); 7 for operations 2 and 3.
uint32_t HfwYprpb_Tune(vdec::HfwVdecContext* context, const void* request, void* reply);
inline constexpr uint32_t kYprpbTuneMaxBytes = 8 + 12 + 1290 * 2;

// Keeps the two values: 3 for a null context or a value2 of 0, 1 when not
// opened, else 0.
uint32_t HfwYprpb_TuneNotify(vdec::HfwVdecContext* context, uint32_t value1, uint32_t value2);
