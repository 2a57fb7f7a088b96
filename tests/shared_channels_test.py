#!/usr/bin/python3
"""The rules on channels that several tracks share, against --verify: random
files of two to six tracks on one to three channels, with many events of
different tracks at one tick (pedal, notes, controllers, pitch bend,
controller 121 and silences long enough for innoteoff), each converted
under the rules that decide in time order. No result may sound otherwise
than its source, and the rules must still win bytes on these files.

    shared_channels_test.py VELMORA
"""
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile
import unittest

import mido

VELMORA = sys.argv[1]
FILES = 600
RULE_SETS = ("all", "p", "delmulti", "innoteoff")


def random_file(seed, path):
    r = random.Random(seed)
    midi = mido.MidiFile(type=1, ticks_per_beat=96)
    channels = r.choice([[0], [0, 1], [0, 1, 2]])
    keys = [60, 62, 64, 65]
    for _ in range(r.randint(2, 6)):
        track, tick, last = mido.MidiTrack(), 0, 0
        for _ in range(r.randint(20, 120)):
            tick += r.choice([0, 0, 1, 2, 4, 8, 24, 96, 500, 20000])
            c, k = r.choice(channels), r.random()
            if k < 0.3:
                msg = mido.Message("note_on", channel=c, note=r.choice(keys), velocity=r.choice([0, 64, 100]))
            elif k < 0.45:
                msg = mido.Message("note_off", channel=c, note=r.choice(keys))
            elif k < 0.65:
                msg = mido.Message("control_change", channel=c, control=64, value=r.choice([0, 0, 127, 64, 30]))
            elif k < 0.85:
                msg = mido.Message("control_change", channel=c, control=r.choice([1, 7, 10, 11]),
                                   value=r.choice([0, 64, 100]))
            elif k < 0.92:
                msg = mido.Message("pitchwheel", channel=c, pitch=r.choice([0, 100, -200]))
            elif k < 0.94:
                msg = mido.Message("control_change", channel=c, control=121, value=0)
            else:
                msg = mido.Message("control_change", channel=c, control=r.choice([6, 33, 38, 100, 101]),
                                   value=r.choice([0, 2]))
            msg.time, last = tick - last, tick
            track.append(msg)
        if r.random() < 0.7:
            for key in keys:
                for c in channels:
                    track.append(mido.Message("note_off", channel=c, note=key, time=r.choice([0, 10])))
        midi.tracks.append(track)
    midi.save(path)


def convert(source, rules):
    """(rules, source, whether --verify passed, bytes saved, what it printed)."""
    out = source + "." + rules + ".out"
    run = subprocess.run([VELMORA, "-e", rules, "-y", "--force", "--verify", "-o", out, source],
                         capture_output=True, text=True)
    saved = os.path.getsize(source) - os.path.getsize(out) if os.path.exists(out) else 0
    if os.path.exists(out):
        os.remove(out)
    return rules, source, run.returncode == 0, saved, run.stdout + run.stderr


class SharedChannelsTest(unittest.TestCase):
    def test_random_files_sound_as_their_sources(self):
        with tempfile.TemporaryDirectory() as tmp:
            sources = []
            for seed in range(FILES):
                path = os.path.join(tmp, "r%04d.mid" % seed)
                random_file(seed, path)
                sources.append(path)
            jobs = [(s, r) for s in sources for r in RULE_SETS]
            saved = dict.fromkeys(RULE_SETS, 0)
            with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
                for rules, source, ok, bytes_saved, output in pool.map(lambda j: convert(*j), jobs):
                    self.assertTrue(ok, "%s with %s:\n%s" % (os.path.basename(source), rules, output))
                    saved[rules] += bytes_saved
            for rules in RULE_SETS:
                self.assertGreater(saved[rules], 0, rules + " won nothing: the files test no decision")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
