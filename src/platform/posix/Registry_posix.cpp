// Placeholder: replaced by the real implementation.
#include "platform/Registry.h"

#include "platform/Error.h"

namespace platform {

struct RegKey::Impl {};
RegKey::RegKey(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
RegKey::RegKey(RegKey&&) noexcept = default;
RegKey& RegKey::operator=(RegKey&&) noexcept = default;
RegKey::~RegKey() = default;
RegKey RegKey::create(const std::string&) { throw Error("not implemented"); }
RegKey RegKey::open(const std::string&) { throw Error("not implemented"); }
void RegKey::set_string(const std::string&, const std::string&) { throw Error("not implemented"); }
void RegKey::set_dword(const std::string&, std::uint32_t) { throw Error("not implemented"); }
RegValue RegKey::query(const std::string&) const { throw Error("not implemented"); }
void RegKey::close() noexcept {}
bool RegKey::is_open() const noexcept { return false; }
std::string registry_file() { return {}; }

} // namespace platform
