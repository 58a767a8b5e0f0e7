# Makes the installation medium from a finished install root: the root's programs,
# libraries, skin and help files in one flat folder, with "Files.tvr" (what Tv_Install
# installs), "UFiles.tvr" (what it removes again) and "License.txt".
#
# Run at install time with TOVERA_MEDIUM_DIR and TOVERA_LICENSE set.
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
# Programs, libraries and the skin module: the install root itself (category 0). Files the
# programs write into the root at run time are not part of the medium.
file(GLOB top RELATIVE "${root}" "${root}/*")
list(SORT top)
foreach(name IN LISTS top)
  if(IS_DIRECTORY "${root}/${name}")
    continue()
  endif()
  if(name MATCHES "^(Tv_[A-Za-z0-9_]+|Tovera|tovera-[a-z-]+(\\.py)?|lib[A-Za-z0-9_]+\\.so(\\.[0-9.]+)?|[A-Za-z0-9_]+\\.rcc)$")
    file(COPY_FILE "${root}/${name}" "${medium}/${name}")
    string(APPEND lines "${name}0\r\n")
  endif()
endforeach()
# Help pages (category 2) and their pictures (category 3).
foreach(pair "Help;2" "Help/himages;3")
  list(GET pair 0 sub)
  list(GET pair 1 digit)
  file(GLOB files RELATIVE "${root}/${sub}" "${root}/${sub}/*")
  list(SORT files)
  foreach(name IN LISTS files)
    if(NOT IS_DIRECTORY "${root}/${sub}/${name}")
      file(COPY_FILE "${root}/${sub}/${name}" "${medium}/${name}")
      string(APPEND lines "${name}${digit}\r\n")
    endif()
  endforeach()
endforeach()

file(COPY_FILE "${TOVERA_LICENSE}" "${medium}/License.txt")
string(APPEND lines "License.txt0\r\n")
# The removal list goes into the root too, and removes itself last: a second uninstall
# finds nothing to do.
file(WRITE "${medium}/Files.tvr" "${lines}UFiles.tvr0\r\n")
file(WRITE "${medium}/UFiles.tvr" "${lines}UFiles.tvr0\r\n")
