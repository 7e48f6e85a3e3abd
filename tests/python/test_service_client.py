"""ping and get_user_stats against the local service stand-in: request URLs, headers, the
response rule, error texts, redirects, TLS and proxies."""

import shutil
import socket
import subprocess

import pytest
import vyr_utils
from service_standin import Answer

KEY = "sk-test-7f3a9c"
PASSWORD = "pw-5e1d"


def runtime_error(call, *args):
    """The RuntimeError message of the call, checked to never show the API key or a password
    of the URL."""
    with pytest.raises(RuntimeError) as raised:
        call(*args)
    message = str(raised.value)
    assert KEY not in message
    assert PASSWORD not in message
    return message


def closed_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


@pytest.fixture
def no_proxy_environment(monkeypatch):
    for name in ("http_proxy", "https_proxy", "all_proxy", "no_proxy", "REQUEST_METHOD"):
        monkeypatch.delenv(name, raising=False)
        monkeypatch.delenv(name.upper(), raising=False)
    return monkeypatch


@pytest.mark.parametrize("base_path, target", [
    ("", "/ping"),
    ("/", "/ping"),
    ("//", "/ping"),
    ("///", "/ping"),
    ("/api/v1", "/api/v1/ping"),
    ("/api/v1///", "/api/v1/ping"),
    ("/api?team=7", "/api?team=7/ping"),  # the path follows the query, as text
    ("/base#part", "/base"),  # ... or the fragment, which is not sent
])
def test_the_path_is_appended_to_the_base_url_without_its_trailing_slashes(
        service, base_path, target):
    service.answer_next(body="pong")
    assert vyr_utils.ping(service.url + base_path) == "pong"
    assert [request.target for request in service.requests] == [target]


@pytest.mark.parametrize("base_url, message", [
    ("///", "Request failed: builder error"),
    ("", "Request failed: builder error"),
    ("service.example/api", "Request failed: builder error"),
    ("ftp://127.0.0.1/", "Request failed: builder error for url (ftp://127.0.0.1/ping)"),
    ("127.0.0.1:8000", "Request failed: builder error"),  # no scheme
    # A scheme of its own, without a host.
    ("localhost:8000", "Request failed: builder error for url (localhost:8000/ping)"),
    ("Mailto:someone", "Request failed: builder error for url (mailto:someone/ping)"),
    ("web.app:x", "Request failed: builder error for url (web.app:x/ping)"),
    ("FTP://User:%s@H/" % PASSWORD, "Request failed: builder error for url (ftp://User:***@h/ping)"),
    ("http://?q", "Request failed: builder error"),  # no host
    ("http://h:65536/", "Request failed: builder error"),
    ("http://a b/", "Request failed: builder error"),
    ("http://a%3Cb/", "Request failed: builder error"),
    ("http://a%25b:9/", "Request failed: builder error"),  # "%" once decoded
    ("http://[::1/", "Request failed: builder error"),
    ("http://1.2.3.256/", "Request failed: builder error"),
])
def test_a_base_url_that_is_no_usable_absolute_url_is_a_builder_error(base_url, message):
    assert runtime_error(vyr_utils.ping, base_url, KEY) == message


@pytest.mark.parametrize("base_url, target, shown", [
    (" http://h:1/x", "http://h:1/x/ping", None),
    ("http://h:1/x\n", "http://h:1/x/ping", None),
    # The trailing "/" goes before the blanks do: here it is not the last character.
    ("http://h:1/\n", "http://h:1//ping", None),
    ("http://h:1/ ", "http://h:1/%20/ping", None),
    ("\x00\x1f http://h:1/x \x7f", "http://h:1/x%20%7F/ping", None),
    ("http://h:1/o\tk", "http://h:1/ok/ping", None),
    ("http://h:1/o\r\nk", "http://h:1/ok/ping", None),
    ("http:\\\\h:1\\x", "http://h:1/x/ping", None),
    ("http:h:1/x", "http://h:1/x/ping", None),
    ("http://h:1/k?c d", "http://h:1/k?c%20d/ping", None),
    ("http://h:1/k?it's", "http://h:1/k?it%27s/ping", None),
    ("http://h:1/{a}", "http://h:1/%7Ba%7D/ping", None),
    ("http://h:1/`a\"b^", "http://h:1/%60a%22b%5E/ping", None),
    ("http://h:1/a\x01b", "http://h:1/a%01b/ping", None),
    ("http://h:1/caf\u00e9", "http://h:1/caf%C3%A9/ping", None),
    ("HTTP://LOCALHOST:1/A", "http://localhost:1/A/ping", None),
    ("http://b\u00fccher.invalid/", "http://xn--bcher-kva.invalid/ping", None),
    ("http://B%C3%BCcher.invalid/", "http://xn--bcher-kva.invalid/ping", None),
    ("http://h:80/a/./b/../c", "http://h/a/c/ping", None),
    ("http://h:1/a/%2e%2E/b", "http://h:1/b/ping", None),
    ("http://0x7f.1:1", "http://127.0.0.1:1/ping", None),
    ("http://127.255.0.1:9/", "http://127.255.0.1:9/ping", None),
    ("http://127.0.0.%31:9/", "http://127.0.0.1:9/ping", None),
    ("http://127.0.0.1:65535/", "http://127.0.0.1:65535/ping", None),
    ("http://[::FFFF:7f00:1]:1/", "http://[::ffff:7f00:1]:1/ping", None),
    ("http://h:1/x#a b", "http://h:1/x", "http://h:1/x#a%20b/ping"),  # the fragment is not sent
    ("http://user:%s@h:1/" % PASSWORD, "http://h:1/ping", "http://user:***@h:1/ping"),
])
def test_base_urls_are_read_as_the_url_standard_reads_them(
        service, no_proxy_environment, base_url, target, shown):
    # Through the stand-in as proxy, which sees each request's whole URL.
    no_proxy_environment.setenv("http_proxy", service.url)
    service.answer_next(Answer(body="pong"), Answer(drop=True))
    assert vyr_utils.ping(base_url) == "pong"
    assert runtime_error(vyr_utils.ping, base_url) == (
        "Request failed: error sending request for url (%s)" % (shown or target))
    assert [request.target for request in service.requests] == [target, target]


@pytest.mark.parametrize("arguments, authorization", [
    ({}, None),
    ({"api_key": None}, None),
    ({"api_key": ""}, "Bearer "),
    ({"api_key": KEY}, "Bearer " + KEY),
])
def test_ping_sends_the_bearer_header_only_with_a_key(service, arguments, authorization):
    assert vyr_utils.ping(service.url, **arguments) == '{"status": "ok"}'
    [request] = service.requests
    assert request.header("Authorization") == authorization
    assert request.header("Accept") == "*/*"
    assert "user-agent" not in request.header_names()


def test_user_stats_always_send_the_key_and_return_the_body_unparsed(service):
    service.answer_next(body='{"tests_generated": 12,  "plan": "free"}')
    assert vyr_utils.get_user_stats(service.url + "/", KEY) == (
        '{"tests_generated": 12,  "plan": "free"}')
    [request] = service.requests
    assert (request.method, request.target) == ("GET", "/cli/vyr_python/stats")
    assert request.header("Authorization") == "Bearer " + KEY


@pytest.mark.parametrize("status", [200, 201, 204, 299])
def test_every_2xx_status_is_success(service, status):
    service.answer_next(status=status, body="" if status == 204 else "done")
    assert vyr_utils.ping(service.url) == ("" if status == 204 else "done")


@pytest.mark.parametrize("answer, message", [
    (Answer(status=404, body="no such route"), "HTTP 404 Not Found: no such route"),
    (Answer(status=500, body="half a bo", cut_short=True), "HTTP 500 Internal Server Error: "),
    (Answer(status=599, body="odd"), "HTTP 599 <unknown status code>: odd"),
    (Answer(status=300, body="choose"), "HTTP 300 Multiple Choices: choose"),
    (Answer(status=302, body="nowhere"), "HTTP 302 Found: nowhere"),  # no Location to follow
    # Only 301, 302, 303, 307 and 308 are followed; other 3xx answers are final.
    (Answer(status=300, body="choose", headers=[("Location", "/cli/vyr_python/stats")]),
     "HTTP 300 Multiple Choices: choose"),
    (Answer(status=305, body="use it", headers=[("Location", "/cli/vyr_python/stats")]),
     "HTTP 305 Use Proxy: use it"),
    (Answer(status=306, body="", headers=[("Location", "/cli/vyr_python/stats")]),
     "HTTP 306 <unknown status code>: "),
    (Answer(status=401, body="cl\u00e9 refus\u00e9e", charset="iso-8859-1"),
     "HTTP 401 Unauthorized: cl\u00e9 refus\u00e9e"),
])
def test_other_statuses_fail_with_status_text_and_body_text(service, answer, message):
    service.answer_next(answer)
    assert runtime_error(vyr_utils.get_user_stats, service.url, KEY) == message


@pytest.mark.parametrize("answer, text", [
    (Answer(body="na\u00efve \u20ac", charset="utf-16"), "na\u00efve \u20ac"),
    (Answer(body="caf\u00e9", charset="latin1", content_type="text/plain"), "caf\u00e9"),
    (Answer(body="\u041f\u0440\u0438\u0432\u0435\u0442", charset="windows-1251"),
     "\u041f\u0440\u0438\u0432\u0435\u0442"),
    (Answer(body=b"caf\xe9", content_type="text/plain"), "caf\ufffd"),
    (Answer(body=b"\xef\xbb\xbfcaf\xc3\xa9", charset="latin1"), "caf\u00e9"),  # the BOM wins
])
def test_body_text_is_decoded_by_its_charset(service, answer, text):
    service.answer_next(answer)
    assert vyr_utils.ping(service.url) == text


def test_a_successful_answer_whose_body_breaks_off_is_a_read_error(service):
    service.answer_next(body="half a bo", cut_short=True)
    assert runtime_error(vyr_utils.ping, service.url, KEY) == (
        "Read error: error decoding response body")


def test_a_dropped_connection_or_a_closed_port_is_a_sending_error(service):
    service.answer_next(drop=True)
    assert runtime_error(vyr_utils.ping, service.url, KEY) == (
        "Request failed: error sending request for url (%s/ping)" % service.url)
    url = "http://127.0.0.1:%d" % closed_port()
    assert runtime_error(vyr_utils.get_user_stats, url, KEY) == (
        "Request failed: error sending request for url (%s/cli/vyr_python/stats)" % url)


EVERY_OPERATION = pytest.mark.parametrize("call, arguments, path", [
    (vyr_utils.ping, (), "/ping"),
    (vyr_utils.get_user_stats, (KEY,), "/cli/vyr_python/stats"),
    (vyr_utils.submit_job, (KEY, "{}"), "/cli/vyr_python/contents/generate_tests"),
    (vyr_utils.poll_job, (KEY, 4), "/cli/vyr_python/content_responses/4"),
])

# A body that every operation would take as its answer: ping's text, a submission's record
# and a finished job alike.
TAKEN_BY_ALL = b'{"job_id": 5, "status": "completed", "result": 1}'


@EVERY_OPERATION
@pytest.mark.parametrize("raw", [
    b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n",
    b"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n",
    b"HTTP/1.1 200 OK\r\nContent-Le",
    b"HTTP/1.1 200 OK",
    # Content-Length values that disagree leave the body's end unknown.
    b"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nabcde",
    b"HTTP/1.1 200 OK\r\nContent-Length: 5, 3\r\n\r\nabcde",
    b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 5,6\r\n\r\nabcde",
    b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: ,\r\n\r\nabcde",
    # A header name must end at its colon: "Content-Length : 7" is no length the client could
    # skip while another one frames the body.
    b"HTTP/1.1 200 OK\r\nContent-Length : 7\r\nContent-Length: 3\r\n\r\nPONG-ok",
    b"HTTP/1.1 200 OK\r\nContent-Length\t: 7\r\nContent-Length: 3\r\n\r\nPONG-ok",
    b"HTTP/1.1 200 OK\r\nContent-Length 7\r\nContent-Length: 3\r\n\r\nPONG-ok",
    b"HTTP/1.1 200 OK\r\n: x\r\nContent-Length: 3\r\n\r\nPONG-ok",
    # An interim answer is no final one, whatever follows it on the connection.
    b"HTTP/1.1 101 Switching Protocols\r\nConnection: upgrade\r\nUpgrade: h2c\r\n\r\n"
    + TAKEN_BY_ALL,
    b"HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n",
])
def test_an_answer_whose_head_breaks_off_or_whose_length_is_unclear_is_a_sending_error(
        service, call, arguments, path, raw):
    service.answer_next(raw=raw)
    assert runtime_error(call, service.url, *arguments) == (
        "Request failed: error sending request for url (%s%s)" % (service.url, path))
    assert len(service.requests) == 1


@pytest.mark.parametrize("interim", [
    b"HTTP/1.1 100 Continue\r\n\r\n",
    b"HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n",
    b"HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 103 Early Hints\r\n\r\n",
])
def test_interim_answers_before_the_final_one_are_passed_over(service, interim):
    service.answer_next(raw=interim + b"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\npong")
    assert vyr_utils.ping(service.url, KEY) == "pong"
    assert len(service.requests) == 1


@EVERY_OPERATION
@pytest.mark.parametrize("status", [302, 307])
def test_a_redirect_hop_closed_unanswered_is_sent_once_and_fails(
        service, call, arguments, path, status):
    # The hop goes to the same host, where a kept connection would be used again.
    service.answer_next(Answer(status=status, headers=[("Location", "/moved" + path)]),
                        Answer(drop=True))
    assert runtime_error(call, service.url, *arguments) == (
        "Request failed: error sending request for url (%s/moved%s)" % (service.url, path))
    assert [request.target for request in service.requests] == [path, "/moved" + path]
    assert service.jobs == {}


@pytest.mark.parametrize("fields", [
    # Content-Length values that agree are one length.
    ["Content-Length: 5", "Content-Length: 5"],
    ["Content-Length: 5, 5"],
    ["Content-Length: 5,5", "Content-Length:  05 "],
    ["Content-Length: 5", "Content-Length: 5,"],
    # Any token character may stand in a field name.
    ["X~Y: 1", "Content-Length: 5"],
])
def test_heads_that_frame_the_body_by_one_length_are_read(service, fields):
    head = "".join(field + "\r\n" for field in fields)
    service.answer_next(raw=("HTTP/1.1 200 OK\r\n%s\r\nhello" % head).encode())
    assert vyr_utils.ping(service.url) == "hello"


def test_the_length_in_an_interim_head_is_not_the_final_answers(service):
    service.answer_next(raw=b"HTTP/1.1 103 Early Hints\r\nContent-Length: 0\r\n\r\n"
                            b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello")
    assert vyr_utils.ping(service.url) == "hello"


def test_a_redirect_whose_head_breaks_off_is_not_followed(service):
    service.answer_next(raw=b"HTTP/1.1 302 Found\r\nLocation: /cli/vyr_python/stats\r\n")
    assert runtime_error(vyr_utils.ping, service.url, KEY) == (
        "Request failed: error sending request for url (%s/ping)" % service.url)
    assert len(service.requests) == 1


@pytest.mark.parametrize("raw", [
    b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n",
    b"HTTP/1.1 302 Found\r\nLocation: /ping\r\nContent-Length: 0\r\nContent-Length: 2\r\n\r\n",
])
def test_every_hop_of_a_redirect_chain_must_be_framed_whole(service, raw):
    service.answer_next(Answer(status=302, headers=[("Location", "/second/ping")]), Answer(raw=raw))
    assert runtime_error(vyr_utils.ping, service.url, KEY) == (
        "Request failed: error sending request for url (%s/second/ping)" % service.url)
    assert len(service.requests) == 2


def test_a_password_in_the_base_url_never_shows(service):
    base_url = service.url.replace("://", "://user:%s@" % PASSWORD)
    shown = service.url.replace("://", "://user:***@")
    service.answer_next(drop=True)
    assert runtime_error(vyr_utils.ping, base_url, KEY) == (
        "Request failed: error sending request for url (%s/ping)" % shown)
    assert runtime_error(vyr_utils.ping, base_url + "/hops/10", KEY) == (
        "Request failed: error following redirect for url (%s/hops/0/ping)" % shown)
    service.answer_next(status=302, headers=[("Location", "ftp://u:%s@h/x" % PASSWORD)])
    assert runtime_error(vyr_utils.ping, base_url, KEY) == (
        "Request failed: error following redirect for url (ftp://u:***@h/x)")


def test_ten_redirects_are_followed_and_the_eleventh_is_refused(service):
    assert vyr_utils.ping(service.url + "/hops/9", KEY) == '{"status": "ok"}'
    assert len(service.requests) == 11
    assert service.requests[-1].header("Authorization") == "Bearer " + KEY  # same host
    assert runtime_error(vyr_utils.ping, service.url + "/hops/10", KEY) == (
        "Request failed: error following redirect for url (%s/hops/0/ping)" % service.url)


@pytest.mark.parametrize("location, message", [
    ("ftp://127.0.0.1/x", "Request failed: error following redirect for url (ftp://127.0.0.1/x)"),
    ("http://[unclosed", "Request failed: error following redirect for url (%s/ping)"),
])
def test_a_redirect_that_cannot_be_followed(service, location, message):
    service.answer_next(status=302, headers=[("Location", location)])
    assert runtime_error(vyr_utils.ping, service.url, KEY) == message.replace("%s", service.url)


def test_a_redirect_to_another_host_does_not_carry_the_key(service):
    service.answer_next(status=307, headers=[("Location", "http://localhost:%d/ping" % service.port)])
    assert vyr_utils.ping(service.url, KEY) == '{"status": "ok"}'
    first, second = service.requests
    assert first.header("Authorization") == "Bearer " + KEY
    assert second.header("Authorization") is None


@pytest.mark.parametrize("control", ["\n", "\r", "\x00", "\x1b", "\x7f"])
def test_an_api_key_with_a_control_character_is_a_builder_error(service, control):
    assert runtime_error(vyr_utils.ping, service.url, KEY + control) == (
        "Request failed: builder error")
    assert service.requests == []


def test_a_tab_may_stand_in_the_api_key(service):
    vyr_utils.get_user_stats(service.url, "a\tb")
    assert service.requests[0].header("Authorization") == "Bearer a\tb"


@pytest.mark.parametrize("variable", ["SSL_CERT_FILE", "SSL_CERT_DIR"])
def test_https_needs_the_certificate_in_the_trust_store(tls_service, monkeypatch, tmp_path,
                                                        variable):
    monkeypatch.delenv("SSL_CERT_FILE", raising=False)
    monkeypatch.delenv("SSL_CERT_DIR", raising=False)
    assert runtime_error(vyr_utils.ping, tls_service.url, KEY) == (
        "Request failed: error sending request for url (%s/ping)" % tls_service.url)
    if variable == "SSL_CERT_FILE":
        monkeypatch.setenv(variable, tls_service.certificate)
    else:
        directory = tmp_path / "trusted"
        directory.mkdir()
        shutil.copy(tls_service.certificate, directory / "standin.pem")
        subprocess.run(["openssl", "rehash", str(directory)], check=True, capture_output=True)
        monkeypatch.setenv(variable, str(directory))
    assert vyr_utils.ping(tls_service.url, KEY) == '{"status": "ok"}'
    assert tls_service.requests[-1].header("Authorization") == "Bearer " + KEY


@pytest.mark.parametrize("variable", ["HTTP_PROXY", "http_proxy", "ALL_PROXY"])
def test_proxies_come_from_the_environment(service, no_proxy_environment, variable):
    no_proxy_environment.setenv(variable, service.url)
    target = "http://127.0.0.1:%d" % closed_port()
    assert vyr_utils.ping(target, KEY) == '{"status": "ok"}'
    assert service.requests[0].target == target + "/ping"  # the proxy's absolute form


@pytest.mark.parametrize("variable", ["HTTP_PROXY", "http_proxy"])
def test_hosts_in_no_proxy_are_reached_directly(service, no_proxy_environment, variable):
    no_proxy_environment.setenv(variable, service.url)
    no_proxy_environment.setenv("NO_PROXY", "127.0.0.1")
    target = "http://127.0.0.1:%d" % closed_port()
    assert runtime_error(vyr_utils.ping, target, KEY) == (
        "Request failed: error sending request for url (%s/ping)" % target)
    assert service.requests == []


def test_no_proxy_is_used_when_request_method_is_set(service, no_proxy_environment):
    no_proxy_environment.setenv("HTTP_PROXY", service.url)
    no_proxy_environment.setenv("http_proxy", service.url)
    no_proxy_environment.setenv("REQUEST_METHOD", "GET")
    target = "http://127.0.0.1:%d" % closed_port()
    assert runtime_error(vyr_utils.ping, target, KEY) == (
        "Request failed: error sending request for url (%s/ping)" % target)
    assert service.requests == []


@pytest.mark.parametrize("call, arguments, message", [
    (vyr_utils.ping, (), "ping() missing 1 required positional argument: 'base_url'"),
    (vyr_utils.ping, (1,), "argument 'base_url': 'int' object cannot be cast as 'str'"),
    (vyr_utils.get_user_stats, ("http://x",),
     "get_user_stats() missing 1 required positional argument: 'api_key'"),
    (vyr_utils.get_user_stats, ("http://x", None),
     "argument 'api_key': 'NoneType' object cannot be cast as 'str'"),
])
def test_argument_errors(call, arguments, message):
    with pytest.raises(TypeError) as raised:
        call(*arguments)
    assert str(raised.value) == message
