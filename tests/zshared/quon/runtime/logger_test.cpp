#include "zshared/quon/runtime/logger.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/warnings.h"
#include "zshared/quon/support/log_capture.h"

using namespace quon;

namespace {

// A filter or handler that counts its calls and answers `answer`.
I_Callable_Generic counting(int& calls, Any answer) {
  return quon::testing::make_callable(1, [&calls, answer](std::span<Any const>) {
    ++calls;
    return answer;
  });
}

std::vector<std::string> messages_of(List_Generic const& records) {
  std::vector<std::string> out;
  for (Any const& item : records.copyItems()) out.push_back(std::string(LogRecord(item).message().u8()));
  return out;
}

int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TEST(LogRecords, KeepLevelMessageAndTheirTimeOfMaking) {
  int64_t const before = now_seconds();
  LogRecord record(35, String("odd level"));
  int64_t const after = now_seconds();
  EXPECT_EQ(record.level(), 35);
  EXPECT_EQ(std::string(record.message().u8()), "odd level");
  EXPECT_GE(record.time(), before);
  EXPECT_LE(record.time(), after);
  EXPECT_FALSE(LogRecord::cast(record).isNone());
  EXPECT_TRUE(LogRecord::cast(String("text")).isNone());
  EXPECT_TRUE(LogRecord::cast(Logger(String("x"))).isNone());
  EXPECT_EQ(std::string(LogRecord::getClass().name().u8()), "LogRecord");
}

TEST(Loggers, WithoutFiltersEveryRecordIsKeptAndHandedToEveryHandler) {
  Logger logger(String("plain"));
  int first = 0;
  int second = 0;
  logger.addHandler(counting(first, Any()));
  logger.addHandler(counting(second, Any()));
  logger.info(String("one"));
  logger.error(String("two"));
  EXPECT_EQ(messages_of(logger.records()), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(LogRecord(logger.records().at(1)).level(), LogRecord::ERROR_LEVEL);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(std::string(logger.name().u8()), "plain");
}

TEST(Loggers, OnlyTheBooleanTrueLetsARecordPass) {
  struct Case {
    char const* name;
    Any answer;
    bool passes;
  };
  Case const cases[] = {{"true", Any(true), true},
                        {"false", Any(false), false},
                        {"the integer 1", Any(1), false},
                        {"None", None::value(), false},
                        {"an error", Error(String("refused")), false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Logger logger(String("filtered"));
    int first = 0;
    int later = 0;
    int handled = 0;
    logger.addFilter(counting(first, c.answer));
    logger.addFilter(counting(later, Any(true)));
    logger.addHandler(counting(handled, Any()));
    logger.warning(String("record"));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(later, c.passes ? 1 : 0) << "filters after a refusal are not called";
    EXPECT_EQ(handled, c.passes ? 1 : 0);
    EXPECT_EQ(logger.records().length(), c.passes ? 1u : 0u);
  }
}

TEST(Loggers, ACallableIsListedOnceAndRemovingAnAbsentOneChangesNothing) {
  Logger logger(String("lists"));
  int calls = 0;
  I_Callable_Generic handler = counting(calls, Any());
  logger.addHandler(handler);
  logger.addHandler(handler);
  EXPECT_EQ(logger.handlers().length(), 1u);
  I_Callable_Generic other = counting(calls, Any(true));
  EXPECT_FALSE(logger.removeFilter(other));
  EXPECT_FALSE(logger.removeHandler(other));
  EXPECT_TRUE(logger.removeHandler(handler));
  EXPECT_EQ(logger.handlers().length(), 0u);
}

TEST(Loggers, TheListsAreTheLoggersOwnAndClearingTheHandlersSilencesIt) {
  Logger logger(String("direct"));
  int calls = 0;
  logger.handlers().append(counting(calls, Any()));
  logger.records().append(LogRecord(LogRecord::INFO_LEVEL, String("appended")));
  logger.debug(String("logged"));
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(logger.handlers().object()->clear());
  logger.critical(String("unheard"));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(messages_of(logger.records()), (std::vector<std::string>{"appended", "logged", "unheard"}));
}

TEST(Loggers, TheKeptRecordsAreCutByTheOldestBatchPastTheBound) {
  Logger logger(String("bounded"));
  List_Generic records = logger.records();
  LogRecord filler(LogRecord::DEBUG_LEVEL, String("filler"));
  for (unsigned i = 0; i < Logger::k_max_records; ++i) records.append(filler);
  logger.info(String("at the bound"));
  EXPECT_EQ(records.length(), Logger::k_max_records + 1);
  logger.info(String("past the bound"));
  ASSERT_EQ(records.length(), Logger::k_max_records + 1 - Logger::k_records_cut + 1);
  EXPECT_EQ(std::string(LogRecord(records.at(records.length() - 1)).message().u8()), "past the bound");
  EXPECT_EQ(std::string(LogRecord(records.at(records.length() - 2)).message().u8()), "filler")
      << "the most recently kept records went";
}

TEST(Loggers, TheRegistryGivesOneLoggerPerNameAndConstructedOnesStayOutside) {
  Logger const first = get_logger(String("registry test"));
  EXPECT_TRUE(get_logger(String("registry test")).same_object(first));
  EXPECT_EQ(std::string(first.name().u8()), "registry test");
  Logger const own(String("registry test"));
  EXPECT_FALSE(get_logger(String("registry test")).same_object(own));
  EXPECT_FALSE(get_logger(String()).same_object(first));
  EXPECT_FALSE(Logger::cast(first).isNone());
  EXPECT_TRUE(Logger::cast(LogRecord(20, String("r"))).isNone());
}

TEST(Loggers, TheDefaultLoggerPrintsInfoAsOutputAndWarningsAndErrorsAsErrorLines) {
  Logger const root = get_logger(String());
  struct Case {
    int64_t level;
    char const* out;
    char const* err;
  };
  for (Case const c :
       {Case{LogRecord::DEBUG_LEVEL, "", ""}, Case{LogRecord::INFO_LEVEL, "text\n", ""},
        Case{LogRecord::WARNING_LEVEL, "", "text\n"}, Case{LogRecord::ERROR_LEVEL, "", "text\n"},
        Case{LogRecord::CRITICAL_LEVEL, "", "text\n"}, Case{35, "", ""}}) {
    SCOPED_TRACE(c.level);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    root.log(LogRecord(c.level, String("text")));
    std::string const err = ::testing::internal::GetCapturedStderr();
    std::string const out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, c.err);
  }
}

TEST(Loggers, LogErrorAndLogWarningGoToTheDefaultLoggerUnlessASinkTakesThem) {
  quon::testing::log_capture log;
  log_error(String("an error"));
  log_warning(String("a warning"));
  auto const records = log.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], (std::pair<int64_t, std::string>{LogRecord::ERROR_LEVEL, "an error"}));
  EXPECT_EQ(records[1], (std::pair<int64_t, std::string>{LogRecord::WARNING_LEVEL, "a warning"}));

  {
    suppress_thread_errors quiet;
    log_error(String("suppressed"));
  }
  log_sink previous = set_log_sink([](log_level, String const&) {});
  log_error(String("to the sink"));
  set_log_sink(previous);
  EXPECT_EQ(log.records().size(), 2u);
}

TEST(Loggers, AHandlerThatLogsDoesNotRecurse) {
  int calls = 0;
  I_Callable_Generic relogging = quon::testing::make_callable(1, [&calls](std::span<Any const>) {
    ++calls;
    ::testing::internal::CaptureStderr();
    log_error(String("from the handler"));
    std::string const printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "from the handler\n") << "printed, not handed to the loggers again";
    return Any();
  });
  Logger const root = get_logger(String());
  root.addHandler(relogging);
  log_error(String("first"));
  root.removeHandler(relogging);
  EXPECT_EQ(calls, 1);
}
