// The rules that turn a user's path into the file names of a native database
// (description, data, BLOBs, index, temporary), the process-wide choice of
// extensions, and the test whether a path or a database is a project.
#pragma once

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Database;

// Description ".zdb", main data ".dat", index ".ind", BLOBs ".blb".
void SetDefaultExtensions();
// A text without a leading "." gets one; a null or empty one selects the
// slot's default.
void SetExtensions(const char16_t* description, const char16_t* data, const char16_t* blobs,
                   const char16_t* index);
void SetExtensions(const char* description, const char* data, const char* blobs, const char* index);

// Each output may be null and is then skipped; `unused` is never written.
// A project path (".zsp") takes ".zsp" as its description extension and the
// default data, BLOB and index extensions; the process-wide extensions are
// left as they are.
void MakeDbFileNames(const String& path, String* description, String* data, String* blobs, String* index,
                     String* temporary, String* unused = nullptr);

// True when the path's last "." is past its first character.
bool HasExtension(const String& path);
// The text before the first "."; the whole path when that dot is missing or first.
String ExtractFileName(const String& path);
// The text after the last "."; empty when that dot is missing or first.
String ExtractFileExt(const String& path);

bool IsProject(const String& path);
bool IsProject(smart_ptr<I_Database> database);
// The same test without taking a reference on the database.
bool IsProjectDatabase(const I_Database* database);

}  // namespace tqr
