"""Argument binding and conversion: every function gets the same TypeError texts."""

import pytest
import vyr_binding_probe
import vyr_utils

context = vyr_utils.get_context
outline = vyr_utils.get_file_outline
three = vyr_binding_probe.bind_three

CASES = [
    # too many positional arguments
    (outline, ("a", "b"), {}, "get_file_outline() takes 1 positional arguments but 2 were given"),
    (context, ("a", "b", "c", "d"), {}, "get_context() takes from 2 to 3 positional arguments but 4 were given"),
    (three, ("a", "b", "c", "d", "e"), {}, "bind_three() takes from 3 to 4 positional arguments but 5 were given"),
    # unknown and repeated keywords
    (context, ("a", "b"), {"cls": "C"}, "get_context() got an unexpected keyword argument 'cls'"),
    (context, ("a", "b"), {"method_name": "m"}, "get_context() got multiple values for argument 'method_name'"),
    (outline, ("a",), {"file_path": "b"}, "get_file_outline() got multiple values for argument 'file_path'"),
    # missing required arguments: one, two, three or more
    (context, ("a",), {}, "get_context() missing 1 required positional argument: 'method_name'"),
    (context, (), {}, "get_context() missing 2 required positional arguments: 'file_path' and 'method_name'"),
    (context, (), {"class_name": "C"}, "get_context() missing 2 required positional arguments: 'file_path' and 'method_name'"),
    (outline, (), {}, "get_file_outline() missing 1 required positional argument: 'file_path'"),
    (three, (), {}, "bind_three() missing 3 required positional arguments: 'first', 'second', and 'third'"),
    (three, (), {"second": "b"}, "bind_three() missing 2 required positional arguments: 'first' and 'third'"),
    # conversion, in parameter order
    (context, (1, "m"), {}, "argument 'file_path': 'int' object cannot be cast as 'str'"),
    (context, ("f", None), {}, "argument 'method_name': 'NoneType' object cannot be cast as 'str'"),
    (context, ("f", "m", b"C"), {}, "argument 'class_name': 'bytes' object cannot be cast as 'str'"),
    (context, (1, 2, 3), {}, "argument 'file_path': 'int' object cannot be cast as 'str'"),
    (outline, (["x"],), {}, "argument 'file_path': 'list' object cannot be cast as 'str'"),
]


@pytest.mark.parametrize("function, args, kwargs, message", CASES)
def test_binding_errors(function, args, kwargs, message):
    with pytest.raises(TypeError) as raised:
        function(*args, **kwargs)
    assert str(raised.value) == message
    assert raised.value.args == (message,)


def test_binding_checks_come_before_conversion():
    # a surplus argument is reported even though the first one cannot be converted
    with pytest.raises(TypeError, match="takes 1 positional arguments but 2 were given"):
        outline(1, 2)


def test_nested_type_names_are_qualified():
    class Outer:
        class Inner:
            pass

    with pytest.raises(TypeError, match=r"^argument 'file_path': 'test_nested_type_names_are_qualified.<locals>.Outer.Inner' object"):
        outline(Outer.Inner())


def test_str_subclass_is_accepted(tmp_path):
    class Path(str):
        pass

    assert outline(Path(tmp_path / "missing.py")) == '{"classes":[],"functions":[]}'


def test_lone_surrogate_raises_the_interpreters_unicode_error():
    with pytest.raises(UnicodeEncodeError) as raised:
        context("\ud800.py", "m")
    assert "surrogates not allowed" in str(raised.value)
    assert "argument" not in str(raised.value)


def test_keywords_and_optional_parameters():
    assert three("a", "b", "c") == "a,b,c,-"
    assert three("a", "b", "c", None) == "a,b,c,-"
    assert three(third="c", first="a", second="b", fourth="d") == "a,b,c,d"


def test_class_name_none_is_the_same_as_leaving_it_out(tmp_path):
    source = tmp_path / "m.py"
    source.write_text("class C:\n    def m(self):\n        pass\n")
    assert context(str(source), "m", None) == context(str(source), "m")
    assert context(str(source), "m", class_name=None) == context(str(source), "m")
