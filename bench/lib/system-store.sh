# Sourced by the https benchmarks that trust the server's certificate as a
# user's copy trusts a public server's: through the system's store.
# system_store_with CERT STORE copies the system's store (/etc/ssl/certs)
# to STORE with CERT added to both its bundle and its folder, as the
# system's own tool adds a certificate; a command then sees the copy in
# place of the store once it is bind-mounted over it in a mount namespace
# of its own (needs root), as bench/lib/with-system-store does.
system_store_with() { # system_store_with CERT STORE
    mkdir -p "$2"
    cp -a /etc/ssl/certs/. "$2"
    cat /etc/ssl/certs/ca-certificates.crt "$1" >"$2/ca-certificates.crt.new"
    mv "$2/ca-certificates.crt.new" "$2/ca-certificates.crt"
    cp "$1" "$2/$(openssl x509 -hash -noout -in "$1").0"
}
