"""Exception handling: a method's try statements and raise statements, found in the
breadth-first order of the syntax tree."""

import pytest


def try_block(line, caught, actions, reraises=False, has_finally=False):
    return {
        "line": line,
        "exceptions_caught": caught,
        "has_finally": has_finally,
        "reraises": reraises,
        "handled_actions": actions,
    }


def raised(line, exception, condition):
    return {"line": line, "exception": exception, "condition": condition}


TRY_BLOCKS = [
    (
        "a bare raise after logging: reraise first, and no raise entry",
        """\
        def f():
            try:
                work()
            except (ValueError, KeyError) as error:
                logger.error("failed: %s", error)
                raise
        """,
        [try_block(2, ["(ValueError, KeyError)"], ["reraise", "logger.error('failed: %s', error)"], True)],
        [],
    ),
    (
        "a raised call is also examined as a call; words match case-sensitively",
        """\
        def f():
            try:
                work()
            except OSError:
                raise ConfigError(log_path)
            except:
                raise ValueError("bad") from None
        """,
        [
            try_block(
                2,
                ["OSError", "bare except"],
                ["raise ConfigError(log_path)", "ConfigError(log_path)", "raise ValueError('bad')"],
                True,
            )
        ],
        [raised(5, "ConfigError", "on OSError"), raised(7, "ValueError", None)],
    ),
    (
        "only the first 50 characters of a call are searched and kept",
        """\
        def f():
            try:
                work()
            except Exception:
                handle(aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa, log=1)
                notify("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", warn=True)
                logger.error("cccccccccccccccccccccccccccccccccccccccccccccccc")
        """,
        [try_block(2, ["Exception"], ["logger.error('" + "c" * 36])],
        [],
    ),
    (
        "five actions at most",
        """\
        def f():
            try:
                work()
            except KeyError:
                log.info(1)
                log.info(2)
                log.info(3)
            except ValueError:
                log.info(4)
                log.info(5)
                log.info(6)
        """,
        [try_block(2, ["KeyError", "ValueError"], ["log.info(1)", "log.info(2)", "log.info(3)", "log.info(4)", "log.info(5)"])],
        [],
    ),
    (
        "finally without handlers; body, else and finally are not examined",
        """\
        def f():
            try:
                log.error("body")
            finally:
                log.error("finally")
        """,
        [try_block(2, [], [], has_finally=True)],
        [],
    ),
    (
        "a try inside a handler has its own entry after the outer one, and its body counts for the outer one",
        """\
        def f():
            try:
                work()
            except ValueError:
                try:
                    log.warn("inner body")
                except KeyError:
                    raise
        """,
        [
            try_block(2, ["ValueError"], ["log.warn('inner body')", "reraise"], True),
            try_block(5, ["KeyError"], ["reraise"], True),
        ],
        [],
    ),
]


@pytest.mark.parametrize("case, source, try_blocks, raises", TRY_BLOCKS, ids=[c[0] for c in TRY_BLOCKS])
def test_try_blocks(analysis, case, source, try_blocks, raises):
    assert analysis("exception_handling", source, "f") == {"try_blocks": try_blocks, "raised_exceptions": raises}


RAISES = [
    (
        "else and elif branches report the first if's test, not negated",
        """\
        def f(x):
            if x > 1:
                pass
            elif x < 0:
                raise errors.NegativeError("negative")
            else:
                raise error_value
        """,
        [raised(5, "errors.NegativeError", "if x > 1"), raised(7, "error_value", "if x > 1")],
    ),
    (
        "the outermost if or typed handler answers",
        """\
        def f(x):
            try:
                work()
            except ValueError:
                if x:
                    raise KeyError(x)
            if x:
                try:
                    work()
                except OSError:
                    raise RuntimeError()
        """,
        [raised(6, "KeyError", "on ValueError"), raised(11, "RuntimeError", "if x")],
    ),
    (
        "an untyped handler gives no condition; the cause is not part of the text",
        """\
        def f():
            try:
                work()
            except:
                raise Wrapped("x") from original
        """,
        [raised(5, "Wrapped", None)],
    ),
    (
        "raises of nested functions count, in walk order",
        """\
        def f():
            def check(value):
                if not value:
                    raise TypeError
            raise ValueError
        """,
        [raised(5, "ValueError", None), raised(4, "TypeError", "if not value")],
    ),
]


@pytest.mark.parametrize("case, source, raises", RAISES, ids=[c[0] for c in RAISES])
def test_raised_exceptions(analysis, case, source, raises):
    assert analysis("exception_handling", source, "f")["raised_exceptions"] == raises


def test_except_star_is_not_a_try_block(analysis):
    source = """\
    def f():
        try:
            work()
        except* ValueError:
            log.error("group")
    """
    assert analysis("exception_handling", source, "f") == {"try_blocks": [], "raised_exceptions": []}


def test_module_level_function_wins_over_a_method_of_the_same_name(analysis):
    source = """\
    class C:
        def f(self):
            raise FromMethod

    def f():
        raise FromFunction
    """
    assert analysis("exception_handling", source, "f", "C") == {
        "try_blocks": [],
        "raised_exceptions": [raised(6, "FromFunction", None)],
    }


@pytest.mark.parametrize(
    "source, expected",
    [
        ("def f():\n    return 1\n", {"try_blocks": [], "raised_exceptions": []}),
        ("def g():\n    raise X\n", {}),
    ],
    ids=["nothing to report", "method missing"],
)
def test_method_without_errors_or_missing(analysis, source, expected):
    assert analysis("exception_handling", source, "f") == expected
