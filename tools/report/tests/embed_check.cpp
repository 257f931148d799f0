// Writes a report page from the build's report_page.h: the head, the data block read from
// standard input as it is (already escaped), the tail. static.test.mjs compares what it
// writes with build_page.mjs's page for the same data, byte for byte.
#include <iostream>
#include <iterator>
#include <string>

#include "report_page.h"

int main() {
    std::ios::sync_with_stdio(false);
    const std::string data{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    std::cout.write(reinterpret_cast<const char*>(brindlow::report::kReportPageHead),
                    static_cast<std::streamsize>(brindlow::report::kReportPageHeadSize));
    std::cout.write(data.data(), static_cast<std::streamsize>(data.size()));
    std::cout.write(reinterpret_cast<const char*>(brindlow::report::kReportPageTail),
                    static_cast<std::streamsize>(brindlow::report::kReportPageTailSize));
    return std::cout.good() ? 0 : 1;
}
