"""The other side of Tabulink's interop tests: real readers and writers.

    interop.py check          exits 0 when igraph, networkx, lxml and pandas import
    interop.py read DIR       reads DIR/net.graphml, net.xml, friends.dl and
                              knows.csv with their tools and prints what each
                              saw, one line per node and edge
    interop.py write DIR      writes DIR/igraph.graphml and DIR/networkx.graphml
                              of one small graph
    interop.py table DIR      writes DIR/table.csv with pandas: 100,000 rows
                              source,target of names drawn from 20,000, some
                              not ASCII and some holding a comma; and the same
                              pairs as DIR/table.graphml with networkx
    interop.py figures DIR    writes DIR/figures.graphml of a directed graph with
                              networkx and prints its density, weak components,
                              self-loops, reciprocity, isolates and top degrees
    interop.py full DIR       reads DIR/full.graphml with igraph and networkx and
                              prints each node and edge with its data, reals
                              to 17 digits, Tabulink's own extras left out
    interop.py labels DIR     reads DIR/labels.csv and DIR/labels.txt with pandas
                              and DIR/tasks.dl with igraph, and prints their
                              labels (as JSON strings) and non-zero cells
    interop.py exchange DIR   reads DIR/x.net with igraph and networkx, DIR/x.gml
                              with both, DIR/x.gexf with lxml, and prints what
                              each saw, one line per node and edge
    interop.py exchange-write DIR
                              writes one small network with igraph and
                              networkx as Pajek, GML and GEXF files in DIR
    interop.py tables DIR     reads the edge and node tables DIR/DIALECT.csv and
                              DIR/DIALECT-nodes.csv of each dialect with pandas
                              and prints each header as JSON, then one line per
                              node and edge, strings as JSON, sorted
    interop.py tables-write DIR
                              writes DIR/pandas.csv, an edge list of source,
                              target and weight, with pandas
    interop.py compare DIR    reads DIR/table.csv with pandas, and with lxml
                              DIR/table.xml and DIR/graphml.xml, the networks
                              Tabulink made of it and of DIR/table.graphml, and
                              prints whether their names and pairs agree
    interop.py xmltext FILE...  parses each XML FILE with lxml and prints each
                              attribute value and text holding U+FFFD, once

Weights are printed in %g form, so that both sides print them alike.
"""

import sys


def g(value):
    return "%g" % float(value)


def read(folder):
    import igraph
    import networkx
    import pandas
    from lxml import etree

    lines = []
    graph = igraph.Graph.Read_GraphML(folder + "/net.graphml")
    for v in graph.vs:
        lines.append("igraph node %s %s" % (v["type"], v["name"]))
    for e in graph.es:
        s, t = graph.vs[e.source], graph.vs[e.target]
        lines.append("igraph edge %s %s %s %s %s" % (e["graph"], s["name"], t["name"], g(e["weight"]),
                                                    "undirected" if e["directed"] is False else "directed"))

    net = networkx.read_graphml(folder + "/net.graphml")
    for node, data in net.nodes(data=True):
        lines.append("networkx node %s %s" % (data["type"], data["name"]))
    for s, t, data in net.edges(data=True):
        lines.append("networkx edge %s %s %s %s %s" % (data["graph"], net.nodes[s]["name"], net.nodes[t]["name"],
                                                      g(data["weight"]),
                                                      "undirected" if data.get("directed") is False else "directed"))

    tree = etree.parse(folder + "/net.graphml")
    ns = {"g": "http://graphml.graphdrawing.org/xmlns"}
    lines.append("lxml graphml nodes %d edges %d" % (len(tree.findall(".//g:node", ns)),
                                                      len(tree.findall(".//g:edge", ns))))
    dynetml = etree.parse(folder + "/net.xml")
    for nodeset in dynetml.iter("nodeset"):
        for node in nodeset.iter("node"):
            lines.append("lxml node %s %s" % (nodeset.get("type"), node.get("id")))
    for graph_element in dynetml.iter("graph"):
        for edge in graph_element.iter("edge"):
            lines.append("lxml edge %s %s %s %s" % (graph_element.get("id"), edge.get("source"), edge.get("target"),
                                                    g(edge.get("value"))))

    dl = igraph.Graph.Read_DL(folder + "/friends.dl")
    for v in dl.vs:
        lines.append("igraph-dl node %s" % v["name"])
    for e in dl.es:
        lines.append("igraph-dl edge %s %s %s" % (dl.vs[e.source]["name"], dl.vs[e.target]["name"], g(e["weight"])))

    table = pandas.read_csv(folder + "/knows.csv", index_col=0)
    for row in table.index:
        for column in table.columns:
            if table.loc[row, column] != 0:
                lines.append("pandas cell %s %s %s" % (row, column, g(table.loc[row, column])))

    for line in sorted(lines):
        print(line)


def write(folder):
    import igraph
    import networkx

    graph = igraph.Graph(directed=True)
    graph.add_vertices(3)
    graph.vs["name"] = ["\u00e4nne", "bob", "\u00e7a"]
    graph.vs["type"] = ["agent", "agent", "task"]
    graph.add_edges([(0, 1), (1, 2)])
    graph.es["weight"] = [2.5, 1.0]
    graph.write_graphml(folder + "/igraph.graphml")

    net = networkx.DiGraph()
    net.add_node("\u00e4nne", type="agent")
    net.add_node("bob", type="agent")
    net.add_node("\u00e7a", type="task")
    net.add_edge("\u00e4nne", "bob", weight=2.5)
    net.add_edge("bob", "\u00e7a", weight=1.0)
    networkx.write_graphml(net, folder + "/networkx.graphml")


def multi(folder):
    import igraph
    import networkx

    # Whole and decimal weights (two weight keys) on parallel edges.
    net = networkx.MultiDiGraph()
    net.add_edge("a", "b", weight=2)
    net.add_edge("a", "b", weight=0.5)
    net.add_edge("b", "c", weight=3)
    networkx.write_graphml(net, folder + "/multi_networkx.graphml")

    # An undirected multigraph naming one pair both ways, and a loop.
    graph = igraph.Graph(n=3, edges=[(0, 1), (1, 0), (0, 1), (2, 2)], directed=False)
    graph.vs["name"] = ["a", "b", "c"]
    graph.es["weight"] = [1.5, 2.0, 4.0, 1.0]
    graph.write_graphml(folder + "/multi_igraph.graphml")


def edges(path):
    import networkx

    net = networkx.read_graphml(path)
    print("directed" if net.is_directed() else "undirected")
    names = {node: data.get("name", node) for node, data in net.nodes(data=True)}
    for source, target, data in sorted(net.edges(data=True)):
        print("%s %s %s" % (names[source], names[target], g(float(data.get("weight", 1)))))


def table(folder):
    import random

    import networkx
    import pandas

    pick = random.Random(7)

    def name():
        n = pick.randrange(20000)
        return ("z\u00f6e%d" if n % 7 == 0 else "a,b%d" if n % 11 == 0 else "\u674e%d" if n % 13 == 0 else "n%d") % n

    rows = [(name(), name()) for _ in range(100000)]
    pandas.DataFrame(rows, columns=["source", "target"]).to_csv(folder + "/table.csv", index=False)
    networkx.write_graphml(networkx.DiGraph(rows), folder + "/table.graphml")


def full(folder):
    import math

    import igraph
    import networkx

    path = folder + "/full.graphml"
    extras = ("tabulink.node", "tabulink.edge", "tabulink.network")

    def text(value):
        return "%.17g" % value if isinstance(value, float) else repr(value)

    def fields(data):
        kept = sorted((k, v) for k, v in data.items() if k not in extras and k != "id" and v != "" and v is not None
                      and not (isinstance(v, float) and math.isnan(v)))
        return " ".join("%s=%s" % (k, text(v)) for k, v in kept)

    lines = []
    net = networkx.read_graphml(path)
    for node, data in net.nodes(data=True):
        lines.append("networkx node %s %s" % (text(node), fields(data)))
    for s, t, data in net.edges(data=True):
        lines.append("networkx edge %s %s %s" % (text(s), text(t), fields(data)))
    graph = igraph.Graph.Read_GraphML(path)
    for v in graph.vs:
        lines.append("igraph node %s %s" % (text(v["id"]), fields(v.attributes())))
    for e in graph.es:
        lines.append("igraph edge %s %s %s" % (text(graph.vs[e.source]["id"]), text(graph.vs[e.target]["id"]),
                                               fields(e.attributes())))
    for line in sorted(lines):
        print(line)


def compare(folder):
    import pandas
    from lxml import etree

    rows = pandas.read_csv(folder + "/table.csv", dtype=str)
    names = set(rows["source"]) | set(rows["target"])
    pairs = set(zip(rows["source"], rows["target"]))
    for name in ("table.xml", "graphml.xml"):
        network = etree.parse(folder + "/" + name)
        ids = [node.get("id") for node in network.iter("node")]
        edges = [(edge.get("source"), edge.get("target")) for edge in network.iter("edge")]
        print("%s: nodes %d, once each: %s, as pandas reads them: %s" % (name, len(ids), len(ids) == len(set(ids)),
                                                                        set(ids) == names))
        print("%s: edges %d, once each: %s, as pandas reads them: %s" % (name, len(edges), len(edges) == len(set(edges)),
                                                                        set(edges) == pairs))


def xml_text(files):
    from lxml import etree

    for name in files:
        texts = set()
        for element in etree.parse(name).iter():
            texts.update(value for value in element.attrib.values() if "\ufffd" in value)
            if element.text and "\ufffd" in element.text:
                texts.add(element.text)
        for text in sorted(texts):
            print("%s %s" % (name.rsplit("/", 1)[-1], ascii(text)))


def figures(folder):
    """A directed graph with self-loops, isolated nodes and reciprocal pairs,
    written by networkx as figures.graphml, and the figures networkx gives."""
    import networkx

    net = networkx.gnp_random_graph(60, 0.04, seed=7, directed=True)
    net.add_edges_from([(3, 3), (5, 5), (10, 11), (11, 10)])
    net.add_nodes_from([60, 61, 62])
    net = networkx.relabel_nodes(net, {n: "n%d" % n for n in net.nodes})
    networkx.write_graphml(net, folder + "/figures.graphml")
    print("density %.12g" % networkx.density(net))
    print("components %d" % networkx.number_weakly_connected_components(net))
    print("largest %d" % max(len(c) for c in networkx.weakly_connected_components(net)))
    print("self-loops %d" % networkx.number_of_selfloops(net))
    print("reciprocity %.12g" % networkx.overall_reciprocity(net))
    print("isolated %d" % sum(1 for _ in networkx.isolates(net)))
    order = {n: i for i, n in enumerate(net.nodes)}
    top = sorted(net.degree, key=lambda nd: (-nd[1], order[nd[0]]))[:5]
    for node, degree in top:
        print("degree %s %d" % (node, degree))


def labels(folder):
    import json

    import igraph
    import pandas

    lines = []
    for name, separator in (("labels.csv", ","), ("labels.txt", " ")):
        # Strings as written: no numbers made of labels, no empty text made NaN.
        table = pandas.read_csv(folder + "/" + name, sep=separator, index_col=0, dtype=str, keep_default_na=False)
        kind = name.split(".")[1]
        text = lambda label: json.dumps(label, ensure_ascii=False)
        lines += ["%s corner %s" % (kind, text(table.index.name))]
        lines += ["%s row %s" % (kind, text(row)) for row in table.index]
        lines += ["%s column %s" % (kind, text(column)) for column in table.columns]
        for row in table.index:
            for column in table.columns:
                if float(table.loc[row, column]) != 0:
                    lines.append("%s cell %s %s %s" % (kind, text(row), text(column), g(table.loc[row, column])))

    dl = igraph.Graph.Read_DL(folder + "/tasks.dl")
    lines += ["igraph-dl node %s" % v["name"] for v in dl.vs]
    for e in dl.es:
        lines.append("igraph-dl edge %s %s %s" % (dl.vs[e.source]["name"], dl.vs[e.target]["name"], g(e["weight"])))
    for line in sorted(lines):
        print(line)


def exchange(folder):
    """Prints what igraph and networkx read of DIR/x.net and DIR/x.gml, and
    lxml of DIR/x.gexf, one line per node and edge, sorted."""
    import igraph
    import networkx
    from lxml import etree

    lines = []
    pajek = igraph.Graph.Read_Pajek(folder + "/x.net")
    for v in pajek.vs:
        lines.append("igraph-pajek node %s" % v["id"])
    for e in pajek.es:
        lines.append("igraph-pajek edge %s %s %s" % (pajek.vs[e.source]["id"], pajek.vs[e.target]["id"], g(e["weight"])))
    net = networkx.read_pajek(folder + "/x.net")
    for node in net.nodes:
        lines.append("networkx-pajek node %s" % node)
    for s, t, data in net.edges(data=True):
        lines.append("networkx-pajek edge %s %s %s" % (s, t, g(data["weight"])))
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # igraph warns of the references it leaves as they stand
        gml = igraph.Graph.Read_GML(folder + "/x.gml")
    for v in gml.vs:
        lines.append("igraph-gml node %s %s" % (v["type"], v["label"]))
    for e in gml.es:
        lines.append("igraph-gml edge %s %s %s %s" % (e["graph"], gml.vs[e.source]["label"], gml.vs[e.target]["label"],
                                                   g(e["weight"])))
    net = networkx.read_gml(folder + "/x.gml")
    for node, data in net.nodes(data=True):
        lines.append("networkx-gml node %s %s" % (data["type"], node))
    for s, t, data in net.edges(data=True):
        lines.append("networkx-gml edge %s %s %s %s" % (data["graph"], s, t, g(data["weight"])))
    tree = etree.parse(folder + "/x.gexf")
    ns = {"x": "http://gexf.net/1.3"}
    for node in tree.findall(".//x:node", ns):
        lines.append("lxml-gexf node %s" % node.get("label"))
    for edge in tree.findall(".//x:edge", ns):
        lines.append("lxml-gexf edge %s %s %s %s" % (edge.get("kind"), edge.get("source"), edge.get("target"),
                                                  g(edge.get("weight"))))
    for line in sorted(lines):
        print(line)


def exchange_write(folder):
    """Writes one small network with igraph and networkx in Pajek, GML and
    GEXF (networkx's): two agents and a task, directed, weighted."""
    import igraph
    import networkx

    graph = igraph.Graph(directed=True)
    graph.add_vertices(3)
    graph.vs["name"] = ["\u00e4nne", "bob", "\u00e7a"]
    graph.add_edges([(0, 1), (1, 2)])
    graph.es["weight"] = [2.5, 1.0]
    graph.write_gml(folder + "/igraph.gml")
    graph.vs["id"] = graph.vs["name"]
    graph.write_pajek(folder + "/igraph.net")

    net = networkx.DiGraph()
    net.add_edge("\u00e4nne", "bob", weight=2.5)
    net.add_edge("bob", "\u00e7a", weight=1.0)
    networkx.write_gml(net, folder + "/networkx.gml")
    networkx.write_pajek(net, folder + "/networkx.net")
    networkx.write_gexf(net, folder + "/networkx.gexf")




def guard(folder):
    """What igraph and networkx read of DIR/guard.graphml and lxml of it and
    of DIR/guard.xml: each node's set and name and each edge's graph, ends
    and weight as a float, texts in hexadecimal UTF-8 so that any character
    compares."""
    import struct

    import igraph
    import networkx
    from lxml import etree

    def hexed(text):
        return text.encode("utf-8").hex()

    def weight(value):
        return "%.9g" % struct.unpack("f", struct.pack("f", float(value)))[0]

    def ours(data, key):
        return data.get("tabulink." + key, data.get(key))

    lines = []
    net = networkx.read_graphml(folder + "/guard.graphml")
    for node, data in net.nodes(data=True):
        lines.append("node %s %s networkx" % (ours(data, "type"), hexed(ours(data, "name"))))
    for s, t, data in net.edges(data=True):
        ends = hexed(ours(net.nodes[s], "name")) + " " + hexed(ours(net.nodes[t], "name"))
        lines.append("edge %s %s %s networkx" % (hexed(data["graph"]), ends, weight(data["weight"])))
    graph = igraph.Graph.Read_GraphML(folder + "/guard.graphml")
    names = graph.vs["tabulink.name"] if "tabulink.name" in graph.vs.attributes() else graph.vs["name"]
    types = graph.vs["tabulink.type"] if "tabulink.type" in graph.vs.attributes() else graph.vs["type"]
    for v in graph.vs:
        lines.append("node %s %s igraph" % (types[v.index], hexed(names[v.index])))
    for e in graph.es:
        ends = hexed(names[e.source]) + " " + hexed(names[e.target])
        lines.append("edge %s %s %s igraph" % (hexed(e["graph"]), ends, weight(e["weight"])))
    for name, node, edge in (("guard.graphml", "node", "edge"), ("guard.xml", "node", "edge")):
        tree = etree.parse(folder + "/" + name)
        count = lambda tag: sum(1 for element in tree.iter() if etree.QName(element).localname == tag)
        lines.append("lxml %s nodes %d edges %d" % (name, count(node), count(edge)))
    for line in sorted(lines):
        print(line)


def tables(folder):
    """Prints what pandas reads of each dialect's edge and node tables."""
    import json
    import pandas

    def q(text):
        return json.dumps(text, ensure_ascii=False)

    lines = []
    for dialect in ("plain", "gephi", "neo4j", "graphframes"):
        # Every cell as the text it holds: "NA" and "" stay what they are.
        nodes = pandas.read_csv(folder + "/" + dialect + "-nodes.csv", dtype=str, keep_default_na=False,
                                encoding="utf-8")
        edges = pandas.read_csv(folder + "/" + dialect + ".csv", dtype=str, keep_default_na=False, encoding="utf-8")
        print("%s nodes header %s" % (dialect, q(list(nodes.columns))))
        print("%s edges header %s" % (dialect, q(list(edges.columns))))
        for row in nodes.itertuples(index=False):
            lines.append("%s node %s" % (dialect, " ".join(q(cell) for cell in row)))
        for row in edges.itertuples(index=False):
            cells = list(row)
            weight = [i for i, name in enumerate(edges.columns) if name.lower().startswith("weight")][0]
            cells[weight] = g(cells[weight])
            lines.append("%s edge %s" % (dialect, " ".join(q(cell) for cell in cells)))
    for line in sorted(lines):
        print(line)


def tables_write(folder):
    """Writes an edge list with pandas, labels of other scripts and quotes."""
    import pandas

    frame = pandas.DataFrame({"source": ["\u00e4nne", "say \"hi\"", "a, b"],
                              "target": ["bob", "\u00e4nne", " c "],
                              "weight": [2.5, 0.1, 3.0]})
    frame.to_csv(folder + "/pandas.csv", index=False)


# The commands that take one argument, a folder or a file.
COMMANDS = {
    "read": read,
    "write": write,
    "multi": multi,
    "edges": edges,
    "table": table,
    "full": full,
    "labels": labels,
    "exchange": exchange,
    "exchange-write": exchange_write,
    "tables": tables,
    "tables-write": tables_write,
    "compare": compare,
    "figures": figures,
    "guard": guard,
}


def main(argv):
    if argv[1:] == ["check"]:
        import igraph  # noqa: F401
        import lxml  # noqa: F401
        import networkx  # noqa: F401
        import pandas  # noqa: F401
        return 0
    if len(argv) >= 3 and argv[1] == "xmltext":
        xml_text(argv[2:])
        return 0
    if len(argv) == 3 and argv[1] in COMMANDS:
        COMMANDS[argv[1]](argv[2])
        return 0
    print("usage: interop.py check | xmltext FILE... | " + " | ".join(name + " ARG" for name in COMMANDS),
          file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
