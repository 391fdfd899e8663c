#!/usr/bin/env bash
# Builds the console with AddressSanitizer and UndefinedBehaviorSanitizer and runs the whole test suite
# headless, inside a private D-Bus session with an unlocked keyring.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
BUILD=${ERP_TEST_BUILD_DIR:-build-tests}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DERP_SANITIZE=ON -DERP_BUILD_TESTS=ON
cmake --build "$BUILD" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
exec dbus-run-session -- bash -c '
  echo -n ci-keyring | gnome-keyring-daemon --unlock --replace --daemonize --components=secrets >/dev/null
  ctest --test-dir "'"$BUILD"'" --output-on-failure -j "$(nproc)" "$@"
' bash "$@"
