// The job's thread: work off the window's thread, under the same last
// resort as the window's own thread, so that a fault or an exception that
// nobody handles in the job still ends in the report of a fatal error.
#pragma once

#include <functional>
#include <thread>

std::thread StartGuardedThread(std::function<void()> work);
