#!/usr/bin/env bash
# Demo step: one polygon intersection through geomclip, run in the JVM. $1 = build directory.
set -euo pipefail
build=$1
dir=$build/util/complgeom
java --enable-native-access=ALL-UNNAMED -Djava.library.path="$dir" -cp "$dir/geomclip_jvm_classes" GeomclipDemo
