// The demultiplexer's section filters as the SI table engine's section
// fuzz target gives them (stand-ins of the entries si_filter.cpp and
// si_engine.cpp call, dmx_standin.cpp):
// the records live in memory, with no chip behind them, and a section
// reaches every started filter of its PID and table id whose filter bytes
// it passes, through the callback and cookie the engine set, as the
// demultiplexer's delivery thread calls them. The transport-stream target
// runs the real demultiplexer instead.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dmxstandin {

// The handle the engine is opened with.
inline constexpr uint32_t kHandle = 0x00D0;

// Hands a section that arrived on `pid` to every started filter it passes
// (kind 0: reported as kind 1, 1: as kind 64); a copy of exactly its
// bytes is passed. Answers the number of filters that took it.
uint32_t deliver(uint32_t pid, uint32_t kind, const uint8_t* section, uint32_t length);

// Filters allocated now (a stop and start of the engine frees and makes
// them anew).
uint32_t allocated();

}  // namespace dmxstandin
