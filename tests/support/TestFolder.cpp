#include "TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace testsupport
{

std::filesystem::path freshTestFolder (const std::filesystem::path& root, const std::string& part)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto name = std::string (info->test_suite_name()) + "." + info->name();
    std::replace (name.begin(), name.end(), '/', '_');

    auto folder = root / name;

    if (! part.empty())
        folder /= part;

    std::filesystem::remove_all (folder);
    std::filesystem::create_directories (folder);
    return folder;
}

} // namespace testsupport
