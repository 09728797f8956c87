#pragma once

// Pajek's .net network file as Tabulink's writer and reader share it. Lines
// end with CR LF; a line starting with '%' is a comment; keywords take any
// letter case.
//
//   *Network ID                   the network's id, when it has one
//   *Vertices N [N1]              N vertices, numbered 1..N; with N1, a
//                                 two-mode network: 1..N1 the rows, the rest
//                                 the columns
//   1 "label"                     one line per vertex: the node's id
//   *Arcs [:K "GRAPH"]            directed edges "I J WEIGHT"
//   *Edges [:K "GRAPH"]           undirected edges, each pair once
//   *Arcslist, *Edgeslist         (read only) "I J1 J2 ...", weight 1
//   *Matrix [:K "GRAPH"]          (read only) rows of weights, 0 for none
//
// The network's node sets are its vertices in order, set after set. Two node
// sets whose graphs all go from the first to the second make a two-mode
// header; any other network of several node sets is one-mode, its node sets
// written to a partition file beside it (the .net name with .clu): a
// "*Vertices N" line, the number of each vertex's node set (1..K), and a
// comment "% K TYPE" naming each. A lone graph's edges stand under a plain
// *Arcs or *Edges (what other tools read); several graphs each under a
// relation of their own, K its position, GRAPH its id. A graph without edges
// in a network with a partition has a comment "% classes I J" after its
// section line: the classes of its rows and columns.
//
// Labels are written in double quotes; inside them a '"' is written \" and a
// backslash \\ where it comes before a '"', a backslash or the closing quote,
// as a shell reads quoted words. A tab and DEL stay as they are; line ends
// and other control characters in a label (and in the network's id) become U+FFFD,
// since a vertex is one line and the format has no escape for them, and the
// writer counts each label so written as left behind.

#include <string_view>

inline constexpr std::string_view kPajekPartitionExtension = ".clu";
inline constexpr std::string_view kPajekClassesComment = "% classes ";

// The node set of a one-mode file's vertices, and of the rows and columns of
// a two-mode file, when no partition names them.
inline constexpr std::string_view kPajekOneModeType = "agent";
inline constexpr std::string_view kPajekColumnType = "event";
