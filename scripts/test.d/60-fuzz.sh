#!/usr/bin/env bash
# A bounded fuzz run of the scan and both passes (scripts/fuzz), about three
# minutes in all; the inputs found so far live in tests/fuzz_regression_test.cpp.
# Its seeds come from ../shared/corpus; without it the run starts from none.
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=scripts/corpus-env.sh
. scripts/corpus-env.sh
[ -d "$corpus" ] || echo "60-fuzz: no seeds from the corpus, the fuzzer starts from none: no corpus at $corpus"
FUZZ_OUT=build/fuzz-test bash scripts/fuzz 150
