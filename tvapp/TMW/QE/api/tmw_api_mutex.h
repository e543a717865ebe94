// The middleware API mutex: one recursive mutex that every API entry, the
// board callbacks and each engine event worker hold while they work. It is
// created on first use by whoever needs it first (the GUI thread's first
// API call comes before any other middleware thread exists) and never
// deleted. The event mutex is always taken after it, never before.
#pragma once

#include "tvapp/TMW/ace/ace_mutex.h"

// The mutex, created first when it does not exist yet.
ACE_MUTEX* tmw_api_mutex();
// Creates it when needed and locks it without a time-out; unlocks it.
int tmw_api_lock();
int tmw_api_unlock();
