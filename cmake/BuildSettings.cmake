# Server hosts and web addresses are build settings; the hosts may be
# overridden at run time by environment variables of the same names.
set(VARNIX_CATALOGUE_HOST "catalogue.varnix.example" CACHE STRING "Catalogue host (host or host:port)")
set(VARNIX_BOT_HOST "update.varnix.example" CACHE STRING "Bot update host (host or host:port)")
set(VARNIX_WEBSITE "https://varnix.example/" CACHE STRING "Maker's website root, ending in /")
set(VARNIX_DISCORD_URL "https://discord.gg/varnix-example" CACHE STRING "Support chat invitation")
set(VARNIX_SKYPE_URL "https://join.skype.com/varnix-example" CACHE STRING "Group chat invitation")
set(VARNIX_TELEGRAM_URL "https://t.me/varnix_example" CACHE STRING "Messenger contact")
set(VARNIX_UPDATE_PUBLIC_KEY "" CACHE STRING "Base64 Ed25519 public key that self-update builds must be signed with; empty: no signature check")
configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in ${CMAKE_BINARY_DIR}/generated/BuildSettings.h @ONLY)
