#!/usr/bin/env bash
# Builds the console and starts it. By default it also starts the sample server on loopback and points
# the console at it, in a profile of its own; set ERP_REAL_SERVER=1 to use the built-in or stored address.
set -euo pipefail
cd "$(dirname "$0")/.."
# The console is a desktop program: without a display it could only abort, so say so before building anything.
case "${QT_QPA_PLATFORM:-}" in
  "" | xcb* | wayland*)
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "栖禾台需要图形界面（未找到显示器），请在桌面会话中运行；无显示器时可用 QT_QPA_PLATFORM=offscreen 运行（不显示窗口） / The console needs a graphical session (no display found): run it on a desktop, or headless (nothing shown) with QT_QPA_PLATFORM=offscreen bash scripts/run.sh" >&2
      exit 2
    fi
    ;;
esac
bash scripts/deps.sh
BUILD=${ERP_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DERP_BUILD_TESTS=ON
cmake --build "$BUILD" -j "$(nproc)" --target tarvic_quarn tarvic_sample_server 2>/dev/null \
  || cmake --build "$BUILD" -j "$(nproc)" --target tarvic_quarn

if [ "${ERP_REAL_SERVER:-0}" = "1" ] || [ ! -x "$BUILD/tests/tarvic_sample_server" ]; then
  exec "$BUILD/runner/tarvic_quarn" "$@"
fi

# The build folder may be given relative to the checkout or as an absolute path.
case "$BUILD" in
  /*) PROFILE="$BUILD/sample-profile" ;;
  *) PROFILE="$PWD/$BUILD/sample-profile" ;;
esac
mkdir -p "$PROFILE"
export XDG_CONFIG_HOME="$PROFILE/config"
mkdir -p "$XDG_CONFIG_HOME/tarvic"
# The sample business keeps its sessions and everything made in it in the profile, and takes the port of the last
# run when it is free, so a second run signs in with the stored session and finds the business as it was left;
# in the settings file it changes only the base address. ERP_SAMPLE_RESET=1 starts the business from its seed.
PORT_FILE="$PROFILE/port"
LAST_PORT=$(cat "$PORT_FILE" 2>/dev/null || echo 0)
rm -f "$PORT_FILE"
RESET=()
[ "${ERP_SAMPLE_RESET:-0}" = "1" ] && RESET=(--reset)
"$BUILD/tests/tarvic_sample_server" --port "${LAST_PORT:-0}" --port-file "$PORT_FILE" \
  --state "$PROFILE/sample-business.json" --settings "$XDG_CONFIG_HOME/tarvic/tarvic_quarn.conf" "${RESET[@]}" &
SERVER=$!
trap 'kill $SERVER 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$PORT_FILE" ] && break; sleep 0.1; done
PORT=$(cat "$PORT_FILE")
echo "Sample server on http://127.0.0.1:$PORT/api — sign in with demo / demo123"
"$BUILD/runner/tarvic_quarn" "$@"
