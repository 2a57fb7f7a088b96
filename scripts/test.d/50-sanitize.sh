#!/usr/bin/env bash
# The native tests once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer (build/sanitize): any out-of-bounds access,
# leak or undefined behaviour fails the test that caused it.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc)
cmake -S . -B build/sanitize -DVELMORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/sanitize -j "$jobs" >/dev/null
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir build/sanitize --output-on-failure -j "$jobs"
