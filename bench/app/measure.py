"""Measures start-up to the first history answer and concurrent answers; see run.sh."""
import concurrent.futures
import http.client
import os
import statistics
import subprocess
import sys
import tempfile
import time

zuvraview, korzuv, record = sys.argv[1:4]
home = tempfile.mkdtemp(prefix="zuv-bench-")
env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
env.pop("DISPLAY", None)
env.pop("WAYLAND_DISPLAY", None)


def check_time():
    start = time.perf_counter()
    subprocess.run([korzuv, "check", record], check=True, capture_output=True)
    return time.perf_counter() - start


def start_to_first_history():
    """Seconds from starting the program to the first complete history answer: the program
    reports on standard error when the record is loaded; the history is fetched then."""
    start = time.perf_counter()
    program = subprocess.Popen([zuvraview, "--headless", record], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=env, text=True)
    address = program.stdout.readline().strip()
    report = program.stderr.readline()
    assert "showing" in report, report
    fetch_in_process(address, 1)
    elapsed = time.perf_counter() - start
    return elapsed, program, address


def fetch_in_process(address, hive):
    """One history answer read to its end and dropped, without starting a client process."""
    connection = http.client.HTTPConnection("127.0.0.1", int(address.rsplit(":", 1)[1]))
    connection.request("GET", f"/index.php?r=dbget/history&hiveid={hive}")
    answer = connection.getresponse()
    assert answer.status == 200, answer.status
    buffer = bytearray(1 << 20)
    while answer.readinto(buffer):
        pass
    connection.close()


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
    program.terminate()
    program.wait()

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
