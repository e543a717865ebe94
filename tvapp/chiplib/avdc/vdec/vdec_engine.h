// The analogue decoder's decoding engine: its entry points and the VDEC
// engine's dispatcher.
//
// The decoder component reaches the engine only through these entries,
// with an engine context whose `module` selects the VDEC engine (0:
// composite, S-video, SCART and tuner IF inputs) or the component/VGA
// module (1). Calls run on the caller's thread; the caller serialises host
// commands with its per-chip host-command mutex, while the service entry
// runs without it (see vdec_internal.h on what the service steps share).
#pragma once

#include <cstdint>

#include "tvapp/chiplib/avdc/vdec/vdec_types.h"
#include "tvapp/chiplib/fw/hwl_context.h"

namespace vdec {

// ---- Engine entry points ---------------------------------------------------------------

// A host command: module 0 goes to HfwVdec_HostCommand, module 1 to the
// component/VGA module's dispatcher; 3 for a null context or frame, 8 for
// any other module. The caller data is passed on and never read.
uint32_t HfwEngine_HostCommand(HfwVdecContext* context, HfwVdecHostCmd* frame, void* caller_data);

// The periodic service: module 0 goes to HfwVdec_ProcessService (context,
// time, 0, extra), module 1 to the component/VGA module's service; 3 for a
// null context, 0 (nothing to report) for any other module.
uint32_t HfwEngine_ProcessService(HfwVdecContext* context, uint32_t time_ms, uint32_t spare, uint32_t extra);

// Alignment coefficients of the component/VGA module (set 0-6, 16-bit
// values, the count of values): 3 for a null context or data, 8 for any
// module but 1.
uint32_t HfwEngine_SetAlignCoef(HfwVdecContext* context, uint32_t set, uint16_t* values, uint32_t count);
uint32_t HfwEngine_GetAlignCoef(HfwVdecContext* context, uint32_t set, uint16_t* values, uint32_t count);

// ---- The VDEC engine -------------------------------------------------------------------------

// The dispatcher: checks the code, the open flag and the running state,
// copies the frame's input words into the state, runs the handler and
// copies the output words back (see vdec_dispatch.cpp for the table). The
// state is the context's; a context without one answers 3.
uint32_t HfwVdec_HostCommand(HfwVdecContext* context, HfwVdecHostCmd* frame, void* caller_data);

// INIT: clears the whole state, programs the reset defaults, reads the
// SMPTE coefficients back and marks the engine open.
uint32_t HfwVdec_Init(HfwVdecContext* context, HfwVdecState* state);

// The VDEC engine's periodic service, called about once a millisecond with
// the chip's millisecond time while the decoder is served: the adaptation
// and the lock report while it runs, auto-detection and input-scan steps
// every servicePeriodMs. Answers an HFW_VDEC_SERVICE_* result (3 for a
// null context). The spare words are not read.
uint32_t HfwVdec_ProcessService(HfwVdecContext* context, uint32_t time_ms, uint32_t spare, uint32_t extra);

// A tuning message: sets parameters, register fields and adaptation rows
// (operation 0) or reads one item into the reply (operation 1). 0, 3 for a
// null argument, 1 when not open, 6 for a faulty message (its status bits
// say why), 7 for operations 2 and 3. The reply holds 8 bytes plus the
// items for a set and up to 22 bytes (16 + 10n for a register list) for a
// get.
uint32_t HfwVdec_Tune(HfwVdecContext* context, HfwVdecTuneMsg* request, HfwVdecTuneMsg* reply);
// Keeps the two words (word 2 must not be 0): 0, 3 or 1.
uint32_t HfwVdec_TuneNotify(HfwVdecContext* context, uint32_t word1, uint32_t word2);

}  // namespace vdec

// ---- The component/VGA module's entries (its own module) ---------------------------------------

uint32_t HfwYprpb_HostCommand(vdec::HfwVdecContext* context, vdec::HfwVdecHostCmd* frame);
uint32_t HfwYprpb_ProcessService(vdec::HfwVdecContext* context, uint32_t time_ms);
uint32_t HfwYprpb_SetAlignCoef(vdec::HfwVdecContext* context, uint32_t set, uint16_t* values, uint32_t count);
uint32_t HfwYprpb_GetAlignCoef(vdec::HfwVdecContext* context, uint32_t set, uint16_t* values, uint32_t count);

static_assert(sizeof(vdec::HfwVdecState) == kHwlFramexVdecStateBytes, "the frame block's room for the engine state");
