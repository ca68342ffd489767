// The text exporter and importer (layout in table_exchange.h), and the
// table's exchange operations around them: the selection of the other
// records with its EXPLAIN entry, the dump through the database, and the
// text export and import.
#include "zkernel/tables/table_exchange.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "zkernel/database/database_dump.h"
#include "zkernel/database/i_database_ex.h"
#include "zkernel/expressions/node_explain.h"
#include "zkernel/fields/i_field_ex.h"
#include "zkernel/reporting/kernel_logs.h"
#include "zkernel/tables/table.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/locations/path_policy.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/foundation/system/clocks.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

constexpr char16_t kQuote = u'"';
constexpr char16_t kBackslash = u'\\';
constexpr uint32_t kChunk = 4096;

enum ETextEncoding : int { kFromSignature = 0, kUtf8 = 1, kUtf16LE = 2, kUtf16BE = 3 };

smart_ptr<I_Property> PropertyOf(I_PropertyContainer const* properties, char16_t const* name) {
  return properties ? properties->get_Property(name) : nullptr;
}

String TextOption(I_PropertyContainer const* properties, char16_t const* name, char16_t const* byDefault,
                  bool* given = nullptr) {
  smart_ptr<I_Property> property = PropertyOf(properties, name);
  bool const present = property && property->get_Type() == kPropString && !property->get_String().isEmpty();
  if (given) *given = present;
  return present ? property->get_String() : String(byDefault);
}

bool BoolOption(I_PropertyContainer const* properties, char16_t const* name) {
  smart_ptr<I_Property> property = PropertyOf(properties, name);
  return property && property->get_Type() == kPropBoolean && property->get_Boolean();
}

void CheckDelimiters(String const& field, String const& record) {
  auto bad = [](String const& delimiter) {
    std::u16string_view const text(delimiter.c_str(), delimiter.length());
    return text.size() > kMaxDelimiterLength || text.find(kQuote) != text.npos;
  };
  if (bad(field) || bad(record) || field == record)
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER,
                       "Text exchange: delimiters must differ, hold no double quote and be at most 32 long.");
}

int EncodingOf(String const& name, bool forWriting) {
  std::string const text = name.getBufferUtf8();
  if (text.empty() || text == "UTF-8" || text == "UTF8") return forWriting ? kUtf8 : kFromSignature;
  if (text == "UTF-16" || text == "UTF16" || text == "UTF-16LE") return kUtf16LE;
  if (!forWriting && text == "UTF-16BE") return kUtf16BE;
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, ("Text exchange in encoding " + text).c_str());
}

bool StartsWith(std::u16string_view text, String const& prefix) {
  std::u16string_view const p(prefix.c_str(), prefix.length());
  return !p.empty() && text.substr(0, p.size()) == p;
}

bool IsTextField(uint32_t type) {
  return type == kTypeString || type == kTypeVarChar || type == kTypeText;
}

// The kinds whose values are bytes: written as hex digits, since their text
// form does not read back; the BLOB family keeps its bytes behind its own face.
bool IsBinaryField(uint32_t type) {
  return type == kTypeFixedBinary || type == kTypeVarBinary || type == kTypeBLOB || type == kTypePicture ||
         type == kTypeSound || type == kTypeMovie;
}

I_FldBlob* BlobFace(I_Field& field) {
  return static_cast<I_FldBlob*>(field.QueryInterface(I_FldBlob::kInterfaceId));
}

// The field's bytes as hex digits; false for NULL.
bool BinaryText(I_Field& field, std::u16string& text) {
  std::string bytes;
  if (I_FldBlob* blob = BlobFace(field)) {
    if (field.get_IsNull()) return false;
    bytes.resize(blob->get_DataSize());
    bytes.resize(blob->ReadData(bytes.data(), static_cast<uint32_t>(bytes.size())));
  } else {
    smart_ptr<I_Value> value = field.get_Value();
    if (!value || value->get_IsNull()) return false;
    bytes.assign(value->begin(), value->end());
  }
  static char const kDigits[] = "0123456789abcdef";
  text.clear();
  for (unsigned char byte : bytes) {
    text += static_cast<char16_t>(kDigits[byte >> 4]);
    text += static_cast<char16_t>(kDigits[byte & 0xF]);
  }
  return true;
}

// Hex digits back into the field's bytes; ERR_FIELD_VALUE_NOT_CONVERTED for
// anything else.
void PutBinaryText(I_Field& field, I_Value& value, std::u16string const& text) {
  auto digit = [&](char16_t c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    throw xFieldError(ERR_FIELD_VALUE_NOT_CONVERTED, field.get_Name().c_str());
  };
  if (text.size() % 2) throw xFieldError(ERR_FIELD_VALUE_NOT_CONVERTED, field.get_Name().c_str());
  std::string bytes;
  for (size_t i = 0; i < text.size(); i += 2)
    bytes += static_cast<char>(digit(text[i]) * 16 + digit(text[i + 1]));
  if (I_FldBlob* blob = BlobFace(field))
    blob->WriteData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  else
    value.put_String(bytes.data(), bytes.data() + bytes.size());
}

// ---- writing

void AppendUtf8(std::string& out, std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    // A pair becomes one character; a lone surrogate keeps its unit, so
    // that the reader gives back exactly the units written.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

}  // namespace

// The bytes go out in blocks; the position runs on from the file's start.
class Exporter_Text::Impl {
 public:
  Impl(I_File& file, bool utf16) : mFile(file), mUtf16(utf16) {}
  void Put(std::u16string_view text) {
    if (mUtf16) {
      for (char16_t c : text) {
        mBytes += static_cast<char>(c & 0xFF);
        mBytes += static_cast<char>(c >> 8);
      }
    } else {
      AppendUtf8(mBytes, text);
    }
    if (mBytes.size() >= 16 * kChunk) Flush();
  }
  void PutBytes(char const* bytes, size_t count) { mBytes.append(bytes, count); }
  void Flush() {
    if (mBytes.empty()) return;
    uint32_t const written = mFile.Write(mBytes.data(), mPosition, static_cast<uint32_t>(mBytes.size()));
    if (written != mBytes.size()) throw xOSFileError(ERR_OS_FILE, "Text export: the file took fewer bytes.");
    mPosition += written;
    mBytes.clear();
  }

 private:
  I_File& mFile;
  bool mUtf16;
  std::string mBytes;
  uint64_t mPosition = 0;
};

Exporter_Text::Exporter_Text(I_Table& table, I_PropertyContainer const* properties)
    : mTable(table),
      mFieldDelimiter(TextOption(properties, u"FieldDelimiter", u",")),
      mRecordDelimiter(TextOption(properties, u"RecordDelimiter", u"\r\n")),
      mUtf16(EncodingOf(TextOption(properties, u"Encoding", u""), true) == kUtf16LE),
      mHeader(BoolOption(properties, u"HasColumnHeader")) {
  // A given but empty record delimiter means a line feed.
  if (smart_ptr<I_Property> given = PropertyOf(properties, u"RecordDelimiter");
      given && given->get_Type() == kPropString && given->get_String().isEmpty())
    mRecordDelimiter = String(u"\n");
  CheckDelimiters(mFieldDelimiter, mRecordDelimiter);
}

uint32_t Exporter_Text::Run(I_File& file) {
  Impl out(file, mUtf16);
  if (mUtf16)
    out.PutBytes("\xFF\xFE", 2);
  else
    out.PutBytes("\xEF\xBB\xBF", 3);
  uint16_t const count = mTable.get_FieldCount();
  std::vector<smart_ptr<I_Field>> fields;
  for (uint16_t i = 1; i <= count; ++i) fields.push_back(mTable.get_Field(i));
  std::u16string_view const fieldDelimiter(mFieldDelimiter.c_str(), mFieldDelimiter.length());
  std::u16string_view const recordDelimiter(mRecordDelimiter.c_str(), mRecordDelimiter.length());
  std::u16string const special = {kQuote, u'\r', u'\n', fieldDelimiter[0], recordDelimiter[0]};
  auto putQuoted = [&](std::u16string_view text, I_Field const* field) {
    std::u16string line(1, kQuote);
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != kQuote) {
        line += text[i];
        continue;
      }
      std::u16string_view const rest = text.substr(i + 1);
      bool const beforeDelimiter = StartsWith(rest, mFieldDelimiter) || StartsWith(rest, mRecordDelimiter);
      if (!beforeDelimiter) {
        line += u"\\\"";
      } else if (i > 0 && text[i - 1] == kBackslash) {
        String name = field ? field->get_Name() : String();
        throw xFieldError(ERR_FIELD_VALUE_NOT_CONVERTED, name.c_str());
      } else {
        line += u"\"\"";
      }
    }
    line += kQuote;
    out.Put(line);
  };
  if (mHeader) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i) out.Put(fieldDelimiter);
      String const name = fields[i] ? fields[i]->get_Name() : String();
      putQuoted(std::u16string_view(name.c_str(), name.length()), fields[i].get());
    }
    out.Put(recordDelimiter);
  }
  uint32_t written = 0;
  for (bool more = mTable.FirstRecord(); more; more = mTable.NextRecord()) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i) out.Put(fieldDelimiter);
      if (!fields[i]) continue;
      String text;
      std::u16string hex;
      std::u16string_view view;
      if (IsBinaryField(fields[i]->get_Type())) {
        if (!BinaryText(*fields[i], hex)) continue;
        view = hex;
      } else {
        smart_ptr<I_Value> value = fields[i]->get_Value();
        if (!value || value->get_IsNull()) continue;
        text = value->get_String();
        view = std::u16string_view(text.c_str(), text.length());
      }
      // A value holding the first unit of a delimiter is quoted too: its end
      // and the delimiter after it could read as an earlier delimiter.
      bool const quoted = IsTextField(fields[i]->get_Type()) || view.empty() || view == u"NULL" ||
                          view.find_first_of(special) != view.npos;
      if (quoted)
        putQuoted(view, fields[i].get());
      else
        out.Put(view);
    }
    out.Put(recordDelimiter);
    ++written;
  }
  out.Flush();
  return written;
}

// ---- reading

// The text of the file as UTF-16 units, decoded a chunk at a time, with a
// look-ahead of a few units; then the items of the format.
class Importer_Text::Reader {
 public:
  enum EItem { kValue, kFieldEnd, kRecordEnd, kEnd };

  Reader(I_File& file, int encoding, String const& fieldDelimiter, String const& recordDelimiter,
         bool crLfToo)
      : mFile(file),
        mLength(file.get_Length()),
        mEncoding(encoding),
        mField(fieldDelimiter),
        mRecord(recordDelimiter),
        mCrLfToo(crLfToo) {
    ReadSignature();
  }

  // The next item; a value's text is in mValue (its line is marked when it
  // did not fit), a NULL value has mIsNull.
  EItem Next() {
    mValue.clear();
    mIsNull = false;
    mTooLong = false;
    bool quoted = false;
    bool inQuotes = false;
    for (;;) {
      if (!Fill(kMaxDelimiterLength + 2)) {
        if (mValue.empty() && !quoted) return kEnd;
        return kValue;
      }
      std::u16string_view const ahead = Ahead();
      if (!inQuotes) {
        size_t const record = RecordDelimiterAt(ahead);
        size_t const field = StartsWith(ahead, mField) ? mField.length() : 0;
        // Where one delimiter begins the other, the longer wins.
        if (record || field) {
          if (!mValue.empty() || quoted) {
            if (!quoted && mValue == u"NULL") {
              mIsNull = true;
              mValue.clear();
            }
            return kValue;
          }
          bool const isRecord = record >= field;
          mStart += isRecord ? record : field;
          return isRecord ? kRecordEnd : kFieldEnd;
        }
        if (ahead[0] == kQuote && mValue.empty() && !quoted) {
          quoted = inQuotes = true;
          ++mStart;
          continue;
        }
        Append(ahead[0]);
        ++mStart;
        continue;
      }
      if (ahead[0] == kQuote && ahead.size() > 1 && ahead[1] == kQuote) {
        Append(kQuote);
        mStart += 2;
      } else if (ahead[0] == kBackslash && ahead.size() > 1 && ahead[1] == kQuote &&
                 !StartsWith(ahead.substr(2), mField) && !RecordDelimiterAt(ahead.substr(2))) {
        Append(kQuote);
        mStart += 2;
      } else if (ahead[0] == kQuote) {
        inQuotes = false;
        ++mStart;
      } else {
        Append(ahead[0]);
        ++mStart;
      }
    }
  }

  std::u16string mValue;
  bool mIsNull = false;
  bool mTooLong = false;

 private:
  std::u16string_view Ahead() const { return std::u16string_view(mUnits).substr(mStart); }
  void Append(char16_t c) {
    if (mValue.size() < kMaxImportValueLength)
      mValue += c;
    else
      mTooLong = true;
  }
  size_t RecordDelimiterAt(std::u16string_view text) const {
    if (mCrLfToo && text.substr(0, 2) == u"\r\n") return 2;
    return StartsWith(text, mRecord) ? mRecord.length() : 0;
  }

  void ReadSignature() {
    unsigned char bytes[3] = {0, 0, 0};
    uint32_t const count =
        mLength ? ReadAt(bytes, 0, static_cast<uint32_t>(std::min<uint64_t>(3, mLength))) : 0;
    if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
      mEncoding = kUtf8;
      mPosition = 3;
    } else if (count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
      mEncoding = kUtf16LE;
      mPosition = 2;
    } else if (count >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
      mEncoding = kUtf16BE;
      mPosition = 2;
    } else if (mEncoding == kFromSignature) {
      mEncoding = kUtf8;
    }
  }

  uint32_t ReadAt(void* buffer, uint64_t position, uint32_t count) {
    uint32_t const read = mFile.Read(buffer, position, count);
    if (read != count)
      throw xOSFileError(ERR_OS_FILE, "Text import: the file gave fewer bytes than it holds.");
    return read;
  }

  // At least `units` units ahead, or all that is left; false at the end.
  bool Fill(size_t units) {
    while (mUnits.size() - mStart < units && (mPosition < mLength || !mPending.empty())) {
      if (mStart > 0) {
        mUnits.erase(0, mStart);
        mStart = 0;
      }
      uint32_t const count = static_cast<uint32_t>(std::min<uint64_t>(kChunk, mLength - mPosition));
      std::array<unsigned char, kChunk> bytes{};
      ReadAt(bytes.data(), mPosition, count);
      mPosition += count;
      mPending.append(reinterpret_cast<char const*>(bytes.data()), count);
      Decode(mPosition >= mLength);
      if (count == 0) break;
    }
    return mStart < mUnits.size();
  }

  [[noreturn]] void Damaged() const {
    throw xInternalError(ERR_INTERNAL_DATA_CORRUPTED,
                         ("Text import: the bytes before position " + std::to_string(mPosition) +
                          " are not text of the file's encoding.")
                             .c_str());
  }

  // Turns the pending bytes into units; a character cut by the chunk's end
  // waits for the next chunk unless this is the last.
  void Decode(bool last) {
    size_t i = 0;
    auto const* b = reinterpret_cast<unsigned char const*>(mPending.data());
    size_t const n = mPending.size();
    if (mEncoding != kUtf8) {
      for (; i + 1 < n; i += 2)
        mUnits +=
            static_cast<char16_t>(mEncoding == kUtf16LE ? b[i] | (b[i + 1] << 8) : (b[i] << 8) | b[i + 1]);
    } else {
      while (i < n) {
        unsigned char const lead = b[i];
        size_t const size = lead < 0x80                   ? 1
                            : lead >= 0xC2 && lead < 0xE0 ? 2
                            : lead >= 0xE0 && lead < 0xF0 ? 3
                            : lead >= 0xF0 && lead < 0xF5 ? 4
                                                          : 0;
        if (size == 0) Damaged();
        if (i + size > n) break;
        uint32_t c = size == 1 ? lead : lead & (0xFF >> (size + 1));
        for (size_t k = 1; k < size; ++k) {
          if ((b[i + k] & 0xC0) != 0x80) Damaged();
          c = (c << 6) | (b[i + k] & 0x3F);
        }
        if ((size == 3 && c < 0x800) || (size == 4 && (c < 0x10000 || c > 0x10FFFF))) Damaged();
        if (c >= 0x10000) {
          c -= 0x10000;
          mUnits += static_cast<char16_t>(0xD800 + (c >> 10));
          mUnits += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
          mUnits += static_cast<char16_t>(c);
        }
        i += size;
      }
    }
    mPending.erase(0, i);
    if (last && !mPending.empty()) Damaged();
  }

  I_File& mFile;
  uint64_t mLength;
  uint64_t mPosition = 0;
  int mEncoding;
  String mField;
  String mRecord;
  bool mCrLfToo;
  std::string mPending;
  std::u16string mUnits;
  size_t mStart = 0;
};

Importer_Text::Importer_Text(I_Table& table, I_PropertyContainer const* properties)
    : mTable(table),
      mFieldDelimiter(TextOption(properties, u"FieldDelimiter", u",")),
      mRecordDelimiter(TextOption(properties, u"RecordDelimiter", u"\n")),
      mEncoding(EncodingOf(TextOption(properties, u"Encoding", u""), false)),
      mHeader(BoolOption(properties, u"HasColumnHeader")) {
  bool given = false;
  TextOption(properties, u"RecordDelimiter", u"\n", &given);
  mDefaultRecordDelimiter = !given;
  if (smart_ptr<I_Property> max = PropertyOf(properties, u"MaxRecordsToImport");
      max && max->get_Type() == kPropLong && max->get_Long() > 0)
    mMaxRecords = static_cast<uint32_t>(max->get_Long());
  CheckDelimiters(mFieldDelimiter, mRecordDelimiter);
}

uint32_t Importer_Text::Run(I_File& file) {
  Reader reader(file, mEncoding, mFieldDelimiter, mRecordDelimiter, mDefaultRecordDelimiter);
  uint16_t const fieldCount = mTable.get_FieldCount();
  std::vector<smart_ptr<I_Field>> fields;
  for (uint16_t i = 1; i <= fieldCount; ++i) fields.push_back(mTable.get_Field(i));
  bool headerPending = mHeader;
  uint32_t line = 0;
  auto fail = [&](char const* message, String const& reason) {
    if (mFailedLines.empty() || mFailedLines.back() != line) mFailedLines.push_back(line);
    if (gWarningsMode.Get() != 0) LogWarning(message, reason.c_str());
  };
  for (;;) {
    if (mMaxRecords && mAdded.size() >= mMaxRecords) break;
    mTable.SetBlank(kValueAccess_ForAdd);
    uint32_t column = 0;
    bool content = false;
    bool lineFailed = false;
    Reader::EItem item;
    while ((item = reader.Next()) == Reader::kValue || item == Reader::kFieldEnd) {
      content = true;
      if (item == Reader::kFieldEnd) {
        ++column;
        continue;
      }
      if (headerPending || column >= fields.size() || !fields[column]) continue;
      String where(std::to_string(line).c_str());
      where += u". COLUMN: ";
      where += String(std::to_string(column).c_str());
      where += u". Reason: ";
      if (reader.mTooLong) {
        where += u"the value is longer than the importer takes.";
        fail("Value was not imported. LINE", where);
        lineFailed = true;
        continue;
      }
      if (reader.mIsNull) continue;
      auto* ex = static_cast<I_FieldEx*>(fields[column]->QueryInterface(I_FieldEx::kInterfaceId));
      I_Value* value = ex ? ex->get_ValueForUpdate(kValueAccess_ForAdd) : fields[column]->get_Value().get();
      try {
        if (IsBinaryField(fields[column]->get_Type()))
          PutBinaryText(*fields[column], *value, reader.mValue);
        else
          value->put_String(String(reader.mValue.data(), static_cast<int>(reader.mValue.size())));
      } catch (xException const& error) {
        where += error.get_ErrorString();
        fail("Value was not imported. LINE", where);
        lineFailed = true;
      }
    }
    if (item == Reader::kEnd && !content) break;
    if (headerPending) {
      headerPending = false;
    } else if (!lineFailed) {
      try {
        mAdded.push_back(mTable.AddRecord());
      } catch (xException const& error) {
        String reason(std::to_string(line).c_str());
        reason += u". Reason: ";
        reason += error.get_ErrorString();
        fail("Exception caught during import of the record at line", reason);
      }
    }
    if (item == Reader::kEnd) break;
    ++line;
  }
  return static_cast<uint32_t>(mAdded.size());
}

// ---- the kinds

uint32_t ExportTable(I_Table& table, smart_ptr<I_Location> const& location, uint32_t kind,
                     I_PropertyContainer const* properties) {
  if (kind != kExchangeText)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED_EXPORT_FORMAT, std::to_string(kind).c_str());
  if (!location) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "Export: no location");
  Exporter_Text exporter(table, properties);
  CheckCallerPath(location.get());
  smart_ptr<I_File> file(CreateFile(location));
  file->Create();
  return CloseAfter(*file, [&] { return exporter.Run(*file); });
}

uint32_t ImportTable(I_Table& table, smart_ptr<I_Location> const& location, uint32_t kind,
                     I_PropertyContainer const* properties, std::vector<uint32_t>* failedLines) {
  if (kind != kExchangeText)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED_EXPORT_FORMAT, std::to_string(kind).c_str());
  if (!location) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "Import: no location");
  Importer_Text importer(table, properties);
  CheckCallerPath(location.get());
  smart_ptr<I_File> file(CreateFile(location));
  file->Open();
  try {
    uint32_t const added = CloseAfter(*file, [&] { return importer.Run(*file); });
    if (failedLines) *failedLines = importer.get_FailedLines();
    return added;
  } catch (xException const&) {
    // The lines that failed before the error are told all the same.
    if (failedLines) *failedLines = importer.get_FailedLines();
    throw;
  }
}

// ---- the table's operations

namespace {

// The triggers of the table stay silent for the scope; each gets back the
// state it had, so that one switched off before stays off.
class StTriggersOff {
 public:
  explicit StTriggersOff(std::vector<smart_ptr<I_Trigger>> triggers) : mTriggers(std::move(triggers)) {
    for (smart_ptr<I_Trigger> const& trigger : mTriggers) mActive.push_back(trigger->get_IsActive());
    for (smart_ptr<I_Trigger> const& trigger : mTriggers) trigger->put_IsActive(false);
  }
  ~StTriggersOff() {
    for (size_t i = 0; i < mTriggers.size(); ++i) mTriggers[i]->put_IsActive(mActive[i]);
  }
  StTriggersOff(StTriggersOff const&) = delete;
  StTriggersOff& operator=(StTriggersOff const&) = delete;

 private:
  std::vector<smart_ptr<I_Trigger>> mTriggers;
  std::vector<bool> mActive;
};

// The query-option lists of the import for its scope; the lists that were
// installed before come back afterwards.
class StQueryLists {
 public:
  StQueryLists(smart_ptr<StringList> warnings, smart_ptr<StringList> outputs)
      : mWarnings(gWarnings), mTunes(gTunes), mOutputs(gOutputs) {
    InitQueryOptions(std::move(warnings), mTunes, std::move(outputs));
  }
  ~StQueryLists() { InitQueryOptions(mWarnings, mTunes, mOutputs); }
  StQueryLists(StQueryLists const&) = delete;
  StQueryLists& operator=(StQueryLists const&) = delete;

 private:
  smart_ptr<StringList> mWarnings;
  smart_ptr<StringList> mTunes;
  smart_ptr<StringList> mOutputs;
};

}  // namespace

smart_ptr<I_RowSet> Table::InvertSelectionExplained(smart_ptr<I_Set> const& set,
                                                    Node_Explain* explain) const {
  StGlobalEngineLock lock;
  smart_ptr<Node_Explain> entry = explain ? explain->AddChild() : nullptr;
  if (entry) {
    entry->mKind = String(u"Table");
    entry->mSubject = mName;
    entry->mStartTime = GetTimeStamp_Milliseconds();
  }
  smart_ptr<I_RowSet> result = InvertSelection(set);
  if (entry) {
    entry->mEndTime = GetTimeStamp_Milliseconds();
    entry->mAction = String(u"InvertSelection");
    smart_ptr<I_Set> rows = result ? result->get_Set() : nullptr;
    entry->mRows = rows ? rows->get_Count() : 0;
    entry->mHasRows = true;
  }
  return result;
}

void Table::Dump(smart_ptr<I_Location> location, uint8_t format, EDumpData content, bool formatFlag,
                 OS_Type lineEnds, char const* encoding) {
  StGlobalEngineLock lock;
  if (!mDatabase) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "Dump: the table has no database");
  mDatabase->DumpTable(smart_ptr<I_Table>(this), std::move(location), format, content, formatFlag, lineEnds,
                       encoding);
}

std::vector<smart_ptr<I_Trigger>> Table::TriggersOfSlots() const {
  std::vector<smart_ptr<I_Trigger>> triggers;
  for (smart_ptr<I_Trigger> const& slot : mTriggerSlots)
    if (slot && std::find(triggers.begin(), triggers.end(), slot) == triggers.end()) triggers.push_back(slot);
  return triggers;
}

void Table::LoadDump(smart_ptr<I_Location> location, uint8_t format, char const* encoding) {
  StGlobalEngineLock lock;
  if (!mDatabase) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "LoadDump: the table has no database");
  StTriggersOff silent(TriggersOfSlots());
  mDatabase->LoadTableDump(smart_ptr<I_Table>(this), std::move(location), format, encoding);
}

uint32_t Table::Export(uint32_t format, smart_ptr<I_Location> location,
                       smart_ptr<I_PropertyContainer> properties) {
  StGlobalEngineLock lock;
  return ExportTable(*this, location, format, properties.get());
}

smart_ptr<ImportResult> Table::Import(uint16_t options, uint32_t format, smart_ptr<I_Location> location,
                                      smart_ptr<I_PropertyContainer> properties, uint32_t maxRecords) {
  StGlobalEngineLock lock;
  smart_ptr<ImportResult> result(new ImportResult(options));
  auto* disk = location
                   ? static_cast<I_Disk_Location*>(location->QueryInterface(I_Disk_Location::kInterfaceId))
                   : nullptr;
  if (!disk) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "Import: no disk location");
  // A path outside the caller's folders is refused before anything says
  // whether it exists.
  CheckCallerPath(location.get());
  CheckLocationExists(disk);
  // Refused whole rather than line by line.
  CheckChangePreconditions();
  // The caller's container stays as it was: the limit goes into a copy.
  smart_ptr<PropertyContainer> options2(new PropertyContainer());
  for (uint32_t i = 1; properties && i <= properties->get_Count(); ++i)
    if (smart_ptr<I_Property> property = properties->get_Property(i)) options2->Add(property->Clone());
  options2->Add(smart_ptr<I_Property>(new Prop_MaxRecordsToImport(maxRecords)));
  StQueryLists lists(result->get_Warnings(), result->get_Outputs());
  StTriggersOff silent(TriggersOfSlots());
  result->put_AsULong(ImportTable(*this, location, format, options2.get()));
  return result;
}

uint32_t Table::Import(uint32_t format, smart_ptr<I_Location> location,
                       smart_ptr<I_PropertyContainer> properties, uint32_t maxRecords) {
  return Import(0, format, std::move(location), std::move(properties), maxRecords)->get_AsULong();
}

}  // namespace tqr
