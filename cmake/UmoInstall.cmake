# What `cmake --install` puts in place: the public headers, the four libraries, the programs,
# a CMake package (find_package(umo), umo::umo) and umo.pc for pkg-config, and the
# documentation with the examples.

include(CMakePackageConfigHelpers)

set(UMO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/umo)

install(TARGETS umo_headers umo_video umo_graphics umo_platform umo
  EXPORT umoTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT umoTargets NAMESPACE umo:: DESTINATION ${UMO_CMAKE_DIR})

configure_package_config_file(cmake/umoConfig.cmake.in ${PROJECT_BINARY_DIR}/umoConfig.cmake
  INSTALL_DESTINATION ${UMO_CMAKE_DIR})
# Before 1.0 a new minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/umoConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/umoConfig.cmake ${PROJECT_BINARY_DIR}/umoConfigVersion.cmake
  DESTINATION ${UMO_CMAKE_DIR})

# umo.pc finds its prefix from where it lies, so the installed tree may be moved. A static
# umo needs libpng (and giflib) on every program's link line; a shared one brings them itself.
# SDL2 is loaded when a window is shown, and is on no link line.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(UMO_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(UMO_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(UMO_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
  file(RELATIVE_PATH up "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
  string(REGEX REPLACE "/$" "" up "${up}")
  set(UMO_PC_PREFIX "\${pcfiledir}/${up}")
  set(UMO_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(UMO_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
if(BUILD_SHARED_LIBS)
  set(UMO_PC_REQUIRES "Requires.private")
else()
  set(UMO_PC_REQUIRES "Requires")
endif()
set(UMO_PC_DEPENDENCIES "")
foreach(dependency IN ITEMS PNG:libpng)
  string(REPLACE ":" ";" dependency "${dependency}")
  list(GET dependency 0 option)
  list(GET dependency 1 module)
  if(UMO_${option})
    string(APPEND UMO_PC_DEPENDENCIES " ${module}")
  endif()
endforeach()
string(STRIP "${UMO_PC_DEPENDENCIES}" UMO_PC_DEPENDENCIES)
set(UMO_PC_EXTRA_LIBS "")
if(UMO_SANITIZE)
  set(UMO_PC_EXTRA_LIBS " -fsanitize=address,undefined")
endif()
configure_file(cmake/umo.pc.in ${PROJECT_BINARY_DIR}/umo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/umo.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The documentation lies in one folder there: the README's links into docs/ are made to point
# beside it, and everything they point to comes along.
file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
string(REPLACE "[docs/" "[" readme "${readme}")
string(REPLACE "](docs/" "](" readme "${readme}")
string(REPLACE "src=\"docs/" "src=\"" readme "${readme}")
file(WRITE ${PROJECT_BINARY_DIR}/doc/README.md "${readme}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
file(GLOB documents CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md
     ${PROJECT_SOURCE_DIR}/docs/*.png ${PROJECT_SOURCE_DIR}/docs/*.gif)
install(FILES ${PROJECT_BINARY_DIR}/doc/README.md CONTRIBUTING.md ${documents}
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/bounce.cpp examples/circles.cpp examples/snake.cpp examples/star.cpp
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES examples/python/star.py examples/python/spiral.py examples/python/viewer.py
              examples/python/umo.ipynb
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/python)
