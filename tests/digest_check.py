#!/usr/bin/python3
"""Byte-for-byte record of what velmora produces over the shared corpus.

Every file of ../shared/corpus (wellformed/ and odd/) is converted with no
rules, with each rule alone and with all rules:

    velmora -y -e RULES --stats -o OUT SRC     (in Japanese, LC_ALL=ja_JP.UTF-8)

and the exit status, the output file's bytes, the --stats lines on standard
output (what precedes them there, the rules and the completion line, is
left out) and the messages on standard error are recorded as digests (the
paths in the text replaced by placeholders, so the temp dir does not
matter). The check compares them with tests/fixtures/conversion_digests.tsv
and prints every line that differs.

    digest_check.py VELMORA            compare with the table
    digest_check.py VELMORA --update   rewrite the table from VELMORA

A commit that changes the bytes on purpose updates the table and says why.
Without the corpus the check is skipped, unless CI is "true".
"""
import concurrent.futures
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.normpath(os.path.join(ROOT, "..", "shared", "corpus"))
TABLE = os.path.join(ROOT, "tests", "fixtures", "conversion_digests.tsv")
FOLDERS = ("wellformed", "odd")
RULE_SETS = ("none", "delcp", "delkp", "p", "delmulti", "innoteoff", "deltext", "useuex", "delnoteoff", "mac",
             "all")
COLUMNS = ("exit", "output", "stats", "stderr")
TIMEOUT = 120


def digest(data):
    return hashlib.sha256(data).hexdigest()[:16]


def text_digest(data, paths):
    """Digest of printed text with each path (longest first) replaced by its
    placeholder; "-" when nothing was printed."""
    if not data:
        return "-"
    for path, placeholder in sorted(paths, key=lambda p: -len(p[0])):
        data = data.replace(os.fsencode(path), placeholder)
    return digest(data)


def convert(velmora, parent, name, rules):
    """Converts a copy of the corpus file NAME (folder/file) with RULES in a
    fresh dir under PARENT; returns (exit, output, stats, stderr)."""
    work = tempfile.mkdtemp(prefix="d", dir=parent)
    try:
        tmp = os.path.join(work, "tmp")
        os.mkdir(tmp)
        src = os.path.join(work, os.path.basename(name))
        out = os.path.join(work, "out.mid")
        shutil.copyfile(os.path.join(CORPUS, name), src)
        env = dict(os.environ, LC_ALL="ja_JP.UTF-8", TMPDIR=tmp)
        try:
            proc = subprocess.run([velmora, "-y", "-e", rules, "--stats", "-o", out, src],
                                  stdin=subprocess.DEVNULL, capture_output=True, env=env, timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            return ("timeout", "-", "-", "-")
        output = "-"
        if os.path.exists(out):
            with open(out, "rb") as f:
                output = digest(f.read())
        paths = ((src, b"<SRC>"), (out, b"<OUT>"), (tmp, b"<TMP>"), (work, b"<DIR>"))
        stats = proc.stdout[proc.stdout.find(b"savings of "):] if b"savings of " in proc.stdout else b""
        return (str(proc.returncode), output, text_digest(stats, paths), text_digest(proc.stderr, paths))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def corpus_files():
    names = []
    for folder in FOLDERS:
        path = os.path.join(CORPUS, folder)
        names += [folder + "/" + n for n in sorted(os.listdir(path)) if os.path.isfile(os.path.join(path, n))]
    return names


def record(velmora):
    """{(name, rules): (exit, output, stats, stderr)} for the whole corpus."""
    jobs = [(name, rules) for name in corpus_files() for rules in RULE_SETS]
    with tempfile.TemporaryDirectory(prefix="velmora-digests-") as parent:
        with concurrent.futures.ProcessPoolExecutor(max_workers=os.cpu_count()) as pool:
            futures = {job: pool.submit(convert, velmora, parent, *job) for job in jobs}
            return {job: future.result() for job, future in futures.items()}


def read_table():
    table = {}
    with open(TABLE, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            table[(fields[0], fields[1])] = tuple(fields[2:])
    return table


def write_table(results):
    os.makedirs(os.path.dirname(TABLE), exist_ok=True)
    with open(TABLE, "w", encoding="utf-8", newline="\n") as f:
        for (name, rules), values in results.items():
            f.write("\t".join((name, rules) + values) + "\n")


def main(argv):
    args = [a for a in argv[1:] if a != "--update"]
    if len(args) != 1:
        sys.stderr.write("usage: digest_check.py VELMORA [--update]\n")
        return 2
    velmora = os.path.abspath(args[0])
    if not all(os.path.isdir(os.path.join(CORPUS, f)) for f in FOLDERS):
        # ctest takes the "skipped, " line for a skip; under CI it is a failure.
        if os.environ.get("CI") == "true":
            print("digest_check: FAILED, no corpus at %s (CI is true, so this is not skipped)" % CORPUS)
            return 1
        print("digest_check: skipped, no corpus at " + CORPUS)
        return 0
    results = record(velmora)
    if "--update" in argv[1:]:
        write_table(results)
        print("digest_check: wrote %d lines to %s" % (len(results), TABLE))
        return 0
    table = read_table()
    differences = 0
    for key in sorted(set(results) | set(table)):
        now, then = results.get(key), table.get(key)
        if now is None or then is None:
            print("%s\t%s\t%s" % (key[0], key[1], "not in the table" if then is None else "no longer converted"))
            differences += 1
            continue
        for column, a, b in zip(COLUMNS, then, now):
            if a != b:
                print("%s\t%s\t%s: table %s, now %s" % (key[0], key[1], column, a, b))
                differences += 1
    if differences:
        print("digest_check: %d differences (tests/fixtures/conversion_digests.tsv; --update rewrites it)"
              % differences)
        return 1
    print("digest_check: %d conversions as recorded" % len(results))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
