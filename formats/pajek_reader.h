#pragma once

// Reads a Pajek .net file into a network (layout in pajek_format.h): files
// written by Tabulink come back as the network they were written from, and
// files of Pajek, igraph and networkx load with their vertices, labels,
// edges and weights.
//
// - Vertices become nodes with their labels as ids (their numbers where
//   they have none): of one node set, of two for a two-mode header, or of
//   the node sets a partition names (readPajekFile takes the .clu beside the
//   file when there is one).
// - Each relation (:K, or none) becomes a graph per pair of node sets its
//   edges join, its id the relation's name (the node classes without one);
//   the graph is undirected when the relation holds only *Edges, and an
//   undirected edge within one node set stands for both directions. Edges
//   without a weight weigh 1; of repeated edges the last weight stays.
// - Vertex coordinates, shapes, colours and the options after a weight are
//   passed over; so are sections other than those of pajek_format.h, their
//   lines counted in passedOver().
//
// Refused, with "Invalid Pajek at line N: " and the reason: an edge or
// matrix before *Vertices, a vertex count or number that is no number, an
// edge naming a vertex the file lacks, a weight that is no number, a matrix
// row of the wrong length or too many rows. The network is then as it was.

#include <cstdint>
#include <string>
#include <string_view>

#include "model/network.h"

// Replaces `network` by the network of `text`; `partition`, when not empty,
// is the text of the partition file that goes with it. Answers the number
// of lines passed over.
std::int64_t readPajekText(std::string_view text, CNetwork& network, std::string_view partition = {});

// The same for the file at `path`, with the partition beside it when there
// is one. "Could not open the file" for a file that cannot be read.
std::int64_t readPajekFile(const std::string& path, CNetwork& network);

// Whether `head`, the start of a file, is Pajek by its content: past blank
// and comment lines, a *Network or *Vertices line.
bool isPajekText(std::string_view head) noexcept;
