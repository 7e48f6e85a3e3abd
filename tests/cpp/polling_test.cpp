// The poll loop with an injected request and pause: counting, progress, messages, endings.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "jobs/polling.hpp"

namespace {

using vyr::Result;
using vyr::http::HttpResponse;
using vyr::jobs::poll_progress;
using vyr::jobs::poll_until_done;

using Report = std::pair<std::string, int>;

HttpResponse answer(std::string body, long status = 200) {
  HttpResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

// A service that gives the scripted answers in turn, then repeats the last one.
struct ScriptedService {
  explicit ScriptedService(std::deque<Result<HttpResponse>> scripted = {})
      : answers(std::move(scripted)) {}

  std::deque<Result<HttpResponse>> answers;
  int requests = 0;
  int pauses = 0;
  std::vector<Report> reports;

  Result<std::string> run() {
    return poll_until_done(
        [&]() -> Result<HttpResponse> {
          ++requests;
          auto next = answers.front();
          if (answers.size() > 1) answers.pop_front();
          return next;
        },
        [&] { ++pauses; },
        [&](const std::string& message, std::uint8_t progress) {
          reports.emplace_back(message, progress);
        });
  }
};

TEST(PollLoop, NeverFinishingJobGets150RequestsAnd300ReportsThenTimesOut) {
  ScriptedService service{{answer(R"({"status":"running"})")}};
  const auto result = service.run();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "Job timed out");
  EXPECT_EQ(service.requests, 150);
  EXPECT_EQ(service.pauses, 150);
  ASSERT_EQ(service.reports.size(), 300u);
  for (int attempt = 0; attempt < 150; ++attempt) {
    const int progress = attempt * 19 / 30;
    EXPECT_EQ(service.reports[2 * attempt], Report("Status: running", progress)) << attempt;
    EXPECT_EQ(service.reports[2 * attempt + 1], Report("Processing...", progress)) << attempt;
  }
}

// A service that gives the bodies in turn, and the log of every step the loop takes.
struct LoggedService {
  explicit LoggedService(std::deque<std::string> answers) : bodies(std::move(answers)) {}

  std::deque<std::string> bodies;
  std::vector<std::string> events;

  Result<std::string> run(const vyr::jobs::PollStop& stop = {}) {
    return poll_until_done(
        [&]() -> Result<HttpResponse> {
          events.push_back("request");
          auto next = answer(bodies.front());
          bodies.pop_front();
          return next;
        },
        [&] { events.push_back("pause"); },
        [&](const std::string& message, std::uint8_t progress) {
          events.push_back(message + " " + std::to_string(progress));
        },
        stop);
  }
};

TEST(PollLoop, ProcessingIsReportedAfterThePauseAndBeforeTheNextRequest) {
  LoggedService service{{R"({"status":"queued"})", R"({"status":"running"})",
                         R"({"status":"completed","result":1})"}};
  ASSERT_TRUE(service.run());
  const std::vector<std::string> expected = {
      "request", "Status: queued 0",   "pause", "Processing... 0",
      "request", "Status: running 0",  "pause", "Processing... 0",
      "request", "Status: completed 1"};
  EXPECT_EQ(service.events, expected);
}

// The stop question is asked after each request, report and pause; the first yes ends the run
// right there, also when the answer in hand would have ended it otherwise.
TEST(PollLoop, AYesToTheStopQuestionEndsTheRunAtOnce) {
  const std::vector<std::string> one_round = {"request", "stop?", "Status: queued 0",    "stop?",
                                              "pause",   "stop?", "Processing... 0",     "stop?",
                                              "request", "stop?", "Status: completed 0", "stop?"};
  for (std::size_t yes_at = 1; yes_at <= 6; ++yes_at) {
    LoggedService service{{R"({"status":"queued"})", R"({"status":"completed","result":1})"}};
    std::size_t questions = 0;
    const auto result = service.run([&] {
      service.events.push_back("stop?");
      return ++questions == yes_at;
    });
    ASSERT_FALSE(result) << yes_at;
    EXPECT_EQ(result.error().message, vyr::jobs::kPollStopped) << yes_at;
    std::size_t end = 0;  // just after the question answered yes
    for (std::size_t asked = 0; asked < yes_at; ++end) asked += one_round[end] == "stop?";
    EXPECT_EQ(service.events, std::vector(one_round.begin(), one_round.begin() + end)) << yes_at;
  }
}

TEST(PollLoop, StopIsAskedEvenAfterARequestThatFailed) {
  int questions = 0;
  const auto result = poll_until_done(
      []() -> Result<HttpResponse> {
        return std::unexpected(vyr::Error{"Request failed: error sending request"});
      },
      [] {}, {}, [&] { return ++questions == 1; });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, vyr::jobs::kPollStopped);
}

TEST(PollLoop, ProgressIsTheDoubleComputationTruncated) {
  const std::pair<int, int> cases[] = {{0, 0},   {1, 0},   {2, 1},    {30, 19},
                                       {60, 38}, {90, 57}, {120, 76}, {149, 94}};
  for (const auto& [attempts, progress] : cases) EXPECT_EQ(poll_progress(attempts), progress);
}

struct EndingCase {
  const char* name;
  std::vector<std::string> bodies;
  bool succeeds;
  std::string text;  // the result or the error message
  int requests;
  std::vector<Report> reports;
};

TEST(PollLoop, EndsAsTheAnswersSay) {
  const std::string parse_error = "Parse error: error decoding response body";
  const EndingCase cases[] = {
      {"completed at once, keys re-sorted",
       {R"({"status":"completed","result":{"b":1,"a":[1, 2]}})"},
       true,
       R"({"a":[1,2],"b":1})",
       1,
       {{"Status: completed", 0}}},
      {"string result keeps its quotes",
       {R"({"status":"completed","result":"tests"})"},
       true,
       R"("tests")",
       1,
       {{"Status: completed", 0}}},
      {"array form", {R"(["completed", 5, null, null])"}, true, "5", 1, {{"Status: completed", 0}}},
      {"completed with null result",
       {R"({"status":"completed","result":null})"},
       false,
       "No result in response",
       1,
       {{"Status: completed", 0}}},
      {"completed without result",
       {R"({"status":"completed"})"},
       false,
       "No result in response",
       1,
       {{"Status: completed", 0}}},
      {"failed with its error",
       {R"({"status":"failed","error":"out of credit"})"},
       false,
       "Job failed: out of credit",
       1,
       {{"Status: failed", 0}}},
      {"failed with null error",
       {R"({"status":"failed","error":null})"},
       false,
       "Job failed: Unknown error",
       1,
       {{"Status: failed", 0}}},
      {"failed without error",
       {R"({"status":"failed"})"},
       false,
       "Job failed: Unknown error",
       1,
       {{"Status: failed", 0}}},
      {"letter case counts as running",
       {R"({"status":"Completed","result":1})", R"({"status":"completed","result":2})"},
       true,
       "2",
       2,
       {{"Status: Completed", 0}, {"Processing...", 0}, {"Status: completed", 0}}},
      {"info as compact JSON, null info as the status",
       {R"({"status":"running","info":{"step": 2, "of": "5"}})",
        R"({"status":"running","info":"half"})",
        R"({"status":"completed","info":null,"result":0})"},
       true,
       "0",
       3,
       {{R"({"of":"5","step":2})", 0},
        {"Processing...", 0},
        {R"("half")", 0},
        {"Processing...", 0},
        {"Status: completed", 1}}},
      {"unknown keys skipped, even twice",
       {R"({"x":1,"status":"completed","x":[{}],"result":true})"},
       true,
       "true",
       1,
       {{"Status: completed", 0}}},
      {"unknown keys holding what only reading refuses: lone surrogates, 1e400, depth",
       {R"({"status":"completed","result":1,"elapsed":1e400,"trace":"\ud800",)"
        R"("log":{"\udc00x":[-1e999]},"deep":)" +
        std::string(126, '[') + std::string(126, ']') + "}"},
       true,
       "1",
       1,
       {{"Status: completed", 0}}},
      {"a read value keeps every check",
       {R"({"status":"completed","result":"\ud800"})"},
       false,
       parse_error,
       1,
       {}},
      {"not JSON", {"<html>busy</html>"}, false, parse_error, 1, {}},
      {"JSON then text", {R"({"status":"completed","result":1} x)"}, false, parse_error, 1, {}},
      {"status twice", {R"({"status":"running","status":"completed"})"}, false, parse_error, 1, {}},
      {"no status", {R"({"result":1})"}, false, parse_error, 1, {}},
      {"result twice, even null",
       {R"({"status":"completed","result":null,"result":1})"},
       false,
       parse_error,
       1,
       {}},
      {"status not a string", {R"({"status":1})"}, false, parse_error, 1, {}},
      {"error not a string", {R"({"status":"failed","error":5})"}, false, parse_error, 1, {}},
      {"array of three", {R"(["completed", 5, null])"}, false, parse_error, 1, {}},
      {"array of five", {R"(["completed", 5, null, null, 1])"}, false, parse_error, 1, {}},
      {"a running answer, then one that does not parse",
       {R"({"status":"queued"})", "{"},
       false,
       parse_error,
       2,
       {{"Status: queued", 0}, {"Processing...", 0}}},
  };
  for (const auto& c : cases) {
    ScriptedService service;
    for (const auto& body : c.bodies) service.answers.push_back(answer(body));
    const auto result = service.run();
    EXPECT_EQ(result.has_value(), c.succeeds) << c.name;
    EXPECT_EQ(result ? *result : result.error().message, c.text) << c.name;
    EXPECT_EQ(service.requests, c.requests) << c.name;
    EXPECT_EQ(service.reports, c.reports) << c.name;
  }
}

TEST(PollLoop, NestingOf127LevelsIsReadAnd128Refused) {
  // The deep value is read as the result, or skipped as an unknown member.
  for (const std::string head : {R"({"status":"completed","result":)",
                                 R"({"status":"completed","result":1,"unknown":)"}) {
    const auto with_depth = [&](int levels) {
      // The answer object is the first level.
      return head + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
    };
    ScriptedService deep{{answer(with_depth(127))}};
    EXPECT_TRUE(deep.run()) << head;
    ScriptedService too_deep{{answer(with_depth(128))}};
    const auto refused = too_deep.run();
    ASSERT_FALSE(refused) << head;
    EXPECT_EQ(refused.error().message, "Parse error: error decoding response body") << head;
  }
}

TEST(PollLoop, StatusCodeIsNotLookedAt) {
  ScriptedService service{{answer(R"({"status":"pending"})", 404),
                           answer(R"({"status":"completed","result":[]})", 500)}};
  const auto result = service.run();
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, "[]");
  EXPECT_EQ(service.requests, 2);
  EXPECT_EQ(service.pauses, 1);
}

TEST(PollLoop, RequestAndBodyFailuresEndTheRunAtOnce) {
  ScriptedService unsent{{std::unexpected(vyr::Error{"Request failed: error sending request"})}};
  const auto result = unsent.run();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "Request failed: error sending request");
  EXPECT_TRUE(unsent.reports.empty());

  HttpResponse unreadable;
  unreadable.status = 200;
  unreadable.body = std::unexpected(vyr::Error{"error decoding response body"});
  ScriptedService cut{{unreadable}};
  const auto cut_result = cut.run();
  ASSERT_FALSE(cut_result);
  EXPECT_EQ(cut_result.error().message, "Parse error: error decoding response body");
  EXPECT_EQ(cut.requests, 1);
}

}  // namespace
