// The makers of the date and time function classes, for the catalogue's rows.
#pragma once

namespace tqr {

// Installs the catalogue makers under each class name; once at kernel start.
void RegisterDateTimeFunctionClasses();

}  // namespace tqr
