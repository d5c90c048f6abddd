"""Times two builds of the program in turns on one record; see stamp_check.sh."""
import http.client
import os
import statistics
import subprocess
import sys
import tempfile
import time

base, head, record = sys.argv[1:4]
home = tempfile.mkdtemp(prefix="zuv-stamp-")
env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
env.pop("DISPLAY", None)
env.pop("WAYLAND_DISPLAY", None)
ROUNDS = 9


def start(build):
    program = subprocess.Popen([os.path.join(build, "zuvraview"), "--headless", record],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, text=True)
    port = int(program.stdout.readline().strip().rsplit(":", 1)[1])
    assert "showing" in program.stderr.readline()
    return program, port


def fetch(port, target):
    connection = http.client.HTTPConnection("127.0.0.1", port)
    connection.request("GET", target)
    answer = connection.getresponse()
    assert answer.status == 200, answer.status
    buffer = bytearray(1 << 20)
    while answer.readinto(buffer):
        pass
    connection.close()


def timed(action, times):
    begin = time.perf_counter()
    for _ in range(times):
        action()
    return time.perf_counter() - begin


def korzuv_check(build):
    return timed(lambda: subprocess.run([os.path.join(build, "tools", "korzuv"), "check", record],
                                        check=True, capture_output=True), 5)


small = ["/", "/index.php?r=dbget/hives", "/index.php?r=dbget/history&hiveid=424242"]
programs = {name: start(build) for name, build in (("base", base), ("head", head))}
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
    program.terminate()
    program.wait()

labels = {"check": "korzuv check, x5", "small": "start page + hive list + small history, x400",
          "large": "large history answer, x30"}
print(f"{'':48}{'before (s)':>12}{'after (s)':>12}{'after/before':>14}")
for key, label in labels.items():
    before = statistics.median(figures[key]["base"])
    after = statistics.median(figures[key]["head"])
    print(f"{label:48}{before:12.4f}{after:12.4f}{after / before:14.3f}")
