/*
 * Points XDG_CONFIG_HOME at the object's own folder while it lives, and restores or unsets the
 * earlier value when it is destroyed; keys sit below a randomly numbered base.
 */
#include "ScratchHive.h"

#include <cstdlib>
#include <random>

ScratchHive::ScratchHive()
{
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
        m_saved = old;
        m_had_saved = true;
    }
    setenv("XDG_CONFIG_HOME", m_folder.path().c_str(), 1);
    m_base = "Software\\VantoraTests\\" + std::to_string(std::random_device()());
}

ScratchHive::~ScratchHive()
{
    if (m_had_saved) {
        setenv("XDG_CONFIG_HOME", m_saved.c_str(), 1);
    } else {
        // It was unset before construction, so unsetting it (rather than setting it empty)
        // restores that state.
        unsetenv("XDG_CONFIG_HOME");
    }
}

std::string ScratchHive::key(const std::string& leaf) const
{
    return m_base + "\\" + leaf;
}
