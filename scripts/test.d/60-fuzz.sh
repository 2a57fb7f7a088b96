#!/usr/bin/env bash
# A bounded fuzz run of the scan and both passes (scripts/fuzz), 150 s; the
# inputs found so far live in tests/fuzz_regression_test.cpp. Its seeds come
# from ../shared/corpus; without it the run starts from none. The run has
# a fixed time and works beside the other stages: its workers run at a
# lower priority (nice 10), so they take the cores the others leave free.
# needs: no tree built before (it builds its own)
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=scripts/corpus-env.sh
. scripts/corpus-env.sh
[ -d "$corpus" ] || echo "60-fuzz: no seeds from the corpus, the fuzzer starts from none: no corpus at $corpus"
export FUZZ_OUT=build/fuzz-test
bash scripts/fuzz 0
nice -n 10 bash scripts/fuzz 150
