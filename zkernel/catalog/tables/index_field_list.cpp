#include "zkernel/catalog/tables/index_field_list.h"

#include "zkernel/access/indexes/index_compound.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/interface_ids.h"

namespace tqr {

namespace {

constexpr uint32_t kFirstRoom = 10;

I_FieldEx* FieldNamed(I_TableEx const& table, const String& name) {
  for (uint16_t i = 1; i <= table.get_FieldCount(); ++i) {
    I_Field* field = table.get_FieldPtr(i);
    if (field != nullptr && StringCompare(field->get_Name(), name, false) == 0)
      return static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx));
  }
  return nullptr;
}

}  // namespace

void IndexFieldListText(std::vector<I_Field*> const& fields, bool quoted, String& text) {
  bool first = true;
  for (I_Field* field : fields) {
    if (field == nullptr) continue;
    if (quoted) {
      if (!first) text += u',';
      text += u'"';
      text += field->get_Name();
      text += u'"';
    } else {
      text += field->get_Name();
      text += u',';
    }
    first = false;
  }
}

void IndexFieldListText(Index_Imp const& index, bool quoted, String& text) {
  std::vector<I_Field*> fields;
  for (uint32_t i = 1; i <= index.get_FieldCount(); ++i) fields.push_back(index.get_Field(i));
  IndexFieldListText(fields, quoted, text);
}

smart_ptr<ArrayOfPtrs<I_FieldEx*>> ParseIndexFieldList(I_TableEx const& table, const String& text) {
  smart_ptr<ArrayOfPtrs<I_FieldEx*>> result(new ArrayOfPtrs<I_FieldEx*>(kFirstRoom));
  std::u16string_view const units = text.view();
  size_t start = 0;
  for (size_t comma = units.find(u','); comma != std::u16string_view::npos; comma = units.find(u',', start)) {
    String const name(units.data() + start, units.data() + comma);
    I_FieldEx* field = FieldNamed(table, name);
    if (field == nullptr) throw xInternalError(ERR_INTERNAL_ERROR);
    result->Append(field);
    start = comma + 1;
  }
  return result;
}

}  // namespace tqr
