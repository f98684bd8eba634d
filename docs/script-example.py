#!/usr/bin/env python3
"""Drives vt441x-tester from Python, one script line at a time through a pipe.

    python3 script-example.py [PROGRAM [OPTION...]]

PROGRAM defaults to vt441x-tester; the options after it (say --virtual-board or
--serial SERIAL) choose the board. Each line sent is run as soon as it arrives and
answered at once with one JSON object, so the answer can be read before the next line
is sent. Exits with the program's status.
"""
import json
import subprocess
import sys


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else "vt441x-tester"
    board = subprocess.Popen(
        [program, "--script", "-", "--json", *sys.argv[2:]],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    try:
        def run(line):
            board.stdin.write(line + "\n")
            board.stdin.flush()
            answer = json.loads(board.stdout.readline())
            if "error" in answer:
                raise SystemExit(f"line {answer['line']}: {answer['error']}")
            return answer

        run("rate 64000")
        # "42" on the lowest two digits: the decode register takes position * 16 + digit.
        run("write 1 decode 0x02")
        run("write 1 0x1b 0x14")
        print("port 1 keys:", run("keys 1")["result"])
        # What the chip should now show, by the commands sent to it.
        run("expect display 1 register decode 0x14")
        answer = run("demo 2 hex-count width 2 for 500ms")
        print(f"port 2: {answer['result']} in {answer['ms']} ms")
        board.stdin.close()
        return board.wait(timeout=10)
    finally:
        if board.poll() is None:
            board.kill()
            board.wait()


if __name__ == "__main__":
    sys.exit(main())
