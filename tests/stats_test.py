#!/usr/bin/python3
"""velmora --stats: on every well-formed corpus file the printed lines add
up exactly to the measured size difference, with nothing left to repairs,
and no rule's line is negative unless the rule really made the file larger
(converted without it, the file is smaller).

    stats_test.py VELMORA CORPUS_DIR
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import corpus_support

VELMORA, CORPUS = sys.argv[1], sys.argv[2]


RULES = ("delcp", "delkp", "p", "delmulti", "innoteoff", "deltext", "useuex", "delnoteoff", "mac")


def convert(source, out, rules):
    """The --stats report and the size of the result (placed whatever its size)."""
    if os.path.exists(out):
        os.remove(out)
    run = subprocess.run([VELMORA, "-e", ",".join(rules) or "none", "--force", "--stats", "--json", "-o", out,
                          source], capture_output=True, check=True)
    return json.loads(run.stdout)["files"][0]["stats"], os.path.getsize(out)


class StatsTest(unittest.TestCase):
    def test_lines_add_up_on_every_wellformed_file(self):
        folder = os.path.join(CORPUS, "wellformed")
        corpus_support.need(self, folder)
        with tempfile.TemporaryDirectory() as tmp:
            for name, rules in ((n, r) for n in sorted(os.listdir(folder))
                                for r in (("delmulti", "delnoteoff"), RULES)):
                with self.subTest(file=name, rules=",".join(rules)):
                    source = os.path.join(tmp, name)
                    shutil.copyfile(os.path.join(folder, name), source)
                    out = os.path.join(tmp, "out.mid")
                    stats, size = convert(source, out, rules)
                    for rule in rules:
                        if stats[rule] < 0:
                            _, without = convert(source, out, [r for r in rules if r != rule])
                            self.assertLess(without, size, "%s: %d, yet the file is no smaller without it"
                                            % (rule, stats[rule]))
                    lines = sum(v for k, v in stats.items() if k not in ("total", "measured"))
                    measured = os.path.getsize(source) - size
                    self.assertEqual(lines, measured)
                    self.assertEqual(stats["total"], measured)
                    self.assertEqual(stats["measured"], measured)
                    self.assertNotIn("repairs", stats)
                    self.assertNotIn("markers", stats)

    def test_text_report_ends_with_the_total(self):
        with tempfile.TemporaryDirectory() as tmp:
            source = os.path.join(tmp, "sample.mid")
            shutil.copyfile(os.path.join(os.path.dirname(__file__), "..", "samples", "sample.mid"), source)
            run = subprocess.run([VELMORA, "-e", "all", "--stats", "-y", source], capture_output=True,
                                 text=True, check=True)
            lines = run.stdout.strip().splitlines()
            # The rules and the completion line come first.
            lines = lines[[i for i, l in enumerate(lines) if l.startswith("savings of ")][0]:]
            values = {l[:23].strip(): int(l[23:33]) for l in lines[1:-1]}
            for rule in ("delcp", "delkp", "p", "delmulti", "innoteoff", "deltext", "useuex", "delnoteoff", "mac",
                         "running status", "merged delta times"):
                self.assertIn(rule, values)
            total = int(lines[-1].split()[1])
            self.assertEqual(total, sum(values.values()))
            self.assertEqual(total, os.path.getsize(source[:-1] + "_") - os.path.getsize(source))


if __name__ == "__main__":
    corpus_support.main(argv=sys.argv[:1])
