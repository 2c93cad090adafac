# The Linux desktop program: a Qt 6 window over the same decisions, engine
# and settings store. A build without Qt 6 stops here rather than leave the
# program and its tests out unseen; QM_DESKTOP=OFF leaves them out on purpose.
option(QM_DESKTOP "Build the Qt 6 desktop program, vornalt" ON)
if(NOT QM_DESKTOP)
  message(WARNING "QM_DESKTOP is OFF: the desktop program vornalt and its tests are not built")
  return()
endif()
set(qm_qt_components Widgets)
if(QM_TESTS)
  list(APPEND qm_qt_components Test)
endif()
find_package(Qt6 COMPONENTS ${qm_qt_components} QUIET)
if(NOT Qt6_FOUND)
  message(FATAL_ERROR "Qt 6 (${qm_qt_components}) was not found, so the desktop program vornalt "
                      "cannot be built. Install qt6-base-dev (tools/setup does), or configure "
                      "with -DQM_DESKTOP=OFF to build without it.")
endif()

# The desktop program's work off the window's thread and its decisions,
# without a window: the job with its progress, the preview, the undo.
add_library(qm_desktop STATIC
  desktop_job.cpp
  desktop_journal.cpp
  diff_lines.cpp
  file_count.cpp
  file_diff.cpp
  job_questions.cpp
  job_thread_posix.cpp
  patch_task.cpp
  preview_check.cpp
  preview_list.cpp
  task_report.cpp
  undo_task.cpp)
target_link_libraries(qm_desktop PUBLIC qm_app_core qm_engine qm_journal qm_runtime_posix)
qm_add_test(desktop_tests
  SOURCES desktop_job_test.cpp desktop_undo_test.cpp desktop_preview_test.cpp
          desktop_tree_test_support.cpp
  LIBS qm_desktop qm_temp_tree)

add_library(qm_app_qt STATIC
  main_window_qt.cpp
  main_window_tasks_qt.cpp
  preview_window_qt.cpp
  preview_model_qt.cpp
  diff_view_qt.cpp
  task_runner_qt.cpp
  text_limit_qt.cpp
  program_qt.cpp)
set_target_properties(qm_app_qt PROPERTIES AUTOMOC ON)
target_link_libraries(qm_app_qt PUBLIC qm_desktop qm_settings qm_interrupt Qt6::Widgets)

# The window icon: the images of the Windows icon, read through Qt's ico plugin.
set(QM_ICON ${PROJECT_SOURCE_DIR}/resources/vornalt.ico)
function(qm_add_icon target)
  if(EXISTS ${QM_ICON})
    qt_add_resources(${target} ${target}_icon PREFIX / BASE ${PROJECT_SOURCE_DIR}/resources
                     FILES ${QM_ICON})
  endif()
endfunction()

# What every Qt program adds to its own sources: the window icon and, in the
# sanitizer builds, the leaks of system libraries that are not ours to report.
function(qm_add_qt_program_parts target)
  qm_add_icon(${target})
  if(QM_SANITIZE)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/lsan_suppressions_qt.cpp)
  endif()
endfunction()

add_executable(vornalt main_qt.cpp)
target_link_libraries(vornalt PRIVATE qm_app_qt)
qm_add_qt_program_parts(vornalt)

if(QM_TESTS)
  include(${CMAKE_CURRENT_LIST_DIR}/qt_tests/qt_tests.cmake)
  add_test(NAME configure_without_qt
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/qt_tests/without_qt_test.sh ${PROJECT_SOURCE_DIR})
  set_tests_properties(configure_without_qt PROPERTIES TIMEOUT 120)
endif()
