#pragma once

// GEXF 1.3 as Tabulink's writer and reader share it. Lines end with CR LF.
//
//   <gexf xmlns=kGexfNamespace version="1.3">
//     <meta><description>NETWORK ID</description></meta>     when it has an id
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

#include <string_view>

inline constexpr std::string_view kGexfNamespace = "http://gexf.net/1.3";
inline constexpr std::string_view kGexfTypeAttribute = "type";
inline constexpr std::string_view kGexfTitleAttribute = "title";
inline constexpr std::string_view kGexfDefaultType = "agent";
