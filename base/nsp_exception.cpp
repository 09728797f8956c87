/*
 * Keeps a failure's earlier messages as it is reworded, and prints them nested.
 */
#include "base/nsp_exception.h"

#include <ostream>

void nsp_exception::replaceMessage(std::string message) {
  // Must come first: the next line overwrites message_.
  context_.push_front(std::move(message_));
  message_ = std::move(message);
}

void nsp_exception::writeReport(std::ostream& out) const {
  out << message_ << '\n';
  std::string indent;
  for (const std::string& line : context_) {
    indent += "  ";
    out << indent << line << '\n';
  }
}
