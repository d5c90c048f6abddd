"""Times two builds of the program in turns on one record; see stamp_check.sh."""
import os
import statistics
import subprocess
import sys
import time

from headless import fetch, start, stop

base, head, record = sys.argv[1:4]
ROUNDS = 9


def timed(action, times):
    begin = time.perf_counter()
    for _ in range(times):
        action()
    return time.perf_counter() - begin


def korzuv_check(build):
    return timed(lambda: subprocess.run([os.path.join(build, "tools", "korzuv"), "check", record],
                                        check=True, capture_output=True), 5)


small = ["/", "/index.php?r=dbget/hives", "/index.php?r=dbget/history&hiveid=424242"]
programs = {name: start(os.path.join(build, "zuvraview"), record)
            for name, build in (("base", base), ("head", head))}
large = "/index.php?r=dbget/history&hiveid=1"
figures = {key: {"base": [], "head": []} for key in ("check", "small", "large")}
for _ in range(ROUNDS):
    for name, build in (("base", base), ("head", head)):
        port = programs[name][1]
        figures["check"][name].append(korzuv_check(build))
        figures["small"][name].append(
            timed(lambda: [fetch(port, target) for target in small], 400))
        figures["large"][name].append(timed(lambda: fetch(port, large), 30))
for program, _ in programs.values():
    stop(program)

labels = {"check": "korzuv check, x5", "small": "start page + hive list + small history, x400",
          "large": "large history answer, x30"}
print(f"{'':48}{'before (s)':>12}{'after (s)':>12}{'after/before':>14}")
for key, label in labels.items():
    before = statistics.median(figures[key]["base"])
    after = statistics.median(figures[key]["head"])
    print(f"{label:48}{before:12.4f}{after:12.4f}{after / before:14.3f}")
