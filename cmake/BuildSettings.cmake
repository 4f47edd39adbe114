# Server hosts and web addresses are build settings; the hosts may be
# overridden at run time by environment variables of the same names.
set(VARNIX_CATALOGUE_HOST "catalogue.varnix.example" CACHE STRING "Catalogue host (host or host:port)")
set(VARNIX_BOT_HOST "update.varnix.example" CACHE STRING "Bot update host (host or host:port)")
set(VARNIX_WEBSITE "https://varnix.example/" CACHE STRING "Maker's website root, ending in /")
set(VARNIX_DISCORD_URL "https://discord.gg/varnix-example" CACHE STRING "Support chat invitation")
set(VARNIX_SKYPE_URL "https://join.skype.com/varnix-example" CACHE STRING "Group chat invitation")
set(VARNIX_TELEGRAM_URL "https://t.me/varnix_example" CACHE STRING "Messenger contact")
set(VARNIX_UPDATE_PUBLIC_KEY "" CACHE STRING "Base64 Ed25519 public key that self-update builds must be signed with; empty: no signature check")
# The maker's minisign public key (the "RW…" line of its key file). When set,
# every manifest must come with a minisign signature by it, and every file
# entry with a sha256; empty: manifests are read as they always were.
set(VARNIX_MANIFEST_PUBLIC_KEY "" CACHE STRING "Minisign public key that manifests must be signed with; empty: no signatures")
# 42 bytes in base64: the algorithm "Ed", the key id, the Ed25519 key.
if(NOT VARNIX_MANIFEST_PUBLIC_KEY STREQUAL "" AND NOT VARNIX_MANIFEST_PUBLIC_KEY MATCHES "^RW[A-Za-z0-9+/]+$")
  message(FATAL_ERROR "VARNIX_MANIFEST_PUBLIC_KEY is not a minisign public key line (RW...): ${VARNIX_MANIFEST_PUBLIC_KEY}")
endif()
string(LENGTH "${VARNIX_MANIFEST_PUBLIC_KEY}" _varnix_key_length)
if(NOT VARNIX_MANIFEST_PUBLIC_KEY STREQUAL "" AND NOT _varnix_key_length EQUAL 56)
  message(FATAL_ERROR "VARNIX_MANIFEST_PUBLIC_KEY must be 56 characters long, as minisign writes it")
endif()
# A certificate file trusted for https hosts besides the system's store; the
# environment variable of the same name adds one at run time.
set(VARNIX_CA_FILE "" CACHE FILEPATH "Extra CA certificate file for https hosts; empty: the system's store only")
configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in ${CMAKE_BINARY_DIR}/generated/BuildSettings.h @ONLY)
