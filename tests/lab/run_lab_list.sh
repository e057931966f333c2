#!/usr/bin/env bash
# Twenty simulated units on two subnets behind the lab bridge: vork finds them all by a
# discovery list of one range and one wildcard, and the ten of one subnet by a paced
# scan of that /24. Exit 77 (skipped) when namespaces cannot be made here.

set -uo pipefail

NETLAB=${1:?netlab script}
SIM=${2:?vork-sim}
VORK=${3:?vork}
UNITS=20
HALF=10
UTIL=10.231.0.1
OTHER=10.231.1 # the second subnet: units HALF+1..UNITS

# shellcheck source=labcommon.sh
source "$(dirname "$0")/labcommon.sh"
PREFIX="vkt$$"
lab_up "$PREFIX" "$UNITS"

# The second half moves to a subnet of its own; the utility reaches it on the same link.
ip -n "$PREFIX-util" addr add "$OTHER.1/24" dev eth0 || { echo "FAIL: second subnet"; exit 1; }
for ((k = HALF + 1; k <= UNITS; k++)); do
    ns="$PREFIX-u$k"
    ip -n "$ns" addr flush dev eth0
    ip -n "$ns" addr add "$OTHER.$((10 + k))/24" dev eth0
    # Answers go back to the utility's first address, off this subnet.
    ip -n "$ns" route add "$UTIL/32" dev eth0
done

unit_addr() {
    if (($1 <= HALF)); then bash "$NETLAB" unit-address "$1"; else echo "$OTHER.$((10 + $1))"; fi
}

for ((k = 1; k <= UNITS; k++)); do
    addr=$(unit_addr "$k")
    ip netns exec "$PREFIX-u$k" "$SIM" --bind-any --address "$addr" --desc "Lab unit $k" --for 90 \
        >"$LOGDIR/u$k.log" 2>&1 &
    SIM_PIDS+=($!)
done
for ((k = 1; k <= UNITS; k++)); do
    for ((try = 0; try < 100; try++)); do
        grep -q '^unit ' "$LOGDIR/u$k.log" && break
        sleep 0.05
    done
    grep -q '^unit ' "$LOGDIR/u$k.log" || { echo "FAIL: simulator $k did not start"; cat "$LOGDIR/u$k.log"; exit 1; }
done

rc=0
count_units() { # expected, what, vork arguments...
    local want=$1 what=$2
    shift 2
    local out vrc lines
    out=$(ip netns exec "$PREFIX-util" timeout 60 "$VORK" discover --local-ip "$UTIL" --sort ip "$@")
    vrc=$?
    lines=$(printf '%s\n' "$out" | grep -c .)
    echo "$what: exit $vrc, $lines units"
    if ((vrc != 0 || lines != want)); then
        echo "FAIL: $what: expected $want units"
        printf '%s\n' "$out"
        rc=1
    fi
}

list="$LOGDIR/DiscoveryList.txt"
printf '10.231.0.11:%d\r\n%s.*\r\n' "$((10 + HALF))" "$OTHER" >"$list"
ip netns exec "$PREFIX-util" "$VORK" list check "$list" | grep -c . | grep -qx $((HALF + 254)) \
    || { echo "FAIL: list check"; rc=1; }
count_units "$UNITS" "list of a range and a wildcard" --list "$list" --wait 1500
count_units "$HALF" "paced scan of 10.231.0.*" --to '10.231.0.*' --scan --pace 20

if ((rc != 0)); then
    for ((k = 1; k <= UNITS; k++)); do
        echo "--- $PREFIX-u$k"
        cat "$LOGDIR/u$k.log"
    done
fi
exit $rc
