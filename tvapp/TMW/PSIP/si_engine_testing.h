// An engine instance as the table tests stand on it: opened on a
// demultiplexer instance for path 0's PSIP module (0x0008) with every
// notification going to the test's callback, an acquisition of the test
// streams' input (port B, key 8) started, and the instance stopped, closed
// and the engine forgotten at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "tvapp/TMW/PSIP/si_engine.h"

namespace sitest {

inline void open_engine(uint32_t dmx, SiEngineInstance** engine, SiNotifyCallback notify) {
  ASSERT_EQ(psip_engine_open(0, dmx, 0x0008, engine), SI_OK);
  ASSERT_EQ(psip_engine_register_callback(*engine, SI_NOTIFY_ALL, notify, nullptr, nullptr), SI_OK);
}

// An acquisition: tune 1 a viewing one, 0 a scan; RF channel 2.
inline void start_engine(SiEngineInstance* engine, uint32_t tune = 1, uint32_t mode = 2, uint32_t selection = 1,
                         uint32_t psip = 1) {
  SiSourceSettings s{};
  const uint32_t input[10] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 8};
  std::memcpy(s.input, input, sizeof input);
  s.engine_mode = mode;
  ASSERT_EQ(psip_engine_configure(engine, &s, 0, nullptr), SI_OK);
  ASSERT_EQ(psip_engine_start(engine, tune, selection, psip, 2, nullptr), SI_OK);
}

inline void close_engine(SiEngineInstance*& engine) {
  if (engine) {
    EXPECT_EQ(psip_engine_stop(engine, nullptr), SI_OK);
    EXPECT_EQ(psip_engine_close(engine), SI_OK);
    engine = nullptr;
  }
  psip_engine_HostForget();
}

}  // namespace sitest
