// The tabulink program: the window without arguments, the command line with them.

#include <unistd.h>

#include <exception>
#include <iostream>

#include "app/cli/command_line.h"
#include "app/window_main.h"
#include "base/large_array.h"

int main(int argc, char** argv) {
  keepFreedMemory();
  if (argc < 2) {
#ifdef TABULINK_HAS_WINDOW
    return runTabulinkWindow(argc, argv);
#else
    std::cerr << "tabulink: this build has no window; give a command\n\n";
    writeHelp(std::cerr);
    return kExitUsage;
#endif
  }
  try {
    const CConsole console{std::cout, std::cerr, isatty(STDERR_FILENO) == 1};
    return runCommandLine(std::vector<std::string>(argv + 1, argv + argc), console);
  } catch (const std::exception& failure) {
    std::cerr << "tabulink: " << failure.what() << "\n";
    return kExitFailed;
  }
}
