// The transaction statements. The engine keeps no transactions: BEGIN
// TRANSACTION, COMMIT and SET TRANSACTION are accepted and change nothing, so
// a text runs as it would without them. ROLLBACK cannot be honoured (what ran
// before it stays), so it is refused when it runs rather than reported as
// done.
#pragma once

#include <cstdint>

#include "zkernel/sql/statements/sql_node.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

// SET TRANSACTION; the walker applies each mode to the defaults.
class Node_Transaction final : public SqlNode {
 public:
  static constexpr int32_t kReadUncommitted = 1;
  static constexpr int32_t kReadCommitted = 2;
  static constexpr int32_t kRepeatableRead = 3;
  static constexpr int32_t kSerializable = 4;

  Node_Transaction(int32_t isolationLevel = kReadCommitted, bool readWrite = true)
      : mIsolationLevel(isolationLevel), mAccessMode(readWrite) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Transaction(*this); }
  void Print(I_OStream& stream) override;

  int32_t mIsolationLevel;
  // True READ WRITE, false READ ONLY.
  bool mAccessMode;

 private:
  Node_Transaction(Node_Transaction const&) = default;
};

// BEGIN TRANSACTION [name].
class Node_Begin_Transaction final : public SqlNode {
 public:
  explicit Node_Begin_Transaction(String name) : mName(std::move(name)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Begin_Transaction(*this); }
  void Print(I_OStream& stream) override;

  String const& get_Name() const { return mName; }

 private:
  Node_Begin_Transaction(Node_Begin_Transaction const&) = default;

  String mName;
};

class Node_Commit final : public SqlNode {
 public:
  Node_Commit() = default;
  smart_ptr<I_Node> Clone() const override { return new Node_Commit(); }
  void Print(I_OStream& stream) override;
};

// Refused with xFeatureError ERR_FEATURE_NOT_SUPPORTED "ROLLBACK" when it
// runs: nothing can be undone.
class Node_Rollback final : public SqlNode {
 public:
  Node_Rollback() = default;
  smart_ptr<I_Node> Clone() const override { return new Node_Rollback(); }
  void Print(I_OStream& stream) override;
  void PreprocessSql(SqlEnvironment& environment) override;
};

}  // namespace tqr::zsql
