#pragma once

// Where Tabulink keeps what it writes for the user between commands (the
// command logs): a folder of the user's own, never a shared fixed path.

#include <filesystem>

// $XDG_STATE_HOME/tabulink when that variable is set and absolute, else
// $HOME/.local/state/tabulink; on Windows the root of drive C. Empty when
// neither variable gives an absolute folder. The folder may not exist yet.
std::filesystem::path userStateFolder();
