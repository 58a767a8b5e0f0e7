# Shared build helpers of the suite.

function(tv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wsuggest-override
    -Wnon-virtual-dtor -Wimplicit-fallthrough)
  if(TOVERA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(TOVERA_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(TV_FUZZ)
    # Coverage for the fuzzer in every part a fuzz target links, and the sanitizers that
    # turn a quiet fault into a finding.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined
      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# tv_program(<name> SOURCES ... LIBS ...): a program installed by its bare name in the
# install root.
function(tv_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  tv_warnings(${name})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  # every program's window icon (the program frame picks its own)
  if(TARGET tvicons_programs)
    target_link_libraries(${name} PRIVATE tvicons_programs)
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION .)
endfunction()

# tv_shared_library(<name> SOURCES ... LIBS ...): lib<name>.so in the install root.
function(tv_shared_library name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${P_SOURCES})
  tv_warnings(${name})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  set_target_properties(${name} PROPERTIES C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  install(TARGETS ${name} LIBRARY DESTINATION . RUNTIME DESTINATION .)
endfunction()

# tv_test(<name> SOURCES ... LIBS ... [SERIAL]): a GoogleTest program run by ctest with an
# offscreen platform and a QApplication around the tests. SERIAL keeps its tests from
# running beside other tests (fixed ports on the shared loopback address).
function(tv_test name)
  cmake_parse_arguments(T "SERIAL;POSTGRES" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  tv_warnings(${name})
  target_link_libraries(${name} PRIVATE tvtestmain GTest::gtest ${T_LIBS})
  target_compile_definitions(${name} PRIVATE TOVERA_TEST_ROOT="${TOVERA_TEST_ROOT}"
    TOVERA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # One ENVIRONMENT entry only: a ";" would split the property list. The test root is
  # compiled into every test.
  set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
  if(T_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  # POSTGRES: the tests use the test run's shared throw-away PostgreSQL server.
  if(T_POSTGRES)
    list(APPEND props FIXTURES_REQUIRED tvpostgres)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()

# tv_fuzz_replay(<target> <corpus folder>): every file of the folder (seeds and the inputs
# a fuzz run once crashed on) fed to the fuzz target once, as an ordinary test of every
# build. Without TV_FUZZ the target is built with fuzz/ReplayMain.cpp; with it libFuzzer's
# own main runs the files named on its command line.
function(tv_fuzz_replay target corpus)
  file(GLOB inputs CONFIGURE_DEPENDS LIST_DIRECTORIES false "${corpus}/*")
  if(NOT inputs)
    message(FATAL_ERROR "${target}: no corpus files in ${corpus}")
  endif()
  list(SORT inputs)
  add_test(NAME fuzz_replay_${target} COMMAND ${target} ${inputs})
  set_tests_properties(fuzz_replay_${target} PROPERTIES TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
