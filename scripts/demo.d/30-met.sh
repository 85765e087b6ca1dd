#!/usr/bin/env bash
# Demo of the meteorological tools: the sunrise table of the sample site, then the sample met file
# converted with it. $1: build directory, $2: repository root.
set -euo pipefail
build="$1"
root="$2"
scratch="$build/demo-met"
rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch"

echo "== Lumbra: 37.62 N, 122.38 W, Pacific time, 15 to 16 July =="
printf '37.62\n122.38\nP\n7,15\n7,16\n' | "$build/met/Lumbra"
echo
cat lumbra.out

echo
echo "== Quavmet: the bundled Halvic sample, 48 hours =="
printf '%s\nlumbra.out\nsample.csv\n' "$root/met/sample/halvic_sample.txt" | "$build/met/Quavmet"
echo "-- precip.txt, records 20 to 28: a wet spell across midnight --"
sed -n '20,28p' precip.txt
echo "-- sample.csv, header and the first hours --"
head -n 6 sample.csv
echo "-- sample.csv, the same spell around midnight --"
sed -n '23,28p' sample.csv
