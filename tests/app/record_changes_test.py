"""The real program while its record file changes on disk or fails to read.

Usage: record_changes_test.py ZUVRAVIEW KORZUV KORZUV_GEN

The program runs headless on a copy of a generated record. Each case changes the file the way a
user's tools do (in place, cut, appended, replaced, removed, half written) and checks that no
answer is ever a 200 with bytes of another file: until the record has been loaded again the
answers are the 555 answer with Retry-After, and then they are what korzuv prints for the file
as it now is. Read errors are injected with strace, as a failing disk or a pulled stick gives them.
"""
import http.client
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

ZUVRAVIEW, KORZUV, KORZUV_GEN = sys.argv[1:4]
HISTORY = "/index.php?r=dbget/history&hiveid=1"


def generate(path, *options):
    subprocess.run([KORZUV_GEN, *options, "-o", path], check=True, capture_output=True)
    with open(path, "rb") as f:
        return f.read()


def korzuv(*args):
    return subprocess.run([KORZUV, *args], capture_output=True)


class Program:
    """The program started headless on record, with settings of its own."""

    def __init__(self, root, record):
        env = dict(os.environ, HOME=root, XDG_CONFIG_HOME=os.path.join(root, "config"))
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.process = subprocess.Popen([ZUVRAVIEW, "--headless", record], env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True)
        self.port = int(self.process.stdout.readline().strip().rsplit(":", 1)[1])
        # The record is loaded right after the server starts; the program says so.
        self.report = self.process.stderr.readline()

    def get(self, target):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=20)
        try:
            connection.request("GET", target)
            response = connection.getresponse()
            return response.status, response.getheader("Retry-After"), response.read()
        finally:
            connection.close()

    def wait_loaded(self, target, expected, seconds=15):
        """Asks until the answer is 200; every answer before must be the 555 for a change."""
        deadline = time.monotonic() + seconds
        while True:
            status, retry, body = self.get(target)
            if status == 200:
                return body
            assert status == 555 and retry == "1", (status, retry, body[:200])
            assert time.monotonic() < deadline, body
            time.sleep(0.1)

    def stop(self):
        self.process.terminate()
        code = self.process.wait(timeout=20)
        self.process.stdout.close()
        self.process.stderr.close()
        return code


def overwrite(path, data, offset=0, truncate=True):
    """Writes data into the file itself (the same inode), as cp, dd and editors do."""
    with open(path, "r+b") as f:
        if truncate:
            f.truncate(0)
        f.seek(offset)
        f.write(data)


class RecordChanges(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="zuv-changes-")
        cls.a = generate(os.path.join(cls.root, "A.korzuv"), "--hives", "3", "--years", "1",
                         "--seed", "7")
        cls.b = generate(os.path.join(cls.root, "B.korzuv"), "--hives", "3", "--years",
                         "1.01", "--seed", "7")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def start(self, content):
        folder = tempfile.mkdtemp(dir=self.root)
        record = os.path.join(folder, "live.korzuv")
        with open(record, "wb") as f:
            f.write(content)
        program = Program(folder, record)
        self.addCleanup(lambda: self.assertEqual(program.stop(), 0))
        self.assertEqual(program.wait_loaded(HISTORY, None),
                         korzuv("history", record, "1").stdout)
        return program, record

    def test_every_change_is_an_error_until_the_new_file_is_loaded(self):
        middle = len(self.a) // 2

        def append(path):
            with open(path, "ab") as f:
                f.write(b"\n")

        def replace(path):
            with open(path + ".new", "wb") as f:
                f.write(self.b)
            os.replace(path + ".new", path)

        def recreate(path):
            os.remove(path)
            time.sleep(0.3)
            with open(path, "wb") as f:
                f.write(self.b)

        cases = {
            "copied over in place": lambda p: overwrite(p, self.b),
            "bytes changed in the middle": lambda p: overwrite(p, b"9999", middle, False),
            "cut to nothing and written again": lambda p: overwrite(p, self.b),
            "appended to": append,
            "replaced by a renamed file": replace,
            "removed and written anew": recreate,
        }
        for name, change in cases.items():
            with self.subTest(name):
                program, record = self.start(self.a)
                change(record)
                status, retry, body = program.get(HISTORY)
                self.assertEqual((status, retry), (555, "1"), body[:300])
                self.assertIn(f"The record {record} changed after it was loaded".encode(), body)
                now = korzuv("history", record, "1")
                self.assertEqual(program.wait_loaded(HISTORY, now.stdout), now.stdout)
                self.assertEqual(program.get("/index.php?r=dbget/hives")[2],
                                 korzuv("hives", record).stdout)

    def test_a_half_written_file_is_never_shown(self):
        program, record = self.start(self.a)
        overwrite(record, self.b[: len(self.b) // 2])
        self.assertEqual(program.get(HISTORY)[0], 555)
        # After the settle time the half file is tried and refused, and the answers say so.
        deadline = time.monotonic() + 15
        while True:
            status, retry, body = program.get(HISTORY)
            self.assertEqual((status, retry), (555, "1"), body[:200])
            if b"cannot be loaded now" in body:
                break
            self.assertLess(time.monotonic(), deadline, body)
            time.sleep(0.2)
        overwrite(record, self.b[len(self.b) // 2:], len(self.b) // 2, False)
        self.assertEqual(program.wait_loaded(HISTORY, None), korzuv("history", record, "1").stdout)

    def test_a_change_while_a_large_answer_is_sent_resets_it(self):
        # A body far larger than what the system's socket buffers can take in, so that the
        # server is still sending when the file changes.
        program, record = self.start(generate(os.path.join(self.root, "big.korzuv"),
                                              "--hives", "1", "--years", "12"))
        expected = len(korzuv("history", record, "1").stdout)
        with socket.socket() as s:
            # A small window: the server must wait for this client while the file changes.
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            s.connect(("127.0.0.1", program.port))
            s.sendall(f"GET {HISTORY} HTTP/1.1\r\nHost: localhost\r\n\r\n".encode())
            received = s.recv(4096)
            self.assertTrue(received.startswith(b"HTTP/1.1 200 OK"))
            time.sleep(0.2)
            with open(record, "ab") as f:
                f.write(b" ")
            try:
                while chunk := s.recv(65536):
                    received += chunk
            except ConnectionResetError:
                pass
        body = received.split(b"\r\n\r\n", 1)[1]
        self.assertLess(len(body), expected, "a changed file never gives a whole answer")


@unittest.skipUnless(shutil.which("strace"), "strace injects the read errors")
class ReadErrors(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="zuv-readerr-")
        cls.record = os.path.join(cls.root, "r.korzuv")
        generate(cls.record, "--hives", "2", "--years", "0.2")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def inject(self, pid, calls):
        """strace attached to pid, failing calls on the record with EIO until it ends."""
        tracer = subprocess.Popen(
            ["strace", "-f", "-p", str(pid), "-o", os.devnull, "-P", self.record,
             *[f"-einject={call}:error=EIO" for call in calls]],
            stderr=subprocess.PIPE, text=True)
        tracer.stderr.readline()  # "Process PID attached": the injection holds from here
        self.addCleanup(tracer.wait, 10)
        self.addCleanup(tracer.terminate)
        return tracer

    def test_the_indexer_says_read_error_with_the_systems_reason(self):
        # The indexer maps the record; a file the system does not map is read instead, and the
        # failing read says why. (Failing pages of a mapped record: FailingPages below.)
        # A leak check cannot run under a tracer (sanitizer builds): it is left out here.
        env = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
        result = subprocess.run(
            ["strace", "-f", "-o", os.devnull, "-P", self.record, "-einject=mmap:error=ENODEV",
             "-einject=read:error=EIO", KORZUV, "check", self.record],
            capture_output=True, text=True, env=env)
        self.assertEqual(result.returncode, 1)
        self.assertRegex(result.stderr.strip(),
                         rf"^{self.record}: read error at byte 0 \(Input/output error\)$")

    def test_answers_that_meet_a_failing_read_are_errors(self):
        program = Program(self.root, self.record)
        self.addCleanup(program.stop)
        history = korzuv("history", self.record, "2").stdout
        self.assertGreater(len(history), 64 * 1024, "sent from the file while it is read")
        self.inject(program.process.pid, ["pread64", "sendfile"])
        # A small answer is read before it is sent: the error answer with the system's reason.
        status, retry, body = program.get("/index.php?r=dbget/hives")
        self.assertEqual((status, retry), (555, None), body[:200])
        self.assertRegex(body.decode(), r"^Exception during processing the request: "
                         rf"{self.record}: read error at byte \d+ \(Input/output error\)$")
        # A large one fails while it is sent: the client sees it cut, never whole.
        try:
            status, _, body = program.get("/index.php?r=dbget/history&hiveid=2")
            self.assertNotEqual((status, body), (200, history))
        except (ConnectionResetError, http.client.IncompleteRead):
            pass

# The file system of failing pages runs on the system's own Python, which has its FUSE binding.
SYSTEM_PYTHON = "/usr/bin/python3"
FAILING_FS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "failing_fs.py")


def fuse_usable():
    return os.path.exists("/dev/fuse") and os.path.exists(SYSTEM_PYTHON) and subprocess.run(
        [SYSTEM_PYTHON, "-c", "import fusepy"], capture_output=True).returncode == 0


@unittest.skipUnless(fuse_usable(), "a FUSE file system gives the failing pages")
class FailingPages(unittest.TestCase):
    """The indexer scans the record through mapped views. A page that the file system cannot
    read must give the read error with the system's reason, as a failing read does, never a
    crash and never a record that looks complete or cut short."""

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="zuv-pages-")
        cls.source = os.path.join(cls.root, "source.korzuv")
        cls.size = len(generate(cls.source, "--hives", "2", "--years", "1"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def mount(self, fail_from):
        """The source as mnt/r.korzuv on a file system whose reads fail from fail_from on."""
        mount_point = tempfile.mkdtemp(dir=self.root)
        server = subprocess.Popen([SYSTEM_PYTHON, FAILING_FS, self.source, str(fail_from),
                                   mount_point], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, text=True)
        deadline = time.monotonic() + 10
        while not os.path.ismount(mount_point):
            if server.poll() is not None or time.monotonic() > deadline:
                server.kill()
                self.skipTest("no FUSE mount here: " + server.communicate()[1].strip()[-200:])
            time.sleep(0.05)

        def unmount():
            subprocess.run(["umount", mount_point], check=True)
            server.wait(10)
            server.stderr.close()
        self.addCleanup(unmount)
        return os.path.join(mount_point, "r.korzuv")

    def test_failing_pages_are_read_errors(self):
        whole = korzuv("check", self.source)
        self.assertEqual(whole.returncode, 0, whole.stderr)
        cases = {"the first page": 0, "the middle": self.size // 2,
                 "the last bytes": self.size - 10}
        for name, fail_from in cases.items():
            with self.subTest(name):
                record = self.mount(fail_from)
                result = korzuv("check", record)
                self.assertEqual(result.returncode, 1, result.stdout)
                match = re.fullmatch(rf"{re.escape(record)}: read error at byte (\d+) "
                                     r"\(Input/output error\)\n", result.stderr.decode())
                self.assertTrue(match, result.stderr)
                self.assertLessEqual(int(match[1]), fail_from)

    def test_a_record_whose_pages_all_read_is_indexed_as_it_is(self):
        record = self.mount(self.size)
        result = korzuv("check", record)
        self.assertEqual(result.returncode, 0, result.stderr)
        # The summary line ends with the time it took.
        summary = re.sub(rb", indexed in \d+ ms", b"", result.stdout)
        self.assertEqual(summary, re.sub(rb", indexed in \d+ ms", b"",
                                         korzuv("check", self.source).stdout))
        self.assertEqual(korzuv("history", record, "2").stdout,
                         korzuv("history", self.source, "2").stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
