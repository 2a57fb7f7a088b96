#!/usr/bin/env bash
# The packages a user downloads, made by scripts/release and checked as a
# user would meet them:
#   the .deb unpacks, its velmora runs and tells the version, its man page
#   renders and documents every option of --help, its control fields hold;
#   the zip holds exactly the expected files, and its velmora.exe carries
#   the version resource and the manifest;
#   the installer, under Wine, installs silently into a chosen folder (files,
#   Start menu entry, Add/Remove Programs entry), the installed velmora.exe
#   shows its main window (screenshot in build/release-check/) and writes
#   davezid.ini beside itself when closed, and the silent uninstaller takes
#   all of it away again; a second silent install without a folder lands in
#   the per-user default.
# needs: native win32
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)
check=$repo/build/release-check
rm -rf "$check"
mkdir -p "$check"

failures=0
fail() {
  echo "70-package: FAILED: $*"
  failures=$((failures + 1))
}
pass() { echo "70-package: ok: $*"; }

if ! bash scripts/release >"$check/release.log" 2>&1; then
  tail -30 "$check/release.log"
  fail "scripts/release"
  exit 1
fi
version=$(sed -n 's/^project(velmora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
release=$repo/build/release
name=velmora-pro-$version-win32

# --- the .deb
deb=$(ls "$release"/velmora_"$version"_*.deb)
root=$check/deb-root
dpkg -x "$deb" "$root"
control=$(dpkg-deb -f "$deb" Package Version Section Depends)
if [ "$(dpkg-deb -f "$deb" Package)" = velmora ] && [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] &&
  [ "$(dpkg-deb -f "$deb" Section)" = sound ] && dpkg-deb -f "$deb" Depends | grep -q 'libc6'; then
  pass "deb control: $(echo "$control" | tr '\n' ' ')"
else
  fail "deb control fields: $control"
fi
if [ "$("$root/usr/bin/velmora" --version)" = "velmora $version" ]; then
  pass "the unpacked velmora tells version $version"
else
  fail "the unpacked velmora --version: $("$root/usr/bin/velmora" --version 2>&1)"
fi
page=$root/usr/share/man/man1/velmora.1.gz
if MANWIDTH=100 man -P cat -l "$page" >"$check/velmora.1.txt" 2>"$check/man.err" && [ ! -s "$check/man.err" ] &&
  grep -q '^NAME' "$check/velmora.1.txt" && grep -q 'velmora - make Standard MIDI Files smaller' "$check/velmora.1.txt"; then
  missing=()
  for option in $("$root/usr/bin/velmora" --help | grep -oE -- '(^| )--?[A-Za-z][A-Za-z-]*' | sort -u); do
    grep -qF -- "$option" "$check/velmora.1.txt" || missing+=("$option")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    pass "the man page renders and names every option of --help"
  else
    fail "the man page lacks ${missing[*]}"
  fi
else
  fail "man -l $page: $(cat "$check/man.err")"
fi
for doc in copyright README.md; do
  [ -f "$root/usr/share/doc/velmora/$doc" ] || fail "deb lacks /usr/share/doc/velmora/$doc"
done

# --- the zip
expected=("$name/" "$name/velmora.exe" "$name/velmora-cli.exe" "$name/sample.mid" "$name/LICENSE.txt")
for manual in docs/manual.*.md; do
  [ -f "$manual" ] && expected+=("$name/$(basename "$manual" .md).txt")
done
if [ -d docs/screenshots ]; then
  expected+=("$name/screenshots/")
  while read -r shot; do expected+=("$name/screenshots/$shot"); done < <(cd docs/screenshots && find . -type f | sed 's#^\./##')
fi
printf '%s\n' "${expected[@]}" | sort >"$check/zip.expected"
unzip -Z1 "$release/$name.zip" | sort >"$check/zip.actual"
if diff "$check/zip.expected" "$check/zip.actual" >"$check/zip.diff"; then
  pass "the zip holds exactly the expected ${#expected[@]} entries"
else
  fail "the zip's entries differ (expected <, actual >): $(tr '\n' ' ' <"$check/zip.diff")"
fi
unzip -q "$release/$name.zip" -d "$check/zip"
cmp -s "$check/zip/$name/sample.mid" samples/sample.mid || fail "the zip's sample.mid is not samples/sample.mid"
head -1 "$check/zip/$name/LICENSE.txt" | grep -q $'^MIT License\r$' || fail "LICENSE.txt is not the MIT license with CRLF"

# --- the installer under Wine
# shellcheck source=scripts/wine-env.sh
. scripts/wine-env.sh
trap wine_env_stop EXIT
wine_env_start || { fail "the Wine harness does not start"; exit 1; }
export WINE_RUN_TIMEOUT=120
drive_c=$WINEPREFIX/drive_c
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\VelmoraPro'

i686-w64-mingw32-g++-posix -O2 -static -o "$check/window_check.exe" tests/package/window_check.cpp -lversion
if ! wine_run "$release/velmora-pro-$version-setup.exe" /S /D=C:\\velmora-test >"$check/setup.log" 2>&1; then
  fail "the silent install returned non-zero"
fi
dest=$drive_c/velmora-test
(cd "$check/zip/$name" && find . -type f | sed 's#^\./##' | sort) >"$check/installed.expected"
echo uninstall.exe >>"$check/installed.expected"
sort -o "$check/installed.expected" "$check/installed.expected"
(cd "$dest" 2>/dev/null && find . -type f | sed 's#^\./##' | sort) >"$check/installed.actual" || true
if diff "$check/installed.expected" "$check/installed.actual" >"$check/installed.diff"; then
  pass "the silent install put the zip's files and the uninstaller into C:\\velmora-test"
else
  fail "installed files differ (expected <, actual >): $(tr '\n' ' ' <"$check/installed.diff")"
fi
cmp -s "$dest/velmora.exe" "$check/zip/$name/velmora.exe" || fail "the installed velmora.exe is not the zip's"
shortcut=$(find "$drive_c/users" -path '*/Start Menu/Programs/Velmora Pro/Velmora Pro.lnk' 2>/dev/null | head -1)
if [ -n "$shortcut" ]; then pass "Start menu entry ${shortcut#"$drive_c"/}"; else fail "no Start menu entry"; fi
wine_run reg query "$uninstall_key" /v UninstallString >"$check/reg.txt" 2>/dev/null || true
if grep -qF 'C:\velmora-test\uninstall.exe' "$check/reg.txt"; then
  pass "Add/Remove Programs entry under HKCU"
else
  fail "no uninstall entry: $(tr -d '\r' <"$check/reg.txt")"
fi

# The installed program: its resources through the Windows loader, its main
# window, and davezid.ini written beside it when the window is closed.
done_file=$check/screenshot.done
wine_run "$check/window_check.exe" 'C:\velmora-test\velmora.exe' "Z:${done_file//\//\\}" \
  >"$check/window.log" 2>/dev/null &
window_job=$!
for _ in $(seq 1 600); do
  grep -q '^window\|^no \|^cannot' "$check/window.log" 2>/dev/null && break
  kill -0 "$window_job" 2>/dev/null || break
  sleep 0.1
done
read -r _ x y w h _ < <(grep '^window' "$check/window.log" | tr -d '\r') || true
if [ -n "${h:-}" ]; then
  sleep 1
  wine_screenshot "$x" "$y" "$w" "$h" "$check/installed-main-window.png" || fail "no screenshot"
fi
touch "$done_file"
window_rc=0
wait "$window_job" || window_rc=$?
tr -d '\r' <"$check/window.log" | iconv -f CP932 -t UTF-8 | sed 's/^/70-package:   /'
description_ja=$(tr -d '\r' <"$check/window.log" | iconv -f CP932 -t UTF-8 | sed -n 's/^description-ja //p')
if [ "$window_rc" -eq 0 ] && grep -q "^version ${version}.0.0" "$check/window.log" &&
  grep -q $'^product Velmora Pro\r$' "$check/window.log" && [ "$description_ja" = "スタンダードMIDIファイル圧縮ツール" ] &&
  grep -q $'^description-en Makes Standard MIDI Files smaller\r$' "$check/window.log" &&
  grep -q '^manifest [1-9]' "$check/window.log"; then
  pass "the installed velmora.exe has its version resource (1.10, product name, English and Japanese descriptions) and manifest, shows its window and exits with 0"
else
  fail "the installed velmora.exe (window_check returned $window_rc)"
fi
ini=$dest/davezid.ini
if [ -f "$ini" ] && grep -q '^xpos=' "$ini" && grep -q '^comp=' "$ini"; then
  pass "davezid.ini was written beside the installed exe"
else
  fail "no davezid.ini with the settings beside the installed exe"
fi

# The uninstaller copies itself away and returns at once: wait for it.
wine_run 'C:\velmora-test\uninstall.exe' /S >/dev/null 2>&1 || fail "the silent uninstall returned non-zero"
for _ in $(seq 1 300); do
  [ -d "$dest" ] || break
  sleep 0.1
done
if [ -d "$dest" ]; then
  fail "C:\\velmora-test remains after the uninstall: $(cd "$dest" && find . | tr '\n' ' ')"
else
  pass "the silent uninstall removed C:\\velmora-test"
fi
timeout 30 wineserver -w </dev/null >/dev/null 2>&1 || true
[ -z "$(find "$drive_c/users" -path '*/Start Menu/Programs/Velmora Pro' 2>/dev/null)" ] ||
  fail "the Start menu folder remains"
if wine_run reg query "$uninstall_key" >/dev/null 2>&1; then fail "the uninstall entry remains"; fi

# Without /D the installer takes the per-user default folder.
wine_run "$release/velmora-pro-$version-setup.exe" /S >/dev/null 2>&1 || fail "the default silent install returned non-zero"
default_exe=$(find "$drive_c/users" -path '*/AppData/Local/Programs/Velmora Pro/velmora.exe' 2>/dev/null | head -1)
if [ -n "$default_exe" ]; then
  pass "the default install folder is ${default_exe%/velmora.exe}"
  default_dir=$(dirname "$default_exe")
  wine_run "$default_dir/uninstall.exe" /S >/dev/null 2>&1 || true
  for _ in $(seq 1 300); do
    [ -d "$default_dir" ] || break
    sleep 0.1
  done
  [ -d "$default_dir" ] && fail "the default install folder remains after the uninstall"
else
  fail "the silent install without /D did not land in AppData\\Local\\Programs\\Velmora Pro"
fi

echo "70-package: $failures failed"
[ "$failures" -eq 0 ]
