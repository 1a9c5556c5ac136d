/*
 * The constructor saves the variable's old value and the destructor restores it, so nested scopes
 * on one name must end in reverse order.
 */
#pragma once
// Sets or unsets an environment variable for the life of a scope.
#include <cstdlib>
#include <optional>
#include <string>

namespace jvt::test {

class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value) : m_name(std::move(name))
    {
        // Copied before the change, which may invalidate the pointer from getenv.
        if (const char* old = std::getenv(m_name.c_str())) m_old = old;
        if (value) ::setenv(m_name.c_str(), value->c_str(), 1);
        else ::unsetenv(m_name.c_str());
    }
    ~ScopedEnv()
    {
        if (m_old) ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else ::unsetenv(m_name.c_str());
    }
    // A copy would restore the old value a second time.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    // Empty when the variable was unset, distinct from set to "".
    std::optional<std::string> m_old;
};

} // namespace jvt::test
