#include "zkernel/sql/show/show_extensions.h"

#include <array>
#include <atomic>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zshared/foundation/databases/database_manager.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/streams/i_stream.h"

namespace tqr::zsql {
namespace {

std::atomic<LoadedExtensionLister> gLoadedExtensionLister{nullptr};

enum ExtensionsColumn : size_t { kExtName, kExtKind, kExtPath };

constexpr std::array<ShowColumn, 3> kExtensionsLayout{{
    {u"fld_name", ShowKind::kVarChar},
    {u"fld_kind", ShowKind::kVarChar},
    {u"fld_path", ShowKind::kVarChar},
}};

String ExtensionKind(String const& extension) {
  if (extension.compare(String(u"py")) == 0) return String(u"Python");
  if (extension.compare(String(u"js")) == 0) return String(u"JavaScript");
  return String(u"Shared Library");
}

}  // namespace

LoadedExtensionLister SetLoadedExtensionLister(LoadedExtensionLister lister) {
  return gLoadedExtensionLister.exchange(lister);
}

void Node_Show_ZExtensions::PrintTitle(I_OStream& stream) {
  PrintNodeText(stream, "Show Extensions");
  if (mDatabaseName.isEmpty()) return;
  stream.IndentRight();
  String line(u"From DB:");
  line += mDatabaseName;
  PrintNodeText(stream, line);
  stream.IndentLeft();
}

void Node_Show_ZExtensions::CreateResult(SqlEnvironment&, Node_Explain*) {
  ShowRows rows = MakeRows(kExtensionsLayout);
  std::vector<String> paths;
  if (!mDatabaseName.isEmpty()) {
    auto* database = dynamic_cast<I_DatabaseEx*>(
        DatabaseManager::get_DatabaseManager()->get_Database(mDatabaseName.c_str()));
    if (!database) throw xDBError(ERR_DB_NOT_FOUND, mDatabaseName.c_str());
    paths = database->get_ExtensionNames();
  } else if (LoadedExtensionLister lister = gLoadedExtensionLister.load()) {
    paths = lister();
  }
  for (String const& path : paths) {
    smart_ptr<I_Disk_Location> location(CreateDiskLocation(path.c_str()));
    String const file = location ? location->get_FileName() : path;
    int dot = -1;
    for (int i = 0; i < file.length(); ++i)
      if (file[i] == u'.') dot = i;
    String const name = dot < 0 ? file : file.left(dot);
    String const extension = dot < 0 ? String() : file.mid(dot + 1);
    rows.NewRow();
    rows.PutText(kExtName, name);
    rows.PutText(kExtKind, ExtensionKind(extension));
    rows.PutText(kExtPath, path);
    rows.AddRow();
  }
}

}  // namespace tqr::zsql
