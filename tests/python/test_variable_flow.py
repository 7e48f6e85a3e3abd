"""Variable flow: the simple assignments that carry a method's parameters into other names,
in the breadth-first order of the syntax tree."""

import pytest


def step(line, becomes, via):
    return {"line": line, "becomes": becomes, "via": via}


FLOWS = [
    (
        "nested blocks come after the enclosing level, whatever their line",
        """\
        def f(p):
            if p:
                a = p
            for item in range(3):
                b = p
            c = p
        """,
        {"p": [step(6, "c", "p"), step(3, "a", "p"), step(5, "b", "p")]},
    ),
    (
        "a name derived in a nested block is not yet known at the top level",
        """\
        def f(p):
            if p:
                a = p.lower()
            b = a
        """,
        {"p": [step(3, "a", "p.lower()")]},
    ),
    (
        "transitive, and via as unparse writes it",
        """\
        def f(self, p):
            a = p.get( "x" )
            b = a[0]
            c = b.name
        """,
        {"p": [step(2, "a", "p.get('x')")], "a": [step(3, "b", "a[0]")], "b": [step(4, "c", "b.name")]},
    ),
    (
        "an annotated assignment only makes its name known",
        """\
        def f(p):
            a: str = p
            b = a
            c = b
            d: int
        """,
        {"p": [step(2, "a", "p")], "b": [step(4, "c", "b")]},
    ),
    (
        "one level of attribute or subscript only; other expressions record nothing",
        """\
        async def f(p):
            a = p.x.y
            b = p["k"]["j"]
            c = await p.fetch()
            d = p + 1
            e = f"{p}"
            g = [p]
        """,
        {},
    ),
    (
        "calls: method of a known name first, else the first known positional argument",
        """\
        def f(p, q):
            a = print(1, p, q)
            b = other.method(q)
            c = q.merge(p)
            d = build(key=p)
            e = build(*p)
        """,
        {"p": [step(2, "a", "print(1, p, q)")], "q": [step(3, "b", "other.method(q)"), step(4, "c", "q.merge(p)")]},
    ),
    (
        "a parameter assigned from itself, and chained targets",
        """\
        def f(p):
            p = p.strip()
            a = b = p
        """,
        {"p": [step(2, "p", "p.strip()"), step(3, "a", "p"), step(3, "b", "p")]},
    ),
    (
        "unpacking, attributes of self, loop variables and augmented assignments record nothing",
        """\
        def f(self, p):
            a, b = p
            self.value = p
            for item in p:
                pass
            p += 1
            (n := p)
        """,
        {},
    ),
    (
        "one name bound from two sources",
        """\
        def f(p, q):
            a = p
            a = q
        """,
        {"p": [step(2, "a", "p")], "q": [step(3, "a", "q")]},
    ),
    (
        "only self, keyword-only and variadic parameters: nothing tracked",
        """\
        class C:
            def f(self, *args, key, **kw):
                a = key
                b = args
        """,
        {},
    ),
    (
        "assignments in nested functions count, scopes not told apart",
        """\
        def f(p):
            def inner(p):
                a = p
            return inner
        """,
        {"p": [step(3, "a", "p")]},
    ),
    (
        "positional-only parameters are not tracked",
        """\
        def f(p, /, q):
            a = p
            b = q
        """,
        {"q": [step(3, "b", "q")]},
    ),
]


@pytest.mark.parametrize("case, source, expected", FLOWS, ids=[c[0] for c in FLOWS])
def test_variable_flow(analysis, case, source, expected):
    assert analysis("variable_flow", source, "f") == expected


def test_module_level_function_wins_over_a_method_of_the_same_name(analysis):
    source = """\
    class C:
        def f(self, from_method):
            a = from_method

    def f(from_function):
        b = from_function
    """
    assert analysis("variable_flow", source, "f", "C") == {"from_function": [step(6, "b", "from_function")]}


@pytest.mark.parametrize("source", ["", "def g(p):\n    a = p\n"], ids=["empty file", "method missing"])
def test_nothing_to_follow_gives_the_empty_object(analysis, source):
    assert analysis("variable_flow", source, "f") == {}
