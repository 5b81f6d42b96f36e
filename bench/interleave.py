#!/usr/bin/env python3
"""Interleaved whole-process timings: one run of each command in turn.

    bench/interleave.py ROUNDS -- CMD ARGS... ';;' CMD ARGS... [';;' ...]

Runs ROUNDS rounds (after three untimed ones) of every command, one after
the other, so that a machine that gets busier or quieter meanwhile weighs on
all of them alike, and prints per command the median wall time, its first
quartile, the mean and the median CPU time (user + system of the process and
its threads). Standard output of the commands goes to /dev/null. Pin it as the
commands should run, e.g. `taskset -c 2,3 bench/interleave.py 300 -- ...`.
"""
import os
import statistics
import sys
import time


def main():
    if len(sys.argv) < 4 or sys.argv[2] != "--":
        sys.exit(__doc__)
    rounds = int(sys.argv[1])
    commands, current = [], []
    for arg in sys.argv[3:]:
        if arg == ";;":
            commands.append(current)
            current = []
        else:
            current.append(arg)
    if current:
        commands.append(current)
    walls = [[] for _ in commands]
    cpus = [[] for _ in commands]
    devnull = os.open(os.devnull, os.O_WRONLY)
    actions = [(os.POSIX_SPAWN_DUP2, devnull, 1)]
    for r in range(rounds + 3):
        for i, command in enumerate(commands):
            start = time.perf_counter_ns()
            pid = os.posix_spawnp(command[0], command, os.environ, file_actions=actions)
            _, _, usage = os.wait4(pid, 0)
            wall = (time.perf_counter_ns() - start) / 1e6
            if r >= 3:
                walls[i].append(wall)
                cpus[i].append((usage.ru_utime + usage.ru_stime) * 1000)
    for i, command in enumerate(commands):
        quartile = statistics.quantiles(walls[i], n=4)[0]
        print(f"{statistics.median(walls[i]):8.2f} ms wall (first quartile {quartile:6.2f}, "
              f"mean {statistics.mean(walls[i]):6.2f}), {statistics.median(cpus[i]):6.2f} ms CPU  {' '.join(command)}")


if __name__ == "__main__":
    main()
