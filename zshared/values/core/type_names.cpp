#include "zshared/values/core/type_names.h"

#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include "zshared/foundation/strings/string.h"

namespace tqr {

namespace {

struct TypeRow {
  uint32_t code;
  const char* name;     // script name
  const char* display;  // null: no display name
  const char* keyword;  // null: no literal keyword
};

constexpr TypeRow kTypes[] = {
    {0, "Empty", "Empty", nullptr},
    {1, "Enum", "Enum", "ENUM"},
    {2, "Boolean", "Boolean", "BOOLEAN"},
    {3, "Byte", "Byte", "BYTE"},
    {4, "Short", "Short", "SHORT"},
    {5, "UShort", "Unsigned Short", "USHORT"},
    {6, "Medium", "Medium", "MEDIUM"},
    {7, "UMedium", "Unsigned Medium", "UMEDIUM"},
    {8, "Long", "Long", "LONG"},
    {9, "ULong", "Unsigned Long", "ULONG"},
    {10, "LLong", "Long Long", "LLONG"},
    {11, "ULLong", "Unsigned Long Long", "ULLONG"},
    {12, "Float", "Float", "FLOAT"},
    {13, "Double", "Double", "DOUBLE"},
    {14, "LDouble", "Long Double", "LDOUBLE"},
    {15, "Decimal", "Decimal", "DECIMAL"},
    {16, "Date", "Date", "DATE"},
    {17, "Time", "Time", "TIME"},
    {18, "DateTime", "DateTime", "DATETIME"},
    {19, "String", "String", "STRING"},
    {20, "VarChar", "VarChar", "VARCHAR"},
    {21, "FixedBinary", "Fixed Binary", "FIXEDBINARY"},
    {22, "VarBinary", "VarBinary", "VARBINARY"},
    {23, "BLOB", "BLOB", "BLOB"},
    {24, "Text", "Text", "TEXT"},
    {25, "Picture", "Picture", "PICTURE"},
    {26, "Sound", "Sound", "SOUND"},
    {27, "Movie", nullptr, "MOVIE"},
    {28, "RecID", "RecID", "RECID"},
    {29, "OID", "OID", "OID"},
    {30, "ObjectPtr", "ObjectPtr", "OBJECTPTR"},
    {31, "ObjectsPtr", "ObjectsPtr", "OBJECTSPTR"},
    {32, "TimeStamp", "TimeStamp", "TIMESTAMP"},
    {33, "Enum8", "Enum8", "ENUM8"},
    {34, "Enum16", "Enum16", "ENUM16"},
    {35, "Serial32", nullptr, nullptr},
    {36, "Serial64", nullptr, nullptr},
    {37, "Money", "Money", "MONEY"},
    {38, "Variant", "Variant", "VARIANT"},
    {39, "Array", "Array", "ARRAY"},
    {40, "JSON", "JSON", "JSON"},
    {41, "JSONB", "JSONB", "JSONB"},
    {99, "Compound", "Compound", nullptr},
    {100, "UserDefined", nullptr, nullptr},
};

const TypeRow* FindRow(uint32_t code) {
  for (const TypeRow& row : kTypes)
    if (row.code == code) return &row;
  return nullptr;
}

bool EqualsExact(const char16_t* text, const char* name) {
  for (; *name; ++text, ++name)
    if (*text != static_cast<unsigned char>(*name)) return false;
  return *text == 0;
}

char16_t FoldAscii(char16_t c) {
  return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}

bool EqualsIgnoringCase(const char16_t* text, int32_t length, const char* name) {
  if (static_cast<size_t>(length) != std::strlen(name)) return false;
  for (int32_t i = 0; i < length; ++i)
    if (FoldAscii(text[i]) != FoldAscii(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

}  // namespace

String TypeCode2String(uint32_t code, const char*) {
  const TypeRow* row = FindRow(code);
  if (row && row->display) return String(row->display, -1);
  const std::string digits = std::to_string(code);
  return String(digits.c_str(), static_cast<int32_t>(digits.size()));
}

uint32_t String2TypeCode(const char16_t* name, const char*) {
  if (!name) return 0xFFFFFFFF;
  for (const TypeRow& row : kTypes)
    if (row.display && row.code != 99 && EqualsExact(name, row.display)) return row.code;
  return 0xFFFFFFFF;
}

const char* GetInternalTypeCodeString(uint32_t code) {
  const TypeRow* row = FindRow(code);
  return row ? row->keyword : nullptr;
}

std::string TypeKeywordOrCode(uint32_t code) {
  const char* keyword = GetInternalTypeCodeString(code);
  return keyword ? std::string(keyword) : std::to_string(code);
}

String Type2String(uint32_t code) {
  const TypeRow* row = FindRow(code);
  return row ? String(row->name, -1) : String();
}

uint32_t String2Type(const String& name) {
  const char16_t* text = name.c_str();
  if (!text) return 0;
  const int32_t length = name.length();
  for (const TypeRow& row : kTypes)
    if (EqualsIgnoringCase(text, length, row.name)) return row.code;
  return 0;
}

const String& GetSqliteAffinityTypeByName(const char* declaredType) {
  // Built once and kept for the life of the process.
  static const std::array<const String*, 5> kAffinities = {new String("integer", -1), new String("text", -1),
                                                           new String("blob", -1), new String("real", -1),
                                                           new String("numeric", -1)};
  std::string type(declaredType ? declaredType : "");
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto has = [&type](const char* part) { return type.find(part) != std::string::npos; };
  if (has("int")) return *kAffinities[0];
  if (has("blob")) return *kAffinities[2];
  if (has("char") || has("clob") || has("text")) return *kAffinities[1];
  if (has("real") || has("floa") || has("doub")) return *kAffinities[3];
  return *kAffinities[4];
}

}  // namespace tqr
