# PCRE2 (8-bit code units, with its JIT) as the target qm_pcre2: Debian's
# libpcre2-dev on Linux; for Windows, PCRE2's own build of Debian's source,
# static, so that the programs still need no DLL (cmake/pcre2_win32.cmake).
add_library(qm_pcre2 INTERFACE)
target_compile_definitions(qm_pcre2 INTERFACE PCRE2_CODE_UNIT_WIDTH=8)
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/pcre2_win32.cmake)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8>=10.42)
  target_link_libraries(qm_pcre2 INTERFACE PkgConfig::PCRE2)
endif()
