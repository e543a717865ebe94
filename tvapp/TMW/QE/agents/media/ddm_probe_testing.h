// The imaging engine's photo probe as the media scan's tests and benchmark
// answer it: the probe's own parts (the file reader of the agent's medium,
// which asks board control before every access on a removable one, and the
// header and Exif reader) with the engine's results, without the engine's
// photo pool in video memory, which the media agent starts. The engine's
// source and end are recorded as steps and passed on to the engine.
// Linking the support library installs the stand-ins (ddm_probe_testing.cpp).
#pragma once

#include <atomic>

namespace ddmtest {

// Probes made since the last reset.
extern std::atomic<int> g_probes;
// Called with the probe's number (from 1) before each probe, or null.
extern void (*g_before_probe)(int number);

}  // namespace ddmtest
