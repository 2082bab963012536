# Writes OUT with the commit the tree was built from, rewriting it only when the commit changed so a
# build after a new commit relinks the game and nothing more. Run with -DSOURCE_DIR=... -DOUT=...;
# -DCOMMIT=... names the commit outright (a build from an exported tree without git).
if(NOT COMMIT)
  set(COMMIT unknown)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
                    OUTPUT_VARIABLE head RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed AND head)
      set(COMMIT ${head})
      execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
                      OUTPUT_VARIABLE changes ERROR_QUIET)
      if(changes)
        string(APPEND COMMIT "-modified")
      endif()
    endif()
  endif()
endif()
set(text "// Written by cmake/BuildCommit.cmake at build time.\nconst char* const kKamishibaiCommit = \"${COMMIT}\";\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT "${old}" STREQUAL "${text}")
  file(WRITE ${OUT} "${text}")
endif()
