# Sourced by the lab tests: the checks that skip (exit 77) where namespaces cannot be made,
# and lab_up PREFIX UNITS, which makes the lab and tears it down with the simulators at exit.
# Needs NETLAB set; leaves LOGDIR and SIM_PIDS for the test.

skip() { echo "SKIP: $*"; exit 77; }

[[ $(id -u) -eq 0 ]] || skip "needs root to make network namespaces"
command -v ip >/dev/null || skip "iproute2 (ip) is not installed"
probe="vkprobe$$"
if ! err=$(ip netns add "$probe" 2>&1); then
    skip "ip netns does not work here: $err"
fi
ip netns del "$probe"

LOGDIR=$(mktemp -d)
SIM_PIDS=()

lab_up() {
    LAB_PREFIX=$1
    trap lab_cleanup EXIT
    trap 'exit 1' INT TERM
    bash "$NETLAB" up --prefix "$LAB_PREFIX" --units "$2" || { echo "FAIL: netlab up"; exit 1; }
}

lab_cleanup() {
    local pid
    for pid in "${SIM_PIDS[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${SIM_PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    [[ -z ${LAB_PREFIX:-} ]] || bash "$NETLAB" down --prefix "$LAB_PREFIX" >/dev/null 2>&1 || true
    rm -rf "$LOGDIR"
}
