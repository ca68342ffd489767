#include "zshared/foundation/databases/db_file_names.h"

#include "zshared/foundation/databases/resource_manager.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/schema/i_database.h"

namespace tqr {

namespace {

const char16_t kProjectExt[] = u".zsp";

}  // namespace

void SetDefaultExtensions() {
  ResourceManager* rm = ResourceManager::get_ResourceManager();
  rm->put_DescriptionExt(u".zdb");
  rm->put_MainDataFileExt(u".dat");
  rm->put_IndexDataFileExt(u".ind");
  rm->put_BlobsDataFileExt(u".blb");
}

void SetExtensions(const char16_t* description, const char16_t* data, const char16_t* blobs,
                   const char16_t* index) {
  ResourceManager* rm = ResourceManager::get_ResourceManager();
  rm->put_DescriptionExt(description);
  rm->put_MainDataFileExt(data);
  rm->put_BlobsDataFileExt(blobs);
  rm->put_IndexDataFileExt(index);
}

void SetExtensions(const char* description, const char* data, const char* blobs, const char* index) {
  auto wide = [](const char* text) { return text ? String(text) : String(); };
  String d = wide(description), m = wide(data), b = wide(blobs), i = wide(index);
  SetExtensions(description ? d.c_str() : nullptr, data ? m.c_str() : nullptr, blobs ? b.c_str() : nullptr,
                index ? i.c_str() : nullptr);
}

void MakeDbFileNames(const String& path, String* description, String* data, String* blobs, String* index,
                     String* temporary, String*) {
  int dot = path.reverseFind(u'.');
  String ext = dot >= 0 ? path.mid(dot, path.length() - dot) : String();

  ResourceManager* rm = ResourceManager::get_ResourceManager();
  const bool project = !ext.isEmpty() && ext.caseCompare(String(kProjectExt), 0) == 0;
  String descExt = project ? String(kProjectExt) : String(rm->get_DescriptionExt());
  String dataExt = project ? String(u".dat") : String(rm->get_MainDataFileExt());
  String blobExt = project ? String(u".blb") : String(rm->get_BlobsDataFileExt());
  String indexExt = project ? String(u".ind") : String(rm->get_IndexDataFileExt());
  String tmpExt(rm->get_TmpDataFileExt());

  const bool hasDescExt = !ext.isEmpty() && ext.caseCompare(descExt, 0) == 0;
  String base = hasDescExt ? path.left(dot) : path;

  auto make = [&base](String* out, const String& suffix) {
    if (!out) return;
    *out = base;
    *out += suffix;
  };
  if (description) {
    *description = base;
    if (hasDescExt) *description += descExt;
  }
  make(data, dataExt);
  make(blobs, blobExt);
  make(index, indexExt);
  make(temporary, tmpExt);
}

bool HasExtension(const String& path) {
  return path.reverseFind(u'.') > 0;
}

String ExtractFileName(const String& path) {
  int dot = path.find(u'.', 0);
  return dot > 0 ? path.left(dot) : path;
}

String ExtractFileExt(const String& path) {
  int dot = path.reverseFind(u'.');
  return dot > 0 ? path.mid(dot + 1, path.length() - dot - 1) : String();
}

bool IsProject(const String& path) {
  StGlobalEngineLock lock;
  return ExtractFileExt(path).caseCompare(String(u"zsp"), 0) == 0;
}

bool IsProjectDatabase(const I_Database* database) {
  StGlobalEngineLock lock;
  smart_ptr<I_Location> location = database->get_Location();
  return location && IsProject(location->get_Path());
}

bool IsProject(smart_ptr<I_Database> database) {
  return IsProjectDatabase(database.get());
}

}  // namespace tqr
