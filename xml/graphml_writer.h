#pragma once

// Writes a whole network as one GraphML document (layout in graphml_format.h)
// for the programs people analyse networks with, and for our reader to read
// back as the same network (graphml_extras.h: what GraphML has no place
// for). Text is UTF-8 as it is; the five XML specials, tabs and line ends
// are written as references, a byte that starts no UTF-8 sequence as the
// character of its value (Latin-1), and a character XML cannot hold (xml_text.h)
// as U+FFFD. Numbers are the shortest text that reads back the same,
// lines end with CR LF.

#include <iosfwd>
#include <string>

#include "base/worker_pool.h"
#include "model/network.h"

// Writes `network` to `out`; the stream's state is the caller's to check. A
// large network's nodes and edges are formatted on `pool`'s threads; the
// bytes are those of one thread.
void writeGraphml(const CNetwork& network, std::ostream& out, CWorkerPool& pool = CWorkerPool::callerOnly());

// Saves `network` at `path`, replacing the file only once the document is
// complete. "Could not open file for writing: " + path when the file cannot
// be created, "Could not write the file: " + path when writing fails.
void writeGraphmlFile(const CNetwork& network, const std::string& path, CWorkerPool& pool = CWorkerPool::callerOnly());

// Appends `text` escaped as the writer writes every name and value.
void appendGraphmlText(std::string& out, std::string_view text);
