// zdump's entry: the kernel started before the command line is parsed, the
// special actions that replace a run, the dump rule's check and the run.
#pragma once

namespace ZCLI {

// Starts the local kernel (with the default cache size: zdump has no option
// for it) and stops it when the process ends.
void startZdumpLibraries();
// Everything after the start; answers the exit status.
int runZdump(int argc, char** argv);
// Refuses arguments that are not UTF-8, then starts and runs.
int zdumpMain(int argc, char** argv);

}  // namespace ZCLI
