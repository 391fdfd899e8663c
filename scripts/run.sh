#!/usr/bin/env bash
# Builds the console and starts it. By default it also starts the sample server on loopback and points
# the console at it, in a profile of its own; set ERP_REAL_SERVER=1 to use the built-in or stored address.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
BUILD=${ERP_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DERP_BUILD_TESTS=ON
cmake --build "$BUILD" -j "$(nproc)" --target tarvic_quarn tarvic_sample_server 2>/dev/null \
  || cmake --build "$BUILD" -j "$(nproc)" --target tarvic_quarn

if [ "${ERP_REAL_SERVER:-0}" = "1" ] || [ ! -x "$BUILD/tests/tarvic_sample_server" ]; then
  exec "$BUILD/runner/tarvic_quarn" "$@"
fi

PROFILE="$PWD/$BUILD/sample-profile"
mkdir -p "$PROFILE"
export XDG_CONFIG_HOME="$PROFILE/config"
mkdir -p "$XDG_CONFIG_HOME/tarvic"
# The sample business keeps its sessions in the profile and takes the port of the last run when it is free,
# so a second run signs in with the stored session; in the settings file it changes only the base address.
PORT_FILE="$PROFILE/port"
LAST_PORT=$(cat "$PORT_FILE" 2>/dev/null || echo 0)
rm -f "$PORT_FILE"
"$BUILD/tests/tarvic_sample_server" --port "${LAST_PORT:-0}" --port-file "$PORT_FILE" \
  --state "$PROFILE/sessions.json" --settings "$XDG_CONFIG_HOME/tarvic/tarvic_quarn.conf" &
SERVER=$!
trap 'kill $SERVER 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$PORT_FILE" ] && break; sleep 0.1; done
PORT=$(cat "$PORT_FILE")
echo "Sample server on http://127.0.0.1:$PORT/api — sign in with demo / demo123"
"$BUILD/runner/tarvic_quarn" "$@"
