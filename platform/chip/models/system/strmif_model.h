// The chip's stream controller as the processor's side sees it.
//
// Descriptor RAM: 128 elements of four word pairs (their live descriptors).
// A write of element x 4 + k to the index register 0x3410 selects pair k:
// the data registers 0x341C (even word) and 0x3418 (odd word) then read it.
// An index with bit 9 (0x200) or bit 10 (0x400) set writes the data
// registers into the pair instead.
//
// Element enables 0x34DC..0x34E8 (bit n mod 32 of register n / 32). The
// consumer moves an enabled element's PtrAddr through its buffer at the
// element's rate (bytes per second, set by a test; 0 stands still). At the
// buffer's end it repeats the descriptor (Loop), or loads the descriptor at
// NextTable from memory (NEXTTABLE), or stays there. Passing LimitAddr with
// LIMITADDR set (the byte at LimitAddr moves by) raises the element's bit in
// its status register 0x3400 + 4 x (element / 32), which the interrupt
// controller model summarises. With the manual clock the consumer steps
// through every such event exactly; in real time a model thread catches up
// every millisecond, and any access to the descriptor RAM or the enables
// catches up first.
//
// Client resets 0x3510: plain bits; the model remembers every bit written.
// Stop handshake 0x3524: a write with bit 0 set (video memory) or bit 8 set
// (system memory) asks the write client to stop; bit 1 or bit 9 rises after
// the handshake delay (0 at once, kNever never). Reads are counted.
// Leak-rate fields of the bus-master inputs: bits 16-31 of 0x7010 (input 1)
// and 0x7014 (input 2).
#pragma once

#include <cstdint>

namespace chip::strmif {

inline constexpr uint32_t kElements = 128;
inline constexpr uint64_t kNever = UINT64_MAX;

// Installs the registers (called when the chip is created); stops the model
// thread (called when it is destroyed).
void install();
void stop();

// The live descriptor of an element, bypassing the registers.
void live(uint32_t element, uint32_t* out8);
void set_live(uint32_t element, const uint32_t* d8);

// The consumer's speed for an element, in bytes per second.
void set_rate(uint32_t element, uint32_t bytes_per_second);
// The write client of an element (an audio input FIFO, for instance):
// while the element is enabled, copies bytes to its pointer (by bus
// address) and moves the pointer on as the consumer does (Loop, NextTable,
// interrupt points). Answers the bytes taken: fewer when the element stands
// at the end of its buffers with nowhere to go, 0 when it is not enabled.
// The interrupt points passed are ORed into raise4 (one word per status
// register 0x3400..0x340C), for the caller to raise with
// raise_interrupt_points once it holds no lock of its own.
uint32_t write_client(uint32_t element, const void* data, uint32_t bytes, uint32_t* raise4);
// Several write clients' writes (the packet engine's outputs of a run of
// packets) under one hold of the model's lock: each as write_client writes
// it, in their order. A group of writes (a packet's outputs of one pipe)
// ends with `ends_group`; after a group whose writes passed interrupt
// points the writes stop, their points ORed into raise4 for the caller to
// raise before it writes on. Answers the writes made.
struct ClientWrite {
  uint32_t element;
  const void* data;
  uint32_t bytes;
  bool ends_group;
};
uint32_t write_clients(const ClientWrite* writes, uint32_t count, uint32_t* raise4);
// The read client of an element (a FIFO's reader: the audio decoder's or
// the post-processing's input, for instance): while the element is
// enabled, copies bytes from its pointer into `out` and moves the pointer
// on as the writer does. A FIFO's read element (one linked to another
// element, without C2S) never passes the pointer of the write element it
// links, less its lag. Answers the bytes read, as write_client answers the
// bytes taken.
uint32_t read_client(uint32_t element, void* out, uint32_t bytes, uint32_t* raise4);
void raise_interrupt_points(const uint32_t* raise4);

// A reader that sleeps until its input comes (a decoder's engine). Reads as
// read_client does; when it reads nothing of `bytes` > 0, it leaves a watch
// on the element (in place of one it had): the next change that may bring
// the element input calls `notify(ctx)` once and ends the watch. Such a
// change is one to the element or to the write element a FIFO's reader
// links (when the watch began): bytes a write client or a consumer moved
// there, its descriptor written (registers or set_live), its enable bit
// or rate changed. The call comes from the thread (of any process) that
// made the change, under the model's lock: it may only wake a thread.
using InputNotify = void (*)(void* ctx);
uint32_t read_client_or_watch(uint32_t element, void* out, uint32_t bytes, uint32_t* raise4, InputNotify notify,
                              void* ctx);
// Whether a watch is left on the element.
bool watched(uint32_t element);

// Interrupt points an element has passed since the chip was created.
uint32_t interrupt_points(uint32_t element);

// The stop handshake: nanoseconds from the request to the acknowledge bit.
void set_stop_handshake_delay(uint64_t ns);
// Requests written, and reads of 0x3524 since the last request.
uint32_t stop_requests();
uint32_t stop_polls();

// Every client-reset bit written to 0x3510 since the chip was created.
uint32_t client_resets_seen();

// The leak-rate field of bus-master input 1 or 2.
uint32_t leak_rate(int input);
void set_leak_rate(int input, uint32_t rate);

}  // namespace chip::strmif
