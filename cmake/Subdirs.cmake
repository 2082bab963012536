# Adds every immediate sub-folder of DIR that holds a CMakeLists.txt, in a fixed order
# (alphabetical, with the engine core first since the other engine folders link it).
function(kamishibai_add_subdirs dir)
  file(GLOB children RELATIVE ${PROJECT_SOURCE_DIR}/${dir} ${PROJECT_SOURCE_DIR}/${dir}/*/CMakeLists.txt)
  list(SORT children)
  set(ordered)
  foreach(first store engine)
    if("${first}/CMakeLists.txt" IN_LIST children)
      list(APPEND ordered ${first}/CMakeLists.txt)
      list(REMOVE_ITEM children ${first}/CMakeLists.txt)
    endif()
  endforeach()
  list(APPEND ordered ${children})
  foreach(child ${ordered})
    get_filename_component(sub ${child} DIRECTORY)
    # Folders can be left out of a build tree while they are being worked on.
    if("${dir}/${sub}" IN_LIST KAMISHIBAI_SKIP_DIRS)
      continue()
    endif()
    add_subdirectory(${dir}/${sub})
  endforeach()
endfunction()

# Links every object of the given static libraries into TARGET. Components register themselves
# with the type registry from static initialisers, and a component that only content names is
# referenced by no code: without this the linker would drop it.
function(kamishibai_link_whole target)
  set(files)
  foreach(lib ${ARGN})
    if(TARGET ${lib})
      list(APPEND files "$<TARGET_FILE:${lib}>")
      target_link_libraries(${target} PRIVATE ${lib})
      add_dependencies(${target} ${lib})
    endif()
  endforeach()
  # One option list: CMake folds repeated link options into one, so one pair of switches has to
  # enclose every library.
  if(files)
    target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${files} "LINKER:--no-whole-archive")
  endif()
endfunction()
