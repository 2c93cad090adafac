# Tests of the Qt front end, under Qt's offscreen platform (no display needed).
set(QM_QT_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# The program driven by a script, with a job that can fail on purpose.
add_executable(vornalt_autopilot qt_tests/autopilot_main_qt.cpp qt_tests/fault_job_qt.cpp)
target_link_libraries(vornalt_autopilot PRIVATE qm_app_qt)
qm_add_qt_program_parts(vornalt_autopilot)

# The window in the test's own process.
add_executable(qt_main_window_test qt_tests/main_window_test_qt.cpp qt_tests/file_test_support_qt.cpp)
set_target_properties(qt_main_window_test PROPERTIES AUTOMOC ON)
target_link_libraries(qt_main_window_test PRIVATE qm_app_qt Qt6::Test)
qm_add_icon(qt_main_window_test)
add_test(NAME qt_main_window_test COMMAND qt_main_window_test)
set_tests_properties(qt_main_window_test PROPERTIES ENVIRONMENT "${QM_QT_TEST_ENVIRONMENT}"
                     TIMEOUT 120)

# The whole program as a child process.
add_executable(qt_program_test qt_tests/program_test_qt.cpp qt_tests/file_test_support_qt.cpp)
set_target_properties(qt_program_test PROPERTIES AUTOMOC ON)
target_link_libraries(qt_program_test PRIVATE qm_app_core qm_settings qm_journal Qt6::Test)
target_compile_definitions(qt_program_test PRIVATE
                           QM_AUTOPILOT_PROGRAM="$<TARGET_FILE:vornalt_autopilot>")
add_dependencies(qt_program_test vornalt_autopilot)
add_test(NAME qt_program_test COMMAND qt_program_test)
set_tests_properties(qt_program_test PROPERTIES ENVIRONMENT "${QM_QT_TEST_ENVIRONMENT}"
                     TIMEOUT 300)

# The jobs in the window of the whole program, on a display of their own,
# beside vornalt-cli, whose jobs and patches they share.
add_executable(qt_job_window_test qt_tests/job_window_test_qt.cpp
                                  qt_tests/file_test_support_qt.cpp)
set_target_properties(qt_job_window_test PROPERTIES AUTOMOC ON)
target_link_libraries(qt_job_window_test PRIVATE qm_app_core qm_settings qm_journal Qt6::Test)
target_compile_definitions(qt_job_window_test PRIVATE
                           QM_AUTOPILOT_PROGRAM="$<TARGET_FILE:vornalt_autopilot>"
                           VORNALT_CLI="$<TARGET_FILE:vornalt-cli>")
add_dependencies(qt_job_window_test vornalt_autopilot vornalt-cli)
add_test(NAME qt_job_window_test COMMAND qt_job_window_test)
set_tests_properties(qt_job_window_test PROPERTIES TIMEOUT 300)

qm_add_test(signal_code_tests SOURCES qt_tests/signal_code_posix_test.cpp LIBS qm_runtime_posix)
