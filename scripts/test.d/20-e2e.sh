#!/usr/bin/env bash
# The velmora command line over every file of ../shared/corpus; writes the
# measured saving to build/e2e-summary.txt. Then FluidSynth renders sources
# and results of a few conversions and compares the samples. Without the
# corpus each check says it is skipped (under CI=true it fails).
set -euo pipefail
cd "$(dirname "$0")/../.."
/usr/bin/python3 tests/e2e/corpus_check.py build/native/velmora
/usr/bin/python3 tests/e2e/render_check.py build/native/velmora
