#!/usr/bin/env python3
"""scripts/check-layers fails for each kind of violation planted in a copy of src/, names the line
and why, and passes the tree as it is: a check that never fires would pass the tree too."""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
SRC = ROOT / "src"
SCRIPT = ROOT / "scripts" / "check-layers"
SOURCES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc")

# (file of src/ that gets the line, the line, what the report must give as the reason).
# An existing file gets the line after its first one, so the report names line 2.
FAULTS = [
    ("net/url.cpp", '#include "app/runtime.h"', "net is not built on app"),
    ("qt/program.cpp", '#include "win/form_window.h"', "qt is not built on win"),
    ("app/worker.cpp", '#include "cli/cli_run.h"', "app is not built on cli"),
    ("history/history.cpp", '#include "engines/target.h"', "history is not built on engines"),
    ("engines/bing/bing_target.cpp", '#include "engines/baidu/baidu_target.h"',
     "engines/bing and engines/baidu stay apart"),
    ("net/url.cpp", '#include "../app/runtime.h"', "a relative path"),
    ("net/url.cpp", '#include "./url.h"', "a relative path"),
    ("cli/cli_run.cpp", "#include <app/runtime.h>", "a project header in angle brackets"),
    ("app/call_queue.cpp", "#include <QString>", "Qt outside src/qt"),
    ("app/call_queue.cpp", "#include <QtCore/QString>", "Qt outside src/qt"),
    ("app/call_queue.cpp", '#include "QString"', "Qt outside src/qt"),
    ("net/url.cpp", "#include <windows.h>", "a Windows header outside the Windows files"),
    ("net/url.cpp", '#include "windows.h"', "a Windows header outside the Windows files"),
    ("net/url.cpp", "#include <winnls.h>", "a Windows header outside the Windows files"),
    ("newfolder/x.h", "#pragma once", "a folder of no layer"),
]
# Lines the check must let through where they are planted.
ALLOWED = [
    ("platform/win32/files.cpp", "#include <windows.h>"),
    ("engines/bing/bing_target.cpp", '#include "engines/target.h"'),
]


def copy_sources(target: pathlib.Path) -> None:
    """Copies src/ without what the check does not read, to keep each case quick."""
    def others(folder, names):
        return [name for name in names
                if not name.endswith(SOURCES) and not (pathlib.Path(folder) / name).is_dir()]
    shutil.copytree(SRC, target, ignore=others)


def plant(root: pathlib.Path, file: str, line: str) -> None:
    path = root / file
    if path.exists():
        first, _, rest = path.read_text(encoding="utf-8").partition("\n")
        path.write_text(f"{first}\n{line}\n{rest}", encoding="utf-8")
    else:
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(f"{line}\n", encoding="utf-8")


def run_check(file: str = None, line: str = None) -> subprocess.CompletedProcess:
    with tempfile.TemporaryDirectory() as temp:
        root = pathlib.Path(temp) / "src"
        copy_sources(root)
        if file is not None:
            plant(root, file, line)
        return subprocess.run([sys.executable, str(SCRIPT), str(root)], capture_output=True,
                              text=True, check=False)


class CheckLayersTest(unittest.TestCase):
    def test_tree_as_it_is_passes(self):
        result = run_check()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_each_planted_fault_is_named(self):
        for file, line, reason in FAULTS:
            with self.subTest(file=file, line=line):
                existing = (SRC / file).exists()
                # A case whose file is gone from src/ would plant a new file, not test the rule.
                self.assertEqual(existing, not file.startswith("newfolder/"), file)
                where = f"src/{file}:2: " if existing else f"src/{file.split('/')[0]}: "
                result = run_check(file, line)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                reported = result.stdout.splitlines()
                # Only the planted line: the rest of the copy is the passing tree.
                self.assertEqual(len(reported), 1, result.stdout)
                self.assertTrue(reported[0].startswith(where), reported[0])
                self.assertIn(reason, reported[0])

    def test_allowed_lines_pass(self):
        for file, line in ALLOWED:
            with self.subTest(file=file, line=line):
                self.assertTrue((SRC / file).exists(), file)
                result = run_check(file, line)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
