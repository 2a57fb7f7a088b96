#!/usr/bin/python3
"""velmora --verify and --verify-only: the source and its converted file
compared as a player hears them, all tracks merged in time, channel by
channel.

Run as: /usr/bin/python3 tests/verify_test.py PATH/TO/velmora
"""
import glob
import json
import os
import shutil

import corpus_support
from cli_support import TRACK_END as END, CliCase, smf, track

WELLFORMED = os.path.join(corpus_support.CORPUS, "wellformed")


# Track 0 of a format 1 file is converted with every channel rule on: the
# music of the cases stands in tracks 1 and 2.
CONDUCTOR = [(0, "FF 51 03 07 A1 20")]
NOTE = [(0, "90 3C 64"), (96, "80 3C 40")]


def without(events, *removed):
    return [e for e in events if e not in removed]


# Faults an earlier converter made that the track-by-track check let pass:
# (name, -e rules, source tracks, the bad result's tracks, a good result's
# tracks, (tick, channel, key) of the difference, the count that shows it).
# Channels are counted from 1 in the reports.
PEDAL_TRACK = [(0, "B0 40 7F"), (384, "B0 40 00")]
MELODY = [(0, "90 3C 64"), (96, "80 3C 40"), (96, "90 3E 64"), (192, "80 3E 40")]
SETUP = [(0, "B0 07 64"), (200, "B0 07 64"), (300, "90 3C 64"), (396, "80 3C 40")]
RESTRIKE = [(0, "B0 40 7F"), (0, "90 3C 64"), (100, "80 3C 40"), (150, "80 3C 40"), (200, "90 3C 64"),
            (250, "B0 40 00"), (300, "80 3C 40")]
BENT = [(0, "80 3C 40"), (100, "90 3C 64"), (150, "E0 00 50"), (200, "80 3C 40")]
FADE = [(0, "B0 40 7F"), (0, "90 3C 64"), (100, "80 3C 40"), (120, "B0 0B 64"), (140, "B0 0B 50"),
        (160, "B0 0B 3C"), (200, "B0 40 00"), (300, "90 3E 64"), (400, "80 3E 40")]
GS_RESET = "F0 0A 41 10 42 12 40 00 7F 00 41 F7"
DRUMS = [(0, "B0 0B 0D"), (10, "B0 79 00"), (20, "B0 0B 0D"), (30, "90 3C 64"), (100, "80 3C 40")]
SET_UP = [(0, "B0 07 50"), (20, "B0 07 50"), (30, "90 3C 64"), (100, "80 3C 40")]
HELD = [(0, "B0 40 7F"), (0, "90 3C 64"), (50, "80 3C 40"), (200, "B0 40 00")]
FAULTS = [
    ("a pedal in another track on the same channel", "p",
     [CONDUCTOR, MELODY, PEDAL_TRACK],
     [CONDUCTOR, MELODY, []],
     [CONDUCTOR, [(0, "90 3C 64"), (96, "90 3E 64"), (384, "90 3C 00"), (384, "90 3E 00")], []],
     (0, 1, 60), "spans"),
    ("a repeat across tracks on a shared channel", "delmulti",
     [CONDUCTOR, SETUP, [(100, "B0 07 32")]],
     [CONDUCTOR, without(SETUP, (200, "B0 07 64")), [(100, "B0 07 32")]],
     [CONDUCTOR, SETUP, [(100, "B0 07 32")]],
     (300, 1, 60), "stateAtNoteOn"),
    ("a controller set in a setup track while the channel is silent", "innoteoff",
     [CONDUCTOR, [(0, "C0 05"), (0, "B0 0A 20")], [(96, "90 3C 64"), (192, "80 3C 40")]],
     [CONDUCTOR, [(0, "C0 05")], [(96, "90 3C 64"), (192, "80 3C 40")]],
     [CONDUCTOR, [(0, "C0 05"), (0, "B0 0A 20")], [(96, "90 3C 64"), (192, "80 3C 40")]],
     (96, 1, 60), "stateAtNoteOn"),
    # A note the pedal holds sounds through a re-strike of its key until the
    # pedal's release: no pedal-free form sounds so, and the press stays.
    ("a doubled note-off, then the key struck again under the pedal", "p",
     [CONDUCTOR, RESTRIKE],
     [CONDUCTOR, [(0, "90 3C 64"), (200, "90 3C 00"), (200, "90 3C 64"), (300, "80 3C 40")]],
     [CONDUCTOR, RESTRIKE],
     (0, 1, 60), "spans"),
    ("a key struck again under the pedal, its note ended at the re-strike", "p",
     [CONDUCTOR, [(0, "B0 40 7F"), (0, "90 3C 64"), (50, "80 3C 40"), (100, "90 3C 64"), (150, "B0 40 00"),
                  (200, "80 3C 40")]],
     [CONDUCTOR, [(0, "90 3C 64"), (100, "90 3C 00"), (100, "90 3C 64"), (200, "80 3C 40")]],
     [CONDUCTOR, [(0, "B0 40 7F"), (0, "90 3C 64"), (50, "80 3C 40"), (100, "90 3C 64"), (150, "B0 40 00"),
                  (200, "80 3C 40")]],
     (0, 1, 60), "spans"),
    ("an unmatched note-off before a bent note", "innoteoff",
     [CONDUCTOR, BENT],
     [CONDUCTOR, without(BENT, (150, "E0 00 50"))],
     [CONDUCTOR, BENT],
     (150, 1, None), "changesWhileSounding"),
    ("a fade while the pedal holds the released notes", "innoteoff",
     [CONDUCTOR, FADE],
     [CONDUCTOR, [(0, "B0 40 7F"), (0, "90 3C 64"), (100, "80 3C 40"), (200, "B0 40 00"), (300, "B0 0B 3C"),
                  (300, "90 3E 64"), (400, "80 3E 40")]],
     [CONDUCTOR, FADE],
     (120, 1, None), "changesWhileSounding"),
    ("a fade in the release of the last note, held back to the next note-on", "innoteoff",
     [CONDUCTOR, NOTE + [(100, "B0 0B 64"), (110, "B0 0B 50"), (120, "B0 0B 3C"), (300, "90 3E 64"),
                         (400, "80 3E 40")]],
     [CONDUCTOR, NOTE + [(120, "B0 0B 3C"), (300, "90 3E 64"), (400, "80 3E 40")]],
     [CONDUCTOR, NOTE + [(100, "B0 0B 64"), (110, "B0 0B 50"), (120, "B0 0B 3C"), (300, "90 3E 64"),
                         (400, "80 3E 40")]],
     (100, 1, None), "changesWhileSounding"),
    ("data entry for a new parameter dropped as a repeat", "delmulti",
     [CONDUCTOR, [(0, "B0 63 01"), (0, "B0 62 20"), (0, "B0 06 75"), (0, "B0 26 18"), (10, "B0 63 01"),
                  (10, "B0 62 21"), (10, "B0 06 75"), (10, "B0 26 18"), (20, "90 3C 64"), (100, "80 3C 40")]],
     [CONDUCTOR, [(0, "B0 63 01"), (0, "B0 62 20"), (0, "B0 06 75"), (0, "B0 26 18"), (10, "B0 62 21"),
                  (20, "90 3C 64"), (100, "80 3C 40")]],
     [CONDUCTOR, [(0, "B0 63 01"), (0, "B0 62 20"), (0, "B0 06 75"), (0, "B0 26 18"), (10, "B0 62 21"),
                  (10, "B0 06 75"), (10, "B0 26 18"), (20, "90 3C 64"), (100, "80 3C 40")]],
     (20, 1, 60), "stateAtNoteOn"),
    ("expression taken for a repeat after reset all controllers", "delmulti",
     [CONDUCTOR, DRUMS], [CONDUCTOR, without(DRUMS, (20, "B0 0B 0D"))], [CONDUCTOR, DRUMS],
     (30, 1, 60), "stateAtNoteOn"),
    ("volume taken for a repeat after a GS reset in another track", "delmulti",
     [CONDUCTOR + [(10, GS_RESET)], SET_UP], [CONDUCTOR + [(10, GS_RESET)], without(SET_UP, (20, "B0 07 50"))],
     [CONDUCTOR + [(10, GS_RESET)], SET_UP],
     (30, 1, 60), "stateAtNoteOn"),
    ("held note-offs waiting for the pedal after reset all controllers lifted it", "p",
     [CONDUCTOR, HELD + [(100, "B0 79 00")]],
     [CONDUCTOR, [(0, "90 3C 64"), (100, "B0 79 00"), (200, "90 3C 00")]],
     [CONDUCTOR, [(0, "90 3C 64"), (100, "B0 79 00"), (100, "90 3C 00")]],
     (0, 1, 60), "spans"),
    ("held note-offs waiting for the pedal after a GM System On lifted it", "p",
     [CONDUCTOR + [(100, "F0 05 7E 7F 09 01 F7")], HELD],
     [CONDUCTOR + [(100, "F0 05 7E 7F 09 01 F7")], [(0, "90 3C 64"), (200, "90 3C 00")]],
     [CONDUCTOR + [(100, "F0 05 7E 7F 09 01 F7")], [(0, "90 3C 64"), (100, "90 3C 00")]],
     (0, 1, 60), "spans"),
]

GS_VOLUME = "F0 0A 41 10 42 12 40 00 04 64 58 F7"
XG_VOLUME = "F0 08 43 10 4C 00 00 04 64 F7"
UNIVERSAL_VOLUME = "F0 07 7F 7F 04 01 00 64 F7"
TEXT = "FF 01 04 74 65 78 74"
NAME = "FF 03 04 6E 61 6D 65"
PRESSED = NOTE + [(50, "D0 40"), (60, "A0 3C 40")]
PEDALLED = [(0, "B0 40 7F"), (0, "90 3C 64"), (96, "80 3C 40"), (192, "B0 40 00")]
HELD_OFF = [(0, "90 3C 64"), (192, "90 3C 00")]

# What the rules promise, and what they do not: (name, -e rules, source
# tracks, result tracks, exit status, {count: value}; a count of "allowed"
# is looked up there).
ALLOWANCES = [
    ("channel and key pressure gone with delcp and delkp", "delcp,delkp",
     [CONDUCTOR, PRESSED], [CONDUCTOR, NOTE], 0, {"channelPressureGone": 1, "keyPressureGone": 1}),
    ("channel pressure gone without delcp", "delkp",
     [CONDUCTOR, PRESSED], [CONDUCTOR, without(PRESSED, (50, "D0 40"))], 1, {"changesWhileSounding": 1}),
    ("key pressure gone without delkp", "delcp",
     [CONDUCTOR, PRESSED], [CONDUCTOR, without(PRESSED, (60, "A0 3C 40"))], 1, {"changesWhileSounding": 1}),
    ("pressure of track 0 gone under no rule: it takes the chosen rules too", "none",
     [CONDUCTOR + PRESSED, []], [CONDUCTOR + NOTE, []], 1, {"changesWhileSounding": 2}),
    ("sustain turned into delayed note-offs by p", "p",
     [CONDUCTOR, PEDALLED], [CONDUCTOR, HELD_OFF], 0, {"sustainGone": 2, "spans": 0}),
    ("sustain turned into delayed note-offs without p", "none",
     [CONDUCTOR, PEDALLED], [CONDUCTOR, HELD_OFF], 1, {"other": 2, "spans": 0}),
    ("sustain gone, its notes cut short", "p",
     [CONDUCTOR, PEDALLED], [CONDUCTOR, NOTE], 1, {"spans": 1}),
    ("a text gone with deltext", "deltext",
     [CONDUCTOR + [(0, NAME)], [(0, TEXT)] + NOTE], [CONDUCTOR + [(0, NAME)], NOTE], 0, {"textsGone": 1}),
    ("a text gone without deltext", "none",
     [CONDUCTOR, [(0, TEXT)] + NOTE], [CONDUCTOR, NOTE], 1, {"other": 1}),
    ("the name of track 0 gone with deltext", "deltext",
     [CONDUCTOR + [(0, NAME)], NOTE], [CONDUCTOR, NOTE], 1, {"other": 1}),
    ("GS master volume as Universal with useuex", "useuex",
     [CONDUCTOR, [(0, GS_VOLUME)] + NOTE], [CONDUCTOR, [(0, UNIVERSAL_VOLUME)] + NOTE], 0, {"sysexRewritten": 1}),
    ("XG master volume as Universal with useuex", "useuex",
     [CONDUCTOR, [(0, XG_VOLUME)] + NOTE], [CONDUCTOR, [(0, UNIVERSAL_VOLUME)] + NOTE], 0, {"sysexRewritten": 1}),
    ("GS master volume as Universal without useuex", "none",
     [CONDUCTOR, [(0, GS_VOLUME)] + NOTE], [CONDUCTOR, [(0, UNIVERSAL_VOLUME)] + NOTE], 1, {"other": 2}),
    ("master volume as Universal with another volume", "useuex",
     [CONDUCTOR, [(0, GS_VOLUME)] + NOTE], [CONDUCTOR, [(0, "F0 07 7F 7F 04 01 00 65 F7")] + NOTE], 1,
     {"other": 2}),
    ("note-offs as note-on velocity 0", "none",
     [CONDUCTOR, NOTE], [CONDUCTOR, [(0, "90 3C 64"), (96, "90 3C 00")]], 0, {"noteOffsAsNoteOn": 1}),
    ("a repeat removed on a channel of one track", "delmulti",
     [CONDUCTOR, [(0, "B0 07 64"), (50, "B0 07 64")] + NOTE], [CONDUCTOR, [(0, "B0 07 64")] + NOTE], 0,
     {"controllersGone": 1}),
    # At 96 ticks a quarter and 120 quarters a minute, 19,600 ticks after the
    # note's end are past every release (101.6 s).
    ("a controller held back in silence to the next note-on", "innoteoff",
     [CONDUCTOR, NOTE + [(19700, "B0 07 40"), (19740, "B0 07 30"), (19800, "90 3E 64"), (19900, "80 3E 40")]],
     [CONDUCTOR, NOTE + [(19740, "B0 07 30"), (19800, "90 3E 64"), (19900, "80 3E 40")]], 0, {"controllersGone": 1}),
    ("a controller held back in a note's release", "innoteoff",
     [CONDUCTOR, NOTE + [(120, "B0 07 40"), (140, "B0 07 30"), (200, "90 3E 64"), (300, "80 3E 40")]],
     [CONDUCTOR, NOTE + [(140, "B0 07 30"), (200, "90 3E 64"), (300, "80 3E 40")]], 1, {"changesWhileSounding": 1}),
    ("the converter's controller 79 marker gone", "none",
     [CONDUCTOR, [(10, "B0 4F 00")] + NOTE], [CONDUCTOR, NOTE], 0, {"controllersGone": 1}),
    ("controller 79 of another value gone", "none",
     [CONDUCTOR, [(0, "B0 4F 05")] + NOTE], [CONDUCTOR, NOTE], 1, {"stateAtNoteOn": 1}),
]

# The sound model's own rules: (name, -e rules, source, result, exit status,
# {count: value}, and "first": the first difference where it matters).
MODEL = [
    ("all sound off ends a note the pedal holds", "p",
     [CONDUCTOR, [(0, "B0 40 7F"), (0, "90 3C 64"), (50, "B0 78 00"), (96, "80 3C 40"), (200, "B0 40 00")]],
     [CONDUCTOR, [(0, "90 3C 64"), (50, "B0 78 00"), (50, "90 3C 00")]], 0, {"spans": 0}),
    ("all notes off lets the pedal hold the note, as a note-off does", "none",
     [CONDUCTOR, [(0, "B0 40 7F"), (0, "90 3C 64"), (50, "B0 7B 00"), (200, "B0 40 00")]],
     [CONDUCTOR, [(0, "B0 40 7F"), (0, "90 3C 64"), (50, "80 3C 40"), (200, "B0 40 00")]], 0, {"spans": 0}),
    ("all sound off in place of all notes off", "none",
     [CONDUCTOR, [(0, "B0 40 7F"), (0, "90 3C 64"), (50, "B0 7B 00"), (200, "B0 40 00")]],
     [CONDUCTOR, [(0, "B0 40 7F"), (0, "90 3C 64"), (50, "B0 78 00"), (200, "B0 40 00")]], 1, {"spans": 1}),
    ("reset all controllers dropped", "none",
     [CONDUCTOR, [(0, "B0 01 32"), (10, "B0 79 00")] + [(20, "90 3C 64"), (100, "80 3C 40")]],
     [CONDUCTOR, [(0, "B0 01 32"), (20, "90 3C 64"), (100, "80 3C 40")]], 1, {"stateAtNoteOn": 1}),
    ("a key struck twice: its first note-off ends the oldest note", "none",
     [CONDUCTOR, [(0, "90 3C 64"), (10, "90 3C 50"), (50, "80 3C 40"), (90, "80 3C 40")]],
     [CONDUCTOR, [(0, "90 3C 64"), (10, "90 3C 50"), (50, "80 3C 40"), (70, "80 3C 40")]], 1,
     {"spans": 1, "first": {"tick": 10, "channel": 1, "key": 60, "text": "sounds until tick 70 instead of 90"}}),
    ("a note-on after a change at the same tick hears it", "none",
     [CONDUCTOR, [(0, "B0 07 64"), (96, "B0 07 20"), (96, "90 3C 64"), (192, "80 3C 40")]],
     [CONDUCTOR, [(0, "B0 07 64"), (96, "90 3C 64"), (96, "B0 07 20"), (192, "80 3C 40")]], 1,
     {"stateAtNoteOn": 1, "changesWhileSounding": 0}),
    ("of several values at one tick only the last counts", "none",
     [CONDUCTOR, NOTE + [(50, "B0 07 20"), (50, "B0 07 30")]], [CONDUCTOR, NOTE + [(50, "B0 07 30")]], 0, {}),
    ("a tempo equal to the one in effect is no change", "none",
     [CONDUCTOR + [(96, "FF 51 03 07 A1 20")], NOTE], [CONDUCTOR, NOTE], 0, {"other": 0}),
    ("XG System On unsets what was set before it", "none",
     [CONDUCTOR, [(0, "B0 5B 40"), (10, "F0 08 43 10 4C 00 00 7E 00 F7"), (30, "90 3C 64"), (100, "80 3C 40")]],
     [CONDUCTOR, [(10, "F0 08 43 10 4C 00 00 7E 00 F7"), (30, "90 3C 64"), (100, "80 3C 40")]], 0,
     {"stateAtNoteOn": 0, "controllersGone": 1}),
    ("a tempo change gone", "none",
     [CONDUCTOR + [(96, "FF 51 03 0F 42 40")], NOTE], [CONDUCTOR, NOTE], 1, {"tempo": 1}),
    # The coarse part of a controller (1-31) sets its fine part (33-63) to 0.
    ("a coarse value sent again, which resets the fine part, dropped", "delmulti",
     [CONDUCTOR, [(0, "B0 01 40"), (0, "B0 21 05"), (10, "B0 01 40"), (20, "90 3C 64"), (100, "80 3C 40")]],
     [CONDUCTOR, [(0, "B0 01 40"), (0, "B0 21 05"), (20, "90 3C 64"), (100, "80 3C 40")]], 1,
     {"stateAtNoteOn": 1}),
    ("a fine 0 after a coarse value dropped", "delmulti",
     [CONDUCTOR, [(0, "B0 21 05"), (0, "B0 01 40"), (10, "B0 21 00"), (20, "90 3C 64"), (100, "80 3C 40")]],
     [CONDUCTOR, [(0, "B0 21 05"), (0, "B0 01 40"), (20, "90 3C 64"), (100, "80 3C 40")]], 0,
     {"stateAtNoteOn": 0}),
]

# Damage of any kind: (name, result tracks in place of [CONDUCTOR, MELODY],
# {count: value}), each with no rule on.
DAMAGE = [
    ("a note-on removed with its note-off", [CONDUCTOR, without(MELODY, (0, "90 3C 64"), (96, "80 3C 40"))],
     {"notesLost": 1}),
    ("a note-on removed, its note-off kept", [CONDUCTOR, without(MELODY, (0, "90 3C 64"))], {"notesLost": 1}),
    ("a note-on started later", [CONDUCTOR, [(10, "90 3C 64")] + without(MELODY, (0, "90 3C 64"))],
     {"notesMoved": 1}),
    ("a note-on with another velocity", [CONDUCTOR, [(0, "90 3C 65")] + without(MELODY, (0, "90 3C 64"))],
     {"notesMoved": 1}),
    ("a note added", [CONDUCTOR, MELODY + [(300, "90 40 64"), (310, "80 40 40")]], {"notesAdded": 1}),
    ("a note-off moved", [CONDUCTOR, [(150, "80 3C 40")] + without(MELODY, (96, "80 3C 40"))], {"spans": 1}),
    ("a program change added", [CONDUCTOR, [(0, "C0 05")] + MELODY], {"stateAtNoteOn": 2}),
    ("a track end moved", [CONDUCTOR, track(MELODY, end=END + 1)], {"other": 1}),
    ("a track missing", [CONDUCTOR], {"other": 1, "notesLost": 2}),
]


class VerifyTest(CliCase):
    prefix = "velmora-verify-"
    timeout = 600

    def verify(self, rules, source_tracks, result_tracks):
        """--verify-only --json of two generated files: (exit status, report)."""
        source = self.write("source.mid", smf(*source_tracks))
        result = self.write("result.mid", smf(*result_tracks))
        rc, out, _ = self.run_cli("-e", rules, "--json", "--verify-only", source, result)
        return rc, json.loads(out)

    def assertCounts(self, report, expected):
        counts = {k: (report[k] if k in report else report["allowed"][k]) for k in expected}
        self.assertEqual(counts, expected, report["differences"])

    def test_faults_of_an_earlier_converter_fail_and_their_mends_pass(self):
        for name, rules, source, bad, good, (tick, channel, key), count in FAULTS:
            with self.subTest(name):
                rc, report = self.verify(rules, source, bad)
                self.assertEqual((rc, report["ok"]), (1, False), report)
                self.assertGreater(report[count], 0, report)
                spot = {"tick": tick, "channel": channel}
                if key is not None:
                    spot["key"] = key
                named = [{k: d.get(k) for k in ("tick", "channel", "key") if k in d} for d in report["differences"]]
                self.assertIn(spot, named, report["differences"])
                rc, report = self.verify(rules, source, good)
                self.assertEqual((rc, report["ok"], report["differences"]), (0, True, []), report)

    def test_what_the_rules_allow_and_what_they_do_not(self):
        for name, rules, source, result, status, expected in ALLOWANCES:
            with self.subTest(name):
                rc, report = self.verify(rules, source, result)
                self.assertEqual((rc, report["ok"]), (status, status == 0), report["differences"])
                self.assertCounts(report, expected)

    def test_the_sound_model(self):
        for name, rules, source, result, status, expected in MODEL:
            with self.subTest(name):
                rc, report = self.verify(rules, source, result)
                self.assertEqual((rc, report["ok"]), (status, status == 0), report["differences"])
                counts = dict(expected)
                if "first" in counts:
                    self.assertEqual(report["differences"][0], counts.pop("first"))
                self.assertCounts(report, counts)

    def test_damaged_results(self):
        for name, result, expected in DAMAGE:
            with self.subTest(name):
                rc, report = self.verify("none", [CONDUCTOR, MELODY], result)
                self.assertEqual((rc, report["ok"]), (1, False), report)
                self.assertCounts(report, expected)
                self.assertEqual(report["differences"],
                                 sorted(report["differences"], key=lambda d: (d["tick"], d.get("channel", 0))))

    def test_the_first_differences_in_time_order(self):
        # 30 notes each cut short: the first 20 are spelt out, earliest first.
        notes = [e for n in range(30) for e in [(n * 10, "90 3C 64"), (n * 10 + 5, "80 3C 40")]]
        cut = [e for n in range(30) for e in [(n * 10, "90 3C 64"), (n * 10 + 2, "80 3C 40")]]
        rc, report = self.verify("none", [CONDUCTOR, notes], [CONDUCTOR, cut])
        self.assertEqual((rc, report["spans"]), (1, 30))
        self.assertEqual([d["tick"] for d in report["differences"]], list(range(0, 200, 10)))
        self.assertEqual(report["differences"][1],
                         {"tick": 10, "channel": 1, "key": 60, "text": "sounds until tick 12 instead of 15"})

    def test_the_text_report_names_the_difference(self):
        source = self.write("source.mid", smf(CONDUCTOR, SETUP, [(100, "B0 07 32")]))
        result = self.write("result.mid", smf(CONDUCTOR, without(SETUP, (200, "B0 07 64")), [(100, "B0 07 32")]))
        rc, out, _ = self.run_cli("-e", "delmulti", "--verify-only", source, result)
        self.assertEqual(rc, 1)
        self.assertTrue(out.startswith("verify %s -> %s: FAILED\n" % (source, result)), out)
        self.assertIn("  1 notes, 1 starting with another controller state\n", out)
        self.assertIn("    ! tick 300, channel 1, key 60: note-on hears controller 7 = 50 instead of 100\n", out)

    def test_with_an_output_file_the_source_is_the_original(self):
        source = self.write("song.mid", smf(CONDUCTOR, [(0, TEXT), (0, "B0 07 64"), (50, "B0 07 64")] + PEDALLED))
        output = os.path.join(self.dir, "out.mid")
        rc, out, _ = self.run_cli("-e", "all", "-o", output, "--verify", source)
        self.assertEqual(rc, 0, out)
        self.assertIn("verify %s -> %s: ok\n" % (source, output), out)
        self.assertIn("allowed: 1 controller events fewer, 2 sustain events gone, 1 texts gone", out)

    def test_usage(self):
        for args in (["--verify-only"], ["--verify-only", "a.mid"], ["--verify-only", "a.mid", "b.mid", "c.mid"]):
            with self.subTest(args=args):
                self.assertEqual(self.run_cli(*args)[0], 2)
        rc, out, _ = self.run_cli("--verify-only", "missing.mid", "missing2.mid")
        self.assertEqual(rc, 1)
        self.assertIn("FAILED (missing.mid: cannot be read)", out)
        self.assertIn("--verify-only SOURCE RESULT", self.run_cli("--help")[1])

    def test_the_wellformed_corpus_converts_with_every_rule_as_it_sounds(self):
        corpus_support.need(self, WELLFORMED)
        names = sorted(glob.glob(os.path.join(WELLFORMED, "*.mid")))
        self.assertTrue(names, "no .mid file in " + WELLFORMED)
        copies = []
        for name in names:
            copies.append(os.path.join(self.dir, os.path.basename(name)))
            shutil.copyfile(name, copies[-1])
        rc, out, err = self.run_cli("-e", "all", "-y", "--verify", "--json", *copies)
        report = json.loads(out)
        # Each file that fails: why it was not converted, or the first difference.
        faults = {os.path.basename(f["source"]): f["messages"] if f["status"] != "converted" else
                  [f["verify"]["differences"][0] if f["verify"]["differences"] else f["verify"]["error"]]
                  for f in report["files"] if f["status"] != "converted" or not f["verify"]["ok"]}
        self.maxDiff = None
        self.assertEqual(faults, {})
        self.assertEqual((rc, err), (0, ""))
        for f in report["files"]:
            self.assertEqual(f["verify"]["source"], f["source"][:-1] + "_", "in place the backup is the original")
            self.assertEqual(f["verify"]["result"], f["source"])
        # The corpus has repeats, silences, pedals and texts: each rule shows up.
        for count in ("controllersGone", "sustainGone", "textsGone", "noteOffsAsNoteOn"):
            self.assertGreater(sum(f["verify"]["allowed"][count] for f in report["files"]), 0, count)

    def test_the_default_rules_make_the_wellformed_corpus_smaller_as_it_sounds(self):
        corpus_support.need(self, WELLFORMED)
        copies = []
        for name in sorted(glob.glob(os.path.join(WELLFORMED, "*.mid"))):
            copies.append(os.path.join(self.dir, os.path.basename(name)))
            shutil.copyfile(name, copies[-1])
        rc, out, err = self.run_cli("-y", "-j", "0", "--verify", "--json", *copies)
        report = json.loads(out)
        self.assertEqual(report["rules"], ["delmulti", "delnoteoff"])
        self.assertEqual([f["source"] for f in report["files"] if not f["verify"]["ok"]], [])
        self.assertEqual((rc, err), (0, ""))
        self.assertLess(sum(f["after"] for f in report["files"]), sum(f["before"] for f in report["files"]))
        self.assertTrue(all(f["after"] <= f["before"] for f in report["files"]))

if __name__ == "__main__":
    corpus_support.main()
