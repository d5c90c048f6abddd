"""The Debian package as a user gets it: checked, installed, used and removed again.

Usage (as root, in a mount namespace of its own, as `make test-deb` runs it):
    unshare --mount --propagation private python3 deb_test.py BUILD_FOLDER PACKAGE.deb

The package is checked with lintian, desktop-file-validate and appstreamcli. Then it is installed
with `apt-get install ./PACKAGE.deb` into a throw-away root: an overlay over this system's own
root, so that the runtime dependencies the package declares come from the packages installed
here (nothing is downloaded: a dependency that is missing fails the install) and dpkg runs the
real triggers (shared-mime-info, desktop-file-utils). Everything written goes to the overlay's
upper folder, which is deleted afterwards; this system is not changed.

In the root: the files and links, the desktop entry, the record type through xdg-mime, the
installed program headless on a record (its hive list fetched and compared with the installed
korzuv tool), and a record opened with xdg-open as a file manager does, under Xvfb: the window
program starts on it and opens the browser, a stand-in that the user chose for http addresses,
which records its working folder and the address. Finally the package is removed and purged:
its files and the record type are gone, the user's settings and records stay.
"""
import contextlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

BUILD, PACKAGE = (os.path.realpath(p) for p in sys.argv[1:3])
RECORD = '{"device":{"name":"Testovací váha"},"hives":[{"id":1,"name":"A"},{"id":2,"name":"B"}]}'
RECORD_TYPE = "application/x-zuvraview-record"
LIB = "/usr/lib/zuvraview"
# lintian's warnings that are accepted, each for a reason given in docs/linux-package.md.
ACCEPTED_WARNINGS = {"duplicate-font-file", "truetype-font-prohibits-installable-embedding"}


def run(command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs)


class ThrowAwayRoot:
    """An overlay over / with /proc, /dev and /sys from this system and a /tmp of its own."""

    def __init__(self):
        self.base = tempfile.mkdtemp(prefix="zuv-deb-")
        self.path = os.path.join(self.base, "root")
        for folder in ("root", "upper", "work"):
            os.makedirs(os.path.join(self.base, folder))
        run(["mount", "-t", "overlay", "overlay", "-o",
             f"lowerdir=/,upperdir={self.base}/upper,workdir={self.base}/work", self.path])
        for folder in ("proc", "dev", "sys"):
            run(["mount", "--rbind", "/" + folder, os.path.join(self.path, folder)])
        run(["mount", "-t", "tmpfs", "tmpfs", os.path.join(self.path, "tmp")])
        os.chmod(os.path.join(self.path, "tmp"), 0o1777)

    def file(self, path):
        """The host's path of a path inside the root."""
        return os.path.join(self.path, path.lstrip("/"))

    def env(self, **more):
        home = "/tmp/home"
        env = {"PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
               "HOME": home, "LANG": "C.UTF-8", "DEBIAN_FRONTEND": "noninteractive"}
        env.update(more)
        return env

    def command(self, *args):
        return ["chroot", self.path, *args]

    def run(self, *args, check=True, **more_env):
        return subprocess.run(self.command(*args), capture_output=True, text=True, check=check,
                              env=self.env(**more_env), timeout=600)

    def write(self, path, text, mode=0o644):
        os.makedirs(os.path.dirname(self.file(path)), exist_ok=True)
        with open(self.file(path), "w", encoding="utf-8") as f:
            f.write(text)
        os.chmod(self.file(path), mode)

    def install(self):
        # The throw-away root starts without the package even where this system has it.
        if self.run("dpkg-query", "-W", "zuvraview", check=False).returncode == 0:
            self.run("dpkg", "--purge", "zuvraview")
        shutil.copy(PACKAGE, self.file("/tmp"))
        done = self.run("apt-get", "install", "-y", "--no-install-recommends",
                        "/tmp/" + os.path.basename(PACKAGE), check=False)
        if done.returncode != 0:
            raise AssertionError("apt-get install failed:\n" + done.stdout + done.stderr)
        return done.stdout

    def close(self):
        subprocess.run(["umount", "-R", self.path], capture_output=True)
        shutil.rmtree(self.base, ignore_errors=True)


def fetch(address):
    with urllib.request.urlopen(address, timeout=30) as answer:
        return answer.status, answer.read()


class PackageChecks(unittest.TestCase):
    """The package file and its metadata, before installing."""

    @classmethod
    def setUpClass(cls):
        cls.extracted = tempfile.mkdtemp(prefix="zuv-deb-files-")
        run(["dpkg-deb", "-x", PACKAGE, cls.extracted])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.extracted)

    def test_lintian_finds_no_errors_and_only_the_accepted_warnings(self):
        done = subprocess.run(["lintian", "--fail-on", "none", PACKAGE], capture_output=True,
                              text=True)
        tags = re.findall(r"^([EW]): zuvraview(?: \w+)?: (\S+)", done.stdout, re.M)
        self.assertEqual([t for t in tags if t[0] == "E"], [], done.stdout)
        self.assertLessEqual({tag for level, tag in tags}, ACCEPTED_WARNINGS, done.stdout)

    def test_the_control_fields(self):
        fields = run(["dpkg-deb", "-f", PACKAGE]).stdout
        depends = re.search(r"^Depends: (.*)$", fields, re.M).group(1)
        for needed in ("libqt6widgets6", "libqt6gui6", "libqt6core6", "libc6", "xdg-utils"):
            self.assertRegex(depends, r"(^|, )" + needed + r"\b")
        # Nothing needed only for building.
        self.assertNotRegex(depends, r"-dev\b|cmake|npm|node")
        version = re.search(r"(?m)^Version: (\d+\.\d+\.\d+)$", fields).group(1)
        arch = re.search(r"(?m)^Architecture: (.*)$", fields).group(1)
        self.assertEqual(os.path.basename(PACKAGE), f"zuvraview_{version}_{arch}.deb")
        # No maintainer scripts: installing and removing the package runs nothing of ours.
        listing = run(["sh", "-c", 'dpkg-deb --ctrl-tarfile "$1" | tar -t', "-", PACKAGE]).stdout
        self.assertEqual(sorted(n[2:] for n in listing.split() if n != "./"),
                         ["control", "md5sums"], listing)

    def test_the_desktop_entry_and_metainfo_validate(self):
        entry = os.path.join(self.extracted, "usr/share/applications/zuvraview.desktop")
        done = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertNotRegex(done.stdout, r"error:")
        with open(entry, encoding="utf-8") as f:
            text = f.read()
        for line in ("Exec=zuvraview %f", "Icon=zuvraview", "Name=Zuvraview",
                     "MimeType=" + RECORD_TYPE + ";"):
            self.assertIn("\n" + line + "\n", text)
        self.assertRegex(text, r"\nComment=.+\n")
        self.assertRegex(text, r"\nComment\[cs\]=.+\n")
        metainfo = os.path.join(self.extracted, "usr/share/metainfo/cz.kor.zuvraview.metainfo.xml")
        done = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_the_icon_is_the_programs_own_at_each_size_it_holds(self):
        with open(os.path.join(BUILD, "web", "favicon.ico"), "rb") as f:
            icon = f.read()
        for size in (16, 32, 64):
            with self.subTest(size=size):
                path = os.path.join(self.extracted,
                                    f"usr/share/icons/hicolor/{size}x{size}/apps/zuvraview.png")
                with open(path, "rb") as f:
                    png = f.read()
                self.assertEqual(int.from_bytes(png[16:20], "big"), size)
                self.assertIn(png, icon)


class InstalledRoot(unittest.TestCase):
    """A throw-away root with the package installed and a record in it; prepare() goes on."""

    RECORD_FILE = "/tmp/records/Včelín.korzuv"
    SETTINGS = "/tmp/home/.config/Software/KOR s.r.o./Zuvraview/Settings.conf"

    @classmethod
    def setUpClass(cls):
        cls.root = ThrowAwayRoot()
        try:
            started = time.monotonic()
            cls.root.install()
            print(f"installed in {time.monotonic() - started:.1f} s", file=sys.stderr)
            cls.root.write(cls.RECORD_FILE, RECORD)
            os.makedirs(cls.root.file("/tmp/home"))
            cls.prepare()
        except BaseException:
            cls.root.close()
            raise

    @classmethod
    def prepare(cls):
        pass

    @classmethod
    def tearDownClass(cls):
        cls.root.close()

    @classmethod
    @contextlib.contextmanager
    def headless(cls, record):
        """The installed program started headless on record: its address; ended on SIGTERM."""
        process = subprocess.Popen(cls.root.command("zuvraview", "--headless", record),
                                   env=cls.root.env(), stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        try:
            address = process.stdout.readline().strip()
            if not re.fullmatch(r"http://localhost:\d+", address):
                raise AssertionError("no address: " + address + process.stderr.read())
            report = process.stderr.readline().strip()
            if report != "Zuvraview: showing " + record:
                raise AssertionError("the record was not shown: " + report)
            yield address
        finally:
            process.send_signal(signal.SIGTERM)
            process.wait(timeout=30)
            process.stdout.close()
            process.stderr.close()


class Installed(InstalledRoot):
    """The package installed into a throw-away root."""

    def test_the_files_and_links(self):
        for link, target in (("/usr/bin/zuvraview", LIB + "/zuvraview"),
                             ("/usr/bin/korzuv", LIB + "/korzuv")):
            with self.subTest(link):
                self.assertEqual(os.path.realpath(self.root.file(link)), self.root.file(target))
        for program in ("zuvraview", "zuvraview-desktop", "korzuv"):
            self.assertTrue(os.access(self.root.file(f"{LIB}/{program}"), os.X_OK), program)
        for data in ("web/index.htm", "web/favicon.ico", "web/css/bootstrap.min.css",
                     "web/js/app.js"):
            self.assertTrue(os.path.isfile(self.root.file(f"{LIB}/{data}")), data)
        listed = self.root.run("dpkg", "-L", "zuvraview").stdout.split("\n")
        for path in ("/usr/share/applications/zuvraview.desktop",
                     "/usr/share/mime/packages/zuvraview.xml",
                     "/usr/share/metainfo/cz.kor.zuvraview.metainfo.xml",
                     "/usr/share/icons/hicolor/64x64/apps/zuvraview.png",
                     "/usr/share/man/man1/zuvraview.1.gz", "/usr/share/doc/zuvraview/copyright"):
            self.assertIn(path, listed)
        help_text = self.root.run("zuvraview", "--help").stdout
        self.assertTrue(help_text.startswith("usage: zuvraview"), help_text)

    def test_the_record_type_and_its_default_application(self):
        self.assertEqual(
            self.root.run("xdg-mime", "query", "filetype", self.RECORD_FILE).stdout.strip(),
            RECORD_TYPE)
        self.assertEqual(
            self.root.run("xdg-mime", "query", "default", RECORD_TYPE).stdout.strip(),
            "zuvraview.desktop")
        # The comments file managers show, from the compiled database.
        with open(self.root.file(f"/usr/share/mime/{RECORD_TYPE}.xml"), encoding="utf-8") as f:
            compiled = f.read()
        self.assertIn("<comment>Beehive scale record</comment>", compiled)
        self.assertIn('<comment xml:lang="cs">Záznam úlové váhy</comment>', compiled)

    def test_the_installed_program_runs_headless_on_a_record(self):
        with self.headless(self.RECORD_FILE) as address:
            status, hives = fetch(address + "/index.php?r=dbget/hives")
            self.assertEqual(status, 200)
            self.assertEqual([h["name"] for h in json.loads(hives)], ["A", "B"])
            korzuv = subprocess.run(self.root.command("korzuv", "hives", self.RECORD_FILE),
                                    env=self.root.env(), capture_output=True, check=True)
            self.assertEqual(hives, korzuv.stdout)
            # The start page: the web folder was found beside the real program file.
            status, page = fetch(address + "/")
            self.assertEqual(status, 200)
            self.assertIn("<title>Testovací váha", page.decode("utf-8"))

    def test_xdg_open_on_a_record_shows_it_in_the_window_and_opens_the_browser(self):
        # The stand-in browser, the user's choice for http addresses.
        log = "/tmp/home/browser.log"
        self.root.write("/tmp/home/recorder.sh",
                        '#!/bin/sh\nprintf "%s %s\\n" "$(pwd -P)" "$1" >> ' + log + "\n",
                        mode=0o755)
        self.root.write("/tmp/home/.local/share/applications/recorder.desktop",
                        "[Desktop Entry]\nType=Application\nName=Recorder\n"
                        "Exec=/tmp/home/recorder.sh %u\n"
                        "MimeType=x-scheme-handler/http;\n")
        self.root.write("/tmp/home/.config/mimeapps.list",
                        "[Default Applications]\nx-scheme-handler/http=recorder.desktop\n")
        process = subprocess.Popen(
            self.root.command("xvfb-run", "-a", "-s", "-screen 0 1024x768x24",
                              "xdg-open", self.RECORD_FILE),
            env=self.root.env(), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
            start_new_session=True)
        try:
            deadline = time.monotonic() + 60
            while not os.path.exists(self.root.file(log)) and time.monotonic() < deadline:
                self.assertIsNone(process.poll(), "xdg-open ended early")
                time.sleep(0.1)
            self.assertTrue(os.path.exists(self.root.file(log)), "the browser was not opened")
            time.sleep(0.2)
            with open(self.root.file(log)) as f:
                lines = f.read().splitlines()
            self.assertEqual(len(lines), 1, lines)
            folder, address = lines[0].rsplit(" ", 1)
            self.assertEqual(folder, LIB)
            status, page = fetch(address + "/")
            self.assertEqual(status, 200)
            self.assertIn("<title>Testovací váha", page.decode("utf-8"))
            with open(self.root.file(self.SETTINGS), encoding="utf-8") as f:
                self.assertIn("LastFile=sz:" + self.RECORD_FILE + "\n", f.read())
        finally:
            os.killpg(process.pid, signal.SIGTERM)
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
            process.stderr.close()


class Removed(InstalledRoot):
    """The package installed, used once, then removed and purged."""

    @classmethod
    def prepare(cls):
        # A start with a record remembers it.
        with cls.headless(cls.RECORD_FILE):
            pass
        with open(cls.root.file(cls.SETTINGS), encoding="utf-8") as f:
            cls.settings_before = f.read()
        cls.files = [p for p in cls.root.run("dpkg", "-L", "zuvraview").stdout.split("\n")
                     if p and not os.path.isdir(cls.root.file(p))]
        cls.root.run("apt-get", "remove", "-y", "zuvraview")
        cls.root.run("dpkg", "--purge", "zuvraview")

    def test_the_package_and_its_files_are_gone(self):
        self.assertNotEqual(self.root.run("dpkg-query", "-W", "zuvraview", check=False)
                            .returncode, 0)
        self.assertGreater(len(self.files), 20)
        left = [p for p in self.files if os.path.lexists(self.root.file(p))]
        self.assertEqual(left, [])
        self.assertFalse(os.path.exists(self.root.file(LIB)))
        self.assertNotEqual(self.root.run("xdg-mime", "query", "filetype", self.RECORD_FILE)
                            .stdout.strip(), RECORD_TYPE)

    def test_the_users_settings_and_records_stay(self):
        with open(self.root.file(self.SETTINGS), encoding="utf-8") as f:
            self.assertEqual(f.read(), self.settings_before)
        self.assertIn("LastFile=sz:" + self.RECORD_FILE + "\n", self.settings_before)
        with open(self.root.file(self.RECORD_FILE), encoding="utf-8") as f:
            self.assertEqual(f.read(), RECORD)


if __name__ == "__main__":
    if os.geteuid() != 0:
        sys.exit("deb_test.py: run as root in a mount namespace of its own (make test-deb)")
    unittest.main(argv=[sys.argv[0], "-v"])
