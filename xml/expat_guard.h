#pragma once

// Expat is C: nothing may be thrown through it. A handler runs its work
// through guardExpatHandler: a failure the work raises stops the parse and is
// kept in `failure`, for the reader to raise once XML_Parse returns; once
// there is one, no more work runs (expat may still call a handler or two).

#include <expat.h>

#include <new>
#include <optional>
#include <string>

#include "base/nsp_exception.h"

template <typename Work>
void guardExpatHandler(XML_Parser parser, std::optional<nsp_exception>& failure, const std::string& outOfMemory,
                       Work&& work) {
  if (failure) return;
  try {
    work();
  } catch (const nsp_exception& raised) {
    failure = raised;
    XML_StopParser(parser, XML_FALSE);
  } catch (const std::bad_alloc&) {
    failure = nsp_exception(outOfMemory);
    XML_StopParser(parser, XML_FALSE);
  }
}
