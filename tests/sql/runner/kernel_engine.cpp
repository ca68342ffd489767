#include "sql/runner/kernel_engine.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/sql/sessions/local_connection.h"
#include "zkernel/sql/sessions/sql_database.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hashes/hex_text.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/values/array/array_text.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr::sqltest {
namespace {

String FromUtf8(const std::string& text) {
  return String(text.data(), static_cast<int>(text.size()), "UTF-8");
}

std::string ToUtf8(const String& text) {
  return text.getBufferUtf8();
}

// Bytes read as the console shows them: \x and their hexadecimal pairs.
std::string HexText(const char* bytes, uint32_t count) {
  if (count == 0) return std::string();
  return "\\x" + ToUtf8(DataToHexString_Simple(bytes, count));
}

// Booleans read as 0 and 1, bytes and data as hexadecimal text, arrays as
// their literal ([1,'a',NULL]); every other kind that is no number reads as
// its text.
ResultValue ReadValue(const I_Field& field) {
  if (field.get_IsNull()) return std::monostate{};
  // Text and JSON fields have the data face too, but read as their text, as
  // the console shows them.
  uint32_t const type = field.get_Type();
  bool const bytes = type == kTypeBLOB || type == kTypePicture || type == kTypeSound || type == kTypeMovie;
  auto* blob = bytes ? static_cast<I_FldBlob*>(field.QueryInterface(I_FldBlob::kInterfaceId)) : nullptr;
  if (blob) {
    std::vector<char> data(blob->get_DataSize());
    uint32_t const read = data.empty() ? 0 : blob->ReadData(data.data(), static_cast<uint32_t>(data.size()));
    return HexText(data.data(), std::min(read, static_cast<uint32_t>(data.size())));
  }
  smart_ptr<I_Value> value = field.get_Value();
  if (!value || value->get_IsNull()) return std::monostate{};
  // A Variant reads as the value it holds, as the console shows it.
  if (auto* variant = static_cast<I_ValueVariant*>(value->QueryInterface(kIID_I_ValueVariant)))
    if (value = variant->get_VariantValue(); !value || value->get_IsNull()) return std::monostate{};
  if (value->get_Type() == kTypeBoolean) return int64_t{value->get_Boolean() ? 1 : 0};
  switch (value->get_Category()) {
    case VALUE_CATEGORY::Binary:
      return HexText(value->begin(), value->get_Length());
    case VALUE_CATEGORY::Integer:
      return value->get_LLong();
    case VALUE_CATEGORY::UInteger:
      return value->get_ULLong();
    case VALUE_CATEGORY::Real:
      return value->get_Double();
    case VALUE_CATEGORY::Array:
      return ToUtf8(Array2String(value.get()));
    default:
      return ToUtf8(value->get_String());
  }
}

// A failure as the record sees it; an error that is no engine error keeps
// code 0 and its own text.
template <typename Run>
std::optional<EngineError> Failure(Run&& run) {
  try {
    run();
  } catch (const xException& error) {
    return EngineError{error.get_ErrorCode(), error.what()};
  } catch (const std::exception& error) {
    return EngineError{0, error.what()};
  }
  return std::nullopt;
}

}  // namespace

namespace {

// A database object over the file; made, or opened when it is there.
smart_ptr<zsql::I_SqlDatabase> DatabaseAt(const std::string& file, bool create) {
  smart_ptr<zsql::I_SqlDatabase> database = zsql::CreateSqlDatabase(kStorage_Disk, false);
  smart_ptr<I_Database> base = database->get_BaseDatabase();
  base->put_Location(smart_ptr<I_Location>(CreateDiskLocation(file.c_str())));
  auto& kernel = dynamic_cast<I_DatabaseEx&>(*base);
  if (create)
    kernel.Create();
  else
    kernel.Open();
  return database;
}

}  // namespace

KernelEngine::KernelEngine() : mConnection(zsql::GetLocalConnection()) {
  mDatabase = DatabaseAt(mFolder / "test.zdb", true);
  mConnection->put_ActiveDatabase(mDatabase);
}

KernelEngine::~KernelEngine() {
  // An engine that goes without Close (its run threw) has no one to tell
  // that the database refused to close; the run's own failure stands.
  if (mDatabase) (void)Close();
}

std::optional<EngineError> KernelEngine::Close() {
  // A reopen whose close was refused left none to close.
  if (!mDatabase) return std::nullopt;
  smart_ptr<zsql::I_SqlDatabase> const database = std::exchange(mDatabase, nullptr);
  mConnection->put_ActiveDatabase(nullptr);
  return Failure([&] { database->get_BaseDatabase()->Close(); });
}

std::optional<EngineError> KernelEngine::Reopen() {
  if (!mDatabase) return EngineError{0, "the database is closed"};
  if (std::optional<EngineError> refused = Close()) return refused;
  return Failure([&] {
    mDatabase = DatabaseAt(mFolder / "test.zdb", false);
    mConnection->put_ActiveDatabase(mDatabase);
  });
}

std::optional<EngineError> KernelEngine::Execute(const std::string& sql) {
  return Failure([&] { mConnection->SqlExecute(FromUtf8(sql)); });
}

QueryAnswer KernelEngine::Query(const std::string& sql) {
  QueryAnswer answer;
  answer.error = Failure([&] {
    smart_ptr<zsql::I_Cursor> cursor = mConnection->SqlSelect(FromUtf8(sql));
    // A statement that gives no cursor fails the record instead of the run.
    if (!cursor) throw std::runtime_error("the statement gives no rows");
    answer.columnCount = cursor->get_FieldCount();
    if (!cursor->FirstRecord()) return;
    do {
      ResultRow row;
      for (uint16_t column = 1; column <= answer.columnCount; ++column) {
        smart_ptr<I_Field> field = cursor->get_Field(column);
        if (!field) throw std::runtime_error("the cursor has no field " + std::to_string(column));
        row.push_back(ReadValue(*field));
      }
      answer.rows.push_back(std::move(row));
    } while (cursor->NextRecord());
  });
  return answer;
}

}  // namespace tqr::sqltest
