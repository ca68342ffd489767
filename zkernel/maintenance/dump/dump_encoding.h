// The encoding names of the file dumps (XML and SQL alike), compared without
// regard to case: an empty name, "UTF-16" and "UTF16" write the signature
// FF FE and little-endian units; "utf-16le" and "utf16le" the same units with
// no signature; "UTF-8" EF BB BF and UTF-8; "UTF-32" FF FE 00 00 and
// little-endian 32-bit units; "UTF-7", "SCSU", "BOCU-1" and "UTF-EBCDIC"
// their signatures; any other encoding its converter's bytes and no
// signature.
#pragma once

#include <string>
#include <string_view>

#include "zshared/foundation/strings/string.h"

namespace tqr {

// The converter's name for an encoding name of a dump.
String DumpConverterName(String const& name);
// The bytes that begin a dump in the encoding; empty for none.
std::string_view DumpSignature(String const& name);
// The same before a text that begins with the ASCII character `first`: the
// UTF-7 signature +/v8 leaves a base64 run open, which a '-' or a base64
// digit after it would continue, so before one it is closed, +/v8-.
std::string DumpSignatureBefore(String const& name, char first);

}  // namespace tqr
