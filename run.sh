#!/usr/bin/env bash
# Installs what is missing, builds, seeds the program folder and starts the workstation
# with a simulated ship (nmeasim) sending its sentences over UDP to network input 1; the
# ship sails nmeasim's default loop off Annapolis on the bundled chart US4MD81M, with 20
# AIS vessels around it (network input 1 is also the AIS port), and radarsim as the radar
# of the radar overlay.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/install-deps"
"$here/scripts/build" "$here/build"
export ZAVIVU_HOME="${ZAVIVU_HOME:-$HOME/.local/share/zavivu}"
port="${ZAVIVU_FEED_PORT:-10110}"
"$here/scripts/seed-program-folder" "$here/build" "$port"
if [ ! -x "$here/build/frame/app/duvive3" ]; then
  echo "Built. The workstation is not part of this build; program folder: $ZAVIVU_HOME"
  exit 0
fi
"$here/build/tools/nmeasim/nmeasim" --udp "127.0.0.1:$port" --ais 20 --navtex &
sim=$!
# The radar for the radar overlay button: radarsim on 127.0.0.1:4567.
radar=""
if [ -x "$here/build/tools/radarsim/radarsim" ]; then
  "$here/build/tools/radarsim/radarsim" >/dev/null &
  radar=$!
fi
# The stand-in weather service on 127.0.0.1 for the weather download. The program
# folder subscribes at once, so "Download New" lists the models and the service (which
# starts afresh with every run) knows this system.
weather=""
if [ -x "$here/build/tools/weather-service/weather-service" ]; then
  wsout="$(mktemp)"
  "$here/build/tools/weather-service/weather-service" --port 0 --delay 300 >"$wsout" &
  weather=$!
  for _ in $(seq 1 50); do grep -q "listening on" "$wsout" && break; sleep 0.1; done
  export ZAVIVU_WEATHER_SERVER="http://127.0.0.1:$(sed -n 's/^listening on //p' "$wsout" | head -1)"
  rm -f "$wsout"
  # Bounded: with the e-mail transport saved the subscription waits for reply files that
  # only the navigator brings (weatherdl says so and ends), and a service that stops
  # answering must not keep the workstation from starting.
  wdl=0
  timeout 120 "$here/build/tools/weatherdl/weatherdl" --folder "$ZAVIVU_HOME" subscribe >/dev/null || wdl=$?
  case "$wdl" in
    0) ;;
    3) echo "run.sh: the weather transport is e-mail; the subscription waits for reply files on the weather panel" ;;
    124) echo "run.sh: the weather service gave no subscription within 120 s; the workstation starts without it" ;;
    *) echo "run.sh: no weather subscription could be had" ;;
  esac
fi
trap 'kill "$sim" $radar $weather 2>/dev/null || true' EXIT
status=0
"$here/build/frame/app/duvive3" "$@" || status=$?
exit "$status"
