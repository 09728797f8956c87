#pragma once

// Edge and node tables as Tabulink's writer and reader share them: two
// comma-separated files in UTF-8 with a header line each, lines ending with
// CR LF, a field in double quotes (a quote in it doubled) where
// quoted_label.h says it needs them, as spreadsheet readers read them.
//
//   edge table (the file named)          node table (beside it)
//   source,target,weight,graph[,directed]   id,type[,label][,PROPERTY...]
//
// Each dialect names the columns as the tool that reads it wants them:
//
//   dialect       edge columns                                  node columns
//   plain         source target weight graph [directed]          id type [label]
//   gephi         Source Target Type Weight Kind                 Id Label Type
//   neo4j         :START_ID(S) :END_ID(T) :TYPE weight:float     id:ID(S) :LABEL [label]
//                 [directed:boolean]
//   graphframes   src dst weight graph [directed]                id type [label]
//
// A node's id in the tables is its own where no other node of the network
// has it, else its node set's type, ':' and its own ("task:x"), with "#k"
// after it where even that is taken: the tools key nodes by one id over the
// whole table. The node's own id is then in the label column, which stands
// only when some id was so qualified (Gephi's Label always stands). Neo4j's
// id space (S, T) is the one node set's type when the network has one node
// set; with several, all nodes share the one space of the qualified ids.
//
// The graph column holds the graph's id (for Neo4j its relationship type);
// "directed" (true or false; Gephi's Type: Directed or Undirected) stands
// when any graph is undirected, whose pairs within one node set are written
// once. A node property is a column of its own, a node's first value of it
// its cell; for Neo4j the column is typed (":float") when every value is a
// number. A property whose name is one of the columns above gets '_' in
// front (see isEdgeTableColumnName). A cell that reads as a number, in its shortest text, is read back
// as a number.
//
// The reader takes every dialect, by the names in its header (any letter
// case), and tables of other tools: without a node table each node an edge
// names is made, in an agent node set; without a weight an edge weighs 1.

#include <optional>
#include <string>
#include <string_view>

enum class EdgeTableDialect { kPlain, kGephi, kNeo4j, kGraphframes };

// The words of the dialects, for --dialect and its usage message.
inline constexpr std::string_view kEdgeTableDialectWords = "plain, gephi, neo4j, graphframes";

// The node set of nodes that no node table names.
inline constexpr std::string_view kEdgeTableDefaultType = "agent";

// The node table beside an edge table: "-nodes" before the last extension
// ("net.csv" gives "net-nodes.csv"), or after the name when it has none.
std::string edgeTableNodesPath(const std::string& edgesPath);

// Whether a file's name says it is an edge table where its extension alone
// cannot (".csv" is a matrix): a name ending ".edges.csv", in any case.
bool isEdgeTableFileName(std::string_view path) noexcept;

// The dialect a word names (one of kEdgeTableDialectWords, any letter case).
std::optional<EdgeTableDialect> parseEdgeTableDialect(std::string_view word) noexcept;

// Whether a property of this name, its leading '_' aside, would be taken for
// one of the columns above (any letter case) or for a Neo4j column (':' in
// front): it is then written with one '_' more in front, and read back with
// one less, so that "id", "_id" and "__id" stay apart.
bool isEdgeTableColumnName(std::string_view name) noexcept;

// The finite number that is the whole of `cell`, for cells typed as numbers.
std::optional<double> wholeRealNumber(std::string_view cell) noexcept;

// The number a cell of no type stands for: one whose text is the shortest of
// the number it reads as ("2.5", not "2.50" or "007"), which is how reals are
// written; a text property of such a value is read back as a number.
std::optional<double> edgeTableNumber(std::string_view cell);
