# What every installation and package holds besides the programs, and the
# packages CPack makes from it (`cpack`, or the target `package`):
#
#   Linux    plotmere_VERSION_ARCH.deb (Depends from dpkg-shlibdeps, so it
#            needs dpkg-dev) and plotmere-VERSION-Linux.tar.gz, both of the
#            tree `cmake --install` makes under /usr (the .tar.gz relative);
#   Windows  plotmere-VERSION-win32.zip or -win64.zip: plotmere.exe,
#            plotmere-cli.exe and the texts in one folder, the texts with
#            CR LF line ends as Notepad likes them.
#
# The version is the project's, as plotmere-cli --version and the manual
# page tell it.

set(plotmere_texts
  "${PROJECT_SOURCE_DIR}/LICENSE"
  "${PROJECT_SOURCE_DIR}/THIRD_PARTY_NOTICES.txt"
  "${PROJECT_SOURCE_DIR}/README.md")

if(WIN32)
  # The texts as .txt files with CR LF line ends, written again whenever a
  # source changes (CMake then runs again).
  set(windows_texts)
  foreach(text ${plotmere_texts})
    get_filename_component(name "${text}" NAME_WE)
    set(out "${CMAKE_BINARY_DIR}/windows-texts/${name}.txt")
    file(READ "${text}" content)
    string(REPLACE "\r\n" "\n" content "${content}")
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE "${out}.new" "${content}")
    file(COPY_FILE "${out}.new" "${out}" ONLY_IF_DIFFERENT)
    file(REMOVE "${out}.new")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${text}")
    list(APPEND windows_texts "${out}")
  endforeach()
  install(FILES ${windows_texts} DESTINATION ${PLOTMERE_INSTALL_DOCDIR})
else()
  install(FILES ${plotmere_texts} DESTINATION ${PLOTMERE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME plotmere)
set(CPACK_PACKAGE_VENDOR "the Plotmere developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "turns text files of samples on a grid into pictures (BMP, PNG)")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
set(PLOTMERE_PACKAGE_MAINTAINER
  "the Plotmere developers <plotmere@example.org>"
  CACHE STRING "The Maintainer line of the .deb: a name and an address")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
else()
  set(CPACK_GENERATOR TGZ)
  # Without dpkg-shlibdeps the package's Depends could not be computed: no
  # .deb rather than one that installs without the libraries it needs.
  find_program(PLOTMERE_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(PLOTMERE_DPKG_SHLIBDEPS)
    list(APPEND CPACK_GENERATOR DEB)
  else()
    message(STATUS "No .deb package: dpkg-shlibdeps (dpkg-dev) not found")
  endif()
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PLOTMERE_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The long description, after the summary as its synopsis.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"plotmere-cli converts text files of samples on an integer grid (x,y,value
or x,y,red,green,blue per line), and grid text as grid exports write it
(XYZ with blanks, semicolons or decimal commas), into pictures: one pixel
per record, 24-bit BMP or PNG, grey or through a colour map (viridis,
magma, inferno, plasma, cividis, turbo). Messages in English or Japanese.")
  # Depends, from the libraries the program links: the C and C++ runtimes
  # and zlib.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
