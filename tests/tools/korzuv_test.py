"""The korzuv tool as a script sees it: output, messages and exit codes.

Usage: korzuv_test.py [EMULATOR...] KORZUV

EMULATOR is the command that runs a Windows program (Wine), given for korzuv.exe.
"""
import os
import subprocess
import sys
import tempfile
import unittest

KORZUV = sys.argv[1:]
RECORD = ('{"device":{"name":"Včelín \\"U lesa\\"","sn":"S1"},"hives":[{"id":1,"name":"A"}],'
          '"history":[{"hive":1,"d":[1700000000,30000,1150,600],"c":[]}]}')


# Wine reads the command line it is given in the locale's character set.
ENV = dict(os.environ, LC_ALL="C.UTF-8")


def run(*args):
    done = subprocess.run([*KORZUV, *args], capture_output=True, env=ENV)
    # Under Wine, with other Windows programs starting beside it, a run has been seen (twice in
    # some thousands, never alone) to end with neither output nor message: korzuv itself always
    # writes one or the other. Such a run is said and asked once more; what that run gives is
    # what the test checks.
    if len(KORZUV) > 1 and done.returncode != 0 and not done.stdout and not done.stderr:
        print("no output at all from %s (exit %d): asked again" % (args, done.returncode),
              file=sys.stderr)
        done = subprocess.run([*KORZUV, *args], capture_output=True, env=ENV)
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
            (("check", self.bad), 1, "", self.bad + ":1:9: expected a digit, ',' or ']' in a "
             "run of numbers (byte 8)"),
            (("hives", self.bad), 1, "", self.bad + ":1:9: "),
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

    def test_refusals_say_where_and_why(self):
        nested = '{"a":' * 128 + '{}' + '}' * 128
        cases = [
            # record, line:column: text (byte offset)
            ('[1]', "1:1: expected '{' at the start of the record (byte 0)"),
            ('{1:2}', "1:2: expected a key or '}' (byte 1)"),
            ('{\n "a":1,\n "b" 2}', "3:6: expected ':' after the key (byte 15)"),
            ('{"a":]}', "1:6: expected a value (byte 5)"),
            ('{"a":"x" "b":1}', "1:10: expected ',' or '}' after the value (byte 9)"),
            ('{"a":1;}', "1:7: expected ',' or '}' after the value (byte 6)"),
            ('{"a":[}', "1:7: expected an array element or ']' (byte 6)"),
            ('{"a":["x" ]}', "1:10: expected ',' or ']' after the array element (byte 9)"),
            ('{"a":[1,"x"]}', "1:9: expected a digit, ',' or ']' in a run of numbers (byte 8)"),
            ('{}\nx', "2:1: unexpected text after the record (byte 3)"),
            ('{"a":', "1:6: the record ends too early (byte 5)"),
            ('{"a":1,\0"b":2}', "1:8: the record ends too early (byte 7)"),
            (nested, "1:641: objects nested more than 128 deep (byte 640)"),
        ]
        for i, (record, where) in enumerate(cases):
            with self.subTest(record=record[:20]):
                path = self.write("refused%d.korzuv" % i, record)
                code, out, err = run("check", path)
                self.assertEqual((code, out, err), (1, "", path + ":" + where + "\n"))

    def test_a_record_cut_short_ends_at_its_length(self):
        whole = RECORD.encode()
        for length in range(whole.rindex(b"}")):
            with self.subTest(length=length):
                path = os.path.join(self.folder.name, "cut.korzuv")
                with open(path, "wb") as f:
                    f.write(whole[:length])
                code, _, err = run("check", path)
                self.assertEqual(code, 1)
                self.assertTrue(err.endswith(": the record ends too early (byte %d)\n" % length),
                                err)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
