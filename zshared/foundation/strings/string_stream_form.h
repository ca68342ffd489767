// The stream form of a String: its length in code units (32-bit); then, for
// a non-empty text, a flag that is true for single-byte text, and the text as
// bytes in the default 8-bit encoding or as UTF-16 code units.
#pragma once

namespace tqr {

class I_IStream;
class I_OStream;
class String;

I_OStream& operator<<(I_OStream& stream, String const& text);
// A negative length, or a stream that ends before the text, raises
// xStreamError ERR_STREAM_EOF; the text is read in pieces, so a damaged length
// cannot claim more memory than the stream actually holds.
I_IStream& operator>>(I_IStream& stream, String& text);

}  // namespace tqr
