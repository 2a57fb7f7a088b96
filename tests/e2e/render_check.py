#!/usr/bin/python3
"""A real synthesizer as the referee: files of the shared corpus converted
with a few rules, then the source and the result rendered with FluidSynth
and the two sounds compared sample by sample.

The renders are deterministic (no reverb, no chorus, one synthesis thread,
the player timed by the sample clock, no configuration file), so a
conversion that keeps the music renders to the very same samples. The
cases marked "identical" must do so; a case marked as an approximation
only reports how far it is from the source: the signal-to-difference ratio
10*log10(sum(s^2) / sum((s - r)^2)) in dB and the time of the first sample
that differs.

The first case renders a plain copy of its source: if that differs, the
renderer itself is not deterministic and no other line means anything.

Usage: /usr/bin/python3 tests/e2e/render_check.py [PATH/TO/velmora] [--sweep]

--sweep renders, instead of the cases below, every well-formed corpus file of
up to 250 KB converted with each rule that must not change what a
synthesizer plays (SWEEP_RULES) alone; each must render identically. A file
whose source cannot be rendered in time is not judged. It takes some
minutes on every core and is not part of the test run.
Exit status 1 when a case that must be identical is not, or when a
conversion or a render fails. Without ../shared/corpus, FluidSynth or its
GM soundfont the check is skipped (exit 0), unless CI is "true" (exit 1).
"""
import array
import concurrent.futures
import glob
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CORPUS = os.path.normpath(os.path.join(ROOT, "..", "shared", "corpus"))
CONVERT_TIMEOUT = 30
RENDER_TIMEOUT = 240
RATE = 22050
BLOCK = 1 << 16  # frames compared at a time
SEGMENT = 1 << 21  # frames compared by one task (95 s at 22,050 frames a second)

IDENTICAL, APPROX = "identical", "approximation"

# (corpus file, rules, what the result must be). Rules None: the result is a
# copy of the source, which checks that the renders are reproducible.
CASES = [
    ("wellformed/tj_bach846.mid", None, IDENTICAL),
    # The pedal and the controller rules on files whose channels several
    # tracks share, where nothing may change what the synthesizer hears.
    ("wellformed/tj_bach846.mid", "p", IDENTICAL),
    ("wellformed/tj_clairdelune.mid", "p", IDENTICAL),
    ("wellformed/mg_balance4_72trk.mid", "delmulti", IDENTICAL),
    ("wellformed/tj_bartok_36trk.mid", "delmulti", IDENTICAL),
    # Repeated values and note-offs as note-ons: note-offs with running
    # status, RPNs and dense pitch bends, CC64 and bends over 20 tracks.
    ("wellformed/fd_dm27_rs8n.mid", "delmulti,delnoteoff", IDENTICAL),
    ("wellformed/dwm_carulli_rs8n.mid", "delmulti,delnoteoff", IDENTICAL),
    ("wellformed/jz_rpn_pbrange.mid", "delmulti,delnoteoff", IDENTICAL),
    ("wellformed/dwm_sm_mol_20trk.mid", "delmulti,delnoteoff", IDENTICAL),
    # Running status alone: GS SysEx between channel events, NRPNs, 27 tracks.
    ("wellformed/dwm_comemai_gsvol.mid", "none", IDENTICAL),
    ("wellformed/tj_tchaik_gsvol.mid", "none", IDENTICAL),
    ("wellformed/hp_itis_27trk.mid", "none", IDENTICAL),
    ("wellformed/ml_sandstorm.mid", "none", IDENTICAL),
    # The default rules over resets: controller 121 in many tracks and GS
    # resets (thealbum), 121 in one track, GS reset, XG and GM System On.
    ("wellformed/dwm_thealbum_gs.mid", "delmulti,delnoteoff", IDENTICAL),
    ("wellformed/tj_beeth7_1trk.mid", "delmulti,delnoteoff", IDENTICAL),
    ("wellformed/dmp_test_gsreset.mid", "delmulti,delnoteoff", IDENTICAL),
    ("wellformed/jz_all_xg.mid", "delmulti,delnoteoff", IDENTICAL),
    ("wellformed/jz_gm_on.mid", "delmulti,delnoteoff", IDENTICAL),
    # The rules a synthesizer hears: keys re-struck under the pedal (the
    # press stays), controllers after a channel's last note (held back only
    # past every release), among them a volume fade that starts with the
    # last note-off of a channel (kept: it sounds in the note's release).
    ("wellformed/gm_chopin_op10_perf.mid", "p", IDENTICAL),
    ("wellformed/dwm_sm_mol_20trk.mid", "p", IDENTICAL),
    ("wellformed/dmp_standchen.mid", "p", IDENTICAL),
    ("wellformed/dmp_standchen.mid", "innoteoff", IDENTICAL),
    ("wellformed/mt_maestro6_perf.mid", "innoteoff", IDENTICAL),
    ("wellformed/avg_homage_20trk.mid", "innoteoff", IDENTICAL),
]

SWEEP_RULES = ("p", "innoteoff", "delmulti", "useuex", "delnoteoff")
SWEEP_MAX_SIZE = 250000
SWEEP_BATCH = 40  # cases rendered at once in a sweep


def sweep_cases():
    names = sorted("wellformed/" + n for n in os.listdir(os.path.join(CORPUS, "wellformed"))
                   if n.endswith(".mid") and os.path.getsize(os.path.join(CORPUS, "wellformed", n)) <= SWEEP_MAX_SIZE)
    return [(name, rules, IDENTICAL) for name in names for rules in SWEEP_RULES]


def skip(reason):
    """Skipped where the tools or the corpus are missing; a failure on CI."""
    if os.environ.get("CI") == "true":
        print("render_check: FAILED, %s (CI is true, so this is not skipped)" % reason)
        return 1
    print("render_check: skipped, %s" % reason)
    return 0


def find_soundfont():
    """The .sf2 of the timgm6mb-soundfont package, or None."""
    try:
        proc = subprocess.run(["dpkg", "-L", "timgm6mb-soundfont"], capture_output=True, text=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        proc = None
    listed = proc.stdout.split() if proc and proc.returncode == 0 else []
    listed += glob.glob("/usr/share/sounds/sf2/TimGM6mb.sf2")
    for path in listed:
        if path.lower().endswith(".sf2") and os.path.isfile(path):
            return path
    return None


def convert(velmora, rules, src, out, workdir):
    """Returns None, or what went wrong."""
    env = dict(os.environ, TMPDIR=workdir, LC_ALL="C.UTF-8")
    env.setdefault("ASAN_OPTIONS", "exitcode=86")
    env.setdefault("UBSAN_OPTIONS", "exitcode=87:print_stacktrace=1")
    try:
        # --force: the engine's result is rendered even where it is not smaller.
        proc = subprocess.run([velmora, "-y", "--force", "-e", rules, "-o", out, src], stdin=subprocess.DEVNULL,
                              capture_output=True, env=env, timeout=CONVERT_TIMEOUT)
    except subprocess.TimeoutExpired:
        return "velmora timed out after %d s" % CONVERT_TIMEOUT
    if proc.returncode != 0 or not os.path.isfile(out):
        err = (proc.stdout + proc.stderr).decode("utf-8", "replace").strip().replace("\n", " / ")
        return "velmora exit %d: %s" % (proc.returncode, err)
    return None


def render(soundfont, mid, wav):
    """Renders `mid` into `wav`; returns (seconds taken, None or what went wrong)."""
    cmd = ["fluidsynth", "-f", os.devnull, "-q", "-ni", "-R", "0", "-C", "0", "-r", str(RATE),
           "-o", "synth.cpu-cores=1", "-o", "player.timing-source=sample",
           "-F", wav, soundfont, mid]
    start = time.monotonic()
    try:
        proc = subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True, timeout=RENDER_TIMEOUT)
    except subprocess.TimeoutExpired:
        return time.monotonic() - start, "fluidsynth timed out after %d s" % RENDER_TIMEOUT
    took = time.monotonic() - start
    if proc.returncode != 0 or not os.path.isfile(wav) or os.path.getsize(wav) <= 44:
        err = proc.stderr.decode("utf-8", "replace").strip().splitlines()
        return took, "fluidsynth exit %d: %s" % (proc.returncode, err[-1] if err else "no sound written")
    return took, None


def samples(data):
    a = array.array("h")
    a.frombytes(data)
    if sys.byteorder == "big":
        a.byteswap()  # WAV holds little-endian samples
    return a


def compare_frames(src_wav, out_wav, start, count):
    """Frames start to start + count of two renders of one format, the
    shorter one silent past its end. Returns (the source's energy, the
    difference's energy, the first differing frame or None)."""
    with wave.open(src_wav, "rb") as s, wave.open(out_wav, "rb") as r:
        channels = s.getnchannels()
        for w in (s, r):
            if start < w.getnframes():
                w.setpos(start)
        energy = diff = 0
        first = None
        pos, end = start, start + count
        while pos < end:
            n = min(BLOCK, end - pos)
            a, b = [w.readframes(n) if pos < w.getnframes() else b"" for w in (s, r)]
            x = samples(a)
            if a != b:
                y = samples(b)
                shorter = min(len(x), len(y))
                if len(x) != len(y):  # one render is longer: the other is silent there
                    n_samples = max(len(x), len(y))
                    x.extend([0] * (n_samples - len(x)))
                    y.extend([0] * (n_samples - len(y)))
                d = array.array("q", map(int.__sub__, x, y))
                diff += sum(map(int.__mul__, d, d))
                if first is None:
                    i = next((k for k, v in enumerate(d) if v), shorter)
                    first = pos + i // channels
            energy += sum(map(int.__mul__, x, x))
            pos += n
    return energy, diff, first


def compare(pool, src_wav, out_wav):
    """Compares the sample data of two 16-bit WAVs, the frames in segments
    on the pool. Returns a dict: identical, ratio (dB; None where nothing
    differs), first (seconds of the first differing frame), frames of each,
    or problem."""
    params, frames = [], []
    for path in (src_wav, out_wav):
        with wave.open(path, "rb") as w:
            params.append((w.getnchannels(), w.getsampwidth(), w.getframerate()))
            frames.append(w.getnframes())
    if params[0] != params[1] or params[0][1] != 2:
        return {"problem": "cannot compare renders of (channels, width, rate) %s and %s" % tuple(params)}
    rate = params[0][2]
    frames = tuple(frames)
    with open(src_wav, "rb") as s, open(out_wav, "rb") as r:
        if s.read() == r.read():
            return {"identical": True, "frames": frames, "rate": rate}
    total = max(frames)
    parts = [pool.submit(compare_frames, src_wav, out_wav, start, min(SEGMENT, total - start))
             for start in range(0, total, SEGMENT)]
    energy = diff = 0
    first = None
    for part in parts:
        e, d, f = part.result()
        energy += e
        diff += d
        if first is None and f is not None:
            first = f / rate
    if first is None:
        return {"identical": True, "frames": frames, "rate": rate}
    # Nothing differs but the length of silence: no ratio.
    ratio = None if diff == 0 else 10 * math.log10(energy / diff) if energy else -math.inf
    return {"identical": False, "ratio": ratio, "first": first, "frames": frames, "rate": rate}


def render_source(soundfont, name, folder):
    """Renders a corpus file; returns (seconds, None or what went wrong, the WAV)."""
    src = os.path.join(folder, os.path.basename(name))
    shutil.copyfile(os.path.join(CORPUS, name), src)
    wav = os.path.join(folder, "source.wav")
    took, problem = render(soundfont, src, wav)
    return took, problem and "source: " + problem, wav


def render_result(velmora, soundfont, name, rules, folder):
    """Converts a corpus file (rules None: copies it) and renders the result;
    returns (seconds, None or what went wrong, the WAV)."""
    src = os.path.join(folder, os.path.basename(name))
    shutil.copyfile(os.path.join(CORPUS, name), src)
    os.chmod(src, 0o644)
    out = os.path.join(folder, "out.mid")
    if rules is None:
        shutil.copyfile(src, out)
    else:
        problem = convert(velmora, rules, src, out, folder)
        if problem:
            return 0.0, problem, None
    wav = os.path.join(folder, "result.wav")
    took, problem = render(soundfont, out, wav)
    return took, problem and "result: " + problem, wav


def describe(result):
    if "problem" in result:
        return result["problem"]
    if result["identical"]:
        return "identical"
    ratio = result["ratio"]
    text = ("same samples" if ratio is None else "%.1f dB" % ratio) + ", first difference at %.3f s" % result["first"]
    a, b = result["frames"]
    if a != b:
        text += ", the result lasts %.3f s, the source %.3f s" % (b / result["rate"], a / result["rate"])
    return text


def run_cases(velmora, soundfont, cases, sweep):
    """Renders and compares `cases`, printing a line each; returns (failed,
    not judged)."""
    failed = unjudged = 0
    with tempfile.TemporaryDirectory(prefix="velmora-render-") as tmp, \
            concurrent.futures.ProcessPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        # Every render at once, the longest first, so that they do not finish
        # last alone; then the comparisons, each in segments.
        order = sorted(range(len(cases)), key=lambda i: -os.path.getsize(os.path.join(CORPUS, cases[i][0])))
        renders = {}
        for i in order:
            name, rules, _ = cases[i]
            folders = [os.path.join(tmp, "%d-%s" % (i, side)) for side in ("source", "result")]
            for folder in folders:
                os.mkdir(folder)
            renders[i] = (pool.submit(render_source, soundfont, name, folders[0]),
                          pool.submit(render_result, velmora, soundfont, name, rules, folders[1]))
        for i, (name, rules, want) in enumerate(cases):
            (t_src, src_problem, src_wav), (t_out, out_problem, out_wav) = [r.result() for r in renders[i]]
            if out_wav is None:  # the conversion failed
                result = {"problem": out_problem}
            elif src_problem or out_problem:
                result = {"problem": src_problem or out_problem}
            else:
                result = compare(pool, src_wav, out_wav)
            bad = "problem" in result or (want == IDENTICAL and not result["identical"])
            mark = "FAIL" if bad else ("ok" if want == IDENTICAL else "~")
            if bad and sweep and src_problem and "timed out" in src_problem:
                bad, mark = False, "--"  # the source itself does not render in time: not judged
                unjudged += 1
            failed += bad
            print("%-4s %-36s %-22s %-13s %s (renders %.1f + %.1f s)"
                  % (mark, name, "copy" if rules is None else "-e " + rules, want, describe(result), t_src, t_out),
                  flush=True)
    return failed, unjudged


def main():
    args = [a for a in sys.argv[1:] if a != "--sweep"]
    velmora = os.path.abspath(args[0] if args else os.path.join(ROOT, "build", "native", "velmora"))
    if not os.access(velmora, os.X_OK):
        print("render_check: %s is not built" % velmora)
        return 1
    if not os.path.isdir(CORPUS):
        return skip("no corpus at %s" % CORPUS)
    if not shutil.which("fluidsynth"):
        return skip("fluidsynth is not installed")
    soundfont = find_soundfont()
    if not soundfont:
        return skip("no .sf2 of timgm6mb-soundfont found")
    cases = sweep_cases() if "--sweep" in sys.argv[1:] else CASES
    missing = [name for name, _, _ in cases if not os.path.isfile(os.path.join(CORPUS, name))]
    if missing:
        print("render_check: not in the corpus: %s" % ", ".join(missing))
        return 1

    start = time.monotonic()
    sweep = cases is not CASES
    failed = unjudged = 0
    # A sweep goes a batch of files at a time, so that the renders of only
    # one batch are on disk at once.
    step = SWEEP_BATCH if sweep else len(cases)
    for first in range(0, len(cases), step):
        f, u = run_cases(velmora, soundfont, cases[first:first + step], sweep)
        failed += f
        unjudged += u
    print("render_check: %d cases, %d failed, %d not judged, %.0f s"
          % (len(cases), failed, unjudged, time.monotonic() - start))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
