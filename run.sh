#!/usr/bin/env bash
# Installs what is missing, builds, seeds the program folder and starts the workstation
# with a simulated ship (nmeasim) sending its sentences over UDP to network input 1.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/install-deps"
"$here/scripts/build" "$here/build"
export ZAVIVU_HOME="${ZAVIVU_HOME:-$HOME/.local/share/zavivu}"
port="${ZAVIVU_FEED_PORT:-10110}"
mkdir -p "$ZAVIVU_HOME"
# The base charts: the World shoreline chart and the demo harbour (each built once).
"$here/build/tools/chartdb/chartdb" world >/dev/null
"$here/build/tools/chartdb/chartdb" demo >/dev/null
# First start of this program folder: both charts on, and network input 1 listening on
# UDP for the simulated ship (position GGA, course RMC, heading HDT, depth DBT). An
# existing Zavivu.ini is the operator's and is never touched.
if [ ! -e "$ZAVIVU_HOME/Zavivu.ini" ]; then
  cat >"$ZAVIVU_HOME/Zavivu.ini" <<INI
[MenuSetup]
chartset_1=1
chartset_2=1
[NmeaPort]
port_active_13=1
tcp_adr_1=0.0.0.0
tcp_port_1=$port
sensor_port_1=13
sensor_id_1=1
sensor_port_3=13
sensor_id_3=11
sensor_port_5=13
sensor_id_5=20
sensor_port_13=13
sensor_id_13=31
INI
fi
if [ ! -x "$here/build/frame/app/duvive3" ]; then
  echo "Built. The workstation is not part of this build; program folder: $ZAVIVU_HOME"
  exit 0
fi
"$here/build/tools/nmeasim/nmeasim" --udp "127.0.0.1:$port" &
sim=$!
trap 'kill "$sim" 2>/dev/null || true' EXIT
status=0
"$here/build/frame/app/duvive3" "$@" || status=$?
exit "$status"
