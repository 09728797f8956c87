/*
 * Runs one parse: clears the results of the last one, then has a CDlReader fill header_ and
 * graphs_ in place, in the order extended header, keywords, data. Since the reader writes straight
 * into the members, a failure leaves what was read so far.
 */
#include "formats/dl_parser.h"

#include <new>
#include <stdexcept>
#include <string_view>

#include "base/nsp_exception.h"
#include "base/tokenizer.h"
#include "formats/dl_reader.h"

namespace {

constexpr std::string_view kOutOfMemory = "Not enough memory to read the DL file.";

}  // namespace

CGraphParserDL::~CGraphParserDL() = default;

void CGraphParserDL::parseFile(const std::string& fileName, const CGraphDescriptor& defaultDescriptor) {
  header_ = DlHeader();
  graphs_.clear();
  defaultDescriptor_ = defaultDescriptor;
  try {
    CTokenizer tokenizer(fileName);
    CDlReader reader(tokenizer, header_, graphs_, defaultDescriptor_);
    // False means the file ended early: a normal return, without graphs.
    if (!reader.readExtendedHeader()) return;
    if (!reader.readKeywords()) return;
    reader.readData();
  } catch (const std::bad_alloc&) {
    throw nsp_exception(std::string(kOutOfMemory));
  } catch (const std::length_error&) {
    // A container asked for more than its maximum size throws length_error, not bad_alloc; callers
    // get the same message for both.
    throw nsp_exception(std::string(kOutOfMemory));
  }
}
