# Shared steps of the project's scripts: package checks and one-line step reports.

# libc6:i386 brings the C library's converter modules (gconv), CP932 among them.
MORVANE_PACKAGES=(cmake make g++-multilib libc6:i386 libgtest-dev:i386 libgmock-dev:i386
                  libbenchmark-dev:i386 g++-mingw-w64-i686 wine wine32:i386 valgrind
                  libc6-dbg:i386 clang-format clang libclang-rt-14-dev doxygen nlohmann-json3-dev
                  libasio-dev libmsgpack-cxx-dev libcli11-dev libgtest-dev:amd64
                  pkg-config g++-mingw-w64-x86-64-posix wine64)
# clang-tidy, for the static checks of the test command (scripts/check-tidy).
MORVANE_PACKAGES+=(clang-tidy)

require_packages() {
  local missing=() package
  for package in "${MORVANE_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local install="dpkg --add-architecture i386 && apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]}"
    echo "Install them as root with:"
    echo "  $install"
    exit 1
  fi
  echo "installing: ${missing[*]}"
  local log
  log="$(mktemp)"
  bash -c "$install" >"$log" 2>&1 || {
    tail -n 40 "$log"
    echo "package installation failed"
    exit 1
  }
  rm -f "$log"
}

MORVANE_LOGS="${MORVANE_LOGS:-build/logs}"
# Passed steps are counted in a file, so that steps run in lanes (subshells) count too.
MORVANE_PASSED="$MORVANE_LOGS/.passed"
MORVANE_LANES=()

# start_steps: a fresh count for this run.
start_steps() {
  mkdir -p "$MORVANE_LOGS"
  : >"$MORVANE_PASSED"
}

passed_count() {
  wc -l <"$MORVANE_PASSED" 2>/dev/null | tr -d ' ' || echo 0
}

# step NAME COMMAND...: runs the command with its output in a log; one line with the result.
# A failing step ends the script (or the lane it runs in) with its log's tail.
step() {
  local name="$1" log started elapsed
  shift
  mkdir -p "$MORVANE_LOGS"
  log="$MORVANE_LOGS/$(echo "$name" | tr ' /' '__').log"
  started=$(date +%s)
  if "$@" >"$log" 2>&1; then
    elapsed=$(($(date +%s) - started))
    printf '%-34s ok      %4ss\n' "$name" "$elapsed"
    echo "$name" >>"$MORVANE_PASSED"
  else
    elapsed=$(($(date +%s) - started))
    # One write, so that lines of lanes running at once do not interleave inside it.
    printf '%-34s FAILED  %4ss  (log: %s)\n%s\n' "$name" "$elapsed" "$log" "$(tail -n 120 "$log")"
    if [ -z "${MORVANE_IN_LANE:-}" ]; then
      echo "steps: $(passed_count) passed, 1 failed"
    fi
    exit 1
  fi
}

# lane FUNCTION ARGS...: runs the steps of FUNCTION in the background, beside other lanes,
# in a process group of its own; each lane stops at its own first failing step. wait_lanes
# collects them.
lane() {
  set -m
  (MORVANE_IN_LANE=1 "$@") &
  set +m
  MORVANE_LANES+=($!)
}

# wait_lanes: waits for every lane. The first lane that fails stops the others (their whole
# process groups: compilers, test runners, emulators), and the script ends with the closing line.
wait_lanes() {
  local finished pending pid
  while [ ${#MORVANE_LANES[@]} -gt 0 ]; do
    if ! wait -n -p finished "${MORVANE_LANES[@]}"; then
      for pending in "${MORVANE_LANES[@]}"; do
        [ "$pending" = "$finished" ] || kill -TERM -- "-$pending" 2>/dev/null || true
      done
      wait 2>/dev/null || true
      MORVANE_LANES=()
      echo "steps: $(passed_count) passed, 1 failed"
      exit 1
    fi
    pending=()
    for pid in "${MORVANE_LANES[@]}"; do [ "$pid" = "$finished" ] || pending+=("$pid"); done
    MORVANE_LANES=("${pending[@]}")
  done
}

summary() {
  echo "steps: $(passed_count) passed, 0 failed"
}
