// A form file that lacks an object the interface needs must fail with the object's name, not crash later.
#include "UiTestEnvironment.h"

#include "FormClasses.h"
#include "InstallConfig.h"
#include "TestSupport.h"
#include "installer/OSThread.h"
#include "installer_ui/UninstallConfirmFrameLessWindow.h"
#include "installer_ui/VantoraInstall.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace
{

using Edits = std::vector<std::pair<std::string, std::string>>;

/// A copy of one of our forms with each edit's first text replaced by its second, loaded in
/// place of the real form until the test ends.
class FormVariantTest : public UiTest
{
protected:
    // Puts back the form classes captured when the fixture was built, before any variant replaced
    // them. This keeps a variant from reaching the next test, even when the test body stopped at a
    // failed assertion.
    void TearDown() override
    {
        InstallWidget = saved_install;
        UnInstallConfirmationWidget = saved_dialog;
    }

    // Reads the real form from the source tree and applies the edits in order, each to the first
    // match only. It writes the result under the same file name into variant_dir and loads it. The
    // loaded class replaces the uninstall dialog's form when the file is "uninstall_confirm.ui",
    // and the install page's form for any other name. An edit whose text is absent fails with that
    // text.
    void use_variant(const std::string& form, const Edits& edits)
    {
        std::string text = read_file(source_dir() + "/backend/plugins/ui/ui_file/" + form);
        for (const auto& [from, to] : edits) {
            // std::string::find gives only the first occurrence, so an edit whose text appears
            // twice changes just the earlier one.
            const std::size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        }
        // The written file lives in variant_dir, which lasts as long as the fixture; only the
        // first member of the loaded pair, the form class, is kept.
        const auto pair = load_ui_type(QString::fromStdString(variant_dir.write(form, text)));
        (form == "uninstall_confirm.ui" ? UnInstallConfirmationWidget : InstallWidget) = pair.first;
    }

    // Turns name="X" into name="renamed_X", so the form no longer has an object called X. Both
    // quotes are part of the match: renaming "label" matches name="label" but not name="label_2".
    static Edits renamed(std::initializer_list<const char*> objects)
    {
        Edits edits;
        for (const char* object : objects) {
            edits.emplace_back(std::string("name=\"") + object + "\"", std::string("name=\"renamed_") + object + "\"");
        }
        return edits;
    }

    // Holds the edited form files for the length of the test.
    TempDir variant_dir;
    // Member initializers run at fixture construction, before use_variant can swap the globals, so
    // these hold the real forms that TearDown restores.
    std::shared_ptr<const UiFormClass> saved_install = InstallWidget;
    std::shared_ptr<const UiFormClass> saved_dialog = UnInstallConfirmationWidget;
};

// One row: the display name, the form file to edit, and the object that is renamed away.
struct MissingObject {
    const char* name;
    const char* form;
    const char* object;
};

// Lets googletest print only the row's name when a parameterised case fails.
void PrintTo(const MissingObject& row, std::ostream* os)
{
    *os << row.name;
}

class MissingObjectTest : public FormVariantTest, public ::testing::WithParamInterface<MissingObject>
{
};

// Construction must throw std::runtime_error whose text holds the object's name in double quotes.
// Reaching ADD_FAILURE means construction went through. An exception of another type is not caught
// here and fails the test.
TEST_P(MissingObjectTest, ConstructionFailsNamingTheObject)
{
    use_variant(GetParam().form, renamed({ GetParam().object }));
    try {
        // The dialog form is exercised by building the uninstall window, and every other form by
        // building the install page.
        if (std::string(GetParam().form) == "uninstall_confirm.ui") {
            UninstallConfirmFrameLessWindow dialog;
        } else {
            VantoraInstall install;
        }
        ADD_FAILURE() << "construction did not fail";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(std::string("\"") + GetParam().object + "\""), std::string::npos)
            << e.what();
    }
}

// The last row edits the dialog form; the others edit the install form.
INSTANTIATE_TEST_SUITE_P(Objects, MissingObjectTest,
                         ::testing::Values(MissingObject{ "TargetField", "install.ui", "downloadPath" },
                                           MissingObject{ "SpaceLine", "install.ui", "downloadPath_2" },
                                           MissingObject{ "BrowseButton", "install.ui", "basic_set_verifyButton_4" },
                                           MissingObject{ "TitleBarHost", "install.ui", "groupBox" },
                                           MissingObject{ "DialogTitleBarHost", "uninstall_confirm.ui", "frame_2" }),
                         [](const auto& info) { return std::string(info.param.name); });

// Keeps the name downloadPath but makes it a QPushButton, so the object exists but is of a kind
// the page cannot use. The error must still name it in quotes.
TEST_F(FormVariantTest, TargetFieldOfAnotherKindFailsNamingIt)
{
    use_variant("install.ui",
                { { R"(<widget class="QLineEdit" name="downloadPath">)",
                    R"(<widget class="QPushButton" name="downloadPath">)" } });
    try {
        VantoraInstall install;
        ADD_FAILURE() << "construction did not fail";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("\"downloadPath\""), std::string::npos) << e.what();
    }
}

// A QLabel is an accepted kind for the target field. The label starts with the configured install
// path, shows text without reading it as markup, takes the browsed folder, and is where the
// install run reads its target.
TEST_F(FormVariantTest, TargetFieldMayBeALabel)
{
    use_variant(
        "install.ui",
        { { R"(<widget class="QLineEdit" name="downloadPath">)", R"(<widget class="QLabel" name="downloadPath">)" } });
    VantoraInstall install;
    auto* field = child<QLabel>(&install, "downloadPath");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text().toStdString(), config().exe_install_path);

    // A path is shown as it is, never read as markup.
    install.downloadPath->setText(R"(D:\<b>Apps</b>\VtClient)");
    EXPECT_EQ(field->textFormat(), Qt::PlainText);
    EXPECT_EQ(field->text(), R"(D:\<b>Apps</b>\VtClient)");

    // Replaces the folder dialog. The returned "D:/Games" must appear in the field as
    // "D:\Games\VtClient", with backslashes and the client folder name appended.
    install.seams.existing_directory = [](QWidget*, const QString&, const QString&) { return QString("D:/Games"); };
    QTest::mousePress(child<QPushButton>(&install, "basic_set_verifyButton_4"), Qt::LeftButton);
    EXPECT_EQ(field->text(), R"(D:\Games\VtClient)");

    // The install takes its target folder from the label.
    TempDir payload;
    payload.write("VtLauncher.exe", "launcher");
    TempDir parent;
    const QString target = QString::fromStdString(parent.path() + "/VtClient");
    write_pointer(payload.path());
    field->setText(target);
    // start_install hands the copy to the worker thread; waiting on it makes the checks below see
    // the finished copy.
    install.start_install();
    install.os_work->wait();
    EXPECT_EQ(install.current_user_set_path, target);
    EXPECT_EQ(read_file(parent.path() + "/VtClient/VtLauncher.exe"), "launcher");
}

// Objects that only buttons and the install run touch: a form without them comes up, and the
// button that needs one says which is missing instead of crashing.
struct ButtonOnlyObject {
    // Rows for objects that start-up does not need. All names in objects are renamed together,
    // press is what uses them, and reported is the name the printed message must quote.
    const char* name;
    std::vector<const char*> objects;
    std::function<void(VantoraInstall&)> press; ///< empty: nothing touches them
    const char* reported;
};

void PrintTo(const ButtonOnlyObject& row, std::ostream* os)
{
    *os << row.name;
}

class ButtonOnlyObjectTest : public FormVariantTest, public ::testing::WithParamInterface<ButtonOnlyObject>
{
};

// Clicks the button of that name found among the page's children.
void release(VantoraInstall& install, const char* button)
{
    QTest::mouseClick(install.findChild<QPushButton*>(button), Qt::LeftButton);
}

// Construction must succeed without the renamed objects. Only then is the press made, and its
// stdout must hold has no object "name".
TEST_P(ButtonOnlyObjectTest, StartUpGoesOnAndTheButtonReportsIt)
{
    const ButtonOnlyObject& row = GetParam();
    Edits edits;
    for (const char* object : row.objects) {
        edits.push_back(renamed({ object }).front());
    }
    use_variant("install.ui", edits);
    std::unique_ptr<VantoraInstall> install;
    ASSERT_NO_THROW(install = std::make_unique<VantoraInstall>());
    // A row without a press only checks that the page comes up.
    if (!row.press) {
        return;
    }
    // Capture must begin before the press and be collected after it, so only what the press prints
    // is searched.
    testing::internal::CaptureStdout();
    row.press(*install);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(std::string("has no object \"") + row.reported + "\""), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Objects, ButtonOnlyObjectTest,
    ::testing::Values(ButtonOnlyObject{ "LogoLabels", { "label", "label_2", "label_3" }, nullptr, "" },
                      ButtonOnlyObject{ "PageStack",
                                        { "stackedWidget" },
                                        [](VantoraInstall& install) { release(install, "basic_set_verifyButton"); },
                                        "stackedWidget" },
                      ButtonOnlyObject{ "CustomPage",
                                        { "installer_custom_page" },
                                        [](VantoraInstall& install) { release(install, "basic_set_verifyButton"); },
                                        "installer_custom_page" },
                      ButtonOnlyObject{
                          "AgreementFrame",
                          { "groupBox_14" },
                          [](VantoraInstall& install) {
                              // The row unticks this checkbox before pressing install; with it
                              // unticked, the press reaches groupBox_14, which the row expects to
                              // be reported.
                              install.findChild<QCheckBox*>("setup_language_china_checkBox")->setChecked(false);
                              release(install, "login_login_pushButton");
                          },
                          "groupBox_14" },
                      // No pointer file: the run fails at once and shows its failure without the pictures.
                      ButtonOnlyObject{ "CarouselLabel",
                                        { "label_4" },
                                        [](VantoraInstall& install) { release(install, "login_login_pushButton"); },
                                        "label_4" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
