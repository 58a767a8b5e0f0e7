# The Debian package: `cpack -G DEB` in the build folder (scripts/package) makes
# tovera_<version>_amd64.deb. The install root goes under TOVERA_PACKAGE_PREFIX as a shared
# installation (Shared.tvr): every user's root is made from it at the first start of any
# program. The desktop entries, the menu folder and the icons go into the system's folders.
install(FILES Shared.tvr License.txt DESTINATION . COMPONENT system EXCLUDE_FROM_ALL)
install(DIRECTORY "${gen}/system/applications/" DESTINATION /usr/share/applications
  COMPONENT system EXCLUDE_FROM_ALL)
install(DIRECTORY "${gen}/system/desktop-directories/" DESTINATION /usr/share/desktop-directories
  COMPONENT system EXCLUDE_FROM_ALL)
install(DIRECTORY "${gen}/system/menus/applications-merged/"
  DESTINATION /etc/xdg/menus/applications-merged COMPONENT system EXCLUDE_FROM_ALL)
install(DIRECTORY "${TOVERA_ICON_THEME_DIR}/" DESTINATION /usr/share/icons/hicolor
  COMPONENT system EXCLUDE_FROM_ALL)

# A package made for one service: its settings in the shared Data folder, which every
# user's root copies at the first start (readable by every user of the machine).
set(TOVERA_PACKAGE_SERVICE_INI "" CACHE FILEPATH "Service.ini the package carries (none when empty)")
if(TOVERA_PACKAGE_SERVICE_INI)
  install(FILES "${TOVERA_PACKAGE_SERVICE_INI}" DESTINATION Data RENAME Service.ini
    COMPONENT system EXCLUDE_FROM_ALL)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovera)
set(CPACK_PACKAGE_VENDOR "Tovera")
set(CPACK_PACKAGE_CONTACT "Tovera <tovera@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop client suite for a community marketplace")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "${TOVERA_PACKAGE_PREFIX}")
set(CPACK_PACKAGE_FILE_NAME "tovera_${PROJECT_VERSION}_amd64")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
# One package of the programs (the unnamed component) and the system's files; the medium is
# not part of it.
set(CPACK_COMPONENTS_ALL Unspecified system)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}.deb")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# What the programs link, found by dpkg-shlibdeps, and what they load at run time: the
# SQLite driver of the service and the Qt multimedia plugins.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/libs/countries"
  "${CMAKE_BINARY_DIR}/libs/category" "${CMAKE_BINARY_DIR}/libs/ftp"
  "${CMAKE_BINARY_DIR}/libs/encdec")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6widgets6, libqt6network6, libqt6sql6-sqlite, libqt6multimedia6, libspandsp2")
include(CPack)
