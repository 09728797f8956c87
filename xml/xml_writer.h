#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

// Writes an XML document from calls made in document order: start an element,
// add its attributes, start and end its children, end it. Only the
// declaration, start tags, attributes and end tags are written: no text
// content, no comments, no indentation, every tag on a line of its own.
// Every name and value goes through escapeXml, so the output is printable
// ASCII and line ends only.
//
//   writer.setStream(out);          // writes the declaration
//   writer.startElement("a");
//   writer.addAttribute("x", "1");  // only right after startElement or another attribute
//   writer.startElement("b");
//   writer.endElement();            // <b/>
//   writer.endElement();            // </a>
//
// A line reaches the stream as soon as it is complete (its line end written);
// the stream is flushed after the declaration and when the outermost element
// ends, not after every line. The writer never looks at the stream's state
// after binding it: whoever owns the stream checks it when the document is done.
// The message of setStream on a stream that is not good.
inline constexpr std::string_view kBadStreamText = "Invalid stream: it has a bad state.";

class CXmlWriter {
public:
  // Bound to the process's standard output until setStream.
  CXmlWriter();
  virtual ~CXmlWriter();

  CXmlWriter(const CXmlWriter&) = delete;
  CXmlWriter& operator=(const CXmlWriter&) = delete;

  // Binds `stream`, which must outlive the writer, and writes the declaration.
  // kBadStreamText when any of the stream's bad, fail
  // or end-of-file flags is set; the stream stays bound and nothing is written.
  void setStream(std::ostream& stream);

  // The line <?xml version="1.0" encoding="UTF-8" standalone="yes" ?>, then a flush.
  virtual void writeDeclaration();

  void startElement(std::string_view name);
  void addAttribute(std::string_view name, std::string_view value);
  // Writes nothing, not even the blank, when `value` is empty.
  void addAttributeIfNotEmpty(std::string_view name, std::string_view value);
  // "<name/>" when the element had no children, else "</name>" on a line of
  // its own. "Cannot close the element: empty stack!" when no element is open.
  void endElement();

  // Line ends are line feeds unless set to CR LF, as files are written.
  void setCrLfLineEnds(bool on) noexcept { lineEnd_ = on ? std::string_view("\r\n") : std::string_view("\n"); }

  // "&lt;", "&gt;", "&quot;", "&apos;" and "&amp;" for the five special
  // characters (so a reference already in the text loads back as the text
  // it was); a valid UTF-8 sequence as one reference to its code point with
  // at least four hexadecimal digits ("&#x00E9;", "&#x4E2D;"); "&#xHH;" for
  // every other byte outside 0x20..0x7E (tab, line ends, DEL, bytes outside
  // a valid sequence); "&#xFFFD;" for a character XML cannot hold (see
  // xml_text.h).
  static std::string escapeXml(std::string_view text);
  static void appendEscapedXml(std::string& out, std::string_view text);

protected:
  // Whether setStream has bound a stream of the caller's.
  bool hasStream() const noexcept { return streamSet_; }

  // Whole elements, children of the innermost open one, as startElement,
  // addAttribute and endElement would write them: `lines` holds their lines,
  // names and values escaped, each with lineEnd() after it. For writers of
  // many like elements, which build their lines from parts they keep or on
  // other writers; the lines reach the stream together.
  void writeChildlessElements(std::string_view lines);
  // Binds `stream` for a piece of a document that another writer puts in
  // place with writeChildlessElements: no state check, no declaration.
  void setPieceStream(std::ostream& stream) noexcept {
    stream_ = &stream;
    streamSet_ = true;
  }
  std::string_view lineEnd() const noexcept { return lineEnd_; }
  // The bound stream, for a writer that puts some of its lines in place by
  // other means: every line begun before it is already there.
  std::ostream& stream() const noexcept { return *stream_; }

private:
  struct CEntry {
    std::string name;
    bool hasChildren = false;
  };

  void endLine();
  void put(std::string_view text);

  std::vector<CEntry> elements_;  // innermost last
  bool startTagOpen_ = false;
  std::ostream* stream_;
  bool streamSet_ = false;
  std::string_view lineEnd_ = "\n";
  std::string line_;  // the line being written, handed to the stream at its end
};
