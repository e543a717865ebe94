#!/usr/bin/env python3
"""The processor time the running set costs while it shows channel 10-1.

A fresh board whose first-time setup is marked done is put on the tree's
broadcast (--antenna testdata/ts/atsc-av-psip.ts); "2" and OK on the
console scan RF channel 2 and tune 10.1 (scripts/running_set.py). Once
the picture is on, the processor time of the set's processes (tvapp and
the GUI program it forks) is read from /proc over --seconds of
watching and printed as a share of one core beside the goal, "met" or
"missed". With --threads it also prints each thread's share and wake-ups
a second (its context switches), the busiest first.

The set is watched twice: free to run on every processor of the host, and
with both processes held to one processor, as the set's one CPU runs them.
On a quiet many-core host each wake-up of a thread finds its processor idle
and costs more than the thread's work: with --wake-twin, wake_twin then
sleeps on as many threads as the set woke, each as often as its twin, doing
nothing else, for as long; its share of a core is what the host charges for
the set's wake-ups alone (no goal).

    scripts/watching_cpu.py [--tvapp BUILD/tvapp/tvapp] [--wake-twin BUILD/bench/wake_twin] [--seconds 30] [--threads]

Run by scripts/bench.sh as one of the benchmarks (watching_cpu), on a
Release build; its RESULT lines go into bench.sh's table. Exits 2 when the
set could not be brought to 10.1.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from running_set import arguments, viewing_10_1  # noqa: E402

GOAL_PERCENT = 4.0
BEFORE_PERCENT = 10.4  # before the packet player woke only for blocks of packets (docs/BENCHMARKS.md)
SETTLE_SECONDS = 3.0  # after the picture, before the measure: the tune's own work is done


def processes(leader):
    """The set's processes: its session's, by pid."""
    out = subprocess.run(["ps", "-o", "pid=", "-g", str(leader)], capture_output=True, text=True).stdout
    return [int(p) for p in out.split()]


def thread_times(pid):
    """{(pid, tid): (clock ticks of processor time, context switches, name)} of a process's threads."""
    seen = {}
    try:
        tids = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return seen
    for tid in tids:
        try:
            with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            switches = 0
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        switches += int(line.split()[1])
        except OSError:
            continue
        with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
            name = f.read().strip()
        seen[(pid, int(tid))] = (int(fields[11]) + int(fields[12]), switches, name)
    return seen


def sample(pids):
    seen = {}
    for pid in pids:
        seen.update(thread_times(pid))
    return seen


def twin_percent(twin, seconds, rates):
    """(share of a core, wake-ups a second) of wake_twin sleeping at `rates` for `seconds`, or None."""
    run = subprocess.run([twin, "%g" % seconds] + ["%.1f" % r for r in rates], capture_output=True, text=True,
                         timeout=seconds + 60)
    fields = dict(f.split("=", 1) for f in run.stdout.split()[1:] if "=" in f)
    if run.returncode != 0 or "percent" not in fields:
        print("wake_twin failed (%d): %s" % (run.returncode, run.stderr.strip()))
        return None
    return float(fields["percent"]), float(fields["wakes"])


def watch(a, label):
    """The set's share of a core over --seconds of watching 10.1 and the wake-ups a second of each of its threads,
    printed; (share, [wake-ups a second]) or None when the set could not be brought to 10.1."""
    with viewing_10_1(a, "vyr-watching-") as (s, why, folder):
        if not s:
            print(why)
            return None
        time.sleep(SETTLE_SECONDS)
        pids = processes(s.proc.pid)
        before, started = sample(pids), time.monotonic()
        time.sleep(a.seconds)
        after, seconds = sample(pids), time.monotonic() - started
        s.power_off()
    ticks = os.sysconf("SC_CLK_TCK")

    def percent(t):
        return 100.0 * t / ticks / seconds

    rows = []
    for key, (cpu, switches, name) in after.items():
        cpu0, switches0, _ = before.get(key, (0, 0, name))
        rows.append((cpu - cpu0, (switches - switches0) / seconds, key, name))
    if a.threads:
        print("%-8s %-8s %-16s %8s %10s" % ("process", "thread", "name", "% core", "wakes/s"))
        for cpu, wakes, (pid, tid), name in sorted(rows, reverse=True):
            if cpu or wakes >= 1.0:
                print("%-8d %-8d %-16s %8.2f %10.1f" % (pid, tid, name, percent(cpu), wakes))
    per_process = {pid: sum(r[0] for r in rows if r[2][0] == pid) for pid in pids}
    total = percent(sum(per_process.values()))
    shares = ", ".join("%d: %.1f %%" % (pid, percent(t)) for pid, t in sorted(per_process.items()))
    print("watching 10-1 %s for %.0f s: %.1f %% of a core (%s; %.0f wake-ups/s), goal <= %.0f %%: %s"
          % (label, seconds, total, shares, sum(r[1] for r in rows), GOAL_PERCENT,
             "met" if total <= GOAL_PERCENT else "missed"))
    return total, [r[1] for r in rows if r[1] >= 1.0]


def main():
    parser = arguments("bench")
    parser.add_argument("--seconds", type=float, default=30.0)
    parser.add_argument("--threads", action="store_true")
    parser.add_argument("--wake-twin", help="wake_twin, to replay the set's wake-ups alone (BUILD/bench/wake_twin)")
    a = parser.parse_args()
    free = os.sched_getaffinity(0)
    one = {min(free)}
    results = []
    for label, cpus, suffix in (("free on every processor", free, ""),
                                ("held to one processor", one, "_one_processor")):
        os.sched_setaffinity(0, cpus)  # the set and the twin inherit it
        try:
            watched = watch(a, label)
            if watched is None:
                return 2
            total, rates = watched
            results.append("RESULT name=watching_cpu%s ours=%.2f peer=- unit=%%core ratio=- goal=ours<=%g%s"
                           % (suffix, total, GOAL_PERCENT, " before=%g" % BEFORE_PERCENT if not suffix else ""))
            if a.wake_twin:
                twin = twin_percent(a.wake_twin, a.seconds, rates)
                if twin is None:
                    return 1
                print("the same wake-ups alone (%.0f a second, %d sleepers doing nothing else): %.1f %% of a core"
                      % (twin[1], len(rates), twin[0]))
                results.append("RESULT name=watching_wakes_alone%s ours=%.2f peer=- unit=%%core ratio=- goal=-"
                               % (suffix, twin[0]))
        finally:
            os.sched_setaffinity(0, free)
    for line in results:
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
