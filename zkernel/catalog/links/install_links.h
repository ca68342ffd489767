// What the kernel's start installs of the link classes of this folder.
#pragma once

namespace tqr {

// Adds the constructor of links on a predicate to the installed link
// constructors, keeping the others.
void InstallLinkOnPredicate();

}  // namespace tqr
