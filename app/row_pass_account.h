#pragma once

// The one-line account of an Add Graph or Add Attribute pass, as the command
// line prints it after the step and the window shows it in its status bar:
// "LABEL: N rows read, N edges set, none passed over, N nodes created".

#include <string>
#include <string_view>

#include "app/tabulink_dlg.h"

enum class RowPassKind { AddGraph, AddAttribute };

// `label` leads the line (the option or the command's name); the rows passed
// over are said to be listed in `passedOverPath` when it is not empty and
// some were passed over.
std::string rowPassAccount(std::string_view label, RowPassKind kind, const CRowPassCounts& counts,
                           std::string_view passedOverPath);
