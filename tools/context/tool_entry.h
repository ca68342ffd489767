// What zcli and zdump share around a run: the kernel started before the
// command line is read and stopped when the process exits, and the special
// actions (usage, help, version, argument dump, completion script) that take
// the place of a run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tools/options/args.h"

namespace ZCLI {

// Opens the null device on each standard stream that the caller started the
// tool without (`>&-`), so that no file the tool opens later takes that
// number and receives the output, the errors or the reads meant for it.
void openMissingStandardStreams();

// Whether every argument is well-formed UTF-8; the first that is not is
// told as "<tool>: argument <n> is not valid UTF-8" (n counts from 1 after
// the program's name), by its place alone, since its bytes may be a secret.
bool argumentsAreUtf8(char const* tool, int argc, char const* const* argv);

// Starts the kernel with a cache of `cacheSize` bytes, marks the process as a
// special application (so a local statement can be cancelled) and stops the
// kernel at exit. The object system's notes on class definitions stay off: a
// tool's user never wrote those classes.
void startToolLibraries(uint32_t cacheSize);

// "Zarquine CLI        <version>" and "Zarquine components <version>".
std::string toolVersionText();

// Answers the special action `args` asks for, or validates the arguments and
// runs `run` with the used-option marks reset; then warns of the options the
// run did not use. A parse or check failure is "<tool>: <message>", status 1.
int runToolActions(char const* tool, ZCLI_Args& args, std::function<int(ZCLI_Args&)> const& run);

}  // namespace ZCLI
