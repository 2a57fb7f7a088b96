# shellcheck shell=bash
# The Wine harness for test stages. Source it, then:
#
#   wine_env_start
#       Makes sure the template prefix build/wine/template exists (32-bit,
#       made with wineboot once and reused while Wine and this file stay the
#       same), copies it to a fresh build/wine/prefix-ID, starts a private
#       Xvfb on a free display (:97 and up, 1024x768x24) and exports
#         WINEPREFIX DISPLAY WINEARCH=win32 LANG=LC_CTYPE=$WINE_LOCALE
#           (ja_JP.UTF-8 when unset: code page 932; en_US.UTF-8 gives 1252)
#         LC_MESSAGES=$WINE_UI_LOCALE (the display language; $WINE_LOCALE
#           when unset), LC_ALL empty so that the two may differ
#         WINE_ACP      the code page that locale gives (932 or 1252)
#         WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winealsa.drv=d"
#         WINE_URL_LOG  file to which the http/https handler appends each
#                       command line it gets (one line each, the URL in
#                       double quotes, CRLF); no browser ever starts
#       The prefix's registry: no crash dialog (a crashing exe exits
#       instead of hanging), a virtual desktop "Default" of 800x600 at +0+0
#       of the Xvfb root (so FindWindowA sees every program's windows), and
#       http/https opened by the logging stub. wineserver is started
#       persistent and Wine is warmed up with all of its output on
#       /dev/null, so later runs may have their output on pipes.
#       Returns non-zero when any of that fails. Works under set -eu.
#       ID is the calling shell's BASHPID: stages, and subshells of one
#       stage, may each run an environment of their own at the same time.
#   wine_env_stop
#       Kills the prefix's wineserver and everything under it, stops the
#       Xvfb and removes the per-run prefix. Safe to call twice; call it
#       from a trap: trap wine_env_stop EXIT
#   wine_run EXE ARGS...
#       Runs a Windows program (a Unix path or a Windows one) with stdin
#       from /dev/null, under `timeout` ($WINE_RUN_TIMEOUT seconds, default
#       120), and returns its exit code (124 on a timeout). The programs of
#       this project write UTF-8 with CRLF line ends to a pipe or file.
#   wine_screenshot X Y W H FILE
#       Saves the rectangle W x H at X,Y of the harness's display (screen
#       coordinates = virtual desktop coordinates) to FILE (PNG by its name).
#
# Needs what scripts/setup installs (wine wine32, xvfb, xauth, x11-utils,
# imagemagick, fonts) and the ja_JP.UTF-8 and en_US.UTF-8 locales.

wine_env__repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
wine_env__root=$wine_env__repo/build/wine

wine_env__log() { echo "wine-env: $*" >&2; }

# Runs a Wine tool quietly, with a time limit; never on a pipe.
wine_env__quiet() {
  local limit=$1
  shift
  timeout -k 5 "$limit" "$@" </dev/null >>"$wine_env__root/harness.log" 2>&1
}

wine_env__stamp() {
  { wine --version; sha1sum "${BASH_SOURCE[0]}" | cut -d' ' -f1; } 2>/dev/null | tr '\n' ' '
}

# Builds the template prefix when it is missing or stale. Several stages or
# developers may call this at once: a lock keeps it to one builder, and the
# template only appears (by rename) once it is complete.
wine_env__make_template() {
  local template=$wine_env__root/template stamp
  stamp=$(wine_env__stamp)
  mkdir -p "$wine_env__root"
  (
    flock -w 300 9 || { wine_env__log "cannot lock the template"; exit 1; }
    if [ -f "$template/.velmora-stamp" ] && [ "$(cat "$template/.velmora-stamp")" = "$stamp" ]; then
      exit 0
    fi
    local work=$wine_env__root/template.new.$$
    rm -rf "$work"
    mkdir -p "$work"
    export WINEPREFIX=$work WINEARCH=win32 WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winealsa.drv=d"
    unset DISPLAY
    wine_env__quiet 180 wineboot -i || { wine_env__log "wineboot failed (see $wine_env__root/harness.log)"; exit 1; }
    wine_env__quiet 60 wineserver -w
    mkdir -p "$work/drive_c/velmora"
    # The handler of web addresses: logs its command line, starts nothing.
    printf '@echo %%*>>C:\\velmora\\url.log\r\n' >"$work/drive_c/velmora/urlstub.bat"
    local reg=$work/drive_c/velmora/harness.reg
    {
      printf 'REGEDIT4\r\n\r\n'
      printf '[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\r\n"ShowCrashDialog"=dword:00000000\r\n\r\n'
      printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\r\n"Desktop"="Default"\r\n\r\n'
      printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\r\n"Default"="800x600"\r\n\r\n'
      local scheme
      for scheme in http https; do
        printf '[HKEY_CLASSES_ROOT\\%s\\shell\\open\\command]\r\n' "$scheme"
        printf '@="C:\\\\velmora\\\\urlstub.bat \\"%%1\\""\r\n\r\n'
      done
    } >"$reg"
    wine_env__quiet 60 wine regedit /S 'C:\velmora\harness.reg' || { wine_env__log "regedit failed"; exit 1; }
    # Under ja_JP Wine asks for "MS UI Gothic" (menus, captions, message
    # boxes) and the dialogs for "ＭＳ Ｐゴシック"; the prefix has neither,
    # and without a replacement their Japanese texts draw as empty boxes.
    local face
    for face in 'MS UI Gothic' 'ＭＳ Ｐゴシック'; do
      wine_env__quiet 60 wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d IPAPGothic /f ||
        { wine_env__log "cannot set the font replacement for $face"; exit 1; }
    done
    wine_env__quiet 60 wineserver -w
    grep -q '"ShowCrashDialog"=dword:00000000' "$work/user.reg" || { wine_env__log "registry not set"; exit 1; }
    echo "$stamp" >"$work/.velmora-stamp"
    rm -rf "$template.old.$$"
    [ -d "$template" ] && mv "$template" "$template.old.$$"
    mv "$work" "$template"
    rm -rf "$template.old.$$"
  ) 9>"$wine_env__root/template.lock"
}

# Starts Xvfb on the first display from :97 on that is free.
wine_env__start_xvfb() {
  local n auth
  for n in $(seq 97 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    auth=$wine_env__root/xauth-$wine_env__id
    : >"$auth"
    xauth -f "$auth" add ":$n" . "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')" >/dev/null 2>&1 || true
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -auth "$auth" </dev/null >/dev/null 2>&1 &
    wine_env__xvfb_pid=$!
    local tries
    for tries in $(seq 1 50); do
      if ! kill -0 "$wine_env__xvfb_pid" 2>/dev/null; then break; fi
      if XAUTHORITY=$auth timeout 5 xdpyinfo -display ":$n" >/dev/null 2>&1; then
        export DISPLAY=":$n" XAUTHORITY=$auth
        return 0
      fi
      sleep 0.1
    done
    kill "$wine_env__xvfb_pid" 2>/dev/null || true
    wait "$wine_env__xvfb_pid" 2>/dev/null || true
    wine_env__xvfb_pid=
  done
  wine_env__log "no free X display"
  return 1
}

wine_env_start() {
  export HOME=${HOME:-/root}
  wine_env__make_template || return 1
  wine_env__id=$BASHPID
  wine_env__prefix=$wine_env__root/prefix-$wine_env__id
  rm -rf "$wine_env__prefix"
  # Shared lock: a rebuild of the template waits until the copy is done.
  (flock -s -w 300 9 && cp -a "$wine_env__root/template" "$wine_env__prefix") 9>"$wine_env__root/template.lock" ||
    return 1
  export WINEPREFIX=$wine_env__prefix WINEARCH=win32
  # Wine takes the code page from LC_CTYPE and the display language from
  # LC_MESSAGES.
  export LANG=${WINE_LOCALE:-ja_JP.UTF-8} LC_ALL= WINEDEBUG=-all
  export LC_CTYPE=$LANG LC_MESSAGES=${WINE_UI_LOCALE:-$LANG}
  case $LC_CTYPE in
    ja_JP*) export WINE_ACP=932 ;;
    *) export WINE_ACP=1252 ;;
  esac
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winealsa.drv=d"
  export WINE_URL_LOG=$wine_env__prefix/drive_c/velmora/url.log
  : >"$WINE_URL_LOG"
  wine_env__start_xvfb || { wine_env_stop; return 1; }
  # The pipe trap: Wine's first process starts the system processes, which
  # keep its stdout and stderr open. Start them here with /dev/null.
  wine_env__quiet 30 wineserver -w || true
  wine_env__quiet 30 wineserver -p || true
  wine_env__quiet 120 wine cmd /c exit || { wine_env__log "warm-up failed"; wine_env_stop; return 1; }
  # The virtual desktop, so that the first GUI program does not start it
  # (with the caller's output) either.
  timeout -k 5 600 wine explorer /desktop=Default,800x600 </dev/null >/dev/null 2>&1 &
  wine_env__desktop_pid=$!
  wine_env__log "prefix ${wine_env__prefix#"$wine_env__repo"/}, display $DISPLAY, code page $WINE_ACP"
  return 0
}

wine_env_stop() {
  if [ -n "${wine_env__prefix:-}" ] && [ -d "$wine_env__prefix" ]; then
    WINEPREFIX=$wine_env__prefix timeout -k 5 30 wineserver -k </dev/null >/dev/null 2>&1 || true
    WINEPREFIX=$wine_env__prefix timeout -k 5 30 wineserver -w </dev/null >/dev/null 2>&1 || true
  fi
  if [ -n "${wine_env__desktop_pid:-}" ]; then
    kill "$wine_env__desktop_pid" 2>/dev/null || true
    wait "$wine_env__desktop_pid" 2>/dev/null || true
    wine_env__desktop_pid=
  fi
  if [ -n "${wine_env__xvfb_pid:-}" ]; then
    kill "$wine_env__xvfb_pid" 2>/dev/null || true
    wait "$wine_env__xvfb_pid" 2>/dev/null || true
    wine_env__xvfb_pid=
  fi
  [ -n "${wine_env__id:-}" ] && rm -f "$wine_env__root/xauth-$wine_env__id"
  if [ -n "${wine_env__prefix:-}" ]; then
    rm -rf "$wine_env__prefix"
    wine_env__prefix=
  fi
  return 0
}

wine_run() {
  local exe=$1
  shift
  timeout -k 5 "${WINE_RUN_TIMEOUT:-120}" wine "$exe" "$@" </dev/null
}

wine_screenshot() {
  local x=$1 y=$2 w=$3 h=$4 file=$5
  timeout 30 import -display "$DISPLAY" -window root -crop "${w}x${h}+${x}+${y}" +repage "$file"
}
