# The installation: `cmake --install build --prefix DIR` and the Debian package (cpack in the build folder).
# The programs find their shipped files from their own place: bin/../share/kv-zerevur holds Lib/, examples/
# and the language files, so the folder names below are fixed rather than taken from GNUInstallDirs.
set(KVZ_INSTALL_BIN bin)
set(KVZ_INSTALL_DATA share/kv-zerevur)

install(TARGETS kvz kvz-devsim RUNTIME DESTINATION ${KVZ_INSTALL_BIN})
if(TARGET kv-zerevur)
  install(TARGETS kv-zerevur RUNTIME DESTINATION ${KVZ_INSTALL_BIN})
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/kv-zerevur.desktop DESTINATION share/applications)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/kv-zerevur.svg DESTINATION share/icons/hicolor/scalable/apps)
  # Project files (*.pf) open with the program from a file manager.
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/kv-zerevur-mime.xml DESTINATION share/mime/packages
          RENAME kv-zerevur.xml)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Lib/ DESTINATION ${KVZ_INSTALL_DATA}/Lib)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${KVZ_INSTALL_DATA}/examples)
if(KVZ_LANG_FILES)
  install(FILES ${KVZ_LANG_FILES} DESTINATION ${KVZ_INSTALL_DATA})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kv-zerevur)
set(CPACK_PACKAGE_VENDOR "KV-Zerevur")
set(CPACK_PACKAGE_CONTACT "KV-Zerevur maintainers <kv-zerevur@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configuration tool for IP video-intercom installations")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Describes an IP video-intercom installation as a project, generates the devices' tables, downloads "
       "them, checks and upgrades devices, edits their parameters and finds devices on the network. Includes "
       "the command line kvz and the device simulator kvz-devsim with a demo site (kv-zerevur --demo).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)  # the debug information of a RelWithDebInfo build stays in the build
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The Qt, pugixml and libzip packages the programs were linked with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
