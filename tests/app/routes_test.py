"""The route table of the real program, over HTTP.

Usage: routes_test.py ZUVRAVIEW KORZUV

Two copies of the program run headless from temporary folders, each with a web folder of its
own: one with a record loaded, one without a record (and with the files whose presence changes
the routes: favicon.ico and index.php). Every case is one row of a table.
"""
import http.client
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

ZUVRAVIEW, KORZUV = sys.argv[1], sys.argv[2]

RECORD = (
    '{"device":{"name":"Včelín <b>&\\"U lesa\\"</b>\\u0000!","sn":"SN1"},'
    '"hives":[{"id":1,"name":"Alfa"},{"id":3,"name":"Gama"}],'
    '"history":[{"hive":1,"d":[1700000000,30000,1150,600],"c":["1700000000|inspection|ok"]},'
    '{"hive":"3","d":[],"c":[]}]}'
)
PAGE = b"<title>{ZuvraviewTitle}</title><h1>{ZuvraviewTitle}</h1>"


class Program:
    """A copy of the program in its own folder, started headless on a record."""

    def __init__(self, root, files, record_arg):
        self.folder = os.path.join(root, "bin")
        os.makedirs(os.path.join(self.folder, "web"))
        shutil.copy(ZUVRAVIEW, self.folder)
        for name, content in files.items():
            path = os.path.join(self.folder, "web", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(content)
        env = dict(os.environ, HOME=root, XDG_CONFIG_HOME=os.path.join(root, "config"))
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.process = subprocess.Popen(
            [os.path.join(self.folder, "zuvraview"), "--headless", record_arg],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, text=True)
        address = self.process.stdout.readline().strip()
        assert address.startswith("http://localhost:"), address
        self.port = int(address.rsplit(":", 1)[1])
        # The record is loaded right after the server starts; wait for the report of it.
        self.report = self.process.stderr.readline()

    def request(self, method, target, body=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        connection.request(method, target, body=body)
        response = connection.getresponse()
        # The status text is UTF-8 on the wire; the client reads it as Latin-1.
        reason = response.reason.encode("latin-1").decode("utf-8")
        result = (response.status, reason, response.getheader("Content-Type"),
                  response.read())
        connection.close()
        return result

    def raw(self, request_bytes):
        with socket.create_connection(("127.0.0.1", self.port), timeout=10) as s:
            s.sendall(request_bytes)
            chunks = []
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                chunks.append(chunk)
        return b"".join(chunks)

    def stop(self):
        self.process.terminate()
        code = self.process.wait(timeout=10)
        self.process.stdout.close()
        self.process.stderr.close()
        return code


class Routes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="zuv-routes-")
        record = os.path.join(cls.root, "record.korzuv")
        with open(record, "w", encoding="utf-8") as f:
            f.write(RECORD)
        with open(os.path.join(cls.root, "secret.txt"), "wb") as f:
            f.write(b"secret")
        common = {
            "index.htm": PAGE,
            "ajax-loader.gif": b"GIF-top",
            "images/ajax-loader.gif": b"GIF-sub",
            "fonts/glyphicons-halflings-regular.woff": b"woff",
            "fonts/glyphicons-halflings-regular.ttf": b"ttf",
            "fonts/glyphicons-halflings-regular.eot": b"eot",
            "fonts/glyphicons-halflings-regular.svg": b"<svg/>",
            "css/site.css": b"body{}",
            "app.JS": b"upper",
            "app.js": b"lower",
            "README": b"no extension",
            "bootstrap.css.map": b"{}",
            "css/bootstrap.css.map": b"{}",
        }
        cls.loaded = Program(os.path.join(cls.root, "a"), common, record)
        os.symlink(os.path.join(cls.root, "secret.txt"),
                   os.path.join(cls.loaded.folder, "web", "outside.txt"))
        cls.empty = Program(os.path.join(cls.root, "b"),
                            dict(common, **{"favicon.ico": b"ico", "index.php": b"php"}),
                            os.path.join(cls.root, "missing.korzuv"))
        cls.record = record
        broken = os.path.join(cls.root, "broken.korzuv")
        with open(broken, "w", encoding="utf-8") as f:
            f.write('{"device":{"name":"x"},\n "hives":[1, 2]}')
        cls.broken = Program(os.path.join(cls.root, "c"), common, broken)
        cls.broken_path = broken
        # Every file the program names itself is a link: out of the folder, or inside it.
        for name in ("index.htm", "favicon.ico", "ajax-loader.gif",
                     "fonts/glyphicons-halflings-regular.woff"):
            with open(os.path.join(cls.root, "outside-" + os.path.basename(name)), "wb") as f:
                f.write(b"outside " + name.encode())
        cls.linked = Program(os.path.join(cls.root, "d"), {"inside.ttf": b"inside ttf"}, record)
        web = os.path.join(cls.linked.folder, "web")
        os.makedirs(os.path.join(web, "fonts"))
        for name in ("index.htm", "favicon.ico", "ajax-loader.gif",
                     "fonts/glyphicons-halflings-regular.woff"):
            os.symlink(os.path.join(cls.root, "outside-" + os.path.basename(name)),
                       os.path.join(web, name))
        os.symlink("../inside.ttf", os.path.join(web, "fonts/glyphicons-halflings-regular.ttf"))

    @classmethod
    def tearDownClass(cls):
        codes = (cls.loaded.stop(), cls.empty.stop(), cls.broken.stop(), cls.linked.stop())
        shutil.rmtree(cls.root)
        assert codes == (0, 0, 0, 0), codes

    @staticmethod
    def korzuv(*args):
        return subprocess.run([KORZUV, *args], check=True, capture_output=True).stdout

    def test_route_table(self):
        hives = self.korzuv("hives", self.record)
        history1 = self.korzuv("history", self.record, "1")
        history3 = self.korzuv("history", self.record, "3")
        title = "Včelín &lt;b&gt;&amp;&quot;U lesa&quot;&lt;/b&gt;\0!".encode()
        page = PAGE.replace(b"{ZuvraviewTitle}", title)
        octet = "application/octet-stream"
        fallback = (200, "Myslím, že se daří", "text/plain", b"A tady sou tydata")
        ok = lambda ctype, body: (200, "OK", ctype, body)
        html = "text/html; charset=UTF-8"
        json = "application/json"
        no_record = (555, "Internal Server Error", "text/plain",
                     b"Exception during processing the request: No record is loaded")
        L, E = self.loaded, self.empty
        cases = [
            # start page
            (L, "/", ok(html, page)),
            (L, "/index.htm", ok(html, page)),
            (L, "/Index.Html", ok(html, page)),
            (L, "/index.htm?x=1", ok(html, page)),
            (E, "/", no_record),
            # fixed files, whatever the case of the path
            (L, "/images/ajax-loader.gif", ok("image/gif", b"GIF-top")),
            (L, "/IMAGES/Ajax-Loader.GIF", ok("image/gif", b"GIF-top")),
            (E, "/favicon.ico", ok("image/vnd.microsoft.icon", b"ico")),
            (L, "/fonts/glyphicons-halflings-regular.woff", ok("application/x-font-woff", b"woff")),
            (L, "/fonts/glyphicons-halflings-regular.ttf", ok(octet, b"ttf")),
            (L, "/fonts/glyphicons-halflings-regular.eot", ok("application/vnd.ms-fontobject", b"eot")),
            (L, "/FONTS/GLYPHICONS-HALFLINGS-REGULAR.SVG", ok("image/svg+xml", b"<svg/>")),
            # generic files, by extension
            (L, "/css/site.css", ok("text/css; charset=UTF-8", b"body{}")),
            (L, "/app.js", ok("text/javascript", b"lower")),
            (L, "/app.JS", ok(octet, b"upper")),
            (L, "/README", ok(octet, b"no extension")),
            (L, "/bootstrap.css.map", ok("text/css", b"{}")),
            (L, "/css/bootstrap.css.map", ok(octet, b"{}")),
            (L, "/images/ajax-loader.gif?v=2", ok("image/gif", b"GIF-top")),
            (L, "/css", fallback),
            (L, "/css/", fallback),
            (L, "/missing.txt", fallback),
            (E, "/index.php?r=dbget/hives", ok(octet, b"php")),
            # the data API
            (L, "/index.php?r=dbget/hives", ok(json, hives)),
            (L, "/INDEX.PHP?r=dbget/hives&x=1", ok(json, hives)),
            (L, "/index.php?r=dbget/history&hiveid=1", ok(json, history1)),
            (L, "/index.php?r=dbget/history&hiveid=3", ok(json, history3)),
            (L, "/index.php?r=dbget/history&hiveid=42", ok(json, b'{"hive":42, "d":[], "c":[]}')),
            (L, "/index.php?r=dbget/history&hiveid=", ok(json, b'{"hive":"", "d":[], "c":[]}')),
            (L, "/index.php?r=dbget/history&hiveid=1%2C%22x%22", ok(json, b'{"hive":"1,\\"x\\"", "d":[], "c":[]}')),
            (L, "/index.php?r=dbget/history&hiveid=%22zz8%22", ok(json, b'{"hive":"zz8", "d":[], "c":[]}')),
            (L, "/index.php?r=dbget/history&hiveid=%22z%5Cu0041%22", ok(json, b'{"hive":"z\\u0041", "d":[], "c":[]}')),
            (L, "/index.php?r=dbget/history&hiveid=%22a%22b%22", ok(json, b'{"hive":"\\"a\\"b\\"", "d":[], "c":[]}')),
            (L, "/index.php?r=dbget/history&hiveid=%22a%5C%22", ok(json, b'{"hive":"\\"a\\\\\\"", "d":[], "c":[]}')),
            (L, "/index.php?r=dbget/history&hiveid=%223%22", ok(json, history3)),
            (L, "/index.php?hiveid=3&r=dbget/history", fallback),
            (L, "/index.php?r=dbget/history", fallback),
            (L, "/index.php?r=dbget/history&id=3", fallback),
            (L, "/index.php?r=DBGET/HIVES", fallback),
            (L, "/index.php", fallback),
            (L, "/index.php?r=dbget/other", fallback),
            (E, "/index.PHP?r=dbget/history&hiveid=1", no_record),
            (E, "/INDEX.php?r=dbget/hives&hiveid=1", no_record),
            # the fall-back and a missing fixed file
            (L, "/anything", fallback),
            (L, "/favicon.ico", (555, "Internal Server Error", "text/plain",
                                 b"Exception during processing the request: Cannot create file "
                                 + os.path.join(L.folder, "web", "favicon.ico").encode())),
        ]
        for program, target, expected in cases:
            with self.subTest(program="loaded" if program is L else "empty", target=target):
                self.assertEqual(program.request("GET", target), expected)

    def test_other_methods_get_the_default_answer(self):
        for method in ("POST", "HEAD"):
            with self.subTest(method=method):
                status, reason, ctype, body = self.loaded.request(
                    method, "/index.php?r=dbget/hives", body=b"a=1" if method == "POST" else None)
                self.assertEqual((status, reason, ctype, body), (200, "OK", "text/html", b""))

    def test_files_stay_inside_the_web_folder(self):
        # Every way out of the web folder ends in the fall-back answer, never in the file.
        for target in (b"/../secret.txt", b"/..%2fsecret.txt", b"/css/..%2F..%2F..%2Fsecret.txt",
                       b"/css\\..\\..\\..\\secret.txt", b"/%2e%2e/%2e%2e/secret.txt",
                       b"/outside.txt", b"/css/site.css%00.js"):
            with self.subTest(target=target):
                answer = self.loaded.raw(b"GET " + target + b" HTTP/1.0\r\n\r\n")
                self.assertTrue(answer.startswith("HTTP/1.1 200 Myslím, že se daří".encode()),
                                answer[:80])
                self.assertNotIn(b"secret", answer)

    def test_the_start_page_and_the_fixed_files_stay_inside_the_web_folder(self):
        # The same rule as for every other file: a link out of the folder is refused, and the
        # refusal answers as a missing file does; a link that stays inside is followed.
        web = os.path.join(self.linked.folder, "web")

        def cannot(name):
            return (555, "Internal Server Error", "text/plain",
                    b"Exception during processing the request: Cannot create file "
                    + os.path.join(web, name).encode())

        for target, expected in [
                ("/", cannot("index.htm")),
                ("/index.htm", cannot("index.htm")),
                ("/INDEX.HTML", cannot("index.htm")),
                ("/favicon.ico", cannot("favicon.ico")),
                ("/images/ajax-loader.gif", cannot("ajax-loader.gif")),
                ("/fonts/glyphicons-halflings-regular.woff",
                 cannot("fonts/glyphicons-halflings-regular.woff")),
                ("/fonts/glyphicons-halflings-regular.ttf",
                 (200, "OK", "application/octet-stream", b"inside ttf")),
                ("/index.php?r=dbget/history&hiveid=42",
                 (200, "OK", "application/json", b'{"hive":42, "d":[], "c":[]}')),
        ]:
            with self.subTest(target=target):
                answer = self.linked.request("GET", target)
                self.assertEqual(answer, expected)
                self.assertNotIn(b"outside", answer[3])

    def test_many_spellings_of_a_path_keep_the_memory_flat(self):
        # Each spelling of one file ("/css//big.css", "/css/./big.css", ...) is the same file:
        # the program's memory stays where it was after the first answer.
        if "ASAN_OPTIONS" in os.environ:
            self.skipTest("the address sanitizer keeps freed memory in quarantine")
        big = bytes(range(256)) * 1024
        with open(os.path.join(self.loaded.folder, "web", "css", "big.css"), "wb") as f:
            f.write(big)

        def resident_kib():
            with open("/proc/%d/status" % self.loaded.process.pid) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1])
            raise AssertionError("no VmRSS")

        self.assertEqual(self.loaded.request("GET", "/css/big.css")[3], big)
        before = resident_kib()
        for i in range(3000):
            target = "/css" + "/" * (1 + i % 50) + "./" * (i // 50) + "big.css"
            status, _, _, body = self.loaded.request("GET", target)
            if status != 200 or body != big:
                self.fail("%s answered %d with %d bytes" % (target, status, len(body)))
        after = resident_kib()
        print("resident memory after the first answer %d KiB, after 3000 spellings %d KiB"
              % (before, after), file=sys.stderr)
        self.assertLess(after - before, 8 * 1024)

    def test_a_changed_file_is_answered_as_it_is_now(self):
        # Files are kept in memory between requests; every change on the disk still shows at once.
        path = os.path.join(self.loaded.folder, "web", "changing.txt")
        fallback = (200, "Myslím, že se daří", "text/plain", b"A tady sou tydata")

        def write(content, mtime):
            with open(path, "wb") as f:
                f.write(content)
            os.utime(path, (mtime, mtime))

        now = int(time.time())
        write(b"first", now)
        self.assertEqual(self.loaded.request("GET", "/changing.txt")[3], b"first")
        self.assertEqual(self.loaded.request("GET", "/changing.txt")[3], b"first")
        write(b"second, longer", now)  # another size
        self.assertEqual(self.loaded.request("GET", "/changing.txt")[3], b"second, longer")
        write(b"third,  longer", now + 10)  # the same size, another time
        self.assertEqual(self.loaded.request("GET", "/changing.txt")[3], b"third,  longer")
        write(b"fourth, longer", now + 10)  # the same size and time (cp -p, touch -r)
        self.assertEqual(self.loaded.request("GET", "/changing.txt")[3], b"fourth, longer")
        os.remove(path)
        os.symlink(os.path.join(self.root, "secret.txt"), path)  # now it leads out
        self.assertEqual(self.loaded.request("GET", "/changing.txt"), fallback)
        os.remove(path)
        self.assertEqual(self.loaded.request("GET", "/changing.txt"), fallback)

    def test_the_title_keeps_a_zero_character(self):
        self.assertEqual(self.korzuv("title", self.record), "Včelín <b>&\"U lesa\"</b>\0!\n".encode())

    def test_a_refused_record_is_reported_with_its_place(self):
        self.assertEqual(self.broken.report,
                         self.broken_path + ":2:13: expected a digit, ',' or ']' in a run of "
                         "numbers (byte 36)\n")

    def test_the_host_a_browser_would_use_decides(self):
        # The host of an absolute target goes first (user information before "@" is not the
        # host); several Host headers must all be this machine.
        port = b"%d" % self.loaded.port
        refused, served = 403, 200
        cases = [
            (b"http://evil.example/index.php?r=dbget/hives", [b"localhost:" + port], refused),
            (b"http://evil.example:" + port + b"/", [b"localhost"], refused),
            (b"HTTP://EVIL.EXAMPLE/", [b"localhost"], refused),
            (b"http://localhost@evil.example/", [b"localhost"], refused),
            (b"http://localhost:" + port + b"@evil.example/", [b"localhost"], refused),
            (b"http:///index.php?r=dbget/hives", [b"localhost"], refused),
            (b"http://localhost/", [b"evil.example"], refused),
            (b"http://localhost:" + port + b"/index.php?r=dbget/hives", [b"localhost"], served),
            (b"http://evil.example@localhost/index.php?r=dbget/hives", [b"localhost"], served),
            (b"http://127.0.0.1:" + port + b"/index.php?r=dbget/hives", [], served),
            (b"/index.php?r=dbget/hives", [b"localhost", b"evil.example"], refused),
            (b"/index.php?r=dbget/hives", [b"evil.example", b"localhost"], refused),
            (b"/index.php?r=dbget/hives", [b"localhost", b"127.0.0.1:" + port], served),
            (b"/index.php?r=dbget/hives", [b"localhost\r\n evil.example"], refused),
            (b"/index.php?r=dbget/hives&x=http://evil.example/", [b"localhost"], served),
        ]
        for target, hosts, expected in cases:
            with self.subTest(target=target, hosts=hosts):
                head = b"".join(b"Host: " + host + b"\r\n" for host in hosts)
                answer = self.loaded.raw(b"GET " + target + b" HTTP/1.1\r\n" + head + b"\r\n")
                self.assertTrue(answer.startswith(b"HTTP/1.1 %d " % expected), answer[:60])
                if expected == refused:
                    self.assertNotIn(b"Alfa", answer)
                else:
                    self.assertIn(b"Alfa", answer)

    def test_other_hosts_are_refused(self):
        refused = b"HTTP/1.1 403 Forbidden\r\n"
        targets = [b"/", b"/index.htm", b"/favicon.ico", b"/images/ajax-loader.gif",
                   b"/css/site.css", b"/index.php?r=dbget/hives",
                   b"/index.php?r=dbget/history&hiveid=1", b"/anything"]
        hosts = [b"evil.example", b"evil.example:%d" % self.loaded.port, b"localhost.evil.example",
                 b"127.0.0.1.evil.example", b"127.0.0.2", b"[::2]", b"localhost:x", b"[::1]x",
                 b"0x7f000001"]
        for target in targets:
            for host in hosts:
                with self.subTest(target=target, host=host):
                    answer = self.loaded.raw(b"GET " + target + b" HTTP/1.1\r\nHost: " + host +
                                             b"\r\n\r\n")
                    self.assertTrue(answer.startswith(refused), answer[:60])
                    self.assertNotIn(b"Access-Control-Allow-Origin", answer)
                    self.assertNotIn(b"Alfa", answer)
                    self.assertNotIn(b"U lesa", answer)
        port = b"%d" % self.loaded.port
        for host in (b"localhost", b"LOCALHOST:" + port, b"127.0.0.1:" + port, b"[::1]",
                     b"[::1]:" + port, b"LocalHost", None):
            with self.subTest(host=host):
                head = b"" if host is None else b"Host: " + host + b"\r\n"
                answer = self.loaded.raw(b"GET /index.php?r=dbget/hives HTTP/1.0\r\n" + head +
                                         b"\r\n")
                self.assertTrue(answer.startswith(b"HTTP/1.1 200 OK\r\n"), answer[:60])
                self.assertIn(b"Alfa", answer)
                self.assertNotIn(b"Access-Control-Allow-Origin", answer)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
