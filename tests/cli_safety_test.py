#!/usr/bin/python3
"""The velmora command line stopped, killed, run twice at once, on a private file.

Run as: /usr/bin/python3 tests/cli_safety_test.py PATH/TO/velmora

Each conversion is of a generated file of about 16 MB, with TMPDIR pointing
at the test's own folder, so that the work dir and its temporary files can
be watched: a signal is sent at a moment of the conversion seen there.
"""
import glob
import json
import os
import signal
import stat
import subprocess
import threading
import unittest

from cli_support import VELMORA, CliCase, smf


def big_song():
    """16 tracks of notes, a repeated controller and pressure, a channel each:
    more than a conversion holds in memory between its passes."""
    bodies = []
    for ch in range(16):
        event = bytes([0x00, 0x90 | ch, 60, 100, 0x00, 0xB0 | ch, 7, 100, 0x00, 0xB0 | ch, 7, 100,
                       0x00, 0xD0 | ch, 40, 0x10, 0x80 | ch, 60, 0])
        bodies.append(event * 80000 + bytes.fromhex("00 FF 2F 00"))
    return smf(*bodies)


BIG = big_song()
SMALL = smf(bytes.fromhex("00 90 3C 40 10 90 3C 00 00 FF 2F 00"), fmt=0)


class Run:
    """velmora converting in place, in the background: on one worker (the
    passes one after the other), or with `jobs` None on one per core (the
    tracks on workers)."""

    def __init__(self, test, *files, jobs="1", watch=None):
        self.test = test
        # What killed runs left is not this run's (temporary names are random).
        self.left = set(self.temp_files())
        self.left_beside = set(test.beside())
        self.proc = subprocess.Popen([VELMORA, "-q", "-e", "all", *(["-j", jobs] if jobs else []), *files],
                                     env=test.env, cwd=test.dir,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        # `watch`: (path, sizes) that the path must hold one of at every moment.
        self.missing = []
        if watch:
            self.watcher = threading.Thread(target=self._watch, args=watch)
            self.watcher.start()

    def _watch(self, path, sizes):
        while self.proc.poll() is None:
            try:
                size = os.stat(path).st_size
            except FileNotFoundError:
                size = None
            if size not in sizes:
                self.missing.append(size)

    def temp_files(self):
        return glob.glob(os.path.join(self.test.tmp, "velmtmp*", "*.tmp"))

    def temp_sizes(self):
        """The sizes of this run's temporary files."""
        sizes = []
        for path in set(self.temp_files()) - self.left:
            try:
                sizes.append(os.path.getsize(path))
            except OSError:
                pass
        return sizes

    def wait_for(self, moment, must=True):
        """Waits until the conversion reaches the moment; fails if it ended
        first, unless the moment is too short to be sure of (`must` false):
        then it says whether the run was caught there."""
        # The final file is made first and gets its first bytes in pass 2;
        # what pass 1 writes moves into a second file once it outgrows its
        # memory, as each track's does on the workers.
        reached = {
            "the temporary files are made": lambda sizes: len(sizes) >= 1,
            "pass 1 writes": lambda sizes: len(sizes) == 2 and max(sizes) > 0,
            "pass 2 writes": lambda sizes: len(sizes) == 2 and min(sizes) > 0,
            "the workers write": lambda sizes: len(sizes) >= 2 and max(sizes) > 0,
            "the backup appears": lambda sizes: os.path.exists(self.test.path("big.mi_")),
            "the result appears beside the source": lambda sizes: set(self.test.beside()) - self.left_beside,
        }[moment]
        while self.proc.poll() is None and not reached(self.temp_sizes()):
            pass
        if must:
            self.test.assertIsNone(self.proc.poll(), "the conversion ended before " + moment)
        return self.proc.poll() is None

    def end(self):
        out, err = self.proc.communicate(timeout=120)
        if hasattr(self, "watcher"):
            self.watcher.join()
        return self.proc.returncode, out.decode(), err.decode()


class SafetyTest(CliCase):
    prefix = "velmora-safety-"

    def setUp(self):
        super().setUp()
        # The work dirs in a folder of their own, apart from the sources.
        self.tmp = os.path.join(self.dir, "tmp")
        os.mkdir(self.tmp)
        self.env["TMPDIR"] = self.tmp
        self.old_umask = os.umask(0o022)

    def tearDown(self):
        os.umask(self.old_umask)
        super().tearDown()

    def work_dirs(self):
        return sorted(os.listdir(self.tmp))

    def beside(self):
        """The temporary files beside the sources."""
        return glob.glob(os.path.join(self.dir, "velmora-*.tmp"))

    def test_a_signal_stops_the_conversion_and_leaves_nothing(self):
        moments = (("the temporary files are made", "1"), ("pass 1 writes", "1"), ("pass 2 writes", "1"),
                   ("the workers write", None))
        for name in ("SIGINT", "SIGTERM", "SIGHUP"):
            for moment, jobs in moments:
                with self.subTest(signal=name, moment=moment):
                    src = self.write("big.mid", BIG)
                    run = Run(self, src, jobs=jobs)
                    run.wait_for(moment)
                    run.proc.send_signal(getattr(signal, name))
                    rc, out, err = run.end()
                    self.assertEqual(rc, 128 + getattr(signal, name))
                    self.assertEqual(out, "")
                    self.assertEqual(err, "velmora: interrupted while converting %s; it is as it was (%s)\n"
                                     % (src, name))
                    self.assertEqual(self.read("big.mid"), BIG)
                    self.assertFalse(os.path.exists(self.path("big.mi_")))
                    self.assertEqual(self.work_dirs(), [])

    def test_an_interrupted_run_prints_one_json_document(self):
        src = self.write("big.mid", BIG)
        first = self.write("first.mid", SMALL)
        proc = subprocess.Popen([VELMORA, "--json", "-e", "all", "-j", "1", "-y", first, src], env=self.env,
                                cwd=self.dir, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        run = Run.__new__(Run)
        run.test, run.proc, run.left = self, proc, set()
        run.wait_for("pass 1 writes")
        proc.send_signal(signal.SIGINT)
        out, err = proc.communicate(timeout=120)
        self.assertEqual(proc.returncode, 128 + signal.SIGINT)
        report = json.loads(out)
        self.assertEqual([f["source"] for f in report["files"]], [first], "the files done before it")
        self.assertEqual(report["interrupted"], {"signal": signal.SIGINT, "name": "SIGINT",
                                                 "message": "interrupted while converting %s; it is as it was (SIGINT)"
                                                 % src})
        self.assertEqual(err.decode(), "velmora: %s\n" % report["interrupted"]["message"])
        self.assertEqual(self.read("big.mid"), BIG)

    def test_killed_runs_keep_a_whole_file_at_the_source_and_the_next_run_clears_their_work(self):
        result = self.path("result.mid")
        self.assertEqual(Run(self, "-o", result, self.write("big.mid", BIG)).end()[0], 0)
        with open(result, "rb") as f:
            converted = f.read()
        os.remove(result)
        # The moments of placing are short: each is tried a few times.
        moments = [("the temporary files are made", 1), ("pass 1 writes", 1), ("pass 2 writes", 1),
                   ("the backup appears", 4), ("the result appears beside the source", 4)]
        left = 0
        for moment, tries in moments:
            for attempt in range(tries):
                with self.subTest(moment=moment, attempt=attempt):
                    src = self.write("big.mid", BIG)
                    if os.path.exists(self.path("big.mi_")):
                        os.remove(self.path("big.mi_"))
                    run = Run(self, src, watch=(src, {len(BIG), len(converted)}))
                    placing = moment in ("the backup appears", "the result appears beside the source")
                    if run.wait_for(moment, must=not placing):
                        run.proc.kill()
                    run.end()
                    self.assertEqual(run.missing, [], "the source path held no whole file at some moment")
                    self.assertIn(self.read("big.mid"), (BIG, converted))
                    if os.path.exists(self.path("big.mi_")):
                        self.assertEqual(self.read("big.mi_"), BIG)
                    # Each run removes what the one killed before it left.
                    self.assertLessEqual(len(self.work_dirs()), 1)
                    self.assertLessEqual(len(self.beside()), 1)
                    left += len(self.work_dirs())
        self.assertGreater(left, 0, "killed runs leave their work dirs")
        rc, _, err = Run(self, self.write("small.mid", SMALL)).end()
        self.assertEqual((rc, err), (0, ""))
        self.assertEqual(self.work_dirs(), [], "the next run removes what the killed ones left")
        self.assertEqual(self.beside(), [], "the next run into the folder removes what killed runs left there")

    def test_two_runs_at_once_both_convert(self):
        first = Run(self, self.write("one.mid", BIG))
        first.wait_for("pass 1 writes")
        second = Run(self, self.write("two.mid", BIG))
        for run in (first, second):
            self.assertEqual(run.end(), (0, "", ""))
        for name in ("one", "two"):
            self.assertEqual(self.read(name + ".mi_"), BIG)
            self.assertLess(len(self.read(name + ".mid")), len(BIG))
        self.assertEqual(self.work_dirs(), [])

    def test_in_place_the_result_keeps_the_sources_mode(self):
        for mode in (0o600, 0o640, 0o444):
            with self.subTest(mode=oct(mode)):
                for name in ("a.mid", "a.mi_", "new.mid"):
                    if os.path.exists(self.path(name)):
                        os.remove(self.path(name))
                src = self.write("a.mid", SMALL)
                os.chmod(src, mode)
                rc, _, err = Run(self, src).end()
                self.assertEqual((rc, err), (0, ""))
                self.assertEqual(stat.S_IMODE(os.stat(src).st_mode), mode)
                self.assertEqual(stat.S_IMODE(os.stat(self.path("a.mi_")).st_mode), mode)
                rc, _, _ = Run(self, "-o", self.path("new.mid"), self.path("a.mi_")).end()
                self.assertEqual(rc, 0)
                self.assertEqual(stat.S_IMODE(os.stat(self.path("new.mid")).st_mode), 0o644,
                                 "a new output file gets the mode of any new file")


if __name__ == "__main__":
    unittest.main()
