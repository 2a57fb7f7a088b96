#!/usr/bin/env bash
# FluidSynth renders sources and results of a few conversions of
# ../shared/corpus and the samples are compared. (The check of the command
# line over every file of the corpus, tests/e2e/corpus_check.py, runs in
# ctest: 10-native, and under the sanitizers in 50-sanitize.) Without the
# corpus the check says it is skipped (under CI=true it fails).
# needs: native
set -euo pipefail
cd "$(dirname "$0")/../.."
/usr/bin/python3 tests/e2e/render_check.py build/native/velmora
