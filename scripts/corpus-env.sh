# shellcheck shell=bash
# The shared test corpus for test stages: ../shared/corpus beside the
# repository, never copied into it. Source it, then:
#
#   corpus      the folder (normalized; it may not exist)
#   corpus_there STAGE WHAT
#       Returns 0 when the corpus is there. Otherwise prints one line and
#       returns 1: "STAGE: skipped WHAT: no corpus at FOLDER", or, with CI
#       set to "true", where a missing corpus is a failure,
#       "STAGE: FAILED, no corpus at FOLDER (CI is true, so this is not
#       skipped: WHAT)".
#   corpus_required
#       True when CI is "true": the caller then counts a missing corpus as
#       a failure.
#   corpus_ctest_note STAGE
#       Before ctest: the line of corpus_there for the tests over the
#       corpus, which skip themselves (or fail under CI=true). Returns 1
#       only where the corpus is missing and CI is "true".
corpus=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && dirname "$(pwd)")/shared/corpus

corpus_required() { [ "${CI:-}" = true ]; }

corpus_there() {
  [ -d "$corpus" ] && return 0
  if corpus_required; then
    echo "$1: FAILED, no corpus at $corpus (CI is true, so this is not skipped: $2)"
  else
    echo "$1: skipped $2: no corpus at $corpus"
  fi
  return 1
}

corpus_ctest_note() {
  local what="the tests over the corpus"
  corpus_required || what+=" (ctest lists them as not run, or as passed with their corpus cases skipped)"
  corpus_there "$1" "$what" || ! corpus_required
}
