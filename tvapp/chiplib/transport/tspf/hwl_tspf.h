// The transport-stream processor (component 18): the chip block that frames
// incoming transport streams, filters them by PID and section and hands
// the results to stream-interface buffers and decoders. Its parsing runs
// as microcode on the block's microcode engine (MCE), loaded from the file
// mpeg2.mce. One instance per chip, shared by every process of the chip
// through the object store in the chip's shared frame block.
//
// Every entry answers a 32-bit result code (0 success; the codes below and
// the chip library's common ones) and traces its entry and exit through the
// chip library's debug print (module 18, level 7).
#pragma once

#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"

inline constexpr uint32_t HWL_STREAM_TRANSPORT = 0x100000;
inline constexpr uint32_t HWL_STREAM_PROGRAM = 0x200000;
inline constexpr uint32_t HWL_STREAM_PES = 0x400000;

inline constexpr int HWL_TSPF_ERROR_NO_MICROCODE = 14;  // no microcode of that stream type loaded
inline constexpr int HWL_TSPF_ERROR_NOT_OPEN = 27;      // not open in this process
inline constexpr int HWL_TSPF_ERROR_UCODE_START = 0x12000006;
inline constexpr int HWL_TSPF_ERROR_BAD_MICROCODE = 0x12000007;
inline constexpr int HWL_TSPF_ERROR_ALREADY_STARTED = 23;
inline constexpr int HWL_TSPF_ERROR_TYPE_NOT_LOADED = 0x1200000A;

// Framer options of a pipe.
inline constexpr uint32_t HWL_TSPF_TRANSPORT_PACKET_LENGTH = 1;
inline constexpr uint32_t HWL_TSPF_TRANSPORT_PACKET_FEC_LENGTH = 2;
inline constexpr uint32_t HWL_TSPF_SYNC_LOCK_COUNT = 3;
inline constexpr uint32_t HWL_TSPF_SYNC_DROP_COUNT = 4;
inline constexpr uint32_t HWL_TSPF_BYTE_FRAMING_REQUIRED = 5;
inline constexpr uint32_t HWL_TSPF_BIT_ORDER = 6;

// The folder and the name of the microcode file.
inline constexpr const char* kTspfMicrocodeFolder = "/usr/local/microcode";
inline constexpr const char* kTspfMicrocodeFormat = "%s/mpeg2.mce";

// ---- Instance ----------------------------------------------------------------------------

// Opens (or shares) the instance: 26 without a context, 1 for a null out,
// 24 when the name is open and cannot be shared (exist 1), 9 when no
// object, resource, queue or garbage-collection buffer could be had.
int HwlTspf_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exist);
int HwlTspf_Close(HWL_HANDLE instance);

// ---- Connections -------------------------------------------------------------------------

// Connects a PID filter, section filter or PVR unit to another component
// (its type and handle) and records the type; 3 for any other handle.
int HwlTspf_ConnectEx(HWL_HANDLE handle, uint32_t type, HWL_HANDLE other, uint32_t option);
int HwlTspf_Disconnect(HWL_HANDLE handle, uint32_t type, HWL_HANDLE other);
// Sets the output of a PID filter or a section filter.
int HwlTspf_SetFilterOutput(HWL_HANDLE filter, uint32_t output);
// Attaches a PID or section filter to a PVR unit (whose first attachment
// takes PID slot 31 of the filter's pipe as its feed) or a PID filter to a
// checkpoint; 25 for a section filter and a checkpoint. Detach undoes it
// and keeps the feed.
int HwlTspf_Attach(HWL_HANDLE filter, HWL_HANDLE target);
int HwlTspf_Detach(HWL_HANDLE filter, HWL_HANDLE target);

// ---- Microcode -----------------------------------------------------------------------------

// Validates and loads a whole mpeg2.mce image: 0, 1 (null image), 3, 27,
// or HWL_TSPF_ERROR_BAD_MICROCODE (the file is refused and nothing changes).
int HwlTspf_LoadMicrocode(HWL_HANDLE instance, const void* image, uint32_t size);
int HwlTspf_LoadMicrocodeEx(HWL_HANDLE instance, const void* image, uint32_t size, uint32_t stream_type);
// The loaded microcode's version for one stream type; 14 (and -1s) when
// none of that type is loaded or both types are asked at once.
int HwlTspf_GetMicrocodeVersion(HWL_HANDLE instance, uint32_t stream_type, int32_t* major, int32_t* minor,
                                int32_t* build);
// Writes the 44.1 kHz audio framing tables into the engine's data memory.
int HwlTspf_LoadAudioFrameTables(HWL_HANDLE instance);

// ---- Pipes -----------------------------------------------------------------------------------
//
// A pipe frames the packets of one data source (a port key of the TS input
// component) and hands them to the microcode. The first opener resets it;
// capability flags may carry at most one of bits 1 to 4 (else 7).
int HwlTspf_OpenPipeEx(HWL_HANDLE instance, HWL_HANDLE* pipe, uint32_t name, uint32_t mode, uint32_t caps,
                       uint32_t* exist);
int HwlTspf_OpenPipe(HWL_HANDLE instance, HWL_HANDLE* pipe, uint32_t name, uint32_t mode, uint32_t* exist);
int HwlTspf_ClosePipe(HWL_HANDLE pipe);
// Start waits up to 20 ms for the running microcode (0x12000006 when it is
// not up); 23 when started already. Stop answers 27 when not started.
int HwlTspf_StartPipe(HWL_HANDLE pipe);
int HwlTspf_StopPipe(HWL_HANDLE pipe);
int HwlTspf_SetFramerOptionEx(HWL_HANDLE pipe, uint32_t option, uint32_t value, uint32_t extra);
int HwlTspf_SetFramerOption(HWL_HANDLE pipe, uint32_t option, uint32_t value);
int HwlTspf_GetFramerOption(HWL_HANDLE pipe, uint32_t option, uint32_t* value);
// HWL_STREAM_TRANSPORT or HWL_STREAM_PROGRAM; 0x1200000A when no microcode
// of that type is loaded.
int HwlTspf_SetPipeInputStream(HWL_HANDLE pipe, uint32_t stream_type);
int HwlTspf_GetPipeInputStream(HWL_HANDLE pipe, uint32_t* stream_type);
int HwlTspf_GetPipePIDFilters(HWL_HANDLE pipe, HWL_HANDLE* filters, uint32_t* count);
int HwlTspf_GetPipeSectionFilters(HWL_HANDLE pipe, HWL_HANDLE* filters, HWL_HANDLE* parents, uint32_t* count);
// A 16-bit count kept by the microcode (it wraps modulo 2^16).
int HwlTspf_GetPipeEncryptedPacketCount(HWL_HANDLE pipe, uint32_t* count);
int HwlTspf_FlushOutputFIFO(HWL_HANDLE instance);

// For the TS input component, the stream interface's throttling and the
// descrambler.
int Tspf_SetPipeOption(HWL_HANDLE pipe, uint32_t option, uint32_t value);
int Tspf_SourceConnect(HWL_HANDLE pipe, uint32_t port_key);
int Tspf_SourceDisconnect(HWL_HANDLE pipe);
int Tspf_StartPipe(HWL_HANDLE pipe);
// The pipe's slot; answers 0 in every case and writes nothing for a bad handle.
int Tspf_GetPipeIndex(HWL_HANDLE pipe, uint32_t* index);
int Tspf_SetPIDForDVBDecryption(uint32_t pid, uint32_t enable);
// The port key(s) of the pipe's data source (0 none; 7 for a null out or
// an unknown code); its throttling for a stream interface's FIFO: enable 1
// takes a FIFO bit (its index comes back), else the mask of indexes is
// released. 0, or 9 when no FIFO bit is free.
int Tspf_GetPipeDataSource(void* pipe, uint32_t* port_key);
int Tspf_SetThrottleOption(void* pipe, void* ignored, uint32_t enable, uint32_t* index_or_mask);

// ---- PID filters -------------------------------------------------------------------------------
//
// A pipe has 32 PID-filter records; a filter passes the packets of one PID
// (every PID but it when inverted) to its destination. Codes: 1 null out,
// 3 bad handle, 7 a value out of range, 9 no free record, 20 section
// filters still run on it, 24 not shared, 27 no instance.
inline constexpr int HWL_TSPF_ERROR_NO_PID = 0x12000005;
inline constexpr int HWL_TSPF_ERROR_PID_TAKEN = 0x12000009;
int HwlTspf_OpenPIDFilter(HWL_HANDLE pipe, HWL_HANDLE* filter, uint32_t name, uint32_t mode, uint32_t* exist);
int HwlTspf_ClosePIDFilter(HWL_HANDLE filter);
// PIDs 0-2 and 16-8191; 0x12000009 when another running filter of the
// pipe passes it (unless that one is the PCR filter, whose duty moves here).
int HwlTspf_SetPIDFilter(HWL_HANDLE filter, uint32_t pid, uint32_t invert);
int HwlTspf_SetPIDFilterOption(HWL_HANDLE filter, uint32_t option, uint32_t value);
int HwlTspf_StartPIDFilter(HWL_HANDLE filter);
// Stops the filter; a PCR filter that took the duty over hands it back.
int HwlTspf_StopPIDFilter(HWL_HANDLE filter);
int HwlTspf_GetPIDFilter(HWL_HANDLE filter, uint32_t* pid, uint32_t* invert);
// Makes the filter that passes `pid` (this one when none runs) feed the STC.
int HwlTspf_SetPCRPIDFilter(HWL_HANDLE filter, uint32_t pid, HWL_HANDLE stc);
int HwlTspf_StopPCRPIDFilter(HWL_HANDLE filter);
int HwlTspf_GetPIDSlotFromHandle(HWL_HANDLE filter, uint32_t* slot);
// Debugging: the PID register and the eight context words, printed.
int HwlTspf_DumpPIDFilter(HWL_HANDLE filter);
int HwlTspf_DumpPIDFilterBySlot(uint32_t pipe, uint32_t slot);
int HwlTspf_WritePIDFilterDWORD(uint32_t pipe, uint32_t slot, uint32_t index, uint32_t dword, uint32_t mask);

// ---- Section filters ---------------------------------------------------------------------------
//
// A section filter hangs on a PID filter whose packets carry sections and
// passes the sections whose first bytes match its pattern into its DATA
// stream-interface buffer; its callback reports each section, which
// HwlTspf_GetSectionFilterData copies out.

// Called on the interrupt queue's thread as (filter, section length
// (length field + 3), ring offset after the section, event mask, events,
// cookie); it may call the component.
using HwlTspfSectionCallback = void (*)(HWL_HANDLE filter, uint32_t length, uint32_t read_offset, uint32_t event_mask,
                                        uint32_t events, uint32_t cookie);
// Pipe events (kinds 1 and 2) are called as (kind, pipe, null, null, cookie).
using HwlTspfPipeCallback = void (*)(uint32_t kind, HWL_HANDLE pipe, HWL_HANDLE second, HWL_HANDLE third,
                                     uint32_t cookie);

int HwlTspf_OpenSectionFilter(HWL_HANDLE pid_filter, HWL_HANDLE* filter, uint32_t name, uint32_t mode, uint32_t* exist);
int HwlTspf_CloseSectionFilter(HWL_HANDLE filter);
int HwlTspf_StopSectionFilter(HWL_HANDLE filter);
// Patterns of at most 18 bytes (7 above); on a program-stream pipe only 1
// (0x1200000A). Ex takes the mode bytes too; Ex2 (19 bytes at most) leaves
// the caller's byte 2 out and needs the microcode's new section format (25).
int HwlTspf_SetSectionFilter(HWL_HANDLE filter, const uint8_t* match, const uint8_t* mask, uint32_t length);
int HwlTspf_SetSectionFilterEx(HWL_HANDLE filter, const uint8_t* match, const uint8_t* mask, const uint8_t* mode,
                               uint32_t length);
int HwlTspf_SetSectionFilterEx2(HWL_HANDLE filter, const uint8_t* match, const uint8_t* mask, const uint8_t* mode,
                                uint32_t length);
int HwlTspf_GetSectionFilter(HWL_HANDLE filter, uint8_t* match, uint8_t* mask, uint32_t* length);
// Option 1 answers 28; option 3 sets the parent PID filter's option 4 and
// answers 28; others 7.
int HwlTspf_SetSectionFilterOption(HWL_HANDLE filter, uint32_t option, uint32_t value);
int HwlTspf_GetSectionFilterOption(HWL_HANDLE filter, uint32_t option, uint32_t* value);
int HwlTspf_SetSectionFilterNotification(HWL_HANDLE filter, uint32_t event_mask, HwlTspfSectionCallback callback,
                                         uint32_t cookie);
int HwlTspf_GetSectionFilterStatus(HWL_HANDLE filter, uint32_t* events, uint32_t* valid);
// Copies the last reported section (at most `size` bytes); *error 1 when
// none was reported or the copy is damaged or overrun (the stream is then
// restarted), else 0.
int HwlTspf_GetSectionFilterData(HWL_HANDLE filter, uint8_t* buffer, uint32_t size, uint32_t* error);
int HwlTspf_DumpSectionFilter(HWL_HANDLE filter);
int HwlTspf_DumpSectionFilterBySlot(uint32_t slot);

// ---- Pipe notifications --------------------------------------------------------------------------
//
// Binds (callback) or unbinds (null) one kind of a pipe's events: 1 and 2
// the pipe's own, 0x10000 a PID filter's capture; a section filter handle
// answers 28 and takes the filter out of section delivery. The second
// entry forwards its arguments.
int HwlTspf_ConfigurePipeNotification(HWL_HANDLE pipe, uint32_t kind, HWL_HANDLE other, void* callback,
                                      uint32_t user_data);
int Tspf_ConfigurePipeNotification(HWL_HANDLE pipe, uint32_t kind, HWL_HANDLE other, void* callback,
                                   uint32_t user_data);

// ---- Dumps for engineers (console, no lock; the chip index) ------------------------------------

// The processor's state: microcode, engine FIFO, pipe 0's framer and its
// running PID filters with their section filters and stream-interface
// entries.
int HwlTspf_DumpTPSState(uint32_t chip);
int HwlTspf_DumpSITable(uint32_t chip, uint32_t entry);
int HwlTspf_DumpMCEData(uint32_t chip, uint32_t address);
int HwlTspf_DumpTag(uint32_t tag);
// The microcode engine's state through its debug port, and the 388 bytes of
// pipe 0's framer FIFO, 16 a line.
int tspfDumpMCEState(uint32_t chip);
int HwlTspf_DumpFramerFIFO(uint32_t chip);
// Rewrites stream-interface table entry `entry` from entry 127: start and
// pointer at 127's start s, end (s + 128) | 0x40, limit s - 1; the atomic
// request's result.
int HwlTspf_SetSIEntryFromTemplate(uint32_t chip, uint32_t entry);
