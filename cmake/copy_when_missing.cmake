# cmake -DSOURCE=<file> -DDESTINATION=<file> -P copy_when_missing.cmake
# Copies SOURCE to DESTINATION unless something is there already: a file a person may have
# edited is never overwritten by a build.
if(NOT EXISTS "${DESTINATION}")
  configure_file("${SOURCE}" "${DESTINATION}" COPYONLY)
endif()
