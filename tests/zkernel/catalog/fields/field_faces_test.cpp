// The faces each kind of field answers a query with: the ones every field
// gives, then those of its kind, each at its own sub-object; any other id
// finds nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/fld_approximate.h"
#include "zkernel/catalog/fields/fld_array.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/catalog/fields/fld_picture.h"
#include "zkernel/catalog/fields/fld_string.h"
#include "zkernel/catalog/fields/fld_string_fields.h"
#include "zkernel/catalog/fields/fld_text.h"
#include "zkernel/catalog/fields/fld_variant.h"
#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/schema/i_table.h"

namespace tqr {
namespace {

struct FaceRow {
  uint32_t id;
  void const* at;
};

template <class Face, class Field>
FaceRow Row(uint32_t id, Field const* field) {
  return {id, static_cast<Face const*>(field)};
}

template <class Field>
std::vector<FaceRow> CommonRows(Field const* field) {
  return {Row<I_Field>(I_Field::kInterfaceId, field),
          Row<I_FieldEx>(I_FieldEx::kInterfaceId, field),
          Row<I_Encryptable>(I_Encryptable::kInterfaceId, field),
          Row<I_EncryptableEx>(I_EncryptableEx::kInterfaceId, field),
          Row<I_SchemaStorable>(I_SchemaStorable::kInterfaceId, field),
          Row<I_Consumer>(I_Consumer::kInterfaceId, field),
          Row<I_ForeignPlugin>(kIID_ForeignPlugin, field)};
}

template <class Field>
std::vector<FaceRow> BlobRows(Field const* field) {
  std::vector<FaceRow> rows = CommonRows(field);
  rows.push_back(Row<I_FldBlobEx>(I_FldBlob::kInterfaceId, field));
  rows.push_back(Row<I_FldBlobEx>(I_FldBlobEx::kInterfaceId, field));
  return rows;
}

struct FaceCase {
  std::string kind;
  // The field made, and the rows its table must give.
  std::function<std::vector<FaceRow>(smart_ptr<Field_Imp>&)> make;
};

std::vector<FaceCase> const& Cases() {
  static std::vector<FaceCase> const kCases = {
      {"String",
       [](smart_ptr<Field_Imp>& made) {
         auto* field = new ZString(String(u"f"));
         made = field;
         std::vector<FaceRow> rows = CommonRows(field);
         rows.push_back(Row<I_FldString>(I_FldString::kInterfaceId, field));
         rows.push_back(Row<I_Localizable>(kIID_Localizable, field));
         return rows;
       }},
      {"Text",
       [](smart_ptr<Field_Imp>& made) {
         auto* field = new ZText(String(u"f"));
         made = field;
         std::vector<FaceRow> rows = BlobRows(field);
         rows.push_back(Row<I_FldString>(I_FldString::kInterfaceId, field));
         rows.push_back(Row<I_Localizable>(kIID_Localizable, field));
         return rows;
       }},
      {"Blob",
       [](smart_ptr<Field_Imp>& made) {
         auto* field = new ZBlob(String(u"f"));
         made = field;
         return BlobRows(field);
       }},
      {"Picture",
       [](smart_ptr<Field_Imp>& made) {
         auto* field = new ZPicture(String(u"f"));
         made = field;
         std::vector<FaceRow> rows = BlobRows(field);
         rows.push_back(Row<I_FldPicture>(I_FldPicture::kInterfaceId, field));
         return rows;
       }},
      {"Variant",
       [](smart_ptr<Field_Imp>& made) {
         auto* field = new ZVariant(String(u"f"));
         made = field;
         std::vector<FaceRow> rows = CommonRows(field);
         rows.push_back(Row<I_FldVariant>(I_FldVariant::kInterfaceId, field));
         return rows;
       }},
      {"Array",
       [](smart_ptr<Field_Imp>& made) {
         auto* field = new ZArray(String(u"f"));
         made = field;
         std::vector<FaceRow> rows = CommonRows(field);
         rows.push_back(Row<I_FldArray>(I_FldArray::kInterfaceId, field));
         return rows;
       }},
      {"Double",
       [](smart_ptr<Field_Imp>& made) {
         auto* field = new ZDouble(String(u"f"));
         made = field;
         std::vector<FaceRow> rows = CommonRows(field);
         rows.push_back(Row<I_FldApproximate>(I_FldApproximate::kInterfaceId, field));
         return rows;
       }},
      {"ObjectPtr",
       [](smart_ptr<Field_Imp>& made) {
         auto* field = new ZObjectPtr(String(u"f"));
         made = field;
         // The field's faces are those of its field part: its link part has
         // a schema item of its own.
         std::vector<FaceRow> rows = CommonRows(static_cast<Field_Imp const*>(field));
         rows.push_back(Row<I_FldObjectPtr>(I_FldObjectPtr::kInterfaceId, field));
         rows.push_back(Row<I_Link>(I_Link::kInterfaceId, field));
         rows.push_back(Row<I_Link2>(I_Link2::kInterfaceId, field));
         return rows;
       }},
  };
  return kCases;
}

TEST(FieldFacesTest, EachKindAnswersItsFacesAtTheirSubObjects) {
  // Ids no field answers: a face of another kind and an unused id.
  std::vector<uint32_t> const others = {I_FldArray::kInterfaceId, I_FldString::kInterfaceId, 999999};
  for (FaceCase const& c : Cases()) {
    SCOPED_TRACE(c.kind);
    smart_ptr<Field_Imp> field;
    std::vector<FaceRow> const rows = c.make(field);
    for (FaceRow const& row : rows) {
      SCOPED_TRACE("face " + std::to_string(row.id));
      EXPECT_EQ(field->QueryInterface(row.id), row.at);
    }
    // Id 1 answers with the first row.
    EXPECT_EQ(field->QueryInterface(1), rows.front().at);
    for (uint32_t id : others) {
      bool const own = std::any_of(rows.begin(), rows.end(), [id](FaceRow const& r) { return r.id == id; });
      if (own) continue;
      SCOPED_TRACE("other face " + std::to_string(id));
      EXPECT_EQ(field->QueryInterface(id), nullptr);
    }
  }
}

}  // namespace
}  // namespace tqr
