#pragma once

#include <string>

// Removes files on a thread of its own. Freeing a file of hundreds of
// megabytes takes the file system a good part of a second; a command that
// replaces such a file hands the old one here and goes on. Every file handed
// over is removed before the program ends.
void removeInBackground(std::string path);

// Waits until every file handed over so far is removed.
void finishBackgroundRemovals();
