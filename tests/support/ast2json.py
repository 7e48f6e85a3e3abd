"""Stand-in for the separately installed ast2json package: ast2json(tree) gives the tree as
JSON-able data. Each node becomes a dict with "_type" (the node's class name) and every field
and position attribute it has; lists stay lists; constants stay as they are."""

import ast


def ast2json(node):
    if isinstance(node, ast.AST):
        result = {"_type": type(node).__name__}
        for name in tuple(node._fields) + tuple(node._attributes):
            if hasattr(node, name):
                result[name] = ast2json(getattr(node, name))
        return result
    if isinstance(node, list):
        return [ast2json(item) for item in node]
    if isinstance(node, (bytes, complex)) or node is Ellipsis:
        return repr(node)
    return node
