// Prints Chinese text as the installer does, after the installer's own console set-up; the Windows
// test run reads it back from a pseudo-terminal under Wine, and from a pipe and a file.
//   line 1: the worker's line printer, on standard output
//   line 2: an error line on standard error
//   line 3: standard output again, written one byte at a time
#include "installer/InstallJob.h"
#include "platform/System.h"

#include <iostream>
#include <string>

int main()
{
    platform::set_up_console();
    InstallJob::print_line("目标文件夹 C:\\用户\\渲染农场\\VtClient");
    std::cerr << "安装失败：拒绝访问 D:\\Vantora渲染农场" << std::endl;
    for (const char c : std::string("卸载Vantora渲染农场.lnk")) {
        std::cout << c;
    }
    std::cout << std::endl;
    return 0;
}
