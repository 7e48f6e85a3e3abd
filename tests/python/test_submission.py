"""submit_job against the local service stand-in: the request it sends and the strict reading
of the answer."""

import json
import zlib

import pytest
import vyr_utils
from service_standin import Answer

KEY = "sk-test-7f3a9c"
PARSE_ERROR = "Parse error: error decoding response body"


def submit_error(url, payload="{}", key=KEY):
    with pytest.raises(RuntimeError) as raised:
        vyr_utils.submit_job(url, key, payload)
    message = str(raised.value)
    assert KEY not in message
    return message


def test_the_payload_is_posted_as_a_zlib_stream_with_three_headers_in_order(service):
    payload = json.dumps({"method_name": "total", "source": "d\u00e9f total():\n\treturn 1\n"},
                         ensure_ascii=False)
    job_id = vyr_utils.submit_job(service.url + "//", KEY, payload)
    assert type(job_id) is int
    [request] = service.requests
    assert (request.method, request.target) == ("POST", "/cli/vyr_python/contents/generate_tests")
    names = [name for name in request.header_names()
             if name in ("authorization", "content-type", "content-encoding")]
    assert names == ["authorization", "content-type", "content-encoding"]
    assert request.header("Authorization") == "Bearer " + KEY
    assert request.header("Content-Type") == "application/gzip"
    assert request.header("Content-Encoding") == "deflate"
    assert request.header("Accept") == "*/*"
    assert "user-agent" not in request.header_names()
    assert int(request.header("Content-Length")) == len(request.body)
    assert request.body[:2] == b"\x78\x9c"
    assert zlib.decompress(request.body) == payload.encode("utf-8")
    assert service.jobs[job_id]["payload"] == json.loads(payload)


def test_an_empty_payload_is_the_eight_byte_stream_of_no_data(service):
    service.answer_next(body={"job_id": 3, "status": "queued"})
    assert vyr_utils.submit_job(service.url, KEY, "") == 3
    assert service.requests[0].body == bytes.fromhex("789c030000000001")


def test_a_payload_that_is_not_json_is_sent_all_the_same(service):
    message = submit_error(service.url, payload="not json")
    assert message.startswith("HTTP 400 Bad Request: {\"detail\": \"unreadable payload")
    assert zlib.decompress(service.requests[0].body) == b"not json"


@pytest.mark.parametrize("status, body, job_id", [
    (200, '{"job_id": 7, "status": "queued", "extra": [1, {"a": null}], "extra": 2}', 7),
    (201, '{"status": "", "job_id": 7}', 7),
    (200, '[7, "queued"]', 7),
    (200, ' {"job_id": -12, "status": "queued"}\n\t', -12),
    (200, '{"job_id": 9223372036854775807, "status": "q"}', 2**63 - 1),
    (200, '{"job_id": -9223372036854775808, "status": "q"}', -2**63),
    (200, '{"job_id": 1, "status": "q", "x": %s}' % ("[" * 126 + "]" * 126), 1),  # 127 levels
    # An unknown key's value is only checked for its grammar.
    (200, '{"job_id": 5, "status": "q", "trace": "\\ud800", "elapsed": -1e999, "x": %s}'
     % ("[" * 126 + "]" * 126), 5),
    (200, b'{"job_id": 6, "status": "q", "trace": "\xff"}', 6),
])
def test_a_job_response_gives_its_job_id(service, status, body, job_id):
    service.answer_next(status=status, body=body)
    assert vyr_utils.submit_job(service.url, KEY, "{}") == job_id


@pytest.mark.parametrize("body", [
    '{"job_id": 7}',
    '{"status": "queued"}',
    '{"job_id": 7, "status": null}',
    '{"job_id": null, "status": "queued"}',
    '{"job_id": 7.0, "status": "queued"}',
    '{"job_id": 7e0, "status": "queued"}',
    '{"job_id": "7", "status": "queued"}',
    '{"job_id": 9223372036854775808, "status": "queued"}',
    '{"job_id": -9223372036854775809, "status": "queued"}',
    '{"job_id": 7, "job_id": 7, "status": "queued"}',
    '{"job_id": 7, "status": "queued", "status": "queued"}',
    '{"job_id": 7, "status": 1}',
    '{"job_id": 7, "status": "queued"} {}',
    '{"job_id": 7, "status": "queued"},',
    '{"job_id": 7, "status": "queued",}',
    '[7]',
    '[7, "queued", null]',
    '7',
    'null',
    '',
    '{"job_id": 7, "status": "q", "x": [1,]}',
    '{"job_id": 7, "status": "q", "x": %s}' % ("[" * 127 + "]" * 127),  # 128 levels
    '{"job_id": 7, "status": "q\\ud800"}',
    b'{"job_id": 7, "status": "\xff"}',
    '{"job_id": 7, "status": "queued"}'.encode("utf-16"),  # read as UTF-8 whatever it says
])
def test_every_answer_that_is_not_a_job_response_is_a_parse_error(service, body):
    service.answer_next(body=body, charset="utf-16" if isinstance(body, bytes) and
                        body[:2] == b"\xff\xfe" else None)
    assert submit_error(service.url) == PARSE_ERROR


@pytest.mark.parametrize("status, method, body_goes_on", [
    (301, "GET", False),
    (303, "GET", False),
    (307, "POST", True),
    (308, "POST", True),
])
def test_a_redirected_submission_keeps_its_body_only_after_307_and_308(
        service, status, method, body_goes_on):
    service.answer_next(
        Answer(status=status, headers=[("Location", "/v2/cli/vyr_python/contents/generate_tests")]),
        Answer(body={"job_id": 5, "status": "queued"}))
    assert vyr_utils.submit_job(service.url, KEY, '{"a": 1}') == 5
    first, second = service.requests
    assert (second.method, second.target) == (method, "/v2/cli/vyr_python/contents/generate_tests")
    assert second.header("Authorization") == "Bearer " + KEY
    assert second.body == (first.body if body_goes_on else b"")
    content_headers = [second.header("Content-Type"), second.header("Content-Encoding")]
    assert content_headers == (["application/gzip", "deflate"] if body_goes_on else [None, None])


def test_a_400_answer_fails_whatever_its_body_holds(service):
    service.answer_next(status=400, body='{"job_id": 7, "status": "queued"}')
    assert submit_error(service.url) == 'HTTP 400 Bad Request: {"job_id": 7, "status": "queued"}'


def test_a_success_whose_body_breaks_off_is_a_parse_error(service):
    service.answer_next(body='{"job_id": 7, "sta', cut_short=True)
    assert submit_error(service.url) == PARSE_ERROR


def test_request_errors_name_the_url_but_never_the_key(service):
    assert submit_error(service.url, key=KEY + "\n") == "Request failed: builder error"
    service.answer_next(drop=True)
    assert submit_error(service.url) == (
        "Request failed: error sending request for url "
        "(%s/cli/vyr_python/contents/generate_tests)" % service.url)


def test_arguments_must_be_str():
    with pytest.raises(TypeError) as raised:
        vyr_utils.submit_job("http://x", KEY, {"not": "text"})
    assert str(raised.value) == "argument 'payload_json': 'dict' object cannot be cast as 'str'"
