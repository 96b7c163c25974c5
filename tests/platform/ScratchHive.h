#pragma once

#include "TestSupport.h"

#include <string>

/// A place in the current user's hive that no other test uses, removed when the object goes. Where the
/// hive is a stand-in file, the file itself goes to a scratch folder for the life of the object.
class ScratchHive
{
public:
    ScratchHive();
    ~ScratchHive();
    ScratchHive(const ScratchHive&) = delete;
    ScratchHive& operator=(const ScratchHive&) = delete;

    /// A fresh key path under the current user's Software key, ending in `leaf`.
    std::string key(const std::string& leaf) const;
    /// The scratch folder (unused where the hive is the system's).
    const TempDir& folder() const { return m_folder; }

private:
    TempDir m_folder;
    std::string m_base;
    std::string m_saved;
    bool m_had_saved = false;
};
