// Placeholder: replaced by the real implementation.
#include "platform/Process.h"

#include "platform/Error.h"

namespace platform {

int run_shell(const std::string&) { throw Error("not implemented"); }
int run_and_wait(const std::string&) { throw Error("not implemented"); }
void start_detached(const std::string&, const std::string&) { throw Error("not implemented"); }
std::intptr_t shell_execute(const std::string&, const std::string&, const std::string&, int) { return 0; }
bool is_user_an_admin() { return false; }
std::vector<ProcessInfo> process_list() { return {}; }
std::vector<std::uint32_t> descendants(std::uint32_t) { return {}; }
void kill_process(std::uint32_t) { throw Error("not implemented"); }

} // namespace platform
