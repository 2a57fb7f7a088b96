#!/usr/bin/env bash
# The Windows build under Wine: the platform and settings tests
# (build/win32/velmora_win32_tests.exe), settings files read alike by the
# Win32 and the POSIX layer, velmora-cli.exe converting corpus files to the
# very bytes build/native/velmora writes, file names of every script
# through the command line, and velmora-cli.exe stopped by Ctrl-C. The unit
# tests and the names run under a Japanese system (code page 932) and a
# Western one (code page 1252). Builds nothing: scripts/build made
# build/native and build/win32. Without ../shared/corpus the comparison of
# velmora-cli.exe with build/native/velmora is skipped (under CI=true it
# fails) and the names take samples/sample.mid.
# needs: native win32
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
cd "$repo"
win=build/win32
native=build/native
# shellcheck source=scripts/corpus-env.sh
source scripts/corpus-env.sh

for f in "$win/velmora_win32_tests.exe" "$win/velmora-cli.exe" "$win/velmora_ini_check.exe" \
  "$win/velmora_interrupt_check.exe" "$native/velmora" "$native/velmora_ini_check"; do
  [ -f "$f" ] || { echo "30-win32: $f is missing (run scripts/build)"; exit 1; }
done

source scripts/wine-env.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-win32.XXXXXX")
cleanup() {
  wine_env_stop
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# The Windows name of a Unix path (Wine's Z: drive is the Unix root).
winpath() { printf 'Z:%s' "${1//\//\\}"; }
# A Windows program's output as Unix text: UTF-8 with CRLF to LF.
unix_text() { tr -d '\r'; }

WINE_LOCALE=ja_JP.UTF-8 wine_env_start || { echo "30-win32: the Wine environment did not start"; exit 1; }

echo "--- settings files across the platforms"
ini=$work/ini
mkdir -p "$ini"
"$native/velmora_ini_check" write "$ini/posix.ini"
wine_run "$win/velmora_ini_check.exe" write "$(winpath "$ini/win32.ini")" || fail "ini_check.exe write"
# Edited by hand: case, blanks, quotes, other sections, comments, odd numbers.
printf '%s\r\n' '; kept' '[other]' 'xpos=5' '' '[DaveZid]' 'DelCp=65535' ' n = abc ' 'mac=1' \
  'smffile="C:\quoted\*.mid"' 'playerfile=C:\Program Files\p.exe ' 'xpos=-70000' 'ypos=12abc' \
  'comp=2' 'p=-1' 'delkp=0' '[last]' 'comp=5' >"$ini/hand.ini"
keys="smffile mac n rsflg delcp delkp innoteoff p play delmulti deltext useuex delnoteoff newmiddir playerfile xpos ypos comp"
for f in posix win32; do
  got=$(tr -d '\r' <"$ini/$f.ini" | LC_ALL=C sed -n 's/=.*//p' | tr '\n' ' ')
  [ "$got" = "$keys " ] || fail "$f.ini keys: $got"
  [ "$(head -n 1 "$ini/$f.ini")" = $'[davezid]\r' ] || fail "$f.ini does not start with [davezid]"
done
for f in posix win32 hand; do
  "$native/velmora_ini_check" dump "$ini/$f.ini" >"$ini/$f.native.txt"
  wine_run "$win/velmora_ini_check.exe" dump "$(winpath "$ini/$f.ini")" | tr -d '\r' >"$ini/$f.wine.txt"
  if cmp -s "$ini/$f.native.txt" "$ini/$f.wine.txt"; then
    echo "$f.ini: read alike ($(wc -l <"$ini/$f.native.txt") fields)"
  else
    fail "$f.ini is read differently:"
    diff "$ini/$f.native.txt" "$ini/$f.wine.txt"
  fi
done
cmp -s "$ini/posix.native.txt" "$ini/win32.native.txt" || fail "the files written on the two sides differ in content"

echo "--- velmora-cli.exe against build/native/velmora"
in=$work/in
out=$work/out
mkdir -p "$in" "$out"
if corpus_there 30-win32 "velmora-cli.exe against build/native/velmora"; then
  picks=(
    wellformed/tj_entertainer.mid wellformed/jz_damper.mid wellformed/dwm_carulli_rs8n.mid
    wellformed/jz_all_gs.mid wellformed/jz_all_xg.mid wellformed/nf_ok_lyrics.mid wellformed/jz_type2.mid
    wellformed/fd_inter_univvol.mid wellformed/tj_bartok_36trk.mid wellformed/dwm_14000ev.mid
    odd/dwm_macbin_gersh2.mid odd/dwm_noeot_e1m1.mid odd/dwm_databyte_brahms.mid odd/dwm_realtime_fe_wc2.mid
    odd/dwm_cantina_100trk.mid odd/jz_rs_after_sysex.mid odd/dwm_hdr_only_0trk.mid odd/mg_notmidi.mid
    odd/ml_pi_truncated.mid odd/nf_bad_hdrlen.mid
  )
  compared=0
  for pick in "${picks[@]}"; do
    name=$(basename "$pick")
    cp "$corpus/$pick" "$in/$name"
    for rules in all none; do
      "$native/velmora" -q -e "$rules" -o "$out/native-$rules-$name" "$in/$name" >/dev/null 2>&1
      native_rc=$?
      wine_run "$win/velmora-cli.exe" -q -e "$rules" -o "$(winpath "$out/wine-$rules-$name")" \
        "$(winpath "$in/$name")" >/dev/null 2>&1
      wine_rc=$?
      [ "$native_rc" -eq "$wine_rc" ] || fail "$name -e $rules: exit $native_rc natively, $wine_rc under Wine"
      if [ -f "$out/native-$rules-$name" ] || [ -f "$out/wine-$rules-$name" ]; then
        cmp -s "$out/native-$rules-$name" "$out/wine-$rules-$name" || fail "$name -e $rules: outputs differ"
      fi
      compared=$((compared + 1))
    done
    cmp -s "$corpus/$pick" "$in/$name" || fail "$name: the source was changed by -o"
  done
  echo "$compared conversions compared, $(find "$out" -name "native-*" | wc -l) of them with an output"
elif corpus_required; then
  failures=$((failures + 1))
fi

src=$corpus/wellformed/tj_entertainer.mid
if [ ! -d "$corpus" ]; then
  src=samples/sample.mid
  echo "30-win32: the names with $src, as there is no corpus"
fi
"$native/velmora" -q -e all -o "$work/names-native.mid" "$src" >/dev/null 2>&1 || fail "$src: no native output"

# The unit tests, and names of every script on the command line: 曲.mid to
# a fixed output, and in place through a wildcard inside the folder 表
# (its last code page 932 byte is 5C, the backslash), "Für Elise ♪.mid"
# (no code page 932 form), a name with an emoji (a surrogate pair) and one
# ending in it, whose backup replaces the whole emoji.
per_locale() {
  local loc=$1 names=$work/names-$1
  echo "--- unit tests under Wine, $loc"
  GTEST_BRIEF=1 VELMORA_EXPECT_ACP=$WINE_ACP wine_run "$win/velmora_win32_tests.exe" 2>&1 | unix_text
  [ "${PIPESTATUS[0]}" -eq 0 ] || fail "velmora_win32_tests.exe under $loc"

  echo "--- names under Wine, $loc"
  mkdir -p "$names/表"
  cp "$src" "$names/曲.mid"
  cp "$src" "$names/表/曲.mid"
  wine_run "$win/velmora-cli.exe" -q -e all -o "$(winpath "$names/曲-out.mid")" "$(winpath "$names/曲.mid")" ||
    fail "$loc: 曲.mid to a fixed output"
  cmp -s "$names/曲-out.mid" "$work/names-native.mid" || fail "$loc: 曲-out.mid differs from the native output"
  wine_run "$win/velmora-cli.exe" -q -e all -y "$(winpath "$names/表")\\*.mid" || fail "$loc: 表\\*.mid in place"
  cmp -s "$names/表/曲.mid" "$work/names-native.mid" || fail "$loc: 表\\曲.mid differs from the native output"
  cmp -s "$names/表/曲.mi_" "$src" || fail "$loc: 表\\曲.mi_ is not the original"
  local pair name backup
  for pair in "Für Elise ♪.mid|Für Elise ♪.mi_" "Piano 🎹 études.mid|Piano 🎹 études.mi_" "Piano 🎹|Piano _"; do
    name=${pair%|*}
    backup=${pair#*|}
    cp "$src" "$names/$name"
    wine_run "$win/velmora-cli.exe" -q -e all -y "$(winpath "$names/$name")" || fail "$loc: $name in place"
    cmp -s "$names/$name" "$work/names-native.mid" || fail "$loc: $name differs from the native output"
    cmp -s "$names/$backup" "$src" || fail "$loc: $backup is not the original"
  done
  cp "$src" "$names/wild ♪ card.mid"
  wine_run "$win/velmora-cli.exe" -q -e all -o "$(winpath "$names/out ♪.mid")" "$(winpath "$names")\\wild*card.mid" ||
    fail "$loc: a wildcard to a fixed output named ♪"
  cmp -s "$names/out ♪.mid" "$work/names-native.mid" || fail "$loc: out ♪.mid differs from the native output"
  # Track names by the one rule, in UTF-8 when the output is a pipe.
  local scan
  scan=$(wine_run "$win/velmora-cli.exe" --scan --json "$(winpath "$names/Für Elise ♪.mid")" | unix_text)
  case $scan in *'"file":"Z:'*'Für Elise ♪.mid"'*) ;; *) fail "$loc: --scan --json names the file whole: $scan" ;; esac
  [ "$(find "$names" -type f | wc -l)" -eq 12 ] || { fail "$loc: unexpected files:"; find "$names" -type f; }
}

per_locale ja_JP.UTF-8
wine_env_stop
WINE_LOCALE=en_US.UTF-8 wine_env_start || { echo "30-win32: the Wine environment did not start under en_US"; exit 1; }
per_locale en_US.UTF-8

echo "--- Ctrl-C for velmora-cli.exe"
mkdir -p "$work/interrupt"
wine_run "$win/velmora_interrupt_check.exe" "$(winpath "$repo/$win/velmora-cli.exe")" \
  "$(winpath "$work/interrupt")" | unix_text
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "Ctrl-C for velmora-cli.exe"

if [ "$failures" -eq 0 ]; then
  echo "30-win32: all passed"
  exit 0
fi
echo "30-win32: $failures failed"
exit 1
