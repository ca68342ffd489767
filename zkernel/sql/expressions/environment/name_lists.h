// Lists of names that the SQL tree parser hands to the statement nodes that
// use them: column, table, link, variable, view, property and error-code
// names, and the columns of an index definition with their lengths. The
// parser appends names in the order the statement writes them; the
// statements read them by position.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/faces/nodes/node.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class Name_List : public Node {
 public:
  // The kind's label, then one line per non-empty name, one level deeper.
  void Print(I_OStream& stream) override;
  virtual void PrintLabel(I_OStream& stream) const = 0;

  void AddName(String name) { mNames.push_back(std::move(name)); }
  std::vector<String> const& get_Names() const { return mNames; }

 protected:
  Name_List() { mNames.reserve(kUsualCount); }
  Name_List(Name_List const&) = default;

  static constexpr size_t kUsualCount = 10;

 private:
  std::vector<String> mNames;
};

// A kind of list: its class gives the label, the rest is the list's.
template <class Kind>
class Name_ListOf : public Name_List {
 public:
  smart_ptr<I_Node> Clone() const override {
    return smart_ptr<I_Node>(new Kind(static_cast<Kind const&>(*this)));
  }
  void PrintLabel(I_OStream& stream) const override;
};

class ColumnName_List final : public Name_ListOf<ColumnName_List> {
 public:
  static constexpr char kLabel[] = "FieldName_List";
};

class TableName_List final : public Name_ListOf<TableName_List> {
 public:
  static constexpr char kLabel[] = "TableName_List";
};

class LinkName_List final : public Name_ListOf<LinkName_List> {
 public:
  static constexpr char kLabel[] = "LinkName_List";
};

class VariableName_List final : public Name_ListOf<VariableName_List> {
 public:
  static constexpr char kLabel[] = "VariableName_List";
};

class ViewName_List final : public Name_ListOf<ViewName_List> {
 public:
  static constexpr char kLabel[] = "ViewName_List";
};

class PropertyName_List final : public Name_ListOf<PropertyName_List> {
 public:
  static constexpr char kLabel[] = "Property_List";
};

// The error-code names after WHEN in an exception handler, and numbers that
// the procedure statements keep beside them (not printed).
class ErrorCodeName_List final : public Name_ListOf<ErrorCodeName_List> {
 public:
  static constexpr char kLabel[] = "ErrorCode_List";

  ErrorCodeName_List() { mCodes.reserve(kUsualCount); }
  ErrorCodeName_List(ErrorCodeName_List const&) = default;

  std::vector<uint32_t>& get_Codes() { return mCodes; }
  std::vector<uint32_t> const& get_Codes() const { return mCodes; }

 private:
  std::vector<uint32_t> mCodes;
};

// The columns of an index definition, each with its key length.
class IndexColumn_List final : public Node {
 public:
  IndexColumn_List() {
    mLengths.reserve(kUsualCount);
    mNames.reserve(kUsualCount);
  }
  IndexColumn_List(IndexColumn_List const&) = default;

  // The label, the non-empty names, then the lengths in decimal.
  void Print(I_OStream& stream) override;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new IndexColumn_List(*this)); }

  void AddColumn(String name, uint32_t length) {
    mNames.push_back(std::move(name));
    mLengths.push_back(length);
  }
  std::vector<uint32_t>& get_Lengths() { return mLengths; }
  std::vector<uint32_t> const& get_Lengths() const { return mLengths; }
  std::vector<String>& get_Names() { return mNames; }
  std::vector<String> const& get_Names() const { return mNames; }

 private:
  static constexpr size_t kUsualCount = 3;

  std::vector<uint32_t> mLengths;
  std::vector<String> mNames;
};

}  // namespace tqr
