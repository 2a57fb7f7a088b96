#!/usr/bin/env bash
# A bounded fuzz run of the scan and both passes (scripts/fuzz), about three
# minutes in all; the inputs found so far live in tests/fuzz_regression_test.cpp.
set -euo pipefail
cd "$(dirname "$0")/../.."
FUZZ_OUT=build/fuzz-test bash scripts/fuzz 150
