#include "frame/log/exceptions.h"

#include <fmt/format.h>

namespace jvt {

namespace {

// Code 99 carries a message meant to be read as it stands (the new-version
// notice), so it goes without the code.
constexpr int g_plainMessageCode = 99;

std::string lf_userErrorText(int code, const std::string& message)
{
    if (code == g_plainMessageCode) return message;
    return fmt::format("{}: {}", code, message);
}

} // namespace

UserErrorException::UserErrorException(int code, const std::string& message)
    : std::runtime_error(lf_userErrorText(code, message))
{
}

SysErrorException::SysErrorException(int code, const std::string& message)
    : std::runtime_error(fmt::format("sys error {}: {}", code, message))
{
}

} // namespace jvt
