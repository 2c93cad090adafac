# vornalt.exe, and vornalt_fault.exe: the same program whose job raises a
# fault when the find text names one, for the end-to-end tests.
set(QM_APP_WIN32_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/main_dialog_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup_win32.cpp)

function(qm_add_windows_program name job_source)
  add_executable(${name} WIN32 ${QM_APP_WIN32_SOURCES} ${job_source})
  target_link_libraries(${name} PRIVATE
    qm_app_core qm_runtime qm_resources qm_engine qm_settings qm_fs comctl32 ole32 shell32)
  # Subsystem version 4.0; stack reserve 256 KiB, commit 32 KiB. -Wl, would
  # split the stack sizes at their comma.
  target_link_options(${name} PRIVATE
    -Wl,--subsystem,windows:4.0 -Xlinker --stack -Xlinker 262144,32768)
endfunction()

qm_add_windows_program(vornalt ${CMAKE_CURRENT_LIST_DIR}/dialog_job_win32.cpp)
qm_add_windows_program(vornalt_fault ${CMAKE_CURRENT_LIST_DIR}/e2e/fault_job_win32.cpp)

include(${CMAKE_CURRENT_LIST_DIR}/e2e/e2e_win32.cmake)
