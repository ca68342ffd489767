#include "zkernel/maintenance/exchange/importer_text.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/maintenance/exchange/text_encoding.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

constexpr char16_t kQuote = u'"';
constexpr char16_t kBackslash = u'\\';
constexpr uint32_t kChunk = 4096;

bool StartsWith(std::u16string_view text, String const& prefix) {
  std::u16string_view const p(prefix.c_str(), prefix.length());
  return !p.empty() && text.substr(0, p.size()) == p;
}

}  // namespace

// The text of the file as UTF-16 units, decoded a chunk at a time, with a
// look-ahead of a few units; then the items of the format. Bytes that are no
// text of the encoding fail when the scan reaches them, so that the error
// names the line they stand on.
class Importer_Text::Reader {
 public:
  enum EItem { kValue, kFieldEnd, kRecordEnd, kEnd };

  Reader(I_File& file, TextOptions const& options, uint32_t const& line)
      : mFile(file),
        mLength(file.get_Length()),
        mDecoder(options.mEncoding),
        mField(options.mFieldDelimiter),
        mRecord(options.mRecordDelimiter),
        mCrLfToo(!options.mRecordDelimiterGiven),
        mLine(line) {
    std::array<unsigned char, 4> bytes{};
    uint32_t const count = static_cast<uint32_t>(std::min<uint64_t>(bytes.size(), mLength));
    if (count) ReadAt(bytes.data(), 0, count);
    mPosition = mDecoder.TakeSignature(bytes.data(), count);
  }

  // The next item; a value's text is in mValue (mTooLong when it held more
  // than `limit` units), a NULL value has mIsNull.
  EItem Next(size_t limit) {
    mValue.clear();
    mIsNull = false;
    mTooLong = false;
    bool quoted = false;
    bool inQuotes = false;
    auto append = [&](char16_t c) {
      if (mValue.size() < limit)
        mValue += c;
      else
        mTooLong = true;
    };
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
          if (!mValue.empty() || quoted || mTooLong) {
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
        if (ahead[0] == kQuote && mValue.empty() && !quoted && !mTooLong) {
          quoted = inQuotes = true;
          ++mStart;
          continue;
        }
        append(ahead[0]);
        ++mStart;
        continue;
      }
      if (ahead[0] == kQuote && ahead.size() > 1 && ahead[1] == kQuote) {
        append(kQuote);
        mStart += 2;
      } else if (ahead[0] == kBackslash && ahead.size() > 1 && ahead[1] == kQuote &&
                 !StartsWith(ahead.substr(2), mField) && !RecordDelimiterAt(ahead.substr(2))) {
        append(kQuote);
        mStart += 2;
      } else if (ahead[0] == kQuote) {
        inQuotes = false;
        ++mStart;
      } else {
        append(ahead[0]);
        ++mStart;
      }
    }
  }

  std::u16string mValue;
  bool mIsNull = false;
  bool mTooLong = false;

 private:
  std::u16string_view Ahead() const { return std::u16string_view(mUnits).substr(mStart); }
  size_t RecordDelimiterAt(std::u16string_view text) const {
    if (mCrLfToo && text.substr(0, 2) == u"\r\n") return 2;
    return StartsWith(text, mRecord) ? mRecord.length() : 0;
  }

  uint32_t ReadAt(void* buffer, uint64_t position, uint32_t count) {
    uint32_t const read = mFile.Read(buffer, position, count);
    if (read != count)
      throw xOSFileError(ERR_OS_FILE, "Text import: the file gave fewer bytes than it holds.");
    return read;
  }

  // At least `units` units ahead, or all that is left; false at the end.
  bool Fill(size_t units) {
    while (mUnits.size() - mStart < units && !mDamagedAt && (mPosition < mLength || !mPending.empty())) {
      if (mStart > 0) {
        mUnits.erase(0, mStart);
        mStart = 0;
      }
      uint32_t const count = static_cast<uint32_t>(std::min<uint64_t>(kChunk, mLength - mPosition));
      std::array<unsigned char, kChunk> bytes{};
      ReadAt(bytes.data(), mPosition, count);
      mPosition += count;
      mPending.append(reinterpret_cast<char const*>(bytes.data()), count);
      uint64_t const pendingStart = mPosition - mPending.size();
      if (std::optional<size_t> const damaged = mDecoder.Decode(mPending, mPosition >= mLength, mUnits))
        mDamagedAt = pendingStart + *damaged;
      if (count == 0) break;
    }
    if (mStart < mUnits.size()) return true;
    if (mDamagedAt) Damaged();
    return false;
  }

  [[noreturn]] void Damaged() const {
    throw xInternalError(ERR_INTERNAL_DATA_CORRUPTED,
                         ("Text import: the bytes at position " + std::to_string(*mDamagedAt) + " (line " +
                          std::to_string(mLine) + ") are no text of the file's encoding.")
                             .c_str());
  }

  I_File& mFile;
  uint64_t mLength;
  uint64_t mPosition = 0;
  TextDecoder mDecoder;
  String mField;
  String mRecord;
  bool mCrLfToo;
  uint32_t const& mLine;
  std::string mPending;
  std::u16string mUnits;
  size_t mStart = 0;
  std::optional<uint64_t> mDamagedAt;
};

Importer_Text::Importer_Text() = default;
Importer_Text::~Importer_Text() = default;

INTERFACE_ITEM const* Importer_Text::GetInterfaceTable() const {
  static INTERFACE_ITEM const table[] = {{I_Importer::kInterfaceId, FaceOffset<I_Importer>(this)}, {0, 0}};
  return table;
}

void Importer_Text::Setup(smart_ptr<I_Table> table, smart_ptr<I_File> input,
                          I_PropertyContainer const* properties) {
  if (!input) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "Importer_Text::Setup: no input");
  mOptions = ReadTextOptions(properties, false);
  // An unknown encoding is refused before the file is read.
  TextDecoder const check(mOptions.mEncoding);
  mTable = std::move(table);
  mInput = std::move(input);
  mFields.clear();
  for (uint16_t i = 1, count = mTable ? mTable->get_FieldCount() : 0; i <= count; ++i)
    mFields.push_back(mTable->get_Field(i));
  mImported = smart_ptr<ArraySet>(new ArraySet(100));
  mFailed = nullptr;
  Rewind();
}

void Importer_Text::Rewind() {
  mReader.reset();
  mLine = 0;
  mEnded = false;
  mHeaderDone = !mOptions.mHeader;
  mReader = std::make_unique<Reader>(*mInput, mOptions, mLine);
}

uint64_t Importer_Text::get_InputLength() const {
  return mInput ? mInput->get_Length() : 0;
}

void Importer_Text::Analyse() {
  if (!mReader) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "Importer_Text::Analyse: not set up");
  Rewind();
  uint32_t count = 0;
  bool content = false;
  for (;;) {
    Reader::EItem const item = mReader->Next(kMaxImportValueLength);
    if (item == Reader::kEnd) break;
    content = true;
    if (item == Reader::kFieldEnd) ++count;
    if (item == Reader::kRecordEnd) break;
  }
  if (content) ++count;
  mFieldCount = static_cast<uint16_t>(std::min<uint32_t>(count, UINT16_MAX));
  Rewind();
}

void Importer_Text::Fail(char const* message, String const& reason) {
  if (!mFailed) mFailed = smart_ptr<ArraySet>(new ArraySet(10));
  if (mFailed->get_IsEmpty() || mFailed->back() != mLine) mFailed->Append(mLine);
  if (gWarningsMode.Get() != 0) LogWarning(message, reason.c_str());
}

bool Importer_Text::ImportNextLine() {
  if (!mTable || !mReader)
    TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "Importer_Text::ImportNextLine: no table");
  if (mEnded) return false;
  mTable->SetBlank(kValueAccess_ForAdd);
  uint32_t column = 0;
  bool content = false;
  bool lineFailed = false;
  Reader::EItem item;
  auto limitOf = [&](uint32_t at) -> size_t {
    if (!mHeaderDone || at >= mFields.size() || !mFields[at] || !IsBinaryField(mFields[at]->get_Type()))
      return kMaxImportValueLength;
    return 2 * static_cast<size_t>(kMaxImportBinaryBytes);
  };
  while ((item = mReader->Next(limitOf(column))) == Reader::kValue || item == Reader::kFieldEnd) {
    content = true;
    if (item == Reader::kFieldEnd) {
      ++column;
      continue;
    }
    if (!mHeaderDone || column >= mFields.size() || !mFields[column]) continue;
    I_Field& field = *mFields[column];
    String where(std::to_string(mLine).c_str());
    where += u". COLUMN: ";
    where += String(std::to_string(column).c_str());
    where += u". Reason: ";
    if (mReader->mTooLong) {
      where += u"the value is longer than the importer takes.";
      Fail("Value was not imported. LINE", where);
      lineFailed = true;
      continue;
    }
    if (mReader->mIsNull) continue;
    auto* ex = static_cast<I_FieldEx*>(field.QueryInterface(I_FieldEx::kInterfaceId));
    I_Value* value = ex ? ex->get_ValueForUpdate(kValueAccess_ForAdd) : field.get_Value().get();
    try {
      if (IsBinaryField(field.get_Type()))
        PutBinaryText(field, *value, mReader->mValue);
      else
        value->put_String(String(mReader->mValue.data(), static_cast<int>(mReader->mValue.size())));
    } catch (xException const& error) {
      where += error.get_ErrorString();
      Fail("Value was not imported. LINE", where);
      lineFailed = true;
    }
  }
  if (item == Reader::kEnd && !content) {
    mEnded = true;
    return false;
  }
  if (!mHeaderDone) {
    mHeaderDone = true;
  } else if (!lineFailed) {
    try {
      mImported->Append(mTable->AddRecord());
    } catch (xException const& error) {
      String reason(std::to_string(mLine).c_str());
      reason += u". Reason: ";
      reason += error.get_ErrorString();
      Fail("Exception caught during import of the record at line", reason);
    }
  }
  if (item == Reader::kEnd) {
    mEnded = true;
    return false;
  }
  ++mLine;
  return true;
}

}  // namespace tqr
