#pragma once

// GraphML as Tabulink's writer and reader share it. The whole network is one
// <graph>; what GraphML has no place for goes into keys of fixed names (a
// name a property has is "tabulink." + it, and the extras keys of
// graphml_extras.h hold what no key carries):
//
//   <graphml xmlns=kGraphmlNamespace>
//     <key id="d0" for="node" attr.name="type" attr.type="string"/>   the node set
//     <key id="d1" for="node" attr.name="name" attr.type="string"/>   the node's id
//     <key ... for="node" attr.name="title"/>    when a node has a title
//     <key ... for="node" .../>                  one per node property name, its first value
//     <key ... for="edge" attr.name="weight" attr.type="double"/>
//     <key ... for="edge" attr.name="graph" attr.type="string"/>      the graph's id
//     <key ... for="edge" attr.name="directed" attr.type="boolean"/>
//                                                only when graphs differ in direction
//     <key ... for="edge" .../>                  one per edge attribute name
//     <key ... for="graph" .../>                 the network's properties, its time period
//     <graph id=network id edgedefault="directed|undirected">
//       <node id="..."> type, name, title, properties </node> ...
//       <edge source="..." target="..."> weight, graph, [directed], attributes </edge> ...
//
// Node ids in the file are the nodes' own ids where no other node of the
// network has the same id, otherwise "type:id" (with "#k" after it where
// even that is taken). An undirected one-mode graph writes each symmetric
// pair once. The reader takes files of other programs too: nodes without a
// type are agents, nodes without a name are known by their GraphML id, edges
// without a graph join the graph between their nodes' sets with the default
// id, and edges without a weight weigh 1.

#include <string_view>

inline constexpr std::string_view kGraphmlNamespace = "http://graphml.graphdrawing.org/xmlns";

inline constexpr std::string_view kGraphmlTypeKey = "type";
inline constexpr std::string_view kGraphmlNameKey = "name";
inline constexpr std::string_view kGraphmlTitleKey = "title";
inline constexpr std::string_view kGraphmlWeightKey = "weight";
inline constexpr std::string_view kGraphmlGraphKey = "graph";
inline constexpr std::string_view kGraphmlDirectedKey = "directed";
inline constexpr std::string_view kGraphmlTimePeriodKey = "timePeriod";

// The node set of nodes whose file names none.
inline constexpr std::string_view kGraphmlDefaultType = "agent";
