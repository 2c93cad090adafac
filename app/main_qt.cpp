// vornalt on Linux: the desktop program with a Qt window.
#include "app/program_qt.h"

int main(int argc, char** argv) {
  return RunQtProgram(argc, argv, nullptr);
}
