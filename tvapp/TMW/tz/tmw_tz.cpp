// The time-zone conversion point (see tmw_tz.h).
#include "tvapp/TMW/tz/tmw_tz.h"

#include <cstdlib>
#include <mutex>
#include <string>

namespace {

// Held from the change of TZ to the end of the conversion. The public calls take it themselves, so
// code that already holds it must not call them.
std::mutex g_tz_lock;
// The zone TZ holds (empty: none).
std::string& current() {
  // Allocated once and never deleted, so the string stays usable while static objects are
  // destroyed at exit.
  static std::string* zone = new std::string;
  return *zone;
}

void apply(const char* zone) {
  if (zone) {
    setenv("TZ", zone, 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// Runs `convert` with `zone` set, then puts the current zone back.
template <typename F>
auto with_zone(const char* zone, F convert) {
  std::lock_guard<std::mutex> hold(g_tz_lock);
  apply(zone);
  auto result = convert();
  // An empty current zone means TZ is removed again, not set to an empty text.
  apply(current().empty() ? nullptr : current().c_str());
  return result;
}

}  // namespace

void tmw_tz_set(const char* zone) {
  std::lock_guard<std::mutex> hold(g_tz_lock);
  current() = zone ? zone : "";
  apply(zone);
}

bool tmw_tz_localtime(time_t t, struct tm* out) {
  std::lock_guard<std::mutex> hold(g_tz_lock);
  return localtime_r(&t, out) != nullptr;
}

time_t tmw_tz_mktime(struct tm* local) {
  std::lock_guard<std::mutex> hold(g_tz_lock);
  return mktime(local);
}

bool tmw_tz_localtime_in(const char* zone, time_t t, struct tm* out) {
  return with_zone(zone, [&] { return localtime_r(&t, out) != nullptr; });
}

time_t tmw_tz_mktime_in(const char* zone, struct tm* local) {
  return with_zone(zone, [&] { return mktime(local); });
}

// Takes no lock of its own, because tmw_tz_localtime locks; a failed breakdown answers 0, the same
// as UTC.
long tmw_tz_offset(time_t t) {
  struct tm local{};
  if (!tmw_tz_localtime(t, &local)) return 0;
  return local.tm_gmtoff;
}
