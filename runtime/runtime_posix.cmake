# The guards of the POSIX front ends: fatal signals and escaping C++
# exceptions end in the report of a fresh copy of the executable.
add_library(qm_runtime_posix STATIC signal_guard_posix.cpp throw_site_posix.cpp)
target_link_libraries(qm_runtime_posix PUBLIC qm_runtime_core ${CMAKE_DL_LIBS})
