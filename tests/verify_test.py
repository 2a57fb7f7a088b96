#!/usr/bin/python3
"""velmora --verify and --verify-only: the comparison of a source and its
converted file in musical terms.

Run as: /usr/bin/python3 tests/verify_test.py PATH/TO/velmora
"""
import glob
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

VELMORA = os.environ.get("VELMORA", "build/native/velmora")
REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WELLFORMED = os.path.join(REPO, "..", "shared", "corpus", "wellformed")


def varlen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def track(events, end=0):
    """A track body from (absolute time, hex bytes) pairs, taken in time
    order; (time, None) sets the time of the end-of-track event."""
    body, now = b"", 0
    for time, hexbytes in sorted(events, key=lambda e: e[0]):
        if hexbytes is None:
            end = time
            continue
        body += varlen(time - now) + bytes.fromhex(hexbytes)
        now = time
    return body + varlen(max(end, now) - now) + bytes.fromhex("FF 2F 00")


def smf(*tracks):
    out = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), 96)
    for body in tracks:
        out += b"MTrk" + struct.pack(">I", len(body)) + body
    return out


# Track 0, the conductor track, is converted with every channel rule on.
CONDUCTOR = [(0, "FF 51 03 07 A1 20"), (0, "B1 07 64"), (10, "B1 07 64")]
MELODY = [(0, "C0 05"), (0, "B0 0A 40"), (0, "90 3C 64"), (96, "80 3C 40"), (96, "B0 0A 40"),
          (96, "90 3E 64"), (192, "80 3E 40")]


def without(events, index):
    return events[:index] + events[index + 1:]


def replaced(events, index, event):
    return events[:index] + [event] + events[index + 1:]


# (name, -e rules, melody track of the result, exit status, {field: value} of the totals)
DAMAGE = [
    ("identical", "none", MELODY, 0, {"notes": 2, "unexplained": 0}),
    ("a note-on removed with its note-off", "none", without(without(MELODY, 3), 2), 1, {"notesLost": 1}),
    ("a note-on removed, its note-off kept", "all", without(MELODY, 2), 1, {"notesLost": 1, "unexplained": 1}),
    ("a note-on started later", "all", replaced(MELODY, 2, (10, "90 3C 64")), 1, {"notesMoved": 1}),
    ("a note-on with another velocity", "none", replaced(MELODY, 2, (0, "90 3C 65")), 1, {"notesMoved": 1}),
    ("a note added", "all", MELODY + [(300, "90 40 64"), (310, "80 40 40")], 1, {"notesAdded": 1}),
    ("a program change dropped", "all", without(MELODY, 0), 1, {"unexplained": 1}),
    ("a repeat dropped without delmulti", "none", without(MELODY, 4), 1, {"unexplained": 1}),
    ("a repeat dropped by delmulti", "delmulti", without(MELODY, 4), 0, {"unexplained": 0}),
    ("a note end moved without p", "delnoteoff", replaced(MELODY, 3, (150, "80 3C 40")), 1, {"unexplained": 1}),
    ("a note end moved later by p", "p", replaced(MELODY, 3, (150, "90 3C 00")), 0,
     {"endsMoved": 1, "noteOffsAsNoteOn": 1}),
    ("a note-off as note-on without a rule", "none", replaced(MELODY, 3, (96, "90 3C 00")), 1, {"unexplained": 1}),
    ("a note-off as note-on by delnoteoff", "delnoteoff", replaced(MELODY, 3, (96, "90 3C 00")), 0,
     {"noteOffsAsNoteOn": 1}),
    ("a track end moved", "all", MELODY + [(400, None)], 1, {"unexplained": 1}),
]


class VerifyTest(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="velmora-verify-")
        self.dir = self._dir.name
        self.env = dict(os.environ, TMPDIR=self.dir, LC_ALL="C.UTF-8")

    def tearDown(self):
        self._dir.cleanup()

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def run_cli(self, *args):
        proc = subprocess.run([VELMORA, *args], stdin=subprocess.DEVNULL, capture_output=True, cwd=self.dir,
                              env=self.env, timeout=600)
        return proc.returncode, proc.stdout.decode("utf-8"), proc.stderr.decode("utf-8")

    def test_the_wellformed_corpus_converts_with_every_rule_without_a_fault(self):
        names = sorted(glob.glob(os.path.join(WELLFORMED, "*.mid")))
        self.assertTrue(names, "no corpus at " + WELLFORMED)
        copies = []
        for name in names:
            copies.append(os.path.join(self.dir, os.path.basename(name)))
            shutil.copyfile(name, copies[-1])
        rc, out, err = self.run_cli("-e", "all", "-y", "--verify", "--json", *copies)
        report = json.loads(out)
        faults = {f["source"]: f["messages"] + [d for t in f.get("verify", {}).get("tracks", []) for d in t["details"]]
                  for f in report["files"] if f["status"] != "converted" or not f["verify"]["ok"]}
        self.assertEqual(faults, {})
        self.assertEqual((rc, err), (0, ""))
        for f in report["files"]:
            verify = f["verify"]
            self.assertEqual(verify["source"], f["source"][:-1] + "_", "in place the backup is the original")
            self.assertEqual(verify["result"], f["source"])
            self.assertEqual([verify[k] for k in ("notesLost", "notesMoved", "notesAdded", "unexplained")],
                             [0, 0, 0, 0])
        totals = lambda kind, reason: sum(f["verify"]["dropped"][kind][reason] for f in report["files"])
        # The corpus has repeats, silences, pedals and texts: each rule shows up.
        for kind, reason in [("controllers", "delmulti"), ("controllers", "innoteoff"), ("controllers", "p"),
                             ("metas", "deltext")]:
            self.assertGreater(totals(kind, reason), 0, kind + " " + reason)

    def test_damaged_results(self):
        source = self.write("source.mid", smf(track(CONDUCTOR), track(MELODY)))
        for name, rules, melody, status, expected in DAMAGE:
            with self.subTest(name):
                result = self.write("result.mid", smf(track(CONDUCTOR), track(melody, end=192)))
                rc, out, _ = self.run_cli("-e", rules, "--json", "--verify-only", source, result)
                verify = json.loads(out)
                self.assertEqual(rc, status, out)
                self.assertEqual(verify["ok"], status == 0)
                self.assertEqual({k: verify[k] for k in expected}, expected)

    def test_the_conductor_track_is_judged_with_every_rule_on(self):
        # The repeat of track 0 is dropped even when no rule is chosen.
        source = self.write("source.mid", smf(track(CONDUCTOR), track(MELODY)))
        result = self.write("result.mid", smf(track(without(CONDUCTOR, 2), end=10), track(MELODY)))
        rc, out, _ = self.run_cli("-e", "none", "--json", "--verify-only", source, result)
        verify = json.loads(out)
        self.assertEqual(rc, 0, out)
        self.assertEqual([t["allRules"] for t in verify["tracks"]], [True, False])
        self.assertEqual(verify["tracks"][0]["dropped"]["controllers"]["delmulti"], 1)

    def test_a_lost_note_is_spelt_out_in_the_text_report(self):
        source = self.write("source.mid", smf(track(CONDUCTOR), track(MELODY)))
        result = self.write("result.mid", smf(track(CONDUCTOR), track(without(without(MELODY, 3), 2), end=192)))
        rc, out, _ = self.run_cli("--verify-only", source, result)
        self.assertEqual(rc, 1)
        self.assertTrue(out.startswith("verify %s -> %s: FAILED\n" % (source, result)), out)
        self.assertIn("1 lost", out)
        self.assertIn("tick 0: note 60 on channel 1 gone or moved", out)

    def test_with_an_output_file_the_source_is_the_original(self):
        source = self.write("song.mid", smf(track(CONDUCTOR), track(MELODY)))
        output = os.path.join(self.dir, "out.mid")
        rc, out, _ = self.run_cli("-e", "all", "-o", output, "--verify", source)
        self.assertEqual(rc, 0, out)
        self.assertIn("verify %s -> %s: ok\n" % (source, output), out)
        self.assertIn("controllers dropped: delmulti 2", out)

    def test_usage(self):
        for args in (["--verify-only"], ["--verify-only", "a.mid"], ["--verify-only", "a.mid", "b.mid", "c.mid"]):
            with self.subTest(args=args):
                self.assertEqual(self.run_cli(*args)[0], 2)
        rc, out, _ = self.run_cli("--verify-only", "missing.mid", "missing2.mid")
        self.assertEqual(rc, 1)
        self.assertIn("FAILED (missing.mid: cannot be read)", out)
        self.assertIn("--verify-only SOURCE RESULT", self.run_cli("--help")[1])


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        VELMORA = os.path.abspath(sys.argv.pop(1))
    VELMORA = os.path.abspath(VELMORA)
    unittest.main()
