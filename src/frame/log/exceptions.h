#pragma once
// The program's two exception types. Both compose their text once; the code
// lives only inside the text.
#include <stdexcept>
#include <string>

namespace jvt {

// Something the user must fix (files, folders, options, the service account).
// Text: the message alone for code 99, else "{code}: {message}".
class UserErrorException : public std::runtime_error {
public:
    UserErrorException(int code, const std::string& message);
};

// Internal faults and failures of outside systems.
// Text: "sys error {code}: {message}".
class SysErrorException : public std::runtime_error {
public:
    SysErrorException(int code, const std::string& message);
};

} // namespace jvt
