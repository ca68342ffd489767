// MD5 digest (RFC 1321) and its upper-case hex form, used for passwords on the
// wire and the client-application marker.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tqr {

class String;

// The 16-byte MD5 digest of the bytes.
void Md5Digest(const void* data, size_t length, uint8_t digest[16]);

// Writes the 32 upper-case hex digits of the MD5 digest of all bytes of the
// text's UTF-8 form into out (no terminator).
void GetMD5(const String& text, char* out);

}  // namespace tqr
