"""The headless program as the application benchmarks start it and read its answers."""
import http.client
import os
import subprocess
import tempfile

# A home of its own and no display, so that no browser or window is opened.
_home = tempfile.mkdtemp(prefix="zuv-bench-")
ENV = dict(os.environ, HOME=_home, XDG_CONFIG_HOME=os.path.join(_home, "config"))
ENV.pop("DISPLAY", None)
ENV.pop("WAYLAND_DISPLAY", None)


def start(zuvraview, record):
    """Starts the program on record and returns it with its port once the record is shown."""
    program = subprocess.Popen([zuvraview, "--headless", record], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=ENV, text=True)
    port = int(program.stdout.readline().strip().rsplit(":", 1)[1])
    report = program.stderr.readline()
    assert "showing" in report, report
    return program, port


def stop(program):
    program.terminate()
    program.wait()


def fetch(port, target):
    """One answer read to its end and dropped, without starting a client process."""
    connection = http.client.HTTPConnection("127.0.0.1", port)
    connection.request("GET", target)
    answer = connection.getresponse()
    assert answer.status == 200, answer.status
    buffer = bytearray(1 << 20)
    while answer.readinto(buffer):
        pass
    connection.close()
