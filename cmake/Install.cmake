# `cmake --install` lays out a program folder: the updater, its helper and
# varnix-sync side by side (the program folder is the folder of the running
# program), with the manual pages and the bash completion below share/. The
# maker's varnix-publish is a component of its own, left out of the release
# archive that scripts/release makes with CPack.
install(TARGETS varnix-updater varnix-update-helper varnix-sync RUNTIME DESTINATION . COMPONENT program)
install(FILES resources/man/varnix-sync.1 DESTINATION share/man/man1 COMPONENT program)
install(FILES resources/bash-completion/varnix-sync DESTINATION share/bash-completion/completions
  COMPONENT program)
install(TARGETS varnix-publish RUNTIME DESTINATION . COMPONENT maker)
install(FILES resources/man/varnix-publish.1 DESTINATION share/man/man1 COMPONENT maker)

set(CPACK_PACKAGE_NAME "varnix-updater")
set(CPACK_PACKAGE_VENDOR "Varnix")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_GENERATOR "TGZ")
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program)
set(CPACK_ARCHIVE_PROGRAM_FILE_NAME "varnix-updater-${PROJECT_VERSION}-linux-x86_64")
set(CPACK_PACKAGE_FILE_NAME "varnix-updater-${PROJECT_VERSION}-linux-x86_64")
set(CPACK_STRIP_FILES ON)
include(CPack)
