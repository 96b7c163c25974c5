#include "ScratchHive.h"

#include <random>

// The tests run in a Wine prefix of their own, so they write to its real HKEY_CURRENT_USER.
ScratchHive::ScratchHive() : m_base("Software\\VantoraTests\\" + std::to_string(std::random_device()())) {}

ScratchHive::~ScratchHive() = default;

std::string ScratchHive::key(const std::string& leaf) const
{
    return m_base + "\\" + leaf;
}
