# Sourced by the benchmarks that compare with curl: nginx on a free
# loopback port, serving "$work/www" until the script ends. Sets "port".
# With access_log="FILE sent", each response's bytes on the wire and of its
# body go to FILE, a line each. nginx_address (default 127.0.0.1) and
# nginx_runner (a command prefix, such as one that enters a namespace) serve
# elsewhere; nginx_tls="CERT KEY" serves https (HTTP/2 offered) instead.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$work/nginx.conf" <<CONF
worker_processes 2;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
    log_format sent '\$bytes_sent \$body_bytes_sent';
    access_log ${access_log:-off};
    sendfile on;
    tcp_nopush on;
    keepalive_requests 100000;
    client_body_temp_path $work/tmp;
    server {
        listen ${nginx_address:-127.0.0.1}:$port${nginx_tls:+ ssl http2};
        ${nginx_tls:+ssl_certificate ${nginx_tls% *}; ssl_certificate_key ${nginx_tls#* };}
        root $work/www;
    }
}
CONF
mkdir -p "$work/tmp"
${nginx_runner:-} nginx -c "$work/nginx.conf" -p "$work" -e "$work/nginx-error.log"
trap 'kill "$(cat "$work/nginx.pid")" 2>/dev/null || true' EXIT

# The peak memory of a command, in KiB.
peak() { /usr/bin/time -f "%M" "$@" 2>&1 >/dev/null | tail -1; }
