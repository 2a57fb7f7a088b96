#!/usr/bin/env bash
# The native unit and job tests.
set -euo pipefail
cd "$(dirname "$0")/../.."
ctest --test-dir build/native --output-on-failure -j "$(nproc)"
