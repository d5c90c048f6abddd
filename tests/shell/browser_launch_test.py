"""The browser launch of both front-ends: the window program and the headless one open the
address through xdg-open with the program's folder as the working folder.

Usage: browser_launch_test.py ZUVRAVIEW   (run with a display, e.g. under xvfb-run)

A stand-in xdg-open first on PATH records its working folder and its argument; the program is
started from another folder with a record, waited for until the stand-in has been called, and
ended with SIGTERM.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

ZUVRAVIEW = sys.argv[1]
PROGRAM_FOLDER = os.path.dirname(os.path.realpath(ZUVRAVIEW))
RECORD = '{"device":{"name":"Scale"},"hives":[{"id":1,"name":"A"}]}'
STAND_IN = """#!/bin/sh
printf '%s %s\\n' "$(pwd -P)" "$1" >> "$ZUV_BROWSER_LOG"
"""


class BrowserLaunch(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="zuv-browser-")
        for folder in ("home", "config", "bin", "elsewhere"):
            os.makedirs(os.path.join(self.root, folder))
        stand_in = os.path.join(self.root, "bin", "xdg-open")
        with open(stand_in, "w") as f:
            f.write(STAND_IN)
        os.chmod(stand_in, 0o755)
        self.record = os.path.join(self.root, "r.korzuv")
        with open(self.record, "w", encoding="utf-8") as f:
            f.write(RECORD)
        self.log = os.path.join(self.root, "browser.log")

    def tearDown(self):
        shutil.rmtree(self.root)

    def launches(self, args):
        """Starts the program, waits until the stand-in has run and returns its lines and what
        the program wrote on standard error."""
        env = dict(os.environ, HOME=os.path.join(self.root, "home"),
                   XDG_CONFIG_HOME=os.path.join(self.root, "config"),
                   PATH=os.path.join(self.root, "bin") + os.pathsep + os.environ["PATH"],
                   ZUV_BROWSER_LOG=self.log, QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)
        process = subprocess.Popen([ZUVRAVIEW, *args], cwd=os.path.join(self.root, "elsewhere"),
                                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   text=True)
        try:
            deadline = time.monotonic() + 60
            while not os.path.exists(self.log) and time.monotonic() < deadline:
                self.assertIsNone(process.poll(), "the program ended early")
                time.sleep(0.05)
            time.sleep(0.2)  # a second launch would show up by now
        finally:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            errors = process.stderr.read()
            process.stderr.close()
        if not os.path.exists(self.log):
            self.fail("the browser was not launched: " + errors)
        with open(self.log) as f:
            return f.read().splitlines(), errors

    def test_the_browser_starts_in_the_program_folder(self):
        self.assertTrue(os.environ.get("DISPLAY"), "run this test with a display")
        cases = [
            # front-end, arguments, a line of standard error that shows which one ran
            ("window", [self.record], None),
            ("headless", ["--headless", self.record], "Zuvraview: showing " + self.record),
        ]
        for name, args, shown in cases:
            with self.subTest(name):
                if os.path.exists(self.log):
                    os.remove(self.log)
                lines, errors = self.launches(args)
                self.assertEqual(len(lines), 1, lines)
                folder, address = lines[0].rsplit(" ", 1)
                self.assertEqual(folder, PROGRAM_FOLDER)
                self.assertRegex(address, r"^http://localhost:[1-9][0-9]*$")
                self.assertNotIn("running headless", errors)
                if shown:
                    self.assertIn(shown, errors)
                else:
                    self.assertNotIn("Zuvraview: showing", errors)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
