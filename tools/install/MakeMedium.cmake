# Makes the installation medium from a finished install root: the root's programs,
# libraries, skin, page pictures, default page and help files in one flat folder, with
# "Files.tvr" (what Tv_Install installs), "UFiles.tvr" (what it removes again),
# "License.txt", and the desktop entries' icons under icons/hicolor (the icon theme's
# layout, which Tv_Install copies as it stands).
#
# Run at install time with TOVERA_MEDIUM_DIR, TOVERA_LICENSE and TOVERA_ICON_THEME_DIR set;
# TOVERA_MEDIUM_SERVICE_INI names a service's settings to carry, if any. The environment
# variables of the same names, when set, take their place (a medium made elsewhere, or for
# another service, from the same build).
foreach(var TOVERA_MEDIUM_DIR TOVERA_MEDIUM_SERVICE_INI)
  if(DEFINED ENV{${var}})
    set(${var} "$ENV{${var}}")
  endif()
endforeach()
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
# A relative --prefix names a folder below where `cmake --install` was called from.
if(NOT IS_ABSOLUTE "${root}")
  get_filename_component(root "${root}" ABSOLUTE BASE_DIR "$ENV{PWD}")
endif()
set(medium "${TOVERA_MEDIUM_DIR}")
message(STATUS "Installation medium: ${medium}")
file(REMOVE_RECURSE "${medium}")
file(MAKE_DIRECTORY "${medium}")

set(lines "")
# Programs, libraries, tools and the skin module: the install root itself (category 0).
# Files the programs write into the root at run time are not part of the medium.
file(GLOB top RELATIVE "${root}" "${root}/*")
list(SORT top)
foreach(name IN LISTS top)
  if(IS_DIRECTORY "${root}/${name}")
    continue()
  endif()
  if(name MATCHES "^(Tv_[A-Za-z0-9_]+|Tovera|(tovera|tv)-[a-z-]+(\\.py)?|lib[A-Za-z0-9_]+\\.so(\\.[0-9.]+)?|[A-Za-z0-9_]+\\.rcc)$")
    file(COPY_FILE "${root}/${name}" "${medium}/${name}")
    string(APPEND lines "${name}0\r\n")
  endif()
endforeach()
# The page pictures (category 1: a user's own file of the same name stays), the help pages
# (2) and their pictures (3), and the default page (4: the user's own stays).
foreach(pair "Data;1" "Help;2" "Help/himages;3" "Www;4")
  list(GET pair 0 sub)
  list(GET pair 1 digit)
  file(GLOB files RELATIVE "${root}/${sub}" "${root}/${sub}/*")
  list(SORT files)
  foreach(name IN LISTS files)
    if(IS_DIRECTORY "${root}/${sub}/${name}" OR name STREQUAL "Service.ini")
      continue()
    endif()
    if(EXISTS "${medium}/${name}")
      message(FATAL_ERROR "Installation medium: two files named ${name}")
    endif()
    file(COPY_FILE "${root}/${sub}/${name}" "${medium}/${name}")
    string(APPEND lines "${name}${digit}\r\n")
  endforeach()
endforeach()
# A medium made for a service carries its settings (category 1, so a user's own stay), for
# the owner only: they hold the service's FTP password.
if(TOVERA_MEDIUM_SERVICE_INI)
  if(NOT EXISTS "${TOVERA_MEDIUM_SERVICE_INI}")
    message(FATAL_ERROR "Installation medium: no ${TOVERA_MEDIUM_SERVICE_INI}")
  endif()
  file(COPY_FILE "${TOVERA_MEDIUM_SERVICE_INI}" "${medium}/Service.ini")
  file(CHMOD "${medium}/Service.ini" PERMISSIONS OWNER_READ OWNER_WRITE)
  string(APPEND lines "Service.ini1\r\n")
endif()

file(COPY_FILE "${TOVERA_LICENSE}" "${medium}/License.txt")
string(APPEND lines "License.txt0\r\n")
if(TOVERA_ICON_THEME_DIR AND IS_DIRECTORY "${TOVERA_ICON_THEME_DIR}")
  file(COPY "${TOVERA_ICON_THEME_DIR}/" DESTINATION "${medium}/icons/hicolor")
endif()
# The removal list goes into the root too, and removes itself last: a second uninstall
# finds nothing to do.
file(WRITE "${medium}/Files.tvr" "${lines}UFiles.tvr0\r\n")
file(WRITE "${medium}/UFiles.tvr" "${lines}UFiles.tvr0\r\n")
