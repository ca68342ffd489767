// What the kernel's start installs of the binary links.
#pragma once

namespace tqr {

// Installs the binary link constructor of the link factory, keeping the
// other constructors, and the constructor of the links' key-value stores.
void InstallBinaryLinkConstructor();

}  // namespace tqr
