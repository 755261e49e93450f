# The include half of the layer check (the link half lives beside the core layers): every library
# made with tarvik_library() may include headers only from its own folders and from the folders of
# the libraries it links, directly or through others. A header of a higher layer or of an area it
# does not link fails the build before the library compiles, whether or not anything of it is
# called out of line.

set(TARVIK_LAYER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_layer_includes.cmake)
# Folders of code that no library may include from unless it links what they hold.
set(TARVIK_LAYER_OTHER_FOLDERS standin_backend app tests bench)

# Called by tarvik_library(): remembers which folders make up a library.
function(tarvik_register_layer name)
  set(folders)
  foreach(dir ${ARGN})
    get_filename_component(abs ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ABSOLUTE)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
    list(APPEND folders ${rel})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TARVIK_LAYERS ${name})
  set_property(GLOBAL PROPERTY TARVIK_LAYER_FOLDERS_${name} ${folders})
endfunction()

# The registered libraries that `target` links, through any chain of targets.
function(tarvik_linked_layers target out)
  get_property(layers GLOBAL PROPERTY TARVIK_LAYERS)
  set(seen)
  set(found)
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    foreach(link IN LISTS links)
      if(TARGET ${link} AND NOT link IN_LIST seen)
        list(APPEND seen ${link})
        list(APPEND queue ${link})
        if(link IN_LIST layers)
          list(APPEND found ${link})
        endif()
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Called once every library exists: one check per library, which the library waits for.
function(tarvik_check_layer_includes)
  get_property(layers GLOBAL PROPERTY TARVIK_LAYERS)
  set(all_folders ${TARVIK_LAYER_OTHER_FOLDERS})
  foreach(layer IN LISTS layers)
    get_property(folders GLOBAL PROPERTY TARVIK_LAYER_FOLDERS_${layer})
    list(APPEND all_folders ${folders})
  endforeach()
  foreach(layer IN LISTS layers)
    get_property(own GLOBAL PROPERTY TARVIK_LAYER_FOLDERS_${layer})
    set(allowed ${own})
    tarvik_linked_layers(${layer} below)
    foreach(lower IN LISTS below)
      get_property(folders GLOBAL PROPERTY TARVIK_LAYER_FOLDERS_${lower})
      list(APPEND allowed ${folders})
    endforeach()
    set(forbidden ${all_folders})
    list(REMOVE_ITEM forbidden ${allowed})
    get_target_property(sources ${layer} SOURCES)
    set(stamp ${CMAKE_BINARY_DIR}/layer_check/${layer}.includes)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${CMAKE_SOURCE_DIR} -DLIBRARY=${layer}
              "-DDIRS=${own}" "-DFORBIDDEN=${forbidden}" -DSTAMP=${stamp} -P ${TARVIK_LAYER_SCRIPT}
      DEPENDS ${sources} ${TARVIK_LAYER_SCRIPT}
      COMMENT "Checking the includes of ${layer}"
      VERBATIM)
    add_custom_target(${layer}_include_check DEPENDS ${stamp})
    add_dependencies(${layer} ${layer}_include_check)
  endforeach()
endfunction()
