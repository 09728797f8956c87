/*
 * Runs a command as a child process with its output sent to files, and measures the wall-clock
 * time from just before the spawn until the child has been waited for. A run that does not exit
 * with 0 gives no time; its command line and captured standard error are printed instead.
 */
#include "bench/timed_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "bench/workloads.h"

namespace tabulink_bench {
namespace {

void passOnFailure(const std::vector<std::string>& command, const std::string& errorPath) {
  std::string line;
  for (const std::string& argument : command) line += argument + " ";
  std::fprintf(stderr, "failed: %s\n", line.c_str());
  std::ifstream error(errorPath);
  std::cerr << error.rdbuf();
}

}  // namespace

std::optional<double> timedProcessSeconds(const std::vector<std::string>& command, const std::string& outputStem) {
  std::vector<char*> argv;
  // These pointers lead into the strings of `command`, which must stay unchanged until the spawn;
  // the null added next ends the list.
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const std::string outputPath = outputStem + ".out";
  const std::string errorPath = outputStem + ".err";
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // posix_spawn, not fork: glibc starts the child without copying the page
  // tables of the benchmark, which may hold gigabytes by then.
  pid_t child = 0;
  int status = 0;
  const double start = nowSeconds();
  // posix_spawn does not search the PATH, so the command's first element must be a path to the
  // program.
  const bool spawned = ::posix_spawn(&child, argv[0], &files, nullptr, argv.data(), environ) == 0;
  pid_t waited = -1;
  if (spawned) {
    do waited = ::waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
  }
  const bool exited = spawned && waited == child;
  const double seconds = nowSeconds() - start;
  posix_spawn_file_actions_destroy(&files);
  // A failed spawn leaves `status` at 0, which would read as success, so `exited` is tested first.
  // A child killed by a signal fails WIFEXITED.
  if (!exited || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    passOnFailure(command, errorPath);
    return std::nullopt;
  }
  return seconds;
}

}  // namespace tabulink_bench
