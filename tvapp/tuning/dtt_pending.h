// The tuning modules not built yet: the display ("disp") and the front
// end ("fe"). Until each lands, its init (a
// declaration of dtt_modules.h) is an empty step in dtt_pending.cpp that
// records its call in the journal of empty steps
// (platform/steps/step_journal.h) and registers nothing, so every call for
// its id answers 10 (" Not Supported Component ( %d) \n"). Building a
// module moves its init into its own file.
#pragma once

#include "tvapp/tuning/dtt_modules.h"
