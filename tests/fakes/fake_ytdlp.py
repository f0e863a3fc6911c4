#!/usr/bin/env python3
"""A stand-in for yt-dlp (and, as "--fake-deno", for Deno) driven by a scenario file.

The scenario is the JSON file named by VORNA_FAKE_YTDLP:
  {"log": "/path/to/log.jsonl",        every start and end is appended here
   "startup_ms": 0,                     sleep before doing anything
   "rules": [ {"match": "text", ...} ], the first rule whose "match" is in the target wins
   "default": {...},                    used when no rule matches
   "user_config": "/path"}              the user's yt-dlp configuration: unless "--ignore-config"
                                        is given, its options go before the command line's

The target is the last argument (after "--"), or each line of standard input under "-a -".
A rule (or default) may hold:
  "json": {...} / "stdout": "text"   printed to standard output (one line per target)
  "stderr": "text"                    printed to standard error
  "exit": n                           exit code (0)
  "sleep_ms": n                       sleep before answering
  "hang": true                        never end (after writing what else is asked); logged as
                                      the "hang" event once it hangs
  "grandchild": true                  start a child that sleeps for an hour first (logged)
  "flood_stdout": n, "flood_stderr": n   write n bytes ("x") to that stream
  "garbage": true                     print bytes that are not JSON
  "times": n                          use this rule only for its first n matches
  "argv_has": "text"                  use this rule only when one argument is exactly the text
                                      (the user's configuration's included)
  "lines": ["json", ...]              printed to standard output one per line, in order
  "file": {"ext": "m4a", "size": n, "copy": "/path", "half_then_hang": false}
      writes the -o template's file and adds "requested_downloads": [{"filepath": ...}]
      (half_then_hang: writes half of it, then hangs as "hang" does)
  "filepath": "/x"                    report this filepath instead of the written one
"""
import json
import os
import shlex
import subprocess
import sys
import time

SCENARIO = os.environ.get("VORNA_FAKE_YTDLP", "")


def load():
    try:
        with open(SCENARIO, "r", encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def open_fds():
    fds = []
    for fd in range(0, 256):
        try:
            os.fstat(fd)
            fds.append(fd)
        except OSError:
            pass
    return fds


def log(scenario, record):
    path = scenario.get("log")
    if not path:
        return
    with open(path, "a", encoding="utf-8") as f:
        f.write(json.dumps(record) + "\n")


def use_count(scenario, index):
    """How often rule `index` was used before, counted in a file beside the log."""
    base = scenario.get("log") or SCENARIO
    path = base + ".rule%d" % index
    try:
        with open(path, "r") as f:
            n = int(f.read() or "0")
    except (OSError, ValueError):
        n = 0
    with open(path, "w") as f:
        f.write(str(n + 1))
    return n


def pick(scenario, target, argv):
    for i, rule in enumerate(scenario.get("rules", [])):
        wanted = rule.get("argv_has")
        if wanted is not None and wanted not in argv:
            continue
        if rule.get("match", "") in target:
            if "times" in rule and use_count(scenario, i) >= rule["times"]:
                continue
            return rule
    return scenario.get("default", {})


def with_user_config(scenario, argv):
    """The options yt-dlp goes by: the user's configuration's first, unless told to ignore it."""
    path = scenario.get("user_config")
    if not path or "--ignore-config" in argv:
        return argv
    try:
        with open(path, "r", encoding="utf-8") as f:
            return shlex.split(f.read(), comments=True) + argv
    except OSError:
        return argv


def output_template(argv):
    if "-o" in argv:
        i = argv.index("-o")
        if i + 1 < len(argv):
            return argv[i + 1]
    return None


def answer(rule, argv, scenario, first):
    if rule.get("sleep_ms"):
        time.sleep(rule["sleep_ms"] / 1000.0)
    if rule.get("grandchild") and first:
        child = subprocess.Popen(["sleep", "3600"], stdin=subprocess.DEVNULL, close_fds=True)
        log(scenario, {"event": "grandchild", "pid": child.pid, "pgid": os.getpgid(child.pid)})
    if rule.get("stderr"):
        sys.stderr.write(rule["stderr"])
        sys.stderr.flush()
    if rule.get("flood_stderr"):
        sys.stderr.write("e" * rule["flood_stderr"])
        sys.stderr.flush()
    reply = rule.get("json")
    spec = rule.get("file")
    if spec is not None:
        template = output_template(argv) or "out.%(ext)s"
        path = template.replace("%(ext)s", spec.get("ext", "m4a")).replace("%%", "%")
        data = b""
        if spec.get("copy"):
            with open(spec["copy"], "rb") as f:
                data = f.read()
        else:
            data = b"a" * spec.get("size", 1000)
        with open(path, "wb") as f:
            if spec.get("half_then_hang"):
                f.write(data[: len(data) // 2])
                f.flush()
                log(scenario, {"event": "hang", "pid": os.getpid()})
                while True:
                    time.sleep(1)
            f.write(data)
        reply = dict(reply or {})
        reply.setdefault("requested_downloads", [{"filepath": rule.get("filepath", path)}])
    if rule.get("garbage"):
        sys.stdout.write("<html>not json\x01\n")
    if reply is not None:
        sys.stdout.write(json.dumps(reply) + "\n")
    for line in rule.get("lines", []):
        sys.stdout.write(line + "\n")
    if rule.get("stdout"):
        sys.stdout.write(rule["stdout"])
    if rule.get("flood_stdout"):
        chunk = "x" * 65536
        left = rule["flood_stdout"]
        while left > 0:
            sys.stdout.write(chunk[: min(left, len(chunk))])
            left -= len(chunk)
    sys.stdout.flush()


def loggable(arg):
    """The argument as text, or "hex:" and its bytes when they are not UTF-8."""
    try:
        arg.encode("utf-8")
        return arg
    except UnicodeEncodeError:
        return "hex:" + os.fsencode(arg).hex()


def main():
    argv = sys.argv[1:]
    scenario = load()
    started = time.time()
    record = {"event": "start", "argv": [loggable(a) for a in argv], "pid": os.getpid(), "pgid": os.getpgrp(),
              "fds": open_fds(), "start": started}
    if argv[:1] == ["--fake-deno"] or os.path.basename(sys.argv[0]) == "deno":
        record["tool"] = "deno"
    stdin_lines = []
    if scenario.get("startup_ms"):
        time.sleep(scenario["startup_ms"] / 1000.0)
    log(scenario, record)
    argv = with_user_config(scenario, argv)
    batch = "-a" in argv and argv[argv.index("-a") + 1:argv.index("-a") + 2] == ["-"]
    if batch:
        stdin_lines = [line.rstrip("\n") for line in sys.stdin]
        log(scenario, {"event": "stdin", "pid": os.getpid(), "lines": stdin_lines})
    if argv == ["--version"] or (argv and argv[-1] == "--version"):
        rule = pick(scenario, "--version", argv)
        if not rule:
            rule = {"stdout": "2099.01.01\n"}
        targets = ["--version"]
    else:
        targets = stdin_lines if batch else ([argv[-1]] if argv else [""])
    code = 0
    hang = False
    for i, target in enumerate(targets):
        rule = pick(scenario, target, argv) if target != "--version" else rule
        answer(rule, argv, scenario, i == 0)
        code = rule.get("exit", code)
        hang = hang or rule.get("hang", False)
    if hang:
        log(scenario, {"event": "hang", "pid": os.getpid()})
        while True:
            time.sleep(1)
    log(scenario, {"event": "end", "pid": os.getpid(), "start": started, "end": time.time(), "exit": code})
    sys.exit(code)


if __name__ == "__main__":
    main()
