# Read by CPack before it makes the package (CPACK_PROJECT_CONFIG_FILE):
# every time the package holds, the files' and the archives' alike, is the
# time of the commit built (SOURCE_DATE_EPOCH, which CPack's DEB generator
# honours), so that two packages of one commit are the same bytes whenever
# and wherever they are made. A SOURCE_DATE_EPOCH already set is kept; a
# source tree outside git takes the time of the Debian changelog's latest
# entry.
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  execute_process(COMMAND git -C "${CPACK_VX_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE vx_epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE vx_rc ERROR_QUIET)
  if(NOT vx_rc EQUAL 0 OR NOT vx_epoch MATCHES "^[0-9]+$")
    execute_process(COMMAND dpkg-parsechangelog -l "${CPACK_VX_SOURCE_DIR}/resources/debian/changelog" -S Timestamp
      OUTPUT_VARIABLE vx_epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE vx_rc)
  endif()
  if(NOT vx_rc EQUAL 0 OR NOT vx_epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "No time for the package: neither the commit's nor the changelog's")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${vx_epoch}")
endif()
