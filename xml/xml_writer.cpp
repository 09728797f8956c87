/*
 * Builds an XML document line by line in a buffer and passes each finished line to the bound
 * stream. A start tag is left without its closing bracket until the next call shows whether the
 * element has children: a child completes it with ">", an end without children turns it into "/>".
 * A stack of open elements supplies the names for end tags, and names and values are escaped on
 * their way into the buffer.
 */
#include "xml/xml_writer.h"

#include <array>
#include <iostream>

#include "base/nsp_exception.h"
#include "base/utf8.h"
#include "xml/xml_text.h"

namespace {

constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>)";

// Bytes that escapeXml rewrites; every other byte is copied as it is.
constexpr std::array<bool, 256> kNeedsEscape = [] {
  // Indexed by byte value, so a char is cast to unsigned char first; where char is signed, a byte
  // from 0x80 up would otherwise give a negative index.
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = c < 0x20 || c > 0x7E;
  for (const char c : std::string_view("&<>\"'")) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

constexpr std::string_view kHex = "0123456789ABCDEF";
constexpr char32_t kReplacementCodePoint = 0xFFFD;

// Two digits, high half first: a tab becomes "&#x09;", a stray byte 0xE9 "&#xE9;".
void appendByteReference(std::string& out, unsigned char c) {
  const char reference[] = {'&', '#', 'x', kHex[c >> 4], kHex[c & 0xF], ';'};
  out.append(reference, sizeof reference);
}

// At least four digits, so that no reader takes it for a byte of the
// earlier form, which wrote two per byte.
void appendCodePointReference(std::string& out, char32_t codePoint) {
  // Digits are produced lowest first and written back in reverse: 0xE9 gives 9, E, 0, 0 and comes
  // out as "&#x00E9;". Eight places are enough for a 32-bit value.
  char digits[8];
  int count = 0;
  for (; codePoint != 0 || count < 4; codePoint >>= 4) digits[count++] = kHex[codePoint & 0xF];
  out.append("&#x");
  while (count > 0) out.push_back(digits[--count]);
  out.push_back(';');
}

}  // namespace

CXmlWriter::CXmlWriter() : stream_(&std::cout) {}

CXmlWriter::~CXmlWriter() = default;

void CXmlWriter::setStream(std::ostream& stream) {
  stream_ = &stream;
  streamSet_ = true;
  if (!stream.good()) throw nsp_exception(std::string(kBadStreamText));
  writeDeclaration();
}

void CXmlWriter::writeDeclaration() {
  line_.append(kDeclaration);
  endLine();
  stream_->flush();
}

void CXmlWriter::startElement(std::string_view name) {
  // The parent must be marked before the new element is pushed, while it is still the last entry.
  if (!elements_.empty()) elements_.back().hasChildren = true;
  if (startTagOpen_) {
    line_.push_back('>');
    endLine();
  }
  startTagOpen_ = true;
  // The name is copied because the caller's view need not live until endElement, and kept
  // unescaped because endElement escapes it again.
  elements_.push_back({std::string(name), false});
  line_.push_back('<');
  appendEscapedXml(line_, name);
}

void CXmlWriter::addAttribute(std::string_view name, std::string_view value) {
  line_.push_back(' ');
  appendEscapedXml(line_, name);
  line_.append("=\"");
  appendEscapedXml(line_, value);
  line_.push_back('"');
}

void CXmlWriter::addAttributeIfNotEmpty(std::string_view name, std::string_view value) {
  if (!value.empty()) addAttribute(name, value);
}

void CXmlWriter::endElement() {
  if (elements_.empty()) throw nsp_exception("Cannot close the element: empty stack!");
  startTagOpen_ = false;
  const CEntry& innermost = elements_.back();
  if (innermost.hasChildren) {
    line_.append("</");
    appendEscapedXml(line_, innermost.name);
    line_.push_back('>');
  } else {
    line_.append("/>");
  }
  endLine();
  // Popped only now, since `innermost` refers into the vector.
  elements_.pop_back();
  if (elements_.empty()) stream_->flush();
}

void CXmlWriter::writeChildlessElements(std::string_view lines) {
  if (!elements_.empty()) elements_.back().hasChildren = true;
  if (startTagOpen_) {
    line_.push_back('>');
    endLine();
    // Left set, the flag would make the next startElement write a second ">" after these lines.
    startTagOpen_ = false;
  }
  put(lines);
}

void CXmlWriter::endLine() {
  line_.append(lineEnd_);
  put(line_);
  line_.clear();
}

void CXmlWriter::put(std::string_view text) {
  // Straight to the buffer, as write() would after its checks: a document
  // is a million lines, and the sentry of each is no small part of it.
  std::streambuf* buffer = stream_->rdbuf();
  const auto size = static_cast<std::streamsize>(text.size());
  if (buffer == nullptr) {
    // A missing buffer or a short write is recorded in the stream's state, where its owner can
    // find it. From then on good() is false and later text is dropped.
    stream_->setstate(std::ios::badbit);
  } else if (stream_->good() && buffer->sputn(text.data(), size) != size) {
    stream_->setstate(std::ios::badbit);
  }
}

std::string CXmlWriter::escapeXml(std::string_view text) {
  std::string result;
  appendEscapedXml(result, text);
  return result;
}

void CXmlWriter::appendEscapedXml(std::string& out, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Runs of plain bytes go in one append.
    std::size_t run = i;
    while (run < text.size() && !kNeedsEscape[static_cast<unsigned char>(text[run])]) ++run;
    out.append(text, i, run - i);
    if (run == text.size()) break;
    i = run;
    const char c = text[i];
    switch (c) {
      case '&': out.append("&amp;"); break;
      case '<': out.append("&lt;"); break;
      case '>': out.append("&gt;"); break;
      case '"': out.append("&quot;"); break;
      case '\'': out.append("&apos;"); break;
      default: {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + i;
        // Zero means no valid sequence starts here; bytes below 0x80 get it without a call.
        const int length = bytes[0] >= 0x80 ? utf8SequenceLength(bytes, text.size() - i) : 0;
        if (length > 0) {
          const char32_t codePoint = utf8CodePoint(bytes, length);
          appendCodePointReference(out, xmlCannotHold(codePoint) ? kReplacementCodePoint : codePoint);
          i += static_cast<std::size_t>(length);
          // Skips the single step at the loop's end, as `i` has already moved past the whole
          // sequence.
          continue;
        }
        // Here a byte stands for itself: 0x01 becomes "&#xFFFD;", while a line feed or DEL keeps
        // its value in a two-digit reference.
        if (xmlCannotHold(bytes[0])) {
          appendCodePointReference(out, kReplacementCodePoint);
        } else {
          appendByteReference(out, bytes[0]);
        }
        break;
      }
    }
    ++i;
  }
}
