#pragma once

// The hint a usage error gives for a name it does not know: the known name
// the user most likely meant ("did you mean --table?").

#include <span>
#include <string>
#include <string_view>

// The name of `known` nearest to `given`, letter case ignored, counting an
// inserted, dropped or changed letter or two neighbours swapped as one edit:
// at most two edits, and at most one for every three letters of `given`
// (leading dashes aside), so that a short or wild name gets no hint. The
// first of equally near names; empty when none is near enough.
std::string_view nearestName(std::string_view given, std::span<const std::string_view> known);

// " (did you mean NAME?)" for the nearest name, or "" when none is near.
std::string didYouMean(std::string_view given, std::span<const std::string_view> known);
