"""The Windows program answers as the Linux program does: every HTTP answer byte for byte (the Date
header aside), and korzuv.exe prints the bytes and exit codes of korzuv.

Usage: same_answers_test.py ZUVRAVIEW_EXE KORZUV_EXE EMULATOR...

EMULATOR is the command that runs a Windows program (Wine). The Linux programs are taken from the
Linux build named by the environment variable ZUV_LINUX_BUILD (make test-windows sets it).
Both servers run headless, each from its own build with its own web folder, on the same record
files: a generated record with a history of over 50 MB, a small record with odd contents in a
folder named with Czech letters, and a record that does not exist.
"""
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

WINDOWS_ZUVRAVIEW, WINDOWS_KORZUV = sys.argv[1], sys.argv[2]
EMULATOR = sys.argv[3:]
LINUX_BUILD = os.environ.get("ZUV_LINUX_BUILD", "")
LINUX_ZUVRAVIEW = os.path.join(LINUX_BUILD, "zuvraview")
LINUX_KORZUV = os.path.join(LINUX_BUILD, "tools", "korzuv")
KORZUV_GEN = os.path.join(LINUX_BUILD, "tools", "korzuv-gen")

ODD_RECORD = (
    '{"device":{"name":"Včelín <b>&\\"Horní Řasnice\\"</b>\\u0000!","sn":"SN1"},'
    '"hives":[{"id":1,"name":"Alfa"},{"id":"3","name":"Gama \\u00e9"},{"id":7,"name":"Prázdný"}],'
    '"history":[{"hive":1,"d":[1700000000,30000,1150,600,1700000600,30010,1160,610],'
    '"c":["1700000000|inspection|ok"]},{"hive":"3","d":[],"c":[]},{"hive":7}]}'
)

# Wine reads the command line it is given in the locale's character set. The programs open the
# browser at their address; Wine's browser helper is switched off so that no host browser starts.
WINE_ENV = dict(os.environ, LC_ALL="C.UTF-8", WINEDLLOVERRIDES="winebrowser.exe=d")


class Server:
    """One program started headless on a record; its port and its raw answers."""

    def __init__(self, command, record, env):
        self.process = subprocess.Popen(command + ["--headless", record], env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        address = self.process.stdout.readline().decode().strip()
        if not address.startswith("http://localhost:"):
            self.stop()
            raise AssertionError("%s printed %r" % (command[-1], address))
        self.port = int(address.rsplit(":", 1)[1])

    def ask(self, request):
        """The whole answer to request, read until the server closes the connection, with the
        value of the Date header masked."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=30) as s:
            s.sendall(request)
            chunks = []
            while True:
                chunk = s.recv(1 << 20)
                if not chunk:
                    break
                chunks.append(chunk)
        answer = b"".join(chunks)
        head, separator, body = answer.partition(b"\r\n\r\n")
        head = re.sub(rb"(?m)^Date: [^\r]*", b"Date: -", head)
        return head + separator + body

    def stop(self):
        self.process.kill()
        self.process.wait(timeout=30)
        self.process.stdout.close()


def get(target, host=b"localhost"):
    """A GET request for target that asks the server to close the connection after answering."""
    return b"GET " + target + b" HTTP/1.1\r\nHost: " + host + b"\r\nConnection: close\r\n\r\n"


def web_targets(web_folder):
    """Every file of a web folder as a request target, in a stable order."""
    targets = []
    for folder, _, files in os.walk(web_folder):
        for name in files:
            relative = os.path.relpath(os.path.join(folder, name), web_folder)
            targets.append(b"/" + relative.replace(os.sep, "/").encode())
    return sorted(targets)


class SameAnswers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="zuv-same-")
        cls.big = os.path.join(cls.root, "big.korzuv")
        subprocess.run([KORZUV_GEN, "--hives", "1", "--target-size", "56M", "--seed", "12",
                        "-o", cls.big], check=True)
        czech = os.path.join(cls.root, "Včelín Horní Řasnice")
        os.makedirs(czech)
        cls.odd = os.path.join(czech, "Záznam úlu č. 1.korzuv")
        with open(cls.odd, "w", encoding="utf-8") as f:
            f.write(ODD_RECORD)
        cls.missing = os.path.join(cls.root, "missing.korzuv")
        home = os.path.join(cls.root, "home")
        linux_env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
        linux_env.pop("DISPLAY", None)
        cls.pairs = {}
        for name, record in (("big", cls.big), ("odd", cls.odd), ("missing", cls.missing)):
            cls.pairs[name] = (Server([LINUX_ZUVRAVIEW], record, linux_env),
                               Server(EMULATOR + [WINDOWS_ZUVRAVIEW], record, WINE_ENV))

    @classmethod
    def tearDownClass(cls):
        for pair in cls.pairs.values():
            for server in pair:
                server.stop()
        shutil.rmtree(cls.root)

    def assertSameAnswers(self, pair_name, requests, answered=True):
        """Both programs give each request the same answer; with answered, an HTTP answer."""
        linux, windows = self.pairs[pair_name]
        for request in requests:
            with self.subTest(record=pair_name, request=request[:70]):
                expected = linux.ask(request)
                self.assertEqual(expected.startswith(b"HTTP/1.1 "), answered, expected[:60])
                got = windows.ask(request)
                if got != expected:
                    # Show the heads and the first byte that differs, not megabytes.
                    at = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b),
                              min(len(got), len(expected)))
                    self.fail("answers differ at byte %d (lengths %d and %d)\nLinux:   %r\n"
                              "Windows: %r" % (at, len(expected), len(got),
                                               expected[max(0, at - 40):at + 40],
                                               got[max(0, at - 40):at + 40]))

    def test_start_page_and_web_files(self):
        linux_web = os.path.join(LINUX_BUILD, "web")
        windows_web = os.path.join(os.path.dirname(WINDOWS_ZUVRAVIEW), "web")
        targets = web_targets(linux_web)
        self.assertEqual(web_targets(windows_web), targets)
        self.assertIn(b"/index.htm", targets)
        # The fixed routes in any letter case (other files are looked up as the file system does:
        # Windows ignores the case of file names, Linux does not).
        fixed = [b"/", b"/INDEX.HTM?x=1", b"/Index.Html", b"/FAVICON.ICO",
                 b"/IMAGES/AJAX-LOADER.GIF", b"/FONTS/GLYPHICONS-HALFLINGS-REGULAR.WOFF",
                 b"/Js/../favicon.ico"]
        for name in ("big", "odd"):
            self.assertSameAnswers(name, [get(t) for t in fixed + targets])

    def test_data_api(self):
        history = b"/index.php?r=dbget/history&hiveid="
        targets = [b"/index.php?r=dbget/hives", b"/INDEX.PHP?r=dbget/hives&x=1"]
        targets += [history + hive for hive in
                    (b"1", b"3", b"%223%22", b"7", b"42", b"", b"%22zz8%22", b"1%2C%22x%22",
                     b"%22a%5C%22", b"%C5%99")]
        self.assertSameAnswers("odd", [get(t) for t in targets])
        self.assertSameAnswers("missing", [get(t) for t in targets[:3]])

    def test_fall_back_refused_and_odd_requests(self):
        # Ways out of the web folder, and names Windows gives a meaning of its own: backslashes,
        # drives, device names, streams, short names.
        requests = [get(t) for t in
                    (b"/anything", b"/missing.txt", b"/css", b"/index.php",
                     b"/index.php?r=dbget/other", b"/../secret.txt", b"/%2e%2e/%2e%2e/x",
                     b"/css\\..\\..\\x", b"/a%00b", b"/..%5c..%5cwindows%5cwin.ini",
                     b"/C:/windows/win.ini", b"/%5c%5c?%5cC:%5cwindows%5cwin.ini", b"/CON",
                     b"/nul", b"/css/COM1", b"/aux.txt", b"/index.htm::$DATA",
                     b"/js/app.js::$DATA", b"/CSS~1/zuvraview.css")]
        requests += [
            get(b"/", host=b"evil.example"),
            get(b"/index.php?r=dbget/hives", host=b"127.0.0.2"),
            b"POST /index.php?r=dbget/hives HTTP/1.1\r\nHost: localhost\r\nContent-Length: 3"
            b"\r\nConnection: close\r\n\r\na=1",
            b"HEAD / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n",
            b"GET /index.php?r=dbget/hives HTTP/1.0\r\n\r\n",
            b"GET / HTTP/1.1\r\nHost: localhost\r\n\r\n",
        ]
        self.assertSameAnswers("odd", requests)
        # A request line that is not one: the connection is closed without an answer.
        self.assertSameAnswers("odd", [b"NONSENSE\r\n\r\n", b"GET\r\n\r\n"], answered=False)
        self.assertSameAnswers("missing", requests[:1] + [get(b"/"), get(b"/index.htm")])

    def test_a_history_of_over_50_mb_arrives_whole(self):
        linux, windows = self.pairs["big"]
        target = b"/index.php?r=dbget/history&hiveid=1"
        expected = linux.ask(get(target))
        self.assertGreater(len(expected), 50_000_000)
        started = time.monotonic()
        got = windows.ask(get(target))
        seconds = time.monotonic() - started
        self.assertEqual(len(got), len(expected))
        self.assertTrue(got == expected, "the histories differ")
        print("\nthe history of %.1f MB from the Windows program: %.3f s" %
              (len(got) / 1e6, seconds), file=sys.stderr)

    def test_korzuv_prints_the_same_bytes(self):
        folder = os.path.dirname(self.odd)
        with open(os.path.join(folder, "bad.korzuv"), "w", encoding="utf-8") as f:
            f.write('{"device":{},\n "hives":[1, "x"]}')
        record = os.path.basename(self.odd)
        runs = [("check", record), ("title", record), ("hives", record), ("history", record, "1"),
                ("history", record, "3"), ("history", record, "42"), ("check", "bad.korzuv"),
                ("hives", "bad.korzuv"), ("check", "missing.korzuv"), ("check",),
                ("frobnicate", record)]
        for args in runs:
            with self.subTest(args=args):
                outcomes = []
                for command, env in (([LINUX_KORZUV], None),
                                     (EMULATOR + [WINDOWS_KORZUV], WINE_ENV)):
                    done = subprocess.run(command + list(args), cwd=folder, env=env,
                                          capture_output=True, timeout=60)
                    # The time the indexing took is the one thing that may differ.
                    out = re.sub(rb"indexed in \d+ ms", b"indexed in - ms", done.stdout)
                    outcomes.append((done.returncode, out, done.stderr))
                self.assertEqual(outcomes[1], outcomes[0])


if __name__ == "__main__":
    if not os.path.isfile(LINUX_ZUVRAVIEW):
        sys.exit("ZUV_LINUX_BUILD must name the Linux build folder (make test-windows sets it)")
    unittest.main(argv=[sys.argv[0], "-v"])
