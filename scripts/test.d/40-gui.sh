#!/usr/bin/env bash
# The real velmora.exe driven under Wine in a private Xvfb by
# build/win32/velmora_gui_driver.exe: every run on a Japanese system (code
# page 932) and again with the Japanese display language on code page 1252;
# then the English run on an English system. The screenshots of the GUI go
# under build/screenshots/ (those of code page 1252 in
# build/screenshots/en_US/, the English ones beside the Japanese with names
# ending in "_en").
# The driver prints "SHOT name x y w h" when a window is ready to be shot
# and waits for the flag file name.done, which this script creates once the
# shot is saved. The three runs go side by side, each in a Wine environment
# and an Xvfb of its own; each run's output is printed when all have ended.
# needs: win32
set -uo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)
exe=$repo/build/win32/velmora.exe
driver=$repo/build/win32/velmora_gui_driver.exe
for file in "$exe" "$driver"; do
  [ -f "$file" ] || { echo "40-gui: $file is missing (scripts/build makes it)"; exit 1; }
done

# shellcheck source=scripts/wine-env.sh
. scripts/wine-env.sh
trap wine_env_stop EXIT

to_wine() { printf 'Z:%s' "${1//\//\\}"; }

# One run of the driver under the locale $1 with the display language of
# the locale $2, its shots into $3, further driver arguments after them;
# true when every check passed.
drive() {
  local loc=$1 ui=$2 shots=$3
  shift 3
  local flags=$shots/.flags-$loc-$ui
  local status_file=$flags/driver-status raw_log=$repo/build/gui-driver-$loc-${ui%%.*}.log
  WINE_LOCALE=$loc WINE_UI_LOCALE=$ui wine_env_start ||
    { echo "40-gui: the Wine environment did not start under $loc"; return 1; }
  rm -rf "$flags"
  mkdir -p "$flags"
  : >"$raw_log"
  echo "--- $loc, display language $ui (code page $WINE_ACP)"
  # Everything the driver prints is UTF-8 with CRLF.
  {
    WINE_RUN_TIMEOUT=240 wine_run "$driver" --exe "$(to_wine "$exe")" --shots "$(to_wine "$flags")" --acp "$WINE_ACP" "$@"
    echo $? >"$status_file"
  } | while IFS= read -r line; do
    line=${line%$'\r'}  # no filter in the pipe: it would hold back the SHOT lines
    printf '%s\n' "$line" >>"$raw_log"
    printf '%s\n' "$line"
    if [[ $line == SHOT\ * ]]; then
      read -r _ name x y w h <<<"$line"
      if ! wine_screenshot "$x" "$y" "$w" "$h" "$shots/$name.png"; then
        echo "SCREENSHOT FAILED $name"
        echo "$name" >>"$flags/failed-shots"
      fi
      : >"$flags/$name.done"
    fi
  done
  wine_env_stop
  local status summary
  status=$(cat "$status_file" 2>/dev/null || echo missing)
  summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$raw_log" | tail -1)
  echo "40-gui: $loc, $ui: driver exit status $status; ${summary:-no summary line}"
  [ -f "$flags/failed-shots" ] && { echo "40-gui: $loc, $ui: screenshots failed: $(tr '\n' ' ' <"$flags/failed-shots")"; return 1; }
  [ "$status" = 0 ] && [[ $summary == *" passed, 0 failed" ]]
}

rm -f "$repo"/build/screenshots/*.png "$repo"/build/screenshots/en_US/*.png
mkdir -p "$repo/build/screenshots/en_US"
run() {
  case $1 in
    0) drive ja_JP.UTF-8 ja_JP.UTF-8 "$repo/build/screenshots" ;;
    1) drive en_US.UTF-8 ja_JP.UTF-8 "$repo/build/screenshots/en_US" ;;
    2) drive en_US.UTF-8 en_US.UTF-8 "$repo/build/screenshots" --run english ;;
  esac
}
runs=(0 1 2)
pids=()
for i in "${runs[@]}"; do
  (trap wine_env_stop EXIT; run "$i") >"$repo/build/gui-run-$i.out" 2>&1 &
  pids+=($!)
done
ok=0
for i in "${runs[@]}"; do
  wait "${pids[$i]}" || ok=1
  cat "$repo/build/gui-run-$i.out"
  rm -f "$repo/build/gui-run-$i.out"
done
exit $ok
