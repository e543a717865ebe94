// Services that the middleware calls and that are built with their own
// parts as they come. Until then each is an empty step, all of them kept
// together in tmw_pending.cpp so that none is scattered or forgotten:
// building a service means moving its entry from there into its own file.
// Each step records its call in the journal of empty steps
// (platform/steps/step_journal.h), clears the out-records it is given and
// answers (and fills) what a test scripts, else 0.
//
// The engine's steps are declared in the headers their owners build:
// QE/agent_*.h (the agents the engine frame starts and dispatches to, and
// the entries the API calls) and PSIP/si_oob.h (the CableCARD's out-of-band
// table source).
#pragma once

#include <cstdint>

#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_sources.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/TMW/QE/api/tmw_api_types.h"
#include "tvapp/TMW/DDM/ddm_agent.h"

struct TMW_EVENT_INFO;

// The middleware's console commands and the timers reach the API's source,
// system and settings entries through the headers included above.
