#pragma once

#include <QString>

// The reason a system call failed, in the user's language: the language table's text for the
// error's name ("SystemErrorENOENT"), or the C library's own text for an error the table does not
// name, with its number. Every reason the program prints or shows for a failed file, folder or
// socket call comes from here, so that a German user never reads "No such file or directory".
// Any thread.
namespace claSystemError {
QString Text(int error);
}  // namespace claSystemError
