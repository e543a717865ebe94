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

    scripts/watching_cpu.py [--tvapp BUILD/tvapp/tvapp] [--seconds 30] [--threads]

Run by scripts/bench.sh as one of the benchmarks (watching_cpu), on a
Release build; its RESULT line goes into bench.sh's table. Exits 2 when the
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


def main():
    parser = arguments("bench")
    parser.add_argument("--seconds", type=float, default=30.0)
    parser.add_argument("--threads", action="store_true")
    a = parser.parse_args()
    with viewing_10_1(a, "vyr-watching-") as (s, why, folder):
        if not s:
            print(why)
            return 2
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
        met = total <= GOAL_PERCENT
        print("watching 10-1 for %.0f s: %.1f %% of a core (%s; %.0f wake-ups/s), goal <= %.0f %%: %s"
              % (seconds, total, shares, sum(r[1] for r in rows), GOAL_PERCENT, "met" if met else "missed"))
        print("RESULT name=watching_cpu ours=%.2f peer=- unit=%%core ratio=- goal=ours<=%g before=%g"
              % (total, GOAL_PERCENT, BEFORE_PERCENT))
        return 0


if __name__ == "__main__":
    sys.exit(main())
