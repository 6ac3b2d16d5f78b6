#!/usr/bin/env python3
"""Runs clang-tidy over the given sources, one process per core, skipping a file whose last check
came out clean with exactly the same input.

The input of a check is clang-tidy's version, .clang-tidy, the file's compile command and the
contents of every file the compiler read for it (Ninja's record of the last build's dependencies,
headers included). Those decide what clang-tidy sees, so a file whose key has a clean mark in the
cache gives the same clean result again. Paths are taken relative to the source folder, so a fresh
clone elsewhere finds the marks of another. Only clean results are marked: a file with findings,
or one whose dependencies Ninja does not know (not built yet), is always checked.

usage: tidy_cached.py BUILD_DIR FILE...   (TIDY_JOBS: processes, default the core count;
                                          QUORVEL_TIDY_CACHE: the marks, default
                                          ~/.cache/quorvel/tidy; QUORVEL_TIDY_CACHE=off: no cache)
"""
import concurrent.futures
import hashlib
import json
import os
import subprocess
import sys


def ninja_deps(build):
    """Object file (as Ninja names it) -> the files the compiler read for it."""
    try:
        out = subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True,
                             capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return {}
    deps, current = {}, None
    for line in out.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            name, _, state = line.partition(":")
            current = [] if "VALID" in state and "STALE" not in state else None
            if current is not None:
                deps[name] = current
        elif current is not None:
            current.append(line.strip())
    return deps


class Hasher:
    def __init__(self, root):
        self.root = root
        self.memo = {}

    def relative(self, text):
        return text.replace(self.root + os.sep, "").replace(self.root, ".")

    def file(self, path):
        if path not in self.memo:
            try:
                with open(path, "rb") as f:
                    self.memo[path] = hashlib.sha256(f.read()).hexdigest()
            except OSError:
                self.memo[path] = "missing"
        return self.memo[path]


def main():
    build, files = sys.argv[1], sys.argv[2:]
    root = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
    build_abs = os.path.realpath(build)
    jobs = int(os.environ.get("TIDY_JOBS") or os.cpu_count() or 1)
    cache_setting = os.environ.get("QUORVEL_TIDY_CACHE", "")
    cache = None if cache_setting == "off" else (cache_setting or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "quorvel", "tidy"))

    version = subprocess.run(["clang-tidy", "--version"], capture_output=True,
                             text=True).stdout
    with open(os.path.join(root, ".clang-tidy"), "rb") as f:
        config = f.read().decode()
    commands = {}
    with open(os.path.join(build_abs, "compile_commands.json")) as f:
        for entry in json.load(f):
            path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
            commands[path] = entry
    deps = ninja_deps(build_abs) if cache else {}
    hasher = Hasher(root)

    def output_of(entry):
        if "output" in entry:
            return entry["output"]
        words = entry.get("arguments") or entry.get("command", "").split()
        return next((words[i + 1] for i, w in enumerate(words[:-1]) if w == "-o"), None)

    def key_of(path):
        entry = commands.get(os.path.realpath(os.path.join(root, path)))
        output = output_of(entry) if entry else None
        if output not in deps:
            return None
        h = hashlib.sha256()
        for part in (version, config, hasher.relative(entry.get("command") or
                                                       " ".join(entry.get("arguments", [])))):
            h.update(part.encode())
            h.update(b"\0")
        for dep in deps[output]:
            dep_abs = os.path.realpath(os.path.join(build_abs, dep))
            h.update(hasher.relative(dep_abs).encode())
            h.update(hasher.file(dep_abs).encode())
        return h.hexdigest()

    def check(path):
        key = key_of(path) if cache else None
        mark = os.path.join(cache, key[:2], key) if key else None
        if mark and os.path.exists(mark):
            return path, 0, "", True
        run = subprocess.run(["clang-tidy", "-p", build, "--quiet",
                              "--extra-arg=-Wno-unknown-warning-option", path],
                             cwd=root, capture_output=True, text=True)
        if run.returncode == 0 and mark:
            os.makedirs(os.path.dirname(mark), exist_ok=True)
            open(mark, "w").close()
        return path, run.returncode, run.stdout + run.stderr, False

    failed, reused = [], 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for path, code, output, was_reused in pool.map(check, files):
            reused += was_reused
            if code != 0:
                failed.append(path)
                sys.stdout.write(output)
    print(f"run-tidy: {len(files)} files, {reused} unchanged since a clean check, "
          f"{len(failed)} with findings")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
