// Pieces of file names and paths (backslash-separated unless a delimiter is
// given), and the host-and-port splitter.
#pragma once

#include "zshared/foundation/strings/mem_ptr.h"

namespace tqr {

class String;

// The part after the last delimiter (0 means the backslash), or the whole
// path when there is none; null for a null path.
const char16_t* ExtractNameFromFullPath(const char16_t* path, char16_t delimiter);
const char* ExtractNameFromFullPath(const char* path, char delimiter);

// The text after the first "."; empty without a "." or with it only at 0.
String ExtractExtFromFileName(const String& name);
// The text before the first "."; the whole name without a "." (or with it at 0).
String ExtractBaseFromFileName(const String& name);

// A pointer after the first "."; the name itself without one.
const char* ExtractExtFromFileName(const char* name);
// Copies the text before the first "." into out and returns out; without a
// "." returns null and leaves out alone.
char* ExtractBaseFromFileName(const char* name, char* out);
// The path up to and including its last backslash; empty without one.
void ExtractDirectoryFromPath(const char* path, char* out);
// The name after the last backslash, cut before its first ".".
void ExtractBaseNameFromFullPath(const char* path, char* out);

// Host before the last ":" and the decimal port after it; without a ":" the
// whole text is the host and port is left alone. The host buffer is zeroed
// first and always stays terminated.
void SplitHostPort(char* text, MemPtr<char>* host, int& port);

}  // namespace tqr
