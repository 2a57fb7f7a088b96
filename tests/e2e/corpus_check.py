#!/usr/bin/python3
"""End-to-end check of the velmora command line over the shared corpus.

wellformed/: each file converted into an output file with no rules, with
each of the rules that follow the music's state (delmulti, innoteoff, p) and
with all rules, and each result checked with --verify, which compares the
files as a player hears them. No rules: the same events at the same
absolute times in every listed track (CC#79, the deletion marker, is always
dropped; the tracks below the first listed one get every track rule, so
they are compared loosely). All rules: mido and midicsv read the result,
and it is no larger.
odd/: each damaged file is converted in place with no rules and with all,
and either converted (the result passes --verify, is a well-formed SMF and
midicsv hears the same notes as in the source; of an RMID container, the
SMF in its data chunk, every other chunk as it was; foreign chunks, which
midicsv does not skip, left out of what it reads) or refused (the source as
it was, no backup).

Usage: /usr/bin/python3 tests/e2e/corpus_check.py [--no-readers] [PATH/TO/velmora]
--no-readers runs the program as above and checks what it returns and
leaves, but leaves out mido and midicsv: for a sanitizer build, whose
results are the release build's bytes (the digest check holds both to one
table), so that reading them again would only repeat the release run.
Writes the measured saving to build/e2e-summary.txt. Without ../shared/corpus
the check is skipped (exit 0), unless CI is "true" (exit 1).
"""
import collections
import concurrent.futures
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile

import mido

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CORPUS = os.path.normpath(os.path.join(ROOT, "..", "shared", "corpus"))
TIMEOUT = 120  # a hang, not a slow run: a sanitizer build on a busy machine takes its time

sys.path.insert(0, os.path.join(ROOT, "tests"))
import corpus_support  # noqa: E402


def run(velmora, args, workdir):
    """Runs the program; returns (exit code or None on timeout, stderr)."""
    env = dict(os.environ, TMPDIR=workdir, LC_ALL="C.UTF-8")
    # A sanitizer build must not pass a fault off as a failed conversion (1).
    env.setdefault("ASAN_OPTIONS", "exitcode=86")
    env.setdefault("UBSAN_OPTIONS", "exitcode=87:print_stacktrace=1")
    try:
        proc = subprocess.run([velmora, "-q", "-n", *args], stdin=subprocess.DEVNULL, capture_output=True,
                              env=env, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None, "timed out after %d s" % TIMEOUT
    return proc.returncode, proc.stderr.decode("utf-8", "replace").strip()


def read_varlen(data, pos, end, notes):
    """Reads a quantity as the engine does, to its last byte below 80 hex.
    More than four bytes are noted: the engine copies such a quantity from
    a broken source as it stands."""
    value, start = 0, pos
    while True:
        if pos >= end:
            raise ValueError("variable-length quantity cut off at %d" % pos)
        b = data[pos]
        pos += 1
        value = (value << 7) | (b & 0x7F)
        if b < 0x80:
            if pos - start > 4:
                notes.append("a %d-byte variable-length quantity at %d" % (pos - start, start))
            return value, pos


def check_track(data, pos, end, notes):
    """Walks the events of one MTrk body; it must end with its end-of-track."""
    status = 0
    while pos < end:
        _, pos = read_varlen(data, pos, end, notes)
        if pos >= end:
            raise ValueError("event cut off at %d" % pos)
        b = data[pos]
        if b >= 0x80:
            pos += 1
        if b == 0xFF:
            if pos >= end:
                raise ValueError("meta event cut off at %d" % pos)
            kind = data[pos]
            length, pos = read_varlen(data, pos + 1, end, notes)
            pos += length
            if kind == 0x2F:
                if length != 0 or pos != end:
                    raise ValueError("end-of-track is not the last event of its chunk (at %d)" % pos)
                return
            status = 0
        elif b in (0xF0, 0xF7):
            length, pos = read_varlen(data, pos, end, notes)
            pos += length
            status = 0
        elif b >= 0xF0:
            raise ValueError("status %02X in a track at %d" % (b, pos - 1))
        else:
            if b >= 0x80:
                status = b
            elif status == 0:
                raise ValueError("running status without a status at %d" % pos)
            pos += 1 if status >> 4 in (0xC, 0xD) else 2
    raise ValueError("track chunk ends without end-of-track (at %d)" % end)


def check_smf(data, notes):
    """Raises ValueError unless `data` is a structurally sound SMF: a
    header, chunks whose lengths match their bytes, and tracks whose events
    walk to an end-of-track that closes the chunk. Oddities that a reader
    survives go into `notes`."""
    if len(data) < 14 or data[:4] != b"MThd":
        raise ValueError("no MThd header")
    hlen = struct.unpack(">I", data[4:8])[0]
    if hlen < 6:
        raise ValueError("header length %d" % hlen)
    pos = 8 + hlen
    tracks = 0
    while pos < len(data):
        if pos + 8 > len(data):
            raise ValueError("chunk header cut off at %d" % pos)
        kind = data[pos:pos + 4]
        length = struct.unpack(">I", data[pos + 4:pos + 8])[0]
        body = pos + 8
        if body + length > len(data):
            raise ValueError("chunk at %d claims %d bytes, %d follow" % (pos, length, len(data) - body))
        if kind == b"MTrk":
            check_track(data, body, body + length, notes)
            tracks += 1
        pos = body + length
    if tracks == 0 and len(data) > 8 + hlen:
        raise ValueError("no track chunk")
    return tracks


def events(path):
    """Per track: the list of (absolute time, event) with CC#79 left out."""
    out = []
    for track in mido.MidiFile(path).tracks:
        now, evs = 0, []
        for msg in track:
            now += msg.time
            if msg.type == "control_change" and msg.control == 79:
                continue
            if msg.is_meta:
                evs.append((now, "meta", msg.type, tuple(sorted((k, repr(v)) for k, v in vars(msg).items()
                                                                if k not in ("time", "type")))))
            else:
                evs.append((now, "midi", tuple(msg.bytes())))
        out.append(evs)
    return out


def loose(evs):
    """What survives every track rule: non-channel events, note-ons."""
    others = [e for e in evs if e[1] == "meta" or e[2][0] >= 0xF0]
    ons = collections.Counter()
    offs = collections.Counter()
    for e in evs:
        if e[1] != "midi":
            continue
        b = e[2]
        kind = b[0] & 0xF0
        if kind == 0x90 and b[2] > 0:
            ons[(e[0], b[0] & 0x0F, b[1], b[2])] += 1
        elif kind == 0x80 or (kind == 0x90 and b[2] == 0):
            offs[(b[0] & 0x0F, b[1])] += 1  # the sustain rule may move a note-off later
    return others, ons, offs


def compare_no_rules(source, output, first_track):
    src, out = events(source), events(output)
    if len(src) != len(out):
        return "%d tracks, %d after" % (len(src), len(out))
    for i, (a, b) in enumerate(zip(src, out)):
        if i < first_track:
            la, lb = loose(a), loose(b)
            for what, x, y in zip(("non-channel events", "note-ons", "note-offs"), la, lb):
                if x != y:
                    return "track %d (all rules by design): %s differ" % (i, what)
        elif a != b:
            for k, (x, y) in enumerate(zip(a, b)):
                if x != y:
                    return "track %d event %d: %r became %r" % (i, k, x, y)
            return "track %d: %d events, %d after" % (i, len(a), len(b))
    return None


def midicsv_reads(path):
    proc = subprocess.run(["midicsv", path], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
    return proc.returncode == 0 and not proc.stderr


WELLFORMED_RULES = ("none", "delmulti", "innoteoff", "p", "all")
ODD_RULES = ("none", "all")


def read_back(src, out, rules, first_track):
    """The result of a wellformed file as mido (and, with all rules, midicsv)
    reads it; no rules: the same events as the source. Returns the problems."""
    problems = []
    try:
        if rules == "none":
            diff = compare_no_rules(src, out, first_track)
            if diff:
                problems.append("-e none: " + diff)
        else:
            mido.MidiFile(out)
    except Exception as e:  # mido reports a bad file by any exception
        problems.append("-e %s: mido: %s" % (rules, e))
    if rules == "all" and not midicsv_reads(out):
        problems.append("-e all: midicsv cannot read the result")
    return problems


def check_wellformed(velmora, path, rules, readers):
    """One conversion of a wellformed file into an output file, its result
    read by mido and midicsv where `readers`. Returns (problems, notes,
    size of the result or None)."""
    name = os.path.basename(path)
    problems, notes = [], []
    size = None
    with tempfile.TemporaryDirectory(prefix="velmora-e2e-") as tmp:
        src = os.path.join(tmp, name)
        shutil.copyfile(path, src)
        with open(src, "rb") as f:
            original = f.read()
        first_track = original[9]  # the low byte of the format
        out = os.path.join(tmp, "out.mid")
        # --force: the engine's result is checked even where it is not smaller.
        rc, err = run(velmora, ["-e", rules, "--force", "--verify", "-o", out, src], tmp)
        if rc != 0:
            problems.append("-e %s: exit %s %s" % (rules, rc, err))
        else:
            with open(out, "rb") as f:
                data = f.read()
            size = len(data)
            try:
                check_smf(data, notes)
            except ValueError as e:
                problems.append("-e %s: %s" % (rules, e))
            if readers:
                problems += read_back(src, out, rules, first_track)
            if rules == "all":
                if len(data) > len(original):
                    problems.append("-e all: %d bytes, larger than the source (%d)" % (len(data), len(original)))
        with open(src, "rb") as f:
            if f.read() != original:
                problems.append("-e %s: the source changed" % rules)
        leftovers = [n for n in os.listdir(tmp) if n.startswith("velmtmp")]
        if leftovers:
            problems.append("-e %s: work dir left behind: %s" % (rules, leftovers))
    return problems, notes, size


def track_chunks(data):
    """The number of MTrk chunks, stepping from chunk to chunk by length."""
    pos = 0 if data[:1] == b"M" else 128
    count = 0
    while pos + 8 <= len(data):
        count += data[pos:pos + 4] == b"MTrk"
        pos += 8 + struct.unpack(">I", data[pos + 4:pos + 8])[0]
    return count


def midicsv_notes(path):
    """Sounding notes per channel as midicsv reads the file, or None when it
    cannot read it, reads events it does not know (it has lost its way) or
    reads fewer tracks than the file holds (it believed a wrong header)."""
    try:
        proc = subprocess.run(["midicsv", path], capture_output=True, timeout=20)
    except subprocess.TimeoutExpired:
        return None
    text = proc.stdout.decode("latin-1")
    with open(path, "rb") as f:
        chunks = track_chunks(f.read())
    if proc.returncode != 0 or proc.stderr or "Unknown_event" in text or text.count("Start_track") != chunks:
        return None
    notes = collections.Counter()
    for line in text.splitlines():
        fields = [f.strip() for f in line.split(",")]
        if len(fields) >= 6 and fields[2] == "Note_on_c" and fields[5] != "0":
            notes[int(fields[3])] += 1
    return notes


def rmid_chunks(data):
    """The chunks of a RIFF form as (type, bytes), a pad byte behind each
    odd-sized one; None for a file that is no RIFF form. Raises ValueError
    where the form's length or a chunk's does not match the bytes."""
    if data[:4] != b"RIFF":
        return None
    if struct.unpack("<I", data[4:8])[0] != len(data) - 8:
        raise ValueError("RIFF length %d in a file of %d bytes" % (struct.unpack("<I", data[4:8])[0], len(data)))
    chunks, pos = [], 12
    while pos + 8 <= len(data):
        length = struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if pos + 8 + length > len(data):
            raise ValueError("RIFF chunk at %d claims %d bytes" % (pos, length))
        chunks.append((data[pos:pos + 4], data[pos + 8:pos + 8 + length]))
        pos += 8 + length + (length & 1)
    if pos != len(data):
        raise ValueError("RIFF chunks end at %d of %d bytes" % (pos, len(data)))
    return chunks


def without_foreign_chunks(data):
    """An SMF without the chunks of other types than MTrk that stand whole
    behind its header, as a reader that skips them reads it (midicsv and
    mido do not skip them); None when it has none."""
    pos = 8 + struct.unpack(">I", data[4:8])[0] if data[:4] == b"MThd" else len(data)
    kept, dropped = data[:pos], False
    while pos + 8 <= len(data):
        end = pos + 8 + struct.unpack(">I", data[pos + 4:pos + 8])[0]
        if end > len(data) or not all(0x20 <= b < 0x7F for b in data[pos:pos + 4]):
            break
        if data[pos:pos + 4] == b"MTrk":
            kept += data[pos:end]
        else:
            dropped = True
        pos = end
    return kept + data[pos:] if dropped else None


def smf_of(path, tmp):
    """The path of the SMF in the file at `path`, as a reader that skips
    foreign chunks takes it: the file itself, or the data chunk of an RMID
    container, or the file without its foreign chunks, written into `tmp`."""
    with open(path, "rb") as f:
        data = f.read()
    chunks = rmid_chunks(data)
    smf = dict(chunks)[b"data"] if chunks is not None else data
    plain = without_foreign_chunks(smf)
    if plain is None and chunks is None:
        return path
    inner = os.path.join(tmp, os.path.basename(path) + ".smf")
    with open(inner, "wb") as f:
        f.write(smf if plain is None else plain)
    return inner


def check_odd(velmora, path, rules, readers):
    """A damaged file converted in place: it is converted, the result passes
    --verify and (where `readers`) midicsv reads it with the same sounding
    notes per channel as the source (where midicsv reads the source
    cleanly), or it is
    refused, with the source as it was and no backup. Returns (problems,
    notes, "converted" or "refused" or None)."""
    name = os.path.basename(path)
    problems, notes = [], []
    outcome = None
    with open(path, "rb") as f:
        original = f.read()
    with tempfile.TemporaryDirectory(prefix="velmora-e2e-") as tmp:
        heard = midicsv_notes(smf_of(path, tmp)) if readers else None
        src = os.path.join(tmp, name)
        shutil.copyfile(path, src)
        backup = src[:-1] + "_"
        rc, err = run(velmora, ["-y", "--verify", "-e", rules, src], tmp)
        label = "-e " + rules
        if rc is None:
            problems.append("%s: %s" % (label, err))
        elif rc < 0:
            problems.append("%s: killed by signal %s" % (label, signal.Signals(-rc).name))
        elif rc == 0 and not os.path.exists(backup):
            # A result that would be larger is not placed.
            outcome = "left as it was"
            with open(src, "rb") as f:
                if f.read() != original:
                    problems.append("%s: left as it was, but the source changed" % label)
        elif rc == 0:
            outcome = "converted"
            with open(backup, "rb") as f:
                if f.read() != original:
                    problems.append("%s: the backup does not hold the source" % label)
            with open(src, "rb") as f:
                result = f.read()
            found = []
            inner = src
            try:
                # An RMID container: every chunk but data as in the source.
                chunks = rmid_chunks(result)
                if chunks is not None:
                    others = [c for c in chunks if c[0] != b"data"]
                    if others != [c for c in rmid_chunks(original) if c[0] != b"data"]:
                        problems.append("%s: the chunks beside data changed" % label)
                    result = dict(chunks)[b"data"]
                inner = smf_of(src, tmp)
                check_smf(result, found)
            except ValueError as e:
                problems.append("%s: result %s" % (label, e))
            notes += ["%s: result has %s" % (label, n) for n in found]
            if readers:
                result_notes = midicsv_notes(inner)
                if result_notes is None:
                    problems.append("%s: midicsv cannot read the result" % label)
                elif heard is not None and result_notes != heard:
                    problems.append("%s: midicsv hears %s, the source %s" % (label, dict(result_notes), dict(heard)))
        elif rc == 1:
            outcome = "refused"
            with open(src, "rb") as f:
                if f.read() != original:
                    problems.append("%s: refused, but the source changed" % label)
            if os.path.exists(backup):
                problems.append("%s: refused, but left a backup" % label)
        else:
            problems.append("%s: exit %d %s" % (label, rc, err))
        leftovers = [n for n in os.listdir(tmp) if n.startswith("velmtmp")]
        if leftovers:
            problems.append("%s: work dir left behind: %s" % (label, leftovers))
    return problems, notes, outcome


def report(problems, notes):
    for p in problems:
        print("       " + p)
    for n in sorted(set(notes))[:5]:
        print("       note: " + n)


def main():
    args = sys.argv[1:]
    readers = "--no-readers" not in args
    args = [a for a in args if a != "--no-readers"]
    velmora = os.path.abspath(args[0] if args else os.path.join(ROOT, "build", "native", "velmora"))
    if not os.access(velmora, os.X_OK):
        print("corpus_check: %s is not built" % velmora)
        return 1
    if not os.path.isdir(CORPUS):
        return corpus_support.skip("corpus_check", "no corpus at %s" % CORPUS)
    wellformed = sorted(os.path.join(CORPUS, "wellformed", n) for n in os.listdir(os.path.join(CORPUS, "wellformed")))
    odd = sorted(os.path.join(CORPUS, "odd", n) for n in os.listdir(os.path.join(CORPUS, "odd")))
    # One task per conversion, the largest files first, so that no large
    # file's conversions are left to run one after another at the end.
    tasks = [(check_wellformed, path, rules) for path in wellformed for rules in WELLFORMED_RULES]
    tasks += [(check_odd, path, rules) for path in odd for rules in ODD_RULES]
    with concurrent.futures.ProcessPoolExecutor(max_workers=os.cpu_count()) as pool:
        futures = {}
        for check, path, rules in sorted(tasks, key=lambda t: -os.path.getsize(t[1])):
            futures[(path, rules)] = pool.submit(check, velmora, path, rules, readers)
        results = {key: future.result() for key, future in futures.items()}
    failed = 0
    before = after = 0
    converted = refused = 0
    for path in wellformed:
        size = os.path.getsize(path)
        problems, notes = [], []
        for rules in WELLFORMED_RULES:
            problems += results[(path, rules)][0]
            notes += results[(path, rules)][1]
        size_all = results[(path, "all")][2] or size
        before += size
        after += size_all
        print("%-4s wellformed/%s %d -> %d" % ("FAIL" if problems else "ok", os.path.basename(path), size, size_all))
        report(problems, notes)
        failed += bool(problems)
    for path in odd:
        problems, notes, outcomes = [], [], []
        for rules in ODD_RULES:
            p, n, outcome = results[(path, rules)]
            problems += p
            notes += n
            outcomes += [outcome] if outcome else []
        print("%-4s odd/%s (%s)" % ("FAIL" if problems else "ok", os.path.basename(path), " ".join(outcomes)))
        report(problems, notes)
        failed += bool(problems)
        converted += outcomes.count("converted")
        refused += outcomes.count("refused")
    saved = before - after
    summary = ("wellformed corpus, all rules: %d files, %d bytes before, %d after, %d saved (%.2f%%)\n"
               "odd corpus, no rules and all rules: %d conversions verified, %d refused with the source kept\n"
               "files with problems: %d of %d\n"
               % (len(wellformed), before, after, saved, 100.0 * saved / before if before else 0.0,
                  converted, refused, failed, len(wellformed) + len(odd)))
    print(summary, end="")
    os.makedirs(os.path.join(ROOT, "build"), exist_ok=True)
    with open(os.path.join(ROOT, "build", "e2e-summary.txt"), "w") as f:
        f.write(summary)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
