# The tests' temporary folder FOLDER: MODE=empty makes it empty before they run;
# MODE=check fails, naming what is there, when they left anything in it.
if(MODE STREQUAL "empty")
  file(REMOVE_RECURSE ${FOLDER})
  file(MAKE_DIRECTORY ${FOLDER})
elseif(MODE STREQUAL "check")
  file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE ${FOLDER} ${FOLDER}/*)
  if(left)
    list(JOIN left "\n  " names)
    message(FATAL_ERROR "The tests left these in ${FOLDER}:\n  ${names}")
  endif()
else()
  message(FATAL_ERROR "MODE is empty or check, not '${MODE}'")
endif()
