"""submit_and_poll end to end against the local service stand-in: what the submitted job holds
(inflated by the stand-in), which optional steps run, the errors in the order of the steps, and
the progress callback. Jobs finish at the first poll; one test waits for a real poll pause."""

import ast
import json
import re
import socket
import sys
import types
from http import HTTPStatus
from pathlib import Path

import fastapi  # noqa: F401 - imported once for the whole run, before any project module
import ast2json
import pytest
import service_standin
import vyr_utils

SUPPORT_DIR = Path(__file__).resolve().parents[1] / "support"
KEY = "sk-test-7f3a9c"

CART = '''\
class Cart:
    def __init__(self):
        self.items = []

    def total(self, tax_rate=0.2):
        """Everything in the cart, tax included: caf\u00e9\tprices."""
        return sum(self.items) * (1 + tax_rate)
'''

CART_TEST = '''\
from shop.cart import Cart


def test_total_of_an_empty_cart():
    assert Cart().total() == 0
'''

CONTEXT_KEYS = [
    "call_sites", "called_functions", "class_definitions", "decorators", "docstrings",
    "exception_handling", "existing_tests", "file_outline", "imports_used", "inheritors",
    "param_shapes", "related_files", "type_hints", "type_references", "variable_flow",
]

MACHINE_KEYS = [
    "cpu_brand", "cpu_count", "machine_fingerprint", "machine_ip", "machine_mac",
    "machine_name", "machine_os", "machine_os_arch", "machine_os_version", "total_memory",
]

SHOP_API = '''\
from fastapi import APIRouter, Depends, FastAPI, Request
from fastapi.middleware.cors import CORSMiddleware
from fastapi.responses import JSONResponse
from pydantic import BaseModel


class OutOfStock(Exception):
    pass


def api_key(request: Request):
    return request.headers.get("x-key")


class Item(BaseModel):
    name: str
    price: float


router = APIRouter(prefix="/carts", tags=["carts"])


@router.get("/{cart_id}/items/{item_id}")
def read_item(cart_id: int, item_id: str):
    return {"cart_id": cart_id, "item_id": item_id}


@router.post("/{cart_id}/items", status_code=201)
def add_item(cart_id: int, item: Item):
    return item


app = FastAPI(title="Shop", dependencies=[Depends(api_key)])
app.include_router(router)
app.add_middleware(CORSMiddleware, allow_origins=["*"])


@app.exception_handler(OutOfStock)
def out_of_stock(request: Request, error: OutOfStock):
    return JSONResponse({"detail": "out of stock"}, status_code=409)
'''

# Found as an application (routes, openapi and add_route), with nothing json.dumps refuses.
ROUTELESS_API = '''\
class App:
    title = "tiny"
    routes = []

    def openapi(self):
        return {}

    def add_route(self, path, endpoint):
        pass


app = App()
'''


@pytest.fixture
def cart_project(project, write_file, monkeypatch):
    """A small project as the working directory, no analyzer module loaded yet. The ast2json
    stand-in is importable from tests/support, which conftest puts on sys.path."""
    for name in [name for name in sys.modules if name.startswith("embedded_")]:
        monkeypatch.delitem(sys.modules, name)
    write_file("shop/__init__.py", "")
    write_file("shop/cart.py", CART)
    write_file("tests/test_cart.py", CART_TEST)
    return project


def analyzers_run():
    return sorted(name for name in sys.modules if name.startswith("embedded_"))


def config_for(service, **settings):
    return json.dumps(dict({"api_key": KEY, "api_url": service.url}, **settings))


def submitted_job(service, class_name="Cart", file_path="shop/cart.py", callback=None,
                  **settings):
    """Runs submit_and_poll on Cart.total; gives (result, inflated payload)."""
    result = vyr_utils.submit_and_poll(file_path, "total", class_name,
                                       config_for(service, **settings), callback)
    submission, *polls = service.requests
    assert (submission.method, submission.path) == ("POST", "/cli/vyr_python/contents/generate_tests")
    assert polls and all((poll.method, poll.path) == ("GET", "/cli/vyr_python/content_responses/1")
                         for poll in polls)
    return result, submission.payload


# ---- the submitted job ----


def service_standin_result(job_id):
    return '{"job_id":%d,"tests":"def test_generated():\\n    assert True\\n"}' % job_id


def test_job_holds_every_part_in_order(service, cart_project):
    result, payload = submitted_job(service)

    assert result == service_standin_result(job_id=1)
    assert list(payload) == ["method_name", "class_name", "file_path", "source_code", "ast",
                             "test_examples", "additional_context", "machine_info", "metadata",
                             "config"]
    assert (payload["method_name"], payload["class_name"]) == ("total", "Cart")
    assert payload["file_path"] == "shop/cart.py"  # as given, not resolved
    assert payload["source_code"] == CART
    assert payload["ast"] == json.loads(json.dumps(ast2json.ast2json(ast.parse(CART))))
    assert payload["test_examples"] == [
        {"content": CART_TEST, "name": "test_cart.py", "path": "tests/test_cart.py"}
    ]
    assert list(payload["test_examples"][0]) == ["content", "name", "path"]
    assert list(payload["additional_context"]) == CONTEXT_KEYS
    assert payload["additional_context"]["file_outline"]["classes"][0]["name"] == "Cart"
    assert list(payload["machine_info"]) == MACHINE_KEYS
    assert payload["machine_info"]["machine_os_arch"] == "x86_64"
    assert payload["machine_info"]["machine_name"] == socket.gethostname()
    assert payload["metadata"] == {"vyr_version": "0.3.0",
                                   "python_version": "%d.%d" % sys.version_info[:2]}
    assert payload["config"] == {"framework": "generic", "test_framework": "pytest",
                                 "mock_library": "pytest-mock", "worker": "none",
                                 "mailer": "none", "orm": "none"}
    assert len(analyzers_run()) == 15


def test_class_name_none_is_sent_as_null_but_must_be_passed(service, cart_project):
    _, payload = submitted_job(service, class_name=None)
    assert payload["class_name"] is None
    assert list(payload)[:3] == ["method_name", "class_name", "file_path"]

    with pytest.raises(TypeError) as raised:
        vyr_utils.submit_and_poll("shop/cart.py", "total", config_json=config_for(service))
    assert str(raised.value) == (
        "submit_and_poll() missing 1 required positional argument: 'class_name'")


@pytest.mark.parametrize("context", [{"given": [1, 2]}, [], 0, "", False])
def test_configured_context_is_sent_as_it_is_and_no_analyzer_runs(service, cart_project, context):
    _, payload = submitted_job(service, additional_context=context)
    assert payload["additional_context"] == context
    assert type(payload["additional_context"]) is type(context)
    assert analyzers_run() == []


def test_null_in_the_configuration_means_gathering_and_collecting(service, cart_project):
    _, payload = submitted_job(service, additional_context=None, machine_info=None)
    assert list(payload["additional_context"]) == CONTEXT_KEYS
    assert len(analyzers_run()) == 15
    assert list(payload["machine_info"]) == MACHINE_KEYS


@pytest.mark.parametrize("machine_info", [{}, {"machine_name": "ci-7", "cpu_count": 2**64 - 1},
                                          "laptop"])
def test_configured_machine_info_replaces_the_collected_one(service, cart_project, machine_info):
    _, payload = submitted_job(service, machine_info=machine_info)
    assert payload["machine_info"] == machine_info


@pytest.mark.parametrize("layout, settings, expected_path", [
    ("tests", {}, "tests/test_cart.py"),
    ("checks", {"test_directory": "checks"}, "checks/test_cart.py"),
    # Only "tests" is tried when nothing is configured.
    ("test", {}, None),
    # Configured examples are not consulted by submit_and_poll.
    ("test", {"test_examples": [{"name": "cart", "path": "test/test_cart.py"}]}, None),
    ("tests", {"test_directory": "missing"}, None),
])
def test_examples_come_from_the_configured_or_default_test_directory(
        service, cart_project, layout, settings, expected_path):
    if layout != "tests":
        (cart_project / "tests").rename(cart_project / layout)
    _, payload = submitted_job(service, **settings)
    paths = [example["path"] for example in payload["test_examples"]]
    assert paths == ([expected_path] if expected_path else [])


# ---- the FastAPI description ----


@pytest.mark.parametrize("framework, app_path", [
    ("FastAPI", "shop_api.py:app"),
    ("fastapi ", "shop_api.py:app"),
    ("flask", "shop_api.py:app"),
    (None, "shop_api.py:app"),
    ("fastapi", ""),
    ("fastapi", None),
])
def test_no_fastapi_lookup_unless_framework_is_fastapi_with_an_app_path(
        service, cart_project, write_file, framework, app_path):
    write_file("shop_api.py", SHOP_API)
    settings = {key: value for key, value in
                [("framework", framework), ("fastapi_app_path", app_path)] if value is not None}
    _, payload = submitted_job(service, **settings)
    assert "fastapi_routes" not in payload
    assert "shop_api" not in sys.modules
    assert payload["config"]["framework"] == (framework if framework is not None else "generic")


def test_application_not_found_leaves_the_description_out(service, cart_project):
    _, payload = submitted_job(service, framework="fastapi", fastapi_app_path="missing.py:app")
    assert "fastapi_routes" not in payload
    assert list(payload)[5:7] == ["test_examples", "additional_context"]


def test_description_of_a_found_application_stands_after_the_examples(service, cart_project,
                                                                      write_file):
    write_file("tiny_api.py", ROUTELESS_API)
    _, payload = submitted_job(service, framework="fastapi", fastapi_app_path="tiny_api.py:app")
    assert list(payload)[5:8] == ["test_examples", "fastapi_routes", "additional_context"]
    routes = payload["fastapi_routes"]
    assert routes == {"success": True, "app_path": "tiny_api.py:app", "routes": [], "schemas": {},
                      "app_info": {"title": "tiny", "routes_count": 0}, "middleware": [],
                      "dependencies": [], "exception_handlers": {}}
    assert list(routes) == sorted(routes)


def test_application_with_routes_is_sent_as_json_safe_data(service, cart_project, write_file):
    write_file("shop_api.py", SHOP_API)
    result, payload = submitted_job(service, framework="fastapi",
                                    fastapi_app_path="shop_api.py:app")
    assert result == service_standin_result(job_id=1)
    described = payload["fastapi_routes"]
    assert described["success"] is True
    routes = {route["path"]: route for route in described["routes"]}
    assert list(routes) == ["/openapi.json", "/docs", "/docs/oauth2-redirect", "/redoc",
                            "/carts/{cart_id}/items/{item_id}", "/carts/{cart_id}/items"]
    assert [(route["route_index"], route["__class__"], route["methods"], route["endpoint"])
            for route in described["routes"][3:]] == [
        (3, "starlette.routing.Route", ["GET", "HEAD"], "fastapi.applications.FastAPI.setup"
                                                        ".<locals>.redoc_html"),
        (4, "fastapi.routing.APIRoute", ["GET"], "shop_api.read_item"),
        (5, "fastapi.routing.APIRoute", ["POST"], "shop_api.add_item"),
    ]
    read_item, add_item = described["routes"][4:]
    assert read_item["__dict__"]["endpoint"] == "shop_api.read_item"
    assert read_item["app"] == "starlette.routing.request_response.<locals>.app"
    assert read_item["path_regex"] == (
        "re.compile('^/carts/(?P<cart_id>[^/]+)/items/(?P<item_id>[^/]+)$')")
    assert list(read_item["param_convertors"]) == ["cart_id", "item_id"]
    assert read_item["dependencies"] == ["Depends(api_key)"]
    assert (read_item["tags"], read_item["status_code"], add_item["status_code"]) == (
        ["carts"], None, 201)
    assert add_item["body_field"] == "name='item' type=Item required=True"  # str(), not repr()
    assert described["app_info"] == {"title": "Shop", "description": "", "version": "0.1.0",
                                     "routes_count": 6}
    assert described["middleware"] == [{"module": "starlette.middleware.cors",
                                        "name": "CORSMiddleware",
                                        "options": {"allow_origins": ["*"]}}]
    # FastAPI keeps app-level dependencies on its router: they show in each route only.
    assert described["dependencies"] == []
    assert described["exception_handlers"] == {"handlers": {
        "starlette.exceptions.HTTPException":
            "fastapi.exception_handlers.http_exception_handler",
        "fastapi.exceptions.RequestValidationError":
            "fastapi.exception_handlers.request_validation_exception_handler",
        "shop_api.OutOfStock": "shop_api.out_of_stock",
    }}


# An application whose one route holds the value that the module table_value gives.
TABLE_API = '''\
import table_value


class Route:
    def __init__(self, value):
        self.value = value


class App:
    routes = [Route(table_value.value)]

    def openapi(self):
        return {}

    def add_route(self, path, endpoint):
        pass


app = App()
'''

HERE = __name__


class Problem(Exception):
    pass


def handler(request, error):
    pass


class Shown:
    def __str__(self):
        return "shown"


class Labelled:
    """Not callable, so not a function, for all its __qualname__."""

    def __init__(self):
        self.__qualname__ = "Labelled.instance"

    def __str__(self):
        return "labelled"


class Unprintable:
    def __str__(self):
        raise LookupError("no text")


class Unordered:
    def __lt__(self, other):
        raise LookupError("no order")


def nested_lists(depth):
    items = []
    for _ in range(depth):
        items = [items]
    return items


def list_holding_itself():
    items = []
    items.append(items)
    return items


def dict_holding_itself():
    handlers = {}
    handlers[Problem] = [handlers]
    return handlers


def list_holding_itself_in_a_tuple():
    items = []
    items.append((1, items))
    return items


UNSORTABLE = frozenset({1, "one", (2, Problem)})
SHARED_SET = {"GET"}
SHARED_DICT = {Problem: 1}


def route_holding(value, service, write_file, monkeypatch):
    monkeypatch.setitem(sys.modules, "table_value", types.SimpleNamespace(value=value))
    write_file("table_api.py", TABLE_API)
    return vyr_utils.submit_and_poll("shop/cart.py", "total", "Cart", config_for(
        service, framework="fastapi", fastapi_app_path="table_api.py:app",
        additional_context={}, machine_info={}))


@pytest.mark.parametrize("value, expected", [
    # What json.dumps writes by itself stays as it is.
    ({"s": "x", 1: 2.5, None: True, False: [1, (2, 3)]},
     {"s": "x", "1": 2.5, "null": True, "false": [1, [2, 3]]}),
    (HTTPStatus.NOT_FOUND, 404),
    # Sets and frozensets become lists, sorted when their items sort.
    ({"HEAD", "GET", "DELETE"}, ["DELETE", "GET", "HEAD"]),
    (frozenset({2, 1.5, True}), [True, 1.5, 2]),
    (UNSORTABLE,
     [{1: 1, "one": "one", (2, Problem): [2, HERE + ".Problem"]}[item] for item in UNSORTABLE]),
    # Classes and functions by module and qualified name, as values and as keys.
    (Problem, HERE + ".Problem"),
    ({Problem: handler, 404: handler}, {HERE + ".Problem": HERE + ".handler",
                                        "404": HERE + ".handler"}),
    (Shown().__str__, HERE + ".Shown.__str__"),
    (len, "builtins.len"),
    # Anything else by str(), as a value and as a key.
    (Shown(), "shown"),
    (Labelled(), "labelled"),
    (re.compile("a+"), "re.compile('a+')"),
    ({(1, 2): {frozenset({3})}, Shown(): 0}, {"(1, 2)": [[3]], "shown": 0}),
    # Shared containers, not cycles, are written wherever they stand.
    ([SHARED_SET, SHARED_DICT, SHARED_SET, SHARED_DICT],
     [["GET"], {HERE + ".Problem": 1}, ["GET"], {HERE + ".Problem": 1}]),
])
def test_description_values_json_dumps_refuses_are_sent_as_text_or_lists(
        service, cart_project, write_file, monkeypatch, value, expected):
    route_holding(value, service, write_file, monkeypatch)
    route = service.requests[0].payload["fastapi_routes"]["routes"][0]
    assert route["value"] == expected
    assert route["__dict__"] == {"value": expected}
    assert route["__class__"] == "table_api.Route"


@pytest.mark.parametrize("value, exception, message", [
    # json.dumps's own error for a description that holds itself.
    (list_holding_itself(), ValueError, "Circular reference detected"),
    (dict_holding_itself(), ValueError, "Circular reference detected"),
    (list_holding_itself_in_a_tuple(), ValueError, "Circular reference detected"),
    # Nested deeper than json.dumps goes: its own error, the thread's stack unharmed.
    (nested_lists(100000), RecursionError,
     "maximum recursion depth exceeded while encoding a JSON object"),
    # The project's own code raising on the way.
    (Unprintable(), LookupError, "no text"),
    ({Unprintable(): 1}, LookupError, "no text"),
    ({Unordered(), Unordered()}, LookupError, "no order"),
])
def test_description_that_cannot_be_written_raises_and_sends_nothing(
        service, cart_project, write_file, monkeypatch, value, exception, message):
    with pytest.raises(exception) as raised:
        route_holding(value, service, write_file, monkeypatch)
    assert type(raised.value) is exception
    assert str(raised.value) == message
    assert service.requests == []

# ---- errors, in the order of the steps ----

DEEP = 62  # lists nested this deep give a tree of 127 levels; a constant inside adds one


@pytest.mark.parametrize("config, file, content, exception, message", [
    # The configuration comes first: the file is not opened.
    ("{", "nope.py", None, ValueError,
     "Invalid config JSON: EOF while parsing an object at line 1 column 1"),
    ('{"api_key": "k"}', "nope.py", None, ValueError,
     "Invalid config JSON: missing field `api_url` at line 1 column 16"),
    (None, "nope.py", None, OSError,
     "Failed to read file: No such file or directory (os error 2)"),
    (None, "shop", None, OSError, "Failed to read file: Is a directory (os error 21)"),
    (None, "latin1.py", b"price = 'caf\xe9'\n", OSError,
     "Failed to read file: stream did not contain valid UTF-8"),
    (None, "broken.py", "def total(:\n", SyntaxError, None),
    (None, "deep.py", "x = %s1%s\n" % ("[" * DEEP, "]" * DEEP), ValueError,
     "JSON parse error: recursion limit exceeded at line 1 column "),
])
def test_failing_step_ends_the_call_before_any_analysis_or_request(
        service, cart_project, write_file, config, file, content, exception, message):
    if content is not None:
        write_file(file, content)
    with pytest.raises(exception) as raised:
        vyr_utils.submit_and_poll(file, "total", "Cart", config or config_for(service))
    assert type(raised.value) is exception
    if message:
        assert str(raised.value).startswith(message)
        assert len(raised.value.args) == 1
    assert analyzers_run() == []
    assert service.requests == []


def test_tree_of_127_levels_is_sent(service, cart_project, write_file):
    write_file("deep.py", "x = %s%s\n" % ("[" * DEEP, "]" * DEEP))
    _, payload = submitted_job(service, file_path="deep.py")
    assert payload["ast"]["body"][0]["value"]["_type"] == "List"


def test_missing_ast2json_is_raised_before_the_source_is_parsed(service, cart_project, write_file,
                                                                 monkeypatch):
    monkeypatch.setattr(sys, "path", [p for p in sys.path if Path(p) != SUPPORT_DIR])
    monkeypatch.delitem(sys.modules, "ast2json", raising=False)
    write_file("broken.py", "def total(:\n")
    with pytest.raises(ModuleNotFoundError) as raised:
        vyr_utils.submit_and_poll("broken.py", "total", None, config_for(service))
    assert raised.value.name == "ast2json"
    assert analyzers_run() == []
    assert service.requests == []


def test_submission_error_is_a_runtime_error(service, cart_project):
    service.answer_next(status=503, body="busy", content_type="text/plain")
    with pytest.raises(RuntimeError) as raised:
        vyr_utils.submit_and_poll("shop/cart.py", "total", "Cart",
                                  config_for(service, additional_context={}))
    assert str(raised.value) == "HTTP 503 Service Unavailable: busy"
    assert len(service.requests) == 1


def test_failed_job_is_a_runtime_error_after_its_submission(service, cart_project):
    service.answer_next(service_standin.Answer(body={"job_id": 41, "status": "queued"}),
                        service_standin.Answer(body={"status": "failed", "error": "no tests"}))
    with pytest.raises(RuntimeError) as raised:
        vyr_utils.submit_and_poll("shop/cart.py", "total", "Cart",
                                  config_for(service, additional_context={}))
    assert str(raised.value) == "Job failed: no tests"
    assert [request.path for request in service.requests] == [
        "/cli/vyr_python/contents/generate_tests", "/cli/vyr_python/content_responses/41"]


# ---- progress ----


class Recorder:
    def __init__(self):
        self.calls = []

    def __call__(self, message, progress):
        self.calls.append((message, progress))
        raise RuntimeError("a failing callback does not stop the job")


@pytest.mark.parametrize("callback", [None, 5, "not callable"])
def test_a_missing_or_uncallable_callback_changes_nothing(service, cart_project, callback):
    result, _ = submitted_job(service, callback=callback, additional_context={})
    assert result == service_standin_result(job_id=1)


def test_callback_hears_only_the_polling(cart_project):
    callback = Recorder()
    with service_standin.StandinProcess(polls_until_done=2) as service:
        result, _ = submitted_job(service, callback=callback, additional_context={})
    assert result == service_standin_result(job_id=1)
    assert callback.calls == [('{"polls":1}', 0), ("Processing...", 0), ("Status: completed", 0)]
