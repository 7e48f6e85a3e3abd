"""load_fastapi_routes: finding the application that app_path names in the working directory,
and describing it with the application's own objects."""

import json
import sys
import textwrap

import fastapi  # noqa: F401 - imported once for the whole run, before any project module
import pytest
import vyr_utils

SHOP_API = """
from fastapi import Depends, FastAPI, Request
from fastapi.responses import JSONResponse


def verify_token():
    return "token"


class TimingMiddleware:
    def __init__(self, app, header="X-Time"):
        self.app = app
        self.header = header

    async def __call__(self, scope, receive, send):
        await self.app(scope, receive, send)


class OutOfStock(Exception):
    pass


app = FastAPI(title="Shop", description="Sells things", version="2.1.0",
              dependencies=[Depends(verify_token)])
app.add_middleware(TimingMiddleware, header="X-Elapsed")


@app.exception_handler(OutOfStock)
async def out_of_stock(request: Request, error: OutOfStock):
    return JSONResponse({"detail": "out of stock"}, status_code=409)


@app.get("/items/{item_id}", tags=["items"], summary="Read one item")
async def read_item(item_id: int):
    return {"item_id": item_id}


@app.post("/items", status_code=201)
async def create_item(name: str):
    return {"name": name}
"""

# Hand-made applications and routes in the odd shapes a project may hold.
ODD_SHAPES = """
class Route:
    path = "/plain"

    def __init__(self, **entries):
        self.__dict__.update(entries)

    def __str__(self):
        return "str of route"

    def __repr__(self):
        return "repr of route"


class NamelessRoute(Route):
    @property
    def name(self):
        raise LookupError("no name")


class PropertyPathRoute(Route):
    @property
    def path(self):
        return "/from-property"


class UnprintableRoute(Route):
    def __str__(self):
        raise ValueError("no text")


class Key(str):
    pass


class Application:
    openapi = None
    routes = []

    def __init__(self, **attributes):
        self.__dict__.update(attributes)

    def add_route(self, path, endpoint):
        pass


class ShrinkingRoute(Route):
    @property
    def summary(self):
        shrinking_routes.routes.pop()
        return "shrinks"


class SchemaMapping(dict):
    pass


class OpenapiMethod(Application):
    calls = 0

    def openapi(self):
        OpenapiMethod.calls += 1
        return {"components": {"schemas": {"Item": {}}}}


class CollidesWithComponents:
    def __hash__(self):
        return hash("components")

    def __eq__(self, other):
        raise RuntimeError("cannot compare")


class Entry:
    def __init__(self, **fields):
        self.__dict__.update(fields)


class Limiter:
    pass


def current_user():
    pass


odd_routes = Application(routes=[
    NamelessRoute(),
    PropertyPathRoute(path="/from-dict", str_repr="mine", extra="kept"),
    Route(**{"7": "digit key"}),
    UnprintableRoute(),
])
odd_routes.routes[2].__dict__[1] = "int key"
odd_routes.routes[2].__dict__[Key("subclassed")] = "str subclass key"
odd_routes.routes[2].__dict__["\\udc80"] = "not UTF-8"
shrinking_routes = Application(routes=[ShrinkingRoute(), Route(), Route()])
tuple_routes = Application(routes=(Route(),))

with_schemas = Application(openapi={"components": {"schemas": {"Item": {"type": "object"}}}})
none_schemas = Application(openapi={"components": {"schemas": None}})
no_components = Application(openapi={"info": {"title": "no components"}})
components_not_a_dict = Application(openapi={"components": [("schemas", {})]})
schemas_in_a_subclass = Application(
    openapi=SchemaMapping(components=SchemaMapping(schemas="subclassed")))
openapi_method = OpenapiMethod()
failing_schema_lookup = Application(openapi={CollidesWithComponents(): {}},
                                    title="still described", exception_handlers={})

odd_extras = Application(
    version="1.0",
    user_middleware=[Entry(options={"rate": 5}), Entry(cls=Limiter, options={}), Entry()],
    dependencies=[Entry(), Entry(dependency=current_user)],
)
tuple_extras = Application(user_middleware=(Entry(cls=Limiter),),
                           dependencies=(Entry(dependency=current_user),))
"""

# Applications whose routes are set per instance, so that the class itself does not pass.
NAMED = """
class App:
    openapi = None

    def __init__(self, title):
        self.title = title
        self.routes = []

    def add_route(self, path, endpoint):
        pass


helper = object()
first = App("first")
app = App("app")
api = App("api")


def __getattr__(name):
    raise KeyError(name)
"""

TINY_APP = """
class App:
    routes = []
    openapi = None

    def add_route(self, path, endpoint):
        pass


app = App()
app.title = "tiny"
"""


def write(directory, name, text):
    path = directory / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(textwrap.dedent(text))


# ---- a real FastAPI application ----


@pytest.fixture
def shop(project):
    write(project, "shop_api.py", SHOP_API)
    description = vyr_utils.load_fastapi_routes("shop_api.py:app")
    return description, sys.modules["shop_api"]


def test_real_application_is_described_section_by_section(shop):
    description, module = shop
    app = module.app
    assert list(description) == ["success", "app_path", "routes", "schemas", "app_info",
                                 "middleware", "dependencies", "exception_handlers"]
    assert description["success"] is True
    assert description["app_path"] == "shop_api.py:app"
    assert [route["path"] for route in description["routes"]] == [r.path for r in app.routes]
    assert [route["route_index"] for route in description["routes"]] == list(range(len(app.routes)))
    assert description["app_info"] == {"title": "Shop", "description": "Sells things",
                                       "version": "2.1.0", "routes_count": len(app.routes)}
    assert list(description["app_info"]) == ["title", "description", "version", "routes_count"]
    assert [list(entry.items()) for entry in description["middleware"]] == [
        [("name", "TimingMiddleware"), ("module", "shop_api"), ("options", {"header": "X-Elapsed"})]
    ]
    assert description["middleware"][0]["options"] is app.user_middleware[0].options
    # This FastAPI keeps app-level dependencies on its router, not on the application.
    assert app.router.dependencies and description["dependencies"] == []
    assert description["exception_handlers"]["handlers"] is app.exception_handlers
    assert module.OutOfStock in description["exception_handlers"]["handlers"]
    # openapi is a method: it is neither called nor described.
    assert description["schemas"] == {}
    assert app.openapi_schema is None


def test_route_description_holds_the_route_objects_in_order(shop):
    description, module = shop
    route = next(r for r in module.app.routes if r.path == "/items/{item_id}")
    item = next(d for d in description["routes"] if d["path"] == "/items/{item_id}")
    keys = list(item)
    assert keys[:17] == ["route_index", "__class__", "__dict__", "path", "methods", "name",
                         "summary", "description", "endpoint", "tags", "app", "path_regex",
                         "param_convertors", "dependencies", "responses", "callbacks",
                         "include_in_schema"]
    assert keys[-3:] == ["str_repr", "repr_repr", "type_name"]
    assert item["__class__"] is type(route)
    assert item["__dict__"] is route.__dict__
    assert item["endpoint"] is module.read_item
    assert item["methods"] is route.methods
    assert (item["name"], item["summary"], item["tags"]) == ("read_item", "Read one item", ["items"])
    assert item["unique_id"] is route.unique_id  # from __dict__, after the attributes
    assert (item["str_repr"], item["repr_repr"]) == (str(route), repr(route))
    assert item["type_name"] == "APIRoute"


def test_json_dumps_fails_on_a_route_description_and_converts_the_failure_form(shop, project):
    description, _ = shop
    with pytest.raises(TypeError, match="is not JSON serializable"):
        json.dumps(description)
    failure = vyr_utils.load_fastapi_routes("missing.py:app")
    assert json.loads(json.dumps(failure)) == failure


# ---- odd shapes ----


@pytest.fixture
def odd(project):
    write(project, "odd_shapes.py", ODD_SHAPES)

    def load(name):
        return vyr_utils.load_fastapi_routes("odd_shapes.py:" + name)

    return load


def test_routes_of_odd_shapes(odd):
    description = odd("odd_routes")
    nameless, property_path, digit, unprintable = description["routes"]
    routes = sys.modules["odd_shapes"].odd_routes.routes

    assert "name" not in nameless and nameless["path"] == "/plain"
    assert nameless["type_name"] == "NamelessRoute"

    # The attribute read wins over the __dict__ entry of the same name and keeps its place;
    # str_repr from __dict__ keeps its place but takes str(route).
    assert list(property_path) == ["route_index", "__class__", "__dict__", "path", "str_repr",
                                   "extra", "repr_repr", "type_name"]
    assert property_path["path"] == "/from-property"
    assert property_path["str_repr"] == "str of route"
    assert property_path["extra"] == "kept"

    # Only str keys are copied, and as plain str.
    assert digit["7"] == "digit key"
    assert 1 not in digit and "\udc80" not in digit
    copied = [key for key in digit if key == "subclassed"]
    assert copied and type(copied[0]) is str
    assert digit["__dict__"] is routes[2].__dict__

    assert "str_repr" not in unprintable and unprintable["repr_repr"] == "repr of route"


def test_route_list_shrinking_during_the_walk_ends_it(odd):
    description = odd("shrinking_routes")
    assert [route["route_index"] for route in description["routes"]] == [0, 1]
    assert description["app_info"]["routes_count"] == 2


def test_routes_in_a_tuple_are_not_described(odd):
    description = odd("tuple_routes")
    assert description["routes"] == []
    assert "routes_count" not in description["app_info"]


@pytest.mark.parametrize(
    "name, schemas",
    [
        ("with_schemas", {"models": {"Item": {"type": "object"}}}),
        ("none_schemas", {"models": None}),
        ("no_components", {}),
        ("components_not_a_dict", {}),
        ("schemas_in_a_subclass", {"models": "subclassed"}),
        ("openapi_method", {}),
    ],
)
def test_schemas_come_from_an_openapi_dict_only(odd, name, schemas):
    described = odd(name)["schemas"]
    assert described == schemas
    if schemas:  # the openapi dict's own object, not a copy
        assert described["models"] is getattr(sys.modules["odd_shapes"], name).openapi[
            "components"]["schemas"]
    assert sys.modules["odd_shapes"].OpenapiMethod.calls == 0


def test_a_failing_lookup_leaves_out_only_its_section(odd):
    description = odd("failing_schema_lookup")
    assert list(description) == ["success", "app_path", "routes", "app_info", "middleware",
                                 "dependencies", "exception_handlers"]
    assert description["app_info"] == {"title": "still described", "routes_count": 0}


def test_middleware_and_dependencies_take_what_reads(odd):
    description = odd("odd_extras")
    limiter = sys.modules["odd_shapes"].Limiter
    # Items compared as lists, so that the key order counts.
    assert [list(entry.items()) for entry in description["middleware"]] == [
        [("options", {"rate": 5})],
        [("name", "Limiter"), ("module", "odd_shapes"), ("options", {})],
        [],
    ]
    assert description["middleware"][1]["name"] is limiter.__name__
    assert [list(entry.items()) for entry in description["dependencies"]] == [
        [],
        [("name", "current_user"), ("module", "odd_shapes")],
    ]
    # No title, description or exception handlers on this application.
    assert description["app_info"] == {"version": "1.0", "routes_count": 0}
    assert description["exception_handlers"] == {}


def test_middleware_and_dependencies_in_tuples_give_empty_lists(odd):
    description = odd("tuple_extras")
    assert (description["middleware"], description["dependencies"]) == ([], [])


# ---- which value is the application ----


@pytest.mark.parametrize(
    "app_path, title",
    [
        ("named.py", "app"),
        ("named.py:app", "app"),
        ("named.py:api:extra", "api"),
        ("named.py:", "first"),  # the empty name does not read: the namespace is scanned
        ("named.py:helper", "first"),  # not an application
        ("named.py:missing", "first"),  # the module's __getattr__ raises KeyError
    ],
)
def test_named_attribute_then_namespace_scan(project, app_path, title):
    write(project, "named.py", NAMED)
    assert vyr_utils.load_fastapi_routes(app_path)["app_info"]["title"] == title


def test_a_class_bound_before_the_instance_is_found_by_the_scan(project):
    write(project, "classes.py", """
        class Partial:
            routes = []
            openapi = None


        class Full:
            routes = []
            openapi = None
            title = "the class"

            def add_route(self, path, endpoint):
                pass


        app = Partial()
        application = Full()
        application.title = "the instance"
    """)
    assert vyr_utils.load_fastapi_routes("classes.py:app")["app_info"]["title"] == "the class"


def test_all_three_attributes_are_probed_for_the_named_value_and_in_the_scan(project):
    write(project, "probed.py", """
        probes = []


        class Probe:
            def __getattr__(self, name):
                probes.append(name)
                raise AttributeError(name)


        probe = Probe()
    """)
    assert vyr_utils.load_fastapi_routes("probed.py:probe")["success"] is False
    assert sys.modules["probed"].probes == ["routes", "openapi", "add_route"] * 2


PROBE_RAISES = """
    class Missing(AttributeError):
        pass


    class Trap:
        def __init__(self, error):
            self.error = error
            self.openapi = None  # on the instance only, so the class does not pass

        @property
        def routes(self):
            raise self.error

        def add_route(self, path, endpoint):
            pass


    class Good:
        openapi = None

        def __init__(self):
            self.routes = []

        def add_route(self, path, endpoint):
            pass


    trap = Trap({error})
    good = Good()
    good.title = "good"
"""


def test_a_probe_raising_other_than_attribute_error_is_raised_before_a_good_value(project):
    write(project, "traps.py", PROBE_RAISES.format(error='ValueError("trap")'))
    with pytest.raises(ValueError, match="^trap$"):
        vyr_utils.load_fastapi_routes("traps.py:nothing")


def test_a_probe_raising_an_attribute_error_subclass_counts_as_absent(project):
    write(project, "traps.py", PROBE_RAISES.format(error='Missing("routes")'))
    assert vyr_utils.load_fastapi_routes("traps.py:trap")["app_info"]["title"] == "good"


@pytest.mark.parametrize(
    "change, message",
    [
        ('globals()["grown"] = 1', "dictionary changed size during iteration"),
        ('globals().pop("early", None); globals()["late"] = 1',
         "dictionary keys changed during iteration"),
    ],
)
def test_a_namespace_changed_during_the_scan_aborts_the_call(project, change, message):
    write(project, "changing.py", f"""
        early = 0


        class Changer:
            @property
            def routes(self):
                {change}
                return []


        changer = Changer()
    """)
    with pytest.raises(BaseException) as raised:
        vyr_utils.load_fastapi_routes("changing.py:nothing")
    assert type(raised.value).__name__ == "PanicException"
    assert str(raised.value) == message


# ---- failure form and argument errors ----


@pytest.mark.parametrize(
    "files, app_path",
    [
        ({}, "missing.py:app"),
        ({"main.py": TINY_APP}, "main:app"),  # the path is checked as written
        ({"broken.py": "raise RuntimeError('import fails')\n"}, "broken.py:app"),
        ({"plain.py": "value = 1\n"}, "plain.py"),
        ({".py": TINY_APP}, ".py:app"),  # the module name is empty
    ],
)
def test_no_application_gives_the_failure_form(project, files, app_path):
    for name, text in files.items():
        write(project, name, text)
    result = vyr_utils.load_fastapi_routes(app_path)
    assert list(result.items()) == [
        ("success", False),
        ("error", "Could not load FastAPI app from: " + app_path),
    ]
    assert result["success"] is False


@pytest.mark.parametrize(
    "args, kwargs, message",
    [
        ((1,), {}, "argument 'app_path': 'int' object cannot be cast as 'str'"),
        ((), {}, "load_fastapi_routes() missing 1 required positional argument: 'app_path'"),
        ((), {"path": "main.py"}, "load_fastapi_routes() got an unexpected keyword argument 'path'"),
    ],
)
def test_argument_errors(args, kwargs, message):
    with pytest.raises(TypeError) as raised:
        vyr_utils.load_fastapi_routes(*args, **kwargs)
    assert str(raised.value) == message


def test_app_path_by_keyword(project):
    write(project, "main.py", TINY_APP)
    assert vyr_utils.load_fastapi_routes(app_path="main.py")["app_info"]["title"] == "tiny"


# ---- the host interpreter's state (a fresh interpreter per case) ----

# Runs in the project folder with neither "" nor the folder on sys.path, then prints what the
# call left behind.
FRESH_CALL = """
import json, os, sys
import vyr_utils
cwd = os.getcwd()
sys.path[:] = [entry for entry in sys.path if entry not in ("", cwd)]
before = list(sys.path)
result = vyr_utils.load_fastapi_routes({app_path!r})
print(json.dumps({{
    "success": result["success"],
    "appended": sys.path == before + [cwd],
    "unchanged": sys.path == before,
    "modules": sorted(name for name in ("main", "app", "broken", "src.api.main")
                      if name in sys.modules),
}}))
"""


@pytest.mark.parametrize(
    "files, app_path, success, path_extended, modules",
    [
        (["main.py"], "main:app", False, False, []),
        (["main.py"], "main.py:app", True, True, ["main"]),
        (["main.py"], "main", False, False, []),
        (["src/api/main.py"], "src.api.main:app", False, False, []),
        (["app.py.py", "app.py"], "app.py.py:app", True, True, ["app"]),
        (["src/api/main.py"], "src/api/main.py:app", True, True, ["src.api.main"]),
        (["broken.py"], "broken.py:app", False, True, []),
    ],
)
def test_import_and_sys_path(run_python, tmp_path, files, app_path, success, path_extended,
                             modules):
    for name in files:
        write(tmp_path, name, "raise ImportError('broken')\n" if name == "broken.py" else TINY_APP)
    result = run_python(FRESH_CALL.format(app_path=app_path))
    assert result.returncode == 0, result.stderr
    assert json.loads(result.stdout) == {
        "success": success,
        "appended": path_extended,
        "unchanged": not path_extended,
        "modules": modules,
    }


def test_the_working_directory_is_not_added_twice(run_python, tmp_path):
    write(tmp_path, "main.py", TINY_APP)
    result = run_python("""
        import os, sys, vyr_utils
        sys.path.insert(0, os.getcwd())
        vyr_utils.load_fastapi_routes("main.py")
        vyr_utils.load_fastapi_routes("main.py")
        print(sys.path.count(os.getcwd()), sys.path[0] == os.getcwd())
    """)
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == ["1", "True"]


def test_a_second_call_does_not_run_the_module_again(run_python, tmp_path):
    write(tmp_path, "main.py", TINY_APP + "print('module ran')\n")
    result = run_python("""
        import pathlib, vyr_utils
        first = vyr_utils.load_fastapi_routes("main.py")
        source = pathlib.Path("main.py")
        source.write_text(source.read_text().replace("tiny", "edited"))
        second = vyr_utils.load_fastapi_routes("main.py")
        print(first["app_info"]["title"], second["app_info"]["title"])
    """)
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == ["module ran", "tiny tiny"]


def test_a_removed_working_directory_raises_file_not_found(run_python):
    result = run_python("""
        import errno, os, vyr_utils
        os.mkdir("gone")
        os.chdir("gone")
        os.rmdir(os.getcwd())
        try:
            vyr_utils.load_fastapi_routes("main.py:app")
        except FileNotFoundError as error:
            print(error.errno == errno.ENOENT)
    """)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "True"


def test_sys_path_that_is_not_a_list_raises_the_cast_error(run_python, tmp_path):
    write(tmp_path, "main.py", TINY_APP)
    result = run_python("""
        import sys, vyr_utils
        sys.path = tuple(sys.path)
        try:
            vyr_utils.load_fastapi_routes("main.py")
        except TypeError as error:
            print(error)
    """)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "'tuple' object cannot be cast as 'list'"
