# End-to-end tests: the real vornalt.exe under Wine on an Xvfb display of
# each test's own, driven through window messages by vornalt_driver.exe and
# through real keystrokes by xdotool. They share a Wine prefix of their own
# (each test clears the program's registry key and stops the prefix's wine
# server at its end), so they run one at a time.
add_executable(vornalt_driver ${CMAKE_CURRENT_LIST_DIR}/driver_win32.cpp)
target_include_directories(vornalt_driver PRIVATE ${PROJECT_SOURCE_DIR})

if(NOT QM_TESTS)
  return()
endif()

set(QM_E2E_PREFIX ${CMAKE_BINARY_DIR}/e2e-wineprefix)
set(QM_E2E_ENV
  QM_E2E_PREFIX=${QM_E2E_PREFIX}
  QM_VORNALT=$<TARGET_FILE:vornalt>
  QM_VORNALT_FAULT=$<TARGET_FILE:vornalt_fault>
  QM_DRIVER=$<TARGET_FILE:vornalt_driver>
  QM_NM=${CMAKE_NM})
# The packages' tests run the job test on the program from the zip too.
set_property(GLOBAL PROPERTY QM_E2E_ENV "${QM_E2E_ENV}")

add_test(NAME e2e_prefix COMMAND ${PROJECT_SOURCE_DIR}/tools/wine-prefix ${QM_E2E_PREFIX})
set_tests_properties(e2e_prefix PROPERTIES
  FIXTURES_SETUP qm_e2e_prefix RESOURCE_LOCK qm_e2e_prefix TIMEOUT 300)

foreach(name first_start job validation keyboard close fault screenshot)
  add_test(NAME e2e_${name} COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/${name}_test.sh)
  set_tests_properties(e2e_${name} PROPERTIES
    ENVIRONMENT "${QM_E2E_ENV}"
    FIXTURES_REQUIRED qm_e2e_prefix
    RESOURCE_LOCK qm_e2e_prefix
    TIMEOUT 180)
endforeach()
