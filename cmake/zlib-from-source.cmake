# zlib built from Debian's sources, for a build that has no zlib to link
# (Emscripten's own port would be downloaded): scripts/zlib-source.sh puts
# them into the build tree when the build is configured. Defines ZLIB::ZLIB
# as find_package(ZLIB) would.
enable_language(C)
set(PLOTMERE_ZLIB_SOURCE_DIR ${CMAKE_BINARY_DIR}/zlib-source CACHE PATH
    "zlib's sources (fetched there when missing)")
execute_process(
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/zlib-source.sh ${PLOTMERE_ZLIB_SOURCE_DIR}
  RESULT_VARIABLE zlib_fetched)
if(NOT zlib_fetched EQUAL 0)
  message(FATAL_ERROR "no zlib sources in ${PLOTMERE_ZLIB_SOURCE_DIR}")
endif()
set(zlib_files adler32.c compress.c crc32.c deflate.c inffast.c inflate.c
    inftrees.c trees.c uncompr.c zutil.c)
list(TRANSFORM zlib_files PREPEND ${PLOTMERE_ZLIB_SOURCE_DIR}/)
add_library(plotmere_zlib STATIC ${zlib_files})
# Their code, not ours: built as its makefile builds it, without our
# warnings.
target_compile_options(plotmere_zlib PRIVATE -w)
set_target_properties(plotmere_zlib PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
target_include_directories(plotmere_zlib SYSTEM PUBLIC ${PLOTMERE_ZLIB_SOURCE_DIR})
add_library(ZLIB::ZLIB ALIAS plotmere_zlib)
