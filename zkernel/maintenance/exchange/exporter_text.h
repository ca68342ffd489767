// The text exporter: a table's records as delimited text (text_format.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zkernel/maintenance/exchange/i_exporter.h"
#include "zkernel/maintenance/exchange/text_encoding.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class Exporter_Text final : public UnknownImpl<I_Exporter> {
 public:
  Exporter_Text() = default;

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // Reads "FieldDelimiter", "RecordDelimiter", "Encoding" and
  // "HasColumnHeader" (ReadTextOptions); an unknown encoding is refused with
  // ERR_INVALID_CHARACTER_SET, delimiters the encoding has no form for, or
  // one of which begins the other, with ERR_INTERNAL_INVALID_PARAMETER.
  void Setup(smart_ptr<I_Table> table, SequentialWriter& output,
             I_PropertyContainer const* properties) override;
  // The signature and, when asked, the header line.
  void Begin() override;
  // A text value the format cannot hold (a backslash before a double quote
  // that a delimiter follows), or a character the encoding has no form for
  // (or none that reads back as itself), fails with
  // ERR_FIELD_VALUE_NOT_CONVERTED naming the field and the line.
  void WriteCurrentRecord() override;
  void End() override;

  // Lines written so far, the header line included.
  uint32_t get_LineCount() const { return mLineNumber; }

 private:
  void Put(std::u16string_view text, I_Field const* field);
  void PutQuoted(std::u16string_view text, I_Field const* field);
  void EndLine();
  [[noreturn]] void NotConverted(I_Field const* field, String const& reason) const;

  smart_ptr<I_Table> mTable;
  SequentialWriter* mOutput = nullptr;
  // The bytes of the line being built.
  std::string mLine;
  std::unique_ptr<TextEncoder> mEncoder;
  String mEncoding;
  String mFieldDelimiter;
  String mRecordDelimiter;
  bool mRecordDelimiterGiven = false;
  bool mHeader = false;
  std::vector<smart_ptr<I_Field>> mFields;
  // The units that make a non-text value quoted.
  std::u16string mSpecial;
  uint32_t mLineNumber = 0;
};

}  // namespace tqr
