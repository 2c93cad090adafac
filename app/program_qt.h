// The Qt front end's program: start-up in the fixed order over the Qt
// window, the guards of the last resort, and the report box of a fresh copy
// started to show a fatal error.
#pragma once

// Runs the program and returns its exit code: 0 on every ordinary path, 1
// when the settings could not be saved at the end (after a box that says
// why), 255 from a copy that showed the report of a fatal error.
// applicationReady, when given, is called once the application object exists.
int RunQtProgram(int argc, char** argv, void (*applicationReady)());
