/*
 * Plays a scripted card on each interface. Tests load the script with set_atr() and add_answer();
 * the driver's register writes then record bytes and queue events, and next() hands the events
 * over one at a time, loading the receive register as it goes. install() clears the scripts, so it
 * comes before them.
 */
#include "platform/chip/models/buses/smc_model.h"

#include <cstring>

#include "platform/chip/chip.h"

namespace chip::smc {
namespace {

constexpr uint32_t kActive = 1u << 30;
constexpr uint32_t kResetPulse = 1u << 5;
constexpr uint32_t kStart = 1u << 31;
constexpr uint32_t kMaxAtr = 33;
constexpr uint32_t kMaxAnswers = 8;
constexpr uint32_t kMaxAnswerBytes = 300;
constexpr uint32_t kMaxReceived = 2048;
constexpr uint32_t kMaxEvents = 4096;

struct Answer {
  uint32_t after;
  uint32_t count;
  uint8_t bytes[kMaxAnswerBytes];
};

struct Event {
  uint32_t status;
  uint8_t byte;
};

struct Card {
  uint8_t atr[kMaxAtr];
  uint32_t atr_count;
  Answer answers[kMaxAnswers];
  uint32_t answer_count;
  uint8_t received[kMaxReceived];
  uint32_t received_count;
  Event events[kMaxEvents];
  // Both only count up: their difference is the number pending and the slot is the value modulo
  // 4096. As 4096 divides 2^32, this still holds when they overflow.
  uint32_t head, tail;  // ring of pending events
};
Card g_cards[kInterfaces];

int interface_of(uint32_t phys) {
  // Offset 0x3698, the transmit register of interface 1, gives 0x90 / 0x80 = 1.
  const uint32_t off = phys - chip::kRegWindowPhys;
  return static_cast<int>((off - 0x3608u) / 0x80u);
}

void push(Card& c, uint32_t status, uint8_t byte) {
  // A full ring drops the new event and keeps the older ones.
  if (c.tail - c.head >= kMaxEvents) return;
  c.events[c.tail % kMaxEvents] = {status, byte};
  ++c.tail;
}

void control_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  const uint32_t before = *stored;
  *stored = chip::merge(*stored, value, mask);
  Card& c = g_cards[interface_of(phys)];
  // The end of the reset pulse: the card restarts and sends its ATR.
  if ((before & kResetPulse) && !(*stored & kResetPulse) && (*stored & kActive)) {
    // Restarts the count that answers are matched against, so the script plays again. Events still
    // pending stay queued ahead of the ATR.
    c.received_count = 0;
    for (uint32_t k = 0; k < c.atr_count; ++k) push(c, kStatusByteReceived, c.atr[k]);
  }
}

void transmit_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  const uint32_t v = chip::merge(*stored, value, mask);
  *stored = v & ~kStart;
  if (!(v & kStart)) return;
  Card& c = g_cards[interface_of(phys)];
  if (c.received_count < kMaxReceived) c.received[c.received_count] = static_cast<uint8_t>(v);
  // Goes on counting past the 2048 bytes kept, so later answers still match.
  ++c.received_count;
  // Queued before the answers, so a test sees "byte sent" ahead of the card's reply.
  push(c, kStatusByteSent, 0);
  for (uint32_t a = 0; a < c.answer_count; ++a) {
    // An exact match: an answer with after 5 goes out on the fifth byte and not again until a
    // reset. Answers sharing a value follow each other in the order they were added.
    if (c.answers[a].after != c.received_count) continue;
    for (uint32_t k = 0; k < c.answers[a].count; ++k) push(c, kStatusByteReceived, c.answers[a].bytes[k]);
  }
}

// The low 32 bits at 27 MHz wrap after about 159 seconds.
uint32_t stamp_read(void*, uint32_t, uint32_t*) { return static_cast<uint32_t>(chip::counter_ticks()); }

}  // namespace

void install() {
  std::memset(g_cards, 0, sizeof g_cards);
  for (int i = 0; i < kInterfaces; ++i) {
    chip::set_behaviour(chip::kRegWindowPhys + base_of(i), nullptr, control_write, nullptr);
    chip::set_behaviour(chip::kRegWindowPhys + base_of(i) + 0x10, nullptr, transmit_write, nullptr);
    chip::set_behaviour(chip::kRegWindowPhys + base_of(i) + 0x30, stamp_read, nullptr, nullptr);
  }
}

void set_atr(int i, const uint8_t* bytes, uint32_t count) {
  if (i < 0 || i >= kInterfaces) return;
  Card& c = g_cards[i];
  // Bytes beyond the 33 that fit are left out.
  c.atr_count = count < kMaxAtr ? count : kMaxAtr;
  std::memcpy(c.atr, bytes, c.atr_count);
}

void add_answer(int i, uint32_t after, const uint8_t* bytes, uint32_t count) {
  if (i < 0 || i >= kInterfaces) return;
  Card& c = g_cards[i];
  if (c.answer_count >= kMaxAnswers) return;
  Answer& a = c.answers[c.answer_count++];
  a.after = after;
  a.count = count < kMaxAnswerBytes ? count : kMaxAnswerBytes;
  std::memcpy(a.bytes, bytes, a.count);
}

void reset_card(int i) {
  // Clears the ATR as well, so it has to be set again before the next reset pulse.
  if (i >= 0 && i < kInterfaces) std::memset(&g_cards[i], 0, sizeof g_cards[i]);
}

uint32_t next(int i) {
  if (i < 0 || i >= kInterfaces) return 0;
  Card& c = g_cards[i];
  if (c.head == c.tail) return 0;
  const Event e = c.events[c.head % kMaxEvents];
  ++c.head;
  // Loaded when the event is taken, not when it is queued: there is one receive register, and a
  // queued ATR would overwrite it down to its last byte.
  if (e.status & kStatusByteReceived) chip::reg_poke(base_of(i) + 0x0C, e.byte);
  return e.status;
}

uint32_t received(int i, uint8_t* out, uint32_t max) {
  if (i < 0 || i >= kInterfaces) return 0;
  const Card& c = g_cards[i];
  const uint32_t n = c.received_count < kMaxReceived ? c.received_count : kMaxReceived;
  // A null out just asks for the count, which can be larger than the number of bytes copied.
  if (out) std::memcpy(out, c.received, n < max ? n : max);
  return c.received_count;
}

}  // namespace chip::smc
