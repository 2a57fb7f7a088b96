#!/usr/bin/python3
"""The conversion benchmark: every contender on the same generated file in
one run, best of N wall times each, with ratios to cp, MB/s, output sizes
and peak memory. Benchmarks never fail on a timing.

    /usr/bin/python3 bench/run.py [--runs N] [--quick] [--baseline BUILD_DIR]

--baseline names the build of an earlier commit (its velmora), run side by
side with this one on the same files (first table).

Builds and uses build/native (or build/$VELMORA_BENCH_BUILD): velmora,
make_dense, engine_phases; writes its files to build/bench. And, for the Windows row, build/win32/velmora-cli.exe
with scripts/wine-env.sh.
"""
import argparse
import os
import platform
import resource
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BENCH = os.path.join(ROOT, "build", "bench")
BUILD = os.path.join(ROOT, "build", os.environ.get("VELMORA_BENCH_BUILD", "native"))
VELMORA = os.path.join(BUILD, "velmora")
WIN_CLI = os.path.join(ROOT, "build", "win32", "velmora-cli.exe")


def run_timed(argv, stdin=None, stdout=subprocess.DEVNULL, shell=False):
    """Wall time in seconds and peak RSS in KiB of one command (GNU time
    measures the command itself, not the forked interpreter)."""
    if shell:
        argv = ["sh", "-c", argv]
    rss_file = os.path.join(BENCH, "rss.txt")
    start = time.perf_counter()
    code = subprocess.call(["/usr/bin/time", "-f", "%M", "-o", rss_file] + argv, stdin=stdin, stdout=stdout,
                           stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if code != 0:
        raise RuntimeError("failed (%d): %s" % (code, argv))
    with open(rss_file) as f:
        rss = int(f.read().split()[-1])
    return elapsed, rss


def best(runs, prepare, argv, **kw):
    times, rss = [], 0
    for _ in range(runs):
        prepare()
        t, m = run_timed(argv, **kw)
        times.append(t)
        rss = max(rss, m)
    return min(times), rss


def medians(runs, contenders):
    """Each (prepare, argv) in turn, run after run, so that a drift of the
    machine's speed hits all alike; the median wall time and the peak RSS
    of each."""
    times = [[] for _ in contenders]
    rss = [0 for _ in contenders]
    for _ in range(runs):
        for i, (prepare, argv) in enumerate(contenders):
            prepare()
            t, m = run_timed(argv)
            times[i].append(t)
            rss[i] = max(rss[i], m)
    return [(sorted(ts)[len(ts) // 2], m) for ts, m in zip(times, rss)]


def side_by_side(runs, baseline, files, out):
    """cp, the baseline build and this one on one worker and on every core,
    for each file: median ms, x cp and peak RSS."""
    print("| file | MB | cp ms | baseline ms (x cp) | -j 1 ms (x cp) | default ms (x cp) | peak RSS MB -j 1 / default |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for label, path, rules in files:
        contenders = [(fresh(out), ["cp", path, out])]
        if baseline:
            contenders.append((fresh(out), [os.path.join(baseline, "velmora"), "-q", "-y", "-e", rules, "-o", out, path]))
        contenders.append((fresh(out), [VELMORA, "-q", "-y", "-j", "1", "-e", rules, "-o", out, path]))
        contenders.append((fresh(out), [VELMORA, "-q", "-y", "-e", rules, "-o", out, path]))
        got = medians(runs, contenders)
        cp = got[0][0]
        base = "%.0f (%.1f)" % (got[1][0] * 1000, got[1][0] / cp) if baseline else "-"
        one, every = got[-2], got[-1]
        print("| %s | %.1f | %.1f | %s | %.0f (%.1f) | %.0f (%.1f) | %.1f / %.1f |"
              % (label, os.path.getsize(path) / 1048576.0, cp * 1000, base, one[0] * 1000, one[0] / cp,
                 every[0] * 1000, every[0] / cp, one[1] / 1024, every[1] / 1024))
        sys.stdout.flush()


def batch(runs, baseline, corpus, work, count=1005):
    """`count` copies of the corpus's files (round after round of them) in
    `work`, converted in place with the default rules on one worker and on
    every core (and by the baseline build on every core): median wall times,
    and the median CPU time (user + system) each run took."""
    found = []
    for root, _, names in os.walk(corpus):
        found += [os.path.join(root, n) for n in sorted(names) if n.lower().endswith(".mid")]
    files = [found[i % len(found)] for i in range(count)] if found else []
    def prepare():
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        for i, f in enumerate(files):
            shutil.copyfile(f, os.path.join(work, "%04d.mid" % i))
    pattern = os.path.join(work, "*.mid")
    commands = [["sh", "-c", "%s -q -y -j 1 '%s'; true" % (VELMORA, pattern)],
                ["sh", "-c", "%s -q -y -j 0 '%s'; true" % (VELMORA, pattern)]]
    if baseline:
        commands.append(["sh", "-c", "%s -q -y -j 0 '%s'; true" % (os.path.join(baseline, "velmora"), pattern)])
    walls = [[] for _ in commands]
    cpus = [[] for _ in commands]
    for _ in range(runs):
        for i, argv in enumerate(commands):
            prepare()
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            walls[i].append(run_timed(argv)[0])
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            cpus[i].append((after.ru_utime - before.ru_utime, after.ru_stime - before.ru_stime))
    wall = [sorted(w)[len(w) // 2] for w in walls]
    cpu = ["%.1f+%.1f s" % sorted(c, key=sum)[len(c) // 2] for c in cpus]
    size = sum(os.path.getsize(f) for f in files) / 1048576.0
    print("Batch: %d files (%.0f MB), default rules, in place: -j 1 %.0f ms (CPU %s), -j 0 %.0f ms (CPU %s)"
          " (%.1f x faster)%s"
          % (len(files), size, wall[0] * 1000, cpu[0], wall[1] * 1000, cpu[1], wall[0] / wall[1],
             "; baseline -j 0 %.0f ms (CPU %s)" % (wall[2] * 1000, cpu[2]) if baseline else ""))
    shutil.rmtree(work, ignore_errors=True)


def fresh(path):
    def prepare():
        if os.path.exists(path):
            os.remove(path)
    return prepare


def build_tools():
    os.makedirs(BENCH, exist_ok=True)
    subprocess.check_call(["cmake", "--build", BUILD, "-j", str(os.cpu_count()),
                           "--target", "velmora", "make_dense", "engine_phases"], stdout=subprocess.DEVNULL)


def make(name, tracks, megabytes):
    path = os.path.join(BENCH, name)
    if not os.path.exists(path):
        subprocess.check_call([os.path.join(BUILD, "make_dense"), path, str(tracks), str(megabytes)])
    return path


def wine_cli(src, out, runs):
    """The Windows CLI under Wine, timed inside one harness session."""
    if not os.path.exists(WIN_CLI) or not shutil.which("wine"):
        return None
    script = r'''
set -e
source "%(root)s/scripts/wine-env.sh"
wine_env_start >/dev/null 2>&1
trap 'wine_env_stop >/dev/null 2>&1' EXIT
best=""
for i in $(seq %(runs)d); do
  rm -f "%(out)s"
  s=$(date +%%s%%N)
  wine_run "%(exe)s" -q -e all -o "%(out)s" "%(src)s" >/dev/null 2>&1
  e=$(date +%%s%%N)
  t=$(( (e - s) / 1000 ))
  if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
done
echo "$best"
''' % {"root": ROOT, "runs": runs, "out": out, "exe": WIN_CLI, "src": src}
    try:
        result = subprocess.run(["bash", "-c", script], capture_output=True, text=True, timeout=900)
        return int(result.stdout.strip().splitlines()[-1]) / 1e6
    except (subprocess.SubprocessError, ValueError, IndexError):
        return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--quick", action="store_true", help="skip the 10x file and the slow peers")
    parser.add_argument("--baseline", help="build directory of an earlier commit, run side by side")
    parser.add_argument("--side-by-side-only", action="store_true", help="only the first table and the batch")
    args = parser.parse_args()
    build_tools()
    own16 = make("dense16.mid", 16, 36)
    shared64 = make("dense64.mid", 64, 36)
    single = make("dense1.mid", 1, 36)
    real = os.path.join(ROOT, "..", "shared", "corpus", "wellformed", "bm_blackhawk_4mb.mid")
    out = os.path.join(BENCH, "out.mid")
    files = [("16 tracks, a channel each, all rules", own16, "all"),
             ("64 tracks sharing 16 channels, all rules", shared64, "all"),
             ("format 0, one track, all rules", single, "all")]
    if os.path.exists(real):
        files.append(("real black-MIDI file (corpus), all rules", real, "all"))
    if not args.quick:
        files.append(("10x: 64 tracks, all rules", make("dense64x10.mid", 64, 360), "all"))
    print("Median of %d runs, the contenders in turn run after run; load before: %s"
          % (args.runs, open("/proc/loadavg").read().split()[0]))
    side_by_side(args.runs, args.baseline, files, out)
    corpus = os.path.join(ROOT, "..", "shared", "corpus", "wellformed")
    if os.path.isdir(corpus):
        batch(args.runs, args.baseline, corpus, os.path.join(BENCH, "batch"))
    print("load after: %s" % open("/proc/loadavg").read().split()[0])
    print()
    if args.side_by_side_only:
        return
    dense = make("dense64.mid", 64, 36)
    wide = make("dense2001.mid", 2001, 36)
    # 64 tracks share the 16 channels, so p, delmulti and innoteoff leave
    # them alone; on 16 tracks every channel has a track of its own.
    own = make("dense16.mid", 16, 36)
    size = os.path.getsize(dense)
    mb = size / 1048576.0
    out = os.path.join(BENCH, "out.mid")
    rows = []

    def add(name, seconds, rss, produced, input_mb=None, base=None):
        """A row; input_mb and base (the cp time it is compared with) default to the 1x file's."""
        rows.append((name, seconds, rss, produced, input_mb or mb, base))

    t, m = best(args.runs, fresh(out), ["cp", dense, out])
    add("cp", t, m, os.path.getsize(out))
    cp_time = t
    for label, rules in (("velmora -e all", "all"), ("velmora -e none", "none")):
        t, m = best(args.runs, fresh(out), [VELMORA, "-q", "-e", rules, "-o", out, dense])
        add(label, t, m, os.path.getsize(out))
    velmora_time = rows[1][1]
    t, m = best(args.runs, fresh(out), [VELMORA, "-q", "-e", "all", "-o", out, wide])
    add("velmora -e all, 2001 tracks", t, m, os.path.getsize(out))
    wide_time = t
    t, m = best(args.runs, fresh(out), [VELMORA, "-q", "-e", "all", "-o", out, own])
    add("velmora -e all, 16 tracks, a channel each", t, m, os.path.getsize(out))

    real = os.path.join(ROOT, "..", "shared", "corpus", "wellformed", "bm_blackhawk_4mb.mid")
    if os.path.exists(real):
        t_cp, _ = best(args.runs, fresh(out), ["cp", real, out])
        t_v, m = best(args.runs, fresh(out), [VELMORA, "-q", "-e", "all", "-o", out, real])
        real_row = (os.path.getsize(real), t_cp, t_v, m, os.path.getsize(out))
    else:
        real_row = None

    if not args.quick:
        py = "import mido,sys; mido.MidiFile(sys.argv[1]).save(sys.argv[2])"
        try:
            t, m = best(1, fresh(out), ["/usr/bin/python3", "-c", py, dense, out])
            add("python3-mido read+save", t, m, os.path.getsize(out))
        except RuntimeError:
            add("python3-mido read+save", None, 0, 0)
        if shutil.which("midicsv") and shutil.which("csvmidi"):
            cmd = "midicsv '%s' | csvmidi > '%s'" % (dense, out)
            t, m = best(1, fresh(out), cmd, shell=True)
            add("midicsv \\| csvmidi", t, m, os.path.getsize(out))
        wine_time = wine_cli(dense, out, 3)
        if wine_time is not None:
            add("velmora-cli.exe under Wine", wine_time, 0, os.path.getsize(out) if os.path.exists(out) else 0)
        big = make("dense64x10.mid", 64, 360)
        big_mb = os.path.getsize(big) // 1048576
        big_cp, m = best(1, fresh(out), ["cp", big, out])
        add("cp, 10x file (%d MB)" % big_mb, big_cp, m, os.path.getsize(out), big_mb, big_cp)
        t, m = best(1, fresh(out), [VELMORA, "-q", "-e", "all", "-o", out, big])
        add("velmora -e all, 10x file (%d MB)" % big_mb, t, m, os.path.getsize(out), big_mb, big_cp)

    print("Machine: %s, %d cores, %s" % (platform.processor() or platform.machine(), os.cpu_count(),
                                          platform.platform()))
    print("File: %s, %.1f MB, 64 tracks (same size over 2001 tracks for that row); best of %d"
          " (the Python and midicsv peers and the 10x file: one run)" % (os.path.basename(dense), mb, args.runs))
    print()
    print("| contender | ms | x cp | MB/s | output bytes | peak RSS MB |")
    print("|---|---:|---:|---:|---:|---:|")
    for name, seconds, rss, produced, input_mb, base in rows:
        if seconds is None:
            print("| %s | failed | | | | |" % name)
            continue
        print("| %s | %.0f | %.1f | %.0f | %d | %s |" % (name, seconds * 1000, seconds / (base or cp_time),
                                                       input_mb / seconds, produced,
                                                       "%.1f" % (rss / 1024) if rss else "-"))
    if real_row:
        size_r, t_cp, t_v, m, produced = real_row
        print()
        print("Real file bm_blackhawk_4mb.mid (%.1f MB) from the corpus: cp %.1f ms, velmora -e all %.1f ms "
              "(%.1f x cp, %.0f MB/s, %d bytes out, %.1f MB peak RSS)"
              % (size_r / 1048576.0, t_cp * 1000, t_v * 1000, t_v / t_cp, size_r / 1048576.0 / t_v, produced,
                 m / 1024))
    print()
    print("2001 tracks / 64 tracks: %.2f" % (wide_time / velmora_time))
    wine = [r for r in rows if r[0].startswith("velmora-cli.exe")]
    if wine:
        print("Wine / native: %.2f" % (wine[0][1] / velmora_time))
    print()
    print("Phases of one conversion (all rules), in process, 64 tracks and 16 tracks:")
    sys.stdout.flush()
    subprocess.call([os.path.join(BUILD, "engine_phases"), dense, str(args.runs)])
    subprocess.call([os.path.join(BUILD, "engine_phases"), own, str(args.runs)])
    if os.path.exists(out):
        os.remove(out)


if __name__ == "__main__":
    main()
