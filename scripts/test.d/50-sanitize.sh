#!/usr/bin/env bash
# The native tests once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer (build/sanitize): any out-of-bounds access,
# leak or undefined behaviour fails the test that caused it. Without
# ../shared/corpus the tests over it are skipped (under CI=true they fail).
# needs: no tree built before (it builds its own)
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=scripts/corpus-env.sh
. scripts/corpus-env.sh
corpus_status=0
corpus_ctest_note 50-sanitize || corpus_status=1
jobs=$(nproc)
# -O1 and line tables only (-g1): half the compile time of -O2 -g, and a
# report still names the file and line of every frame.
cmake -S . -B build/sanitize -DVELMORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" >/dev/null
cmake --build build/sanitize -j "$jobs" >/dev/null
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir build/sanitize --output-on-failure -j "$jobs"
exit "$corpus_status"
