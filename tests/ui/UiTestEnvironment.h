#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>

#include <memory>
#include <string>

class FailureMessageLabel;
class VantoraInstall;

/// The scratch folder that stands in for the user's home, config, data and APPDATA folders (host form).
const std::string& scratch_folder();

/// Base of the interface tests: each test starts with no registry hive, shortcuts or pointer file left.
class UiTest : public ::testing::Test
{
protected:
    void SetUp() override;

    /// A page controller on the install form of the source tree.
    static std::unique_ptr<VantoraInstall> make_install();
    /// Keeps the worker's process ending away from programs the tests did not start.
    static void confine(VantoraInstall& install);

    /// The failure line once the page controller shows it (it is made when the first failure arrives);
    /// null, with a test failure, when none is shown within 30 s.
    static FailureMessageLabel* shown_failure_line(VantoraInstall* install);

    /// Writes the payload pointer file "tmp.txt" with these bytes.
    static void write_pointer(const std::string& bytes);

    /// The form object `name` under `root`; fails the test when it is missing.
    template <typename T>
    static T* child(QObject* root, const char* name)
    {
        T* found = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << "no object " << name;
        return found;
    }
};
