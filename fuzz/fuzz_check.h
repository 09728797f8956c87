#pragma once

// What every fuzz target checks besides not crashing. A broken invariant is a
// finding: it is reported on standard error and ends the process with abort(),
// so that libFuzzer (or the replay) keeps the input that caused it.

#include <exception>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>

#include "base/nsp_exception.h"

[[noreturn]] void fuzzFailure(const char* what, const char* file, int line, const std::string& detail = {});

#define FUZZ_CHECK(condition) ((condition) ? static_cast<void>(0) : fuzzFailure(#condition, __FILE__, __LINE__))
#define FUZZ_CHECK_MSG(condition, detail) \
  ((condition) ? static_cast<void>(0) : fuzzFailure(#condition, __FILE__, __LINE__, (detail)))

// Runs `read` and answers the failure it raised, or nothing when it completed.
// A failure must be an nsp_exception with a message: that is the answer to
// bad input. Any other exception is a finding.
template <typename F>
std::optional<nsp_exception> failureOf(F&& read) {
  try {
    read();
    return std::nullopt;
  } catch (const nsp_exception& e) {
    FUZZ_CHECK_MSG(!e.message().empty(), "an nsp_exception without a message");
    return e;
  } catch (const std::exception& e) {
    fuzzFailure("only nsp_exception crosses a reader", __FILE__, __LINE__,
                std::string(typeid(e).name()) + ": " + e.what());
  } catch (...) {
    fuzzFailure("only nsp_exception crosses a reader", __FILE__, __LINE__, "an exception of unknown type");
  }
}

// The message of failureOf(read), empty when it completed.
template <typename F>
std::string failureMessage(F&& read) {
  const auto failure = failureOf(std::forward<F>(read));
  return failure ? failure->message() : std::string();
}
