// The tabulink program: the window without arguments, the command line with them.

#include <unistd.h>

#include <exception>
#include <filesystem>
#include <iostream>

#include "app/cli/command_line.h"
#include "app/window_main.h"
#include "base/large_array.h"
#include "base/worker_pool.h"

namespace {

// `tabulink FILE`: a file that is no command word opens in the window.
bool opensInWindow(int argc, char** argv) {
  if (argc < 2) return true;
  if (argc > 2 || argv[1][0] == '-' || isCommandName(argv[1])) return false;
  std::error_code unknown;
  return std::filesystem::is_regular_file(argv[1], unknown);
}

}  // namespace

int main(int argc, char** argv) {
  keepFreedMemory();
  populateLargeArraysOn(CWorkerPool::process());
  if (opensInWindow(argc, argv)) {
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
