#include "zkernel/sql/predicates/subquery/subquery_index.h"

#include "zkernel/access/indexes/i_index.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/access/sorting/values_only_sort_source.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/tables/join_sort_source.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr::zsql {
namespace {

using Rows = std::vector<std::vector<smart_ptr<I_Value>>>;

// The rows' first column as the source of the index build.
class SubqueryColumnSource final : public ValuesOnlySortSource {
 public:
  SubqueryColumnSource(Rows const& rows, smart_ptr<I_Value> model) : mRows(rows), mModel(std::move(model)) {}

  smart_ptr<I_Value> get_ValueModel() const override { return mModel; }
  bool get_Nullable() const override { return true; }
  uint32_t get_PhysicalRecordCount() const override { return static_cast<uint32_t>(mRows.size()); }
  void ReadRecordValue(uint32_t row, I_Value& value) override {
    smart_ptr<I_Value> const& cell = mRows.at(row - 1).front();
    if (cell && !cell->get_IsNull())
      value.Assign(*cell);
    else
      value.put_IsNull(true);
  }
  smart_ptr<BitSet> FindNulls() override {
    smart_ptr<BitSet> nulls(new BitSet(get_PhysicalRecordCount()));
    for (uint32_t row = 1; row <= mRows.size(); ++row) {
      smart_ptr<I_Value> const& cell = mRows[row - 1].front();
      if (!cell || cell->get_IsNull()) nulls->Append(row);
    }
    return nulls;
  }
  bool get_IsTemporary() const override { return true; }

 private:
  Rows const& mRows;
  smart_ptr<I_Value> mModel;
};

}  // namespace

SubqueryValueIndex::SubqueryValueIndex() = default;
SubqueryValueIndex::~SubqueryValueIndex() = default;

bool SubqueryValueIndex::CanIndex(uint32_t valueType) {
  switch (valueType) {
    case kTypeByte:
    case kTypeShort:
    case kTypeUShort:
    case kTypeMedium:
    case kTypeUMedium:
    case kTypeLong:
    case kTypeULong:
    case kTypeLLong:
    case kTypeULLong:
    case kTypeFloat:
    case kTypeDouble:
    case kTypeDate:
    case kTypeTime:
    case kTypeDateTime:
      return true;
    default:
      return false;
  }
}

void SubqueryValueIndex::Clear() {
  mIndex = nullptr;
  mValueType = 0;
  mRowCount = 0;
  mHasNull = false;
  mName = String();
}

bool SubqueryValueIndex::Build(Rows const& rows, I_Database* database) {
  Clear();
  smart_ptr<I_Value> model;
  bool hasNull = false;
  for (std::vector<smart_ptr<I_Value>> const& row : rows) {
    smart_ptr<I_Value> const& cell = row.empty() ? nullptr : row.front();
    if (!cell || cell->get_IsNull()) {
      hasNull = true;
      continue;
    }
    if (!model) model = cell;
    if (cell->get_Type() != model->get_Type()) return false;
  }
  if (!model || !CanIndex(model->get_Type())) return false;
  auto* extended = database ? static_cast<I_DatabaseEx*>(database->QueryInterface(kIID_DatabaseEx)) : nullptr;
  int32_t const id = extended ? extended->GetNextIndexID(true) : -1;
  String name(u"tmp_index_");
  if (id < 0) name += u"-";
  name += DecimalText(id < 0 ? 0 - static_cast<uint64_t>(id) : static_cast<uint64_t>(id));
  smart_ptr<I_Value> keyModel = model->Clone(false);
  smart_ptr<I_Index> created = CreateIndex(kIndexKind_NonUnique, nullptr, keyModel.get(),
                                           smart_ptr<I_File>(new File_RAM()), nullptr, name, 0, nullptr);
  smart_ptr<Index_Imp> index(dynamic_cast<Index_Imp*>(created.get()));
  if (!index) return false;
  smart_ptr<I_SortSource> source(new SubqueryColumnSource(rows, keyModel));
  BuildJoinIndex(source, nullptr, *index);
  mIndex = std::move(index);
  mValueType = keyModel->get_Type();
  mRowCount = static_cast<uint32_t>(rows.size());
  mHasNull = hasNull;
  mName = std::move(name);
  return true;
}

bool SubqueryValueIndex::Holds(I_Value const& value) const {
  if (!mIndex) return false;
  smart_ptr<BitSet> found = mIndex->FindValue(value, mRowCount);
  return found && !found->get_IsEmpty();
}

}  // namespace tqr::zsql
