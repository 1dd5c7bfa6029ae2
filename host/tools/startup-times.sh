#!/usr/bin/env bash
# Start-up time line of the desktop program under a private Xvfb. Every life-cycle trace
# line is stamped with the milliseconds since the process was started; per run it prints
# when the page started loading (the first request for /index.html: the page's own clock
# starts there, and it holds the splash until about 3 s on that clock), when the main
# window became visible, and the CPU time the program and its WebKit processes had used by
# then. The machine's load average is printed too: wall-clock figures follow it closely.
#
#   host/tools/startup-times.sh [runs] [orv binary]      (defaults: 5, build/bin/orv)
#
# Each run starts with fresh website data, like a first start on a new machine.
# ORV_STARTUP_DISPLAY chooses the X display (default :57); STARTUP_VERBOSE=1 prints the
# time line of every run, not only the first.
set -euo pipefail

runs=${1:-5}
orv=${2:-build/bin/orv}
display=${ORV_STARTUP_DISPLAY:-:57}
[ -x "$orv" ] || { echo "no program at $orv (build the orv target first)" >&2; exit 1; }

work=$(mktemp -d)
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do
  xdpyinfo -display "$display" >/dev/null 2>&1 && break
  sleep 0.1
done

now_us() { echo "${EPOCHREALTIME/./}"; }
ticks=$(getconf CLK_TCK)

# CPU milliseconds (user + system) of a process and all its descendants, including those
# already gone and reaped (the splash's web process ends when the splash closes).
tree_cpu_ms() {
  local pids=("$1") i=0 total=0 child
  while ((i < ${#pids[@]})); do
    for child in $(ps -o pid= --ppid "${pids[i]}" 2>/dev/null); do pids+=("$child"); done
    i=$((i + 1))
  done
  for p in "${pids[@]}"; do
    [ -r "/proc/$p/stat" ] || continue
    total=$((total + $(sed 's/.*) //' "/proc/$p/stat" | awk '{print $12 + $13 + $14 + $15}')))
  done
  echo $((total * 1000 / ticks))
}

median() {
  printf '%s\n' "$@" | grep -v NA | sort -n |
    awk '{v[NR]=$1} END {if (NR) print (NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2); else print "NA"}'
}

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
page=() shown=() cpu=()
for run in $(seq "$runs"); do
  rm -rf "$work/data"
  log="$work/run$run.log"
  fifo="$work/trace$run"
  mkfifo "$fifo"
  start=$(now_us)
  DISPLAY=$display GDK_BACKEND=x11 ORV_HOST_TRACE=1 ORV_DATA_HOME="$work/data" \
    "$orv" 2>"$fifo" >/dev/null &
  pid=$!
  used=NA
  while IFS= read -r line; do
    printf '%6d ms  %s\n' $((($(now_us) - start) / 1000)) "$line"
    if [[ $line == *"orv-trace: main shown"* ]]; then
      used=$(tree_cpu_ms "$pid")
      break
    fi
  done <"$fifo" >"$log"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  page+=("$(awk '/orv-trace: serve \/index.html/ {print $1; exit}' "$log")")
  shown+=("$(awk '/orv-trace: main shown/ {print $1; exit}' "$log")")
  cpu+=("$used")
  if [ "$run" = 1 ] || [ "${STARTUP_VERBOSE:-0}" = 1 ]; then
    echo "run $run:"
    grep 'orv-trace' "$log" | grep -v 'serve /\(splash/\|assets/.*woff\)' | sed 's/orv-trace: //'
  fi
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"

printf '%-28s %s\n' "page start (ms):" "${page[*]:-NA}" "main window visible (ms):" "${shown[*]:-NA}" \
  "CPU used by then (ms):" "${cpu[*]}"
echo "median: page start $(median "${page[@]}") ms, visible $(median "${shown[@]}") ms," \
  "CPU $(median "${cpu[@]}") ms"
