#!/bin/sh
# Builds tovi-melowyn (pointed at this folder's config, whose url is the local bench page) and
# the bare WebKitGTK window, then times both against `chromium --app` under Xvfb and a session bus.
#   bench/startup/run.sh [runs] [extra measure.py options, e.g. --verbose --settle 2]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build="${TOVI_BENCH_BUILD:-$root/build/h-bench}"
runs="${1:-10}"
[ $# -gt 0 ] && shift
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVI_BUILD_TESTS=OFF \
  -DTOVI_BUILD_BENCH=ON -DTOVI_APP_CONFIG="$here/tovi.bench.json" >/dev/null
cmake --build "$build" --target tovi-melowyn tovi_bare_webkit >/dev/null
tovi=$(find "$build" -type f -name tovi-melowyn -perm -u+x | head -n 1)
bare="$build/bench/startup/tovi_bare_webkit"
# xvfb-run's default screen is 640x480x8; give the windows room and colour like a real desktop.
exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  python3 "$here/measure.py" --tovi "$tovi" --bare "$bare" --runs "$runs" "$@"
