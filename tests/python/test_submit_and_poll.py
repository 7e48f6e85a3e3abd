"""submit_and_poll end to end against the local service stand-in: what the submitted job holds
(inflated by the stand-in), which optional steps run, the errors in the order of the steps, and
the progress callback. Jobs finish at the first poll; one test waits for a real poll pause."""

import ast
import json
import socket
import sys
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
from fastapi import FastAPI

app = FastAPI(title="Shop")


@app.get("/carts/{cart_id}")
def read_cart(cart_id: int):
    return {"cart_id": cart_id}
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
    # Were the application looked up, json.dumps would refuse its routes.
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


def test_application_with_routes_raises_the_type_error_of_json_dumps(service, cart_project,
                                                                     write_file):
    write_file("shop_api.py", SHOP_API)
    with pytest.raises(TypeError, match="is not JSON serializable"):
        vyr_utils.submit_and_poll("shop/cart.py", "total", "Cart",
                                  config_for(service, framework="fastapi",
                                             fastapi_app_path="shop_api.py:app"))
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
