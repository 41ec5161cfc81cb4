#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test layer.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh test
jobs=$(nproc)
# Every build here fails on a warning in the project's own code.
strict=-DTOVI_WARNINGS_AS_ERRORS=ON

echo "== Unit tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOVI_SANITIZE=ON -DTOVI_WITH_GTK=OFF "$strict"
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

echo "== Unit tests (ThreadSanitizer)"
# A race it reports fails the case: races are mended in the code, not suppressed.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOVI_THREAD_SANITIZE=ON -DTOVI_WITH_GTK=OFF "$strict"
cmake --build build/tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build/tsan --output-on-failure -j "$jobs"

echo "== Fuzzing (bounded)"
cmake -S . -B build/fuzz -G Ninja -DTOVI_FUZZ=ON -DTOVI_BUILD_TESTS=OFF "$strict" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build/fuzz -j "$jobs"
scripts/run-fuzz.sh build/fuzz

if [ -f tests/page-scripts/package.json ]; then
  echo "== Page scripts (Chromium)"
  (cd tests/page-scripts && node --test --test-concurrency=4 --test-timeout=900000)
fi

echo "== Real engine and end to end (Xvfb)"
cmake -S . -B build/e2e -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOVI_PORTABLE_UNIT_TESTS=OFF -DTOVI_AUTOMATION=ON "$strict" -DTOVI_APP_CONFIG="$root/tests/e2e/tovi.test.json"
cmake --build build/e2e -j "$jobs"
# The end-to-end tests and the WebKit page-script tests serve the configured origin on one fixed port.
# As root each layer gets a network namespace of its own, so no other run on the machine shares it.
if [ "$(id -u)" -eq 0 ]; then isolate=(unshare --net --); else isolate=(); fi
under_xvfb='ip link set lo up 2>/dev/null || true
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" "$@"'
"${isolate[@]}" sh -c "$under_xvfb" sh ctest --test-dir build/e2e --output-on-failure --timeout 300

echo "== Page scripts in WebKitGTK (the executable through WebDriver, Xvfb)"
# One file at a time: they share that port.
(cd tests/page-scripts-webkit && TOVI_APP="$root/build/e2e/tovi-melowyn" "${isolate[@]}" sh -c "$under_xvfb" sh \
  node --test --test-concurrency=1 --test-timeout=900000)
