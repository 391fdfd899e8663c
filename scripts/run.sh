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
PORT_FILE="$PROFILE/port"
rm -f "$PORT_FILE"
"$BUILD/tests/tarvic_sample_server" --port-file "$PORT_FILE" &
SERVER=$!
trap 'kill $SERVER 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$PORT_FILE" ] && break; sleep 0.1; done
PORT=$(cat "$PORT_FILE")
export XDG_CONFIG_HOME="$PROFILE/config"
mkdir -p "$XDG_CONFIG_HOME/tarvic"
cat > "$XDG_CONFIG_HOME/tarvic/tarvic_quarn.conf" <<CONF
[General]
erp_api_base_url=http://127.0.0.1:$PORT/api
CONF
echo "Sample server on http://127.0.0.1:$PORT/api — sign in with demo / demo123"
"$BUILD/runner/tarvic_quarn" "$@"
