// What the SERA3 deinterlacer and the HD and progressive noise reducers
// share: their four history rings (filtered luma and chroma, raw luma and
// chroma), the working set a call resolves from them, the noise
// measurement handed to a tasklet, the template's preparation, the output
// descriptor's common tail and the call's statistics and undo; and the
// steps every pass's call takes, the three-field deinterlacer's included.
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/deint/deint_pass.h"

// The buffers of one call: luma next .. prm7 (slots H .. H-9), chroma and
// raw slots H .. H-4 (buffer numbers of the record's table).
struct DeintWorkingSet {
  uint32_t Y[10];
  uint32_t UV[5];
  uint32_t RawY[5];
  uint32_t RawUV[5];
  uint32_t Slot[10];   // the luma slots of Y
  uint32_t UVSlot[5];  // the chroma slots of UV
};

// The luma slot k fields back holds a field.
bool DeintSlotValid(const DeintOpRecord* record, uint32_t k);
// The working set from the four rings (a ring that does not exist gives its
// filtered counterpart).
void DeintResolveWorkingSet(const DeintOpRecord* record, DeintWorkingSet* ws);
// Every existing ring one slot on; false (after the ring's assertion) when
// a ring that exists has no slot.
bool DeintAdvanceRings(DeintOpRecord* record, const char* name);
// The newest slots' order entries afresh and the chroma slot's
// separate-chroma flag cleared.
void DeintNewSlots(DeintOpRecord* record);
// The newest slots' table entries back on the slots' own memory.
void DeintPointNewestAtSlots(DeintOpRecord* record);
// A history reset: the recorded indexes and the valid flags.
void DeintRingsReset(DeintOpRecord* record);
// The restart of a pass: all four indexes, the map flags and Primed.
void DeintRingsRestart(DeintOpRecord* record);
// The template's preparation for the call (field luma size, pitch, height).
void DeintPrepareTemplate(DeintOpRecord* record);
// The program's template: the history's pitch and height, buffers by address.
void DeintProgramTemplate(DeintOpRecord* record);
// The luma copy of the input picture: the picture read as the given
// format, a field's own lines (or every line of a whole frame), written by
// luma plane; its output is the caller's.
void DeintCopyWindow(DeintOpRecord* record, const DeintOverlayWords& in, uint32_t format, bool whole_frame);
// The copy into the history of the passes that share it: the copy window,
// named "yCP " with the hard-coded spacing 100.
void DeintCopyTemplate(DeintOpRecord* record, const DeintOverlayWords& in, uint32_t format, bool whole_frame);
// The noise measurement of a field or frame at a video-memory address,
// stored with interrupts off and handed to high-priority tasklet 0 or 1.
void DeintScheduleNoiseJob(tag_HKD_DEVICE_INFO* info, DeintOpRecord* record, uint32_t address, uint32_t frame,
                           uint32_t lines, uint32_t tasklet);
// The descriptor's common tail: counters, formats, line-buffer values, 100.
void DeintDescriptorTail(DeintOpRecord* record, DeintOutputDescriptor* out);
// The call's statistics; false (the call's passes dropped) after an
// allocation failure.
bool DeintFinishCall(DeintOpRecord* record, const char* memory_message, uint32_t start_write);
// The decoder status trace every NrParam[30]-th field.
void DeintDecoderStatusTrace(tag_HKD_DEVICE_INFO* info, DeintOpRecord* record);
// The steps every pass's call takes alike, each naming the pass in its
// messages (`name`) and printing its trace where the caller's `verbose` is.
//
// The start of a call: no shutdown, no passes yet (nor queued), no pulldown
// pass queued; the line-buffer table's write position the call starts from.
uint32_t DeintStartCall(DeintOpRecord* record, OvlhkiOverlayState* state);
// The eligibility's opening: the newest field's set-up and the mode flags
// of the pass kind; true when the flags ask for a restart.
bool DeintEligibilityStart(DeintOpRecord* record, const DeintOverlayWords& words, uint32_t kind);
// The source format the pass takes (11, 12, 13, and 16 where `planar`);
// true (traced) when it is another.
bool DeintUnsupportedFormat(uint32_t format, bool planar, bool verbose, const char* name);
// The source window clipped; true (traced) when it is larger than the
// record's capability.
bool DeintOutsideCapabilities(DeintOpRecord* record, bool verbose, const char* name);
// The tuning's forced disable (bit 3 of the SERA options word, `options`);
// true (traced) when set.
bool DeintForcedOff(uint32_t options, bool verbose, const char* name);
// The chip without the SERA engine and the overlay it cannot serve, each
// asserted where the call is not disabled already; the call's new
// disabled state.
bool DeintChipOrOverlayUnsupported(DeintOpRecord* record, const OvlhkiOverlayState* state, uint32_t chip, bool disabled,
                                   const char* name);
// The field's geometry for the capability: the history's pitch and `lines`
// lines a field; true when the field's size changed (the call restarts).
bool DeintFieldGeometry(DeintOpRecord* record, uint32_t lines, const char* name);
// The field's total size recorded (true when it changed) and its chroma
// size checked against the video memory's 128-byte steps.
bool DeintFieldTotal(DeintOpRecord* record, const char* name);
// The buffer table cleared when a restart, a new layout kind (field or
// frame) or an inactive pass asks for a new layout.
void DeintNewLayoutKind(DeintOpRecord* record, bool restart);
// The eligibility's close: the command-list hardware's check (asserted
// where the call is not disabled already); false (the pass made inactive)
// when this call cannot run.
bool DeintEligibilityEnd(DeintOpRecord* record, const OvlhkiOverlayState* state, bool disabled, const char* name);
// An inactive pass made active; true when it was newly activated.
bool DeintActivate(DeintOpRecord* record, bool verbose, const char* name);
// The history primed (traced the first time).
void DeintPrime(DeintOpRecord* record, bool verbose, const char* name);
// The new field's slots: their order entries afresh, the history reset
// (traced) when due, the newest table entries on the slots' memory and the
// working set resolved.
void DeintIntoNewSlots(DeintOpRecord* record, bool reset_due, bool verbose, const char* name, DeintWorkingSet* ws);
// The buffer table's trace every 8th call (counted in *calls) where
// `verbose`.
void DeintTraceBuffers(const DeintOpRecord* record, bool verbose, uint32_t* calls);
// The working set's trace: the luma slots' history numbers and buffers.
void DeintTraceHistory(const DeintOpRecord* record, const DeintWorkingSet& ws);
// The raw field brought into the filtered history where no blend runs: its
// luma where `raw_y`, its chroma (and second chroma plane where
// `second_uv`) where `raw_uv`.
void DeintRawToFiltered(DeintOpRecord* record, const DeintWorkingSet& ws, bool raw_y, bool raw_uv, bool second_uv);
// The newest slot marked valid and given the field's type.
void DeintMarkNewest(DeintOpRecord* record);
// The close of the new field's intake: where its copy failed (not
// `copied`), false with the pass made inactive and the line-buffer table
// back at `start_write`; else true, the raw history on the filtered one's
// buffers where the noise reduction is `bypassed`, and the newest slot
// marked.
bool DeintIntakeDone(DeintOpRecord* record, OvlhkiOverlayState* state, bool copied, uint32_t start_write, bool bypassed,
                     const DeintWorkingSet& ws);
// A bypassed noise reduction's raw history pointed at the filtered
// history's newest buffers (the second chroma plane too where `with_uv2`).
void DeintRawFromFiltered(DeintOpRecord* record, const DeintWorkingSet& ws, bool with_uv2);
// The decoder's release asked of the template's next pass where the
// record asks for it.
void DeintReleaseDecoder(DeintOpRecord* record);
// The decoder's release, the working set resolved afresh and the
// template's program.
void DeintReleaseAndProgram(DeintOpRecord* record, DeintWorkingSet* ws);
// The passes' module-level storage (there is one SERA engine, so one set
// serves every unit): the remembered high-motion flag, the call counters of
// the noise measurement and of the buffer trace, the scene-change hold
// counters of the progressive and HD passes, the HD raster position and
// field-pairing code, and the last descriptor each pass returned.
struct DeintModuleStatics {
  uint32_t HighMotion;
  uint32_t SeraNmCalls, SeraTraceCalls;
  uint32_t ProgNmCalls, ProgTraceCalls, ProgScdHold;
  uint32_t HdNmCalls, HdTraceCalls, HdScdHold, HdRaster, HdPairCode;
  DeintOutputDescriptor SeraLast, ProgLast, HdLast;
};
extern DeintModuleStatics g_deint_module;
// The module's storage afresh (module start and tests).
void DeintHistoryModuleInit();
