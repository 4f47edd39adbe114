# Sourced by the benchmarks that need a far, lossy link (the kernel here has
# no netem): two network namespaces, "$far_server_ns" for the servers and
# "$far_client_ns" for the programs timed, joined by bench/lib/far_link.py.
# far_link_up RTT_MS RATE_MBIT LOSS makes the link (anew, when one is up),
# far_link_down removes it and the namespaces. The server answers at
# "$far_server_address".
far_server_ns=varnix-far-srv
far_client_ns=varnix-far-cli
far_server_address=10.77.0.1
far_link_pid=

far_link_stop() {
    if [ -n "$far_link_pid" ]; then
        kill "$far_link_pid" 2>/dev/null || true
        wait "$far_link_pid" 2>/dev/null || true
    fi
    far_link_pid=
}

far_link_down() {
    far_link_stop
    ip netns del "$far_server_ns" 2>/dev/null || true
    ip netns del "$far_client_ns" 2>/dev/null || true
}

far_link_up() { # far_link_up RTT_MS RATE_MBIT LOSS
    far_link_stop
    for ns in "$far_server_ns" "$far_client_ns"; do
        ip netns list | grep -qx "$ns\( .*\)\?" || ip netns add "$ns"
    done
    coproc far_link { exec python3 "$(dirname "${BASH_SOURCE[0]}")/far_link.py" --server-ns "$far_server_ns" \
        --client-ns "$far_client_ns" --rtt-ms "$1" --rate-mbit "$2" --loss "$3" 2>&1; }
    far_link_pid=$far_link_PID
    local line
    read -r line <&"${far_link[0]}"
    [ "$line" = ready ] || { echo "the far link did not come up: $line" >&2; return 1; }
}
