#!/usr/bin/python3
"""The velmora command line: options, exit status, messages and reports.

Run as: /usr/bin/python3 tests/cli_test.py PATH/TO/velmora
"""
import json
import os
import subprocess
import unittest

from cli_support import VELMORA, CliCase, smf

END = bytes.fromhex("00 FF 2F 00")
# Track 0 names the song; track 1 has a text event, channel pressure and a
# note-on whose status the conversion can leave out.
SONG = smf(bytes.fromhex("00 FF 03 04") + b"Song" + END,
           bytes.fromhex("00 FF 03 03") + b"Pno" + bytes.fromhex("00 FF 01 05") + b"hello"
           + bytes.fromhex("00 D0 10 00 90 3C 40 10 90 3C 00") + END)


class CliTest(CliCase):
    prefix = "velmora-cli-"

    def tearDown(self):
        leftovers = [n for n in os.listdir(self.dir) if n.startswith("velmtmp")]
        super().tearDown()
        self.assertEqual(leftovers, [], "the work dir must be removed at the end")

    def test_in_place_keeps_a_backup_and_reports_the_sizes(self):
        src = self.write("a.mid", SONG)
        rc, out, err = self.run_cli(src)
        self.assertEqual((rc, err), (0, ""))
        self.assertEqual(self.read("a.mi_"), SONG)
        after = len(self.read("a.mid"))
        self.assertLess(after, len(SONG))
        before = len(SONG)
        self.assertEqual(out, "rules: delmulti, delnoteoff\nconverted: %d of %d bytes (%d%%), 1 byte smaller\n"
                         % (after, before, after * 100 // before))
        self.assertEqual(before - after, 1)

    def test_quiet_prints_nothing_on_success(self):
        src = self.write("a.mid", SONG)
        self.assertEqual(self.run_cli("-q", src), (0, "", ""))
        self.assertEqual(self.run_cli("--quiet", "-o", self.path("b.mid"), src), (0, "", ""))

    def test_a_path_longer_than_the_windows_field_converts(self):
        folder = os.path.join(self.dir, "a" * 150, "b" * 150)
        os.makedirs(folder)
        src = os.path.join(folder, "song.mid")
        with open(src, "wb") as f:
            f.write(SONG)
        self.assertGreater(len(src), 300)
        self.assertEqual(self.run_cli("-q", "-y", src), (0, "", ""))
        self.assertEqual(sorted(os.listdir(folder)), ["song.mi_", "song.mid"])

    def test_a_relative_name_is_taken_from_the_current_directory(self):
        self.write("a.mid", SONG)
        rc, _, _ = self.run_cli("-q", "-o", "out.mid", "a.mid")
        self.assertEqual(rc, 0)
        self.assertTrue(os.path.exists(self.path("out.mid")))

    def test_usage_errors_exit_2(self):
        src = self.write("a.mid", SONG)
        for args in ([], ["--bogus", src], ["-e"], ["-e", "delcp,nosuch", src], ["-e", "ALL", src],
                     ["-o"], ["--ini"]):
            rc, out, err = self.run_cli(*args)
            self.assertEqual(rc, 2, args)
            self.assertIn("velmora: ", err, args)
        self.assertEqual(self.read("a.mid"), SONG, "a usage error converts nothing")

    def test_help_and_version(self):
        rc, out, _ = self.run_cli("--help")
        self.assertEqual(rc, 0)
        self.assertIn("--enable", out)
        rc, out, _ = self.run_cli("-V")
        self.assertEqual((rc, out), (0, "velmora 1.10\n"))

    def test_no_match_exits_1(self):
        rc, out, err = self.run_cli(self.path("*.mid"))
        self.assertEqual(rc, 1)
        self.assertIn("no file matches", err)
        rc, _, err = self.run_cli(self.path("missing/a.mid"))
        self.assertEqual(rc, 1)
        self.assertIn("no file matches", err)

    def test_one_failure_among_several_files_exits_1(self):
        good = self.write("good.mid", SONG)
        bad = self.write("bad.mid", b"<html>no midi</html>")
        rc, out, err = self.run_cli("-q", good, bad)
        self.assertEqual(rc, 1)
        self.assertEqual(out, "")
        self.assertIn("%s: not a Standard MIDI File; not converted" % bad, err)
        self.assertEqual(self.read("good.mi_"), SONG)
        self.assertEqual(self.read("bad.mid"), b"<html>no midi</html>")

    def test_enable_lists_choose_the_rules(self):
        src = self.write("a.mid", SONG)
        sizes = {}
        for rules in ("none", "deltext", "delcp", "delcp,deltext", "all"):
            out = self.path(rules + ".out")
            rc, _, _ = self.run_cli("-q", "-e", rules, "-o", out, src)
            self.assertEqual(rc, 0, rules)
            sizes[rules] = os.path.getsize(out)
        with open(self.path("deltext.out"), "rb") as f:
            self.assertNotIn(b"hello", f.read())
        with open(self.path("none.out"), "rb") as f:
            self.assertIn(b"hello", f.read())
        self.assertLess(sizes["deltext"], sizes["none"])
        self.assertLess(sizes["delcp"], sizes["none"])
        self.assertLess(sizes["delcp,deltext"], sizes["deltext"])
        self.assertLessEqual(sizes["all"], sizes["delcp,deltext"])
        rc, _, _ = self.run_cli("-q", "--enable=deltext", "-o", self.path("eq.out"), src)
        self.assertEqual(rc, 0)
        self.assertEqual(os.path.getsize(self.path("eq.out")), sizes["deltext"])

    def test_output_to_a_new_file_leaves_the_source(self):
        src = self.write("a.mid", SONG)
        rc, _, _ = self.run_cli("-q", "-o", self.path("new.mid"), src)
        self.assertEqual(rc, 0)
        self.assertEqual(self.read("a.mid"), SONG)
        self.assertFalse(os.path.exists(self.path("a.mi_")))
        self.assertLess(len(self.read("new.mid")), len(SONG))

    def test_an_existing_target_is_replaced_only_on_yes(self):
        src = self.write("a.mid", SONG)
        target = self.write("out.mid", b"old")
        rc, _, err = self.run_cli("-q", "-o", target, src)
        self.assertEqual(rc, 1)
        self.assertIn("%s exists. Overwrite it?" % target, err)
        self.assertEqual(self.read("out.mid"), b"old")
        rc, _, _ = self.run_cli("-q", "-n", "-o", target, src)
        self.assertEqual(rc, 1)
        self.assertEqual(self.read("out.mid"), b"old")
        rc, _, err = self.run_cli("-q", "--yes", "-o", target, src)
        self.assertEqual((rc, err), (0, ""))
        self.assertEqual(self.read("out.mid")[:4], b"MThd")
        self.assertEqual(self.read("a.mid"), SONG)

    def test_a_second_in_place_conversion_asks_about_the_backup(self):
        src = self.write("a.mid", SONG)
        self.assertEqual(self.run_cli("-q", src)[0], 0)
        once = self.read("a.mid")
        rc, _, err = self.run_cli("-q", "-n", src)
        self.assertEqual(rc, 1)
        self.assertIn("(no: -n)", err, "a file left alone says why")
        self.assertEqual((self.read("a.mid"), self.read("a.mi_")), (once, SONG))
        rc, _, _ = self.run_cli("-q", "-y", src)
        self.assertEqual(rc, 0)
        self.assertEqual(self.read("a.mi_"), once)

    def test_settings_come_from_an_ini_file(self):
        src = self.write("a.mid", SONG)
        out = self.path("fixed.mid")
        ini = self.write("davezid.ini", ("[davezid]\r\ndeltext=0\r\nn=0\r\nnewmiddir=%s\r\ncomp=0\r\n" % out).encode())
        rc, stdout, _ = self.run_cli("--ini", ini, src)
        self.assertEqual((rc, stdout), (0, "rules: deltext\n"), "comp=0 shows no completion message")
        self.assertEqual(self.read("a.mid"), SONG)
        with open(out, "rb") as f:
            self.assertNotIn(b"hello", f.read())
        # -e overrides the rules of the file.
        os.remove(out)
        rc, _, _ = self.run_cli("--ini", ini, "-e", "none", src)
        self.assertEqual(rc, 0)
        with open(out, "rb") as f:
            self.assertIn(b"hello", f.read())
        rc, _, err = self.run_cli("--ini", self.path("missing.ini"), src)
        self.assertEqual(rc, 1)
        self.assertIn("missing.ini", err)

    def test_scan_lists_the_tracks_and_converts_nothing(self):
        src = self.write("a.mid", SONG)
        rc, out, err = self.run_cli("--scan", src)
        self.assertEqual((rc, err), (0, ""))
        lines = out.splitlines()
        self.assertEqual(lines[0], '%s: format 1, 2 tracks, title "Song"' % src)
        self.assertEqual(lines[1].split(), ["1", str(len(SONG) - 14 - 8 - 12 - 8), "Pno"])
        self.assertEqual(len(lines), 2)
        self.assertEqual(self.read("a.mid"), SONG)
        self.assertEqual(os.listdir(self.dir), ["a.mid"])

    def test_an_rmid_container_is_scanned_and_converted_as_its_smf(self):
        info = b"LIST" + (5).to_bytes(4, "little") + b"INFOx" + b"\0"

        def rmid(song):
            data = b"data" + len(song).to_bytes(4, "little") + song + b"\0" * (len(song) & 1)
            return b"RIFF" + (4 + len(info) + len(data)).to_bytes(4, "little") + b"RMID" + info + data

        src = self.write("a.rmi", rmid(SONG))
        rc, out, _ = self.run_cli("--scan", src)
        self.assertEqual(rc, 0)
        self.assertEqual(out.splitlines()[:2], ['%s: format 1, 2 tracks, title "Song"' % src,
                                                "  RMID container: LIST 5 bytes at 12, data %d bytes at 26" % len(SONG)])
        chunks = [{"type": "LIST", "offset": 12, "size": 5}, {"type": "data", "offset": 26, "size": len(SONG)}]
        rc, out, _ = self.run_cli("--scan", "--json", src)
        self.assertEqual(json.loads(out)["files"][0]["container"], {"type": "RMID", "chunks": chunks})
        # An SMF of 37 bytes, 36 once running status applies: the pad byte
        # behind the data goes, and the --stats lines still add up.
        song = smf(bytes.fromhex("00903C40 10903C00 00C005") + END, fmt=0)
        self.assertEqual(len(song), 37)
        src = self.write("c.rmi", rmid(song))
        rc, out, _ = self.run_cli("-y", "--json", "--stats", "--force", "-e", "none", "-o", self.path("b.rmi"), src)
        self.assertEqual(rc, 0, out)
        result = self.read("b.rmi")
        self.assertEqual(result[8:26], rmid(song)[8:26])  # the RIFF length is the new one
        converted = json.loads(out)["files"][0]
        self.assertEqual(converted["container"]["chunks"], [chunks[0], {"type": "data", "offset": 26, "size": 36}])
        self.assertEqual((converted["after"], len(result)), (len(rmid(song)) - 2, len(rmid(song)) - 2))
        self.assertEqual(converted["stats"]["total"], converted["stats"]["measured"])

    def test_scan_shows_track_names_by_one_rule_utf8_then_cp932_then_1252(self):
        for stored, shown in [
            ("Für Elise ♪".encode("utf-8"), "Für Elise ♪"),
            ("ピアノ右手".encode("cp932"), "ピアノ右手"),
            ("Für".encode("latin-1"), "Für"),
            (b"Piano", "Piano"),
        ]:
            named = bytes([0, 0xFF, 3, len(stored)]) + stored + END
            data = smf(named, named)
            src = self.write("t.mid", data)
            rc, out, _ = self.run_cli("--scan", src)
            self.assertEqual(rc, 0)
            self.assertIn('title "%s"' % shown, out)
            rc, out, _ = self.run_cli("--scan", "--json", src)
            scan = json.loads(out)["files"][0]
            self.assertEqual((scan["title"], scan["tracks"][0]["name"]), (shown, shown))
            self.assertEqual(self.read("t.mid"), data, "the bytes in the file stay")

    def test_scan_of_a_file_that_is_no_midi_exits_1(self):
        src = self.write("x.mid", b"RIFF....")
        good = self.write("a.mid", SONG)
        rc, out, err = self.run_cli("--scan", src, self.path("missing.mid"), good)
        self.assertEqual(rc, 1)
        self.assertIn("%s: not a Standard MIDI File" % src, err)
        self.assertIn("missing.mid: no such file", err)
        self.assertIn('title "Song"', out, "the other files are still listed")

    def test_messages_in_the_users_language(self):
        src = self.write("a.mid", SONG)
        bad = self.write("bad.mid", b"no midi")
        old = self.write("old.mid", b"old")
        english = {"done": "converted: ", "bad": "%s: not a Standard MIDI File; not converted" % bad,
                   "ask": "%s exists. Overwrite it? (no: -n)" % old, "help": "Usage: velmora"}
        japanese = {"done": "変換が正常に終了しました。\n ", "bad": "MIDファイル %s が正しくありません。\n変換に失敗しました" % bad,
                    "ask": "ファイル %s は存在します。上書きしますか？ (no: -n)" % old, "help": "使い方: velmora"}
        for env, texts in (({"LC_ALL": "C"}, english), ({"LC_ALL": "", "LANG": "en_US.UTF-8"}, english),
                           ({"LC_ALL": "ja_JP.UTF-8"}, japanese),
                           ({"LC_ALL": "", "LC_MESSAGES": "ja_JP.UTF-8", "LANG": "C"}, japanese)):
            self.env = dict(os.environ, TMPDIR=self.dir, LC_ALL="", LC_MESSAGES="", LANG="")
            self.env.update(env)
            self.assertIn(texts["done"], self.run_cli("-o", self.path("o.mid"), "-y", src)[1], env)
            self.assertIn(texts["bad"], self.run_cli(bad)[2], env)
            self.assertIn(texts["ask"], self.run_cli("-n", "-o", old, src)[2], env)
            self.assertTrue(self.run_cli("--help")[1].startswith(texts["help"]), env)
            report = json.loads(self.run_cli("--json", "-y", "-o", self.path("o.mid"), src, bad)[1])
            self.assertEqual([f["code"] for f in report["files"]], ["converted", "not-smf"], env)

    def test_without_rules_given_the_safe_set_runs(self):
        # A repeated volume and a note-off the safe set rewrites.
        src = self.write("a.mid", smf(bytes.fromhex("00 B0 07 64 00 B0 07 64 00 90 3C 40 10 80 3C 40") + END, fmt=0))
        outputs = {}
        for args in ([], ["-e", "safe"], ["-e", "delmulti,delnoteoff"], ["-e", "none"]):
            out = self.path("out-%d.mid" % len(outputs))
            self.assertEqual(self.run_cli("-q", "-o", out, *args, src)[0], 0, args)
            outputs[" ".join(args)] = self.read(os.path.basename(out))
        self.assertEqual(outputs[""], outputs["-e safe"])
        self.assertEqual(outputs[""], outputs["-e delmulti,delnoteoff"])
        self.assertNotEqual(outputs[""], outputs["-e none"])

    def test_workers_give_what_one_worker_gives(self):
        sources = {"s%02d.mid" % i: smf(END, bytes.fromhex("00 90 3C 40") + bytes([0x10 + i, 0x80, 0x3C, 0x40]) * (i + 1) + END)
                   for i in range(12)}
        sources["bad.mid"] = b"no midi"
        runs = {}
        for jobs in ("1", "4", "0"):
            folder = os.path.join(self.dir, "j" + jobs)
            os.mkdir(folder)
            for name, data in sources.items():
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(data)
            rc, out, err = self.run_cli("-j", jobs, "-y", "--json", os.path.join(folder, "*.mid"),
                                        os.path.join(folder, "none*.mid"))
            report = json.loads(out.replace(folder, "<DIR>"))
            files = {}
            for name in sorted(os.listdir(folder)):
                with open(os.path.join(folder, name), "rb") as f:
                    files[name] = f.read()
            runs[jobs] = (rc, report, files)
        self.assertEqual(runs["1"][0], 1, "one file fails, one pattern matches nothing")
        self.assertEqual(runs["4"], runs["1"])
        self.assertEqual(runs["0"], runs["1"])
        rc, _, err = self.run_cli("-j", "2", os.path.join(self.dir, "j1", "*.mid"))
        self.assertEqual(rc, 2)
        self.assertIn("-y or -n", err)

    def test_gnu_argument_forms(self):
        src = self.write("a.mid", SONG)
        target = self.write("t.mid", b"old")
        for args in (["-qy", "-o", target], ["-qy", "-o" + target], ["-q", "-y", "--output=" + target],
                     ["--quiet", "--yes", "--output", target], ["--qui", "--ye", "--out=" + target],
                     ["-qyo", target], ["-q", "-y", "-edeltext", "-o", target], ["-qy", "--enable=deltext", "-o", target]):
            self.write("t.mid", b"old")
            rc, out, err = self.run_cli(*args, "--", src)
            self.assertEqual((rc, out, err), (0, "", ""), args)
            self.assertEqual(self.read("t.mid")[:4], b"MThd", args)
        self.write("-x.mid", SONG)
        self.assertEqual(self.run_cli("-q", "-y", "--", "-x.mid")[0], 0, "after -- a name may start with -")
        self.assertEqual(self.read("-x.mi_"), SONG)
        for args, text in ((["--ver"], "ambiguous"), (["--output"], "--output needs a file"),
                           (["-z", src], "unknown option -z"), (["--verify-only", src], "needs a source and a result")):
            rc, _, err = self.run_cli(*args)
            self.assertEqual(rc, 2, args)
            self.assertIn(text, err, args)

    def test_json_reports_the_sizes(self):
        src = self.write("a.mid", SONG)
        bad = self.write("bad.mid", b"no midi")
        rc, out, err = self.run_cli("--json", "-o", self.path("o.mid"), src, bad, self.path("none*.mid"))
        self.assertEqual(rc, 1)
        report = json.loads(out)
        files = report["files"]
        self.assertEqual([f["status"] for f in files], ["converted", "failed", "nomatch"])
        ok = files[0]
        self.assertEqual(ok["source"], src)
        self.assertEqual(ok["output"], self.path("o.mid"))
        self.assertEqual(ok["before"], len(SONG))
        self.assertEqual(ok["after"], os.path.getsize(self.path("o.mid")))
        self.assertEqual(ok["saved"], ok["before"] - ok["after"])
        self.assertEqual([t["index"] for t in ok["tracks"]], [0, 1])
        self.assertEqual([f["code"] for f in files], ["converted", "not-smf", "no-match"])
        self.assertEqual(report["rules"], ["delmulti", "delnoteoff"])
        self.assertTrue(any("not a Standard MIDI File" in m for m in files[1]["messages"]))
        rc, out, _ = self.run_cli("--scan", "--json", src)
        scan = json.loads(out)["files"][0]
        self.assertEqual((scan["firstTrack"], scan["trackCount"], scan["title"]), (1, 2, "Song"))
        self.assertEqual(scan["tracks"][0]["name"], "Pno")


    def test_reports_say_what_happened_to_each_file(self):
        grows = self.write("grows.mid", smf(bytes.fromhex("00 90 3C 40 00 FF 01 00 00 3C 00") + END, fmt=0))
        good = self.write("good.mid", SONG)
        os.mkdir(self.path("folder.mid"))
        rc, out, err = self.run_cli("-e", "none", "-y", self.path("*.mid"))
        self.assertEqual((rc, err), (0, ""), "a folder and a result that would grow are no failures")
        lines = out.splitlines()
        self.assertEqual(lines[1], "%s: a folder, not converted" % self.path("folder.mid"))
        self.assertTrue(lines[2].startswith("%s: converted: " % good), "each line names its file")
        self.assertEqual(lines[3], "%s: left as it was: the result would be 1 byte larger" % grows)
        self.assertEqual(sorted(os.listdir(self.dir)), ["folder.mid", "good.mi_", "good.mid", "grows.mid"])
        rc, out, _ = self.run_cli("-e", "none", "--json", "-n", self.path("g*.mid"))
        self.assertEqual([(f["source"], f["status"], f["code"]) for f in json.loads(out)["files"]],
                         [(good, "skipped", "skipped"), (grows, "skipped", "not-smaller")])
        # Placed all the same with --force, in either language.
        for lang, text in (("C.UTF-8", "converted: 38 of 37 bytes (102%), 1 byte larger"),
                           ("ja_JP.UTF-8", "変換が正常に終了しました。\n 38/37Bytes=102％、1Bytes大きくなりました。")):
            with self.subTest(lang=lang):
                self.env["LC_ALL"] = lang
                rc, out, _ = self.run_cli("-e", "none", "-y", "--force", grows)
                self.assertEqual(rc, 0)
                self.assertTrue(out.endswith(text + "\n"), out)
                self.assertEqual(len(self.read("grows.mid")), 38)
                self.write("grows.mid", self.read("grows.mi_"))

    def test_an_unreadable_file_and_a_folder_given_by_name(self):
        src = self.write("locked.mid", SONG)
        os.chmod(src, 0)
        os.mkdir(self.path("dir.mid"))
        # As root every file can be read: the run is then another user's.
        other = None
        if os.geteuid() == 0:
            os.chmod(self.dir, 0o777)
            other = lambda: (os.setgid(65534), os.setuid(65534))
        proc = subprocess.run([VELMORA, "--json", src, self.path("dir.mid")], capture_output=True, env=self.env,
                              cwd=self.dir, preexec_fn=other, stdin=subprocess.DEVNULL, timeout=60)
        self.assertEqual(proc.returncode, 1)
        files = json.loads(proc.stdout)["files"]
        self.assertEqual([f["code"] for f in files], ["cannot-read", "folder"])
        self.assertEqual(proc.stderr.decode(), "velmora: %s: cannot be read; not converted\n" % src,
                         "with --json a failure goes to standard error too")

    def test_json_is_one_document_in_every_mode(self):
        a = self.write("a.mid", SONG)
        b = self.write("b.mid", SONG)
        bad = self.write("bad.mid", b"no midi")
        for args in (["--scan", a, b, bad], ["-y", "-o", self.path("o.mid"), a, b], ["-y", "--stats", "--verify", a, b],
                     ["--verify-only", a, b]):
            with self.subTest(args=args):
                rc, out, _ = self.run_cli("--json", *args)
                json.loads(out)  # one document, nothing after it
        rc, out, err = self.run_cli("--json", "-q", "--scan", bad)
        self.assertEqual((rc, err), (1, ""), "-q keeps standard error quiet")
        self.assertEqual(json.loads(out)["files"][0]["code"], "not-smf")

    def test_json_is_one_document_when_the_run_is_refused(self):
        # Refused before --json is read, after it, abbreviated, or by what
        # the options ask for.
        for args, status, code, message in (
                (["--bogus", "--json", "a.mid"], 2, "usage", "unknown option --bogus"),
                (["--js", "-e", "nothing", "a.mid"], 2, "usage", "unknown rule nothing"),
                (["--json"], 2, "usage", "no file given"),
                (["--json", "--ini", "none.ini", "a.mid"], 1, "no-settings-file", "none.ini: no such settings file")):
            with self.subTest(args=args):
                rc, out, err = self.run_cli(*args)
                self.assertEqual(rc, status)
                self.assertEqual(json.loads(out), {"code": code, "messages": [message]})
                self.assertTrue(err.startswith("velmora: %s\n" % message), err)

    def test_a_fixed_output_path_that_does_not_fit_is_refused(self):
        src = self.write("a.mid", SONG)
        folder = os.path.join(self.dir, "x" * 200)
        os.mkdir(folder)
        target = os.path.join(folder, "y" * 100 + ".mid")
        ini = self.write("davezid.ini", ("[davezid]\r\nn=0\r\nnewmiddir=%s\r\n" % target).encode())
        before = sorted(os.listdir(self.dir)), os.listdir(folder)
        rc, out, err = self.run_cli("-y", "--ini", ini, src)
        self.assertEqual(rc, 1)
        self.assertEqual(err, "velmora: %s: the path is too long (259 characters at most); not converted\n" % target)
        self.assertEqual((sorted(os.listdir(self.dir)), os.listdir(folder)), before, "nothing written anywhere")

    def test_an_ini_file_with_a_byte_order_mark_is_read(self):
        src = self.write("a.mid", SONG)
        ini = self.write("davezid.ini", b"\xEF\xBB\xBF[davezid]\r\ndeltext=0\r\n")
        rc, out, _ = self.run_cli("-y", "--ini", ini, src)
        self.assertEqual((rc, out.splitlines()[0]), (0, "rules: deltext"))

    def test_any_number_of_workers(self):
        src = self.write("a.mid", SONG)
        self.assertEqual(self.run_cli("-q", "-y", "-j", "5000", src), (0, "", ""))
        self.assertEqual(self.read("a.mi_"), SONG)

    @unittest.skipUnless(os.geteuid() == 0, "only root converts another user's file")
    def test_the_owner_of_a_converted_file_is_kept(self):
        src = self.write("a.mid", SONG)
        os.chown(src, 65534, 65534)
        self.assertEqual(self.run_cli("-q", "-y", src)[0], 0)
        for name in ("a.mid", "a.mi_"):
            st = os.stat(self.path(name))
            self.assertEqual((st.st_uid, st.st_gid), (65534, 65534), name)

if __name__ == "__main__":
    unittest.main()
