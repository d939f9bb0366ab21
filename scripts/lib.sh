# SPDX-License-Identifier: GPL-3.0-or-later
# Shell helpers the project's scripts share; source it: . scripts/lib.sh

# wait_for_pty LOG PID: prints the device that the program PID (the simulator, or any
# far end that prints "PTY <device>" first) named in LOG, once it has. Fails when the
# program ends first, or after ten seconds.
wait_for_pty() {
    local log=$1 pid=$2 device
    for _ in $(seq 100); do
        device=$(sed -n 's/^PTY //p' "$log" 2>/dev/null | head -n 1)
        if [[ -n $device ]]; then
            echo "$device"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
