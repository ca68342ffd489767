// What the kernel's start installs of the binary links.
#pragma once

namespace tqr {

// Installs the binary link constructor of the link factory, keeping the
// other constructors.
void InstallBinaryLinkConstructor();

}  // namespace tqr
