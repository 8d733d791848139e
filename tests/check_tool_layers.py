#!/usr/bin/env python3
"""Holds netmask-check's sources to its layers.

    check_tool_layers.py TOOL_DIR

The build keeps a layer's headers off the include path of the layers below
it; this also refuses what the build can't see: an include by a relative
path into another folder, a source outside the layers but main.cpp, and a
cycle among the modules (a header and the .cpp of its name are one module,
and the .cpp files of a layer's one header are part of it). Exits 1 with
each fault on stderr.
"""
import pathlib
import re
import sys

# From the bottom up: a layer may include its own headers and those below.
LAYERS = ["model", "reading", "lists", "analysis", "printers", "command"]
# The printers render the model alone.
BELOW = {layer: set(LAYERS[:i]) for i, layer in enumerate(LAYERS)}
BELOW["printers"] = {"model"}
BELOW["command"] = set(LAYERS[:-1])

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def main(tool):
    faults = []
    headers = {}  # a header's name: its layer
    sources = []
    for path in sorted(tool.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        relative = path.relative_to(tool)
        if len(relative.parts) == 1:
            if relative.name != "main.cpp":
                faults.append(f"{relative}: outside the layers")
            continue
        layer = relative.parts[0]
        if layer not in LAYERS or len(relative.parts) != 2:
            faults.append(f"{relative}: no layer of {', '.join(LAYERS)}")
            continue
        if path.suffix == ".h":
            if path.name in headers:
                faults.append(f"{relative}: a second header of that name")
            headers[path.name] = layer
        sources.append((layer, path))

    module_of = {}  # a file: its module, the header's name without .h
    edges = {}
    for layer, path in sources:
        module_of[path] = path.stem
    for layer, path in sources:
        relative = path.relative_to(tool)
        for name in INCLUDE.findall(path.read_text()):
            if "/" in name:
                # The library's own headers, by their folder.
                if name.startswith("netmask/") and ".." not in name:
                    continue
                faults.append(f"{relative}: includes {name} by a path")
                continue
            if name not in headers:
                continue  # the library's, the companion's, the C library's
            target = headers[name]
            if target != layer and target not in BELOW[layer]:
                faults.append(
                    f"{relative}: {layer} includes {name} of {target}")
            edges.setdefault(module_of[path], set()).add(name[:-2])

    # A .cpp without a header of its name belongs to the one header of its
    # layer that it includes first, as addresses.cpp to analysis.h.
    modules = {name[:-2] for name in headers}
    merged = {}
    for layer, path in sources:
        module = path.stem
        if module in modules:
            continue
        own = [n[:-2] for n in INCLUDE.findall(path.read_text())
               if headers.get(n) == layer]
        if own:
            merged[module] = own[0]
    graph = {}
    for module, targets in edges.items():
        module = merged.get(module, module)
        graph.setdefault(module, set()).update(
            merged.get(t, t) for t in targets if merged.get(t, t) != module)

    faults.extend(cycles(graph))
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


def cycles(graph):
    """Each cycle among the modules, once, as "a -> b -> a"."""
    found = []
    state = {}
    path = []

    def visit(module):
        state[module] = "open"
        path.append(module)
        for target in sorted(graph.get(module, ())):
            if state.get(target) == "open":
                loop = path[path.index(target):] + [target]
                found.append("a cycle of modules: " + " -> ".join(loop))
            elif target not in state:
                visit(target)
        path.pop()
        state[module] = "done"

    for module in sorted(graph):
        if module not in state:
            visit(module)
    return found


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
