"""Measures start-up to the first history answer and concurrent answers; see run.sh."""
import concurrent.futures
import os
import statistics
import subprocess
import sys
import time

from headless import fetch as fetch_in_process, start, stop

zuvraview, korzuv, record = sys.argv[1:4]


def check_time():
    start = time.perf_counter()
    subprocess.run([korzuv, "check", record], check=True, capture_output=True)
    return time.perf_counter() - start


def start_to_first_history():
    """Seconds from starting the program to the first complete history answer: the program
    reports on standard error when the record is loaded; the history is fetched then."""
    begin = time.perf_counter()
    program, port = start(zuvraview, record)
    fetch_in_process(port, "/index.php?r=dbget/history&hiveid=1")
    return time.perf_counter() - begin, program, f"http://127.0.0.1:{port}"


def fetch(address, hive):
    subprocess.run(["curl", "-sf", "-o", "/dev/null",
                    f"{address}/index.php?r=dbget/history&hiveid={hive}"], check=True)


def sequential(address):
    start = time.perf_counter()
    for hive in range(1, 9):
        fetch(address, hive)
    return time.perf_counter() - start


def at_once(address):
    start = time.perf_counter()
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        list(pool.map(lambda hive: fetch(address, hive), range(1, 9)))
    return time.perf_counter() - start


size_gb = os.path.getsize(record) / 1e9
# The two are taken in turns, so that a change in the machine's load touches both alike.
runs = int(os.environ.get("RUNS", "7"))
checks, starts = [], []
for _ in range(runs):
    checks.append(check_time())
    elapsed, program, address = start_to_first_history()
    starts.append(elapsed)
    stop(program)

elapsed, program, address = start_to_first_history()
seq, par = [], []
for _ in range(runs):
    seq.append(sequential(address))
    par.append(at_once(address))
program.terminate()
program.wait()

check, first = statistics.median(checks), statistics.median(starts)
s, p = statistics.median(seq), statistics.median(par)
print(f"record: {record} ({size_gb:.2f} GB)")
print(f"korzuv check (indexing alone)      {check * 1000:8.0f} ms")
print(f"start to first history answer      {first * 1000:8.0f} ms")
print(f"  ratio start / check              {first / check:8.2f}x   (target <= 1.1)")
print(f"  (fastest runs: check {min(checks) * 1000:.0f} ms, start {min(starts) * 1000:.0f} ms)")
print(f"8 history answers one after another {s * 1000:7.0f} ms")
print(f"8 history answers at once          {p * 1000:8.0f} ms")
print(f"  ratio at once / one after another {p / s:7.2f}x   (target <= 0.75)")
