// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

// A small test runner with the standard library alone, so the engine's tests run the
// same natively and as WebAssembly under node.
namespace Check {

struct Test
{
    const char* name;
    std::function<void()> body;
};

std::vector<Test>& tests();

struct Registration
{
    Registration(const char* name, std::function<void()> body)
    {
        tests().push_back({name, std::move(body)});
    }
};

// Failures of the running test; a test goes on after one, to show all of them.
void failed(const char* file, int line, const std::string& what);

// Where the checks of a table row say which row failed.
class Row final
{
public:
    explicit Row(std::string name);
    ~Row();
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;
};

template <typename T> std::string shown(const T& value)
{
    std::ostringstream text;
    if constexpr (requires { text << value; })
        text << value;
    else
        text << "(a value)";
    return text.str();
}

} // namespace Check

#define CHECK_JOIN2(a, b) a##b
#define CHECK_JOIN(a, b) CHECK_JOIN2(a, b)

#define TEST(name)                                                                                 \
    static void name();                                                                            \
    static const Check::Registration CHECK_JOIN(registration_, name){#name, name};                 \
    static void name()

#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition))                                                                          \
            Check::failed(__FILE__, __LINE__, #condition);                                         \
    } while (false)

#define CHECK_EQ(actual, expected)                                                                 \
    do {                                                                                           \
        const auto checkActual = (actual);                                                         \
        const auto checkExpected = (expected);                                                     \
        if (!(checkActual == checkExpected))                                                       \
            Check::failed(__FILE__, __LINE__,                                                      \
                          std::string(#actual " == " #expected ": ") + Check::shown(checkActual) + \
                              " vs " + Check::shown(checkExpected));                               \
    } while (false)
