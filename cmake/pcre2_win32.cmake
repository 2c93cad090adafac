# PCRE2 10.42 for the Windows build: Debian's source package, fetched and
# checked by tools/pcre2-source into the build folder, built here with the
# mingw toolchain as a static library with its JIT.
set(QM_PCRE2_FOLDER ${CMAKE_BINARY_DIR}/third_party)
execute_process(
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/../tools/pcre2-source ${QM_PCRE2_FOLDER}
  RESULT_VARIABLE fetched)
if(NOT fetched EQUAL 0)
  message(FATAL_ERROR "PCRE2's source could not be fetched (tools/pcre2-source)")
endif()

set(PCRE2_BUILD_PCRE2_8 ON CACHE BOOL "" FORCE)
set(PCRE2_SUPPORT_JIT ON CACHE BOOL "" FORCE)
set(PCRE2_SUPPORT_UNICODE ON CACHE BOOL "" FORCE)
set(BUILD_STATIC_LIBS ON CACHE BOOL "" FORCE)
set(PCRE2_BUILD_PCRE2GREP OFF CACHE BOOL "" FORCE)
set(PCRE2_BUILD_TESTS OFF CACHE BOOL "" FORCE)
add_subdirectory(${QM_PCRE2_FOLDER}/pcre2-10.42 ${CMAKE_BINARY_DIR}/pcre2 EXCLUDE_FROM_ALL)
# PCRE2's sources are not written for our warning flags.
target_compile_options(pcre2-8-static PRIVATE -w)
target_link_libraries(qm_pcre2 INTERFACE pcre2-8-static)
