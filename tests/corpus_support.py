"""The shared test corpus (../shared/corpus beside the repository, never
copied into it) for the Python tests that read it. Where it is missing the
cases that need it are skipped, with the reason, unless CI is "true": there
they fail.
"""
import os
import sys
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.normpath(os.path.join(REPO, "..", "shared", "corpus"))


def required():
    """True under CI=true, where a missing corpus is a failure."""
    return os.environ.get("CI") == "true"


def need(test, folder=CORPUS):
    """Skips the unittest case `test` when `folder` is missing; fails it
    under CI=true."""
    if os.path.isdir(folder):
        return
    reason = "no corpus at %s" % os.path.abspath(folder)
    if required():
        test.fail(reason + " (CI is true, so this is not skipped)")
    test.skipTest(reason)


def skip(name, reason):
    """A whole check that cannot run: "NAME: skipped, REASON" and exit
    status 0, or under CI=true "NAME: FAILED, REASON (...)" and 1."""
    if required():
        print("%s: FAILED, %s (CI is true, so this is not skipped)" % (name, reason))
        return 1
    print("%s: skipped, %s" % (name, reason))
    return 0


def main(argv=None):
    """unittest.main, then one line per skipped case with its reason."""
    program = unittest.main(argv=argv, exit=False)
    for test, reason in program.result.skipped:
        print("skipped %s: %s" % (test.id().split(".", 1)[-1], reason))
    sys.exit(0 if program.result.wasSuccessful() else 1)
