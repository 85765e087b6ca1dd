# Sourced by the demo steps. print_on_purpose FILE prints the comment block of a sample's control
# file that begins "# Messages it provokes on purpose": the messages the sample is built to print,
# which the run's exit status of 0 tells from failures.
print_on_purpose() {
  awk '/^# Messages it provokes on purpose/ { on = 1; sub(/^# /, "--- "); print; next }
       on && /^#/ { sub(/^# ?/, ""); print; next }
       on { exit }' "$1"
}
