#!/usr/bin/env python3
"""clang-tidy's clean results kept between runs, as the compiler's are.

A file passes again without a run where nothing clang-tidy reads for it has
changed: its compile commands, the contents of every file its compilation
read (the build's own record of them, ninja's deps), every .clang-tidy of
the tree, clang-tidy's version and its arguments. Paths below the tree
count from it, so another clone finds the same results. Only passes are
kept; a file with findings runs every time.

  tidy-cache.py keys BUILD_DIR TREE KEYS_FILE
      writes each source file's key (from the build's compile commands and
      deps) to KEYS_FILE.
  tidy-cache.py run KEYS_FILE CACHE_DIR CLANG_TIDY ARGUMENT... FILE
      runs CLANG_TIDY on FILE (at most five minutes of processor time)
      unless its key and arguments passed before.
"""
import hashlib
import json
import os
import resource
import shlex
import subprocess
import sys

VERSION = b"tidy-cache 1\n"
CPU_SECONDS = 300


def stripped(text, tree):
    return text.replace(tree + "/", "").replace(tree, ".")


def object_of(arguments):
    for i, argument in enumerate(arguments[:-1]):
        if argument == "-o":
            return arguments[i + 1]
    return None


def deps_of(build):
    """The files each object's compilation read, as ninja recorded them."""
    listing = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True, check=True).stdout
    deps, target = {}, None
    for line in listing.splitlines():
        if not line.strip():
            target = None
        elif not line.startswith(" "):
            target = line.split(":", 1)[0]
            deps[target] = []
        elif target is not None:
            deps[target].append(line.strip())
    return deps


def keys(build, tree, out):
    build, tree = os.path.realpath(build), os.path.realpath(tree)
    deps = deps_of(build)
    digests = {}

    def digest(path):
        if path not in digests:
            try:
                with open(path, "rb") as f:
                    digests[path] = hashlib.sha256(f.read()).hexdigest()
            except OSError:
                digests[path] = "missing"
        return digests[path]

    common = hashlib.sha256(VERSION)
    common.update(subprocess.run(["clang-tidy-16", "--version"], capture_output=True, check=True).stdout)
    configs = subprocess.run(["git", "-C", tree, "ls-files", "-z", ".clang-tidy", "*/.clang-tidy"],
                             capture_output=True, check=True).stdout.split(b"\0")
    for config in sorted(c for c in configs if c):
        common.update(config + b"\0" + digest(os.path.join(tree, config.decode())).encode() + b"\n")

    entries = {}
    for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
        directory = entry["directory"]
        source = os.path.normpath(os.path.join(directory, entry["file"]))
        entries.setdefault(source, []).append(entry)
    with open(out + ".part", "w") as f:
        for source, commands in sorted(entries.items()):
            key = common.copy()
            known = True
            for entry in commands:
                arguments = entry.get("arguments") or shlex.split(entry["command"])
                key.update(stripped(" ".join(arguments), tree).encode() + b"\n")
                target = object_of(arguments)
                read = deps.get(target) if target else None
                if not read:
                    known = False  # never built: nothing says what it reads
                    break
                for path in sorted(set(os.path.normpath(os.path.join(entry["directory"], p)) for p in read)):
                    key.update(stripped(path, tree).encode() + b" " + digest(path).encode() + b"\n")
            if known:
                f.write(f"{key.hexdigest()} {source}\n")
    os.replace(out + ".part", out)


def run(keys_file, cache, command):
    source = os.path.realpath(command[-1])
    key = None
    with open(keys_file) as f:
        for line in f:
            digest, path = line.rstrip("\n").split(" ", 1)
            if path == source:
                arguments = stripped(" ".join(command[1:-1]), os.getcwd())
                key = hashlib.sha256((digest + "\n" + arguments).encode()).hexdigest()
                break
    kept = os.path.join(cache, key) if key else None
    if kept and os.path.exists(kept):
        os.utime(kept)
        return 0

    def bounded():
        resource.setrlimit(resource.RLIMIT_CPU, (CPU_SECONDS, CPU_SECONDS))

    status = subprocess.run(command, preexec_fn=bounded).returncode
    if status == 0 and kept:
        os.makedirs(cache, exist_ok=True)
        open(kept, "w").close()
    return status


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "keys":
        keys(*sys.argv[2:])
        return 0
    if len(sys.argv) > 5 and sys.argv[1] == "run":
        return run(sys.argv[2], sys.argv[3], sys.argv[4:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
