# The Windows program's guards, report box, exit and allocation limit. An
# object library: the --wrap link options route malloc and __cxa_throw of
# every object and archive of the executable through its objects.
add_library(qm_runtime OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/fatal_guard_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exit_program_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/throw_site_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/allocation_win32.cpp)
target_link_libraries(qm_runtime PUBLIC qm_runtime_core)
target_link_options(qm_runtime INTERFACE LINKER:--wrap=malloc LINKER:--wrap=__cxa_throw)

qm_add_test(runtime_win32_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/allocation_win32_test.cpp
  LIBS qm_runtime)
