#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs what was installed, with
# no build folder on any search path: the plug-in kit builds the example
# action library, actprobe calls it, and chordlet loads its hook module and
# the action libraries from the installed library folder and runs a macro.
#   install_test.sh <build folder> <source folder>
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
chordlet_pid=""
cleanup() {
  [ -n "$chordlet_pid" ] && kill "$chordlet_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Waits up to 30 s for a command to succeed; a real fault is the only way to
# reach the limit.
wait_for() {
  for _ in $(seq 300); do "$@" && return 0; sleep 0.1; done
  return 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

layer=$(cd "$prefix" && find . -name libos2layer.so | head -1)
libdir=$(dirname "${layer#./}")
[ -n "$layer" ] || fail "libos2layer.so not installed"
for f in bin/chordlet bin/chordlet-keys bin/actprobe bin/ptrwatch bin/prfedit \
         "$libdir/chordlet/chordlet.so" "$libdir/chordlet/chdl_std.so" "$libdir/chordlet/chdl_od.so" \
         include/chordlet/chdl/chdl.h include/chordlet/os2/os2.h "$libdir/cmake/Chordlet/ChordletConfig.cmake" \
         lib/systemd/user/chordlet.service etc/xdg/autostart/chordlet.desktop \
         share/doc/chordlet/examples/chordlet.txt libexec/chordlet/chordlet-prepare; do
  [ -e "$prefix/$f" ] || fail "$f not installed"
done
[ ! -e "$prefix/include/chordlet/os2/testing" ] || fail "test-only headers installed"
if ls "$prefix/$libdir/chordlet" | grep -v -x -e chordlet.so -e chdl_std.so -e chdl_od.so -e desktops; then
  fail "test fixtures installed"
fi

# Session start: the unit and the autostart entry name the paths of the
# prefix installed to, and pass systemd's and the desktop-file checker's
# verification (the unit's manual pages are looked up in the prefix).
unit=$prefix/lib/systemd/user/chordlet.service
entry=$prefix/etc/xdg/autostart/chordlet.desktop
grep -qx "ExecStart=$prefix/bin/chordlet" "$unit" || fail "unit names another chordlet: $(grep ExecStart= "$unit")"
grep -qx "ExecStartPre=$prefix/libexec/chordlet/chordlet-prepare %E/chordlet" "$unit" \
  || fail "unit names another chordlet-prepare: $(grep ExecStartPre= "$unit")"
grep -qx "Exec=$prefix/libexec/chordlet/chordlet-prepare --start" "$entry" || fail "autostart entry: $(grep Exec= "$entry")"
command -v systemd-analyze >/dev/null || fail "systemd-analyze missing (Debian package systemd)"
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate missing (Debian package desktop-file-utils)"
verify=$(MANPATH="$prefix/share/man" systemd-analyze verify "$unit" 2>&1) || fail "systemd-analyze verify: $verify"
[ -z "$verify" ] || fail "systemd-analyze verify: $verify"
validate=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $validate"
[ -z "$validate" ] || fail "desktop-file-validate: $validate"
# The system's prefixes put the autostart entry where sessions look for it.
staged=$work/staged
DESTDIR=$staged cmake --install "$build" --prefix /usr >/dev/null
[ -e "$staged/etc/xdg/autostart/chordlet.desktop" ] || fail "autostart entry not in /etc/xdg/autostart for /usr"
[ ! -e "$staged/usr/etc" ] || fail "something installed to /usr/etc"
grep -qx "ExecStart=/usr/bin/chordlet" "$staged/usr/lib/systemd/user/chordlet.service" || fail "unit for /usr"
grep -qx "Exec=/usr/libexec/chordlet/chordlet-prepare --start" "$staged/etc/xdg/autostart/chordlet.desktop" \
  || fail "autostart entry for /usr"
rm -rf "$staged"

# The x11 desktop module, when built: installed in the desktops folder, found
# by the installed programs (the display error comes from inside the module),
# and its absence said in one line with the programs' start-up failure.
if [ -e "$build/bin/desktops/os2desktop-x11.so" ]; then
  module=$prefix/$libdir/chordlet/desktops/os2desktop-x11.so
  [ -e "$module" ] || fail "x11 desktop module not installed"
  x11_start() {
    status=0
    env -i PATH=/usr/bin:/bin HOME="$work" OS2_DESKTOP=x11 DISPLAY=:59999 "$prefix/bin/ptrwatch" \
      >/dev/null 2>"$work/x11.err" || status=$?
    [ "$status" -ne 0 ] && [ "$status" -lt 128 ] || fail "ptrwatch on x11 ended with $status"
  }
  x11_start
  grep -q "cannot open the X display DISPLAY=" "$work/x11.err" || fail "x11 module not loaded: $(cat "$work/x11.err")"
  mv "$module" "$work/os2desktop-x11.so"
  x11_start
  mv "$work/os2desktop-x11.so" "$module"
  grep -q "x11 desktop: module os2desktop-x11.so not found" "$work/x11.err" ||
    fail "missing x11 module not said: $(cat "$work/x11.err")"
fi

# Nothing of the build tree may be found: a clean environment.
run() { env -i PATH=/usr/bin:/bin HOME="$work" OS2_DESKTOP=memory OS2_KEYBOARD= "$@"; }

# The plug-in kit: the example action library, built against the installed
# kit alone and installed into the plug-in folder.
run cmake -S "$source/examples/plugin" -B "$work/plugin" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
run cmake --build "$work/plugin" >/dev/null
run cmake --install "$work/plugin" --prefix "$prefix" >/dev/null
[ -e "$prefix/$libdir/chordlet/chdl_note.so" ] || fail "example plug-in not installed"

# actprobe calls it by name and by ordinal, found in the installed folder;
# both run side by side and end by themselves after about ten seconds.
notes=$work/notes.txt
pids=()
for entry in AppendLine 1; do
  run OS2_EVENTLOG="$work/actprobe.log" "$prefix/bin/actprobe" chdl_note "$entry" "$notes" "by $entry" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || fail "actprobe ended with $?"
done
for entry in AppendLine 1; do
  grep -qx "by $entry" "$notes" || fail "actprobe did not run AppendLine ($entry)"
done
[ ! -s "$work/actprobe.log" ] || fail "actprobe showed boxes: $(cat "$work/actprobe.log")"

# chordlet: the hook module and two action libraries from the installed
# folder; a key fed through a FIFO runs a macro.
mkdir "$work/run"
cat > "$work/profile.txt" <<PROFILE
[PLUGINS]
Note = "chdl_note, AppendLine"
SwitchTo = "chdl_std, SwitchTo"
[KEYS]
F1 = "Note('$notes', 'chordlet F1')"
[PARAMETERS]
X = int 100
Y = int 200
XSIZE = int 200
YSIZE = int 100
MINIMIZED = int 0
HIDE = int 0
ONKEYPRESS = int 0
PROFILE
"$prefix/bin/prfedit" load "$work/run/chordlet.ini" "$work/profile.txt"
mkfifo "$work/keyboard"
(cd "$work/run" && exec env -i PATH=/usr/bin:/bin HOME="$work" XDG_RUNTIME_DIR="$work" OS2_DESKTOP=memory \
   OS2_KEYBOARD="$work/keyboard" OS2_EVENTLOG="$work/chordlet.log" "$prefix/bin/chordlet") &
chordlet_pid=$!
exec 3>"$work/keyboard"
# F1 (evdev 59) down and up, each followed by a SYN record.
python3 - 3>&3 <<'PY'
import os, struct
record = lambda type_, code, value: struct.pack("llHHi", 0, 0, type_, code, value)
os.write(3, record(1, 59, 1) + record(0, 0, 0) + record(1, 59, 0) + record(0, 0, 0))
PY
wait_for grep -qx "chordlet F1" "$notes" || fail "chordlet did not run the macro; boxes: $(cat "$work/chordlet.log" 2>/dev/null)"
kill -TERM "$chordlet_pid"
status=0
wait "$chordlet_pid" || status=$?
chordlet_pid=""
[ "$status" -eq 0 ] || fail "chordlet ended with $status"
[ ! -s "$work/chordlet.log" ] || fail "chordlet showed boxes: $(cat "$work/chordlet.log")"

# First-run preparation: creates the profile from the installed example
# once, and never overwrites it.
prepare=$prefix/libexec/chordlet/chordlet-prepare
folder=$work/config/chordlet
run "$prepare" "$folder" 2>/dev/null
"$prefix/bin/prfedit" get "$folder/chordlet.ini" PLUGINS SwitchTo string >/dev/null || fail "no profile prepared"
"$prefix/bin/prfedit" set "$folder/chordlet.ini" KEYS Mine string "SwitchTo('mine')"
run "$prepare" "$folder" 2>/dev/null
"$prefix/bin/prfedit" get "$folder/chordlet.ini" KEYS Mine string >/dev/null || fail "prepared profile overwritten"
# Its command line: --help, --version, and an unknown option refused.
run "$prepare" --help | grep -q "^Usage: chordlet-prepare" || fail "chordlet-prepare --help"
run "$prepare" --version | grep -qx "chordlet-prepare (Chordlet) [0-9.]*" || fail "chordlet-prepare --version"
status=0
run "$prepare" --frobnicate 2>/dev/null || status=$?
[ "$status" -eq 2 ] || fail "chordlet-prepare --frobnicate ended with $status"
echo "install test passed"
