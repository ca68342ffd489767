#include "zkernel/maintenance/exchange/exporter_text.h"

#include <algorithm>
#include <cstdio>

#include "zkernel/maintenance/exchange/sequential_writer.h"
#include "zkernel/maintenance/exchange/text_format.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_literal.h"

namespace tqr {
namespace {

constexpr char16_t kQuote = u'"';
constexpr char16_t kBackslash = u'\\';

std::u16string_view View(String const& text) {
  return std::u16string_view(text.c_str(), text.length());
}

}  // namespace

INTERFACE_ITEM const* Exporter_Text::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{I_Exporter::kInterfaceId, FaceOffset<I_Exporter>(this)}, {0, 0}};
  return table;
}

void Exporter_Text::Setup(smart_ptr<I_Table> table, SequentialWriter& output,
                          I_PropertyContainer const* properties) {
  if (!table) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "Exporter_Text::Setup: no table");
  TextOptions const options = ReadTextOptions(properties, true);
  // An empty value writes nothing: with "~" and "~~", two empty places in a
  // row would read as a line end.
  std::u16string_view const field = View(options.mFieldDelimiter), record = View(options.mRecordDelimiter);
  if (field.starts_with(record) || record.starts_with(field))
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER,
                       "Text export: one delimiter must not begin the other.");
  mEncoder = std::make_unique<TextEncoder>(options.mEncoding);
  {
    // The marks of the format must have a form in the encoding.
    TextEncoder check(options.mEncoding);
    std::string scratch;
    for (String const& mark : {options.mFieldDelimiter, options.mRecordDelimiter, String(u"\"\\NULL")})
      if (check.Append(scratch, View(mark)))
        TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER,
                           "Text export: a delimiter has no form in the encoding.");
  }
  mTable = std::move(table);
  mOutput = &output;
  mEncoding = options.mEncoding;
  mFieldDelimiter = options.mFieldDelimiter;
  mRecordDelimiter = options.mRecordDelimiter;
  mRecordDelimiterGiven = options.mRecordDelimiterGiven;
  mHeader = options.mHeader;
  mFields.clear();
  for (uint16_t i = 1, count = mTable->get_FieldCount(); i <= count; ++i)
    mFields.push_back(mTable->get_Field(i));
  mSpecial = {kQuote, u'\r', u'\n', mFieldDelimiter.c_str()[0], mRecordDelimiter.c_str()[0]};
  mLineNumber = 0;
}

void Exporter_Text::NotConverted(I_Field const* field, String const& reason) const {
  String const name = field ? field->get_Name() : String();
  String line;
  line.addUInt(mLineNumber);
  throw xFieldError(ERR_FIELD_VALUE_NOT_CONVERTED, name.c_str(), line.c_str(), reason.c_str());
}

void Exporter_Text::Put(std::u16string_view text, I_Field const* field) {
  if (std::optional<uint32_t> const bad = mEncoder->Append(mLine, text)) {
    char reason[96];
    std::snprintf(reason, sizeof reason, "the character U+%04X has no form in the encoding ",
                  static_cast<unsigned>(*bad));
    String text2(reason);
    text2 += u"\"";
    text2 += mEncoding;
    text2 += u"\"";
    NotConverted(field, text2);
  }
}

void Exporter_Text::PutQuoted(std::u16string_view text, I_Field const* field) {
  // Built from the end, backwards: the importer reads \" as one double quote
  // unless the written text after it begins with a delimiter, so each double
  // quote's form depends on how the rest of the value was written.
  std::u16string backwards(1, kQuote);
  auto delimiterFollows = [&](std::u16string_view delimiter) {
    if (delimiter.empty() || delimiter.size() > backwards.size()) return false;
    return std::equal(delimiter.begin(), delimiter.end(), backwards.rbegin());
  };
  for (size_t i = text.size(); i-- > 0;) {
    if (text[i] != kQuote) {
      backwards += text[i];
      continue;
    }
    // The importer's own default line ends count too.
    bool const beforeDelimiter =
        delimiterFollows(View(mFieldDelimiter)) || delimiterFollows(View(mRecordDelimiter)) ||
        (!mRecordDelimiterGiven && (delimiterFollows(u"\n") || delimiterFollows(u"\r\n")));
    if (!beforeDelimiter)
      backwards += u"\"\\";
    else if (i > 0 && text[i - 1] == kBackslash)
      NotConverted(field,
                   String(u"a backslash, a double quote and a delimiter in a row have no written form"));
    else
      backwards += u"\"\"";
  }
  backwards += kQuote;
  Put(std::u16string(backwards.rbegin(), backwards.rend()), field);
}

void Exporter_Text::EndLine() {
  Put(View(mRecordDelimiter), nullptr);
  mOutput->Put(mLine);
  mLine.clear();
  ++mLineNumber;
}

void Exporter_Text::Begin() {
  mOutput->Put(mEncoder->get_Signature());
  if (!mHeader) return;
  for (size_t i = 0; i < mFields.size(); ++i) {
    if (i) Put(View(mFieldDelimiter), nullptr);
    String const name = mFields[i] ? mFields[i]->get_Name() : String();
    PutQuoted(View(name), mFields[i].get());
  }
  EndLine();
}

void Exporter_Text::WriteCurrentRecord() {
  for (size_t i = 0; i < mFields.size(); ++i) {
    if (i) Put(View(mFieldDelimiter), nullptr);
    I_Field* const field = mFields[i].get();
    if (!field) continue;
    String text;
    std::u16string hex;
    std::u16string_view view;
    if (IsBinaryField(field->get_Type())) {
      if (!BinaryText(*field, hex)) continue;
      view = hex;
    } else {
      smart_ptr<I_Value> value = field->get_Value();
      if (!value || value->get_IsNull()) continue;
      uint32_t const type = field->get_Type();
      if (type == kTypeFloat || type == kTypeDouble)
        // A real's text form keeps only its field's scale: the export writes
        // the shortest text that reads back as the same number.
        Value2StringAlg(type, value.get(), 0, text);
      else
        text = value->get_String();
      view = View(text);
    }
    // A value holding the first unit of a delimiter is quoted too: its end
    // and the delimiter after it could read as an earlier delimiter.
    bool const quoted = IsTextField(field->get_Type()) || view.empty() || view == u"NULL" ||
                        view.find_first_of(mSpecial) != view.npos;
    if (quoted)
      PutQuoted(view, field);
    else
      Put(view, field);
  }
  EndLine();
}

void Exporter_Text::End() {
  mEncoder->Finish(mLine);
  mOutput->Put(mLine);
  mLine.clear();
}

}  // namespace tqr
