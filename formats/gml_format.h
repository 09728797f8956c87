#pragma once

// GML as Tabulink's writer and reader share it: one graph of keys and values,
// a value a number, a string in double quotes or a list in brackets. Lines
// end with CR LF.
//
//   graph [
//     directed 1                  0 when every graph is undirected
//     label "NETWORK ID"          when the network has one
//     timePeriod "..."            when it has one; other network properties as keys
//     tabulink_network "..."      every node set and graph in order (below)
//     node [ id 0 label "ID" type "agent" title "..." PROPERTY VALUE ... ]
//     edge [ source 0 target 1 weight 2.5 graph "GRAPH ID" [directed 0|1] ATTRIBUTE VALUE ... ]
//   ]
//
// Nodes are numbered 0.. over the node sets in order. A node's label is its
// id, or "type:id" (with "#k" after it where even that is taken) where
// another node has the same id, its id then in a "name" key, since readers
// take labels for names that must not repeat. An edge's "directed" stands
// only when the graphs differ in direction; an undirected one-mode graph
// writes each symmetric pair once.
//
// tabulink_network lists the node sets and graphs as GraphML's
// "tabulink.network" does (graphml_extras.h), so that node sets without
// nodes and graphs without edges come back, and in their order.
//
// Strings are ASCII: '"' is &quot;, '&' &amp;, a character beyond ASCII or
// a control character (tab, line break, ...) a character entity (&#228;,
// &#10;), so that a string is one line; NUL, which no entity names, is
// U+FFFD's. Keys are letters,
// digits and '_' after a letter: a property name that is not is written with
// '_' for each other character (and "p" before a leading digit), and a name
// that is one of the keys above gets a '_' in front.
//
// The reader takes the files of other tools as well: a node's "name" (igraph),
// else its "label" (networkx, Cytoscape), else its number is its id; a node
// without "type" is an agent; an edge without "weight" weighs 1. Lists it
// has no place for (graphics, a node's or edge's nested lists) are passed
// over and counted.

#include <array>
#include <string_view>

// The keys of the layout above; a property of one of these names is written
// with a '_' in front, and read back without it.
extern const std::array<std::string_view, 12> kGmlReservedKeys;

inline constexpr std::string_view kGmlDefaultType = "agent";
inline constexpr std::string_view kGmlStructureKey = "tabulink_network";
