// The wake-ups of the watching set alone: what the host charges a process
// whose threads wake as often as the set's threads and do nothing else.
//
//     wake_twin SECONDS RATE...
//
// Each RATE (wake-ups a second, above 0 and at most 100,000, as
// scripts/watching_cpu.py reads them off a thread of the running set) gets
// a thread that sleeps to absolute moments that far apart, its first moment
// spread over its period so that the threads do not wake together. After
// SECONDS the process prints its processor time (user and system) over the
// stretch as a share of one core, and the wake-ups it had:
//
//     wake_twin: percent=<share of a core> wakes=<wake-ups a second>
//
// It runs with the affinity it is given: free, or held to the one processor
// that watching_cpu.py holds the set to.
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int64_t kSecond = 1000000000;

std::atomic<bool> g_done{false};
std::atomic<uint64_t> g_wakes{0};

int64_t now_ns(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kSecond + ts.tv_nsec;
}

struct Sleeper {
  int64_t period_ns = 0;
  int64_t first_ns = 0;
};

void* sleep_on(void* arg) {
  const Sleeper* s = static_cast<const Sleeper*>(arg);
  int64_t next = s->first_ns;
  while (!g_done.load(std::memory_order_relaxed)) {
    const timespec at{static_cast<time_t>(next / kSecond), static_cast<long>(next % kSecond)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
    g_wakes.fetch_add(1, std::memory_order_relaxed);
    next += s->period_ns;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: wake_twin SECONDS RATE...\n");
    return 2;
  }
  const double seconds = std::strtod(argv[1], nullptr);
  if (!(seconds > 0)) {
    std::fprintf(stderr, "wake_twin: no stretch to measure: %s\n", argv[1]);
    return 2;
  }
  std::vector<Sleeper> sleepers;
  const int64_t start = now_ns(CLOCK_MONOTONIC) + kSecond / 10;
  for (int i = 2; i < argc; ++i) {
    const double rate = std::strtod(argv[i], nullptr);
    if (!(rate > 0 && rate <= 100000)) {
      std::fprintf(stderr, "wake_twin: not a rate: %s\n", argv[i]);
      return 2;
    }
    const int64_t period = static_cast<int64_t>(kSecond / rate);
    // Golden-ratio steps spread the threads' first moments over the period.
    const double phase = std::fmod(static_cast<double>(i) * 0.6180339887, 1.0);
    sleepers.push_back({period, start + static_cast<int64_t>(phase * static_cast<double>(period))});
  }
  std::vector<pthread_t> threads(sleepers.size());
  for (size_t i = 0; i < sleepers.size(); ++i) {
    if (pthread_create(&threads[i], nullptr, sleep_on, &sleepers[i]) != 0) {
      std::fprintf(stderr, "wake_twin: no thread for rate %s\n", argv[i + 2]);
      return 1;
    }
  }
  // The stretch starts once every thread sleeps toward its first moment.
  const timespec begin{static_cast<time_t>(start / kSecond), static_cast<long>(start % kSecond)};
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &begin, nullptr);
  const int64_t cpu0 = now_ns(CLOCK_PROCESS_CPUTIME_ID);
  const uint64_t wakes0 = g_wakes.load();
  const int64_t end = start + static_cast<int64_t>(seconds * static_cast<double>(kSecond));
  const timespec until{static_cast<time_t>(end / kSecond), static_cast<long>(end % kSecond)};
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
  const double cpu = static_cast<double>(now_ns(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / kSecond;
  const double wakes = static_cast<double>(g_wakes.load() - wakes0) / seconds;
  g_done = true;
  for (pthread_t t : threads) pthread_join(t, nullptr);
  if (wakes <= 0) {
    std::fprintf(stderr, "wake_twin: no thread woke in %g s\n", seconds);
    return 1;
  }
  std::printf("wake_twin: percent=%.3f wakes=%.1f\n", 100.0 * cpu / seconds, wakes);
  return 0;
}
