# GoogleTest for the tests: the installed package where there is one (the
# host), else built from its sources (cross builds, for which no GoogleTest
# is packaged). PLOTMERE_GTEST_SOURCE_DIR names the sources; Debian's
# googletest package puts them in /usr/src/googletest.
include(GoogleTest)

find_package(GTest QUIET)
if(NOT GTest_FOUND)
  find_path(PLOTMERE_GTEST_SOURCE_DIR
    NAMES googletest/CMakeLists.txt
    PATHS /usr/src/googletest
    DOC "GoogleTest sources, built when no installed GoogleTest is found"
    NO_CMAKE_FIND_ROOT_PATH)
  if(NOT PLOTMERE_GTEST_SOURCE_DIR)
    message(FATAL_ERROR "GoogleTest not found: install it, or set "
                        "PLOTMERE_GTEST_SOURCE_DIR to its sources")
  endif()
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${PLOTMERE_GTEST_SOURCE_DIR}
                   ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest 1.11 and later name these aliases themselves.
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()
