/*
 * Turns GML text into a network in one pass. A tokenizer hands out one token at a time and leaves
 * its text in a shared view, a pair walker feeds key and value tokens to the graph, node and edge
 * readers, and these turn the scalars they have no field for into properties. Nodes are entered
 * under their number in the file so that edges can look up their ends; an edge that comes before
 * one of its nodes waits until the text is read. The caller's network is assigned only after
 * everything succeeded, so an exception leaves it untouched.
 */
#include "formats/gml_reader.h"

#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/nsp_exception.h"
#include "base/text.h"
#include "base/utf8.h"
#include "formats/gml_format.h"
#include "formats/text_file.h"
#include "model/graph_filler.h"
#include "xml/graphml_extras.h"

namespace {

// kNumber covers any word that starts like no key, string or bracket; whether it really is a
// number is settled when its value is asked for.
enum class Token { kEnd, kKey, kNumber, kString, kOpen, kClose };

// A leading '_' has to be accepted because the writer puts one before property names that clash
// with the layout's keys, as in _source.
bool isKeyStart(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isKeyChar(char c) noexcept { return isKeyStart(c) || (c >= '0' && c <= '9'); }
bool isSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Appends a GML string's content with its entities decoded.
void decodeInto(std::string& out, std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t amp = text.find('&', at);
    if (amp == std::string_view::npos) {
      out.append(text.substr(at));
      return;
    }
    out.append(text.substr(at, amp - at));
    const std::size_t semi = text.find(';', amp);
    // Without a semicolon the entity is empty, matches no name below and ends as a plain '&'.
    const std::string_view entity =
        semi == std::string_view::npos ? std::string_view() : text.substr(amp + 1, semi - amp - 1);
    char32_t codePoint = 0;
    if (entity == "quot")
      codePoint = '"';
    else if (entity == "amp")
      codePoint = '&';
    else if (entity == "lt")
      codePoint = '<';
    else if (entity == "gt")
      codePoint = '>';
    else if (entity == "apos")
      codePoint = '\'';
    else if (entity.size() > 1 && entity[0] == '#') {
      const bool hex = entity[1] == 'x' || entity[1] == 'X';
      const std::string_view digits = entity.substr(hex ? 2 : 1);
      // The error check keeps an overlong number from passing as a valid one, and the end check
      // refuses trailing characters: &#228; and &#xE4; both give 228, while &#22x; stays text.
      std::uint64_t value = 0;
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
      if (error == std::errc() && end == digits.data() + digits.size() && isReferableCodePoint(value)) {
        codePoint = static_cast<char32_t>(value);
      }
    }
    // Zero means that nothing was recognised. Only the '&' is consumed then, because the semicolon
    // found may belong to a later entity: in "x & &quot;" the first '&' is copied and &quot; is
    // still decoded.
    if (codePoint == 0) {
      out.push_back('&');  // no entity GML knows: the text as it stands
      at = amp + 1;
      continue;
    }
    appendUtf8(out, codePoint);
    at = semi + 1;
  }
}

// A node by its set's position among the network's and its own in the set.
struct CNodeRef {
  std::uint32_t set;
  std::int32_t index;
};

// An edge as read, before its ends are looked up. An empty source or target means the key was
// missing, which a plain 0 could not tell from node 0; an empty `directed` leaves the choice to
// the graph.
struct CGmlEdge {
  std::optional<std::int64_t> source;
  std::optional<std::int64_t> target;
  float weight = 1.0f;
  bool hasGraph = false;
  std::string graph;
  std::optional<bool> directed;
  std::vector<CAttribute> attributes;
  // Kept with the edge because a missing node may be reported long after the tokenizer has moved
  // on.
  std::int64_t line = 0;
};

// Works on views into the text it is given, which must therefore outlive the reader. network()
// holds the result once read() has returned.
class CGmlReader {
public:
  explicit CGmlReader(std::string_view text) : text_(text) {
    // The byte order mark would otherwise be taken for the start of a number token and refused
    // where a key belongs.
    if (text_.starts_with("\xEF\xBB\xBF")) text_.remove_prefix(3);
  }

  std::int64_t read() {
    bool sawGraph = false;
    for (Token token = next(); token != Token::kEnd; token = next()) {
      if (token != Token::kKey) throw unexpected("a key");
      const std::string key(word_);
      const Token value = next();
      if (key == "graph" && value == Token::kOpen && !sawGraph) {
        sawGraph = true;
        readGraph();
      } else {
        // Creator and Version say nothing of the network; lists and later
        // graphs do.
        if (value == Token::kOpen) ++passedOver_;
        skipValue(value);
      }
    }
    if (!sawGraph) throw nsp_exception("Invalid GML: the document holds no graph.");
    // The whole text is read by now, so an end that is still not found is an error. With `last`
    // true addEdge adds nothing to pending_, which keeps this loop's iterators valid.
    for (CGmlEdge& edge : pending_) addEdge(edge, true);
    filler_.finish();
    // Comes after the nodes and edges are in, since the structure text also names node sets and
    // graphs that nothing else in the file mentions.
    if (structure_) applyNetworkExtras(network_, std::move(*structure_), "GML");
    return passedOver_;
  }

  CNetwork& network() noexcept { return network_; }

private:
  nsp_exception invalidAt(std::int64_t line, const std::string& reason) const {
    return nsp_exception("Invalid GML at line " + intToText(line) + ": " + reason);
  }
  nsp_exception invalid(const std::string& reason) const { return invalidAt(tokenLine_, reason); }
  nsp_exception unexpected(const std::string& wanted) const {
    const std::string seen = word_.empty() ? "the end of the file" : std::string(word_.substr(0, 40));
    return invalid(seen + " stands where " + wanted + " belongs");
  }

  // Moves to the next token and leaves its text in word_: a string without its quotes, nothing at
  // the end of the text. The next call overwrites the view, so callers copy what they need to
  // keep.
  Token next() {
    for (;;) {
      while (at_ < text_.size() && isSpace(text_[at_])) {
        if (text_[at_] == '\n') ++line_;
        ++at_;
      }
      // A '#' opens a comment only where a token could start; inside a string or a number it is
      // ordinary text. The loop then goes round again for the blanks and comments that follow.
      if (at_ < text_.size() && text_[at_] == '#') {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
        continue;
      }
      break;
    }
    // Fixed before the token is read, so that a string over several lines is reported where it
    // begins.
    tokenLine_ = line_;
    if (at_ >= text_.size()) {
      word_ = {};
      return Token::kEnd;
    }
    const char c = text_[at_];
    const std::size_t begin = at_;
    if (c == '[' || c == ']') {
      word_ = text_.substr(at_++, 1);
      return c == '[' ? Token::kOpen : Token::kClose;
    }
    if (c == '"') {
      // There is no backslash escape: the next quote ends the string, and a quote within it has to
      // arrive as &quot;.
      const std::size_t end = text_.find('"', at_ + 1);
      if (end == std::string_view::npos) throw invalid("a string without its closing quote");
      word_ = text_.substr(at_ + 1, end - at_ - 1);
      // Line breaks within a string count too, or later errors would name lines too far up.
      for (const char inside : word_) line_ += inside == '\n' ? 1 : 0;
      at_ = end + 1;
      return Token::kString;
    }
    if (isKeyStart(c)) {
      while (at_ < text_.size() && isKeyChar(text_[at_])) ++at_;
      word_ = text_.substr(begin, at_ - begin);
      return Token::kKey;
    }
    while (at_ < text_.size() && !isSpace(text_[at_]) && text_[at_] != '[' && text_[at_] != ']') ++at_;
    word_ = text_.substr(begin, at_ - begin);
    return Token::kNumber;
  }

  // Reads word_ whatever kind of token it came from, so id "5" counts as 5 and id x1 is refused.
  // The whole word has to be used up: 12a is an error, 1e2 is 100.
  double numberValue() const {
    double value = 0;
    const char* begin = word_.data();
    const char* end = begin + word_.size();
    // from_chars takes a minus sign but no plus.
    if (begin != end && *begin == '+') ++begin;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end || word_.empty())
      throw invalid("the value " + std::string(word_) + " is no number");
    return value;
  }

  std::string stringValue() const {
    std::string out;
    decodeInto(out, word_);
    return out;
  }

  // A property's name: the writer puts a '_' before the layout's own keys.
  static std::string propertyName(const std::string& key) {
    // "_source" comes back as "source"; "_note" matches no reserved key and keeps its underscore.
    if (key.size() > 1 && key[0] == '_') {
      for (const std::string_view reserved : kGmlReservedKeys) {
        if (std::string_view(key).substr(1) == reserved) return key.substr(1);
      }
    }
    return key;
  }

  // The value after a key, as the properties hold it.
  CData scalar(Token value) const {
    if (value == Token::kNumber) return CData(numberValue());
    if (value == Token::kString) return CData(stringValue());
    throw unexpected("a value");
  }

  // Passes over a value whose first token has just been read. Nested lists are followed by depth:
  // in [ x [ y 1 ] ] it goes 1, 2, 1, 0, and the reader stands behind the outer bracket.
  void skipValue(Token value) {
    if (value == Token::kNumber || value == Token::kString) return;
    if (value != Token::kOpen) throw unexpected("a value");
    for (int depth = 1; depth > 0;) {
      const Token token = next();
      if (token == Token::kEnd) throw invalid("a list without its closing ]");
      depth += token == Token::kOpen ? 1 : token == Token::kClose ? -1 : 0;
    }
  }

  // Calls `each(key, valueToken)` for every pair of the list up to its ].
  template <typename Each>
  void pairs(Each&& each) {
    for (;;) {
      const Token token = next();
      if (token == Token::kClose) return;
      if (token == Token::kEnd) throw invalid("a list without its closing ]");
      if (token != Token::kKey) throw unexpected("a key");
      // Copied since next() overwrites word_ with the value. A nested pairs() overwrites key_ in
      // turn, so `each` must not look at its key again after starting one.
      key_.assign(word_);
      each(key_, next());
    }
  }

  void readGraph() {
    // A label, time period or structure text that is no string falls to the last branch: label "x"
    // sets the network's id, label 5 becomes a property.
    pairs([&](const std::string& key, Token value) {
      if (key == "node" && value == Token::kOpen) return readNode();
      if (key == "edge" && value == Token::kOpen) return readEdge();
      if (value == Token::kOpen) {
        skipValue(value);
        ++passedOver_;
      } else if (key == "directed") {
        undirectedDefault_ = numberValue() == 0;
      } else if (key == "label" && value == Token::kString) {
        network_.id = stringValue();
      } else if (key == "timePeriod" && value == Token::kString) {
        network_.timePeriod = stringValue();
      } else if (key == kGmlStructureKey && value == Token::kString) {
        structure_ = stringValue();
      } else {
        addProperty(network_.properties, propertyName(key), scalar(value));
      }
    });
  }

  void readNode() {
    // pairs() moves tokenLine_ on, so the line of the node's opening bracket is noted here for the
    // errors below.
    const std::int64_t line = tokenLine_;
    std::optional<std::int64_t> id;
    std::optional<std::string> label, name, type, title;
    std::vector<CAttribute> properties;
    pairs([&](const std::string& key, Token value) {
      if (value == Token::kOpen) {
        skipValue(value);
        ++passedOver_;
      } else if (key == "id") {
        const double number = numberValue();
        if (number != std::floor(number)) throw invalid("the node id " + std::string(word_) + " is no whole number");
        id = static_cast<std::int64_t>(number);
      } else if (key == "label" && value == Token::kString) {
        label = stringValue();
      } else if (key == "name" && value == Token::kString) {
        name = stringValue();
      } else if (key == "type" && value == Token::kString) {
        type = stringValue();
      } else if (key == "title" && value == Token::kString) {
        title = stringValue();
      } else {
        properties.emplace_back(propertyName(key), scalar(value));
      }
    });
    if (!id) throw invalidAt(line, "a node without an id");
    // An empty type counts as none. Nodes of the same type share one set, which grows by one for
    // each of them.
    CNodeSet& set = network_.addNodeSet(CNodeSetKey(type && !type->empty() ? *type : std::string(kGmlDefaultType)), 0);
    const std::string nodeId = name ? *name : label ? *label : intToText(*id);
    // nodeCount() is the index the node gets when it is appended below. Noting it first lets a
    // repeated number be refused before the node is added.
    const CNodeRef ref{static_cast<std::uint32_t>(network_.positionOf(set)), set.nodeCount()};
    if (!nodes_.emplace(*id, ref).second) throw invalidAt(line, "the node " + intToText(*id) + " is declared twice");
    const std::int32_t index = network_.addNode(set, nodeId);
    CNode& node = set.node(index);
    if (title) node.setTitle(*title);
    for (CAttribute& property : properties) addProperty(node.editProperties(), std::move(property));
  }

  void readEdge() {
    CGmlEdge edge;
    edge.line = tokenLine_;
    pairs([&](const std::string& key, Token value) {
      if (value == Token::kOpen) {
        skipValue(value);
        ++passedOver_;
      } else if (key == "source" || key == "target") {
        const double number = numberValue();
        (key == "source" ? edge.source : edge.target) = static_cast<std::int64_t>(number);
      } else if (key == "weight" && value == Token::kNumber) {
        edge.weight = toFiniteFloat(numberValue());
      } else if (key == "weight") {
        throw invalid("the weight " + std::string(word_) + " is no number");
      } else if (key == "graph" && value == Token::kString) {
        edge.hasGraph = true;
        edge.graph = stringValue();
      } else if (key == "directed" && value == Token::kNumber) {
        edge.directed = numberValue() != 0;
      } else {
        edge.attributes.emplace_back(propertyName(key), scalar(value));
      }
    });
    if (!edge.source) throw invalidAt(edge.line, "an edge without a source");
    if (!edge.target) throw invalidAt(edge.line, "an edge without a target");
    addEdge(edge, false);
  }

  // Places the edge, or keeps it for the end of the graph when a node it
  // names may still come (`last` false).
  void addEdge(CGmlEdge& edge, bool last) {
    // Both ends are set here, since readEdge refuses an edge without one before it calls this.
    const auto source = nodes_.find(*edge.source);
    const auto target = nodes_.find(*edge.target);
    if (source == nodes_.end() || target == nodes_.end()) {
      if (!last) return pending_.push_back(std::move(edge));
      const std::int64_t missing = source == nodes_.end() ? *edge.source : *edge.target;
      throw invalidAt(edge.line, "the edge's " + std::string(source == nodes_.end() ? "source " : "target ") +
                                     intToText(missing) + " is no node of the graph");
    }
    // The edge's own key wins: with directed 1 on the graph and directed 0 on the edge, the edge
    // is undirected.
    const bool undirected = edge.directed ? !*edge.directed : undirectedDefault_;
    const std::size_t graph =
        filler_.graphOf(network_.nodeSets[source->second.set], network_.nodeSets[target->second.set],
                        edge.hasGraph ? edge.graph : std::string(), undirected);
    CGraph::Edge placed(edge.weight);
    if (!edge.attributes.empty()) {
      CAttributeList& attributes = placed.mutableAttributes();
      for (CAttribute& attribute : edge.attributes) addProperty(attributes, std::move(attribute));
    }
    filler_.place(graph, source->second.index, target->second.index, std::move(placed));
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::int64_t line_ = 1;
  std::int64_t tokenLine_ = 1;
  std::string_view word_;
  std::string key_;
  std::optional<std::string> structure_;
  CNetwork network_;
  bool undirectedDefault_ = true;
  std::unordered_map<std::int64_t, CNodeRef> nodes_;
  std::vector<CGmlEdge> pending_;
  // Declared after network_, so that the network is constructed before the filler that works on
  // it.
  CGraphFiller filler_{network_};
  std::int64_t passedOver_ = 0;
};

}  // namespace

std::int64_t readGmlText(std::string_view text, CNetwork& network) {
  CGmlReader reader(text);
  const std::int64_t passedOver = reader.read();
  network = std::move(reader.network());
  return passedOver;
}

std::int64_t readGmlFile(const std::string& path, CNetwork& network) {
  // The file's text lives until the call returns, which is as long as the reader's views need it.
  return readGmlText(readTextFile(path), network);
}

// Judges by the opening alone and answers false when in doubt: a head cut off before the bracket
// after graph, or within a quoted value, is no match. At most 16 keys are looked at, which bounds
// the search.
bool isGmlText(std::string_view head) noexcept {
  std::size_t at = 0;
  const auto skipBlanks = [&] {
    for (;;) {
      while (at < head.size() && isSpace(head[at])) ++at;
      if (at < head.size() && head[at] == '#') {
        while (at < head.size() && head[at] != '\n') ++at;
        continue;
      }
      return;
    }
  };
  // Keys before the graph (Creator, Version) with scalar values.
  for (int pairs = 0; pairs < 16; ++pairs) {
    skipBlanks();
    const std::size_t begin = at;
    while (at < head.size() && isKeyChar(head[at])) ++at;
    const std::string_view key = head.substr(begin, at - begin);
    // isKeyChar takes digits as well, so the first character is checked by itself: 1graph is no
    // key.
    if (key.empty() || !isKeyStart(key[0])) return false;
    skipBlanks();
    if (at >= head.size()) return false;
    if (key == "graph") return head[at] == '[';
    if (head[at] == '"') {
      const std::size_t end = head.find('"', at + 1);
      if (end == std::string_view::npos) return false;
      at = end + 1;
    } else {
      while (at < head.size() && !isSpace(head[at])) ++at;
    }
  }
  return false;
}
