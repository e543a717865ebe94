// The middleware's microsecond clock (see tmw_clock.h).
#include "tvapp/TMW/ace/tmw_clock.h"

#include "platform/board/board_clock.h"

uint32_t tmw_get_time_us() { return static_cast<uint32_t>((board::monotonic_ns() / 1000) % TMW_TIME_US_WRAP); }
