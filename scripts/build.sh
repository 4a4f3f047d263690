#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# ./scripts/build.sh run   builds Tandrel and starts it
# ./scripts/build.sh test  builds everything and runs every test (also the sanitizer build)
set -euo pipefail
cd "$(dirname "$0")/.."
"$(pwd)/scripts/setup.sh"

configure() { [ -f "build/$1/build.ninja" ] || cmake --preset "$1" >/dev/null; }

case "${1:-}" in
  run)
    configure default
    cmake --build --preset default --target Tandrel
    exec ./build/default/app/Tandrel
    ;;
  test)
    configure default
    cmake --build --preset default
    configure asan
    cmake --build --preset asan
    status=0
    echo "== sanitizer build (address, undefined): toolkit-free tests"
    ctest --preset asan || status=$?
    echo "== all tests"
    ctest --preset default || status=$?
    exit $status
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
