"""What the tests of the velmora command line share (cli_test.py,
cli_safety_test.py, verify_test.py): the program under test, Standard MIDI
Files made of track bodies or events, and a test case with a folder of its
own in which the program runs.

The program is the first command-line argument where that is no option
(taken off sys.argv on import, before unittest reads the rest), else
$VELMORA, else build/native/velmora.
"""
import os
import struct
import subprocess
import sys
import tempfile
import unittest

if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
    VELMORA = os.path.abspath(sys.argv.pop(1))
else:
    VELMORA = os.path.abspath(os.environ.get("VELMORA", "build/native/velmora"))

TRACK_END = 480  # where a track of events ends unless told otherwise, past all its events


def varlen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def track(events, end=TRACK_END):
    """A track body from (absolute time, hex bytes) pairs, taken in time
    order (events of one time in the order given), ending at `end`."""
    body, now = b"", 0
    for time, hexbytes in sorted(events, key=lambda e: e[0]):
        body += varlen(time - now) + bytes.fromhex(hexbytes)
        now = time
    return body + varlen(max(end, now) - now) + bytes.fromhex("FF 2F 00")


def smf(*tracks, fmt=1, division=96):
    """A file of format `fmt` from track bodies; each of `tracks` is a body
    (bytes) or a list of events for track()."""
    bodies = [t if isinstance(t, bytes) else track(t) for t in tracks]
    out = b"MThd" + struct.pack(">IHHH", 6, fmt, len(bodies), division)
    for body in bodies:
        out += b"MTrk" + struct.pack(">I", len(body)) + body
    return out


class CliCase(unittest.TestCase):
    """Each test in a folder of its own (self.dir), which is also the
    program's TMPDIR and current directory; messages in English."""

    prefix = "velmora-test-"
    timeout = 60  # seconds a run of the program may take

    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix=self.prefix)
        self.dir = self._dir.name
        self.env = dict(os.environ, TMPDIR=self.dir, LC_ALL="C.UTF-8")

    def tearDown(self):
        self._dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def run_cli(self, *args, stdin=subprocess.DEVNULL, cwd=None):
        """Runs the program: (exit status, standard output, standard error)."""
        proc = subprocess.run([VELMORA, *args], stdin=stdin, capture_output=True, cwd=cwd or self.dir,
                              env=self.env, timeout=self.timeout)
        # Every message is UTF-8: decoding fails loudly otherwise.
        return proc.returncode, proc.stdout.decode("utf-8"), proc.stderr.decode("utf-8")
