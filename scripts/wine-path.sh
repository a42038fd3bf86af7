# Sourced, not run: the Windows form of an absolute host path, as Wine sees it (drive Z: is the
# host's root). The one converter of the scripts and tests that hand paths to Windows programs.
#   win_path /abs/host/path   prints Z:\abs\host\path
win_path() { local p=${1//\//\\}; printf 'Z:%s\n' "$p"; }
