"""How the real program starts: full paths, settings that fail, a display it cannot reach, and
the command line.

Usage: program_start_test.py ZUVRAVIEW

Each run gets a fresh home and settings folder. The program runs headless (or is sent there),
prints its address, reports the record on standard error and is ended with SIGTERM.
"""
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

ZUVRAVIEW = sys.argv[1]
RECORD = '{"device":{"name":"Scale"},"hives":[{"id":1,"name":"A"}]}'


def unused_display():
    """A display number with no X server behind it (no socket and no lock file)."""
    for number in range(99, 200):
        if not (os.path.exists(f"/tmp/.X11-unix/X{number}") or
                os.path.exists(f"/tmp/.X{number}-lock")):
            return f":{number}"
    raise RuntimeError("no free display number")


class ProgramStart(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="zuv-start-")
        self.home = os.path.join(self.root, "home")
        self.config = os.path.join(self.root, "config")
        self.records = os.path.join(self.root, "records")
        os.makedirs(self.home)
        os.makedirs(self.records)
        self.record = self.write_record("r.korzuv")
        self.demo = os.path.join(self.home, "Documents", "KOR", "Zuvraview", "Demo.korzuv")
        self.settings = os.path.join(self.config, "Software", "KOR s.r.o.", "Zuvraview",
                                     "Settings.conf")

    def tearDown(self):
        shutil.rmtree(self.root)

    def write_record(self, name):
        path = os.path.join(self.records, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(RECORD)
        return path

    def run_program(self, args, cwd=None, display=None, config=None, program=ZUVRAVIEW):
        """Starts the program, waits for its report on the record and ends it. The lines it
        wrote on standard error up to that report, the report, and the exit code."""
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=config or self.config)
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("QT_QPA_PLATFORM", None)
        if display:
            env["DISPLAY"] = display
        else:
            env.pop("DISPLAY", None)
        process = subprocess.Popen([program, *args], cwd=cwd or self.root, env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            address = process.stdout.readline().strip()
            if not address.startswith("http://localhost:"):
                process.kill()
                self.fail(f"no address: {address!r} {process.stderr.read()!r}")
            before = []
            while True:
                line = process.stderr.readline()
                self.assertTrue(line, "the program ended early: " + "".join(before))
                if "showing" in line or "no record could be loaded" in line:
                    break
                before.append(line.rstrip("\n"))
            process.send_signal(signal.SIGTERM)
            code = process.wait(timeout=30)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            process.stdout.close()
            process.stderr.close()
        return before, line.rstrip("\n"), code

    def stored_last_file(self):
        with open(self.settings, encoding="utf-8") as f:
            for line in f:
                if line.startswith("LastFile=sz:"):
                    return line[len("LastFile=sz:"):].rstrip("\n")
        return None

    def test_a_record_given_by_a_relative_path_is_remembered_by_its_full_path(self):
        _, report, code = self.run_program(["--headless", "r.korzuv"], cwd=self.records)
        self.assertEqual((report, code), ("Zuvraview: showing " + self.record, 0))
        self.assertEqual(self.stored_last_file(), self.record)
        # Started later from another folder, the same record is shown.
        _, report, code = self.run_program(["--headless"], cwd="/")
        self.assertEqual((report, code), ("Zuvraview: showing " + self.record, 0))

    def test_settings_that_fail_are_reported_and_the_program_goes_on(self):
        blocked = os.path.join(self.root, "not-a-folder")
        with open(blocked, "w") as f:
            f.write("a file where the settings folder should be")
        cases = [
            # name, store, arguments, the error line, the record report
            ("wrongly typed LastFile", "typed", [], "Zuvraview: Invalid data type for 'LastFile'",
             "Zuvraview: no record could be loaded from " + self.demo),
            ("wrongly typed LastFile, a record given", "typed", [self.record],
             "Zuvraview: Invalid data type for 'LastFile'", "Zuvraview: showing " + self.record),
            ("a store that cannot be written", "blocked", [self.record],
             "Zuvraview: Failed to set data for 'LastFile' in " + blocked +
             "/Software/KOR s.r.o./Zuvraview/Settings.conf: Not a directory",
             "Zuvraview: showing " + self.record),
        ]
        for name, store, args, error, expected in cases:
            with self.subTest(name):
                shutil.rmtree(self.config, ignore_errors=True)
                config = None
                if store == "typed":
                    os.makedirs(os.path.dirname(self.settings))
                    with open(self.settings, "w") as f:
                        f.write("LastFile=binary:00ff\n")
                else:
                    config = blocked
                before, report, code = self.run_program(["--headless", *args], config=config)
                self.assertEqual((before, report, code), ([error], expected, 0))

    def test_an_argument_that_is_not_a_plain_file_is_not_used_and_says_why(self):
        fifo = os.path.join(self.root, "pipe.korzuv")
        os.mkfifo(fifo)
        cases = [
            (self.root, "it is a folder"),
            (fifo, "it is not a plain file (a pipe, a device or a socket)"),
            ("/dev/null", "it is not a plain file (a pipe, a device or a socket)"),
            (os.path.join(self.root, "missing.korzuv"), "there is no such file"),
        ]
        for argument, why in cases:
            with self.subTest(argument):
                before, report, code = self.run_program(["--headless", argument])
                self.assertEqual(before, [f"Zuvraview: {argument} is not used as the record: {why}"])
                self.assertEqual((report, code),
                                 ("Zuvraview: no record could be loaded from " + self.demo, 0))

    def test_a_display_that_cannot_be_reached_runs_headless(self):
        if not os.access(os.path.join(os.path.dirname(ZUVRAVIEW), "zuvraview-desktop"), os.X_OK):
            self.skipTest("built without the desktop program")
        display = unused_display()
        before, report, code = self.run_program([self.record], display=display)
        self.assertEqual((report, code), ("Zuvraview: showing " + self.record, 0))
        self.assertEqual(len(before), 1, before)
        self.assertRegex(before[0], r"^zuvraview: the desktop cannot start \(.*" +
                         display + r".*\); running headless$")

    def test_a_desktop_program_that_cannot_be_loaded_runs_headless(self):
        # A copy of the program beside a desktop program that ends as the loader ends a program
        # whose libraries are missing.
        folder = os.path.join(self.root, "bin")
        os.makedirs(folder)
        program = shutil.copy(ZUVRAVIEW, folder)
        loader_says = ("zuvraview-desktop: error while loading shared libraries: "
                       "libQt6Widgets.so.6: cannot open shared object file: No such file or directory")
        desktop = os.path.join(folder, "zuvraview-desktop")
        with open(desktop, "w") as f:
            f.write("#!/bin/sh\necho '%s' >&2\nexit 127\n" % loader_says)
        os.chmod(desktop, 0o755)
        before, report, code = self.run_program([self.record], display=unused_display(),
                                                program=program)
        self.assertEqual((before, report, code),
                         (["zuvraview: the desktop program cannot be loaded (" + loader_says +
                           "); running headless"], "Zuvraview: showing " + self.record, 0))

    def test_close_on_the_desktop_ends_at_once(self):
        if not os.access(os.path.join(os.path.dirname(ZUVRAVIEW), "zuvraview-desktop"), os.X_OK):
            self.skipTest("built without the desktop program")
        # Qt's offscreen platform stands for a display that can be reached.
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=self.config,
                   DISPLAY=unused_display(), QT_QPA_PLATFORM="offscreen")
        env.pop("WAYLAND_DISPLAY", None)
        done = subprocess.run([ZUVRAVIEW, "CLOSE"], env=env, capture_output=True, text=True,
                              timeout=60)
        self.assertEqual((done.returncode, done.stdout), (0, ""))
        self.assertNotIn("running headless", done.stderr)

    def test_options_only_before_the_arguments(self):
        named_like_option = self.write_record("--headless")
        cases = [
            # arguments, what is shown
            (["--headless", "--", "--headless"], named_like_option),
            (["--headless", "r.korzuv"], self.record),
            # Two arguments are ignored: the record stored last (above) is shown.
            (["--headless", "--", "r.korzuv", "--headless"], self.record),
            (["--headless", "--", "--headless", "r.korzuv"], self.record),
        ]
        for args, shown in cases:
            with self.subTest(args=args):
                _, report, code = self.run_program(args, cwd=self.records)
                self.assertEqual((report, code), ("Zuvraview: showing " + shown, 0))

    def test_help(self):
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=self.config)
        for args in (["-h"], ["--help"], ["--headless", "-h"]):
            with self.subTest(args=args):
                done = subprocess.run([ZUVRAVIEW, *args], env=env, capture_output=True,
                                      text=True, timeout=30)
                self.assertEqual(done.returncode, 0)
                self.assertTrue(done.stdout.startswith(
                    "usage: zuvraview [-h | --help] [--headless] [--] [FILE | CLOSE]\n"))
                self.assertIn("Options are taken only before FILE or CLOSE", done.stdout)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
