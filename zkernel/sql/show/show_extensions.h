// SHOW ZEXTENSIONS [FROM database]: the loaded extensions, of the process or
// of one database, each by its file name without the last extension, its
// kind by that extension ("py" Python, "js" JavaScript, any other a shared
// library) and its path. The process's list comes from the lister the kernel
// start installs; without one it is empty.
#pragma once

#include <vector>

#include "zkernel/sql/show/node_show.h"

namespace tqr::zsql {

using LoadedExtensionLister = std::vector<String> (*)();
// Answers the lister it replaces.
LoadedExtensionLister SetLoadedExtensionLister(LoadedExtensionLister lister);

class Node_Show_ZExtensions final : public Node_Show {
 public:
  explicit Node_Show_ZExtensions(String database) : mDatabaseName(std::move(database)) {}
  smart_ptr<I_Node> Clone() const override { return new Node_Show_ZExtensions(*this); }

  String mDatabaseName;

 protected:
  void PrintTitle(I_OStream& stream) override;
  void CreateResult(SqlEnvironment& environment, Node_Explain* explain) override;

 private:
  Node_Show_ZExtensions(Node_Show_ZExtensions const& other)
      : I_Unknown(other), Node_Show(other), mDatabaseName(other.mDatabaseName) {}
};

}  // namespace tqr::zsql
