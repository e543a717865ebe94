// The standby agent: the set's standby state and the order in which the
// agents go to standby and wake.
#pragma once

#include <cstdint>

// Keeps the main path's application handle; the set starts in standby.
void standby_agent_init(uint32_t handle);

// *standby := 1 while the set is in standby, else 0; answers the same.
int32_t standby_agent_is_standby(int32_t* standby);

// Toggles standby: entering, every agent goes to standby in the order
// channel, streaming, PSIP, captions, CableCARD, event database,
// composition; leaving, they wake in that order and each path gets its last
// source again.
void standby_agent_standby();

// After a wake-up: restores the path's view, sound, caption and PIP
// settings and re-tunes its channel (item 60 once, else the current one,
// else the map's first). Only in the state a wake-up leaves; 0 otherwise.
int32_t standby_agent_retune(int32_t path);
// In standby: the debounced wake-up; awake: the re-tune. 0.
int32_t standby_agent_wake_or_retune(int32_t path);

// Host: forgets the standby word (not started, awake), for tests that start
// the middleware anew.
void standby_agent_HostForget();
