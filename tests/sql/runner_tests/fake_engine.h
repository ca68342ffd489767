// An engine that answers each SQL text as it is told to, and keeps the texts
// it was given.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sql/runner/engine_adapter.h"

namespace tqr::sqltest::test {

// The answer to a text that the fake was not told about.
inline constexpr uint32_t kUnknownTextCode = 0x99000;

class FakeEngine : public EngineAdapter {
 public:
  FakeEngine& Fails(const std::string& sql, uint32_t code, std::string message) {
    mAnswers[sql].error = EngineError{code, std::move(message)};
    return *this;
  }
  FakeEngine& RefusesClose(uint32_t code, std::string message) {
    mCloseError = EngineError{code, std::move(message)};
    return *this;
  }
  FakeEngine& RefusesReopen(uint32_t code, std::string message) {
    mReopenError = EngineError{code, std::move(message)};
    return *this;
  }
  FakeEngine& Succeeds(const std::string& sql) {
    mAnswers[sql] = QueryAnswer{};
    return *this;
  }
  FakeEngine& Answers(const std::string& sql, size_t columnCount, std::vector<ResultRow> rows) {
    mAnswers[sql] = QueryAnswer{std::nullopt, columnCount, std::move(rows)};
    return *this;
  }

  std::optional<EngineError> Execute(const std::string& sql) override { return Answer(sql).error; }
  QueryAnswer Query(const std::string& sql) override { return Answer(sql); }
  std::optional<EngineError> Close() override {
    ++mCloses;
    return mCloseError;
  }
  std::optional<EngineError> Reopen() override {
    ++mReopens;
    return mReopenError;
  }

  const std::vector<std::string>& texts() const { return mTexts; }
  int closes() const { return mCloses; }
  int reopens() const { return mReopens; }

 private:
  QueryAnswer Answer(const std::string& sql) {
    mTexts.push_back(sql);
    auto found = mAnswers.find(sql);
    if (found != mAnswers.end()) return found->second;
    return QueryAnswer{EngineError{kUnknownTextCode, "not told: " + sql}, 0, {}};
  }

  std::map<std::string, QueryAnswer> mAnswers;
  std::vector<std::string> mTexts;
  std::optional<EngineError> mCloseError;
  std::optional<EngineError> mReopenError;
  int mCloses = 0;
  int mReopens = 0;
};

}  // namespace tqr::sqltest::test
