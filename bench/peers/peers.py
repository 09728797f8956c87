"""The peer tools' side of the benchmarks: one timed call per invocation.

    peers.py WORK FILE [OUT]

prints one line of `key=value` fields: `seconds` (the timed call alone),
`edges` (edges of the graph it made or wrote), and for `ncol-memory` also
`bytes_per_edge` (resident memory the graph added, per edge), and for
`overview` the figures it found (components, density and the rest). The input is
read once before the clock starts, so the timed call finds it in the page
cache, as Tabulink's side does. `check` prints the versions and fails when a
peer is missing.
"""

import csv
import gc
import os
import sys
import time


def warm(path):
    with open(path, "rb") as f:
        while f.read(1 << 20):
            pass


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def timed(call):
    gc.collect()
    start = time.perf_counter()
    result = call()
    return time.perf_counter() - start, result


def report(seconds, edges, **more):
    fields = {"seconds": "%.6f" % seconds, "edges": str(edges)}
    fields.update(more)
    print(" ".join("%s=%s" % item for item in fields.items()))


def edge_count(graph):
    """The edges of an igraph or networkx graph, the rows of a pandas frame."""
    if hasattr(graph, "ecount"):
        return graph.ecount()
    if hasattr(graph, "number_of_edges"):
        return graph.number_of_edges()
    return len(graph)


def timed_read(path, read):
    """Times read(path), the file in the page cache first, and reports the
    edges of what it made."""
    warm(path)
    seconds, graph = timed(lambda: read(path))
    report(seconds, edge_count(graph))


def timed_write(write, out, graph):
    """Times write(out) and reports the edges of `graph`, which it writes."""
    seconds, _ = timed(lambda: write(out))
    report(seconds, edge_count(graph))


def tuple_list(path):
    import igraph

    with open(path, newline="") as f:
        rows = csv.reader(f)
        next(rows)
        return igraph.Graph.TupleList(rows, directed=True)


def igraph_add_graph(path):
    timed_read(path, tuple_list)


def networkx_add_graph(path):
    timed_read(path, networkx_graph)


def igraph_write_graphml(path, out):
    graph = tuple_list(path)
    timed_write(graph.write_graphml, out, graph)


def igraph_read_graphml(path):
    import igraph

    timed_read(path, igraph.Graph.Read_GraphML)


def networkx_graph(path):
    import networkx
    import pandas

    return networkx.from_pandas_edgelist(pandas.read_csv(path), "source", "target", create_using=networkx.DiGraph)


def networkx_write_graphml(path, out):
    import networkx

    graph = networkx_graph(path)
    timed_write(lambda target: networkx.write_graphml(graph, target), out, graph)


def networkx_read_graphml(path):
    import networkx

    timed_read(path, networkx.read_graphml)


def igraph_read_dl(path):
    import igraph

    timed_read(path, igraph.Graph.Read_DL)


def igraph_ncol_memory(path):
    import igraph

    warm(path)
    gc.collect()
    before = resident_bytes()
    seconds, graph = timed(lambda: igraph.Graph.Read_Ncol(path, directed=True))
    gc.collect()
    added = resident_bytes() - before
    report(seconds, graph.ecount(), bytes_per_edge="%.3f" % (added / graph.ecount()))


def igraph_write_pajek(path, out):
    graph = tuple_list(path)
    graph.vs["id"] = graph.vs["name"]
    timed_write(graph.write_pajek, out, graph)


def igraph_read_pajek(path):
    import igraph

    timed_read(path, igraph.Graph.Read_Pajek)


def igraph_write_gml(path, out):
    graph = tuple_list(path)
    timed_write(graph.write_gml, out, graph)


def igraph_read_gml(path):
    import igraph

    timed_read(path, igraph.Graph.Read_GML)


def networkx_write_gexf(path, out):
    import networkx

    graph = networkx_graph(path)
    timed_write(lambda target: networkx.write_gexf(graph, target), out, graph)


def networkx_read_gexf(path):
    import networkx

    timed_read(path, networkx.read_gexf)


def pandas_write_edges(path, out):
    import pandas

    frame = pandas.read_csv(path)
    frame["weight"] = 1.0
    timed_write(lambda target: frame.to_csv(target, index=False), out, frame)


def pandas_read_edges(path):
    import pandas

    timed_read(path, pandas.read_csv)


def networkx_overview(path):
    import heapq

    import networkx

    graph = networkx_graph(path)

    def figures():
        sizes = [len(component) for component in networkx.weakly_connected_components(graph)]
        weights = [weight for _, _, weight in graph.edges(data="weight", default=1.0)]
        return {
            "nodes": graph.number_of_nodes(),
            "edges": graph.number_of_edges(),
            "density": networkx.density(graph),
            "selfloops": networkx.number_of_selfloops(graph),
            "reciprocity": networkx.overall_reciprocity(graph),
            "weight_min": min(weights),
            "weight_mean": sum(weights) / len(weights),
            "weight_max": max(weights),
            "isolated": networkx.number_of_isolates(graph),
            "components": len(sizes),
            "largest": max(sizes),
            "top_degree": heapq.nlargest(5, graph.degree, key=lambda pair: pair[1])[0][1],
        }

    seconds, found = timed(figures)
    edges = found.pop("edges")
    report(seconds, edges, **{name: "%.9g" % value for name, value in found.items()})


def check():
    import igraph
    import networkx
    import pandas

    print("igraph=%s networkx=%s pandas=%s" % (igraph.__version__, networkx.__version__, pandas.__version__))


WORKS = {
    "igraph-tuplelist": igraph_add_graph,
    "networkx-pandas": networkx_add_graph,
    "igraph-write-graphml": igraph_write_graphml,
    "igraph-read-graphml": igraph_read_graphml,
    "networkx-write-graphml": networkx_write_graphml,
    "networkx-read-graphml": networkx_read_graphml,
    "igraph-read-dl": igraph_read_dl,
    "igraph-ncol-memory": igraph_ncol_memory,
    "igraph-write-pajek": igraph_write_pajek,
    "igraph-read-pajek": igraph_read_pajek,
    "igraph-write-gml": igraph_write_gml,
    "igraph-read-gml": igraph_read_gml,
    "networkx-write-gexf": networkx_write_gexf,
    "networkx-read-gexf": networkx_read_gexf,
    "pandas-write-edges": pandas_write_edges,
    "pandas-read-edges": pandas_read_edges,
    "networkx-overview": networkx_overview,
}


def main(argv):
    if len(argv) == 2 and argv[1] == "check":
        check()
        return 0
    if len(argv) < 3 or argv[1] not in WORKS:
        print("usage: peers.py check | peers.py WORK FILE [OUT]; WORK is one of " + ", ".join(WORKS), file=sys.stderr)
        return 2
    WORKS[argv[1]](*argv[2:])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
