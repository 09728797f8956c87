// An XML document of any bytes (after one option byte). The parser raises the
// same events and the same failure from a stream as from a file of the same
// bytes (where CR LF arrives as one line feed); every element's attributes are
// sorted and unique; every name and value is valid UTF-8; and every attribute
// value, and the input itself, written by the XML writer reads back unchanged
// (a byte outside UTF-8 as its Latin-1 character, the writer's "&#xHH;", and
// a character XML cannot hold as U+FFFD).
// Some inputs are led by a comment that ends near the edge of the parser's
// read block, so that refilling and growing it are exercised.

#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/scratch_folder.h"
#include "xml/sax_parser.h"
#include "xml/xml_text.h"
#include "xml/xml_writer.h"

namespace {

constexpr std::size_t kBlockSize = 256 * 1024;  // the parser's read block
constexpr std::size_t kRoundTrips = 4;          // attribute values written back, at most

class CRecorder : public CSaxParser {
public:
  std::vector<std::string> events;
  std::vector<std::string> values;

protected:
  void startElement(const CSaxElement& element) override {
    std::string event = "<" + element.name;
    const CSaxAttributes::Entry* previous = nullptr;
    for (const CSaxAttributes::Entry& entry : element.attributes) {
      if (previous != nullptr) {
        FUZZ_CHECK_MSG(std::string_view(previous->name).compare(entry.name) < 0, "attributes out of order");
      }
      previous = &entry;
      FUZZ_CHECK_MSG(isValidUtf8(entry.name) && isValidUtf8(entry.value), "a name or value not in UTF-8");
      std::string value;
      FUZZ_CHECK(element.getAttribute(entry.name, value) && value == entry.value);
      event += " " + entry.name + "=" + entry.value;
      if (values.size() < kRoundTrips) values.push_back(entry.value);
    }
    FUZZ_CHECK(element.printTag().starts_with("<" + element.name));
    events.push_back(std::move(event));
  }
  void endElement(std::string_view name) override { events.push_back("</" + std::string(name)); }
  void characters(std::string_view text) override { events.push_back("text " + std::string(text)); }
};

// The bytes as a text-mode read delivers them: each CR LF as one line feed.
std::string withLineFeeds(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text.push_back(bytes[i]);
  }
  return text;
}

// `text` as it reads back once written: each byte outside a valid UTF-8
// sequence as the Latin-1 character of its number, and each character XML
// cannot hold as U+FFFD.
std::string readBack(std::string_view text) {
  std::string expected;
  while (!text.empty()) {
    const std::size_t valid = validUtf8Length(text);
    for (std::size_t i = 0; i < valid; ++i) {
      const std::string_view rest = text.substr(i, valid - i);
      if (countXmlUnholdable(rest.substr(0, 1)) == 1) {
        expected += kXmlReplacement;
      } else if (rest.starts_with("\xEF\xBF\xBE") || rest.starts_with("\xEF\xBF\xBF")) {
        expected += kXmlReplacement;  // U+FFFE or U+FFFF
        i += 2;
      } else {
        expected += text[i];
      }
    }
    if (valid == text.size()) break;
    appendUtf8(expected, static_cast<unsigned char>(text[valid]));
    text.remove_prefix(valid + 1);
  }
  return expected;
}

void checkWrittenValue(std::string_view value) {
  std::ostringstream out;
  CXmlWriter writer;
  writer.setStream(out);
  writer.startElement("e");
  writer.addAttribute("a", value);
  writer.endElement();
  const std::string document = out.str();
  for (const char c : document) FUZZ_CHECK_MSG(c == '\n' || (c >= 0x20 && c <= 0x7E), "the writer wrote a raw byte");

  CRecorder reader;
  std::istringstream in(document);
  const auto failure = failureOf([&] { reader.parse(in); });
  FUZZ_CHECK_MSG(!failure, "a written document does not parse: " + failure->message());
  FUZZ_CHECK_MSG(reader.values.size() == 1 && reader.values.front() == readBack(value),
                 "a written value reads back otherwise: " + document);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CFuzzInput input(data, size);
  const std::uint8_t options = input.takeByte();
  std::string bytes(input.body());
  if ((options & 0xF0) == 0xF0) {
    const std::size_t length = (options & 1) != 0 ? kBlockSize + 5 : kBlockSize - 3 - (bytes.size() % 8);
    bytes.insert(0, "<!" + std::string(length, '-') + ">");
  }

  CRecorder fromFile;
  const std::string path = CScratchFolder::instance().write("document.xml", bytes);
  const std::string fileFailure = failureMessage([&] { fromFile.parseFile(path); });

  CRecorder fromStream;
  std::istringstream in(withLineFeeds(bytes));
  const std::string streamFailure = failureMessage([&] { fromStream.parse(in); });

  FUZZ_CHECK_MSG(fileFailure == streamFailure, fileFailure + " against " + streamFailure);
  FUZZ_CHECK(fromFile.events == fromStream.events);

  for (const std::string& value : fromFile.values) checkWrittenValue(value);
  if (input.body().size() <= 4096) checkWrittenValue(input.body());
  return 0;
}
