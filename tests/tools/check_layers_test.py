"""The layer check (tools/check-layers.py) on a copy of the sources: the tree as it is passes, and
each include or condition planted against the layers is refused at its file and line.

Usage: check_layers_test.py SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = sys.argv[1] if len(sys.argv) > 1 else "."
CHECK = os.path.join(SOURCE_DIR, "tools", "check-layers.py")
FOLDERS = ("platform", "record", "http", "app", "shell", "tools", "programs")

# (what is planted, file, line added at its end, a refusal's words; None: allowed)
CASES = [
    ("the core reaches the window", "app/UnitMain.cpp", '#include "shell/qt/MainWindow_qt.h"',
     'includes "shell/qt/MainWindow_qt.h": app/ may not reach shell/'),
    ("the core reaches a program", "app/Router.cpp", '#include "programs/Main.h"',
     "app/ may not reach programs/"),
    ("the ground reaches the record store", "platform/Ticks.cpp", '#include "record/KorUtils.h"',
     "platform/ may not reach record/"),
    ("the record store reaches the server beside it", "record/KorUtils.cpp",
     '#include "http/IdURI.h"', "record/ may not reach http/"),
    ("the server reaches the core", "http/IdURI.cpp", '#include "app/Router.h"',
     "http/ may not reach app/"),
    ("a tool reaches the window logic", "tools/Korzuv.cpp", '#include "app/UnitMain.h"',
     "tools/ may not reach app/"),
    ("the shell reaches a tool", "shell/FormEvents.cpp", '#include "tools/GenHive.h"',
     "shell/ may not reach tools/"),
    ("the core asks for the system", "app/Router.cpp", "#ifdef _WIN32\n#endif",
     "asks for the operating system outside platform/ and programs/"),
    ("the server asks for Linux", "http/IdURI.cpp", "#if defined(__linux__)\n#endif",
     "asks for the operating system"),
    ("the core includes Qt", "app/Router.cpp", "#include <QString>",
     "includes the Qt header <QString>: app/ builds without Qt"),
    ("a tool uses the loaded record", "tools/GenHive.cpp", '#include "app/LoadedRecord.h"', None),
    ("the shell uses the core and the ground", "shell/FormEvents.cpp",
     '#include "app/UnitMain.h"\n#include "platform/Shell.h"', None),
    ("the platform asks for the system", "platform/Ticks.cpp", "#ifdef _WIN32\n#endif", None),
    ("the shell includes Qt", "shell/FormEvents.cpp", "#include <QWidget>", None),
]


def check(root):
    done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
    return done.returncode, done.stdout


class LayerCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.root = cls.folder.name
        for folder in FOLDERS:
            if os.path.isdir(os.path.join(SOURCE_DIR, folder)):
                shutil.copytree(os.path.join(SOURCE_DIR, folder), os.path.join(cls.root, folder))

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_the_tree_keeps_its_layers(self):
        self.assertEqual(check(self.root), (0, ""))

    def test_what_is_planted_against_the_layers_is_refused_at_its_line(self):
        for name, relative, planted, refusal in CASES:
            with self.subTest(name):
                path = os.path.join(self.root, relative)
                with open(path, encoding="utf-8") as source:
                    original = source.read()
                try:
                    with open(path, "w", encoding="utf-8") as source:
                        source.write(original.rstrip("\n") + "\n" + planted + "\n")
                    code, out = check(self.root)
                finally:
                    with open(path, "w", encoding="utf-8") as source:
                        source.write(original)
                if refusal is None:
                    self.assertEqual((code, out), (0, ""))
                    continue
                # The planted line is the one after the file's last.
                line = original.rstrip("\n").count("\n") + 2
                self.assertEqual(code, 1, out)
                self.assertEqual(len(out.splitlines()), 1, out)
                self.assertTrue(out.startswith(f"{relative}:{line}: "), out)
                self.assertIn(refusal, out)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
