// A form file that lacks an object the interface needs must fail with the object's name, not crash later.
#include "UiTestEnvironment.h"

#include "FormClasses.h"
#include "TestSupport.h"
#include "installer_ui/UninstallConfirmFrameLessWindow.h"
#include "installer_ui/VantoraInstall.h"

#include <QFile>

#include <cstdlib>

namespace
{

struct MissingObject {
    const char* name;
    const char* form;
    const char* object;
};

void PrintTo(const MissingObject& row, std::ostream* os)
{
    *os << row.name;
}

class MissingObjectTest : public UiTest, public ::testing::WithParamInterface<MissingObject>
{
protected:
    void TearDown() override
    {
        InstallWidget = saved_install;
        UnInstallConfirmationWidget = saved_dialog;
    }

    std::shared_ptr<const UiFormClass> saved_install = InstallWidget;
    std::shared_ptr<const UiFormClass> saved_dialog = UnInstallConfirmationWidget;
};

TEST_P(MissingObjectTest, ConstructionFailsNamingTheObject)
{
    std::string text = read_file(source_dir() + "/backend/plugins/ui/ui_file/" + GetParam().form);
    const std::string name_attribute = std::string("name=\"") + GetParam().object + "\"";
    const std::size_t at = text.find(name_attribute);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, name_attribute.size(), std::string("name=\"renamed_") + GetParam().object + "\"");
    TempDir dir;
    const std::string broken = dir.write(GetParam().form, text);

    const bool dialog_form = std::string(GetParam().form) == "uninstall_confirm.ui";
    (dialog_form ? UnInstallConfirmationWidget : InstallWidget) = load_ui_type(QString::fromStdString(broken)).first;

    try {
        if (dialog_form) {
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

INSTANTIATE_TEST_SUITE_P(Objects, MissingObjectTest,
                         ::testing::Values(MissingObject{ "TargetField", "install.ui", "downloadPath" },
                                           MissingObject{ "TitleBarHost", "install.ui", "groupBox" },
                                           MissingObject{ "DialogTitleBarHost", "uninstall_confirm.ui", "frame_2" }),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
