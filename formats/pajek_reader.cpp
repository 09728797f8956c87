/*
 * Turns Pajek text, and a partition file beside it if there is one, into a network. A reader
 * object goes through the lines once, lets each '*' line choose the section that the following
 * lines belong to, and collects labels and edges by vertex number. Edges wait in relations until
 * the end, because the partition, read after the main text, decides which node set a vertex falls
 * in. Then the vertices are placed in node sets, and each relation becomes one graph for each pair
 * of sets its edges join. Malformed input ends in an exception; unknown sections are passed over
 * and counted.
 */
#include "formats/pajek_reader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/large_array.h"
#include "base/nsp_exception.h"
#include "base/text.h"
#include "formats/pajek_format.h"
#include "formats/text_file.h"
#include "model/network_file_counts.h"

namespace {

// What a byte is to the scan of a line, looked up rather than compared.
enum ByteClass : unsigned char { kOtherByte, kBlankByte, kDigitByte };

// Built at compile time and indexed by the unsigned byte, since a char above 127 may be negative.
// '\n' has no class of its own because lines are cut there before they are scanned.
constexpr std::array<unsigned char, 256> kByteClasses = [] {
  std::array<unsigned char, 256> classes{};
  for (const char c : {' ', '\t', '\r', '\f', '\v'}) classes[static_cast<unsigned char>(c)] = kBlankByte;
  for (char c = '0'; c <= '9'; ++c) classes[static_cast<unsigned char>(c)] = kDigitByte;
  return classes;
}();

unsigned char classOf(char c) noexcept { return kByteClasses[static_cast<unsigned char>(c)]; }
bool isBlank(char c) noexcept { return classOf(c) == kBlankByte; }

// The lines of a document, each without its line end, counted from 1.
class CLines {
public:
  // Drops a UTF-8 byte order mark, which would otherwise stand before the '*' of the first line
  // and hide the keyword.
  explicit CLines(std::string_view text) : text_(text) {
    if (text_.starts_with("\xEF\xBB\xBF")) text_.remove_prefix(3);
  }
  // Sets `line` to a view into the text, so the text must outlive it. For "a\r\nb" the first call
  // finds the line feed at 2, drops the '\r' and goes on at 3; the second gives "b" and moves past
  // the end. A line feed at the very end starts no further empty line.
  bool next(std::string_view& line) {
    if (at_ >= text_.size()) return false;
    const std::size_t end = text_.find('\n', at_);
    const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
    line = text_.substr(at_, stop - at_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at_ = stop + 1;
    ++number_;
    return true;
  }
  std::int64_t number() const noexcept { return number_; }

private:
  std::string_view text_;
  std::size_t at_ = 0;
  std::int64_t number_ = 0;
};

// The words of a line: blank-separated, or in double quotes, where \" and
// \\ stand for a quote and a backslash.
class CWords {
public:
  // Keeps a view of the line. Words that need no unescaping are views into it as well, so they
  // last as long as the line does.
  explicit CWords(std::string_view line) : line_(line) {}
  // The next word, unquoted into `scratch` where it needs it; false at the end.
  bool next(std::string_view& word, std::string& scratch) {
    while (at_ < line_.size() && isBlank(line_[at_])) ++at_;
    if (at_ >= line_.size()) return false;
    if (line_[at_] != '"') {
      const std::size_t begin = at_;
      while (at_ < line_.size() && !isBlank(line_[at_])) ++at_;
      word = line_.substr(begin, at_ - begin);
      return true;
    }
    ++at_;
    const std::size_t begin = at_;
    // The first quote or backslash decides the path: a quote means the word holds no escape and
    // can be returned in place, without copying.
    std::size_t end = line_.find_first_of("\"\\", begin);
    if (end != std::string_view::npos && line_[end] == '"') {
      word = line_.substr(begin, end - begin);
      at_ = end + 1;
      return true;
    }
    // A word with a backslash, or without a closing quote, is rebuilt in `scratch`. It is valid
    // until the next word that needs the same buffer, so callers copy or convert a word before
    // they ask for another.
    scratch.clear();
    while (at_ < line_.size() && line_[at_] != '"') {
      // The backslash is skipped only before a quote or another backslash: \" gives a quote, while
      // the backslash in a\b stays as it is.
      if (line_[at_] == '\\' && at_ + 1 < line_.size() && (line_[at_ + 1] == '"' || line_[at_ + 1] == '\\')) ++at_;
      scratch.push_back(line_[at_++]);
    }
    if (at_ < line_.size()) ++at_;  // an unclosed quote runs to the end of the line
    word = scratch;
    return true;
  }
  // What is left of the line as one piece, quotes untouched, so that a name of several words stays
  // whole: after *Network, the text my net is one id.
  std::string_view rest() const noexcept { return trimmedView(line_.substr(std::min(at_, line_.size())), " \t"); }

private:
  std::string_view line_;
  std::size_t at_ = 0;
};

// Accepts a word only when all of it is a decimal integer that fits 64 bits: "12" and "-3" pass,
// while "12a", "+5", an empty word and an overflowing number give nullopt.
std::optional<std::int64_t> integerOf(std::string_view word) noexcept {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// kNone holds until the first section line; kSkipped stands for a section whose keyword is
// unknown, its lines counted but not read.
enum class Section { kNone, kNetwork, kVertices, kArcs, kEdges, kArcsList, kEdgesList, kMatrix, kSkipped };

// Ends are vertex numbers of the whole file, not nodes of a set, as the sets are not known while
// edges are being read.
struct CPajekEdge {
  std::int32_t source;  // vertex, 0-based
  std::int32_t target;
  float weight;
  bool undirected;
};

// The edges of all sections that share one relation key. `anyArcs` gives the direction where there
// are no edges to tell it; `named` tells whether the graphs get an id.
struct CRelation {
  std::string name;
  bool named = false;
  bool anyArcs = false;
  CLargeArray<CPajekEdge> edges;
  std::optional<std::pair<std::int64_t, std::int64_t>> classes;  // of a graph without edges
};

class CPajekReader {
public:
  // Reads the main text, then the partition, then builds, in this order: placing the vertices
  // needs the labels of the one and the classes of the other. Returns the count of section lines
  // and content lines passed over. State is never reset, so one reader serves one document.
  std::int64_t read(std::string_view text, std::string_view partition) {
    CLines lines(text);
    std::string_view line;
    while (lines.next(line)) {
      line_ = lines.number();
      const std::string_view trimmed = trimmedView(line, " \t\f\v");
      // The classes comment starts with '%' too, so it has to be picked out before the next line
      // drops comments. It needs a relation to belong to, hence the null check.
      if (trimmed.starts_with(kPajekClassesComment) && relation_ != nullptr) readClasses(trimmed);
      if (trimmed.empty() || trimmed[0] == '%') continue;
      if (trimmed[0] == '*') {
        startSection(trimmed);
      } else {
        readLine(trimmed);
      }
    }
    if (!partition.empty()) readPartition(partition);
    build();
    return passedOver_;
  }

  // Complete once read() has returned; the caller may move the network out.
  CNetwork& network() noexcept { return network_; }

private:
  nsp_exception invalid(const std::string& reason) const {
    return nsp_exception("Invalid Pajek at line " + intToText(line_) + ": " + reason);
  }

  void startSection(std::string_view line) {
    CWords words(line);
    std::string_view keyword;
    words.next(keyword, scratch_);
    const std::string word = toLower(keyword);
    // Inside an unknown section, *Vertices belongs to that section. Handing it to startVertices
    // would be refused as a second network. An unknown section line, a *Vertices 3 line and three
    // values add 1 + 1 + 3 = 5 to the count.
    if (section_ == Section::kSkipped && word == "*vertices") {
      ++passedOver_;  // a partition's or vector's own count, as project files hold them
    } else if (word == "*network") {
      network_.id = std::string(words.rest());
      section_ = Section::kNetwork;
    } else if (word == "*vertices") {
      startVertices(words);
    } else if (word == "*arcs" || word == "*edges" || word == "*arcslist" || word == "*edgeslist" ||
               word == "*matrix") {
      // Vertex numbers are checked against the count, so no edge section can be read before it is
      // known.
      if (vertexCount_ < 0) throw invalid("the " + std::string(keyword) + " section comes before *Vertices");
      section_ = word == "*arcs"        ? Section::kArcs
                 : word == "*edges"     ? Section::kEdges
                 : word == "*arcslist"  ? Section::kArcsList
                 : word == "*edgeslist" ? Section::kEdgesList
                                        : Section::kMatrix;
      startRelation(words);
    } else {
      section_ = Section::kSkipped;
      ++passedOver_;
    }
  }

  // With "*Vertices 5 2" vertices 1 and 2 are the rows and 3 to 5 the columns. Without a second
  // number, or with 0, the file is treated as one-mode.
  void startVertices(CWords& words) {
    if (vertexCount_ >= 0) throw invalid("a second *Vertices section; a file holds one network");
    std::string_view count;
    std::string_view rows;
    const std::optional<std::int64_t> n = words.next(count, scratch_) ? integerOf(count) : std::nullopt;
    // The upper limit lets vertex indexes be held in 32 bits everywhere below.
    if (!n || *n < 0 || *n > INT32_MAX) throw invalid("the vertex count " + std::string(count) + " is no number");
    vertexCount_ = *n;
    if (words.next(rows, scratch_)) {
      const std::optional<std::int64_t> n1 = integerOf(rows);
      if (!n1 || *n1 < 0 || *n1 > vertexCount_) {
        throw invalid("the first mode's count " + std::string(rows) + " is no number of 0 to " + intToText(*n));
      }
      firstModeCount_ = *n1;
    }
    // Each vertex starts with an empty label, which later stands for its number; a vertex without
    // a line of its own is therefore still a node.
    labels_.assign(static_cast<std::size_t>(vertexCount_), std::string());
    section_ = Section::kVertices;
  }

  void startRelation(CWords& words) {
    std::string_view word;
    std::string key;
    std::string name;
    bool named = false;
    if (words.next(word, scratch_) && word.starts_with(':')) {
      // Copied, since the next word may overwrite the scratch buffer this one lies in.
      key = std::string(word.substr(1));
      if (words.next(word, scratch_)) {
        name = std::string(word);
        named = true;
      }
    }
    // Sections with the same key add to one relation: *Arcs :2 and a later *Edges :2 fill one
    // list. Sections without a key share the empty key and stay unnamed unless a name is given.
    auto found = relationIndex_.find(key);
    if (found == relationIndex_.end()) {
      found = relationIndex_.emplace(key, relations_.size()).first;
      // A numbered relation without a name still needs an id of its own.
      if (!named && !key.empty()) {
        name = "relation " + key;
        named = true;
      }
      relations_.push_back({name, named, false, {}, std::nullopt});
    } else if (named && !relations_[found->second].named) {
      relations_[found->second].name = name;
      relations_[found->second].named = true;
    }
    // Taken after the push_back above, which may move the vector's elements. The pointer holds
    // until the next section line, the one place where relations are added.
    relation_ = &relations_[found->second];
    if (section_ == Section::kArcs || section_ == Section::kArcsList || section_ == Section::kMatrix) {
      relation_->anyArcs = true;
    }
    // Each *Matrix section starts again at the first row, even when it continues a known relation.
    matrixRow_ = 0;
  }

  void readLine(std::string_view line) {
    switch (section_) {
      case Section::kVertices: return readVertex(line);
      case Section::kArcs:
      case Section::kEdges: return readEdge(line, section_ == Section::kEdges);
      case Section::kArcsList:
      case Section::kEdgesList: return readList(line, section_ == Section::kEdgesList);
      case Section::kMatrix: return readMatrixRow(line);
      case Section::kSkipped: ++passedOver_; return;
      case Section::kNone:
      case Section::kNetwork: throw invalid("the line " + std::string(line.substr(0, 40)) + " stands in no section");
    }
  }

  // Turns a vertex number of the file, 1 to N, into an index from 0. `what` opens the error
  // message. The cast cannot overflow, as N is at most INT32_MAX.
  std::int32_t vertexOf(std::string_view word, std::string_view what) const {
    const std::optional<std::int64_t> number = integerOf(word);
    if (!number) throw invalid(std::string(what) + " " + std::string(word) + " is no vertex number");
    if (*number < 1 || *number > vertexCount_) {
      throw invalid(std::string(what) + " names vertex " + std::string(word) +
                    ", which the file does not have (it has " + intToText(vertexCount_) + " vertices)");
    }
    return static_cast<std::int32_t>(*number - 1);
  }

  void readVertex(std::string_view line) {
    CWords words(line);
    std::string_view word;
    words.next(word, scratch_);
    const std::int32_t vertex = vertexOf(word, "the vertex line");
    // Words after the label are ignored, and a second line for the same vertex replaces its label.
    if (words.next(word, scratch_)) labels_[static_cast<std::size_t>(vertex)].assign(word);
  }

  // NaN is the sign that the word is no number, so no NaN weight can enter a graph.
  float weightOf(std::string_view word) const {
    const float weight = wholeNumber(word);
    if (std::isnan(weight)) throw invalid("the weight " + std::string(word) + " is no number");
    return weight;
  }

  // A vertex number of plain digits after `at` that ends at a blank or the
  // line's end and that the file has; false for anything else, which the
  // general reading of words takes and, where it is wrong, names.
  bool plainVertex(std::string_view line, std::size_t& at, std::int32_t& vertex) const noexcept {
    while (at < line.size() && isBlank(line[at])) ++at;
    const std::size_t begin = at;
    std::int64_t value = 0;
    // Ten digits reach at most 9999999999, which fits 64 bits, so the sum needs no overflow check.
    // An eleventh digit is left standing, is not a blank and makes the test below fail.
    while (at < line.size() && at - begin < 10 && classOf(line[at]) == kDigitByte)
      value = value * 10 + (line[at++] - '0');
    if (at == begin || (at < line.size() && !isBlank(line[at])) || value < 1 || value > vertexCount_) return false;
    vertex = static_cast<std::int32_t>(value - 1);
    return true;
  }

  // Most edge lines are two vertex numbers and a plain weight: those are
  // scanned in place, without cutting the line into words first.
  void readEdge(std::string_view line, bool undirected) {
    // "1 2 0.5" gives the edge 0 to 1 with weight 0.5, "1 2" the same with weight 1; anything
    // after the weight is ignored. When a vertex fails the quick scan, the whole line is read
    // again from its start, so the moved `at` does no harm.
    std::size_t at = 0;
    std::int32_t from = 0;
    std::int32_t to = 0;
    if (!plainVertex(line, at, from) || !plainVertex(line, at, to)) return readEdgeWords(line, undirected);
    while (at < line.size() && isBlank(line[at])) ++at;
    float weight = 1.0f;
    if (at < line.size()) {
      // A quoted weight may hold escapes, which the scan in place does not undo.
      if (line[at] == '"') return readEdgeWords(line, undirected);
      const std::size_t begin = at;
      while (at < line.size() && !isBlank(line[at])) ++at;
      weight = weightOf(line.substr(begin, at - begin));
    }
    relation_->edges.push_back({from, to, weight, undirected});
  }

  // The slower path, for quoted words and for lines to be refused with a message. `source` is
  // converted before `target` is read, since both may use the scratch buffer.
  void readEdgeWords(std::string_view line, bool undirected) {
    CWords words(line);
    std::string_view source;
    std::string_view target;
    words.next(source, scratch_);
    const std::int32_t from = vertexOf(source, "the edge");
    if (!words.next(target, scratch_)) throw invalid("the edge " + std::string(source) + " has no second vertex");
    const std::int32_t to = vertexOf(target, "the edge");
    std::string_view weight;
    relation_->edges.push_back({from, to, words.next(weight, scratch_) ? weightOf(weight) : 1.0f, undirected});
  }

  // "1 2 3" gives two edges of weight 1, from vertex 1 to 2 and from 1 to 3. A line with one
  // vertex is checked but adds nothing.
  void readList(std::string_view line, bool undirected) {
    CWords words(line);
    std::string_view word;
    words.next(word, scratch_);
    const std::int32_t from = vertexOf(word, "the list");
    while (words.next(word, scratch_)) relation_->edges.push_back({from, vertexOf(word, "the list"), 1.0f, undirected});
  }

  // In a two-mode file of 5 vertices with 2 rows, a matrix line has 3 values, and column 1 stands
  // for vertex index 2 + 1 = 3. Zeros add no edge but count as values: a row that is too short or
  // too long is refused.
  void readMatrixRow(std::string_view line) {
    const bool twoMode = firstModeCount_ > 0;
    const std::int64_t rows = twoMode ? firstModeCount_ : vertexCount_;
    const std::int64_t columns = twoMode ? vertexCount_ - firstModeCount_ : vertexCount_;
    if (matrixRow_ >= rows) throw invalid("the matrix has more than its " + intToText(rows) + " rows");
    CWords words(line);
    std::string_view word;
    std::int64_t column = 0;
    while (words.next(word, scratch_)) {
      const float weight = weightOf(word);
      if (column >= columns) throw invalid("the matrix row has more than its " + intToText(columns) + " values");
      if (weight != 0.0f) {
        const auto target = static_cast<std::int32_t>((twoMode ? firstModeCount_ : 0) + column);
        relation_->edges.push_back({static_cast<std::int32_t>(matrixRow_), target, weight, false});
      }
      ++column;
    }
    if (column < columns) {
      throw invalid("the matrix row has " + intToText(column) + " values, not " + intToText(columns));
    }
    ++matrixRow_;
  }

  // Applies to the relation of the latest section line. Text that does not give two integers is
  // left as an ordinary comment, without an error.
  void readClasses(std::string_view line) {
    CWords words(line.substr(kPajekClassesComment.size()));
    std::string_view rows;
    std::string_view columns;
    if (!words.next(rows, scratch_) || !words.next(columns, scratch_)) return;
    const auto row = integerOf(rows);
    const auto column = integerOf(columns);
    if (row && column) relation_->classes = {*row, *column};
  }

  // Collects one class for each vertex, in vertex order, and the names from "% K TYPE" comments.
  // The count must equal the network's, so that classes_ can be indexed by vertex. A text of blank
  // lines and comments alone leaves classes_ empty and counts as no partition.
  void readPartition(std::string_view text) {
    CLines lines(text);
    std::string_view line;
    std::int64_t count = -1;
    std::string word;
    while (lines.next(line)) {
      const auto fail = [&](const std::string& reason) {
        return nsp_exception("Invalid Pajek partition at line " + intToText(lines.number()) + ": " + reason);
      };
      const std::string_view trimmed = trimmedView(line, " \t\f\v");
      if (trimmed.empty()) continue;
      CWords words(trimmed);
      std::string_view first;
      words.next(first, scratch_);
      if (trimmed[0] == '%') {
        // "% K TYPE" names a class.
        std::string_view number;
        if (first == "%" && words.next(number, scratch_)) {
          if (const auto k = integerOf(number)) classNames_[*k] = std::string(words.rest());
        }
        continue;
      }
      if (trimmed[0] == '*') {
        std::string_view n;
        const auto value = words.next(n, scratch_) ? integerOf(n) : std::nullopt;
        if (!equalsNoCase(first, "*vertices") || !value) throw fail("a partition starts with *Vertices N");
        if (*value != vertexCount_) {
          throw fail("it has " + intToText(*value) + " vertices, the network " + intToText(vertexCount_));
        }
        count = *value;
        continue;
      }
      const auto value = integerOf(first);
      // A class before the *Vertices line is refused too, as there is no count yet to hold it
      // against.
      if (count < 0 || !value) throw fail("the class " + std::string(first) + " is no number after *Vertices");
      if (static_cast<std::int64_t>(classes_.size()) >= count) throw fail("more classes than vertices");
      classes_.push_back(*value);
    }
    if (count >= 0 && static_cast<std::int64_t>(classes_.size()) != count) {
      throw nsp_exception("Invalid Pajek partition: it gives " + intToText(static_cast<std::int64_t>(classes_.size())) +
                          " of its " + intToText(count) + " vertices a class");
    }
  }

  // Each vertex's node set and index in it.
  void placeVertices() {
    std::vector<std::string> types;
    std::vector<std::int32_t> setOfVertex(static_cast<std::size_t>(vertexCount_), 0);
    if (!classes_.empty()) {
      // A class the comments name holds no vertex where its node set is empty.
      std::map<std::int64_t, std::int32_t> order;
      // The map sorts the classes, so node sets follow class numbers and not first appearance.
      // With classes 3, 1, 3 and a comment naming class 2, the order is 1, 2, 3: the vertices go
      // to sets 2, 0, 2, and set 1 stays empty.
      for (const std::int64_t k : classes_) order.emplace(k, 0);
      for (const auto& named : classNames_) order.emplace(named.first, 0);
      for (auto& [k, index] : order) {
        index = static_cast<std::int32_t>(types.size());
        const auto named = classNames_.find(k);
        types.push_back(named != classNames_.end() && !named->second.empty() ? named->second : "class " + intToText(k));
      }
      for (std::size_t v = 0; v < classes_.size(); ++v) setOfVertex[v] = order[classes_[v]];
      classOrder_ = std::move(order);
    } else if (firstModeCount_ > 0) {
      types = {std::string(kPajekOneModeType), std::string(kPajekColumnType)};
      for (std::int64_t v = firstModeCount_; v < vertexCount_; ++v) setOfVertex[static_cast<std::size_t>(v)] = 1;
    } else {
      types = {std::string(kPajekOneModeType)};
    }
    for (const std::string& type : types) {
      // Two classes with one name would share a key, so the second is refused before it is added.
      if (network_.findNodeSet(CNodeSetKey(type)) != nullptr) {
        throw nsp_exception("Invalid Pajek partition: two classes are named " + type);
      }
      // The pointers are used until the last graph is built, so node sets must keep their
      // addresses while others are added.
      sets_.push_back(&network_.addNodeSet(CNodeSetKey(type), 0));
    }
    place_.resize(static_cast<std::size_t>(vertexCount_));
    for (std::size_t v = 0; v < place_.size(); ++v) {
      CNodeSet& set = *sets_[static_cast<std::size_t>(setOfVertex[v])];
      const std::string& label = labels_[v];
      // Vertices are appended in file order, and the index appendNode returns is kept for the
      // edges. An empty label becomes the vertex number: index 0 gives the node "1".
      place_[v] = {setOfVertex[v], set.appendNode(CNode(label.empty() ? intToText(static_cast<std::int64_t>(v + 1))
                                                                      : std::string_view(label)))};
    }
  }

  // The vertices come first, as the graphs take their sizes from the filled node sets.
  void build() {
    if (vertexCount_ < 0) {
      line_ = 0;
      throw nsp_exception("Invalid Pajek: the file holds no *Vertices section.");
    }
    placeVertices();
    for (CRelation& relation : relations_) buildRelation(relation);
  }

  // The node sets of an edge's ends, an undirected edge's in the order of the
  // sets, so that it joins the graph its mirror would.
  std::pair<std::pair<std::int32_t, std::int32_t>, std::pair<std::int32_t, std::int32_t>> endsOf(
      const CPajekEdge& edge) const {
    // With one node set a vertex is its node: no look-up, which costs a
    // cache miss an edge once the vertices outgrow the cache.
    if (sets_.size() == 1) return {{0, edge.source}, {0, edge.target}};
    auto from = place_[static_cast<std::size_t>(edge.source)];
    auto to = place_[static_cast<std::size_t>(edge.target)];
    // An undirected edge from set 1 to set 0 is turned round, so it lands in the graph from 0 to
    // 1.
    if (edge.undirected && from.first > to.first) std::swap(from, to);
    return {from, to};
  }

  // The edges go into their graphs in batches, a graph's at once (as
  // combineEdges sets them, the same as one after the other): placed one at
  // a time into rows all over memory they cost a cache miss or two each.
  void buildRelation(CRelation& relation) {
    // By the pair of node sets, rows * sets + columns: whether every edge
    // between them came from an *Edges or *Edgeslist section (then the
    // graph is undirected), and how many cells they set.
    const std::size_t sets = sets_.size();
    // With 3 sets, an edge from set 2 to set 1 has the index 2 * 3 + 1 = 7; dividing by 3 gives
    // back 2 and remainder 1.
    std::vector<std::size_t> cells(sets * sets, 0);
    std::vector<char> directed(sets * sets, 0);
    std::vector<std::size_t> order;  // the pairs as their first edges come
    for (const CPajekEdge& edge : relation.edges) {
      const auto [from, to] = endsOf(edge);
      const std::size_t pair = static_cast<std::size_t>(from.first) * sets + static_cast<std::size_t>(to.first);
      // Each edge adds at least one cell, so a count of 0 marks the first edge of its pair.
      if (cells[pair] == 0) order.push_back(pair);
      directed[pair] |= edge.undirected ? 0 : 1;
      // An undirected edge inside one set fills two cells, (i,j) and (j,i). A loop has one cell,
      // and between two sets the mirror would belong to another graph. The loop that fills the
      // batches uses the same test, so the reserved size fits.
      cells[pair] += edge.undirected && from.first == to.first && from.second != to.second ? 2 : 1;
    }
    std::vector<CGraph*> graphs(sets * sets, nullptr);
    // Creates the graph for a pair of sets on first use and returns the same one after that;
    // `undirected` matters at creation alone. A named relation that would repeat an existing graph
    // is refused.
    const auto graphOf = [&](std::int32_t rows, std::int32_t columns, bool undirected) -> CGraph& {
      CGraph*& graph = graphs[static_cast<std::size_t>(rows) * sets + static_cast<std::size_t>(columns)];
      if (graph == nullptr) {
        CNodeSet& rowSet = *sets_[static_cast<std::size_t>(rows)];
        CNodeSet& columnSet = *sets_[static_cast<std::size_t>(columns)];
        const CGraphDescriptor descriptor(rowSet.key, columnSet.key, relation.named ? relation.name : std::string());
        if (!descriptor.id.empty() && network_.findGraph(descriptor) != nullptr) {
          throw nsp_exception("Invalid Pajek: two relations are named " + descriptor.id);
        }
        graph = &network_.addGraph(descriptor, rowSet.nodeCount(), columnSet.nodeCount());
        graph->setUndirected(undirected);
      }
      return *graph;
    };
    std::vector<CCellValuesT<float>> batches(sets * sets);
    for (const std::size_t pair : order) {
      const auto rows = static_cast<std::int32_t>(pair / sets);
      const auto columns = static_cast<std::int32_t>(pair % sets);
      // Going through `order` adds the graphs in the sequence of their first edges, not by set
      // number.
      graphOf(rows, columns, directed[pair] == 0);
      batches[pair].reserve(cells[pair]);
    }
    for (const CPajekEdge& edge : relation.edges) {
      const auto [from, to] = endsOf(edge);
      CCellValuesT<float>& batch =
          batches[static_cast<std::size_t>(from.first) * sets + static_cast<std::size_t>(to.first)];
      batch.add(from.second, to.second, edge.weight);
      if (edge.undirected && from.first == to.first && from.second != to.second) {
        batch.add(to.second, from.second, edge.weight);
      }
    }
    // Remembered here because the list is emptied next. The swap releases its memory before the
    // batches are combined, so edges and graphs do not stand in memory together longer than
    // needed.
    const bool anyEdges = !relation.edges.empty();
    CLargeArray<CPajekEdge>().swap(relation.edges);
    // Batches keep the order of the file, and with Replace the later weight wins where a pair of
    // vertices occurs twice.
    for (const std::size_t pair : order) graphs[pair]->combineEdges(batches[pair], EdgeCombine::Replace);
    if (anyEdges) return;
    const auto setOf = [&](std::int64_t k) {
      const auto found = classOrder_.find(k);
      return found == classOrder_.end() ? -1 : found->second;
    };
    // A relation without edges still gets a graph. If its classes are known, they choose the sets;
    // otherwise it goes from the rows to the columns in a two-mode file, and from the first set to
    // itself in others.
    if (relation.classes && setOf(relation.classes->first) >= 0 && setOf(relation.classes->second) >= 0) {
      graphOf(setOf(relation.classes->first), setOf(relation.classes->second), !relation.anyArcs);
    } else {
      graphOf(0, sets_.size() == 2 && classes_.empty() ? 1 : 0, !relation.anyArcs);
    }
  }

  CNetwork network_;
  std::int64_t line_ = 0;
  Section section_ = Section::kNone;
  // -1 until *Vertices has been read, which tells a missing section from a network of 0 vertices.
  std::int64_t vertexCount_ = -1;
  std::int64_t firstModeCount_ = 0;
  std::vector<std::string> labels_;
  std::vector<CRelation> relations_;
  // Key after the ':' to position in relations_; positions stay valid when the vector grows,
  // pointers would not.
  std::unordered_map<std::string, std::size_t> relationIndex_;
  CRelation* relation_ = nullptr;
  std::int64_t matrixRow_ = 0;
  std::int64_t passedOver_ = 0;
  std::vector<std::int64_t> classes_;
  std::map<std::int64_t, std::string> classNames_;
  std::map<std::int64_t, std::int32_t> classOrder_;  // each class's node set
  std::vector<CNodeSet*> sets_;
  // For each vertex, its node set's position in sets_ and its node's index in that set.
  std::vector<std::pair<std::int32_t, std::int32_t>> place_;
  // One buffer shared by the word readers, so that unescaping does not allocate for each word.
  std::string scratch_;
};

}  // namespace

std::int64_t readPajekText(std::string_view text, CNetwork& network, std::string_view partition) {
  CPajekReader reader;
  const std::int64_t passedOver = reader.read(text, partition);
  // Reached only when reading succeeded: after an exception the caller's network is as it was.
  network = std::move(reader.network());
  return passedOver;
}

std::int64_t readPajekFile(const std::string& path, CNetwork& network) {
  const std::string text = readTextFile(path);
  const std::string partitionPath = withExtension(path, kPajekPartitionExtension);
  std::error_code failed;
  // The error code keeps the test from throwing: a partition that cannot be found counts as none.
  // The comparison stops a path that already ends in .clu from being read as its own partition.
  const std::string partition = partitionPath != path && std::filesystem::is_regular_file(partitionPath, failed)
                                    ? readTextFile(partitionPath)
                                    : std::string();
  return readPajekText(text, network, partition);
}

// The first line that is neither blank nor a comment decides: "*Vertices 3" is accepted in any
// letter case, "*Arcs" is not. A head that ends before such a line gives false.
bool isPajekText(std::string_view head) noexcept {
  CLines lines(head);
  std::string_view line;
  while (lines.next(line)) {
    const std::string_view trimmed = trimmedView(line, " \t\f\v");
    if (trimmed.empty() || trimmed[0] == '%') continue;
    const std::size_t end = std::min(trimmed.find_first_of(" \t"), trimmed.size());
    const std::string_view word = trimmed.substr(0, end);
    return equalsNoCase(word, "*network") || equalsNoCase(word, "*vertices");
  }
  return false;
}
