# Sourced, not run, by scripts/demo.sh and scripts/screenshot.sh: the sample product as a
# distribution, and a Wine session to run it in, through the one way the repository runs a
# Windows program (scripts/wine-session.sh run, as the tests' emulator does).
#
#   sample_session NAME OUT_DIR
#       Packs samples/product into OUT_DIR with the distributor's command (its output goes to
#       stderr), builds the window driver, the desktop keeper and the session supervisor in the
#       distribution's Windows build (build/dist-win32), and sets setup_exe and uidriver. The
#       session's prefix is build/dist-win32/wine/NAME, a copy of the template beside it.
#   in_session PROGRAM [ARGS...]
#       Runs a Windows program in the session (started on first use; on the display that
#       WINE_SESSION_DISPLAY names, else on a virtual one of its own). Exit code: the program's.
#   end_session
#       Ends the session: its programs, Wine's server, the desktop and the display.
#   window_picture SETUP_EXE PICTURE
#       Starts SETUP_EXE, waits for its main window (uidriver wait-window), takes a picture of the
#       session's screen and crops it to the window. Returns 1 when no window showed (the
#       picture is then of the whole screen).

sample_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

sample_session() {
  local name=$1 out_dir=$2 dist=$sample_root/build/dist-win32
  "$sample_root/tools/make-distribution.sh" "$sample_root/samples/product" "$out_dir" \
    --name "Демо-программа" --dir-install "{pfile}{name}" --build-dir "$sample_root/build" >&2
  cmake --build "$dist" --target uidriver desktop_keeper -j "$(nproc)" >/dev/null
  setup_exe=$out_dir/Setup.exe
  uidriver=$dist/tests/harness/uidriver/uidriver.exe
  session_prefix=$dist/wine/$name
  session_template=$dist/wine/template
  session_keeper=$dist/tests/harness/winesession/desktop_keeper.exe
  export WINE_SESSIOND=$dist/sessiond/wine-sessiond
}

in_session() {
  bash "$sample_root/scripts/wine-session.sh" run "$session_prefix" "$session_template" \
    "$session_keeper" -- "$@"
}

end_session() { bash "$sample_root/scripts/wine-session.sh" stop "$session_prefix"; }

window_picture() {
  local setup=$1 picture=$2 rect display left top width height
  in_session "$uidriver" wait-window "$setup" --timeout 120 >"$picture.window.txt" || true
  rect=$(tr -d '\r' <"$picture.window.txt" | sed -n 's/^window: //p')
  rm -f "$picture.window.txt"
  display=$(bash "$sample_root/scripts/wine-session.sh" display "$session_prefix")
  sleep 2  # the window is shown before it has painted all of itself
  DISPLAY=$display import -window root "$picture.screen.png"
  if [ -z "$rect" ]; then
    mv -f "$picture.screen.png" "$picture"
    return 1
  fi
  read -r left top width height <<<"$rect"
  convert "$picture.screen.png" -crop "${width}x${height}+${left}+${top}" +repage "$picture"
  rm -f "$picture.screen.png"
  window_size=${width}x${height}
}
