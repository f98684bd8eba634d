#!/usr/bin/env python3
"""The program's --script as a process: its exit statuses, what it prints, that a bad
script sends nothing, a pipe answered line by line, and Ctrl+C. Every process is ended on
every path; every read of its output is bounded by the test's own timeout."""
import os
import signal
import subprocess
import sys
import tempfile

PROGRAM = sys.argv[1]
LIMIT = 60  # seconds any one run may take on a busy machine
failures = []


def run(script, *options, stdin=None):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "test.vts")
        log = os.path.join(folder, "spi.log")
        with open(path, "w") as f:
            f.write(script)
        args = [PROGRAM, "--script", "-" if stdin is not None else path, *options]
        args = [a.replace("LOG", log) for a in args]
        done = subprocess.run(args, input=stdin, capture_output=True, text=True, timeout=LIMIT)
        logged = open(log).read() if os.path.exists(log) else None
        return done.returncode, done.stdout, done.stderr.replace(path, "FILE"), logged


def check(name, condition, detail):
    if not condition:
        failures.append(f"{name}: {detail}")


CASES = [
    # name, script, options, status, in stdout, in stderr
    ("every line holds", "write 1 0x1b 0x27\nexpect keys 1 0xffff\n", ["--virtual-board"], 0,
     "2 expect keys port 1: ffff", ""),
    ("an expect fails", "press 1 0\nexpect keys 1 0xffff\nwrite 1 0 0\n", ["--virtual-board"], 1,
     "2 expect keys port 1: FAILED: expected ffff, the chip answered", ""),
    ("bad lines", "write 1 0 0\nbogus\nwrite 3 0 0\n", ["--virtual-board", "--spi-log", "LOG"], 2,
     "", "FILE:2:1: unknown command \"bogus\"\nFILE:3:7: PORT must be 1 or 2"),
    ("a board command on a real board", "keys 1\nunplug\n", [], 2, "",
     "FILE:2:1: \"unplug\" works on the virtual board only"),
    ("the board unplugged", "unplug\nkeys 1\n", ["--virtual-board"], 1,
     "2 keys port 1: FAILED: the board is not connected", ""),
    ("json", "keys 2\n", ["--virtual-board", "--json"], 0,
     "{\"line\":1,\"command\":\"keys\",\"port\":2,\"result\":\"ffff\",\"ms\":", ""),
]

for name, script, options, status, out, err in CASES:
    code, stdout, stderr, logged = run(script, *options)
    check(name, code == status, f"status {code}, not {status}; {stdout!r} {stderr!r}")
    check(name, out in stdout, f"{out!r} not in {stdout!r}")
    check(name, err in stderr, f"{err!r} not in {stderr!r}")
    if name == "bad lines":
        check(name, not logged, f"something was sent: {logged!r}")
        check(name, stdout == "", f"something ran: {stdout!r}")
    if name == "an expect fails":
        check(name, "3 write" not in stdout, "the line after the failure ran")

# No bridge at all: the reason, as the board check gives it. (A machine with a real board
# plugged in would answer otherwise.)
code, stdout, stderr, _ = run("keys 1\n")
check("no bridge", code == 2 and "no bridge could be opened: " in stderr, f"{code} {stderr!r}")

# A pipe: every line answered; a bad line is told, sends nothing, and makes the status 2.
code, stdout, stderr, logged = run("", "--virtual-board", "--spi-log", "LOG",
                                   stdin="keys 1\nwrite 1 9 300\nwrite 1 0x1b 0x27\n")
check("pipe", code == 2, f"status {code}")
lines = stdout.splitlines()
check("pipe", len(lines) == 3 and "-:2:11: VALUE must be 0 to 255" in lines[1], repr(lines))
check("pipe", logged is not None and "tx=1b 27" in logged and "tx=09" not in logged,
      repr(logged))

# Ctrl+C: the demonstration stops, the SPI log is closed with every line whole, 130.
def interrupt():
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "endless.vts")
        log = os.path.join(folder, "spi.log")
        with open(path, "w") as f:
            f.write("demo 1 0 &\nsleep 60s\n")
        child = subprocess.Popen([PROGRAM, "--virtual-board", "--spi-log", log, "--script", path],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            first = child.stdout.readline()  # the demonstration has started
            check("interrupt", first.startswith("1 demo port 1: started"), repr(first))
            child.send_signal(signal.SIGINT)
            rest, _ = child.communicate(timeout=LIMIT)
            check("interrupt", child.returncode == 130, f"status {child.returncode}")
            check("interrupt", "2 sleep: FAILED: interrupted" in rest, repr(rest))
            text = open(log).read()
            # Every line whole: a transfer, the open of the bridge or a loss of the connection.
            check("interrupt", text.endswith("\n") and all(
                line.split(" ")[1].startswith("cs=") or line.split(" ")[1:] in (["open"], ["lost-connection"])
                for line in text.splitlines()), repr(text[-200:]))
        finally:
            if child.poll() is None:
                child.kill()
                child.wait()


def replay(text, *options):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "spi.log")
        with open(path, "w") as f:
            f.write(text)
        args = [PROGRAM, "--expected-display", "--replay", path, *options]
        done = subprocess.run(args, capture_output=True, text=True, timeout=LIMIT)
        return done.returncode, done.stdout, done.stderr.replace(path, "FILE")


# A replay's file is read before any window: each bad line named, status 2, and no attempt
# at a display (there is none here); a good file gets as far as the display.
REPLAYS = [
    # name, file, status, in stderr, not in stderr
    ("bad replay lines", "0 open\n1 cs=1 tx=1b\n2 cs=1 tx=00 01 rx=ff ff\n3 close\n", 2,
     "FILE:2: no received bytes (rx=)\nFILE:4: neither", "display"),
    ("a replayed transfer too long", "0 cs=1 tx=" + "00 " * 18 + "rx=\n", 2,
     "FILE:1: a transfer of 18 bytes", "display"),
    ("a good replay", "0 open\n1 cs=1 tx=1b 27 rx=ff ff\n", 2, "no display can be opened",
     "FILE:"),
]

for name, text, status, err, absent in REPLAYS:
    # Where every program has a display (VT_ALWAYS_DISPLAY says why), a good file opens the
    # window, which stays: that row is left out and said so.
    if err == "no display can be opened" and os.environ.get("VT_ALWAYS_DISPLAY"):
        print(f"skip {name}:", os.environ["VT_ALWAYS_DISPLAY"])
        continue
    code, stdout, stderr = replay(text, "--model1", "vt4412")
    check(name, code == status, f"status {code}, not {status}; {stderr!r}")
    check(name, err in stderr, f"{err!r} not in {stderr!r}")
    check(name, absent not in stderr, f"{absent!r} in {stderr!r}")
    check(name, stdout == "", f"printed {stdout!r}")
missing = subprocess.run([PROGRAM, "--expected-display", "--replay", "/nonexistent/spi.log"],
                         capture_output=True, text=True, timeout=LIMIT)
check("a missing replay file", missing.returncode == 2 and
      "\"/nonexistent/spi.log\" cannot be read" in missing.stderr, repr(missing.stderr))

# Where the program cannot be sent one (VT_NO_INTERRUPT says why), that part is left out and
# said so.
if os.environ.get("VT_NO_INTERRUPT"):
    print("skip interrupt:", os.environ["VT_NO_INTERRUPT"])
else:
    interrupt()

for failure in failures:
    print("FAILED", failure)
sys.exit(1 if failures else 0)
