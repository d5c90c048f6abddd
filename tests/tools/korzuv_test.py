"""The korzuv tool as a script sees it: output, messages and exit codes.

Usage: korzuv_test.py KORZUV
"""
import os
import subprocess
import sys
import tempfile
import unittest

KORZUV = sys.argv[1]
RECORD = ('{"device":{"name":"Včelín \\"U lesa\\"","sn":"S1"},"hives":[{"id":1,"name":"A"}],'
          '"history":[{"hive":1,"d":[1700000000,30000,1150,600],"c":[]}]}')


def run(*args):
    done = subprocess.run([KORZUV, *args], capture_output=True)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


class Korzuv(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.good = cls.write("good.korzuv", RECORD)
        cls.bad = cls.write("bad.korzuv", '{"a":[1, 2]}')

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    @classmethod
    def write(cls, name, text):
        path = os.path.join(cls.folder.name, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def test_commands(self):
        missing = os.path.join(self.folder.name, "missing.korzuv")
        cases = [
            # arguments, exit code, what stdout is or starts with, what stderr holds
            (("check", self.good), 0, "ok\n1 hives, 1 history entries, ", ""),
            (("title", self.good), 0, 'Včelín "U lesa"\n', ""),
            (("history", self.good, "7"), 0, '{"hive":7, "d":[], "c":[]}', ""),
            (("hives", self.good), 0, '\r\n   [\r\n     {\r\n      "id": 1,', ""),
            (("check", self.bad), 1, "", "not a record"),
            (("hives", self.bad), 1, "", "not a record"),
            (("check", missing), 2, "", "Cannot create file " + missing),
            (("check",), 2, "", "usage: korzuv"),
            (("history", self.good), 2, "", "usage: korzuv"),
            (("frobnicate", self.good), 2, "", "usage: korzuv"),
        ]
        for args, code, out, err in cases:
            with self.subTest(args=args[:1] + tuple(os.path.basename(a) for a in args[1:])):
                got_code, got_out, got_err = run(*args)
                self.assertEqual(got_code, code, got_err)
                self.assertTrue(got_out.startswith(out), got_out)
                self.assertIn(err, got_err)
                if code == 1:
                    self.assertEqual(got_err.count("\n"), 1, "one line: " + got_err)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
