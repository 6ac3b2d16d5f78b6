#!/usr/bin/env python3
"""scripts/release-manifest writes a release's manifest only when the programs out there would take
its version as newer: "bb:" is a decimal number ("2.10" is 2.1), compared with the last release's."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
SCRIPT = ROOT / "scripts" / "release-manifest"
DZ = "https://example.com/files/quorvel"
SIG = "https://example.com/files/quorvel.minisig"

# (the project's version, the last manifest, the manifest written or None when refused).
CASES = [
    ("2.1.0.0", "bb:2.0;dz:http://x/q;", f"bb:2.1;dz:{DZ};sig:{SIG};"),
    ("2.0.0.0", "bb:2.0;dz:http://x/q;", None),            # the same release again
    ("2.0.5.0", "bb:2.0;dz:http://x/q;", None),            # only the first two parts count
    ("1.9.0.0", "bb:2.0;dz:http://x/q;", None),            # older
    ("2.10.0.0", "bb:2.9;dz:http://x/q;", None),           # 2.10 is the number 2.1
    ("2.10.0.0", "bb:2.1;dz:http://x/q;", None),           # the same number as 2.1
    ("2.91.0.0", "bb:2.9;dz:http://x/q;", f"bb:2.91;dz:{DZ};sig:{SIG};"),
    ("3.0.0.0", "bb:2.99;dz:http://x/q;", f"bb:3.0;dz:{DZ};sig:{SIG};"),
    ("2.1.0.0", "dz:http://x/q;bb: 2.0000001;", f"bb:2.1;dz:{DZ};sig:{SIG};"),
    ("2.0.0.0", "bb:1.99999999;", None),                    # within the programs' tolerance
    ("0.1.0.0", "no version at all", f"bb:0.1;dz:{DZ};sig:{SIG};"),  # reads as 0
]


class ReleaseManifestTest(unittest.TestCase):
    def run_script(self, version, last=None, extra=()):
        with tempfile.TemporaryDirectory(prefix="quorvel-release-") as folder:
            project = pathlib.Path(folder) / "CMakeLists.txt"
            project.write_text(f"project(Quorvel VERSION {version} LANGUAGES CXX)\n")
            args = [sys.executable, str(SCRIPT), "--project", str(project), "--dz", DZ]
            if last is None:
                args.append("--first-release")
            else:
                (pathlib.Path(folder) / "ver.html").write_text(last)
                args += ["--last", str(pathlib.Path(folder) / "ver.html")]
            args += list(extra) or ["--sig", SIG]
            return subprocess.run(args, capture_output=True, text=True, check=False)

    def test_only_a_greater_number_is_released(self):
        for version, last, written in CASES:
            with self.subTest(version=version, last=last):
                result = self.run_script(version, last)
                if written is None:
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stdout, "")
                    self.assertIn("is not greater than the last release's", result.stderr)
                else:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stdout, written + "\n")

    def test_the_refusal_names_both_numbers(self):
        result = self.run_script("2.10.0.0", "bb:2.9;")
        self.assertIn("version 2.10 (the number 2.1)", result.stderr)
        self.assertIn("2.9 (the number 2.9)", result.stderr)

    def test_a_first_release_and_a_checksum(self):
        digest = "ab" * 32
        result = self.run_script("2.0.0.0", None, ["--sha256", digest])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, f"bb:2.0;dz:{DZ};sha256:{digest};\n")

    def test_the_repository_has_a_version_to_release(self):
        result = subprocess.run([sys.executable, str(SCRIPT), "--first-release", "--dz", DZ,
                                 "--sig", SIG], capture_output=True, text=True, check=False)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout, r"^bb:\d+\.\d+;dz:")


if __name__ == "__main__":
    unittest.main()
