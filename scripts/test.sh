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
  # A throw-away home and XDG folders for the whole run: no test can read or write a real user folder
  # (files, settings, keyring, Downloads), whatever a test does.
  ERP_TEST_HOME=$(mktemp -d)
  trap "rm -rf \"$ERP_TEST_HOME\"" EXIT
  export HOME="$ERP_TEST_HOME/home" XDG_CONFIG_HOME="$ERP_TEST_HOME/config" XDG_DATA_HOME="$ERP_TEST_HOME/data"
  export XDG_CACHE_HOME="$ERP_TEST_HOME/cache" XDG_STATE_HOME="$ERP_TEST_HOME/state"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
  # A fresh keyring for every run: not the one of the user, and not one left locked by an earlier run.
  echo -n ci-keyring | gnome-keyring-daemon --unlock --replace --daemonize --components=secrets >/dev/null
  # The daemon claims its bus name a moment after it forks; the session tests need it from the start.
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true" && break
    sleep 0.1
  done
  ctest --test-dir "'"$BUILD"'" --output-on-failure -j "$(nproc)" "$@"
' bash "$@"
