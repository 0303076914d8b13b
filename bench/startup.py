#!/usr/bin/env python3
"""Times the whole process from exec to exit, `horde run --scene N --frames 1`, as a player
waits for it: the dynamic linker, loading and parsing the scene, synthesising its clips, the
navigation bake, the first frame and the way out.

    bench/startup.py build/release/horde [--scene N] [--runs R]

prints one line per run and then
`startup scene=N runs=R median_ms=.. min_ms=.. max_ms=.. load=..` (the load average over the
last minute, for reading the figure). A failure prints one line and exits 1 (2 for a bad
command line). The runs are made one after the other, after one unmeasured run that brings the
files into the page cache.
"""
import os
import statistics
import subprocess
import sys
import time


def fail(message, status=1):
    print(f"startup.py: {message}", file=sys.stderr)
    sys.exit(status)


def main(argv):
    usage = "usage: startup.py HORDE [--scene N] [--runs R]"
    if len(argv) < 1:
        fail(usage, 2)
    exe, scene, runs = argv[0], 1, 10
    rest = argv[1:]
    while rest:
        flag = rest.pop(0)
        if flag not in ("--scene", "--runs") or not rest:
            fail(usage, 2)
        value = rest.pop(0)
        if not value.isdigit() or (flag == "--runs" and not 1 <= int(value) <= 1000):
            fail(f"{flag} must be a whole number" + (" from 1 to 1000" if flag == "--runs" else ""), 2)
        if flag == "--scene":
            scene = int(value)
        else:
            runs = int(value)
    command = [exe, "run", "--scene", str(scene), "--frames", "1"]
    times = []
    for i in range(runs + 1):
        start = time.perf_counter()
        try:
            done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        except OSError as e:
            fail(f"{exe}: {e.strerror}")
        ms = (time.perf_counter() - start) * 1000.0
        if done.returncode != 0:
            last = done.stderr.decode(errors="replace").strip().splitlines()[-1:] or [""]
            fail(f"{exe} exited with status {done.returncode}: {last[0]}")
        if i > 0:
            times.append(ms)
            print(f"run {i} ms={ms:.1f}")
    print(f"startup scene={scene} runs={runs} median_ms={statistics.median(times):.1f} "
          f"min_ms={min(times):.1f} max_ms={max(times):.1f} load={os.getloadavg()[0]:.2f}")


if __name__ == "__main__":
    main(sys.argv[1:])
