#pragma once

// GEXF 1.3 as Tabulink's writer and reader share it. Lines end with CR LF.
//
//   <gexf xmlns=kGexfNamespace version="1.3">
//     <meta>
//       <description>NETWORK ID</description>                when it has an id
//       <tabulink:network xmlns:tabulink=kGexfOwnNamespace>STRUCTURE</tabulink:network>
//     </meta>
//     <graph mode="static" defaultedgetype="directed|undirected">
//       <attributes class="node">
//         <attribute id="0" title="type" type="string"/>      the node set
//         <attribute ... title="title" type="string"/>        when a node has a title
//         <attribute ... title=PROPERTY type="double|string"/> ...
//       <attributes class="edge"> one per edge attribute name
//       <nodes><node id="ID" label="NODE ID"><attvalues>...</attvalues></node>...
//       <edges><edge id="K" source="ID" target="ID" weight="W" kind="GRAPH ID"
//                    [type="directed|undirected"]/>...
//
// A node's file id is its own id, or "type:id" where another node has the
// same id (as GraphML's). An edge's type stands only where the graphs
// differ in direction; an undirected one-mode graph writes each symmetric
// pair once. Real properties are typed "double", others "string".
//
// Titles are named as GraphML's keys are (graphml_extras.h): "type" and
// "title" are "tabulink.type" and "tabulink.title" where a node property has
// that name, and a property whose name starts with "tabulink." has the
// prefix twice. STRUCTURE lists every node set and every graph in order, as
// GraphML's "tabulink.network" does, so that node sets without nodes and
// graphs without edges come back, and in their order.

#include <string_view>

inline constexpr std::string_view kGexfNamespace = "http://gexf.net/1.3";
inline constexpr std::string_view kGexfTypeAttribute = "type";
inline constexpr std::string_view kGexfTitleAttribute = "title";
inline constexpr std::string_view kGexfDefaultType = "agent";
inline constexpr std::string_view kGexfOwnPrefix = "tabulink";
inline constexpr std::string_view kGexfOwnNamespace = "urn:tabulink:network";
inline constexpr std::string_view kGexfStructureElement = "tabulink:network";
