#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "xml/sax_element.h"

// A small, lenient, event-driven XML scanner. It reads a document in one
// forward pass and reports start tags, end tags and some text to the virtual
// operations of a derived class; it builds no tree and checks no nesting.
//
// - "<!...>" and "<?...>" (comments, declarations, processing instructions)
//   are skipped, each up to its first ">".
// - A start tag is split like a line of CTokenizer with the delimiters
//   "= /": the first token is the name, the rest pairs of attribute name and
//   value (a name without a value gets the empty value, a later value of a
//   name replaces the earlier). Quoted values may hold blanks, "=", "/" and the
//   other quote.
// - Entities are decoded after the split, in each name and value and in the
//   text: "&lt;" "&gt;" "&amp;" "&quot;" "&apos;" (tested as prefixes of the
//   entity name, e.g. "&ltx;" is "<"), and character references, hexadecimal
//   ("&#x4E2D;", any number of digits) or decimal ("&#233;"), as their code
//   point in UTF-8. A run of two-digit references from "&#x80;" to "&#xFF;"
//   that together make one valid UTF-8 sequence, as the earlier writer wrote
//   each byte of a character, is those bytes ("jos&#xC3;&#xA9;" is "josé").
//   A reference to a code point no document may hold (0, a surrogate, above
//   0x10FFFF) stays as written, as does anything else. A byte of the
//   document outside a valid UTF-8 sequence is its Windows-1252 character:
//   every name, value and text comes out as valid UTF-8.
// - characters() gets the text right before an end tag only when that end
//   tag's name equals the whole text of the last start tag that was not an
//   empty-element tag, e.g. <value>5</value>; other text is dropped.
// - Tags and texts of any length are read whole. The input is read in blocks.
// - The parse ends at the end of the input or at an empty tag "<>".
class CSaxParser {
public:
  CSaxParser() = default;
  virtual ~CSaxParser() = default;

  // Reads the file at `path` as text (CR LF read as one line feed) with parse.
  // "Could not open the file" when it cannot be opened or is a folder.
  void parseFile(const std::string& path);

  // Reads `in` to its end, raising the events in document order. First the
  // stream-state check ("Could not open the file", "End-of-file stream
  // error", "Bad-bit stream error"). An nsp_exception from splitting a start
  // tag or from startElement gets the message "Could not parse the element: "
  // + printTag() of the element as far as it was filled (the earlier message
  // goes to its context) and ends the parse; one from endElement or
  // characters ends it unchanged.
  virtual void parse(std::istream& in);

  // Fills `element` from the text of a start tag (between "<" and ">").
  // "Cannot parse a null element" for a null view; "Could not parse the
  // element: " + the tag when it holds no token; the tokenizer's "No closing
  // quotation mark in the line: " + the line for a quote left open.
  static void parseTag(std::string_view tag, CSaxElement& element);
  // The same, `mayHoldStrayBytes` false when the tag is known to be valid
  // UTF-8 (its document was looked over once), which spares it a look.
  static void parseTag(std::string_view tag, CSaxElement& element, bool mayHoldStrayBytes);

  // Where a document may be cut into pieces that parse as the whole does:
  // ascending positions, the first 0, each other one a "<" that parse would
  // read as the start of a tag, about `pieceBytes` apart. (A "<" whose
  // previous byte other than a blank or line end is ">" is one: whether that
  // ">" ended a tag or stood in text, what follows it is text.)
  static std::vector<std::size_t> elementStartCuts(std::string_view document, std::size_t pieceBytes);

  // `raw` (an end tag's name, a text) with its entities decoded as parse
  // decodes them (a byte outside UTF-8 as its Windows-1252 character);
  // `scratch` holds the result when it differs.
  static std::string_view decodeText(std::string_view raw, std::string& scratch);

protected:
  // A start tag, or an empty-element tag (endElement follows at once).
  virtual void startElement(const CSaxElement& element) = 0;
  // An end tag's name as written (not trimmed), or an empty-element tag's name.
  virtual void endElement(std::string_view name) = 0;
  virtual void characters(std::string_view text) = 0;

  // Input already read but not yet parsed, from right after the current tag;
  // empty outside a parse. May end anywhere, even inside a tag: a hint for
  // what comes next (to fetch ahead what it will need), never input to act on.
  std::string_view textAhead() const noexcept { return textAhead_; }

private:
  std::string_view textAhead_;

  void readEndTag(std::string_view tag, std::string_view text, std::string_view lastStartTag, bool mayHoldStrayBytes);
  void readStartTag(std::string_view tag, CSaxElement& element, bool mayHoldStrayBytes);
};
