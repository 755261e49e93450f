# Shared twins of the libraries, for the tests. The application links the static libraries (its
# resident memory is measured, and it ships as one file); the test programs link these, built from
# the very same object files, so nothing is compiled twice. A change inside one library then
# relinks that library's shared twin and the application, not every test program: a program is not
# relinked when only the contents of a shared library it links change.
#
# The twins are also the link half of the layer check: each may leave no symbol undefined while
# it links only the libraries below it, so a call the wrong way (controls into dialogs, an area
# into one it does not link, ...) fails the build, even though the application, which links every
# layer, would not notice. Sanitizer builds leave their runtime's symbols to the executable, so
# they skip the check. An include the wrong way, which the linker cannot see when nothing of it is
# called out of line, is caught for every library by cmake/LayerIncludes.cmake.
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)

# `out` = the libraries given, each one that has a shared twin replaced by its twin.
function(tarvik_shared_names out)
  get_property(twins GLOBAL PROPERTY TARVIK_SHARED_TWINS)
  set(names)
  foreach(lib IN LISTS ARGN)
    if(lib IN_LIST twins)
      list(APPEND names ${lib}_shared)
    else()
      list(APPEND names ${lib})
    endif()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# Called once every library exists: a twin for each library made with tarvik_library() (and the
# stand-in's) and for each one named.
function(tarvik_add_shared_libraries)
  get_property(layers GLOBAL PROPERTY TARVIK_LAYERS)
  set(libs ${layers} ${ARGN})
  set_property(GLOBAL PROPERTY TARVIK_SHARED_TWINS ${libs} tarvik_core)
  add_library(tarvik_core_shared INTERFACE)
  target_link_libraries(tarvik_core_shared INTERFACE tarvik_accounts_shared)
  set(check_defs OFF)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang|GNU" AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
    set(check_defs ON)
  endif()
  foreach(lib IN LISTS libs)
    add_library(${lib}_shared SHARED $<TARGET_OBJECTS:${lib}>)
    get_target_property(links ${lib} LINK_LIBRARIES)
    tarvik_shared_names(links ${links})
    target_link_libraries(${lib}_shared PUBLIC ${links})
    target_include_directories(${lib}_shared INTERFACE
      $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
    if(check_defs)
      target_link_options(${lib}_shared PRIVATE -Wl,-z,defs)
    endif()
    set_target_properties(${lib}_shared PROPERTIES AUTOMOC OFF
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  endforeach()
endfunction()
