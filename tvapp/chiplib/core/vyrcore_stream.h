// Stream-interface requests of the core services: each entry fills one
// request record (hwaccess/uapi/vyr_strmif.h) and sends it with the OS
// layer's stream-interface service (ioctl 0x26); the answer is the record's
// result word, or 2 when the request cannot be made. Also here: the
// descriptor dumps, which read live descriptors through the atomic register
// access, and the subscription of a notification queue to stream interrupts.
#pragma once

#include <cstdint>

#include "hwaccess/uapi/vyr_strmif.h"

int VyrCore_StreamControlInitialize(int chip);
int VyrCore_StreamControlShutdown(int chip);
// `list` ends with an entry whose index is -1 (at most 512 entries are
// looked at); the configuration comes back as the kernel left it.
int VyrCore_StreamControlElementInitialize(int chip, uint32_t element, VyrSiElementConfig* configuration,
                                           VyrSiBufferEntry* list);
int VyrCore_StreamElementCleanup(int chip, uint32_t element);
// `status` holds 512 words (2048 bytes).
int VyrCore_StreamGetBufferStatus(int chip, uint32_t element, uint32_t* next, uint32_t* status);
int VyrCore_StreamBufferValidate(int chip, uint32_t element, uint32_t buffer);
int VyrCore_StreamControlElementSetInterruptPoint(int chip, uint32_t element, uint32_t buffer, uint32_t offset);
int VyrCore_StreamStart(int chip, uint32_t element);
int VyrCore_HaltStreaming(int chip, uint32_t element);
int VyrCore_ResumeStreaming(int chip, uint32_t element);
// The position field of the answer, whatever the request's result.
uint32_t VyrCore_StreamGetPosition(int chip, uint32_t element);
int VyrCore_StreamSetPosition(int chip, uint32_t element, uint32_t position);
int VyrCore_StreamGetActiveDescriptor(int chip, uint32_t element, VyrSiElementConfig* configuration);
int VyrCore_StreamControlElementResetThrottling(int chip, uint32_t element, uint32_t pull_enable, uint32_t pipe,
                                                uint32_t threshold);
// 2 for a null out ("Null input pointer!\n"); else 0.
int VyrCore_StreamGetChipInfo(int chip, uint32_t* out);
int VyrCore_StreamStopFifoWriteClient(int chip, uint32_t element, int32_t reset_bit, uint32_t client, uint32_t wait);
int VyrCore_StreamStopUniBuffer(int chip, uint32_t element, int32_t reset_bit, uint32_t order, uint32_t reset);
int VyrCore_StreamControlClientReset(int chip, int32_t reset_bit);
int VyrCore_StreamControlElementResetInterruptPoint(int chip, uint32_t element, uint32_t buffer, uint32_t offset);
int VyrCore_StreamControlElementResetFifoLag(int chip, uint32_t element, uint32_t lag);
// Both pass the CPU address of video memory (aperture 1) along.
int VyrCore_StreamAlignDataBlock(int chip, uint32_t element, uint32_t buffer, uint32_t length);
int VyrCore_StreamSplitBuffer(int chip, uint32_t element, uint32_t selector, uint32_t descriptor, uint32_t mode);

// Subscribes a notification queue to an element's interrupt (on), or
// withdraws it; with on clear and element -1 every stream interrupt and the
// queue's interrupt class go. Answers 0.
int VyrCore_StreamIrqControl(uint32_t queue, uint32_t on, int32_t element, uint32_t filter);

// ---- Dumps (through the core console) ------------------------------------------------

// The live descriptor of an element (eight words), by one atomic request of
// 12 operations: 0, or 2.
int VyrCore_StreamReadLiveDescriptor(int chip, uint32_t element, uint32_t* out);
// The descriptor given, or the live one of element `number`, numbered.
void VyrCore_StreamDumpDescriptor(int chip, uint32_t number, const uint32_t* descriptor);
// The live descriptor in the kernel's form.
void VyrCore_StreamDumpElement(int chip, uint32_t element);
// Every enabled element: its live descriptor (and its linked element's), its
// client and whether this process started it.
void VyrCore_StreamDumpActive(int chip);
// The name of the client that uses an element ("TSPF wr client" when no
// client-map register names it).
const char* VyrCore_StreamClientName(int chip, uint32_t element);
