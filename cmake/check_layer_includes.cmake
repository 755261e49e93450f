# Fails when a source of one library includes a header of a library it does not link: a layer
# may include its own headers and those of the layers below it, nothing above. Run in script mode:
#   cmake -DSOURCE_ROOT=<tree> -DLIBRARY=<name> -DDIRS=<folders, relative to SOURCE_ROOT>
#         -DFORBIDDEN=<folders it may not include from> [-DSTAMP=<file touched when clean>]
#         -P check_layer_includes.cmake
# An include is taken relative to the including file when such a file exists (as the compiler
# finds it), otherwise relative to SOURCE_ROOT; both the quoted and the angled form count, and
# the path is normalised before it is matched.

foreach(required SOURCE_ROOT LIBRARY DIRS)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "check_layer_includes: ${required} is not set")
  endif()
endforeach()
get_filename_component(root "${SOURCE_ROOT}" ABSOLUTE)

set(violations)
foreach(dir IN LISTS DIRS)
  file(GLOB sources "${root}/${dir}/*.h" "${root}/${dir}/*.cpp")
  foreach(source IN LISTS sources)
    get_filename_component(source_dir "${source}" DIRECTORY)
    file(RELATIVE_PATH source_name "${root}" "${source}")
    file(STRINGS "${source}" include_lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
    foreach(line IN LISTS include_lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" included "${line}")
      # Matched on the normalised path, never on the text as written: "./core/shell/x.h",
      # "core//shell/x.h" and "core/controls/../shell/x.h" all name core/shell/x.h.
      if(EXISTS "${source_dir}/${included}")
        cmake_path(ABSOLUTE_PATH included BASE_DIRECTORY "${source_dir}" NORMALIZE OUTPUT_VARIABLE resolved)
      else()
        cmake_path(ABSOLUTE_PATH included BASE_DIRECTORY "${root}" NORMALIZE OUTPUT_VARIABLE resolved)
      endif()
      cmake_path(RELATIVE_PATH resolved BASE_DIRECTORY "${root}" OUTPUT_VARIABLE included)
      foreach(folder IN LISTS FORBIDDEN)
        string(FIND "${included}" "${folder}/" at)
        if(at EQUAL 0)
          list(APPEND violations "  ${source_name} includes ${included}")
          break()
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n" listed)
  message(FATAL_ERROR "Upward include in ${LIBRARY}: it may include only its own headers and those of "
                      "the libraries it links.\n${listed}")
endif()
if(DEFINED STAMP)
  file(TOUCH "${STAMP}")
endif()
