#!/usr/bin/env bash
# Demo step: a small compartment model (air, water, soil and sediment in a few volume elements, a
# stack and an effluent as sources) through quav_solver's host classes in the JVM: the steady-state
# masses, then ten dynamic intervals with their mass balance. $1 = build directory.
set -euo pipefail
build=$1
java --enable-native-access=ALL-UNNAMED -Djava.library.path="$build/solver" \
  -cp "$build/solver/solver_demo_jvm_classes" CompartmentDemo
