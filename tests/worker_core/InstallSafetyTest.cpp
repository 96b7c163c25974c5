#include "installer/InstallJob.h"

#include "JobRun.h"
#include "TestSupport.h"
#include "Tree.h"
#include "platform/Entry.h"
#include "platform/FileSystem.h"
#include "platform/WinPath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using testing::ElementsAre;
using testing::HasSubstr;
using winpath::join;
namespace fs = std::filesystem;

namespace
{

/// Makes a symbolic link (host paths); false where the system cannot (Wine).
bool link(const std::string& at, const std::string& to)
{
    std::error_code ec;
    fs::create_directories(tree::host(at).parent_path(), ec);
    if (fs::is_directory(tree::host(to))) {
        fs::create_directory_symlink(tree::host(to), tree::host(at), ec);
    } else {
        fs::create_symlink(tree::host(to), tree::host(at), ec);
    }
    return !ec;
}

/// A link with a relative target text, such as "..".
bool relative_link(const std::string& at, const std::string& text)
{
    std::error_code ec;
    fs::create_directory_symlink(fs::u8path(text), tree::host(at), ec);
    return !ec;
}

struct Scratch {
    TempDir tmp;
    std::string at(const std::string& relative) const { return join(tmp.path(), relative); }
};

struct AliasRow {
    const char* name;
    /// Builds the case in the scratch folder; yields payload and target, or nothing when links cannot be made.
    std::function<bool(const Scratch&, std::string& payload, std::string& target)> make;
};

void PrintTo(const AliasRow& row, std::ostream* os)
{
    *os << row.name;
}

class AliasedTarget : public testing::TestWithParam<AliasRow>
{
};

TEST_P(AliasedTarget, IsRefusedWithThePayloadIntactAndNothingEnded)
{
    Scratch s;
    std::string payload;
    std::string target;
    if (!GetParam().make(s, payload, target)) {
        GTEST_SKIP() << "this case cannot be made here";
    }
    const auto before = tree::entries(s.tmp.path());

    const Outcome o = run_job(payload, target);

    EXPECT_THAT(o.failures, ElementsAre(HasSubstr("refusing")));
    EXPECT_TRUE(o.commands.empty());
    EXPECT_EQ(o.successes, 0);
    EXPECT_EQ(tree::entries(s.tmp.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Worker, AliasedTarget,
                         testing::Values(
                             // --install_dir names a link to the folder that holds the payload.
                             AliasRow{ "LinkToThePayloadsFolder",
                                       [](const Scratch& s, std::string& payload, std::string& target) {
                                           payload = s.at(R"(real\VtClient\payload)");
                                           tree::put(join(payload, "a.txt"), "payload");
                                           target = s.at(R"(alias\VtClient)");
                                           return link(s.at("alias"), s.at("real"));
                                       } },
                             // The pointer names a link into the old client folder.
                             AliasRow{ "PayloadIsALinkIntoTheTarget",
                                       [](const Scratch& s, std::string& payload, std::string& target) {
                                           target = s.at(R"(out\VtClient)");
                                           tree::put(join(target, "sub", "a.txt"), "old client");
                                           payload = s.at("pointer");
                                           return link(payload, join(target, "sub"));
                                       } },
                             AliasRow{ "ClientFolderIsALinkToThePayload",
                                       [](const Scratch& s, std::string& payload, std::string& target) {
                                           payload = s.at("payload");
                                           tree::put(join(payload, "a.txt"), "payload");
                                           target = s.at(R"(out\VtClient)");
                                           return link(target, payload);
                                       } },
                             // On a host whose drive prefix maps elsewhere, "C:" text hides the same folder.
                             AliasRow{ "DrivePrefix",
                                       [](const Scratch& s, std::string& payload, std::string& target) {
                                           payload = s.at(R"(VtClient\payload)");
                                           tree::put(join(payload, "a.txt"), "payload");
                                           target = s.at("VtClient");
                                           if (!winpath::split_drive(target).first.empty()) {
                                               return false; // the scratch path has a drive of its own
                                           }
                                           target = "C:" + target;
                                           return true;
                                       } }),
                         [](const testing::TestParamInfo<AliasRow>& info) { return std::string(info.param.name); });

TEST(AliasedTarget, LinksThatLeadElsewhereAreAccepted)
{
    Scratch s;
    tree::put(s.at(R"(payload\a.txt)"), "payload");
    tree::make_folder(s.at("games"));
    if (!link(s.at("alias"), s.at("games"))) {
        GTEST_SKIP() << "symbolic links cannot be made here";
    }

    const Outcome o = run_job(s.at("payload"), s.at(R"(alias\VtClient)"));

    EXPECT_TRUE(o.failures.empty()) << o.failures.front();
    EXPECT_EQ(tree::get(s.at(R"(games\VtClient\a.txt)")), "payload");
}

/// A drive that names nothing here, as "Q:"; empty where every letter names a folder, as on a host that maps
/// every drive to its root.
std::string missing_drive()
{
    for (char letter = 'Z'; letter >= 'D'; --letter) {
        const std::string drive = std::string(1, letter) + ':';
        if (platform::kind_or_none(drive + '\\') == platform::PathKind::None) {
            return drive;
        }
    }
    return {};
}

struct WayRow {
    const char* name;
    /// Builds the case in the scratch folder and yields the target; empty where this host cannot make it.
    std::function<std::string(const Scratch&)> make;
    /// What the refusal says; empty where the install goes ahead.
    std::function<std::string(const Scratch&, const std::string& target)> says;
};

void PrintTo(const WayRow& row, std::ostream* os)
{
    *os << row.name;
}

class WayToTheClientFolder : public testing::TestWithParam<WayRow>
{
};

// The copy makes the client folder only after the client has been ended and the old folder removed: a folder
// that cannot be made there must be found before.
TEST_P(WayToTheClientFolder, IsOpenOrRefusedBeforeAnythingIsEnded)
{
    Scratch s;
    const std::string payload = s.at("payload");
    tree::put(join(payload, "VtLauncher.exe"), "new");
    const std::string target = GetParam().make(s);
    if (target.empty()) {
        GTEST_SKIP() << "this case cannot be made here";
    }
    const std::string says = GetParam().says(s, target);
    const auto before = tree::entries(s.tmp.path());

    const Outcome o = run_job(payload, target);

    if (says.empty()) {
        EXPECT_THAT(o.failures, ElementsAre());
        EXPECT_EQ(o.commands.size(), 5u);
        EXPECT_EQ(tree::get(join(target, "VtLauncher.exe")), "new");
    } else {
        EXPECT_THAT(o.failures, ElementsAre(testing::AllOf(HasSubstr("refusing"), HasSubstr(says))));
        EXPECT_TRUE(o.commands.empty());
        EXPECT_EQ(tree::entries(s.tmp.path()), before);
    }
}

/// How the refusal names a path of the scratch folder: made full and normalised, as the check walks it.
std::string named(const Scratch& s, const std::string& relative)
{
    return InstallJob::quoted(winpath::normalize(s.at(relative)));
}

INSTANTIATE_TEST_SUITE_P(
    Worker, WayToTheClientFolder,
    testing::Values(
        WayRow{ "DriveThatDoesNotExist",
                [](const Scratch&) {
                    const std::string drive = missing_drive();
                    return drive.empty() ? drive : drive + R"(\Apps\VtClient)";
                },
                [](const Scratch&, const std::string& target) {
                    return "the drive " + target.substr(0, 2) + " does not exist";
                } },
        // Where every drive is the one root, a share's text names a folder there, which is not this test's to write.
        WayRow{ "ShareThatCannotBeReached",
                [](const Scratch&) {
                    return missing_drive().empty() ? std::string()
                                                   : std::string(R"(\\vt-no-such-server.invalid\share\VtClient)");
                },
                [](const Scratch&, const std::string&) {
                    return std::string(R"(the network share "\\vt-no-such-server.invalid\share" cannot be reached)");
                } },
        WayRow{ "BelowAFile",
                [](const Scratch& s) {
                    tree::put(s.at("afile.txt"), "the user's");
                    return s.at(R"(afile.txt\VtClient)");
                },
                [](const Scratch& s, const std::string&) { return named(s, "afile.txt") + " is not a folder"; } },
        WayRow{ "FurtherBelowAFile",
                [](const Scratch& s) {
                    tree::put(s.at("afile.txt"), "the user's");
                    return s.at(R"(afile.txt\sub\VtClient)");
                },
                [](const Scratch& s, const std::string&) { return named(s, "afile.txt") + " is not a folder"; } },
        WayRow{ "BelowALinkToAFile",
                [](const Scratch& s) {
                    tree::put(s.at("afile.txt"), "the user's");
                    return link(s.at("lnk"), s.at("afile.txt")) ? s.at(R"(lnk\VtClient)") : std::string();
                },
                [](const Scratch& s, const std::string&) { return named(s, "lnk") + " is not a folder"; } },
        WayRow{
            "BelowALinkThatLeadsNowhere",
            [](const Scratch& s) {
                return link(s.at("lnk"), s.at("gone")) ? s.at(R"(lnk\new\VtClient)") : std::string();
            },
            [](const Scratch& s, const std::string&) { return named(s, "lnk") + " is a link that leads nowhere"; } },
        // The missing folders are made by the copy; a link to a folder is a folder.
        WayRow{ "FoldersStillMissing", [](const Scratch& s) { return s.at(R"(new\deeper\VtClient)"); },
                [](const Scratch&, const std::string&) { return std::string(); } },
        WayRow{ "BelowALinkToAFolder",
                [](const Scratch& s) {
                    tree::make_folder(s.at("games"));
                    return link(s.at("lnk"), s.at("games")) ? s.at(R"(lnk\new\VtClient)") : std::string();
                },
                [](const Scratch&, const std::string&) { return std::string(); } }),
    [](const testing::TestParamInfo<WayRow>& info) { return std::string(info.param.name); });

// Windows takes "..\" off the text before it looks at the disk: "a\lnk\.." is "a", wherever "lnk" leads. So
// must every step here: the removal acting on the link's target's parent while the copy writes to "a" would
// remove someone else's folder and copy over an old client that was never removed.
TEST(DotDotAfterALink, EveryStepActsOnTheFolderThatWindowsNames)
{
    Scratch s;
    const std::string payload = s.at("payload");
    tree::put(join(payload, "VtLauncher.exe"), "new");
    tree::put(s.at(R"(a\VtClient\old.dll)"), "old client");
    tree::put(s.at(R"(other\VtClient\p.txt)"), "precious");
    tree::make_folder(s.at(R"(other\deep)"));
    if (!link(s.at(R"(a\lnk)"), s.at(R"(other\deep)"))) {
        GTEST_SKIP() << "symbolic links cannot be made here";
    }

    const Outcome o = run_job(payload, s.at(R"(a\lnk\..\VtClient)"), true);

    EXPECT_EQ(o.successes, 1) << (o.failures.empty() ? "" : o.failures.front());
    EXPECT_EQ(tree::get(s.at(R"(other\VtClient\p.txt)")), "precious");
    EXPECT_EQ(tree::entries(s.at(R"(a\VtClient)")), std::set<std::string>{ "VtLauncher.exe" });
    EXPECT_EQ(tree::entries(s.at("other")), (std::set<std::string>{ "VtClient/", "VtClient/p.txt", "deep/" }));
}

struct DependsRow {
    const char* name;
    /// Links a payload entry to something that the old client folder `client` holds or leads through; false
    /// where links cannot be made.
    std::function<bool(const Scratch&, const std::string& payload, const std::string& client)> make;
    const char* entry; ///< the payload entry that the failure names
};

void PrintTo(const DependsRow& row, std::ostream* os)
{
    *os << row.name;
}

class PayloadDependsOnTheOldClient : public testing::TestWithParam<DependsRow>
{
};

// The top of the payload is checked against the target already; an entry deeper in it could still lead into
// the old client folder, which is gone by the time the copy reads it.
TEST_P(PayloadDependsOnTheOldClient, IsRefusedBeforeTheRemovalNamingTheEntry)
{
    Scratch s;
    const std::string payload = s.at("payload");
    const std::string client = s.at(R"(out\VtClient)");
    tree::put(join(payload, "VtLauncher.exe"), "new");
    tree::put(join(client, "VtLauncher.exe"), "old client");
    tree::put(join(client, "data", "d.bin"), "old data");
    tree::put(s.at(R"(elsewhere\e.bin)"), "elsewhere");
    if (!GetParam().make(s, payload, client)) {
        GTEST_SKIP() << "symbolic links cannot be made here";
    }
    const auto before = tree::entries(s.tmp.path());

    const Outcome o = run_job(payload, client);

    // The worker names paths as it holds them: normalised.
    EXPECT_THAT(o.failures,
                ElementsAre(HasSubstr(InstallJob::quoted(winpath::normalize(join(payload, GetParam().entry))))));
    EXPECT_THAT(o.failures, ElementsAre(HasSubstr("target folder")));
    EXPECT_TRUE(o.commands.empty());
    EXPECT_EQ(tree::entries(s.tmp.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Worker, PayloadDependsOnTheOldClient,
    testing::Values(DependsRow{ "FolderLinkIntoIt",
                                [](const Scratch&, const std::string& p, const std::string& c) {
                                    return link(join(p, "data"), join(c, "data"));
                                },
                                "data" },
                    DependsRow{ "FileLinkIntoIt",
                                [](const Scratch&, const std::string& p, const std::string& c) {
                                    return link(join(p, "bin", "d.bin"), join(c, "data", "d.bin"));
                                },
                                R"(bin\d.bin)" },
                    // Listing the folder that holds the old client would take the old client for payload.
                    DependsRow{ "LinkToTheFolderThatHoldsIt",
                                [](const Scratch& s, const std::string& p, const std::string&) {
                                    return link(join(p, "up"), s.at("out"));
                                },
                                "up" },
                    // What it leads to lies outside, but the way there goes through a link that the removal takes.
                    DependsRow{ "LinkThroughALinkInIt",
                                [](const Scratch& s, const std::string& p, const std::string& c) {
                                    return link(join(c, "lnk"), s.at("elsewhere"))
                                        && link(join(p, "chain"), join(c, "lnk"));
                                },
                                "chain" }),
    [](const testing::TestParamInfo<DependsRow>& info) { return std::string(info.param.name); });

TEST(PayloadDependsOnTheOldClient, ThroughALinkOfItOnTheWayToThePayloadIsRefused)
{
    Scratch s;
    const std::string client = s.at(R"(out\VtClient)");
    tree::put(join(client, "VtLauncher.exe"), "old client");
    tree::put(s.at(R"(elsewhere\payload\VtLauncher.exe)"), "new");
    // The pointer names "pointer\payload"; the way there goes through a link that the removal takes.
    if (!link(join(client, "lnk"), s.at("elsewhere")) || !link(s.at("pointer"), join(client, "lnk"))) {
        GTEST_SKIP() << "symbolic links cannot be made here";
    }

    const Outcome o = run_job(s.at(R"(pointer\payload)"), client);

    EXPECT_THAT(o.failures, ElementsAre(HasSubstr("is reached through the target folder")));
    EXPECT_TRUE(o.commands.empty());
    EXPECT_EQ(tree::get(join(client, "VtLauncher.exe")), "old client");
}

TEST(FanningLinks, EndTheListingWithinItsBoundsBeforeTheRemoval)
{
    Scratch s;
    // Each folder holds two links to the next: the last folder is reached 2^20 times. More levels are no more
    // endless, and twenty links in a path stay within the system's own limit even where it retries a lookup.
    constexpr int levels = 20;
    const std::string payload = s.at("L0");
    const std::string client = s.at(R"(out\VtClient)");
    tree::put(join(client, "VtLauncher.exe"), "old client");
    tree::put(s.at("L" + std::to_string(levels) + "\\f.txt"));
    for (int i = 0; i < levels; ++i) {
        tree::make_folder(s.at("L" + std::to_string(i)));
        const std::string next = "../L" + std::to_string(i + 1);
        if (!relative_link(join(s.at("L" + std::to_string(i)), "a"), next)
            || !relative_link(join(s.at("L" + std::to_string(i)), "b"), next)) {
            GTEST_SKIP() << "symbolic links cannot be made here";
        }
    }

    const Outcome o = run_job(payload, client);

    EXPECT_THAT(o.failures, ElementsAre(HasSubstr("far larger than any client")));
    EXPECT_TRUE(o.commands.empty());
    EXPECT_EQ(tree::get(join(client, "VtLauncher.exe")), "old client");
}

TEST(PathLength, ATargetPathLongerThanTheSystemTakesIsRefusedBeforeTheRemoval)
{
    Scratch s;
    const platform::PathLimits limits = platform::path_limits();
    const std::string payload = s.at("p");
    const std::string client = s.at(R"(longer\VtClient)");
    tree::put(join(client, "VtLauncher.exe"), "old client");
    tree::put(join(payload, "VtLauncher.exe"), "new");
    // A file whose folder's path fits below the payload, but not below the target, whose path is 14 longer.
    const std::size_t wanted = limits.folder - 10;
    std::string deep = payload;
    while (platform::path_units(deep) < wanted) {
        const std::size_t left = wanted - platform::path_units(deep);
        deep = join(deep, std::string(left > 100 ? 100 : std::max<std::size_t>(left - 1, 1), 'd'));
    }
    const std::string file = join(deep, "f.txt");
    try {
        tree::put(file, "deep");
    } catch (const std::exception& e) {
        GTEST_SKIP() << "the payload's own path cannot be made here: " << e.what();
    }

    const Outcome o = run_job(payload, client);

    ASSERT_EQ(o.failures.size(), 1u);
    EXPECT_THAT(o.failures.front(), HasSubstr("too long"));
    // Named as the longest path there: the file, or where the folder alone is too long, the folder.
    EXPECT_THAT(o.failures.front(), HasSubstr(InstallJob::target_path(payload, client, deep)));
    EXPECT_TRUE(o.commands.empty());
    EXPECT_EQ(tree::get(join(client, "VtLauncher.exe")), "old client");
}

enum class Limit { File, Folder, Name };

struct LimitRow {
    const char* name;
    Limit limit;
    std::size_t over; ///< characters past the limit
};

void PrintTo(const LimitRow& row, std::ostream* os)
{
    *os << row.name;
}

struct ClientFolderRow {
    const char* name;
    /// How far the client folder's own path lies past the longest folder path the system makes.
    int past_the_limit;
    bool refused;
};

void PrintTo(const ClientFolderRow& row, std::ostream* os)
{
    *os << row.name;
}

/// `base` made exactly `units` long, as the system counts, with names of at most 101 characters.
std::string lengthened(std::string base, std::size_t units)
{
    while (units - platform::path_units(base) > 102) {
        base += '\\' + std::string(100, 'd');
    }
    return base + '\\' + std::string(units - platform::path_units(base) - 1, 'e');
}

class PathLimit : public testing::TestWithParam<LimitRow>
{
};

// Off by one, the check would refuse a client that fits, or let through one whose copy fails after the old client
// is gone.
TEST_P(PathLimit, APathAtTheLimitIsTakenAndOneCharacterMoreIsRefused)
{
    const platform::PathLimits limits = platform::path_limits();
    const std::string payload = R"(D:\payload)";
    std::string target = R"(C:\Games\VtClient)";
    std::string relative;
    std::string named; ///< what a refusal names
    std::size_t limit = 0;
    switch (GetParam().limit) {
    case Limit::File:
        limit = limits.file;
        // A long last name keeps the file's folder within its own limit, which on Windows is 12 lower.
        named = lengthened(target, limit + GetParam().over - 101) + '\\' + std::string(100, 'f');
        relative = named.substr(target.size() + 1);
        break;
    case Limit::Folder:
        limit = limits.folder;
        if (limits.folder + 3 > limits.file) {
            GTEST_SKIP() << "here a folder past its limit holds no file within the file limit";
        }
        named = lengthened(target, limit + GetParam().over);
        relative = join(named.substr(target.size() + 1), "f");
        break;
    case Limit::Name:
        limit = limits.name;
        target = R"(C:\)" + std::string(limit + GetParam().over, 'n') + R"(\VtClient)";
        named = target;
        relative = "f";
        if (platform::path_units(target) > limits.folder || platform::path_units(join(target, "f")) > limits.file) {
            GTEST_SKIP() << "here a name at the limit does not fit in a client folder's path";
        }
        break;
    }

    const std::string why = InstallJob::path_length_refusal(target, payload, { join(payload, relative) });

    if (GetParam().over == 0) {
        EXPECT_EQ(why, "");
    } else if (GetParam().limit == Limit::Name) {
        EXPECT_THAT(why, HasSubstr("a name in the target folder " + InstallJob::quoted(named)));
    } else {
        EXPECT_THAT(why,
                    HasSubstr(InstallJob::quoted(named) + " (" + std::to_string(limit + GetParam().over)
                              + " characters where it takes at most " + std::to_string(limit) + ")"));
    }
}

// Files and folders below the target; a name of the target's own path.
INSTANTIATE_TEST_SUITE_P(
    Worker, PathLimit,
    testing::Values(LimitRow{ "FileAtTheLimit", Limit::File, 0 }, LimitRow{ "FileOnePast", Limit::File, 1 },
                    LimitRow{ "FolderAtTheLimit", Limit::Folder, 0 }, LimitRow{ "FolderOnePast", Limit::Folder, 1 },
                    LimitRow{ "NameAtTheLimit", Limit::Name, 0 }, LimitRow{ "NameOnePast", Limit::Name, 1 }),
    [](const testing::TestParamInfo<LimitRow>& info) { return std::string(info.param.name); });

class ClientFolderLength : public testing::TestWithParam<ClientFolderRow>
{
};

/// The client folder is made anew after the removal: one the system cannot make is found before anything is
/// ended or removed, also where every payload file lies at the payload's top and so names no folder below it.
TEST_P(ClientFolderLength, IsWeighedBeforeTheRemoval)
{
    Scratch s;
    const platform::PathLimits limits = platform::path_limits();
    const std::string payload = s.at("p");
    // A short name, so that the file's own path fits where its folder's does not.
    tree::put(join(payload, "f.txt"), "new");
    const std::size_t units = limits.folder + GetParam().past_the_limit;
    const std::string client = lengthened(s.at("t"), units - 9) + "\\VtClient";
    ASSERT_EQ(platform::path_units(client), units);
    if (limits.file < units + std::string("\\f.txt").size()) {
        GTEST_SKIP() << "here a file's path has no more room than a folder's";
    }

    const Outcome o = run_job(payload, client);

    if (GetParam().refused) {
        ASSERT_EQ(o.failures.size(), 1u);
        EXPECT_THAT(o.failures.front(), HasSubstr("too long"));
        EXPECT_THAT(o.failures.front(), HasSubstr("\"" + client + "\""));
        EXPECT_TRUE(o.commands.empty());
    } else {
        EXPECT_THAT(o.failures, ElementsAre());
        EXPECT_EQ(tree::get(join(client, "f.txt")), "new");
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ClientFolderLength,
                         testing::Values(ClientFolderRow{ "AtTheLimit", 0, false },
                                         ClientFolderRow{ "OnePast", 1, true }),
                         [](const auto& info) { return std::string(info.param.name); });

struct LoopRow {
    const char* name;
    std::function<bool(const Scratch&, const std::string& payload)> make;
    const char* says;
};

void PrintTo(const LoopRow& row, std::ostream* os)
{
    *os << row.name;
}

class EndlessPayload : public testing::TestWithParam<LoopRow>
{
};

TEST_P(EndlessPayload, FailsAtOnceWithTheOldClientIntact)
{
    Scratch s;
    const std::string payload = s.at("payload");
    const std::string target = s.at(R"(out\VtClient)");
    tree::put(join(payload, "a.txt"));
    tree::put(join(target, "VtLauncher.exe"), "old client");
    if (!GetParam().make(s, payload)) {
        GTEST_SKIP() << "symbolic links cannot be made here";
    }

    const auto started = std::chrono::steady_clock::now();
    const Outcome o = run_job(payload, target);

    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_THAT(o.failures, ElementsAre(HasSubstr(GetParam().says)));
    EXPECT_TRUE(o.commands.empty());
    EXPECT_EQ(tree::get(join(target, "VtLauncher.exe")), "old client");
    EXPECT_EQ(tree::entries(target), std::set<std::string>{ "VtLauncher.exe" });
}

INSTANTIATE_TEST_SUITE_P(Worker, EndlessPayload,
                         testing::Values(LoopRow{ "LinkToTheParent",
                                                  [](const Scratch&, const std::string& payload) {
                                                      tree::put(join(payload, "d", "b.txt"));
                                                      return relative_link(join(payload, "d", "up"), "..");
                                                  },
                                                  "leads back to" },
                                         LoopRow{ "TwoLinksToTheFolderItself",
                                                  [](const Scratch&, const std::string& payload) {
                                                      return relative_link(join(payload, "x"), ".")
                                                          && relative_link(join(payload, "y"), ".");
                                                  },
                                                  "leads back to" },
                                         // A link to itself cannot even be examined.
                                         LoopRow{ "LinkToItself",
                                                  [](const Scratch&, const std::string& payload) {
                                                      return relative_link(join(payload, "self"), "self");
                                                  },
                                                  "self" }),
                         [](const testing::TestParamInfo<LoopRow>& info) { return std::string(info.param.name); });

TEST(SharedFolder, ReachedTwiceThroughLinksIsCopiedTwice)
{
    Scratch s;
    const std::string payload = s.at("payload");
    tree::put(s.at(R"(shared\s.txt)"), "shared");
    tree::put(join(payload, "a.txt"));
    if (!link(join(payload, "one"), s.at("shared")) || !link(join(payload, "two"), s.at("shared"))) {
        GTEST_SKIP() << "symbolic links cannot be made here";
    }
    const std::string target = s.at(R"(out\VtClient)");

    const Outcome o = run_job(payload, target);

    EXPECT_EQ(o.successes, 1);
    EXPECT_EQ(tree::get(join(target, "one", "s.txt")), "shared");
    EXPECT_EQ(tree::get(join(target, "two", "s.txt")), "shared");
}

TEST(OldClientLinks, AreReplacedNeverFollowed)
{
    Scratch s;
    const std::string payload = s.at("payload");
    const std::string target = s.at(R"(out\VtClient)");
    tree::put(join(payload, "a.dll"), "payload a");
    tree::put(join(payload, "sub", "b.txt"), "payload b");
    tree::put(s.at("outside.txt"), "keep me");
    tree::make_folder(s.at("outside"));
    fs::permissions(tree::host(s.at("outside.txt")), fs::perms::owner_read, fs::perm_options::replace);
    tree::make_folder(target);
    // Left behind by a removal that could not take everything.
    if (!link(join(target, "a.dll"), s.at("outside.txt")) || !link(join(target, "sub"), s.at("outside"))) {
        GTEST_SKIP() << "symbolic links cannot be made here";
    }

    const Outcome o = run_job(payload, target);

    EXPECT_EQ(o.successes, 1) << (o.failures.empty() ? "" : o.failures.front());
    EXPECT_EQ(tree::get(s.at("outside.txt")), "keep me");
    EXPECT_EQ(fs::status(tree::host(s.at("outside.txt"))).permissions() & fs::perms::all, fs::perms::owner_read);
    EXPECT_TRUE(tree::entries(s.at("outside")).empty());
    EXPECT_FALSE(fs::is_symlink(tree::host(join(target, "a.dll"))));
    EXPECT_FALSE(fs::is_symlink(tree::host(join(target, "sub"))));
    EXPECT_EQ(tree::get(join(target, "a.dll")), "payload a");
    EXPECT_EQ(tree::get(join(target, "sub", "b.txt")), "payload b");
}

TEST(RelativePayload, IsMadeFullSoEveryNameKeepsItsPlace)
{
    Scratch s;
    const std::string payload = s.at("payload");
    tree::put(join(payload, ".hidden"), "dot");
    tree::put(join(payload, ".config", "x.ini"), "ini");
    tree::put(join(payload, "VtLauncher.exe"), "launcher");
    const std::string target = s.at(R"(out\VtClient)");
    const fs::path was = fs::current_path();
    fs::current_path(tree::host(payload));

    const Outcome o = run_job(".", target);
    fs::current_path(was);

    EXPECT_EQ(o.successes, 1);
    EXPECT_EQ(tree::entries(target),
              (std::set<std::string>{ ".hidden", ".config/", ".config/x.ini", "VtLauncher.exe" }));
}

TEST(ResolvedPath, SpellingsOfOneFolderResolveAlike)
{
    Scratch s;
    tree::make_folder(s.at(R"(Payload\Sub)"));
    const std::string real = platform::resolved_path(s.at("Payload"));
    // A drive-letter path stays one, not the system's own "\\?\" form.
    EXPECT_EQ(winpath::split_drive(real).first, winpath::split_drive(s.at("Payload")).first);

    std::vector<std::string> spellings{ s.at(R"(Payload\)"), s.at(R"(.\Payload)"), s.at(R"(Payload\Sub\..)"),
                                        winpath::to_slashes(s.at("Payload")) };
    // Where names are compared without regard to case, the other case is the same folder.
    std::string upper = s.at("PAYLOAD");
    if (tree::exists(upper)) {
        spellings.push_back(upper);
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
        spellings.push_back(upper);
    }
    for (const std::string& spelling : spellings) {
        EXPECT_EQ(platform::resolved_path(spelling), real) << spelling;
    }
    EXPECT_EQ(platform::resolved_path(s.at(R"(Payload\missing\..\deeper\x)")), join(real, "deeper", "x"));
}

struct RootRow {
    const char* name;
    std::string payload;
};

void PrintTo(const RootRow& row, std::ostream* os)
{
    *os << row.name;
}

class RootPayload : public testing::TestWithParam<RootRow>
{
};

TEST_P(RootPayload, IsRefused)
{
    Scratch s;
    const std::string why = InstallJob::refusal(s.at(R"(out\VtClient)"), GetParam().payload);
    EXPECT_THAT(why, HasSubstr("root"));
}

INSTANTIATE_TEST_SUITE_P(Worker, RootPayload,
                         testing::Values(RootRow{ "RootOfTheCurrentDrive", "\\" }, RootRow{ "DriveRoot", "C:\\" },
                                         RootRow{ "DriveRootWithSlash", "C:/" },
                                         RootRow{ "DotDotUpToTheRoot", R"(C:\Windows\..)" }),
                         [](const testing::TestParamInfo<RootRow>& info) { return std::string(info.param.name); });

} // namespace
