// The caption module's recorded stand-in for the middleware's tests
// (adcc_steps_testing.cpp, linked through the wrappers of ADCC_STEPS in
// tvapp/TMW/ADCC/CMakeLists.txt): every entry of adcc.h records its call
// as a step under its name, clears its out-values and answers (and fills)
// what a test scripts, else 0. Unscripted, ADCC_Initialize answers the
// handle the module gives (instance * 256 + 9) and ADCC_GetCurrentEventInfo
// the programme record set here.
#pragma once

#include "tvapp/TMW/ADCC/adcc.h"

namespace adcctest {

// The record the stand-in of ADCC_GetCurrentEventInfo hands out (zeros
// until set).
void set_program(const ADCC_PROGRAM_INFO& program);

}  // namespace adcctest
