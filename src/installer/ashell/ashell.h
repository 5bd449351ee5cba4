#pragma once
// The installer's command library (libashell.so). One entry point, looked up by name:
//
//   int ASHELL(const char* command, char* error, int size);
//
// `command` is one line of the installation script in code page 932, NUL-terminated, usually with
// its line end. Result 0: done. Result 2: the installation is to end here and the installer adds
// no message. Any other result (1): failed, and `error` (`size` bytes, 256 from the installer)
// holds a NUL-terminated CP932 text saying why.
//
// A command is a command word and its arguments, separated by blanks. A word may be written in
// double quotes to hold blanks; the last argument of a command is the rest of the line, so a path
// at the end of a line needs no quotes. The line end is not part of any argument. Relative paths
// refer to the current directory, which during an installation is the installer's own directory.
// Command words are compared without regard to letter case; a blank line does nothing.
//
//   makedir DIR                 create DIR and any missing parent; an existing DIR is fine
//   copy FILE TARGET            copy FILE to TARGET, replacing it (a link there is replaced, not
//                               followed); a TARGET that ends in "/" or is a directory receives
//                               FILE under its own name; permissions kept
//   extract ARCHIVE DIR         unpack the LHA archive ARCHIVE ("*.lzh") into DIR, folders
//                               included; files that exist already are kept, never replaced;
//                               links, devices and names leading out of DIR are refused
//   setpath FILE BLANKS PATH    write the settings file FILE unless it exists: PATH (at most 40
//                               characters, as the program reads them), BLANKS blanks, CR LF
//   quit                        end the installation quietly (result 2)
//
// Every file is written to a temporary name beside its target and renamed into place, so a failed
// command leaves no half-written file.

#if defined(__GNUC__)
#define TS_ASHELL_EXPORT __attribute__((visibility("default")))
#else
#define TS_ASHELL_EXPORT
#endif

extern "C" TS_ASHELL_EXPORT int ASHELL(const char* command, char* error, int size);

namespace ts::installer {
using CommandFunction = int (*)(const char* command, char* error, int size);
inline constexpr int CommandDone = 0;
inline constexpr int CommandFailed = 1;
inline constexpr int CommandEndQuietly = 2;
inline constexpr int CommandErrorSize = 256;
} // namespace ts::installer
