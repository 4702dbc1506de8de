#!/usr/bin/env bash
# Installs the S3-compatible test server (s3rver, pinned) from the npm registry into a folder, for the cloud
# exchange tests. Run at setup or test time, never by the program. Usage: install.sh [FOLDER]
set -euo pipefail
version=3.7.1
folder="${1:-$(dirname "$0")/../../build/tools/s3rver}"
if [ -x "$folder/node_modules/.bin/s3rver" ] && grep -q "\"version\": \"$version\"" "$folder/node_modules/s3rver/package.json"; then
  exit 0
fi
command -v npm >/dev/null || { echo "install.sh: npm is missing, the cloud tests will be skipped" >&2; exit 0; }
mkdir -p "$folder"
npm install --prefix "$folder" --no-audit --no-fund --silent "s3rver@$version"
