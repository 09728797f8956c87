/*
 * Pins the exact bytes CXmlWriter sends to a stream and the text its static escapeXml returns. The
 * fixture attaches a writer to a string stream on construction, so its tests begin with the
 * declaration already written and compare only what follows it. Tests that need a stream in
 * another state, or a setting made before attachment, build their own writer.
 */
#include "xml/xml_writer.h"

#include <sstream>

#include "base/test_support.h"

using namespace std::literals;

namespace {

constexpr std::string_view kDeclarationLine = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n";

class XmlWriterTest : public ::testing::Test {
protected:
  XmlWriterTest() { writer.setStream(out); }

  // What the writer wrote after the declaration.
  std::string body() const {
    // The expectation is non-fatal, so execution goes on after a mismatch. Clamping the offset
    // keeps substr from throwing std::out_of_range when the output is shorter than the
    // declaration; the result is then an empty string.
    const std::string all = out.str();
    EXPECT_TRUE(all.starts_with(kDeclarationLine));
    return all.substr(std::min(all.size(), kDeclarationLine.size()));
  }

  // Declared before the writer so that it is destroyed after it: the writer is attached to this
  // stream for the whole test.
  std::ostringstream out;
  CXmlWriter writer;
};

}  // namespace

TEST_F(XmlWriterTest, DeclarationAloneWhenNoElementIsWritten) {
  // 56 characters of declaration plus one newline. The CRLF test relies on this split when it cuts
  // the line at 56 to swap the line end.
  EXPECT_EQ(kDeclarationLine.size(), 56u + 1u);
  EXPECT_EQ(out.str(), kDeclarationLine);
}

TEST_F(XmlWriterTest, ChildrenOpenTheParentsLineAndEndTagsStandAlone) {
  writer.startElement("a");
  writer.addAttribute("x", "1&2");
  // Starting b is what completes a's start tag with ">" and a newline. b gets no child, so its own
  // end becomes "/>", while a needs a separate end tag.
  writer.startElement("b");
  writer.endElement();
  writer.endElement();
  EXPECT_EQ(body(), "<a x=\"1&amp;2\">\n<b/>\n</a>\n");
}

TEST_F(XmlWriterTest, ChildlessElementKeepsItsAttributesOnOneLine) {
  writer.startElement("root");
  writer.startElement("edge");
  writer.addAttribute("source", "a");
  // An empty value drops the attribute here, whereas plain addAttribute below still writes
  // empty="".
  writer.addAttributeIfNotEmpty("title", "");
  writer.addAttributeIfNotEmpty("target", "b");
  writer.addAttribute("empty", "");
  writer.endElement();
  writer.startElement("n");
  writer.endElement();
  writer.endElement();
  EXPECT_EQ(body(), "<root>\n<edge source=\"a\" target=\"b\" empty=\"\"/>\n<n/>\n</root>\n");
}

TEST_F(XmlWriterTest, EveryCompletedLineReachesTheStreamAtOnce) {
  writer.startElement("a");
  writer.startElement("b");
  writer.addAttribute("x", "1");
  EXPECT_EQ(body(), "<a>\n");  // the open start tag of b is not a line yet
  writer.endElement();
  EXPECT_EQ(body(), "<a>\n<b x=\"1\"/>\n");
}

TEST_F(XmlWriterTest, NamesAreEscapedAndNotValidated) {
  writer.startElement("a<b");
  writer.addAttribute("c d", "e");
  writer.startElement("x");
  writer.endElement();
  writer.endElement();
  EXPECT_EQ(body(), "<a&lt;b c d=\"e\">\n<x/>\n</a&lt;b>\n");
}

TEST_F(XmlWriterTest, ClosingMoreThanWasOpenedFailsAndWritesNothing) {
  writer.startElement("a");
  writer.endElement();
  const std::string before = out.str();
  EXPECT_NSP(writer.endElement(), "Cannot close the element: empty stack!");
  EXPECT_EQ(out.str(), before);
}

TEST(XmlWriter, StreamInABadStateIsRefused) {
  // Each bit is set alone because they differ: eofbit by itself leaves fail() false, so a check
  // based on fail() would accept that stream.
  for (const auto state : {std::ios::eofbit, std::ios::failbit, std::ios::badbit}) {
    std::ostringstream out;
    out.setstate(state);
    CXmlWriter writer;
    EXPECT_NSP(writer.setStream(out), "Invalid stream: it has a bad state.");
    out.clear();
    EXPECT_EQ(out.str(), "");
  }
}

TEST(XmlWriter, WritesCrLfLineEndsWhenAsked) {
  std::ostringstream out;
  CXmlWriter writer;
  // Must precede setStream, which writes the declaration and its line end immediately; the fixture
  // attaches too early for this.
  writer.setCrLfLineEnds(true);
  writer.setStream(out);
  writer.startElement("a");
  writer.startElement("b");
  writer.endElement();
  writer.endElement();
  EXPECT_EQ(out.str(), std::string(kDeclarationLine.substr(0, 56)) + "\r\n<a>\r\n<b/>\r\n</a>\r\n");
}

TEST(XmlWriter, Escaping) {
  // Multi-byte characters are decoded before being written: E4 B8 AD carries the bits 4, 38 and
  // 2D, giving 4E2D. In C3 C3 A9 the first C3 has no continuation byte, so it stands alone as C3,
  // and the remaining pair becomes 00E9. The row with an embedded NUL needs the sv suffix, since
  // conversion from a plain literal would stop at the NUL.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a<b & 'c'", "a&lt;b &amp; &apos;c&apos;"},
      {"x > \"y\"", "x &gt; &quot;y&quot;"},
      // A reference in the text is text: it loads back as it was.
      {"&#x41;", "&amp;#x41;"},
      {"&#x41", "&amp;#x41"},
      {"&#xE9;&#x0a;b", "&amp;#xE9;&amp;#x0a;b"},
      {"&#65;", "&amp;#65;"},
      {"&#X41;", "&amp;#X41;"},
      {"ends in &#", "ends in &amp;#"},
      {"&", "&amp;"},
      {"&#x", "&amp;#x"},
      {"&#x;", "&amp;#x;"},
      {"&#xg1;", "&amp;#xg1;"},
      {"&#x41 b;", "&amp;#x41 b;"},
      // A cell that must not end its quoted value or open an element of its own.
      {"&#x\"/><node id=\"x", "&amp;#x&quot;/&gt;&lt;node id=&quot;x"},
      {"a\nb\rc\td", "a&#x0A;b&#x0D;c&#x09;d"},
      // One reference per character of valid UTF-8, four digits at least;
      // bytes outside a valid sequence each as their own.
      {"jos\xC3\xA9", "jos&#x00E9;"},
      {"\xE4\xB8\xAD\xC2\x80", "&#x4E2D;&#x0080;"},
      {"\xF0\x9F\x98\x80!", "&#x1F600;!"},
      {"\xF4\x8F\xBF\xBF", "&#x10FFFF;"},
      {"\x7F\xE9\xFF", "&#x7F;&#xE9;&#xFF;"},
      {"\xC3\xC3\xA9\xE4\xB8", "&#xC3;&#x00E9;&#xE4;&#xB8;"},
      {"\xED\xA0\x80\xC0\xAF", "&#xED;&#xA0;&#x80;&#xC0;&#xAF;"},  // a surrogate, an overlong slash
      // Characters XML cannot hold, even as references, are U+FFFD.
      {"nul\0here"sv, "nul&#xFFFD;here"},
      {"\x01\x08\x0B\x0C\x0E\x1F", "&#xFFFD;&#xFFFD;&#xFFFD;&#xFFFD;&#xFFFD;&#xFFFD;"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD\xEF\xBF\xBC", "&#xFFFD;&#xFFFD;&#xFFFD;&#xFFFC;"},
      {"", ""},
      {"plain text 0123 ~!@#$%^*()", "plain text 0123 ~!@#$%^*()"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(CXmlWriter::escapeXml(text), expected);
  }
}
