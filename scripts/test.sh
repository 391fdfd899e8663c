#!/usr/bin/env bash
# Builds the console with AddressSanitizer and UndefinedBehaviorSanitizer and runs the whole test suite
# headless, inside a private D-Bus session with an unlocked keyring.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
BUILD=${ERP_TEST_BUILD_DIR:-build-tests}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DERP_SANITIZE=ON -DERP_WERROR=ON -DERP_BUILD_TESTS=ON
cmake --build "$BUILD" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
exec dbus-run-session -- bash -c '
  # A fresh keyring for every run: not the one of the user, and not one left locked by an earlier run.
  export XDG_DATA_HOME=$(mktemp -d)
  echo -n ci-keyring | gnome-keyring-daemon --unlock --replace --daemonize --components=secrets >/dev/null
  # The daemon claims its bus name a moment after it forks; the session tests need it from the start.
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true" && break
    sleep 0.1
  done
  ctest --test-dir "'"$BUILD"'" --output-on-failure -j "$(nproc)" "$@"
' bash "$@"
