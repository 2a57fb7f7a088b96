#!/usr/bin/env bash
# The real velmora.exe driven under Wine in a private Xvfb by
# build/win32/velmora_gui_driver.exe, and the screenshots of the GUI under
# build/screenshots/. The driver prints "SHOT name x y w h" when a window
# is ready to be shot and waits for the flag file name.done, which this
# script creates once the shot is saved.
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
wine_env_start || { echo "40-gui: the Wine environment did not start"; exit 1; }

shots=$repo/build/screenshots
flags=$shots/.flags
rm -rf "$flags"
mkdir -p "$flags"
rm -f "$shots"/*.png
status_file=$flags/driver-status
raw_log=$repo/build/gui-driver.log
: >"$raw_log"

to_wine() { printf 'Z:%s' "${1//\//\\}"; }

# Everything the driver prints is code page 932 with CRLF.
{
  WINE_RUN_TIMEOUT=240 wine_run "$driver" --exe "$(to_wine "$exe")" --shots "$(to_wine "$flags")"
  echo $? >"$status_file"
} | while IFS= read -r line; do
  line=${line%$'\r'}  # no filter in the pipe: it would hold back the SHOT lines
  printf '%s\n' "$line" >>"$raw_log"
  printf '%s\n' "$line" | iconv -f CP932 -t UTF-8 2>/dev/null || printf '%s\n' "$line"
  if [[ $line == SHOT\ * ]]; then
    read -r _ name x y w h <<<"$line"
    if ! wine_screenshot "$x" "$y" "$w" "$h" "$shots/$name.png"; then
      echo "SCREENSHOT FAILED $name"
      echo "$name" >>"$flags/failed-shots"
    fi
    : >"$flags/$name.done"
  fi
done

status=$(cat "$status_file" 2>/dev/null || echo missing)
summary=$(tr -d '\r' <"$raw_log" | grep -E '^[0-9]+ passed, [0-9]+ failed$' | tail -1)
echo "40-gui: driver exit status $status; ${summary:-no summary line}"
[ -f "$flags/failed-shots" ] && { echo "40-gui: screenshots failed: $(tr '\n' ' ' <"$flags/failed-shots")"; exit 1; }
[ "$status" = 0 ] && [[ $summary == *" passed, 0 failed" ]]
