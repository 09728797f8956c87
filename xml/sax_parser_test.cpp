#include "xml/sax_parser.h"

#include <algorithm>
#include <random>
#include <sstream>

#include "base/test_support.h"
#include "base/tokenizer.h"
#include "base/utf8.h"

using namespace std::literals;
using tabulink_testing::TempDir;

namespace {

// Writes every event as one bracketed line: [S a x=1], [C text], [E a].
class CRecorder : public CSaxParser {
public:
  std::string events;
  std::string failOnStart;  // a start tag of this name raises
  std::string failOnEnd;    // an end tag of this name raises

protected:
  void startElement(const CSaxElement& element) override {
    events += "[S " + element.name;
    for (const auto& attribute : element.attributes) events += " " + attribute.name + "=" + attribute.value;
    events += "]";
    if (!failOnStart.empty() && element.name == failOnStart) throw nsp_exception("handler refused " + element.name);
  }
  void endElement(std::string_view name) override {
    events += "[E " + std::string(name) + "]";
    if (!failOnEnd.empty() && name == failOnEnd) throw nsp_exception("handler refused the end of " + std::string(name));
  }
  void characters(std::string_view text) override { events += "[C " + std::string(text) + "]"; }
};

std::string events(std::string_view document) {
  CRecorder recorder;
  std::istringstream in{std::string(document)};
  recorder.parse(in);
  return recorder.events;
}

CSaxElement tagOf(std::string_view tag) {
  CSaxElement element;
  CSaxParser::parseTag(tag, element);
  return element;
}

}  // namespace

TEST(SaxParser, Events) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"<?xml version=\"1.0\" ?>\n<!-- a comment -->\n<a/>", "[S a][E a]"},
      {"<a></a>", "[S a][C ][E a]"},
      {"<a x=\"1\">text</a>", "[S a x=1][E a]"},  // the end tag's name is not the whole start tag
      {"<value>5</value>", "[S value][C 5][E value]"},
      {"<a><b>x</b>y</a>", "[S a][S b][C x][E b][E a]"},
      {"<a x=\"\" y=\"2\"/>", "[S a x= y=2][E a]"},
      {"<a x = \"1\" y=2 z/>", "[S a x=1 y=2 z=][E a]"},
      {"<a y='it\"s' x=\"a b=c/d\"/>", "[S a x=a b=c/d y=it\"s][E a]"},  // ordered by name
      {"<a x=\"1\" x=\"2\"/>", "[S a x=2][E a]"},
      {"<a\nx\n=\n\"1\"/>", "[S a x=1][E a]"},   // a line feed separates tokens
      {"<a\tb=\"1\"/>", "[S a\tb 1=][E a\tb]"},  // a tab does not
      {"</a >", "[E a ]"},
      {"<a x=\"1\"", "[S a x=1]"},  // the input ends inside a tag
      {"no tags at all", ""},
      {"<a/><>\n<b/>", "[S a][E a]"},  // an empty tag ends the parse
      {"<a/>text after", "[S a][E a]"},
      {"<a>\r\n</a>", "[S a][C \r\n][E a]"},              // a stream is read as it is; files as text
      {"<a><!-- x > y --></a>", "[S a][C  y -->][E a]"},  // a comment ends at its first ">"
      {"</><a></a></a>", "[C ][E ][S a][C ][E a][C ][E a]"},
  };
  for (const auto& [document, expected] : cases) {
    SCOPED_TRACE(document);
    EXPECT_EQ(events(document), expected);
  }
}

TEST(SaxParser, EntitiesAreDecodedAfterTheTagIsSplit) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a&lt;b&amp;c&gt;", "a<b&c>"},
      {"&quot;&apos;", "\"'"},
      // References are their code points in UTF-8, of any number of digits.
      {"&#x41;", "A"},
      {"&#xe9;", "\xC3\xA9"},
      {"&#x00E9;", "\xC3\xA9"},
      {"&#x414;", "\xD0\x94"},
      {"&#x4E2D;&#233;", "\xE4\xB8\xAD\xC3\xA9"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"&#x4;", "\x04"},
      {"&#xA;", "\n"},
      {"&#65;", "A"},
      {"&#0000065;", "A"},
      // The earlier writer's references, one per byte of a character: a run
      // that makes one valid sequence is those bytes, anything else Latin-1.
      {"jos&#xC3;&#xA9;", "jos\xC3\xA9"},
      {"&#xE4;&#xB8;&#xAD;&#xc3;&#xa9;", "\xE4\xB8\xAD\xC3\xA9"},
      {"&#xC3;", "\xC3\x83"},
      {"&#xC3;x&#xA9;", "\xC3\x83x\xC2\xA9"},
      {"&#xC3;&#x00A9;", "\xC3\x83\xC2\xA9"},
      {"&#xE4;&#xB8;", "\xC3\xA4\xC2\xB8"},
      {"&#xC0;&#xAF;", "\xC3\x80\xC2\xAF"},  // an overlong form is no sequence
      // Code points no document may hold, and what is no reference, stay as written.
      {"&#x00;x", "&#x00;x"},
      {"&#0;", "&#0;"},
      {"&#xD800;", "&#xD800;"},
      {"&#x110000;", "&#x110000;"},
      {"&#99999999999999999999999;", "&#99999999999999999999999;"},
      {"&#x;", "&#x;"},
      {"&#;", "&#;"},
      {"&#xg1;", "&#xg1;"},
      {"&#X41;", "&#X41;"},
      {"&#6x;", "&#6x;"},
      // Bytes outside UTF-8 in the document are their Windows-1252 characters.
      {"jos\xE9 \x80", "jos\xC3\xA9 \xE2\x82\xAC"},
      {"jos\xC3\xA9", "jos\xC3\xA9"},
      {"&LT;", "&LT;"},
      {"&nbsp;", "&nbsp;"},
      {"&ltx;", "<"},        // the names are tested as prefixes
      {"&amp;lt;", "&lt;"},  // a decoded "&" does not start another entity
      {"&a&lt;", "&a<"},     // only the last "&" before ";" does
      {"a;b&", "a;b&"},
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value);
    const CSaxElement element = tagOf("e v=\"" + std::string(value) + "\"");
    std::string read;
    ASSERT_TRUE(element.getAttribute("v", read));
    EXPECT_EQ(read, expected);
  }
  // A value holding a quote written as "&quot;" keeps its whole text and the
  // attributes after it.
  EXPECT_EQ(events("<node id=\"6&quot; ruler\" title=\"a\"/>"), "[S node id=6\" ruler title=a][E node]");
  EXPECT_EQ(events("<a&amp;b>x&lt;y</a&amp;b>"), "[S a&b][C x<y][E a&b]");
  EXPECT_EQ(events("<e v=\"&#x22;/&gt;&lt;node id=&#x22;x\"/>"), "[S e v=\"/><node id=\"x][E e]");
}

TEST(SaxParser, LongTagsAndTextsAreReadWhole) {
  const std::string value(5000, 'v');
  const std::string text(3000, 't');
  EXPECT_EQ(events("<value x=\"" + value + "\"/>"), "[S value x=" + value + "][E value]");
  EXPECT_EQ(events("<value>" + text + "</value>"), "[S value][C " + text + "][E value]");
  // Longer than the parser's block, which must grow to hold it.
  const std::string huge(1'000'000, 'h');
  EXPECT_EQ(events("<a>" + huge + "</a><b id=\"" + huge + "\"/>"),
            "[S a][C " + huge + "][E a][S b id=" + huge + "][E b]");
}

TEST(SaxParser, ElementRecord) {
  const CSaxElement element = tagOf("edge b=\"2\" a=\"1\" c");
  EXPECT_EQ(element.name, "edge");
  EXPECT_EQ(element.printTag(), "<edge a=\"1\" b=\"2\" c=\"\">");
  std::string value = "unchanged";
  EXPECT_FALSE(element.getAttribute("A", value));
  EXPECT_EQ(value, "unchanged");
  EXPECT_TRUE(element.getAttribute("c", value));
  EXPECT_EQ(value, "");
  EXPECT_EQ(tagOf("e v=\"<&>\"").printTag(), "<e v=\"<&>\">");  // printed as stored
}

// The parser refills one element tag after tag, and the attributes take a
// short way while a tag repeats the names of the one before: whatever the
// sequence, a refilled element must hold what a fresh one would.
TEST(SaxParser, ARefilledElementHoldsWhatAFreshOneWould) {
  const std::vector<std::string> tags{"e a=\"1\" b=\"2\" c=\"3\"", "e a=\"4\" b=\"5\" c=\"6\"",
                                      "e a=\"7\" c=\"8\"",         "e a=\"1\" b=\"2\" c=\"3\" d=\"4\"",
                                      "e a=\"1\" b=\"2\"",         "e a=\"1\" b=\"2\" c=\"3\"",
                                      "e c=\"1\" a=\"2\"",         "e c=\"1\" a=\"2\" a=\"3\"",
                                      "e a=\"1\" a=\"2\"",         "e",
                                      "e b=\"x\" a=\"y\" b=\"z\""};
  CSaxElement reused;
  for (const std::string& tag : tags) {
    SCOPED_TRACE(tag);
    CSaxParser::parseTag(tag, reused);
    EXPECT_EQ(reused.printTag(), tagOf(tag).printTag());
    reused.clear();
  }
}

TEST(SaxParser, TagFailures) {
  CSaxElement element;
  EXPECT_NSP(CSaxParser::parseTag(std::string_view(), element), "Cannot parse a null element");
  EXPECT_NSP(CSaxParser::parseTag(" / ", element), "Could not parse the element:  / ");
  EXPECT_NSP(CSaxParser::parseTag("a b=\"c", element), "No closing quotation mark in the line: a b=\"c");
  EXPECT_NSP(CSaxParser::parseTag("a\nb=\"c\r\nd", element), "No closing quotation mark in the line: b=\"c");
}

// The tag splitter must give what the tokenizer gives over the same text:
// short tags of every awkward byte, and longer ones of mostly letters, whose
// tokens and quoted values run past the eight bytes the splitter reads at once.
TEST(SaxParser, TagsSplitAsTheTokenizerSplitsThem) {
  struct Mix {
    std::string_view alphabet;
    std::size_t longest;
  };
  const Mix mixes[] = {{"ab= /\"'\n\r\t\0x\xEF\xBB\xBF"sv, 23}, {"abcdefghijklmnop= /\"'\n"sv, 80}};
  std::minstd_rand random(11);
  for (int round = 0; round < 40000; ++round) {
    const Mix& mix = mixes[round % 2];
    std::string tag(random() % (mix.longest + 1), ' ');
    for (char& c : tag) c = mix.alphabet[random() % mix.alphabet.size()];
    SCOPED_TRACE(tag);

    std::string expected;
    try {
      CTokenizer tokenizer(CTokenizer::Text{tag});
      tokenizer.setDelimiters("= /");
      CSaxElement element;
      if (auto name = tokenizer.nextTokenAcrossLines()) {
        // Bytes outside UTF-8 come out as their Windows-1252 characters.
        const auto asUtf8 = [](std::string_view text) {
          std::string converted;
          appendStrayBytesAsUtf8(converted, text);
          return converted;
        };
        element.name = asUtf8(*name);
        while (auto attribute = tokenizer.nextTokenAcrossLines()) {
          const std::string attributeName = asUtf8(*attribute);
          const auto value = tokenizer.nextTokenAcrossLines();
          element.attributes.set(attributeName, asUtf8(value ? *value : std::string_view()));
        }
        element.attributes.settle();
        expected = element.printTag();
      } else {
        expected = "no token";
      }
    } catch (const nsp_exception& failure) {
      expected = failure.message();
    }

    std::string actual;
    try {
      actual = tagOf(tag).printTag();
    } catch (const nsp_exception& failure) {
      actual = failure.message();
      if (actual == "Could not parse the element: " + tag) actual = "no token";
    }
    ASSERT_EQ(actual, expected);
  }
}

TEST(SaxParser, FailuresOfStartTagsNameTheElement) {
  struct Case {
    std::string_view document;
    const char* failOnStart;
    const char* message;
    const char* context;
    const char* events;
  } cases[] = {
      {"<a/>< />", "", "Could not parse the element: <>", "Could not parse the element:  /", "[S a][E a]"},
      {"<a x=\"1\" y=\"2/>", "", "Could not parse the element: <a x=\"1\">",
       "No closing quotation mark in the line: a x=\"1\" y=\"2/", ""},
      {"<r><edge source=\"a\" target=\"b\"/></r>", "edge",
       "Could not parse the element: <edge source=\"a\" target=\"b\">", "handler refused edge",
       "[S r][S edge source=a target=b]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    CRecorder recorder;
    recorder.failOnStart = c.failOnStart;
    std::istringstream in{std::string(c.document)};
    try {
      recorder.parse(in);
      ADD_FAILURE() << "nothing was raised";
    } catch (const nsp_exception& failure) {
      EXPECT_EQ(std::string(failure.what()), c.message);
      ASSERT_EQ(failure.context().size(), 1u);
      EXPECT_EQ(failure.context().front(), c.context);
    }
    EXPECT_EQ(recorder.events, c.events);
  }
}

TEST(SaxParser, FailuresOfEndTagsPassUnchanged) {
  for (const std::string_view document : {"<a></a><b/>", "<a/><b/>"}) {
    SCOPED_TRACE(document);
    CRecorder recorder;
    recorder.failOnEnd = "a";
    std::istringstream in{std::string(document)};
    EXPECT_NSP(recorder.parse(in), "handler refused the end of a");
  }
}

TEST(SaxParser, StreamStateIsCheckedFirst) {
  CRecorder recorder;
  std::istringstream atEnd("<a/>");
  atEnd.setstate(std::ios::eofbit);
  EXPECT_NSP(recorder.parse(atEnd), "End-of-file stream error");
  std::istringstream bad("<a/>");
  bad.setstate(std::ios::badbit);
  EXPECT_NSP(recorder.parse(bad), "Bad-bit stream error");
  EXPECT_EQ(recorder.events, "");
}

TEST(SaxParser, FilesAreReadAsText) {
  TempDir dir;
  CRecorder recorder;
  EXPECT_NSP(recorder.parseFile(dir.file("missing.xml")), "Could not open the file");
  EXPECT_NSP(recorder.parseFile(dir.path().string()), "Could not open the file");

  // CR LF is one line feed, also where a block of the file ends between the
  // two; a lone CR stays.
  std::string document = "<a>" + std::string(256 * 1024 - 4, 'x') + "\r\n</a><b>1\r2\r\n\r\n</b>\r";
  tabulink_testing::writeFile(dir.file("crlf.xml"), document);
  recorder.parseFile(dir.file("crlf.xml"));
  EXPECT_EQ(recorder.events, "[S a][C " + std::string(256 * 1024 - 4, 'x') + "\n][E a][S b][C 1\r2\n\n][E b]");
}

namespace {

// The events of a parse, or "!" and the message of its failure; anything
// but an nsp_exception fails the test.
std::string outcomeOf(const std::string& document) {
  CRecorder recorder;
  std::istringstream in(document);
  try {
    recorder.parse(in);
    return recorder.events;
  } catch (const nsp_exception& failure) {
    return "!" + std::string(failure.what());
  } catch (const std::exception& other) {
    ADD_FAILURE() << "not an nsp_exception: " << other.what();
    return {};
  }
}

}  // namespace

TEST(SaxParser, GarbageEndsInEventsOrAMessage) {
  // Bytes biased towards the characters the scanner cares about.
  constexpr std::string_view kAlphabet = "<>/=\"' &;#xa\n\r!?";
  std::minstd_rand random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string document(random() % 200, ' ');
    for (char& c : document) {
      c = random() % 4 == 0 ? static_cast<char>(random() % 256) : kAlphabet[random() % kAlphabet.size()];
    }
    SCOPED_TRACE(round);
    const std::string first = outcomeOf(document);
    EXPECT_NE(first, "!") << "a failure without a message";
    EXPECT_EQ(outcomeOf(document), first) << "the same bytes parsed differently";
  }
}

// A tag's attributes out of order are put in order once; a name given twice
// keeps its later value. 20,000 of them took seconds when each found its
// place on its own.
TEST(SaxParser, ManyAttributesOutOfOrderAreSortedOnce) {
  std::string tag = "node x5=\"first\"";
  for (int i = 20000; i > 0; --i) tag += " x" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  const CSaxElement element = tagOf(tag);
  ASSERT_EQ(element.attributes.size(), 20000u);
  std::string value;
  EXPECT_TRUE(element.getAttribute("x5", value));
  EXPECT_EQ(value, "5");
  EXPECT_TRUE(element.getAttribute("x20000", value));
  EXPECT_EQ(value, "20000");
  EXPECT_FALSE(element.getAttribute("x0", value));
  EXPECT_TRUE(std::is_sorted(element.attributes.begin(), element.attributes.end(),
                             [](const auto& a, const auto& b) { return a.name < b.name; }));
  EXPECT_EQ(tagOf("e b=2 a=1 b=3 a").printTag(), "<e a=\"\" b=\"3\">");
}
