// Sets or unsets one environment variable for a scope and puts back what was there before.
// Only for moments when no other thread reads the environment (no transfer running).
#ifndef FENNEC_TESTS_SUPPORT_SCOPEDENVIRONMENT_H
#define FENNEC_TESTS_SUPPORT_SCOPEDENVIRONMENT_H

#include <cstdlib>
#include <string>

namespace fennec_test {

class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name)
    {
        remember();
        setenv(name, value.c_str(), 1);
    }
    // Unsets it.
    explicit ScopedEnvironment(const char* name) : m_name(name)
    {
        remember();
        unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_hadValue)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void remember()
    {
        const char* old = getenv(m_name.c_str());
        m_hadValue = old != nullptr;
        m_old = m_hadValue ? old : "";
    }

    std::string m_name;
    bool m_hadValue;
    std::string m_old;
};

} // namespace fennec_test

#endif
