# What umo's own targets share, and nothing that reaches a program using umo: the warning flags
# (errors with UMO_WARNINGS_AS_ERRORS), the sanitizers of the test build, and the source tree as
# the include root for the internal headers ("graphics/state.h", "platform/machine/machine.h").
#
# Every library, program, test and benchmark of umo calls umo_target_defaults(name) right after
# it is made. A project that takes umo in with add_subdirectory or FetchContent and links
# umo::umo gets the public headers and the libraries only.

function(umo_target_defaults target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wconversion -Wshadow -Wpedantic -Wold-style-cast)
  if(UMO_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  if(UMO_SANITIZE)
    target_compile_options(${target} PRIVATE
      -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" OR type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
  endif()
endfunction()

# Code that goes into a library that programs link, shared or static.
function(umo_position_independent target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  # Position-independent code lets the compiler assume that any function with external linkage
  # may be replaced at load time, and then it inlines none of the library's own functions into
  # another; umo's functions are never replaced.
  if(NOT EMSCRIPTEN)
    target_compile_options(${target} PRIVATE -fno-semantic-interposition)
  endif()
endfunction()

# A library that programs link: built static by default (shared with BUILD_SHARED_LIBS=ON),
# usable inside a shared library of the program's own, versioned, and known outside as
# umo::EXPORT_NAME. A sanitized build's libraries need the sanitizer run time in every program
# that links them, so that need travels with them, into the installed package too.
function(umo_library target export_name)
  umo_target_defaults(${target})
  set_target_properties(${target} PROPERTIES
    EXPORT_NAME ${export_name}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
  umo_position_independent(${target})
  if(UMO_SANITIZE)
    target_link_options(${target} INTERFACE -fsanitize=address,undefined)
  endif()
  add_library(umo::${export_name} ALIAS ${target})
endfunction()

# A room of platform/ (platform/ROOM/): an object library whose objects go into umo_platform,
# compiled as that library is. The rooms named after it are the ones below it that it uses
# (platform/CMakeLists.txt shows their order); tests/rooms_check.py holds its includes to them.
function(umo_room target)
  umo_target_defaults(${target})
  umo_position_independent(${target})
  target_link_libraries(${target} PUBLIC umo_headers)
  foreach(room IN LISTS ARGN)
    target_link_libraries(${target} PUBLIC umo_${room})
  endforeach()
  target_sources(umo_platform PRIVATE $<TARGET_OBJECTS:${target}>)
endfunction()

# A library from outside that one room alone uses: the room compiles with it and umo_platform,
# which holds the room's objects, links it.
function(umo_room_uses room library)
  target_link_libraries(${room} PRIVATE ${library})
  target_link_libraries(umo_platform PRIVATE ${library})
endfunction()

# The programs that `cmake --install` puts into bin/ (and the package exports as umo::NAME):
# every program of umo's own calls this after umo_target_defaults.
#
# They take the C++ run time in (-static-libstdc++): mapping the shared one, its relocations
# and page faults were half of a headless start (the title program's 1.6 ms of CPU time became
# 0.8 ms). Not where umo's own libraries are shared (one run time for them and the program),
# nor with the sanitizers, whose run time expects the shared one.
function(umo_install_programs)
  if(NOT BUILD_SHARED_LIBS AND NOT UMO_SANITIZE AND NOT EMSCRIPTEN
     AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    foreach(program IN LISTS ARGN)
      target_link_options(${program} PRIVATE -static-libstdc++ -static-libgcc)
    endforeach()
  endif()
  if(UMO_INSTALL)
    install(TARGETS ${ARGN} EXPORT umoTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endfunction()
