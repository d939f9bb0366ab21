// SPDX-License-Identifier: GPL-3.0-or-later
#include "Check.h"

#include <chrono>

namespace Check {

namespace {
int g_failures = 0;
// Names of the table rows now in scope, outermost first; failed() prints them all after the
// message.
std::vector<std::string> g_rows;
} // namespace

std::vector<Test>& tests()
{
    // A local static is built on first use, so the TEST registrations in other source files can
    // add to it during start-up, whatever order those files are initialised in.
    static std::vector<Test> all;
    return all;
}

void failed(const char* file, int line, const std::string& what)
{
    ++g_failures;
    std::cerr << file << ':' << line << ": " << what;
    for (const std::string& row : g_rows)
        std::cerr << " [" << row << ']';
    std::cerr << '\n';
}

Row::Row(std::string name)
{
    g_rows.push_back(std::move(name));
}

Row::~Row()
{
    // Removes the newest name, so rows must end in the reverse order of their creation, as scoped
    // objects do.
    g_rows.pop_back();
}

} // namespace Check

// Runs every test, or those whose name contains the first argument.
int main(int argc, char** argv)
{
    const std::string only = argc > 1 ? argv[1] : "";
    const auto start = std::chrono::steady_clock::now();
    int failedTests = 0;
    int ran = 0;
    for (const Check::Test& test : Check::tests()) {
        if (test.name && std::string(test.name).find(only) == std::string::npos)
            continue;
        // The counter runs on across tests, so a change marks this test as failed, once, however
        // many checks failed.
        const int before = Check::g_failures;
        test.body();
        ++ran;
        if (Check::g_failures != before) {
            ++failedTests;
            std::cerr << "FAIL " << test.name << '\n';
        }
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    std::cout << ran - failedTests << " of " << ran << " engine tests passed in " << ms << " ms\n";
    return failedTests == 0 ? 0 : 1;
}
