#!/usr/bin/env bash
# The native unit and job tests. Without ../shared/corpus the tests over it
# are skipped (under CI=true they fail).
# needs: native
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=scripts/corpus-env.sh
. scripts/corpus-env.sh
corpus_status=0
corpus_ctest_note 10-native || corpus_status=1
ctest --test-dir build/native --output-on-failure -j "$(nproc)"
exit "$corpus_status"
