#pragma once

#include <QString>

#include <vector>

/// Paths of the interface's resources: form files and pictures beside the executable under
/// backend/plugins/ui, and stylesheets in the embedded ":/qss/" bundle.
class ImagePath
{
public:
    ImagePath() = delete;

    enum class Kind {
        Form, ///< path() + relative
        Picture, ///< path() + relative
        Stylesheet, ///< relative alone, the same wherever the executable lies
        CopyOf, ///< the value of the entry named by relative
    };

    /// One named value of the table.
    struct Entry {
        const char* name;
        Kind kind;
        const char* relative;
    };

    /// Computes path() and every value from the executable's folder (Windows or host form).
    static void init(const QString& executable_folder);

    /// The value called `name`; empty for an unknown name, and for a form or picture before init().
    static QString value(const QString& name);

    /// Every value except path and miss_base64, in order of definition.
    static const std::vector<Entry>& entries();

    /// The executable's folder + "/backend/plugins/ui", "/" being its only separator.
    static QString path();
    static QString install_ui();
    static QString uninstall_confirm_ui();
    static QString install_qss_path();
    static QString uninstall_confirm_qss_path();
    /// A PNG placeholder for a missing picture, as one line of base64.
    static QString miss_base64();
};
