/*
 * Checks three disk-space routines. getLocalSpace is expected to give a volume's free space in
 * gigabytes, and to fall back to the working folder's volume when the folder does not exist.
 * space_line formats a required size given in kilobytes and a free size given in gigabytes.
 * get_dir_size sums, in kilobytes, every file below a folder. Each parameterized case builds its
 * own scratch folder, so no case shares state with another.
 */
#include "TestSupport.h"

#include "installer/DiskSpace.h"

#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{

TEST(LocalSpace, NonexistentFolderMeansTheWorkingFoldersVolume)
{
    TempDir dir;
    const double here = getLocalSpace(platform::current_folder());
    // The folder is never created, so its volume can only be found through the fallback.
    const double missing = getLocalSpace(dir / "no such folder");
    EXPECT_GT(here, 0.0);
    // Other programs (builds, parallel tests) write meanwhile: the same volume agrees to within
    // what they can write in between, not to the byte.
    EXPECT_NEAR(missing, here, 0.5);
}

TEST(LocalSpace, IsInGigabytes)
{
    TempDir dir;
    const double gb = getLocalSpace(dir.path());
    EXPECT_GT(gb, 0.0);
    EXPECT_LT(gb, 1024.0 * 1024.0); // a petabyte: bytes or kilobytes would be far above
}

// required_kb is divided by 1024 into whole megabytes: 204800 gives 200, and 205823 (200.999...)
// also gives 200.
struct LineCase {
    const char* name;
    int required_kb;
    double free_gb;
    const char* line;
};

// Lets gtest print a case by its name rather than its raw bytes.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpaceLine : public testing::TestWithParam<LineCase>
{
};

TEST_P(SpaceLine, RequiredMegabytesAndFreeGigabytesWithTwoDecimals)
{
    EXPECT_EQ(space_line(GetParam().required_kb, GetParam().free_gb), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    DiskSpace, SpaceLine,
    testing::Values(LineCase{ "Configured", 204800, 57.314, "所需空间：200MB   可用空间：57.31GB" },
                    LineCase{ "RoundsToTheNearest", 204800, 57.316, "所需空间：200MB   可用空间：57.32GB" },
                    LineCase{ "NothingFree", 204800, 0.0, "所需空间：200MB   可用空间：0.00GB" },
                    LineCase{ "PartOfAMegabyteDropped", 205823, 1.5, "所需空间：200MB   可用空间：1.50GB" },
                    LineCase{ "LargeVolume", 204800, 65536.0, "所需空间：200MB   可用空间：65536.00GB" }),
    [](const auto& info) { return std::string(info.param.name); });

struct SizeCase {
    const char* name;
    std::function<std::string(const TempDir&)> make; ///< builds the fixture, returns the path asked about
    double kilobytes;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class DirSize : public testing::TestWithParam<SizeCase>
{
};

TEST_P(DirSize, AddsUpEveryFileBelow)
{
    TempDir dir;
    const std::string path = GetParam().make(dir);
    // An exact comparison holds because every size here is a whole number of bytes over 1024: 512
    // bytes are 0.5.
    EXPECT_DOUBLE_EQ(get_dir_size(path), GetParam().kilobytes);
}

INSTANTIATE_TEST_SUITE_P(
    DiskSpace, DirSize,
    testing::Values(SizeCase{ "NamesNothing", [](const TempDir& d) { return d / "missing"; }, 0.0 },
                    SizeCase{ "EmptyFolder", [](const TempDir& d) { return d.path(); }, 0.0 },
                    SizeCase{ "OneFileOf512Bytes",
                              [](const TempDir& d) {
                                  d.write("a.bin", std::string(512, 'x'));
                                  return d.path();
                              },
                              0.5 },
                    SizeCase{ "NestedFilesCount",
                              [](const TempDir& d) {
                                  // The four files add up to 1024 + 256 + 768 + 0 = 2048 bytes,
                                  // which is 2.0 kilobytes, so files in nested folders and an
                                  // empty file both count.
                                  d.write("a.bin", std::string(1024, 'x'));
                                  d.write("sub/b.bin", std::string(256, 'x'));
                                  d.write("sub/deeper/still/c.bin", std::string(768, 'x'));
                                  d.write("empty.txt", "");
                                  return d.path();
                              },
                              2.0 },
                    SizeCase{ "NamesAFile", [](const TempDir& d) { return d.write("a.bin", std::string(2048, 'x')); },
                              0.0 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
