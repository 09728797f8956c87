#pragma once

// Why a file cannot be opened, in the system's words, for the command line to
// add to the window's texts (kCouldNotOpenText, kBadStreamText), which name
// neither the file nor the cause.

#include <string>
#include <string_view>

// Why `path` cannot be opened for reading now ("No such file or directory",
// "Permission denied", "Is a directory"); empty when it can.
std::string readProblem(const std::string& path);
// Why a file cannot be created or replaced at `path` now; empty when it can.
std::string writeProblem(const std::string& path);

// The line "PATH: REASON" for a failure whose message holds one of the two
// texts: the reading problem of `readPath` or the writing problem of
// `writePath` (either may be empty); empty when neither applies.
std::string fileProblemLine(std::string_view message, const std::string& readPath, const std::string& writePath);

// Whether `path` names standard output: "-" or /dev/stdout.
bool namesStandardOutput(std::string_view path) noexcept;

// Whether `a` and `b` name one file: the same file where both exist, else
// the same path once made absolute and its links followed.
bool namesSameFile(const std::string& a, const std::string& b);
