#pragma once

#include <deque>
#include <exception>
#include <iosfwd>
#include <string>

// The one failure type of Tabulink. The message is shown to the user as it
// stands; handlers that know more (the element, line or graph at hand) replace
// it with their own and the earlier messages travel along as context.
class nsp_exception : public std::exception {
public:
  explicit nsp_exception(std::string message) : message_(std::move(message)) {}

  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const noexcept { return message_; }

  // Earlier messages, the most recently replaced first.
  const std::deque<std::string>& context() const noexcept { return context_; }

  // Pushes the current message to the front of the context, then takes `message`.
  void replaceMessage(std::string message);

  // The message, then each context line indented two blanks deeper than the one
  // before it, each ended by a line feed.
  void writeReport(std::ostream& out) const;

private:
  std::deque<std::string> context_;
  std::string message_;
};
