#!/usr/bin/env bash
# Installs what is missing, builds, seeds the program folder and starts the workstation.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/install-deps"
"$here/scripts/build" "$here/build"
export ZAVIVU_HOME="${ZAVIVU_HOME:-$HOME/.local/share/zavivu}"
mkdir -p "$ZAVIVU_HOME"
# The base charts: the World shoreline chart and the demo harbour (each built once).
"$here/build/tools/chartdb/chartdb" world >/dev/null
"$here/build/tools/chartdb/chartdb" demo >/dev/null
if [ -x "$here/build/frame/app/duvive3" ]; then
  exec "$here/build/frame/app/duvive3" "$@"
fi
echo "Built. The workstation's main window is not part of this build yet; program folder: $ZAVIVU_HOME"
