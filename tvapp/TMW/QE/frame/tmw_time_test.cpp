// The clock: the start from the real-time clock on the board's clock (the
// host's is never set), zones, broadcast times with their daylight-saving
// switch, manual time, and the conversions against the C library's and
// coreutils' answers.
#include <atomic>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

#include "platform/board/board.h"
#include "platform/clock/clock.h"
#include "tvapp/TMW/QE/testing/tmw_api_testing.h"
#include "tvapp/TMW/QE/testing/tmw_api_env_testing.h"
#include "tvapp/TMW/QE/frame/tmw_time.h"
#include "tvapp/TMW/tz/tmw_tz.h"

namespace {

using apitest::Api;
using Words = std::vector<uint32_t>;

// Drives the clock through its public calls and checks three things: the state it keeps, the
// stored settings words, and the recorded calls to the standby controller. A test sets a real-time
// clock value, starts the clock, feeds broadcast records and moves time on by hand in nanoseconds.
// Step counts cover what was recorded since the last clear, so a test clears them after its
// set-up. Expected dates come from external commands, and the last test runs zone changes against
// conversions on two threads.
constexpr uint64_t kSecond = 1000000000ull;
// The sign is the reverse of the TZ string: EST+5 lies five hours behind UTC.
constexpr int32_t kEst = -5 * 3600;

int32_t board_now() {
  hk_timeval tv{};
  board::gettimeofday(&tv);
  return static_cast<int32_t>(tv.tv_sec);
}

// What a command prints on its first line.
std::string run(const std::string& command) {
  // A command that cannot be started gives an empty string, so the comparison in the test fails
  // instead of passing unnoticed.
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char line[256];
  if (std::fgets(line, sizeof line, p)) out = line;
  pclose(p);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

class Clock : public Api {
 protected:
  // The set started with its real-time clock at `rtc` (local wall time),
  // zone 5 with daylight saving observed, broadcast time.
  void start(uint32_t rtc) {
    // The value must be in place first, because the start reads the real-time clock once.
    apitest::set_rtc(rtc);
    tmw_time_start();
  }
  // A broadcast time for Unix time `unix_utc` with 18 leap seconds.
  static TMW_SYSTEM_TIME stt(uint32_t unix_utc, uint32_t ds = 0, uint8_t day = 0, uint8_t hour = 0) {
    TMW_SYSTEM_TIME r{};
    r.gpsUtcOffset = 18;
    // The reverse of the conversion in the clock: Unix 1772366400 gives GPS 1456401618. The
    // unsigned sum takes the epoch off without a sign problem.
    r.gpsSeconds = unix_utc + 18 - TMW_GPS_EPOCH;
    r.dsStatus = ds;
    r.dsDayOfMonth = day;
    r.dsHour = hour;
    return r;
  }
  static void take(const TMW_SYSTEM_TIME& r) { tmw_set_system_time(&r); }
  uint64_t writes_of(uint32_t item) {
    uint64_t n = 0;
    std::vector<steps::Entry> all(steps::kMaxEntries);
    // The vector is cut to the entries really returned, so unused slots are not counted.
    all.resize(steps::entries(all.data(), all.size()));
    for (const steps::Entry& e : all) n += std::string(e.name) == "nvs_agent_set_item" && e.words[0] == item;
    return n;
  }
};

TEST_F(Clock, TheGpsEpochIsPythonsUnixTimeOf1980January6) {
  const std::string python = run(std::string(VYR_PYTHON3) +
                                 " -c 'import datetime; print(int((datetime.datetime(1980,1,6)-"
                                 "datetime.datetime(1970,1,1)).total_seconds()))'");
  EXPECT_EQ(python, std::to_string(TMW_GPS_EPOCH));
}

TEST_F(Clock, TheStartSetsTheBoardsClockFromTheRealTimeClockAndNotTheHosts) {
  const uint32_t local = 978350400;  // 2001-01-01 12:00 local wall time
  start(local);
  // 978350400 + 18000 = 978368400, which is 17:00 UTC for noon in New York.
  EXPECT_EQ(board_now(), static_cast<int32_t>(local) - kEst) << "UTC under EST+5";
  EXPECT_GT(std::time(nullptr), 1600000000) << "the host's clock is untouched";
  EXPECT_EQ(tmw_time_state().zoneOffset, kEst);
  // A manual offset left in place would be counted a second time, as the real-time clock contains
  // it.
  EXPECT_EQ(tmw_time_state().manualOffset, 0);
  // A child process inherits the environment, so this shows that TZ itself was changed and not
  // just a private copy.
  EXPECT_EQ(run("printenv TZ"), "EST+5");
}

TEST_F(Clock, ZoneChangesOutsideTheTableOrToTheSameZoneDoNothing) {
  start(978350400);
  // The start makes recorded calls of its own; clearing them lets the count of 0 prove that both
  // refused changes wrote nothing.
  steps::clear();
  tmw_set_time_zone(9, 1);
  tmw_set_time_zone(5, 1);
  EXPECT_EQ(steps::count(), 0u);
  tmw_set_time_zone(2, 0);
  EXPECT_EQ(apitest::word(17), 2);
  // Item 56 holds the zone offset in seconds, -28800 for PST+8.
  EXPECT_EQ(apitest::word(56), -8 * 3600);
  // No broadcast time or manual offset is in play, so wall time is the board's clock plus the zone
  // alone.
  EXPECT_EQ(last_words("BCM_SetRtcTime"), Words{static_cast<uint32_t>(board_now() - 8 * 3600)});
  EXPECT_EQ(run("printenv TZ"), "PST+8");
}

TEST_F(Clock, BroadcastTimesAreTakenAtMostEveryTwoSeconds) {
  start(978350400);
  const uint32_t utc = 1772366400;  // 2026-03-01 12:00 UTC
  take(stt(utc));
  const int32_t offset = tmw_time_state().broadcastOffset;
  // The kept offset includes the 18 leap seconds, which the real-time clock value below does not.
  EXPECT_EQ(offset, static_cast<int32_t>(utc + 18) - board_now());
  EXPECT_EQ(last_words("BCM_SetRtcTime"), Words{utc + kEst}) << "local wall time, the leap seconds taken off";
  steps::clear();
  pc::advance(kSecond);
  take(stt(utc + 100));
  EXPECT_EQ(tmw_time_state().broadcastOffset, offset) << "1 s after the last: ignored";
  EXPECT_EQ(writes_of(54), 0u);
  pc::advance(4 * kSecond);
  // Five seconds have passed and the record is 7 s on, so the new offset differs by 2, below the
  // limit of 3. Status 1 is new, so the switch is programmed all the same.
  take(stt(utc + 7, 1, 8, 2));
  EXPECT_EQ(writes_of(54), 0u) << "the same offset within 3 s";
  EXPECT_EQ(steps::count("BCM_SetDST"), 1u) << "but the daylight status is followed";
}

TEST_F(Clock, TheDaylightSwitchIsProgrammedWhenTheStatusChanges) {
  start(978350400);
  const uint32_t utc = 1772366400;  // 2026-03-01 12:00 UTC, 07:00 EST
  take(stt(utc, 0, 8, 2));
  EXPECT_EQ(steps::count("BCM_SetDST"), 0u) << "status 0, as remembered at start";
  // Three seconds pass the 2 s limit; a record that came sooner would be dropped before its status
  // was looked at.
  pc::advance(3 * kSecond);
  take(stt(utc + 3, 1, 14, 2));
  // The transition: 2026-03-14 02:00 local, in the real-time clock's scale.
  EXPECT_EQ(last_words("BCM_SetDST"), (Words{1773453600u, static_cast<uint32_t>(-3600)}));
  pc::advance(3 * kSecond);
  take(stt(utc + 6, 0, 0, 0));
  // Going back to status 0 gives a forward step of 3600, and day 0 gives a transition time of 0.
  EXPECT_EQ(last_words("BCM_SetDST"), (Words{0u, 3600u})) << "no day announced";
}

TEST_F(Clock, AFirstBroadcastTimeInDaylightSavingProgramsTheSwitch) {
  start(978350400);
  // The remembered status is 0 at this point, so a first record with status 1 already counts as a
  // change.
  take(stt(1772366400, 1, 14, 2));
  EXPECT_EQ(last_words("BCM_SetDST"), (Words{1773453600u, static_cast<uint32_t>(-3600)}));
  EXPECT_EQ(tmw_time_state().broadcastValid, 1u);
}

TEST_F(Clock, WithDaylightOnAndStatusZeroTheOffsetIsOnOnlyInTheAnnouncedHour) {
  start(978350400);
  const uint32_t utc = 1772366400;  // 07:00 EST on March 1
  take(stt(utc, 0, 1, 7));
  // Taking a record does not evaluate daylight saving here, since no time source was set, so the
  // test asks for it.
  tmw_update_dst();
  EXPECT_EQ(tmw_time_state().daylightOffset, 3600);
  EXPECT_EQ(apitest::word(19), 3600);
  pc::advance(3 * kSecond);
  // With the daylight hour counted, the clock would read 08:00 and match. The offset of 0
  // therefore shows that status 0 is judged in standard time.
  take(stt(utc + 3, 0, 1, 8));
  tmw_update_dst();
  EXPECT_EQ(tmw_time_state().daylightOffset, 0) << "07:00 is not the announced 08:00";
}

TEST_F(Clock, GpsSecondsBecomeLocalTimeAsCoreutilsSays) {
  start(978350400);
  // GPS 0 is 1980-01-06 00:00 UTC, so the local date is January 5, 19:00. No broadcast has been
  // taken, so no leap seconds come off.
  for (uint32_t gps : {0u, 1000000000u, 1400000000u}) {
    struct tm local{};
    tmw_gps_to_local_tm(gps, &local);
    char mine[64];
    std::strftime(mine, sizeof mine, "%Y-%m-%d %H:%M:%S", &local);
    const uint32_t unix_time = gps + TMW_GPS_EPOCH;
    EXPECT_EQ(mine, run("TZ=EST+5 date -d @" + std::to_string(unix_time) + " '+%Y-%m-%d %H:%M:%S'")) << gps;
    EXPECT_EQ(local.tm_isdst, 0);
    int32_t year = 0;
    int32_t month = 0;
    tmw_gps_to_year_month(gps, &year, &month);
    // Both conversions agree because the leap-second and daylight corrections are 0 here.
    EXPECT_EQ(year, local.tm_year);
    EXPECT_EQ(month, local.tm_mon + 1);
  }
}

TEST_F(Clock, ManualTimeAndTheGpsTimeBeforeAnyBroadcast) {
  start(978350400);
  // Manual mode with daylight saving observed switches the daylight hour on at once, so the time
  // read below includes it.
  tmw_set_auto_time(0);
  EXPECT_EQ(apitest::word(18), 0);
  struct tm now{};
  localTime(&now);
  steps::clear();
  struct tm later = now;
  later.tm_sec += 2;
  tmw_set_local_time(&later);
  EXPECT_EQ(steps::count("BCM_SetRtcTime"), 0u) << "2 s from the manual time: nothing";
  // The 2 s from the refused attempt are still in the structure, hence 3600 + 2 = 3602.
  later.tm_hour += 1;
  tmw_set_local_time(&later);
  EXPECT_EQ(tmw_time_state().manualOffset, 3602) << "an hour and 2 s ahead; the daylight hour is not part of it";
  EXPECT_EQ(apitest::word(55), tmw_time_state().manualOffset);
  TMW_SYSTEM_TIME gps{};
  tmw_get_gps_time(&gps);
  // With no valid broadcast time the GPS seconds are built from the manual offset.
  EXPECT_EQ(gps.gpsSeconds, static_cast<uint32_t>(board_now() + tmw_time_state().manualOffset - TMW_GPS_EPOCH));
}

TEST_F(Clock, XdsTimeIsUtc) {
  start(978350400);
  const TMW_XDS_TIME xds = {30, 14, 1, 3, 0, 36, 1};  // 2026-03-01 14:30 UTC
  TMW_SYSTEM_TIME out{};
  tmw_xds_time_to_gps(&xds, &out);
  // 14:30 is 9000 s after the noon value. No leap seconds are added to an XDS time.
  EXPECT_EQ(out.gpsSeconds + TMW_GPS_EPOCH, 1772366400u + 9000u);
  EXPECT_EQ(out.dsStatus, 1u);
  EXPECT_EQ(out.dsDayOfMonth, 1);
  EXPECT_EQ(out.dsHour, 14);
  EXPECT_EQ(run("printenv TZ"), "EST+5") << "the zone again afterwards";
}

// While one thread switches zones, a conversion in a given zone on another
// thread always sees that zone, and one in the current zone sees one of the
// two zones whole.
TEST(TimeZones, ConversionsAndZoneChangesNeverInterleave) {
  const time_t noon_utc = 1772366400;  // 12:00 UTC
  tmw_tz_set("EST+5");                 // one of the two zones from the first conversion on, whatever ran before
  std::atomic<bool> stop{false};
  std::thread switcher([&] {
    // The last pass has an odd number, so the thread ends on EST+5.
    for (int i = 0; i < 2000; ++i) tmw_tz_set(i % 2 ? "EST+5" : "PST+8");
    stop = true;
  });
  int conversions = 0;
  std::string fault;
  // At least 100 conversions run even if the switching thread finishes first, and the loop ends at
  // the first fault.
  while (fault.empty() && (!stop || conversions < 100)) {
    struct tm utc{};
    struct tm local{};
    // Noon UTC must read 12 in the named zone, and 7 or 4 in the current one. The offset has to
    // belong to the hour found, which catches a result mixed from both zones.
    if (!tmw_tz_localtime_in(TMW_ZONE_UTC, noon_utc, &utc) || utc.tm_hour != 12) {
      fault = "UTC hour " + std::to_string(utc.tm_hour);
    } else if (!tmw_tz_localtime(noon_utc, &local) || (local.tm_hour != 7 && local.tm_hour != 4)) {
      fault = "local hour " + std::to_string(local.tm_hour);
    } else if (local.tm_gmtoff != (local.tm_hour == 7 ? -5 * 3600 : -8 * 3600)) {
      fault = "offset " + std::to_string(local.tm_gmtoff) + " at hour " + std::to_string(local.tm_hour);
    }
    ++conversions;
  }
  // The thread is joined before the check, since destroying a running std::thread ends the
  // program.
  switcher.join();
  tmw_tz_set("EST+5");
  EXPECT_EQ(fault, "") << "after " << conversions << " conversions";
}

}  // namespace
