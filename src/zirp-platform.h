// What the run driver needs from the operating system, behind one interface
// with one implementation per system (zirp-platform-posix.cpp,
// zirp-platform-windows.cpp; the build picks one): the program's entry, the
// input opened without blocking, the input recognised under another name, and
// an output that takes its name only once the run has succeeded.
#pragma once

#include <cstdio>

// Plain C++ types only: the Windows headers define ULONG and LONG their own way.

// The program proper. The platform's entry point calls it with the arguments
// in UTF-8, whatever the system hands over.
int zirp_main(int argc, char **argv);

// Results of open_input.
enum input_open { INPUT_CANNOT_OPEN, INPUT_OPENED, INPUT_NOT_REGULAR };

// Opens name for binary reading into *file. Anything but a regular file (a
// directory, a FIFO, a device) is refused without being read and without
// waiting for a writer.
input_open open_input(const char *name, FILE **file);

// True when name designates the open file itself: the same name, a hard link or
// a symbolic link to it.
bool is_open_file(FILE *file, const char *name);

// True when name designates what the standard stream fd (1 or 2) writes to:
// the same file, pipe or terminal, by any name (/dev/stdout, /dev/fd/1, the
// file standard output was redirected to, a link to it). A device that keeps
// nothing, such as the null device, is not counted: both streams can go there.
bool is_standard_stream(int fd, const char *name);

// Seeking and measuring with 64-bit offsets; the position is -1 on failure.
bool seek_file(FILE *file, long long offset, int whence);
long long tell_file(FILE *file);

// Opens the output for binary writing. A regular file or a new name is
// written through a new temporary file in the same directory (for a symbolic
// link, the directory of the file it leads to), so that nothing under the
// name changes before close_output keeps it; a device, a FIFO or another
// non-regular file is written directly. Null when neither can be made, and
// for a directory or a write-protected file.
FILE *create_output(const char *name);

// Closes the output. With keep the temporary file replaces the output name;
// without, or when closing or replacing fails, the temporary file is removed
// and the name keeps what it had. False when keeping failed.
bool close_output(FILE *file, bool keep);
