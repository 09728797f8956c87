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
    interop.py labels DIR     reads DIR/labels.csv and DIR/labels.txt with pandas
                              and DIR/tasks.dl with igraph, and prints their
                              labels (as JSON strings) and non-zero cells
    interop.py compare DIR    reads DIR/table.csv with pandas, and with lxml
                              DIR/table.xml and DIR/graphml.xml, the networks
                              Tabulink made of it and of DIR/table.graphml, and
                              prints whether their names and pairs agree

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


def main(argv):
    if argv[1:] == ["check"]:
        import igraph  # noqa: F401
        import lxml  # noqa: F401
        import networkx  # noqa: F401
        import pandas  # noqa: F401
        return 0
    if len(argv) == 3 and argv[1] == "read":
        read(argv[2])
        return 0
    if len(argv) == 3 and argv[1] == "write":
        write(argv[2])
        return 0
    if len(argv) == 3 and argv[1] == "table":
        table(argv[2])
        return 0
    if len(argv) == 3 and argv[1] == "labels":
        labels(argv[2])
        return 0
    if len(argv) == 3 and argv[1] == "compare":
        compare(argv[2])
        return 0
    print("usage: interop.py check | read DIR | write DIR | table DIR | labels DIR | compare DIR", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
