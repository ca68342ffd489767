// Everything a tool writes goes through two process-wide buffers, one for
// standard output and one for standard error, written out on a flush, so that
// text reaches each stream in the order it was produced. One lock guards both
// buffers and the pager pipe: the interrupt watcher's thread prints error
// lines while the main thread writes results.
//
// A reader that goes away (a pager that quits, `| head`) ends that output:
// SIGPIPE is ignored by the entry and a write that fails with EPIPE drops
// the rest of standard output, or of the pager's result; the writers of
// results ask outputUnread() and stop producing it.
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace tqr {
class String;
class xException;
}  // namespace tqr

namespace ZCLI {

void writeOut(char const* bytes, size_t length);
void writeOut(char const* text);
void writeOut(std::string_view text);
void writeOutString(tqr::String const& text);
void writeErr(char const* bytes, size_t length);
void writeErr(char const* text);
void writeErr(std::string_view text);
void flushOut();
void flushErr();
// The exit status once what is left of standard output is written: output
// refused for another reason than a reader that went away (a full disk, an
// I/O error) lost part of the result, which is reported, and fails the run.
int finishOutput(std::string_view prefix, int status);

// Starts the pager (PAGER, else "more") once, only when standard output is
// a terminal; standard output then goes to it until closePager.
void startPager();
// Flushes standard output into the pager, closes the pipe and waits for the
// pager to end. Nothing when none runs. Answers why the pager failed (it
// exited with a failure status, so its output may not have been shown), or
// nothing.
std::string closePager();
// Whether standard output is a terminal, where a pager also shows it: what
// goes there is read by a person, and its controls would steer the terminal.
bool outputOnTerminal();
// Whether a pager runs and takes output: Ctrl-C is then the pager's key.
// Safe from any thread; never waits.
bool pagerShowing();
// Whether what standard output is given now reaches no one: the running
// pager quit, or, without one, standard output's reader went away. A
// result's rows stop there.
bool outputUnread();

// COLUMNS when it is a whole non-zero number, else the terminal's width when
// standard output is a terminal, else none.
std::optional<unsigned> terminalWidth();
// Whether a text is taller (LINES, else the terminal, else 50) or wider
// than the screen.
bool needsPager(std::string_view text);

// prefix + ": " + message + line feed as one piece, then a flush.
void printError(std::string_view prefix, std::string_view message);
void printException(std::string_view prefix, tqr::xException const& error);
void printException(std::string_view prefix, std::exception const& error);
// Inside a catch block: the exception being handled, whatever its type.
void printCurrentException(std::string_view prefix);

// The message of a kernel error: "0x" + upper-case hexadecimal code + ": " + text,
// and for a file refused as read-only or as no database the kernel's reason
// in parentheses.
std::string kernelErrorText(tqr::xException const& error);

}  // namespace ZCLI
