#include "zshared/foundation/strings/string_stream_form.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
namespace {

constexpr uint32_t kPieceBytes = 64 * 1024;

void Read(I_IStream& stream, void* buffer, uint32_t bytes) {
  stream.get(buffer, bytes);
  if (stream.get_LastCount() != bytes) throw xStreamError(ERR_STREAM_EOF);
}

template <class Text>
Text ReadPieces(I_IStream& stream, uint64_t units) {
  using Unit = typename Text::value_type;
  Text text;
  text.reserve(static_cast<size_t>(std::min<uint64_t>(units, kPieceBytes / sizeof(Unit))));
  while (text.size() < units) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(units - text.size(), kPieceBytes / sizeof(Unit)));
    size_t at = text.size();
    text.resize(at + n);
    Read(stream, text.data() + at, static_cast<uint32_t>(n * sizeof(Unit)));
  }
  return text;
}

}  // namespace

I_OStream& operator<<(I_OStream& stream, String const& text) {
  int32_t length = text.isEmpty() ? 0 : text.length();
  stream.put(length);
  if (length == 0) return stream;
  bool singleByte = text.isSingleByte();
  stream.put(singleByte);
  if (singleByte) {
    stream.put(static_cast<void const*>(text.getBufferA(nullptr)), static_cast<uint32_t>(length));
  } else {
    stream.put(static_cast<void const*>(text.c_str()), static_cast<uint32_t>(length) * 2u);
  }
  return stream;
}

I_IStream& operator>>(I_IStream& stream, String& text) {
  int32_t length = 0;
  Read(stream, &length, sizeof length);
  if (length < 0) throw xStreamError(ERR_STREAM_EOF);
  if (length == 0) {
    text = u"";
    return stream;
  }
  uint8_t flag = 0;
  Read(stream, &flag, 1);
  if (flag != 0) {
    std::string bytes = ReadPieces<std::string>(stream, static_cast<uint64_t>(length));
    if (!text.get_Impl()) text = u"";
    text.setTo(bytes.data(), length);
  } else {
    std::u16string units = ReadPieces<std::u16string>(stream, static_cast<uint64_t>(length));
    text = String(units.data(), length);
  }
  return stream;
}

}  // namespace tqr
